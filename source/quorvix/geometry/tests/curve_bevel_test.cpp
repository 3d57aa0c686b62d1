/*
 * Checks how curves turn into bevel outlines and bevel lists: the outline made from extrusion and
 * depth, the taper factor, the points makeBevelList stores in the curve's bev list, and the small
 * 2D helpers used for corners. The list tests put Nurbs on an object, call makeBevelList and read
 * the result through QKE_bevel_points. Flags such as CU_3D and the twist mode are set before that
 * call, because the lists are built from them. Expected values are small enough to work out by
 * hand.
 */
#include "curve_object_fixture.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace curve_test;

namespace {

class BevelTest : public CurveObjectTest {};

struct OutlinePoint {
  float y, z;
};

// Copies y and z of each vertex and checks on the way that x is exactly zero, since an outline
// lies in the yz plane. The count parts * points fits segments and polygons but not DL_TRIANGLES,
// where parts is the number of triangles. Because the values are copied, the result stays readable
// after the display list is refilled.
std::vector<OutlinePoint> outline_points(const DisplayList *dl)
{
  std::vector<OutlinePoint> pts;
  for (int a = 0; a < dl->parts * dl->points; a++) {
    EXPECT_EQ(dl->verts[3 * a], 0.0f);
    pts.push_back({dl->verts[3 * a + 1], dl->verts[3 * a + 2]});
  }
  return pts;
}

TEST_F(BevelTest, OutlinesFromExtrusionAndDepth)
{
  Object *ob = add_object(OB_CURVE);
  Curve *cu = curve_of(ob);
  ListBase out = {nullptr, nullptr};

  makebevelcurve(nullptr, ob, &out, 0);
  EXPECT_EQ(out.first, nullptr); /* neither extrusion nor depth */

  cu->ext1 = 0.5f;
  // The same list is passed again and again; the counts below hold only because a call leaves
  // nothing of the previous outline in it.
  makebevelcurve(nullptr, ob, &out, 0);
  ASSERT_EQ(QVI_list_count(&out), 1);
  DisplayList *seg = static_cast<DisplayList *>(out.first);
  EXPECT_EQ(seg->type, DL_SEGMENT);
  EXPECT_EQ(seg->flag, DL_FRONT_PART | DL_BACK_PART);
  std::vector<OutlinePoint> p = outline_points(seg);
  // Extrusion reaches ext1 to either side of zero, so 0.5 gives a straight line from z = -0.5 to z
  // = 0.5.
  EXPECT_FLOAT_EQ(p[0].z, -0.5f);
  EXPECT_FLOAT_EQ(p[1].z, 0.5f);

  /* Full circle with bevresol 0: (0, 0, e), (0, -e, 0), (0, 0, -e), (0, e, 0). */
  cu->ext1 = 0.0f;
  cu->ext2 = 2.0f;
  cu->bevresol = 0;
  // With neither cap flag set the whole circle is made; one of them is enough to cut it to a half,
  // as the last case shows.
  cu->flag &= ~(CU_FRONT | CU_BACK);
  makebevelcurve(nullptr, ob, &out, 0);
  ASSERT_EQ(QVI_list_count(&out), 1);
  DisplayList *circle = static_cast<DisplayList *>(out.first);
  EXPECT_EQ(circle->type, DL_POLYGON);
  p = outline_points(circle);
  // The points named above with e = 2, in the same order. Order matters here, since each point is
  // compared by index.
  const OutlinePoint expected[4] = {{0, 2}, {-2, 0}, {0, -2}, {2, 0}};
  ASSERT_EQ(p.size(), 4u);
  for (int a = 0; a < 4; a++) {
    EXPECT_NEAR(p[size_t(a)].y, expected[a].y, 1e-6f) << a;
    EXPECT_NEAR(p[size_t(a)].z, expected[a].z, 1e-6f) << a;
  }

  /* Extrusion and depth without caps: back, two sides, front; the back has 3 points at
   * -pi, -pi/2, 0. */
  cu->ext1 = 1.0f;
  makebevelcurve(nullptr, ob, &out, 0);
  ASSERT_EQ(QVI_list_count(&out), 4);
  DisplayList *back = static_cast<DisplayList *>(out.first);
  EXPECT_EQ(back->flag, DL_BACK_PART);
  p = outline_points(back);
  ASSERT_EQ(p.size(), 3u);
  // The back arc has radius ext2 = 2 around z = -ext1 = -1. The angle -pi gives (-2, -1), -pi/2
  // gives the lowest point at z = -1 - 2 = -3, and 0 gives y = 2.
  EXPECT_NEAR(p[0].y, -2.0f, 1e-6f);
  EXPECT_NEAR(p[0].z, -1.0f, 1e-6f);
  EXPECT_NEAR(p[1].z, -3.0f, 1e-6f);
  EXPECT_NEAR(p[2].y, 2.0f, 1e-6f);
  EXPECT_EQ(static_cast<DisplayList *>(out.last)->flag, DL_FRONT_PART);

  /* With a cap only the positive-y half: quarter circles of bevresol + 2 points and one side. */
  cu->flag |= CU_FRONT;
  cu->bevresol = 1;
  makebevelcurve(nullptr, ob, &out, 0);
  ASSERT_EQ(QVI_list_count(&out), 3);
  // bevresol is 1, so the quarter circle has 1 + 2 = 3 points.
  EXPECT_EQ(static_cast<DisplayList *>(out.first)->points, 3);
  QKE_displist_free_list(&out);
}

TEST_F(BevelTest, TaperFactorReadsTheTaperCurveLeftToRight)
{
  Object *taper = add_object(OB_CURVE);
  DisplayList *dl = QKE_displist_new(DL_SEGMENT);
  dl->parts = 1;
  dl->points = 3;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * 3, "taper verts"));
  // The points lie on y = 1 + 2x for x from 0 to 2, so a wrong position along the curve shows up
  // directly as a wrong factor.
  const float pts[3][3] = {{0, 1, 0}, {1, 3, 0}, {2, 5, 0}};
  std::memcpy(dl->verts, pts, sizeof(pts));
  QVI_list_push_back(&curve_of(taper)->disp, dl);

  // Without a taper object the factor is 1, which leaves the bevel size unchanged.
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, nullptr, 0, 5), 1.0f);
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, taper, 0, 5), 1.0f);
  // Index 1 of 5 points is 1 / (5 - 1) = 0.25 of the way, which is x = 0.5 on the taper curve and
  // y = 1 + 2 * 0.5 = 2. Index 4 is the far end, x = 2 and y = 5.
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, taper, 1, 5), 2.0f);
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, taper, 2, 5), 3.0f);
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, taper, 4, 5), 5.0f);
  /* A bevel list of one point takes the taper curve's last y. */
  EXPECT_FLOAT_EQ(QKE_curve_taper_factor(nullptr, taper, 0, 1), 5.0f);
}

TEST_F(BevelTest, BezierListsCountsVectorSegmentsAndDuplicates)
{
  // Each of the segments yields 12 points. Four key points make 4 segments when cyclic, 4 * 12 =
  // 48; an open curve has 3 segments and adds its end point, 3 * 12 + 1 = 37.
  struct Case {
    bool cyclic;
    int count;
  } cases[] = {{true, 48}, {false, 37}};
  for (const Case &c : cases) {
    Object *ob = curve_object_with(bezier_new({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, c.cyclic));
    makeBevelList(ob);
    CurveBevelList *bl = static_cast<CurveBevelList *>(curve_of(ob)->bev.first);
    ASSERT_NE(bl, nullptr);
    EXPECT_EQ(bl->count, c.count);
    // polyIndex also tells the two apart: -1 marks the open list.
    EXPECT_EQ(bl->polyIndex, c.cyclic ? 1 : -1);
  }

  /* Vector handles on both sides of each segment: one point per segment, all sharp. */
  Object *ob = curve_object_with(bezier_new({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false, HD_VECT));
  makeBevelList(ob);
  CurveBevelList *bl = static_cast<CurveBevelList *>(curve_of(ob)->bev.first);
  ASSERT_EQ(bl->count, 3);
  // Only the two points that start a segment are checked; the end point has no segment after it.
  for (int a = 0; a < 2; a++) {
    EXPECT_EQ(QKE_bevel_points(bl)[a].splitTag, 1);
  }
  EXPECT_EQ(bl->duplicateCount, 0);

  /* An open poly whose last point lies on its first loses the last point. */
  ob = curve_object_with(points_new(CU_POLY, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 0, 4));
  makeBevelList(ob);
  bl = static_cast<CurveBevelList *>(curve_of(ob)->bev.first);
  EXPECT_EQ(bl->count, 3);
  // The point left at the end is the third one, (1, 1, 0), which shows that the duplicate was
  // taken from the end and not from the start.
  EXPECT_FLOAT_EQ(QKE_bevel_points(bl)[2].co[1], 1.0f);

  /* A single point gives an empty list. */
  ob = curve_object_with(points_new(CU_POLY, {{0, 0, 0}}, 0, 4));
  makeBevelList(ob);
  bl = static_cast<CurveBevelList *>(curve_of(ob)->bev.first);
  // The list record exists even though it holds no points, so code that walks bev has to look at
  // count before it reads a point.
  ASSERT_NE(bl, nullptr);
  EXPECT_EQ(bl->count, 0);
}

TEST_F(BevelTest, TiltRadiusAndWeightAlongABezierSegment)
{
  Nurb *nu = bezier_new({{0, 0, 0}, {1, 0, 0}}, false);
  nu->bezt[1].alfa = 1.0f;
  nu->bezt[1].radius = 3.0f;
  nu->bezt[1].weight = 2.0f;
  nu->tilt_interp = 0;
  nu->radius_interp = 3;
  // The weights start at -1, a value the interpolation would not produce here, so an untouched
  // array can be told from a written one.
  float tilt[4], radius[4], weight[4] = {-1, -1, -1, -1};
  QKE_bezier_tilt_radius_interpolate(&nu->bezt[0], &nu->bezt[1], nu, nullptr, nullptr, weight, 4,
                                     sizeof(float));
  EXPECT_EQ(weight[0], -1.0f); /* nothing at all without tilts and radii */
  QKE_bezier_tilt_radius_interpolate(&nu->bezt[0], &nu->bezt[1], nu, tilt, radius, weight, 4,
                                     sizeof(float));
  EXPECT_FLOAT_EQ(tilt[0], 0.0f);
  // Sample a of 4 sits at a / 4 of the segment, so index 2 is halfway. Linear tilt from 0 to 1
  // gives 0.5 there.
  EXPECT_NEAR(tilt[2], 0.5f, 1e-6f);
  EXPECT_NEAR(radius[2], 1.0f + 2.0f * 0.5f, 1e-6f);
  // The weight is eased with 3t^2 - 2t^3. At t = 0.25 that is 0.1875 - 0.03125 = 0.15625, and with
  // weights running from 1 to 2 the result is 1.15625.
  EXPECT_NEAR(weight[1], 1.0f + (3 * 0.0625f - 2 * 0.015625f), 1e-6f);
  // The Nurb was never attached to a curve, so the test has to free it itself.
  QKE_nurb_free(nu);
}

TEST_F(BevelTest, HoleTurnsOppositeToItsOutline)
{
  Object *ob = add_object(OB_CURVE);
  Curve *cu = curve_of(ob);
  cu->flag &= ~CU_3D;
  /* Both squares counter-clockwise. */
  QVI_list_push_back(&cu->nurb, points_new(CU_POLY, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                           CU_NURB_CYCLIC, 4));
  QVI_list_push_back(&cu->nurb, points_new(CU_POLY, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
                                           CU_NURB_CYCLIC, 4));
  makeBevelList(ob);
  CurveBevelList *outer = static_cast<CurveBevelList *>(cu->bev.first);
  CurveBevelList *hole = outer->next;
  EXPECT_EQ(outer->isHole, 0);
  EXPECT_EQ(hole->isHole, 1);
  // Shoelace sum over the closed outline, with the modulo joining the last point to the first. It
  // is twice the area, but only the sign is of interest, as it gives the turning direction.
  auto signed_area = [](CurveBevelList *bl) {
    const CurveBevelPoint *p = QKE_bevel_points(bl);
    float area = 0.0f;
    for (int a = 0; a < bl->count; a++) {
      const CurveBevelPoint &q = p[(a + 1) % bl->count];
      area += p[a].co[0] * q.co[1] - q.co[0] * p[a].co[1];
    }
    return area;
  };
  // The squares went in with the same direction, so a negative product means that exactly one of
  // them was reversed.
  EXPECT_LT(signed_area(outer) * signed_area(hole), 0.0f);
  /* 2D offsets of a right-angled corner have length 1/sin(45 degrees). */
  const CurveBevelPoint &corner = QKE_bevel_points(outer)[0];
  EXPECT_NEAR(std::hypot(corner.sinAngle, corner.cosAngle), std::sqrt(2.0f), 1e-5f);
}

// Nesting depth decides: a list inside one other is a hole, and a list inside two is solid again.
// The cases also cover outlines that touch, that overlap in x only, and that differ in size by
// nine orders of magnitude.
TEST_F(BevelTest, HolesAreTheListsInsideAnOddNumberOfOthers)
{
  struct Square {
    float x, y, size;
  };
  struct Case {
    const char *name;
    std::vector<Square> squares;
    std::vector<short> holes;
  } cases[] = {
      {"letters in a row", {{0, 0, 4}, {1, 1, 2}, {5, 0, 4}, {6, 1, 2}}, {0, 1, 0, 1}},
      {"an island in a hole", {{0, 0, 6}, {1, 1, 4}, {2, 2, 2}}, {0, 1, 0}},
      {"side by side, sharing an edge", {{0, 0, 2}, {2, 0, 2}}, {0, 0}},
      {"above another, within its width", {{0, 0, 2}, {0.5f, 3, 1}}, {0, 0}},
      {"far out, tiny inside", {{-1e6f, -1e6f, 2e6f}, {0, 0, 1e-3f}}, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *ob = add_object(OB_CURVE);
    Curve *cu = curve_of(ob);
    cu->flag &= ~CU_3D;
    for (const Square &q : c.squares) {
      QVI_list_push_back(&cu->nurb, points_new(CU_POLY,
                                               {{q.x, q.y, 0},
                                                {q.x + q.size, q.y, 0},
                                                {q.x + q.size, q.y + q.size, 0},
                                                {q.x, q.y + q.size, 0}},
                                               CU_NURB_CYCLIC, 4));
    }
    makeBevelList(ob);
    std::vector<short> holes;
    // The flags are gathered in bev order and compared with the order of the squares, so the lists
    // have to come out in the order of their Nurbs.
    for (auto *bl = static_cast<CurveBevelList *>(cu->bev.first); bl; bl = bl->next) {
      holes.push_back(bl->isHole);
    }
    EXPECT_EQ(holes, c.holes);
  }
}

// Runs the three twist modes on an open and a cyclic curve. A squared quaternion length of 1 means
// the orientation turns the bevel outline without scaling it.
TEST_F(BevelTest, ThreeDimensionalFramesAreUnitRotations)
{
  const short modes[] = {CU_TWIST_Z_UP, CU_TWIST_MINIMUM, CU_TWIST_TANGENT};
  for (short mode : modes) {
    for (bool cyclic : {false, true}) {
      Object *ob = curve_object_with(
          bezier_new({{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {1, 2, 1}}, cyclic));
      Curve *cu = curve_of(ob);
      cu->flag |= CU_3D;
      cu->twist_mode = mode;
      cu->twist_smooth = 0.5f;
      makeBevelList(ob);
      CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first);
      ASSERT_GT(bl->count, 2);
      for (int a = 0; a < bl->count; a++) {
        const CurveBevelPoint &p = QKE_bevel_points(bl)[a];
        const float *q = p.orientation;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f)
            << "mode " << mode << " point " << a;
        EXPECT_FALSE(std::isnan(p.direction[0]));
      }
    }
  }
}

TEST(BevelGeometry, LineIntersectionAndSinCos)
{
  // The result is 2 when the segments cross inside, 1 when they meet at an end, 0 when only the
  // extended lines cross, and -1 for parallel lines. lambda is the position along the first line:
  // crossing x from 0 to 2 at x = 3 gives 1.5.
  struct Case {
    float p1[3], p2[3], p3[3], p4[3];
    int result;
    float lambda;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 2, 0.5f},
      {{0, 0, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}, 1, 0.0f},
      {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0, 1.5f},
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, -1, 0.0f},
  };
  for (const Case &c : cases) {
    float lambda = 0.0f, mu = 0.0f, vec[3] = {0, 0, 0};
    EXPECT_EQ(QKE_bevel_intersect_lines_2d(c.p1, c.p2, c.p3, c.p4, 0, 1, &lambda, &mu, vec), c.result);
    // Parallel lines have no crossing point, so the lambda in the last row is not compared.
    if (c.result >= 0) {
      EXPECT_NEAR(lambda, c.lambda, 1e-6f);
    }
  }
  float s, co;
  QKE_bevel_sin_cos(1, 0, -1, 0, &s, &co); /* straight on: the normal of length 1 */
  EXPECT_NEAR(s, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(co), 1.0f, 1e-6f);
  QKE_bevel_sin_cos(0, 0, 0, 0, &s, &co); /* degenerate input stays finite */
  EXPECT_FALSE(std::isnan(s));
  EXPECT_FALSE(std::isnan(co));
}

}  // namespace
