/*
 * Measures and intersects points, lines, segments, triangles, quads and boxes held as plain float
 * arrays, keeping no state between calls. Results leave through the return value and output
 * pointers, and several tests return more than yes or no, so callers must know each function's
 * codes. Larger tests are built from smaller ones: the two 2-D segment tests share one classifier,
 * the prism test is three slice tests on the line projection, and the swept sphere narrows its
 * contact time through the quadratic solver. The segment, epsilon and threshold triangle tests
 * start from the same QviMtFrame and differ in guards and test order.
 */
#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"

#include "QVI_math_vector.h"

#include <cfloat>
#include <cmath>
#include <utility>

/* ---- Measures ---- */

void QVI_v3_centroid_tri(float out[3], const float c0[3], const float c1[3], const float c2[3])
{
  for (int i = 0; i < 3; i++) {
    // The factor is slightly below one third, so three coordinates of 1 give 0.99999 rather than
    // 1.
    out[i] = (c0[i] + c1[i] + c2[i]) * 0.33333f;
  }
}

void QVI_v3_centroid_quad(float out[3], const float c0[3], const float c1[3], const float c2[3],
                          const float c3[3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = (c0[i] + c1[i] + c2[i] + c3[i]) * 0.25f;
  }
}

// The normal is (c0 - c1) x (c1 - c2), which points towards a viewer who sees the corners
// counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). The returned length before
// normalising is twice the area, here 1.
float QVI_v3_tri_normal(float n[3], const float c0[3], const float c1[3], const float c2[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, c0, c1);
  QVI_v3_sub(b, c1, c2);
  QVI_v3_cross(n, a, b);
  return QVI_v3_normalize(n);
}

// Crossing the two diagonals uses all four corners, so a non-planar quad still gets one balanced
// normal. For a planar unit square the cross product has length 2, twice the area.
float QVI_v3_quad_normal(float n[3], const float c0[3], const float c1[3], const float c2[3],
                         const float c3[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, c0, c2);
  QVI_v3_sub(b, c1, c3);
  QVI_v3_cross(n, a, b);
  return QVI_v3_normalize(n);
}

// Positive for counter-clockwise corners with y up, negative for clockwise: (0,0), (1,0), (0,1)
// gives 0.5. The barycentric weights depend on this sign, so it must not be dropped here.
float QVI_v2_tri_area_signed(const float c0[2], const float c1[2], const float c2[2])
{
  return 0.5f * ((c1[1] - c2[1]) * (c0[0] - c1[0]) + (c0[1] - c1[1]) * (c2[0] - c1[0]));
}

float QVI_v2_tri_area(const float c0[2], const float c1[2], const float c2[2])
{
  return std::fabs(QVI_v2_tri_area_signed(c0, c1, c2));
}

/* Length of a x b, 0 when its squared length is not above the normalising guard. */
static float qvi_cross_length(const float a[3], const float b[3])
{
  float c[3];
  QVI_v3_cross(c, a, b);
  return QVI_v3_normalize(c);
}

float QVI_v3_tri_area(const float c0[3], const float c1[3], const float c2[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, c0, c1);
  QVI_v3_sub(b, c2, c1);
  return 0.5f * qvi_cross_length(a, b);
}

// Splits the quad along c1-c3 and adds the triangles at c0 and c2. Both cross lengths are
// unsigned, so the two halves add up even when they face opposite ways.
float QVI_v3_quad_area(const float c0[3], const float c1[3], const float c2[3], const float c3[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, c1, c0);
  QVI_v3_sub(b, c3, c0);
  float area = qvi_cross_length(a, b);
  QVI_v3_sub(a, c1, c2);
  QVI_v3_sub(b, c3, c2);
  area += qvi_cross_length(a, b);
  return 0.5f * area;
}

/* ---- Distances and closest points ---- */

float QVI_v2_dist_point_line(const float p[2], const float l1[2], const float l2[2])
{
  /* a is the line's normal; the distance is |dot(p - l1, a)| / |a|. */
  const float a[2] = {l1[1] - l2[1], l2[0] - l1[0]};
  const float len = std::sqrt(a[0] * a[0] + a[1] * a[1]);
  // A zero-length line has no normal to divide by, so the result is 0 wherever p lies; the segment
  // form below measures to l1 instead.
  if (len == 0.0f) {
    return 0.0f;
  }
  return std::fabs((p[0] - l1[0]) * a[0] + (p[1] - l1[1]) * a[1]) / len;
}

float QVI_v2_dist_point_segment(const float p[2], const float l1[2], const float l2[2])
{
  const float d[2] = {l2[0] - l1[0], l2[1] - l1[1]};
  const float len_sq = QVI_v2_dot(d, d);
  if (len_sq == 0.0f) {
    return QVI_v2_dist(p, l1);
  }
  const float rel[2] = {p[0] - l1[0], p[1] - l1[1]};
  // l is the position of p's projection along the segment, 0 at l1 and 1 at l2. For the segment
  // (0,0)-(4,0) and p = (6,3) it is 24 / 16 = 1.5, so the nearest point is l2 and the distance is
  // sqrt(4 + 9), about 3.61.
  const float l = QVI_v2_dot(rel, d) / len_sq;
  float nearest[2];
  if (l <= 0.0f) {
    QVI_v2_copy(nearest, l1);
  } else if (l >= 1.0f) {
    QVI_v2_copy(nearest, l2);
  } else {
    nearest[0] = l1[0] + l * d[0];
    nearest[1] = l1[1] + l * d[1];
  }
  return QVI_v2_dist(p, nearest);
}

// Projects p on the infinite line and returns the unclamped parameter, 0 at l1 and 1 at l2. The
// points l1 and l2 must differ, as dot(d, d) is the divisor and 0 / 0 gives NaN.
float QVI_v3_line_closest_point(float out[3], const float p[3], const float l1[3],
                                const float l2[3])
{
  float d[3], rel[3];
  QVI_v3_sub(d, l2, l1);
  QVI_v3_sub(rel, p, l1);
  const float l = QVI_v3_dot(rel, d) / QVI_v3_dot(d, d);
  QVI_v3_madd(out, l1, d, l);
  return l;
}

void QVI_v3_segment_closest_point(float out[3], const float p[3], const float l1[3],
                                  const float l2[3])
{
  float d[3];
  QVI_v3_sub(d, l2, l1);
  if (QVI_v3_dot(d, d) == 0.0f) {
    /* A point segment: its only point, instead of the line form's NaN. */
    QVI_v3_copy(out, l1);
    return;
  }
  // The projection is written to out first and replaced by an end point when it falls outside the
  // segment. For that reason out must not share storage with l1 or l2, which are still read
  // afterwards.
  const float l = QVI_v3_line_closest_point(out, p, l1, l2);
  if (l <= 0.0f) {
    QVI_v3_copy(out, l1);
  } else if (l >= 1.0f) {
    QVI_v3_copy(out, l2);
  }
}

/* 1 when a and b point along one line (the normalised dot is exactly +-1). */
static bool qvi_exactly_parallel(const float a[3], const float b[3], float *r_dot)
{
  float na[3], nb[3];
  QVI_v3_normalize_to(na, a);
  QVI_v3_normalize_to(nb, b);
  const float d = QVI_v3_dot(na, nb);
  if (r_dot) {
    *r_dot = d;
  }
  return d == 1.0f || d == -1.0f;
}

// Treats both pairs as infinite lines. Returns 0 for parallel or zero-length lines with i1 and i2
// untouched, 1 when the lines meet (both points equal), and 2 when they are skew, with i1 on the
// first line and i2 on the second.
int QVI_v3_lines_closest_points(const float l1[3], const float l2[3], const float k1[3],
                                const float k2[3], float i1[3], float i2[3])
{
  float a[3], b[3], c[3], ab[3], cb[3];
  QVI_v3_sub(a, l2, l1);
  QVI_v3_sub(b, k2, k1);
  if (qvi_exactly_parallel(a, b, nullptr)) {
    return 0;
  }
  QVI_v3_cross(ab, a, b);
  const float ab_len_sq = QVI_v3_dot(ab, ab);
  /* Parallel lines whose normalised dot rounded short of 1, and zero-length lines, leave a zero
   * cross product; dividing by it would only give NaN points. */
  if (ab_len_sq == 0.0f) {
    return 0;
  }
  QVI_v3_sub(c, k1, l1);
  // This product is the gap between the lines times |a x b|, so the tolerance on the gap itself
  // tightens as the direction vectors grow longer.
  if (std::fabs(QVI_v3_dot(c, ab)) < 1e-6f) {
    QVI_v3_cross(cb, c, b);
    // f is the parameter along a at the crossing. With l = (0,0,0)-(2,0,0) and k =
    // (1,-1,0)-(1,1,0), ab is (0,0,4) and cb is (0,0,2), so f = 8 / 16 = 0.5 and the point is
    // (1,0,0).
    const float f = QVI_v3_dot(cb, ab) / ab_len_sq;
    QVI_v3_madd(i1, l1, a, f);
    QVI_v3_copy(i2, i1);
    return 1;
  }
  /* Skew: move the second line by the offset between the two lines' planes so that they meet,
   * intersect, then move the point back. */
  float t[3], lk[3], k1_moved[3];
  QVI_v3_sub(lk, l1, k1);
  // t is the shortest vector from the second line to the first. Raising the k line of the example
  // above to z = 3 gives t = (0,0,-3), hence i1 = (1,0,0) and i2 = i1 - t = (1,0,3).
  QVI_v3_project_onto(t, lk, ab);
  QVI_v3_add(k1_moved, k1, t);
  QVI_v3_sub(c, k1_moved, l1);
  QVI_v3_cross(cb, c, b);
  const float f = QVI_v3_dot(cb, ab) / ab_len_sq;
  QVI_v3_madd(i1, l1, a, f);
  QVI_v3_sub(i2, i1, t);
  return 2;
}

int QVI_v3_lines_intersect_strict(const float l1[3], const float l2[3], const float k1[3],
                                  const float k2[3], float out[3], float *lambda)
{
  float a[3], b[3], c[3], ab[3], cb[3], ca[3];
  QVI_v3_sub(a, l2, l1);
  QVI_v3_sub(b, k2, k1);
  QVI_v3_sub(c, k1, l1);
  float d;
  if (qvi_exactly_parallel(a, b, &d) || d == 0.0f) {
    return 0;
  }
  QVI_v3_cross(ab, a, b);
  const float ab_len_sq = QVI_v3_dot(ab, ab);
  if (ab_len_sq == 0.0f) {
    return 0;
  }
  // Written as a negated comparison so that a NaN product also ends in 0.
  if (!(std::fabs(QVI_v3_dot(c, ab)) < 1e-6f)) {
    return 0;
  }
  QVI_v3_cross(cb, c, b);
  QVI_v3_cross(ca, c, a);
  const float f1 = QVI_v3_dot(cb, ab) / ab_len_sq;
  // Both parameters share one divisor: f1 runs along l1-l2 and f2 along k1-k2. End points count as
  // hits, and out and lambda are written only once both lie in 0..1.
  const float f2 = QVI_v3_dot(ca, ab) / ab_len_sq;
  if (!(f1 >= 0.0f && f1 <= 1.0f && f2 >= 0.0f && f2 <= 1.0f)) {
    return 0;
  }
  QVI_v3_madd(out, l1, a, f1);
  if (lambda) {
    *lambda = f1;
  }
  return 1;
}

/* ---- 2-D tests ---- */

/* la and lb are the crossing parameters along a and b; an exact 0 or 1 is a touch. */
static int qvi_segments_classify(float la, float lb)
{
  // The negated range test also sends NaN parameters to QVI_ISECT_NONE.
  if (!(la >= 0.0f && la <= 1.0f && lb >= 0.0f && lb <= 1.0f)) {
    return QVI_ISECT_NONE;
  }
  if (la == 0.0f || la == 1.0f || lb == 0.0f || lb == 1.0f) {
    return QVI_ISECT_TOUCH;
  }
  return QVI_ISECT_CROSS;
}

int QVI_v2_segments_intersect(const float a1[2], const float a2[2], const float b1[2],
                              const float b2[2])
{
  const float div = (a2[0] - a1[0]) * (b2[1] - b1[1]) - (b2[0] - b1[0]) * (a2[1] - a1[1]);
  // Zero covers collinear, overlapping and zero-length segments as well as merely parallel ones;
  // none of these is told apart.
  if (div == 0.0f) {
    return QVI_ISECT_PARALLEL;
  }
  // For a = (0,0)-(2,0) and b = (1,-1)-(1,1), div is 4 and la = lb = 0.5, a crossing. Starting b
  // at (1,0) instead gives div = 2, la = 0.5 and lb = 0, a touch.
  const float la = ((b2[0] - b1[0]) * (a1[1] - b1[1]) - (a1[0] - b1[0]) * (b2[1] - b1[1])) / div;
  const float lb = ((a2[0] - a1[0]) * (a1[1] - b1[1]) - (a1[0] - b1[0]) * (a2[1] - a1[1])) / div;
  return qvi_segments_classify(la, lb);
}

int QVI_v2s_segments_intersect(const short a1[2], const short a2[2], const short b1[2],
                               const short b2[2])
{
  /* Differences of 16-bit values fit 17 bits, their products 34: form them in 64 bits. */
  const long long ax = a2[0] - a1[0], ay = a2[1] - a1[1];
  const long long bx = b2[0] - b1[0], by = b2[1] - b1[1];
  const long long dx = a1[0] - b1[0], dy = a1[1] - b1[1];
  const long long div = ax * by - bx * ay;
  if (div == 0) {
    return QVI_ISECT_PARALLEL;
  }
  // The parallel test above is exact because it works on integers. End-point touches stay exact
  // too: a numerator equal to div converts to the same float, and the quotient is exactly 1.
  const float la = float(bx * dy - dx * by) / float(div);
  const float lb = float(ax * dy - dx * ay) / float(div);
  return qvi_segments_classify(la, lb);
}

// Positive when p lies left of the direction a to b (y up), negative on the right, 0 on the line.
// Swapping a and b flips the sign, so callers must walk the corners in one consistent order.
static float qvi_cross_rel(const float p[2], const float a[2], const float b[2])
{
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

// Returns 1 inside a counter-clockwise triangle and -1 inside a clockwise one. Edges are treated
// differently by winding: a point on the border gives 1 for counter-clockwise corners but 0 for
// clockwise ones, because the second test is strict.
int QVI_v2_point_in_tri(const float p[2], const float c0[2], const float c1[2], const float c2[2])
{
  const float s0 = qvi_cross_rel(p, c0, c1);
  const float s1 = qvi_cross_rel(p, c1, c2);
  const float s2 = qvi_cross_rel(p, c2, c0);
  if (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) {
    return 1;
  }
  if (s0 < 0.0f && s1 < 0.0f && s2 < 0.0f) {
    return -1;
  }
  return 0;
}

// Asks for p to be on the same side of all four edge lines, which describes the inside of a convex
// quad only. In a concave quad, interior points beyond the extension of an edge give 0.
int QVI_v2_point_in_quad(const float p[2], const float c0[2], const float c1[2], const float c2[2],
                         const float c3[2])
{
  const float s0 = qvi_cross_rel(p, c0, c1);
  const float s1 = qvi_cross_rel(p, c1, c2);
  const float s2 = qvi_cross_rel(p, c2, c3);
  const float s3 = qvi_cross_rel(p, c3, c0);
  if (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f && s3 >= 0.0f) {
    return 1;
  }
  if (s0 < 0.0f && s1 < 0.0f && s2 < 0.0f && s3 < 0.0f) {
    return -1;
  }
  return 0;
}

// Right-angled triangle with its corner at (x1, y1) and legs parallel to the axes. The sign
// depends on the leg directions: with (0,0), (4,4) and point (1,1) the corners run clockwise and
// the result is -1; reversing one leg makes interior points give 1.
int QVI_v2i_point_in_corner_tri(int x1, int y1, int x2, int y2, int px, int py)
{
  const float p[2] = {float(px), float(py)};
  const float c0[2] = {float(x1), float(y1)};
  const float c1[2] = {float(x1), float(y2)};
  const float c2[2] = {float(x2), float(y1)};
  return QVI_v2_point_in_tri(p, c0, c1, c2);
}

/* ---- 3-D tests ----
 * Ray against triangle after Möller and Trumbore, "Fast, minimum storage ray-triangle
 * intersection", J. Graphics Tools 2(1), 1997: e1, e2 the edges from c0, q = dir x e2,
 * det = dot(e1, q); u = dot(s, q) / det, v = dot(dir, r) / det, lambda = dot(e2, r) / det with
 * s = origin - c0 and r = s x e1. The variants differ only in their guards and in which
 * quantity they test first. */

static void qvi_store_uv(float uv[2], float u, float v)
{
  if (uv) {
    uv[0] = u;
    uv[1] = v;
  }
}

int QVI_v3_segment_tri_intersect(const float l1[3], const float l2[3], const float c0[3],
                                 const float c1[3], const float c2[3], float *lambda, float uv[2])
{
  float dir[3];
  QVI_v3_sub(dir, l2, l1);
  QviMtFrame f;
  QVI_mt_frame(&f, l1, dir, c0, c1, c2);
  // Rejects segments nearly parallel to the face and degenerate triangles. Both signs of det pass,
  // so the triangle is hit from either side. det grows with the edge and direction lengths, so the
  // cut-off is not a pure angle.
  if (f.det > -1e-6f && f.det < 1e-6f) {
    return 0;
  }
  const float inv = 1.0f / f.det;
  *lambda = QVI_v3_dot(f.e2, f.r) * inv;
  // lambda is the fraction of the way from l1 to l2. It is stored before this and the later tests,
  // so its value means something only when 1 is returned.
  if (!(*lambda >= 0.0f && *lambda <= 1.0f)) {
    return 0;
  }
  const float u = QVI_v3_dot(f.s, f.q) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) {
    return 0;
  }
  const float v = QVI_v3_dot(dir, f.r) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) {
    return 0;
  }
  qvi_store_uv(uv, u, v);
  return 1;
}

int QVI_v3_ray_tri_intersect(const float origin[3], const float dir[3], const float c0[3],
                             const float c1[3], const float c2[3], float *lambda, float uv[2])
{
  return QVI_v3_ray_tri_intersect_inline(origin, dir, c0, c1, c2, lambda, uv);
}

int QVI_v3_ray_tri_intersect_epsilon(const float origin[3], const float dir[3], const float c0[3],
                                     const float c1[3], const float c2[3], float *lambda,
                                     float uv[2], float eps)
{
  QviMtFrame f;
  QVI_mt_frame(&f, origin, dir, c0, c1, c2);
  if (f.det == 0.0f) {
    return 0;
  }
  const float inv = 1.0f / f.det;
  const float u = QVI_v3_dot(f.s, f.q) * inv;
  // eps is a margin in barycentric units, so its real width follows the triangle: 0.1 on an edge
  // 10 long accepts hits up to 1 unit outside it. lambda stays untouched when u or v fails.
  if (!(u >= -eps && u <= 1.0f + eps)) {
    return 0;
  }
  const float v = QVI_v3_dot(dir, f.r) * inv;
  if (!(v >= -eps && u + v <= 1.0f + eps)) {
    return 0;
  }
  *lambda = QVI_v3_dot(f.e2, f.r) * inv;
  if (!(*lambda >= 0.0f)) {
    return 0;
  }
  qvi_store_uv(uv, u, v);
  return 1;
}

int QVI_v3_ray_tri_intersect_threshold(const float origin[3], const float dir[3], const float c0[3],
                                       const float c1[3], const float c2[3], float *lambda,
                                       float uv[2], float threshold)
{
  QviMtFrame f;
  QVI_mt_frame(&f, origin, dir, c0, c1, c2);
  if (f.det > -1e-6f && f.det < 1e-6f) {
    return 0;
  }
  const float inv = 1.0f / f.det;
  *lambda = QVI_v3_dot(f.e2, f.r) * inv;
  if (!(*lambda >= 0.0f)) {
    return 0;
  }
  const float u = QVI_v3_dot(f.s, f.q) * inv;
  const float v = QVI_v3_dot(dir, f.r) * inv;

  /* Offset from the triangle in barycentric terms, measured along the two edges. Past the
   * hypotenuse the nearest point on it is (u - t, v - t), so the offset is t along both edges;
   * using that point itself as the offset would reject rays just outside the hypotenuse while
   * accepting ones the same distance outside the other edges. */
  float du = (u < 0.0f) ? u : (u > 1.0f) ? u - 1.0f : 0.0f;
  float dv = (v < 0.0f) ? v : (v > 1.0f) ? v - 1.0f : 0.0f;
  // This replaces the per-axis offsets above, which miss the hypotenuse: u = v = 0.6 is outside
  // the triangle although neither value exceeds 1, and gives t = 0.1.
  if (u > 0.0f && v > 0.0f && u + v > 1.0f) {
    const float t = (u + v - 1.0f) / 2.0f;
    du = t;
    dv = t;
  }
  float eu[3], ev[3];
  QVI_v3_scale(eu, f.e1, du);
  QVI_v3_scale(ev, f.e2, dv);
  // threshold is a length, unlike eps above. With perpendicular edges of length 10 and u = v = 0.6
  // the sum is 1 + 1 = 2, so 1.5 accepts (2.25) and 1 rejects. The cross term is left out, so for
  // other angles at c0 the offset is approximate. Accepted rays keep their unclamped u and v.
  if (!(QVI_v3_len_sq(eu) + QVI_v3_len_sq(ev) <= threshold * threshold)) {
    return 0;
  }
  qvi_store_uv(uv, u, v);
  return 1;
}

int QVI_v3_axial_segment_tri_intersect(int axis, const float l1[3], const float l2[3],
                                       const float c0[3], const float c1[3], const float c2[3],
                                       float *lambda)
{
  if (axis < 0 || axis > 2) {
    return 0;
  }
  // i and k are the two axes across the segment, in cyclic order. The segment is taken to run
  // along axis, so only l2[axis] is read from its second end.
  const int i = (axis + 1) % 3;
  const int k = (axis + 2) % 3;
  float e1[3], e2[3], s[3];
  QVI_v3_sub(e1, c1, c0);
  QVI_v3_sub(e2, c2, c0);
  QVI_v3_sub(s, c0, l1);

  // Solves s + u * e1 + v * e2 = 0 on axes i and k. For axis 2, corners (0,0,5), (4,0,5), (0,4,5)
  // and the segment from (1,1,0) to (1,1,10), f = -16, v = 0.25, u = 0.25 and lambda = 5 / 10 =
  // 0.5.
  const float f = e1[k] * e2[i] - e2[k] * e1[i];
  if (f > -1e-6f && f < 1e-6f) {
    return 0;
  }
  const float v = (e1[i] * s[k] - e1[k] * s[i]) / f;
  if (!(v >= 0.0f && v <= 1.0f)) {
    return 0;
  }
  float u;
  // u comes from whichever equation has a usable e1 component, since dividing by a near-zero one
  // would blow up the result.
  if (std::fabs(e1[i]) < 1e-6f) {
    if (std::fabs(e1[k]) < 1e-6f) {
      return 0;
    }
    u = (-s[k] - v * e2[k]) / e1[k];
  } else {
    u = (-s[i] - v * e2[i]) / e1[i];
  }
  if (!(u >= 0.0f && u + v <= 1.0f)) {
    return 0;
  }
  *lambda = (u * e1[axis] + s[axis] + v * e2[axis]) / (l2[axis] - l1[axis]);
  // If both ends share the same coordinate on axis, the division gives infinity or NaN, and this
  // range test turns that into 0.
  return (*lambda >= 0.0f && *lambda <= 1.0f) ? 1 : 0;
}

// Finds the smallest root strictly between 0 and max and leaves root alone when there is none. x *
// x - 5x + 6 gives 2 for max = 10 but nothing for max = 2. With a = 0 the quotients are infinite
// or NaN, so for a finite max the result is 0.
int QVI_lowest_root(float *root, float a, float b, float c, float max)
{
  const float det = b * b - 4.0f * a * c;
  if (det < 0.0f) {
    return 0;
  }
  const float sq = std::sqrt(det);
  float r1 = (-b - sq) / (2.0f * a);
  float r2 = (-b + sq) / (2.0f * a);
  // A negative a reverses the order: -1, 5, -6 yields 3 before 2. The edge quadratics of the
  // sphere sweep have such an a, so the swap is needed to get the earliest contact.
  if (r1 > r2) {
    std::swap(r1, r2);
  }
  if (r1 > 0.0f && r1 < max) {
    *root = r1;
    return 1;
  }
  if (r2 > 0.0f && r2 < max) {
    *root = r2;
    return 1;
  }
  return 0;
}

/* Moving sphere against a triangle, after Fauerby, "Improved Collision detection and Response",
 * 2003: first the face plane (the contact point is where the sphere first touches the plane),
 * then, when that point lies outside the face, the corners and the edges, each solving for the
 * earliest time the sphere's surface reaches it. */
int QVI_v3_sweep_sphere_tri(const float p1[3], const float p2[3], float radius, const float c0[3],
                            const float c1[3], const float c2[3], float *lambda, float hit[3])
{
  // vel covers the whole move, so times run from 0 at p1 to 1 at p2. The two early returns leave
  // lambda and hit untouched; a later miss leaves lambda at 1, so callers must go by the return
  // value.
  float e1[3], e2[3], vel[3], n[3];
  QVI_v3_sub(e1, c1, c0);
  QVI_v3_sub(e2, c2, c0);
  QVI_v3_sub(vel, p2, p1);
  QVI_v3_cross(n, e1, e2);
  QVI_v3_normalize(n);
  // Turning the normal against the motion makes d positive on the side the sphere comes from, and
  // puts the first contact at the centre minus radius * n.
  if (QVI_v3_dot(n, vel) > 0.0f) {
    QVI_v3_negate(n, n);
  }
  const float d = QVI_v3_dot(p1, n) - QVI_v3_dot(c0, n);
  const float nv = QVI_v3_dot(n, vel);

  if (std::fabs(nv) < 1e-6f) {
    // Moving parallel to the plane, the sphere either never reaches it or cuts it all the way; in
    // the second case only corners and edges can give a first contact.
    if (radius <= std::fabs(d)) {
      return 0;
    }
  } else {
    // Times at which the centre is one radius before and one radius past the plane. With d = 5,
    // radius = 1 and nv = -8 they are 0.5 and 0.75.
    float t0 = (radius - d) / nv;
    float t1 = (-radius - d) / nv;
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    if (t0 > 1.0f || t1 < 0.0f) {
      return 0;
    }
    // A negative t0 means the sphere already cuts the plane at p1, so contact is taken at the
    // start of the move.
    t0 = std::fmin(std::fmax(t0, 0.0f), 1.0f);

    float q[3], rel[3];
    QVI_v3_madd(q, p1, vel, t0);
    QVI_v3_madd(q, q, n, -radius);
    QVI_v3_sub(rel, q, c0);
    const float k11 = QVI_v3_dot(e1, e1);
    const float k12 = QVI_v3_dot(e1, e2);
    const float k22 = QVI_v3_dot(e2, e2);
    const float m1 = QVI_v3_dot(rel, e1);
    const float m2 = QVI_v3_dot(rel, e2);
    // x and y are q's barycentric coordinates times k11 * k22 - k12 * k12. That factor is not
    // negative, so the signs decide inside or outside without a division.
    const float x = m1 * k22 - m2 * k12;
    const float y = m2 * k11 - m1 * k12;
    const float z = x + y - (k11 * k22 - k12 * k12);
    if (z <= 0.0f && x >= 0.0f && y >= 0.0f) {
      *lambda = t0;
      QVI_v3_copy(hit, q);
      return 1;
    }
  }

  *lambda = 1.0f;
  int found = 0;
  const float vel_sq = QVI_v3_dot(vel, vel);
  const float r_sq = radius * radius;

  const float *corners[3] = {c0, c1, c2};
  for (const float *corner : corners) {
    float w[3];
    QVI_v3_sub(w, p1, corner);
    // lambda is both the limit and the output: its old value is passed by copy, so a corner counts
    // only when it is reached earlier than everything found so far.
    if (QVI_lowest_root(lambda, vel_sq, 2.0f * QVI_v3_dot(vel, w), QVI_v3_dot(w, w) - r_sq,
                        *lambda)) {
      QVI_v3_copy(hit, corner);
      found = 1;
    }
  }

  const float *edge_start[3] = {c0, c0, c1};
  const float *edge_end[3] = {c1, c2, c2};
  for (int i = 0; i < 3; i++) {
    float e[3], g[3];
    QVI_v3_sub(e, edge_end[i], edge_start[i]);
    QVI_v3_sub(g, edge_start[i], p1);
    const float E2 = QVI_v3_dot(e, e);
    const float Ev = QVI_v3_dot(e, vel);
    const float Eg = QVI_v3_dot(e, g);
    // Coefficients for the sphere touching the infinite line through the edge, scaled by E2.
    // Motion along the edge makes a zero and yields no root; the corner tests above cover contact
    // at its ends. A zero-length edge makes all three zero and is skipped before the division by
    // E2.
    const float a = -E2 * vel_sq + Ev * Ev;
    const float b = 2.0f * (E2 * QVI_v3_dot(vel, g) - Ev * Eg);
    const float c = E2 * (r_sq - QVI_v3_dot(g, g)) + Eg * Eg;
    float root;
    if (!QVI_lowest_root(&root, a, b, c, *lambda)) {
      continue;
    }
    // f places the contact along the edge. The root goes to a local first because it may belong to
    // a point beyond the edge's ends, which must not shorten lambda.
    const float f = (Ev * root - Eg) / E2;
    if (f >= 0.0f && f <= 1.0f) {
      *lambda = root;
      QVI_v3_madd(hit, edge_start[i], e, f);
      found = 1;
    }
  }
  return found;
}

int QVI_v3_aabb_overlap(const float min1[3], const float max1[3], const float min2[3],
                        const float max2[3])
{
  for (int i = 0; i < 3; i++) {
    // Strict comparisons: boxes that merely share a face do not overlap, and neither do two
    // identical boxes that are flat on some axis.
    if (!(min1[i] < max2[i] && min2[i] < max1[i])) {
      return 0;
    }
  }
  return 1;
}

int QVI_v3_point_in_slice(const float p[3], const float v[3], const float m1[3], const float m2[3])
{
  float q[3], rq[3], rp[3];
  QVI_v3_line_closest_point(q, v, m1, m2);
  QVI_v3_sub(rq, q, v);
  QVI_v3_sub(rp, p, v);
  // h is 0 at v and 1 at the line m1-m2, measured square to that line: with v at the origin, the
  // line at y = 4 and p at y = 1 it is 4 / 16 = 0.25. If v lies on the line, 0 / 0 gives NaN and
  // the result is 0.
  const float h = QVI_v3_dot(rq, rp) / QVI_v3_dot(rq, rq);
  return (h >= 0.0f && h <= 1.0f) ? 1 : 0;
}

int QVI_v3_point_in_tri_prism(const float p[3], const float c0[3], const float c1[3],
                              const float c2[3])
{
  // Each slice bounds p between one corner and its opposite edge, and together they leave exactly
  // the triangle's outline. Height above the face has no effect, so the prism is unbounded both
  // ways along the normal.
  return QVI_v3_point_in_slice(p, c0, c1, c2) && QVI_v3_point_in_slice(p, c1, c2, c0) &&
                 QVI_v3_point_in_slice(p, c2, c0, c1)
             ? 1
             : 0;
}

// Clips in place, keeping the side where dot(plane, x) + plane[3] >= 0. A return of 0 means
// nothing is left, and both ends have been zeroed, so a caller needing the original segment must
// copy it first.
int QVI_v3_clip_segment_plane(float l1[3], float l2[3], const float plane[4])
{
  float dp[3], pc[3];
  QVI_v3_sub(dp, l2, l1);
  const float div = QVI_v3_dot(plane, dp);
  if (div == 0.0f) {
    /* Parallel to the plane: wholly on one side, kept or clipped as a whole. */
    if (QVI_v3_dot(plane, l1) + plane[3] >= 0.0f) {
      return 1;
    }
    QVI_v3_zero(l1);
    QVI_v3_zero(l2);
    return 0;
  }
  const float t = -(QVI_v3_dot(plane, l1) + plane[3]) / div;
  QVI_v3_madd(pc, l1, dp, t);
  // The segment runs into the kept side, so l1 is the end that moves. Plane (1,0,0,-2) with x from
  // 0 to 4 gives t = 2 / 4 = 0.5 and l1 at x = 2. Merely touching the plane with l2 (t = 1) counts
  // as clipped away.
  if (div > 0.0f) {
    if (t >= 1.0f) {
      QVI_v3_zero(l1);
      QVI_v3_zero(l2);
      return 0;
    }
    if (t > 0.0f) {
      QVI_v3_copy(l1, pc);
    }
    return 1;
  }
  // Here the segment leaves the kept side, so l2 moves, and touching the plane only with l1 leaves
  // nothing.
  if (t <= 0.0f) {
    QVI_v3_zero(l1);
    QVI_v3_zero(l2);
    return 0;
  }
  if (t < 1.0f) {
    QVI_v3_copy(l2, pc);
  }
  return 1;
}

/* Slab method (Kay and Kajiya 1986) from distance 0. */
float QVI_ray_box_entry(const float box[6], const float start[3], const float target[3],
                        float r_point[3])
{
  // target gives only the direction, so a box beyond it is still hit. The result is a distance in
  // the units of the coordinates, with FLT_MAX for a miss.
  float dir[3] = {target[0] - start[0], target[1] - start[1], target[2] - start[2]};
  const float len2 = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
  if (len2 > 1e-35f) {
    const float inv = 1.0f / std::sqrt(len2);
    dir[0] *= inv;
    dir[1] *= inv;
    dir[2] *= inv;
  }
  else {
    // With no usable direction each axis falls into the containment test below: the result is 0 if
    // start is in the box and FLT_MAX otherwise.
    dir[0] = dir[1] = dir[2] = 0.0f;
  }
  // Starting tnear at 0 discards boxes behind start. For a box from 2 to 4 on x and start at 0,
  // looking along +x gives 2, while looking along -x gives tfar = -2 and a miss.
  float tnear = 0.0f, tfar = FLT_MAX;
  for (int a = 0; a < 3; a++) {
    const float lo = box[2 * a], hi = box[2 * a + 1];
    // Parallel to this pair of faces, start must already lie between them, bounds included;
    // dividing by zero could give NaN on a face.
    if (dir[a] == 0.0f) {
      if (start[a] < lo || start[a] > hi) {
        return FLT_MAX;
      }
      continue;
    }
    float t0 = (lo - start[a]) / dir[a], t1 = (hi - start[a]) / dir[a];
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    tnear = t0 > tnear ? t0 : tnear;
    tfar = t1 < tfar ? t1 : tfar;
    if (tnear > tfar) {
      return FLT_MAX;
    }
  }
  // A start inside or on the box returns 0 and leaves r_point unwritten, as it does for a miss.
  if (tnear > 0.0f) {
    for (int a = 0; a < 3; a++) {
      r_point[a] = start[a] + tnear * dir[a];
    }
  }
  return tnear;
}
