/* Pixel filter accumulation: spreading a shaded sample over the pixel's 3 x 3 neighbourhood with
 * the weights of its sub-sample mask, and the compositing rules of shading. Colours are
 * premultiplied RGBA; rows are y-up, one row width apart. Pure functions on caller buffers. */
#pragma once

/* Adds col x the mask's weight to each of the nine neighbours of pixel (no border test: the
 * buffer has a border of at least one pixel). Returns 1. */
int splat_mask_filter(unsigned short mask, const float col[4], float *pixel, int row_width);
/* The same for pixels of channels floats. */
void splat_mask_filter_channels(unsigned short mask, const float *values, float *pixel,
                                int row_width, int channels);
/* filt[r][c]: the weight of pixel (x - 1 + c, y - 1 + r) for mask. */
void mask_filter_3x3(unsigned short mask, float filt[3][3]);
/* Adds col x filt around (x, y) of a width x height buffer, mirroring at the image borders. */
void splat_filter_3x3(const float filt[3][3], const float col[4], float *pixel, int row_width,
                      int column_height, int x, int y);

struct RenderSession;
/* The full-sample merge: every pixel of one sub-sample's RGBA image splatted into accum with the
 * filter of mask. */
void full_sample_splat(RenderSession *re, float *accum, const float *rgba, int width, int height,
                       int mask);

void alpha_over(float dest[4], const float src[4]);
void alpha_under(float dest[4], const float src[4]);
/* Additive compositing for add 0..255; the alpha is kept below 0.9998. */
void alpha_add_factor(float dest[4], const float src[4], int add);
