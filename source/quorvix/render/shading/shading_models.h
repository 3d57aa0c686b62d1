/* The formula library of the lamp loop: diffuse and specular shading models, the hardness power,
 * the fresnel factor and the form factor of area lamps. Vectors are unit vectors in view space:
 * n the normal, l the light vector (n . l > 0 lit), v the view vector from the eye. Pure
 * functions, safe on any thread. */
#pragma once

struct RenderLamp;

/* Approximates x^hardness from the bits 0x1 .. 0x100 of hardness. */
float spec_power(float x, int hardness);

/* Specular models; tangent turns n into a strand tangent. */
float spec_phong(const float n[3], const float l[3], const float v[3], int hardness, int tangent);
float spec_cooktorr(const float n[3], const float l[3], const float v[3], int hardness, int tangent);
float spec_blinn(const float n[3], const float l[3], const float v[3], float refrac, float hardness,
                 int tangent);
float spec_toon(const float n[3], const float l[3], const float v[3], float size, float smooth,
                int tangent);
float spec_wardiso(const float n[3], const float l[3], const float v[3], float rms, int tangent);

/* Diffuse models; inp is n . l, or the area-lamp energy. */
float diff_oren_nayar(float inp, const float n[3], const float l[3], const float v[3],
                      float roughness);
float diff_toon(const float n[3], const float l[3], float size, float smooth);
float diff_minnaert(float inp, const float n[3], const float v[3], float darkness);

/* base + (1 - base) (1 + |a . b|)^power in [0, 1]; 1 for power 0. */
float fresnel_factor(const float a[3], const float b[3], float base, float power);

/* Normalises v and returns its length; the zero vector and 0 when its square is <= 1e-17. */
double normalize_double(double v[3]);

/* The form factor of the quad of corners seen from co with normal n; 0 when not positive. */
float area_lamp_energy(const float corners[4][3], const float co[3], const float n[3]);
/* The form factor averaged over the lamp's jitter offsets, scaled by area_factor and raised to k;
 * 0 behind the lamp. */
float area_lamp_energy_multisample(const RenderLamp *lar, const float co[3], const float n[3]);

struct ShadingPoint;

/* Ramps of the point's material: D += energy x the colour ramp over the point's colour (or the
 * point's colour without one); the specular ramp's colour into out; the result ramps on c. */
void ramp_add_to_diffuse(float diff[3], const ShadingPoint *shi, float shader, float er, float eg,
                         float eb);
void ramp_specular(const ShadingPoint *shi, float shader, float energy, float out[3]);
void ramp_diffuse_result(const ShadingPoint *shi, float col[3]);
void ramp_spec_result(const ShadingPoint *shi, float col[3]);

/* The light a spot's cone scatters towards the eye along the point's view, into *intensity. */
void spot_halo(const ShadingPoint *shi, const RenderLamp *lar, float *intensity);
/* Adds the halos of the point's spot lamps to the premultiplied col, scaled by alpha. */
void spot_halos_render(const ShadingPoint *shi, float col[4], float alpha);
