/* Curve paths built from the first bevel list of a curve and sampled along it. */

#include "QKE_curve_path.h"
#include "HOOK_registry.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_key.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "curve_types.h"
#include "key_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns a curve's first bevel list into samples spaced evenly by length, stored in cu->path, and
// answers position queries along them. The build must run before sampling, and again after the
// bevel list changes, because the sampler reads the stored points together with the list's closed
// state. A closed path stores its starting point again as the last sample, which the sampler
// leaves out when it wraps. Other modules reach these functions through the hooks installed at the
// end.
static Curve *path_curve_of(Object *ob)
{
  if (!ob || ob->type != OB_CURVE || !ob->data) {
    return nullptr;
  }
  return static_cast<Curve *>(ob->data);
}

static Nurb *path_first_spline(Curve *cu)
{
  const ListBase *nurbs = cu->editnurb ? cu->editnurb : &cu->nurb;
  return static_cast<Nurb *>(nurbs->first);
}

// Accepts null. The points go first, since their pointer is stored in the block freed last.
void QKE_curve_path_free(Path *path)
{
  if (!path) {
    return;
  }
  if (path->points) {
    MEM_free_block(path->points);
  }
  MEM_free_block(path);
}

static void path_sample_between(CurvePathPoint *out, const CurveBevelPoint *a,
                                const CurveBevelPoint *b, float f)
{
  // f is the share of a, so 1 gives a and 0 gives b. With f = 0.25, positions 0 and 8 give 6. The
  // fourth position component carries the tilt.
  const float g = 1.0f - f;
  for (int k = 0; k < 3; k++) {
    out->position[k] = a->co[k] + g * (b->co[k] - a->co[k]);
  }
  out->position[3] = f * a->tilt + g * b->tilt;
  out->point_radius = f * a->radius + g * b->radius;
  out->point_weight = f * a->weight + g * b->weight;
  QVI_quat_slerp(out->rotation, a->orientation, b->orientation, g);
  QVI_quat_normalize(out->rotation);
}

void QKE_curve_path_build(Object *ob)
{
  Curve *cu = path_curve_of(ob);
  if (!cu) {
    return;
  }
  // The old path is dropped before the bevel list is checked, so a curve without bevel points ends
  // up with no path rather than a stale one.
  QKE_curve_path_free(cu->path);
  cu->path = nullptr;

  CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first);
  if (!bl || bl->count <= 0) {
    return;
  }
  const CurveBevelPoint *p = QKE_bevel_points(bl);
  const int n = bl->count;
  const bool closed = bl->polyIndex != -1;
  // A closed list has one more segment, from the last point back to the first: 4 points make 4
  // segments when closed and 3 when open.
  const int segments = closed ? n : n - 1;

  int count = segments + 1;
  if (const Nurb *nu = path_first_spline(cu)) {
    const int spans = (nu->flagu & 0x1) ? nu->pntsu : nu->pntsu - 1;
    // The spline's resolution can raise the sample count but not lower it below one per bevel
    // point. An open spline with pntsu 4 and resolu 12 asks for 36.
    if (nu->resolu * spans > count) {
      count = nu->resolu * spans;
    }
  }

  Path *path = MEM_calloc_struct<Path>("path");
  path->point_count = count;
  path->points = MEM_calloc_array<CurvePathPoint>(size_t(count), "pathdata");
  cu->path = path;

  float *dist = MEM_calloc_array<float>(size_t(segments + 1), "calcpathdist");
  dist[0] = 0.0f;
  for (int i = 0; i < segments; i++) {
    const int next = (i + 1 < n) ? i + 1 : 0;
    dist[i + 1] = dist[i] + QVI_v3_dist(p[i].co, p[next].co);
  }
  path->total_length = dist[segments];

  if (segments == 0) {
    /* A single open point has nothing to measure: every sample is that point. */
    for (int a = 0; a < count; a++) {
      path_sample_between(&path->points[a], &p[0], &p[0], 1.0f);
    }
    MEM_free_block(dist);
    return;
  }

  auto end_after = [&](int start) { return start < n - 1 ? start + 1 : (closed ? 0 : n - 1); };
  int cursor = 1;
  int start = 0;
  int end = end_after(start);
  for (int a = 0; a < count; a++) {
    const float target = count > 1 ? float(a) * path->total_length / float(count - 1) : 0.0f;
    // Targets only grow, so cursor moves forward in a single pass. With dist 0, 2, 6 and four
    // samples, target 2 moves on to the second segment with f = 1, target 4 gives f = 0.5 and
    // target 6 gives f = 0, the last point.
    while (target >= dist[cursor] && cursor < segments) {
      cursor++;
      if (start < n - 1) {
        start++;
      }
      end = end_after(start);
    }
    const float span = dist[cursor] - dist[cursor - 1];
    /* Coincident bevel points make a segment of no length: take its end point. */
    const float f = span != 0.0f ? (dist[cursor] - target) / span : 0.0f;
    path_sample_between(&path->points[a], &p[start], &p[end], f);
  }
  MEM_free_block(dist);
}

int curve_path_index_wrap(int low, int high, int index, int cyclic)
{
  if (index >= low && index <= high) {
    return index;
  }
  if (cyclic) {
    // The remainder of a negative index is negative in C++, hence the added m: in 0 to 9, -1
    // becomes 9 and 10 becomes 0. A cyclic range needs high >= low, as m is the divisor.
    const int m = high - low + 1;
    int r = (index - low) % m;
    if (r < 0) {
      r += m;
    }
    return r + low;
  }
  return index < low ? low : high;
}

// Returns 0 before writing any output when there is no usable path or t is not finite. t runs from
// 0 to 1 over the path; radius, weight and rotation may be null.
int QKE_curve_path_point_at(Object *ob, float t, float position[4], float direction[3],
                            float rotation[4], float *radius, float *weight)
{
  Curve *cu = path_curve_of(ob);
  if (!cu) {
    return 0;
  }
  const Path *path = cu->path;
  if (!path || !path->points || path->point_count <= 0) {
    printf("no path!\n");
    return 0;
  }
  const CurveBevelList *bl = static_cast<const CurveBevelList *>(cu->bev.first);
  if (!bl || bl->count <= 0) {
    return 0;
  }
  const int cyclic = bl->polyIndex >= 0;
  const int high = cyclic ? path->point_count - 2 : path->point_count - 1;
  if (!std::isfinite(t)) {
    return 0;
  }
  double s = double(path->point_count - 1) * double(t);
  /* Far positions (a huge offset or time) are brought near the path before they become
   * indices: a closed path repeats every high + 1 points, and past three points beyond an open
   * path's ends every index is clamped to the end anyway. */
  if (cyclic && high >= 0) {
    s = std::fmod(s, double(high + 1));
  }
  else {
    s = std::clamp(s, -3.0, double(high + 3));
  }
  // floor rather than truncation keeps fraction from going negative. On a closed path of 11
  // samples, t = 1.25 gives 12.5, reduced to 2.5: index 2, fraction 0.5. A position of -0.5 gives
  // index -1, wrapped to 9.
  const double k = std::floor(s);
  const float fraction = float(s - k);
  const int ki = int(k);

  const int i1 = curve_path_index_wrap(0, high, ki, cyclic);
  const int i0 = curve_path_index_wrap(0, high, ki - 1, cyclic);
  const int i2 = curve_path_index_wrap(0, high, i1 + 1, cyclic);
  const int i3 = curve_path_index_wrap(0, high, i1 + 2, cyclic);
  const CurvePathPoint *q[4] = {&path->points[i0], &path->points[i1], &path->points[i2],
                                &path->points[i3]};

  float w[4];
  QKE_key_interp_derivative_weights(fraction, w, KEY_BSPLINE);
  for (int c = 0; c < 3; c++) {
    direction[c] = -(w[0] * q[0]->position[c] + w[1] * q[1]->position[c] +
                     w[2] * q[2]->position[c] + w[3] * q[3]->position[c]);
  }

  const Nurb *nu = path_first_spline(cu);
  int type = KEY_BSPLINE;
  if (nu && (nu->type == 0 || nu->type == 1)) {
    type = KEY_LINEAR;
  }
  else if (i0 == i1 || i2 == i3) {
    // Near an open end the clamped indices repeat a point, and B-spline weights would then miss
    // the end: at fraction 0 they give 5/6 of the first point and 1/6 of the next. Cardinal
    // weights pass through the points.
    type = KEY_CARDINAL;
  }
  QKE_key_interp_weights(fraction, w, type);
  for (int c = 0; c < 4; c++) {
    position[c] = w[0] * q[0]->position[c] + w[1] * q[1]->position[c] +
                  w[2] * q[2]->position[c] + w[3] * q[3]->position[c];
  }
  if (radius) {
    *radius = w[0] * q[0]->point_radius + w[1] * q[1]->point_radius +
              w[2] * q[2]->point_radius + w[3] * q[3]->point_radius;
  }
  if (weight) {
    *weight = w[0] * q[0]->point_weight + w[1] * q[1]->point_weight +
              w[2] * q[2]->point_weight + w[3] * q[3]->point_weight;
  }
  if (rotation) {
    // Rotation is copied from the sample at or before the position, not blended like the other
    // values.
    QVI_quat_copy(rotation, q[1]->rotation);
  }
  return 1;
}

static void path_measure(const Path *path, int *len, float *totdist)
{
  *len = path ? path->point_count : 0;
  *totdist = path ? path->total_length : 0.0f;
}

static int path_point(const Path *path, int index, float vec[4], float quat[4], float *radius)
{
  // An index outside the path is refused, not wrapped or clamped as in QKE_curve_path_point_at.
  if (!path || index < 0 || index >= path->point_count) {
    return 0;
  }
  const CurvePathPoint *pp = &path->points[index];
  QVI_v4_copy(vec, pp->position);
  if (quat) {
    QVI_quat_copy(quat, pp->rotation);
  }
  if (radius) {
    *radius = pp->point_radius;
  }
  return 1;
}

void QKE_curve_path_hooks_install(void)
{
  HOOK_SET(QKE_curve_data_hooks, curve_path_build, QKE_curve_path_build);
  HOOK_SET(QKE_curve_data_hooks, path_measure, path_measure);
  HOOK_SET(QKE_curve_data_hooks, path_point, path_point);
  HOOK_SET(QKE_object_hooks, path_free, QKE_curve_path_free);
  HOOK_SET(QKE_object_eval_hooks, curve_path_point_at, QKE_curve_path_point_at);
}
