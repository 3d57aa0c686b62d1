/* Transparent sample shading: the z-transparent samples of every pixel of a part, sorted by
 * depth and shaded front to back until every sub-sample is opaque, composited into the caller's
 * colour buffer and the render layer's passes. Runs on the part's render thread. */
#pragma once

struct ListBase;
struct RenderLayer;
struct RenderPart;
struct ShadingOutput;
struct ShadingSampleSet;

/* One transparent sample of a pixel. */
struct TranspRowEntry {
  int obi;
  int z;
  int p;
  int mask;
  int segment; /* strand segment, -1 for faces */
  float u, v;
};
#define TRANSP_MAX_ROW 1999

/* The strand shading of a sample (its shade cache is the strand rasterizer's). */
void *ss_cache_create(void);
void ss_cache_free(void *cache);
void ss_sample_shade(const TranspRowEntry *row, ShadingSampleSet *ssamp, void *cache,
                     int pass_flag);
void ss_sample_release(const TranspRowEntry *row, void *cache);

/* Shades the part's transparent samples into rect; returns the z-transparency mask (16 bits per
 * pixel, the caller frees it) or null. */
unsigned short *zbuffer_transp_shade(RenderPart *pa, RenderLayer *rl, float *rect,
                                     ListBase *pools);

/* Farthest first; entries of one pixel. */
void transp_row_sort(TranspRowEntry *row, int count);
/* Composites the set's outputs under the per-sub-sample accumulators; returns the sub-samples
 * still at most 0.999 opaque. */
int transp_accumulate(int pass_flag, ShadingOutput *outputs, const ShadingSampleSet *ssamp);
void transp_passes_merge(const RenderLayer *rl, ShadingOutput *outputs);
void transp_passes_add(RenderLayer *rl, int offset, const ShadingOutput *shr, float alpha);
void transp_speed_add(RenderLayer *rl, int offset, const float *speed, float alpha,
                      void **solid_lists);
void vector_pass_mark_unset(RenderLayer *rl, const RenderPart *pa, const float *rect);
