/* Near and radar sensors with their own bodies in a Bullet world: the near sensor's
 * hysteresis, which objects count, and where the radar's cone opens. */
#include "brick_physics_world.h"

#include "DV_NearSensor.h"
#include "DV_RadarSensor.h"
#include "DV_TouchEventManager.h"
#include "script_eval.h"

#include <cmath>

namespace
{

// Sensors are joined to the touch manager of the fixture's scene and judged one frame at a time.
// SetUp can run again within a test after the base TearDown, which one test uses to get a fresh
// world for each row.
struct NearSensor : BrickPhysicsWorld {
  void SetUp() override
  {
    BrickPhysicsWorld::SetUp();
    // Fetched on each SetUp, because the manager belongs to the scene and an earlier pointer is
    // useless once the world is rebuilt.
    manager = DV_TouchEventManager::OfScene(scene);
  }
  // Gives the sensor to its owner, drops the creation reference, then counts a link and registers
  // it with its event manager. No controller is attached in these tests, so the link is added by
  // hand. The returned pointer is borrowed from the owner.
  template <class T> T *Linked(DV_GameObject *owner, T *sensor)
  {
    owner->AppendSensor(sensor);
    sensor->ReleaseReference();
    sensor->AddLink();
    sensor->JoinEventManager();
    return sensor;
  }
  DV_NearSensor *Near(DV_GameObject *owner, float distance, float reset, const char *name = "")
  {
    // The sensing sphere starts at the origin with the trigger distance as its radius.
    float at[3] = {0, 0, 0};
    return Linked(owner, new DV_NearSensor(manager, owner, distance, reset, false,
                                           TextString(name), env->makeSphereSensor(distance, at)));
  }
  /* A physics step, then a logic frame of the touch manager. */
  bool Frame(SCA_ISensor *sensor)
  {
    PhysicsStep();
    manager->PollSensors();
    // Read after polling and before the frame is closed, so the answer belongs to the contacts of
    // the physics step just made.
    const bool positive = sensor->State();
    manager->EndOfFrame();
    return positive;
  }

  DV_TouchEventManager *manager = nullptr;
};

// With distance 2 and reset 4, 2.5 does not trigger but 1.5 does. From then on 3.5 still counts,
// until 4.5 passes the reset distance. The second 3.5 reads false because the actor must first
// come back within 2.
TEST_F(NearSensor, TriggersWithinDistanceAndHoldsUntilBeyondReset)
{
  DV_GameObject *owner = Empty("Owner");
  DV_NearSensor *sensor = Near(owner, 2.0f, 4.0f);
  DV_GameObject *actor = Box("Actor", MT_Point3(6, 0, 0), true, true, 1.0, 0.05f);
  struct Step {
    double x;
    bool positive;
  } steps[] = {{6.0, false}, {2.5, false}, {1.5, true}, {3.5, true},
               {4.5, false}, {3.5, false}, {1.5, true}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.x);
    MoveTo(actor, MT_Point3(step.x, 0, 0));
    /* A second frame: a radius change applies from the next step on. */
    Frame(sensor);
    EXPECT_EQ(Frame(sensor), step.positive);
  }
}

TEST_F(NearSensor, StaticObjectsOtherSensorsAndTheOwnerNeverTrigger)
{
  struct Row {
    const char *name;
    bool triggers;
  } rows[] = {{"actor", true}, {"static", false}, {"sensor shape", false}, {"owner", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Rebuilds the world by hand so that bodies of one row cannot trigger the next. The SetUp
    // called here is this fixture's own, which also fetches the new manager; the framework's final
    // TearDown cleans up after the last row.
    BrickPhysicsWorld::TearDown();
    SetUp();
    const std::string name = row.name;
    // Only the owner row gives the owner a body, placed right at the centre of its own sensing
    // sphere.
    DV_GameObject *owner =
        name == "owner" ? Box("Owner", MT_Point3(0, 0, 0), true) : Empty("Owner");
    DV_NearSensor *sensor = Near(owner, 2.0f, 2.0f);
    if (name == "actor" || name == "static") {
      // At distance 1 the box lies well inside the radius of 2, so only its being static can keep
      // it from triggering.
      Box("Other", MT_Point3(1, 0, 0), name == "actor", name == "actor");
    }
    if (name == "sensor shape") {
      // A second sensing sphere of radius 1 at x = 1 overlaps the first, yet must not count as an
      // object.
      Near(Empty("Another", MT_Point3(1, 0, 0)), 1.0f, 1.0f);
    }
    Frame(sensor);
    EXPECT_EQ(Frame(sensor), row.triggers);
  }
}

TEST_F(NearSensor, ResetDistanceBelowDistanceBecomesTheDistance)
{
  DV_NearSensor *sensor = Near(Empty("Owner"), 2.0f, 4.0f);
  PyObject *proxy = sensor->SharedProxy();
  EXPECT_EQ(script_eval("s.resetDistance = 1.0\nresult = s.resetDistance", proxy, "s"), "2.0");
  // The reset distance stands at 2.0 after the previous line, so raising the distance to 3.0 has
  // to pull it up to 3.0 as well.
  EXPECT_EQ(script_eval("s.distance = 3.0\nresult = s.resetDistance", proxy, "s"), "3.0");
  Py_DECREF(proxy);
}

// The cone's origin is expected half its height along the axis and its target at the full height.
// For +X from (1, 2, 3) with height 4 that gives (3, 2, 3) and (5, 2, 3).
TEST_F(NearSensor, RadarConeOpensAlongTheChosenLocalAxis)
{
  const double h = 4.0;
  struct Row {
    const char *name;
    int axis;
    double turn_z_degrees;
    MT_Vector3 direction; /* in world axes */
  } rows[] = {
      {"+X", 0, 0, MT_Vector3(1, 0, 0)},   {"+Y", 1, 0, MT_Vector3(0, 1, 0)},
      {"+Z", 2, 0, MT_Vector3(0, 0, 1)},   {"-X is code 3", 3, 0, MT_Vector3(-1, 0, 0)},
      {"-Y is code 4", 4, 0, MT_Vector3(0, -1, 0)}, {"-Z", 5, 0, MT_Vector3(0, 0, -1)},
      /* turned a quarter about z, local -Y is world +X */
      {"-Y of a turned owner", 4, 90, MT_Vector3(1, 0, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const MT_Point3 at(1, 2, 3);
    DV_GameObject *owner = Empty(row.name, at);
    const double a = row.turn_z_degrees * M_PI / 180.0;
    owner->SetLocalRotationMatrix(
        MT_Mat3(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1));
    // The rotation was set locally; the world transform must be current before the radar is built,
    // since the cone is read below without running a frame.
    owner->UpdateWorldNow(0.0);
    DV_RadarSensor *radar = Linked(owner, new DV_RadarSensor(manager, owner,
                                                             env->makeConeSensor(1.0f, float(h)),
                                                             1.0f, float(h), row.axis, 0.0f, 0.0f,
                                                             false, TextString("")));
    const MT_Point3 origin(at + row.direction * (h / 2));
    const MT_Point3 target(at + row.direction * h);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(radar->ConeOrigin()[i], origin[i], 1e-5);
      EXPECT_NEAR(radar->ConeTarget()[i], target[i], 1e-5);
    }
  }
}

// The actor is first at y = -3, inside a cone of height 4 opening along -Y, then at y = 3. Both
// places are equally far from the owner, so only the direction makes the difference.
TEST_F(NearSensor, RadarSeesAnActorInsideItsConeOnly)
{
  DV_GameObject *owner = Empty("Owner");
  DV_RadarSensor *radar = Linked(
      owner, new DV_RadarSensor(manager, owner, env->makeConeSensor(1.0f, 4.0f), 1.0f, 4.0f,
                                DV_RadarSensor::NEG_Y, 0.0f, 0.0f, false, TextString("")));
  DV_GameObject *actor = Box("Actor", MT_Point3(0, -3, 0), true, true, 1.0, 0.05f);
  Frame(radar);
  EXPECT_TRUE(Frame(radar));
  MoveTo(actor, MT_Point3(0, 3, 0));
  Frame(radar);
  EXPECT_FALSE(Frame(radar));
}

/* A near sensor of a scene merged into this one, whose world has gone, senses in this world. */
TEST_F(NearSensor, MergedNearSensorSensesInTheReceivingWorld)
{
  DV_Scene *other = new DV_Scene(nullptr, nullptr, nullptr, "Loaded", nullptr, nullptr);
  CcdPhysicsEnvironment *world = new CcdPhysicsEnvironment();
  other->AttachPhysics(world);
  DV_GameObject *owner = add_listed_object(other, "Owner", MT_Point3(0, 0, 0));
  owner->UpdateWorldNow(0.0);
  float at[3] = {0, 0, 0};
  // The sensor joins the other scene's manager and its sphere is made by the other world, so the
  // merge has to carry both over to the receiving scene.
  DV_NearSensor *sensor = Linked(owner, new DV_NearSensor(DV_TouchEventManager::OfScene(other),
                                                          owner, 2.0f, 4.0f, false, TextString(""),
                                                          world->makeSphereSensor(2.0f, at)));
  DV_GameObject *actor = Box("Actor", MT_Point3(1, 0, 0), true, true, 1.0, 0.05f);

  ASSERT_TRUE(scene->MergeScene(other));
  // Deleted before the first frame, so a sensor still tied to the old scene would not get through
  // the steps below. Frame polls only the receiving scene's manager.
  delete other;
  Frame(sensor);
  EXPECT_TRUE(Frame(sensor));
  // Position 6 is beyond the reset distance of 4, so the sensor must let go.
  MoveTo(actor, MT_Point3(6, 0, 0));
  Frame(sensor);
  EXPECT_FALSE(Frame(sensor));
}

} // namespace
