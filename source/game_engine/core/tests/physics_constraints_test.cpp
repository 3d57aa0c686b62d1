/* The PhysicsConstraints module over the active physics environment and the vehicle wrapper
 * scripts get from it. */
#include "DV_ActiveScene.h"
#include "DV_ConstraintWrapper.h"
#include "DV_PhysicsConstraints.h"
#include "DummyPhysicsEnvironment.h"
#include "PHY_IVehicle.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace
{

/* Keeps what the wrapper hands over. */
struct RecordingVehicle : PHY_IVehicle {
  // Wheels are accepted and dropped; the wheel count below is a constant and does not depend on
  // this call.
  void addWheel(PHY_IMotionState *, const float[3], const float[3], const float[3], float, float,
                bool) override
  {
  }
  int getNumWheels() const override { return 2; }
  void getWheelPosition(int, float &x, float &y, float &z) const override { x = y = z = 0; }
  void getWheelOrientationQuaternion(int, float &x, float &y, float &z, float &w) const override
  {
    x = y = z = 0;
    w = 1;
  }
  float getWheelRotation(int) const override { return 0; }
  // The id matches the one VehicleWorld answers to. Seven and eleven differ, so a script reading
  // both getters would show it if the wrapper had swapped them.
  int getConstraintId() const override { return 7; }
  int getConstraintType() const override { return 11; }
  void setSteeringValue(float, int) override {}
  // Keeps only the last call, exactly as it arrived, so a test can compare it with what the script
  // passed.
  void applyEngineForce(float force, int wheel) override
  {
    engine_force = force;
    engine_wheel = wheel;
  }
  void applyBraking(float, int) override {}
  void setTyreFriction(float, int) override {}
  void setSuspensionStiffness(float, int) override {}
  void setSuspensionDamping(float, int) override {}
  void setSuspensionCompression(float, int) override {}
  void setRollInfluence(float, int) override {}
  void setCoordinateSystem(int, int, int) override {}

  float engine_force = 0;
  // No test passes wheel -1, so a 0 read here afterwards proves that a call arrived.
  int engine_wheel = -1;
};

// A world with one vehicle, held by value, so the vehicle lives exactly as long as the world. The
// calls not overridden here fall through to DummyPhysicsEnvironment.
struct VehicleWorld : DummyPhysicsEnvironment {
  // Setting removed makes the lookup fail while the vehicle object itself stays alive. Any other
  // id, such as 8, gives null, which scripts see as None.
  PHY_IVehicle *getVehicleConstraint(int id) override
  {
    return id == 7 && !removed ? &vehicle : nullptr;
  }
  void setCcdMode(int mode) override { ccd_mode = mode; }
  // Counts the calls that get through, so a test can tell a refused request from one that was
  // made.
  int createConstraint(PHY_IPhysicsController *, PHY_IPhysicsController *, PHY_ConstraintType,
                       float, float, float, float, float, float, float, float, float, float,
                       float, float, int) override
  {
    constraints_made++;
    return 1;
  }
  // 2.5 has an exact float value, so it prints as "2.5" in Python, and it differs from the 0.0
  // reported without a world.
  float getAppliedImpulse(int) override { return 2.5f; }

  RecordingVehicle vehicle;
  bool removed = false;
  int ccd_mode = -1;
  int constraints_made = 0;
};

// Makes the module anew for each test and takes it away afterwards, so no test sees the module
// state of another.
struct PhysicsConstraints : testing::Test {
  // A fatal failure here makes gtest skip the test body, so no script runs without the module.
  void SetUp() override { ASSERT_NE(DV_InitPhysicsConstraints(), nullptr); }
  void TearDown() override
  {
    // The world is a member and is destroyed only after TearDown, so the active pointer is cleared
    // while it is still valid.
    DV_SetActivePhysicsEnvironment(nullptr);
    // With the entry gone from the module table, a later import cannot find this test's module.
    // The table is a borrowed reference and is not released.
    PyDict_DelItemString(PyImport_GetModuleDict(), "PhysicsConstraints");
  }
  static std::string run(const std::string &code)
  {
    // A snippet leaves its answer in result, which comes back as text; an exception comes back as
    // "error: Type: message".
    return script_eval("import PhysicsConstraints as pc\n" + code);
  }
  VehicleWorld world;
};

TEST_F(PhysicsConstraints, FunctionsGoToTheActiveEnvironment)
{
  const struct {
    const char *code, *without, *with;
  } rows[] = {
      {"result = pc.getAppliedImpulse(3)", "0.0", "2.5"},
      {"result = pc.setCcdMode(1.9)", "None", "None"},
      {"result = pc.createConstraint(1, 2, 3, 4, 5)", "None", "None"},
      /* a number no object of the scene reports is never taken for a body */
      {"result = pc.createConstraint(0x7f0012345678, 0, 1)", "None", "None"},
      {"result = pc.getVehicleConstraint(8)", "None", "None"},
      {"result = type(pc.getVehicleConstraint(7)).__name__", "NoneType", "DV_VehicleWrapper"},
      {"result = pc.setGravity(0, 0)",
       "error: TypeError: function takes exactly 3 arguments (2 given)",
       "error: TypeError: function takes exactly 3 arguments (2 given)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    // Each row runs first with no world and then with one, so the same call is compared in both
    // states. The argument count error is the same in both.
    DV_SetActivePhysicsEnvironment(nullptr);
    EXPECT_EQ(run(row.code), row.without);
    DV_SetActivePhysicsEnvironment(&world);
    EXPECT_EQ(run(row.code), row.with);
  }
  // The script passed 1.9 and the world got 1: the fraction is cut off, not rounded.
  EXPECT_EQ(world.ccd_mode, 1);
  // Both createConstraint rows ran with the world active, yet neither reached it, since the
  // numbers given name no body.
  EXPECT_EQ(world.constraints_made, 0);
}

TEST_F(PhysicsConstraints, TheVehicleWrapperPushesAgainstTheForceGiven)
{
  DV_SetActivePhysicsEnvironment(&world);
  // The orientation has three elements in the script although the vehicle fills in four numbers.
  EXPECT_EQ(run("car = pc.getVehicleConstraint(7)\n"
                "car.applyEngineForce(100, 0)\n"
                "result = (car.getNumWheels(), car.getConstraintId(), car.getConstraintType(),\n"
                "          len(car.getWheelOrientationQuaternion(0)))"),
            "(2, 7, 11, 3)");
  // The script gave 100 and the vehicle got -100: the wrapper turns the sign around.
  EXPECT_EQ(world.vehicle.engine_force, -100.0f);
  EXPECT_EQ(world.vehicle.engine_wheel, 0);
}

TEST_F(PhysicsConstraints, AGoneVehicleIsNotReached)
{
  const std::string freed =
      "error: SystemError: DV_VehicleWrapper.AddWheel() - Quorvix Game Engine data has been "
      "freed, cannot use this python variable";
  const struct {
    const char *name;
    bool removed;
    bool game_ended;
  } rows[] = {
      {"removed from its world", true, false},
      {"its game ended", false, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    DV_SetActivePhysicsEnvironment(&world);
    // The row before may have left the vehicle removed, and then no wrapper could be made for this
    // one.
    world.removed = false;
    // The wrapper is held from C++ so that it outlives the change made next. The builtins serve as
    // globals because the expression needs nothing but __import__.
    PyObject *car = PyRun_String("__import__('PhysicsConstraints').getVehicleConstraint(7)",
                                 Py_eval_input, PyEval_GetBuiltins(), nullptr);
    ASSERT_NE(car, nullptr);
    world.removed = row.removed;
    if (row.game_ended) {
      // The world and its vehicle still exist in this row; having no active environment is enough
      // for the wrapper to refuse.
      DV_SetActivePhysicsEnvironment(nullptr);
    }
    // The arguments are well formed, so the error can only come from the vehicle being gone.
    EXPECT_EQ(script_eval("result = car.addWheel(None, (0, 0, 0), (0, 0, -1), (1, 0, 0), 1, 1, 0)",
                          car, "car"),
              freed);
    Py_DECREF(car);
  }
}


/* A world ends under a script's wrappers when its scene is removed (a merged scene is removed
 * right after the merge), and a later world may be made at its address. */
TEST_F(PhysicsConstraints, WrappersOfAnEndedWorldStayFreed)
{
  const struct {
    const char *name, *code, *said;
  } rows[] = {
      {"vehicle", "result = held.applyEngineForce(1, 0)",
       "error: SystemError: DV_VehicleWrapper.ApplyEngineForce() - Quorvix Game Engine data has "
       "been freed, cannot use this python variable"},
      {"constraint", "result = held.setParam(0, 1, 1)",
       "error: SystemError: DV_ConstraintWrapper.SetParam() - Quorvix Game Engine data has been "
       "freed, cannot use this python variable"},
  };
  // Aligned storage for placement new makes the reuse of the address certain, which the heap would
  // not promise.
  alignas(VehicleWorld) unsigned char storage[sizeof(VehicleWorld)];
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (bool same_address : {false, true}) {
      SCOPED_TRACE(same_address ? "a new world at its address" : "another world active");
      /* On the heap when nothing comes after it, so that a read of it is caught. */
      VehicleWorld *ended = same_address ? ::new (storage) VehicleWorld : new VehicleWorld;
      DV_SetActivePhysicsEnvironment(ended);
      PyObject *held = std::string(row.name) == "vehicle" ?
                           PyRun_String("__import__('PhysicsConstraints').getVehicleConstraint(7)",
                                        Py_eval_input, PyEval_GetBuiltins(), nullptr) :
                           (new DV_ConstraintWrapper(ended, 7))->ProxyWithOwnership(true);
      ASSERT_NE(held, nullptr);
      if (same_address) {
        // An object made by placement new is ended by calling its destructor; delete would try to
        // free stack memory.
        ended->~VehicleWorld();
      }
      else {
        delete ended;
      }
      // In the reuse case the new world has the old address and again a vehicle with id 7, so
      // comparing addresses or looking up the id would not show that the wrapper's own world has
      // ended.
      VehicleWorld *next = same_address ? ::new (storage) VehicleWorld : &world;
      DV_SetActivePhysicsEnvironment(next);
      EXPECT_EQ(script_eval(row.code, held, "held"), row.said);
      Py_DECREF(held);
      // The pointer is cleared before the next world is destroyed, and the storage is then free
      // for the following row.
      DV_SetActivePhysicsEnvironment(nullptr);
      if (same_address) {
        next->~VehicleWorld();
      }
    }
  }
}

}  // namespace
