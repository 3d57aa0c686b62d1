/* Volume materials: marching through the medium between a face and the far boundary, the
 * transmission of volumes along shadow rays, the closed-mesh inside test and the lamps' single
 * scattering at a point. Runs on render threads against the session's read-only ray tree; the
 * jitter and the lamps' last-hit slots are the point's thread's. */
#pragma once

struct ObjectInstanceRen;
struct RayAccelObject;
struct RayQuery;
struct RenderSession;
struct ShadingOutput;
struct ShadingPoint;

/* VolumeSettings.stepsize_type */
#define RE_VOL_STEP_RANDOMIZED 0
#define RE_VOL_STEP_CONSTANT 1

/* VolumeSettings.shade_type */
#define RE_VOL_SHADE_SHADELESS 0
#define RE_VOL_SHADE_SHADED 1
#define RE_VOL_SHADE_SHADOWED 2
#define RE_VOL_SHADE_MULTIPLE 3
#define RE_VOL_SHADE_SHADED_MULTIPLE 4

void RE_volume_shade_outside(ShadingPoint *shi, ShadingOutput *shr);
/* Only meaningful while the session's camera_volumes list is not empty. */
void RE_volume_shade_inside(ShadingPoint *shi, ShadingOutput *shr);
void RE_volume_shade_shadow(ShadingPoint *shi, ShadingOutput *shr, RayQuery *query);
float RE_volume_density(ShadingPoint *shi, const float co[3]);
/* The single scattering of every lamp of the point's light list at co. */
void volume_in_scatter(ShadingPoint *shi, float col[3], const float co[3]);
int RE_point_inside_instance(RenderSession *re, ObjectInstanceRen *obi, const float co[3]);
/* 1 when an odd number of faces (counting at most 20) lies above co along +z. */
int point_inside_tree(RayAccelObject *tree, const float co[3]);

/* The building blocks, reachable for the checks of the integrator. */
float volume_phase(float g, const float w[3], const float wp[3]);
/* Colour behind (RGBA) in, attenuated colour plus the medium's light out; alpha 1 - luminance
 * of the transmission. */
void volume_march(ShadingPoint *shi, float col[4], const float start[3], const float end[3]);
void volume_transmission(ShadingPoint *shi, float tr[3], const float a[3], const float b[3]);
float volume_luminance(const float col[3]);
