/*
 * Maps numbers and image pixels through curves given by a few control points. Evaluation reads a
 * lookup table sampled from Bezier segments through the points, and inserting or removing points
 * leaves that table as it is. QKE_curvemapping_changed tidies the current curve and rebuilds its
 * table, while QKE_curvemapping_evaluate builds a missing one on first use. Applying a mapping to
 * a buffer folds the fourth curve into copies of the first three tables, maps the pixels and puts
 * the saved tables back. The segment mathematics comes through QKE_curve_hooks; while a hook is
 * null no table is made, and without a table values pass unchanged.
 */
#include "QKE_colortools.h"
#include "HOOK_registry.h"

#include "QKE_image_hooks.h"
#include "QKE_object_hooks.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QKE_CurveHooks QKE_curve_hooks = {};
HOOK_TABLE_BEGIN(QKE_CurveHooks, QKE_curve_hooks)
  HOOK_SLOT(bezier_forward_differences)
  HOOK_SLOT(bezier_correct_segment)
HOOK_TABLE_END(QKE_curve_hooks)

/* Samples per Bezier segment, the automatic handle factor and the single-precision epsilon
 * 2^-23 of the table code. */
constexpr int CM_RESOL = 32;
// With evenly spaced neighbours in one line, this puts an automatic handle 1 / 2.5614, about 0.39,
// of the way to the neighbour.
constexpr float CM_AUTO_HANDLE_FACTOR = 2.5614f;
constexpr float CM_EPSILON = 1.1920929e-7f;
/* A temporary mark of the doubles removal; never stored. */
constexpr int CUMA_REMOVE = 0x4;

static CurveMapPoint *qke_points_alloc(int count, const char *name)
{
  return MEM_calloc_array<CurveMapPoint>(size_t(count > 0 ? count : 1), name);
}

static void qke_free_points(CurveMapPoint **points)
{
  if (*points) {
    MEM_free_block(*points);
    *points = nullptr;
  }
}

CurveMapping *QKE_curvemapping_new(int tot, float minx, float miny, float maxx, float maxy)
{
  CurveMapping *cumap = MEM_calloc_struct<CurveMapping>("new curvemap");
  if (!cumap) {
    return nullptr;
  }
  tot = std::clamp(tot, 0, CM_TOT);
  cumap->flag = CUMA_DO_CLIP;
  // cur selects the curve that QKE_curvemapping_changed works on; with four curves it starts at
  // the last, the one combined with the other three.
  cumap->cur = tot == 4 ? 3 : 0;
  cumap->clipr.xmin = std::min(minx, maxx);
  cumap->clipr.xmax = std::max(minx, maxx);
  cumap->clipr.ymin = std::min(miny, maxy);
  cumap->clipr.ymax = std::max(miny, maxy);
  cumap->curr = cumap->clipr;
  for (int a = 0; a < 3; a++) {
    cumap->white[a] = 1.0f;
    cumap->bwmul[a] = 1.0f;
  }
  for (int a = 0; a < tot; a++) {
    CurveMap *cuma = &cumap->cm[a];
    cuma->flag = CUMA_EXTEND_EXTRAPOLATE;
    cuma->curve = qke_points_alloc(2, "curve points");
    // The curve then keeps totpoint 0 and a null pointer, which table building and
    // QKE_curvemapping_changed skip.
    if (!cuma->curve) {
      continue;
    }
    cuma->totpoint = 2;
    cuma->curve[0].x = minx;
    cuma->curve[0].y = miny;
    cuma->curve[1].x = maxx;
    cuma->curve[1].y = maxy;
  }
  return cumap;
}

void QKE_curvemapping_destroy(CurveMapping *cumap)
{
  if (!cumap) {
    return;
  }
  for (CurveMap &cuma : cumap->cm) {
    qke_free_points(&cuma.curve);
    qke_free_points(&cuma.table);
    qke_free_points(&cuma.premultable);
  }
  MEM_free_block(cumap);
}

static CurveMapPoint *qke_points_duplicate(const CurveMapPoint *points)
{
  return points ? static_cast<CurveMapPoint *>(MEM_duplicate_block(points)) : nullptr;
}

CurveMapping *QKE_curvemapping_duplicate(const CurveMapping *cumap)
{
  if (!cumap) {
    return nullptr;
  }
  CurveMapping *copy = MEM_calloc_struct<CurveMapping>("new curvemap");
  if (!copy) {
    return nullptr;
  }
  *copy = *cumap;
  // The struct copy leaves the pointers shared with the source; the loop replaces each with its
  // own block, so that destroying one mapping does not free the other's arrays.
  for (CurveMap &cuma : copy->cm) {
    cuma.curve = qke_points_duplicate(cuma.curve);
    cuma.table = qke_points_duplicate(cuma.table);
    cuma.premultable = qke_points_duplicate(cuma.premultable);
  }
  return copy;
}

void QKE_curvemapping_set_levels(CurveMapping *cumap, const float black[3], const float white[3])
{
  if (!cumap) {
    return;
  }
  if (black) {
    std::memcpy(cumap->black, black, sizeof(cumap->black));
  }
  if (white) {
    std::memcpy(cumap->white, white, sizeof(cumap->white));
  }
  for (int a = 0; a < 3; a++) {
    // bwmul holds the reciprocal so that evaluation only multiplies. Black 0.1 and white 0.6 give
    // 2, and input 0.35 becomes 0.5; equal levels give 0, which sends the input to 0 instead of
    // dividing by zero.
    const float range = cumap->white[a] - cumap->black[a];
    cumap->bwmul[a] = range == 0.0f ? 0.0f : 1.0f / range;
  }
}

/* Point edits. */

void QKE_curvemap_reset(CurveMap *cuma, const rctf *clipr, int preset)
{
  if (!cuma) {
    return;
  }
  int count = cuma->totpoint;
  switch (preset) {
  case 0:
  case 3:
    count = 2;
    break;
  case 1:
    count = 3;
    break;
  case 2:
    count = 4;
    break;
  case 4:
    count = 9;
    break;
  default:
    break;
  }
  qke_free_points(&cuma->curve);
  cuma->curve = qke_points_alloc(count, "curve points");
  cuma->totpoint = short(cuma->curve ? count : 0);
  CurveMapPoint *p = cuma->curve;
  if (p) {
    switch (preset) {
    case 0:
      p[0].x = clipr->xmin;
      p[0].y = clipr->ymin;
      p[1].x = clipr->xmax;
      p[1].y = clipr->ymax;
      break;
    case 1:
      p[0] = {0.0f, 1.0f, 0, 0};
      p[1] = {0.33f, 0.33f, 0, 0};
      p[2] = {1.0f, 0.0f, 0, 0};
      break;
    case 2:
      p[0] = {0.0f, 1.0f, 0, 0};
      p[1] = {0.25f, 0.92f, 0, 0};
      p[2] = {0.75f, 0.08f, 0, 0};
      p[3] = {1.0f, 0.0f, 0, 0};
      break;
    case 3:
      p[0] = {0.0f, 1.0f, 0, 0};
      p[1] = {1.0f, 1.0f, 0, 0};
      break;
    case 4:
      for (int i = 0; i < 9; i++) {
        p[i] = {float(i) / 8.0f, 0.5f, 0, 0};
      }
      break;
    default:
      break;
    }
  }
  // The table belongs to the old points; without one, QKE_curvemapping_evaluate builds a new one
  // on its next call.
  qke_free_points(&cuma->table);
}

// Expects the points sorted by x and keeps them so; a point with an equal x goes in after the
// existing one. Only the new point ends up selected. The table is not rebuilt here, so
// QKE_curvemapping_changed has to follow before evaluation sees the point.
void QKE_curvemap_insert(CurveMap *cuma, float x, float y)
{
  if (!cuma) {
    return;
  }
  CurveMapPoint *points = qke_points_alloc(cuma->totpoint + 1, "curve points");
  if (!points) {
    return;
  }
  bool done = false;
  int b = 0;
  for (int a = 0; a < cuma->totpoint; a++) {
    if (!done && cuma->curve[a].x > x) {
      points[b++] = {x, y, CUMA_SELECT, 0};
      done = true;
    }
    points[b] = cuma->curve[a];
    points[b].flag &= ~CUMA_SELECT;
    b++;
  }
  if (!done) {
    points[b] = {x, y, CUMA_SELECT, 0};
  }
  qke_free_points(&cuma->curve);
  cuma->curve = points;
  cuma->totpoint++;
}

// Copies the points without the flag into a new array. The first and last points stay even when
// flagged, and curves under three points are left alone, so a curve is not reduced below two
// points. The table is untouched.
void QKE_curvemap_remove_flagged(CurveMap *cuma, short flag)
{
  if (!cuma || cuma->totpoint < 3) {
    return;
  }
  CurveMapPoint *points = qke_points_alloc(cuma->totpoint, "curve points");
  if (!points) {
    return;
  }
  const int last = cuma->totpoint - 1;
  int b = 0;
  points[b++] = cuma->curve[0];
  for (int a = 1; a < last; a++) {
    if (!(cuma->curve[a].flag & flag)) {
      points[b++] = cuma->curve[a];
    }
  }
  points[b++] = cuma->curve[last];
  qke_free_points(&cuma->curve);
  cuma->curve = points;
  cuma->totpoint = short(b);
}

void QKE_curvemap_set_handle_type(CurveMap *cuma, int vector)
{
  if (!cuma) {
    return;
  }
  for (int a = 0; a < cuma->totpoint; a++) {
    CurveMapPoint &p = cuma->curve[a];
    if (!(p.flag & CUMA_SELECT)) {
      continue;
    }
    if (vector) {
      p.flag |= CUMA_VECTOR;
    } else {
      p.flag &= ~CUMA_VECTOR;
    }
  }
}

/* Tables. */

/* A point with its two handles: vec[0] left handle, vec[1] the point, vec[2] right handle. */
struct qke_CurveBezier {
  float vec[3][2];
  int h1, h2;
};

constexpr int CM_HANDLE_FREE = 0;
constexpr int CM_HANDLE_AUTO = 1;
constexpr int CM_HANDLE_VECTOR = 2;

/* Automatic handles follow the direction through both neighbours; vector handles point a third
 * of the way to the neighbour. A missing neighbour is the mirror of the other one. */
static void qke_curvemap_calc_handles(qke_CurveBezier *bezt, const qke_CurveBezier *prev,
                                      const qke_CurveBezier *next)
{
  if (bezt->h1 == CM_HANDLE_FREE && bezt->h2 == CM_HANDLE_FREE) {
    return;
  }
  const float *p2 = bezt->vec[1];
  float p1[2], p3[2];
  // Mirroring makes an end point lie midway between its neighbours: point (0, 0) with next (1, 1)
  // gets a previous point of (-1, -1).
  if (prev) {
    p1[0] = prev->vec[1][0];
    p1[1] = prev->vec[1][1];
  } else if (next) {
    p1[0] = 2.0f * p2[0] - next->vec[1][0];
    p1[1] = 2.0f * p2[1] - next->vec[1][1];
  } else {
    p1[0] = p2[0];
    p1[1] = p2[1];
  }
  if (next) {
    p3[0] = next->vec[1][0];
    p3[1] = next->vec[1][1];
  } else {
    p3[0] = 2.0f * p2[0] - p1[0];
    p3[1] = 2.0f * p2[1] - p1[1];
  }

  const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  const float dx1 = p3[0] - p2[0], dy1 = p3[1] - p2[1];
  float len1 = std::sqrt(dx * dx + dy * dy);
  float len2 = std::sqrt(dx1 * dx1 + dy1 * dy1);
  if (len1 == 0.0f) {
    len1 = 1.0f;
  }
  if (len2 == 0.0f) {
    len2 = 1.0f;
  }

  if (bezt->h1 == CM_HANDLE_AUTO || bezt->h2 == CM_HANDLE_AUTO) {
    // The sum of both unit directions, so a near neighbour turns the handle as much as a far one.
    // When the directions cancel out, len is 0 and the handles stay on the point, where
    // QKE_curvemap_make_table put them.
    const float tx = dx1 / len2 + dx / len1;
    const float ty = dy1 / len2 + dy / len1;
    const float len = CM_AUTO_HANDLE_FACTOR * std::sqrt(tx * tx + ty * ty);
    if (len != 0.0f) {
      if (bezt->h1 == CM_HANDLE_AUTO) {
        const float f = len1 / len;
        bezt->vec[0][0] = p2[0] - tx * f;
        bezt->vec[0][1] = p2[1] - ty * f;
      }
      if (bezt->h2 == CM_HANDLE_AUTO) {
        const float f = len2 / len;
        bezt->vec[2][0] = p2[0] + tx * f;
        bezt->vec[2][1] = p2[1] + ty * f;
      }
    }
  }
  if (bezt->h1 == CM_HANDLE_VECTOR) {
    bezt->vec[0][0] = p2[0] - dx / 3.0f;
    bezt->vec[0][1] = p2[1] - dy / 3.0f;
  }
  if (bezt->h2 == CM_HANDLE_VECTOR) {
    bezt->vec[2][0] = p2[0] + dx1 / 3.0f;
    bezt->vec[2][1] = p2[1] + dy1 / 3.0f;
  }
}

static float qke_len2(float x, float y)
{
  return std::sqrt(x * x + y * y);
}

/* End handles of curves with three or more points are turned towards the neighbour's handle
 * (without passing the end point in x), keeping their length, so the curve does not bulge
 * beyond its ends. */
static void qke_curvemap_correct_end_handles(qke_CurveBezier *bezt, int count)
{
  if (count <= 2) {
    return;
  }
  qke_CurveBezier &first = bezt[0];
  if (first.h2 == CM_HANDLE_AUTO) {
    const float hlen =
        qke_len2(first.vec[2][0] - first.vec[1][0], first.vec[2][1] - first.vec[1][1]);
    float vx = std::max(bezt[1].vec[0][0], first.vec[1][0]) - first.vec[1][0];
    float vy = bezt[1].vec[0][1] - first.vec[1][1];
    const float nlen = qke_len2(vx, vy);
    // hlen / nlen gives the new direction the old handle's length; a direction too short to
    // normalise leaves the handles alone.
    if (nlen > CM_EPSILON) {
      vx *= hlen / nlen;
      vy *= hlen / nlen;
      first.vec[2][0] = first.vec[1][0] + vx;
      first.vec[2][1] = first.vec[1][1] + vy;
      // The outer handle mirrors the inner one because the extrapolation direction is taken from
      // it.
      first.vec[0][0] = first.vec[1][0] - vx;
      first.vec[0][1] = first.vec[1][1] - vy;
    }
  }
  qke_CurveBezier &last = bezt[count - 1];
  if (last.h2 == CM_HANDLE_AUTO) {
    const float hlen = qke_len2(last.vec[0][0] - last.vec[1][0], last.vec[0][1] - last.vec[1][1]);
    float vx = std::min(bezt[count - 2].vec[2][0], last.vec[1][0]) - last.vec[1][0];
    float vy = bezt[count - 2].vec[2][1] - last.vec[1][1];
    const float nlen = qke_len2(vx, vy);
    if (nlen > CM_EPSILON) {
      vx *= hlen / nlen;
      vy *= hlen / nlen;
      last.vec[0][0] = last.vec[1][0] + vx;
      last.vec[0][1] = last.vec[1][1] + vy;
      last.vec[2][0] = last.vec[1][0] - vx;
      last.vec[2][1] = last.vec[1][1] - vy;
    }
  }
}

/* A unit vector, or zero for a zero-length handle (horizontal extrapolation then). */
static void qke_normalize2(float v[2])
{
  const float len = qke_len2(v[0], v[1]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
  } else {
    v[0] = v[1] = 0.0f;
  }
}

// The slope is read as ext[1] / ext[0], so either direction of the vector serves: ext_in points
// from the end point to its outer handle, ext_out from the outer handle back to the point. With
// first (0, 0) and ext_in (-0.6, -0.8), x = -0.3 gives -0.8 * -0.3 / -0.6 = -0.4.
static float qke_curvemap_extrapolate(const CurveMap *cuma, float x, const float first[2],
                                      const float last[2])
{
  const bool extrapolate = (cuma->flag & CUMA_EXTEND_EXTRAPOLATE) != 0;
  if (x <= first[0]) {
    if (!extrapolate) {
      return first[1];
    }
    // A vertical direction has no slope, so a large fixed step stands in for it; a zero vector
    // gives a zero step and stays level.
    if (cuma->ext_in[0] == 0.0f) {
      return first[1] + cuma->ext_in[1] * 10000.0f;
    }
    return first[1] + cuma->ext_in[1] * (x - first[0]) / cuma->ext_in[0];
  }
  if (x >= last[0]) {
    if (!extrapolate) {
      return last[1];
    }
    if (cuma->ext_out[0] == 0.0f) {
      // Subtracted, because ext_out points back to the end point: a handle above it makes
      // ext_out[1] negative and the result large.
      return last[1] - cuma->ext_out[1] * 10000.0f;
    }
    return last[1] + cuma->ext_out[1] * (x - last[0]) / cuma->ext_out[0];
  }
  return 0.0f;
}

/* 1. Table range: the clip range widened to the points.
 * 2. One Bezier point per control point with automatic or vector handles; end handles
 *    corrected.
 * 3. Each segment's handles are made not to overlap in x, then sampled at CM_RESOL points.
 * 4. Extrapolation directions from the end handles.
 * 5. CM_TABLE + 1 equally spaced samples interpolated linearly between the Bezier samples,
 *    extrapolated beyond them. */
void QKE_curvemap_make_table(CurveMap *cuma, const rctf *clipr)
{
  if (!cuma || !cuma->curve || cuma->totpoint < 1 || !clipr) {
    return;
  }
  const QKE_CurveHooks &hooks = QKE_curve_hooks;
  if (!hooks.bezier_forward_differences || !hooks.bezier_correct_segment) {
    return;
  }
  const int count = cuma->totpoint;
  cuma->mintable = clipr->xmin;
  cuma->maxtable = clipr->xmax;
  for (int a = 0; a < count; a++) {
    cuma->mintable = std::min(cuma->mintable, cuma->curve[a].x);
    cuma->maxtable = std::max(cuma->maxtable, cuma->curve[a].x);
  }

  auto *bezt = MEM_calloc_array<qke_CurveBezier>(size_t(count), "beztarr");
  const int samples = count > 1 ? (count - 1) * CM_RESOL : 1;
  auto *allpoints = MEM_calloc_array<float>(size_t(samples) * 2, "table");
  CurveMapPoint *table = qke_points_alloc(CM_TABLE + 1, "dist table");
  if (!bezt || !allpoints || !table) {
    if (bezt) {
      MEM_free_block(bezt);
    }
    if (allpoints) {
      MEM_free_block(allpoints);
    }
    if (table) {
      MEM_free_block(table);
    }
    return;
  }

  for (int a = 0; a < count; a++) {
    for (int v = 0; v < 3; v++) {
      bezt[a].vec[v][0] = cuma->curve[a].x;
      bezt[a].vec[v][1] = cuma->curve[a].y;
    }
    bezt[a].h1 = bezt[a].h2 =
        (cuma->curve[a].flag & CUMA_VECTOR) ? CM_HANDLE_VECTOR : CM_HANDLE_AUTO;
  }
  // A separate loop, since the handles depend on the positions of both neighbours, which must all
  // be set.
  for (int a = 0; a < count; a++) {
    qke_curvemap_calc_handles(&bezt[a], a > 0 ? &bezt[a - 1] : nullptr,
                              a < count - 1 ? &bezt[a + 1] : nullptr);
  }
  qke_curvemap_correct_end_handles(bezt, count);

  qke_free_points(&cuma->table);
  if (count == 1) {
    allpoints[0] = bezt[0].vec[1][0];
    allpoints[1] = bezt[0].vec[1][1];
  }
  for (int a = 0; a < count - 1; a++) {
    hooks.bezier_correct_segment(bezt[a].vec[1], bezt[a].vec[2], bezt[a + 1].vec[0],
                                 bezt[a + 1].vec[1]);
    float *out = allpoints + size_t(a) * CM_RESOL * 2;
    for (int c = 0; c < 2; c++) {
      hooks.bezier_forward_differences(bezt[a].vec[1][c], bezt[a].vec[2][c], bezt[a + 1].vec[0][c],
                                       bezt[a + 1].vec[1][c], out + c, CM_RESOL - 1,
                                       int(2 * sizeof(float)));
    }
  }

  // Stored before the table is filled, because the extrapolation in the loop below reads them.
  cuma->ext_in[0] = bezt[0].vec[0][0] - bezt[0].vec[1][0];
  cuma->ext_in[1] = bezt[0].vec[0][1] - bezt[0].vec[1][1];
  qke_normalize2(cuma->ext_in);
  cuma->ext_out[0] = bezt[count - 1].vec[1][0] - bezt[count - 1].vec[2][0];
  cuma->ext_out[1] = bezt[count - 1].vec[1][1] - bezt[count - 1].vec[2][1];
  qke_normalize2(cuma->ext_out);
  MEM_free_block(bezt);

  const float step = (cuma->maxtable - cuma->mintable) / float(CM_TABLE);
  /* A table over a single x maps everything to its first sample. */
  cuma->range = step > 0.0f ? 1.0f / step : 0.0f;

  const float *lastpoint = allpoints + 2 * (samples - 1);
  const float *fp = allpoints;
  for (int a = 0; a <= CM_TABLE; a++) {
    const float cur_x = cuma->mintable + float(a) * step;
    // cur_x does not decrease, so fp never goes back and one pass over the samples serves the
    // whole table. It stops at the first sample beyond cur_x or at the last one, with the previous
    // sample in fp[-2] and fp[-1].
    while (cur_x >= fp[0] && fp != lastpoint) {
      fp += 2;
    }
    float y;
    if (fp == allpoints || (fp == lastpoint && cur_x >= fp[0])) {
      y = qke_curvemap_extrapolate(cuma, cur_x, allpoints, lastpoint);
    } else {
      // Samples (0.2, 0.1) and (0.4, 0.5) with cur_x 0.25 give fac 0.75 and y = 0.075 + 0.125 =
      // 0.2. Samples with the same x, or nearly, take the right one's y instead of dividing by
      // almost zero.
      float fac = fp[0] - fp[-2];
      fac = fac > CM_EPSILON ? (fp[0] - cur_x) / fac : 0.0f;
      y = fac * fp[-1] + (1.0f - fac) * fp[1];
    }
    table[a].x = cur_x;
    table[a].y = y;
  }
  MEM_free_block(allpoints);
  cuma->table = table;
}

float QKE_curvemap_evaluate(const CurveMap *cuma, float x)
{
  if (!cuma || !cuma->table) {
    return x;
  }
  const CurveMapPoint *table = cuma->table;
  // The position in table steps: 10.25 mixes entry 10 at 0.75 with entry 11 at 0.25.
  const float fi = (x - cuma->mintable) * cuma->range;
  /* Also catches NaN, which must not reach the integer conversion. */
  if (!(fi >= 0.0f && fi <= float(CM_TABLE))) {
    // Passing the address of x as a pair of floats relies on y following x directly in
    // CurveMapPoint.
    return qke_curvemap_extrapolate(cuma, x, &table[0].x, &table[CM_TABLE].x);
  }
  const int i = int(fi);
  // Exactly at the upper end i is CM_TABLE, and entry i + 1 would lie past the array.
  if (i >= CM_TABLE) {
    return table[CM_TABLE].y;
  }
  const float f = fi - float(i);
  return (1.0f - f) * table[i].y + f * table[i + 1].y;
}

float QKE_curvemapping_evaluate(CurveMapping *cumap, int cur, float x)
{
  if (!cumap || cur < 0 || cur >= CM_TOT) {
    return x;
  }
  CurveMap *cuma = &cumap->cm[cur];
  // A missing table is built on first use, so this call may write to the mapping;
  // QKE_curvemapping_initialize does that work beforehand.
  if (!cuma->table) {
    QKE_curvemap_make_table(cuma, &cumap->clipr);
    if (!cuma->table) {
      return x;
    }
  }
  return QKE_curvemap_evaluate(cuma, x);
}

void QKE_curvemapping_evaluate_3(CurveMapping *cumap, float out[3], const float in[3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = QKE_curvemapping_evaluate(cumap, i, in[i]);
  }
}

// Curve 3 comes first and its result goes through the channel's own curve. out may be the same
// array as in, since each channel is read before it is written.
void QKE_curvemapping_evaluate_rgb(CurveMapping *cumap, float out[3], const float in[3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = QKE_curvemapping_evaluate(cumap, i, QKE_curvemapping_evaluate(cumap, 3, in[i]));
  }
}

void QKE_curvemapping_evaluate_levels_rgb(const CurveMapping *cumap, float out[3],
                                          const float in[3])
{
  // Builds no tables, as the mapping is const: a curve without one passes its value through. Curve
  // 3 takes part only when QKE_curvemapping_premultiply has folded it into the channel tables.
  for (int i = 0; i < 3; i++) {
    const float fac = (in[i] - cumap->black[i]) * cumap->bwmul[i];
    out[i] = QKE_curvemap_evaluate(&cumap->cm[i], fac);
  }
}

/* 1. Move the selection back inside the clip range as a group.
 * 2. Sort by x.
 * 3. Remove one point of the first pair closer than 1% of the clip width (never an end point;
 *    the selection moves to the survivor).
 * 4. Rebuild the table. */
void QKE_curvemapping_changed(CurveMapping *cumap, int remove_doubles)
{
  if (!cumap || cumap->cur < 0 || cumap->cur >= CM_TOT) {
    return;
  }
  CurveMap *cuma = &cumap->cm[cumap->cur];
  CurveMapPoint *cmp = cuma->curve;
  const rctf *clipr = &cumap->clipr;
  if (!cmp) {
    return;
  }
  const float thresh = 0.01f * (clipr->xmax - clipr->xmin);

  if (cumap->flag & CUMA_DO_CLIP) {
    // The largest overshoot moves all selected points alike, which keeps their spacing: x 1.1 and
    // 1.2 with xmax 1 give dx 0.2 and end at 0.9 and 1.
    float dx = 0.0f, dy = 0.0f;
    for (int a = 0; a < cuma->totpoint; a++) {
      if (!(cmp[a].flag & CUMA_SELECT)) {
        continue;
      }
      if (cmp[a].x < clipr->xmin) {
        dx = std::min(dx, cmp[a].x - clipr->xmin);
      } else if (cmp[a].x > clipr->xmax) {
        dx = std::max(dx, cmp[a].x - clipr->xmax);
      }
      if (cmp[a].y < clipr->ymin) {
        dy = std::min(dy, cmp[a].y - clipr->ymin);
      } else if (cmp[a].y > clipr->ymax) {
        dy = std::max(dy, cmp[a].y - clipr->ymax);
      }
    }
    for (int a = 0; a < cuma->totpoint; a++) {
      if (cmp[a].flag & CUMA_SELECT) {
        cmp[a].x -= dx;
        cmp[a].y -= dy;
      }
    }
  }

  // Moving points can break the order by x that table building relies on; the stable sort leaves
  // points with equal x in their order.
  std::stable_sort(cmp, cmp + cuma->totpoint,
                   [](const CurveMapPoint &a, const CurveMapPoint &b) { return a.x < b.x; });

  if (remove_doubles && cuma->totpoint > 2) {
    int a = 0;
    for (; a < cuma->totpoint - 1; a++) {
      const float dx = cmp[a].x - cmp[a + 1].x;
      const float dy = cmp[a].y - cmp[a + 1].y;
      if (std::sqrt(dx * dx + dy * dy) >= thresh) {
        continue;
      }
      // With more than two points, index 1 is not the last, so either branch spares both ends.
      if (a == 0) {
        cmp[a + 1].flag |= CUMA_REMOVE;
        if (cmp[a + 1].flag & CUMA_SELECT) {
          cmp[a].flag |= CUMA_SELECT;
        }
      } else {
        cmp[a].flag |= CUMA_REMOVE;
        if (cmp[a].flag & CUMA_SELECT) {
          cmp[a + 1].flag |= CUMA_SELECT;
        }
      }
      break;
    }
    // The loop stopped early, so a pair was found. Removal replaces the array, and cmp must not be
    // used after it; the marks are cleared through cuma->curve, which also covers a removal that
    // ran out of memory and kept the marked point.
    if (a != cuma->totpoint - 1) {
      QKE_curvemap_remove_flagged(cuma, CUMA_REMOVE);
      for (int b = 0; b < cuma->totpoint; b++) {
        cuma->curve[b].flag &= ~CUMA_REMOVE;
      }
    }
  }
  QKE_curvemap_make_table(cuma, clipr);
}

void QKE_curvemapping_initialize(CurveMapping *cumap)
{
  if (!cumap) {
    return;
  }
  for (CurveMap &cuma : cumap->cm) {
    if (!cuma.table) {
      QKE_curvemap_make_table(&cuma, &cumap->clipr);
    }
  }
}

// Curve c fills float c of each group of four. No table is built here, so a curve without one
// leaves zeros in its column. The caller takes over the array.
void QKE_curvemapping_table_rgba(const CurveMapping *cumap, float **array, int *size)
{
  *size = CM_TABLE + 1;
  *array = MEM_calloc_array<float>(size_t(CM_TABLE + 1) * 4, "CurveMapping");
  if (!*array || !cumap) {
    return;
  }
  for (int c = 0; c < CM_TOT; c++) {
    const CurveMapPoint *table = cumap->cm[c].table;
    if (!table) {
      continue;
    }
    for (int a = 0; a <= CM_TABLE; a++) {
      (*array)[a * 4 + c] = table[a].y;
    }
  }
}

// Folds curve 3 into the tables of the first three, so that a pixel needs one lookup per channel,
// and undoes this when restore is set. The CUMA_PREMULLED flag keeps a repeated call in either
// direction from acting twice. The unfolded tables wait in premultable until the restore frees the
// copies.
void QKE_curvemapping_premultiply(CurveMapping *cumap, int restore)
{
  if (!cumap) {
    return;
  }
  if (restore) {
    if (!(cumap->flag & CUMA_PREMULLED)) {
      return;
    }
    for (int a = 0; a < 3; a++) {
      CurveMap &cuma = cumap->cm[a];
      if (cuma.premultable) {
        qke_free_points(&cuma.table);
        cuma.table = cuma.premultable;
        cuma.premultable = nullptr;
      }
    }
    cumap->flag &= ~CUMA_PREMULLED;
    return;
  }
  if (cumap->flag & CUMA_PREMULLED) {
    return;
  }
  for (int a = 0; a < 3; a++) {
    CurveMap &cuma = cumap->cm[a];
    if (!cuma.table) {
      QKE_curvemap_make_table(&cuma, &cumap->clipr);
    }
    if (!cuma.table) {
      continue;
    }
    CurveMapPoint *copy = qke_points_alloc(CM_TABLE + 1, "premul table");
    if (!copy) {
      continue;
    }
    std::memcpy(copy, cuma.table, sizeof(CurveMapPoint) * (CM_TABLE + 1));
    cuma.premultable = cuma.table;
    cuma.table = copy;
  }
  // Built before the loop because QKE_curvemap_evaluate uses only a table that exists; without one
  // it returns its input and the fold changes nothing.
  if (!cumap->cm[3].table) {
    QKE_curvemap_make_table(&cumap->cm[3], &cumap->clipr);
  }
  for (int a = 0; a < 3; a++) {
    CurveMap &cuma = cumap->cm[a];
    if (!cuma.premultable) {
      continue;
    }
    for (int b = 0; b <= CM_TABLE; b++) {
      cuma.table[b].y = QKE_curvemap_evaluate(&cumap->cm[3], cuma.table[b].y);
    }
  }
  cumap->flag |= CUMA_PREMULLED;
}

static bool qke_byte_to_float(ImBuf *ibuf)
{
  IMB_byte_to_float_rect(ibuf);
  return ibuf->float_pixels != nullptr;
}

/* 1. The buffer needs float pixels (made from its bytes) and byte pixels (allocated).
 * 2. A duplicate receives the mapped floats, 4 per pixel.
 * 3. Its bytes, converted from them, are exchanged with the buffer's. */
void QKE_curvemapping_apply_to_buffer(CurveMapping *cumap, ImBuf *ibuf)
{
  if (!cumap || !ibuf) {
    return;
  }
  if (!ibuf->float_pixels) {
    if (!ibuf->byte_pixels || !qke_byte_to_float(ibuf)) {
      return;
    }
  } else if (!ibuf->byte_pixels && !imb_addrectImBuf(ibuf)) {
    return;
  }
  ImBuf *tmpbuf = IMB_imbuf_duplicate(ibuf);
  if (!tmpbuf || !tmpbuf->float_pixels) {
    IMB_imbuf_release(tmpbuf);
    return;
  }
  // Placed after the last early return, so the restoring call at the end is reached.
  QKE_curvemapping_premultiply(cumap, 0);

  const int stride = ibuf->channel_count ? ibuf->channel_count : 4;
  const float *pix_in = ibuf->float_pixels;
  float *pix_out = tmpbuf->float_pixels;
  // A negative size counts as 0; converted to size_t directly it would become huge.
  const size_t count =
      size_t(ibuf->width > 0 ? ibuf->width : 0) * size_t(ibuf->height > 0 ? ibuf->height : 0);
  for (size_t p = 0; p < count; p++, pix_in += stride, pix_out += 4) {
    if (stride > 2) {
      QKE_curvemapping_evaluate_levels_rgb(cumap, pix_out, pix_in);
      // Alpha is copied, not mapped, and is 1 unless the source has exactly four channels.
      pix_out[3] = stride == 4 ? pix_in[3] : 1.0f;
    } else {
      pix_out[0] = pix_out[1] = pix_out[2] = pix_out[3] =
          QKE_curvemap_evaluate(&cumap->cm[0], pix_in[0]);
    }
  }
  /* The duplicate now holds 4 floats per pixel whatever the source had. */
  tmpbuf->channel_count = 4;
  IMB_float_to_byte_rect(tmpbuf);

  // Only the bytes change hands; the buffer keeps its unmapped floats, so applying a changed
  // mapping later starts from the same values. The ownership flags travel with the pointers,
  // otherwise the release below would go by the wrong flag.
  std::swap(ibuf->byte_pixels, tmpbuf->byte_pixels);
  const unsigned int ibuf_owned = ibuf->owned_flags & IMBUF_BYTE_PIXELS;
  ibuf->owned_flags =
      (ibuf->owned_flags & ~IMBUF_BYTE_PIXELS) | (tmpbuf->owned_flags & IMBUF_BYTE_PIXELS);
  tmpbuf->owned_flags = (tmpbuf->owned_flags & ~IMBUF_BYTE_PIXELS) | ibuf_owned;
  IMB_imbuf_release(tmpbuf);

  QKE_curvemapping_premultiply(cumap, 1);
}

