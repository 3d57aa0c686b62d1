/* Closest-hit ray tests through a filter: what is never hit, what a hit reports, and the
 * polygon of triangle-mesh hits. */
#include "CcdShapeDescription.h"
#include "PHY_IRayCastFilterCallback.h"

#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include "QKE_customdata.h"
#include "bullet_test_world.h"
#include "mesh_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{

// Accepts every controller except those in refused, counts the reports and keeps a copy of the
// latest result for checks after the cast.
struct RecordingFilter : PHY_IRayCastFilterCallback {
  explicit RecordingFilter(PHY_IPhysicsController *ignore = nullptr, bool face_normal = false,
                           bool face_uv = false)
      : PHY_IRayCastFilterCallback(ignore, face_normal, face_uv)
  {
  }
  bool needRayTest(PHY_IPhysicsController *candidate) override
  {
    return refused.count(candidate) == 0;
  }
  void reportRayHit(const RayHitResult &result) override
  {
    reports++;
    last = result;
  }
  std::set<PHY_IPhysicsController *> refused;
  int reports = 0;
  RayHitResult last;
};

/* A static mesh body over the description's triangles. */
CcdPhysicsController *mesh_body(Env &e, CcdShapeDescription *shape, bool gimpact = false)
{
  CcdControllerSettings ci;
  // The gimpact flag goes both into the shape built here and into the settings below, so the two
  // agree.
  ci.m_collisionShape = shape->CreateBulletShape(0.04f, gimpact, true);
  ci.m_shapeInfo = shape;
  ci.m_MotionState = new DefaultMotionState();
  ci.m_collisionFlags = btCollisionObject::CF_STATIC_OBJECT;
  ci.m_physicsEnv = &e.env;
  ci.m_bGimpact = gimpact;
  // The Env owns the controller through its list. The returned pointer is borrowed, and it stays
  // valid when the list grows because only the owning pointers move.
  e.ctrls.push_back(std::make_unique<CcdPhysicsController>(ci));
  e.env.addPhysicsController(e.ctrls.back().get());
  return e.ctrls.back().get();
}

} // namespace

TEST(RayTest, WhatIsNeverHit)
{
  Env e;
  CcdPhysicsController *near_box = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 5), 0.0f);
  CcdPhysicsController *far_box = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 10), 0.0f);
  // On the ray along z the sensor spans 1 to 3, the near box 4 to 6 and the far box 9 to 11, so
  // the sensor is the first thing in the way.
  CcdPhysicsController *sensor = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 2), 0.0f, true, 16, 31, true);
  // The test never steps the world itself, so the bounding boxes that the ray is tested against
  // are refreshed by hand.
  e.env.getDynamicsWorld()->updateAabbs();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char *name;
    // Two separate ways to skip a body: ignore is given to the filter's constructor, refuse is
    // answered by needRayTest. Either one on the near box lets the ray go on to the far box.
    PHY_IPhysicsController *ignore, *refuse;
    float from[3], to[3];
    PHY_IPhysicsController *hit;
  };
  const Row rows[] = {
      {"a miss", nullptr, nullptr, {5, 0, 0}, {5, 0, 20}, nullptr},
      {"the nearest, past the sensor", nullptr, nullptr, {0, 0, 0}, {0, 0, 20}, near_box},
      {"the ignored controller's body", near_box, nullptr, {0, 0, 0}, {0, 0, 20}, far_box},
      {"a body the filter refuses", nullptr, near_box, {0, 0, 0}, {0, 0, 20}, far_box},
      {"a start that is not a number", nullptr, nullptr, {nan, 0, 0}, {0, 0, 20}, nullptr},
  };
  (void)sensor;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new filter per row, so the report count starts at 0 each time.
    RecordingFilter filter(row.ignore);
    if (row.refuse != nullptr) {
      filter.refused.insert(row.refuse);
    }
    PHY_IPhysicsController *hit = e.env.castRay(&filter, row.from[0], row.from[1], row.from[2],
                                                row.to[0], row.to[1], row.to[2]);
    EXPECT_EQ(hit, row.hit);
    // One report for the closest hit, even though the ray also crosses the far box; a miss reports
    // nothing.
    EXPECT_EQ(filter.reports, row.hit != nullptr ? 1 : 0);
    if (row.hit != nullptr) {
      EXPECT_EQ(filter.last.m_controller, row.hit);
    }
  }
}

TEST(RayTest, BoxHitCarriesNoPolygonAndKeepsBulletsNormal)
{
  Env e;
  CcdPhysicsController *box = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 5), 0.0f);
  e.env.getDynamicsWorld()->updateAabbs();
  // Face normal and UV are both requested, yet a box has no polygons to take them from, so the
  // polygon fields stay empty.
  RecordingFilter filter(nullptr, true, true);
  ASSERT_EQ(e.env.castRay(&filter, 0.2f, 0.3f, 0, 0.2f, 0.3f, 20), box);
  EXPECT_EQ(filter.last.m_meshObject, nullptr);
  EXPECT_EQ(filter.last.m_polygon, 0);
  EXPECT_EQ(filter.last.m_hitUVOK, 0);
  // The box at z 5 reaches 1 down, so a ray coming up from 0 enters at z 4, and the normal points
  // back at it along -z.
  EXPECT_NEAR(filter.last.m_hitPoint[2], 4.0f, 1e-4f);
  EXPECT_NEAR(filter.last.m_hitNormal[2], -1.0f, 1e-5f);
}

TEST(RayTest, MeshHitNamesItsPolygonUntilTheShapeIsRebuiltFromTheGameMesh)
{
  /* Two quads side by side: polygon 1 spans x 1..2. */
  MeshSource src({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                 {{0, 1, 2, 3}, {1, 4, 5, 2}}, {true, true});
  // The layer maps each face of the derived mesh to its source polygon, here one to one. It may be
  // absent, hence the null test.
  if (int *origin = static_cast<int *>(src.dm->faceLayerArray(src.dm, CDOrigIndex))) {
    origin[0] = 0;
    origin[1] = 1;
  }
  Env e;
  CcdShapeDescription *shape = new CcdShapeDescription();
  ASSERT_TRUE(shape->SetMesh(&src.mesh, src.dm, false));
  CcdPhysicsController *body = mesh_body(e, shape);
  // Drops the test's own reference. The description is used again below through the body, which
  // has to keep it alive.
  shape->Release();
  e.env.getDynamicsWorld()->updateAabbs();
  RecordingFilter filter(nullptr, true);
  // x 1.7 lies in the second quad and y 0.2 inside its height, so the ray down through z 0 must
  // name polygon 1 and not 0.
  ASSERT_EQ(e.env.castRay(&filter, 1.7f, 0.2f, 5, 1.7f, 0.2f, -5), body);
  EXPECT_EQ(filter.last.m_meshObject, &src.mesh);
  EXPECT_EQ(filter.last.m_polygon, 1);

  // Only the size of z is checked, so a normal facing either way passes.
  EXPECT_NEAR(std::fabs(filter.last.m_hitNormal[2]), 1.0f, 1e-5f);

  /* The rebuilt triangles are not traced back to their polygons. */
  ASSERT_TRUE(body->GetShapeInfo()->UpdateMesh(nullptr, &src.mesh));
  // The new shape is built from the updated description first; then the old one is deleted and the
  // new one installed, with no ray cast in between.
  btCollisionShape *rebuilt = body->GetShapeInfo()->CreateBulletShape(0.04f, false, true);
  body->DeleteShape();
  body->ReplaceShape(rebuilt);
  // The shape was swapped, so the bounds are refreshed before the same ray is cast again.
  e.env.getDynamicsWorld()->updateAabbs();
  RecordingFilter after(nullptr, true);
  // The body is still hit; only the link from triangle to polygon is gone.
  ASSERT_EQ(e.env.castRay(&after, 1.7f, 0.2f, 5, 1.7f, 0.2f, -5), body);
  EXPECT_EQ(after.last.m_meshObject, nullptr) << "no polygon rather than a wrong one";
}
