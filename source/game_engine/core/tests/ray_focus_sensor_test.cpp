/* Ray and mouse-focus sensors over Bullet bodies: the ray's axis codes, property filters with
 * and without x-ray, when the answers change, a scene without physics, the pointer on the
 * viewport's border and objects in front of the owner. */
#include "brick_physics_world.h"

#include "DV_Camera.h"
#include "DV_DravelEngine.h"
#include "DV_MouseFocusSensor.h"
#include "DV_RadarSensor.h"
#include "DV_RaySensor.h"
#include "DV_TouchEventManager.h"
#include "DV_TouchSensor.h"
#include "RAS_Rect.h"
#include "recording_canvas.h"
#include "IntValue.h"
#include "script_eval.h"

#include <cmath>

namespace
{

// The tests drive the sensors by hand: they place boxes, step the physics once so that the bodies
// stand where a ray can find them, make a sensor on an owner and call EvaluateSensor themselves.
// No event manager is given, so an answer depends on just these calls and their order.
struct RaySensor : BrickPhysicsWorld {
  DV_RaySensor *Ray(DV_GameObject *owner, int axis, const char *name = "", bool xray = false,
                    DV_Scene *in = nullptr)
  {
    // The cast's length is 10, so boxes placed 3 to 6 units away are within reach and one at 50 is
    // not. A null scene argument means the fixture's own scene.
    DV_RaySensor *sensor = new DV_RaySensor(nullptr, owner, TextString(name), false, xray, 10.0,
                                            axis, in != nullptr ? in : scene);
    // The warning about missing physics prints this name, and a test compares that text in full.
    sensor->SetValueName("Eye");
    owner->AppendSensor(sensor);
    // The owner's sensor list holds the sensor from here on, so the returned pointer is borrowed
    // and stays good while the owner keeps the sensor.
    sensor->ReleaseReference();
    return sensor;
  }
  void Tag(DV_GameObject *object, const char *property)
  {
    // The filter is given just a property name, so the 1 stored here carries no meaning.
    CValue *value = new CIntValue(1);
    object->StoreProperty(property, value);
    // The object keeps the property; this drops the reference that came from new.
    value->ReleaseReference();
  }
};

// No box stands on +Z or on -Y, so codes 2 and 4 would report a wrong name if they were mixed up
// with one of the three directions that hold a box.
TEST_F(RaySensor, AxisCodesCastAlongTheOwnersLocalAxes)
{
  struct Row {
    const char *name;
    int axis;
    const char *expected; /* the box hit, or "" */
  } rows[] = {
      {"0 is +Y", 0, "North"}, {"1 is +X", 1, "East"}, {"2 is +Z", 2, ""},
      {"3 is -X", 3, "West"},  {"4 is -Y", 4, ""},
  };
  Box("North", MT_Point3(0, 5, 0), false);
  Box("East", MT_Point3(5, 0, 0), false);
  Box("West", MT_Point3(-5, 0, 0), false);
  // The boxes have to go through a physics step before the first cast.
  PhysicsStep();
  DV_GameObject *owner = Empty("Owner");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row adds one more sensor to the same owner. Only the new one is evaluated, so the
    // earlier ones have no part in the result.
    DV_RaySensor *sensor = Ray(owner, row.axis);
    sensor->EvaluateSensor();
    // A miss leaves a null object, which becomes "" here so that one comparison serves hits and
    // misses alike.
    const std::string hit = sensor->HitObject() ? sensor->HitObject()->ValueName().Text() : "";
    EXPECT_EQ(hit, row.expected);
  }
  /* A quarter turn about z: local +Y looks along world -X. */
  owner->SetLocalRotationMatrix(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1));
  // No frame runs in this test, so the new rotation has to be carried to the world transform by
  // hand before the next cast. The matrix's second column is (-1, 0, 0), which is where local +Y
  // ends up, towards the box at x -5.
  owner->UpdateWorldNow(0.0);
  DV_RaySensor *turned = Ray(owner, 0);
  turned->EvaluateSensor();
  ASSERT_NE(turned->HitObject(), nullptr);
  EXPECT_STREQ(turned->HitObject()->ValueName().Text(), "West");
  // The direction is given in world space: a local one would still have 0 in x.
  EXPECT_NEAR(turned->RayDirection()[0], -1.0f, 1e-6f);
}

// Both boxes lie on the owner's +Y, at 3 and 6, and only the farther has the property. Without
// x-ray the nearer box ends the search although it fails the filter; with x-ray the ray goes on to
// the farther.
TEST_F(RaySensor, PropertyFilterMissesTheNearestWithoutXRayAndLooksThroughWithIt)
{
  Box("Plain", MT_Point3(0, 3, 0), false);
  DV_GameObject *keyed = Box("Keyed", MT_Point3(0, 6, 0), false);
  Tag(keyed, "key");
  PhysicsStep();
  DV_GameObject *owner = Empty("Owner");
  struct Row {
    const char *name;
    bool xray;
    bool hit;
  } rows[] = {{"without x-ray", false, false}, {"with x-ray", true, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_RaySensor *sensor = Ray(owner, 0, "key", row.xray);
    sensor->EvaluateSensor();
    EXPECT_EQ(sensor->HitObject() == keyed, row.hit);
    // A hit on the plain box would also differ from the keyed one, so the first check alone could
    // not tell it from a miss. This one can.
    EXPECT_EQ(sensor->ReadsPositive(), row.hit);
  }
}

// EvaluateSensor tells whether the state changed since the last look, and ReadsPositive tells the
// state itself. The wall gives the run true, false, true, false: hit begins, hit goes on, hit
// ends, miss goes on.
TEST_F(RaySensor, AnswersTrueOnlyWhenHittingStartsOrStops)
{
  DV_GameObject *wall = Box("Wall", MT_Point3(0, 5, 0), false);
  PhysicsStep();
  DV_RaySensor *sensor = Ray(Empty("Owner"), 0);
  // A new sensor starts out as not hitting, so a hit at the first look already counts as a change.
  EXPECT_TRUE(sensor->EvaluateSensor());
  EXPECT_FALSE(sensor->EvaluateSensor());
  MoveTo(wall, MT_Point3(0, 50, 0));
  // The step brings the moved body to its new place for the ray, now 50 units off and out of
  // reach.
  PhysicsStep();
  EXPECT_TRUE(sensor->EvaluateSensor());
  EXPECT_FALSE(sensor->ReadsPositive());
  EXPECT_EQ(sensor->HitObject(), nullptr);
  // After a miss the normal goes back to a default with x 1. A value left over from the wall's
  // face, which looks along y, would have x 0.
  EXPECT_EQ(sensor->HitNormal()[0], 1.0f);
  EXPECT_FALSE(sensor->EvaluateSensor());
}

/* A script may read the last hit after the hit object left the scene and before the sensor looks
 * again (a library freed earlier in the frame, or the sensor's controllers out of the state): it
 * read the freed object. It reads None, also when something else keeps the object on. */
TEST_F(RaySensor, AHitObjectThatLeftReadsAsNone)
{
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept on elsewhere" : "freed");
    DV_GameObject *wall = Box("Wall", MT_Point3(0, 5, 0), false);
    PhysicsStep();
    DV_RaySensor *sensor = Ray(Empty("Owner"), 0);
    // Assertions, since the rest proves nothing unless there was a hit to forget.
    ASSERT_TRUE(sensor->EvaluateSensor());
    ASSERT_EQ(sensor->HitObject(), wall);
    if (kept) {
      // The extra reference lets the object outlive its removal, which separates "left the scene"
      // from "was freed".
      wall->AddReference();
    }
    testing::internal::CaptureStdout();
    // EvaluateSensor is not called after this, so the stored hit has to be cleared by the removal
    // or by the reading, not by a new cast.
    scene->DestroyObjectNow(wall);
    testing::internal::GetCapturedStdout();
    PyObject *proxy = sensor->SharedProxy();
    EXPECT_EQ(script_eval("result = s.hitObject", proxy, "s"), "None");
    // SharedProxy hands out a reference of its own, which the caller gives back.
    Py_DECREF(proxy);
    EXPECT_EQ(sensor->HitObject(), nullptr);
    if (kept) {
      // A count of 0 shows that the test held the last reference, so neither the scene nor the
      // sensor still holds the wall.
      EXPECT_EQ(wall->ReleaseReference(), 0);
    }
  }
}

TEST_F(RaySensor, WithoutPhysicsItWarnsAndNeverTriggers)
{
  // The scene is built with null for all its services and so has no physics environment. The owner
  // stays in the fixture's scene; only the sensor is pointed at this one.
  DV_Scene *bare = new DV_Scene(nullptr, nullptr, nullptr, "Bare", nullptr, nullptr);
  DV_RaySensor *sensor = Ray(Empty("Owner"), 0, "", false, bare);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sensor->EvaluateSensor());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: Ray sensor Eye:  There is no physics environment!\n"
            "         Check universe for malfunction.\n");
  delete bare;
}

} // namespace

namespace
{

/* A camera at z 10 looking down -Z through a 200 x 100 canvas, its own viewport the canvas. */
struct MouseFocusSensor : BrickPhysicsWorld {
  void SetUp() override
  {
    // The base goes first because the camera below is built from the scene it sets up.
    BrickPhysicsWorld::SetUp();
    engine.AttachCanvas(&canvas);
    DV_CameraData data;
    data.m_viewport = true;
    // The edges are inclusive: columns 0 to 199 make 200, and rows 0 to 99 make 100. Left and
    // bottom keep their defaults.
    data.m_viewportright = 199;
    data.m_viewporttop = 99;
    camera = new DV_Camera(scene, scene->GetNodeCallbacks(), data);
    camera->SetValueName("Camera");
    // Each of the two lists holds a reference: the object list gets an added one, the root list
    // the one that came from new.
    scene->GetObjectList()->Append(camera->AddReference());
    scene->GetRootParentList()->Append(camera);
    camera->SetLocalLocation(MT_Point3(0, 0, 10));
    camera->UpdateWorldNow(0.0);
    const double n = 0.1, f = 100.0;
    // The x scale is half the y scale to suit the 2:1 canvas. At a distance d the view reaches 2d
    // to each side and d up and down, so the plane z 0, 10 away from the camera, shows 40 by 20
    // units.
    camera->SetProjectionMatrix(MT_Mat4(0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f),
                                        2 * f * n / (n - f), 0, 0, -1, 0));
    scene->MakeActiveCamera(camera);
  }
  DV_MouseFocusSensor *Focus(DV_GameObject *owner, int mode)
  {
    // The pointer starts at (100, 50), the middle of the canvas, so a test that sets no position
    // looks straight down the camera's axis.
    DV_MouseFocusSensor *sensor =
        new DV_MouseFocusSensor(nullptr, 100, 50, 0, mode, false, scene, &engine, owner);
    owner->AppendSensor(sensor);
    sensor->ReleaseReference();
    return sensor;
  }

  // Declared before the engine, which takes its address: members are built in this order and
  // destroyed in reverse, so the clock outlives the engine.
  ManualClock clock;
  DV_DravelEngine engine{&clock};
  RecordingCanvas canvas{RAS_Rect(0, 0, 200, 100)};
  DV_Camera *camera = nullptr;
};

TEST_F(MouseFocusSensor, PointerOnTheViewportBorderCountsAsOutside)
{
  /* Wider than the view, so that only the viewport test can say no. */
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, -30), false, false, 0.0, 30.0f);
  // The box reaches 30 units each way from its centre, so its front face lies at z 0 and measures
  // 60 by 60, against the 40 by 20 that the camera sees there.
  PhysicsStep();
  DV_MouseFocusSensor *sensor = Focus(owner, DV_MouseFocusSensor::OVER_OWNER);
  // The pointer's y counts from the top while the viewport's rows count from the bottom: y 1 is
  // row 100 - 1 = 99, the top edge, and y 100 is row 0, the bottom edge. The x is taken as it is,
  // so columns 0 and 199 are the side edges.
  struct Row {
    const char *name;
    short x, y;
    bool over;
  } rows[] = {
      {"centre", 100, 50, true},
      {"left border column", 0, 50, false},
      {"right border column", 199, 50, false},
      {"one inside the left border", 1, 50, true},
      {"one inside the right border", 198, 50, true},
      {"top border row", 100, 1, false},
      {"one below the top row", 100, 2, true},
      {"bottom border row", 100, 100, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    sensor->SetPosition(row.x, row.y);
    sensor->EvaluateSensor();
    // The state is compared and not EvaluateSensor's answer, since neighbouring rows can expect
    // the same state and would then report no change.
    EXPECT_EQ(sensor->ReadsPositive(), row.over);
  }
  // The last row left the pointer outside, so it has to return to the middle before the hit data
  // can be read.
  sensor->SetPosition(100, 50);
  sensor->EvaluateSensor();
  EXPECT_NEAR(sensor->HitPosition().z(), 0.0, 1e-4);
  EXPECT_NEAR(sensor->HitNormal().z(), 1.0, 1e-4);
}

// The small box at z 5 stands between the camera at z 10 and the owner at z 0. Both sensors belong
// to the owner and look along the same line; only their modes differ.
TEST_F(MouseFocusSensor, AnObjectInFrontHidesTheOwnerOrIsTheHit)
{
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), false, false, 0.0, 1.0f);
  DV_GameObject *front = Box("Front", MT_Point3(0, 0, 5), false, false, 0.0, 0.5f);
  PhysicsStep();
  DV_MouseFocusSensor *over = Focus(owner, DV_MouseFocusSensor::OVER_OWNER);
  DV_MouseFocusSensor *any = Focus(owner, DV_MouseFocusSensor::OVER_ANY);
  // The front box takes the hit, so this sensor goes from not over to not over and reports no
  // change.
  EXPECT_FALSE(over->EvaluateSensor());
  EXPECT_FALSE(over->ReadsPositive());
  EXPECT_TRUE(any->EvaluateSensor());
  EXPECT_EQ(any->HitObject(), front);
  /* It stays over: no new answer; moving off answers again. */
  EXPECT_FALSE(any->EvaluateSensor());
  // Column 190 is still inside the viewport, so the sensor turns off because it misses. The line
  // passes about 8 units to the side at the front box and 16 at the owner, whose half sizes are
  // 0.5 and 1.
  any->SetPosition(190, 50);
  EXPECT_TRUE(any->EvaluateSensor());
  EXPECT_FALSE(any->ReadsPositive());
}

/* As for the ray sensor: the object under the pointer that left reads as None. */
TEST_F(MouseFocusSensor, AHitObjectThatLeftReadsAsNone)
{
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), false, false, 0.0, 1.0f);
  DV_GameObject *front = Box("Front", MT_Point3(0, 0, 5), false, false, 0.0, 0.5f);
  PhysicsStep();
  DV_MouseFocusSensor *any = Focus(owner, DV_MouseFocusSensor::OVER_ANY);
  ASSERT_TRUE(any->EvaluateSensor());
  ASSERT_EQ(any->HitObject(), front);
  scene->DestroyObjectNow(front);
  // No new look comes between the removal and the script's read.
  PyObject *proxy = any->SharedProxy();
  EXPECT_EQ(script_eval("result = s.hitObject", proxy, "s"), "None");
  Py_DECREF(proxy);
}

TEST_F(MouseFocusSensor, ReadOnlyAttributesOfThePhysicsBricksRefuseAssignment)
{
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), false, false, 0.0, 1.0f);
  DV_TouchEventManager *touch_manager = DV_TouchEventManager::OfScene(scene);
  // The table below picks a sensor by its place here: 0 touch, 1 radar, 2 ray, 3 mouse focus.
  std::vector<SCA_ISensor *> sensors = {
      new DV_TouchSensor(touch_manager, owner, false, false, TextString("")),
      new DV_RadarSensor(touch_manager, owner, env->makeConeSensor(1.0f, 4.0f), 1.0f, 4.0f, 1,
                         0.0f, 0.0f, false, TextString("")),
      new DV_RaySensor(nullptr, owner, TextString(""), false, false, 10.0, 1, scene),
      Focus(owner, DV_MouseFocusSensor::OVER_ANY),
  };
  // The last sensor is left out because Focus has already appended and released it; a second round
  // would give up a reference that the owner counts on.
  for (size_t i = 0; i + 1 < sensors.size(); i++) {
    owner->AppendSensor(sensors[i]);
    sensors[i]->ReleaseReference();
  }
  // The values have the kind that the attribute itself holds, so a refusal comes from the
  // attribute being read-only and not from an unfit value.
  struct Row {
    size_t sensor;
    const char *attribute;
    const char *value;
  } rows[] = {
      {0, "hitObject", "None"},       {0, "hitObjectList", "[]"},
      {1, "coneOrigin", "(0, 0, 0)"}, {1, "coneTarget", "(0, 0, 0)"},
      {1, "distance", "1.0"},         {2, "hitPosition", "(0, 0, 0)"},
      {2, "rayDirection", "(0, 0, 0)"}, {2, "hitNormal", "(0, 0, 0)"},
      {2, "hitObject", "None"},       {3, "raySource", "(0, 0, 0)"},
      {3, "rayTarget", "(0, 0, 0)"},  {3, "rayDirection", "(0, 0, 0)"},
      {3, "hitObject", "None"},       {3, "hitPosition", "(0, 0, 0)"},
      {3, "hitNormal", "(0, 0, 0)"},  {3, "hitUV", "(0, 0)"},
  };
  for (const Row &row : rows) {
    const std::string name =
        std::string(sensors[row.sensor]->TypeRecord()->tp_name) + "." + row.attribute;
    SCOPED_TRACE(name);
    PyObject *proxy = sensors[row.sensor]->SharedProxy();
    // Read before the attempt and compared afterwards, so that an assignment which reports an
    // error but still changes something is caught.
    const std::string before =
        script_eval(std::string("result = s.") + row.attribute, proxy, "s");
    const std::string refused =
        script_eval(std::string("s.") + row.attribute + " = " + row.value, proxy, "s");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(refused.rfind("error: AttributeError: ", 0), 0u) << refused;
    EXPECT_NE(refused.find(row.attribute), std::string::npos) << refused;
    EXPECT_EQ(script_eval(std::string("result = s.") + row.attribute, proxy, "s"), before);
    Py_DECREF(proxy);
  }
}

} // namespace
