/*
 * Orders, tests, moves and combines axis-aligned rectangles stored as min and max bounds. Init and
 * intersection each share one template, so the float and int forms follow the same rules. The
 * point tests and the union never reorder bounds, so they rely on the min-to-max order that init
 * sets up.
 */
#include "QVI_rect.h"

#include <algorithm>

int QVI_rctf_is_empty(const rctf *rect)
{
  // Zero width or height counts as empty, yet the inclusive point tests still accept a point lying
  // on such a rectangle.
  return (rect->xmin >= rect->xmax || rect->ymin >= rect->ymax) ? 1 : 0;
}

int QVI_rcti_contains_point(const rcti *rect, int x, int y)
{
  return (x >= rect->xmin && x <= rect->xmax && y >= rect->ymin && y <= rect->ymax) ? 1 : 0;
}

int QVI_rctf_contains_point(const rctf *rect, float x, float y)
{
  return (x >= rect->xmin && x <= rect->xmax && y >= rect->ymin && y <= rect->ymax) ? 1 : 0;
}

void QVI_rctf_union(rctf *rect, const rctf *other)
{
  if (other->xmin < rect->xmin) {
    rect->xmin = other->xmin;
  }
  if (other->xmax > rect->xmax) {
    rect->xmax = other->xmax;
  }
  if (other->ymin < rect->ymin) {
    rect->ymin = other->ymin;
  }
  if (other->ymax > rect->ymax) {
    rect->ymax = other->ymax;
  }
}

template <typename Rect, typename T> static void qvi_rect_init(Rect *rect, T x1, T x2, T y1, T y2)
{
  // Ends may come in either order: x1 = 5, x2 = 2 is stored as xmin 2, xmax 5.
  if (x2 >= x1) {
    rect->xmin = x1;
    rect->xmax = x2;
  } else {
    rect->xmin = x2;
    rect->xmax = x1;
  }
  if (y2 >= y1) {
    rect->ymin = y1;
    rect->ymax = y2;
  } else {
    rect->ymin = y2;
    rect->ymax = y1;
  }
}

void QVI_rctf_init(rctf *rect, float x1, float x2, float y1, float y2)
{
  qvi_rect_init(rect, x1, x2, y1, y2);
}

void QVI_rcti_init(rcti *rect, int x1, int x2, int y1, int y2)
{
  qvi_rect_init(rect, x1, x2, y1, y2);
}

void QVI_rcti_translate(rcti *rect, int dx, int dy)
{
  rect->xmin += dx;
  rect->xmax += dx;
  rect->ymin += dy;
  rect->ymax += dy;
}

/* The overlap is computed into locals before out is written, so out may be a or b. */
template <typename Rect> static int qvi_rect_intersection(const Rect *a, const Rect *b, Rect *out)
{
  Rect r;
  r.xmin = std::max(a->xmin, b->xmin);
  r.xmax = std::min(a->xmax, b->xmax);
  r.ymin = std::max(a->ymin, b->ymin);
  r.ymax = std::min(a->ymax, b->ymax);
  // Touching counts as meeting: x spans 0..2 and 2..5 give 2..2, a zero-width overlap that still
  // returns 1.
  if (r.xmin <= r.xmax && r.ymin <= r.ymax) {
    if (out) {
      *out = r;
    }
    return 1;
  }
  // The zeroed result still contains the point (0, 0), so only the return value tells a miss from
  // a hit.
  if (out) {
    *out = Rect{};
  }
  return 0;
}

int QVI_rctf_intersection(const rctf *a, const rctf *b, rctf *out)
{
  return qvi_rect_intersection(a, b, out);
}

int QVI_rcti_intersection(const rcti *a, const rcti *b, rcti *out)
{
  return qvi_rect_intersection(a, b, out);
}
