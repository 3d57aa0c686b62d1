/* Environment maps: the colour seen from an object in a direction, from six cube faces (or one
 * plane face) rendered by a second session that shares the main session's database, or split
 * from a 3 x 2 mosaic image file.
 *
 * Maps are made on the thread that builds the database, before the main image's parts render;
 * lookups run on any render thread and only read the faces (an image-file map is split once,
 * under a lock, by the first lookup that finds it unsplit). */
#pragma once

struct EnvMap;
struct RenderSession;
struct Tex;
struct TextureSampleResult;

/* Makes every map of a texture with users whose object is on a visible layer, in up to five
 * inter-reflection passes; nothing unless the settings use environment maps. */
void environment_maps_make(RenderSession *re);
/* Renders env's faces from its object (a plane map: face 1 only); a stopped render leaves the
 * map empty. */
void environment_map_render(RenderSession *re, EnvMap *env);
/* TEX_SAMPLE_COLOUR when a map was read, else 0 with intensity 0. */
int environment_map_lookup(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                           int use_derivatives, TextureSampleResult *res);

/* The face a map-space direction reads with its face coordinates (s, t) in 0..1. */
int environment_map_face(const EnvMap *env, const float v[3], float *s, float *t);
/* Face pixels at the render size percentage: cuberes scaled, rounded down to a multiple of 4. */
int environment_map_face_size(const EnvMap *env, int size_percent);
/* The face camera's placement (camera to world) for the object's frame with unit axes. */
void environment_map_face_camera(const float frame[4][4], int face, float out[4][4]);
/* Moves the shared database from the main camera space by mat (forward) or back by mat, the
 * inverse of the forward transform: instances, halos, lamps and their shadow-buffer projections. */
void environment_database_turn(RenderSession *re, const float mat[4][4], bool forward);
