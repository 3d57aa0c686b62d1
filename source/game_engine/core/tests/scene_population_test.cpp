/* Run-time changes of a scene's population: replicas with lifetimes, children and relinked
 * logic, removal of objects still referenced, merging and mesh exchange, and the three
 * actuators that drive them. */
#include "engine_test_services.h"

#include "CcdGraphicController.h"
#include "CcdPhysicsEnvironment.h"
#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_MotionState.h"
#include "DV_NetworkMessageSensor.h"
#include "DV_PopulationScript.h"
#include "DV_SCA_AddObjectActuator.h"
#include "DV_SCA_EndObjectActuator.h"
#include "DV_SCA_ReplaceMeshActuator.h"
#include "DummyPhysicsEnvironment.h"
#include "FloatValue.h"
#include "BoolValue.h"
#include "NG_LoopBackNetworkDeviceInterface.h"
#include "NG_NetScene.h"
#include "RAS_2DFilterStack.h"
#include "SCA_2DFilterActuator.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_EventManager.h"
#include "SCA_LogicGates.h"
#include "SCA_LogicManager.h"
#include "SCA_TimeEventManager.h"
#include "mesh_fixture.h"
#include "script_eval.h"

#include "QVI_listbase.h"
#include "group_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Fixture that borrows the first scene of a running engine and that scene's basic event manager.
// Both pointers belong to the engine in game and are valid only while game lives. The engine's
// scene may already hold objects of its own, so the tests compare counts taken before and after a
// step instead of expecting absolute numbers.
struct Population : testing::Test {
  void SetUp() override
  {
    scene = game.engine.GetScenes().front();
    basic = scene->GetLogicManager()->EventManagerOfKind(SCA_EventManager::BASIC_EVENTMGR);
  }
  // Creates a listed object and computes its world transform at once, so that a test can read
  // GetWorldLocation, or spawn a replica at this object, without first running a scene graph
  // update.
  DV_GameObject *add(const char *name, const MT_Point3 &at = MT_Point3(0, 0, 0))
  {
    DV_GameObject *object = add_listed_object(scene, name, at);
    object->UpdateWorldNow(0.0);
    return object;
  }
  /* A controller fed by sensor. */
  SCA_IController *link(DV_GameObject *owner, SCA_ISensor *sensor)
  {
    // The owner keeps its own reference once the controller is appended, which is why the one from
    // new is given up straight away. The returned pointer is therefore borrowed from the owner.
    // The sensor may belong to another object, which the replica test relies on.
    SCA_IController *controller = new SCA_ANDController(owner);
    owner->AppendController(controller);
    controller->ReleaseReference();
    scene->GetLogicManager()->ConnectSensor(controller, sensor);
    return controller;
  }
  // Registers the sensor with the fixture scene's basic manager whatever scene the owner is in, so
  // it suits owners of this scene. The sensor triggers no controller until link() connects the
  // two.
  SCA_ISensor *sensor_of(DV_GameObject *owner)
  {
    SCA_ISensor *sensor = new SCA_AlwaysSensor(basic, owner);
    owner->AppendSensor(sensor);
    sensor->ReleaseReference();
    return sensor;
  }
  int count() const { return scene->GetObjectList()->Count(); }

  EngineUnderTest game;
  DV_Scene *scene = nullptr;
  SCA_EventManager *basic = nullptr;
};

/* The scene interface as an actuator sees it, recording the mesh exchanges asked for. */
struct RecordingScene : SCA_IScene {
  // Returns null, so this scene suits actuators that ask for a mesh exchange but not ones that use
  // the replica they get back.
  SCA_IObject *AddReplicaObject(CValue *, CValue *, int) override { return nullptr; }
  void RemoveObject(CValue *) override {}
  void DelayedRemoveObject(CValue *) override {}
  // Counts the call without looking at the mesh or the flags, so a placeholder address will do as
  // a mesh.
  void ReplaceMesh(CValue *, void *, bool, bool) override { replaced++; }
  int replaced = 0;
};

} // namespace

TEST_F(Population, ReplicaWithLifetimeAtTheReferencesPlace)
{
  // The source stands far from the gun so that the location check below can tell whose place the
  // replica took: (3, 4, 5) from the gun or (0, 0, -50) from the source.
  DV_GameObject *source = add("Bullet", MT_Point3(0, 0, -50));
  DV_GameObject *gun = add("Gun", MT_Point3(3, 4, 5));
  DV_GameObject *replica = scene->SpawnReplica(source, gun, 50);
  ASSERT_NE(replica, nullptr);
  // The lifetime is handed over in frames but stored as time: 50 frames become 1.0, so each frame
  // counts for 0.02.
  EXPECT_NEAR(replica->FindProperty("::timebomb")->AsNumber(), 1.0, 1e-6) << "50 frames";
  EXPECT_TRUE(scene->GetTimedObjects()->ContainsValue(replica));
  EXPECT_TRUE(scene->GetRootParentList()->ContainsValue(replica));
  EXPECT_EQ((replica->GetWorldLocation() - MT_Point3(3, 4, 5)).length(), 0.0);
  EXPECT_EQ(replica->ValueName(), TextString("Bullet"));
  // SpawnReplica hands its caller a reference besides those the scene's lists hold. Giving it back
  // leaves the replica alive, as the count of timed objects at the end of the test shows.
  replica->ReleaseReference();

  // A lifetime of 0 means no limit: the replica gets no "::timebomb" property and does not enter
  // the timed list, whose count of 1 is still the first replica alone.
  DV_GameObject *forever = scene->SpawnReplica(source, gun, 0);
  EXPECT_EQ(forever->FindProperty("::timebomb"), nullptr);
  forever->ReleaseReference();
  EXPECT_EQ(scene->GetTimedObjects()->Count(), 1);
}

TEST_F(Population, ReplicaBringsItsChildrenAndKeepsOutsideSensorLinks)
{
  DV_GameObject *parent = add("Parent");
  DV_GameObject *left = add("Left", MT_Point3(-1, 0, 0));
  DV_GameObject *right = add("Right", MT_Point3(1, 0, 0));
  left->SetParent(parent, false, false);
  right->SetParent(parent, false, false);
  DV_GameObject *outside = add("Outside");
  SCA_ISensor *outside_sensor = sensor_of(outside);
  // Two kinds of link are set up to be copied: the parent's controller listens to a sensor outside
  // the hierarchy, while the controller of "Left" listens to a sensor inside it. Replication has
  // to treat them differently, keeping the first and redirecting the second.
  link(parent, outside_sensor);
  SCA_ISensor *own_sensor = sensor_of(left);
  link(left, own_sensor);
  scene->UpdateSceneGraph(0.0);
  const int before = count();
  const int roots_before = scene->GetRootParentList()->Count();

  DV_GameObject *copy = scene->SpawnReplica(parent, outside, 0);
  ASSERT_NE(copy, nullptr);
  // Three objects are added, the copies of the parent, "Left" and "Right", but only one root,
  // because the two copied children hang below the copied parent.
  EXPECT_EQ(count(), before + 3);
  EXPECT_EQ(scene->GetRootParentList()->Count(), roots_before + 1);
  CListValue *children = copy->GetChildren();
  ASSERT_EQ(children->Count(), 2);
  // The order of the children is not assumed. Both are checked for their parent, and the one
  // carrying the logic is picked by its name, since a replica keeps the name of its source.
  for (int i = 0; i < 2; i++) {
    DV_GameObject *child = static_cast<DV_GameObject *>(children->ElementAt(i));
    DV_GameObject *child_parent = child->GetParent();
    EXPECT_EQ(child_parent, copy);
    EXPECT_NE(child, left);
    EXPECT_NE(child, right);
    // GetParent returns a counted reference, so each call has to be paired with a release or the
    // copied parent would never be freed.
    child_parent->ReleaseReference();
    if (child->ValueName() == TextString("Left")) {
      ASSERT_EQ(child->Controllers().size(), 1u);
      const auto &linked = child->Controllers()[0]->LinkedSensors();
      ASSERT_EQ(linked.size(), 1u);
      // The copied controller must point at the copied child's own sensor. Had it kept own_sensor,
      // the original "Left" would be triggering the logic of its replica.
      EXPECT_EQ(linked[0], child->Sensors()[0]) << "a sensor of the hierarchy: its replica";
    }
  }
  children->ReleaseReference();
  ASSERT_EQ(copy->Controllers().size(), 1u);
  EXPECT_EQ(copy->Controllers()[0]->LinkedSensors(), std::vector<SCA_ISensor *>{outside_sensor})
      << "a listed object's sensor stays linked";
  copy->ReleaseReference();

  /* Once the outside object is no longer listed, its sensor is not linked to new replicas. */
  scene->GetObjectList()->RemoveEvery(outside);
  // Gives up the reference that the removed list entry held. The object has to stay alive through
  // its other holders, because it is put back in the list at the end of the test and its sensor is
  // still linked to the original parent.
  outside->ReleaseReference();
  // The parent serves as its own reference object here, as the outside one is no longer listed.
  // Its controller is still copied, but the copy starts with no sensor at all.
  DV_GameObject *second = scene->SpawnReplica(parent, parent, 0);
  ASSERT_EQ(second->Controllers().size(), 1u);
  EXPECT_TRUE(second->Controllers()[0]->LinkedSensors().empty());
  second->ReleaseReference();
  // Lists the object again with a new reference for the entry, which restores the state in which
  // the scene held it before.
  scene->GetObjectList()->Append(outside->AddReference());
}

TEST_F(Population, ReferencedObjectOutlivesItsNodeAsAZombie)
{
  DV_GameObject *object = add("Ghost");
  // This extra reference is what turns the object into a zombie: destroying it drops the scene's
  // references, one remains, and so the memory stays while the node and the graphic controller are
  // taken away. The release at the end returns 0, which proves that no other holder was left.
  object->AddReference();
  testing::internal::CaptureStdout();
  scene->DestroyObjectNow(object);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Zombie object! name=Ghost\n");
  EXPECT_EQ(object->GetNode(), nullptr);
  EXPECT_EQ(object->GetGraphicController(), nullptr);
  EXPECT_FALSE(scene->GetObjectList()->ContainsValue(object));
  EXPECT_EQ(object->ReleaseReference(), 0);
}

TEST_F(Population, MeshExchangeWithoutAnObjectOnlyWarns)
{
  DV_GameObject *kept = add("Kept");
  testing::internal::CaptureStdout();
  // The null object is caught before the mesh is considered: the call prints its warning and
  // returns, even with both flags set, and the scene's other objects stay listed.
  scene->ReplaceMesh(nullptr, nullptr, true, true);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DV_Scene::ReplaceMesh Warning: invalid object, doing nothing\n");
  EXPECT_TRUE(scene->GetObjectList()->ContainsValue(kept));
}

TEST(SceneMerge, RefusedMergesSayWhyAndMoveNothing)
{
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  // One refused merge of "there" into "here". In the expected text the first number follows
  // bullet_here and the second bullet_there, so the first row, with Bullet only in the receiving
  // scene, prints 1 and 0. Each row differs in a single respect, so the message can have just one
  // cause; the last has equal physics on both sides to get as far as the converters.
  struct Row {
    const char *name;
    bool bullet_here, bullet_there, same_converter;
    const char *said;
  };
  const Row rows[] = {
      {"a scene without physics into a Bullet one", true, false, true,
       "DV_Scene::MergeScene: physics scenes type differ, aborting\n\tsource 1, terget 0\n"},
      {"a Bullet scene into one without physics", false, true, true,
       "DV_Scene::MergeScene: physics scenes type differ, aborting\n\tsource 0, terget 1\n"},
      {"a scene of another converter", false, false, false,
       "DV_Scene::MergeScene: converters differ, aborting\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Declared ahead of the two scenes, so the converters are destroyed after them; the scenes
    // hold pointers to the converters from AttachConverter on.
    SceneMaker mine, stranger;
    DV_Scene here(nullptr, nullptr, nullptr, "Here", nullptr, nullptr);
    DV_Scene there(nullptr, nullptr, nullptr, "There", nullptr, nullptr);
    // The return type is spelled out because the two branches return pointers to different
    // classes, from which a lambda cannot deduce a common type.
    const auto physics = [](bool bullet) -> PHY_IPhysicsEnvironment * {
      if (bullet) {
        return new CcdPhysicsEnvironment();
      }
      return new DummyPhysicsEnvironment();
    };
    here.AttachPhysics(physics(row.bullet_here));
    there.AttachPhysics(physics(row.bullet_there));
    here.AttachConverter(&mine);
    there.AttachConverter(row.same_converter ? &mine : &stranger);
    DV_GameObject *stays = add_listed_object(&there, "Stays", MT_Point3(0, 0, 0));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(here.MergeScene(&there));
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.said);
    // A refusal has to come before anything is moved: the object is still listed in its own scene
    // and names it as its scene, the receiving list is empty and neither converter was told of a
    // merge.
    EXPECT_TRUE(there.GetObjectList()->ContainsValue(stays));
    EXPECT_EQ(here.GetObjectList()->Count(), 0);
    EXPECT_EQ(stays->GetScene(), &there);
    EXPECT_TRUE(mine.merged.empty() && stranger.merged.empty()) << "no converted data handed over";
  }
}

TEST_F(Population, AddObjectActuator)
{
  DV_GameObject *source = add("Spark", MT_Point3(0, 0, -50));
  DV_GameObject *owner = add("Emitter", MT_Point3(1, 2, 3));
  const float still[3] = {0, 0, 0};
  DV_SCA_AddObjectActuator *actuator =
      new DV_SCA_AddObjectActuator(owner, source, scene, 50, still, false, still, false);
  owner->AppendActuator(actuator);
  actuator->ReleaseReference();

  const int before = count();
  DV_GameObject *made[2];
  // One positive event makes one replica. Step returns false each time, so the actuator does not
  // repeat by itself and needs a new event for the second replica. Each result is stored at once,
  // because GetLastCreatedObject gives just the latest.
  for (DV_GameObject *&m : made) {
    actuator->PostEvent(true);
    EXPECT_FALSE(actuator->Step()) << "never stays active";
    m = actuator->GetLastCreatedObject();
    ASSERT_NE(m, nullptr);
  }
  EXPECT_EQ(count(), before + 2);
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(actuator->GetLastCreatedObject(), made[1]) << "the second";
  EXPECT_EQ((made[1]->GetWorldLocation() - MT_Point3(1, 2, 3)).length(), 0.0);

  actuator->PostEvent(false);
  EXPECT_FALSE(actuator->Step());
  EXPECT_EQ(count(), before + 2) << "a negative event adds nothing";

  // The actuator must not keep pointers to objects that are gone. Destroying the last replica
  // clears the last created object, and destroying the source clears the source; a later positive
  // event then finds nothing to copy and leaves the count as it was.
  scene->DestroyObjectNow(made[1]);
  EXPECT_EQ(actuator->GetLastCreatedObject(), nullptr);
  scene->DestroyObjectNow(source);
  EXPECT_EQ(actuator->GetSourceObject(), nullptr);
  const int after = count();
  actuator->PostEvent(true);
  EXPECT_FALSE(actuator->Step());
  EXPECT_EQ(count(), after) << "without a source nothing is added";
}

TEST_F(Population, EndObjectActuatorRemovesItsOwnerAtTheEndOfTheFrame)
{
  DV_GameObject *owner = add("Doomed");
  DV_SCA_EndObjectActuator *actuator = new DV_SCA_EndObjectActuator(owner, scene);
  owner->AppendActuator(actuator);
  actuator->ReleaseReference();
  actuator->PostEvent(true);
  // Step only queues the removal. The owner must survive the frame because the actuator being run
  // belongs to it, and other logic may still use it.
  EXPECT_FALSE(actuator->Step());
  EXPECT_TRUE(scene->GetObjectList()->ContainsValue(owner)) << "still there during the frame";
  scene->EndLogicFrame();
  // Looked up by name rather than by pointer, since the owner may have been freed by the end of
  // the frame.
  EXPECT_EQ(scene->GetObjectList()->FindByName("Doomed"), nullptr);
}

TEST(ReplaceMeshActuator, ActsOnlyWithAMeshOrThePhysicsFlag)
{
  // One case of the rule that a positive event asks for an exchange when there is a mesh or the
  // physics flag is on. In the second row no mesh is given, yet physics alone brings one call; in
  // the last everything is set, but the negative event brings none.
  struct Row {
    const char *name;
    bool mesh, display, physics, positive;
    int replaced;
  };
  const Row rows[] = {
      {"mesh and display", true, true, false, true, 1},
      {"no mesh, physics on", false, false, true, true, 1},
      {"no mesh, both flags off", false, false, false, true, 0},
      {"a negative event", true, true, true, false, 0},
  };
  /* Never dereferenced: the recording scene only counts. */
  static int mesh_stand_in;
  RAS_MeshObject *some_mesh = reinterpret_cast<RAS_MeshObject *>(&mesh_stand_in);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RecordingScene recording;
    SCA_IObject *owner = new SCA_IObject;
    DV_SCA_ReplaceMeshActuator *actuator = new DV_SCA_ReplaceMeshActuator(
        owner, row.mesh ? some_mesh : nullptr, &recording, row.display, row.physics);
    actuator->PostEvent(row.positive);
    EXPECT_FALSE(actuator->Step());
    EXPECT_EQ(recording.replaced, row.replaced);
    // Neither object is held by a scene or appended to the other, so the test owns both and
    // releases them itself, the actuator before the owner it was built with.
    actuator->ReleaseReference();
    owner->ReleaseReference();
  }
}

/* Rows in order: the mesh each assignment leaves on the actuator. */
TEST_F(Population, ReplaceMeshActuatorTakesItsMeshFromScripts)
{
  MeshFixture disc;
  disc.mesh.SetName("MEDisc");
  // Enters the mesh under its name in the scene's logic manager, where an assignment by string can
  // find it. "Nope" is never entered, hence the ValueError expected for it below.
  scene->GetLogicManager()->MapMeshName("MEDisc", &disc.mesh);
  DV_GameObject *owner = add("Shifter");
  auto *actuator = new DV_SCA_ReplaceMeshActuator(owner, nullptr, scene, true, false);
  owner->AppendActuator(actuator);
  actuator->ReleaseReference();
  DV_SetActiveScene(scene);
  PyObject *proxy = actuator->SharedProxy();
  const std::string prefix = "actuator.mesh = value: DV_SCA_ReplaceMeshActuator, ";
  // The rows share one actuator, so their order is part of the test. The last two assignments fail
  // and must leave the mesh alone: has_mesh is true there because the row before them, "by proxy",
  // set the disc.
  const struct {
    const char *name;
    std::string code, expected;
    bool has_mesh;
  } rows[] = {
      {"none at first", "result = a.mesh", "None", false},
      {"by name", "a.mesh = 'MEDisc'\nresult = (type(a.mesh).__name__, str(a.mesh))",
       "('DV_MeshProxy', 'MEDisc')", true},
      {"None clears it", "a.mesh = None\nresult = a.mesh", "None", false},
      {"by proxy", "a.mesh = 'MEDisc'\nm = a.mesh\na.mesh = None\na.mesh = m\nresult = str(a.mesh)",
       "MEDisc", true},
      {"a name no mesh has", "a.mesh = 'Nope'",
       "error: ValueError: " + prefix + "requested name \"Nope\" did not match any DV_MeshProxy in this scene",
       true},
      {"a number", "a.mesh = 4", "error: TypeError: " + prefix + "expect a DV_MeshProxy, a string or None",
       true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.expected);
    EXPECT_EQ(actuator->GetMesh(), row.has_mesh ? &disc.mesh : nullptr);
  }
  /* The mesh goes before the scene. */
  actuator->SetMesh(nullptr);
  Py_DECREF(proxy);
  DV_SetActiveScene(nullptr);
}

TEST_F(Population, ScriptAddObjectGivesALifetimeAndEndObjectWaitsForTheFrameEnd)
{
  DV_GameObject *source = add("Ball", MT_Point3(0, 0, -50));
  DV_GameObject *at = add("Spawner", MT_Point3(1, 1, 1));
  DV_SetActiveScene(scene);
  PyObject *scene_proxy = scene->SharedProxy();
  PyObject *args = Py_BuildValue("(ssi)", "Ball", "Spawner", 50);
  PyObject *made = DV_Scene_addObject(scene_proxy, args);
  Py_DECREF(args);
  ASSERT_NE(made, nullptr);
  // Takes the engine object behind the script proxy, so that the result can be checked with the
  // same calls as a replica made from C++.
  DV_GameObject *replica = static_cast<DV_GameObject *>(PyObjectPlus::ProxyEngineObject(made));
  ASSERT_NE(replica, nullptr);
  EXPECT_NE(replica, source);
  EXPECT_NEAR(replica->FindProperty("::timebomb")->AsNumber(), 1.0, 1e-6);
  EXPECT_EQ((replica->GetWorldLocation() - at->GetWorldLocation()).length(), 0.0);

  // The number stands where the name of the second object belongs, so the call fails with a
  // TypeError. The error has to be cleared afterwards, or it would still be pending when the next
  // Python calls are made.
  args = Py_BuildValue("(si)", "Ball", 5);
  EXPECT_EQ(DV_Scene_addObject(scene_proxy, args), nullptr) << "two objects are needed";
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));
  PyErr_Clear();
  Py_DECREF(args);

  // The script call merely queues the removal, as the end-object actuator does: the replica is
  // still listed right after it and gone after EndLogicFrame.
  PyObject *none = DV_GameObject_endObject(made, nullptr);
  Py_XDECREF(none);
  EXPECT_TRUE(scene->GetObjectList()->ContainsValue(replica));
  scene->EndLogicFrame();
  EXPECT_FALSE(scene->GetObjectList()->ContainsValue(replica));
  Py_DECREF(made);
  Py_DECREF(scene_proxy);
  DV_SetActiveScene(nullptr);
}

/* A copy keeps its source's bricks in the managers of the source's scene: one made here from an
 * object of another scene had its sensors in that scene's managers, read once that scene went.
 * Such a source is refused with a line saying so. */
TEST_F(Population, AnObjectOfAnotherSceneIsNotAdded)
{
  DV_GameObject *at = add("Spawner", MT_Point3(1, 1, 1));
  DV_Scene *other = new DV_Scene(nullptr, nullptr, nullptr, "Other", nullptr, nullptr);
  DV_GameObject *stranger = add_listed_object(other, "Stranger", MT_Point3(0, 0, 0));
  // Built by hand instead of with sensor_of(), which would register the sensor with the fixture
  // scene's manager. Here it has to sit in the other scene's manager, the tie that makes such a
  // source unfit for copying.
  SCA_ISensor *sensor = new SCA_AlwaysSensor(
      other->GetLogicManager()->EventManagerOfKind(SCA_EventManager::BASIC_EVENTMGR), stranger);
  stranger->AppendSensor(sensor);
  sensor->ReleaseReference();
  SCA_IController *controller = new SCA_ANDController(stranger);
  stranger->AppendController(controller);
  controller->ReleaseReference();
  other->GetLogicManager()->ConnectSensor(controller, sensor);
  const int before = count();
  DV_SetActiveScene(scene);
  testing::internal::CaptureStderr();
  // The N format passes the new references of the three proxies to the tuple, so releasing the
  // tuple releases them as well. The script then unpacks it into the scene, the stranger and the
  // place.
  PyObject *bound = Py_BuildValue("(NNN)", scene->SharedProxy(), stranger->SharedProxy(),
                                  at->SharedProxy());
  EXPECT_EQ(script_eval("s, o, at = bound\nresult = s.addObject(o, at)", bound, "bound"), "None");
  Py_DECREF(bound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "addObject: \"Stranger\" is not an object of scene \"Main\"; not added\n");
  EXPECT_EQ(count(), before);
  // The other scene goes first and this one then ends a frame, so a copy that had slipped in with
  // a sensor in the deleted managers would be met here.
  delete other;
  scene->EndLogicFrame();
  DV_SetActiveScene(nullptr);
}

TEST(ReplicaCulling, ReplicaGetsItsOwnTreeEntryAndAZombieLosesIt)
{
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  DV_Scene scene(nullptr, nullptr, nullptr, "Culled", nullptr, nullptr);
  CcdPhysicsEnvironment *env = new CcdPhysicsEnvironment(true);
  scene.AttachPhysics(env);
  DV_GameObject *source = add_listed_object(&scene, "Crate", MT_Point3(0, 0, 0));
  source->UpdateWorldNow(0.0);
  CcdGraphicController *graphic =
      new CcdGraphicController(env, new DV_MotionState(source->GetNode()));
  // The client info ties a tree entry to its game object. The replica's controller must carry the
  // info of the replica, which is checked below; with the source's, a hit in the tree would lead
  // to the wrong object.
  graphic->SetClientInfo(source->GetClientInfo());
  graphic->SetLocalBounds(MT_Point3(-1, -1, -1), MT_Point3(1, 1, 1));
  source->SetGraphicController(graphic);
  // Activation is what puts the controller in the tree; a non-null proxy is how this test
  // recognises an entry there.
  source->ActivateGraphicController(false);
  ASSERT_NE(graphic->GetProxy(), nullptr);

  DV_GameObject *replica = scene.SpawnReplica(source, source, 0);
  auto *copy = static_cast<CcdGraphicController *>(replica->GetGraphicController());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, graphic);
  EXPECT_NE(copy->GetProxy(), nullptr) << "activated with the replica";
  EXPECT_EQ(copy->GetClientInfo(), replica->GetClientInfo());
  replica->SetVisible(false, false);
  EXPECT_EQ(copy->GetProxy(), nullptr) << "hidden objects leave the tree";

  testing::internal::CaptureStdout();
  // The reference from SpawnReplica is still held, so the replica becomes a zombie instead of
  // being freed. The capture just keeps the line printed about it out of the test's output.
  scene.DestroyObjectNow(replica);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(replica->GetGraphicController(), nullptr) << "a zombie keeps no tree entry";
  replica->ReleaseReference();
}

namespace
{

/* Document objects and groups as a converted document has them, mapped to game objects. */
struct GroupDocument {
  // Deques, not vectors: appending to a deque leaves the existing elements where they are. Groups,
  // list links and the logic manager keep raw pointers to these elements, which a growing vector
  // would leave dangling.
  std::deque<Object> objects;
  std::deque<GroupObject> members;
  std::deque<Group> groups;

  // Makes a document object together with its game object and maps one to the other, so that
  // expanding a group can get from a member to the object to copy. A non-null instanced makes it
  // an instance of that group. The layer bit is the same 1 that group() sets, so objects and
  // groups share a layer.
  Object *object(Population &test, const char *name, const MT_Point3 &at, Group *instanced)
  {
    Object &ob = objects.emplace_back();
    ob.lay = 1;
    if (instanced != nullptr) {
      ob.transflag = OB_DUPLIGROUP;
      ob.dup_group = instanced;
    }
    DV_GameObject *game = test.add(name, at);
    game->SetDocumentObject(&ob);
    test.scene->GetLogicManager()->MapDocumentObject(&ob, game);
    return &ob;
  }
  Group *group()
  {
    Group &g = groups.emplace_back();
    g.layer = 1;
    return &g;
  }
  void member(Group *g, Object *ob)
  {
    GroupObject &m = members.emplace_back();
    m.ob = ob;
    // The list links the member itself rather than a copy, so the member has to stay at its
    // address for as long as the group is used.
    QVI_list_push_back(&g->gobject, &m);
  }
};

// Counts by name because replicas share the name of their source, and FindByName would give just
// one of them.
int named(DV_Scene *scene, const char *name)
{
  int n = 0;
  for (int i = 0; i < scene->GetObjectList()->Count(); i++) {
    n += scene->GetObjectList()->ElementAt(i)->ValueName() == TextString(name) ? 1 : 0;
  }
  return n;
}

} // namespace

// Two groups that contain each other would expand without end if the level were not limited. Level
// 0 copies "Member" and an instance of the second group, level 1 an instance of the first, level 2
// "Member" again, and so on. Each even level up to 8 adds one "Member", which makes five besides
// the original.
TEST_F(Population, GroupInstancePlacesItsMembersAndStopsAtLevelEight)
{
  GroupDocument doc;
  Group *first = doc.group();
  Group *second = doc.group();
  doc.member(first, doc.object(*this, "Member", MT_Point3(1, 0, 0), nullptr));
  /* Each group holds an instance of the other. */
  doc.member(first, doc.object(*this, "InstanceOfSecond", MT_Point3(0, 0, 0), second));
  doc.member(second, doc.object(*this, "InstanceOfFirst", MT_Point3(0, 0, 0), first));
  doc.object(*this, "Placed", MT_Point3(10, 0, 0), first);
  DV_GameObject *placed = static_cast<DV_GameObject *>(scene->GetObjectList()->FindByName("Placed"));
  placed->SetLocalScaling(MT_Vector3(2, 2, 2));
  placed->UpdateWorldNow(0.0);

  scene->ExpandGroupInstance(placed, 0);
  /* The first group is expanded at levels 0, 2, 4, 6 and 8. */
  EXPECT_EQ(named(scene, "Member"), 1 + 5);
  DV_GameObject *level_zero = nullptr;
  // The original stands at x = 1, so the test for x = 12 leaves it out: the instance at 10 with
  // scale 2 moves a member at 1 to 10 + 2 x 1.
  for (int i = 0; i < scene->GetObjectList()->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(scene->GetObjectList()->ElementAt(i));
    if (object->ValueName() == TextString("Member") &&
        (object->GetWorldLocation() - MT_Point3(12, 0, 0)).length() < 1e-9)
    {
      level_zero = object;
    }
  }
  ASSERT_NE(level_zero, nullptr) << "placed at 10 + 2 x 1 on x";
  EXPECT_EQ(level_zero->GetWorldScaling()[0], 2.0);
}

/* Both scenes share one message device, as a scene converted from a linked document does; the
 * other scene is gone before this one runs the merged object's logic. */
TEST(SceneMerge, MergedObjectsRunInTheReceivingScenesLogic)
{
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  NG_LoopBackNetworkDeviceInterface device;
  SceneMaker converter;
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, &device, "Main", nullptr, nullptr);
  converter.ConvertScene(scene, nullptr, nullptr);
  DV_Scene *other = new DV_Scene(nullptr, nullptr, &device, "Loaded", nullptr, nullptr);
  converter.ConvertScene(other, nullptr, nullptr);

  DV_GameObject *visitor = add_listed_object(other, "Visitor", MT_Point3(0, 0, 0));
  SCA_LogicManager *theirs = other->GetLogicManager();
  SCA_ISensor *always =
      new SCA_AlwaysSensor(theirs->EventManagerOfKind(SCA_EventManager::BASIC_EVENTMGR), visitor);
  visitor->AppendSensor(always);
  always->ReleaseReference();
  auto *listener = new DV_NetworkMessageSensor(
      theirs->EventManagerOfKind(SCA_EventManager::NETWORK_EVENTMGR), other->GetNetworkScene(),
      visitor, "");
  visitor->AppendSensor(listener);
  listener->ReleaseReference();
  SCA_IController *controller = new SCA_ANDController(visitor);
  visitor->AppendController(controller);
  controller->ReleaseReference();
  auto *end = new DV_SCA_EndObjectActuator(visitor, other);
  visitor->AppendActuator(end);
  end->ReleaseReference();
  theirs->ConnectSensor(controller, always);
  theirs->ConnectActuator(controller, end);
  // The controller's mask and the object's state have bit 1 in common, so the controller takes
  // part when the logic runs after the merge.
  controller->AssignStateMask(1);
  visitor->ChangeState(1);

  ASSERT_TRUE(scene->MergeScene(other));
  EXPECT_EQ(converter.merged, (std::vector<std::pair<DV_Scene *, DV_Scene *>>{{other, scene}}))
      << "the converted data goes along";
  for (int kind : {SCA_EventManager::BASIC_EVENTMGR, SCA_EventManager::KEYBOARD_EVENTMGR}) {
    // The other scene's event managers now answer to this scene's logic manager, so sensors that
    // point at them lead here. This has to be read before RemoveScene, after which theirs is no
    // longer usable.
    EXPECT_EQ(theirs->EventManagerOfKind(kind)->LogicManager(), scene->GetLogicManager());
  }
  // The four lists must be empty so that the end of the other scene does not take the merged
  // object with it.
  for (CListValue *list : {other->GetObjectList(), other->GetRootParentList(),
                           other->GetInactiveList(), other->GetTimedObjects()})
  {
    EXPECT_EQ(list->Count(), 0);
  }
  EXPECT_TRUE(scene->GetRootParentList()->ContainsValue(visitor));
  EXPECT_EQ(visitor->GetScene(), scene);
  EXPECT_EQ(scene->GetLogicManager()->ObjectByName("Visitor"), visitor);
  converter.RemoveScene(other);

  // The order matters: the message is sent, the device moves on a frame, and the network scene
  // takes in what has arrived; only then can the sensor see it. The sensor was built with the
  // other scene's network scene, so a positive result means that it was moved over.
  scene->GetNetworkScene()->SendMessage("Visitor", "", "hello", "hi");
  device.NextFrame();
  scene->GetNetworkScene()->Proceed(0.0);
  EXPECT_TRUE(listener->EvaluateSensor()) << "it listens at this scene's hub";

  scene->BeginLogicFrame(0.0);
  scene->RunLogicFrame(0.0, true);
  ASSERT_NE(scene->GetObjectList()->FindByName("Visitor"), nullptr) << "ended at the frame's end";
  scene->EndLogicFrame();
  EXPECT_EQ(scene->GetObjectList()->FindByName("Visitor"), nullptr)
      << "its always sensor ran in this scene's logic, whose end-object actuator took it";
  delete scene;
}

namespace
{

/* A scene that notes which scene a 2D filter actuator reached. */
struct FilterNotingScene : DV_Scene {
  // Both scenes write to one vector owned by the test, which must outlive them. The name noted
  // there tells which of the two received the call.
  FilterNotingScene(const char *name, std::vector<std::string> &reached)
      : DV_Scene(nullptr, nullptr, nullptr, name, nullptr, nullptr), reached(reached)
  {
  }
  void Update2DFilter(const std::vector<TextString> &, void *, int, int,
                      const TextString &) override
  {
    reached.emplace_back(GetName().Text());
  }
  std::vector<std::string> &reached;
};

} // namespace

/* What a merged object kept at the other scene must be this scene's once the other is gone. */
TEST(SceneMerge, MergedObjectsLeaveNothingAtTheOtherScene)
{
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  std::vector<std::string> reached;
  SceneMaker converter;
  DV_Scene *scene = new FilterNotingScene("Main", reached);
  converter.ConvertScene(scene, nullptr, nullptr);
  DV_Scene *other = new FilterNotingScene("Loaded", reached);
  converter.ConvertScene(other, nullptr, nullptr);

  DV_GameObject *visitor = add_listed_object(other, "Visitor", MT_Point3(0, 0, 0));
  /* Both nodes wait for the other scene's graph update. */
  add_listed_object(other, "Companion", MT_Point3(0, 0, 0));
  CValue *clock = new CFloatValue(0.0f);
  CValue *flag = new CBoolValue(true);
  // The clock starts at 0.0 and is registered with the other scene's time manager. After the
  // merge, one BeginLogicFrame of this scene must bring it to exactly one tick, 1 / tic rate; it
  // would stay at 0.0 if the registration had been left behind.
  clock->StoreProperty("timer", flag);
  flag->ReleaseReference();
  visitor->StoreProperty("clock", clock);
  other->GetTimeEventManager()->AddTimerProperty(clock);
  clock->ReleaseReference();
  auto *filter = new SCA_2DFilterActuator(visitor, RAS_2DFilterStack::RAS_2DFILTER_BLUR, 0, 0.0f,
                                          2, nullptr, other);
  visitor->AppendActuator(filter);
  filter->ReleaseReference();

  ASSERT_TRUE(scene->MergeScene(other));
  // The filter was built with the other scene as its target. The single entry "Main" shows that
  // the merge changed that target, before the other scene is removed.
  filter->PostEvent(true);
  filter->Step();
  EXPECT_EQ(reached, std::vector<std::string>{"Main"}) << "the filter pass of this scene";
  converter.RemoveScene(other);

  scene->BeginLogicFrame(0.0);
  EXPECT_NEAR(visitor->FindProperty("clock")->AsNumber(), 1.0 / DV_DravelEngine::GetTicRate(),
              1e-6)
      << "the timer counts at this scene's time manager";
  // Moving the node after the merge asks for a new update. It has no parent, so its world location
  // must equal the local one, but only if this scene's graph update reaches a node that was
  // already waiting in the other scene.
  visitor->SetLocalLocation(MT_Point3(1, 2, 3));
  scene->UpdateSceneGraph(0.0);
  EXPECT_EQ((visitor->GetWorldLocation() - MT_Point3(1, 2, 3)).length(), 0.0)
      << "its node is updated with this scene's graph";
  scene->DestroyObjectNow(visitor);
  delete scene;
}

namespace
{

/* This scene and the one about to be merged into it, both converted by one converter. */
struct MergingScenes {
  // The converter and both scenes are created by the member initialisers, so they exist when this
  // body runs. There is no destructor: each test gives the other scene to RemoveScene and deletes
  // the receiving one itself.
  MergingScenes()
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    converter.ConvertScene(scene, nullptr, nullptr);
    converter.ConvertScene(other, nullptr, nullptr);
  }
  SceneMaker converter;
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Main", nullptr, nullptr);
  DV_Scene *other = new DV_Scene(nullptr, nullptr, nullptr, "Loaded", nullptr, nullptr);
};

} // namespace

/* Actuators the other scene's logic was still running when it merged keep running here. */
TEST(SceneMerge, ActuatorsActiveAtTheMergeRunInTheReceivingScene)
{
  MergingScenes merging;
  SceneMaker &converter = merging.converter;
  DV_Scene *scene = merging.scene, *other = merging.other;
  /* Two, so that their links stay a ring of their own without the other's list. */
  for (const char *name : {"First", "Second"}) {
    DV_GameObject *object = add_listed_object(other, name, MT_Point3(0, 0, 0));
    auto *end = new DV_SCA_EndObjectActuator(object, other);
    object->AppendActuator(end);
    end->ReleaseReference();
    end->PostEvent(true);
    // Puts the actuator straight into the other scene's active list with its event pending,
    // without a sensor or controller to trigger it. If the merge left that list behind, neither
    // actuator would run and both objects would remain.
    end->JoinActiveQueue(other->GetLogicManager()->ActiveActuatorList());
  }

  ASSERT_TRUE(scene->MergeScene(other));
  converter.RemoveScene(other);
  scene->BeginLogicFrame(0.0);
  scene->RunLogicFrame(0.0, true);
  scene->EndLogicFrame();
  EXPECT_EQ(scene->GetObjectList()->Count(), 0) << "both end-object actuators ran";
  delete scene;
}

/* A camera of the other scene is one of this scene's cameras once merged, found by its name and
 * not announced again when it becomes the active one. */
TEST(SceneMerge, MergedCamerasJoinTheReceivingScenesCameras)
{
  MergingScenes merging;
  SceneMaker &converter = merging.converter;
  DV_Scene *scene = merging.scene, *other = merging.other;
  DV_Camera *camera = new DV_Camera(other, other->GetNodeCallbacks(), DV_CameraData());
  camera->SetValueName("Lookout");
  // The object list gets a reference of its own and the root list takes over the one from new,
  // which is why no release follows.
  other->GetObjectList()->Append(camera->AddReference());
  other->GetRootParentList()->Append(camera);
  // The first activation happens before the output is captured. After the merge the camera already
  // counts as known to the receiving scene, so activating it there must print nothing.
  other->MakeActiveCamera(camera);

  ASSERT_TRUE(scene->MergeScene(other));
  converter.RemoveScene(other);
  EXPECT_EQ(scene->GetCameras(), std::vector<DV_Camera *>{camera});
  EXPECT_EQ(scene->SearchCamera(TextString("Lookout")), camera);
  testing::internal::CaptureStdout();
  scene->MakeActiveCamera(camera);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  delete scene;
}

/* What the other scene was asked to do at the end of its frame, and the debug properties of its
 * objects, go on here. */
TEST(SceneMerge, QueuedRemovalsAndDebugPropertiesCarryOver)
{
  MergingScenes merging;
  DV_Scene *scene = merging.scene, *other = merging.other;
  DV_GameObject *doomed = add_listed_object(other, "Doomed", MT_Point3(0, 0, 0));
  DV_GameObject *shown = add_listed_object(other, "Shown", MT_Point3(0, 0, 0));
  // Nothing ends a frame of the other scene, so the removal is still queued when the scenes merge.
  // It can take effect only if the queue moves along and this scene's EndLogicFrame works it off.
  other->QueueObjectRemoval(doomed);
  other->NoteDebugProperty(shown, TextString("score"));

  ASSERT_TRUE(scene->MergeScene(other));
  merging.converter.RemoveScene(other);
  scene->EndLogicFrame();
  EXPECT_EQ(scene->GetObjectList()->FindByName("Doomed"), nullptr);
  EXPECT_EQ(scene->GetObjectList()->FindByName("Shown"), shown);
  // Exactly one entry is expected, with the object and the name it was noted with, so the property
  // is neither lost nor entered twice.
  ASSERT_EQ(scene->DebugProperties().size(), 1u);
  EXPECT_EQ(scene->DebugProperties()[0]->object, shown);
  EXPECT_EQ(scene->DebugProperties()[0]->name, TextString("score"));
  delete scene;
}
