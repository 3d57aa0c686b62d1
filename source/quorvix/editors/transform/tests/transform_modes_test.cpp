/* The core modes: typed angles folded into a half turn, signed sizes of mirrored objects, locks
 * and limit constraints under every mode, proportional weights, the headers, and switching
 * between the modes with the keys of a run. */

#include "transform_test_run.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr float kPi = 3.14159265f;

void type(TransInfo *t, std::initializer_list<int> keys)
{
  for (int key : keys) {
    wmEvent e = test_press(key);
    numeric_input_event(&t->numeric, &e);
  }
}

/* Object elements: an extension per element with Euler rotation and size the fixture owns. */
struct ObjectRun : TestRun {
  TransExtension ext[2] = {};
  float rot[2][3] = {};
  float size[2][3] = {{1, 1, 1}, {1, 1, 1}};

  explicit ObjectRun(int count = 1) : TestRun(count)
  {
    t->flag |= TF_OBJECT;
    for (int i = 0; i < count; i++) {
      TransData *td = &t->elements[i];
      ext[i].rot = rot[i];
      ext[i].size = size[i];
      ext[i].size_init[0] = ext[i].size_init[1] = ext[i].size_init[2] = 1.0f;
      td->extension = &ext[i];
      td->rotmode = 1;
    }
  }
  void place(int i, float x, float y, float z)
  {
    TransData *td = &t->elements[i];
    const float p[3] = {x, y, z};
    QVI_v3_copy(td->center, p);
    QVI_v3_copy(td->loc_init, p);
    QVI_v3_copy(td->loc, p);
  }
};

TEST(TransformModes, TypedRotationFoldsIntoHalfTurn)
{
  struct Case {
    std::initializer_list<int> keys;
    float degrees;
  };
  const Case cases[] = {
      {{TWO, SEVEN, ZERO}, -90.0f},
      {{TWO, ZERO, ZERO, MINUS}, 160.0f},
      {{FOUR, FIVE}, 45.0f},
      {{FIVE, FOUR, ZERO}, 180.0f},
  };
  for (const Case &c : cases) {
    ObjectRun run;
    run.place(0, 1.0f, 0.0f, 0.0f);
    trans_rotation_init(run.t);
    type(run.t, c.keys);
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_NEAR(run.t->values[0], c.degrees * kPi / 180.0f, 1e-5f) << c.degrees;
    /* About the view axis (0, 0, -1) through the origin. */
    float expect[3] = {1.0f, 0.0f, 0.0f}, mat[3][3];
    QVI_axis_angle_to_m3(mat, run.t->axis, run.t->values[0]);
    QVI_m3_transform_v3(mat, expect);
    EXPECT_NEAR(run.locs[0], expect[0], 1e-5f) << c.degrees;
    EXPECT_NEAR(run.locs[1], expect[1], 1e-5f) << c.degrees;
  }
}

TEST(TransformModes, SignedSizeComparesWithReferenceAxes)
{
  struct Case {
    const char *name;
    float row[3], ref[3];
    float size;
  };
  const Case cases[] = {
      {"same direction", {2, 0, 0}, {1, 0, 0}, 2.0f},
      {"both along -X", {-2, 0, 0}, {-1, 0, 0}, 2.0f},
      {"against the reference", {2, 0, 0}, {-1, 0, 0}, -2.0f},
      {"near zero overlaps both", {1e-9f, 3, 0}, {-1, 1, 0}, std::sqrt(9.0f + 1e-18f)},
      {"one component against", {1, 1, 0}, {1, -1, 0}, -std::sqrt(2.0f)},
      {"tiny row is zero", {1e-20f, 0, 0}, {1, 0, 0}, 0.0f},
  };
  for (const Case &c : cases) {
    float mat[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, ref[3][3];
    QVI_m3_identity(ref);
    QVI_v3_copy(mat[0], c.row);
    QVI_v3_copy(ref[0], c.ref);
    float size[3];
    trans_matrix_to_signed_size(mat, ref, size);
    EXPECT_NEAR(size[0], c.size, 1e-6f) << c.name;
    EXPECT_EQ(size[1], 1.0f) << c.name;
  }
}

TEST(TransformModes, NegativeScaleOfObjectFacingMinusXKeepsSign)
{
  struct Case {
    float ratio;
    float size_x;
  };
  /* Scaling up keeps the mirror; scaling through the centre undoes it. */
  const Case cases[] = {{2.0f, -2.0f}, {-1.0f, 1.0f}};
  for (const Case &c : cases) {
    ObjectRun run;
    TransData *td = &run.t->elements[0];
    /* Turned half about Z: its X axis points along -X of the world. */
    const float axes[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    QVI_m3_copy(td->axes, axes);
    run.ext[0].size_init[0] = run.size[0][0] = -1.0f;
    trans_resize_init(run.t);
    run.t->values[0] = c.ratio;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_FLOAT_EQ(run.size[0][0], c.size_x) << c.ratio;
    EXPECT_FLOAT_EQ(run.size[0][1], c.ratio) << c.ratio;
  }
}

TEST(TransformModes, LockedLocationAxisStaysUnderEveryMode)
{
  struct Case {
    const char *name;
    void (*init)(TransInfo *);
    float values[3];
  };
  const Case cases[] = {
      {"translation", trans_translation_init, {3, 3, 3}},
      {"rotation about another point", trans_rotation_init, {kPi / 2, 0, 0}},
      {"resize", trans_resize_init, {2, 2, 2}},
  };
  for (const Case &c : cases) {
    ObjectRun run;
    run.place(0, 1.0f, 1.0f, 0.0f);
    run.t->elements[0].protectflag = TD_LOCK_LOC_X;
    c.init(run.t);
    QVI_v3_copy(run.t->values, c.values);
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_EQ(run.locs[0], 1.0f) << c.name;
    EXPECT_NE(run.locs[1], 1.0f) << c.name;
  }
}

TEST(TransformModes, RotationAndScaleLocks)
{
  ObjectRun run;
  TransData *td = &run.t->elements[0];
  td->protectflag = TD_LOCK_ROT_X | TD_LOCK_ROT_Y | TD_LOCK_SCALE_Z;
  trans_rotation_init(run.t);
  /* About the world X axis only: the locked X angle stays 0. */
  const float x_axis[3] = {1, 0, 0};
  float mat[3][3];
  QVI_axis_angle_to_m3(mat, x_axis, 0.5f);
  trans_element_rotate(run.t, td, mat, V3D_AROUND_MEDIAN);
  EXPECT_NEAR(run.rot[0][0], 0.0f, 1e-6f);
  QVI_m3_from_scale(mat, x_axis);
  mat[1][1] = mat[2][2] = 3.0f;
  trans_element_resize(run.t, td, mat);
  EXPECT_FLOAT_EQ(run.size[0][1], 3.0f);
  EXPECT_FLOAT_EQ(run.size[0][2], 1.0f);
}

TEST(TransformModes, QuaternionLocksPerComponentOrThroughEuler)
{
  ObjectRun run;
  TransData *td = &run.t->elements[0];
  float quat[4] = {1, 0, 0, 0};
  run.ext[0].rot = nullptr;
  run.ext[0].quat = quat;
  QVI_quat_identity(run.ext[0].quat_init);
  td->rotmode = 0;
  const float z_axis[3] = {0, 0, 1};
  float mat[3][3];
  QVI_axis_angle_to_m3(mat, z_axis, 1.0f);

  td->protectflag = TD_LOCK_ROT_Z;
  trans_element_rotate(run.t, td, mat, V3D_AROUND_MEDIAN);
  EXPECT_NEAR(quat[0], 1.0f, 1e-6f);
  EXPECT_NEAR(quat[3], 0.0f, 1e-6f);

  td->protectflag = TD_LOCK_ROT_4D | TD_LOCK_ROT_W;
  trans_element_rotate(run.t, td, mat, V3D_AROUND_MEDIAN);
  EXPECT_FLOAT_EQ(quat[0], 1.0f);
  EXPECT_NEAR(quat[3], std::sin(0.5f), 1e-6f);
}

TEST(TransformModes, LimitLocationHoldsOnlyInWorldOrLocalSpace)
{
  struct Case {
    char ownspace;
    short flag2;
    float x;
  };
  const Case cases[] = {
      {CONSTRAINT_SPACE_WORLD, 2, 1.5f},
      {CONSTRAINT_SPACE_LOCAL, 2, 1.5f},
      {CONSTRAINT_SPACE_POSE, 2, 4.0f},
      {CONSTRAINT_SPACE_WORLD, 0, 4.0f},
  };
  for (const Case &c : cases) {
    ObjectRun run;
    bLocLimitConstraint data = {};
    data.xmax = 1.5f;
    data.flag = 0x2;
    data.flag2 = c.flag2;
    bConstraint con = {};
    con.type = CONSTRAINT_TYPE_LOCLIMIT;
    con.enforce = 1.0f;
    con.ownspace = c.ownspace;
    con.data = &data;
    run.t->elements[0].first_constraint = &con;
    trans_translation_init(run.t);
    run.t->values[0] = 4.0f;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_FLOAT_EQ(run.locs[0], c.x) << int(c.ownspace) << " " << c.flag2;
  }
}

TEST(TransformModes, ProportionalRotationScalesAngleByFactor)
{
  ObjectRun run(2);
  run.t->flag |= TF_PROP_EDIT;
  run.place(0, 1.0f, 0.0f, 0.0f);
  run.place(1, 2.0f, 0.0f, 0.0f);
  run.t->elements[1].flag = 0;
  run.t->elements[1].factor = 0.5f;
  trans_rotation_init(run.t);
  run.t->values[0] = kPi / 2;
  run.t->apply_op(run.t, run.t->mouse_pos);
  const float r0 = std::atan2(run.locs[1], run.locs[0]);
  const float r1 = std::atan2(run.locs[4], run.locs[3]);
  EXPECT_NEAR(std::fabs(r0), kPi / 2, 1e-5f);
  EXPECT_NEAR(std::fabs(r1), kPi / 4, 1e-5f);
  EXPECT_NEAR(run.rot[1][2] * 2.0f, run.rot[0][2], 1e-5f);
}

TEST(TransformModes, ApplyStopsAtNoActionAndPassesSkip)
{
  TestRun run(3);
  run.t->flag |= TF_POINTS;
  run.t->elements[0].flag |= TDF_SKIP;
  run.t->elements[2].flag |= TDF_NOACTION;
  trans_translation_init(run.t);
  run.t->values[0] = 1.0f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_EQ(run.locs[0], 0.0f);
  EXPECT_EQ(run.locs[3], 1.0f);
  EXPECT_EQ(run.locs[6], 0.0f);
}

TEST(TransformModes, InitSettings)
{
  struct Case {
    const char *name;
    void (*init)(TransInfo *);
    int mode, help_line, index_max;
    float increment;
    int flags_set;
  };
  const Case cases[] = {
      {"translation", trans_translation_init, TFM_TRANSLATION, HLP_NONE, 2, 0.5f, 0},
      {"rotation", trans_rotation_init, TFM_ROTATION, HLP_ANGLE, 0, 0.08726646f, 0},
      {"trackball", trans_trackball_init, TFM_TRACKBALL, HLP_TRACKBALL, 1, 0.08726646f,
       TF_NO_CONSTRAINT},
      {"resize", trans_resize_init, TFM_RESIZE, HLP_SPRING, 2, 0.1f, TF_NULL_ONE},
  };
  for (const Case &c : cases) {
    TestRun run(1);
    run.rv3d.gridview = 0.5f;
    c.init(run.t);
    EXPECT_EQ(run.t->mode, c.mode) << c.name;
    EXPECT_EQ(run.t->help_line, c.help_line) << c.name;
    EXPECT_EQ(run.t->value_index_max, c.index_max) << c.name;
    EXPECT_EQ(run.t->numeric.index_max, c.index_max) << c.name;
    EXPECT_FLOAT_EQ(run.t->increments[1], c.increment) << c.name;
    EXPECT_EQ(run.t->increments[0], 0.0f) << c.name;
    EXPECT_EQ(run.t->flag & (TF_NO_CONSTRAINT | TF_NULL_ONE), c.flags_set) << c.name;
  }
  TestRun run(1);
  trans_resize_init(run.t);
  EXPECT_EQ(run.t->numeric.flags, NF_NULL_ONE | NF_AFFECT_ALL | NF_NO_ZERO);
  TestRun view(1);
  const float axis[3] = {0.0f, 0.0f, -1.0f};
  trans_rotation_init(view.t);
  EXPECT_EQ(view.t->axis[2], axis[2]);
}

TEST(TransformModes, Headers)
{
  {
    TestRun run(1);
    HeaderArea area(run.t);
    trans_translation_init(run.t);
    QVI_m3_identity(run.t->constraint.mtx);
    trans_constraint_set(run.t, run.t->constraint.mtx, TC_APPLY | TC_AXIS_X, "along global X");
    type(run.t, {TWO});
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_EQ(area.text().rfind("D: 2| (2.0000) along global X", 0), 0u) << area.text();
    EXPECT_EQ(run.locs[0], 2.0f);
  }
  {
    TestRun run(1);
    HeaderArea area(run.t);
    trans_translation_init(run.t);
    run.t->values[0] = 1.5f;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_EQ(area.text(), "Dx: 1.5000   Dy: 0.0000  Dz: 0.0000 (1.5000)   ");
  }
  {
    TestRun run(1);
    HeaderArea area(run.t);
    trans_resize_init(run.t);
    run.t->values[0] = 2.0f;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_EQ(area.text(), "Scale X: 2.0000   Y: 2.0000  Z: 2.0000 ");
  }
  {
    TestRun run(1);
    HeaderArea area(run.t);
    trans_rotation_init(run.t);
    run.t->values[0] = kPi / 4;
    run.t->apply_op(run.t, run.t->mouse_pos);
    EXPECT_EQ(area.text(), "Rot: 45.00 ");
  }
}

TEST(TransformModes, TypedResizeUnderYOnly)
{
  ObjectRun run;
  run.place(0, 0.0f, 1.0f, 0.0f);
  trans_resize_init(run.t);
  QVI_m3_identity(run.t->constraint.mtx);
  trans_constraint_set(run.t, run.t->constraint.mtx, TC_APPLY | TC_AXIS_Y, "along global Y");
  type(run.t, {TWO});
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.t->values[0], 1.0f);
  EXPECT_FLOAT_EQ(run.t->values[1], 2.0f);
  EXPECT_FLOAT_EQ(run.t->values[2], 1.0f);
  EXPECT_FLOAT_EQ(run.size[0][0], 1.0f);
  EXPECT_FLOAT_EQ(run.size[0][1], 2.0f);
  EXPECT_FLOAT_EQ(run.locs[1], 2.0f);
}

int press(TransInfo *t, int key)
{
  wmEvent e = test_press(key);
  return trans_event_handle(t, &e);
}

TEST(TransformModes, RotateKeyTogglesTrackballAndOtherKeysSwitch)
{
  ObjectRun run;
  trans_rotation_init(run.t);
  press(run.t, R);
  EXPECT_EQ(run.t->mode, TFM_TRACKBALL);
  EXPECT_EQ(run.t->help_line, HLP_TRACKBALL);
  EXPECT_TRUE(run.t->flag & TF_NO_CONSTRAINT);
  press(run.t, R);
  EXPECT_EQ(run.t->mode, TFM_ROTATION);
  EXPECT_FALSE(run.t->flag & TF_NO_CONSTRAINT);
  EXPECT_EQ(run.t->apply_op, trans_rotation_apply);
  press(run.t, G);
  EXPECT_EQ(run.t->mode, TFM_TRANSLATION);
  press(run.t, S);
  EXPECT_EQ(run.t->mode, TFM_RESIZE);
  press(run.t, R);
  EXPECT_EQ(run.t->mode, TFM_ROTATION);
}

TEST(TransformModes, CancelAfterSwitchRestoresStart)
{
  bContext *C = CTX_create();
  ObjectRun run;
  run.place(0, 1.0f, 2.0f, 3.0f);
  trans_translation_init(run.t);
  run.t->values[0] = 5.0f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_EQ(run.locs[0], 6.0f);
  press(run.t, S);
  EXPECT_EQ(run.locs[0], 1.0f);
  run.t->values[0] = 3.0f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_EQ(run.size[0][0], 3.0f);
  press(run.t, ESC);
  EXPECT_EQ(trans_end(C, run.t), 2);
  EXPECT_EQ(run.locs[0], 1.0f);
  EXPECT_EQ(run.locs[2], 3.0f);
  EXPECT_EQ(run.size[0][0], 1.0f);
  CTX_free(C);
}

TEST(TransformModes, TrackballKeepsMouseValues)
{
  ObjectRun run;
  run.place(0, 0.0f, 0.0f, 1.0f);
  trans_trackball_init(run.t);
  run.t->values[0] = kPi / 2;
  run.t->values[1] = 0.0f;
  run.t->apply_op(run.t, run.t->mouse_pos);
  EXPECT_FLOAT_EQ(run.t->values[0], kPi / 2);
  /* A quarter turn about the view's X axis takes (0, 0, 1) into the YZ plane's Y axis. */
  EXPECT_NEAR(std::fabs(run.locs[1]), 1.0f, 1e-5f);
  EXPECT_NEAR(run.locs[2], 0.0f, 1e-5f);
}

} // namespace
