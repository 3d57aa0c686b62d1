/* Touch sensors fed by the touch event manager: repeated pairs, which bodies count, material
 * and pulse modes, inversion, and a contact from the Bullet step itself. */
#include "brick_physics_world.h"

#include "DV_TouchEventManager.h"
#include "DV_TouchSensor.h"
#include "ListValue.h"
#include "PHY_IPhysicsController.h"

#include <vector>

namespace
{

/* Records what the manager tells it and what it answers. */
struct RecordingTouch : DV_TouchSensor {
  using DV_TouchSensor::DV_TouchSensor;
  // Counts the call and passes it on, so the sensor behaves as it would without the recording.
  bool NewHandleCollision(void *self, void *other, const void *data) override
  {
    calls++;
    return DV_TouchSensor::NewHandleCollision(self, other, data);
  }
  // Keeps the returned value, which says whether the sensor pulses, apart from State(), which says
  // whether it is positive. Frame() polls once, so each call of it adds one entry.
  bool EvaluateSensor() override
  {
    const bool changed = DV_TouchSensor::EvaluateSensor();
    answers.push_back(changed);
    return changed;
  }
  int calls = 0;
  std::vector<bool> answers;
};

struct TouchSensor : BrickPhysicsWorld {
  void SetUp() override
  {
    // The base class sets up the scene that the manager is looked up in, so it has to run first.
    BrickPhysicsWorld::SetUp();
    manager = DV_TouchEventManager::OfScene(scene);
  }
  // Makes a sensor that is ready to be polled. The inversion is set before it joins the manager,
  // so it already holds in the first evaluation.
  RecordingTouch *Touch(DV_GameObject *owner, bool material = false, bool pulse = false,
                        const char *name = "", bool invert = false)
  {
    RecordingTouch *sensor = new RecordingTouch(manager, owner, material, pulse, TextString(name));
    sensor->ConfigureInvert(invert);
    owner->AppendSensor(sensor);
    // Drops the reference from new: the owner's list keeps the sensor alive, and the returned
    // pointer is borrowed.
    sensor->ReleaseReference();
    sensor->AddLink();
    sensor->JoinEventManager();
    return sensor;
  }
  static PHY_IPhysicsController *Body(DV_GameObject *object)
  {
    return dynamic_cast<PHY_IPhysicsController *>(object->GetPhysicsController());
  }
  /* Contacts reported as the environment does, then one logic frame. */
  void Frame(const std::vector<std::pair<DV_GameObject *, DV_GameObject *>> &contacts)
  {
    // Contacts have to be in before the poll, and the end of the frame forgets them. A test that
    // wants the hit object must therefore read it between PollSensors and EndOfFrame, not after
    // Frame().
    for (const auto &[a, b] : contacts) {
      manager->NewHandleCollision(Body(a), Body(b), nullptr);
    }
    manager->PollSensors();
    manager->EndOfFrame();
  }

  DV_TouchEventManager *manager = nullptr;
};

TEST_F(TouchSensor, ManagerComesWithPhysicsAndIsFoundAgain)
{
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(DV_TouchEventManager::OfScene(scene), manager);
  EXPECT_EQ(manager->KindCode(), SCA_EventManager::TOUCH_EVENTMGR);
  EXPECT_EQ(manager->GetPhysicsEnvironment(), env);
  DV_Scene *bare = new DV_Scene(nullptr, nullptr, nullptr, "Bare", nullptr, nullptr);
  EXPECT_EQ(DV_TouchEventManager::OfScene(bare), nullptr) << "no physics, no touch manager";
  delete bare;
}

TEST_F(TouchSensor, PairReportedManyTimesIsOneCallPerSide)
{
  DV_GameObject *a = Box("A", MT_Point3(0, 0, 0), true);
  DV_GameObject *b = Box("B", MT_Point3(5, 0, 0), true);
  RecordingTouch *on_a = Touch(a);
  RecordingTouch *on_b = Touch(b);
  // Three reports of one pair reach each side's sensor once, so the manager merges equal pairs
  // before it tells the sensors.
  Frame({{a, b}, {a, b}, {a, b}});
  EXPECT_EQ(on_a->calls, 1);
  EXPECT_EQ(on_b->calls, 1);
  EXPECT_EQ(on_a->answers, std::vector<bool>{true});
  EXPECT_TRUE(on_a->State());
}

TEST_F(TouchSensor, WhichBodiesTriggerAnUnnamedSensor)
{
  struct Row {
    const char *name;
    int other_kind;
    bool triggers;
  } rows[] = {
      {"static", DV_ClientObjectInfo::STATIC, true},
      {"actor", DV_ClientObjectInfo::ACTOR, true},
      {"sensor shape", DV_ClientObjectInfo::SENSOR_SHAPE, false},
      {"object with sensors", DV_ClientObjectInfo::SENSOR_OBJECT, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), true);
    DV_GameObject *other = Box(row.name, MT_Point3(5, 0, 0), false);
    // Overwrites the kind Box gave the object, so the rows differ in nothing but the kind. Objects
    // of earlier rows stay in the scene but take no part, because Frame() reports just the pair it
    // is given.
    other->GetClientInfo()->m_kind = row.other_kind;
    RecordingTouch *sensor = Touch(owner);
    Frame({{owner, other}});
    EXPECT_EQ(sensor->State(), row.triggers);
    /* The owner's own body never counts. */
    Frame({{owner, owner}});
    EXPECT_FALSE(sensor->State());
  }
}

TEST_F(TouchSensor, MaterialModeNeedsTheMaterialName)
{
  // An array of its own has another address than the literal given to the sensor, so a match has
  // to come from the text, not the pointer.
  static char steel[] = "Steel";
  struct Row {
    const char *name;
    char *material;
    bool triggers;
  } rows[] = {
      {"no material name", nullptr, false},
      {"other material", const_cast<char *>("Wood"), false},
      {"same material", steel, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), true);
    DV_GameObject *other = Box("Other", MT_Point3(5, 0, 0), false);
    other->GetClientInfo()->m_auxiliary = row.material;
    // Here the name "Steel" is a material name, because the material flag is set.
    RecordingTouch *sensor = Touch(owner, true, false, "Steel");
    Frame({{owner, other}});
    EXPECT_EQ(sensor->State(), row.triggers);
  }
}

TEST_F(TouchSensor, PulseModeAnswersWhenTheCollidersChange)
{
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), true);
  DV_GameObject *first = Box("First", MT_Point3(5, 0, 0), false);
  DV_GameObject *second = Box("Second", MT_Point3(-5, 0, 0), false);
  RecordingTouch *pulsing = Touch(owner, false, true);
  Frame({{owner, first}}); /* touched: the change of state answers, the count is not stored */
  Frame({{owner, first}}); /* so the count answers once more */
  Frame({{owner, first}});                   /* the same object stays */
  Frame({{owner, first}, {owner, second}});  /* a second joins */
  Frame({{owner, second}, {owner, second}}); /* one object left */
  Frame({{owner, first}});                   /* another in its place, same count */
  Frame({{owner, first}});                   /* unchanged */
  // One answer per frame. The distinct objects touched number 1, 1, 1, 2, 1, 1, 1: the fifth frame
  // reports a pair twice and still counts one. The sixth answers although the number stays 1, so a
  // comparison of counts alone would not pass.
  EXPECT_EQ(pulsing->answers, (std::vector<bool>{true, true, false, true, true, true, false}));
  ASSERT_EQ(pulsing->HitObject(), nullptr); /* the frame's end forgets it */
}

TEST_F(TouchSensor, InvertedSensorPulsesPositiveInItsFirstFrame)
{
  DV_GameObject *owner = Box("Owner", MT_Point3(0, 0, 0), true);
  RecordingTouch *sensor = Touch(owner, false, false, "", true);
  // No contact at all: the first evaluation answers and the second, with nothing changed, does
  // not. State() is true without a touch, so it already includes the inversion.
  Frame({});
  Frame({});
  EXPECT_EQ(sensor->answers, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sensor->State());
}

TEST_F(TouchSensor, BulletContactReachesTheSensorInTheNextLogicFrame)
{
  DV_GameObject *ground = Box("Ground", MT_Point3(0, 0, 0), false, false, 0.0, 2.0f);
  // Ground's top is at z 2, and the cube's centre starts just 0.45 above it, so a single physics
  // step yields the contact.
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 2.45), true);
  RecordingTouch *sensor = Touch(cube);
  PhysicsStep();
  // Polled directly instead of through Frame(), which would end the frame and forget the hit
  // object before the checks below.
  manager->PollSensors();
  EXPECT_TRUE(sensor->State());
  EXPECT_EQ(sensor->HitObject(), ground);
  // However many contact points the two boxes share, Ground is listed once.
  ASSERT_EQ(sensor->Colliders()->Count(), 1);
  manager->EndOfFrame();
}

} // namespace
