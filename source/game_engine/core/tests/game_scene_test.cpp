/* The game scene's own steps: lifetimes counting down, activity culling around the active
 * camera, the camera list. */
#include "engine_test_services.h"

#include "DV_Camera.h"
#include "DV_GameObject.h"
#include "FloatValue.h"
#include "ListValue.h"
#include "RAS_MeshSlot.h"
#include "mesh_fixture.h"
#include "stub_rasterizer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

TEST(GameScene, LifetimeCountsDownAndRemovesAtTheEndOfTheFrame)
{
  EngineUnderTest game;
  // With fixed stepping each StepLogicFrames() call advances one frame of 1/60 second, so the test
  // never has to move the clock.
  game.engine.SetFixedTimeStepping(true);
  DV_Scene *scene = game.engine.GetScenes().front();
  DV_GameObject *object = add_listed_object(scene, "bullet", MT_Point3(0, 0, 0));
  /* A lifetime of 11 animation frames at 50 a second. */
  CValue *timer = new CFloatValue(0.22f);
  object->StoreProperty("::timebomb", timer);
  // The object's property table holds its own reference to the value, so the creator's is dropped
  // here.
  timer->ReleaseReference();
  scene->GetTimedObjects()->Append(object->AddReference());

  // 0.22 seconds is 13.2 frames of 1/60, so the object has to survive 13 steps. About 0.0033
  // seconds are then left, and the 14th step takes the value below zero.
  for (int frame = 1; frame <= 13; frame++) {
    game.engine.StepLogicFrames();
    ASSERT_NE(scene->GetObjectList()->FindByName("bullet"), nullptr) << "frame " << frame;
  }
  EXPECT_NEAR(object->FindProperty("::timebomb")->AsNumber(), 0.22 - 13.0 / 60.0, 1e-6);
  game.engine.StepLogicFrames();
  // Removal has to clear the object from the object list, the timed list and the root parent list.
  // The object pointer is not used after this step.
  EXPECT_EQ(scene->GetObjectList()->FindByName("bullet"), nullptr);
  EXPECT_EQ(scene->GetTimedObjects()->Count(), 0);
  EXPECT_EQ(scene->GetRootParentList()->FindByName("bullet"), nullptr);
}

TEST(GameScene, ActivityCullingPerAxisAroundTheCamera)
{
  struct Case {
    const char *name;
    MT_Point3 at;
    bool suspended;
  };
  // The radius below is 10 and each offset is compared with it axis by axis. An offset of 5 on
  // every axis stays inside, while 20 on x or 11 on z is enough by itself, and the minus sign on z
  // makes no difference.
  const Case cases[] = {
      {"20 away on x", MT_Point3(20, 0, 0), true},
      {"5 away on each axis", MT_Point3(5, 5, 5), false},
      {"11 away on z only", MT_Point3(0, 0, -11), true},
  };
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  scene->SetActivityCullingEnabled(true);
  scene->SetActivityRadius(10.0f);
  std::vector<DV_GameObject *> objects;
  for (const Case &c : cases) {
    objects.push_back(add_listed_object(scene, c.name, c.at));
    objects.back()->SuspendActivity(); /* the near one must come back */
  }
  // Culling reads world positions, so the new objects' transforms are brought up to date first.
  scene->UpdateSceneGraph(0.0);
  scene->UpdateActivityCulling();
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(objects[i]->IsActivitySuspended(), cases[i].suspended);
  }
}

TEST(GameScene, ActivityRadiusHasAFloor)
{
  DV_Scene scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  // 0.2 is below the smallest radius and is raised to 0.5, while 3.0 passes through unchanged.
  scene.SetActivityRadius(0.2f);
  EXPECT_EQ(scene.GetActivityRadius(), 0.5f);
  scene.SetActivityRadius(3.0f);
  EXPECT_EQ(scene.GetActivityRadius(), 3.0f);
}

TEST(GameScene, UnknownActiveCameraIsAddedOnce)
{
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  DV_Camera *camera = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
  camera->SetValueName("Side");
  // The camera is listed as an object but is not yet in the camera list, which is the state that
  // MakeActiveCamera() has to deal with.
  scene->GetObjectList()->Append(camera->AddReference());
  scene->GetRootParentList()->Append(camera);
  testing::internal::CaptureStdout();
  scene->MakeActiveCamera(camera);
  // The second call finds the camera already listed, so there is neither a second line nor a
  // second entry: the count is the engine scene's first camera plus this one.
  scene->MakeActiveCamera(camera);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Added cam Side\n");
  EXPECT_EQ(scene->GetCameras().back(), camera);
  EXPECT_EQ(scene->GetCameras().size(), 2u);
  EXPECT_EQ(scene->SearchCamera(TextString("Side")), camera);

  // Destroying the camera has to drop it from the camera list and clear the active pointer as
  // well, or the scene would go on using a freed object. No other camera is made active in its
  // place.
  scene->DestroyObjectNow(camera);
  EXPECT_EQ(scene->GetActiveCamera(), nullptr) << "a removed camera is no longer active";
  EXPECT_EQ(scene->GetCameras().size(), 1u);
}

/* A scene forgets only its own cameras when they go: a camera of another scene made active here
 * stayed the active one, and listed, after its scene freed it. It is refused with a line. */
TEST(GameScene, ACameraOfAnotherSceneIsNotMadeActive)
{
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  // Kept so that the end of the test can show the refused call left the active camera as it was.
  DV_Camera *active = scene->GetActiveCamera();
  DV_Scene *other = new DV_Scene(nullptr, nullptr, nullptr, "Other", nullptr, nullptr);
  DV_Camera *camera = new DV_Camera(other, other->GetNodeCallbacks(), DV_CameraData());
  camera->SetValueName("Far");
  other->GetObjectList()->Append(camera->AddReference());
  other->GetRootParentList()->Append(camera);
  testing::internal::CaptureStderr();
  scene->MakeActiveCamera(camera);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Camera \"Far\" is not of scene \"Main\"; not made active\n");
  // The other scene frees its camera here, before the checks, so anything the first scene had kept
  // would now be a stale pointer.
  delete other;
  EXPECT_EQ(scene->GetActiveCamera(), active);
  EXPECT_EQ(scene->GetCameras().size(), 1u);
}

TEST(GameScene, RemovalQueueHoldsEachObjectOnce)
{
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  DV_GameObject *parent = add_listed_object(scene, "parent", MT_Point3(0, 0, 0));
  DV_GameObject *child = add_listed_object(scene, "child", MT_Point3(1, 0, 0));
  child->SetParent(parent, false, false);
  scene->QueueObjectRemoval(parent);
  // Queuing the same object twice leaves one entry, so the end of the frame removes it once.
  scene->QueueObjectRemoval(parent);
  EXPECT_EQ(scene->GetRemovalQueue()->Count(), 1);
  // The queue is worked off here. Only the parent was queued, so the child's absence afterwards
  // comes from its place below the parent.
  scene->EndLogicFrame();
  EXPECT_EQ(scene->GetObjectList()->FindByName("parent"), nullptr);
  EXPECT_EQ(scene->GetObjectList()->FindByName("child"), nullptr) << "children go with it";
}

TEST(GameScene, DrawCallbackThatRaisesDoesNotStopTheOthers)
{
  DV_Scene scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  PyObject *ns = PyDict_New();
  // The code runs in a bare dictionary, and names such as RuntimeError are resolved through this
  // entry.
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  PyObject *done = PyRun_String("ran = []\n"
                                "def fails(): raise RuntimeError('first')\n"
                                "callbacks = [fails, lambda: ran.append(1)]\n",
                                Py_file_input, ns, ns);
  ASSERT_NE(done, nullptr);
  Py_DECREF(done);
  // PyDict_GetItemString() returns a borrowed reference. The namespace keeps the list alive and is
  // released only after the last callback run.
  scene.SetPreDrawCallbacks(PyDict_GetItemString(ns, "callbacks"));
  testing::internal::CaptureStderr();
  scene.RunDrawCallbacks(scene.GetPreDrawCallbacks());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("RuntimeError: first"), std::string::npos);
  // The failing function stands first in the list, so one entry here means that the loop went on
  // after the exception. The error was printed and cleared, not left pending for the next Python
  // call.
  EXPECT_EQ(PyList_Size(PyDict_GetItemString(ns, "ran")), 1);
  EXPECT_FALSE(PyErr_Occurred());
  // A scene without callbacks has no list at all, so null has to be accepted.
  scene.RunDrawCallbacks(nullptr);
  Py_DECREF(ns);
}

/* Answers for the first object only, or declines. */
struct CullingTree : DummyPhysicsEnvironment {
  bool cullByPlanes(CullingCallback callback, void *data, PHY_CullingPlane *planes, int count,
                    int) override
  {
    // Recorded before the tree can decline, so the planes can be checked in both runs.
    plane_count = count;
    near_plane = planes[0];
    if (!can_cull) {
      return false;
    }
    // Reports one object by its client info pointer and hands the caller's data back untouched.
    callback(visible, data);
    return true;
  }
  bool can_cull = true;
  void *visible = nullptr;
  int plane_count = 0;
  PHY_CullingPlane near_plane{};
};

TEST(GameScene, TreeCullingOrFallingBackToEachObject)
{
  for (bool can_cull : {true, false}) {
    SCOPED_TRACE(can_cull ? "tree answers" : "tree declines");
    EngineUnderTest game;
    DV_Scene *scene = game.engine.GetScenes().front();
    CullingTree *tree = new CullingTree;
    tree->can_cull = can_cull;
    // The scene's present environment is deleted by hand before the new one takes its place.
    delete scene->GetPhysicsEnvironment();
    scene->AttachPhysics(tree);
    scene->SetTreeCulling(true);
    DV_GameObject *seen = add_listed_object(scene, "seen", MT_Point3(0, 0, -10));
    DV_GameObject *other = add_listed_object(scene, "other", MT_Point3(0, 0, -20));
    scene->UpdateSceneGraph(0.0);
    // The tree reports client info and not game objects. This is the pointer the scene's callback
    // gets back and resolves to the object.
    tree->visible = seen->GetClientInfo();
    DV_Camera *camera = scene->GetActiveCamera();
    // Clip z is -1.02z - 2.02 and clip w is -z. The near plane is z + w = 0, or -2.02z - 2.02 = 0,
    // so it lies at z = -1 and its normalised c is -1. The far plane comes out at z = -101, so
    // objects at -10 and -20 are both in view.
    camera->SetProjectionMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02, -2.02, 0, 0, -1, 0));
    camera->SetModelviewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    scene->ComputeVisibleMeshes(nullptr, camera, 0);
    EXPECT_EQ(tree->plane_count, 6);
    EXPECT_NEAR(tree->near_plane.c, -1.0, 1e-6) << "near first, normalised";
    EXPECT_FALSE(seen->IsCulled());
    // Both objects are inside the view. When the tree answers, it names only the first, so the
    // other stays culled; when it declines, each object is tested by itself and both are seen.
    EXPECT_EQ(other->IsCulled(), can_cull) << "only the per-object test reaches it";
  }
}

/* A visible object's mesh slots join their bucket's active queue with the object's matrix and
 * colour; a culled object's do not. */
TEST(GameScene, VisibleObjectsQueueTheirMeshSlots)
{
  MeshFixture mesh;
  mesh.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  {
    // The engine lives in an inner block so that it goes before the mesh fixture, whose mesh and
    // bucket its objects use.
    EngineUnderTest game;
    DV_Scene *scene = game.engine.GetScenes().front();
    DV_Camera *camera = scene->GetActiveCamera();
    camera->SetProjectionMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02, -2.02, 0, 0, -1, 0));
    camera->SetModelviewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    struct Case {
      const char *name;
      MT_Point3 at;
      bool queued;
    };
    const Case cases[] = {{"in front", MT_Point3(0, 0, -10), true},
                          {"behind", MT_Point3(0, 0, 10), false}};
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      DV_GameObject *object = add_listed_object(scene, c.name, c.at);
      object->SetObjectColor(MT_Vector4(1, 0, 0, 1));
      object->AddMesh(&mesh.mesh);
      // Makes the object's own mesh slots from the meshes it has, so it must come after AddMesh().
      object->AddMeshUser();
      // Both the visibility test and the slot's matrix depend on the world transform, so it is
      // updated before the meshes are gathered.
      scene->UpdateSceneGraph(0.0);
      StubRasterizer rasterizer;
      scene->ComputeVisibleMeshes(&rasterizer, camera, 0);
      RAS_MeshSlot *slot = static_cast<RAS_MeshSlot *>(object->MeshSlots().QFirst());
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(slot->m_OpenGLMatrix, object->GetDrawingMatrix());
      // OpenGL matrices are stored by column, so elements 12 to 14 are the translation and 14 is
      // z: -10 for the first case and 10 for the second.
      EXPECT_EQ(slot->m_OpenGLMatrix[14], c.at[2]);
      EXPECT_EQ(slot->m_bCulled, !c.queued);
      // A slot that is linked into no queue is empty, so the culled object's slot has to stay
      // unlinked.
      EXPECT_EQ(!slot->Empty(), c.queued) << "on the bucket's active queue";
      // Colour and matrix are filled in for the culled object too; only the queuing depends on
      // visibility.
      EXPECT_TRUE(slot->m_bObjectColour);
      EXPECT_EQ(slot->m_RGBAcolour[0], 1.0);
      scene->DestroyObjectNow(object);
    }
    // Two users came and went, so the one slot left in the bucket is the mesh's own.
    EXPECT_EQ(mesh.bucket.GetMeshSlots().size(), 1u) << "the users' slots went with them";
  }
}

} // namespace
