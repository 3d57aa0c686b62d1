/* Bodies in the Bullet world: shapes built from descriptions, what the controller does to its
 * body, the contact and sensor machinery, surface springs, joints and vehicles, and a falling
 * box beside a plain Bullet world. */
#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "DefaultMotionState.h"
#include "PHY_IVehicle.h"

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshMaterialEntry.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"

#include "bullet_test_world.h"
#include "mesh_fixture.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "meshdata_types.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/Gimpact/btGImpactShape.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Gathers the controller's three out-parameters into one vector, so the tests can use length() and
// z(). It reads through the controller rather than the rigid body, so what is checked is the speed
// the controller reports.
btVector3 linvel(CcdPhysicsController *c)
{
  float v[3];
  c->GetLinearVelocity(v[0], v[1], v[2]);
  return btVector3(v[0], v[1], v[2]);
}

} // namespace

// The last MeshSource argument holds one collider flag per polygon, and SetMesh takes in flagged
// polygons only. With none flagged it returns false and leaves both arrays empty, and
// CreateBulletShape then gives null instead of an empty shape.
TEST(ShapeDescription, MeshArraysFromColliderPolygons)
{
  {
    SCOPED_TRACE("only non-collider polygons");
    MeshSource src(quad_cos_shifted, {{1, 2, 3, 4}}, {false});
    CcdShapeDescription *d = new CcdShapeDescription();
    EXPECT_FALSE(d->SetMesh(&src.mesh, src.dm, false));
    EXPECT_EQ(d->m_vertexArray.size(), 0);
    EXPECT_TRUE(d->m_triFaceArray.empty());
    EXPECT_EQ(d->CreateBulletShape(0.04f), nullptr);
    d->Release();
  }
  {
    SCOPED_TRACE("one quad");
    MeshSource src(quad_cos_shifted, {{1, 2, 3, 4}}, {true});
    CcdShapeDescription *d = new CcdShapeDescription();
    ASSERT_TRUE(d->SetMesh(&src.mesh, src.dm, false));
    // Three floats per vertex, so the four corners give 12. Corners are stored once although the
    // two triangles share two of them.
    EXPECT_EQ(d->m_vertexArray.size(), 12);
    // The quad is cut along the diagonal from corner 0 to corner 2. Indices count from 0 in the
    // description's own vertex array, though the polygon names mesh vertices 1 to 4, so vertices
    // are renumbered on the way in.
    EXPECT_EQ(d->m_triFaceArray, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // One entry per triangle, not per polygon: both halves of the quad lead back to polygon 0.
    EXPECT_EQ(d->m_polygonIndexArray, (std::vector<int>{0, 0}));
    // Element 3 is the x of the second stored vertex, since elements 0 to 2 belong to the first.
    EXPECT_FLOAT_EQ(d->m_vertexArray[3], 1.0f);
    d->Release();
  }
  {
    SCOPED_TRACE("one quad as a hull, filled twice");
    MeshSource src(quad_cos_shifted, {{1, 2, 3, 4}}, {true});
    CcdShapeDescription *d = new CcdShapeDescription();
    ASSERT_TRUE(d->SetMesh(&src.mesh, src.dm, true));
    // A second fill has to replace the first. If it appended, the array would hold 24 floats
    // instead of 12.
    ASSERT_TRUE(d->SetMesh(&src.mesh, src.dm, true));
    EXPECT_EQ(d->m_vertexArray.size(), 12);
    d->Release();
  }
}

class ShapeDescriptionSharing : public MeshTest
{
};

// Only a plain triangle mesh made without a derived mesh can be found again through FindMesh. Each
// row builds its own description of the same mesh and releases it before the next, so an entry
// that outlived its description would show up in the following lookup.
TEST_F(ShapeDescriptionSharing, StaticMeshSharedHullNever)
{
  const std::vector<std::array<float, 3>> cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<std::array<int, 4>> faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  MeshSource src(cos, faces, {true, true}, make_mesh(cos, faces));
  struct Row {
    const char *name;
    bool polytope;
    bool derived;
    bool shared;
  } rows[] = {{"mesh without derived mesh", false, false, true},
              {"mesh with derived mesh", false, true, false},
              {"convex hull", true, false, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CcdShapeDescription *d = new CcdShapeDescription();
    ASSERT_TRUE(d->SetMesh(&src.mesh, row.derived ? src.dm : nullptr, row.polytope));
    // The two triangles name six corners but only four different vertices, hence 4 * 3 = 12 floats
    // in each row, the hull included.
    EXPECT_EQ(d->m_vertexArray.size(), 12);
    CcdShapeDescription *found = CcdShapeDescription::FindMesh(&src.mesh, nullptr, false);
    // For the two rows that are not shared, the lookup must give anything but d. The lookup for a
    // hull on the next line gives null in all three rows, even when d itself is a hull.
    EXPECT_EQ(found == d, row.shared);
    EXPECT_EQ(CcdShapeDescription::FindMesh(&src.mesh, nullptr, true), nullptr);
    // This gives up the last reference, and the entry must go with it, or FindMesh would hand out
    // a deleted description.
    d->Release();
    EXPECT_EQ(CcdShapeDescription::FindMesh(&src.mesh, nullptr, false), nullptr);
  }
}

/* A shared shape rebuilt from another mesh (a replace-mesh with physics) stands for that mesh
 * only: the first mesh's entry went on pointing at it, and at freed memory once it went. */
TEST_F(ShapeDescriptionSharing, RebuiltFromAnotherMeshNoLongerShared)
{
  const std::vector<std::array<float, 3>> cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<std::array<int, 4>> faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  MeshSource src(cos, faces, {true, true}, make_mesh(cos, faces));
  MeshSource other(quad_cos, {{0, 1, 2, 0}, {0, 2, 3, 0}}, {true, true});
  CcdShapeDescription *d = new CcdShapeDescription();
  ASSERT_TRUE(d->SetMesh(&src.mesh, nullptr, false));
  ASSERT_EQ(CcdShapeDescription::FindMesh(&src.mesh, nullptr, false), d);
  // The description now takes its data from the other mesh. It loses its entry under the first
  // mesh and gains none under the second, so neither lookup finds it although it is still alive.
  ASSERT_TRUE(d->UpdateMesh(nullptr, &other.mesh));
  EXPECT_EQ(CcdShapeDescription::FindMesh(&src.mesh, nullptr, false), nullptr);
  EXPECT_EQ(CcdShapeDescription::FindMesh(&other.mesh, nullptr, false), nullptr);
  d->Release();
  EXPECT_EQ(CcdShapeDescription::FindMesh(&src.mesh, nullptr, false), nullptr);
}

/* The mesh went first (a freed library's) while objects still held the shape: the description
 * kept its address, a rebuild from "the same mesh" read it, and its entry handed the shape to
 * whatever mesh was made at that address next. */
TEST_F(ShapeDescriptionSharing, AMeshGoneBeforeItsShapeIsForgotten)
{
  const std::vector<std::array<float, 3>> cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<std::array<int, 4>> faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  // Held by pointer so that the mesh can be destroyed in the middle of the test, while the
  // description lives on.
  auto src = std::make_unique<MeshSource>(cos, faces, std::vector<bool>{true, true},
                                          make_mesh(cos, faces));
  // After the reset this pointer dangles. The test passes it on only as the address to look up and
  // must not read through it.
  RAS_MeshObject *gone = &src->mesh;
  CcdShapeDescription *d = new CcdShapeDescription();
  ASSERT_TRUE(d->SetMesh(gone, nullptr, false));
  ASSERT_EQ(CcdShapeDescription::FindMesh(gone, nullptr, false), d);
  src.reset();
  EXPECT_EQ(d->GetMesh(), nullptr);
  EXPECT_EQ(CcdShapeDescription::FindMesh(gone, nullptr, false), nullptr);
  // With no mesh passed in and none remembered there is nothing to rebuild from, so the update
  // reports failure.
  EXPECT_FALSE(d->UpdateMesh(nullptr, nullptr));
  d->Release();
}

// The first half rebuilds a description from the same mesh while a shape made from it is still in
// use. The second half builds a compound whose only child has nothing to give.
TEST(ShapeDescription, ReinstanceKeepsUnscaledShapeAndEmptyCompound)
{
  MeshSource src(quad_cos, {{0, 1, 2, 0}, {0, 2, 3, 0}}, {true, true});
  CcdShapeDescription *d = new CcdShapeDescription();
  ASSERT_TRUE(d->SetMesh(&src.mesh, src.dm, false));
  btCollisionShape *first = d->CreateBulletShape(0.04f, false, true);
  btBvhTriangleMeshShape *unscaled = d->GetUnscaledShape();
  ASSERT_NE(unscaled, nullptr);
  ASSERT_TRUE(d->UpdateMesh(nullptr, &src.mesh));
  btCollisionShape *second = d->CreateBulletShape(0.04f, false, true);
  // Compared by address: the rebuild and the second CreateBulletShape must keep the existing
  // unscaled shape, not put a new one in its place while the first shape is still around.
  EXPECT_EQ(d->GetUnscaledShape(), unscaled);
  // The caller owns what CreateBulletShape returns. Both shapes are deleted before the description
  // is released.
  delete first;
  delete second;
  d->Release();

  CcdShapeDescription *compound = new CcdShapeDescription();
  compound->m_shapeType = PHY_SHAPE_COMPOUND;
  CcdShapeDescription *empty_child = new CcdShapeDescription();
  compound->AddShape(empty_child);
  // The test gives up its own reference straight after AddShape, so from here the compound's
  // reference has to keep the child alive.
  empty_child->Release();
  btCollisionShape *shape = compound->CreateBulletShape(0.04f);
  ASSERT_NE(shape, nullptr);
  // The child was given no mesh or shape type, so it adds nothing. The compound is still a valid
  // shape with zero children, unlike a mesh description without polygons, which gives null.
  EXPECT_EQ(static_cast<btCompoundShape *>(shape)->getNumChildShapes(), 0);
  delete shape;
  compound->Release();
}

TEST(PhysicsController, VelocitiesAndStaticMoves)
{
  Env e;
  CcdPhysicsController *dyn = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 10), 1.0f);
  dyn->SetLinearVelocity(3, 0, 0, false);
  // A zero linear velocity is obeyed and stops the body, whereas a zero angular velocity, tried
  // below, is ignored and the spin of 1 around z stays. Code that wants to stop a spin cannot rely
  // on SetAngularVelocity with zeros.
  dyn->SetLinearVelocity(0, 0, 0, false);
  EXPECT_EQ(linvel(dyn).length(), 0.0f);
  dyn->SetAngularVelocity(0, 0, 1, false);
  dyn->SetAngularVelocity(0, 0, 0, false);
  EXPECT_FLOAT_EQ(dyn->GetRigidBody()->getAngularVelocity().z(), 1.0f);

  CcdPhysicsController *fixed = e.Box(btVector3(1, 1, 1), btVector3(5, 0, 0), 0.0f);
  CcdPhysicsController *sensor = e.Box(btVector3(1, 1, 1), btVector3(9, 0, 0), 0.0f, true, 16, 15, true);
  // Overwrites all the flags with plain static, so a kinematic flag seen later could only have
  // come from SetPosition.
  sensor->GetCollisionObject()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // Moving a static body turns it kinematic, but the collision object's own transform is not
  // written at once: it still reads x = 5, not 7, because no step has run. A sensor moved in the
  // same way keeps its flags.
  fixed->SetPosition(7, 0, 0);
  EXPECT_TRUE(fixed->GetCollisionObject()->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
  EXPECT_FLOAT_EQ(fixed->GetCollisionObject()->getWorldTransform().getOrigin().x(), 5.0f);
  sensor->SetPosition(1, 0, 0);
  EXPECT_FALSE(sensor->GetCollisionObject()->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
}

// The limits act in SyncMotionState, not when they are set or when the body gets its velocity. A
// limit of -1 does not apply: with max at -1, a speed of 1 is still lifted to the minimum of 2.
TEST(PhysicsController, SpeedClampsAndTinyForces)
{
  Env e;
  e.env.setGravity(0, 0, 0);
  CcdPhysicsController *c = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 1.0f);
  struct Row {
    const char *name;
    float min, max, speed, expect;
  } rows[] = {{"max 5 scales 8 to 5", -1, 5, 8, 5}, {"min 2 leaves a speed of 1e-8", 2, -1, 1e-8f, 1e-8f},
              {"min 2 lifts 1 to 2", 2, -1, 1, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // One body serves all the rows, so both limits are written each time, or the maximum of 5
    // would carry over into the rows that test the minimum.
    c->SetLinVelocityMin(row.min);
    c->SetLinVelocityMax(row.max);
    c->GetRigidBody()->setLinearVelocity(btVector3(row.speed, 0, 0));
    c->SyncMotionState(1.0f / 60.0f);
    // The tolerance scales with the expected speed. A fixed 1e-5 would accept a speed of zero in
    // the 1e-8 row and prove nothing there.
    EXPECT_NEAR(linvel(c).length(), row.expect, row.expect * 1e-5f);
  }
  c->GetRigidBody()->setLinearVelocity(btVector3(0, 0, 0));
  // The squared length of this push is about 1e-15, which the controller treats as nothing. Force,
  // impulse and torque are each dropped, so the totals stay exactly zero, while a force of 1 gets
  // through.
  const float tiny = std::sqrt(1e-15f);
  c->ApplyForce(tiny, 0, 0, false);
  c->ApplyImpulse(0, 0, 0, tiny, 0, 0);
  c->ApplyTorque(tiny, 0, 0, false);
  // Read before any step, because Bullet clears the accumulated forces at the end of a simulation
  // step.
  EXPECT_EQ(c->GetRigidBody()->getTotalForce().length2(), 0.0f);
  EXPECT_EQ(c->GetRigidBody()->getTotalTorque().length2(), 0.0f);
  EXPECT_EQ(linvel(c).length2(), 0.0f);
  c->ApplyForce(1, 0, 0, false);
  EXPECT_FLOAT_EQ(c->GetRigidBody()->getTotalForce().x(), 1.0f);
}

namespace
{

// Receives the environment's callbacks. The object's address is registered along with the function
// and comes back as the first argument, which is how the static functions reach their counters.
// Pair returns the answer chosen by the test, and that decides whether the pair is kept.
struct Calls {
  int pairs = 0;
  bool answer = true;
  int contacts = 0;
  static bool Pair(void *user, void *, void *, void *)
  {
    Calls *self = static_cast<Calls *>(user);
    self->pairs++;
    return self->answer;
  }
  static bool Contact(void *user, void *, void *, void *)
  {
    static_cast<Calls *>(user)->contacts++;
    return true;
  }
};

// Counts what is left in the broadphase cache after filtering, so a pair refused by the groups or
// by the callback does not appear here.
int pair_count(CcdPhysicsEnvironment &env)
{
  return env.getDynamicsWorld()->getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs();
}

} // namespace

// Two filters apply in turn. Groups and masks must agree both ways: for two sensors 16 & 15 is 0,
// so they never pair whatever the callback says. For a sensor and a body, 1 & 15 and 16 & 31 are
// both non-zero, and then callback 5, if one is set, has the last word.
TEST(Contacts, SensorPairsFollowGroupsAndCallbackFive)
{
  struct Row {
    const char *name;
    short group_a, mask_a;
    bool with_callback, answer;
    int pairs;
  } rows[] = {{"two sensors never pair", 16, 15, true, true, 0},
              {"sensor and body, callback says yes", 1, 31, true, true, 1},
              {"sensor and body, callback says no", 1, 31, true, false, 0},
              {"sensor and body without callback 5", 1, 31, false, false, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Env e;
    Calls calls;
    calls.answer = row.answer;
    if (row.with_callback) {
      e.env.setResponseCallback(5, Calls::Pair, &calls);
    }
    e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 0.0f, true, 16, 15, true);
    // The centres are 0.5 apart and each box reaches 1 from its centre, so the bounds overlap in
    // every row. A count of zero can therefore come only from the filters.
    e.Box(btVector3(1, 1, 1), btVector3(0.5f, 0, 0), 1.0f, true, row.group_a, row.mask_a, row.group_a == 16);
    e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_EQ(pair_count(e.env), row.pairs);
  }
}

// A lasting overlap is reported in each step, not just when it begins: five steps give five calls.
// Gravity is off so that the body stays inside the sensor for all five.
TEST(Contacts, OverlappingSensorReportedEveryStep)
{
  Env e;
  e.env.setGravity(0, 0, 0);
  Calls calls;
  e.env.setResponseCallback(3, Calls::Contact, &calls);
  CcdPhysicsController *sensor = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 0.0f, true, 16, 15, true);
  e.Box(btVector3(1, 1, 1), btVector3(0.5f, 0, 0), 1.0f);
  e.env.requestContactReports(sensor);
  for (int i = 0; i < 5; i++) {
    e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  }
  EXPECT_EQ(calls.contacts, 5);
  // Requests are counted, and the return value tells whether the state changed. This second
  // request makes the count 2 and returns false. The first drop leaves 1 and returns false, so
  // reports are still on, and the second drop reaches 0 and returns true.
  EXPECT_FALSE(e.env.requestContactReports(sensor));
  EXPECT_FALSE(e.env.dropContactReports(sensor));
  EXPECT_TRUE(e.env.hasContactReports(sensor));
  EXPECT_TRUE(e.env.dropContactReports(sensor));
  EXPECT_FALSE(e.env.hasContactReports(sensor));
}

TEST(Contacts, RemovingControllerWithReportsWarns)
{
  Env e;
  CcdPhysicsController *c = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 1.0f);
  e.env.requestContactReports(c);
  e.env.requestContactReports(c);
  // Capturing starts just before the removal, so the comparison covers only what the removal
  // prints. The 2 in the warning is the number of requests made above.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(e.env.removePhysicsController(c));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: removing controller with non-zero m_registerCount: 2\n");
  EXPECT_FALSE(e.env.hasContactReports(c));
  // Enabling returns true only when it puts the controller back into the world, so the first call
  // succeeds and the second, with the controller already there, returns false.
  EXPECT_FALSE(e.env.enablePhysicsController(c) == false);
  EXPECT_FALSE(e.env.enablePhysicsController(c));
  // The two requests were not matched by drops, so the count is set to zero by hand before the
  // controller is destroyed.
  c->SetRegisterCount(0);
}

TEST(Contacts, SensorShapesEnterOnlyWhenAsked)
{
  Env e;
  float at[3] = {1, 2, 3};
  // The caller owns the sensors it makes. They are declared after the environment and so are
  // destroyed before it, while it can still be reached.
  std::unique_ptr<PHY_IPhysicsController> sphere(e.env.makeSphereSensor(2.0f, at));
  std::unique_ptr<PHY_IPhysicsController> cone(e.env.makeConeSensor(1.0f, 4.0f));
  CcdPhysicsController *s = static_cast<CcdPhysicsController *>(sphere.get());
  EXPECT_FALSE(e.env.isRegistered(s));
  EXPECT_EQ(s->GetCollisionFilterGroup(), 16);
  EXPECT_EQ(s->GetCollisionFilterMask(), 15);
  // Bullet treats a sphere as a point whose margin is its radius, so the margin reads back the
  // radius of 2.
  EXPECT_FLOAT_EQ(s->GetCollisionShape()->getMargin(), 2.0f);
  e.env.addSensorController(s);
  EXPECT_TRUE(e.env.isRegistered(s));
  EXPECT_FLOAT_EQ(s->GetCollisionObject()->getWorldTransform().getOrigin().z(), 3.0f);
  e.env.removeSensorController(s);
  EXPECT_FALSE(e.env.isRegistered(s));
}

namespace
{

/* A hovering body over a static floor with a spring of distance 1. */
struct SpringScene {
  Env e;
  CcdPhysicsController *floor;
  CcdPhysicsController *body;
  explicit SpringScene(float height)
  {
    e.env.setGravity(0, 0, 0);
    floor = e.Box(btVector3(10, 10, 0.5f), btVector3(0, 0, -0.5f), 0.0f);
    floor->GetConstructionInfo().m_fh_distance = 1.0f;
    floor->GetConstructionInfo().m_fh_spring = 2.0f;
    body = e.Box(btVector3(0.1f, 0.1f, 0.1f), btVector3(0, 0, height), 1.0f);
    body->GetConstructionInfo().m_do_fh = true;
  }
};

} // namespace

TEST(SurfaceSprings, DistanceAndIterations)
{
  struct Row {
    const char *name;
    float height, time;
    int iterations;
  } rows[] = {{"exactly at the spring distance", 1.0f, 1.0f / 60.0f, 0},
              {"inside, 1/120 s runs none", 0.5f, 1.0f / 120.0f, 0},
              {"inside, 1/60 s runs one", 0.5f, 1.0f / 60.0f, 1},
              {"inside, 1/30 s runs two", 0.5f, 1.0f / 30.0f, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SpringScene s(row.height);
    // Called directly, with no world step, so the body does not move between iterations and each
    // adds the same speed. At height 0.5 that is 0.5 * 2 = 1, so 1/30 s, being two iterations of
    // 1/60 s, must give a speed of 2.
    s.e.env.applySurfaceSprings(0.0, row.time);
    /* Spring extent 1 - distance / 1, stiffness 2, per iteration upwards. */
    const float per = (1.0f - row.height) * 2.0f;
    EXPECT_NEAR(linvel(s.body).z(), per * float(row.iterations), 1e-4f);
  }
}

TEST(Constraints, IdsKindsAndMissingIds)
{
  Env e;
  CcdPhysicsController *a = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 1.0f);
  CcdPhysicsController *b = e.Box(btVector3(1, 1, 1), btVector3(3, 0, 0), 1.0f);
  CcdPhysicsController *s1 = e.Box(btVector3(1, 1, 1), btVector3(6, 0, 0), 0.0f);
  CcdPhysicsController *s2 = e.Box(btVector3(1, 1, 1), btVector3(9, 0, 0), 0.0f);
  // Only the bodies and the kind vary between calls. Pivot and axes stay the same, so a different
  // result comes from those three arguments.
  auto make = [&](CcdPhysicsController *c0, CcdPhysicsController *c1, int kind) {
    return e.env.createConstraint(c0, c1, PHY_ConstraintType(kind), 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0);
  };
  const int first = make(a, b, PHY_POINT2POINT_CONSTRAINT);
  ASSERT_GT(first, 0);
  // An unsupported kind and a pair of static bodies both give id 0, which stands for failure.
  // Neither uses up a number: the next joint made gets first + 1.
  EXPECT_EQ(make(a, b, 5), 0);
  EXPECT_EQ(make(s1, s2, PHY_POINT2POINT_CONSTRAINT), 0);
  const int second = make(a, b, PHY_LINEHINGE_CONSTRAINT);
  EXPECT_EQ(second, first + 1);
  const int vehicle = make(a, nullptr, PHY_VEHICLE_CONSTRAINT);
  EXPECT_EQ(vehicle, first + 2);
  // Joints and vehicles share one run of ids, but a joint's id does not work as a vehicle's.
  EXPECT_EQ(e.env.getVehicleConstraint(second), nullptr);
  EXPECT_EQ(make(a, nullptr, PHY_GENERIC_6DOF_CONSTRAINT), first + 3);
  EXPECT_EQ(make(a, nullptr, PHY_CONE_TWIST_CONSTRAINT), first + 4);
  // An id that does not exist is harmless: the getters return 0 and setting a parameter does
  // nothing.
  EXPECT_EQ(e.env.getAppliedImpulse(9999), 0.0f);
  EXPECT_EQ(e.env.getConstraintParameter(9999, 0), 0.0f);
  e.env.setConstraintParameter(9999, 12, 1, 1);
  e.env.removeConstraint(first);
  EXPECT_EQ(e.env.findConstraint(first), nullptr);
  e.env.removeConstraint(first);
  // removeConstraint leaves a vehicle in place: the id still finds the car afterwards. The same
  // call on a joint's id removes the joint, and repeating it does nothing.
  e.env.removeConstraint(vehicle);
  EXPECT_NE(e.env.getVehicleConstraint(vehicle), nullptr);
  EXPECT_NE(e.env.findConstraint(second), nullptr);
}

/* A body that leaves the world takes the joints and the car it is part of along: a joint whose
 * bodies may collide was left in the world, which stepped it with the freed body. */
TEST(Constraints, ABodyThatGoesTakesItsJointsAndCarAlong)
{
  struct Row {
    const char *name;
    int kind;
    int flags;
    bool second_goes;
  };
  const Row rows[] = {
      {"point to point, colliding", PHY_POINT2POINT_CONSTRAINT, 0, false},
      {"point to point, not colliding", PHY_POINT2POINT_CONSTRAINT, 128, false},
      {"hinge, second body goes", PHY_LINEHINGE_CONSTRAINT, 0, true},
      {"cone twist, second body goes", PHY_CONE_TWIST_CONSTRAINT, 0, true},
      {"six degrees of freedom", PHY_GENERIC_6DOF_CONSTRAINT, 0, false},
      {"car, its chassis goes", PHY_VEHICLE_CONSTRAINT, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Env e;
    CcdPhysicsController *a = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 1.0f);
    CcdPhysicsController *b = e.Box(btVector3(1, 1, 1), btVector3(3, 0, 0), 1.0f);
    const int id = e.env.createConstraint(a, row.kind == PHY_VEHICLE_CONSTRAINT ? nullptr : b,
                                          PHY_ConstraintType(row.kind), 1, 0, 0, 0, 0, 1, 0, 0, 0,
                                          0, 0, 0, row.flags);
    ASSERT_GT(id, 0);
    // One step with everything in place, so that the joint or car has taken part in the simulation
    // before its body goes.
    e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
    CcdPhysicsController *going = row.second_goes ? b : a;
    for (auto &ctrl : e.ctrls) {
      if (ctrl.get() == going) {
        // Destroys the controller but leaves an empty slot in the list, so the loop over it stays
        // valid.
        ctrl.reset();
      }
    }
    EXPECT_EQ(e.env.findConstraint(id), nullptr);
    EXPECT_EQ(e.env.getVehicleConstraint(id), nullptr);
    // The second step is the real check: a joint or car left behind would make the world work on a
    // deleted body. The calls after it show that the stale id is then treated as unknown.
    e.env.advance(1.0 / 60.0, 1.0f / 60.0f, 1.0f / 60.0f);
    e.env.removeConstraint(id);
    EXPECT_EQ(e.env.getAppliedImpulse(id), 0.0f);
  }
}

TEST(Vehicles, WheelsAndIndicesOutside)
{
  Env e;
  CcdPhysicsController *chassis = e.Box(btVector3(1, 2, 0.5f), btVector3(0, 0, 2), 10.0f);
  const int id = e.env.createConstraint(chassis, nullptr, PHY_VEHICLE_CONSTRAINT, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0);
  PHY_IVehicle *vehicle = e.env.getVehicleConstraint(id);
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(vehicle->getNumWheels(), 0);
  EXPECT_EQ(vehicle->getConstraintType(), 11);
  // A step with a car that has no wheels yet must work too.
  e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  /* The car deletes it. */
  DefaultMotionState *wheel = new DefaultMotionState();
  const float conn[3] = {1, 1, 0}, down[3] = {0, 0, -1}, axle[3] = {-1, 0, 0};
  vehicle->addWheel(wheel, conn, down, axle, 0.5f, 0.3f, true);
  ASSERT_EQ(vehicle->getNumWheels(), 1);
  // With one wheel only index 0 is valid, so these are the nearest wrong indices on either side.
  for (int index : {-1, 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(vehicle->getWheelRotation(index), 0.0f);
    // Filled beforehand, so that a sum of 28 shows the getters left all four values alone for a
    // wrong index.
    float x = 7, y = 7, z = 7, w = 7;
    vehicle->getWheelPosition(index, x, y, z);
    vehicle->getWheelOrientationQuaternion(index, x, y, z, w);
    EXPECT_EQ(x + y + z + w, 28.0f);
    vehicle->applyBraking(3, index);
    vehicle->setSteeringValue(3, index);
  }
  e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  float x, y, z;
  wheel->readPosition(x, y, z);
  // The step writes the wheel's place into the motion state handed to addWheel. The wheel is
  // attached at x = 1 on a chassis centred at x = 0, so a non-zero x shows that it was written.
  EXPECT_NE(x, 0.0f);
}

/* The same box and plane, margins and damping in a plain Bullet world: the environment's step
 * must follow it frame by frame. */
TEST(Reference, BoxComesToRestLikePlainBullet)
{
  Env e;
  CcdPhysicsController *plane = e.Box(btVector3(50, 50, 1), btVector3(0, 0, -1), 0.0f);
  CcdPhysicsController *box = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 10), 1.0f);
  (void)plane;

  btSoftBodyRigidBodyCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, -9.81f));
  btBoxShape plane_shape(btVector3(50, 50, 1));
  plane_shape.setMargin(0.04f);
  // Mass 0 makes the body static. It has no motion state to take a position from, so its transform
  // is set by hand below.
  btRigidBody::btRigidBodyConstructionInfo pci(0, nullptr, &plane_shape);
  pci.m_friction = 0.5f;
  pci.m_restitution = 0.1f;
  pci.m_linearDamping = pci.m_angularDamping = 0.1f;
  btRigidBody plane_body(pci);
  plane_body.setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, 0, -1)));
  world.addRigidBody(&plane_body, 1, 31);
  btBoxShape box_shape(btVector3(1, 1, 1));
  box_shape.setMargin(0.04f);
  btVector3 inertia;
  // The inertia has to come from the shape, because Bullet does not work it out by itself and a
  // zero inertia would keep the box from turning.
  box_shape.calculateLocalInertia(1, inertia);
  btDefaultMotionState motion(btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, 0, 10)));
  btRigidBody::btRigidBodyConstructionInfo bci(1, &motion, &box_shape, inertia);
  bci.m_friction = 0.5f;
  bci.m_restitution = 0.1f;
  bci.m_linearDamping = bci.m_angularDamping = 0.1f;
  btRigidBody box_body(bci);
  world.addRigidBody(&box_body, 1, 31);

  for (int frame = 0; frame < 300; frame++) {
    e.env.advance(frame / 60.0, 1.0f / 60.0f, 1.0f / 60.0f);
    world.stepSimulation(1.0f / 60.0f, 25, 1.0f / 60.0f);
    float pos[3];
    box->GetPosition(pos);
    // An ASSERT inside the loop stops at the first frame that differs, which is the useful one,
    // since later frames would only carry the difference on.
    ASSERT_NEAR(pos[2], box_body.getWorldTransform().getOrigin().z(), 1e-5f) << "frame " << frame;
  }
  float pos[3];
  box->GetPosition(pos);
  // The plane's top is at z = 0 and the box's half height is 1, so it rests with its centre near
  // 1. The 300 frames are 5 seconds, and the fall of 9 takes about 1.4 of them.
  EXPECT_NEAR(pos[2], 1.0f, 0.05f);
  EXPECT_LT(linvel(box).length(), 1e-2f);
  // The bodies were declared after the world and are destroyed before it, so they must be taken
  // out first or the world would be left with dangling pointers.
  world.removeRigidBody(&box_body);
  world.removeRigidBody(&plane_body);
}

namespace
{

/* A body of mass 1 asked to be soft, of the convex hull of points as its shape. */
CcdPhysicsController *soft_body_of_hull(Env &e, const std::vector<btVector3> &points)
{
  btConvexHullShape *hull = new btConvexHullShape();
  for (const btVector3 &p : points) {
    // false puts off the bounding box update for each point; the single recalcLocalAabb after the
    // loop makes up for it. Without that call the hull would keep outdated bounds.
    hull->addPoint(p, false);
  }
  hull->recalcLocalAabb();
  CcdControllerSettings ci;
  ci.m_collisionShape = hull;
  ci.m_MotionState = new DefaultMotionState();
  ci.m_mass = 1.0f;
  ci.m_bSoft = true;
  ci.m_physicsEnv = &e.env;
  // The environment fixture owns the controller, and the caller gets a borrowed pointer. Nothing
  // is added to the world here; the tests do that themselves.
  e.ctrls.push_back(std::make_unique<CcdPhysicsController>(ci));
  return e.ctrls.back().get();
}

} // namespace

TEST(SoftBodies, ReEnabledAfterDisableIsInTheWorldOnce)
{
  Env e;
  std::vector<btVector3> corners;
  for (int i = 0; i < 8; i++) {
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 is binary 101 and gives (1, -1,
    // 1).
    corners.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
  }
  CcdPhysicsController *soft = soft_body_of_hull(e, corners);
  ASSERT_NE(soft->GetSoftBody(), nullptr);
  EXPECT_EQ(soft->GetSoftBody()->m_nodes.size(), 8);
  btCollisionObjectArray &objects = e.env.getDynamicsWorld()->getCollisionObjectArray();
  e.env.addPhysicsController(soft);
  ASSERT_EQ(objects.size(), 1);
  e.env.disablePhysicsController(soft);
  EXPECT_FALSE(e.env.isRegistered(soft));
  EXPECT_TRUE(e.env.enablePhysicsController(soft));
  // Counted in both the general object list and the soft body list, since enabling must put the
  // body back exactly once in each.
  EXPECT_EQ(objects.size(), 1);
  EXPECT_EQ(e.env.getDynamicsWorld()->getSoftBodyArray().size(), 1);
}

TEST(SoftBodies, AHullOfNoVolumeGivesARigidBody)
{
  struct Row {
    const char *name;
    std::vector<btVector3> points;
  };
  const float big = 3.4e38f;
  const Row rows[] = {
      {"one place", {btVector3(1, 1, 1), btVector3(1, 1, 1), btVector3(1, 1, 1)}},
      {"on a line", {btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(2, 0, 0)}},
      {"in a plane", {btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(1, 1, 0)}},
      {"at the ends of the floats",
       {btVector3(-big, -big, 0), btVector3(big, -big, 0), btVector3(big, big, 0), btVector3(-big, big, big)}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Env e;
    CcdPhysicsController *body = soft_body_of_hull(e, row.points);
    btSoftBody *soft = body->GetSoftBody();
    // Either outcome is accepted: a soft body that has nodes, or a rigid body in its place. What
    // must not come out is a soft body without nodes, and the step below has to finish for each
    // hull.
    if (soft != nullptr) {
      EXPECT_GT(soft->m_nodes.size(), 0) << "a soft body needs nodes";
    }
    else {
      EXPECT_NE(body->GetRigidBody(), nullptr);
    }
    e.env.addPhysicsController(body);
    e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  }
}

namespace
{

/* A body of mass 1 asked to be soft, of src's mesh as its shape; null when the shape fails. */
CcdPhysicsController *soft_body_of_mesh(Env &e, MeshSource &src)
{
  CcdShapeDescription *d = new CcdShapeDescription();
  if (!d->SetMesh(&src.mesh, src.dm, false)) {
    ADD_FAILURE() << "the mesh gives no shape description";
    d->Release();
    return nullptr;
  }
  CcdControllerSettings ci;
  ci.m_shapeInfo = d;
  ci.m_collisionShape = d->CreateBulletShape(0.0f, false, false);
  if (ci.m_collisionShape == nullptr) {
    ADD_FAILURE() << "the description gives no shape";
    d->Release();
    return nullptr;
  }
  ci.m_MotionState = new DefaultMotionState();
  ci.m_mass = 1.0f;
  ci.m_bSoft = true;
  ci.m_physicsEnv = &e.env;
  e.ctrls.push_back(std::make_unique<CcdPhysicsController>(ci));
  // The settings carry the description to the controller, and the local reference is given up once
  // the controller exists. The failure paths above release it as well, so no path leaks it.
  d->Release();
  return e.ctrls.back().get();
}

} // namespace

/* A vertex near the largest float made the solver's squared distances infinite: a game's first
 * step with such a soft body never ended. 1e18 still squares. */
TEST(SoftBodies, AMeshOutOfTheSolversReachGivesARigidBody)
{
  struct Row {
    const char *name;
    float far;
    bool soft;
  };
  const Row rows[] = {
      {"within reach", 1e18f, true},
      {"at the ends of the floats", 3.4e38f, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Env e;
    // Two triangles share the edge from vertex 1 to vertex 2, and only the second reaches the far
    // vertex. At 1e18 a squared distance is about 3e36, below the float limit of about 3.4e38; at
    // 3.4e38 the square overflows to infinity.
    MeshSource src({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {row.far, row.far, row.far}},
                   {{0, 1, 2, 0}, {2, 3, 1, 0}}, {true, true});
    CcdPhysicsController *body = soft_body_of_mesh(e, src);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetSoftBody() != nullptr, row.soft);
    EXPECT_NE(body->GetCollisionObject(), nullptr);
    e.env.addPhysicsController(body);
    e.env.advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  }
}

TEST(SoftBodies, MeshVerticesDrawTheirNearestNode)
{
  Env e;
  /* a visible quad, so that its base slot draws (and iterates) its four corners */
  MeshSource src(quad_cos_shifted, {{1, 2, 3, 4}}, {true}, nullptr, true);
  CcdPhysicsController *body = soft_body_of_mesh(e, src);
  ASSERT_NE(body, nullptr);
  btSoftBody *soft = body->GetSoftBody();
  ASSERT_NE(soft, nullptr);
  ASSERT_GT(soft->m_nodes.size(), 0);
  RAS_MeshMaterialEntry *entry = src.mesh.GetMaterialEntry(0);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->m_baseslot, nullptr);
  int mapped = 0;
  RAS_MeshSlot::iterator it;
  for (entry->m_baseslot->Begin(it); !entry->m_baseslot->IsEnd(it); entry->m_baseslot->Next(it)) {
    for (int i = it.startvertex; i < it.endvertex; i++) {
      const RAS_MeshVertex &v = it.vertex[i];
      // Each drawn vertex stores the index of the soft body node it follows, so the index has to
      // lie inside the node array before it is used.
      const int node = v.getSoftBodyIndex();
      SCOPED_TRACE(i);
      ASSERT_GE(node, 0);
      ASSERT_LT(node, soft->m_nodes.size());
      const float *xyz = v.getXYZ();
      // A squared length below 1e-10 means that node and vertex are less than 1e-5 apart.
      EXPECT_LT((soft->m_nodes[node].m_x - btVector3(xyz[0], xyz[1], xyz[2])).length2(), 1e-10f);
      mapped++;
    }
  }
  // Without this count, a slot that yields no vertices would pass with nothing checked.
  EXPECT_EQ(mapped, 4);
}

TEST(Constraints, SixDofParameters)
{
  Env e;
  CcdPhysicsController *a = e.Box(btVector3(1, 1, 1), btVector3(0, 0, 0), 1.0f);
  CcdPhysicsController *b = e.Box(btVector3(1, 1, 1), btVector3(3, 0, 0), 1.0f);
  const int id = e.env.createConstraint(a, b, PHY_GENERIC_6DOF_CONSTRAINT, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                        0, 0, 1, 0);
  ASSERT_GT(id, 0);
  // The cast relies on the kind asked for above: the environment makes this kind as Bullet's
  // spring variant.
  btGeneric6DofSpringConstraint *c = static_cast<btGeneric6DofSpringConstraint *>(e.env.findConstraint(id));
  ASSERT_NE(c, nullptr);
  struct Row {
    const char *name;
    int param;
    float first, second;
    bool motor_on;
  } motors[] = {{"linear motor on", 6, 2, 5, true}, {"linear motor off at 0", 6, 2, 0, false},
                {"angular motor on", 9, 1, 3, true}, {"angular motor off below 0", 9, 1, -1, false}};
  // The second value decides whether the motor runs: above zero turns it on, zero or less turns it
  // off. The rows share one joint, so each off row has to stop the motor that the row before it
  // started.
  for (const Row &row : motors) {
    SCOPED_TRACE(row.name);
    e.env.setConstraintParameter(id, row.param, row.first, row.second);
    const bool on = row.param < 9 ? c->getTranslationalLimitMotor()->m_enableMotor[0] :
                                    c->getRotationalLimitMotor(0)->m_enableMotor;
    EXPECT_EQ(on, row.motor_on);
  }
  e.env.setConstraintParameter(id, 12, 10, 1);
  EXPECT_TRUE(c->isSpringEnabled(0));
  // For the spring the first value decides: 0 turns it off even though the second is 7.
  e.env.setConstraintParameter(id, 12, 0, 7);
  EXPECT_FALSE(c->isSpringEnabled(0));
  EXPECT_NEAR(e.env.getConstraintParameter(id, 0), 0.0f, 1e-5f) << "the frames meet where made";
  b->SetPosition(4, 0, 0);
  // Moving b from x = 3 to x = 4 opens the joint by 1 along its first axis. No step runs in
  // between, so the reading comes from the bodies' current places. An unknown parameter number
  // such as 99 reads as 0.
  EXPECT_NEAR(e.env.getConstraintParameter(id, 0), 1.0f, 1e-5f);
  EXPECT_EQ(e.env.getConstraintParameter(id, 99), 0.0f);
}
