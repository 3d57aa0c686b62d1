/* The texture slots of volume materials, lamps, the world and halos. Every walk runs on render
 * threads and writes only its arguments (the lamp walk also the point's global position); all do
 * nothing while the render has textures off. */
#pragma once

struct RenderHalo;
struct RenderLamp;
struct ShadingPoint;

/* A volume material's slots at position for the requested mapto bits: colour targets mix into
 * col, value targets into value. Image textures are skipped. */
void volume_textures_apply(ShadingPoint *shi, const float position[3], int requested,
                           float col[3], float *value);
/* A lamp's slots with the unit vector lv to the lamp; effect 0x100 for the lamp colour, 0x10000
 * for the shadow colour. Returns the colour flag of the last slot evaluated. */
int lamp_textures_apply(RenderLamp *lar, const float lv[3], ShadingPoint *shi, float col[3],
                        int effect);
/* The material shading's lamp slot: lv from the lamp's visibility at the point. */
void lamp_textures_apply_at_point(RenderLamp *lar, ShadingPoint *shi, float col[3], int shadow);
/* The world's slots for a view vector (position or null, derivative pair or null). */
void world_textures_apply(const float *position, const float view[3], const float *derivatives,
                          float hor[3], float zen[3], float *blend, int sky_flag, int thread);
/* The first slot of a halo's material at (x, y) from the halo's centre into col (RGBA). */
void halo_textures_apply(const RenderHalo *har, float x, float y, float col[4]);
