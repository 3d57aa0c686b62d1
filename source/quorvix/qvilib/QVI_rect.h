/* Operations on integer and float rectangles (rcti, rctf). Bounds are inclusive;
 * every function takes non-null rectangles unless stated, allocates nothing and is
 * thread-safe on distinct records. */
#pragma once

#include "rect_types.h"

/* 1 when the width or the height is zero or negative (a zero-width rectangle is empty
 * even though it still contains the points on its edge). */
int QVI_rctf_is_empty(const rctf *rect);

/* 1 when xmin <= x <= xmax and ymin <= y <= ymax. */
int QVI_rcti_contains_point(const rcti *rect, int x, int y);
int QVI_rctf_contains_point(const rctf *rect, float x, float y);

/* Grows rect outward so that it also covers other. */
void QVI_rctf_union(rctf *rect, const rctf *other);

/* Sets the bounds from two x and two y values given in any order. */
void QVI_rctf_init(rctf *rect, float x1, float x2, float y1, float y2);
void QVI_rcti_init(rcti *rect, int x1, int x2, int y1, int y2);

void QVI_rcti_translate(rcti *rect, int dx, int dy);

/* 1 when a and b overlap (touching edges count, giving zero width or height); out, which
 * may be null or alias a or b, receives the overlap, or all zeros when there is none. */
int QVI_rctf_intersection(const rctf *a, const rctf *b, rctf *out);
int QVI_rcti_intersection(const rcti *a, const rcti *b, rcti *out);
