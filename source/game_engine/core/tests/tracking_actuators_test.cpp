/* Track-to, constraint and camera actuators turning and placing their owners. */
#include "brick_physics_world.h"

#include "DV_ActiveScene.h"
#include "DV_CameraActuator.h"
#include "DV_ConstraintActuator.h"
#include "DV_TrackToActuator.h"
#include "script_eval.h"

#include <cmath>

namespace
{

using TrackingActuators = BrickPhysicsWorld;

// Hands the actuator over to its owner: the owner's list keeps it alive, the reference from new is
// dropped, and the returned pointer is borrowed. T keeps the concrete type, so tests can call its
// own methods.
template <class T> T *owned(DV_GameObject *owner, T *actuator)
{
  owner->AppendActuator(actuator);
  actuator->ReleaseReference();
  return actuator;
}

// Posts a new positive event before each step, so a repeated call is a brick that is triggered
// again every frame, not one that runs on from a single event.
bool positive_step(SCA_IActuator *actuator)
{
  actuator->PostEvent(true);
  return actuator->Step(0.0, true);
}

// Column k of a rotation matrix is where local axis k points in the parent's or world's axes. The
// tests compare directions through it.
MT_Vector3 column(const MT_Mat3 &m, int k)
{
  return MT_Vector3(m[0][k], m[1][k], m[2][k]);
}

// Column 0 is (cos, sin, 0), so the angle is the heading of the local +X axis.
MT_Mat3 about_z(double radians)
{
  return MT_Mat3(std::cos(radians), -std::sin(radians), 0, std::sin(radians), std::cos(radians),
                 0, 0, 0, 1);
}

const MT_Vector3 zero(0, 0, 0);

void expect_near(const MT_Vector3 &a, const MT_Vector3 &b, double tolerance)
{
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
  }
}

TEST_F(TrackingActuators, TrackToTimeZeroPointsTheAxisAtTheTarget)
{
  // The axis code is what the actuator gets; column and sign say the same for the check. Codes 0
  // to 2 are +X, +Y and +Z, 3 and 4 are -X and -Y. For "+Y in 2D" the target (3, 3, 5) loses its
  // z, and (3, 3, 0) has the unit direction (0.707, 0.707, 0).
  struct Row {
    const char *name;
    int axis;
    bool allow_3d;
    MT_Point3 target;
    int column;
    double sign;
    MT_Vector3 expected;
  } rows[] = {
      {"+Y in 2D", 1, false, MT_Point3(3, 3, 5), 1, 1, MT_Vector3(M_SQRT1_2, M_SQRT1_2, 0)},
      {"+X in 3D", 0, true, MT_Point3(0, 3, 4), 0, 1, MT_Vector3(0, 0.6, 0.8)},
      {"-X in 2D", 3, false, MT_Point3(0, -2, 0), 0, -1, MT_Vector3(0, -1, 0)},
      {"-Y in 2D", 4, false, MT_Point3(2, 0, 0), 1, -1, MT_Vector3(1, 0, 0)},
      {"+Z in 3D", 2, true, MT_Point3(0, 0, -7), 2, 1, MT_Vector3(0, 0, -1)},
      /* straight above in 2D: the horizontal part is nothing, so +X */
      {"above in 2D", 1, false, MT_Point3(0, 0, 9), 1, 1, MT_Vector3(1, 0, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Empty("Owner");
    DV_GameObject *target = Empty("Target", row.target);
    // Time 0 makes the whole turn in one step, so a single positive step is enough for the check.
    auto *track = owned(owner, new DV_TrackToActuator(owner, target, 0, row.allow_3d, row.axis, 2));
    EXPECT_TRUE(positive_step(track));
    // The actuator turns the owner, but the world matrix read below is current only after this
    // update.
    owner->UpdateWorldNow(0.0);
    // The sign flips the column for the negative axes: with -X on a target at (0, -2, 0), column 0
    // is (0, 1, 0) and its negative points at the target.
    expect_near(row.sign * column(owner->GetWorldRotationMatrix(), row.column), row.expected,
                1e-6);
  }
}

TEST_F(TrackingActuators, TrackToTimeOneHalvesTheAnglesTheShortWay)
{
  struct Row {
    const char *name;
    double start, target_angle;
    // Each step halves what is left of the angle. From 0 to -90 degrees the headings are -45 and
    // -67.5. From 170 to -170 the short way is 20 degrees, so they are 180 and then 185, which is
    // -175.
    std::vector<double> headings; /* of the owner's +X after each update */
  } rows[] = {
      {"a quarter turn", 0.0, -M_PI / 2, {-M_PI / 4, -3 * M_PI / 8}},
      /* from 170 to -170 degrees through 180, not through 0 */
      {"across -pi/pi", 170.0 * M_PI / 180, -170.0 * M_PI / 180, {M_PI, -175.0 * M_PI / 180}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Empty("Owner");
    owner->SetLocalRotationMatrix(about_z(row.start));
    owner->UpdateWorldNow(0.0);
    // The target lies on the unit circle around the owner, so its angle is the heading to reach.
    DV_GameObject *target =
        Empty("Target", MT_Point3(std::cos(row.target_angle), std::sin(row.target_angle), 0));
    auto *track = owned(owner, new DV_TrackToActuator(owner, target, 1, false, 0, 2));
    for (double heading : row.headings) {
      positive_step(track);
      // The next step starts from the orientation this one left, so the world matrix is brought up
      // to date inside the loop.
      owner->UpdateWorldNow(0.0);
      expect_near(column(owner->GetWorldRotationMatrix(), 0),
                  MT_Vector3(std::cos(heading), std::sin(heading), 0), 1e-5);
    }
  }
}

TEST_F(TrackingActuators, TrackToStopsOnceItsTargetIsForgotten)
{
  DV_GameObject *owner = Empty("Owner");
  DV_GameObject *target = Empty("Target", MT_Point3(1, 0, 0));
  auto *track = owned(owner, new DV_TrackToActuator(owner, target, 0, false, 1, 2));
  EXPECT_TRUE(positive_step(track));
  // The true answer says that the object was indeed the target. From then on the actuator has
  // nothing to point at, and even a positive event ends at once.
  EXPECT_TRUE(track->ForgetObject(target));
  EXPECT_FALSE(positive_step(track));
}

TEST_F(TrackingActuators, LocationLimitClampsAndDampsHalfway)
{
  struct Row {
    const char *name;
    int damp;
    double start;
    // The x after each step, with limits 0 and 5. Damping 1 goes half the way to the limit: 7
    // becomes (7 + 5) / 2 = 6, then 5.5, then 5.25, so it nears the limit without a jump.
    std::vector<double> after;
  } rows[] = {
      {"above", 0, 7, {5}},
      {"below", 0, -1, {0}},
      {"inside", 0, 3, {3}},
      {"damped", 1, 7, {6, 5.5, 5.25}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Empty("Owner", MT_Point3(row.start, 2, 0));
    auto *limit = owned(owner, new DV_ConstraintActuator(owner, row.damp, 0, 0.0f, 5.0f,
                                                         MT_Vector3(0, 0, 0),
                                                         DV_ConstraintActuator::LOCX, 0, 0, ""));
    for (double x : row.after) {
      EXPECT_TRUE(positive_step(limit));
      EXPECT_NEAR(owner->GetLocalLocation().x(), x, 1e-6);
      // Compared exactly, because a limit on x must not touch the other coordinates.
      EXPECT_EQ(owner->GetLocalLocation().y(), 2.0);
    }
  }
}

TEST_F(TrackingActuators, ConstraintActiveTimeAndOrientation)
{
  DV_GameObject *owner = Empty("Owner");
  auto *limit = owned(owner, new DV_ConstraintActuator(owner, 0, 0, 0.0f, 5.0f, MT_Vector3(0, 0, 0),
                                                       DV_ConstraintActuator::LOCX, 3, 0, ""));
  // An active time of 3 answers true twice and false in the third step. The fourth is true again,
  // so the count starts over once it has run out.
  EXPECT_TRUE(positive_step(limit));
  EXPECT_TRUE(positive_step(limit));
  EXPECT_FALSE(positive_step(limit));
  EXPECT_TRUE(positive_step(limit));

  /* Both angles 0: the local X axis turns onto the reference direction. */
  auto *orient = owned(owner, new DV_ConstraintActuator(owner, 0, 0, 0.0f, 0.0f,
                                                        MT_Vector3(0, 2, 0),
                                                        DV_ConstraintActuator::ORIX, 0, 0, ""));
  EXPECT_TRUE(positive_step(orient));
  owner->UpdateWorldNow(0.0);
  // The reference (0, 2, 0) has length 2, but the axis comes out as (0, 1, 0): just its direction
  // matters.
  expect_near(column(owner->GetWorldRotationMatrix(), 0), MT_Vector3(0, 1, 0), 1e-6);
}

TEST_F(TrackingActuators, ConstraintDirectionRefusesANullVector)
{
  // Capturing starts before the actuator is made, because its constructor prints the message.
  testing::internal::CaptureStdout();
  DV_GameObject *owner = Empty("Owner");
  auto *orient = owned(owner, new DV_ConstraintActuator(owner, 0, 0, 0.0f, 0.0f,
                                                        MT_Vector3(0, 0, 0),
                                                        DV_ConstraintActuator::ORIY, 0, 0, ""));
  // Searched for rather than compared whole, since other text may stand before the message.
  EXPECT_NE(testing::internal::GetCapturedStdout().find(":  There is no valid reference direction!"),
            std::string::npos);
  // Without a usable direction the mode asked for, ORIY, is dropped.
  EXPECT_EQ(orient->Mode(), DV_ConstraintActuator::NONE);
  PyObject *proxy = orient->SharedProxy();
  // The rows share one actuator and depend on their order: the second reads what the refused
  // assignment of the first left behind, the third replaces it. A vector of length 1e-11 counts as
  // null, and (0, 0, 3) reads back with its length.
  struct Row {
    const char *name;
    const char *code;
    const char *result;
  } rows[] = {
      {"too short", "a.direction = (0, 1e-11, 0)",
       "error: ValueError: actuator.direction = vec: DV_ConstraintActuator, invalid direction"},
      {"kept after the refusal", "result = tuple(round(v, 3) for v in a.direction)",
       "(0.0, 0.0, 0.0)"},
      {"accepted", "a.direction = (0, 0, 3)\nresult = tuple(a.direction)", "(0.0, 0.0, 3.0)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.result);
  }
  Py_DECREF(proxy);
}

TEST_F(TrackingActuators, CameraLooksAtTheTargetAndKeepsItsDistanceBand)
{
  struct Row {
    const char *name;
    MT_Point3 camera;
    // Given as distances but compared squared: a camera 4 away has 16, between 4 and 25, and stays
    // where it is.
    float minimum, maximum;
    MT_Point3 expected;
  } rows[] = {
      {"within the band", MT_Point3(0, -4, 0), 2, 5, MT_Point3(0, -4, 0)},
      /* d = 100, max 25: 0.15 x 75 / 100 of the way */
      {"too far", MT_Point3(0, -10, 0), 2, 5, MT_Point3(0, -10 + 0.1125 * 10, 0)},
      /* d = 1, min 4: 0.15 x 3 / 4 of the way back */
      {"too near", MT_Point3(0, -1, 0), 2, 5, MT_Point3(0, -1 - 0.1125, 0)},
  };
  // One step covers part of the way. Too far: 0.15 x 75 / 100 = 0.1125 of the 10 units, so y goes
  // from -10 to -8.875. Too near: 0.1125 of 1 unit, so y goes from -1 to -1.1125, away from the
  // target.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *camera = Empty("Camera", row.camera);
    DV_GameObject *target = Empty("Target");
    auto *follow =
        owned(camera, new DV_CameraActuator(camera, target, 0.0f, row.minimum, row.maximum, false));
    EXPECT_TRUE(positive_step(follow));
    camera->UpdateWorldNow(0.0);
    expect_near(camera->GetWorldLocation(), row.expected, 1e-5);
    /* It looks along its -Z at the target. */
    const MT_Vector3 look = -column(camera->GetWorldRotationMatrix(), 2);
    // The direction is taken from the camera's new place, as the step both moves and turns it.
    expect_near(look, (target->GetWorldLocation() - camera->GetWorldLocation()).normalized(),
                1e-5);
  }
}

TEST_F(TrackingActuators, CameraAtItsTargetGetsTheFallbackRows)
{
  DV_GameObject *camera = Empty("Camera");
  DV_GameObject *target = Empty("Target");
  // The minimum is 0, so the distance 0 is inside the band and the camera is not pushed away.
  // There is no direction to look along either, yet the step must still give a definite rotation.
  auto *follow = owned(camera, new DV_CameraActuator(camera, target, 0.0f, 0.0f, 5.0f, false));
  EXPECT_TRUE(positive_step(follow));
  camera->UpdateWorldNow(0.0);
  const MT_Mat3 r = camera->GetWorldRotationMatrix();
  /* The owner's axes are the look matrix's rows. */
  expect_near(column(r, 2), MT_Vector3(1, 0, 0), 1e-6);
  EXPECT_TRUE(follow->ForgetObject(target));
  EXPECT_FALSE(positive_step(follow));
}

TEST_F(TrackingActuators, DistanceModeKeepsTheMinimumFromTheSurface)
{
  // The active scene is global state. It is set back to null at the end of the test, so that it
  // does not point to a scene the fixture has torn down.
  DV_SetActiveScene(scene);
  Box("Ground", MT_Point3(0, 0, 0), false, false, 0.0, 2.0f);
  PhysicsStep();
  // Ground reaches to z 2 and to x 2. From (0, 0, 5) the surface is 3 away; the distance option
  // puts the owner at the minimum of 1 above it, z 3, while without the option the hit just keeps
  // the actuator active at z 5. From x 9 nothing is hit, and the permanent option alone decides
  // whether it goes on.
  struct Row {
    const char *name;
    int option;
    MT_Point3 start;
    bool active;
    double z;
  } rows[] = {
      {"distance option", DV_ConstraintActuator::DISTANCE, MT_Point3(0, 0, 5), true, 3.0},
      {"detector only", 0, MT_Point3(0, 0, 5), true, 5.0},
      {"no hit stops", DV_ConstraintActuator::DISTANCE, MT_Point3(9, 0, 5), false, 5.0},
      {"no hit, permanent",
       DV_ConstraintActuator::DISTANCE | DV_ConstraintActuator::PERMANENT, MT_Point3(9, 0, 5),
       true, 5.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Empty(row.name, row.start);
    auto *keep = owned(owner, new DV_ConstraintActuator(owner, 0, 0, 1.0f, 10.0f,
                                                        MT_Vector3(0, 0, 0), 12, 0, row.option,
                                                        ""));
    EXPECT_EQ(positive_step(keep), row.active);
    owner->UpdateWorldNow(0.0);
    EXPECT_NEAR(owner->GetWorldLocation().z(), row.z, 1e-4);
  }
  /* A falling body keeps its height and loses its speed along the ray. */
  DV_GameObject *body = Box("Body", MT_Point3(0, 0, 5), true, true, 1.0, 0.25f);
  // The speed has a part along the ray and one across it, so the check can tell removing the
  // first, -3, from stopping the body, which would lose the 1 as well.
  body->SetLinearVelocity(MT_Vector3(1, 0, -3), false);
  auto *keep = owned(body, new DV_ConstraintActuator(body, 0, 0, 1.0f, 10.0f, MT_Vector3(0, 0, 0),
                                                     12, 0, DV_ConstraintActuator::DISTANCE, ""));
  EXPECT_TRUE(positive_step(keep));
  body->UpdateWorldNow(0.0);
  // z 3 is 1 above Ground. The ray starts inside the body's own box, so the body must not count as
  // the hit.
  EXPECT_NEAR(body->GetWorldLocation().z(), 3.0, 1e-4);
  expect_near(body->GetLinearVelocity(false), MT_Vector3(1, 0, 0), 1e-5);
  DV_SetActiveScene(nullptr);
}

/* Ground's top at z 2, the field 2 deep, a body radius of 1: from z 3.5 the surface is 0.5
 * inside the field, so k = (1 - 0.5 / 2) x 10 + 2 x damping against a fall at speed 2. */
TEST_F(TrackingActuators, ForceFieldPushesLikeADampedSpring)
{
  DV_SetActiveScene(scene);
  Box("Ground", MT_Point3(0, 0, 0), false, false, 0.0, 2.0f);
  PhysicsStep();
  // The code for -X lies three after the one for +X. The wall row relies on it: its ray runs from
  // x 3.5 to Ground's side at x 2, the same distances as in the z rows.
  const int FHNX = DV_ConstraintActuator::FHPX + 3;
  struct Row {
    const char *name;
    int mode, option;
    MT_Point3 start;
    double tilt_x_degrees;
    MT_Vector3 direction; /* x damping, y rotational damping */
    // Set before the step, and for dynamic owners alone.
    MT_Vector3 velocity, angular;
    bool dynamic, active;
    // With damping 0.5, k = 7.5 + 2 x 0.5 = 8.5, and the velocity goes from -2 to 6.5 while the 1
    // across is kept. Without damping it is -2 + 7.5 = 5.5. From z 6 the surface is 6 - 2 - 1 = 3
    // away, beyond the depth of 2, so nothing changes. The spin about x is 1 x (1 - 0.2) - 5 =
    // -4.2; with rotational damping 0 the 0.5 is used instead, 0.5 - 5 = -4.5.
    MT_Vector3 expected_velocity, expected_angular;
  } rows[] = {
      {"spring and damping", DV_ConstraintActuator::FHNZ, 0, MT_Point3(0, 0, 3.5), 0,
       MT_Vector3(0.5, 0, 0), MT_Vector3(1, 0, -2), zero, true, true, MT_Vector3(1, 0, 6.5),
       zero},
      {"no damping", DV_ConstraintActuator::FHNZ, 0, MT_Point3(0, 0, 3.5), 0, zero,
       MT_Vector3(0, 0, -2), zero, true, true, MT_Vector3(0, 0, 5.5), zero},
      {"-X from a wall", FHNX, 0, MT_Point3(3.5, 0, 0), 0, MT_Vector3(0.5, 0, 0),
       MT_Vector3(-2, 0, 0), zero, true, true, MT_Vector3(6.5, 0, 0), zero},
      {"beyond the field stops", DV_ConstraintActuator::FHNZ, 0, MT_Point3(0, 0, 6), 0,
       MT_Vector3(0.5, 0, 0), MT_Vector3(0, 0, -2), zero, true, false, MT_Vector3(0, 0, -2),
       zero},
      {"beyond the field, permanent", DV_ConstraintActuator::FHNZ,
       DV_ConstraintActuator::PERMANENT, MT_Point3(0, 0, 6), 0, MT_Vector3(0.5, 0, 0),
       MT_Vector3(0, 0, -2), zero, true, true, MT_Vector3(0, 0, -2), zero},
      {"static owner stops at once", DV_ConstraintActuator::FHNZ, 0, MT_Point3(0, 0, 3.5), 0,
       MT_Vector3(0.5, 0, 0), zero, zero, false, false, zero, zero},
      /* Tilted 30 degrees about x: spring = ((0, -0.5, c) x (0, 0, 1)) x 10 = (-5, 0, 0);
       * the spin about the normal is kept, the rest damped by 0.2. */
      {"rotational spring", DV_ConstraintActuator::FHNZ, DV_ConstraintActuator::DOROTFH,
       MT_Point3(0, 0, 3.5), 30, MT_Vector3(0.5, 0.2, 0), MT_Vector3(0, 0, -2),
       MT_Vector3(1, 0, 3), true, true, MT_Vector3(0, 0, 6.5), MT_Vector3(-4.2, 0, 3)},
      {"rotational damping falls back to the damping", DV_ConstraintActuator::FHNZ,
       DV_ConstraintActuator::DOROTFH, MT_Point3(0, 0, 3.5), 30, MT_Vector3(0.5, 0, 0),
       MT_Vector3(0, 0, -2), MT_Vector3(1, 0, 3), true, true, MT_Vector3(0, 0, 6.5),
       MT_Vector3(-4.5, 0, 3)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *owner = Box(row.name, row.start, row.dynamic, true, 1.0, 0.25f);
    const double a = row.tilt_x_degrees * M_PI / 180.0;
    // The tilt has to be in the world matrix before the step, since the rotational spring works on
    // how far the owner leans from the surface normal.
    owner->SetLocalRotationMatrix(
        MT_Mat3(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)));
    owner->UpdateWorldNow(0.0);
    if (row.dynamic) {
      owner->SetLinearVelocity(row.velocity, false);
      owner->SetAngularVelocity(row.angular, false);
    }
    auto *field = owned(owner, new DV_ConstraintActuator(owner, 0, 0, 2.0f, 10.0f, row.direction,
                                                         row.mode, 0, row.option, ""));
    EXPECT_EQ(positive_step(field), row.active);
    if (row.dynamic) {
      // Read straight after the actuator's step, with no physics step between, so the numbers hold
      // the field's push alone, without gravity.
      expect_near(owner->GetLinearVelocity(false), row.expected_velocity, 1e-4);
      expect_near(owner->GetAngularVelocity(false), row.expected_angular, 1e-4);
    }
    /* The field never places the owner itself. */
    owner->UpdateWorldNow(0.0);
    expect_near(owner->GetWorldLocation(), row.start, 1e-9);
    // Rows start at the same places, so a body left behind would stand in the way of the next
    // row's ray to Ground.
    scene->DestroyObjectNow(owner);
  }
  DV_SetActiveScene(nullptr);
}

} // namespace
