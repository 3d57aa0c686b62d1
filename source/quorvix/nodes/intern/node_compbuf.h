/* Compositor buffers: float pixel rectangles of one to four channels that compositor nodes
 * hand each other through the stack's data, with sharing chains, conversion between channel
 * types, centred pixel reads and the per-pixel processors built on them. */
#pragma once

#include <cstddef>

#include "rect_types.h"

struct bNode;
struct bNodeStack;
struct RenderData;

enum CompBufType { CBUF_VALUE = 1, CBUF_VECTOR2 = 2, CBUF_VECTOR3 = 3, CBUF_RGBA = 4 };

struct CompBuf;
typedef void (*CompBufProceduralFn)(CompBuf *buf, float *out, float u, float v);

struct CompBuf {
  float *rect;
  int width, height;
  int half_width, half_height;
  short type, owns_rect;
  int _pad0;
  rcti display_rect;
  int offset_x, offset_y;
  CompBufProceduralFn procedural;
  float procedural_scale[3];
  float procedural_offset[3];
  int procedural_type;
  int _pad1;
  bNode *source_node;
  CompBuf *next_shared, *prev_shared;
};

/* Largest side a buffer may have, as for image buffers. */
#define COMPBUF_MAX_SIDE 32767

/* Floats per pixel of a channel type (unknown types hold one). */
int compbuf_channels(int type);
/* Null when a side lies outside 1..COMPBUF_MAX_SIDE (reported on standard error). */
CompBuf *compbuf_new(int width, int height, int type, bool alloc);
CompBuf *compbuf_duplicate(const CompBuf *buf);
CompBuf *compbuf_share(CompBuf *buf);
void compbuf_release(CompBuf *buf);
void compbuf_set_source_node(CompBuf *buf, bNode *node);
CompBuf *compbuf_from_rect_region(const rcti *region, const float *rect, int rect_width,
                                  int rect_height, int type);
CompBuf *compbuf_resize_nearest(const CompBuf *buf, int new_width, int new_height);
CompBuf *compbuf_convert(CompBuf *buf, int type);
void pixel_convert(float *out, const float *in, int out_type, int in_type);
float *compbuf_pixel_at(CompBuf *buf, float *default_pixel, int x, int y, int half_width,
                        int half_height);
CompBuf *compbuf_channel_to_value(const CompBuf *buf, int channel);
CompBuf *compbuf_render_procedural(int height, int width, CompBuf *buf);
void node_preview_update(const RenderData *rd, bNode *node, CompBuf *buf);
void compbuf_gamma_apply(CompBuf *buf, bool inverse);
void compbuf_premultiply(CompBuf *buf, bool inverse);
void node_pass_on_muted(bNode *node, bNodeStack **in, bNodeStack **out);
/* Number of floats of the pixel block. */
size_t compbuf_float_count(const CompBuf *buf);

/* --- Pixel processors ------------------------------------------------------------------ */

typedef void (*PixelFn1)(bNode *node, float *out, float *in1);
typedef void (*PixelFn2)(bNode *node, float *out, float *in1, float *in2);
typedef void (*PixelFn3)(bNode *node, float *out, float *in1, float *in2, float *in3);
typedef void (*PixelFn4)(bNode *node, float *out, float *in1, float *in2, float *in3,
                         float *in4);

void process_pixels_1(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, PixelFn1 fn,
                      int type1);
void process_pixels_2(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, PixelFn2 fn, int type1, int type2);
void process_pixels_3(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, CompBuf *buf3, float *def3, PixelFn3 fn, int type1, int type2,
                      int type3);
void process_pixels_4(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, CompBuf *buf3, float *def3, CompBuf *buf4, float *def4,
                      PixelFn4 fn, int type1, int type2, int type3, int type4);

void pixel_rgba_to_yuva(bNode *node, float *out, float *in);
void pixel_rgba_to_hsva(bNode *node, float *out, float *in);
void pixel_yuva_to_rgba(bNode *node, float *out, float *in);
void pixel_hsva_to_rgba(bNode *node, float *out, float *in);
void pixel_copy_rgba(bNode *node, float *out, float *in);
void pixel_copy_rgb_opaque(bNode *node, float *out, float *in);
void pixel_copy_value(bNode *node, float *out, float *in);
void pixel_copy_rgb_alpha(bNode *node, float *out, float *in1, float *in2);

/* --- Sampling helpers (plain columns and rows, offsets not applied) ---------------------- */

void compbuf_read_pixel(const CompBuf *buf, int x, int y, float *out);
void compbuf_write_pixel(CompBuf *buf, int x, int y, const float *in);
void compbuf_sample_bilinear_wrap(const CompBuf *buf, float u, float v, float *out);
void compbuf_sample_bilinear(const CompBuf *buf, float u, float v, float *out);
void compbuf_sample_bilinear_channel(const CompBuf *buf, float u, float v, int channel,
                                     float *out);
CompBuf *compbuf_downscale_box(const CompBuf *buf, int factor);

/* --- Filters --------------------------------------------------------------------------- */

/* Blurs float channel of every pixel in place with a recursive Gaussian of sigma pixels;
 * directions bit 1 rows, bit 2 columns (other values: both). sigma below 0.5: nothing. */
void IIR_gauss(CompBuf *buf, float sigma, int channel, int directions);
/* The filter's q for sigma. */
double IIR_gauss_q(float sigma);
/* The filters run AVX2 builds of their inner passes where the processor has AVX2; false
 * keeps them on the generic build (tests compare the two). */
extern bool compbuf_filters_use_avx2;
/* Convolves the colour channels of the RGBA image with the RGBA kernel's colour channels
 * (normalised in place; a channel summing to 0 is used as it is) into dst, an RGBA buffer of
 * the image's size (may be the image); dst's alpha becomes 0. Other arguments: nothing. */
void convolve_fast(CompBuf *dst, CompBuf *image, CompBuf *kernel);
