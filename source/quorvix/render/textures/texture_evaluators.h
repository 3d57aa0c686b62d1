/* The renderer's texture type evaluators and image mapping, called by the dispatcher and the
 * texture slots, shared between their files and the tests. */
#pragma once

struct MTex;
struct ShadingPoint;
struct Tex;
struct TextureSampleResult;

/* CLOUDS .. NOISE, MUSGRAVE, VORONOI, DISTORTED_NOISE; coordinates already divided by the
 * noise size where the type asks for it. */
int texture_procedural_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res);
/* IMAGE: filtered lookup with valid derivatives, plain lookup otherwise. */
int image_texture_evaluate(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                           int use_derivatives, TextureSampleResult *res, short thread);
int env_texture_evaluate(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                         int use_derivatives, TextureSampleResult *res, short thread);
int voxel_data_lookup(const Tex *tex, const float co[3], TextureSampleResult *res);
int point_density_lookup(const Tex *tex, const float co[3], TextureSampleResult *res);
/* The 2-D image mapping of co, dx and dy in place, for slot and the face and face normal of
 * shi (null: none). */
void texture_2d_mapping(const MTex *slot, const ShadingPoint *shi, float co[3], float dx[3],
                        float dy[3]);
/* 1 when the image buffer of tex (for its image user) exists without float pixels. */
int image_texture_has_byte_buffer(const Tex *tex);
/* 1 with the size of the image buffer of tex (for its image user) when it has one. */
int image_texture_buffer_size(const Tex *tex, int *width, int *height);
/* NOISE: new noise on every call from the generator of the calling render thread. */
int texture_noise_evaluate(const Tex *tex, TextureSampleResult *res, short thread);
/* Turns three extra samples in normal into the bump normal of intensity (un-adjusted). */
void texture_bump_from_samples(const Tex *tex, float intensity, float normal[3]);
