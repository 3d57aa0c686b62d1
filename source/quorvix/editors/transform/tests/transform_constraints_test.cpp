/* Axis constraints: typed numbers spread onto the constrained axes, the constrained mouse
 * vector (also for axes and planes seen end-on), scale matrices, rotation axes and their turn
 * direction, each object along its own axes, and the middle-button choice of the nearest axis. */

#include "transform_test_run.h"

#include "QVI_math_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Compares within eps, because projected vectors carry small rounding errors that an exact
// comparison would reject.
void expect_v3(const float v[3], float x, float y, float z, float eps = 1e-5f)
{
  EXPECT_NEAR(v[0], x, eps);
  EXPECT_NEAR(v[1], y, eps);
  EXPECT_NEAR(v[2], z, eps);
}

// Takes the user-level path, which also builds the header text and sets how many numbers can be
// typed. TC_APPLY is added here, so callers pass only the axis bits.
void constrain_global(TransInfo *t, int bits)
{
  trans_constraint_set_user(t, TRANS_ORIENT_GLOBAL, TC_APPLY | bits, "along %s");
}

// Feeds one key press into the transform's own numeric input. The digit stays there, so a later
// constraint operation on the same run picks it up.
void type_digit(TransInfo *t, int key)
{
  wmEvent e = test_press(key);
  numeric_input_event(&t->numeric, &e);
}

// With null_one the free axes are filled with 1, the neutral value for a scale; otherwise they get
// 0, the neutral value for a move.
struct MapCase {
  const char *name;
  int bits;
  float typed[3];
  bool null_one;
  float expected[3];
};

TEST(AxisConstraint, TypedNumbersSpreadOntoAxes)
{
  // Typed numbers are used up in axis order, not by their own index. For Y and Z, {3, 4, 7} puts 3
  // on Y and 4 on Z; the 7 has no axis left and is dropped, and X takes the neutral value.
  const MapCase cases[] = {
      {"Y only, resize", TC_AXIS_Y, {2, 0, 0}, true, {1, 2, 1}},
      {"Y only, move", TC_AXIS_Y, {2, 0, 0}, false, {0, 2, 0}},
      {"X only", TC_AXIS_X, {3, 7, 7}, false, {3, 0, 0}},
      {"Z only", TC_AXIS_Z, {3, 7, 7}, true, {1, 1, 3}},
      {"X and Y", TC_AXIS_X | TC_AXIS_Y, {3, 4, 7}, false, {3, 4, 0}},
      {"Y and Z", TC_AXIS_Y | TC_AXIS_Z, {3, 4, 7}, true, {1, 3, 4}},
      {"X and Z", TC_AXIS_X | TC_AXIS_Z, {3, 4, 7}, false, {3, 0, 4}},
  };
  for (const MapCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run(1);
    if (c.null_one) {
      run.t->flag |= TF_NULL_ONE;
    }
    constrain_global(run.t, c.bits);
    // The mapping works in place, so it gets a copy of the constant case data.
    float v[3] = {c.typed[0], c.typed[1], c.typed[2]};
    trans_constraint_numeric_map(run.t, v);
    expect_v3(v, c.expected[0], c.expected[1], c.expected[2]);
  }
}

TEST(AxisConstraint, TypedTwoUnderYMovesAlongY)
{
  TestRun run(1);
  constrain_global(run.t, TC_AXIS_Y);
  // index_max is the last usable index, not a count: one constrained axis leaves only component 0
  // to type into.
  EXPECT_EQ(run.t->numeric.index_max, 0);
  type_digit(run.t, TWO);
  // The mouse vector is non-zero on both axes, so a result of exactly 2 along Y shows that the
  // typed number replaces it.
  const float in[3] = {0.3f, 0.7f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, out, printable);
  expect_v3(out, 0.0f, 2.0f, 0.0f);
  // The printable values are packed: the Y movement stands in slot 0 here, although it is in slot
  // 1 of the output vector.
  EXPECT_FLOAT_EQ(printable[0], 2.0f);
}

TEST(AxisConstraint, ResizeTypedUnderYScalesOnlyY)
{
  TestRun run(1);
  run.t->flag |= TF_NULL_ONE;
  constrain_global(run.t, TC_AXIS_Y);
  type_digit(run.t, TWO);
  float values[3] = {1.0f, 1.0f, 1.0f};
  // The order matters. Applying the input gives {2, 1, 1}, since the digit belongs to component 0;
  // the mapping then moves it to Y, giving {1, 2, 1}. Without the mapping, the constraint would
  // reset the 2 on X and nothing would scale.
  numeric_input_apply(&run.t->numeric, values);
  trans_constraint_numeric_map(run.t, values);
  float smat[3][3] = {{values[0], 0, 0}, {0, values[1], 0}, {0, 0, values[2]}};
  run.t->constraint.size_op(run.t, nullptr, smat);
  EXPECT_FLOAT_EQ(smat[0][0], 1.0f);
  EXPECT_FLOAT_EQ(smat[1][1], 2.0f);
  EXPECT_FLOAT_EQ(smat[2][2], 1.0f);
}

TEST(AxisConstraint, SizeOperationResetsUnconstrainedAxes)
{
  TestRun run(1);
  constrain_global(run.t, TC_AXIS_X | TC_AXIS_Z);
  // A uniform scale of 3 goes in, as from a mouse resize. The locked Y must return to 1, not 0, or
  // the elements would be flattened.
  float smat[3][3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
  run.t->constraint.size_op(run.t, nullptr, smat);
  EXPECT_FLOAT_EQ(smat[0][0], 3.0f);
  EXPECT_FLOAT_EQ(smat[1][1], 1.0f);
  EXPECT_FLOAT_EQ(smat[2][2], 3.0f);
}

TEST(AxisConstraint, MouseVectorAlongAxisInView)
{
  TestRun run(1); /* orthographic, looking down -Z */
  constrain_global(run.t, TC_AXIS_X);
  // The part across the axis is lost: 0.8 along Y adds nothing to the movement along X.
  const float in[3] = {0.5f, 0.8f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, out, printable);
  expect_v3(out, 0.5f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(printable[0], 0.5f);
}

TEST(AxisConstraint, AxisPointingAtViewerFollowsVerticalMotion)
{
  TestRun run(1);
  constrain_global(run.t, TC_AXIS_Z);
  // Z has no direction on screen in this view, so projecting onto it would give no movement. The
  // small sideways part, 0.1, shows that only vertical motion counts.
  const float up[3] = {0.1f, 0.5f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, up, out, printable);
  /* signed square of twice the vertical motion, against the axis */
  expect_v3(out, 0.0f, 0.0f, -1.0f);
  // Squaring would lose the direction, so the sign is kept apart: (2 × 0.25)² = 0.25, now along
  // the axis because the motion is downwards.
  const float down[3] = {0.0f, -0.25f, 0.0f};
  run.t->constraint.vec_op(run.t, nullptr, down, out, printable);
  expect_v3(out, 0.0f, 0.0f, 0.25f);
}

TEST(AxisConstraint, PlaneSeenEdgeOnKeepsProjectedVector)
{
  TestRun run(1);
  /* Lock Y: the XZ plane, whose normal Y lies in the view plane. */
  constrain_global(run.t, TC_AXIS_X | TC_AXIS_Z);
  // Seen edge-on, the plane gives no usable depth under the mouse, so the vector is only projected
  // onto it: Y is removed, X stays, and Z remains 0.
  const float in[3] = {0.4f, 0.6f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, out, printable);
  expect_v3(out, 0.4f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(printable[0], 0.4f);
  EXPECT_FLOAT_EQ(printable[1], 0.0f);
}

TEST(AxisConstraint, PlaneFacingViewKeepsMotion)
{
  TestRun run(1);
  // The plane lies flat to the view, so the mouse vector is already in it and must come through
  // unchanged.
  constrain_global(run.t, TC_AXIS_X | TC_AXIS_Y);
  const float in[3] = {0.4f, 0.6f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, out, printable);
  expect_v3(out, 0.4f, 0.6f, 0.0f);
}

TEST(AxisConstraint, GivenValuesReplaceMouse)
{
  TestRun run(1);
  run.t->flag |= TF_AUTOVALUES;
  // Given values are packed like typed ones: the first goes to the only constrained axis, and the
  // 5 has none to go to.
  run.t->given_values[0] = 2.0f;
  run.t->given_values[1] = 5.0f;
  constrain_global(run.t, TC_AXIS_X);
  const float in[3] = {0.1f, 0.1f, 0.0f};
  float out[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, out, printable);
  expect_v3(out, 2.0f, 0.0f, 0.0f);
}

TEST(AxisConstraint, RotationAxisTurnsSameWayOnScreen)
{
  // Turning about an axis that points at the viewer looks opposite to turning about one that
  // points away. The angle's sign is therefore flipped in one case, while the axis itself is
  // returned as given.
  struct Case {
    const char *name;
    float axis_row[3];
    float angle;
  } cases[] = {
      {"towards the view's Z", {0, 0, 1}, -0.5f},
      {"away from it", {0, 0, -1}, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run(1);
    // Rows are axes, so the last row is the Z that the constraint uses. Passing the matrix
    // directly avoids depending on a named orientation.
    float space[3][3] = {{1, 0, 0}, {0, 1, 0}, {c.axis_row[0], c.axis_row[1], c.axis_row[2]}};
    trans_constraint_set(run.t, space, TC_APPLY | TC_AXIS_Z, "along Z");
    float axis[3], angle = 0.5f;
    run.t->constraint.rot_op(run.t, nullptr, axis, &angle);
    expect_v3(axis, c.axis_row[0], c.axis_row[1], c.axis_row[2]);
    EXPECT_FLOAT_EQ(angle, c.angle);
  }
}

TEST(AxisConstraint, RotationAxisOfLockedPlane)
{
  TestRun run(1);
  constrain_global(run.t, TC_AXIS_X | TC_AXIS_Z); /* locks Y */
  float axis[3];
  // A locked plane turns about its normal, which is the axis left out of the bits. The angle
  // pointer may be null when only the axis is wanted.
  run.t->constraint.rot_op(run.t, nullptr, axis, nullptr);
  expect_v3(axis, 0.0f, 1.0f, 0.0f);
}

TEST(AxisConstraint, LocalWithSeveralObjectsMovesEachAlongItsAxes)
{
  TestRun run(2);
  /* the second object is turned 90 degrees about Z: its X axis is global Y */
  float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  std::memcpy(run.t->elements[1].axes, turned, sizeof(turned));
  trans_constraint_set_user(run.t, TRANS_ORIENT_LOCAL, TC_APPLY | TC_AXIS_X, "along %s X");
  EXPECT_EQ(std::string(run.t->constraint.text), " along local X");
  EXPECT_NE(run.t->constraint.draw_op, nullptr);
  const float in[3] = {0.5f, 0.0f, 0.0f};
  // Local constraints work in two steps. A call with no element turns the mouse vector into packed
  // amounts, here 0.5 in slot 0; a call for each element then spreads those amounts along that
  // element's own axes. Element 1 has {0, 1, 0} as its X row, so the same 0.5 moves it along
  // global Y.
  float packed[3], out0[3], out1[3], printable[3];
  run.t->constraint.vec_op(run.t, nullptr, in, packed, printable);
  EXPECT_FLOAT_EQ(packed[0], 0.5f);
  run.t->constraint.vec_op(run.t, &run.t->elements[0], packed, out0, printable);
  run.t->constraint.vec_op(run.t, &run.t->elements[1], packed, out1, printable);
  expect_v3(out0, 0.5f, 0.0f, 0.0f);
  expect_v3(out1, 0.0f, 0.5f, 0.0f);
}

TEST(AxisConstraint, StopRestoresNumericComponents)
{
  TestRun run(1);
  constrain_global(run.t, TC_AXIS_X | TC_AXIS_Y);
  // Two constrained axes leave components 0 and 1. Stopping must bring back index 2, or the third
  // number could no longer be typed.
  EXPECT_EQ(run.t->numeric.index_max, 1);
  trans_constraint_stop(run.t);
  EXPECT_EQ(run.t->numeric.index_max, 2);
  EXPECT_EQ(run.t->constraint.text[0], '\0');
  EXPECT_EQ(trans_constraint_letter(run.t), 0);
}

TEST(AxisConstraint, LongTextIsCutToFit)
{
  TestRun run(1);
  // The full text would take 7 + 40 + 7 = 54 characters, counting the leading space, so it has to
  // be cut to 49 plus the terminator.
  std::string long_name(40, 'n');
  std::strcpy(run.t->orient_name, long_name.c_str());
  trans_constraint_set_user(run.t, TRANS_ORIENT_CUSTOM, TC_APPLY | TC_AXIS_X, "along %s X axis");
  EXPECT_EQ(std::strlen(run.t->constraint.text), 49u);
  EXPECT_EQ(run.t->constraint.text[0], ' ');
}

// dx and dy are pixels from the transform centre. With plane set, the nearest axis is the one
// locked, so bits holds the other two.
struct PickCase {
  const char *name;
  int dx, dy;
  bool plane;
  int bits;
  const char *text;
};

TEST(AxisConstraint, MiddleButtonPicksNearestAxis)
{
  const PickCase cases[] = {
      {"right", 30, 2, false, TC_AXIS_X, " along global X axis"},
      {"up", -1, 20, false, TC_AXIS_Y, " along global Y axis"},
      {"tie goes to X", 10, 10, false, TC_AXIS_X, " along global X axis"},
      {"up with shift", 0, 20, true, TC_AXIS_X | TC_AXIS_Z, " locking global Y axis"},
  };
  for (const PickCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run(1);
    run.t->center_px[0] = 100;
    run.t->center_px[1] = 50;
    // The drag starts exactly at the centre, so the offset from either point is the same and the
    // expected axis follows from dx and dy alone.
    run.t->constraint.start_mouse[0] = 100;
    run.t->constraint.start_mouse[1] = 50;
    std::strcpy(run.t->orient_name, "global");
    if (c.plane) {
      run.t->modifiers |= TM_CONSTRAINT_PLANE;
    }
    run.t->mouse_pos[0] = short(100 + c.dx);
    run.t->mouse_pos[1] = short(50 + c.dy);
    float identity[3][3];
    QVI_m3_identity(identity);
    // The first call picks the axis and leaves the choice open; the second closes it, clearing
    // TC_SELECT while TC_APPLY and the axis bits stay.
    trans_constraint_select_init(run.t, identity);
    trans_constraint_select_end(run.t);
    EXPECT_EQ(run.t->constraint.mode & (TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z), c.bits);
    EXPECT_TRUE(run.t->constraint.mode & TC_APPLY);
    EXPECT_FALSE(run.t->constraint.mode & TC_SELECT);
    EXPECT_EQ(std::string(run.t->constraint.text), c.text);
  }
}

TEST(AxisConstraint, MiddleButtonIn2DPicksLargerMotion)
{
  TestRun run(1, TRANS_SPACE_GRAPH);
  // Only the size of each motion counts, not its sign: 8 down beats 3 to the right. The 2D text
  // carries no orientation name.
  run.t->mouse_pos[0] = 3;
  run.t->mouse_pos[1] = -8;
  float identity[3][3];
  QVI_m3_identity(identity);
  trans_constraint_select_init(run.t, identity);
  EXPECT_EQ(std::string(run.t->constraint.text), " along Y axis");
  EXPECT_TRUE(run.t->constraint.mode & TC_AXIS_Y);
}

TEST(AxisConstraint, MiddlePressAppliesAndSecondPressRemoves)
{
  TestRun run(1);
  run.t->center_px[0] = 100;
  run.t->center_px[1] = 50;
  run.t->constraint.start_mouse[0] = 100;
  run.t->constraint.start_mouse[1] = 50;
  // The mouse is 30 pixels straight above the centre, so the press picks Y.
  run.t->mouse_pos[0] = 100;
  run.t->mouse_pos[1] = 80;
  wmEvent press = test_press(MIDDLEMOUSE);
  EXPECT_EQ(trans_event_handle(run.t, &press), 0);
  EXPECT_EQ(trans_constraint_letter(run.t), 'Y');
  EXPECT_TRUE(run.t->modifiers & TM_CONSTRAINT_SELECT);
  EXPECT_EQ(std::string(run.t->orient_name), "global");
  wmEvent release = test_event(MIDDLEMOUSE, WM_EVENT_RELEASE);
  EXPECT_EQ(trans_event_handle(run.t, &release), 0);
  // Releasing ends the choosing but keeps the constraint, so the letter is still Y afterwards.
  EXPECT_FALSE(run.t->modifiers & TM_CONSTRAINT_SELECT);
  EXPECT_EQ(trans_constraint_letter(run.t), 'Y');
  // The same press now finds a constraint in place and removes it instead of picking a new one.
  trans_event_handle(run.t, &press);
  EXPECT_EQ(trans_constraint_letter(run.t), 0);
}

TEST(AxisConstraint, ViewVectorAndPixelSize)
{
  TestRun run(1);
  // In an orthographic view the direction to the viewer is the same from every point, so an
  // off-centre point must still give plain Z.
  const float p[3] = {1.0f, 2.0f, 3.0f};
  float v[3];
  trans_view_vector(run.t, p, v);
  expect_v3(v, 0.0f, 0.0f, 1.0f);
  /* w 1, unit persinv rows, 200 pixels wide: 0.01 × 1000 / 200 */
  EXPECT_FLOAT_EQ(trans_view_pixel_size(&run.region, p), 0.05f);
}

} // namespace
