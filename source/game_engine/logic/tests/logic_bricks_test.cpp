/* Logic objects, states and the links between bricks. */
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

namespace
{

// One sensor is shared by two controllers that live in different states, so a state change can
// move the sensor's live links from one to the other. The object is left without a state; each
// test sets it.
struct StateRig {
  explicit StateRig(LogicScene &scene)
  {
    object = scene.Object("Cube");
    sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "s"));
    first = scene.Add(object, new NotingController(object, "c1", nullptr));
    second = scene.Add(object, new NotingController(object, "c2", nullptr));
    // Masks are bit sets: state 1 wakes the first controller, state 2 the second, and 1 | 2 = 3
    // both.
    first->AssignStateMask(1);
    second->AssignStateMask(2);
    scene.manager.ConnectSensor(first, sensor);
    scene.manager.ConnectSensor(second, sensor);
  }
  SCA_IObject *object;
  SwitchSensor *sensor;
  NotingController *first;
  NotingController *second;
};

TEST(LogicStates, AddingAStateKeepsLiveControllersAndTheirSensors)
{
  LogicScene scene;
  StateRig rig(scene);
  rig.object->ChangeState(1);
  ASSERT_TRUE(rig.first->IsActive());
  // The sensor is reset once, when its first controller goes live.
  EXPECT_EQ(rig.sensor->resets, 1);
  // Links counts live controllers, not connected ones: two are connected, but state 1 makes one of
  // them live.
  EXPECT_EQ(rig.sensor->Links(), 1);

  rig.object->ChangeState(1 | 2);
  EXPECT_TRUE(rig.first->IsActive());
  EXPECT_TRUE(rig.second->IsActive());
  /* Not registered again, so not reset again. */
  EXPECT_EQ(rig.sensor->resets, 1);
  EXPECT_EQ(rig.sensor->Links(), 2);
}

TEST(LogicStates, SwitchingStatesMakesTheNewLiveBeforeReleasingTheOld)
{
  LogicScene scene;
  StateRig rig(scene);
  rig.object->ChangeState(1);
  // If the old controller were released first, the sensor would have no links for a moment and
  // would be registered and reset anew, giving 2 resets instead of 1.
  rig.object->ChangeState(2);
  EXPECT_FALSE(rig.first->IsActive());
  EXPECT_TRUE(rig.second->IsActive());
  /* The shared sensor never dropped to no links, so it stayed registered throughout. */
  EXPECT_EQ(rig.sensor->resets, 1);
  EXPECT_EQ(rig.sensor->Links(), 1);
  // The cast picks the list base of the sensor; not being empty means that it is still linked into
  // a list.
  EXPECT_FALSE(static_cast<SG_DList *>(rig.sensor)->Empty());
}

TEST(LogicStates, ControllersRunByExecutePriorityAndHighPriorityFirst)
{
  LogicScene scene;
  std::vector<std::string> log;
  SCA_IObject *a = scene.Object("A");
  SCA_IObject *b = scene.Object("B");
  SwitchSensor *sensor = scene.Add(a, new SwitchSensor(a, scene.basic, "s"));
  // The controllers are added in the reverse of the order expected below, so the order of creation
  // can't make the test pass by itself.
  NotingController *five = scene.Add(a, new NotingController(a, "p5", &log));
  NotingController *one = scene.Add(a, new NotingController(a, "p1", &log));
  NotingController *urgent = scene.Add(b, new NotingController(b, "high", &log));
  five->SetExecutePriority(5);
  one->SetExecutePriority(1);
  // High priority wins over the execute priorities even though its object becomes live last.
  urgent->SetHighPriority(true);
  for (NotingController *c : {five, one, urgent}) {
    c->AssignStateMask(1);
    scene.manager.ConnectSensor(c, sensor);
  }
  a->ChangeState(1);
  b->ChangeState(1);
  // One change of the shared sensor triggers all three controllers in the same frame, so the log
  // holds a single run of each.
  sensor->reading = true;
  scene.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"high", "p1", "p5"}));
}

TEST(LogicStates, MissingLinksArePrintedWithTheFourNames)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SwitchSensor *sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "Near"));
  NotingActuator *actuator = scene.Add(object, new NotingActuator(object, "Move"));
  NotingController *controller = scene.Add(object, new NotingController(object, "And", nullptr));
  // None of these bricks were ever linked, so each of the four calls must print its line and
  // return without failing.
  testing::internal::CaptureStdout();
  controller->DetachSensor(sensor);
  controller->DetachActuator(actuator);
  actuator->DetachController(controller);
  sensor->DetachController(controller);
  // Each line names the brick that was asked first and the one it couldn't find second, both as
  // object:brick.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Missing link from controller Cube:And to sensor Cube:Near\n"
            "Missing link from controller Cube:And to actuator Cube:Move\n"
            "Missing link from actuator Cube:Move to controller Cube:And\n"
            "Missing link from sensor Cube:Near to controller Cube:And\n");
}

TEST(LogicBricks, AnUnnamedBrickReadsAsTheDefaultTextAndMinusOne)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  // The empty name stands for an unnamed brick; its text falls back to a fixed default and its
  // number to -1.
  NotingActuator *actuator = scene.Add(object, new NotingActuator(object, ""));
  EXPECT_STREQ(actuator->AsText().Text(), "DV_LogicBrick");
  EXPECT_EQ(actuator->AsNumber(), -1);
}

}  // namespace
