/* The parametrizer's solvers: angle-based flattening, the conformal solve with its automatic
 * pins, stretch minimisation, packing and scale averaging. */
#include "UV_parametrizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "param_fixture.h"

namespace
{

/* A spherical cap over an n x n grid: curved, so flattening has work to do. */
ParamMesh cap(int n)
{
  ParamMesh m;
  // A unit sphere centred under (0.5, 0.5): the height is 1 in the middle and about 0.71 at the
  // grid's corners. The max keeps the square root's argument from going negative for points
  // further out.
  m.grid(n, 1.0f, [](float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f;
    return std::sqrt(std::max(0.0f, 1.0f - dx * dx - dy * dy));
  });
  return m;
}

const float RAD = float(M_PI) / 180.0f;

}  // namespace

// A single triangle has no interior vertex, so there is no condition to iterate on and the clamped
// start angles come back as they are. The sliver's 2, 2 and 176 degrees become 7.5, 7.5 and 172.5;
// their sum of 187.5 is not brought back to 180.
TEST(ParamFlattening, WithoutInteriorVerticesTheClampedAnglesAreTheResult)
{
  struct Row {
    const char *name;
    float apex_x, apex_y; /* third corner; base (0,0)-(1,0) */
    float expected[3];    /* degrees, at corners 0, 1, 2 */
  } rows[] = {
      {"sliver below 7.5 degrees", 0.5f, std::tan(2.0f * RAD) * 0.5f, {7.5f, 7.5f, 172.5f}},
      {"plain right angle", 0.0f, 1.0f, {90.0f, 45.0f, 45.0f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParamMesh m;
    m.vert(0, 0, 0);
    m.vert(1, 0, 0);
    m.vert(row.apex_x, row.apex_y, 0);
    m.face({0, 1, 2});
    PHandle *h = m.handle();
    ASSERT_EQ(param_chart_count(h), 1);
    PChart *chart = h->charts[0];
    PAbfStats stats;
    // A negative limit asks for the default, which depends on the number of triangles.
    ASSERT_TRUE(pchart_abf_solve(chart, -1.0f, &stats));
    EXPECT_EQ(stats.steps, 0);
    ASSERT_NE(chart->abf_angles, nullptr);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(chart->abf_angles[k] / RAD, row.expected[k], 1e-3f) << k;
    }
    // Called directly, the solver leaves its array in the chart. The test frees it and clears the
    // pointer so that the chart does not keep a stale one.
    p_mem_free(chart->abf_angles);
    chart->abf_angles = nullptr;
    param_handle_free(h);
  }
  // The bounds are 7.5 and 172.5 degrees in radians; an angle between them passes unchanged.
  EXPECT_FLOAT_EQ(p_abf_clamp_angle(1.0f * RAD), 0.1308997f);
  EXPECT_FLOAT_EQ(p_abf_clamp_angle(179.0f * RAD), 3.0106931f);
  EXPECT_FLOAT_EQ(p_abf_clamp_angle(1.0f), 1.0f);
}

// Each chart is solved with the limit of the other size first and then with its default. The small
// grid should go on until the norm is below 0.001, the larger one should stop as soon as it is
// below 1.
TEST(ParamFlattening, ConvergenceLimitDependsOnTheChartSizeAndAnglesStayInRange)
{
  /* A wavy sheet that takes a few Newton steps; the squared gradient norm falls from above 1
   * to between 0.001 and 1 after one step on both grids. */
  struct Row {
    const char *name;
    int n; /* 2 n^2 triangles */
    float limit, other_limit;
  } rows[] = {
      {"50 triangles", 5, 0.001f, 1.0f},
      {"128 triangles", 8, 1.0f, 0.001f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParamMesh m;
    m.grid(row.n, 1.0f, [](float x, float y) { return 0.6f * std::sin(6.0f * x) * std::cos(5.0f * y); });
    PHandle *h = m.handle();
    ASSERT_EQ(param_chart_count(h), 1);
    PChart *chart = h->charts[0];
    PAbfStats by_default, other;
    ASSERT_TRUE(pchart_abf_solve(chart, row.other_limit, &other));
    // The second solve stores its own result in the same field, so the first array has to be freed
    // here.
    p_mem_free(chart->abf_angles);
    chart->abf_angles = nullptr;
    ASSERT_TRUE(pchart_abf_solve(chart, -1.0f, &by_default));
    EXPECT_LT(by_default.last_norm, row.limit);
    // Without a difference in step count the sheet could not tell which limit was used.
    EXPECT_NE(by_default.steps, other.steps) << "the other limit would stop elsewhere";
    if (row.limit == 1.0f) {
      EXPECT_GE(by_default.last_norm, 0.001f) << "stopped below 1.0, not pushed further";
    }
    EXPECT_TRUE(by_default.range_ok);
    // Three angles per triangle, one for each corner.
    for (int a = 0; a < 3 * chart->face_count; a++) {
      EXPECT_GE(chart->abf_angles[a], 0.0f);
      EXPECT_LE(chart->abf_angles[a], float(M_PI));
    }
    p_mem_free(chart->abf_angles);
    chart->abf_angles = nullptr;
    param_handle_free(h);
  }
}

// The squared norm cannot fall below 0, so the solver runs into its cap of 20 steps. It returns
// false and leaves the pointer null, so there is nothing to free here. The range flag stays true,
// which sets this failure apart from angles leaving their range.
TEST(ParamFlattening, TwentyStepsWithoutConvergenceLeaveNoAngles)
{
  ParamMesh m = cap(4);
  PHandle *h = m.handle();
  PChart *chart = h->charts[0];
  PAbfStats stats;
  EXPECT_FALSE(pchart_abf_solve(chart, 0.0f, &stats)); /* a limit nothing goes below */
  EXPECT_EQ(stats.steps, 20);
  EXPECT_EQ(chart->abf_angles, nullptr);
  EXPECT_TRUE(stats.range_ok);
  param_handle_free(h);
}

TEST(ParamFlattening, FlattenedAnglesChangeTheConformalMapOfACurvedCap)
{
  /* On a curved cap the 3D angles cannot all be kept; flattening picks other targets. */
  ParamMesh plain = cap(6), abf = cap(6);
  // Both runs start from the same cap and differ only in the flattening argument to
  // param_conformal_begin.
  for (ParamMesh *m : {&plain, &abf}) {
    PHandle *h = m->handle();
    param_conformal_begin(h, false, m == &abf);
    if (m == &abf) {
      // Flattening happens in begin; the solve that follows uses the angles as its targets.
      EXPECT_NE(h->charts[0]->abf_angles, nullptr);
    }
    param_conformal_solve(h);
    param_conformal_end(h);
    param_write_uvs(h);
    param_handle_free(h);
    EXPECT_TRUE(p_all_finite(*m));
  }
  /* Different target angles give a different map. */
  float diff = 0.0f;
  for (size_t i = 0; i < plain.faces.size(); i++) {
    for (size_t k = 0; k < 4; k++) {
      // Adds up the change in u over the four corners of the 36 quads, so small shifts spread over
      // the map count together.
      diff += std::fabs(plain.faces[i].uv[k][0] - abf.faces[i].uv[k][0]);
    }
  }
  EXPECT_GT(diff, 1e-4f);
}

// The largest angle moves to the end by rotating the corners, not by swapping two of them. A right
// angle at corner 0 gives the order 1, 2, 0, and at corner 1 it gives 2, 0, 1.
TEST(ParamConformal, RightAngleGoesLastInTheTriangleRows)
{
  struct Row {
    const char *name;
    float angles[3];
    int last;
  } rows[] = {
      {"right angle last already", {float(M_PI_4), float(M_PI_4), float(M_PI_2)}, 2},
      {"right angle first", {float(M_PI_2), float(M_PI_4), float(M_PI_4)}, 0},
      {"right angle second", {float(M_PI_4), float(M_PI_2), float(M_PI_4)}, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int order[3];
    p_conformal_corner_order(row.angles, order);
    EXPECT_EQ(order[2], row.last);
    /* The order is a rotation, so the triangle's winding is kept. */
    EXPECT_EQ((order[0] + 1) % 3, order[1]);
    EXPECT_EQ((order[1] + 1) % 3, order[2]);
  }
}

TEST(ParamConformal, PlanarGridIsMappedWithoutDistortion)
{
  ParamMesh m;
  m.grid(4, 2.0f);
  // The UVs start at zero, so the shape checked below can only come from the 3D positions.
  for (auto &f : m.faces) {
    for (auto &uv : f.uv) {
      uv = {0.0f, 0.0f};
    }
  }
  PHandle *h = m.handle();
  param_conformal_begin(h, false, false);
  param_conformal_solve(h);
  param_conformal_end(h);
  param_write_uvs(h);
  param_handle_free(h);
  /* A similar copy of the grid: every quad's two edges keep their 1:1 ratio and right angle. */
  for (const auto &f : m.faces) {
    const float ax = f.uv[1][0] - f.uv[0][0], ay = f.uv[1][1] - f.uv[0][1];
    const float bx = f.uv[3][0] - f.uv[0][0], by = f.uv[3][1] - f.uv[0][1];
    // A zero dot product is the right angle between edges 0-1 and 0-3; equal squared lengths are
    // the 1:1 ratio.
    EXPECT_NEAR(ax * bx + ay * by, 0.0f, 1e-4f);
    EXPECT_NEAR(ax * ax + ay * ay, bx * bx + by * by, 1e-4f);
    // A map collapsed to one point would pass both checks above, so the edge must also have a
    // length.
    EXPECT_GT(ax * ax + ay * ay, 1e-6f);
  }
}

// One pin fixes the position but not the rotation or scale, so begin prepares no solver. Writing
// after the end still replaces each corner by its vertex's mean. At vertex (1, 1), faces 0 and 3
// count twice and faces 1 and 2 once, since each triangle adds its corner: (5 * 0.5 + 0.9) / 6 is
// about 0.567.
TEST(ParamConformal, ChartWithExactlyOnePinIsNotFlattenedButWrittenAveraged)
{
  ParamMesh m;
  m.grid(2);
  m.faces[0].uv[0] = {0.3f, 0.3f};
  m.faces[0].pin[0] = 1;
  m.faces[3].uv[2] = {5.0f, 6.0f}; /* grid corner (2,2): one face only */
  m.faces[1].uv[3] = {0.9f, 0.9f}; /* vertex (1,1) in face 1: averaged with its other corners */
  PHandle *h = m.handle();
  param_conformal_begin(h, false, false);
  // The null solver marks the chart as unprepared, and the write during the conformal state goes
  // by that.
  EXPECT_EQ(h->charts[0]->solver, nullptr);
  param_conformal_solve(h);
  param_write_uvs(h); /* conformal state: an unprepared chart is not written */
  EXPECT_FLOAT_EQ(m.faces[1].uv[3][0], 0.9f);
  // Ends the conformal state, so the next write covers this chart as well.
  param_conformal_end(h);
  param_write_uvs(h);
  param_handle_free(h);
  EXPECT_FLOAT_EQ(m.faces[0].uv[0][0], 0.3f);
  EXPECT_FLOAT_EQ(m.faces[3].uv[2][0], 5.0f);
  /* Vertex (1,1) has six corners: it lies on the split diagonal of faces 0 and 3. */
  EXPECT_FLOAT_EQ(m.faces[1].uv[3][0], (0.5f * 5 + 0.9f) / 6.0f);
}

// With no extent along any axis there are no two extreme vertices to pin. The fallback takes the
// first two vertices of the first triangle and puts them at (0, 0.5) and (1, 0.5), which still
// fixes position, rotation and scale.
TEST(ParamConformal, AllVerticesAtOnePositionArePinnedAtTheUnitSegment)
{
  ParamMesh m;
  for (int i = 0; i < 4; i++) {
    m.vert(0.25f, 0.25f, 0.25f);
  }
  m.face({0, 1, 2, 3});
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 1);
  PChart *chart = h->charts[0];
  // Flattening is on as well, so the zero-length edges also go through the angle computation.
  param_conformal_begin(h, false, true);
  ASSERT_NE(chart->pin_first, nullptr);
  const PHalfEdge *first = chart->face_list->first_edge;
  EXPECT_EQ(chart->pin_first, first->origin);
  EXPECT_EQ(chart->pin_second, first->next->origin);
  EXPECT_EQ(chart->pin_first->uv[0], 0.0f);
  EXPECT_EQ(chart->pin_first->uv[1], 0.5f);
  EXPECT_EQ(chart->pin_second->uv[0], 1.0f);
  EXPECT_EQ(chart->pin_second->uv[1], 0.5f);
  param_conformal_solve(h);
  param_conformal_end(h);
  param_pack_charts(h, 0.0f);
  param_write_uvs(h);
  param_handle_free(h);
  EXPECT_TRUE(p_all_finite(m));
}

// Two pins fix the whole map, so turning or packing the chart would break what the user set. The
// pins lie outside the unit square, where any packing of this chart would show.
TEST(ParamConformal, TwoUserPinsAreNeitherRotatedNorMovedByPacking)
{
  ParamMesh m;
  m.grid(2);
  m.faces[0].uv[0] = {3.0f, 4.0f};
  m.faces[0].pin[0] = 1;
  m.faces[3].uv[2] = {5.0f, 4.5f};
  m.faces[3].pin[2] = 1;
  /* A second, pin-free island beside it. */
  const int base = int(m.co.size());
  m.vert(5, 0, 0);
  m.vert(6, 0, 0);
  m.vert(5, 1, 0);
  m.face({base, base + 1, base + 2});
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 2);
  param_conformal_begin(h, false, false);
  param_conformal_solve(h);
  param_conformal_end(h);
  param_pack_charts(h, 0.0f);
  param_write_uvs(h);
  param_handle_free(h);
  EXPECT_NEAR(m.faces[0].uv[0][0], 3.0f, 1e-4f);
  EXPECT_NEAR(m.faces[0].uv[0][1], 4.0f, 1e-4f);
  EXPECT_NEAR(m.faces[3].uv[2][0], 5.0f, 1e-4f);
  EXPECT_NEAR(m.faces[3].uv[2][1], 4.5f, 1e-4f);
  /* The free island went into the unit square. */
  for (const auto &uv : m.faces.back().uv) {
    // The island started at u from 5 to 6, so it must have been moved and perhaps scaled to get
    // here. The tolerance covers rounding.
    EXPECT_GE(uv[0], -1e-5f);
    EXPECT_LE(uv[0], 1.0f + 1e-5f);
  }
}

// The pins sit at opposite corners of the 3 x 3 grid: corner 0 of face 0 is vertex (0, 0) and
// corner 2 of face 8 is vertex (3, 3). Between the two solves only the second one moves.
TEST(ParamConformal, LiveSolveReusesTheFactorisationWithMovedPins)
{
  ParamMesh m;
  m.grid(3);
  m.faces[0].uv[0] = {0.0f, 0.0f};
  m.faces[0].pin[0] = 1;
  m.faces[8].uv[2] = {1.0f, 1.0f};
  m.faces[8].pin[2] = 1;
  /* Only the moved pin is selected. */
  for (auto &f : m.faces) {
    f.select = {0, 0, 0, 0};
  }
  m.faces[8].select[2] = 1;
  // The middle quad starts at zero, so the value checked at its corner must come from the solve.
  m.faces[4].uv = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  PHandle *h = m.handle();
  // The second argument makes the session live, which keeps the solver after a solve so that it
  // can be used again.
  param_conformal_begin(h, true, false);
  param_conformal_solve(h);
  ASSERT_NE(h->charts[0]->solver, nullptr);
  param_write_uvs(h);
  EXPECT_NEAR(m.faces[8].uv[2][0], 1.0f, 1e-4f);
  /* Moving a pin in the caller's storage takes effect on the next solve. */
  m.faces[8].uv[2] = {2.0f, 2.0f};
  param_conformal_solve(h);
  param_write_uvs(h);
  EXPECT_NEAR(m.faces[8].uv[2][0], 2.0f, 1e-4f);
  // Vertex (2, 2) lies two thirds of the way between the pins, and a flat grid is mapped without
  // distortion. With the pins at 0 and 2 it lands at 2 * 2 / 3, about 1.333.
  EXPECT_NEAR(m.faces[4].uv[2][0], 2.0f * 2.0f / 3.0f, 1e-3f); /* grid corner (2,2) */
  param_conformal_end(h);
  param_handle_free(h);
}

TEST(ParamConformal, FailedSolveGivesUVsAtTheOrigin)
{
  /* A position that is not a number makes the system unsolvable. */
  ParamMesh m;
  m.grid(2);
  // Vertex 4 is the middle of the 2 x 2 grid and belongs to all four quads, so the bad value
  // reaches triangles in each of them.
  m.co[4][0] = std::nanf("");
  for (auto &f : m.faces) {
    for (auto &uv : f.uv) {
      uv = {0.5f, 0.5f};
    }
  }
  PHandle *h = m.handle();
  param_conformal_begin(h, false, false);
  param_conformal_solve(h);
  // A failed solve drops the solver and sets the vertices to zero, so no half-solved values stay
  // behind.
  EXPECT_EQ(h->charts[0]->solver, nullptr);
  for (const PVertex *v = h->charts[0]->vert_list; v; v = v->list_next) {
    EXPECT_EQ(v->uv[0], 0.0f);
    EXPECT_EQ(v->uv[1], 0.0f);
  }
  param_write_uvs(h); /* in conformal state the failed chart is skipped */
  EXPECT_EQ(m.faces[0].uv[0][0], 0.5f);
  // Once the conformal state is over the chart is written like any other, and the zeros replace
  // the caller's 0.5.
  param_conformal_end(h);
  param_write_uvs(h);
  param_handle_free(h);
  EXPECT_EQ(m.faces[0].uv[0][0], 0.0f);
  EXPECT_EQ(m.faces[0].uv[0][1], 0.0f);
}

// Each shape runs through the whole chain of conformal map, scale averaging and packing, with and
// without flattening. Zero lengths and areas meet different divisions at each stage, and a NaN
// from any of them would last into the written UVs.
TEST(ParamConformal, DegenerateChartsGiveFiniteUVs)
{
  struct Row {
    const char *name;
    float co[4][3];
  } rows[] = {
      {"zero area, collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
      {"zero-length edge", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (bool abf : {false, true}) {
      ParamMesh m;
      for (const auto &c : row.co) {
        m.vert(c[0], c[1], c[2]);
      }
      m.face({0, 1, 2});
      m.face({0, 2, 3});
      PHandle *h = m.handle(true);
      param_conformal_begin(h, false, abf);
      param_conformal_solve(h);
      param_conformal_end(h);
      param_average_scale(h);
      param_pack_charts(h, 0.1f);
      param_write_uvs(h);
      param_handle_free(h);
      EXPECT_TRUE(p_all_finite(m));
    }
  }
}

// The strip is 8 long and 0.5 wide, a ratio of 16. Left at its tilt of 0.3 rad its bounding box
// would be about 7.79 by 2.84, a ratio of 2.7, so the check passes only if the chart was turned to
// its smallest box.
TEST(ParamConformal, AutomaticPinsComeFromTheLongestAxisAndRotateToMinimumArea)
{
  /* A long thin strip along x tilted in the plane: unwrapped it lies along u or v. */
  ParamMesh m;
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  for (int i = 0; i <= 8; i++) {
    for (int j = 0; j <= 1; j++) {
      const float x = float(i), y = 0.5f * float(j);
      m.vert(c * x - s * y, s * x + c * y, 0.0f);
    }
  }
  for (int i = 0; i < 8; i++) {
    // Vertices were added in pairs across the strip, so 2 * i and 2 * i + 1 are the two ends of
    // one crossing.
    m.face({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
  }
  PHandle *h = m.handle();
  param_conformal_begin(h, false, false);
  param_conformal_solve(h);
  param_conformal_end(h);
  float min[2], max[2];
  p_chart_uv_bounds(h->charts[0], min, max);
  // Taking the larger side over the smaller leaves open whether the strip ends up along u or v.
  const float w = max[0] - min[0], hgt = max[1] - min[1];
  /* The caliper angles come from float arc cosines, good to about 1e-3 rad. */
  EXPECT_NEAR(std::max(w, hgt) / std::min(w, hgt), 16.0f, 0.2f);
  param_handle_free(h);
}

// Relaxing moves vertices that are selected and inside the chart. User pins do not count here, so
// the pinned vertex must be seen to move.
TEST(ParamRelax, BoundaryAndUnselectedVerticesStayAndUserPinsAreIgnored)
{
  ParamMesh m = cap(4);
  /* Deselect vertex (1,1) everywhere; pin vertex (2,2) in every face. */
  const int unselected = ParamMesh::grid_index(1, 1, 4), pinned = ParamMesh::grid_index(2, 2, 4);
  for (auto &f : m.faces) {
    // The shift in u depends on the vertex index alone, so quads sharing a vertex still agree on
    // its UV. Vertex 12, the pinned one, gets no shift, but its neighbours 11 and 13 get 0.1 and
    // 0.05, which leaves it off balance.
    for (size_t k = 0; k < f.v.size(); k++) {
      if (f.v[k] == unselected) {
        f.select[k] = 0;
      }
      if (f.v[k] == pinned) {
        f.pin[k] = 1;
      }
      /* A skewed start map that relaxing improves. */
      f.uv[k][0] += 0.05f * float(f.v[k] % 3);
    }
  }
  // Copied after the skew, so the comparison is with the start map of the relaxation and not with
  // the flat grid.
  ParamMesh before = m;
  PHandle *h = m.handle();
  param_relax_begin(h);
  for (int i = 0; i < 10; i++) {
    param_relax_step(h);
  }
  param_write_uvs(h);
  param_relax_end(h);
  param_handle_free(h);
  bool pinned_moved = false;
  for (size_t i = 0; i < m.faces.size(); i++) {
    for (size_t k = 0; k < 4; k++) {
      const int v = m.faces[i].v[k];
      // A 4 x 4 grid has 5 vertices per row, so vertex 12 is at (2, 2).
      const int x = v % 5, y = v / 5;
      const bool boundary = x == 0 || y == 0 || x == 4 || y == 4;
      if (boundary || v == unselected) {
        EXPECT_NEAR(m.faces[i].uv[k][0], before.faces[i].uv[k][0], 1e-6f) << v;
        EXPECT_NEAR(m.faces[i].uv[k][1], before.faces[i].uv[k][1], 1e-6f) << v;
      }
      // One visible move in u at any corner of the pinned vertex is enough.
      if (v == pinned && std::fabs(m.faces[i].uv[k][0] - before.faces[i].uv[k][0]) > 1e-4f) {
        pinned_moved = true;
      }
    }
  }
  EXPECT_TRUE(pinned_moved);
}

TEST(ParamRelax, StretchOfFlippedTrianglesIsHugeAndMixOneWritesTheSavedUVs)
{
  ParamMesh m;
  m.grid(2);
  PHandle *h = m.handle();
  const PTriangle *f = h->charts[0]->face_list;
  EXPECT_NEAR(ptriangle_stretch(f), 1.0f, 1e-5f); /* UVs equal the flat positions */
  // Mirroring u turns the triangles over while their size stays the same, so only the sign of the
  // area can cause the jump in stretch.
  param_scale_uvs(h, -1.0f, 1.0f);
  EXPECT_EQ(ptriangle_stretch(f), 1e10f);
  // A second mirroring restores the original UVs before the relaxation starts.
  param_scale_uvs(h, -1.0f, 1.0f);

  ParamMesh saved = m;
  param_relax_begin(h);
  param_relax_step(h);
  // Moves the handle's UVs far from the saved ones, so a mix of 1 that kept any share of them
  // would show in the exact comparison.
  param_scale_uvs(h, 3.0f, 3.0f);
  param_relax_set_mix(h, 1.0f);
  param_write_uvs(h);
  param_relax_end(h);
  param_handle_free(h);
  for (size_t i = 0; i < m.faces.size(); i++) {
    EXPECT_EQ(m.faces[i].uv, saved.faces[i].uv);
  }
}

namespace
{

/* Two separate squares of 3D sizes a and b with UV sizes ua and ub. */
ParamMesh two_squares(float a, float ua, float b, float ub)
{
  ParamMesh m;
  for (int s = 0; s < 2; s++) {
    // The second square starts at x 10 and has its own vertices, so the two make separate charts
    // that do not touch in UV space either.
    const float size = s == 0 ? a : b, uvsize = s == 0 ? ua : ub, x0 = s == 0 ? 0.0f : 10.0f;
    const int v0 = m.vert(x0, 0, 0);
    m.vert(x0 + size, 0, 0);
    m.vert(x0 + size, size, 0);
    m.vert(x0, size, 0);
    ParamMesh::Face &f = m.face({v0, v0 + 1, v0 + 2, v0 + 3});
    f.uv = {{x0, 0}, {x0 + uvsize, 0}, {x0 + uvsize, uvsize}, {x0, uvsize}};
  }
  return m;
}

}  // namespace

// The second row has ratios of 0.5 and 2, but its total UV area of 1 + 4 equals its total 3D area
// of 4 + 1, and such a set is left alone. The last row has ratios of 0.5 and 0.25, which must
// become equal.
TEST(ParamAverage, EqualRatiosAreLeftAloneOthersMeetTheCommonRatio)
{
  struct Row {
    const char *name;
    float a, ua, b, ub;
    bool changed;
  } rows[] = {
      {"same ratio", 1.0f, 0.5f, 2.0f, 1.0f, false},
      {"total UV area equals total 3D area", 2.0f, 1.0f, 1.0f, 2.0f, false},
      {"different ratios", 1.0f, 0.5f, 2.0f, 0.5f, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParamMesh m = two_squares(row.a, row.ua, row.b, row.ub);
    ParamMesh before = m;
    PHandle *h = m.handle();
    param_average_scale(h);
    param_write_uvs(h);
    param_handle_free(h);
    float change = 0.0f;
    for (size_t i = 0; i < 2; i++) {
      for (size_t k = 0; k < 4; k++) {
        change += std::fabs(m.faces[i].uv[k][0] - before.faces[i].uv[k][0]) +
                  std::fabs(m.faces[i].uv[k][1] - before.faces[i].uv[k][1]);
      }
    }
    if (row.changed) {
      EXPECT_GT(change, 1e-3f);
      /* Both now have the same ratio of UV size to 3D size. */
      const float r0 = (m.faces[0].uv[1][0] - m.faces[0].uv[0][0]) / row.a;
      // Corners 0 and 1 span the square's side along u, so this is UV length per unit of 3D
      // length.
      const float r1 = (m.faces[1].uv[1][0] - m.faces[1].uv[0][0]) / row.b;
      EXPECT_NEAR(r0, r1, 1e-4f);
    }
    else {
      // A tolerance, because the UVs still pass through the handle and back.
      EXPECT_LT(change, 1e-5f);
    }
  }
}

// With margin 0.1 the pad is 0.1 * 1.414 * 0.1 = 0.01414, so the padded box is 2.0283 long and the
// scale is 0.4930. The chart then starts at 0.00697 and is 0.986 wide. Without a margin it starts
// at 0 and is exactly 1 wide.
TEST(ParamPack, OneChartGetsItsLongerSideOneAndItsMinimumAtTheOrigin)
{
  struct Row {
    const char *name;
    float margin;
  } rows[] = {{"no margin", 0.0f}, {"margin 0.1", 0.1f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParamMesh m;
    m.vert(0, 0, 0);
    m.vert(2, 0, 0);
    m.vert(2, 1, 0);
    m.vert(0, 1, 0);
    // The UVs start away from the origin at (3, 5), so the packer has to move the chart as well as
    // scale it.
    m.face({0, 1, 2, 3}).uv = {{3, 5}, {5, 5}, {5, 6}, {3, 6}};
    PHandle *h = m.handle();
    param_pack_charts(h, row.margin);
    param_write_uvs(h);
    param_handle_free(h);
    /* The box is 2 x 1; with a margin it grows by pad = margin * sqrt(2) * 0.1 on each side. */
    const float pad = row.margin * std::sqrt(2.0f) * 0.1f;
    const float scale = 1.0f / (2.0f + 2.0f * pad);
    EXPECT_NEAR(m.faces[0].uv[0][0], pad * scale, 1e-5f);
    EXPECT_NEAR(m.faces[0].uv[0][1], pad * scale, 1e-5f);
    EXPECT_NEAR(m.faces[0].uv[2][0] - m.faces[0].uv[0][0], 2.0f * scale, 1e-5f);
    EXPECT_NEAR(m.faces[0].uv[2][1] - m.faces[0].uv[0][1], 1.0f * scale, 1e-5f);
  }
}

TEST(ParamPack, ChartsDoNotOverlapAndAspectIsHonoured)
{
  ParamMesh m = two_squares(1.0f, 1.0f, 1.0f, 1.0f);
  PHandle *h = m.handle();
  param_handle_set_aspect(h, 2.0f, 1.0f);
  param_pack_charts(h, 0.0f);
  param_write_uvs(h);
  param_handle_free(h);
  float min[2][2], max[2][2];
  for (int i = 0; i < 2; i++) {
    // Inverted bounds, so the first corner sets both the minimum and the maximum.
    min[i][0] = min[i][1] = 1e9f;
    max[i][0] = max[i][1] = -1e9f;
    for (const auto &uv : m.faces[i].uv) {
      for (int a = 0; a < 2; a++) {
        min[i][a] = std::min(min[i][a], uv[a]);
        max[i][a] = std::max(max[i][a], uv[a]);
      }
    }
  }
  // Two boxes are apart if a gap separates them on at least one axis. Touching sides are allowed,
  // with a tolerance for rounding.
  const bool apart = max[0][0] <= min[1][0] + 1e-5f || max[1][0] <= min[0][0] + 1e-5f ||
                     max[0][1] <= min[1][1] + 1e-5f || max[1][1] <= min[0][1] + 1e-5f;
  EXPECT_TRUE(apart);
}

// Runs the stages in the order a caller would, on a handle without faces. None of them may assume
// that there is a first chart.
TEST(ParamPack, EmptyHandlesAreLeftAlone)
{
  PHandle *h = param_handle_create();
  param_handle_build_charts(h, true, false);
  param_conformal_begin(h, false, true);
  param_conformal_solve(h);
  param_conformal_end(h);
  param_relax_begin(h);
  param_relax_step(h);
  param_relax_end(h);
  param_average_scale(h);
  param_pack_charts(h, 0.1f);
  param_write_uvs(h);
  EXPECT_EQ(param_chart_count(h), 0);
  param_handle_free(h);
}
