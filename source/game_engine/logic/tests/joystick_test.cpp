/* Joysticks through SDL's virtual joystick, read by the joystick manager and sensor. */
#include "SCA_JoystickManager.h"
#include "SCA_JoystickSensor.h"
#include "logic_test_bricks.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace
{

/* A virtual joystick attached before the manager opens the joysticks. */
struct VirtualJoystick {
  // The hint lets joystick events arrive without a focused window, which a test run doesn't have.
  // If a step fails, the fields keep values that show it (started false, index negative or handle
  // null), and the tests assert on them before relying on the device.
  VirtualJoystick()
  {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!started) {
      return;
    }
    // The device has 4 axes, 6 buttons and 1 hat; the axis test checks the 4. A negative index
    // means that attaching failed.
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 6, 1);
    if (index >= 0) {
      handle = SDL_JoystickOpen(index);
    }
  }
  // Teardown runs opposite to the setup: close, detach, then quit the subsystem. Each step has its
  // own condition, so a partly built joystick or one already pulled out is handled too.
  ~VirtualJoystick()
  {
    if (handle != nullptr) {
      SDL_JoystickClose(handle);
    }
    if (index >= 0 && attached) {
      SDL_JoystickDetachVirtual(index);
    }
    if (started) {
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
  }
  // Clearing the flag keeps the destructor from detaching the same index a second time. The index
  // itself stays set.
  void Detach()
  {
    SDL_JoystickDetachVirtual(index);
    attached = false;
  }
  bool started = false;
  bool attached = true;
  int index = -1;
  SDL_Joystick *handle = nullptr;
};

// Taking the VirtualJoystick as an argument forces it to exist before the manager is created. The
// rig then links one sensor to one controller and makes it live in state 1.
struct JoystickRig {
  JoystickRig(LogicScene &scene, VirtualJoystick &virt, short mode, int axis, int direction,
              int threshold)
  {
    manager = new SCA_JoystickManager(&scene.manager);
    scene.manager.AppendEventManager(manager);
    object = scene.Object("Pad");
    // The 2 after the threshold is the button index, the same button that the button test presses.
    sensor = scene.Add(object, new SCA_JoystickSensor(manager, object, short(virt.index), mode,
                                                      axis, direction, threshold, 2, 1, 1, false));
    controller = scene.Add(object, new NotingController(object, "c", nullptr));
    controller->AssignStateMask(1);
    scene.manager.ConnectSensor(controller, sensor);
    object->ChangeState(1);
  }
  SCA_JoystickManager *manager;
  SCA_IObject *object;
  SCA_JoystickSensor *sensor;
  NotingController *controller;
};

TEST(JoystickSensor, AxisFiresOnlyBeyondTheThreshold)
{
  struct Row {
    const char *name;
    int axis_index;
    int value;
    int direction;
    bool positive;
  };
  // Directions are 0 right, 1 up, 2 left and 3 down, and negative y is up. The threshold itself
  // doesn't fire: 3200 is negative, 3201 positive. The sensor's axis number 1 covers device axes 0
  // and 1 as a pair.
  const Row rows[] = {
      {"3201 right fires", 0, 3201, 0, true},
      {"3200 right does not", 0, 3200, 0, false},
      {"-3201 left fires", 0, -3201, 2, true},
      {"-3201 is not right", 0, -3201, 0, false},
      {"-3201 on y is up", 1, -3201, 1, true},
      {"3201 on y is down", 1, 3201, 3, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    VirtualJoystick virt;
    ASSERT_TRUE(virt.started) << SDL_GetError();
    ASSERT_NE(virt.handle, nullptr) << SDL_GetError();
    LogicScene scene;
    JoystickRig rig(scene, virt, SCA_JoystickSensor::KX_JOYSENSORMODE_AXIS, 1, row.direction,
                    3200);
    ASSERT_NE(rig.sensor->Joystick(), nullptr);
    EXPECT_TRUE(rig.sensor->Joystick()->IsConnected());
    EXPECT_EQ(rig.sensor->Joystick()->NumberOfAxes(), 4);
    // The value has to be set before the frame, in which the manager polls the device.
    SDL_JoystickSetVirtualAxis(virt.handle, row.axis_index, Sint16(row.value));
    scene.Frame();
    EXPECT_EQ(rig.sensor->State(), row.positive);
    // The raw axis value is kept even when the sensor stays negative.
    EXPECT_EQ(rig.sensor->Joystick()->AxisValue(row.axis_index), row.value);
  }
}

TEST(JoystickSensor, ButtonsAndAnUnpluggedJoystick)
{
  VirtualJoystick virt;
  ASSERT_NE(virt.handle, nullptr) << SDL_GetError();
  LogicScene scene;
  JoystickRig rig(scene, virt, SCA_JoystickSensor::KX_JOYSENSORMODE_BUTTON, 1, 0, 3200);
  SDL_JoystickSetVirtualButton(virt.handle, 2, SDL_PRESSED);
  scene.Frame();
  EXPECT_TRUE(rig.sensor->State());
  // The press is a single change, so the controller runs once.
  EXPECT_EQ(rig.controller->runs, 1);

  /* Pulled out while the button is held: the sensor goes false and stays so. */
  SDL_JoystickClose(virt.handle);
  // The handle is closed here, so it must be null before the destructor looks at it, or it would
  // be closed twice.
  virt.handle = nullptr;
  virt.Detach();
  scene.Frame();
  EXPECT_FALSE(rig.sensor->Joystick()->IsConnected());
  EXPECT_FALSE(rig.sensor->State());
  // A second frame shows that the lost joystick doesn't bring back the held button.
  scene.Frame();
  EXPECT_FALSE(rig.sensor->State());
  EXPECT_FALSE(rig.sensor->Joystick()->ButtonDown(2));
}

TEST(Joystick, AnIndexBeyondTheConnectedOnesHasNoCountsAndNeverFires)
{
  VirtualJoystick virt;
  ASSERT_GE(virt.index, 0) << SDL_GetError();
  LogicScene scene;
  SCA_JoystickManager *manager = new SCA_JoystickManager(&scene.manager);
  scene.manager.AppendEventManager(manager);
  // Index 7 is the last one accepted: it gives an object even with no device behind it, with zero
  // counts. Index 8 gives null, both from the manager and from the static call.
  SCA_Joystick *unused = manager->JoystickAt(7);
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(unused->NumberOfAxes(), 0);
  EXPECT_EQ(unused->NumberOfButtons(), 0);
  EXPECT_FALSE(unused->IsConnected());
  EXPECT_EQ(SCA_Joystick::AcquireInstance(8), nullptr);
  EXPECT_EQ(manager->JoystickAt(8), nullptr);
}

TEST(JoystickSensor, WritingTheAxisClampsItIntoOneToSixteen)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Pad");
  // A null manager will do here because no frame is run; the test just writes and reads the axis.
  SCA_JoystickSensor *sensor =
      scene.Add(object, new SCA_JoystickSensor(nullptr, object, 0, 1, 1, 0, 3200, 0, 1, 1, false));
  // Values below the range become 1 and those above it 16, so 0 reads back as 1 and 40 as 16.
  sensor->SetAxis(0, 2);
  EXPECT_EQ(sensor->GetAxis(), 1);
  sensor->SetAxis(40, 2);
  EXPECT_EQ(sensor->GetAxis(), 16);
}

}  // namespace
