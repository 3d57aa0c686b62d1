/* The transparent z-buffer: every z-transparent face (or, from a lamp, every shadow caster) that
 * lies in front of the opaque depth of a sub-sample is recorded per pixel with the sub-samples
 * it covers, in chained blocks of four entries. One pass fills all sub-samples of a part at once.
 * Runs on the part's render thread or a shadow-buffer thread; the lists belong to the caller. */
#pragma once

struct ListBase;
struct RenderLamp;
struct RenderLayer;
struct RenderPart;
struct RenderSession;
struct ZSpan;

/* One block of transparent samples of a pixel; slot k is empty when p[k] is 0. */
struct APixStr {
  unsigned short mask[4];
  int z[4];
  int p[4];
  int obi[4];
  unsigned short shadow_count[4];
  APixStr *next;
};

/* The strand form, filled by the strand rasterizer. */
struct APixStrStrand {
  unsigned short mask[4];
  int z[4];
  int p[4];
  int obi[4];
  int seg[4];
  float u[4], v[4];
  APixStrStrand *next;
};

/* One pool of overflow blocks on a pool list. */
struct APixStrPool {
  APixStrPool *next, *prev;
  APixStr *blocks;
};
#define APIX_POOL_SIZE 4096

/* Depth of a pixel without an opaque surface. */
#define ZB_TRANSP_EMPTY 0x7FFFFFFE

/* The strand rasterizer's transparent pass (its shadow form when shadow is 1). Returns non-zero
 * when a strand reached the raster. cache (or null) is the strand shade cache that counts the
 * samples each strand vertex gets. */
int sr_transparent_pass(RenderSession *re, RenderPart *part, APixStrStrand *apixbuf,
                        ListBase *pools, unsigned int lay, const float winmat[4][4], int winx,
                        int winy, int sample_count, const float (*jitter)[2], float clip_crop,
                        int shadow, void *cache);

APixStr *apixstr_pool_next(ZSpan *zspan);
void apixstr_pools_free(ListBase *pools);

void fill_transparent(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                      const float *v3, const float *v4);
void line_transparent(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2);
/* The opaque depth (and z-mask depth) sub-sample s sees in part. */
void transparent_depth_init(const RenderPart *part, int *arectz, int *rectmask, int s);

/* Returns the face number of the last face that reached the raster, 0 for none. */
int zpass_transparent(RenderPart *part, RenderSession *re, APixStr *apixbuf, ListBase *pools,
                      unsigned int lay, int negate_zmask, const float winmat[4][4], int winx,
                      int winy, int sample_count, const float (*jitter)[2], int shadow);
/* The render layer's pass: render_active's sample settings, z-transparent faces and strands. */
int zpass_transparent_layer(RenderPart *part, APixStr *apixbuf, APixStrStrand *apixbuf_strand,
                            ListBase *pools, RenderLayer *rl, void *strand_cache);
/* The deep shadow buffer's pass of lar through shadow matrix winmat into size x size heads. */
int zpass_transparent_lamp(RenderSession *re, const RenderLamp *lar, const float winmat[4][4],
                           APixStr *apixbuf, APixStrStrand *apixbuf_strand, ListBase *pools,
                           int size, int sample_count, const float (*jitter)[2]);
