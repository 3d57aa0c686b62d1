/* Drivers: combining variables, the variable types, names, and scripted drivers. */

#include "anim_fixture.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "object_types.h"
#include "pose_types.h"

#include <cmath>

// Checks how a channel driver turns its variables into one value, by calling the evaluation
// functions on a driver that the fixture holds itself instead of a curve. A test appends
// variables, points their targets at the source lamp or other blocks, evaluates, and compares the
// result. The pose fixture further down builds on this one and adds an object with bones, for the
// variable types that read transforms. Failures show in up to three places: a returned 0, a
// message on stdout and the invalid flag on the driver, which tests clear by hand before provoking
// the next failure.
struct DriverTest : AnimFixture {
  ChannelDriver *driver = nullptr;
  Lamp *source = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
    source = add_lamp("Source");
  }
  void TearDown() override
  {
    // The destroy call takes a curve, so a curve on the stack carries the driver in. A test that
    // gives the driver to a real curve has to null the member first, or the driver would be
    // released here a second time.
    FCurve holder = {};
    holder.driver = driver;
    QKE_driver_destroy(&holder);
    AnimFixture::TearDown();
  }
  /* Variables reading location[0], [1], [2] of the source lamp. */
  void add_location_vars(float x, float y, float z)
  {
    values(source).location[0] = x;
    values(source).location[1] = y;
    values(source).location[2] = z;
    for (int i = 0; i < 3; i++) {
      DriverVar *dvar = QKE_driver_append_variable(driver);
      dvar->targets[0].id = &source->id;
      // The path is a heap string that no test frees: it belongs to the target once it is stored
      // there.
      dvar->targets[0].rna_path = QVI_str_format_alloc("location[%d]", i);
    }
  }
};

TEST_F(DriverTest, CombiningVariables)
{
  struct Case {
    int type;
    float x, y, z;
    float expected;
  };
  // For 1, 2, 6 the average is 9 / 3 = 3 and the sum 9. The last two rows catch an extreme that
  // starts from 0 instead of from the first variable: the maximum of -5, -3, -4 would come out as
  // 0, and so would the minimum of 5, 3, 4. Their extreme also sits in the middle, so taking the
  // first or last variable fails too.
  const Case cases[] = {
      {DRIVER_TYPE_AVERAGE, 1, 2, 6, 3}, {DRIVER_TYPE_SUM, 1, 2, 6, 9},
      {DRIVER_TYPE_MIN, 1, 2, 6, 1},     {DRIVER_TYPE_MAX, 1, 2, 6, 6},
      {DRIVER_TYPE_MAX, -5, -3, -4, -3}, {DRIVER_TYPE_MIN, 5, 3, 4, 3},
  };
  add_location_vars(0, 0, 0);
  for (const Case &c : cases) {
    values(source).location[0] = c.x;
    values(source).location[1] = c.y;
    values(source).location[2] = c.z;
    driver->type = c.type;
    EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), c.expected) << "type " << c.type;
    // The result is returned and also left in the driver, where later readers find it.
    EXPECT_FLOAT_EQ(driver->curval, c.expected);
  }
}

TEST_F(DriverTest, NoVariablesOrOneVariable)
{
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  DriverVar *dvar = QKE_driver_append_variable(driver);
  dvar->targets[0].id = &source->id;
  dvar->targets[0].rna_path = QVI_str_dup("energy");
  values(source).energy = 4.5f;
  driver->type = DRIVER_TYPE_AVERAGE;
  // A single variable passes through unchanged, and its own value is kept in the variable as well.
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 4.5f);
  EXPECT_FLOAT_EQ(dvar->curval, 4.5f);
  // The type matches no combining rule, so evaluation hands back the stored value. It is preset to
  // 2 because 4.5 is still there from the step before and would not tell keeping from recomputing.
  driver->type = 9;
  driver->curval = 2.0f;
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 2.0f) << "unknown types keep the value";
}

TEST_F(DriverTest, VariablesAreNamedUniquely)
{
  DriverVar *first = QKE_driver_append_variable(driver);
  DriverVar *second = QKE_driver_append_variable(driver);
  DriverVar *third = QKE_driver_append_variable(driver);
  EXPECT_STREQ(first->name, "var");
  EXPECT_STREQ(second->name, "var_001");
  EXPECT_STREQ(third->name, "var_002");
  // Appending to a driver that is not scripted leaves the rename flag down. Removing a variable
  // from a scripted one raises it, as the checks below show.
  EXPECT_EQ(driver->flag & DRIVER_FLAG_RENAMEVAR, 0);
  driver->type = DRIVER_TYPE_PYTHON;
  QKE_driver_remove_variable(driver, second);
  EXPECT_TRUE(driver->flag & DRIVER_FLAG_RENAMEVAR);
  EXPECT_EQ(QVI_list_count(&driver->variables), 2);
}

TEST_F(DriverTest, SetTypeFillsTargetsFromTheTable)
{
  DriverVar *dvar = QKE_driver_append_variable(driver);
  // Type 1 works on two targets, and setting it also fills each target's flag and block type. Code
  // that fills targets by hand should therefore set the type first.
  QKE_driver_variable_set_type(dvar, 1);
  EXPECT_EQ(dvar->num_targets, 2);
  EXPECT_EQ(dvar->targets[1].flag, 0x3);
  EXPECT_EQ(dvar->targets[1].idtype, ID_OB);
  QKE_driver_variable_set_type(dvar, 4);
  EXPECT_EQ(dvar->type, 1) << "types above 3 are ignored";
}

TEST_F(DriverTest, FailingTargetsMarkTheDriverInvalid)
{
  DriverVar *dvar = QKE_driver_append_variable(driver);
  testing::internal::CaptureStdout();
  // The fresh variable has a target without a block, which is reported even though this test has
  // not raised the debug flag yet.
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: driver has an invalid target to use \n");
  EXPECT_TRUE(driver->flag & DRIVER_FLAG_INVALID);

  // Clears the mark of the first failure, so that the check after the second one proves that the
  // bad path set it again.
  driver->flag = 0;
  dvar->targets[0].id = &source->id;
  dvar->targets[0].rna_path = QVI_str_dup("no_such_property");
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  // The lamp was created as "Source"; the message prints the block name with its two-letter type
  // code in front.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Driver Evaluation Error: cannot resolve target for LASource -> no_such_property \n");
  EXPECT_TRUE(driver->flag & DRIVER_FLAG_INVALID);
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f) << "invalid drivers give 0";
}

TEST_F(DriverTest, ScriptedDriversFollowTheAutomaticScriptSetting)
{
  driver->type = DRIVER_TYPE_PYTHON;
  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an empty expression never runs";

  QVI_str_copy_bounded(driver->expression, "frame * 2", sizeof(driver->expression));
  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "skipping driver 'frame * 2', automatic scripts are disabled\n");
  // A skipped script is not a failure: the driver gives 0 but stays valid, so it can run once the
  // setting changes.
  EXPECT_EQ(driver->flag & DRIVER_FLAG_INVALID, 0);

  // With the setting on, the same expression is attempted and fails here. Both outcomes return 0,
  // so the invalid flag is what tells an attempt from a skip.
  QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 0.0f);
  EXPECT_TRUE(driver->flag & DRIVER_FLAG_INVALID);
}

struct DriverPoseTest : DriverTest {
  Object *ob = nullptr;
  void SetUp() override
  {
    DriverTest::SetUp();
    ob = reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, "Rig"));
    ob->pose = MEM_calloc_struct<bPose>("pose");
    // With an identity object matrix, pose space and world space coincide, and expected values can
    // be read straight from the bone data.
    QVI_m4_identity(ob->obmat);
  }
  // Makes the named channel if the pose lacks it and gives it a pure rotation about z, in radians.
  // Only the pose matrix is written; the head position stays as it was.
  bPoseChannel *bone(const char *name, float angle_z)
  {
    bPoseChannel *pchan = QKE_pose_channel_verify(ob->pose, name);
    const float eul[3] = {0.0f, 0.0f, angle_z};
    QVI_euler_to_m4(pchan->pose_mat, eul);
    return pchan;
  }
  DriverVar *bone_var(int type, const char *first, const char *second)
  {
    DriverVar *dvar = QKE_driver_append_variable(driver);
    // The type comes before the targets because setting it fills target fields from its table. A
    // null second name leaves the second target alone, for types that use one target.
    QKE_driver_variable_set_type(dvar, type);
    dvar->targets[0].id = &ob->id;
    QVI_str_copy_bounded(dvar->targets[0].pchan_name, first, 32);
    if (second) {
      dvar->targets[1].id = &ob->id;
      QVI_str_copy_bounded(dvar->targets[1].pchan_name, second, 32);
    }
    return dvar;
  }
};

TEST_F(DriverPoseTest, RotationalDifferenceTakesTheShortWay)
{
  const float deg = float(M_PI) / 180.0f;
  // Subtracting the angles gives 340 degrees; the short way round, across 180, is 20.
  bone("A", 170.0f * deg);
  bone("B", -170.0f * deg);
  DriverVar *dvar = bone_var(1, "A", "B");
  EXPECT_NEAR(QKE_driver_variable_value(driver, dvar), 20.0f * deg, 1e-4f);
}

TEST_F(DriverPoseTest, RotationalDifferenceMessages)
{
  bone("A", 0.0f);
  struct Case {
    const char *first, *second, *message;
  };
  // Only "A" exists in the pose, so "X" and "Y" are the missing bones. Each row pins a different
  // message: first missing, both missing, second missing.
  const Case cases[] = {
      {"X", "A",
       "Driver Evaluation Error: Rotational difference failed - first target not valid "
       "PoseChannel \n"},
      {"X", "Y", "Driver Evaluation Error: Rotational difference failed - first 2 targets invalid \n"},
      {"A", "Y",
       "Driver Evaluation Error: Rotational difference failed - second target not valid "
       "PoseChannel \n"},
  };
  for (const Case &c : cases) {
    driver->flag = 0;
    DriverVar *dvar = bone_var(1, c.first, c.second);
    testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(QKE_driver_variable_value(driver, dvar), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_TRUE(driver->flag & DRIVER_FLAG_INVALID);
    QKE_driver_remove_variable(driver, dvar);
  }
}

TEST_F(DriverPoseTest, TransformChannelOfAQuaternionBoneDecomposesInXYZ)
{
  const float eul[3] = {0.3f, -0.2f, 0.5f};
  bPoseChannel *pchan = QKE_pose_channel_verify(ob->pose, "Q");
  pchan->rotmode = 0;
  // The matrix is built from angles in XYZ order while the bone's own mode is 0, a quaternion.
  // Getting the same three angles back shows which order the decomposition falls back to.
  QVI_euler_order_to_m4(pchan->pose_mat, eul, 1);
  DriverVar *dvar = bone_var(3, "Q", nullptr);
  for (int axis = 0; axis < 3; axis++) {
    // Channels 3, 4 and 5 are the rotations about x, y and z, so axis 2 reads channel 5 and
    // expects 0.5.
    dvar->targets[0].transChan = short(3 + axis);
    EXPECT_NEAR(QKE_driver_variable_value(driver, dvar), eul[axis], 1e-5f) << axis;
  }
  // Row 3 of the matrix holds the translation, so channel 1 reads the y location, 4. Channel 9
  // below matches no transform and gives 0.
  pchan->pose_mat[3][1] = 4.0f;
  dvar->targets[0].transChan = 1;
  EXPECT_FLOAT_EQ(QKE_driver_variable_value(driver, dvar), 4.0f);
  dvar->targets[0].transChan = 9;
  EXPECT_FLOAT_EQ(QKE_driver_variable_value(driver, dvar), 0.0f);
}

TEST_F(DriverPoseTest, LocationDifferenceOfObjectAndBone)
{
  bPoseChannel *pchan = QKE_pose_channel_verify(ob->pose, "Tip");
  pchan->pose_head[0] = 3.0f;
  pchan->pose_head[1] = 4.0f;
  ob->obmat[3][2] = 0.0f;
  // The empty second name makes that target the object itself, at the origin. The bone's head is
  // at (3, 4, 0), so the distance is the root of 9 + 16, which is 5.
  DriverVar *dvar = bone_var(2, "Tip", "");
  EXPECT_FLOAT_EQ(QKE_driver_variable_value(driver, dvar), 5.0f);
}

TEST_F(DriverTest, SinglePropertyOfAProxyReadsItsSource)
{
  Object *proxy = reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, "P"));
  Object *from = reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, "F"));
  proxy->proxy_from = from;
  // Registers an "energy" property on objects at run time, read by the same getter as the lamp's,
  // so its values come from the table keyed by block. The proxy holds 1 and its source 8, which
  // shows whose value was read.
  StructRNA *object_type = RNA_def_struct(&QUORVIX_RNA, "Object", "ID");
  auto *energy = reinterpret_cast<FloatPropertyRNA *>(def_prop(object_type, "energy", PROP_FLOAT));
  energy->get = test_energy_get;
  test_lamp_values()[from].energy = 8.0f;
  test_lamp_values()[proxy].energy = 1.0f;
  DriverVar *dvar = QKE_driver_append_variable(driver);
  dvar->targets[0].id = &proxy->id;
  dvar->targets[0].rna_path = QVI_str_dup("energy");
  EXPECT_FLOAT_EQ(QKE_driver_evaluate(driver, 0.0f), 8.0f);
}

/* A whole database going at once clears, in the current one, the targets at its blocks and keeps
 * the rest; the current one going itself loses every target. */
TEST_F(DriverTest, FreeingADatabaseClearsTheTargetsAtItsBlocks)
{
  Main *other = MEM_calloc_struct<Main>("other main");
  ID *elsewhere = QKE_id_create_in_list(&other->lamps, ID_LA, "Elsewhere");
  DriverVar *at_other = QKE_driver_append_variable(driver);
  at_other->targets[0].id = elsewhere;
  DriverVar *at_source = QKE_driver_append_variable(driver);
  at_source->targets[0].id = &source->id;
  Lamp *driven = add_lamp("Driven");
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->driver = driver;
  // The curve owns the driver from here on. The null keeps TearDown from releasing it again.
  driver = nullptr;
  // The curve hangs on the animation data of a lamp in the current database, so that clearing can
  // reach the driver's targets from there.
  QVI_list_push_back(&QKE_animdata_ensure(&driven->id)->drivers, fcu);

  QKE_main_destroy(other);
  EXPECT_EQ(at_other->targets[0].id, nullptr);
  EXPECT_EQ(at_source->targets[0].id, &source->id);

  // Calls the hook directly with the current database as both the one searched and the one going.
  // Nothing is actually freed, so the variable can still be read afterwards.
  QKE_id_hooks.driver_targets_clear_main(bmain(), bmain());
  EXPECT_EQ(at_source->targets[0].id, nullptr);
}
