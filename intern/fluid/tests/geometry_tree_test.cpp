/* The triangle tree: its refusals, when a node is split, and nearest hits that equal those of
 * a test of every triangle. */
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "scene/geometry_ray.h"
#include "scene/geometry_scene.h"
#include "scene/geometry_tree.h"
#include "scene/sim_globals.h"

#include <random>

namespace {

/* Small random triangles in the unit cube. */
struct Soup : GeometryObjectDouble {
  int count = 0;
  Soup() { mGeoInitId = -1; }
  void getTriangles(double, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int) override
  {
    // The fixed seed gives the same triangles on every call in one build. The order in which the
    // constructor arguments below are evaluated is up to the compiler, so the tests must not rely
    // on particular coordinates.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), step(-0.1f, 0.1f);
    for (int i = 0; i < count; i++) {
      const lbxVec3f c(unit(random), unit(random), unit(random));
      const int base = int(vertices.size());
      for (int k = 0; k < 3; k++) {
        vertices.push_back(c + lbxVec3f(step(random), step(random), step(random)));
        normals.push_back(lbxVec3f(0, 0, 1));
      }
      addTriangle(base, base + 1, base + 2, 0, 0, 1, 1, triangles);
    }
  }
};

struct TreeScene {
  // The scene takes the address of the globals, so they are declared before it.
  lbxSimGlobals globals;
  lbxMaterialList materials{1, new lbxMaterial()};
  lbxScene scene{&globals, false};
  Soup soup;
  explicit TreeScene(int triangles)
  {
    globals.mpMaterials = &materials;
    soup.count = triangles;
    scene.addGeoClass(&soup);
    scene.buildScene(0.0, true);
  }
  ~TreeScene() { delete materials[0]; }
};

}  // namespace

TEST(TriangleTree, RefusalsAndSplits)
{
  FluidMessages messages(0);
  {
    TreeScene s(20);
    // 49 is the greatest depth accepted and 50 the first refused. The good tree is checked first,
    // because the refusal leaves the library state at -1.
    lbxTree deep(49, 8, &s.scene, TRI_GEOMETRY);
    EXPECT_NE(deep.getRoot(), nullptr);
    EXPECT_EQ(getLibraryState(), 0);
    lbxTree refused(50, 8, &s.scene, TRI_GEOMETRY);
    EXPECT_EQ(refused.getRoot(), nullptr);
    EXPECT_EQ(getLibraryState(), -1);
    EXPECT_EQ(fatalText().rfind("Depth to high (50)!", 0), 0u) << fatalText();
    lbxRay ray(lbxVec3f(-1, 0.5f, 0.5f), lbxVec3f(1, 0, 0), 0, 1.0f, &s.globals);
    // Values a miss would not give: a tree without a root must still answer, by overwriting them
    // with -1 and null.
    float distance = 5.0f;
    lbxVec3f normal;
    const lbxTriangle *hit = &s.scene.getTriangles()[0];
    refused.nearestHit(ray, distance, normal, hit, 0, true);
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(hit, nullptr);
  }
  struct Row {
    int triangles, nodes;
  } rows[] = {{8, 1}, {9, 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.triangles);
    TreeScene s(row.triangles);
    lbxTree tree(15, 8, &s.scene, TRI_GEOMETRY);
    EXPECT_GE(tree.getNodeCount(), row.nodes);
    if (row.nodes == 1) {
      EXPECT_EQ(tree.getNodeCount(), 1) << "a full leaf stays a leaf";
    }
  }
  TreeScene masked(12);
  // No triangle of the soup carries this flag bit.
  lbxTree none(15, 8, &masked.scene, 1 << 20);
  EXPECT_EQ(none.getTriangleCount(), 0) << "triangles outside the mask are left out";
}

TEST(TriangleTree, NearestHitsEqualATestOfEveryTriangle)
{
  const int saved_level = debugLevel;
  debugLevel = 0;
  TreeScene s(600);
  // Depth 0 allows no split, so this tree is one node holding all 600 triangles and serves as the
  // reference.
  lbxTree flat(0, 8, &s.scene, TRI_GEOMETRY);
  lbxTree tree(15, 8, &s.scene, TRI_GEOMETRY);
  ASSERT_GT(tree.getNodeCount(), 50);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(-0.2f, 1.2f), dir(-1.0f, 1.0f);
  int hits = 0;
  for (int r = 0; r < 3000; r++) {
    // Every third ray runs along x, with two components exactly 0, where a tree walk that divides
    // by the direction is most easily wrong.
    lbxVec3f d = r % 3 == 0 ? lbxVec3f(1, 0, 0) : lbxVec3f(dir(random), dir(random), dir(random));
    d.normalize();
    const lbxRay ray(lbxVec3f(unit(random), unit(random), unit(random)), d, 0, 1.0f, &s.globals);
    float d1, d2;
    lbxVec3f n1, n2;
    const lbxTriangle *t1, *t2;
    flat.nearestHit(ray, d1, n1, t1, 0, true);
    tree.nearestHit(ray, d2, n2, t2, 0, true);
    ASSERT_EQ(t1, t2) << "ray " << r;
    // Exact equality is meant: the tree may change which triangles are tested, but not the
    // distance computed for one.
    ASSERT_EQ(d1, d2) << "ray " << r;
    hits += t1 ? 1 : 0;
  }
  // Guards against the two trees agreeing merely because nearly every ray misses.
  EXPECT_GT(hits, 500);
  debugLevel = saved_level;
}
