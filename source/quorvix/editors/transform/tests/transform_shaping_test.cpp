/* The shaping modes: to sphere, shear and warp with their middle-button toggles, the clamped
 * crease and bevel weights, curve radius, tilt, push/pull under constraints, shrink/fatten,
 * bevel with its restart, mirror and align, each with the header it shows. */

#include "transform_test_run.h"

#include "QKE_context.h"
#include "QME_qmesh_bevel.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr float kPi = 3.14159265f;

// Writes the centre, the initial and the live location alike, so the element starts without an
// offset. td->loc is a pointer into the test's array, so it must not be null here.
void place(TestRun &run, int i, float x, float y, float z)
{
  TransData *td = &run.t->elements[i];
  const float p[3] = {x, y, z};
  QVI_v3_copy(td->center, p);
  QVI_v3_copy(td->loc_init, p);
  QVI_v3_copy(td->loc, p);
}

// Feeds the keys straight to the numeric input and leaves the key handling of the run aside. The
// typed number takes effect at the next apply_op, which writes it to values[0].
void type(TransInfo *t, std::initializer_list<int> keys)
{
  for (int key : keys) {
    wmEvent e = test_press(key);
    numeric_input_event(&t->numeric, &e);
  }
}

/* The mouse input's values at region position (x, y). */
void mouse_at(TransInfo *t, int x, int y)
{
  const short mval[2] = {short(x), short(y)};
  // The result lands in t->values, where apply_op reads it, so a test can also overwrite values[0]
  // to choose an exact amount.
  trans_mouse_input_apply(t, &t->mouse, mval, t->values);
}

// The tests call this before the mode's init, so that the init finds the centre and the start
// position in place.
void start_mouse(TransInfo *t, int cx, int cy, int sx, int sy)
{
  const int centre[2] = {cx, cy};
  const short start[2] = {short(sx), short(sy)};
  t->start_mouse[0] = start[0];
  t->start_mouse[1] = start[1];
  trans_mouse_input_init(t, &t->mouse, centre, start);
}

// The new distance is the old one plus (mean - old) times ratio times weight. At ratio 0.5 the
// first element goes from 1 to 1 + 1 * 0.5 * 0.5 = 1.25 and the second from 3 to 2.5, while the
// third already lies at the mean.
TEST(TransformShaping, ToSphereMovesWeightedElementsTowardsTheMeanRadius)
{
  struct Case {
    float ratio;
    float stored; /* values[0] after the step */
    float dist[3];
  };
  /* Distances 1, 3 and 2 from the centre (mean 2); the first element half weighted. */
  const Case cases[] = {
      {1.0f, 1.0f, {1.5f, 2.0f, 2.0f}},
      {0.0f, 0.0f, {1.0f, 3.0f, 2.0f}},
      {2.0f, 1.0f, {1.5f, 2.0f, 2.0f}},
      {-1.0f, 0.0f, {1.0f, 3.0f, 2.0f}},
      {0.5f, 0.5f, {1.25f, 2.5f, 2.0f}},
  };
  for (const Case &c : cases) {
    TestRun run(3);
    HeaderArea header(run.t);
    place(run, 0, 1.0f, 0.0f, 0.0f);
    place(run, 1, 0.0f, 3.0f, 0.0f);
    place(run, 2, 0.0f, 0.0f, -2.0f);
    run.t->elements[0].factor = 0.5f;
    trans_tosphere_init(run.t);
    // The weight scales the movement and not the mean: (1 + 3 + 2) / 3 gives 2 although the first
    // element has half weight.
    EXPECT_FLOAT_EQ(run.t->value, 2.0f);
    EXPECT_TRUE(run.t->flag & TF_NO_CONSTRAINT);
    run.t->values[0] = c.ratio;
    run.t->apply_op(run.t, run.t->mouse_pos);
    // The ratio is limited to 0 to 1 and written back, so 2.0 is stored as 1.0 and -1.0 as 0.0.
    // The header shows the limited value.
    EXPECT_FLOAT_EQ(run.t->values[0], c.stored) << c.ratio;
    // The elements stay on their rays from the centre and change in length alone, so the direction
    // times the new distance gives the expected point.
    const float dirs[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 3; i++) {
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(run.t->elements[i].loc[k], dirs[i][k] * c.dist[i], 1e-5f)
            << "ratio " << c.ratio << " element " << i;
      }
    }
    char expect[64];
    std::snprintf(expect, sizeof(expect), "To Sphere: %.4f ", double(c.stored));
    EXPECT_EQ(header.text(), expect);
  }
}

TEST(TransformShaping, ShearToggledVerticalConfirmsAndKeepsItsToggle)
{
  bContext *C = CTX_create();
  TestRun run(2);
  place(run, 0, 0.0f, 1.0f, 0.0f);
  place(run, 1, 1.0f, 0.0f, 0.0f);
  start_mouse(run.t, 100, 50, 100, 50);
  trans_shear_init(run.t);

  /* Horizontal: the mouse's x drives the shear, its y does nothing. */
  mouse_at(run.t, 100, 80);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.0f);
  mouse_at(run.t, 130, 50);
  EXPECT_GT(std::fabs(run.t->values[0]), 0.0f);

  wmEvent middle = test_press(MIDDLEMOUSE);
  EXPECT_EQ(trans_event_handle(run.t, &middle), 0);
  EXPECT_EQ(run.t->mode_toggle, 1);
  // The toggle lives in mode_toggle. A value kept in mode_data instead would be freed as a block
  // at the end of the run.
  EXPECT_EQ(run.t->mode_data, nullptr);
  // The same two mouse positions now give swapped results, which shows that the toggle changed the
  // mouse input and not just the shear direction.
  mouse_at(run.t, 130, 50);
  EXPECT_FLOAT_EQ(run.t->values[0], 0.0f);
  mouse_at(run.t, 100, 80);
  EXPECT_GT(std::fabs(run.t->values[0]), 0.0f);

  /* Vertical shear moves y in proportion to x. */
  run.t->values[0] = 0.5f;
  // Each y grows by 0.5 times x. The point (1, 0) goes to (1, 0.5), and (0, 1) stays because its x
  // is 0.
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.locs[0], 0.0f);
  EXPECT_FLOAT_EQ(run.locs[1], 1.0f);
  EXPECT_FLOAT_EQ(run.locs[3], 1.0f);
  EXPECT_FLOAT_EQ(run.locs[4], 0.5f);

  wmEvent ret = test_press(RET);
  trans_event_handle(run.t, &ret);
  // The apply comes between confirm and end, as it would in a running transform, and must not
  // disturb the toggled result.
  trans_apply(C, run.t);
  EXPECT_EQ(trans_end(C, run.t), 4);
  EXPECT_FLOAT_EQ(run.locs[4], 0.5f) << "confirmed, not restored";
  CTX_free(C);
}

// Each x grows by 0.5 times y, so (0, 1) goes to (0.5, 1). The second element has y 0 and stays
// put whatever its weight.
TEST(TransformShaping, HorizontalShearMovesXByY)
{
  TestRun run(2);
  HeaderArea header(run.t);
  place(run, 0, 0.0f, 1.0f, 0.0f);
  place(run, 1, 1.0f, 0.0f, 0.0f);
  run.t->elements[1].factor = 0.5f;
  run.locs[3] = 1.0f;
  trans_shear_init(run.t);
  run.t->values[0] = 0.5f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.locs[0], 0.5f);
  EXPECT_FLOAT_EQ(run.locs[1], 1.0f);
  EXPECT_FLOAT_EQ(run.locs[3], 1.0f);
  EXPECT_FLOAT_EQ(run.locs[4], 0.0f);
  EXPECT_EQ(header.text(), "Shear: 0.500 ");
}

TEST(TransformShaping, WarpBendsTheOtherWayAfterItsToggle)
{
  TestRun run(2);
  HeaderArea header(run.t);
  place(run, 0, 1.0f, 1.0f, 0.0f);
  place(run, 1, -1.0f, 1.0f, 0.0f);
  start_mouse(run.t, 100, 50, 100, 50);
  trans_warp_init(run.t);
  // The elements lie at x -1 and 1, so the extent is 2 and its half is 1. This half extent is the
  // distance at which a point turns by half the angle.
  EXPECT_FLOAT_EQ(run.t->value, 1.0f) << "half the view X extent";
  EXPECT_FLOAT_EQ(run.t->center[1], 1.0f);

  mouse_at(run.t, 150, 50);
  const float angle = run.t->values[0];
  // The factor is 130 / 160 = 0.8125 of a full turn, about 5.105 radians or 292.5 degrees.
  EXPECT_NEAR(angle, (150.0f - 20.0f) / 160.0f * 2.0f * kPi, 1e-4f);
  run.t->apply_op(run.t, run.t->mouse_pos);
  // Copied because the second apply overwrites the array. The first element ends near (-0.556,
  // -0.831), since half the angle is 146.25 degrees.
  const float bent[2] = {run.locs[0], run.locs[1]};
  /* Half the angle at unit distance from the cursor's X, the point one unit above it. */
  EXPECT_NEAR(bent[0], -std::sin(angle * 0.5f), 1e-5f);
  EXPECT_NEAR(bent[1], std::cos(angle * 0.5f), 1e-5f);
  char expect[64];
  std::snprintf(expect, sizeof(expect), "Warp: %.3f", double(angle * 180.0f / kPi));
  EXPECT_EQ(header.text(), expect);

  wmEvent middle = test_press(MIDDLEMOUSE);
  EXPECT_EQ(trans_event_handle(run.t, &middle), 0);
  mouse_at(run.t, 150, 50);
  // After the toggle the same mouse position gives the negated angle. The sine changes sign and
  // the cosine does not, so x flips and y stays.
  EXPECT_FLOAT_EQ(run.t->values[0], -angle);
  // This works only if the bend starts from the initial locations again and not from the points
  // bent before.
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_NEAR(run.locs[0], -bent[0], 1e-5f);
  EXPECT_NEAR(run.locs[1], bent[1], 1e-5f);
  EXPECT_NEAR(run.locs[3], bent[0], 1e-5f) << "the other element mirrors it";
}

// Both elements have x 0, so the half extent would be 0 and dividing by it would give values that
// are not finite. The init uses 0.05 in its place.
TEST(TransformShaping, WarpOfElementsInOneViewColumnStaysFinite)
{
  TestRun run(2);
  place(run, 0, 0.0f, 1.0f, 0.0f);
  place(run, 1, 0.0f, 2.0f, 0.0f);
  trans_warp_init(run.t);
  EXPECT_FLOAT_EQ(run.t->value, 0.05f);
  run.t->values[0] = 1.0f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  for (float v : run.locs) {
    EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(TransformShaping, TypedWarpIsInDegrees)
{
  TestRun run(1);
  HeaderArea header(run.t);
  place(run, 0, 1.0f, 1.0f, 0.0f);
  trans_warp_init(run.t);
  // Typed 90 is taken as degrees and stored in radians, so values[0] becomes pi / 2.
  type(run.t, {NINE, ZERO});
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_NEAR(run.t->values[0], kPi / 2.0f, 1e-5f);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the header open.
  EXPECT_EQ(header.text().rfind("Warp: 90", 0), 0u) << header.text();
}

// The weight starts at 0.4 and changes by (value - 1) times the factor. A value of 2.0 at half
// weight gives 0.4 + 0.5 = 0.9, and 0.5 gives -0.1, which is limited to 0. The header shows the
// change before weighting.
TEST(TransformShaping, CreaseAndBevelWeightStayInUnitRange)
{
  struct Case {
    int mode;
    float value;  /* values[0], 1 at the spring's start */
    float factor;
    float expect;
    const char *header;
  };
  const Case cases[] = {
      {TFM_CREASE, 1.0f, 1.0f, 0.4f, "Crease: +0.000 "},
      {TFM_CREASE, 0.0f, 1.0f, 0.0f, "Crease: -1.000 "},
      {TFM_CREASE, 1.5f, 1.0f, 0.9f, "Crease: +0.500 "},
      {TFM_CREASE, 5.0f, 1.0f, 1.0f, "Crease: +1.000 "},
      {TFM_CREASE, 2.0f, 0.5f, 0.9f, "Crease: +1.000 "},
      {TFM_BWEIGHT, 0.5f, 1.0f, 0.0f, "Bevel Weight: -0.500 "},
      {TFM_BWEIGHT, 1.25f, 1.0f, 0.65f, "Bevel Weight: +0.250 "},
  };
  for (const Case &c : cases) {
    TestRun run(1);
    HeaderArea header(run.t);
    float weight = 0.4f;
    // There is no location to move, so the apply step must write through the value pointer alone.
    run.t->elements[0].loc = nullptr;
    run.t->elements[0].value = &weight;
    run.t->elements[0].value_init = weight;
    run.t->elements[0].factor = c.factor;
    if (c.mode == TFM_CREASE) {
      trans_crease_init(run.t);
    }
    else {
      trans_bweight_init(run.t);
    }
    EXPECT_TRUE(run.t->flag & TF_NO_PROJECT);
    run.t->values[0] = c.value;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_NEAR(weight, c.expect, 1e-6f) << c.header;
    EXPECT_EQ(header.text(), c.header);
  }
}

TEST(TransformShaping, CreaseStartsAtZeroWithThePlusSign)
{
  TestRun run(1);
  HeaderArea header(run.t);
  float crease = 0.25f;
  run.t->elements[0].value = &crease;
  run.t->elements[0].value_init = crease;
  // The mouse starts 40 pixels from the centre, and that distance counts as 1 and not as a change.
  start_mouse(run.t, 100, 50, 140, 50);
  trans_crease_init(run.t);
  // Applied without a mouse move, so the value left by the set-up has to mean no change. The sign
  // is shown even for zero.
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_EQ(header.text(), "Crease: +0.000 ");
  EXPECT_FLOAT_EQ(crease, 0.25f);
}

// The new radius is 2 times the ratio, so 3.0 gives 6.0. Zero and negative ratios end at the
// smallest radius, 0.001, while the header still shows the ratio as it was given.
TEST(TransformShaping, CurveShrinkFattenScalesRadiiAndNeverReachesZero)
{
  struct Case {
    float ratio;
    float expect;
    const char *header;
  };
  const Case cases[] = {
      {0.5f, 1.0f, "Shrink/Fatten: 0.500000"},
      {3.0f, 6.0f, "Shrink/Fatten: 3.000000"},
      {0.0f, 0.001f, "Shrink/Fatten: 0.000000"},
      {-2.0f, 0.001f, "Shrink/Fatten: -2.000000"},
  };
  for (const Case &c : cases) {
    TestRun run(1);
    HeaderArea header(run.t);
    float radius = 2.0f;
    run.t->elements[0].value = &radius;
    run.t->elements[0].value_init = radius;
    run.t->elements[0].factor = 0.5f; /* not used */
    trans_curve_shrinkfatten_init(run.t);
    EXPECT_TRUE(run.t->numeric.flags & NF_NO_ZERO);
    run.t->values[0] = c.ratio;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_FLOAT_EQ(radius, c.expect) << c.ratio;
    EXPECT_EQ(header.text(), c.header);
  }
}

// The angle is added in radians and scaled by the weight: 1 + 0.5 = 1.5 and 1 + 0.5 * 0.5 = 1.25.
// The header turns 0.5 radians into 28.65 degrees.
TEST(TransformShaping, TiltAddsTheWeightedAngle)
{
  TestRun run(2);
  HeaderArea header(run.t);
  float tilt[2] = {1.0f, 1.0f};
  for (int i = 0; i < 2; i++) {
    run.t->elements[i].value = &tilt[i];
    run.t->elements[i].value_init = 1.0f;
  }
  run.t->elements[1].factor = 0.5f;
  trans_tilt_init(run.t);
  run.t->values[0] = 0.5f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(tilt[0], 1.5f);
  EXPECT_FLOAT_EQ(tilt[1], 1.25f);
  EXPECT_EQ(header.text(), "Tilt: 28.65 ");

  type(run.t, {NINE, ZERO});
  run.t->apply_op(run.t, run.t->mouse_pos);
  // The sum starts from the initial 1.0 and not from the 1.5 of the step before, so repeated
  // applies do not add up.
  EXPECT_NEAR(tilt[0], 1.0f + kPi / 2.0f, 1e-5f) << "typed in degrees";
}

TEST(TransformShaping, ShrinkFattenMovesAlongTheNormal)
{
  TestRun run(2);
  HeaderArea header(run.t);
  place(run, 0, 1.0f, 0.0f, 0.0f);
  place(run, 1, 0.0f, 0.0f, 0.0f);
  // The third row of the axes is the normal. The other rows are zeroed so that a movement along
  // them could not go unnoticed behind it.
  QVI_m3_zero(run.t->elements[0].axes);
  QVI_m3_zero(run.t->elements[1].axes);
  run.t->elements[0].axes[2][0] = 1.0f;
  run.t->elements[1].axes[2][2] = 1.0f;
  run.t->elements[1].factor = 0.5f;
  trans_shrinkfatten_init(run.t);
  run.t->values[0] = -0.25f; /* the mouse up fattens */
  run.t->apply_op(run.t, run.t->mouse_pos);
  // The distance is the negated value times the weight. The first element moves 0.25 along x, and
  // the second 0.125 along z, which is index 5 in the array.
  EXPECT_FLOAT_EQ(run.locs[0], 1.25f);
  EXPECT_FLOAT_EQ(run.locs[5], 0.125f);
  EXPECT_EQ(header.text(), "Shrink/Fatten: 0.2500 ");
}

// The unconstrained step of 1 runs along the diagonal to the centre, so x and y each lose 0.7071.
// A constraint removes the locked part of the direction and the rest is brought back to length 1,
// so one coordinate loses the full unit.
TEST(TransformShaping, PushPullTowardsTheCentreUnderConstraints)
{
  struct Case {
    int constraint; /* TC_* bits, 0 for none */
    float expect[3];
    const char *header;
  };
  const float d = 1.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {0, {2.0f - d, 2.0f - d, 0.0f}, "Push/Pull: 1.0000 "},
      {TC_APPLY | TC_AXIS_X, {1.0f, 2.0f, 0.0f}, "Push/Pull: 1.0000 along global X "},
      {TC_APPLY | TC_AXIS_Y | TC_AXIS_Z, {2.0f, 1.0f, 0.0f},
       "Push/Pull: 1.0000 locking global X "},
  };
  for (const Case &c : cases) {
    TestRun run(1);
    HeaderArea header(run.t);
    place(run, 0, 2.0f, 2.0f, 0.0f);
    trans_pushpull_init(run.t);
    const float axis[3] = {0.0f, 0.0f, -1.0f};
    QVI_v3_copy(run.t->axis, axis);
    if (c.constraint) {
      // The %s is filled with the name of the orientation, which gives "along global X". In the
      // plane case X is the axis left out of the bits.
      trans_constraint_set_user(run.t, TRANS_ORIENT_GLOBAL, c.constraint,
                                (c.constraint & TC_AXIS_X) ? "along %s X" : "locking %s X");
    }
    run.t->values[0] = 1.0f;
    run.t->apply_op(run.t, run.t->mouse_pos);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(run.locs[k], c.expect[k], 1e-5f) << c.header;
    }
    EXPECT_EQ(header.text(), c.header);
    EXPECT_EQ(run.t->axis[2], -1.0f) << "the run's axis is left alone";
  }
}

TEST(TransformShaping, BevelLimitsTheDistanceAndRestartsFromTheFirstClick)
{
  // The bevel globals outlive a run, which is what lets a restart find its first click. They are
  // cleared at both ends so that nothing carries over between tests.
  QME_bevel_globals = {};
  {
    TestRun run(2);
    HeaderArea header(run.t);
    // The value multiplies the distance of its element. The first moves 0.3 * 2 = 0.6 because of
    // its own limit, and the second moves the common distance, 1 * 1.
    float weights[2] = {2.0f, 1.0f};
    for (int i = 0; i < 2; i++) {
      TransData *td = &run.t->elements[i];
      QVI_m3_zero(td->axes);
      td->axes[0][0] = 1.0f;
      td->value = &weights[i];
      /* Elements the apply loops would stop at: bevel moves them all. */
      td->flag = TDF_NOACTION;
    }
    run.t->elements[0].axes[1][0] = 0.3f; /* its own limit */
    run.t->start_mouse[0] = 40;
    run.t->start_mouse[1] = 30;
    trans_bevel_init(run.t);
    EXPECT_EQ(QME_bevel_globals.start_mouse[0], 40);
    // The negative value gives a positive distance. Its size of 4 is cut to 1, which is the
    // distance the header shows.
    run.t->values[0] = -4.0f;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_FLOAT_EQ(run.locs[0], 0.6f);
    EXPECT_FLOAT_EQ(run.locs[3], 1.0f);
    EXPECT_EQ(header.text(), "Bevel - Dist: 1.0000, Mode: normal (MMB to toggle))");

    wmEvent middle = test_press(MIDDLEMOUSE);
    // The toggle does not switch the running bevel over. It cancels the run and leaves the new
    // setting in the globals for the next one.
    trans_event_handle(run.t, &middle);
    EXPECT_EQ(run.t->state, TRANS_CANCEL);
    EXPECT_TRUE(QME_bevel_globals.options & QME_BEVEL_VERT);
  }
  {
    /* The tool restarts the bevel where the mouse now is. */
    TestRun run(1);
    HeaderArea header(run.t);
    run.t->start_mouse[0] = 90;
    run.t->start_mouse[1] = 10;
    trans_bevel_init(run.t);
    // The stored first click replaces the position set above, and the mouse input has to start
    // there too. Otherwise the distance would jump at the restart.
    EXPECT_EQ(run.t->start_mouse[0], 40);
    EXPECT_EQ(run.t->start_mouse[1], 30);
    EXPECT_EQ(run.t->mouse.start[0], 40);
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_NE(header.text().find("Mode: verts only"), std::string::npos) << header.text();
  }
  QME_bevel_globals = {};
}

// Without an axis the mode leaves the locations as they are and asks for one. The 2D case must not
// offer Z.
TEST(TransformShaping, MirrorWaitsForAnAxis)
{
  for (const bool two_d : {false, true}) {
    TestRun run(1, two_d ? SPACE_IMAGE : SPACE_VIEW3D);
    HeaderArea header(run.t);
    if (two_d) {
      run.t->flag |= TF_2D_EDIT;
    }
    place(run, 0, 1.0f, 2.0f, 3.0f);
    run.t->mode = TFM_MIRROR;
    trans_mirror_init(run.t);
    EXPECT_EQ(run.t->mode, TFM_MIRROR);
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_FLOAT_EQ(run.locs[0], 1.0f);
    EXPECT_FLOAT_EQ(run.locs[1], 2.0f);
    EXPECT_FLOAT_EQ(run.locs[2], 3.0f);
    EXPECT_EQ(header.text(),
              two_d ? "Select a mirror axis (X, Y)" : "Select a mirror axis (X, Y, Z)");
  }
}

TEST(TransformShaping, MirrorAlongAnAxisAndBackWhenTheAxisIsRemoved)
{
  TestRun run(1);
  HeaderArea header(run.t);
  run.t->flag |= TF_OBJECT;
  TransExtension ext = {};
  float size[3] = {1.0f, 1.0f, 1.0f};
  ext.size = size;
  ext.size_init[0] = ext.size_init[1] = ext.size_init[2] = 1.0f;
  run.t->elements[0].extension = &ext;
  place(run, 0, 1.0f, 2.0f, 3.0f);
  run.t->mode = TFM_MIRROR;
  trans_mirror_init(run.t);

  wmEvent x = test_press(X);
  trans_event_handle(run.t, &x);
  // For objects the x of the location and the x of the scale both change sign. The other
  // components keep their values.
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.locs[0], -1.0f);
  EXPECT_FLOAT_EQ(run.locs[1], 2.0f);
  EXPECT_FLOAT_EQ(size[0], -1.0f);
  EXPECT_FLOAT_EQ(size[1], 1.0f);
  EXPECT_EQ(header.text(), "Mirror along global X");

  trans_constraint_stop(run.t);
  // The mode bits are cleared by hand as well, so that no axis is left for the mirror to use.
  run.t->constraint.mode = 0;
  // Skipping the elements would not be enough here, since they still hold the mirrored values. The
  // apply has to write the initial location and scale back.
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.locs[0], 1.0f);
  EXPECT_FLOAT_EQ(size[0], 1.0f);
}

// The object is turned by 90 degrees about z and has to be turned back. About the run's centre at
// the origin this would carry it from (3, 0, 0) to (0, -3, 0), so the unchanged location shows
// that its own centre was used.
TEST(TransformShaping, AlignTurnsObjectsOntoTheOrientationAboutTheirOwnCentres)
{
  TestRun run(1);
  HeaderArea header(run.t);
  run.t->flag |= TF_OBJECT;
  run.t->around = V3D_AROUND_MEDIAN;
  TransExtension ext = {};
  float rot[3] = {0.0f, 0.0f, kPi / 2.0f};
  ext.rot = rot;
  QVI_v3_copy(ext.rot_init, rot);
  TransData *td = &run.t->elements[0];
  td->extension = &ext;
  // The rotation order must be the one used for the matrix below, or the angles and the axes would
  // describe different rotations.
  td->rotmode = 1;
  QVI_euler_order_to_m3(td->axes, rot, 1);
  place(run, 0, 3.0f, 0.0f, 0.0f);
  trans_align_init(run.t);
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_NEAR(rot[2], 0.0f, 1e-5f);
  EXPECT_NEAR(run.locs[0], 3.0f, 1e-5f) << "turned about its own centre";
  EXPECT_NEAR(run.locs[1], 0.0f, 1e-5f);
  EXPECT_EQ(run.t->center[0], 0.0f) << "the run's centre is put back";
  EXPECT_EQ(header.text(), "Align");
}

} // namespace
