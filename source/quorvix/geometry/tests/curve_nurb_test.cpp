/*
 * Checks the curve data layer on small Nurbs: knot vectors, curve and surface evaluation,
 * reversal, copying, validation of stored data, flat position arrays and Bezier handles. Records
 * come from the guarded allocator through curve_fixture.h, because QKE_nurb_free and the list
 * functions release them. Evaluation needs knots that match the flags and order, and changing a
 * flag does not rebuild them, so makeknots has to run again. The curve evaluator writes into
 * buffers the test has sized from resolution and segment count, with a stride in bytes between
 * samples.
 */
#include "QKE_curve.h"

#include "curve_fixture.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace curve_test;

namespace {

std::vector<float> knots_of(const float *knots, int count)
{
  return std::vector<float>(knots, knots + count);
}

struct KnotCase {
  const char *name;
  short points, order, rule;
  std::vector<float> expected;
};

TEST(NurbKnots, RulesGiveTheDocumentedVectors)
{
  const KnotCase cases[] = {
      {"endpoint 4 points order 4", 4, 4, 1, {0, 0, 0, 0, 1, 1, 1, 1}},
      {"uniform 4 points order 3", 4, 3, 0, {0, 1, 2, 3, 4, 5, 6}},
      {"bezier order 4, 7 points", 7, 4, 2, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
      {"bezier order 3, 5 points", 5, 3, 2, {0, 0, 0, 1, 1, 2, 2, 2}},
  };
  for (const KnotCase &c : cases) {
    // The buffer has one slot more than the points + order knots that are compared. Filling with
    // -7, a value no rule gives, makes a knot that was not written stand out.
    std::vector<float> knots(size_t(c.points + c.order + 1), -7.0f);
    QKE_knots_fill(knots.data(), c.points, c.order, c.rule);
    knots.resize(size_t(c.points + c.order));
    EXPECT_EQ(knots, c.expected) << c.name;
  }
}

TEST(NurbKnots, BezierRuleWithAnotherOrderPrintsAndLeavesTheKnots)
{
  std::vector<float> knots(8, 5.0f);
  testing::internal::CaptureStdout();
  QKE_knots_fill(knots.data(), 3, 5, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "bez nurb curve order is not 3 or 4, should never happen\n");
  EXPECT_EQ(knots, std::vector<float>(8, 5.0f));
}

TEST(NurbKnots, MakeknotsOnACurve)
{
  Nurb *nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, CU_NURB_ENDPOINT, 4);
  ASSERT_NE(nu->knotsu, nullptr);
  EXPECT_EQ(knots_of(nu->knotsu, 9), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1, 0}));
  QKE_nurb_free(nu);

  /* Bezier knots with order 4 need 5 points; cyclic lifts the limit. */
  nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, CU_NURB_BEZIER, 4);
  EXPECT_EQ(QKE_nurb_valid_u(nu), 0);
  EXPECT_EQ(nu->knotsu, nullptr);
  nu->flagu |= CU_NURB_CYCLIC;
  EXPECT_EQ(QKE_nurb_valid_u(nu), 1);
  // points_new made no knots for the invalid curve, and the new flag alone does not add them.
  makeknots(nu, 1);
  ASSERT_NE(nu->knotsu, nullptr);
  /* Cyclic knots: 0..7, then the start spacing mirrored onto the 3 extra knots. */
  EXPECT_EQ(knots_of(nu->knotsu, 11), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  QKE_nurb_free(nu);
}

TEST(NurbEvaluate, EndpointAndBezierBitsTogetherGiveZeroKnotsAndOriginPoints)
{
  Nurb *nu = points_new(CU_NURBS, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}},
                        CU_NURB_ENDPOINT | CU_NURB_BEZIER, 4);
  ASSERT_NE(nu->knotsu, nullptr);
  // All knots equal means a parameter range of no length. The control points lie away from the
  // origin, so the zeros that follow do not come from them.
  for (int a = 0; a < KNOTSU(nu); a++) {
    EXPECT_EQ(nu->knotsu[a], 0.0f);
  }
  const int n = nu->resolu * SEGMENTSU(nu);
  std::vector<float> co(size_t(3 * n), 0.0f);
  makeNurbcurve(nu, co.data(), nullptr, nullptr, nullptr, nu->resolu, 12);
  for (float v : co) {
    EXPECT_EQ(v, 0.0f);
  }
  QKE_nurb_free(nu);
}

TEST(NurbEvaluate, EndpointCurveReachesBothEnds)
{
  Nurb *nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, CU_NURB_ENDPOINT, 4);
  const int res = 4, n = res * SEGMENTSU(nu);
  std::vector<float> co(size_t(3 * n), 0.0f);
  makeNurbcurve(nu, co.data(), nullptr, nullptr, nullptr, res, 12);
  EXPECT_NEAR(co[0], 0.0f, 1e-6f);
  EXPECT_NEAR(co[3 * (n - 1)], 4.0f, 1e-4f);
  EXPECT_NEAR(co[3 * (n - 1) + 1], 0.0f, 1e-4f);
  QKE_nurb_free(nu);

  /* Weights summing to within 0.999 ... 1.001 are used as they are. */
  nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}}, CU_NURB_ENDPOINT, 2);
  nu->bp[0].vec[3] = nu->bp[1].vec[3] = 1.0005f;
  std::vector<float> out(3 * 2, 0.0f);
  makeNurbcurve(nu, out.data(), nullptr, nullptr, nullptr, 2, 12);
  // The second sample is the end point (1, 0, 0). A weight sum of 1.0005 is close enough to 1 that
  // no division happens, so x comes out as 1 * 1.0005. With weights of 2 the division does happen:
  // 2 * 1 / 2 = 1.
  EXPECT_FLOAT_EQ(out[3], 1.0005f);
  nu->bp[0].vec[3] = nu->bp[1].vec[3] = 2.0f;
  std::fill(out.begin(), out.end(), 0.0f);
  makeNurbcurve(nu, out.data(), nullptr, nullptr, nullptr, 2, 12);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  QKE_nurb_free(nu);
}

TEST(NurbEvaluate, TiltRadiusAndWeightFollowTheStride)
{
  struct Sample {
    float co[3];
    float tilt, radius, weight;
  };
  Nurb *nu = points_new(CU_NURBS, {{0, 0, 0}, {2, 0, 0}}, CU_NURB_ENDPOINT, 2);
  nu->bp[1].alfa = 1.0f;
  nu->bp[1].radius = 3.0f;
  nu->bp[1].weight = 5.0f;
  Sample s[3] = {};
  // The four outputs share one array of structs, so the stride is the size of a Sample. The middle
  // of three samples is halfway: tilt (0 + 1) / 2, radius (1 + 3) / 2 and weight (1 + 5) / 2.
  makeNurbcurve(nu, s[0].co, &s[0].tilt, &s[0].radius, &s[0].weight, 3, sizeof(Sample));
  EXPECT_FLOAT_EQ(s[1].co[0], 1.0f);
  EXPECT_FLOAT_EQ(s[1].tilt, 0.5f);
  EXPECT_FLOAT_EQ(s[1].radius, 2.0f);
  EXPECT_FLOAT_EQ(s[1].weight, 3.0f);
  EXPECT_FLOAT_EQ(s[2].co[0], 2.0f);
  QKE_nurb_free(nu);
}

TEST(NurbEvaluate, LinearSurfaceReproducesItsGrid)
{
  Nurb *nu = grid_new(3, 2, 2);
  const int totu = nu->pntsu * nu->resolu, totv = nu->pntsv * nu->resolv;
  std::vector<float> co(size_t(3 * totu * totv), 0.0f);
  makeNurbfaces(nu, co.data(), 0);
  /* Rows run along u, v fastest: the first point is (0,0), the last (2,1). */
  EXPECT_NEAR(co[0], 0.0f, 1e-5f);
  EXPECT_NEAR(co[1], 0.0f, 1e-5f);
  const float *last = &co[size_t(3 * (totu * totv - 1))];
  EXPECT_NEAR(last[0], 2.0f, 1e-4f);
  EXPECT_NEAR(last[1], 1.0f, 1e-4f);
  for (int a = 0; a < totu * totv; a++) {
    EXPECT_EQ(co[size_t(3 * a + 2)], 0.0f);
  }
  QKE_nurb_free(nu);
}

TEST(NurbDirection, ReversingABezierCurveNegatesTheOuterTilts)
{
  Nurb *nu = bezier_new({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, HD_FREE);
  nu->bezt[0].alfa = 0.1f;
  nu->bezt[1].alfa = 0.2f;
  nu->bezt[2].alfa = 0.3f;
  nu->bezt[0].h1 = HD_VECT;
  nu->bezt[0].vec[0][1] = 7.0f;
  // Points swap ends, and within each triple the two handles swap with their types. The middle
  // point is its own mirror and keeps its tilt, while the outer tilts change sign: 0.1, 0.2, 0.3
  // become -0.3, 0.2, -0.1.
  QKE_nurb_switch_direction(nu);
  EXPECT_FLOAT_EQ(nu->bezt[0].alfa, -0.3f);
  EXPECT_FLOAT_EQ(nu->bezt[1].alfa, 0.2f);
  EXPECT_FLOAT_EQ(nu->bezt[2].alfa, -0.1f);
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[1][0], 2.0f);
  /* The old first handle is now the second handle of the last point. */
  EXPECT_FLOAT_EQ(nu->bezt[2].vec[2][1], 7.0f);
  EXPECT_EQ(nu->bezt[2].h2, HD_VECT);
  QKE_nurb_free(nu);
}

TEST(NurbDirection, ReversingANurbsCurveKeepsTheKnotSpacingReversed)
{
  Nurb *nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, 2);
  nu->knotsu[0] = 0.0f;
  nu->knotsu[1] = 1.0f;
  nu->knotsu[2] = 3.0f;
  nu->knotsu[3] = 6.0f;
  nu->knotsu[4] = 10.0f;
  nu->bp[0].alfa = 1.0f;
  // The gaps 1, 2, 3, 4 come back as 4, 3, 2, 1, added up from 0 to give 0, 4, 7, 9, 10. Knots
  // left as they were would bend the reversed curve differently.
  QKE_nurb_switch_direction(nu);
  EXPECT_EQ(knots_of(nu->knotsu, 5), (std::vector<float>{0, 4, 7, 9, 10}));
  EXPECT_FLOAT_EQ(nu->bp[2].alfa, -1.0f);
  EXPECT_FLOAT_EQ(nu->bp[0].vec[0], 2.0f);
  QKE_nurb_free(nu);
}

TEST(NurbCopy, BezierCopyOwnsNoKnotsAndListDuplicateReplaces)
{
  Nurb *nu = bezier_new({{0, 0, 0}, {1, 0, 0}}, false);
  nu->knotsu = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * 4, "stray knots"));
  Nurb *copy = duplicateNurb(nu);
  EXPECT_EQ(copy->knotsu, nullptr);
  EXPECT_NE(copy->bezt, nu->bezt);
  EXPECT_FLOAT_EQ(copy->bezt[1].vec[1][0], 1.0f);

  ListBase src = {nullptr, nullptr}, dst = {nullptr, nullptr};
  src.first = src.last = nu;
  dst.first = dst.last = copy;
  // dst already holds copy, which the call drops, so copy must not be used after this. Six points
  // are one Nurb of two triples with three positions each.
  QKE_nurb_list_duplicate(&dst, &src);
  ASSERT_NE(dst.first, nullptr);
  EXPECT_EQ(dst.first, dst.last);
  EXPECT_EQ(QKE_nurbs_total_points(&dst), 6);
  QKE_nurb_list_free(&dst);
  QKE_nurb_list_free(&src);
  EXPECT_EQ(dst.first, nullptr);
}

TEST(NurbValidate, StoredNurbsAreClampedAndShortKnotsRebuilt)
{
  Nurb *nu = points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, CU_NURB_ENDPOINT, 4);
  nu->resolu = 0;
  nu->resolv = -30000;
  MEM_free_block(nu->knotsu);
  // Room for 2 knots where 8 are needed: the length of the block, not just a null pointer, decides
  // whether knots are rebuilt.
  nu->knotsu = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * 2, "short knots"));
  EXPECT_EQ(QKE_nurb_validate_stored(nu), 1);
  EXPECT_EQ(nu->resolu, 1);
  EXPECT_EQ(nu->resolv, 1);
  ASSERT_NE(nu->knotsu, nullptr);
  EXPECT_GE(MEM_block_length(nu->knotsu), sizeof(float) * size_t(KNOTSU(nu)));
  EXPECT_EQ(knots_of(nu->knotsu, 8), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));

  nu->orderu = 9;
  QKE_nurb_validate_stored(nu);
  EXPECT_EQ(nu->orderu, 4);
  QKE_nurb_free(nu);
}

TEST(NurbPositions, GetAndApplyWalkBezierTriplesAndPoints)
{
  ListBase list = {nullptr, nullptr};
  Nurb *bez = bezier_new({{0, 0, 0}, {1, 0, 0}}, false, HD_FREE);
  Nurb *poly = points_new(CU_POLY, {{5, 5, 5}}, 0, 4);
  list.first = bez;
  list.last = poly;
  bez->next = poly;
  poly->prev = bez;
  int count = 0;
  // Bezier triples give three positions, first handle, key, second handle, and plain points one: 2
  // * 3 + 1 = 7. Index 4 is thus the second key and index 6 the poly point.
  float(*cos)[3] = QKE_curve_vertex_cos_get(nullptr, &list, &count);
  ASSERT_EQ(count, 7);
  EXPECT_FLOAT_EQ(cos[6][0], 5.0f);
  cos[4][1] = 9.0f; /* key point of the second Bezier point */
  cos[6][2] = -1.0f;
  QKE_curve_vertex_cos_apply(nullptr, &list, cos);
  EXPECT_FLOAT_EQ(bez->bezt[1].vec[1][1], 9.0f);
  EXPECT_FLOAT_EQ(poly->bp[0].vec[2], -1.0f);
  MEM_free_block(cos);

  // A key has 10 floats per triple, nine for positions and then the tilt, and 4 per point. The
  // point therefore starts at 20 with x, and its tilt is at 23.
  std::vector<float> key(10 * 2 + 4, 0.0f);
  key[9] = 0.25f;
  key[20] = 3.0f;
  key[23] = 0.75f;
  float(*kcos)[3] = QKE_curve_key_vertex_cos_get(nullptr, &list, key.data());
  EXPECT_FLOAT_EQ(kcos[6][0], 3.0f);
  MEM_free_block(kcos);
  QKE_curve_key_tilts_apply(nullptr, &list, key.data());
  EXPECT_FLOAT_EQ(bez->bezt[0].alfa, 0.25f);
  EXPECT_FLOAT_EQ(poly->bp[0].alfa, 0.75f);
  QKE_nurb_list_free(&list);
}

/* ---- Handles ---- */

TEST(BezierHandles, AutomaticMiddleHandlesOfAStraightLine)
{
  Nurb *nu = bezier_new({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false);
  const BezTriple &mid = nu->bezt[1];
  EXPECT_NEAR(mid.vec[0][0], -1.0f / 2.5614f, 1e-6f);
  EXPECT_NEAR(mid.vec[2][0], 1.0f / 2.5614f, 1e-6f);
  EXPECT_NEAR(mid.vec[2][0], 0.3904f, 1e-4f);
  EXPECT_EQ(mid.vec[0][1], 0.0f);
  /* The end point mirrors its only neighbour: its handles lie along the end segment. */
  EXPECT_LT(nu->bezt[0].vec[0][0], -1.0f);
  EXPECT_GT(nu->bezt[0].vec[2][0], -1.0f);
  QKE_nurb_free(nu);
}

TEST(BezierHandles, VectorHandlesLieAThirdOfTheWay)
{
  Nurb *nu = bezier_new({{0, 0, 0}, {3, 3, 0}, {6, 0, 0}}, false, HD_VECT);
  const BezTriple &mid = nu->bezt[1];
  EXPECT_FLOAT_EQ(mid.vec[0][0], 2.0f);
  EXPECT_FLOAT_EQ(mid.vec[0][1], 2.0f);
  EXPECT_FLOAT_EQ(mid.vec[2][0], 4.0f);
  EXPECT_FLOAT_EQ(mid.vec[2][1], 2.0f);
  QKE_nurb_free(nu);
}

TEST(BezierHandles, FreeHandlesStayAndLongSideIsLimited)
{
  BezTriple b = {};
  b.vec[0][0] = 5.0f;
  b.vec[2][1] = 5.0f;
  BezTriple prev = {}, next = {};
  prev.vec[1][0] = -1.0f;
  next.vec[1][0] = 1.0f;
  QKE_bezier_handle_calc(&b, &prev, &next, 0);
  EXPECT_EQ(b.vec[0][0], 5.0f);
  EXPECT_EQ(b.vec[2][1], 5.0f);

  /* Neighbour 10 times farther: the longer handle is held to 5 times the shorter base. */
  BezTriple c = {};
  c.h1 = c.h2 = HD_AUTO;
  prev.vec[1][0] = -1.0f;
  next.vec[1][0] = 10.0f;
  QKE_bezier_handle_calc(&c, &prev, &next, 0);
  const float left = -c.vec[0][0], right = c.vec[2][0];
  // The ratio is tested and not the lengths, so the automatic handle factor cancels out.
  EXPECT_NEAR(right / left, 5.0f, 1e-4f);
}

TEST(BezierHandles, ModeTwoFlattensAnExtremeKey)
{
  BezTriple prev = {}, key = {}, next = {};
  prev.vec[1][0] = 0.0f;
  key.vec[1][0] = 1.0f;
  key.vec[1][1] = 2.0f;
  next.vec[1][0] = 2.0f;
  next.vec[1][1] = 1.0f;
  key.h1 = key.h2 = HD_AUTO;
  // The key's y of 2 is above both neighbours, 0 and 1. Mode 2 then levels both handles to y = 2,
  // where they would otherwise slope with the line between the neighbours.
  QKE_bezier_handle_calc(&key, &prev, &next, 2);
  EXPECT_EQ(key.vec[0][1], 2.0f);
  EXPECT_EQ(key.vec[2][1], 2.0f);
}

TEST(BezierHandles, AlignedHandleTurnsOppositeItsPartner)
{
  BezTriple b = {};
  b.h1 = HD_FREE;
  b.h2 = HD_ALIGN;
  b.vec[0][1] = 1.0f; /* first handle straight up */
  b.vec[2][0] = 2.0f; /* second handle: length 2 to the right */
  BezTriple next = {};
  next.vec[1][0] = 3.0f;
  // The free handle gives the direction, straight up, and the aligned one keeps its own length of
  // 2 and turns to (0, -2). prev may be null, as at the start of a curve.
  QKE_bezier_handle_calc(&b, nullptr, &next, 0);
  EXPECT_NEAR(b.vec[2][0], 0.0f, 1e-6f);
  EXPECT_NEAR(b.vec[2][1], -2.0f, 1e-6f);
}

TEST(BezierHandles, SelectionChangesAndHandleCommands)
{
  ListBase list = {nullptr, nullptr};
  Nurb *nu = bezier_new({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false);
  list.first = list.last = nu;
  nu->bezt[1].f1 = 1; /* partly selected */
  // Only one handle of the middle point is selected, which turns its automatic pair into aligned
  // ones; points with nothing selected stay automatic.
  QKE_nurb_test_handles(nu);
  EXPECT_EQ(nu->bezt[1].h1, HD_ALIGN);
  EXPECT_EQ(nu->bezt[1].h2, HD_ALIGN);
  EXPECT_EQ(nu->bezt[0].h1, HD_AUTO);

  nu->bezt[1].f3 = 1;
  QKE_nurbs_set_handles(&list, HD_VECT);
  EXPECT_EQ(nu->bezt[1].h1, HD_VECT);
  EXPECT_EQ(nu->bezt[1].h2, HD_VECT);
  EXPECT_FLOAT_EQ(nu->bezt[1].vec[0][0], 1.0f - 1.0f / 3.0f);

  QKE_nurbs_set_handles(&list, 3); /* toggle: a selected handle is not free, so free */
  EXPECT_EQ(nu->bezt[1].h1, HD_FREE);
  // The toggle looks at the current state on each call: the selected handles are free now, so they
  // become aligned.
  QKE_nurbs_set_handles(&list, 3);
  EXPECT_EQ(nu->bezt[1].h1, HD_ALIGN);
  QKE_nurb_list_free(&list);
}

TEST(BezierForwardDifferences, EndsAndSecondDerivative)
{
  float out[2] = {-1, -1};
  QKE_bezier_forward_differences(1.0f, 5.0f, -3.0f, 2.0f, out, 1, sizeof(float));
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 2.0f);

  float line[5];
  // 4 steps write 5 values, both ends included, so the buffer needs one slot more than the steps.
  QKE_bezier_forward_differences(0.0f, 1.0f, 2.0f, 3.0f, line, 4, sizeof(float));
  for (int i = 0; i <= 4; i++) {
    EXPECT_NEAR(line[i], 0.75f * float(i), 1e-5f);
  }

  const float p0[3] = {0, 0, 0}, p1[3] = {1, 1, 0}, p2[3] = {2, 1, 0}, p3[3] = {3, 0, 0};
  float d[2][3];
  // At the start y gives 0 - 2 * 1 + 1 = -1 and at the end 1 - 2 * 1 + 0 = -1, while x cancels
  // out.
  QKE_bezier_second_derivative(p0, p1, p2, p3, d[0], 1, sizeof(float[3]));
  EXPECT_NEAR(d[0][1], -1.0f, 1e-6f);
  EXPECT_NEAR(d[1][1], -1.0f, 1e-6f);
  /* A straight, evenly spaced segment has no second derivative: zero, not NaN. */
  const float q1[3] = {1, 0, 0}, q2[3] = {2, 0, 0};
  QKE_bezier_second_derivative(p0, q1, q2, p3, d[0], 1, sizeof(float[3]));
  EXPECT_EQ(d[0][0], 0.0f);
}

}  // namespace
