/* Geometry objects (placement, flags, materials, divisions), the scene's build and its rays. */
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "scene/geometry_ray.h"
#include "scene/geometry_scene.h"
#include "scene/geometry_shader.h"
#include "scene/sim_globals.h"
#include "scene/triangle_model.h"

#include <cfloat>

/* One triangle in object coordinates. */
struct OneTriangle : GeometryObjectDouble {
  // A right triangle in the xy plane; tests may move the corners before the scene is built.
  lbxVec3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  /* Outside every domain, so its empty init-type text passes the initialisation. */
  OneTriangle() { mGeoInitId = -1; }
  void getTriangles(double, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int) override
  {
    // The lists are shared by the objects of a scene, so the indices have to start at the number
    // of vertices already there.
    const int base = int(vertices.size());
    for (const lbxVec3f &c : corners) {
      vertices.push_back(c);
      normals.push_back(lbxVec3f(1, 0, 0));
    }
    addTriangle(base, base + 1, base + 2, 0, 0, 0, 1, triangles);
  }
};

TEST(GeometryObject, ScaleThenRotationThenTranslation)
{
  OneTriangle obj;
  obj.mcScale = lbxChannelVec3f(lbxVec3f(2, 1, 1));
  obj.mcRotation = lbxChannelVec3f(lbxVec3f(0, 0, 90));
  obj.mcTranslation = lbxChannelVec3f(lbxVec3f(10, 0, 0));
  lbxPointList points(1, lbxVec3f(1, 0, 0)), normals(1, lbxVec3f(1, 0, 0));
  // The point goes from (1,0,0) to (2,0,0) by the scale, to (0,-2,0) by the rotation and to
  // (10,-2,0) by the translation. Rotating first would leave y at -1, as the scale stretches x
  // alone.
  obj.applyTransformation(0.0, &points, &normals, 0, 1, 0);
  EXPECT_NEAR(points[0].x, 10.0f, 1e-5f);
  EXPECT_NEAR(points[0].y, -2.0f, 1e-5f);
  EXPECT_NEAR(points[0].z, 0.0f, 1e-5f);
  EXPECT_NEAR(normals[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(normals[0].y, -1.0f, 1e-6f) << "rotated, not scaled";
}

TEST(GeometryObject, CachedPointsOfStaticObjectsStay)
{
  FluidMessages messages(1);
  OneTriangle obj;
  obj.mName = "still";
  obj.mcTranslation = lbxChannelVec3f(lbxVec3f(5, 0, 0));
  // The flag says the list already holds placed points; moving them again would shift them twice.
  // The last argument of applyTransformation overrides it, giving 1 + 5 = 6.
  obj.mHaveCachedPoints = 1;
  lbxPointList points(1, lbxVec3f(1, 0, 0));
  obj.applyTransformation(0.0, &points, nullptr, 0, 1, 0);
  EXPECT_EQ(points[0], lbxVec3f(1, 0, 0));
  obj.applyTransformation(0.0, &points, nullptr, 0, 1, 1);
  EXPECT_EQ(points[0], lbxVec3f(6, 0, 0)) << "forced";
  EXPECT_NE(messages.text().find("Object still used cached points"), std::string::npos);
}

TEST(GeometryObject, TriangleFlags)
{
  // Bit 1 of the volume setting, present in 1 and 3, adds 0x20 and the object's init type, but not
  // when the init id is 0. Bit 2 of the result follows the shadow setting and is independent of
  // the volume.
  struct Row {
    const char *name;
    int volumeInit, initId, castShadows, flags;
  } rows[] = {
      {"inner volume", 1, 1, 1, 1 | 2 | 0x20 | FGI_BNDNO},
      {"shell only", 2, 1, 1, 1 | 2},
      {"both", 3, 1, 0, 1 | 0x20 | FGI_BNDNO},
      {"no domain", 1, 0, 1, 1 | 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    OneTriangle obj;
    obj.mVolumeInit = row.volumeInit;
    obj.mGeoInitId = row.initId;
    obj.mCastShadows = row.castShadows;
    lbxTriangleList triangles;
    obj.addTriangle(0, 1, 2, 0, 0, 1, 0, triangles);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].flags, row.flags);
  }
}

TEST(GeometryObject, UnknownMaterialIsFatalAndGetsADefault)
{
  FluidMessages messages(0);
  lbxMaterialList materials;
  lbxMaterial known;
  materials.push_back(&known);
  OneTriangle obj;
  obj.searchMaterial(&materials);
  // Both names still have their constructed values, which match.
  EXPECT_EQ(obj.mpMaterial, &known);
  EXPECT_EQ(getLibraryState(), 0);
  obj.mMaterialName = "Default";
  obj.searchMaterial(&materials);
  // The fatal error sets the library state and returns, so the caller goes on and needs a usable
  // material; the one it gets is not taken from the list.
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText().rfind("Unknown material '", 0), 0u) << fatalText();
  ASSERT_NE(obj.mpMaterial, nullptr);
  EXPECT_NE(obj.mpMaterial, &known);
}

TEST(GeometryObject, TriangleDivisions)
{
  OneTriangle obj;
  // With a feature size of 1, the edge of 2.5 from the first to the second corner gives 2
  // divisions and the edge of 0.4 to the third gives 0. The second triangle has an edge of exactly
  // 1, which must not count: an edge is divided when it is longer than the feature size.
  lbxPointList v = {{0, 0, 0}, {2.5f, 0, 0}, {0, 0.4f, 0}, {1, 0, 0}};
  lbxTriangleList t(2);
  t[0].points[1] = 1;
  t[0].points[2] = 2;
  t[1].points[1] = 3;
  t[1].points[2] = 3;
  EXPECT_EQ(obj.calcTriangleDivs(v, t, 1.0f), 2);
  EXPECT_EQ(obj.mTriangleDivs1[0], 2);
  EXPECT_EQ(obj.mTriangleDivs2[0], 0);
  EXPECT_EQ(obj.mTriangleDivs1[1], 0) << "exactly the feature size";
}

TEST(GeometryObject, AnimationAndVelocity)
{
  OneTriangle fluid;
  fluid.mGeoInitType = FGI_FLUID;
  // An empty channel replaces the present one, so that the three keys added below are the whole
  // movement.
  fluid.mcTranslation = lbxChannelVec3f();
  for (int k = 0; k < 3; k++) {
    fluid.mcTranslation.addKey(lbxVec3f(float(k)), double(k));
  }
  EXPECT_EQ(fluid.updateAnimatedFlag(), 0) << "fluid never moves as an obstacle";

  OneTriangle local;
  // A velocity in local coordinates turns with the object: (1,0,0) under 90 degrees about z
  // becomes (0,-1,0), the same sense of rotation as for points.
  local.mLocalCoordInivel = 1;
  local.mcInitialVelocity = lbxChannelVec3f(lbxVec3f(1, 0, 0));
  local.mcRotation = lbxChannelVec3f(lbxVec3f(0, 0, 90));
  const lbxVec3f v = local.initialVelocityAt(0.0);
  EXPECT_NEAR(v.x, 0.0f, 1e-6f);
  EXPECT_NEAR(v.y, -1.0f, 1e-6f);
}

TEST(TriangleModel, IndicesOutsideTheMeshBecomeZero)
{
  FluidMessages messages(1);
  lbxGeometryObjModel model;
  const float verts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Three vertices allow the indices 0 to 2, so -1 and 3 are both out of range, one on either
  // side, and the message counts two errors.
  const int tris[] = {0, -1, 3};
  model.initModel(3, verts, 1, tris, 0, nullptr);
  EXPECT_EQ(model.mTriangles[1], 0);
  EXPECT_EQ(model.mTriangles[2], 0);
  EXPECT_NE(messages.text().find("Triangle errors occurred (2)!"), std::string::npos);

  lbxGeometryObjModel none;
  // The arrays hold data, so the empty lists below show that a negative count keeps them from
  // being read.
  EXPECT_EQ(none.initModel(-4, verts, -2, tris, -1, nullptr), 0) << "negative counts count as 0";
  EXPECT_TRUE(none.mVertices.empty());
  EXPECT_TRUE(none.mTriangles.empty());
}

TEST(TriangleModel, DivisionsCoverEveryVertexSet)
{
  FluidMessages messages(0);
  /* edges of 0.5 and 1.25 along x and y; the second frame stretches the first edge to 2 */
  const float verts[] = {0, 0, 0, 0.5f, 0, 0, 0, 1.25f, 0};
  const int tris[] = {0, 1, 2};
  // A frame takes ten floats: three vertices of three coordinates, then its time, 0 for the first
  // and 1 for the second.
  const float frames[] = {0, 0, 0, 0.5f, 0, 0, 0, 1.25f, 0, 0.0f,
                          0, 0, 0, 2.0f, 0, 0, 0, 1.25f, 0, 1.0f};
  // The length is 0.5. Along the first edge the static mesh has exactly 0.5 and gets 0, and the
  // stretched frame has 2 and gets 2 / 0.5 = 4. Along the second edge 1.25 / 0.5 = 2.5 is cut to 2
  // in every row.
  struct Row {
    const char *name;
    int frameCount;
    int divs1, divs2;
  } rows[] = {{"static: 0.5 is not above the length", 0, 0, 2},
              {"one frame is no animation", 1, 0, 2},
              {"deforming: the longest edge over the sets", 2, 4, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    lbxGeometryObjModel model;
    model.initModel(3, verts, 1, tris, row.frameCount, row.frameCount ? frames : nullptr);
    lbxTriangleList triangles;
    lbxPointList vertices, normals;
    // Has to run first, since the divisions are worked out from the lists it fills.
    model.getTriangles(0.0, triangles, vertices, normals, 0);
    model.calcTriangleDivs(vertices, triangles, 0.5f);
    ASSERT_EQ(model.mTriangleDivs1.size(), 1u);
    EXPECT_EQ(model.mTriangleDivs1[0], row.divs1);
    EXPECT_EQ(model.mTriangleDivs2[0], row.divs2);
  }
}

/* A shader with two objects of its own. */
struct TwoObjectShader : lbxGeometryShader {
  OneTriangle a, b;
  int preInits = 0, postInits = 0;
  // The list points at the shader's own members, so a copy of the shader would still refer to the
  // objects of the original.
  TwoObjectShader()
  {
    mObjects.push_back(&a);
    mObjects.push_back(&b);
  }
  int shaderPreInit() override { return ++preInits; }
  int shaderPostInit(lbxSimGlobals *) override
  {
    postInits++;
    return 0;
  }
  void notifyOfFrameDump(int, int, char *, const std::string &) override {}
};

TEST(FluidScene, IdsNormalsAndShaders)
{
  FluidMessages messages(0);
  lbxSimGlobals globals;
  lbxScene scene(&globals, false);
  // Asking for the objects before the build yields an empty list and also raises a fatal error.
  // The state is set back below, or the check at the end of the test would find it.
  EXPECT_EQ(scene.getObjects()->size(), 0u);
  EXPECT_EQ(fatalText(), "Scene not inited!");
  setLibraryState(0);

  OneTriangle first;
  TwoObjectShader shader;
  OneTriangle degenerate;
  // All three corners coincide, so the edges and their cross product are zero; the normal must
  // then stay zero instead of turning into a division by zero.
  degenerate.corners[1] = degenerate.corners[2] = lbxVec3f(0, 0, 0);
  lbxMaterialList materials(1, new lbxMaterial());
  globals.mpMaterials = &materials;
  scene.addGeoClass(&first);
  scene.addGeoClass(&shader);
  scene.addGeoClass(&degenerate);
  // These ids count what was added, from 1, and the shader takes 2. The object ids in the
  // triangles are positions in the expanded list instead, from 0, where the shader's two objects
  // take 1 and 2.
  EXPECT_EQ(first.getObjectId(), 1);
  EXPECT_EQ(degenerate.getObjectId(), 3);
  scene.buildScene(0.0, true);
  // The second build must neither call the shader's hooks again nor add its objects twice: the
  // list stays at four.
  scene.buildScene(0.0, true);
  EXPECT_EQ(shader.preInits, 1);
  EXPECT_EQ(shader.postInits, 1);
  const lbxGeometryObjectList &objects = *scene.getObjects();
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[1], &shader.a);
  EXPECT_EQ(objects[2], &shader.b);
  const lbxTriangleList &tris = scene.getTriangles();
  ASSERT_EQ(tris.size(), 4u);
  for (size_t i = 0; i < tris.size(); i++) {
    EXPECT_EQ(tris[i].objectId, int(i));
  }
  EXPECT_EQ(tris[0].normal, lbxVec3f(0, 0, 1));
  EXPECT_EQ(tris[3].normal, lbxVec3f(0, 0, 0));
  EXPECT_EQ(getLibraryState(), 0) << getLibraryErrorString();
  delete materials[0];
}

TEST(FluidScene, RaysAgainstTheUnitBox)
{
  struct Row {
    const char *name;
    lbxVec3f origin, direction;
    float entry, exit;
  } rows[] = {
      {"from outside", {-1, 0.5f, 0.5f}, {1, 0, 0}, 1.0f, 2.0f},
      {"from inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, -0.5f, 0.5f},
      {"missing", {-1, 5, 0.5f}, {0, 1, 0}, FLT_MAX, FLT_MAX},
      {"nearly parallel axis", {-1, 0.5f, 0.5f}, {1, 1e-6f, 0}, 1.0f, 2.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const lbxRay ray(row.origin, row.direction, 0, 1.0f, nullptr);
    float entry = 0, exit = 0;
    ray.intersectBox(lbxVec3f(0.0f), lbxVec3f(1.0f), entry, exit);
    EXPECT_FLOAT_EQ(entry, row.entry);
    EXPECT_FLOAT_EQ(exit, row.exit);
  }
  lbxSimGlobals globals;
  // Rays that share globals draw consecutive ids, and the copy c draws the next one instead of
  // repeating that of a.
  const lbxRay a(lbxVec3f(0.0f), lbxVec3f(1, 0, 0), 0, 1.0f, &globals);
  const lbxRay b(lbxVec3f(0.0f), lbxVec3f(1, 0, 0), 0, 1.0f, &globals);
  const lbxRay c(a);
  EXPECT_EQ(b.getId(), a.getId() + 1);
  EXPECT_EQ(c.getId(), b.getId() + 1) << "a copy takes a fresh id";
}
