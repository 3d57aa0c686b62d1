/* Colour-model conversions on float components. RGB, HSV and YUV lie in 0..1, hue is a
 * fraction of a full turn. Inputs by value, outputs through non-null pointers; nothing
 * allocates, everything is thread-safe. */
#pragma once

/* Writes nothing for a hue outside 0..1 (or NaN) unless s is 0. */
void QVI_color_hsv_to_rgb(float h, float s, float v, float *r, float *g, float *b);
/* A grey (undefined hue) is written as hue 0. */
void QVI_color_rgb_to_hsv(float r, float g, float b, float *h, float *s, float *v);

void QVI_color_rgb_to_yuv(float r, float g, float b, float *y, float *u, float *v);
void QVI_color_yuv_to_rgb(float y, float u, float v, float *r, float *g, float *b);

/* YCbCr spaces: ITU-R BT.601 studio range, BT.709 studio range, JPEG full range. */
enum {
  QVI_YCC_ITU_BT601 = 0,
  QVI_YCC_ITU_BT709 = 1,
  QVI_YCC_JFIF_0_255 = 2,
};
/* YCbCr on the 0..255 scale from RGB in 0..1; any other space writes nothing. */
void QVI_color_rgb_to_ycc(float r, float g, float b, float *y, float *cb, float *cr, int space);
/* RGB in 0..1 from YCbCr on the 0..255 scale; any other space writes nothing. */
void QVI_color_ycc_to_rgb(float y, float cb, float cr, float *r, float *g, float *b, int space);

/* Parses "#RRGGBB" or "RRGGBB" (the "#" optional). Writes nothing when text is null or no
 * field converts; components whose field is missing become 0. */
void QVI_color_hex_to_rgb(const char *text, float *r, float *g, float *b);

/* Linear RGB from CIE XYZ for space 0, 1 (sRGB / BT.709 primaries) or 2; any other space
 * writes nothing. Out-of-gamut components are returned negative as computed. */
void QVI_color_xyz_to_rgb(float x, float y, float z, float *r, float *g, float *b, int space);

void QVI_color_byte_to_float(const unsigned char bytes[3], float rgb[3]);

/* One channel between sRGB and linear light (IEC 61966-2-1); negative input gives 0. */
float QVI_color_srgb_to_linear(float c);
float QVI_color_linear_to_srgb(float c);
/* out may be in. */
void QVI_color_srgb_to_linear_v3(float out[3], const float in[3]);
void QVI_color_linear_to_srgb_v3(float out[3], const float in[3]);

/* Grey value 0.3 r + 0.58 g + 0.12 b. */
float QVI_color_to_gray(const float rgb[3]);
