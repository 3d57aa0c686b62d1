/* A script's car on a real Bullet world: the wheel objects it was given follow their wheels, and
 * a wheel object or the chassis that ends leaves the car and the world stepping safely. */
#include "brick_physics_world.h"

#include "DV_ActiveScene.h"
#include "DV_PhysicsConstraints.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The fixture publishes its scene and environment as the active ones, because a vehicle wrapper
// answers only while its stored environment is the active environment. Teardown withdraws both
// before the base fixture takes its world down.
struct VehicleWheels : BrickPhysicsWorld {
  void SetUp() override
  {
    BrickPhysicsWorld::SetUp();
    DV_SetActiveScene(scene);
    DV_SetActivePhysicsEnvironment(env);
    DV_InitPhysicsConstraints();
  }
  void TearDown() override
  {
    // The sys module outlives each test, so a car left there would be carried into the next one.
    // The default given to pop covers a test that already deleted it.
    script_eval("import sys\nsys.__dict__.pop('car', None)\nresult = 0");
    DV_SetActiveScene(nullptr);
    DV_SetActivePhysicsEnvironment(nullptr);
    BrickPhysicsWorld::TearDown();
  }
  /* sys.car: a car on chassis with wheel as its one wheel. */
  std::string build_car(DV_GameObject *chassis, DV_GameObject *wheel)
  {
    // PyTuple_SET_ITEM takes over the proxy references, so releasing the tuple releases both
    // proxies too.
    PyObject *pair = PyTuple_New(2);
    PyTuple_SET_ITEM(pair, 0, chassis->SharedProxy());
    PyTuple_SET_ITEM(pair, 1, wheel->SharedProxy());
    // addWheel prints a line to stdout; capturing it keeps the test output quiet.
    testing::internal::CaptureStdout();
    const std::string made = script_eval(
        "import sys, PhysicsConstraints as PC\n"
        "chassis, wheel = pair\n"
        "made = PC.createConstraint(chassis.getPhysicsId(), 0, 11)\n"
        "sys.car = PC.getVehicleConstraint(made.getConstraintId())\n"
        "sys.car.addWheel(wheel, (1, 1, 0), (0, 0, -1), (-1, 0, 0), 0.5, 0.3, 1)\n"
        "result = sys.car.getNumWheels()",
        pair, "pair");
    testing::internal::GetCapturedStdout();
    Py_DECREF(pair);
    return made;
  }
};

TEST_F(VehicleWheels, WheelObjectsFollowTheirWheelsAndMayEndFirst)
{
  struct Row {
    const char *name;
    bool wheel_ends;
    bool chassis_ends;
    const char *after;
  };
  // An ended wheel object still counts as a wheel, so that row keeps 1. An ended chassis takes the
  // vehicle out of the environment, so the first getter raises.
  const Row rows[] = {
      {"the wheel object follows its wheel", false, false, "(1, True)"},
      {"the wheel object ends", true, false, "(1, True)"},
      {"the chassis ends", false, true,
       "error: SystemError: DV_VehicleWrapper.GetNumWheels() - Quorvix Game Engine data has been "
       "freed, cannot use this python variable"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *chassis = Box("Chassis", MT_Point3(0, 0, 2), true, true, 10.0);
    DV_GameObject *wheel = Empty("Wheel", MT_Point3(5, 5, 5));
    ASSERT_EQ(build_car(chassis, wheel), "1");
    PhysicsStep();
    if (row.wheel_ends) {
      scene->DestroyObjectNow(wheel);
    }
    if (row.chassis_ends) {
      scene->DestroyObjectNow(chassis);
    }
    // These steps run after the deletion, when a leftover pointer to the ended object would be
    // reached.
    PhysicsStep();
    PhysicsStep();
    scene->UpdateSceneGraph(0.0);
    PyObject *held = row.wheel_ends ? nullptr : wheel->SharedProxy();
    // The wheel object starts at x = 5, while its wheel hangs near x = 1 on a chassis at x = 0. A
    // match within 1e-4 therefore shows that the object was moved. For an ended wheel w is None
    // and the comparison is skipped.
    EXPECT_EQ(script_eval("import sys\ncar = sys.car\n"
                          "result = (car.getNumWheels(), w is None or "
                          "abs(w.worldPosition.x - car.getWheelPosition(0)[0]) < 1e-4)",
                          held != nullptr ? held : Py_None, "w"),
              row.after);
    Py_XDECREF(held);
    script_eval("import sys\ndel sys.car\nresult = 0");
    for (DV_GameObject *object : {wheel, chassis}) {
      if (!(object == wheel && row.wheel_ends) && !(object == chassis && row.chassis_ends)) {
        scene->DestroyObjectNow(object);
      }
    }
  }
}

} // namespace
