/* Pixel-level services: clipping a rectangle against two ImBufs, copying or combining a
 * rectangle with a combine mode, combining single pixels, filling, and sampling at fractional
 * positions. Positions count pixels from the lower-left corner. Byte pixels are handled as one
 * 32-bit word with R in the lowest byte; float pixels as 4 floats. Nothing allocates; calls on
 * different destinations may run at once. */
#pragma once

#include "IMB_imbuf_types.h"

/* ImCombineMode: 0 mix, 1 add, 2 subtract, 3 multiply, 4 lighten, 5 darken, 6 erase alpha,
 * 7 (and any other value below 1000) add alpha; rectangles only: 1000 copy, 1001 copy RGB,
 * 1002 copy alpha. */
enum ImCombineMode {
  IMB_BLEND_MIX = 0,
  IMB_BLEND_ADD = 1,
  IMB_BLEND_SUB = 2,
  IMB_BLEND_MUL = 3,
  IMB_BLEND_LIGHTEN = 4,
  IMB_BLEND_DARKEN = 5,
  IMB_BLEND_ERASE_ALPHA = 6,
  IMB_BLEND_ADD_ALPHA = 7,
  IMB_BLEND_COPY = 1000,
  IMB_BLEND_COPY_RGB = 1001,
  IMB_BLEND_COPY_ALPHA = 1002,
};

/* Shrinks the rectangle to what lies inside the destination (and the source when given); an
 * empty result sets width and height to 0. Nothing without a destination. */
void IMB_rect_clip(const ImBuf *dbuf, const ImBuf *sbuf, int *destx, int *desty, int *srcx,
                   int *srcy, int *width, int *height);
/* Combines the clipped rectangle of sbuf into dbuf, each source pixel weighted by its own alpha;
 * both pixel kinds where both ImBufs have them. Nothing when either has a channel_count other
 * than 4 or sbuf is null. */
void IMB_rect_combine(ImBuf *dbuf, const ImBuf *sbuf, int destx, int desty, int srcx, int srcy,
                      int width, int height, int mode);
/* IMB_rect_combine with IMB_BLEND_COPY. */
void IMB_rect_region_copy(ImBuf *dbuf, const ImBuf *sbuf, int destx, int desty, int srcx, int srcy,
                          int width, int height);

/* s2 laid over s1 with factor 0..255; a factor of 0 gives s1. */
unsigned int IMB_combine_pixel_bytes(unsigned int s1, unsigned int s2, int factor, int mode);
/* The same in floats, factor 0..1; result may be s1. */
void IMB_combine_pixel_floats(float result[4], const float s1[4], const float s2[4], float factor,
                              int mode);

/* Every pixel of both kinds becomes color (bytes: component x 255, its low byte). */
void IMB_rect_fill(ImBuf *ibuf, const float color[4]);
/* Lays color over columns x1..x2-1 and rows y1..y2-1 (clamped, either order) of either array,
 * mixed by color's alpha; the alpha channel stays. Nothing for alpha 0. */
void IMB_rect_fill_area(unsigned int *rect, float *rectf, int width, int height,
                        const float color[4], int x1, int y1, int x2, int y2);

/* Sample ibuf at (u, v) into a byte result (4 bytes) and/or a float result (4 floats); either
 * may be null. Positions outside write nothing (bicubic: sums what lies inside). */
void IMB_sample_bicubic(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                        float v);
void IMB_sample_bilinear(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                         float v);
void IMB_sample_bilinear_wrap(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats,
                              float u, float v);
void IMB_sample_nearest(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                        float v);
/* Sample sbuf at (u, v) into pixel (x, y) of dbuf, for the kinds both have; nothing when (x, y)
 * lies outside dbuf. */
void IMB_sample_bicubic_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y);
void IMB_sample_bilinear_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y);
void IMB_sample_nearest_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y);
