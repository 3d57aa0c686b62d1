/* A converted game object's body: the shape its bound gives, sharing of static mesh shapes,
 * compound children, filter groups, and what the game object does to its body afterwards. */
#include "engine_test_services.h"
#include "script_eval.h"

#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "DV_ActiveScene.h"
#include "DV_BulletPhysicsController.h"
#include "DV_ClientObjectInfo.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_GameObject.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_SoftBodyDeformer.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"
#include "SCA_LogicManager.h"
#include "mesh_fixture.h"
#include "geometry/tests/mesh_fixture.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"
#include "mesh_types.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/Gimpact/btGImpactShape.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

// Turns game objects into Bullet bodies in a fresh scene and looks at the bodies that result. A
// test fills the shared body, surface and objprop settings, places an object with add and hands it
// to convert, which returns the controller or null. The settings persist between calls, so a test
// that converts several objects changes only what differs. Meshes come either from the plain
// fixture mesh or from DocumentQuad, which also has document data behind it.
struct Conversion : MeshTest {
  void SetUp() override
  {
    MeshTest::SetUp();
    // Written before the scene is made, so that the setting is already there when the scene's
    // constructor runs.
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    env = new CcdPhysicsEnvironment();
    // TearDown deletes only the scene, so env is to be used only while the scene lives.
    scene->AttachPhysics(env);
    mesh.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(1, 1, 0), MT_Point3(0, 1, 0)})
        ->SetCollider(true);
  }
  void TearDown() override
  {
    // The scene goes first, while the meshes its objects and shapes refer to still exist.
    delete scene;
    /* The game mesh reads its document mesh when it goes. */
    doc_mesh.reset();
    MeshTest::TearDown();
  }
  /* A game mesh over a document quad, its polygons colliders (and drawn when visible). */
  RAS_MeshObject *DocumentQuad(bool visible = false)
  {
    // The quad is split along the diagonal from vertex 0 to vertex 2, the same split as in tris
    // below. Assigning here destroys the quad of an earlier call, so a test has one at a time.
    doc_mesh = std::make_unique<RAS_MeshObject>(
        make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 0}, {0, 2, 3, 0}}));
    // The map is sized to the four document vertices before AddVertex passes indices 0 to 3.
    doc_mesh->SizeSharedVertexMap(4);
    const MT_Point3 corners[4] = {MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(1, 1, 0), MT_Point3(0, 1, 0)};
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &tri : tris) {
      RAS_Polygon *poly = doc_mesh->AddPolygon(&mesh.bucket, 3);
      poly->SetCollider(true);
      poly->SetVisible(visible);
      for (int c = 0; c < 3; c++) {
        // Each triangle adds its own three vertices, six in all. The last argument ties each to
        // its document vertex, so corners 0 and 2 are each added twice under the same index.
        doc_mesh->AddVertex(poly, c, corners[tri[c]], MT_Vector2{0, 0}, MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0),
                            0xFFFFFFFFu, MT_Vector3(0, 0, 1), false, tri[c]);
      }
    }
    // The fixture keeps ownership; callers must not delete the mesh.
    return doc_mesh.get();
  }

  // The world transform is brought up to date here, so that a body converted next starts at the
  // given place.
  DV_GameObject *add(const char *name, const MT_Point3 &at = MT_Point3(0, 0, 0))
  {
    DV_GameObject *object = add_listed_object(scene, name, at);
    object->UpdateWorldNow(0.0);
    return object;
  }
  // Overwrites only the bound, dynamic and sensor settings; all else in objprop, body and surface
  // stays as the test left it. Null means the object has no controller, since a dynamic_cast of
  // null gives null.
  DV_BulletPhysicsController *convert(DV_GameObject *object, int bound, bool dyna, bool sensor = false,
                                      RAS_MeshObject *meshobj = nullptr)
  {
    objprop.m_boundclass = bound;
    objprop.m_dyna = dyna;
    objprop.m_sensor = sensor;
    DV_ConvertPhysicsObject(object, meshobj, nullptr, scene, &body, &surface, &objprop);
    return dynamic_cast<DV_BulletPhysicsController *>(object->GetPhysicsController());
  }

  DV_Scene *scene = nullptr;
  CcdPhysicsEnvironment *env = nullptr;
  MeshFixture mesh;
  std::unique_ptr<RAS_MeshObject> doc_mesh;
  PHY_BodySettings body;
  PHY_SurfaceSettings surface;
  DV_PhysicsObjectSettings objprop;
};

TEST_F(Conversion, BoxExtentsAndFilterGroups)
{
  objprop.m_boundobject.box.m_extends[0] = 2;
  // The settings hold full edge lengths, and a sign is dropped: 2, -4 and 6 become the half
  // extents 1, 2 and 3.
  objprop.m_boundobject.box.m_extends[1] = -4;
  objprop.m_boundobject.box.m_extends[2] = 6;
  // Read as bits, a static body (2) is not in its own mask (29), nor a sensor (16) in its own
  // (15), so neither kind pairs with itself. A static body and a sensor do pair: 2 & 15 is 2 and
  // 16 & 29 is 16. The dynamic mask 31 takes in all three groups.
  struct Row {
    const char *name;
    bool dyna, sensor;
    short group, mask;
    bool registered;
  } rows[] = {{"sensor", false, true, 16, 15, false},
              {"dynamic", true, false, 1, 31, true},
              {"static", false, false, 2, 29, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_BulletPhysicsController *ctrl = convert(add(row.name), DV_BOUND_BOX, row.dyna, row.sensor);
    ASSERT_NE(ctrl, nullptr);
    // The cast relies on a box bound without compound children giving a bare btBoxShape.
    const btBoxShape *box = static_cast<const btBoxShape *>(ctrl->GetCollisionShape());
    // Bullet keeps a box's extents reduced by its margin; this getter adds the margin back, so the
    // margin setting does not matter to the numbers.
    const btVector3 half = box->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 1.0f, 1e-5f);
    EXPECT_NEAR(half.y(), 2.0f, 1e-5f);
    EXPECT_NEAR(half.z(), 3.0f, 1e-5f);
    EXPECT_EQ(ctrl->GetCollisionFilterGroup(), row.group);
    EXPECT_EQ(ctrl->GetCollisionFilterMask(), row.mask);
    // A sensor gets a controller like the others but is not entered in the environment by the
    // conversion.
    EXPECT_EQ(env->isRegistered(ctrl), row.registered);
    EXPECT_EQ(ctrl->IsSensor(), row.sensor);
  }
}

TEST_F(Conversion, MeshShapesGImpactWhenDynamicSharedWhenStatic)
{
  RAS_MeshObject *quad = DocumentQuad();
  DV_BulletPhysicsController *a = convert(add("A"), DV_BOUND_MESH, false, false, quad);
  DV_BulletPhysicsController *b = convert(add("B"), DV_BOUND_MESH, false, false, quad);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetCollisionShape()->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
  // Both static bodies use one shape description, the same one the lookup finds for this mesh.
  EXPECT_EQ(a->GetShapeInfo(), b->GetShapeInfo());
  EXPECT_EQ(a->GetShapeInfo(), CcdShapeDescription::FindMesh(quad, nullptr, false));
  // One reference for each of the two bodies; the lookup above added none. The count is taken
  // before the dynamic body is made.
  EXPECT_EQ(a->GetShapeInfo()->GetRefCount(), 2);

  DV_BulletPhysicsController *dyn = convert(add("Dyn"), DV_BOUND_MESH, true, false, quad);
  ASSERT_NE(dyn, nullptr);
  // Bullet's triangle tree shapes are meant for bodies that do not move, so a moving mesh gets a
  // GImpact shape instead.
  EXPECT_EQ(dyn->GetCollisionShape()->getShapeType(), GIMPACT_SHAPE_PROXYTYPE);
}

TEST_F(Conversion, NotFiniteMeshVerticesGiveNoBody)
{
  RAS_MeshObject *quad = DocumentQuad();
  // The bad number goes into the document mesh only, while the game mesh keeps its good corners,
  // so a refusal shows that the conversion reads the document's vertices.
  static_cast<Mesh *>(quad->GetMesh())->mvert[2].co[1] = std::numeric_limits<float>::infinity();
  testing::internal::CaptureStderr();
  EXPECT_EQ(convert(add("Bad"), DV_BOUND_MESH, false, false, quad), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Physics: object \"Bad\" has a collision mesh that is not a number; it gets no body\n");
  // The refused shape must not stay in the lookup, or the next object with this mesh would be
  // given it.
  EXPECT_EQ(CcdShapeDescription::FindMesh(quad, nullptr, false), nullptr);
}

TEST_F(Conversion, ASoftBodyOfAMeshNoSolverHoldsIsARigidBodyAndSaysSo)
{
  RAS_MeshObject *quad = DocumentQuad();
  // 3.4e38 lies just below the largest float, so the vertex is finite and passes a check for
  // numbers, but squaring a distance to it overflows.
  for (float &c : static_cast<Mesh *>(quad->GetMesh())->mvert[2].co) {
    c = 3.4e38f;
  }
  body.m_mass = 1.0;
  objprop.m_softbody = true;
  testing::internal::CaptureStderr();
  DV_BulletPhysicsController *ctrl = convert(add("Far"), DV_BOUND_MESH, true, false, quad);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Physics: object \"Far\" has a mesh no soft body can be made of; it is a rigid body\n");
  ASSERT_NE(ctrl, nullptr);
  // Unlike a vertex that is not finite, this mesh still yields a controller: the soft body is
  // given up and a rigid one takes its place.
  EXPECT_EQ(ctrl->GetSoftBody(), nullptr);
  EXPECT_NE(ctrl->GetRigidBody(), nullptr);
}

TEST_F(Conversion, SetMassOnStaticBodyDoesNothing)
{
  DV_BulletPhysicsController *fixed = convert(add("Fixed"), DV_BOUND_BOX, false);
  ASSERT_NE(fixed, nullptr);
  // The call is ignored rather than stored: a static body's mass reads 0 before and after, which
  // is how Bullet tells it from a moving one.
  fixed->SetMass(5.0);
  EXPECT_EQ(fixed->GetMass(), 0.0);
  body.m_mass = 2.0;
  DV_BulletPhysicsController *dyn = convert(add("Dyn"), DV_BOUND_BOX, true);
  ASSERT_NE(dyn, nullptr);
  EXPECT_NEAR(dyn->GetMass(), 2.0, 1e-6);
  dyn->SetMass(4.0);
  EXPECT_NEAR(dyn->GetMass(), 4.0, 1e-6);
  // Bullet keeps the acceleration and the force it gives apart; changing the mass must leave the
  // first and recompute the second.
  EXPECT_NEAR(dyn->GetRigidBody()->getGravity().z(), -9.81f, 1e-4f) << "the acceleration stays";
  // Setting the mass must not itself push the body; gravity enters the total force only through
  // applyGravity.
  EXPECT_NEAR(dyn->GetRigidBody()->getTotalForce().z(), 0.0f, 1e-4f);
  dyn->GetRigidBody()->applyGravity();
  // With mass 4 the force is 4 * 9.81 = 39.24 downwards. A force left over from the old mass of 2
  // would be 19.62.
  EXPECT_NEAR(dyn->GetRigidBody()->getTotalForce().z(), -4.0f * 9.81f, 1e-3f) << "the force follows the mass";
}

TEST_F(Conversion, CompoundChildJoinsParentShape)
{
  // With this flag the parent's shape is a compound from the start, holding its own box as the
  // first child, so children can be added later.
  objprop.m_hasCompoundChildren = true;
  DV_GameObject *parent = add("Parent");
  DV_BulletPhysicsController *root = convert(parent, DV_BOUND_BOX, true);
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->GetCollisionShape()->isCompound());
  const btScalar mass_before = root->GetRigidBody()->getInvMass();
  // The same settings object now describes the child: the flags swap roles and m_dynamic_parent
  // names the object whose shape it joins.
  objprop.m_hasCompoundChildren = false;
  objprop.m_isCompoundChild = true;
  objprop.m_dynamic_parent = parent;
  DV_GameObject *child = add("Child", MT_Point3(2, 0, 0));
  // Null is the success case here: the child gets no body of its own, only a place in its parent's
  // shape.
  EXPECT_EQ(convert(child, DV_BOUND_SPHERE, true), nullptr);
  const btCompoundShape *compound = static_cast<const btCompoundShape *>(root->GetCollisionShape());
  ASSERT_EQ(compound->getNumChildShapes(), 2);
  // Child 0 is the parent's box and child 1 the sphere. The parent stands at the origin, so the
  // child's offset equals its location.
  EXPECT_NEAR(compound->getChildTransform(1).getOrigin().x(), 2.0f, 1e-6f);
  // The shape description has to grow together with the Bullet shape, or the two would disagree
  // about the children.
  EXPECT_EQ(root->GetShapeInfo()->GetNumChildren(), 2);
  // Joining must leave the parent's mass untouched, so the two values are compared exactly.
  EXPECT_EQ(root->GetRigidBody()->getInvMass(), mass_before);
}

TEST_F(Conversion, NotFiniteSettingsGiveNoBody)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Pointers to members let one loop spoil different fields. Exactly one of the two is set in a
  // row, and the loop picks the settings struct by it.
  struct Row {
    const char *name;
    double PHY_BodySettings::*body_field;
    double DV_PhysicsObjectSettings::*obj_field;
  } rows[] = {{"mass", &PHY_BodySettings::m_mass, nullptr},
              {"linear drag", &PHY_BodySettings::m_lin_drag, nullptr},
              {"radius", nullptr, &DV_PhysicsObjectSettings::m_radius},
              {"margin", nullptr, &DV_PhysicsObjectSettings::m_margin}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Both structs are saved and put back, so the bad number of one row cannot be the cause of the
    // next row's refusal.
    PHY_BodySettings saved_body = body;
    DV_PhysicsObjectSettings saved_obj = objprop;
    if (row.body_field != nullptr) {
      body.*row.body_field = nan;
    }
    else {
      objprop.*row.obj_field = nan;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(convert(add(row.name), DV_BOUND_BOX, true), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("Physics: object \"") + row.name +
                       "\" has a mass, size or damping that is not a number; it gets no body\n");
    body = saved_body;
    objprop = saved_obj;
  }
  // No refused row may leave a half-made controller behind in the environment.
  EXPECT_TRUE(env->getControllers().empty());
}

TEST_F(Conversion, GameObjectPushesItsBody)
{
  body.m_mass = 1.0;
  DV_GameObject *object = add("Cube", MT_Point3(0, 0, 10));
  DV_BulletPhysicsController *ctrl = convert(object, DV_BOUND_BOX, true);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(object->IsDynamic());
  object->SetLinearVelocity(MT_Vector3(1, 2, 3), false);
  // Read back through the game object, which shows that setter and getter reach the same body.
  EXPECT_NEAR(object->GetLinearVelocity(false)[1], 2.0, 1e-6);
  object->ApplyForce(MT_Vector3(0, 0, 5), false);
  // No step has run, so gravity has added nothing and the total is just the force applied.
  EXPECT_FLOAT_EQ(ctrl->GetRigidBody()->getTotalForce().z(), 5.0f);
  object->SetLocalLocation(MT_Point3(3, 0, 10));
  float pos[3];
  // The qualified name calls the base class version directly and reads the position from the body,
  // not from the scene node.
  ctrl->CcdPhysicsController::GetPosition(pos);
  EXPECT_FLOAT_EQ(pos[0], 3.0f);
  EXPECT_NEAR(object->GetMass(), 1.0, 1e-6);

  DV_GameObject *fixed = add("Floor");
  DV_BulletPhysicsController *floor = convert(fixed, DV_BOUND_BOX, false);
  ASSERT_NE(floor, nullptr);
  // The push is called by hand on a static object; afterwards its body must be kinematic, Bullet's
  // mark for a body moved from outside.
  DV_GameObject::PushTransformToPhysics(fixed->GetNode(), fixed, scene);
  EXPECT_TRUE(floor->GetRigidBody()->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
}

/* The engine's step moves the node: the box falls onto a static floor and rests on it. */
/* A root object's local setters carry its body along; a child's body moves with the compound or
 * by the transform push, not by the setters. */
TEST_F(Conversion, LocalSettersMoveARootsBodyButNotAChilds)
{
  // The lambdas capture nothing, so they convert to plain function pointers. Each read returns the
  // one number its setter should change.
  struct Row {
    const char *name;
    void (*set)(DV_GameObject *object);
    double (*read)(DV_BulletPhysicsController *ctrl);
  };
  // A root's numbers move clearly: x goes from 0 to 3, the quaternion's z from 0 to about 0.707
  // for a quarter turn, and the scale from 1 to 2.
  const Row rows[] = {
      {"location", [](DV_GameObject *o) { o->SetLocalLocation(MT_Point3(3, 0, 10)); },
       [](DV_BulletPhysicsController *c) {
         float pos[3];
         c->CcdPhysicsController::GetPosition(pos);
         return double(pos[0]);
       }},
      {"rotation",
       [](DV_GameObject *o) { o->SetLocalRotationMatrix(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1)); },
       [](DV_BulletPhysicsController *c) {
         float q[4];
         c->CcdPhysicsController::GetOrientation(q[0], q[1], q[2], q[3]);
         return double(q[2]);
       }},
      {"scaling", [](DV_GameObject *o) { o->SetLocalScaling(MT_Vector3(2, 2, 2)); },
       [](DV_BulletPhysicsController *c) {
         return double(c->GetCollisionShape()->getLocalScaling().x());
       }},
  };
  body.m_mass = 1.0;
  for (const Row &row : rows) {
    for (const bool root : {true, false}) {
      SCOPED_TRACE(row.name);
      SCOPED_TRACE(root ? "root" : "child");
      DV_GameObject *object = add("Cube", MT_Point3(0, 0, 10));
      DV_BulletPhysicsController *ctrl = convert(object, DV_BOUND_BOX, true);
      ASSERT_NE(ctrl, nullptr);
      if (!root) {
        // The parent is set after the conversion, so the child has a body of its own and only the
        // parent link differs from the root case.
        object->SetParent(add("Parent"), false, false);
      }
      // Read after the parent is set, so any change that parenting itself makes is not counted.
      const double before = row.read(ctrl);
      row.set(object);
      // One comparison serves both cases: the value must change for a root and must stay for a
      // child.
      EXPECT_EQ(std::fabs(row.read(ctrl) - before) > 1e-3, root);
    }
  }
}

/* A mesh-bound wall and a box-bound crate from scripts: the wall's display mesh and the mesh its
 * shape was rebuilt from after each call, rows in order. */
TEST_F(Conversion, ScriptsReplaceMeshesAndRebuildShapes)
{
  RAS_MeshObject *quad = DocumentQuad();
  quad->SetName("MEQuad");
  mesh.mesh.SetName("MEOther");
  mesh.mesh.SizeSharedVertexMap(4);
  // Only MEOther is entered under its name, so the rows that find a mesh by name use it, while the
  // quad is reached through objects and proxies.
  scene->GetLogicManager()->MapMeshName("MEOther", &mesh.mesh);
  DV_GameObject *wall = add("Wall");
  wall->AddMesh(quad);
  DV_BulletPhysicsController *wall_body = convert(wall, DV_BOUND_MESH, false, false, quad);
  ASSERT_NE(wall_body, nullptr);
  DV_GameObject *crate = add("Crate");
  crate->AddMesh(quad);
  // The order matters to the rows: c.meshes[0] is the quad and c.meshes[1] is the other mesh.
  crate->AddMesh(&mesh.mesh);
  ASSERT_NE(convert(crate, DV_BOUND_BOX, false), nullptr);
  DV_GameObject *gone = add("Gone");
  // PyTuple_SET_ITEM takes over each reference, so releasing the tuple at the end releases the
  // three proxies too.
  PyObject *bound = PyTuple_New(3);
  PyTuple_SET_ITEM(bound, 0, wall->SharedProxy());
  PyTuple_SET_ITEM(bound, 1, crate->SharedProxy());
  PyTuple_SET_ITEM(bound, 2, gone->SharedProxy());
  // The proxy was taken before the object is destroyed, which leaves the script a variable whose
  // object is gone.
  scene->DestroyObjectNow(gone);
  // Needed by the rows that name a mesh, whose errors speak of a mesh "in this scene".
  DV_SetActiveScene(scene);

  const std::string freed = "Quorvix Game Engine data has been freed, cannot use this python variable";
  const std::string rebuild = "gameOb.reinstancePhysicsMesh(obj, mesh): DV_GameObject, ";
  const std::string replace = "gameOb.replaceMesh(value): DV_GameObject, ";
  // The rows share the wall's state and must stay in order. A failing row repeats the display and
  // shape of the row before it, which shows that a refused call changes nothing. The third
  // argument of replaceMesh set to 1 rebuilds the shape as well, and the second set to 0 leaves
  // the display mesh alone.
  const struct {
    const char *name;
    std::string code, expected;
    const char *display, *shape;
  } rows[] = {
      {"rebuild from its own mesh", "result = w.reinstancePhysicsMesh()", "True", "MEQuad", "MEQuad"},
      {"rebuild from a mesh by name", "result = w.reinstancePhysicsMesh(None, 'MEOther')", "True",
       "MEQuad", "MEOther"},
      {"rebuild from another object's first mesh", "result = w.reinstancePhysicsMesh(c)", "True",
       "MEQuad", "MEQuad"},
      {"rebuild from a mesh proxy", "result = w.reinstancePhysicsMesh(None, c.meshes[1])", "True",
       "MEQuad", "MEOther"},
      {"a box has no mesh shape to rebuild", "result = c.reinstancePhysicsMesh()", "False", "MEQuad",
       "MEOther"},
      {"rebuild from a name no mesh has", "w.reinstancePhysicsMesh(None, 'Nope')",
       "error: ValueError: " + rebuild + "requested name \"Nope\" did not match any DV_MeshProxy in this scene",
       "MEQuad", "MEOther"},
      {"rebuild from a number as object", "w.reinstancePhysicsMesh(3)",
       "error: TypeError: " + rebuild + "expect a DV_GameObject, a string or None", "MEQuad", "MEOther"},
      {"rebuild from a number as mesh", "w.reinstancePhysicsMesh(None, 3)",
       "error: TypeError: " + rebuild + "expect a DV_MeshProxy, a string or None", "MEQuad", "MEOther"},
      {"rebuild from a freed object", "w.reinstancePhysicsMesh(g)",
       "error: SystemError: " + rebuild + freed, "MEQuad", "MEOther"},
      {"rebuild a freed object", "g.reinstancePhysicsMesh()",
       "error: SystemError: DV_GameObject.ReinstancePhysicsMesh() - " + freed, "MEQuad", "MEOther"},
      {"replace the display mesh by name", "w.replaceMesh('MEOther')", "None", "MEOther", "MEOther"},
      {"replace both by proxy", "w.replaceMesh(c.meshes[0], 1, 1)", "None", "MEQuad", "MEQuad"},
      {"replace the physics mesh only", "w.replaceMesh('MEOther', 0, 1)", "None", "MEQuad",
       "MEOther"},
      {"replace with None", "w.replaceMesh(None)",
       "error: TypeError: " + replace + "expected DV_MeshProxy or a DV_MeshProxy name, None is invalid",
       "MEQuad", "MEOther"},
      {"replace with a number", "w.replaceMesh(1.5)",
       "error: TypeError: " + replace + "expect a DV_MeshProxy or a string", "MEQuad", "MEOther"},
      {"replace with a name no mesh has", "w.replaceMesh('Nope')",
       "error: ValueError: " + replace + "requested name \"Nope\" did not match any DV_MeshProxy in this scene",
       "MEQuad", "MEOther"},
      {"replace on a freed object", "g.replaceMesh('MEOther')",
       "error: SystemError: DV_GameObject.ReplaceMesh() - " + freed, "MEQuad", "MEOther"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Setting result to None first lets a row that only makes a call report "None".
    EXPECT_EQ(script_eval("w, c, g = bound\nresult = None\n" + row.code, bound, "bound"), row.expected);
    // Replacing must not append, and the count has to be right before mesh 0 is read.
    ASSERT_EQ(wall->GetMeshCount(), 1);
    EXPECT_EQ(wall->GetMesh(0)->GetName(), row.display);
    EXPECT_EQ(wall_body->GetShapeInfo()->GetMesh()->GetName(), row.shape);
  }
  // Cleared before TearDown deletes the scene, so the active pointer does not outlive it.
  DV_SetActiveScene(nullptr);
  Py_DECREF(bound);
}

TEST_F(Conversion, DroppedBoxRestsOnFloorNode)
{
  objprop.m_boundobject.box.m_extends[0] = 2;
  objprop.m_boundobject.box.m_extends[1] = 2;
  objprop.m_boundobject.box.m_extends[2] = 2;
  body.m_mass = 1.0;
  body.m_lin_drag = body.m_ang_drag = 0.9;
  DV_GameObject *cube = add("Cube", MT_Point3(0, 0, 10));
  ASSERT_NE(convert(cube, DV_BOUND_BOX, true), nullptr);
  // The cube's body is already made, so the settings can be reused for the floor. The mass of 1
  // also stays set, but the floor is converted as not dynamic.
  objprop.m_boundobject.box.m_extends[0] = 100;
  objprop.m_boundobject.box.m_extends[1] = 100;
  objprop.m_boundobject.box.m_extends[2] = 2;
  // Two units thick and centred at -1, the floor has its top at height 0.
  DV_GameObject *floor = add("Floor", MT_Point3(0, 0, -1));
  ASSERT_NE(convert(floor, DV_BOUND_BOX, false), nullptr);
  // 240 steps of 1/60 are four seconds. A free fall of 9 units takes about 1.35 seconds; the rest
  // is room for drag and settling.
  for (int frame = 0; frame < 240; frame++) {
    env->advance(frame / 60.0, 1.0f / 60.0f, 1.0f / 60.0f);
    // Each step is followed by an update of the node, since the check below reads the object's
    // world location and not the body's.
    cube->UpdateWorldNow(0.0);
  }
  // A cube with edge 2 resting on height 0 has its centre at 1.
  EXPECT_NEAR(cube->GetWorldLocation()[2], 1.0, 0.05);
}


/* A soft body's own slot draws the body's nodes; a rigid body leaves the slot alone. */
TEST_F(Conversion, SoftBodySlotDrawsTheBodysNodes)
{
  struct Row {
    const char *name;
    bool soft;
  };
  const Row rows[] = {{"soft body", true}, {"rigid body", false}};
  // The polygons must be visible here, since the test walks the vertices that the slot draws.
  RAS_MeshObject *quad = DocumentQuad(true);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    body.m_mass = 1.0;
    objprop.m_softbody = row.soft;
    DV_GameObject *object = add(row.name);
    object->AddMesh(quad);
    // Gives the object its own slot in the mesh, which the lookup by object finds further down.
    object->AddMeshUser();
    DV_BulletPhysicsController *ctrl = convert(object, DV_BOUND_MESH, true, false, quad);
    ASSERT_NE(ctrl, nullptr);
    // The body has to exist first: the deformer takes its shape from the object's controller.
    DV_SoftBodyDeformer deformer(quad, object);
    btSoftBody *soft = ctrl->GetSoftBody();
    if (!row.soft) {
      EXPECT_EQ(soft, nullptr);
      // For a rigid body Apply reports that it did nothing, so the slot keeps the mesh's own
      // vertices.
      EXPECT_FALSE(deformer.Apply(nullptr));
      EXPECT_FALSE(deformer.IsDynamic());
      continue;
    }
    ASSERT_NE(soft, nullptr);
    for (int n = 0; n < soft->m_nodes.size(); n++) {
      // The nodes are moved by hand instead of by a step, so the expected height is exact: the
      // flat quad at 0 goes to 2.
      soft->m_nodes[n].m_x += btVector3(0, 0, 2);
    }
    ASSERT_TRUE(deformer.Apply(nullptr));
    EXPECT_TRUE(deformer.IsDynamic());
    RAS_MeshSlot *slot = quad->GetMaterialEntry(0)->m_slots.Find(object);
    ASSERT_NE(slot, nullptr);
    int drawn = 0;
    RAS_MeshSlot::iterator it;
    for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
      // A slot's vertices come in runs, of which only those from startvertex up to but not
      // including endvertex belong to this slot.
      for (int i = it.startvertex; i < it.endvertex; i++) {
        EXPECT_FLOAT_EQ(it.vertex[i].getXYZ()[2], 2.0f);
        drawn++;
      }
    }
    // Without this count an empty slot would pass, as the loop would compare nothing.
    EXPECT_GT(drawn, 0);
  }
}

} // namespace
