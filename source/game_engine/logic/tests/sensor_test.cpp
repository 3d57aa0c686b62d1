/* The always, delay, keyboard, mouse, property, random and actuator sensors. */
#include "BoolValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "SCA_ActuatorEventManager.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_IInputDevice.h"
#include "SCA_KeyboardManager.h"
#include "SCA_KeyboardSensor.h"
#include "SCA_PropertySensor.h"
#include "SCA_RandomSensor.h"
#include "SCA_RandomSource.h"
#include "StringValue.h"
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

namespace
{

// Runs logic sensors through whole frames: a test builds a LogicScene, puts a sensor on an object,
// links it to a NotingController with watch(), steps the scene and then checks the sensor's
// State() or the controller's run count. State() shows what the sensor reads, while the run count
// shows whether a change was passed on. Inputs such as properties and key slots are set between
// frames, because the next frame is what picks them up. store() gives up the creator's reference,
// so the caller must not release the value again.
void store(SCA_IObject *object, const char *name, CValue *value)
{
  object->StoreProperty(name, value);
  value->ReleaseReference();
}

/* Links the sensor to a live controller and returns the controller. */
NotingController *watch(LogicScene &scene, SCA_IObject *object, SCA_ISensor *sensor)
{
  NotingController *controller = scene.Add(object, new NotingController(object, "c", nullptr));
  controller->AssignStateMask(1);
  scene.manager.ConnectSensor(controller, sensor);
  // The controller's mask is 1, so the object's state needs that bit for the controller to be
  // live; the OR keeps states that are already set.
  object->ChangeState(object->State() | 1);
  return controller;
}

TEST(DelaySensor, DelayThenDurationThenOffOrAgain)
{
  struct Row {
    const char *name;
    int delay, duration;
    bool repeat;
    std::vector<bool> states;
  };
  // Each list holds State() after successive frames. Delay 2 with duration 3 gives two frames off,
  // then three on. With repeat, the sensor turns on at indices 2 and 8: three on frames and then
  // three off, one more than the delay. Duration 0 with repeat is on for a single frame in three.
  const Row rows[] = {
      {"delay 2 duration 3", 2, 3, false, {0, 0, 1, 1, 1, 0, 0, 0}},
      {"delay 2 duration 3 repeat", 2, 3, true, {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}},
      {"duration 0 stays on", 2, 0, false, {0, 0, 1, 1, 1, 1}},
      {"duration 0 repeat pulses", 2, 0, true, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    SCA_DelaySensor *sensor = scene.Add(
        object, new SCA_DelaySensor(scene.basic, object, row.delay, row.duration, row.repeat));
    watch(scene, object, sensor);
    std::vector<bool> states;
    for (size_t i = 0; i < row.states.size(); i++) {
      scene.Frame();
      states.push_back(sensor->State());
    }
    EXPECT_EQ(states, row.states);
  }
}

TEST(AlwaysSensor, ReportsOnceAfterResetThenOnlyThroughPulses)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SCA_AlwaysSensor *sensor = scene.Add(object, new SCA_AlwaysSensor(scene.basic, object));
  NotingController *controller = watch(scene, object, sensor);
  scene.Frame();
  scene.Frame();
  // The second frame adds no run, because an unchanged positive state is not reported again.
  EXPECT_EQ(controller->runs, 1);
  // With positive pulses on and a frequency of 0, the very next frame runs the controller although
  // the state is the same.
  sensor->ConfigurePulses(true, false, 0);
  scene.Frame();
  EXPECT_EQ(controller->runs, 2);
}

TEST(PropertySensor, ModesAgainstPropertyKinds)
{
  struct Row {
    const char *name;
    int mode;
    CValue *property; /* null: missing */
    const char *value;
    const char *maximum;
    bool positive;
  };
  // The values are created with the table, and each is handed to one scene by store(), so a row
  // can run only once. The 1.50 row passes only if numbers are compared as numbers, since the
  // texts 1.5 and 1.50 differ. A missing property counts as not equal, so mode 2 is positive and
  // mode 1 negative. Mode 3 takes value and maximum as its bounds: 5 lies within 1 to 10, 50 does
  // not.
  const Row rows[] = {
      {"bool equal to lower-case true", 1, new CBoolValue(true), "true", "", true},
      {"float 1.5 equal to 1.50", 1, new CFloatValue(1.5f), "1.50", "", true},
      {"int 3 equal to 3", 1, new CIntValue(3), "3", "", true},
      {"string equal differs", 1, new CStringValue("abc", ""), "abd", "", false},
      {"not equal on missing", 2, nullptr, "1", "", true},
      {"equal on missing", 1, nullptr, "1", "", false},
      {"interval inside", 3, new CIntValue(5), "1", "10", true},
      {"interval outside", 3, new CIntValue(50), "1", "10", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    if (row.property != nullptr) {
      store(object, "p", row.property);
    }
    SCA_PropertySensor *sensor = scene.Add(
        object, new SCA_PropertySensor(scene.basic, object, "p", TextString(row.value),
                                       TextString(row.maximum), row.mode));
    watch(scene, object, sensor);
    scene.Frame();
    EXPECT_EQ(sensor->State(), row.positive);
  }
}

TEST(PropertySensor, ChangedModeFiresWhenTheTextFormChanges)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  store(object, "p", new CIntValue(1));
  SCA_PropertySensor *sensor =
      scene.Add(object, new SCA_PropertySensor(scene.basic, object, "p", "", "", 4));
  NotingController *controller = watch(scene, object, sensor);
  scene.Frame();
  // The value found at the start is the baseline and not a change, so nothing runs yet.
  EXPECT_EQ(controller->runs, 0);
  // The property is first assigned in place and then replaced, both between two frames. The sensor
  // must look it up by name again instead of keeping the old pointer, and the two edits add up to
  // one run.
  object->FindProperty("p")->AssignFrom(CBoolValue::Result(true));
  store(object, "p", new CIntValue(2));
  scene.Frame();
  EXPECT_EQ(controller->runs, 1);
}

// An input device without a window: tests write key states straight into the event slots, and
// exit_hooked records that a sensor asked for the exit key.
struct TableDevice : SCA_IInputDevice {
  bool KeyIsDown(int code) override { return EventSlot(code).status != NO_INPUTSTATUS; }
  void ExitKeyHook() override { exit_hooked = true; }
  bool exit_hooked = false;
};

TEST(KeyboardSensor, QualifierMustBeHeld)
{
  LogicScene scene;
  TableDevice device;
  SCA_KeyboardManager *keyboard = new SCA_KeyboardManager(&scene.manager, &device);
  scene.manager.AppendEventManager(keyboard);
  SCA_IObject *object = scene.Object("Cube");
  SCA_KeyboardSensor *sensor = scene.Add(
      object, new SCA_KeyboardSensor(keyboard, 97, SCA_IInputDevice::KEY_LEFTSHIFT, 0, false, "",
                                     "", object));
  watch(scene, object, sensor);
  // Shift alone must not fire the sensor. Its slot is not written again before key 97 goes down,
  // so it has to stay held across AdvanceFrame().
  device.EventSlot(SCA_IInputDevice::KEY_LEFTSHIFT) = {1, 1};
  scene.Frame();
  device.AdvanceFrame();
  EXPECT_FALSE(sensor->State());
  device.EventSlot(97) = {1, 1};
  scene.Frame();
  device.AdvanceFrame();
  EXPECT_TRUE(sensor->State());
  /* Shift released first: negative in that frame although the key is still down. */
  device.EventSlot(SCA_IInputDevice::KEY_LEFTSHIFT) = {3, 1};
  scene.Frame();
  EXPECT_FALSE(sensor->State());
}

TEST(KeyboardSensor, EscapeTakesOverTheExitKeyAndLogsKeystrokes)
{
  LogicScene scene;
  TableDevice device;
  SCA_KeyboardManager *keyboard = new SCA_KeyboardManager(&scene.manager, &device);
  scene.manager.AppendEventManager(keyboard);
  SCA_IObject *object = scene.Object("Cube");
  store(object, "typing", new CBoolValue(true));
  SCA_KeyboardSensor *sensor = scene.Add(
      object, new SCA_KeyboardSensor(keyboard, SCA_IInputDevice::KEY_ESC, 0, 0, true, "text",
                                     "typing", object));
  // Checked before any frame: constructing a sensor for the escape key is enough to hook it.
  EXPECT_TRUE(device.exit_hooked);
  watch(scene, object, sensor);

  struct Step {
    int code;
    bool shift;
    const char *text; /* null: still missing */
  };
  // Backspace on a missing property must not create it; the first character does. Shifted 1 gives
  // an exclamation mark, and the last backspace turns "H!." into "H!".
  const Step steps[] = {
      {SCA_IInputDevice::KEY_BACKSPACE, false, nullptr},
      {'h', true, "H"},
      {'1', true, "H!"},
      {SCA_IInputDevice::KEY_PERIOD, false, "H!."},
      {SCA_IInputDevice::KEY_BACKSPACE, false, "H!"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.code);
    if (step.shift) {
      device.EventSlot(SCA_IInputDevice::KEY_LEFTSHIFT) = {2, 1};
    }
    device.EventSlot(step.code) = {1, 1};
    scene.Frame();
    CValue *text = object->FindProperty("text");
    if (step.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    }
    else {
      // Stops the test here, as the next line would dereference null.
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text->AsText().Text(), step.text);
    }
    // Both slots are cleared so that the next step is a fresh press and shift does not carry over
    // to the period.
    device.EventSlot(step.code) = {0, 0};
    device.EventSlot(SCA_IInputDevice::KEY_LEFTSHIFT) = {0, 0};
  }
}

TEST(KeyCharacter, ShiftedAndPlainCharacters)
{
  EXPECT_EQ(SCA_KeyCharacter('a', false), 'a');
  EXPECT_EQ(SCA_KeyCharacter('a', true), 'A');
  EXPECT_EQ(SCA_KeyCharacter('0', true), ')');
  EXPECT_EQ(SCA_KeyCharacter(139, false), '\\');
  EXPECT_EQ(SCA_KeyCharacter(136, true), '"');
  EXPECT_EQ(SCA_KeyCharacter(157, false), ' ');
  // Carriage return, 13, is turned into a newline so that logged text breaks lines.
  EXPECT_EQ(SCA_KeyCharacter(13, false), '\n');
  EXPECT_EQ(SCA_KeyCharacter(170, false), '!');
}

TEST(RandomSensor, OneBitPerFrameAndReplicasShareTheGenerator)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SCA_RandomSensor *sensor = scene.Add(object, new SCA_RandomSensor(scene.basic, object, 11));
  watch(scene, object, sensor);
  SCA_RandomSource expected(11);
  // Stands for the draw taken when the sensor was constructed; skipping it would put the two
  // generators out of step.
  uint32_t draw = expected.Draw();
  /* Registering reset the sensor, which took a second draw. */
  draw = expected.Draw();
  // Forty frames go past the 32 bits of one draw, so the refill is covered too: frame 33 reads bit
  // 1 of the next draw.
  for (int bit = 0; bit < 40; bit++) {
    scene.Frame();
    if (bit == 32) {
      draw = expected.Draw();
    }
    const int index = bit < 32 ? bit : bit - 32;
    // The reading is the inverse of the bit: low bits 1, 0, 1 give false, true, false.
    ASSERT_EQ(sensor->LastDraw(), !((draw >> index) & 1u)) << "bit " << bit;
  }
  SCA_RandomSensor *replica = static_cast<SCA_RandomSensor *>(sensor->MakeReplica());
  EXPECT_EQ(replica->Seed(), 11);
  replica->Reseed(99);
  // Reseeding through the replica shows in the original, as both use one generator.
  EXPECT_EQ(sensor->Seed(), 99);
  replica->ReleaseReference();
}

TEST(ActuatorSensor, SeesAnActuatorThatRanForOneFrame)
{
  LogicScene scene;
  SCA_ActuatorEventManager *actuators = new SCA_ActuatorEventManager(&scene.manager);
  scene.manager.AppendEventManager(actuators);
  SCA_IObject *object = scene.Object("Cube");
  NotingActuator *actuator = scene.Add(object, new NotingActuator(object, "Motion"));
  // Makes the actuator finish in its first step, the shortest run the sensor has to notice.
  actuator->keep_running = false;
  SCA_ActuatorSensor *sensor =
      scene.Add(object, new SCA_ActuatorSensor(actuators, object, "Motion"));
  SwitchSensor *start = scene.Add(object, new SwitchSensor(object, scene.basic, "start"));
  NotingController *driver = scene.Add(object, new NotingController(object, "driver", nullptr));
  driver->AssignStateMask(1);
  scene.manager.ConnectSensor(driver, start);
  scene.manager.ConnectActuator(driver, actuator);
  // Besides linking the watcher, this sets the object state that the driver's mask of 1 needs as
  // well.
  NotingController *watcher = watch(scene, object, sensor);
  scene.Frame();
  EXPECT_EQ(watcher->runs, 0);

  /* The actuator starts after the sensors were polled and stops in the same frame's step. */
  start->reading = true;
  scene.Frame();
  EXPECT_EQ(actuator->steps, 1);
  EXPECT_FALSE(actuator->IsActive());
  EXPECT_EQ(watcher->runs, 0);
  scene.Frame();
  // The run is reported one frame late, when the actuator is already inactive.
  EXPECT_EQ(watcher->runs, 1);
  EXPECT_FALSE(sensor->SetActuatorName("Nothing"));
  EXPECT_TRUE(sensor->SetActuatorName("Motion"));
}

}  // namespace
