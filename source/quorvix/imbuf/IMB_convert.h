/* Conversions between an ImBuf's byte and float pixels (colour profile, sRGB curve, dither),
 * premultiplying by alpha, channel reversal, mirroring, and separating the two video fields of
 * an interlaced picture. Every operation works in place and does nothing for a null ImBuf.
 * Operations on different ImBufs may run on different threads at once. */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>

/* Byte pixels from the float pixels (created when missing): the curve of colour_profile, then
 * dither_amount (8-bit steps) from a per-thread generator, then the byte rule. Nothing without
 * float pixels, for a profile above 2, or for channel counts the profile cannot convert. */
void IMB_float_to_byte_rect(ImBuf *ibuf);
/* Float pixels (4 channels, created when missing) from the byte pixels, R, G, B linearised for
 * every profile but 0. Nothing without byte pixels or when the floats cannot be allocated. */
void IMB_byte_to_float_rect(ImBuf *ibuf);

/* R, G, B times A (bytes: >> 8); a picture of exactly 24 planes gets opaque alpha instead. */
void IMB_premultiply_bytes(unsigned int *rect, int planes, int width, int height);
void IMB_premultiply_floats(float *rectf, int planes, int width, int height);
void IMB_premultiply_pixels(ImBuf *ibuf);

/* RGBA becomes ABGR in every pixel of both kinds (float pixels taken as 4 channels). */
void IMB_rgba_abgr_swap(ImBuf *ibuf);
/* Top-to-bottom and left-to-right mirroring of both kinds; 0 when a scratch row could not be
 * allocated (the pixels are unchanged then), else 1. */
int IMB_flip_vertical(ImBuf *ibuf);
void IMB_flip_horizontal(ImBuf *ibuf);

/* Alternate rows become the lower and upper halves and height is halved (IMBUF_FIELDS set);
 * interlace undoes it. Only byte pixels move; a second de_interlace does nothing. Plug-ins call
 * both by name (C linkage). */
extern "C" {
void de_interlace(ImBuf *ibuf);
void interlace(ImBuf *ibuf);
}

/* One float in 0..1 to a byte: 0 at or below 0, 255 above 254.5 / 255, else rounded. */
unsigned char IMB_unit_float_to_byte(float v);
/* Four-channel linear floats to sRGB bytes (alpha without a curve), the byte rule for each;
 * count pixels. Exactly QVI_color_linear_to_srgb followed by the byte rule. */
void IMB_float_pixels_to_bytes_srgb(const float *rectf, unsigned char *rect, size_t count);
