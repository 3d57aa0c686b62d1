/* Material shading and the lamp loop: one shading point into a filled shading output, through
 * the material's node tree or the built-in material loop that lights the point with every lamp
 * of its light list. Runs on render threads; only the lamps' per-thread shadow caches are
 * written. */
#pragma once

#include "RE_shading.h"

struct GroupObject;
struct ListBase;
struct MTFace;
struct RayQuery;
struct RenderLamp;
struct ShadingOutput;
struct ShadingPoint;

/* What material shading reaches in the other parts of the renderer. */
/* A lamp's texture slots: colour (shadow 0) or shadow colour (shadow 1). */
void lamp_textures_apply_at_point(RenderLamp *lar, ShadingPoint *shi, float col[3], int shadow);
/* Shadow lookups: irregular buffers, shadow buffers and ray shadows. */
float lamp_isb_lookup(RenderLamp *lar, ShadingPoint *shi);
float lamp_shadow_buffer_test(RenderLamp *lar, ShadingPoint *shi, float inp);
void ray_shadow_lamp(RenderLamp *lar, ShadingPoint *shi, float shadow[4]);
/* The share of light along p1 -> p2 (lamp space) that the spot's shadow buffer lets pass. */
float shadow_buffer_halo(const RenderLamp *lar, const float p1[3], const float p2[3]);
/* Ray-traced reflection and refraction added to the output. */
void ray_trace_shade(ShadingPoint *shi, ShadingOutput *shr);
void RE_volume_shade_outside(ShadingPoint *shi, ShadingOutput *shr);
void RE_volume_shade_inside(ShadingPoint *shi, ShadingOutput *shr);
/* What a volume lets through along a shadow or transparent-shadow ray q that hit its face:
 * combined RGB the transmission, combined alpha 1 - its luminance. */
void RE_volume_shade_shadow(ShadingPoint *shi, ShadingOutput *shr, RayQuery *q);
/* Subsurface scattering: 1 when the pre-pass for the material is done; the scattered light. */
int sss_shading_pass_done(const ShadingPoint *shi);
int sss_shading_sample(const ShadingPoint *shi, const float co[3], float out[3]);

void shade_sample(ShadingPoint *shi, ShadingOutput *shr);
void shade_lamp_loop(ShadingPoint *shi, ShadingOutput *shr);
void shade_one_lamp(RenderLamp *lar, ShadingPoint *shi, ShadingOutput *shr, int passflag);
/* The lamp's energy factor at co (falloff, sphere, spot cone), without shadow; lv the unit
 * light vector, dist the distance. 0 when 0.001 or less. */
float lamp_visibility(const RenderLamp *lar, const float co[3], float lv[3], float *dist);
void lamp_shadow_get(RenderLamp *lar, ShadingPoint *shi, float inp, float shadow[4], int bypass);
ListBase *shade_light_list(const ShadingPoint *shi);
void shade_shadow_only_material(ShadingPoint *shi, ShadingOutput *shr);
void shade_ao_apply(const ShadingPoint *shi, ShadingOutput *shr);
void shade_env_apply(const ShadingPoint *shi, ShadingOutput *shr);
void shade_indirect_apply(const ShadingPoint *shi, ShadingOutput *shr);
void shade_exposure_correct(float col[3]);
/* 1 means no mist. */
float mist_factor(float dist, const float co[3]);
