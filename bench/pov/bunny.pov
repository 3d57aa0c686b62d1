// The bunny scene for POV-Ray: the start-up document's camera and lamp (see cube.pov) with the
// bunny in the cube's place. bunny_mesh.inc, the bunny's triangles as a mesh2 named Bunny, is
// written by the bench into its work folder (on the +L path).
#version 3.7;
global_settings { assumed_gamma 1.0 }

camera {
  perspective
  location <7.5, 5.3, -6.5>
  look_at <6.848465, 4.854712, -5.885817>
  right x * 1920 / 1080
  up y
  angle 49.134
}

light_source {
  <4, 6, 1>
  color rgb 1
  fade_distance 25
  fade_power 2
}

background { rgb 0.25 }

#include "bunny_mesh.inc"

object {
  Bunny
  pigment { rgb 0.8 }
  finish { ambient 0 diffuse 0.8 specular 0.5 roughness 0.02 }
}
