/*
 * Checks that mean value coordinates tie points to a closed triangle mesh and carry them along
 * with it. Each test builds a mesh, lets calculateMVMCs derive the weights of some points from it,
 * and then calls transfer with a vertex list to get the points back. Unchanged vertices must
 * return the original points, and changed ones must move them. The weights belong to the vertex
 * order and count they were computed with, so transfer needs a list that matches.
 */
#include "core/mean_value_mesh_coords.h"
#include "fluid_testing.h"
#include "geometry_object_double.h"

#include <cmath>

// An axis-aligned box as triangles. Its sides do not share vertices, which gives 4 x 6 = 24 of
// them, and the tests below count on that number.
struct BoxMesh {
  lbxTriangleList triangles;
  lbxPointList vertices, normals;
  explicit BoxMesh(const lbxVec3f &lo, const lbxVec3f &hi)
  {
    GeometryObjectDouble box;
    box.mGeoInitId = 0;
    box.boxMin = lo;
    box.boxMax = hi;
    box.getTriangles(0.0, triangles, vertices, normals, 0);
  }
};

static double weightSum(const MvmcPoint &point)
{
  double sum = 0.0;
  for (const MvmcWeight &w : point.weights) {
    sum += w.weight;
  }
  return sum;
}

TEST(MeanValueMeshCoords, InsidePointsAreReproduced)
{
  const BoxMesh box(lbxVec3f(0.0f), lbxVec3f(1.0f, 2.0f, 1.0f));
  // The centre, and two points close to the walls, where single weights become large.
  const lbxVec3f points[] = {{0.5f, 1.0f, 0.5f}, {0.1f, 0.3f, 0.9f}, {0.95f, 1.9f, 0.05f}};
  MeanValueMeshCoords mvm;
  mvm.calculateMVMCs(box.vertices, box.triangles, lbxPointList(std::begin(points), std::end(points)),
                     1.0f);
  lbxPointList moved;
  mvm.transfer(box.vertices, moved);
  ASSERT_EQ(moved.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(weightSum(mvm.points()[i]), 1.0, 1e-9);
    // With a fraction of 1 no weight of an inner point is dropped, so there is one per vertex.
    EXPECT_EQ(mvm.points()[i].weights.size(), box.vertices.size());
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(moved[i][c], points[i][c], 1e-4f);
    }
  }
  /* the same weights follow the mesh: twice as large, twice as far */
  lbxPointList larger = box.vertices;
  for (lbxVec3f &v : larger) {
    v = v * 2.0f;
  }
  // Only the vertices change here, the weights are not computed again. The centre had y = 1 and
  // must arrive at 2.
  mvm.transfer(larger, moved);
  EXPECT_NEAR(moved[0].y, 2.0f, 1e-4f);
}

TEST(MeanValueMeshCoords, PointOnAFaceKeepsThreeWeights)
{
  const BoxMesh box(lbxVec3f(0.0f), lbxVec3f(1.0f));
  /* on the x = 0 face, inside its first triangle */
  const lbxPointList points{lbxVec3f(0.0f, 0.2f, 0.7f)};
  MeanValueMeshCoords mvm;
  mvm.calculateMVMCs(box.vertices, box.triangles, points, 1.0f);
  const MvmcPoint &p = mvm.points()[0];
  // A point on a triangle is described by the three corners of that triangle alone; the other 21
  // vertices get no entry.
  ASSERT_EQ(p.weights.size(), 3u);
  EXPECT_NEAR(weightSum(p), 1.0, 1e-9);
  lbxPointList moved;
  mvm.transfer(box.vertices, moved);
  EXPECT_NEAR(moved[0].y, 0.2f, 1e-5f);
  EXPECT_NEAR(moved[0].z, 0.7f, 1e-5f);
}

TEST(MeanValueMeshCoords, AnotherVertexCountGivesNothing)
{
  FluidMessages messages(1);
  const BoxMesh box(lbxVec3f(0.0f), lbxVec3f(1.0f));
  MeanValueMeshCoords mvm;
  mvm.calculateMVMCs(box.vertices, box.triangles, lbxPointList{lbxVec3f(0.5f)}, 1.0f);
  // One vertex short, and an output that already holds a point: it has to come back empty, not
  // with its old content.
  lbxPointList fewer(box.vertices.begin(), box.vertices.end() - 1), moved{lbxVec3f(7.0f)};
  mvm.transfer(fewer, moved);
  EXPECT_TRUE(moved.empty());
  EXPECT_NE(messages.text().find("Different no of verts: 23 vs 24"), std::string::npos);
}

TEST(MeanValueMeshCoords, FractionKeepsTheLargestWeights)
{
  /* a closed mesh of ten vertices: a pentagonal prism */
  lbxPointList vertices;
  for (int ring = 0; ring < 2; ring++) {
    for (int k = 0; k < 5; k++) {
      const double a = 2.0 * M_PI * k / 5.0;
      vertices.push_back(lbxVec3f(float(std::cos(a)), float(std::sin(a)), float(ring)));
    }
  }
  GeometryObjectDouble maker;
  maker.mGeoInitId = 0;
  lbxTriangleList triangles;
  // Each cap is a fan of three triangles around its first vertex. The lower one is wound the other
  // way round, so that both normals point out of the prism. With the ten side triangles below this
  // makes 16, as a closed mesh of ten vertices needs.
  for (int k = 1; k < 4; k++) {
    maker.addTriangle(0, k + 1, k, 0, 0, 0, 0, triangles);
    maker.addTriangle(5, 5 + k, 6 + k, 0, 0, 0, 0, triangles);
  }
  for (int k = 0; k < 5; k++) {
    const int n = (k + 1) % 5;
    maker.addTriangle(k, n, 5 + n, 0, 0, 0, 0, triangles);
    maker.addTriangle(k, 5 + n, 5 + k, 0, 0, 0, 0, triangles);
  }
  struct Row {
    float fraction;
    size_t kept;
  };
  // Half of ten weights is five. A fraction of 0.01 would be a tenth of a weight, yet one is kept,
  // while 0 switches the reduction off and keeps all ten.
  const Row rows[] = {{1.0f, 10}, {0.5f, 5}, {0.01f, 1}, {0.0f, 10}};
  const lbxPointList points{lbxVec3f(0.6f, 0.1f, 0.3f)};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.fraction);
    MeanValueMeshCoords mvm;
    mvm.calculateMVMCs(vertices, triangles, points, row.fraction);
    const MvmcPoint &p = mvm.points()[0];
    ASSERT_EQ(p.weights.size(), row.kept);
    // The remaining weights are scaled up again to a sum of 1, otherwise the point would be drawn
    // towards the origin.
    EXPECT_NEAR(weightSum(p), 1.0, 1e-9);
    // Only a reduced list is expected in order, largest first.
    for (size_t i = 1; row.kept < 10 && i < p.weights.size(); i++) {
      EXPECT_GE(p.weights[i - 1].weight, p.weights[i].weight);
    }
  }
}

TEST(MeanValueMeshCoords, PointInTheExtendedPlaneOfAFace)
{
  /* An L-shaped prism: points inside it lie in the planes of its inner faces, where rounding
   * can make 1 - c^2 of such a face slightly negative. */
  const float corners[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  lbxPointList vertices;
  for (int ring = 0; ring < 2; ring++) {
    for (const auto &c : corners) {
      vertices.push_back(lbxVec3f(c[0], c[1], float(ring)));
    }
  }
  GeometryObjectDouble maker;
  maker.mGeoInitId = 0;
  lbxTriangleList triangles;
  // The fan starts at the inner corner 3, from which the lines to the other corners stay inside
  // the L.
  const int fan[4][3] = {{3, 4, 5}, {3, 5, 0}, {3, 0, 1}, {3, 1, 2}};
  for (const auto &f : fan) {
    maker.addTriangle(f[0], f[2], f[1], 0, 0, 0, 0, triangles);
    maker.addTriangle(6 + f[0], 6 + f[1], 6 + f[2], 0, 0, 0, 0, triangles);
  }
  for (int k = 0; k < 6; k++) {
    const int n = (k + 1) % 6;
    maker.addTriangle(k, n, 6 + n, 0, 0, 0, 0, triangles);
    maker.addTriangle(k, 6 + n, 6 + k, 0, 0, 0, 0, triangles);
  }
  // y = 1 is the plane of the inner face from (2, 1) to (1, 1), and x = 1 that of the face from
  // (1, 1) to (1, 2). Every point here lies in one of them, but off the face itself.
  const lbxVec3f points[] = {{0.01f, 1.0f, 0.01f}, {1.0f, 0.01f, 0.01f}, {0.01f, 1.0f, 0.02f},
                             {0.5f, 1.0f, 0.5f}};
  for (const lbxVec3f &point : points) {
    SCOPED_TRACE(testing::Message() << point);
    MeanValueMeshCoords mvm;
    mvm.calculateMVMCs(vertices, triangles, lbxPointList{point}, 1.0f);
    lbxPointList moved;
    mvm.transfer(vertices, moved);
    ASSERT_EQ(moved.size(), 1u);
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(moved[0][c], point[c], 1e-3f);
    }
  }
}
