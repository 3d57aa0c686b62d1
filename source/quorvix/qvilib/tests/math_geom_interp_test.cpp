/*
 * Checks interpolation weights, texture mappings, tangents and the fitting of a transform between
 * two point clouds, mostly through tables of small cases that can be worked out by hand. A row
 * holds the input and the expected output, and its name is put in the failure trace. Outputs are
 * often preset to -9 or 9, values no case expects, so a function that returns without writing is
 * noticed. Many rows cover degenerate input such as collinear corners, empty arrays, zero weights
 * and coincident points, where the functions must give a defined result instead of dividing by
 * zero.
 */
#include "QVI_math_geom.h"

#include "QVI_memarena.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using qvi_test::expect_v3_near;
using qvi_test::V3;

} // namespace

/* ---- Interpolation weights ---- */

TEST(GeomInterpWeights, FaceWeights)
{
  // w follows the corner order c0 to c3. For a triangle c3 is unused and w[3] must be 0.
  struct Row {
    const char *name;
    V3 c0, c1, c2, c3;
    bool quad;
    V3 p;
    float w[4];
  };
  // Corners of the unit square in order round its edge, so the quad splits along c1-c3 into (c0,
  // c1, c3) and (c1, c2, c3).
  const V3 s0 = {0, 0, 0}, s1 = {1, 0, 0}, s2 = {1, 1, 0}, s3 = {0, 1, 0};
  const Row rows[] = {
      {"quad corner c2 exactly", s0, s1, s2, s3, true, s2, {0, 0, 1, 0}},
      {"quad corner c3 exactly", s0, s1, s2, s3, true, s3, {0, 0, 0, 1}},
      /* The centre lies on the c1-c3 edge of the first triangle, whose weights stand. */
      {"square centre", s0, s1, s2, s3, true, {0.5f, 0.5f, 0}, {0, 0.5f, 0, 0.5f}},
      {"inside the first triangle", s0, s1, s2, s3, true, {0.2f, 0.3f, 0}, {0.5f, 0.2f, 0, 0.3f}},
      /* Beyond c1-c3 the first triangle gives w[0] = -0.7; the second, (c1, c2, c3), is used. */
      {"inside the second triangle", s0, s1, s2, s3, true, {0.9f, 0.8f, 0}, {0, 0.2f, 0.7f, 0.1f}},
      /* c0, c1, c3 collinear: the first triangle is degenerate, the second takes over. */
      {"degenerate first triangle",
       {0, 0, 0},
       {1, 0, 0},
       {1, 1, 0},
       {2, 0, 0},
       true,
       {1.25f, 0.25f, 0},
       {0, 0.5f, 0.25f, 0.25f}},
      {"triangle", s0, s1, s3, {}, false, {0.25f, 0.25f, 0}, {0.5f, 0.25f, 0.25f, 0}},
      {"triangle corner", s0, s1, s3, {}, false, s1, {0, 1, 0, 0}},
      {"triangle in the yz plane",
       {0, 0, 0},
       {0, 2, 0},
       {0, 0, 2},
       {},
       false,
       {0, 0.5f, 0.5f},
       {0.5f, 0.25f, 0.25f, 0}},
      {"point above a triangle keeps its projection",
       s0,
       s1,
       s3,
       {},
       false,
       {0.25f, 0.25f, 7},
       {0.5f, 0.25f, 0.25f, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float w[4] = {-9, -9, -9, -9};
    // A null fourth corner is what selects the triangle case.
    QVI_v3_face_interp_weights(w, row.c0.p(), row.c1.p(), row.c2.p(),
                               row.quad ? row.c3.p() : nullptr, row.p.p());
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(w[i], row.w[i], 1e-6f) << "weight " << i;
    }
  }
}

TEST(GeomInterpWeights, BarycentricDegenerateAndPlain)
{
  const V3 c = {1, 2, 3}, n = {0, 0, 1};
  float w[3];
  // Three equal corners have no area: the return value 1 reports it, and the weights are still
  // usable at one third each.
  EXPECT_EQ(QVI_v3_barycentric_weights(c.p(), c.p(), c.p(), c.p(), n.p(), w), 1);
  for (float wi : w) {
    EXPECT_FLOAT_EQ(wi, 1.0f / 3.0f);
  }
  const V3 a = {0, 0, 0}, b = {4, 0, 0}, d = {0, 4, 0}, p = {1, 2, 0};
  // p = (1, 2) is 1/4 of the way along b and 2/4 along d, which leaves 1/4 for a. Returning 0
  // means the triangle was not degenerate.
  EXPECT_EQ(QVI_v3_barycentric_weights(a.p(), b.p(), d.p(), p.p(), n.p(), w), 0);
  EXPECT_NEAR(w[0], 0.25f, 1e-6f);
  EXPECT_NEAR(w[1], 0.25f, 1e-6f);
  EXPECT_NEAR(w[2], 0.5f, 1e-6f);
}

TEST(GeomInterpWeights, Barycentric2D)
{
  struct Row {
    const char *name;
    float c0[2], c1[2], c2[2], p[2];
    float w[3];
  };
  const float third = 1.0f / 3.0f;
  // Weights belong to corners, so swapping two corners swaps their weights, and the sign of the
  // area cancels out. At (4, 4) the weights are -1, 1, 1: they still sum to 1, and the negative
  // one tells that the point is outside.
  const Row rows[] = {
      {"inside", {0, 0}, {4, 0}, {0, 4}, {1, 2}, {0.25f, 0.25f, 0.5f}},
      {"clockwise gives the same weights", {0, 0}, {0, 4}, {4, 0}, {1, 2}, {0.25f, 0.5f, 0.25f}},
      {"outside has a negative weight", {0, 0}, {4, 0}, {0, 4}, {4, 4}, {-1, 1, 1}},
      {"zero area", {0, 0}, {1, 1}, {2, 2}, {5, 0}, {third, third, third}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float w[3];
    QVI_v2_barycentric_weights(row.c0, row.c1, row.c2, row.p, w);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(w[i], row.w[i], 1e-6f) << "weight " << i;
    }
  }
}

TEST(GeomInterpWeights, MeanValueReproducesThePoint)
{
  struct Row {
    const char *name;
    std::vector<V3> corners;
    V3 p;
  };
  /* Mean-value coordinates have linear precision: sum w[i] c[i] = p inside a convex polygon. */
  const Row rows[] = {
      {"square centre", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0.5f, 0.5f, 0}},
      {"square off centre", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0.2f, 0.7f, 0}},
      {"triangle", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {1, 1, 0}},
      {"pentagon in a tilted plane",
       {{1, 0, 0},
        {0.309f, 0.951f, 0.951f},
        {-0.809f, 0.588f, 0.588f},
        {-0.809f, -0.588f, -0.588f},
        {0.309f, -0.951f, -0.951f}},
       {0.1f, 0.2f, 0.2f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int n = int(row.corners.size());
    std::vector<float> w(size_t(n), -9.0f);
    // The cast reads the vector as packed float triples, so V3 must hold exactly three floats and
    // nothing else.
    QVI_v3_poly_mean_value_weights(
        w.data(), reinterpret_cast<const float(*)[3]>(row.corners.data()), n, row.p.p());
    V3 sum = {0, 0, 0};
    float total = 0.0f;
    for (int i = 0; i < n; i++) {
      // Strictly positive weights are expected because these points lie inside convex polygons.
      EXPECT_GT(w[size_t(i)], 0.0f) << "weight " << i;
      sum.x += w[size_t(i)] * row.corners[size_t(i)].x;
      sum.y += w[size_t(i)] * row.corners[size_t(i)].y;
      sum.z += w[size_t(i)] * row.corners[size_t(i)].z;
      total += w[size_t(i)];
    }
    EXPECT_NEAR(total, 1.0f, 1e-6f);
    expect_v3_near(sum.p(), row.p, 1e-5f);
  }
}

TEST(GeomInterpWeights, MeanValueEdgeCases)
{
  const float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  float w[4] = {-9, -9, -9, -9};
  // The point is exactly a corner, at distance 0, where the general formula would divide by zero.
  // That corner must take the whole weight.
  QVI_v3_poly_mean_value_weights(w, square, 4, square[2]);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 0.0f);
  EXPECT_EQ(w[2], 1.0f);
  EXPECT_EQ(w[3], 0.0f);

  float untouched = -9;
  // With no corners nothing may be written, as a caller's array can be empty.
  QVI_v3_poly_mean_value_weights(&untouched, square, 0, square[0]);
  EXPECT_EQ(untouched, -9);
}

TEST(GeomInterpWeights, BarycentricTransform)
{
  // s is the source triangle, t the target one. p is expressed by its weights in the source plane
  // plus a height along the source normal, and both are carried over to the target.
  struct Row {
    const char *name;
    V3 s0, s1, s2, t0, t1, t2, p;
    V3 expected;
  };
  const V3 u0 = {0, 0, 0}, u1 = {1, 0, 0}, u2 = {0, 1, 0};
  /* The height above the source plane scales with sqrt(target area / source area). */
  const Row rows[] = {
      {"same triangle", u0, u1, u2, u0, u1, u2, {0.25f, 0.25f, 1}, {0.25f, 0.25f, 1}},
      {"same triangle wound clockwise",
       u0,
       u2,
       u1,
       u0,
       u2,
       u1,
       {0.25f, 0.25f, 1},
       {0.25f, 0.25f, 1}},
      {"moved target",
       u0,
       u1,
       u2,
       {5, 5, 5},
       {6, 5, 5},
       {5, 6, 5},
       {0.5f, 0.25f, -2},
       {5.5f, 5.25f, 3}},
      {"doubled target",
       u0,
       u1,
       u2,
       {0, 0, 0},
       {2, 0, 0},
       {0, 2, 0},
       {0.25f, 0.25f, 1},
       {0.5f, 0.5f, 2}},
      {"source in the xz plane to the xy plane",
       {0, 0, 0},
       {0, 0, 1},
       {1, 0, 0},
       u0,
       u2,
       u1,
       {0.25f, 0.5f, 0.25f},
       {0.25f, 0.25f, -0.5f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float out[3];
    // Target corners come before source corners. In the doubled row the area grows by 4, so the
    // height 1 is scaled by sqrt(4) to 2. In the last row the source normal is +y and the target
    // normal -z, so a height of 0.5 ends up as z = -0.5.
    QVI_barycentric_transform(out, row.p.p(), row.t0.p(), row.t1.p(), row.t2.p(), row.s0.p(),
                              row.s1.p(), row.s2.p());
    expect_v3_near(out, row.expected, 1e-5f);
  }
}

TEST(GeomInterpWeights, BarycentricTransformDegenerateSourceStaysFinite)
{
  const V3 s = {1, 1, 1}, t0 = {0, 0, 0}, t1 = {1, 0, 0}, t2 = {0, 1, 0}, p = {2, 2, 2};
  float out[3];
  // The source area is 0 and the height scale has it as divisor. The test asks just for finite
  // output, not for a particular point.
  QVI_barycentric_transform(out, p.p(), t0.p(), t1.p(), t2.p(), s.p(), s.p(), s.p());
  for (float c : out) {
    EXPECT_TRUE(std::isfinite(c));
  }
}

TEST(GeomInterpSparse, FillsGaps)
{
  // Marks an entry as missing. A real value equal to it could not be told from a gap.
  constexpr float S = -1.0f;
  struct Row {
    const char *name;
    std::vector<float> values;
    int expected;
    std::vector<float> filled;
  };
  // expected is 1 when gaps were filled, 0 when there were none and -1 when there is no valid
  // value to fill from. Gaps between two values are filled linearly: from 1 to 4 over three steps
  // gives 2 and 3. Gaps at the ends copy the nearest valid value.
  const Row rows[] = {
      {"gaps inside and at both ends", {S, 1, S, S, 4, S}, 1, {1, 1, 2, 3, 4, 4}},
      {"nothing skipped", {1, 2, 3}, 0, {1, 2, 3}},
      {"everything skipped", {S, S}, -1, {S, S}},
      {"empty", {}, -1, {}},
      {"one valid value", {S, S, 7, S}, 1, {7, 7, 7, 7}},
      {"long gap", {0, S, S, S, 8}, 1, {0, 2, 4, 6, 8}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Filling happens in place, so the row's own vector is copied.
    std::vector<float> values = row.values;
    EXPECT_EQ(interp_sparse_array(values.data(), int(values.size()), S), row.expected);
    ASSERT_EQ(values.size(), row.filled.size());
    for (size_t i = 0; i < values.size(); i++) {
      EXPECT_NEAR(values[i], row.filled[i], 1e-6f) << "entry " << i;
    }
  }
}

TEST(GeomInterpCubic, MatchesEndPointsAndTangents)
{
  const V3 x1 = {0, 0, 0}, v1 = {1, 0, 0}, x2 = {2, 2, 0}, v2 = {0, 3, 0};
  float x[3], v[3];
  // The parameter runs from 0 to 1 and velocities are per unit of it, so the ends must return the
  // given positions and velocities unchanged.
  QVI_v3_interp_cubic(x, v, x1.p(), v1.p(), x2.p(), v2.p(), 0.0f);
  expect_v3_near(x, x1, 1e-6f);
  expect_v3_near(v, v1, 1e-6f);
  QVI_v3_interp_cubic(x, v, x1.p(), v1.p(), x2.p(), v2.p(), 1.0f);
  expect_v3_near(x, x2, 1e-6f);
  expect_v3_near(v, v2, 1e-6f);

  /* With zero end velocities the midpoint is halfway, moving at 1.5 times the chord. */
  const V3 zero = {0, 0, 0}, far = {4, -2, 8};
  QVI_v3_interp_cubic(x, v, zero.p(), zero.p(), far.p(), zero.p(), 0.5f);
  expect_v3_near(x, {2, -1, 4}, 1e-6f);
  // The blend 3t^2 - 2t^3 has the slope 6t - 6t^2, which is 1.5 at t = 0.5: 1.5 * (4, -2, 8) = (6,
  // -3, 12).
  expect_v3_near(v, {6, -3, 12}, 1e-6f);
}

/* ---- Texture mappings and tangents ---- */

TEST(GeomMapping, TubeAndSphere)
{
  struct Row {
    const char *name;
    V3 dir;
    float tube_u, tube_v, sphere_u, sphere_v;
  };
  // u goes round the z axis: 0 at -y, 0.25 at +x, 0.5 at +y, 0.75 at -x. Tube v is (z + 1) / 2
  // with z taken as it is, so z = 2 gives 1.5, while sphere v depends on direction alone and gives
  // 0.75 there. On the axis there is no angle, so u is 0, and tube v is 0 as well.
  const Row rows[] = {
      {"+z pole", {0, 0, 1}, 0, 0, 0, 1},
      {"-z pole", {0, 0, -1}, 0, 0, 0, 0},
      {"+y", {0, 1, 0}, 0.5f, 0.5f, 0.5f, 0.5f},
      {"+x", {1, 0, 0}, 0.25f, 0.5f, 0.25f, 0.5f},
      {"-x", {-1, 0, 0}, 0.75f, 0.5f, 0.75f, 0.5f},
      {"-y, raised", {0, -2, 2}, 0.0f, 1.5f, 0.0f, 0.75f},
      {"zero vector", {0, 0, 0}, 0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float u = -9, v = -9;
    QVI_v3_to_tube_uv(&u, &v, row.dir.x, row.dir.y, row.dir.z);
    EXPECT_NEAR(u, row.tube_u, 1e-6f);
    EXPECT_NEAR(v, row.tube_v, 1e-6f);
    // Reset so that values left by the tube call cannot pass for sphere results.
    u = v = -9;
    QVI_v3_to_sphere_uv(&u, &v, row.dir.x, row.dir.y, row.dir.z);
    EXPECT_NEAR(u, row.sphere_u, 1e-6f);
    EXPECT_NEAR(v, row.sphere_v, 1e-6f);
  }
}

TEST(GeomTangent, VertexTangentLists)
{
  MemoryArena *arena = QVI_memarena_create(1024, "tangent test arena");
  ASSERT_NE(arena, nullptr);
  QVI_memarena_zeroed_on(arena);

  VertexTangent *list = nullptr;
  // uv_a_near is 0.00005 away on both axes and must merge with uv_a; uv_b is 0.0002 away in v and
  // must get a node of its own.
  const float uv_a[2] = {0.5f, 0.5f};
  const float uv_a_near[2] = {0.50005f, 0.49995f};
  const float uv_b[2] = {0.5f, 0.5002f};
  const float t1[3] = {1, 0, 0}, t2[3] = {0, 1, 0}, t3[3] = {0, 0, 1};

  // Looking up in an empty list gives a zero vector and not null, so the result can be read
  // without a check.
  const float *none = QVI_vertex_tangent_find(list, uv_a);
  EXPECT_EQ(none[0], 0.0f);
  EXPECT_EQ(none[1], 0.0f);
  EXPECT_EQ(none[2], 0.0f);

  EXPECT_EQ(QVI_vertex_tangent_accumulate(arena, &list, t1, uv_a), 1);
  EXPECT_EQ(QVI_vertex_tangent_accumulate(arena, &list, t2, uv_a_near), 1);
  EXPECT_EQ(QVI_vertex_tangent_accumulate(arena, &list, t3, uv_b), 1);

  /* The new uv went in front; the near one merged into the first node. */
  ASSERT_NE(list, nullptr);
  // New nodes are put at the head, so uv_b, added last, comes first.
  EXPECT_EQ(list->uv[1], uv_b[1]);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->next, nullptr);

  // Merging adds the tangents without normalising: (1, 0, 0) + (0, 1, 0) = (1, 1, 0).
  expect_v3_near(QVI_vertex_tangent_find(list, uv_a), {1, 1, 0}, 0.0f);
  expect_v3_near(QVI_vertex_tangent_find(list, uv_b), {0, 0, 1}, 0.0f);
  const float uv_c[2] = {0.1f, 0.1f};
  // The same pointer as for the empty list: a miss returns one shared zero vector, which does not
  // belong to the list.
  EXPECT_EQ(QVI_vertex_tangent_find(list, uv_c), none);

  // The nodes were made with this arena and go with it in one step, so list must not be used
  // afterwards.
  QVI_memarena_delete(arena);
}

TEST(GeomTangent, FromUv)
{
  struct Row {
    const char *name;
    float uv0[2], uv1[2], uv2[2];
    V3 n;
    V3 tang;
  };
  /* Positions (0,0,0), (1,0,0), (0,1,0). The formula works on co0 - co1 and co0 - co2, so for
   * uv = xy the raw tangent is -x with bitangent -y; their cross is +z, so a +z normal keeps -x
   * and a -z normal flips it to +x. With u along y (u = 2 at co2) the raw tangent is -y/2 with
   * bitangent -x, whose cross is -z: a -z normal keeps it. */
  const Row rows[] = {
      {"uv = xy, +z normal", {0, 0}, {1, 0}, {0, 1}, {0, 0, 1}, {-1, 0, 0}},
      {"uv = xy, -z normal", {0, 0}, {1, 0}, {0, 1}, {0, 0, -1}, {1, 0, 0}},
      {"u along y", {0, 0}, {0, 1}, {2, 0}, {0, 0, -1}, {0, -0.5f, 0}},
      {"degenerate uvs", {0, 0}, {1, 1}, {2, 2}, {0, 0, 1}, {0, 0, 0}},
  };
  const V3 co0 = {0, 0, 0}, co1 = {1, 0, 0}, co2 = {0, 1, 0};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The row with collinear uvs expects zeros, so the presets show whether the output is written
    // in that case too.
    float tang[3] = {-9, -9, -9};
    QVI_tangent_from_uv(row.uv0, row.uv1, row.uv2, co0.p(), co1.p(), co2.p(), row.n.p(), tang);
    expect_v3_near(tang, row.tang, 1e-6f);
  }
}

/* ---- Estimates ---- */

namespace
{
// Reference cloud: the corners of a unit cube, whose centre is (0.5, 0.5, 0.5).
const float kCube[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

void expect_m3_near(const float m[3][3], const float want[3][3], float tol)
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(m[i][j], want[i][j], tol) << "element " << i << "," << j;
    }
  }
}
} // namespace

TEST(GeomPointCloud, EstimateTransform)
{
  struct Row {
    const char *name;
    // The expected rotation, also used to build the moved cloud.
    float lrot[3][3]; /* row layout: row i is the image of axis i */
    V3 scale;
    V3 shift;
  };
  const Row rows[] = {
      {"shift only", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {1, 0, 0}},
      {"quarter turn about z", {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}},
      {"half turn about x, moved", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {1, 1, 1}, {-2, 3, 0.5f}},
      {"uniform scale", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, 2, 2}, {0, 0, 0}},
      /* Scale and rotation do not commute here, so the product order of the scale shows. */
      {"stretched along x, then turned", {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {2, 1, 1}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* pos = rpos about its centre scaled per axis, then rotated (row vector times lrot), then
     * shifted. */
    float pos[8][3];
    // For the stretched row, corner (1, 1, 1) becomes (1, 0.5, 0.5) after centring and scaling,
    // (-0.5, 1, 0.5) after the turn and (0, 1.5, 1) once the centre is added back.
    for (int i = 0; i < 8; i++) {
      const float a[3] = {(kCube[i][0] - 0.5f) * row.scale.x, (kCube[i][1] - 0.5f) * row.scale.y,
                          (kCube[i][2] - 0.5f) * row.scale.z};
      for (int j = 0; j < 3; j++) {
        const float r = a[0] * row.lrot[0][j] + a[1] * row.lrot[1][j] + a[2] * row.lrot[2][j];
        pos[i][j] = r + 0.5f + row.shift.p()[j];
      }
    }
    float lloc[3], rloc[3], lrot[3][3], lscale[3][3];
    // The moved cloud goes first and the reference second; without weights the points count
    // equally.
    QVI_point_cloud_estimate_transform(8, pos, nullptr, kCube, nullptr, lloc, rloc, lrot, lscale);
    expect_v3_near(rloc, {0.5f, 0.5f, 0.5f}, 1e-6f);
    expect_v3_near(lloc, {0.5f + row.shift.x, 0.5f + row.shift.y, 0.5f + row.shift.z}, 1e-5f);
    expect_m3_near(lrot, row.lrot, 1e-5f);
    const float scale[3][3] = {{row.scale.x, 0, 0}, {0, row.scale.y, 0}, {0, 0, row.scale.z}};
    // The scale is given along the reference axes, before the rotation. In the stretched row it
    // must be (2, 1, 1) even though the moved cloud is long in y; the other product order would
    // give (1, 2, 1).
    expect_m3_near(lscale, scale, 1e-4f);
  }
}

TEST(GeomPointCloud, WeightedCentres)
{
  const float pos[2][3] = {{0, 0, 0}, {4, 0, 0}};
  const float rpos[2][3] = {{0, 0, 0}, {0, 8, 0}};
  const float w[2] = {1, 3};
  float lloc[3], rloc[3];
  // Null for both matrices asks for the centres alone. The weights sum to 4, so x is 4 * 3 / 4 = 3
  // and y is 8 * 3 / 4 = 6.
  QVI_point_cloud_estimate_transform(2, pos, w, rpos, w, lloc, rloc, nullptr, nullptr);
  expect_v3_near(lloc, {3, 0, 0}, 1e-6f);
  expect_v3_near(rloc, {0, 6, 0}, 1e-6f);
  /* With one weight array missing both divisors are the point count. */
  QVI_point_cloud_estimate_transform(2, pos, w, rpos, nullptr, lloc, rloc, nullptr, nullptr);
  // The weights still multiply pos, but the divisor is now 2: 4 * 3 / 2 = 6. The unweighted centre
  // is 8 / 2 = 4.
  expect_v3_near(lloc, {6, 0, 0}, 1e-6f);
  expect_v3_near(rloc, {0, 4, 0}, 1e-6f);
  /* Weights summing to zero fall back to the count instead of dividing by zero. */
  const float zero_w[2] = {0, 0};
  // The weighted sum is 0 and is divided by the count 2, so the centre is exactly the origin.
  QVI_point_cloud_estimate_transform(2, pos, zero_w, rpos, zero_w, lloc, rloc, nullptr, nullptr);
  expect_v3_near(lloc, {0, 0, 0}, 0.0f);
}

TEST(GeomPointCloud, DegenerateInputLeavesIdentity)
{
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float same[4][3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  float lloc[3] = {9, 9, 9}, rloc[3] = {9, 9, 9}, lrot[3][3], lscale[3][3];
  /* All points coincide: the covariance is zero. */
  QVI_point_cloud_estimate_transform(4, same, nullptr, same, nullptr, lloc, rloc, lrot, lscale);
  expect_v3_near(lloc, {1, 2, 3}, 1e-6f);
  // Coincident points say nothing about turn or scale, so both matrices must be the exact identity
  // and not noise from a failed fit.
  expect_m3_near(lrot, identity, 0.0f);
  expect_m3_near(lscale, identity, 0.0f);
  /* No points: zero centres, identity matrices. */
  QVI_point_cloud_estimate_transform(0, same, nullptr, same, nullptr, lloc, rloc, lrot, lscale);
  // The count is 0 although the arrays are not null. The centres held (1, 2, 3) from the call
  // before, so zeros prove they were written again.
  expect_v3_near(lloc, {0, 0, 0}, 0.0f);
  expect_v3_near(rloc, {0, 0, 0}, 0.0f);
  // With one cloud null there is nothing to fit against, yet lrot must still be set. The null rloc
  // and lscale show that single outputs can be left out.
  QVI_point_cloud_estimate_transform(4, nullptr, nullptr, same, nullptr, lloc, nullptr, lrot,
                                     nullptr);
  expect_m3_near(lrot, identity, 0.0f);
}
