// cube.pov with the material's mirror reflection 0.5 (the document variant's ray mirror 0.5).
#version 3.7;
global_settings { assumed_gamma 1.0 }

// The camera's location and its rotation (63.6 degrees about X, 46.7 about Z) as a view
// direction; lens 35 over the 32-unit film width is a 49.134 degree horizontal angle.
camera {
  perspective
  location <7.5, 5.3, -6.5>
  look_at <6.848465, 4.854712, -5.885817>
  right x * 480 / 270
  up y
  angle 49.134
}

// The point lamp of energy 1 and distance 25.
light_source {
  <4, 6, 1>
  color rgb 1
  fade_distance 25
  fade_power 2
}

// The world's horizon colour.
background { rgb 0.25 }

// The default material: diffuse 0.8 grey, specularity 0.5, hardness 50; no ambient light.
box {
  <-1, -1, -1>, <1, 1, 1>
  pigment { rgb 0.8 }
  finish { ambient 0 diffuse 0.8 specular 0.5 roughness 0.02 reflection 0.5 }
}
