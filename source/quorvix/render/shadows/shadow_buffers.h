/* Shadow buffers of spot lamps: the sample buffers that hold a lamp's view of the casters
 * (16 x 16 compressed depth tiles, or per-pixel visibility functions for deep buffers), the
 * shared jitter tables, filter weights, automatic clipping, the build of every lamp's buffer (in
 * threads when several lamps need one) and the lookups shading makes in them. Built on the
 * database-building thread and its shadow threads; read-only while parts render. */
#pragma once

#include "listbase_types.h"

#include <cstdint>

struct RenderLamp;
struct RenderSession;
struct ShadingPoint;
struct ShadowBuffer;

/* One tap of a deep pixel: the light passing at depth z; linear in z between taps. */
struct DeepShadowSample {
  int z;
  float visibility;
};

struct ShadowSampleBuffer {
  ShadowSampleBuffer *next, *prev;
  intptr_t *ztiles;         /* per 16 x 16 tile: its depth (kind 0) or its packed data */
  unsigned char *tilekinds; /* per tile: 0 .. 3 */
  DeepShadowSample **deep_samples; /* per pixel, or null for classic buffers */
  int *deep_counts;
};

/* A caster of one deep pixel as the transparent lamp pass finds it: its depth, the sample
 * buffers that saw it (bit c for buffer c) and its shadow transparency. */
struct DeepCaster {
  int z;
  unsigned int mask;
  float alpha;
};

/* The casters of every pixel of a deep buffer: pixel i owns casters[first[i]] up to
 * casters[first[i + 1]] (exclusive). Owned by the caller of deep_buffer_compress. */
struct DeepCasterList {
  DeepCaster *casters;
  int *first; /* size^2 + 1 entries */
};

/* The transparent lamp pass that finds the casters of a deep buffer, with all totbuf sample
 * buffers shifted by offsets at once; 0 when nothing could be rendered. A null slot leaves deep
 * buffers empty (read as unshadowed). */
struct ShadowBufferHooks {
  int (*deep_casters_render)(RenderSession *re, RenderLamp *lar, const float (*offsets)[2],
                             DeepCasterList *out);
  void (*deep_casters_free)(DeepCasterList *list);
};
extern ShadowBufferHooks shadow_buffer_hooks;

/* Lamp.bufflag and Lamp.mode bits read here. */
#define RE_LA_SHADBUF_AUTO_START 0x1
#define RE_LA_SHADBUF_AUTO_END 0x2
#define RE_LA_SQUARE 0x80

/* Tiles per row of a buffer: size / 16. */
#define SHB_TILE 16

void shadow_buffers_make_all(RenderSession *re);
void shadow_buffer_make(RenderSession *re, RenderLamp *lar);
void shadow_buffer_free(RenderLamp *lar);
/* The shared table of n x n jitter points, n clamped to 2 .. 16; take QVI_LOCK_GENERAL first. */
float *shadow_jitter_table_get(int n);
/* The filter weights of the lamp's taps, summing to 1. */
void shadow_weight_table_make(const RenderSession *re, ShadowBuffer *shb, int filtertype);
/* The lamp's samp after render simplification. */
int shadow_buffer_samples(const RenderSession *re, const ShadowBuffer *shb);

void shadow_buffer_autoclip(RenderSession *re, RenderLamp *lar);
/* Appends the compressed sample buffer of the size x size depth image rectz. */
void shadow_buffer_compress(ShadowBuffer *shb, const int *rectz, int drop_tiles);
/* The depth of pixel (x, y) (inside the buffer) of a classic sample buffer. */
int shadow_tile_read(const ShadowSampleBuffer *ssb, int size, int x, int y);
/* Appends a deep sample buffer built from the casters of every pixel. */
void deep_buffer_compress(ShadowBuffer *shb, const DeepCasterList *list, int totbuf);
/* Compresses count samples in place within visibility epsilon; returns the kept count. */
int deep_samples_compress(DeepShadowSample *samples, int count, float epsilon);

/* Lookups: the light factor (1 lit, 0 shadowed) of point co (camera view) with its per-pixel
 * derivatives dxco, dyco, the cosine inp of normal and lamp direction and the material bias
 * factor (0 for none). */
float shadow_buffer_test(const RenderSession *re, const ShadowBuffer *shb, const float co[3],
                         const float dxco[3], const float dyco[3], float inp, float mat_bias);
/* The visibility of a deep pixel at z with bias; band gets the soft-band fraction. */
float deep_visibility_read(const DeepShadowSample *samples, int count, int z, int bias,
                           float *band);
/* The light fraction along p1 -> p2 (spot space) for the spot halo. */
float shadow_buffer_halo(const RenderLamp *lar, const float p1[3], const float p2[3]);
