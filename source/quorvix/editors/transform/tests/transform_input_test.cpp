/* Mouse input modes: the spring's start distance and its flip through the centre, the angle
 * accumulator and its shift precision, trackball and ratios, the custom ratio between two
 * points, and the shift keys taken by the input. */

#include "transform_test_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void move(TransInfo *t, int x, int y)
{
  const short m[2] = {short(x), short(y)};
  trans_mouse_input_apply(t, &t->mouse, m, t->values);
}

// Sets up the input for a centre and a start position, then picks the mode. The values are filled
// in by the time it returns, so tests can read the starting value without a move.
void start(TransInfo *t, int cx, int cy, int sx, int sy, int mode)
{
  const int centre[2] = {cx, cy};
  const short s[2] = {short(sx), short(sy)};
  trans_mouse_input_init(t, &t->mouse, centre, s);
  trans_mouse_input_mode_set(t, &t->mouse, mode);
}

// Sends a shift press or release at a position and checks that the input takes the key. On a
// press, this position is where the slower movement begins.
void shift(TransInfo *t, int state, int x, int y)
{
  wmEvent e = test_event(LEFT_SHIFT, state, x, y);
  EXPECT_EQ(trans_mouse_input_event(t, &t->mouse, &e), 1);
}

/* A run with no region to measure pixels in (an operator executed from a background script)
 * starts every absolute input at zero, not at what the stack held. */
TEST(MouseInput, NoRegionStartsAbsoluteInputsAtZero)
{
  for (const int mode : {INPUT_VERTICAL_ABSOLUTE, INPUT_HORIZONTAL_ABSOLUTE}) {
    for (const char spacetype : {char(SPACE_VIEW3D), char(SPACE_NODE), char(SPACE_IMAGE)}) {
      TestRun run(0, spacetype);
      run.t->region = nullptr;
      run.t->view = nullptr;
      // A NaN compares unequal to everything, so a value that was left unwritten fails the check.
      // The vector below is filled with junk for the same reason.
      run.t->values[0] = std::nanf("");
      start(run.t, 50, 50, 60, 70, mode);
      EXPECT_EQ(run.t->values[0], 0.0f) << "mode " << mode << " space " << int(spacetype);
      float vec[3] = {std::nanf(""), 1e30f, -1e30f};
      trans_pixel_delta_to_vector(run.t, vec, 30, -40);
      EXPECT_TRUE(vec[0] == 0.0f && vec[1] == 0.0f && vec[2] == 0.0f) << int(spacetype);
    }
  }
}

TEST(MouseInput, SpringStartedOnCentreUsesFactorOne)
{
  TestRun run;
  // The start distance is zero and can't be divided by. With a factor of 1 the value is the plain
  // distance in pixels: (3, 4) from the centre gives 5.
  start(run.t, 50, 50, 50, 50, INPUT_SPRING);
  EXPECT_EQ(run.t->mouse.factor, 1.0f);
  EXPECT_EQ(run.t->help_line, HLP_SPRING);
  move(run.t, 53, 54);
  EXPECT_FLOAT_EQ(run.t->values[0], 5.0f);
}

TEST(MouseInput, SpringRatioAndPrecision)
{
  TestRun run;
  start(run.t, 0, 0, 10, 0, INPUT_SPRING);
  EXPECT_FLOAT_EQ(run.t->values[0], 1.0f);
  move(run.t, 20, 0);
  EXPECT_FLOAT_EQ(run.t->values[0], 2.0f);
  shift(run.t, WM_EVENT_PRESS, 20, 0);
  EXPECT_TRUE(run.t->modifiers & TM_PRECISION);
  // Without shift, 30 pixels over the start distance of 10 would give 3. The step of 1 since the
  // press counts for a tenth, so 2 becomes 2.1.
  move(run.t, 30, 0);
  EXPECT_FLOAT_EQ(run.t->values[0], 2.1f);
}

TEST(MouseInput, ResizeThroughCentreIsNegative)
{
  TestRun run;
  start(run.t, 100, 50, 120, 50, INPUT_SPRING_FLIP);
  EXPECT_FLOAT_EQ(run.t->values[0], 1.0f);
  // The start lies 20 pixels right of the centre. At x 90 the mouse is 10 pixels to the left, so
  // the ratio is -10 / 20 = -0.5, and crossing back makes it positive again.
  move(run.t, 90, 50);
  EXPECT_FLOAT_EQ(run.t->values[0], -0.5f);
  move(run.t, 110, 50);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.5f);
}

/* Points on a circle around (100, 50). */
void move_at_angle(TransInfo *t, double angle)
{
  // Pixels are whole numbers, so on a radius of 40 the real angle is slightly off. That is why the
  // tests using this allow a tolerance.
  move(t, int(std::lround(100 + 40 * std::cos(angle))), int(std::lround(50 + 40 * std::sin(angle))));
}

TEST(MouseInput, AngleAccumulatesPastHalfTurns)
{
  TestRun run;
  start(run.t, 100, 50, 140, 50, INPUT_ANGLE);
  EXPECT_EQ(run.t->help_line, HLP_ANGLE);
  EXPECT_EQ(run.t->values[0], 0.0f);
  const int steps_per_turn = 36;
  // Ten degrees a step is far below a half turn, so the direction of each step is clear. Five
  // turns add up to 10 pi, which an angle taken from the last position alone could not show.
  for (int i = 1; i <= 5 * steps_per_turn; i++) {
    move_at_angle(run.t, 2.0 * M_PI * i / steps_per_turn);
  }
  /* Counter-clockwise on screen turns negative. */
  EXPECT_NEAR(std::fabs(run.t->values[0]), 10.0 * M_PI, 0.05);
}

/* A mode switch back into rotation (R, drag, G, R), or a block that held the custom ratio's
 * points, must not start from the old turn. */
TEST(MouseInput, AngleStartsFromZeroOnEveryEntry)
{
  TestRun run;
  start(run.t, 100, 50, 140, 50, INPUT_ANGLE);
  move_at_angle(run.t, M_PI / 2);
  ASSERT_NEAR(std::fabs(run.t->values[0]), M_PI / 2, 0.01);
  // Leaves the rotation and comes back without a new start(), so the quarter turn from before
  // would still be there if entering the mode did not reset it.
  trans_mouse_input_mode_set(run.t, &run.t->mouse, INPUT_VECTOR);
  trans_mouse_input_mode_set(run.t, &run.t->mouse, INPUT_ANGLE);
  EXPECT_EQ(run.t->values[0], 0.0f);

  const short a[2] = {-300, 7}, b[2] = {12, 300};
  trans_mouse_input_custom_points(run.t, &run.t->mouse, a, b);
  trans_mouse_input_mode_set(run.t, &run.t->mouse, INPUT_ANGLE);
  EXPECT_EQ(run.t->values[0], 0.0f);
}

TEST(MouseInput, ShiftTurnsAtOneThirtiethWithoutJump)
{
  TestRun run;
  start(run.t, 100, 50, 140, 50, INPUT_ANGLE);
  move_at_angle(run.t, M_PI / 2);
  const float before = run.t->values[0];
  EXPECT_NEAR(std::fabs(before), M_PI / 2, 0.01);

  // (100, 90) is where the mouse stands after the quarter turn: 50 + 40 = 90.
  shift(run.t, WM_EVENT_PRESS, 100, 90);
  move_at_angle(run.t, M_PI);
  const float slow = run.t->values[0] - before;
  // The second quarter turn adds a thirtieth of the first, about 1.571 / 30 = 0.052, with the same
  // sign.
  EXPECT_NEAR(slow, before / 30.0f, 0.002);

  // The event carries the position of the press, while the mouse was last moved to (60, 50). The
  // value must hold even so.
  shift(run.t, WM_EVENT_RELEASE, 100, 90);
  EXPECT_FALSE(run.t->modifiers & TM_PRECISION);
  /* No jump on release: the value stays until the mouse moves on, then goes on at full speed. */
  move_at_angle(run.t, M_PI);
  EXPECT_FLOAT_EQ(run.t->values[0], before + slow);
  move_at_angle(run.t, 3 * M_PI / 2);
  // At full speed again, a quarter turn adds as much as the first one did.
  EXPECT_NEAR(run.t->values[0] - (before + slow), before, 0.02);
}

TEST(MouseInput, TrackballAndPrecision)
{
  TestRun run;
  start(run.t, 0, 0, 100, 50, INPUT_TRACKBALL);
  EXPECT_EQ(run.t->help_line, HLP_TRACKBALL);
  // Ten pixels on each axis give 0.1, a hundredth a pixel. Moving down in y raises the value, so
  // that axis is reversed.
  move(run.t, 110, 40);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.1f);
  EXPECT_FLOAT_EQ(run.t->values[1], 0.1f);
  shift(run.t, WM_EVENT_PRESS, 110, 40);
  // Ten more pixels under shift count for a tenth, so each value grows by 0.01.
  move(run.t, 120, 30);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.11f);
  EXPECT_FLOAT_EQ(run.t->values[1], 0.11f);
}

TEST(MouseInput, HorizontalRatioSpansInnerRegion)
{
  TestRun run; /* region 200 wide: 0 at x 20, 1 at x 180 */
  start(run.t, 100, 50, 100, 50, INPUT_HORIZONTAL_RATIO);
  EXPECT_EQ(run.t->help_line, HLP_HARROW);
  // The span is 160 pixels. x 0 lies outside it and gives (0 - 20) / 160 = -0.125, so the ratio is
  // not clamped.
  const struct {
    int x;
    float value;
  } rows[] = {{20, 0.0f}, {180, 1.0f}, {100, 0.5f}, {0, -0.125f}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.x);
    move(run.t, row.x, 50);
    EXPECT_FLOAT_EQ(run.t->values[0], row.value);
  }
}

TEST(MouseInput, VerticalRatioUsesRegionHeight)
{
  TestRun run; /* 100 high: 0 at y 10, 1 at y 90 */
  start(run.t, 100, 50, 100, 50, INPUT_VERTICAL_RATIO);
  EXPECT_EQ(run.t->help_line, HLP_VARROW);
  move(run.t, 0, 90);
  EXPECT_FLOAT_EQ(run.t->values[0], 1.0f);
}

TEST(MouseInput, VectorIsPixelDeltaInView)
{
  TestRun run; /* zfac 1, persinv identity: 2 × dx / width per pixel */
  run.t->start_mouse[0] = 100;
  run.t->start_mouse[1] = 50;
  start(run.t, 0, 0, 100, 50, INPUT_VECTOR);
  // 50 pixels in a region 200 wide give 2 * 50 / 200 = 0.5.
  move(run.t, 150, 50);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.5f);
  EXPECT_FLOAT_EQ(run.t->values[1], 0.0f);
  shift(run.t, WM_EVENT_PRESS, 150, 50);
  // 10 pixels are worth 0.1 in this view, and a tenth of that is added under shift.
  move(run.t, 160, 50);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.51f);
}

TEST(MouseInput, HorizontalAbsoluteAlongViewX)
{
  TestRun run;
  run.t->start_mouse[0] = 100;
  start(run.t, 0, 0, 100, 0, INPUT_HORIZONTAL_ABSOLUTE);
  move(run.t, 150, 30);
  EXPECT_FLOAT_EQ(run.t->values[0], 1.0f);
}

TEST(MouseInput, CustomRatioBetweenPoints)
{
  TestRun run;
  const short a[2] = {10, 10}, b[2] = {30, 10};
  // The points are given before start(), so the init inside it has to leave them alone.
  trans_mouse_input_custom_points(run.t, &run.t->mouse, a, b);
  start(run.t, 0, 0, 30, 10, INPUT_CUSTOM_RATIO);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.0f);
  move(run.t, 10, 10);
  EXPECT_FLOAT_EQ(run.t->values[0], -1.0f);
  // Only the position along the line counts: x 20 is half way from b to a, and the 30 pixels away
  // from the line change nothing.
  move(run.t, 20, 40);
  EXPECT_FLOAT_EQ(run.t->values[0], -0.5f);
}

TEST(MouseInput, CustomRatioWithEqualPointsIsZero)
{
  TestRun run;
  const short a[2] = {10, 10};
  // The line between the points has no length, so dividing by it has to be avoided and the value
  // stays at zero wherever the mouse goes.
  trans_mouse_input_custom_points(run.t, &run.t->mouse, a, a);
  start(run.t, 0, 0, 10, 10, INPUT_CUSTOM_RATIO);
  move(run.t, 50, 20);
  EXPECT_EQ(run.t->values[0], 0.0f);
}

TEST(MouseInput, PostStepAndOtherKeys)
{
  TestRun run;
  trans_mouse_input_post_set(&run.t->mouse, [](TransInfo *, float values[3]) { values[0] *= -2.0f; });
  const int centre[2] = {0, 0};
  const short s[2] = {4, 3};
  trans_mouse_input_init(run.t, &run.t->mouse, centre, s);
  /* init clears the post step */
  EXPECT_EQ(run.t->mouse.post_op, nullptr);
  trans_mouse_input_mode_set(run.t, &run.t->mouse, INPUT_SPRING);
  trans_mouse_input_post_set(&run.t->mouse, [](TransInfo *, float values[3]) { values[0] *= -2.0f; });
  // The start is 5 pixels from the centre and this point 10, a ratio of 2, which the post step
  // turns into -4.
  move(run.t, 8, 6);
  EXPECT_FLOAT_EQ(run.t->values[0], -4.0f);

  wmEvent ctrl = test_event(LEFT_CTRL, WM_EVENT_PRESS);
  // Zero means the key was not taken, which leaves it free for other handlers.
  EXPECT_EQ(trans_mouse_input_event(run.t, &run.t->mouse, &ctrl), 0);
  wmEvent right_shift = test_event(RIGHT_SHIFT, WM_EVENT_PRESS, 7, 8);
  EXPECT_EQ(trans_mouse_input_event(run.t, &run.t->mouse, &right_shift), 1);
  // The place of the press is kept, because slow movement is measured from there.
  EXPECT_EQ(run.t->mouse.precision_start[0], 7);
  EXPECT_EQ(run.t->mouse.precision_start[1], 8);
}

} // namespace
