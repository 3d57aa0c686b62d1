/* The motion brick on real bodies: zero vectors, the damped velocity ramp, the servo law with
 * its force limits, owners without mass, and the servo settings scripts change. */
#include "brick_physics_world.h"

#include "DV_ObjectActuator.h"
#include "script_eval.h"

#include <cmath>

namespace
{

using MotionActuator = BrickPhysicsWorld;

// Passed by reference as the default for the three optional vectors of the helper below, and
// directly for the two vector arguments the helper never varies.
const MT_Vector3 zero(0.0, 0.0, 0.0);

// Builds a motion actuator with no reference object and hands it to its owner. The returned
// pointer is borrowed: the owner's list keeps the actuator alive, so a test must neither release
// it nor use it after the owner is destroyed.
DV_ObjectActuator *motion(DV_GameObject *owner, const MT_Vector3 &linV, short damping,
                          DV_LocalFlags flags = {}, const MT_Vector3 &torque = zero,
                          const MT_Vector3 &dloc = zero, const MT_Vector3 &drot = zero)
{
  DV_ObjectActuator *actuator =
      new DV_ObjectActuator(owner, nullptr, zero, torque, dloc, drot, linV, zero, damping, flags);
  owner->AppendActuator(actuator);
  // Drops the creation reference, which leaves the owner as the holder.
  actuator->ReleaseReference();
  return actuator;
}

// Drives one update without the logic manager: a positive event is posted and the actuator stepped
// at once. The result tells whether the actuator wants to stay active.
bool positive_step(SCA_IActuator *actuator)
{
  actuator->PostEvent(true);
  return actuator->Step();
}

TEST_F(MotionActuator, AllZeroVectorsDoNothingAndStayActive)
{
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 0), true);
  DV_ObjectActuator *actuator = motion(cube, zero, 0);
  // Several steps in a row show that an actuator with nothing to apply still answers true each
  // time. No physics step runs in between, so the exact comparisons with 0.0 below are sound.
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(positive_step(actuator));
  }
  EXPECT_EQ(cube->GetLinearVelocity(false).length2(), 0.0);
  EXPECT_EQ(cube->GetWorldLocation().length2(), 0.0);
}

// Damping 10 spreads the target velocity over ten updates: 2.0 / 10 adds 0.2 per update, giving
// 0.2 after one, 1.0 after five and 2.0 after ten, where it stays. A body already at 5.0 is past
// the target and is set to 2.0 by the first update.
TEST_F(MotionActuator, DampedVelocityRampsFromRestAndJumpsWhenAlreadyFaster)
{
  const MT_Vector3 linV(0.0, 2.0, 0.0);
  struct Row {
    const char *name;
    double start_y;
    // Update numbers count from the start of the row and must ascend, since the loop below can
    // only step forward.
    std::vector<std::pair<int, double>> after; /* update number, expected y velocity */
  } rows[] = {
      {"from rest", 0.0, {{1, 0.2}, {5, 1.0}, {10, 2.0}, {12, 2.0}}},
      {"already faster", 5.0, {{1, 2.0}, {2, 2.0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *cube = Box(row.name, MT_Point3(0, 0, 0), true);
    cube->SetLinearVelocity(MT_Vector3(0.0, row.start_y, 0.0), false);
    DV_ObjectActuator *actuator = motion(cube, linV, 10);
    int done = 0;
    for (const auto &[update, y] : row.after) {
      // Only the missing updates run: from rest that is 1, then 4, 5 and 2 more. Physics is not
      // stepped, so the velocity read is purely the actuator's work.
      while (done < update) {
        positive_step(actuator);
        done++;
      }
      SCOPED_TRACE(update);
      EXPECT_NEAR(cube->GetLinearVelocity(false).y(), y, 1e-5);
    }
  }
}

// A single step from rest gives an error of 4 on x. Only the first coefficient is set, so the
// accumulated error is recorded but adds nothing to the force.
TEST_F(MotionActuator, ServoForceFollowsTheErrorAndItsLimits)
{
  struct Row {
    const char *name;
    double mass;
    bool limit_x;
    double expected_force_x, expected_integral_x;
  } rows[] = {
      /* pid.x 3: 3 x (4 - 0) x mass 2 */
      {"proportional only", 2.0, false, 24.0, 4.0},
      /* clipped at dLoc.x 5: the integral does not grow */
      {"clipped above", 2.0, true, 5.0, 0.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *cube = Box(row.name, MT_Point3(0, 0, 0), true, true, row.mass);
    DV_LocalFlags flags;
    flags.servoControl = true;
    // Under servo control this flag switches the x limit on. Both rows pass the same limits of -5
    // and 5, yet the first row reaches 24 because the flag is off.
    flags.useLocalTorque = row.limit_x;
    /* torque carries the coefficients; dLoc and dRot the upper and lower limits */
    DV_ObjectActuator *actuator = motion(cube, MT_Vector3(4, 0, 0), 0, flags,
                                         MT_Vector3(3, 0, 0), MT_Vector3(5, 5, 5),
                                         MT_Vector3(-5, -5, -5));
    EXPECT_TRUE(positive_step(actuator));
    EXPECT_NEAR(actuator->Force().x(), row.expected_force_x, 1e-9);
    EXPECT_NEAR(actuator->ErrorAccumulator().x(), row.expected_integral_x, 1e-9);
  }
}

// A servo scales its force by mass, so with mass 0 there is nothing to apply. The step answers
// false and the actuator goes inactive, unlike the zero-vector case, which stays active.
TEST_F(MotionActuator, ServoOnAnOwnerWithoutMassAppliesNothing)
{
  DV_GameObject *wall = Box("Wall", MT_Point3(0, 0, 0), false, false, 0.0);
  DV_LocalFlags flags;
  flags.servoControl = true;
  DV_ObjectActuator *actuator =
      motion(wall, MT_Vector3(4, 0, 0), 0, flags, MT_Vector3(3, 0, 0));
  EXPECT_FALSE(positive_step(actuator));
  EXPECT_EQ(actuator->Force().length2(), 0.0);
}

TEST_F(MotionActuator, NegativeEventClearsTheServoErrorAndStops)
{
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 0), true);
  DV_LocalFlags flags;
  flags.servoControl = true;
  DV_ObjectActuator *actuator =
      motion(cube, MT_Vector3(4, 0, 0), 0, flags, MT_Vector3(1, 1, 0));
  positive_step(actuator);
  // Proves the error has grown first; otherwise the zero checked at the end could pass without the
  // negative event clearing anything.
  ASSERT_NE(actuator->ErrorAccumulator().x(), 0.0);
  actuator->PostEvent(false);
  EXPECT_FALSE(actuator->Step());
  EXPECT_EQ(actuator->ErrorAccumulator().length2(), 0.0);
}

// The rows share one actuator and run in order, so the limit and coefficients that scripts set are
// still in force for the step at the end.
TEST_F(MotionActuator, ScriptLimitsPidAndReference)
{
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 0), true);
  DV_LocalFlags flags;
  flags.servoControl = true;
  DV_ObjectActuator *actuator = motion(cube, MT_Vector3(4, 0, 0), 0, flags, MT_Vector3(3, 0, 0));
  PyObject *proxy = actuator->SharedProxy();
  // A limit is written as lower bound, upper bound and switch, and a list of two is refused with a
  // ValueError. In the coefficient row only the middle value is cut, from 50 to 3.0, while 150 and
  // -90 pass.
  struct Row {
    const char *name;
    const char *code;
    const char *result;
  } rows[] = {
      {"limit read", "a.forceLimitX = [-2, 5, True]\nresult = a.forceLimitX", "[-2.0, 5.0, True]"},
      {"limit of two", "a.forceLimitY = [1, 2]",
       "error: ValueError: expected a sequence of 2 floats and a bool"},
      {"pid clamped per coefficient", "a.pid = (150, 50, -90)\nresult = tuple(a.pid)",
       "(150.0, 3.0, -90.0)"},
      {"no reference", "result = a.reference", "None"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.result);
  }
  Py_DECREF(proxy);
  /* The limit switched on by the script clips the servo's force. */
  EXPECT_TRUE(positive_step(actuator));
  // The error is 4 and the first coefficient is now 150, but the upper limit of 5 from the first
  // row caps the force.
  EXPECT_NEAR(actuator->Force().x(), 5.0, 1e-9);
}

/* The reference is registered with its object, so it does not dangle once that object goes. */
TEST_F(MotionActuator, ReferenceLeavesWithItsObject)
{
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 0), true);
  DV_GameObject *frame = Empty("Frame");
  DV_ObjectActuator *actuator = motion(cube, zero, 0);
  actuator->SetReference(frame);
  PyObject *proxy = actuator->SharedProxy();
  // Shows the reference was really set, so the null and None below can only come from removing the
  // object.
  EXPECT_EQ(script_eval("result = a.reference.name", proxy, "a"), "Frame");
  scene->RemoveObject(frame);
  EXPECT_EQ(actuator->Reference(), nullptr);
  EXPECT_EQ(script_eval("result = a.reference", proxy, "a"), "None");
  Py_DECREF(proxy);
}

TEST_F(MotionActuator, VelocityVectorsStayLinkedToTheActuator)
{
  DV_GameObject *cube = Box("Cube", MT_Point3(0, 0, 0), true);
  DV_ObjectActuator *actuator = motion(cube, zero, 0);
  PyObject *proxy = actuator->SharedProxy();
  // Each row starts from the vectors the previous one left: linV grows from (2, 0, 0) to (2, 3, 0)
  // and keeps that value while angV is edited. Reordering rows would break the expected values.
  struct Row {
    const char *name;
    const char *code;
    MT_Vector3 linV, angV;
    // The zero flags have to follow each write, even one through a single component: false as soon
    // as one component is nonzero, true again once the last returns to 0.
    bool zero_linV, zero_angV;
  } rows[] = {
      {"x of linV", "v = a.linV\nv.x = 2", MT_Vector3(2, 0, 0), zero, false, true},
      {"one component keeps the others", "a.linV[1] = 3", MT_Vector3(2, 3, 0), zero, false, true},
      {"whole vector through the link", "v = a.angV\nv[:] = (0, 0, 4)", MT_Vector3(2, 3, 0),
       MT_Vector3(0, 0, 4), false, false},
      {"assignment of a sequence", "a.angV = [1, 0, 0]", MT_Vector3(2, 3, 0),
       MT_Vector3(1, 0, 0), false, false},
      {"back to zero through the link", "v = a.linV\nv.x = 0\nv.y = 0", zero,
       MT_Vector3(1, 0, 0), true, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // These scripts assign no result, so an empty string means they ran without an error.
    EXPECT_EQ(script_eval(row.code, proxy, "a"), "");
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(actuator->LinV()[i], row.linV[i]) << "linV " << i;
      EXPECT_EQ(actuator->AngV()[i], row.angV[i]) << "angV " << i;
    }
    EXPECT_EQ(actuator->Flags().zeroLinV, row.zero_linV);
    EXPECT_EQ(actuator->Flags().zeroAngV, row.zero_angV);
  }
  /* A vector taken earlier reads what the actuator holds now. */
  PyObject *held = PyObject_GetAttrString(proxy, "angV");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(script_eval("a.angV = (0, 5, 0)", proxy, "a"), "");
  EXPECT_EQ(script_eval("result = tuple(v)", held, "v"), "(0.0, 5.0, 0.0)");
  /* The velocity written through the link is the one the next update sets. */
  EXPECT_EQ(script_eval("a.linV.z = 1.5", proxy, "a"), "");
  // The last row left linV at zero and the script set z to 1.5; the step applies it only if the
  // zero flag was lifted as well.
  EXPECT_TRUE(positive_step(actuator));
  EXPECT_NEAR(cube->GetLinearVelocity(false).z(), 1.5, 1e-6);
  Py_DECREF(proxy);
  // The held vector outlives the cube and its actuator as a Python object. Reading it must then
  // raise an error rather than reach into the destroyed actuator.
  scene->DestroyObjectNow(cube);
  EXPECT_EQ(script_eval("result = v.y", held, "v"),
            "error: SystemError: vector user has become invalid");
  Py_DECREF(held);
}

} // namespace
