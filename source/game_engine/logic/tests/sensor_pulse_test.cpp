/* The sensor base: pulses with a frequency, tap, level and links. */
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

namespace
{

// Holds plain pointers to bricks added to the caller's scene, so the scene has to outlive the rig.
struct PulseRig {
  explicit PulseRig(LogicScene &scene)
  {
    object = scene.Object("Cube");
    sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "s"));
    controller = scene.Add(object, new NotingController(object, "c", nullptr));
    controller->AssignStateMask(1);
    scene.manager.ConnectSensor(controller, sensor);
    object->ChangeState(1);
  }
  SCA_IObject *object;
  SwitchSensor *sensor;
  NotingController *controller;
};

TEST(SensorPulses, PositivePulseRepeatsEveryFrequencyPlusOneFrames)
{
  struct Row {
    const char *name;
    int frequency;
    std::vector<int> runs_after_frame;
  };
  // With frequency 2 the period is 2 + 1 = 3 frames: runs in frames 1, 4 and 7, so the count is 1,
  // 1, 1, 2, 2, 2, 3.
  const Row rows[] = {
      /* Frame 1 triggers through the change, then every frame. */
      {"frequency 0", 0, {1, 2, 3, 4, 5, 6, 7}},
      {"frequency 2", 2, {1, 1, 1, 2, 2, 2, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new scene per row starts both the pulse counter and the run count from zero.
    LogicScene scene;
    PulseRig rig(scene);
    // Pulses while positive, none while negative, at the row's frequency.
    rig.sensor->ConfigurePulses(true, false, row.frequency);
    rig.sensor->reading = true;
    std::vector<int> runs;
    for (size_t frame = 0; frame < row.runs_after_frame.size(); frame++) {
      scene.Frame();
      runs.push_back(rig.controller->runs);
    }
    EXPECT_EQ(runs, row.runs_after_frame);
  }
}

TEST(SensorPulses, TapTriggersOnTurningPositiveAndAgainAsFalse)
{
  LogicScene scene;
  PulseRig rig(scene);
  rig.sensor->ConfigureTap(true);
  rig.sensor->reading = true;
  scene.Frame();
  EXPECT_EQ(rig.controller->runs, 1);
  EXPECT_EQ(rig.sensor->Status(), 1);
  // The reading is still true, but tap turns the sensor negative after one frame. That change
  // triggers the controller again, with status 3 and a false state.
  scene.Frame();
  EXPECT_EQ(rig.controller->runs, 2);
  EXPECT_EQ(rig.sensor->Status(), 3);
  EXPECT_FALSE(rig.sensor->State());
  /* Turning negative afterwards triggers nothing more. */
  rig.sensor->reading = false;
  // To the sensor this is no change, as tap has already made it negative, so the count stays at 2.
  scene.Frame();
  scene.Frame();
  EXPECT_EQ(rig.controller->runs, 2);
}

TEST(SensorPulses, LevelAndTapExcludeEachOther)
{
  LogicScene scene;
  PulseRig rig(scene);
  rig.sensor->ConfigureTap(true);
  rig.sensor->ConfigureLevel(true);
  EXPECT_TRUE(rig.sensor->IsLevel());
  EXPECT_FALSE(rig.sensor->IsTap());
  // The other direction: whichever of the two is set last wins.
  rig.sensor->ConfigureTap(true);
  EXPECT_FALSE(rig.sensor->IsLevel());
}

TEST(SensorPulses, LevelTriggersAControllerThatJustWentLive)
{
  LogicScene scene;
  PulseRig rig(scene);
  NotingController *later = scene.Add(rig.object, new NotingController(rig.object, "later", nullptr));
  // Mask 2 does not match the object's state 1, so this controller sleeps through the first frame.
  later->AssignStateMask(2);
  scene.manager.ConnectSensor(later, rig.sensor);
  rig.sensor->ConfigureLevel(true);
  /* The first controller has not run since it went live, so level triggers it once. */
  scene.Frame();
  EXPECT_EQ(rig.controller->runs, 1);
  // State 3 wakes the second controller and keeps the first one live. Level triggers only the
  // newly live one, so the first stays at one run.
  rig.object->ChangeState(1 | 2);
  scene.Frame();
  EXPECT_EQ(later->runs, 1);
  EXPECT_EQ(rig.controller->runs, 1);
  // Level triggers once per waking and not every frame: the sensor has not changed, so nothing
  // runs again.
  scene.Frame();
  EXPECT_EQ(later->runs, 1);
}

TEST(SensorPulses, ASensorWithoutLinksIsNotEvaluated)
{
  LogicScene scene;
  PulseRig rig(scene);
  scene.Frame();
  EXPECT_EQ(rig.sensor->evaluations, 1);
  // State 2 matches no mask here, 1 & 2 = 0, so the only controller sleeps and the sensor loses
  // its last link.
  rig.object->ChangeState(2);
  EXPECT_EQ(rig.sensor->Links(), 0);
  scene.Frame();
  // Puts the sensor back with its event manager by hand. The frame after must still skip it, so
  // the count stays 1 even for a listed sensor without links.
  scene.basic->AdmitSensor(rig.sensor);
  scene.Frame();
  EXPECT_EQ(rig.sensor->evaluations, 1);
}

TEST(SensorPulses, InvertReadsANonZeroEventValueAsNotPositive)
{
  // Adds nothing to the base class, so ReadsPositive is tested as the base has it. The overrides
  // only make the class complete.
  struct BaseSensor : SCA_ISensor {
    using SCA_ISensor::SCA_ISensor;
    bool EvaluateSensor() override { return false; }
    CValue *MakeReplica() override { return nullptr; }
  };
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  BaseSensor *sensor = scene.Add(object, new BaseSensor(object, scene.basic));
  sensor->AssignEventValue(CBoolValue::Result(true));
  EXPECT_TRUE(sensor->ReadsPositive());
  // Inversion is applied when reading: the stored event value is still true, and only the answer
  // flips.
  sensor->ConfigureInvert(true);
  EXPECT_FALSE(sensor->ReadsPositive());
}

}  // namespace
