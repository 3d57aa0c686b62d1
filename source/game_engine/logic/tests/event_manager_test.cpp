/* Input devices and the event managers' polls. */
#include "FloatValue.h"
#include "SCA_IInputDevice.h"
#include "SCA_MouseManager.h"
#include "SCA_MouseSensor.h"
#include "SCA_TimeEventManager.h"
#include "logic_test_bricks.h"
#include "recording_canvas.h"

#include <gtest/gtest.h>

namespace
{

// A device without hardware: the tests write the event table through EventSlot. A code counts as
// down for each status except NO_INPUTSTATUS, so one that was just released still does.
struct TableDevice : SCA_IInputDevice {
  bool KeyIsDown(int code) override { return EventSlot(code).status != NO_INPUTSTATUS; }
};

TEST(InputDevice, AdvanceCarriesHeldEventsAndClearsTheRest)
{
  struct Row {
    const char *name;
    int before;
    int after;
  };
  const Row rows[] = {
      {"just activated", 1, 2},
      {"active", 2, 2},
      {"just released", 3, 0},
      {"none", 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TableDevice device;
    // The value 42 differs from the expected 1, which shows that advancing rewrites the value in
    // every row, even where the status stays the same.
    device.EventSlot(97) = {row.before, 42};
    device.AdvanceFrame();
    EXPECT_EQ(device.EventSlot(97).status, row.after);
    EXPECT_EQ(device.EventSlot(97).value, 1);
  }
}

// The three slots hold one event each of just activated (1), active (2) and just released (3).
// Statuses 1 and 2 count as active, 1 and 3 as changed, so both counts are 2.
TEST(InputDevice, CountsActiveAndChangedEvents)
{
  TableDevice device;
  device.EventSlot(97) = {1, 1};
  device.EventSlot(98) = {2, 1};
  device.EventSlot(99) = {3, 1};
  EXPECT_EQ(device.CountActiveEvents(), 2);
  EXPECT_EQ(device.CountChangedEvents(), 2);
  /* A code outside the table reads as nothing, and writing it touches no real entry. */
  device.EventSlot(500) = {2, 9};
  EXPECT_EQ(device.EventSlot(500).status, 0);
  EXPECT_EQ(device.CountActiveEvents(), 2);
}

TEST(TimeEventManager, TimersGrowByTheFixedStep)
{
  SCA_LogicManager manager;
  SCA_TimeEventManager *time = new SCA_TimeEventManager(&manager);
  manager.AppendEventManager(time);
  CFloatValue *timer = new CFloatValue(0.0f);
  time->AddTimerProperty(timer);
  for (int frame = 0; frame < 60; frame++) {
    manager.StartLogicFrame(0.0, 1.0 / 60.0);
  }
  // Sixty steps of 1/60 add up to one second; the tolerance absorbs the rounding of the repeated
  // float additions.
  EXPECT_NEAR(timer->AsNumber(), 1.0, 1e-4);
  // A step of zero must leave the timer where it is.
  manager.StartLogicFrame(0.0, 0.0);
  EXPECT_NEAR(timer->AsNumber(), 1.0, 1e-4);
  time->RemoveTimerProperty(timer);
  // Removing the timer gives back the manager's reference, so the one left is the test's own,
  // released next.
  EXPECT_EQ(timer->ReferenceCount(), 1);
  timer->ReleaseReference();
}

TEST(MouseManager, GivesCanvasPositionsAndSkipsSuspendedSensors)
{
  LogicScene scene;
  TableDevice device;
  // The canvas starts at x 10, so the window position 60 reads as 50 on the canvas, while y 30
  // stays 30.
  RecordingCanvas canvas(RAS_Rect(10, 0, 110, 100));
  canvas.window_height = 100;
  SCA_MouseManager *mouse = new SCA_MouseManager(&scene.manager, &device, &canvas);
  scene.manager.AppendEventManager(mouse);
  SCA_IObject *object = scene.Object("Cube");
  SCA_MouseSensor *sensor = scene.Add(object, new SCA_MouseSensor(mouse, 0, 0, 9, object));
  NotingController *controller = scene.Add(object, new NotingController(object, "c", nullptr));
  controller->AssignStateMask(1);
  scene.manager.ConnectSensor(controller, sensor);
  object->ChangeState(1);

  device.EventSlot(SCA_IInputDevice::MOUSE_X) = {1, 60};
  device.EventSlot(SCA_IInputDevice::MOUSE_Y) = {1, 30};
  scene.Frame();
  EXPECT_EQ(sensor->X(), 50);
  EXPECT_EQ(sensor->Y(), 30);
  EXPECT_EQ(controller->runs, 1);

  // While suspended, the sensor must ignore the move to 80, which would read as 70: it keeps 50
  // and the controller isn't run again.
  object->SuspendLogic();
  device.EventSlot(SCA_IInputDevice::MOUSE_X) = {1, 80};
  scene.Frame();
  EXPECT_EQ(sensor->X(), 50);
  EXPECT_EQ(controller->runs, 1);
}

}  // namespace
