/* Resizing ImBufs: an area-weighted box filter to shrink and linear interpolation to enlarge
 * (one pass per axis), nearest-neighbour scaling, fixed halving and doubling, small smoothing
 * filters, growing colour into transparent pixels and the mipmap pyramid. Byte and float pixels
 * (4 channels) are treated alike where both exist. Routines that replace arrays free the old
 * ones (dropping the mipmap levels); on no memory they leave the ImBuf as it was. */
#pragma once

#include "IMB_imbuf_types.h"

/* Scales in place: shrinks before it enlarges; the integer z buffer follows by nearest
 * neighbour, the float z buffer is left. A width or height of 0 keeps that axis. Returns ibuf. */
ImBuf *IMB_imbuf_scale(ImBuf *ibuf, int new_width, int new_height);
ImBuf *scaledownx(ImBuf *ibuf, int new_width);
ImBuf *scaledowny(ImBuf *ibuf, int new_height);
ImBuf *scaleupx(ImBuf *ibuf, int new_width);
ImBuf *scaleupy(ImBuf *ibuf, int new_height);
/* Nearest-neighbour resize of z_int to new_width x new_height (both at least 1). */
void IMB_zbuf_scale(int new_width, int new_height, ImBuf *ibuf);
/* Nearest-neighbour resize in place; null for a null ImBuf, else ibuf. */
ImBuf *IMB_imbuf_scale_fast(ImBuf *ibuf, int new_width, int new_height);

/* New ImBufs of the source's planes and kinds (the source stays); null for a missing source or
 * one without pixels. Release the result. Plug-ins call these by name (C linkage). */
extern "C" {
ImBuf *half_x(const ImBuf *ibuf);
ImBuf *half_y(const ImBuf *ibuf);
ImBuf *onehalf(const ImBuf *ibuf);
ImBuf *double_fast_x(const ImBuf *ibuf);
ImBuf *double_fast_y(const ImBuf *ibuf);
ImBuf *double_x(const ImBuf *ibuf);
/* Needs byte pixels. */
ImBuf *double_y(const ImBuf *ibuf);
}

/* [1 2 1] / 4 along every row or column, in place; alpha only above 24 planes. */
void IMB_filter_rows(ImBuf *ibuf);
void IMB_filter_columns(ImBuf *ibuf);
/* The [1 2 1] x [1 2 1] / 16 smoothing of the source's byte pixels into the destination's (same
 * size, edges clamped). */
void IMB_filter_3x3(ImBuf *dbuf, const ImBuf *sbuf);
/* Fills the pixels that mask marks 1 (without a mask: the fully transparent ones) from their
 * non-transparent neighbours, weights 2 beside and 1 diagonal. Float pixels when present, else
 * bytes. */
void IMB_filter_extend(ImBuf *ibuf, const char *mask);
/* Fills mip_levels down to 1 x 1 (at most 20 levels); with use_filter a 3 x 3 smoothing before
 * each halving and byte-only levels. Stops at the first level that cannot be made. */
void IMB_mipmaps_make(ImBuf *ibuf, int use_filter);
