/* Animation-curve controllers on a node: evaluated only after a time change, writing into the
 * object, lamp or camera, and replicas writing into their own fields. */
#include "engine_test_services.h"

#include "DV_Camera.h"
#include "DV_CameraIpoSGController.h"
#include "DV_IpoSGController.h"
#include "DV_LightIpoSGController.h"
#include "DV_LightObject.h"
#include "DV_ObColorIpoSGController.h"
#include "ListValue.h"

#include <gtest/gtest.h>

namespace
{

// Returns the same value at any time and counts the requests. A test can thus tell a curve that
// was not evaluated from one whose value was not passed on.
struct ConstantCurve : DV_IScalarInterpolator {
  explicit ConstantCurve(float value) : value(value) {}
  float GetValue(float) override
  {
    calls++;
    return value;
  }
  float value;
  int calls = 0;
};

// Gives each test an empty scene, where list() enters objects and attach() ties a controller to an
// object's node. The tests then drive the controllers by hand, with no engine or clock.
struct CurveControllers : testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  }
  void TearDown() override { delete scene; }
  template <typename T> T *list(T *object)
  {
    // The object list is given a reference of its own, while the root list receives the object
    // without a further one.
    scene->GetObjectList()->Append(object->AddReference());
    scene->GetRootParentList()->Append(object);
    return object;
  }
  template <typename C> C *attach(DV_GameObject *object, C *controller)
  {
    // The controller learns its node before the node learns of the controller, as Update reaches
    // its target through that node.
    controller->SetNode(object->GetNode());
    object->GetNode()->AddController(controller);
    return controller;
  }
  DV_Scene *scene = nullptr;
};

TEST_F(CurveControllers, ObjectColourOnlyAfterATimeChange)
{
  DV_GameObject *object = list(new DV_EmptyObject(scene, scene->GetNodeCallbacks()));
  ConstantCurve red(0.7f);
  auto *controller = attach(object, new DV_ObColorIpoSGController);
  // The curve is bound to the address of one field. An update first fills the fields that have
  // curves, and then the controller passes them on to the object.
  controller->AddInterpolator(&controller->m_rgba[0], &red);

  EXPECT_FALSE(controller->Update(0.0));
  EXPECT_EQ(red.calls, 0) << "no time change, nothing evaluated";
  EXPECT_FALSE(object->UsesObjectColor());

  // This time the call goes through the object, which hands time 1.0 to the controller on its
  // node.
  object->UpdateAnimationAt(1.0, false);
  EXPECT_EQ(red.calls, 1);
  EXPECT_TRUE(object->UsesObjectColor());
  const MT_Vector4 &colour = object->GetObjectColor();
  EXPECT_FLOAT_EQ(float(colour[0]), 0.7f);
  // The colour is written as a whole, so the three channels without a curve arrive as the
  // controller's own zeros.
  EXPECT_EQ(colour[1], 0.0);
  EXPECT_EQ(colour[2], 0.0);
  EXPECT_EQ(colour[3], 0.0);
  // The change of time was used up by the previous update, so the same controller does not ask its
  // curve again.
  controller->Update(1.0);
  EXPECT_EQ(red.calls, 1);
}

TEST_F(CurveControllers, LampAndCameraFieldsByTheirFlags)
{
  DV_LightRecord record;
  // Set to values that the curve does not give, so that a write to energy or distance would be
  // noticed.
  record.m_energy = 2.0f;
  record.m_distance = 30.0f;
  DV_LightObject *lamp =
      list(new DV_LightObject(scene, scene->GetNodeCallbacks(), nullptr, record, false));
  ConstantCurve half(0.5f);
  auto *light = attach(lamp, new DV_LightIpoSGController);
  // Only the colour flag is set although energy has a curve too. The flag decides what reaches the
  // lamp: green becomes 0.5, and energy stays at 2.0.
  light->SetModifyFlags(DV_LightIpoSGController::COLOUR);
  light->AddInterpolator(&light->m_col_rgb[1], &half);
  light->AddInterpolator(&light->m_energy, &half);
  light->SetSimulationTime(1.0);
  light->Update(1.0);
  EXPECT_EQ(lamp->GetLightRecord()->m_green, 0.5f);
  EXPECT_EQ(lamp->GetLightRecord()->m_red, 0.0f);
  EXPECT_EQ(lamp->GetLightRecord()->m_energy, 2.0f) << "energy flag clear";
  EXPECT_EQ(lamp->GetLightRecord()->m_distance, 30.0f);

  DV_Camera *camera = list(new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData()));
  // Marks the projection as set by hand, so the false at the end shows that writing the lens has
  // withdrawn it.
  camera->SetProjectionMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  ConstantCurve lens(50.0f);
  auto *optics = attach(camera, new DV_CameraIpoSGController);
  optics->SetModifyFlags(DV_CameraIpoSGController::LENS);
  optics->AddInterpolator(&optics->m_lens, &lens);
  optics->Update(0.0); /* modified from the start */
  EXPECT_EQ(camera->GetLens(), 50.0f);
  EXPECT_FALSE(camera->GetProjectionSet());
}

TEST_F(CurveControllers, ReplicaWritesIntoItsOwnFields)
{
  DV_GameObject *source = list(new DV_EmptyObject(scene, scene->GetNodeCallbacks()));
  DV_GameObject *target = list(new DV_EmptyObject(scene, scene->GetNodeCallbacks()));
  ConstantCurve blue(0.25f);
  auto *controller = attach(source, new DV_ObColorIpoSGController);
  controller->AddInterpolator(&controller->m_rgba[2], &blue);
  auto *replica = static_cast<DV_ObColorIpoSGController *>(controller->MakeReplica(target->GetNode()));
  ASSERT_NE(replica, nullptr);
  // The replica starts without a node, even though the target's node was passed in, and has to be
  // attached like a new controller.
  EXPECT_EQ(replica->GetNode(), nullptr);
  attach(target, replica);
  replica->SetSimulationTime(2.0);
  replica->Update(2.0);
  // The binding must have moved to the replica's own array. A copied address would still point
  // into the source, and 0.25 would turn up in `controller` instead.
  EXPECT_EQ(replica->m_rgba[2], 0.25);
  EXPECT_EQ(controller->m_rgba[2], 0.0);
  EXPECT_FALSE(source->UsesObjectColor());
  EXPECT_EQ(target->GetObjectColor()[2], 0.25);
}

TEST_F(CurveControllers, DeltaLocationFromTheStartPose)
{
  struct Case {
    const char *name;
    bool additive, local;
    MT_Point3 expected;
  };
  // The deltas are 1 on x and 2 on z. Absolute: (1, 0, 0) + (1, 0, 2) = (2, 0, 2). Local: the
  // rotation turns (1, 0, 2) into (0, 1, 2), the scaling doubles it to (0, 2, 4), and the start
  // gives (1, 2, 4).
  const Case cases[] = {
      /* start + delta on x and z */
      {"absolute", false, false, MT_Point3(2, 0, 2)},
      /* start + start scaling x (start rotation x delta) */
      {"additive, local", true, true, MT_Point3(1, 2, 4)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DV_GameObject *object = list(new DV_EmptyObject(scene, scene->GetNodeCallbacks()));
    object->SetLocalLocation(MT_Point3(1, 0, 0));
    object->SetLocalScaling(MT_Vector3(2, 2, 2));
    object->SetLocalRotationMatrix(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1)); /* 90 degrees on z */
    object->UpdateWorldNow(0.0);
    // The controller keeps the addresses of these locals, so it must not be updated once its round
    // of the loop has ended.
    ConstantCurve one(1.0f), two(2.0f);
    auto *controller = attach(object, new DV_IpoSGController);
    controller->SetGameObject(object);
    controller->AddInterpolator(&controller->m_dloc[0], &one);
    controller->AddInterpolator(&controller->m_dloc[2], &two);
    controller->SetChannelActive(DV_IpoSGController::DLOC_X, true);
    controller->SetChannelActive(DV_IpoSGController::DLOC_Z, true);
    controller->SetOption(DV_IpoSGController::ADDITIVE, c.additive);
    controller->SetOption(DV_IpoSGController::LOCAL, c.local);

    controller->SetSimulationTime(0.0);
    controller->Update(0.0);
    EXPECT_EQ(object->GetLocalLocation()[0], 1.0) << "time 0 captures no start";

    // This is the first nonzero time, so the pose set above is taken as the start and the deltas
    // are added to it.
    controller->SetSimulationTime(1.0);
    controller->Update(1.0);
    const MT_Point3 at = object->GetLocalLocation();
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(at[i], c.expected[i], 1e-12);
    }
  }
}

} // namespace
