/* Bevel lists (the evaluated points of each Nurb with tilt, radius, weight and a sweep frame),
 * the bevel outline swept along them, and the taper factor. */
#include "QKE_curve.h"

#include "QKE_displist.h"
#include "curve_intern.h"
#include "QKE_key.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Stride in bytes. The curve evaluators write plain floats, so they step by this amount to fill
// one field of successive points in place.
static const int bevel_point_stride = int(sizeof(CurveBevelPoint));

// Header and points share one zeroed block, so a fresh list has count 0, polyIndex 0 and clear
// tags. The argument is capacity only: the caller sets count once points are written. Room for at
// least one point is reserved even when 0 is asked for.
static CurveBevelList *bevel_list_new(int points, const char *tag)
{
  return static_cast<CurveBevelList *>(MEM_alloc_block_zeroed(
      sizeof(CurveBevelList) + sizeof(CurveBevelPoint) * size_t(std::max(points, 1)), tag));
}

/* Appends a list that may be null (its allocation failed). */
static void push_list(ListBase *bev, CurveBevelList *bl)
{
  if (bl) {
    QVI_list_push_back(bev, bl);
  }
}

void QKE_curve_bevel_lists_free(ListBase *bev)
{
  // The points live in the same block as their list header, so freeing the links releases them
  // too.
  QVI_list_free_links(bev);
}

// Writes one sample per step at t = 0, 1/resolution, 2/resolution and so on. The key bezt itself
// is not written, because it is the first sample of the following segment. Either tilts or radii
// may be null, but weights must be valid once one of them is given; with both null nothing is
// written.
void QKE_bezier_tilt_radius_interpolate(const BezTriple *prevbezt, const BezTriple *bezt,
                                        const Nurb *nu, float *tilts, float *radii,
                                        float *weights, int resolution, int stride)
{
  if (!tilts && !radii) {
    return;
  }
  const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
  const BezTriple *first = nu->bezt, *last = nu->bezt + nu->pntsu - 1;
  // The four-key blends need a neighbour on each side. A cyclic curve wraps round to the other
  // end; an open one repeats its end key, which keeps the reads inside the bezt array.
  const BezTriple *pprev = prevbezt == first ? (cyclic ? last : prevbezt) : prevbezt - 1;
  const BezTriple *next = bezt == last ? (cyclic ? first : bezt) : bezt + 1;
  const float step = 1.0f / float(resolution);
  float f = 0.0f;
  // A smoothstep with zero slope at both keys: going from 0 to 1, t = 0.25 gives 3 * 0.0625 - 2 *
  // 0.015625 = 0.15625, and t = 0.5 gives 0.5.
  auto ease = [](float from, float to, float t) {
    return from + (to - from) * (3.0f * t * t - 2.0f * t * t * t);
  };
  for (int a = 0; a < resolution; a++, f += step) {
    if (tilts) {
      if (nu->tilt_interp == 3) {
        *tilts = ease(prevbezt->alfa, bezt->alfa, f);
      }
      else {
        float w[4];
        QKE_key_interp_weights(f, w, nu->tilt_interp);
        *tilts = w[0] * pprev->alfa + w[1] * prevbezt->alfa + w[2] * bezt->alfa + w[3] * next->alfa;
      }
      // The stride counts bytes, hence the step through a char pointer.
      tilts = reinterpret_cast<float *>(reinterpret_cast<char *>(tilts) + stride);
    }
    if (radii) {
      if (nu->radius_interp == 3) {
        *radii = ease(prevbezt->radius, bezt->radius, f);
      }
      else {
        float w[4];
        QKE_key_interp_weights(f, w, nu->radius_interp);
        *radii = w[0] * pprev->radius + w[1] * prevbezt->radius + w[2] * bezt->radius +
                 w[3] * next->radius;
      }
      radii = reinterpret_cast<float *>(reinterpret_cast<char *>(radii) + stride);
    }
    *weights = ease(prevbezt->weight, bezt->weight, f);
    weights = reinterpret_cast<float *>(reinterpret_cast<char *>(weights) + stride);
  }
}

// Takes the vectors from both neighbours to a corner and yields the left-hand normal there,
// lengthened by 1 / sin(half the angle between them) so that an offset stays equally far from both
// edges. Going (0,0), (1,0), (1,1) passes (1,0) and (0,-1): the half angle is 45 degrees and the
// result is sin -1, cos 1, of length 1.414. A straight run gives length 1.
void QKE_bevel_sin_cos(float x1, float y1, float x2, float y2, float *sinAngle, float *cosAngle)
{
  float t01 = std::sqrt(x1 * x1 + y1 * y1), t02 = std::sqrt(x2 * x2 + y2 * y2);
  // A zero-length edge, from coincident points, stays a zero vector instead of dividing by zero.
  if (t01 == 0.0f) {
    t01 = 1.0f;
  }
  if (t02 == 0.0f) {
    t02 = 1.0f;
  }
  x1 /= t01;
  y1 /= t01;
  x2 /= t02;
  y2 /= t02;
  const float t = x1 * x2 + y1 * y2;
  // Rounding can push the dot product just past 1, where acos gives NaN. Taking 90 degrees here
  // also covers an edge that folds straight back, whose real half angle of 0 would make the
  // division by s blow up.
  float half = std::fabs(t) >= 1.0f ? float(M_PI_2) : std::acos(t) / 2.0f;
  float s = std::sin(half);
  if (s == 0.0f) {
    s = 1.0f;
  }
  float x3 = x1 - x2, y3 = y1 - y2;
  // Both vectors are equal when the path folds back on itself, so their difference has no
  // direction; a perpendicular of the edge takes its place.
  if (x3 == 0.0f && y3 == 0.0f) {
    x3 = y1;
    y3 = -x1;
  }
  else {
    const float len = std::sqrt(x3 * x3 + y3 * y3);
    x3 /= len;
    y3 /= len;
  }
  *sinAngle = -y3 / s;
  *cosAngle = x3 / s;
}

// Intersects the lines p1-p2 and p3-p4 in the plane of axes a and b. Returns -1 when they are
// parallel, 0 when they cross outside one of the segments, 1 when they cross at an end point and 2
// when they cross within both. For 0 the factors and vec are still filled in, which the inside
// test relies on.
int QKE_bevel_intersect_lines_2d(const float p1[3], const float p2[3], const float p3[3],
                                 const float p4[3], short a, short b, float *lambda, float *mu,
                                 float vec[3])
{
  float den = (p1[a] - p2[a]) * (p3[b] - p4[b]) - (p3[a] - p4[a]) * (p1[b] - p2[b]);
  if (den == 0.0f) {
    return -1;
  }
  *lambda = -(((p1[b] - p3[b]) * (p3[a] - p4[a]) - (p1[a] - p3[a]) * (p3[b] - p4[b])) / den);
  den = p3[b] - p4[b];
  // A second line with no extent along b, such as the horizontal probe of the inside test, has to
  // be measured along a instead.
  if (den == 0.0f) {
    den = p3[a] - p4[a];
    *mu = -(*lambda * (p2[a] - p1[a]) + p1[a] - p3[a]) / den;
  }
  else {
    *mu = -(*lambda * (p2[b] - p1[b]) + p1[b] - p3[b]) / den;
  }
  vec[a] = *lambda * (p2[a] - p1[a]) + p1[a];
  vec[b] = *lambda * (p2[b] - p1[b]) + p1[b];
  if (*lambda >= 0.0f && *lambda <= 1.0f && *mu >= 0.0f && *mu <= 1.0f) {
    if (*lambda == 0.0f || *lambda == 1.0f || *mu == 0.0f || *mu == 1.0f) {
      return 1;
    }
    return 2;
  }
  return 0;
}

// Draws a horizontal line through the candidate's first point and counts the polygon's edges
// crossed on each side; an odd count on both means inside. For a square from 0 to 4, the point
// (1,2) has one crossing left and one right, so it is inside, while (5,2) has two left and none
// right. Only that first point is tested, so the two outlines are taken not to cross each other.
int QKE_bevel_list_inside(CurveBevelList *candidate, CurveBevelList *polygon)
{
  const CurveBevelPoint *c = QKE_bevel_points(candidate);
  const float h1[3] = {c->co[0], c->co[1], 0.0f};
  const float h2[3] = {h1[0] + 1000.0f, h1[1], 0.0f};
  CurveBevelPoint *pts = QKE_bevel_points(polygon);
  const CurveBevelPoint *prev = pts + polygon->count - 1;
  int left = 0, right = 0;
  for (int a = 0; a < polygon->count; a++) {
    const CurveBevelPoint *cur = pts + a;
    const float min = std::min(prev->co[1], cur->co[1]), max = std::max(prev->co[1], cur->co[1]);
    if (min != max && min <= h1[1] && max >= h1[1]) {
      float lambda, mu, vec[3];
      const int mode = QKE_bevel_intersect_lines_2d(prev->co, cur->co, h1, h2, 0, 1, &lambda,
                                                    &mu, vec);
      // Mode 0 counts as well, so h1 and h2 merely fix the line and crossings beyond the 1000
      // units, or to the left, are not lost. Dropping lambda 0 ignores a hit at an edge's start,
      // so a vertex shared by two slanted edges is counted once, with the edge that ends there.
      if (mode >= 0 && lambda != 0.0f) {
        if (vec[0] < h1[0]) {
          left++;
        }
        else {
          right++;
        }
      }
    }
    prev = cur;
  }
  return (left & 1) && (right & 1);
}

int QKE_bevel_sort_compare(const void *a, const void *b)
{
  const CurveBevelSort *x = static_cast<const CurveBevelSort *>(a);
  const CurveBevelSort *y = static_cast<const CurveBevelSort *>(b);
  if (x->left > y->left) {
    return 1;
  }
  if (x->left < y->left) {
    return -1;
  }
  return 0;
}

/* Walks p1 = last, first, second, ..., second-last with p0 before and p2 after it. */
template <typename Fn> static void walk_from_last(CurveBevelList *bl, Fn fn)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  const int n = bl->count;
  for (int step = 0; step < n; step++) {
    // With four points p1 runs 3, 0, 1, 2. Callbacks that write to p1 therefore find p0 already
    // updated at every step but the first, and the chained twist and tangent passes depend on
    // that.
    const int i1 = (step + n - 1) % n;
    fn(step, &pts[(i1 + n - 1) % n], &pts[i1], &pts[(i1 + 1) % n]);
  }
}

// Neighbours wrap round here even for open lists, so the end directions of an open list mean
// nothing until QKE_bevel_list_fix_open_ends replaces them.
void QKE_bevel_list_bisect(CurveBevelList *bl)
{
  walk_from_last(bl, [](int, CurveBevelPoint *p0, CurveBevelPoint *p1, CurveBevelPoint *p2) {
    QVI_v3_bisect(p1->direction, p0->co, p1->co, p2->co);
  });
}

void QKE_bevel_list_twist_z_up(CurveBevelList *bl)
{
  QKE_bevel_list_bisect(bl);
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  for (int a = 0; a < bl->count; a++) {
    QVI_quat_from_direction(pts[a].orientation, pts[a].direction, 5, 1);
  }
}

// Carries p0's frame over to p1 with the smallest rotation that turns one direction into the
// other, adding no roll of its own. Both directions must be unit length. Equal directions have a
// zero cross product and so no usable axis, which is why the frame is copied then.
static void minimum_twist_between(const CurveBevelPoint *p0, CurveBevelPoint *p1)
{
  const float angle = QVI_v3_angle_unit(p0->direction, p1->direction);
  if (angle > 0.0f) {
    float axis[3], q[4];
    QVI_v3_cross(axis, p0->direction, p1->direction);
    QVI_axis_angle_to_quat(q, axis, angle);
    QVI_quat_mul(p1->orientation, q, p0->orientation);
  }
  else {
    QVI_quat_copy(p1->orientation, p0->orientation);
  }
}

void QKE_bevel_list_twist_minimum(CurveBevelList *bl)
{
  QKE_bevel_list_bisect(bl);
  walk_from_last(bl, [](int step, CurveBevelPoint *p0, CurveBevelPoint *p1, CurveBevelPoint *) {
    // The last, first and second points get frames from their own directions; from the third point
    // on, each frame is derived from the one before. The chain ends at the second-last point, so
    // on a closed list it need not agree with the last point's frame.
    if (step < 3) {
      QVI_quat_from_direction(p1->orientation, p1->direction, 5, 1);
    }
    else {
      minimum_twist_between(p0, p1);
    }
  });
  // An open list has no seam to close, and the code below needs a second-last point.
  if (bl->polyIndex == -1 || bl->count < 2) {
    return;
  }
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  const int n = bl->count;
  CurveBevelPoint *last = &pts[n - 1], *before = &pts[n - 2];
  float up_last[3] = {0.0f, 1.0f, 0.0f}, up_prev[3] = {0.0f, 1.0f, 0.0f};
  QVI_quat_rotate_v3(last->orientation, up_last);
  QVI_quat_rotate_v3(before->orientation, up_prev);
  QVI_v3_normalize(up_last);
  QVI_v3_normalize(up_prev);
  float axis[3], q[4];
  QVI_v3_cross(axis, before->direction, last->direction);
  QVI_axis_angle_to_quat(q, axis, QVI_v3_angle_unit(last->direction, before->direction));
  // Once up_prev is swung onto the last point's direction, both up vectors are square to the same
  // axis, and the angle between them is the pure roll error at the seam.
  QVI_quat_rotate_v3(q, up_prev);
  float angle = QVI_v3_angle_unit(up_last, up_prev);
  float c[3];
  QVI_v3_cross(c, up_last, up_prev);
  QVI_v3_normalize(c);
  // The angle between two vectors has no sign. The cross product supplies it, so that a turn by
  // angle about the direction takes the second-last frame to the last one.
  if (QVI_v3_angle_unit(last->direction, c) < float(M_PI_2)) {
    angle = -angle;
  }
  walk_from_last(bl, [&](int step, CurveBevelPoint *, CurveBevelPoint *p1, CurveBevelPoint *) {
    const int k = n - 1 - step;
    float r[4];
    // Spreads the roll error round the loop in steps of angle / n. With n = 4 the last point turns
    // by 1/4 of it, the first by 2/4, the second by 3/4 and the third by all of it, which leaves
    // only a quarter between the third and the last.
    QVI_axis_angle_to_quat(r, p1->direction, angle * (1.0f - float(k) / float(n)));
    QVI_quat_mul(p1->orientation, r, p1->orientation);
  });
}

void QKE_bevel_list_flip_tangents(CurveBevelList *bl)
{
  walk_from_last(bl, [](int, CurveBevelPoint *p0, CurveBevelPoint *p1, CurveBevelPoint *) {
    // Curvature vectors swap sides where a curve changes its bend. Comparing each with its already
    // corrected predecessor carries one choice of side along the list; the comparison looks at x
    // and y only.
    if (QVI_v2_angle(p0->tangent, p1->tangent) > float(M_PI_2)) {
      QVI_v3_negate(p1->tangent, p1->tangent);
    }
  });
}

void QKE_bevel_list_fix_open_ends(CurveBevelList *bl)
{
  if (bl->count < 2) {
    return;
  }
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  auto take = [](CurveBevelPoint *to, const CurveBevelPoint *from) {
    QVI_quat_copy(to->orientation, from->orientation);
    QVI_v3_copy(to->direction, from->direction);
    QVI_v3_copy(to->tangent, from->tangent);
  };
  // With two points the second call copies back what the first one set, so both end up with the
  // second point's frame. The sine and cosine are not copied here; frames_2d does that itself.
  take(&pts[0], &pts[1]);
  take(&pts[bl->count - 1], &pts[bl->count - 2]);
}

void QKE_bevel_list_twist_tangent(CurveBevelList *bl)
{
  QKE_bevel_list_bisect(bl);
  if (bl->polyIndex == -1) {
    // Has to come before the tangents are flipped and squared up, since both ends still hold
    // wrapped directions. The orientations do not exist yet at this point, so frames_3d repeats
    // the call afterwards.
    QKE_bevel_list_fix_open_ends(bl);
  }
  QKE_bevel_list_flip_tangents(bl);
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  for (int a = 0; a < bl->count; a++) {
    float t[3];
    // The double cross product leaves the negated part of the tangent that is square to the
    // direction: tangent (1,0,1) with direction (0,0,1) gives (0,-1,0) and then (-1,0,0).
    QVI_v3_cross(t, pts[a].tangent, pts[a].direction);
    QVI_v3_cross(pts[a].tangent, t, pts[a].direction);
    QVI_v3_normalize(pts[a].tangent);
  }
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  for (int a = 0; a < bl->count; a++) {
    float side[3];
    QVI_v3_cross(side, pts[a].tangent, pts[a].direction);
    QVI_v3_normalize(side);
    QVI_quat_from_triangle(pts[a].orientation, zero, side, pts[a].tangent);
  }
}

// Each pass moves a frame halfway towards the average of its neighbours, after swinging that
// average so its z axis follows the point's own direction. The directions themselves never change.
// An open list keeps both end frames as they are; a closed one starts at its last point and treats
// all n.
void QKE_bevel_list_smooth(CurveBevelList *bl, int iterations)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  const int n = bl->count;
  if (n < 3) {
    return;
  }
  for (int it = 0; it < iterations; it++) {
    int i0, i1, i2, steps;
    if (bl->polyIndex == -1) {
      i0 = 0;
      i1 = 1;
      i2 = 2;
      steps = n - 2;
    }
    else {
      i0 = n - 2;
      i1 = n - 1;
      i2 = 0;
      steps = n;
    }
    float saved[4];
    QVI_quat_copy(saved, pts[i0].orientation);
    for (int s = 0; s < steps; s++) {
      CurveBevelPoint *p1 = &pts[i1], *p2 = &pts[i2];
      float q[4], q2[4], z[3] = {0.0f, 0.0f, 1.0f}, axis[3];
      QVI_quat_slerp(q, saved, p2->orientation, 0.5f);
      QVI_quat_normalize(q);
      QVI_quat_rotate_v3(q, z);
      QVI_v3_cross(axis, z, p1->direction);
      QVI_axis_angle_to_quat(q2, axis, QVI_v3_angle_unit(z, p1->direction));
      QVI_quat_normalize(q2);
      // Kept before p1 is overwritten, so that the next point averages with this frame as it was
      // and the smoothing does not pile up along the list within a pass.
      QVI_quat_copy(saved, p1->orientation);
      QVI_quat_mul(q, q2, q);
      QVI_quat_slerp(p1->orientation, p1->orientation, q, 0.5f);
      QVI_quat_normalize(p1->orientation);
      i1 = i2;
      i2 = (i2 + 1) % n;
    }
  }
}

// Turns each frame about its own direction by the point's tilt. This must follow the smoothing,
// which would otherwise even out the tilt the user set.
void QKE_bevel_list_apply_tilt(CurveBevelList *bl)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  for (int a = 0; a < bl->count; a++) {
    float q[4];
    QVI_axis_angle_to_quat(q, pts[a].direction, pts[a].tilt);
    QVI_quat_mul(pts[a].orientation, q, pts[a].orientation);
    QVI_quat_normalize(pts[a].orientation);
  }
}

// With two points each is both the previous and the next neighbour of the other, so bisecting
// gives no direction. Both ends share one frame built from the line between them and the second
// point's tilt. As tilt is applied here, callers must not apply it again.
void QKE_bevel_list_segment(CurveBevelList *bl)
{
  if (bl->count < 2) {
    return;
  }
  CurveBevelPoint *p0 = QKE_bevel_points(bl), *p1 = p0 + 1;
  QVI_v3_sub(p1->direction, p1->co, p0->co);
  QVI_v3_normalize(p1->direction);
  float q[4], dirq[4];
  QVI_axis_angle_to_quat(q, p1->direction, p1->tilt);
  QVI_quat_from_direction(dirq, p1->direction, 5, 1);
  QVI_quat_mul(p1->orientation, q, dirq);
  QVI_quat_normalize(p1->orientation);
  QVI_v3_copy(p0->direction, p1->direction);
  QVI_quat_copy(p0->orientation, p1->orientation);
}

static int render_resolution(const Curve *cu, const Nurb *nu)
{
  // A render resolution of 0 means that the spline's own value is used. The result may still be 0
  // or less, which makeBevelList raises to 1.
  if (QKE_globals_rendering() && cu->resolu_ren != 0) {
    return cu->resolu_ren;
  }
  return nu->resolu;
}

static void bevel_point_from_key(CurveBevelPoint *p, const BezTriple *b)
{
  QVI_v3_copy(p->co, b->vec[1]);
  p->tilt = b->alfa;
  p->radius = b->radius;
  p->weight = b->weight;
}

static CurveBevelList *bevel_list_bezier(Curve *cu, Nurb *nu, int resolution, bool doTilt,
                                         bool doRadius)
{
  const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
  // The extra point holds the final key of an open curve, which no segment writes.
  CurveBevelList *bl = bevel_list_new(resolution * SEGMENTSU(nu) + 1, "makeBevelList3");
  if (!bl) {
    return nullptr;
  }
  bl->polyIndex = cyclic ? 0 : -1;
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  const int segments = SEGMENTSU(nu);
  for (int s = 0; s < segments; s++) {
    const BezTriple *prev = &nu->bezt[cyclic ? (s + nu->pntsu - 1) % nu->pntsu : s];
    const BezTriple *cur = &nu->bezt[cyclic ? s : s + 1];
    CurveBevelPoint *p = pts + bl->count;
    // Two vector handles facing each other make a straight segment, so its start point is enough.
    // Setting duplicateCount forces drop_duplicates to run even without duplicates, which moves
    // the list to a block of the right size: an open curve of four such keys at resolution 12
    // reserves 37 points and uses 4.
    if (prev->h2 == HD_VECT && cur->h1 == HD_VECT) {
      bevel_point_from_key(p, prev);
      p->splitTag = 1;
      p->duplicateTag = 0;
      bl->count++;
      bl->duplicateCount = 1;
      continue;
    }
    for (int k = 0; k < 3; k++) {
      QKE_bezier_forward_differences(prev->vec[1][k], prev->vec[2][k], cur->vec[0][k],
                                     cur->vec[1][k], p->co + k, resolution, bevel_point_stride);
    }
    QKE_bezier_tilt_radius_interpolate(prev, cur, nu, doTilt ? &p->tilt : nullptr,
                                       doRadius ? &p->radius : nullptr, &p->weight, resolution,
                                       bevel_point_stride);
    if (cu->twist_mode == CU_TWIST_TANGENT) {
      QKE_bezier_second_derivative(prev->vec[1], prev->vec[2], cur->vec[0], cur->vec[1],
                                   p->tangent, resolution, bevel_point_stride);
    }
    if (prev->h1 == HD_FREE || prev->h1 == HD_VECT || prev->h2 == HD_FREE ||
        prev->h2 == HD_VECT) {
      p->splitTag = 1;
    }
    bl->count += resolution;
  }
  if (!cyclic) {
    bevel_point_from_key(pts + bl->count, &nu->bezt[nu->pntsu - 1]);
    bl->count++;
  }
  return bl;
}

// The first comparison is last against first, so a loop whose end repeats its start loses the end
// point. The earlier point of a matching pair is tagged, and a run of equal points thus shrinks to
// its final one. Stopping at count - 1 keeps a single point from being matched with itself.
static void tag_duplicates(CurveBevelList *bl)
{
  if (bl->count <= 0) {
    return;
  }
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  CurveBevelPoint *p0 = pts + bl->count - 1, *p1 = pts;
  for (int a = 0; a < bl->count - 1; a++) {
    if (std::fabs(p0->co[0] - p1->co[0]) < 0.00001f && std::fabs(p0->co[1] - p1->co[1]) < 0.00001f &&
        std::fabs(p0->co[2] - p1->co[2]) < 0.00001f) {
      p0->duplicateTag = 1;
      bl->duplicateCount++;
    }
    p0 = p1;
    p1++;
  }
}

static CurveBevelList *drop_duplicates(CurveBevelList *bl)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  int kept = 0;
  for (int a = 0; a < bl->count; a++) {
    kept += pts[a].duplicateTag ? 0 : 1;
  }
  CurveBevelList *out = bevel_list_new(kept, "dupliBevelList");
  if (!out) {
    return nullptr;
  }
  *out = *bl;
  // The struct copy also brought over the old list's links, which must not survive in a block that
  // is about to be inserted. The old list remains the caller's to free.
  out->next = out->prev = nullptr;
  out->count = kept;
  out->duplicateCount = 0;
  CurveBevelPoint *dst = QKE_bevel_points(out);
  for (int a = 0; a < bl->count; a++) {
    if (!pts[a].duplicateTag) {
      *dst++ = pts[a];
    }
  }
  return out;
}

static void reverse_points(CurveBevelList *bl)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  std::reverse(pts, pts + bl->count);
}

/* The box around a list's points; a NaN coordinate is left out, as the inside test never counts an
 * edge holding one. */
struct BevelBox {
  float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
};

static BevelBox bevel_box(CurveBevelList *bl)
{
  BevelBox box;
  const CurveBevelPoint *pts = QKE_bevel_points(bl);
  for (int a = 0; a < bl->count; a++) {
    const float x = pts[a].co[0], y = pts[a].co[1];
    box.xmin = x < box.xmin ? x : box.xmin;
    box.xmax = x > box.xmax ? x : box.xmax;
    box.ymin = y < box.ymin ? y : box.ymin;
    box.ymax = y > box.ymax ? y : box.ymax;
  }
  return box;
}

/* False only where QKE_bevel_list_inside is false too: the candidate's first point is above or
 * below every edge, or beside them all by more than a crossing's rounding, so every crossing falls
 * on one side. Spares the walk over each earlier list's points: a text of a few thousand letters
 * (two lists and more each) took most of a minute to sort. */
static float box_slack(const BevelBox &box)
{
  // The margin grows with the coordinates, as float rounding does: a box from x 0 to 10 gets 1e-4
  // * (0 + 10 + 10) = 0.002.
  return 1e-4f * (std::fabs(box.xmin) + std::fabs(box.xmax) + (box.xmax - box.xmin));
}

static bool may_lie_inside(CurveBevelList *candidate, const BevelBox &box)
{
  const float *co = QKE_bevel_points(candidate)->co;
  if (co[1] < box.ymin || co[1] > box.ymax) {
    return false;
  }
  const float slack = box_slack(box);
  // Phrased as a negation so that a NaN makes the comparisons fail and leaves the decision to the
  // full test.
  return !(co[0] < box.xmin - slack || co[0] > box.xmax + slack);
}

static void sort_holes(Curve *cu, ListBase *bev)
{
  std::vector<CurveBevelSort> sorted;
  int number = 0;
  for (CurveBevelList *bl = static_cast<CurveBevelList *>(bev->first); bl; bl = bl->next) {
    if (bl->count > 0 && bl->polyIndex >= 0) {
      bl->polyIndex = short(++number);
      bl->isHole = 0;
      CurveBevelPoint *pts = QKE_bevel_points(bl);
      float min = 300000.0f;
      int at = 0;
      for (int a = 0; a < bl->count; a++) {
        if (pts[a].co[0] < min) {
          min = pts[a].co[0];
          at = a;
        }
      }
      const CurveBevelPoint *p1 = &pts[at];
      const CurveBevelPoint *p0 = &pts[(at + bl->count - 1) % bl->count];
      const CurveBevelPoint *p2 = &pts[(at + 1) % bl->count];
      // The leftmost corner of an outline sticks outwards, so the sign of its turn gives the
      // winding of the whole. The square (0,0), (4,0), (4,4), (0,4) yields -16 and dir 0,
      // counter-clockwise; walked the other way it yields 16 and dir 1.
      const float inp = (p1->co[0] - p0->co[0]) * (p0->co[1] - p2->co[1]) +
                        (p0->co[1] - p1->co[1]) * (p0->co[0] - p2->co[0]);
      sorted.push_back({min, bl, inp > 0.0f ? 1 : 0});
    }
  }
  if (sorted.empty()) {
    return;
  }
  // An enclosing outline starts further left than what it encloses, so after sorting, a list's
  // containers all come before it. The stable sort keeps ties in curve order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const CurveBevelSort &a, const CurveBevelSort &b) {
    return QKE_bevel_sort_compare(&a, &b) < 0;
  });
  std::vector<BevelBox> boxes;
  /* reach[b]: the furthest right any of the lists 0 .. b may hold a point (unbounded where a
   * box is not a number); once a candidate lies beyond it, no earlier list holds it. */
  std::vector<float> reach;
  boxes.reserve(sorted.size());
  reach.reserve(sorted.size());
  for (const CurveBevelSort &s : sorted) {
    boxes.push_back(bevel_box(s.list));
    float right = boxes.back().xmax + box_slack(boxes.back());
    right = std::isnan(right) ? INFINITY : right;
    reach.push_back(reach.empty() ? right : std::max(reach.back(), right));
  }
  for (size_t a = 1; a < sorted.size(); a++) {
    const float x = QKE_bevel_points(sorted[a].list)->co[0];
    for (size_t b = a; b-- > 0;) {
      if (x > reach[b]) {
        break;
      }
      if (may_lie_inside(sorted[a].list, boxes[b]) &&
          QKE_bevel_list_inside(sorted[a].list, sorted[b].list)) {
        // Going backwards meets the innermost container first, and its own flag is already final.
        // Nesting thus alternates: an outer ring gets 0, the hole in it 1, an island in that hole
        // 0 again.
        sorted[a].list->isHole = short(1 - sorted[b].list->isHole);
        break;
      }
    }
  }
  if (!(cu->flag & CU_3D)) {
    for (const CurveBevelSort &s : sorted) {
      // Leaves outer outlines clockwise and holes counter-clockwise.
      if (s.list->isHole == s.dir) {
        reverse_points(s.list);
      }
    }
  }
}

static void frames_2d(CurveBevelList *bl)
{
  CurveBevelPoint *pts = QKE_bevel_points(bl);
  if (bl->count < 2) {
    return;
  }
  if (bl->count == 2) {
    const float x1 = pts[1].co[0] - pts[0].co[0], y1 = pts[1].co[1] - pts[0].co[1];
    // Passing the reversed vector stands for a path that runs straight on, so both ends get the
    // plain normal of the segment.
    QKE_bevel_sin_cos(x1, y1, -x1, -y1, &pts[1].sinAngle, &pts[1].cosAngle);
    pts[0].sinAngle = pts[1].sinAngle;
    pts[0].cosAngle = pts[1].cosAngle;
    QKE_bevel_list_segment(bl);
    return;
  }
  walk_from_last(bl, [](int, CurveBevelPoint *p0, CurveBevelPoint *p1, CurveBevelPoint *p2) {
    QKE_bevel_sin_cos(p1->co[0] - p0->co[0], p1->co[1] - p0->co[1], p1->co[0] - p2->co[0],
                      p1->co[1] - p2->co[1], &p1->sinAngle, &p1->cosAngle);
    QVI_v3_bisect(p1->direction, p0->co, p1->co, p2->co);
    QVI_quat_from_direction(p1->orientation, p1->direction, 5, 1);
  });
  // The walk wrapped round at the ends, so an open list takes the angles and frames of the
  // neighbouring inner points.
  if (bl->polyIndex == -1) {
    const int n = bl->count;
    pts[0].sinAngle = pts[1].sinAngle;
    pts[0].cosAngle = pts[1].cosAngle;
    pts[n - 1].sinAngle = pts[n - 2].sinAngle;
    pts[n - 1].cosAngle = pts[n - 2].cosAngle;
    QKE_bevel_list_fix_open_ends(bl);
  }
}

static void frames_3d(Curve *cu, CurveBevelList *bl, int resolution)
{
  if (bl->count <= 1) {
    return;
  }
  if (bl->count == 2) {
    QKE_bevel_list_segment(bl);
    return;
  }
  switch (cu->twist_mode) {
    case CU_TWIST_MINIMUM:
      QKE_bevel_list_twist_minimum(bl);
      break;
    case CU_TWIST_TANGENT:
      QKE_bevel_list_twist_tangent(bl);
      break;
    default:
      QKE_bevel_list_twist_z_up(bl);
      break;
  }
  // Needed before smoothing, which reads the end frames as neighbours of the inner points.
  if (bl->polyIndex == -1) {
    QKE_bevel_list_fix_open_ends(bl);
  }
  // Truncated to whole passes: a factor of 0.05 at resolution 12 is 0.6 and gives none.
  const int iterations = int(cu->twist_smooth * float(resolution));
  if (iterations != 0) {
    QKE_bevel_list_smooth(bl, iterations);
  }
  QKE_bevel_list_apply_tilt(bl);
}

void makeBevelList(Object *ob)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  QKE_curve_bevel_lists_free(&cu->bev);
  ListBase *nurbs = (cu->editnurb && ob->type != OB_TEXT) ? cu->editnurb : &cu->nurb;
  int resolution = 0;

  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    const bool doTilt = !(nu->flag & CU_2D) || (cu->flag & CU_3D);
    const bool doRadius = doTilt || cu->bevobj || cu->ext1 != 0.0f || cu->ext2 != 0.0f;
    if (nu->pntsu <= 1 || (nu->type == CU_NURBS && !QKE_nurb_valid_u(nu))) {
      // A spline that cannot be evaluated still gets a list, with count 0. The later passes check
      // the count and skip it.
      push_list(&cu->bev, bevel_list_new(1, "makeBevelList1"));
      continue;
    }
    resolution = render_resolution(cu, nu);
    if (resolution <= 0) {
      resolution = 1;
    }
    const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
    // The product is formed in 64 bits so that it cannot wrap before the limit is checked, and the
    // check comes before the points are allocated.
    if (!curve_eval_count_fits(cu, (long long)resolution * SEGMENTSU(nu) + 1)) {
      push_list(&cu->bev, bevel_list_new(1, "makeBevelList1"));
      continue;
    }
    if (nu->type == CU_POLY) {
      if (!nu->bp) {
        continue;
      }
      CurveBevelList *bl = bevel_list_new(nu->pntsu, "makeBevelList2");
      if (!bl) {
        continue;
      }
      bl->count = nu->pntsu;
      bl->polyIndex = cyclic ? 0 : -1;
      CurveBevelPoint *pts = QKE_bevel_points(bl);
      for (int a = 0; a < nu->pntsu; a++) {
        QVI_v3_copy(pts[a].co, nu->bp[a].vec);
        pts[a].tilt = nu->bp[a].alfa;
        pts[a].radius = nu->bp[a].radius;
        pts[a].weight = nu->bp[a].weight;
        pts[a].splitTag = 1;
      }
      QVI_list_push_back(&cu->bev, bl);
    }
    else if (nu->type == CU_BEZIER) {
      if (!nu->bezt) {
        continue;
      }
      push_list(&cu->bev, bevel_list_bezier(cu, nu, resolution, doTilt, doRadius));
    }
    else if (nu->type == CU_NURBS && nu->pntsv == 1) {
      const int n = resolution * SEGMENTSU(nu);
      CurveBevelList *bl = bevel_list_new(n, "makeBevelList4");
      if (!bl) {
        continue;
      }
      bl->count = n;
      bl->polyIndex = cyclic ? 0 : -1;
      CurveBevelPoint *pts = QKE_bevel_points(bl);
      makeNurbcurve(nu, pts->co, doTilt ? &pts->tilt : nullptr,
                    doRadius ? &pts->radius : nullptr, &pts->weight, resolution,
                    bevel_point_stride);
      QVI_list_push_back(&cu->bev, bl);
    }
  }

  for (CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first); bl; bl = bl->next) {
    tag_duplicates(bl);
  }
  for (CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first); bl;) {
    // Read first, because bl may be freed below. Inserting the replacement before unlinking the
    // old list keeps its place in the order; if the allocation failed, the old list stays with its
    // duplicates.
    CurveBevelList *next = bl->next;
    if (bl->count > 0 && bl->duplicateCount != 0) {
      if (CurveBevelList *replaced = drop_duplicates(bl)) {
        QVI_list_insert_after(&cu->bev, bl, replaced);
        QVI_list_unlink(&cu->bev, bl);
        curve_mem_free(bl);
      }
    }
    bl = next;
  }

  // Runs after duplicates are gone, since a repeated point at the leftmost corner would make the
  // winding product zero, and before the frames, since reversing the points changes which
  // neighbour comes first.
  sort_holes(cu, &cu->bev);

  for (CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first); bl; bl = bl->next) {
    if (cu->flag & CU_3D) {
      frames_3d(cu, bl, resolution);
    }
    else {
      frames_2d(bl);
    }
  }
}

static DisplayList *outline_new(int type, int flag, int points)
{
  DisplayList *dl = QKE_displist_new(type);
  dl->flag = short(flag);
  dl->parts = 1;
  dl->points = points;
  dl->verts = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(points, 1)), "makebevelcurve"));
  return dl;
}

// Fills y and z and leaves x at the zero from allocation: the outline lies in the plane across the
// sweep.
static void outline_arc(DisplayList *dl, double angle, double step, float ext2, float offset)
{
  for (int a = 0; a < dl->points; a++, angle += step) {
    dl->verts[3 * a + 1] = float(std::cos(angle) * ext2);
    dl->verts[3 * a + 2] = float(std::sin(angle) * ext2 + offset);
  }
}

/* Curves whose bevel or taper objects lead back to themselves (a document can hold such a
 * loop) would build each other without end: nested builds stop at this depth. */
static int nested_builds = 0;
constexpr int MAX_NESTED_BUILDS = 4;

static void outline_from_bevel_object(Scene *scene, Object *bevobj, ListBase *out, int forRender)
{
  Curve *bevcu = static_cast<Curve *>(bevobj->data);
  if (bevcu->ext1 != 0.0f || bevcu->ext2 != 0.0f || nested_builds >= MAX_NESTED_BUILDS) {
    return;
  }
  // Pairs with the decrement at the end of the function. A return added in between would use up
  // nesting depth for good.
  nested_builds++;
  const float facx = bevobj->size[0], facy = bevobj->size[1];
  ListBase temp = {nullptr, nullptr};
  ListBase *source;
  if (forRender) {
    QKE_curve_build_displists_render(scene, bevobj, &temp, nullptr, 0);
    source = &temp;
  }
  else {
    if (!bevcu->disp.first) {
      // Outside rendering the object's own display lists are reused and built only when absent. A
      // render builds into temp instead, which is freed below.
      QKE_curve_build_displists(scene, bevobj, 0);
    }
    source = &bevcu->disp;
  }
  for (DisplayList *dl = static_cast<DisplayList *>(source->first); dl; dl = dl->next) {
    if (dl->type != DL_POLYGON && dl->type != DL_SEGMENT) {
      continue;
    }
    const int n = dl->parts * dl->points;
    DisplayList *copy = QKE_displist_new(dl->type);
    copy->flag = dl->flag;
    copy->parts = dl->parts;
    copy->points = dl->points;
    copy->material = dl->material;
    copy->charIndex = dl->charIndex;
    if (dl->type == DL_SEGMENT) {
      copy->flag |= DL_FRONT_PART | DL_BACK_PART;
    }
    copy->verts = static_cast<float *>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(n, 1)), "makebevelcurve1"));
    for (int a = 0; a < n && dl->verts; a++) {
      const float x = dl->verts[3 * a], y = dl->verts[3 * a + 1];
      // Turns the drawn xy shape into the cross-section plane: at size 1 the point (2,3) becomes
      // (0,-2,3).
      copy->verts[3 * a] = 0.0f;
      copy->verts[3 * a + 1] = -x * facx;
      copy->verts[3 * a + 2] = y * facy;
    }
    QVI_list_push_back(out, copy);
  }
  QKE_displist_free_list(&temp);
  nested_builds--;
}

void makebevelcurve(Scene *scene, Object *ob, ListBase *out, int forRender)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  QKE_displist_free_list(out);
  if (cu->bevobj) {
    if (cu->bevobj->type == OB_CURVE && cu->bevobj->data) {
      outline_from_bevel_object(scene, cu->bevobj, out, forRender);
    }
    // A bevel object takes precedence over the extrude and bevel depths, even when it yields no
    // outline.
    return;
  }
  if (cu->ext1 == 0.0f && cu->ext2 == 0.0f) {
    return;
  }
  if (cu->ext2 == 0.0f) {
    DisplayList *dl = outline_new(DL_SEGMENT, DL_FRONT_PART | DL_BACK_PART, 2);
    dl->verts[2] = -cu->ext1;
    dl->verts[5] = cu->ext1;
    QVI_list_push_back(out, dl);
    return;
  }
  const int bevresol = std::clamp<int>(cu->bevresol, 0, 32);
  const bool capped = cu->flag & (CU_FRONT | CU_BACK);
  if (!capped && cu->ext1 == 0.0f) {
    // Without caps or extrusion the outline is one closed ring. A bevresol of 0 gives 4 points, at
    // -270, -180, -90 and 0 degrees; the polygon type closes it.
    const int n = 4 + 2 * bevresol;
    DisplayList *dl = outline_new(DL_POLYGON, DL_BACK_PART, n);
    const double step = 2.0 * M_PI / double(n);
    outline_arc(dl, -double(n - 1) * step, step, cu->ext2, -cu->ext1);
    QVI_list_push_back(out, dl);
    return;
  }
  const int dnr = bevresol + 2;
  // Capped curves get quarter arcs, others half arcs, at the same step. With bevresol 1 the step
  // is 45 degrees: 3 points cover 90 degrees, 5 cover 180.
  const int n = capped ? dnr : 2 * bevresol + 3;
  const double step = M_PI_2 / double(dnr - 1);

  DisplayList *back = outline_new(DL_SEGMENT, DL_BACK_PART, n);
  outline_arc(back, -double(n - 1) * step, step, cu->ext2, -cu->ext1);
  QVI_list_push_back(out, back);
  // The straight sides start and end exactly where the arcs do: this one joins the back arc at
  // (ext2, -ext1) to the front arc at (ext2, ext1), and the mirrored one closes the other side
  // when the arcs are halves.
  if (cu->ext1 != 0.0f) {
    DisplayList *side = outline_new(DL_SEGMENT, 0, 2);
    side->verts[1] = cu->ext2;
    side->verts[2] = -cu->ext1;
    side->verts[4] = cu->ext2;
    side->verts[5] = cu->ext1;
    QVI_list_push_back(out, side);
    if (!capped) {
      DisplayList *mirror = outline_new(DL_SEGMENT, 0, 2);
      mirror->verts[1] = -cu->ext2;
      mirror->verts[2] = cu->ext1;
      mirror->verts[4] = -cu->ext2;
      mirror->verts[5] = -cu->ext1;
      QVI_list_push_back(out, mirror);
    }
  }
  DisplayList *front = outline_new(DL_SEGMENT, DL_FRONT_PART, n);
  outline_arc(front, 0.0, step, cu->ext2, cu->ext1);
  QVI_list_push_back(out, front);
}

// Reads the taper curve as a graph: position along the swept curve maps to x across the first
// display list, and the y found there is the factor. Without a usable taper curve the result is 1.
float QKE_curve_taper_factor(Scene *scene, Object *taper, int cur, int tot)
{
  if (!taper || taper->type != OB_CURVE || !taper->data) {
    return 1.0f;
  }
  Curve *tcu = static_cast<Curve *>(taper->data);
  if (!tcu->disp.first && nested_builds < MAX_NESTED_BUILDS) {
    nested_builds++;
    QKE_curve_build_displists(scene, taper, 0);
    nested_builds--;
  }
  const DisplayList *dl = static_cast<const DisplayList *>(tcu->disp.first);
  if (!dl || !dl->verts) {
    return 1.0f;
  }
  const int n = QKE_displist_vertex_count(dl);
  if (n <= 0) {
    return 1.0f;
  }
  const float *v = dl->verts;
  const float last_y = v[3 * (n - 1) + 1];
  if (tot <= 1) {
    /* A single point has no position along the curve. */
    return last_y;
  }
  const float fac = float(cur) / float(tot - 1);
  const float minx = v[0];
  const float dx = v[3 * (n - 1)] - minx;
  // A taper whose last point is not to the right of its first has no usable x range.
  if (dx <= 0.0f) {
    return 1.0f;
  }
  for (int a = 0; a < n; a++) {
    const float f2 = (v[3 * a] - minx) / dx;
    if (f2 >= fac) {
      if (a > 0) {
        const float f1 = (v[3 * (a - 1)] - minx) / dx;
        if (f1 != f2) {
          // Linear blend between the points on either side. For points (0,1), (2,3), (4,1) and cur
          // 1 of 5, fac is 0.25 between f1 = 0 and f2 = 0.5, giving 3 * 0.5 + 1 * 0.5 = 2.
          return v[3 * a + 1] * (f1 - fac) / (f1 - f2) + v[3 * (a - 1) + 1] * (fac - f2) / (f1 - f2);
        }
      }
      return v[3 * a + 1];
    }
  }
  // Reached when no point lies at or beyond fac, for instance when cur exceeds tot - 1.
  return last_y;
}
