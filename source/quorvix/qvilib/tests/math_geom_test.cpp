/*
 * Checks the geometry routines of the QVI math library, mostly against tables of small cases
 * worked by hand. A test declares a local row type, fills a table with inputs and expected
 * outputs, and loops over it under SCOPED_TRACE so that a failure names its row. Many outputs are
 * preset to -99, a value no correct result has, so one comparison checks both a written result and
 * an output that must stay untouched. One ray test has no table: it fires a grid of rays and
 * requires two routines to agree exactly. The tests share only constants, so they can run in any
 * order.
 */
#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

using qvi_test::expect_v3_near;
using qvi_test::V3;

// Sentinel for output points. No real coordinate in the tables comes near -99, so a row that
// expects kUnset asserts that the function returned without writing that point.
const V3 kUnset = {-99.0f, -99.0f, -99.0f};

} // namespace

/* ---- Measures ---- */

TEST(GeomMeasures, TriangleAndQuad)
{
  struct Row {
    const char *name;
    V3 c0, c1, c2, c3;
    // Picks the quad or the triangle pair of functions. c3 is read only when this is true, which
    // is why the triangle rows leave it as {}.
    bool quad;
    V3 normal;
    // Twice the area in both forms: the 2 x 3 rectangle has length 12 and area 6, the triangle
    // with legs 2 and 3 has length 6 and area 3. A degenerate shape gives 0.
    float normal_len; /* the returned cross-product length */
    float area;
  };
  /* Hand-worked: unit right triangle (area 0.5, |cross| 1), unit square, a scaled triangle. */
  const Row rows[] = {
      {"ccw unit triangle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, false, {0, 0, 1}, 1.0f, 0.5f},
      {"cw unit triangle", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {}, false, {0, 0, -1}, 1.0f, 0.5f},
      {"triangle in xz", {0, 0, 0}, {0, 0, 2}, {3, 0, 0}, {}, false, {0, 1, 0}, 6.0f, 3.0f},
      {"collinear is degenerate", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {}, false, {0, 0, 0}, 0, 0},
      {"tiny triangle below guard",
       {0, 0, 0},
       {1e-18f, 0, 0},
       {0, 1e-18f, 0},
       {},
       false,
       {0, 0, 0},
       0,
       0},
      {"unit square", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, true, {0, 0, 1}, 2.0f, 1.0f},
      {"2 x 3 rectangle in yz",
       {0, 0, 0},
       {0, 2, 0},
       {0, 2, 3},
       {0, 0, 3},
       true,
       {1, 0, 0},
       12,
       6.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts at 9 and not at 0, so the degenerate rows prove that the function writes a zero
    // normal and does not just leave the buffer alone.
    float n[3] = {9, 9, 9};
    float len, area;
    if (row.quad) {
      len = QVI_v3_quad_normal(n, row.c0.p(), row.c1.p(), row.c2.p(), row.c3.p());
      area = QVI_v3_quad_area(row.c0.p(), row.c1.p(), row.c2.p(), row.c3.p());
    } else {
      len = QVI_v3_tri_normal(n, row.c0.p(), row.c1.p(), row.c2.p());
      area = QVI_v3_tri_area(row.c0.p(), row.c1.p(), row.c2.p());
    }
    // This is the check that matters for the tiny triangle. Its cross product is about 1e-36,
    // which the tolerances on length and area below cannot tell from 0, whereas a normalised
    // result would have length 1 and fail here.
    expect_v3_near(n, row.normal, 1e-6f);
    EXPECT_NEAR(len, row.normal_len, 1e-5f);
    EXPECT_NEAR(area, row.area, 1e-5f);
  }
}

TEST(GeomMeasures, CentroidsUseTheRoundedThird)
{
  // Three equal corners make each coordinate sum 9. The rounded constant then misses 3 by 0.00003,
  // thirty times the tolerance used below, so a switch to an exact third would fail.
  const V3 p = {3, 3, 3};
  float out[3];
  QVI_v3_centroid_tri(out, p.p(), p.p(), p.p());
  /* 9 * 0.33333 = 2.99997, not 3: callers rely on the float constant. */
  expect_v3_near(out, {2.99997f, 2.99997f, 2.99997f}, 1e-6f);
  // The coordinate sums are 4, 8 and 8, and a quarter of them is 1, 2 and 2. These values are
  // exact in binary, so the quad form is held to a tolerance of 0, unlike the triangle form.
  const V3 a = {0, 0, 0}, b = {2, 0, 0}, c = {2, 4, 0}, d = {0, 4, 8};
  QVI_v3_centroid_quad(out, a.p(), b.p(), c.p(), d.p());
  expect_v3_near(out, {1, 2, 2}, 0.0f);
}

TEST(GeomMeasures, TwoDimensionalAreaSign)
{
  struct Row {
    const char *name;
    float c0[2], c1[2], c2[2];
    // Positive for counter-clockwise corners and negative for clockwise ones. The 4 x 3 row has
    // its right angle at (5, 1), giving 0.5 * 4 * 3 = 6.
    float signed_area;
  };
  const Row rows[] = {
      {"ccw", {0, 0}, {1, 0}, {0, 1}, 0.5f},
      {"cw", {0, 0}, {0, 1}, {1, 0}, -0.5f},
      {"ccw 4 x 3", {1, 1}, {5, 1}, {5, 4}, 6.0f},
      {"collinear", {0, 0}, {1, 1}, {2, 2}, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(QVI_v2_tri_area_signed(row.c0, row.c1, row.c2), row.signed_area);
    // The unsigned form must equal the magnitude of the signed one, so one expected value serves
    // both calls.
    EXPECT_FLOAT_EQ(QVI_v2_tri_area(row.c0, row.c1, row.c2), std::fabs(row.signed_area));
  }
}

/* ---- Distances and closest points ---- */

TEST(GeomDistance, PointToLineAndSegment2D)
{
  struct Row {
    const char *name;
    float p[2], l1[2], l2[2];
    // The line form treats l1 and l2 as two points on an endless line, while the segment form
    // stops at the ends. For p = (5, 4) and l2 = (2, 0) the line is 4 away, but the nearest
    // segment point is l2 itself, at sqrt(9 + 16) = 5. With l1 equal to l2 the line form returns 0
    // and the segment form returns the distance to that point.
    float to_line, to_segment;
  };
  const Row rows[] = {
      {"above the middle", {1, 2}, {0, 0}, {2, 0}, 2, 2},
      {"beyond l2", {5, 4}, {0, 0}, {2, 0}, 4, 5},
      {"before l1", {-3, 4}, {0, 0}, {2, 0}, 4, 5},
      {"on the line", {1, 1}, {0, 0}, {3, 3}, 0, 0},
      {"diagonal line", {0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0f), std::sqrt(2.0f)},
      {"zero-length line", {3, 4}, {0, 0}, {0, 0}, 0, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(QVI_v2_dist_point_line(row.p, row.l1, row.l2), row.to_line, 1e-6f);
    EXPECT_NEAR(QVI_v2_dist_point_segment(row.p, row.l1, row.l2), row.to_segment, 1e-6f);
  }
}

TEST(GeomDistance, ClosestPoint3D)
{
  struct Row {
    const char *name;
    V3 p, l1, l2;
    // Position of the foot point as a fraction of l1 to l2, not clamped by the line form. For p =
    // (1, 1, 0) it is 1 * 4 / 16 = 0.25; for p.x = -2 it is -0.5, where the segment form falls
    // back to l1.
    float lambda;
    V3 on_line, on_segment;
  };
  const Row rows[] = {
      {"inside", {1, 1, 0}, {0, 0, 0}, {4, 0, 0}, 0.25f, {1, 0, 0}, {1, 0, 0}},
      {"before start", {-2, 3, 0}, {0, 0, 0}, {4, 0, 0}, -0.5f, {-2, 0, 0}, {0, 0, 0}},
      {"past end", {6, 0, 5}, {0, 0, 0}, {4, 0, 0}, 1.5f, {6, 0, 0}, {4, 0, 0}},
      {"exactly at end", {4, 1, 1}, {0, 0, 0}, {4, 0, 0}, 1.0f, {4, 0, 0}, {4, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float out[3];
    EXPECT_NEAR(QVI_v3_line_closest_point(out, row.p.p(), row.l1.p(), row.l2.p()), row.lambda,
                1e-6f);
    expect_v3_near(out, row.on_line, 1e-6f);
    // out is reused, so the line result has to be checked before this call replaces it.
    QVI_v3_segment_closest_point(out, row.p.p(), row.l1.p(), row.l2.p());
    expect_v3_near(out, row.on_segment, 1e-6f);
  }
}

// With both ends equal the squared length is 0, and dividing by it would give no usable fraction.
// The result must be that end exactly, so a NaN or the slightest drift fails the zero tolerance.
TEST(GeomDistance, PointSegmentGivesItsPoint)
{
  const V3 p = {1, 2, 3}, l = {4, 5, 6};
  float out[3];
  QVI_v3_segment_closest_point(out, p.p(), l.p(), l.p());
  expect_v3_near(out, l, 0.0f);
}

TEST(GeomLines, ClosestPoints)
{
  struct Row {
    const char *name;
    V3 l1, l2, k1, k2;
    // 0 means there is no single closest pair (parallel or zero-length input) and both points stay
    // unwritten. 1 means the lines meet and i1 equals i2. 2 means they pass each other, with i1 on
    // the l line and i2 on the k line. The lines are endless: y = x and x + y = 5 meet at (2.5,
    // 2.5), outside both given pairs of points.
    int expected;
    V3 i1, i2;
  };
  const Row rows[] = {
      {"x axis and a y-parallel line at z = 1",
       {0, 0, 0},
       {1, 0, 0},
       {3, -1, 1},
       {3, 1, 1},
       2,
       {3, 0, 0},
       {3, 0, 1}},
      {"crossing lines meet", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1, {1, 0, 0}, {1, 0, 0}},
      {"meeting beyond the segments",
       {0, 0, 0},
       {1, 1, 0},
       {5, 0, 0},
       {6, -1, 0},
       1,
       {2.5f, 2.5f, 0},
       {2.5f, 2.5f, 0}},
      {"exactly parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 1, 0}, 0, kUnset, kUnset},
      /* The normalised dot of these rounds to 0.99999994, yet the cross product is exactly 0. */
      {"parallel short of an exact dot",
       {0, 0, 0},
       {1, 1, 1},
       {0, 1, 0},
       {2, 3, 2},
       0,
       kUnset,
       kUnset},
      {"zero-length line", {1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {2, 3, 2}, 0, kUnset, kUnset},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Reset for each row. Otherwise the points of an earlier hit would still be here when a
    // parallel row checks that nothing was written.
    V3 i1 = kUnset, i2 = kUnset;
    EXPECT_EQ(
        QVI_v3_lines_closest_points(row.l1.p(), row.l2.p(), row.k1.p(), row.k2.p(), i1.p(), i2.p()),
        row.expected);
    expect_v3_near(i1.p(), row.i1, 1e-5f);
    expect_v3_near(i2.p(), row.i2, 1e-5f);
  }
}

TEST(GeomLines, IntersectStrict)
{
  struct Row {
    const char *name;
    V3 l1, l2, k1, k2;
    // 1 only for an accepted crossing; on 0 both out and lambda keep their old values. Unlike the
    // closest-point routine, this one also rejects lines that meet outside the segments: in the
    // row that meets beyond the second segment, the lines meet at (0, 0, 0), one full length
    // before k1.
    int expected;
    V3 out;
    // Fraction of the way from l1 to l2. The oblique row meets at x = 2 on a segment of length 4,
    // so it is 0.5.
    float lambda;
  };
  const Row rows[] = {
      {"oblique crossing", {0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {3, 1, 0}, 1, {2, 0, 0}, 0.5f},
      {"crossing in a tilted plane",
       {0, 0, 0},
       {2, 2, 2},
       {0, 2, 2},
       {2, 0, 0},
       1,
       {1, 1, 1},
       0.5f},
      /* Perpendicular segments are rejected along with parallel and zero-length ones. */
      {"perpendicular crossing", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0, kUnset, -99},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, kUnset, -99},
      {"skew", {0, 0, 0}, {4, 0, 0}, {1, -1, 1}, {3, 1, 1}, 0, kUnset, -99},
      {"meet beyond the second segment",
       {0, 0, 0},
       {4, 0, 0},
       {1, 1, 0},
       {2, 2, 0},
       0,
       kUnset,
       -99},
      {"parallel short of an exact dot",
       {0, 0, 0},
       {1, 1, 1},
       {0, 1, 0},
       {2, 3, 2},
       0,
       kUnset,
       -99},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    V3 out = kUnset;
    float lambda = -99;
    EXPECT_EQ(QVI_v3_lines_intersect_strict(row.l1.p(), row.l2.p(), row.k1.p(), row.k2.p(), out.p(),
                                            &lambda),
              row.expected);
    expect_v3_near(out.p(), row.out, 1e-5f);
    EXPECT_NEAR(lambda, row.lambda, 1e-6f);
    // lambda is optional, and leaving it out must not change the return code. This call comes
    // after the checks because it is handed out again.
    EXPECT_EQ(QVI_v3_lines_intersect_strict(row.l1.p(), row.l2.p(), row.k1.p(), row.k2.p(), out.p(),
                                            nullptr),
              row.expected);
  }
}

/* ---- 2-D tests ---- */

TEST(GeomSegments2D, ResultCodes)
{
  struct Row {
    const char *name;
    float a1[2], a2[2], b1[2], b2[2];
    // Parallel takes precedence over contact: the collinear row overlaps from x = 1 to x = 2 and
    // still gives QVI_ISECT_PARALLEL, so a caller that needs to know about overlap must test for
    // it separately. A single shared point at an end of either segment is a touch, not a cross.
    int expected;
  };
  const Row rows[] = {
      {"proper crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, QVI_ISECT_CROSS},
      {"shared end point", {0, 0}, {2, 0}, {2, 0}, {3, 1}, QVI_ISECT_TOUCH},
      {"end on the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 3}, QVI_ISECT_TOUCH},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, QVI_ISECT_PARALLEL},
      {"collinear counts as parallel", {0, 0}, {2, 0}, {1, 0}, {3, 0}, QVI_ISECT_PARALLEL},
      {"lines cross beyond a", {0, 0}, {2, 0}, {3, -1}, {3, 1}, QVI_ISECT_NONE},
      {"lines cross beyond b", {0, 0}, {2, 0}, {1, 1}, {1, 2}, QVI_ISECT_NONE},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_v2_segments_intersect(row.a1, row.a2, row.b1, row.b2), row.expected);
    // The same rows feed the integer form. Keep the table to whole numbers within the range of
    // short, or the casts will truncate and the two forms will judge different segments.
    const short s[4][2] = {{short(row.a1[0]), short(row.a1[1])},
                           {short(row.a2[0]), short(row.a2[1])},
                           {short(row.b1[0]), short(row.b1[1])},
                           {short(row.b2[0]), short(row.b2[1])}};
    EXPECT_EQ(QVI_v2s_segments_intersect(s[0], s[1], s[2], s[3]), row.expected);
  }
}

TEST(GeomSegments2D, IntegerFormSpansTheFullShortRange)
{
  /* The diagonals of the whole 16-bit plane: the products reach 2^32 and must not overflow. */
  const short a1[2] = {-32768, -32768}, a2[2] = {32767, 32767};
  // The two diagonals meet at (-0.5, -0.5), strictly inside both, so the answer is a cross and not
  // a touch.
  const short b1[2] = {-32768, 32767}, b2[2] = {32767, -32768};
  EXPECT_EQ(QVI_v2s_segments_intersect(a1, a2, b1, b2), QVI_ISECT_CROSS);
  // The top edge of the plane shares only the corner (32767, 32767) with the first diagonal, so
  // the extreme values must also yield an exact touch.
  const short c1[2] = {-32768, 32767}, c2[2] = {32767, 32767};
  EXPECT_EQ(QVI_v2s_segments_intersect(a1, a2, c1, c2), QVI_ISECT_TOUCH);
}

TEST(GeomContainment2D, TriangleAndQuad)
{
  struct Row {
    const char *name;
    float p[2];
    // 1 means inside a counter-clockwise shape, -1 inside a clockwise one and 0 outside. The
    // border counts only for counter-clockwise corners: (2, 0) on an edge gives 1 one way round
    // and 0 the other, so a caller that needs the border must mind the winding.
    int in_ccw_tri, in_cw_tri, in_ccw_quad, in_cw_quad;
  };
  /* Triangle (0,0), (4,0), (0,4) and square (0,0), (4,0), (4,4), (0,4), in both windings. */
  const Row rows[] = {
      {"inside both", {1, 1}, 1, -1, 1, -1}, {"corner", {0, 0}, 1, 0, 1, 0},
      {"on an edge", {2, 0}, 1, 0, 1, 0},    {"inside the square only", {3, 3}, 0, 0, 1, -1},
      {"outside", {5, 1}, 0, 0, 0, 0},
  };
  const float t0[2] = {0, 0}, t1[2] = {4, 0}, t2[2] = {0, 4};
  const float q0[2] = {0, 0}, q1[2] = {4, 0}, q2[2] = {4, 4}, q3[2] = {0, 4};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_v2_point_in_tri(row.p, t0, t1, t2), row.in_ccw_tri);
    // Swapping the last two corners reverses the winding and keeps the same triangle.
    EXPECT_EQ(QVI_v2_point_in_tri(row.p, t0, t2, t1), row.in_cw_tri);
    EXPECT_EQ(QVI_v2_point_in_quad(row.p, q0, q1, q2, q3), row.in_ccw_quad);
    // Swapping q1 and q3 reverses the winding while neighbours stay neighbours; other swaps could
    // make the outline cross itself.
    EXPECT_EQ(QVI_v2_point_in_quad(row.p, q0, q3, q2, q1), row.in_cw_quad);
  }
}

TEST(GeomContainment2D, CornerTriangle)
{
  struct Row {
    const char *name;
    int x1, y1, x2, y2, px, py;
    // Same sign convention as the other containment tests. In the second row y2 is below y1, which
    // flips the winding, so the point (1, 2) inside it gives 1 and not -1. In the last row 3 + 3
    // exceeds 4, past the slanted side.
    int expected;
  };
  /* (x1, y1), (x1, y2), (x2, y1): with x2 > x1 and y2 > y1 that winding is clockwise. */
  const Row rows[] = {
      {"inside clockwise", 0, 0, 4, 4, 1, 1, -1},
      {"inside counter-clockwise", 0, 4, 4, 0, 1, 2, 1},
      {"outside", 0, 0, 4, 4, 3, 3, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_v2i_point_in_corner_tri(row.x1, row.y1, row.x2, row.y2, row.px, row.py),
              row.expected);
  }
}

/* ---- 3-D tests against the triangle (0,0,0), (1,0,0), (0,1,0) ---- */

namespace
{
// With these corners the u of a hit is its x and v is its y, and the face is x >= 0, y >= 0, x + y
// <= 1. Expected uv values can thus be read straight off a vertical ray's origin.
const V3 kC0 = {0, 0, 0}, kC1 = {1, 0, 0}, kC2 = {0, 1, 0};
// Selects the routine under test, and with it the meaning of dir_or_end and whether tolerance is
// used.
enum class RayKind { Segment, Ray, Epsilon, Threshold };
} // namespace

TEST(GeomRayTriangle, Variants)
{
  struct Row {
    const char *name;
    RayKind kind;
    // dir_or_end is the far end point for Segment and a direction for the other kinds. The
    // direction need not have unit length, as lambda counts in multiples of it: from z = -3 with
    // direction (0, 0, 2) the face is reached at 1.5.
    V3 origin, dir_or_end;
    float tolerance; /* eps or threshold */
    int expected;
    // A miss may write it too, so only the return value tells a hit. A segment from z = 2 to z = 1
    // would meet the plane at twice its length: the call returns 0 but leaves 2.0 behind.
    float lambda; /* expected lambda when it is written, else -99 */
    float u, v;   /* expected uv on a hit, else -99 */
  };
  // The -99 entries pin the order of the checks. When uv lies outside the face, the epsilon form
  // returns before writing lambda, while the segment, ray and threshold forms have already written
  // it. Reordering the checks in a routine would show up here even if its return codes stayed
  // right.
  const Row rows[] = {
      {"segment hits",
       RayKind::Segment,
       {0.25f, 0.5f, 1},
       {0.25f, 0.5f, -1},
       0,
       1,
       0.5f,
       0.25f,
       0.5f},
      {"segment ending short writes lambda",
       RayKind::Segment,
       {0.25f, 0.25f, 2},
       {0.25f, 0.25f, 1},
       0,
       0,
       2.0f,
       -99,
       -99},
      {"segment starting past the face",
       RayKind::Segment,
       {0.25f, 0.25f, -1},
       {0.25f, 0.25f, -2},
       0,
       0,
       -1.0f,
       -99,
       -99},
      {"segment parallel", RayKind::Segment, {0, 0, 1}, {1, 1, 1}, 0, 0, -99, -99, -99},
      {"segment outside the face",
       RayKind::Segment,
       {0.75f, 0.75f, 1},
       {0.75f, 0.75f, -1},
       0,
       0,
       0.5f,
       -99,
       -99},
      {"ray hits", RayKind::Ray, {0.1f, 0.2f, 3}, {0, 0, -1}, 0, 1, 3.0f, 0.1f, 0.2f},
      {"ray hits from below", RayKind::Ray, {0.1f, 0.2f, -3}, {0, 0, 2}, 0, 1, 1.5f, 0.1f, 0.2f},
      {"ray behind its origin", RayKind::Ray, {0.1f, 0.2f, 3}, {0, 0, 1}, 0, 0, -3.0f, -99, -99},
      {"ray through a corner", RayKind::Ray, {1, 0, 1}, {0, 0, -1}, 0, 1, 1.0f, 1.0f, 0.0f},
      {"ray misses past the hypotenuse",
       RayKind::Ray,
       {0.6f, 0.6f, 1},
       {0, 0, -1},
       0,
       0,
       1.0f,
       -99,
       -99},
      {"epsilon widens the edge",
       RayKind::Epsilon,
       {-0.05f, 0.5f, 1},
       {0, 0, -1},
       0.1f,
       1,
       1.0f,
       -0.05f,
       0.5f},
      {"epsilon too small",
       RayKind::Epsilon,
       {-0.05f, 0.5f, 1},
       {0, 0, -1},
       0.01f,
       0,
       -99,
       -99,
       -99},
      {"epsilon still needs lambda >= 0",
       RayKind::Epsilon,
       {0.2f, 0.2f, 1},
       {0, 0, 1},
       0.1f,
       0,
       -1.0f,
       -99,
       -99},
      {"threshold near the u = 0 edge",
       RayKind::Threshold,
       {-0.05f, 0.5f, 1},
       {0, 0, -1},
       0.1f,
       1,
       1.0f,
       -0.05f,
       0.5f},
      {"threshold too small",
       RayKind::Threshold,
       {-0.05f, 0.5f, 1},
       {0, 0, -1},
       0.01f,
       0,
       1.0f,
       -99,
       -99},
      /* Past the hypotenuse by 0.1 in u + v: 0.05 along each edge, squared and summed 0.005,
       * within a 0.1 threshold (0.01 squared), like the same miss past the u = 0 edge. */
      {"threshold just past the hypotenuse",
       RayKind::Threshold,
       {0.55f, 0.55f, 1},
       {0, 0, -1},
       0.1f,
       1,
       1.0f,
       0.55f,
       0.55f},
      {"threshold far past the hypotenuse",
       RayKind::Threshold,
       {0.8f, 0.8f, 1},
       {0, 0, -1},
       0.1f,
       0,
       1.0f,
       -99,
       -99},
      {"threshold inside",
       RayKind::Threshold,
       {0.3f, 0.3f, 1},
       {0, 0, -1},
       0.0f,
       1,
       1.0f,
       0.3f,
       0.3f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float lambda = -99;
    float uv[2] = {-99, -99};
    // No row expects -1, so a kind without a matching case below would fail the first check.
    int result = -1;
    switch (row.kind) {
    case RayKind::Segment:
      result = QVI_v3_segment_tri_intersect(row.origin.p(), row.dir_or_end.p(), kC0.p(), kC1.p(),
                                            kC2.p(), &lambda, uv);
      break;
    case RayKind::Ray:
      result = QVI_v3_ray_tri_intersect(row.origin.p(), row.dir_or_end.p(), kC0.p(), kC1.p(),
                                        kC2.p(), &lambda, uv);
      break;
    case RayKind::Epsilon:
      result = QVI_v3_ray_tri_intersect_epsilon(row.origin.p(), row.dir_or_end.p(), kC0.p(),
                                                kC1.p(), kC2.p(), &lambda, uv, row.tolerance);
      break;
    // The tolerance acts as a distance and is compared squared. For (0.8, 0.8) the excess in u + v
    // is 0.6, or 0.3 along each edge; squared and summed that is 0.18, far above 0.01, so the row
    // is a miss.
    case RayKind::Threshold:
      result = QVI_v3_ray_tri_intersect_threshold(row.origin.p(), row.dir_or_end.p(), kC0.p(),
                                                  kC1.p(), kC2.p(), &lambda, uv, row.tolerance);
      break;
    }
    EXPECT_EQ(result, row.expected);
    EXPECT_NEAR(lambda, row.lambda, 1e-5f);
    EXPECT_NEAR(uv[0], row.u, 1e-5f);
    EXPECT_NEAR(uv[1], row.v, 1e-5f);
  }
}

TEST(GeomRayTriangle, NullUvIsAccepted)
{
  // One origin serves both forms: end lies straight below it on the other side of the face. The
  // point (0.2, 0.2) is well inside, so an epsilon or threshold of 0 is enough for a hit.
  const V3 origin = {0.2f, 0.2f, 1}, dir = {0, 0, -1}, end = {0.2f, 0.2f, -1};
  float lambda;
  EXPECT_EQ(
      QVI_v3_ray_tri_intersect(origin.p(), dir.p(), kC0.p(), kC1.p(), kC2.p(), &lambda, nullptr),
      1);
  EXPECT_EQ(QVI_v3_segment_tri_intersect(origin.p(), end.p(), kC0.p(), kC1.p(), kC2.p(), &lambda,
                                         nullptr),
            1);
  EXPECT_EQ(QVI_v3_ray_tri_intersect_epsilon(origin.p(), dir.p(), kC0.p(), kC1.p(), kC2.p(),
                                             &lambda, nullptr, 0.0f),
            1);
  EXPECT_EQ(QVI_v3_ray_tri_intersect_threshold(origin.p(), dir.p(), kC0.p(), kC1.p(), kC2.p(),
                                               &lambda, nullptr, 0.0f),
            1);
}

/* The distance-bounded test takes the plain test's hits bit for bit, below the bound only: rays
 * aimed at the corners and edges (on a coarse grid, so many land exactly on u = 0, v = 0 and
 * u + v = 1), from both sides, grazing and behind. */
TEST(GeomRayTriangle, BoundedDistanceMatchesPlainTest)
{
  const V3 tris[][3] = {
      {kC0, kC1, kC2},
      {{0, 0, 0}, {1, 0, 0}, {0, 1e-9f, 0}}, /* degenerate: the determinant falls under 1e-8 */
      {{-1, 2, 0.5f}, {3, -1, 1}, {0.5f, 0.5f, -2}},
  };
  int hits = 0;
  for (const auto &t : tris) {
    for (int i = 0; i <= 8; i++) {
      for (int j = 0; j <= 8; j++) {
        // Origins above, below and in the plane z = 0, so the faces are met from both sides and
        // edge on.
        for (const float oz : {2.0f, -2.0f, 0.0f}) {
          // Steps of 0.25 from -0.25 to 1.75 are exact in binary. i = 1 gives exactly 0 and i = 5
          // exactly 1, which puts targets on the corners and edges of the unit triangle as well as
          // outside it.
          const V3 target = {-0.25f + 0.25f * i, -0.25f + 0.25f * j, 0.0f};
          const V3 origin = {0.1f, -0.2f, oz};
          V3 dir = {target.x - origin.x, target.y - origin.y, target.z - origin.z};
          // From z = 0 the direction would have no z part at all and run parallel to the flat
          // faces. The slope from -0.004 to 0.004 makes grazing rays instead, and i = 4 keeps the
          // truly parallel case.
          if (oz == 0.0f) {
            dir.z = 1e-3f * (i - 4);
          }
          float lambda = -1;
          const int hit = QVI_v3_ray_tri_intersect(origin.p(), dir.p(), t[0].p(), t[1].p(),
                                                   t[2].p(), &lambda, nullptr);
          SCOPED_TRACE(testing::Message() << "target " << i << "," << j << " z " << oz);
          // FLT_MAX plays two parts: as the bound it admits any ordinary distance, and as the
          // return value it means no hit.
          const float unbounded = QVI_v3_ray_tri_dist_below(origin.p(), dir.p(), t[0].p(),
                                                            t[1].p(), t[2].p(), FLT_MAX);
          if (hit) {
            hits++;
            // Exact equality is intended here. A tolerance would hide a difference in rounding
            // between the two routines.
            EXPECT_EQ(unbounded, lambda);
            // The bound is exclusive: a hit at exactly the bound counts as none.
            EXPECT_EQ(QVI_v3_ray_tri_dist_below(origin.p(), dir.p(), t[0].p(), t[1].p(),
                                                t[2].p(), lambda),
                      FLT_MAX);
            // The next float above lambda is the smallest bound that still lets the hit through.
            // Together with the previous check it pins the comparison to a single float step.
            EXPECT_EQ(QVI_v3_ray_tri_dist_below(origin.p(), dir.p(), t[0].p(), t[1].p(),
                                                t[2].p(), std::nextafter(lambda, FLT_MAX)),
                      lambda);
          }
          else {
            EXPECT_EQ(unbounded, FLT_MAX);
          }
        }
      }
    }
  }
  // If nearly all rays missed, the comparisons above would mostly be FLT_MAX against FLT_MAX and
  // prove little. This keeps later changes to the grid or the triangles from emptying the test.
  EXPECT_GT(hits, 20);
}

TEST(GeomRayTriangle, AxialSegment)
{
  struct Row {
    const char *name;
    // Index of the coordinate along which l1 and l2 differ, 0 to 2; the other two coordinates are
    // equal in the rows. Any other index must return 0 and leave lambda alone, as the last row
    // checks with 3.
    int axis;
    V3 l1, l2;
    V3 c0, c1, c2;
    int expected;
    // Fraction of the segment at which it meets the plane: from z = 1 to z = -3 that is 1 / 4 =
    // 0.25. A segment that passes through the face area but ends short still writes it, 3 / 2 =
    // 1.5, whereas one beside the face does not.
    float lambda;
  };
  const Row rows[] = {
      {"z segment through the face",
       2,
       {0.25f, 0.25f, 1},
       {0.25f, 0.25f, -3},
       kC0,
       kC1,
       kC2,
       1,
       0.25f},
      {"z segment ending short", 2, {0.25f, 0.25f, 3}, {0.25f, 0.25f, 1}, kC0, kC1, kC2, 0, 1.5f},
      {"z segment beside the face",
       2,
       {0.75f, 0.75f, 1},
       {0.75f, 0.75f, -1},
       kC0,
       kC1,
       kC2,
       0,
       -99},
      {"x segment through a tilted face",
       0,
       {-1, 0.2f, 0.2f},
       {3, 0.2f, 0.2f},
       {1, 0, 0},
       {1, 1, 0},
       {1, 0, 1},
       1,
       0.5f},
      {"face containing the axis",
       2,
       {0.25f, 0, 1},
       {0.25f, 0, -1},
       {0, 0, 0},
       {1, 0, 0},
       {0, 0, 1},
       0,
       -99},
      {"axis out of range", 3, {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, kC0, kC1, kC2, 0, -99},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float lambda = -99;
    EXPECT_EQ(QVI_v3_axial_segment_tri_intersect(row.axis, row.l1.p(), row.l2.p(), row.c0.p(),
                                                 row.c1.p(), row.c2.p(), &lambda),
              row.expected);
    EXPECT_NEAR(lambda, row.lambda, 1e-5f);
  }
}

TEST(GeomSweepSphere, LowestRoot)
{
  struct Row {
    const char *name;
    float a, b, c, max;
    int expected;
    float root;
  };
  // The last row has the same roots as the first, but dividing by a negative 2a swaps their order:
  // (-3 - 1) / -2 = 2 comes before (-3 + 1) / -2 = 1. The routine must sort them before it picks
  // the smaller.
  const Row rows[] = {
      {"both roots in range, the smaller wins", 1, -3, 2, 5, 1, 1.0f}, /* roots 1 and 2 */
      {"smaller root negative", 1, -1, -2, 5, 1, 2.0f},                /* roots -1 and 2 */
      {"roots beyond max", 1, -3, 2, 0.5f, 0, -99},
      {"max is exclusive", 1, -3, 2, 1.0f, 0, -99},
      {"no real roots", 1, 0, 1, 5, 0, -99},
      {"negative a orders the roots", -1, 3, -2, 5, 1, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float root = -99;
    EXPECT_EQ(QVI_lowest_root(&root, row.a, row.b, row.c, row.max), row.expected);
    EXPECT_NEAR(root, row.root, 1e-6f);
  }
}

TEST(GeomSweepSphere, FaceCornerAndEdgeContacts)
{
  struct Row {
    const char *name;
    V3 p1, p2;
    float radius;
    V3 c0, c1, c2;
    int expected;
    // Fraction of the path from p1 to p2 at first contact. In the corner row the centre goes from
    // x = -2 to -0.5 out of a 4-unit path, so 1.5 / 4 = 0.375. A miss can still change it: passing
    // beside the triangle leaves 1.0, so only the return value tells a contact.
    float lambda;
    V3 hit;
  };
  // Wide enough that a sphere of radius 1 falling on the origin stays clear of the edges and
  // corners, which leaves the face contact as the only candidate.
  const V3 big0 = {-10, -10, 0}, big1 = {10, -10, 0}, big2 = {0, 10, 0};
  /* Hand-worked: the face contact comes when the centre is one radius above z = 0 (z = 1 of the
   * 10-unit path from z = 5 is 0.4); the corner contact of a sphere sliding in the plane comes
   * when its centre is one radius from the corner; the edge contact when it is one radius from
   * the edge. */
  const Row rows[] = {
      {"falls onto a large face", {0, 0, 5}, {0, 0, -5}, 1, big0, big1, big2, 1, 0.4f, {0, 0, 0}},
      {"falls onto a face wound the other way",
       {0, 0, 5},
       {0, 0, -5},
       1,
       big0,
       big2,
       big1,
       1,
       0.4f,
       {0, 0, 0}},
      {"slides into a corner", {-2, 0, 0}, {2, 0, 0}, 0.5f, kC0, kC2, kC1, 1, 0.375f, {0, 0, 0}},
      {"slides onto an edge",
       {0.5f, -2, 0},
       {0.5f, 2, 0},
       0.5f,
       kC0,
       kC1,
       kC2,
       1,
       0.375f,
       {0.5f, 0, 0}},
      {"moves away", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 5}, 1, kC0, kC1, kC2, 0, -99, kUnset},
      {"parallel above the reach", {0, 0, 2}, {1, 1, 2}, 1, kC0, kC1, kC2, 0, -99, kUnset},
      {"stops short", {0.25f, 0.25f, 5}, {0.25f, 0.25f, 2}, 1, kC0, kC1, kC2, 0, -99, kUnset},
      {"passes beside the triangle", {3, 3, 1}, {3, 3, -1}, 0.5f, kC0, kC1, kC2, 0, 1.0f, kUnset},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float lambda = -99;
    V3 hit = kUnset;
    EXPECT_EQ(QVI_v3_sweep_sphere_tri(row.p1.p(), row.p2.p(), row.radius, row.c0.p(), row.c1.p(),
                                      row.c2.p(), &lambda, hit.p()),
              row.expected);
    EXPECT_NEAR(lambda, row.lambda, 1e-5f);
    expect_v3_near(hit.p(), row.hit, 1e-5f);
  }
}

// Boxes must overlap on all three axes, and contact alone is not enough: a box starting at x = 1
// against one ending at x = 1 gives 0.
TEST(GeomBoxes, AabbOverlapIsStrict)
{
  struct Row {
    const char *name;
    V3 min2, max2;
    int expected;
  };
  /* Against the box (0,0,0)..(1,1,1). */
  const Row rows[] = {
      {"overlapping", {0.5f, 0.5f, 0.5f}, {2, 2, 2}, 1},
      {"contained", {0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, 1},
      {"sharing a face", {1, 0, 0}, {2, 1, 1}, 0},
      {"apart in z only", {0, 0, 2}, {1, 1, 3}, 0},
  };
  const V3 min1 = {0, 0, 0}, max1 = {1, 1, 1};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_v3_aabb_overlap(min1.p(), max1.p(), row.min2.p(), row.max2.p()), row.expected);
    // Swapping the two boxes must not change the answer, so a bound compared the wrong way round
    // for one box shows up here.
    EXPECT_EQ(QVI_v3_aabb_overlap(row.min2.p(), row.max2.p(), min1.p(), max1.p()), row.expected);
  }
}

// The prism is the triangle extended without end along its normal in both directions, so only the
// position across the face counts: (0.2, 0.2) is inside at z = 5 and at z = -5.
TEST(GeomPrism, PointInTrianglePrism)
{
  struct Row {
    const char *name;
    V3 p;
    int expected;
  };
  const Row rows[] = {
      {"above the inside", {0.2f, 0.2f, 5}, 1},
      {"below the inside", {0.2f, 0.2f, -5}, 1},
      {"on the face", {0.3f, 0.3f, 0}, 1},
      {"beside the hypotenuse", {0.8f, 0.8f, 1}, 0},
      {"beside the x = 0 edge", {-0.1f, 0.5f, 0}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_v3_point_in_tri_prism(row.p.p(), kC0.p(), kC1.p(), kC2.p()), row.expected);
  }
}

TEST(GeomClip, SegmentByPlane)
{
  struct Row {
    const char *name;
    // Coefficients a, b, c, d; the side where ax + by + cz + d >= 0 is kept. {1, 0, 0, -2} keeps x
    // >= 2, so a segment from x = 0 to x = 4 starts at x = 2 after the clip.
    float plane[4];
    V3 l1, l2;
    int expected;
    // The ends after the clip. When nothing is left the call returns 0 and sets both ends to zero,
    // so a caller that still needs the original segment must keep a copy.
    V3 out1, out2;
  };
  const Row rows[] = {
      {"rising through z = 0 moves the start",
       {0, 0, 1, 0},
       {0, 0, -1},
       {0, 0, 1},
       1,
       {0, 0, 0},
       {0, 0, 1}},
      {"falling through z = 0 moves the end",
       {0, 0, 1, 0},
       {1, 2, 3},
       {1, 2, -1},
       1,
       {1, 2, 3},
       {1, 2, 0}},
      {"wholly below rising", {0, 0, 1, 0}, {0, 0, -3}, {0, 0, -1}, 0, {0, 0, 0}, {0, 0, 0}},
      {"wholly below falling", {0, 0, 1, 0}, {5, 5, -1}, {5, 5, -3}, 0, {0, 0, 0}, {0, 0, 0}},
      {"wholly above", {0, 0, 1, 0}, {0, 0, 1}, {0, 0, 4}, 1, {0, 0, 1}, {0, 0, 4}},
      {"parallel above stays whole", {0, 0, 1, 0}, {0, 0, 1}, {3, 0, 1}, 1, {0, 0, 1}, {3, 0, 1}},
      {"parallel in the plane stays whole",
       {0, 0, 1, 0},
       {0, 0, 0},
       {3, 0, 0},
       1,
       {0, 0, 0},
       {3, 0, 0}},
      {"parallel below is clipped whole",
       {0, 0, 1, 0},
       {0, 0, -1},
       {3, 0, -1},
       0,
       {0, 0, 0},
       {0, 0, 0}},
      {"offset plane x >= 2", {1, 0, 0, -2}, {0, 0, 0}, {4, 0, 0}, 1, {2, 0, 0}, {4, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The clip works in place, so it gets copies of the constant row. Only the end on the cut side
    // moves: l1 when the segment rises through the plane, l2 when it falls, and the direction from
    // l1 to l2 is kept.
    V3 l1 = row.l1, l2 = row.l2;
    EXPECT_EQ(QVI_v3_clip_segment_plane(l1.p(), l2.p(), row.plane), row.expected);
    expect_v3_near(l1.p(), row.out1, 1e-6f);
    expect_v3_near(l2.p(), row.out2, 1e-6f);
  }
}

TEST(MathGeom, RayBoxEntry)
{
  // Laid out as a min and max pair for each axis: x from 0 to 1, y from 0 to 2, z from 0 to 3.
  const float box[6] = {0, 1, 0, 2, 0, 3};
  const struct {
    // target is a point to aim at, not a direction. The distance is in units of space and not a
    // fraction of the way there: the first ray aims at a point 1.5 away and enters the box at 1.0.
    float start[3], target[3];
    // 0 means the ray starts inside the box, and FLT_MAX that it never enters. The entry point has
    // a meaning only for the values between.
    float distance;
    float point[3];
  } cases[] = {
      {{-1, 1, 1}, {0.5f, 1, 1}, 1.0f, {0, 1, 1}},      /* enters the x min face */
      {{0.5f, 1, 5}, {0.5f, 1, 0}, 2.0f, {0.5f, 1, 3}}, /* from above */
      {{0.5f, 1, 1}, {5, 5, 5}, 0.0f, {0, 0, 0}},       /* starts inside */
      {{-1, 5, 1}, {-1, 6, 1}, FLT_MAX, {0, 0, 0}},     /* parallel, outside */
      {{-1, 1, 1}, {-2, 1, 1}, FLT_MAX, {0, 0, 0}},     /* pointing away */
  };
  for (const auto &c : cases) {
    // Cleared for each case because the rows without an entry face expect zeros here.
    float p[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(QVI_ray_box_entry(box, c.start, c.target, p), c.distance);
    for (int a = 0; a < 3; a++) {
      EXPECT_FLOAT_EQ(p[a], c.point[a]);
    }
  }
}
