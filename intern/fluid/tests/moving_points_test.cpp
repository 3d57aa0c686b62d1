/* The sample points a moving obstacle is represented by: vertices plus two points per sample in
 * front of and behind each triangle, their caching, and the matching clouds of a deforming mesh. */
#include "fluid_testing.h"
#include "scene/geometry_object.h"

#include <vector>

namespace {

/* A mesh given per time: the triangles of the list at or before that time. */
struct SampledMesh : lbxGeometryObject {
  std::vector<std::vector<lbxVec3f>> corners; /* three per triangle, one list per time step */
  // Returned by hasMeshAnimation; while false, the points of the mesh may be cached.
  bool deforms = false;
  // Counts the calls of getTriangles, which lets a test tell a cached result from a rebuilt one.
  int requests = 0;
  SampledMesh() { mName = "mesh"; }
  void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int) override
  {
    requests++;
    // The time is cut down to a list index and held at the last list: with two lists, 0.9 gives
    // the first and 5.0 the second. It needs a time that is not negative and at least one list.
    const auto &list = corners[std::min(size_t(time), corners.size() - 1)];
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      // Indices continue after the vertices already present, because the lists are appended to and
      // not cleared. Triangles share no vertices.
      const int base = int(vertices.size());
      for (int c = 0; c < 3; c++) {
        vertices.push_back(list[i + size_t(c)]);
        normals.push_back(lbxVec3f(0.0f, 0.0f, 1.0f));
      }
      addTriangle(base, base + 1, base + 2, 0, 0, 1, 1, triangles);
    }
  }
  bool hasMeshAnimation() const override { return deforms; }
};

const std::vector<lbxVec3f> RIGHT_TRIANGLE = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A stack of n right triangles, one per unit of z, with the right angle at the given x.
std::vector<lbxVec3f> triangles(int n, float x)
{
  std::vector<lbxVec3f> list;
  for (int i = 0; i < n; i++) {
    list.insert(list.end(), {{x, 0, float(i)}, {x + 1, 0, float(i)}, {x, 1, float(i)}});
  }
  return list;
}

}  // namespace

TEST(MovingPoints, UnitRightTriangleAtFeatureOne)
{
  FluidMessages messages(0);
  SampledMesh mesh;
  mesh.corners = {RIGHT_TRIANGLE};
  mesh.initMovingPoints(0.0, 1.0f);
  ASSERT_EQ(mesh.mTriangleDivs1.size(), 1u);
  EXPECT_EQ(mesh.mTriangleDivs1[0], 2);
  EXPECT_EQ(mesh.mTriangleDivs2[0], 2);
  const lbxPointList &p = mesh.mMovingPoints;
  // Three vertices and two points for each of three samples. The fourth pair, (1,1), would give a
  // + b = 1.25 and lie outside the triangle.
  ASSERT_EQ(p.size(), 9u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(p[size_t(i)], RIGHT_TRIANGLE[size_t(i)]);
  }
  /* (u, v) = (0,0), (0,1), (1,0): a, b in {0.125, 0.625}; p = P1 a + P2 b */
  const float expected[3][2] = {{0.125f, 0.125f}, {0.125f, 0.625f}, {0.625f, 0.125f}};
  for (int s = 0; s < 3; s++) {
    SCOPED_TRACE(s);
    // After the vertices the points come in pairs, the front one first: sample 1 is at 5 and 6.
    // The two lie a quarter of the feature size to either side along the normal.
    const lbxVec3f front = p[size_t(3 + 2 * s)], back = p[size_t(4 + 2 * s)];
    EXPECT_FLOAT_EQ(front.x, expected[s][0]);
    EXPECT_FLOAT_EQ(front.y, expected[s][1]);
    EXPECT_FLOAT_EQ(front.z, 0.25f);
    EXPECT_FLOAT_EQ(back.z, -0.25f);
    EXPECT_EQ(mesh.mMovingNormals[size_t(3 + 2 * s)], lbxVec3f(0.0f, 0.0f, 1.0f));
  }
  EXPECT_EQ(mesh.mHaveCachedPoints, 1) << "a rigid, unmoving mesh caches its points";
  EXPECT_EQ(mesh.mCachedPoints.size(), 9u);
  EXPECT_EQ(mesh.mMovingPointsSpacing, 1.0f);

  const int requests = mesh.requests;
  mesh.initMovingPoints(0.0, 1.0f);
  EXPECT_EQ(mesh.requests, requests) << "the same spacing rebuilds nothing";
}

TEST(MovingPoints, ScaleAndEmptyMeshes)
{
  FluidMessages messages(0);
  struct Row {
    const char *name;
    lbxVec3f scale;
    size_t points;
  } rows[] = {{"scale 2 halves the triangle feature", lbxVec3f(2.0f), 3 + 2 * 10},
              {"scale 0 leaves the vertices", lbxVec3f(0.0f), 3}};
  // At scale 2 each side is divided by 4 instead of 2. Samples with u + v up to 3 fit, 4 + 3 + 2 +
  // 1 = 10 of them, which makes 23 points with the vertices.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SampledMesh mesh;
    mesh.corners = {RIGHT_TRIANGLE};
    mesh.mcScale = lbxChannelVec3f(row.scale);
    mesh.initMovingPoints(0.0, 1.0f);
    EXPECT_EQ(mesh.mMovingPoints.size(), row.points);
  }
  SampledMesh empty;
  empty.corners = {{}};
  // A stale index, to see it reset when there is no point to refer to.
  empty.mFarthestPoint = 4;
  empty.initMovingPoints(0.0, 1.0f);
  EXPECT_TRUE(empty.mMovingPoints.empty());
  EXPECT_EQ(empty.mFarthestPoint, -1);
}

TEST(MovingPoints, DeformingMeshClouds)
{
  struct Row {
    const char *name;
    std::vector<lbxVec3f> at0, at1;
    size_t points;
  } rows[] = {
      {"10 and 11 triangles", triangles(10, 0.0f), triangles(11, 0.0f), 0},
      {"inside at both times", triangles(1, 0.0f), triangles(1, 0.5f), 3 + 6},
      {"below the box at both times", triangles(1, -5.0f), triangles(1, -4.5f), 3},
      {"below, then inside", triangles(1, -5.0f), triangles(1, 0.0f), 3 + 6},
  };
  // Vertices are always kept, while a sample is dropped only if its triangle is outside the box
  // from -1 to 3 at both times. Being inside at one of them is enough, since both clouds must have
  // the same entries.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FluidMessages messages(1);
    SampledMesh mesh;
    mesh.deforms = true;
    mesh.corners = {row.at0, row.at1};
    // Two entries each beforehand, so the row with unequal triangle counts shows that the clouds
    // are emptied and not just left alone.
    lbxPointList a(2), b(2), n;
    mesh.initMovingPointsAnim(0.0, a, 1.0, b, &n, 1.0f, lbxVec3f(-1.0f), lbxVec3f(3.0f));
    const std::string text = messages.text();
    EXPECT_EQ(a.size(), row.points);
    EXPECT_EQ(b.size(), row.points);
    EXPECT_EQ(n.size(), row.points);
    EXPECT_EQ(text.find("Invalid triangle numbers! Aborting...") != std::string::npos,
              row.points == 0)
        << text;
    if (row.points == 9) {
      // Entry 3 is the first sample in front of the triangle. It has to shift exactly as the
      // triangle does, by 0.5 or by 5.
      EXPECT_FLOAT_EQ(b[3].x - a[3].x, row.at1[0].x - row.at0[0].x) << "entries correspond";
    }
    EXPECT_TRUE(mesh.mMovingPoints.empty()) << "its own points are left alone";
  }
}
