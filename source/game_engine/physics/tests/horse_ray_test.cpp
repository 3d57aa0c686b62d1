/* Rays straight down onto glmark2-data's horse (Debian package, fetched at test time), written
 * to STL by assimp and read by the STL reader, as a static triangle-mesh body: every hit
 * matches a brute-force ray-triangle test over the horse's triangles, polygon included. */
#include "CcdShapeDescription.h"
#include "PHY_IRayCastFilterCallback.h"

#include "QKE_foreign_import.h"
#include "bullet_test_world.h"
#include "geometry/tests/mesh_fixture.h"
#include "mesh_types.h"
#include "object_types.h"
#include "qv_test_debian_package.h"

#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// Copies each reported result over the previous one, so last is meaningful only after a cast that
// hit something.
struct HitRecord : PHY_IRayCastFilterCallback {
  HitRecord() : PHY_IRayCastFilterCallback(nullptr) {}
  void reportRayHit(const RayHitResult &result) override { last = result; }
  RayHitResult last;
};

/* Distance along the unit ray to the triangle, or -1 (Moeller-Trumbore in double). */
double ray_triangle(const double o[3], const double d[3], const float *a, const float *b,
                    const float *c)
{
  // e1 and e2 are the edges leaving a, t runs from a to the ray's origin, p is d x e2 and q is t x
  // e1.
  double e1[3], e2[3], p[3], t[3], q[3];
  for (int i = 0; i < 3; i++) {
    e1[i] = double(b[i]) - a[i];
    e2[i] = double(c[i]) - a[i];
    t[i] = o[i] - a[i];
  }
  p[0] = d[1] * e2[2] - d[2] * e2[1];
  p[1] = d[2] * e2[0] - d[0] * e2[2];
  p[2] = d[0] * e2[1] - d[1] * e2[0];
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  // A determinant near zero means that the ray runs parallel to the triangle or the triangle has
  // no area; dividing by it would give meaningless values. Its sign is not tested, so both faces
  // count as hits.
  if (std::fabs(det) < 1e-18) {
    return -1.0;
  }
  const double u = (t[0] * p[0] + t[1] * p[1] + t[2] * p[2]) / det;
  q[0] = t[1] * e1[2] - t[2] * e1[1];
  q[1] = t[2] * e1[0] - t[0] * e1[2];
  q[2] = t[0] * e1[1] - t[1] * e1[0];
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  // u and v are the weights of b and c. The limits are inclusive, so a point exactly on a shared
  // edge belongs to both triangles.
  if (u < 0.0 || v < 0.0 || u + v > 1.0) {
    return -1.0;
  }
  // This is a distance only because d has unit length. It is negative for a triangle behind the
  // origin, which callers have to discard.
  return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
}

class HorseRays : public MeshTest
{
};

} // namespace

TEST_F(HorseRays, DownwardHitsMatchABruteForceTest)
{
  if (access("/usr/bin/assimp", X_OK) != 0) {
    GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
  }
  std::string why;
  const std::string root = qv_test::debian_package_root(QV_PHYSICS_TEST_CACHE, "glmark2-data", &why);
  ASSERT_FALSE(root.empty()) << why;
  const std::string stl = std::string(QV_PHYSICS_TEST_CACHE) + "/horse.stl";
  const std::string command = "assimp export '" + root + "/usr/share/glmark2/models/horse.3ds' '" +
                              stl + "' -fstlb >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  /* Binary: assimp's text form puts blank lines between facets, which the reader refuses. */
  ASSERT_FALSE(stl_file_is_ascii(stl.c_str()));
  stl_read_binary(nullptr, stl.c_str());
  Object *object = static_cast<Object *>(QKE_globals.main->objects.first);
  ASSERT_NE(object, nullptr);
  Mesh *horse = static_cast<Mesh *>(object->data);
  // Guards against a nearly empty import, which would make the comparison below worthless.
  ASSERT_GT(horse->totface, 1000);

  /* The game mesh: one collider polygon per face, in face order. */
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket(&material);
  RAS_MeshObject game_mesh(horse);
  game_mesh.SizeSharedVertexMap(horse->totvert);
  // Three pointers per face into the horse's vertex array, so face f starts at corners[3 * f].
  // They stay valid only while that array is not reallocated.
  std::vector<const float *> corners;
  // Starting inside out lets the first corner set both limits.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int f = 0; f < horse->totface; f++) {
    const MFace &face = horse->mface[f];
    ASSERT_EQ(face.v4, 0u) << "the STL reader makes triangles";
    RAS_Polygon *poly = game_mesh.AddPolygon(&bucket, 3);
    poly->SetCollider(true);
    const unsigned v[3] = {unsigned(face.v1), unsigned(face.v2), unsigned(face.v3)};
    for (int c = 0; c < 3; c++) {
      const float *co = horse->mvert[v[c]].co;
      corners.push_back(co);
      for (int i = 0; i < 3; i++) {
        lo[i] = std::min(lo[i], co[i]);
        hi[i] = std::max(hi[i], co[i]);
      }
      game_mesh.AddVertex(poly, c, MT_Point3(co[0], co[1], co[2]), MT_Vector2{0, 0},
                          MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu,
                          MT_Vector3(0, 0, 1), false, int(v[c]));
    }
  }

  // Declared after game_mesh, so it is destroyed first and the body goes before the mesh it was
  // built from.
  Env e;
  CcdShapeDescription *shape = new CcdShapeDescription();
  ASSERT_TRUE(shape->SetMesh(&game_mesh, nullptr, false));
  CcdControllerSettings ci;
  ci.m_collisionShape = shape->CreateBulletShape(0.04f, false, true);
  ci.m_shapeInfo = shape;
  ci.m_MotionState = new DefaultMotionState();
  ci.m_collisionFlags = btCollisionObject::CF_STATIC_OBJECT;
  ci.m_physicsEnv = &e.env;
  e.ctrls.push_back(std::make_unique<CcdPhysicsController>(ci));
  // Gives up the test's own reference, and only after the controller has been built with the
  // shape; shape is not used again.
  shape->Release();
  CcdPhysicsController *body = e.ctrls.back().get();
  e.env.addPhysicsController(body);
  // No simulation step runs in this test, so the bounding boxes used to find ray candidates are
  // refreshed by hand.
  e.env.getDynamicsWorld()->updateAabbs();

  const int grid = 40;
  // One unit beyond the model at either end, so each ray crosses its full height and no triangle
  // lies closer than 1 to the origin.
  const double top = hi[2] + 1.0, bottom = lo[2] - 1.0;
  const double down[3] = {0, 0, -1};
  int hits = 0;
  for (int gx = 0; gx < grid; gx++) {
    for (int gy = 0; gy < grid; gy++) {
      // Rays pass through cell centres: gx = 0 samples at 1.25% of the width and gx = 39 at
      // 98.75%, never on the border of the box.
      const double x = lo[0] + (hi[0] - lo[0]) * (gx + 0.5) / grid;
      const double y = lo[1] + (hi[1] - lo[1]) * (gy + 0.5) / grid;
      const double origin[3] = {x, y, top};
      double nearest = -1.0;
      for (size_t t = 0; t < corners.size(); t += 3) {
        const double d = ray_triangle(origin, down, corners[t], corners[t + 1], corners[t + 2]);
        // A negative nearest means nothing found yet, so the first valid distance is always taken.
        if (d >= 0.0 && (nearest < 0.0 || d < nearest)) {
          nearest = d;
        }
      }
      HitRecord record;
      PHY_IPhysicsController *hit =
          e.env.castRay(&record, float(x), float(y), float(top), float(x), float(y), float(bottom));
      SCOPED_TRACE("ray at " + std::to_string(x) + ", " + std::to_string(y));
      if (hit == nullptr) {
        /* Only a ray through an edge may slip between the two tests. */
        EXPECT_LT(nearest, 0.0);
        continue;
      }
      hits++;
      ASSERT_GE(nearest, 0.0);
      // The ray points straight down, so the hit's height is the start height less the distance.
      // The tolerance covers castRay taking floats while the reference works in double.
      EXPECT_NEAR(record.last.m_hitPoint[2], top - nearest, 1e-4);
      ASSERT_EQ(record.last.m_meshObject, &game_mesh);
      const int p = record.last.m_polygon;
      // Stops here on a bad index, as p is about to address corners.
      ASSERT_TRUE(p >= 0 && p < horse->totface);
      /* The polygon reported lies under the ray at the same distance (coplanar neighbours
       * may share the hit). */
      const double d = ray_triangle(origin, down, corners[3 * size_t(p)], corners[3 * size_t(p) + 1],
                                    corners[3 * size_t(p) + 2]);
      const double slack = 1e-4;
      // A polygon that the ray misses gives -1, which can never match, since nearest is at least 1
      // by the choice of top.
      EXPECT_NEAR(d < 0.0 ? -1.0 : d, nearest, slack);
    }
  }
  // At least 161 of the 1600 rays must hit; otherwise a run in which both methods found nothing
  // would pass.
  EXPECT_GT(hits, grid * grid / 10);
}
