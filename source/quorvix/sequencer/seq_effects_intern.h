/* The execute callbacks of the effect table, shared between the sequencer's files only. */
#pragma once

#include "sequence_types.h"

#include <cstddef>

struct ImBuf;
struct Scene;

#define SEQ_EXECUTE_ARGS \
  Scene *scene, Sequence *seq, int cfra, float fac, float facf, int width, int height, \
      int render_size, ImBuf *in1, ImBuf *in2, ImBuf *in3, ImBuf *out

void cross_execute(SEQ_EXECUTE_ARGS);
void add_execute(SEQ_EXECUTE_ARGS);
void subtract_execute(SEQ_EXECUTE_ARGS);
void mul_execute(SEQ_EXECUTE_ARGS);
void alpha_over_execute(SEQ_EXECUTE_ARGS);
void alpha_under_execute(SEQ_EXECUTE_ARGS);
void gamma_cross_execute(SEQ_EXECUTE_ARGS);
void over_drop_execute(SEQ_EXECUTE_ARGS);
void wipe_execute(SEQ_EXECUTE_ARGS);
void glow_execute(SEQ_EXECUTE_ARGS);
void transform_execute(SEQ_EXECUTE_ARGS);
void color_execute(SEQ_EXECUTE_ARGS);
void multicam_execute(SEQ_EXECUTE_ARGS);

/* The wipe's edge for one frame and output size. */
struct WipeGeometry {
  float angle;
  int flip;
  int xo, yo;
  int width; /* of the soft band, pixels */
  float invwidth;
  float pythangle;
};

WipeGeometry wipe_zone_prepare(const WipeVars *wipe, int width, int height);
/* Weight within a soft band of width band at distance dist; side is the weight outside it. */
float wipe_band_alpha(const WipeGeometry &g, float band, float dist, float p, int side, int dir);
/* Weight of input 1 at pixel (x, y), 0..1. */
float wipe_zone_weight(const WipeGeometry &g, float x, float y, const WipeVars *wipe, float fac);
/* Either input may be null. */
void wipe_byte(const WipeVars *wipe, float fac, int width, int height, const unsigned char *a,
               const unsigned char *b, unsigned char *out);
void wipe_float(const WipeVars *wipe, float fac, int width, int height, const float *a,
                const float *b, float *out);

void glow_highlights_byte(const unsigned char *in, unsigned char *out, size_t pixels,
                          float threshold_fraction, float boost, float clamp);
void glow_highlights_float(const float *in, float *out, size_t pixels, float threshold_fraction,
                           float boost, float clamp);
/* Gaussian blur of R, G, B in place; nothing for blur <= 0. */
void glow_blur_byte(unsigned char *pixels, int width, int height, float blur, int quality);
void glow_blur_float(float *pixels, int width, int height, float blur, int quality);
void glow_add_byte(const unsigned char *in, unsigned char *out, size_t pixels);
void glow_add_float(const float *in, float *out, size_t pixels);
void glow_byte(const GlowVars *glow, float fac, int width, int height, const unsigned char *in,
               unsigned char *out);
void glow_float(const GlowVars *glow, float fac, int width, int height, const float *in,
                float *out);

struct SeqTransformParams {
  float scale_x, scale_y;
  float translate_x, translate_y;
  float sin_r, cos_r;
  float half_w, half_h;
};

SeqTransformParams transform_params(const TransformVars *t, const Scene *scene, int width,
                                    int height);
/* The source point output pixel (xi, yi) samples. */
void transform_source_point(const SeqTransformParams &p, int xi, int yi, float *r_u, float *r_v);
void transform_image_apply(const SeqTransformParams &p, int interpolation, int width, int height,
                           const ImBuf *in, ImBuf *out);
