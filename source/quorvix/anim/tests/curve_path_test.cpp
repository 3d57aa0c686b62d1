/* Curve paths: the resampled table of a curve's first bevel list and its sampling. */

#include "QKE_curve_path.h"

#include "anim_fixture.h"
#include "path_curve_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"

#include "curve_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Only the first three components are compared, so a sample's fourth component, the tilt, needs
// its own check. A mismatch does not stop the calling test.
void expect_near3(const float *a, const float *b)
{
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(a[k], b[k], 1e-5f) << "component " << k;
  }
}

// The first corner is not repeated; the closing edge from (0,1,0) back to (0,0,0) comes from
// passing true to bevel, which makes the perimeter 4.
const std::vector<std::array<float, 3>> unit_square = {
    {{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};

}  // namespace

TEST(CurvePath, ClosedSquareMeetsItselfAndWraps)
{
  PathCurve c(0, 4, 1, true);
  c.bevel(unit_square, true);
  QKE_curve_path_build(&c.ob);
  ASSERT_NE(c.cu->path, nullptr);
  const Path *path = c.cu->path;
  // Four unit edges give five samples spaced 1 apart: sample 2 lies at distance 2, the corner
  // (1,1,0), and sample 4 at distance 4, back on sample 0.
  EXPECT_EQ(path->point_count, 5);
  EXPECT_FLOAT_EQ(path->total_length, 4.0f);
  expect_near3(path->points[4].position, path->points[0].position);
  const float corner[3] = {1, 1, 0};
  expect_near3(path->points[2].position, corner);

  const auto start = c.at(0.0f);
  const auto end = c.at(1.0f);
  expect_near3(start.data(), end.data());
  const auto quarter = c.at(0.25f);
  const auto wrapped = c.at(1.25f);
  expect_near3(quarter.data(), wrapped.data());
  const float first_corner[3] = {1, 0, 0};
  expect_near3(quarter.data(), first_corner);
}

TEST(CurvePath, OpenSplineTakesSampleCountFromResolution)
{
  PathCurve c(4, 4, 12, false);
  c.bevel({{{0, 0, 0}}, {{2, 0, 0}}, {{7, 0, 0}}}, false);
  QKE_curve_path_build(&c.ob);
  ASSERT_NE(c.cu->path, nullptr);
  const Path *path = c.cu->path;
  // 36 equals (4 - 1) * 12 from the constructor arguments, not a multiple of the three bevel
  // points. The check is fatal because the loop below indexes 36 entries.
  ASSERT_EQ(path->point_count, 36);
  EXPECT_FLOAT_EQ(path->total_length, 7.0f);
  for (int a = 0; a < 36; a++) {
    // Samples are even in distance although the bevel points are not (0, 2, 7). 36 samples leave
    // 35 gaps of 0.2, so sample 10 is at 2.0 and sample 35 at the end, 7.0.
    EXPECT_NEAR(path->points[a].position[0], 7.0f * float(a) / 35.0f, 1e-4f) << "sample " << a;
  }
}

TEST(CurvePath, PolyPathHitsEndsAndClampsOutsideTheRange)
{
  PathCurve c(0, 3, 1, false);
  c.bevel({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}}, false);
  QKE_curve_path_build(&c.ob);
  ASSERT_NE(c.cu->path, nullptr);
  const Path *path = c.cu->path;
  const auto first = c.at(0.0f);
  for (int k = 0; k < 4; k++) {
    // Exact equality over four components: t = 0 must return the first sample itself, tilt
    // included, with no rounding from interpolation.
    EXPECT_EQ(first[k], path->points[0].position[k]);
  }
  const float last[3] = {1, 2, 0};
  expect_near3(c.at(1.0f).data(), last);
  expect_near3(c.at(-0.5f).data(), first.data());
  expect_near3(c.at(1.5f).data(), last);
}

/* Positions far off the path (an offset or a time at the end of its range) land on it; no
 * position at all is no point. */
TEST(CurvePath, FarAndNonFinitePositions)
{
  PathCurve open(0, 3, 1, false);
  open.bevel({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}}, false);
  QKE_curve_path_build(&open.ob);
  ASSERT_NE(open.cu->path, nullptr);
  const float first[3] = {0, 0, 0}, last[3] = {1, 2, 0};
  // These magnitudes do not fit an int, and scaling FLT_MAX by a sample count can overflow a
  // float, so they probe clamping ahead of any conversion to an index.
  for (float t : {-FLT_MAX, -1e30f, -3e9f}) {
    expect_near3(open.at(t).data(), first);
  }
  for (float t : {3e9f, 1e30f, FLT_MAX}) {
    expect_near3(open.at(t).data(), last);
  }

  PathCurve closed(0, 4, 1, true);
  closed.bevel(unit_square, true);
  QKE_curve_path_build(&closed.ob);
  ASSERT_NE(closed.cu->path, nullptr);
  for (float t : {-FLT_MAX, -1e30f, 3e9f, 1e30f, FLT_MAX}) {
    SCOPED_TRACE(t);
    const auto loc = closed.at(t);
    // Floats this large carry no fraction, so the test asks only that x and y stay within the unit
    // square after wrapping.
    for (int k = 0; k < 2; k++) {
      EXPECT_GE(loc[k], -1e-5f);
      EXPECT_LE(loc[k], 1.0f + 1e-5f);
    }
  }
  // Near 4.0e6 adjacent floats are 0.25 apart, so 4000000.25 is held exactly and its fraction
  // survives the wrap.
  expect_near3(closed.at(4.0e6f + 0.25f).data(), closed.at(0.25f).data());

  float loc[4] = {9, 9, 9, 9}, dir[3] = {9, 9, 9};
  for (PathCurve *c : {&open, &closed}) {
    for (float t : {NAN, INFINITY, -INFINITY}) {
      EXPECT_EQ(QKE_curve_path_point_at(&c->ob, t, loc, dir, nullptr, nullptr, nullptr), 0);
    }
  }
  // The 9s are markers: still finding one after six rejected calls shows that loc was left
  // untouched.
  EXPECT_EQ(loc[0], 9.0f);
}

TEST(CurvePath, InterpolatesTiltRadiusWeightAndRotation)
{
  PathCurve c(0, 4, 1, false);
  CurveBevelPoint *p = c.bevel({{{0, 0, 0}}, {{2, 0, 0}}}, false);
  // The bevel points must be edited before the build, which blends them into the path's own
  // samples. The first point keeps the fixture's radius and weight; the expected midpoints imply 1
  // for both: (1 + 3) / 2 = 2 and (1 + 0) / 2 = 0.5.
  p[0].tilt = 0.0f;
  p[1].tilt = 1.0f;
  p[1].radius = 3.0f;
  p[1].weight = 0.0f;
  const float z[3] = {0, 0, 1};
  QVI_axis_angle_to_quat(p[1].orientation, z, float(M_PI / 2));
  QKE_curve_path_build(&c.ob);
  ASSERT_NE(c.cu->path, nullptr);
  ASSERT_EQ(c.cu->path->point_count, 3);
  const CurvePathPoint &mid = c.cu->path->points[1];
  EXPECT_NEAR(mid.position[0], 1.0f, 1e-5f);
  EXPECT_NEAR(mid.position[3], 0.5f, 1e-5f);
  EXPECT_NEAR(mid.point_radius, 2.0f, 1e-5f);
  EXPECT_NEAR(mid.point_weight, 0.5f, 1e-5f);
  float half[4];
  // Halfway to a quarter turn about z is an eighth turn, so the blended quaternion is compared
  // with one built for 45 degrees.
  QVI_axis_angle_to_quat(half, z, float(M_PI / 4));
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(mid.rotation[k], half[k], 1e-5f);
  }

  float loc[4], dir[3], rot[4], radius = -1, weight = -1;
  ASSERT_EQ(QKE_curve_path_point_at(&c.ob, 0.5f, loc, dir, rot, &radius, &weight), 1);
  EXPECT_NEAR(radius, 2.0f, 1e-5f);
  EXPECT_NEAR(weight, 0.5f, 1e-5f);
  EXPECT_LT(dir[0], 0.0f) << "the direction points back against the travel";
}

TEST(CurvePath, SinglePointAndCoincidentPointsStayFinite)
{
  struct Case {
    const char *name;
    std::vector<std::array<float, 3>> co;
    bool closed;
  };
  const Case cases[] = {
      {"one open point", {{{3, 4, 5}}}, false},
      {"one closed point", {{{3, 4, 5}}}, true},
      {"two coincident points", {{{3, 4, 5}}, {{3, 4, 5}}}, false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    PathCurve c(4, 1, 4, false);
    c.bevel(cs.co, cs.closed);
    QKE_curve_path_build(&c.ob);
    ASSERT_NE(c.cu->path, nullptr);
    // With zero length, a division by the length or by a gap between points would yield NaN or
    // infinity, which the position and isfinite checks below would catch.
    EXPECT_EQ(c.cu->path->total_length, 0.0f);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      const auto loc = c.at(t);
      expect_near3(loc.data(), cs.co[0].data());
      EXPECT_TRUE(std::isfinite(loc[3]));
    }
  }
}

TEST(CurvePath, FailuresReturnZeroWithoutWriting)
{
  PathCurve c(0, 4, 1, false);
  float loc[4] = {9, 9, 9, 9}, dir[3] = {9, 9, 9};

  testing::internal::CaptureStdout();
  Object lamp{};
  lamp.type = 10;
  // A non-curve object and a null one are refused silently, whereas a curve whose path has not
  // been built prints a message; separate captures keep the cases apart.
  EXPECT_EQ(QKE_curve_path_point_at(&lamp, 0.5f, loc, dir, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QKE_curve_path_point_at(nullptr, 0.5f, loc, dir, nullptr, nullptr, nullptr), 0);
  QKE_curve_path_build(&lamp);
  QKE_curve_path_build(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_curve_path_point_at(&c.ob, 0.5f, loc, dir, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no path!\n");

  /* No bevel list: no table is built. */
  QKE_curve_path_build(&c.ob);
  EXPECT_EQ(c.cu->path, nullptr);
  EXPECT_EQ(loc[0], 9.0f);
  EXPECT_EQ(dir[0], 9.0f);
}

TEST(CurvePath, IndexWrap)
{
  struct Case {
    int low, high, index, cyclic, expected;
  };
  // Bounds are inclusive, so the cyclic period is high - low + 1. For 2..5 that is 4: index -7 is
  // 9 below low, and -9 modulo 4 is 3, giving 2 + 3 = 5. Non-cyclic rows clamp, and 0..0 yields 0
  // either way.
  const Case cases[] = {
      {0, 4, 2, 0, 2}, {0, 4, -1, 0, 0}, {0, 4, 7, 0, 4},  {0, 4, -1, 1, 4},
      {0, 4, 5, 1, 0}, {0, 4, 12, 1, 2}, {2, 5, 0, 1, 4},  {2, 5, -7, 1, 5},
      {0, 0, 3, 1, 0}, {0, 0, -3, 0, 0},
  };
  for (const Case &cs : cases) {
    EXPECT_EQ(curve_path_index_wrap(cs.low, cs.high, cs.index, cs.cyclic), cs.expected)
        << cs.low << ".." << cs.high << " index " << cs.index << " cyclic " << cs.cyclic;
  }
}

using CurvePathHooks = AnimFixture;

TEST_F(CurvePathHooks, KernelAndCurveSlotsReachThePath)
{
  PathCurve c(0, 2, 1, false);
  c.bevel({{{0, 0, 0}}, {{4, 0, 0}}}, false);
  ASSERT_NE(QKE_curve_data_hooks.curve_path_build, nullptr);
  QKE_curve_data_hooks.curve_path_build(&c.ob);
  ASSERT_NE(c.cu->path, nullptr);

  int len = 0;
  float totdist = 0;
  QKE_curve_data_hooks.path_measure(c.cu->path, &len, &totdist);
  EXPECT_EQ(len, 2);
  EXPECT_FLOAT_EQ(totdist, 4.0f);
  float vec[4], quat[4], radius;
  EXPECT_EQ(QKE_curve_data_hooks.path_point(c.cu->path, 1, vec, quat, &radius), 1);
  EXPECT_FLOAT_EQ(vec[0], 4.0f);
  // Two samples make 0 and 1 the valid indices, so both neighbours of that range return 0.
  EXPECT_EQ(QKE_curve_data_hooks.path_point(c.cu->path, 2, vec, quat, &radius), 0);
  EXPECT_EQ(QKE_curve_data_hooks.path_point(c.cu->path, -1, vec, quat, &radius), 0);

  float loc[4], dir[3];
  ASSERT_NE(QKE_object_eval_hooks.curve_path_point_at, nullptr);
  EXPECT_EQ(QKE_object_eval_hooks.curve_path_point_at(&c.ob, 0.5f, loc, dir, nullptr, nullptr,
                                                      nullptr),
            1);
  EXPECT_NEAR(loc[0], 2.0f, 1e-5f);

  // The pointer is cleared after the free so that the curve does not keep a dangling path.
  QKE_object_hooks.path_free(c.cu->path);
  c.cu->path = nullptr;
}
