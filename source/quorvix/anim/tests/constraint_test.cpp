/* The constraint stack and its types: skipping, influence mixing, spaces, names, the registry,
 * and each type's effect on an owner object against a target object. */

#include "QKE_constraint.h"

#include "anim_fixture.h"

#include "QKE_armature.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_curve.h"
#include "QKE_curve_path.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_object_transform.h"
#include "QKE_object_bounds.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"

#include "constraint_settings_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "meshdata_types.h"
#include "text_types.h"
#include "QKE_text.h"
#include "object_types.h"
#include "pose_types.h"
#include "bone_types.h"
#include "armature_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds an owner and a target as plain zeroed objects outside any document. A test adds
// constraints to the owner, sets both matrices and calls solve, which starts from owner.obmat and
// leaves its result there. A second solve therefore continues from the first one unless the matrix
// is reset, while values that a constraint stores in its own settings carry over in any case.
struct ConstraintFixture : AnimFixture {
  Object owner{}, target{};

  void SetUp() override
  {
    AnimFixture::SetUp();
    // A zeroed matrix has axes of no length, so both objects need a proper starting transform.
    QVI_m4_identity(owner.obmat);
    QVI_m4_identity(target.obmat);
    QVI_str_copy_bounded(owner.id.name, "OBOwner", sizeof(owner.id.name));
    QVI_str_copy_bounded(target.id.name, "OBTarget", sizeof(target.id.name));
  }
  void TearDown() override
  {
    // The owner is a member of the fixture and belongs to no document, so its constraints have to
    // be freed here, before the base fixture is torn down.
    QKE_constraint_list_free(&owner.constraints);
    AnimFixture::TearDown();
  }

  /* A constraint of type on the owner aimed at the target (types with a target). */
  template <typename T> T *add(short type, Object *tar = nullptr)
  {
    // T has to be the settings struct that belongs to type, as the cast from the untyped data
    // pointer cannot notice a mismatch. The target is assigned only where T has a member named
    // tar. Passing null means the fixture's target, so a test that wants no target clears the
    // pointer afterwards.
    bConstraint *con = QKE_constraint_add_to_object(&owner, nullptr, type);
    EXPECT_NE(con, nullptr);
    T *data = static_cast<T *>(con->data);
    if constexpr (requires { data->tar; }) {
      data->tar = tar ? tar : &target;
    }
    return data;
  }
  bConstraint *last() { return static_cast<bConstraint *>(owner.constraints.last); }

  void solve(float time = 1.0f)
  {
    // The three calls belong together: the context is made for the owner, the stack works in it,
    // and finishing it ends the evaluation. After that owner.obmat holds the result and
    // owner.constinv the inverse of the change.
    bConstraintOb *cob =
        QKE_constraint_eval_context_create(nullptr, &owner, nullptr, CONSTRAINT_OBTYPE_OBJECT);
    QKE_constraint_stack_solve(&owner.constraints, cob, time);
    QKE_constraint_eval_context_finish(cob);
  }
  void place(Object &ob, float x, float y, float z)
  {
    // Row 3 of a matrix is its translation. The other rows are left alone, so rotation and scale
    // survive a move.
    ob.obmat[3][0] = x;
    ob.obmat[3][1] = y;
    ob.obmat[3][2] = z;
  }
};

void expect_v3(const float *a, float x, float y, float z, float eps = 1e-5f)
{
  EXPECT_NEAR(a[0], x, eps);
  EXPECT_NEAR(a[1], y, eps);
  EXPECT_NEAR(a[2], z, eps);
}

// Sets the rotation to the given angle about z rather than adding to the one already there;
// location and axis lengths are kept. Both are read out first because the last call overwrites m.
void rotate_z(float m[4][4], float degrees)
{
  const float loc[3] = {m[3][0], m[3][1], m[3][2]};
  float size[3];
  QVI_m4_axis_lengths(size, m);
  const float eul[3] = {0, 0, degrees * float(M_PI) / 180.0f};
  QVI_m4_from_loc_euler_size(m, loc, eul, size);
}

}  // namespace

/* ---- The stack ---- */

TEST_F(ConstraintFixture, RegistryNamesTypesAndRejectsUnknownNumbers)
{
  const struct {
    int type;
    const char *ui_name, *struct_name;
    bool solves;
  } table[] = {
      {1, "ChildOf", "bChildOfConstraint", true},
      {3, "IK", "bKinematicConstraint", false},
      {11, "Script", "bPythonConstraint", true},
      {17, "RigidBody Joint", "bRigidBodyJointConstraint", false},
      {22, "Spline IK", "bSplineIKConstraint", false},
      {24, "Maintain Volume", "bSameVolumeConstraint", true},
  };
  // The table fixes the names and numbers of a few types and whether they have a solve function.
  // Three of them, IK, RigidBody Joint and Spline IK, have a record but no solve.
  for (const auto &row : table) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_from_type(row.type);
    ASSERT_NE(cti, nullptr) << row.type;
    EXPECT_EQ(cti->type, row.type);
    EXPECT_STREQ(cti->ui_name, row.ui_name);
    EXPECT_STREQ(cti->struct_name, row.struct_name);
    EXPECT_EQ(cti->solve != nullptr, row.solves) << row.ui_name;
  }
  // The numbers 1 to 24 have no gaps, and each record must carry the number it was looked up by.
  for (int type = 1; type <= 24; type++) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_from_type(type);
    ASSERT_NE(cti, nullptr) << type;
    EXPECT_EQ(cti->type, type);
  }
  // Both ends outside the range give null, but type 0 does so silently while 25 prints a message.
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_constraint_typeinfo_from_type(0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_constraint_typeinfo_from_type(25), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No valid constraint type-info data available. Type = 25 \n");

  testing::internal::CaptureStdout();
  // An unregistered type still yields a constraint, with a fallback name and no settings. The
  // solver has to pass over it: the target stands at (1, 2, 3) and the owner stays at the origin.
  bConstraint *unknown = QKE_constraint_add_to_object(&owner, "", 40);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(unknown, nullptr);
  EXPECT_STREQ(unknown->name, "Const");
  EXPECT_EQ(unknown->data, nullptr);
  place(target, 1, 2, 3);
  testing::internal::CaptureStdout();
  solve();
  testing::internal::GetCapturedStdout();
  expect_v3(owner.obmat[3], 0, 0, 0);
}

TEST_F(ConstraintFixture, NewConstraintsAreNamedUniquelyAndBecomeActive)
{
  for (int i = 0; i < 3; i++) {
    add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
  }
  // The three constraints start from the same default name, so the second and third get a numbered
  // suffix.
  const char *names[] = {"Copy Location", "Copy Location.001", "Copy Location.002"};
  int i = 0;
  for (bConstraint *con = static_cast<bConstraint *>(owner.constraints.first); con;
       con = con->next, i++) {
    EXPECT_STREQ(con->name, names[i]);
    EXPECT_EQ(con->enforce, 1.0f);
    EXPECT_TRUE(con->flag & CONSTRAINT_EXPAND);
  }
  EXPECT_EQ(QKE_constraint_active_get(&owner.constraints), last());
  EXPECT_EQ(QKE_constraint_find_by_name(&owner.constraints, "Copy Location.001"),
            last()->prev);
  // Index 1 is the middle constraint, which leaves two. Index 5 is then past the end and reports 0
  // without removing anything.
  EXPECT_EQ(QKE_constraint_remove_at(&owner.constraints, 1), 1);
  EXPECT_EQ(QKE_constraint_find_by_name(&owner.constraints, "Copy Location.001"), nullptr);
  EXPECT_EQ(QKE_constraint_remove_at(&owner.constraints, 5), 0);
}

TEST_F(ConstraintFixture, SkippedConstraintsLeaveTheMatrixAndCollectNoTargets)
{
  const struct {
    const char *what;
    float enforce;
    short flag;
    bool skipped;
  } table[] = {
      {"influence 0", 0.0f, 0, true},
      {"muted", 1.0f, CONSTRAINT_OFF, true},
      {"disabled", 1.0f, CONSTRAINT_DISABLE, true},
      {"enabled", 1.0f, 0, false},
  };
  for (const auto &row : table) {
    QKE_constraint_list_free(&owner.constraints);
    QVI_m4_identity(owner.obmat);
    // The start differs from the target in location and rotation, so the enabled row is certain to
    // change the matrix and the skipped rows can be compared bit for bit.
    owner.obmat[3][0] = 0.25f;
    place(target, 1, 2, 3);
    rotate_z(target.obmat, 30);
    add<bTransLikeConstraint>(CONSTRAINT_TYPE_TRANSLIKE);
    last()->enforce = row.enforce;
    last()->flag |= row.flag;
    float before[4][4];
    QVI_m4_copy(before, owner.obmat);

    bConstraintOb *cob =
        QKE_constraint_eval_context_create(nullptr, &owner, nullptr, CONSTRAINT_OBTYPE_OBJECT);
    // The peak is reset after the context exists, so its memory does not count. A record that is
    // allocated and freed during the solve lifts the peak above the bytes still in use, which
    // reveals that a target was collected even though nothing is left of it.
    MEM_reset_peak_bytes();
    QKE_constraint_stack_solve(&owner.constraints, cob, 1.0f);
    const bool allocated = MEM_peak_bytes() > MEM_bytes_in_use();
    QKE_constraint_eval_context_finish(cob);

    EXPECT_EQ(allocated, !row.skipped) << row.what << ": a target is collected";
    EXPECT_EQ(std::memcmp(before, owner.obmat, sizeof(before)) == 0, row.skipped) << row.what;
  }
}

TEST_F(ConstraintFixture, HalfInfluenceMixesRotationLocationAndScaleHalfway)
{
  // Location, rotation and scale are mixed separately. Halfway from the identity to a target at x
  // = 2, turned by 90 degrees and scaled by 3, lies x = 1, 45 degrees and scale 2, so the first
  // row is 2 * (0.707, 0.707, 0). Averaging the matrices element by element would give (0.5, 1.5,
  // 0) instead.
  place(target, 2, 0, 0);
  rotate_z(target.obmat, 90);
  for (int i = 0; i < 3; i++) {
    QVI_v3_scale(target.obmat[i], target.obmat[i], 3.0f);
  }
  add<bTransLikeConstraint>(CONSTRAINT_TYPE_TRANSLIKE);
  last()->enforce = 0.5f;
  solve();
  expect_v3(owner.obmat[3], 1, 0, 0);
  const float h = 2.0f * std::sqrt(0.5f);
  expect_v3(owner.obmat[0], h, h, 0);
  expect_v3(owner.obmat[1], -h, h, 0);
  expect_v3(owner.obmat[2], 0, 0, 2);
}

TEST_F(ConstraintFixture, LocalSpaceIsWorldSpaceOnlyWithoutAParent)
{
  Object parent{};
  QVI_m4_identity(parent.obmat);
  place(parent, 10, 0, 0);
  // The owner starts out zeroed, and a zero parent inverse would spoil the conversion to local
  // space.
  QVI_m4_identity(owner.parentinv);
  place(target, 1, 2, 3);
  // With the parent at x = 10, the target's world x of 1 is written as the owner's local x, which
  // is 11 in the world. In world space, or without a parent, the same copy gives 1.
  const struct {
    Object *parent;
    char ownspace;
    float x;
  } table[] = {
      {nullptr, CONSTRAINT_SPACE_WORLD, 1},
      {nullptr, CONSTRAINT_SPACE_LOCAL, 1},
      {&parent, CONSTRAINT_SPACE_WORLD, 1},
      {&parent, CONSTRAINT_SPACE_LOCAL, 11},
  };
  for (const auto &row : table) {
    QKE_constraint_list_free(&owner.constraints);
    QVI_m4_identity(owner.obmat);
    owner.parent = row.parent;
    if (row.parent) {
      place(owner, 10, 0, 0);
    }
    add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
    last()->ownspace = row.ownspace;
    solve();
    expect_v3(owner.obmat[3], row.x, 2, 3);
  }
  // The parent is a local variable, so the owner must not keep pointing at it after the test.
  owner.parent = nullptr;
}

TEST_F(ConstraintFixture, ContextFinishKeepsTheInverseOfTheChange)
{
  place(target, 1, 2, 3);
  add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
  solve();
  float back[4][4];
  // The constraint moved the owner from the origin to (1, 2, 3). Multiplying the result by
  // constinv has to bring it back to the origin.
  QVI_m4_mul(back, owner.obmat, owner.constinv);
  expect_v3(back[3], 0, 0, 0);
}

TEST_F(ConstraintFixture, ListsDuplicateWithOwnSettingsAndRetargetCopies)
{
  auto *data = add<bSplineIKConstraint>(CONSTRAINT_TYPE_SPLINEIK);
  data->points = MEM_calloc_array<float>(3, "test joint bindings");
  data->numpoints = 3;
  add<bPythonConstraint>(CONSTRAINT_TYPE_PYTHON);
  Object copy{};
  // The new ID is what the remap step below follows: it turns a pointer to the target into a
  // pointer to the copy, in the duplicated list alone.
  target.id.newid = &copy.id;
  ListBase dup = {nullptr, nullptr};
  QKE_constraint_list_duplicate(&dup, &owner.constraints, 0);
  ASSERT_EQ(QVI_list_count(&dup), 2);
  auto *first = static_cast<bConstraint *>(dup.first);
  auto *spline = static_cast<bSplineIKConstraint *>(first->data);
  // A duplicate needs its own settings block and its own copy of what the settings own, here the
  // points array and the script properties. Sharing either would free it twice when both lists are
  // freed.
  EXPECT_NE(spline, data);
  EXPECT_NE(spline->points, data->points);
  auto *script = static_cast<bPythonConstraint *>(first->next->data);
  ASSERT_NE(script->prop, nullptr);
  EXPECT_NE(script->prop, static_cast<bPythonConstraint *>(last()->data)->prop);
  QKE_constraint_list_remap_new_ids(&dup);
  EXPECT_EQ(spline->tar, &copy);
  EXPECT_EQ(data->tar, &target);
  // The duplicated list hangs on no object, so the fixture will not free it. The new ID is cleared
  // because the copy it points to ends with this test.
  QKE_constraint_list_free(&dup);
  target.id.newid = nullptr;
}

TEST_F(ConstraintFixture, BoneTargetAtHalfwayUsesThePointAlongTheBone)
{
  bArmature *arm = QKE_armature_create("Rig");
  Object rig{};
  rig.type = OB_ARMATURE;
  rig.data = arm;
  QVI_m4_identity(rig.obmat);
  Bone *bone = MEM_calloc_struct<Bone>("test bone");
  QVI_str_copy_bounded(bone->name, "Arm", sizeof(bone->name));
  const float tail[3] = {0, 2, 0};
  QVI_v3_copy(bone->tail, tail);
  bone->layer = 1;
  QVI_list_push_back(&arm->bonebase, bone);
  // The order matters: the rest matrices fill arm_mat, the channels are then built from the
  // armature, and the pose matrix and tail are copied from the rest state by hand because no pose
  // is evaluated here.
  QKE_armature_rest_matrices(arm);
  QKE_pose_rebuild_channels(&rig, arm);
  bPoseChannel *pchan = QKE_pose_channel_lookup(rig.pose, "Arm");
  ASSERT_NE(pchan, nullptr);
  QVI_m4_copy(pchan->pose_mat, bone->arm_mat);
  QVI_v3_copy(pchan->pose_tail, tail);

  auto *data = add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE, &rig);
  QVI_str_copy_bounded(data->subtarget, "Arm", sizeof(data->subtarget));
  // The bone runs from the origin to (0, 2, 0), so a headtail of 0.5 is the point (0, 1, 0).
  last()->headtail = 0.5f;
  solve();
  expect_v3(owner.obmat[3], 0, 1, 0);

  // The constraint aims at the local rig, so it is freed while the rig still exists.
  QKE_constraint_list_free(&owner.constraints);
  QKE_pose_destroy(rig.pose);
}

/* ---- Copying, limits, floor, distance, transform ---- */

TEST_F(ConstraintFixture, CopyLocationAndScaleWithInversionAndOffset)
{
  place(owner, 5, 6, 7);
  place(target, 1, 2, 3);
  // Just z changes: the target's 3 is negated and added to the owner's 7, which makes 4. The
  // owner's x and y stay at 5 and 6.
  add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE)->flag = 0x4 | 0x40 | 0x80;
  solve();
  expect_v3(owner.obmat[3], 5, 6, 4);

  QKE_constraint_list_free(&owner.constraints);
  QVI_m4_identity(owner.obmat);
  for (int i = 0; i < 3; i++) {
    owner.obmat[i][i] = 2.0f;
    target.obmat[i][i] = 3.0f;
  }
  auto *size = add<bSizeLikeConstraint>(CONSTRAINT_TYPE_SIZELIKE);
  // With 0x8 set, the owner's 2 and the target's 3 combine to 4, which is 2 + (3 - 1) and neither
  // their sum nor their product. Without it the scale is replaced by 3, although that solve starts
  // from the 4 left by the one before.
  size->flag |= 0x8;
  solve();
  expect_v3(owner.obmat[0], 4, 0, 0);
  expect_v3(owner.obmat[2], 0, 0, 4);
  size->flag &= ~0x8;
  solve();
  expect_v3(owner.obmat[1], 0, 3, 0);
}

TEST_F(ConstraintFixture, CopyRotationTakesOnlyTheChosenAxes)
{
  rotate_z(target.obmat, 40);
  auto *data = add<bRotateLikeConstraint>(CONSTRAINT_TYPE_ROTLIKE);
  // The target is turned about z alone, so copying x and y brings nothing over and the owner stays
  // unrotated. The second pair of flags takes z with its sign reversed, turning 40 degrees into
  // -40.
  data->flag = 0x1 | 0x2;
  solve();
  float eul[3];
  QVI_m4_to_euler(eul, owner.obmat);
  expect_v3(eul, 0, 0, 0);
  data->flag = 0x4 | 0x40;
  solve();
  QVI_m4_to_euler(eul, owner.obmat);
  expect_v3(eul, 0, 0, -40.0f * float(M_PI) / 180.0f);
}

// The limit is 2 with a soft zone 0.5 wide, so it begins at 1.5. A distance of 1 is left alone and
// 3 is cut to 2. At 1.75 the exponent is (2 - 1.75) / 0.5 = 0.5 and the result is about 1.676. The
// row starting at 0 has no direction to the target and must not divide by that length.
TEST_F(ConstraintFixture, LimitDistanceInsideWithASoftZone)
{
  const struct {
    float start, expected;
  } table[] = {{1.0f, 1.0f}, {1.75f, 2.0f + 0.5f * (1.0f - std::exp(0.5f))}, {3.0f, 2.0f},
               {0.0f, 0.0f}};
  for (const auto &row : table) {
    QKE_constraint_list_free(&owner.constraints);
    QVI_m4_identity(owner.obmat);
    place(owner, row.start, 0, 0);
    auto *data = add<bDistLimitConstraint>(CONSTRAINT_TYPE_DISTLIMIT);
    data->dist = 2.0f;
    data->soft = 0.5f;
    data->flag = 0x1;
    solve();
    EXPECT_NEAR(owner.obmat[3][0], row.expected, 1e-4f) << row.start;
    EXPECT_FALSE(std::isnan(owner.obmat[3][1])) << "an owner on its target stays";
  }
  EXPECT_NEAR(owner.obmat[3][0], 0.0f, 0.0f);
}

TEST_F(ConstraintFixture, LimitDistanceModesAndFirstMeasurement)
{
  // Mode 1 keeps the owner outside the distance: 1 is pushed out to 2 and 3 is left alone. Mode 2
  // holds it on the surface, so both starts end at 2.
  const struct {
    short mode;
    float start, expected;
  } table[] = {{1, 1.0f, 2.0f}, {1, 3.0f, 3.0f}, {2, 1.0f, 2.0f}, {2, 3.0f, 2.0f}};
  for (const auto &row : table) {
    QKE_constraint_list_free(&owner.constraints);
    QVI_m4_identity(owner.obmat);
    place(owner, row.start, 0, 0);
    auto *data = add<bDistLimitConstraint>(CONSTRAINT_TYPE_DISTLIMIT);
    data->dist = 2.0f;
    data->mode = row.mode;
    solve();
    EXPECT_NEAR(owner.obmat[3][0], row.expected, 1e-5f) << row.mode << " " << row.start;
  }
  QKE_constraint_list_free(&owner.constraints);
  place(owner, 0, 3, 0);
  // The distance is left as it was created. The first solve then measures the present one, stores
  // 3 in the settings and leaves the owner where it is.
  auto *data = add<bDistLimitConstraint>(CONSTRAINT_TYPE_DISTLIMIT);
  solve();
  EXPECT_FLOAT_EQ(data->dist, 3.0f) << "measured and stored";
  expect_v3(owner.obmat[3], 0, 3, 0);
}

TEST_F(ConstraintFixture, FloorLiftsTheOwnerAndStickyKeepsTheContactPoint)
{
  place(owner, 1, 1, 0.2f);
  auto *data = add<bMinMaxConstraint>(CONSTRAINT_TYPE_MINMAX);
  // The floor lies 0.5 above the target's z of 0, so an owner at 0.2 is lifted to 0.5.
  data->offset = 0.5f;
  solve();
  expect_v3(owner.obmat[3], 1, 1, 0.5f);

  // The steps below depend on each other through the settings. The first solve touches the floor,
  // sets 0x2 and remembers the point (1, 1, 0.5). While that bit is set, an owner moved below the
  // floor goes back to the remembered point. At z = 2 it is clear of the floor, the bit is dropped
  // and the owner moves freely.
  data->flag = 0x1;
  place(owner, 1, 1, 0.2f);
  solve();
  EXPECT_TRUE(data->flag & 0x2);
  place(owner, 4, 5, 0.1f);
  solve();
  expect_v3(owner.obmat[3], 1, 1, 0.5f);
  place(owner, 4, 5, 2.0f);
  solve();
  EXPECT_FALSE(data->flag & 0x2) << "above the floor again";
  expect_v3(owner.obmat[3], 4, 5, 2.0f);

  // A side number outside the known ones leaves the owner untouched, even far below the floor.
  data->minmaxflag = 9;
  place(owner, 0, 0, -3.0f);
  solve();
  expect_v3(owner.obmat[3], 0, 0, -3.0f);
}

TEST_F(ConstraintFixture, MaintainVolumeScalesTheOtherRowsByTheFreeAxis)
{
  // The settings stay at their defaults, which make y the free axis. It keeps its length of 4,
  // while the two other rows, of length 1, are both scaled by the same 0.125, equal to sqrt(1 / 4)
  // / 4.
  owner.obmat[1][1] = 4.0f;
  add<bSameVolumeConstraint>(CONSTRAINT_TYPE_SAMEVOL);
  solve();
  expect_v3(owner.obmat[0], 0.125f, 0, 0);
  expect_v3(owner.obmat[1], 0, 4, 0);
  expect_v3(owner.obmat[2], 0, 0, 0.125f);
}

TEST_F(ConstraintFixture, LimitsClampLocationRotationAndScale)
{
  // Three constraints run in one stack, and each may change nothing but its own part of the
  // transform. Location (5, -5, 0) becomes (2, -1, 0), the x length goes from 1 to 1.5, and the
  // turn of 60 degrees, about 1.047 radians, is cut to 0.5.
  place(owner, 5, -5, 0);
  auto *loc = add<bLocLimitConstraint>(CONSTRAINT_TYPE_LOCLIMIT);
  loc->xmax = 2.0f;
  loc->ymin = -1.0f;
  loc->flag = 0x2 | 0x4;
  auto *size = add<bSizeLimitConstraint>(CONSTRAINT_TYPE_SIZELIMIT);
  size->xmin = size->xmax = 1.5f;
  size->flag = 0x1;
  auto *rot = add<bRotLimitConstraint>(CONSTRAINT_TYPE_ROTLIMIT);
  rot->zmax = 0.5f;
  rot->flag = 0x4;
  rotate_z(owner.obmat, 60);
  solve();
  expect_v3(owner.obmat[3], 2, -1, 0);
  float eul[3], lengths[3];
  QVI_m4_to_euler(eul, owner.obmat);
  QVI_m4_axis_lengths(lengths, owner.obmat);
  EXPECT_NEAR(eul[2], 0.5f, 1e-5f);
  expect_v3(lengths, 1.5f, 1, 1);
}

TEST_F(ConstraintFixture, TransformMapsTargetRotationOntoOwnerLocation)
{
  const struct {
    float degrees;
    bool extrapolate;
    // A rotation of 0 to 90 degrees maps onto a z offset of 0 to 1, added to the owner's own z of
    // 3. So 45 degrees gives 3.5, and 120 is clamped to the end of the range and gives 4. With
    // extrapolation on, 80 degrees gives 80 / 90, the same as a plain mapping inside the range.
    float z;
  } table[] = {{45, false, 0.5f}, {120, false, 1.0f}, {80, true, 80.0f / 90.0f}};
  for (const auto &row : table) {
    QKE_constraint_list_free(&owner.constraints);
    QVI_m4_identity(owner.obmat);
    place(owner, 0, 0, 3);
    QVI_m4_identity(target.obmat);
    rotate_z(target.obmat, row.degrees);
    auto *data = add<bTransformConstraint>(CONSTRAINT_TYPE_TRANSFORM);
    data->from = 1;
    data->to = 0;
    data->expo = row.extrapolate ? 1 : 0;
    data->from_max[0] = data->from_max[1] = data->from_max[2] = 90.0f;
    data->to_max[2] = 1.0f;
    solve();
    EXPECT_NEAR(owner.obmat[3][2], 3.0f + row.z, 1e-4f) << row.degrees;
    // The index 7 names none of the three axes. No result is expected of this solve; it just has
    // to return.
    data->map[2] = 7;
    solve();
  }
}

/* ---- Tracking, stretching, parenting, action ---- */

TEST_F(ConstraintFixture, TrackToPointsTheTrackAxisAndKeepsUpAlongWorldZ)
{
  place(target, 3, 0, 0);
  auto *data = add<bTrackToConstraint>(CONSTRAINT_TYPE_TRACKTO);
  // The target lies along +x. With these two values the owner's -z axis points at it and its y
  // axis points up along world z, while the owner's scale of 2 is kept in the rows.
  data->reserved1 = 5;
  data->reserved2 = 1;
  for (int i = 0; i < 3; i++) {
    owner.obmat[i][i] = 2.0f;
  }
  solve();
  expect_v3(owner.obmat[0], 0, -2, 0);
  expect_v3(owner.obmat[1], 0, 0, 2);
  expect_v3(owner.obmat[2], -2, 0, 0);

  // Now the y axis does the tracking, so row 1 points along +x. When the track and up axes are the
  // same, no orientation can be built from them: the rotation left by the previous solve is
  // dropped and the scale of 2 remains.
  data->reserved1 = 1;
  data->reserved2 = 2;
  solve();
  expect_v3(owner.obmat[1], 2, 0, 0);
  data->reserved2 = 1;
  solve();
  SCOPED_TRACE("track equals up: unit axes");
  expect_v3(owner.obmat[0], 2, 0, 0);
}

TEST_F(ConstraintFixture, DampedAndLockedTrackTurnTheTrackAxisToTheTarget)
{
  place(target, 0, 5, 0);
  add<bDampTrackConstraint>(CONSTRAINT_TYPE_DAMPTRACK);
  float before[4][4];
  QVI_m4_copy(before, owner.obmat);
  solve();
  // An owner that is already aimed has to keep its matrix bit for bit, so the comparison has no
  // tolerance.
  EXPECT_EQ(std::memcmp(before, owner.obmat, sizeof(before)), 0) << "already aimed";

  // The y axis takes the shortest turn to +x, which is about z, so the z row does not move.
  place(target, 5, 0, 0);
  solve();
  expect_v3(owner.obmat[1], 1, 0, 0);
  expect_v3(owner.obmat[2], 0, 0, 1);

  QKE_constraint_list_free(&owner.constraints);
  QVI_m4_identity(owner.obmat);
  // The default lock axis is z. The target's height of 7 therefore has no effect: y turns to -x in
  // the horizontal plane, x follows to +y, and z stays upright.
  place(target, -4, 0, 7);
  add<bLockTrackConstraint>(CONSTRAINT_TYPE_LOCKTRACK);
  solve();
  expect_v3(owner.obmat[2], 0, 0, 1);
  expect_v3(owner.obmat[1], -1, 0, 0);
  expect_v3(owner.obmat[0], 0, 1, 0);
}

TEST_F(ConstraintFixture, StretchToMeasuresThenStretchesKeepingVolume)
{
  place(target, 0, 1, 0);
  auto *data = add<bStretchToConstraint>(CONSTRAINT_TYPE_STRETCHTO);
  // The first solve finds no rest length and stores the present distance of 1 in the settings. The
  // next one measures against it, so the order of the two solves matters.
  solve();
  EXPECT_FLOAT_EQ(data->orglength, 1.0f);
  EXPECT_FLOAT_EQ(data->bulge, 1.0f);
  QVI_m4_identity(owner.obmat);
  place(target, 0, 2, 0);
  solve();
  // At distance 2 the y axis is stretched to twice its length, and the other two shrink to sqrt(1
  // / 2), about 0.707. The product 2 * 0.707 * 0.707 is 1 again.
  const float s = std::sqrt(0.5f);
  expect_v3(owner.obmat[0], s, 0, 0);
  expect_v3(owner.obmat[1], 0, 2, 0);
  expect_v3(owner.obmat[2], 0, 0, s);

  QVI_m4_identity(owner.obmat);
  // With the owner on its target the distance is zero, leaving neither a direction nor a ratio to
  // divide by.
  place(target, 0, 0, 0);
  solve();
  EXPECT_FALSE(std::isnan(owner.obmat[0][0])) << "owner on its target";
}

TEST_F(ConstraintFixture, ChildOfWithAllChannelsFollowsLikeAParent)
{
  place(owner, 1, 0, 0);
  place(target, 0, 2, 0);
  rotate_z(target.obmat, 90);
  auto *data = add<bChildOfConstraint>(CONSTRAINT_TYPE_CHILDOF);
  // A new constraint has all nine channel bits set. The owner's (1, 0, 0) is turned by 90 degrees
  // to (0, 1, 0) and moved by the target's (0, 2, 0), ending at (0, 3, 0) with its x axis along y.
  EXPECT_EQ(data->flag, 0x1ff);
  solve();
  expect_v3(owner.obmat[3], 0, 3, 0);
  expect_v3(owner.obmat[0], 0, 1, 0);

  QVI_m4_identity(owner.obmat);
  place(owner, 1, 0, 0);
  // With the three lowest bits alone, just the target's location is followed: (1, 0, 0) plus (0,
  // 2, 0), without any turn.
  data->flag = 0x1 | 0x2 | 0x4;
  solve();
  expect_v3(owner.obmat[3], 1, 2, 0);
  expect_v3(owner.obmat[0], 1, 0, 0);
}

// Getter and setter for the property defined in the action test below. Both expect ptr->data to be
// an Object and pass its three location values straight through.
static void test_object_location_get(PointerRNA *ptr, float *v)
{
  QVI_v3_copy(v, static_cast<Object *>(ptr->data)->loc);
}
static void test_object_location_set(PointerRNA *ptr, const float *v)
{
  QVI_v3_copy(static_cast<Object *>(ptr->data)->loc, v);
}

TEST_F(ConstraintFixture, ActionSamplesTheFrameChosenByTheTargetRotation)
{
  // The test defines just the one property that the curve's path names, so that sampling the
  // action has somewhere to write its value.
  StructRNA *object_type = RNA_def_struct(&QUORVIX_RNA, "Object", "ID");
  auto *location =
      reinterpret_cast<FloatPropertyRNA *>(def_prop(object_type, "location", PROP_FLOAT, 3));
  location->getarray = test_object_location_get;
  location->setarray = test_object_location_set;
  bAction *act = QKE_action_create("Act");
  QVI_list_push_back(&act->curves, make_fcurve("location", 0, {{1, 1}, {21, 21}}));

  // The turn of 45 degrees is halfway through 0 to 90, which selects frame 11, halfway between 1
  // and 21. The curve has the same value as its frame, so the owner ends at x = 11. Its scale has
  // to stay 1, as the action has no curve for it.
  rotate_z(target.obmat, 45);
  owner.rotmode = 1;
  auto *data = add<bActionConstraint>(CONSTRAINT_TYPE_ACTION);
  data->type = 2;
  data->min = 0.0f;
  data->max = 90.0f;
  data->start = 1;
  data->end = 21;
  data->act = act;
  solve();
  EXPECT_NEAR(owner.obmat[3][0], 11.0f, 1e-4f);
  EXPECT_NEAR(owner.obmat[1][1], 1.0f, 1e-5f);
}

/* ---- Paths, surfaces, solver data, scripts ---- */

namespace {

// Adds a curve object with a straight path along x from 0 to 10. The eleven bevel points are
// filled in by hand, one unit apart, so an expected position can be read off directly: a fraction
// of the path times 10.
struct PathFixture : ConstraintFixture {
  Curve *cu = MEM_calloc_struct<Curve>("test curve");
  Object curve{};

  void SetUp() override
  {
    ConstraintFixture::SetUp();
    QVI_m4_identity(curve.obmat);
    curve.type = OB_CURVE;
    curve.data = cu;
    cu->pathlen = 100;
    // Header and points share one block, so its size covers both, and QKE_bevel_points finds the
    // points behind the header.
    auto *bl = static_cast<CurveBevelList *>(MEM_alloc_block_zeroed(
        sizeof(CurveBevelList) + 11 * sizeof(CurveBevelPoint), "test bevel list"));
    bl->count = 11;
    bl->polyIndex = -1;
    CurveBevelPoint *p = QKE_bevel_points(bl);
    for (int i = 0; i < 11; i++) {
      p[i].co[0] = float(i);
      p[i].radius = p[i].weight = 1.0f;
      QVI_quat_identity(p[i].orientation);
    }
    QVI_list_push_back(&cu->bev, bl);
    // The path is built from the bevel list, so the list has to be attached to the curve first.
    QKE_curve_path_build(&curve);
    cu->bb = QKE_boundbox_alloc_default();
    const float min[3] = {0, -0.5f, -0.5f}, max[3] = {10, 0.5f, 0.5f};
    QKE_boundbox_fill_min_max(cu->bb, min, max);
  }
  void TearDown() override
  {
    // Everything here was allocated by hand and is freed by hand. The curve data goes last of
    // these, because the path, bevel lists and bounds are reached through it.
    QKE_curve_path_free(cu->path);
    QKE_curve_bevel_lists_free(&cu->bev);
    MEM_free_block(cu->bb);
    MEM_free_block(cu);
    ConstraintFixture::TearDown();
  }
};

}  // namespace

TEST_F(PathFixture, FollowPathFixedPositionIgnoresTheFrame)
{
  ASSERT_NE(cu->path, nullptr);
  auto *data = add<bFollowPathConstraint>(CONSTRAINT_TYPE_FOLLOWPATH, &curve);
  // With a fixed position, the fraction of 0.5 puts the owner at x = 5 for each of the three curve
  // times.
  data->followflag = 0x2;
  data->offset_fac = 0.5f;
  for (float ctime : {0.0f, 30.0f, 100.0f}) {
    cu->ctime = ctime;
    QVI_m4_identity(owner.obmat);
    solve();
    expect_v3(owner.obmat[3], 5, 0, 0, 1e-4f);
  }
  // Now the curve time decides, divided by the path length of 100: 25 gives a quarter of the path,
  // x = 2.5. Times before the start or past the end stop at the path's ends, and the stored
  // fraction of 0.5 has no influence.
  data->followflag = 0;
  const struct {
    float ctime, x;
  } table[] = {{25.0f, 2.5f}, {-10.0f, 0.0f}, {400.0f, 10.0f}};
  for (const auto &row : table) {
    cu->ctime = row.ctime;
    QVI_m4_identity(owner.obmat);
    solve();
    expect_v3(owner.obmat[3], row.x, 0, 0, 1e-4f);
  }
}

TEST_F(PathFixture, ClampToFollowsTheOwnerAlongTheLongestAxis)
{
  // The bounds come through a hook, which is pointed here at the box built by the fixture. Its
  // longest side is x, from 0 to 10.
  QKE_object_hooks.curve_bound_box = [](ID *id) { return reinterpret_cast<Curve *>(id)->bb; };
  add<bClampToConstraint>(CONSTRAINT_TYPE_CLAMPTO, &curve);
  // Without wrapping, 15 stops at the end of the path. With it, positions repeat every 10 units:
  // 13 becomes 3 and -2 becomes 8. The value 1e9 rules out wrapping by repeated subtraction, since
  // floats there are 64 apart and taking away 10 would change nothing.
  const struct {
    bool cyclic;
    float x, expected;
  } table[] = {{false, 4.0f, 4.0f}, {false, 15.0f, 10.0f}, {true, 13.0f, 3.0f},
               {true, -2.0f, 8.0f}, {true, 1e9f, 0.0f}};
  for (const auto &row : table) {
    static_cast<bClampToConstraint *>(last()->data)->flag2 = row.cyclic ? 1 : 0;
    QVI_m4_identity(owner.obmat);
    place(owner, row.x, 3, 0);
    solve();
    EXPECT_NEAR(owner.obmat[3][0], row.expected, 1e-3f) << row.x;
  }
}

TEST_F(ConstraintFixture, ShrinkwrapPlacesTheOwnerOnTheTargetSurface)
{
  /* One triangle in the target's z = 0 plane; the target sits at world z = -5. */
  target.type = OB_MESH;
  DerivedMesh *dm = CDDM_new(3, 0, 1);
  MVert *verts = dm->vertArray(dm);
  const float corners[3][3] = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(verts[i].co, corners[i]);
  }
  MFace *face = dm->faceArray(dm);
  face->v1 = 0;
  face->v2 = 1;
  face->v3 = 2;
  // Keeps the mesh alive if it is released during a solve, as all rows of the table use it. The
  // flag is set back at the end so that the last release frees it.
  dm->freeOnRelease = 0;
  target.derivedFinal = dm;
  place(target, 0, 0, -5);
  // The helper add is not used because these settings name their pointer target instead of tar.
  auto *data = static_cast<bShrinkwrapConstraint *>(
      QKE_constraint_add_to_object(&owner, nullptr, CONSTRAINT_TYPE_SHRINKWRAP)->data);
  data->target = &target;

  // The point (1, 2) lies inside the triangle. Projection runs upward, so from z = 3 the face at
  // -5 is behind and the owner stays, while from -8 it is hit. A distance of 1 stops short of the
  // surface on the owner's side, at -4. The nearest corner is (0, 10): its squared distance in the
  // plane is 65, against 225 and 265 for the others.
  const struct {
    const char *what;
    short kind;
    char axis;
    float dist, start_z;
    float x, y, z;
  } table[] = {
      {"projection finding no face stays", 1, 0x4, 0.0f, 3.0f, 1, 2, 3},
      {"projection up onto the face", 1, 0x4, 0.0f, -8.0f, 1, 2, -5},
      {"projection without an axis stays", 1, 0x0, 0.0f, -8.0f, 1, 2, -8},
      {"nearest surface point", 0, 0, 0.0f, 3.0f, 1, 2, -5},
      {"nearest surface point at a distance", 0, 0, 1.0f, 3.0f, 1, 2, -4},
      {"nearest vertex", 2, 0, 0.0f, 3.0f, 0, 10, -5},
  };
  for (const auto &row : table) {
    QVI_m4_identity(owner.obmat);
    place(owner, 1, 2, row.start_z);
    data->shrinkType = row.kind;
    data->projAxis = row.axis;
    data->dist = row.dist;
    solve();
    SCOPED_TRACE(row.what);
    expect_v3(owner.obmat[3], row.x, row.y, row.z, 1e-4f);
  }
  // The target must let go of the mesh before it is freed.
  target.derivedFinal = nullptr;
  dm->freeOnRelease = 1;
  dm->release(dm);
}

TEST_F(ConstraintFixture, ScriptConstraintNeverChangesItsOwner)
{
  place(owner, 1, 2, 3);
  rotate_z(owner.obmat, 10);
  add<bPythonConstraint>(CONSTRAINT_TYPE_PYTHON);
  auto *data = static_cast<bPythonConstraint *>(last()->data);
  EXPECT_NE(data->prop, nullptr);
  bConstraintTarget *ct = MEM_calloc_struct<bConstraintTarget>("test script target");
  ct->tar = &target;
  // The target record now belongs to the constraint's list and is freed with it, and tarnum has to
  // match the length of the list.
  QVI_list_push_back(&data->targets, ct);
  data->tarnum = 1;
  place(target, 9, 9, 9);
  float before[4][4];
  QVI_m4_copy(before, owner.obmat);
  const int saved = QKE_globals.flags;
  // The matrix has to stay identical whether or not scripts may run automatically. The global
  // flags are put back afterwards because other tests share them.
  for (int flags : {0, QKE_GFLAG_SCRIPT_AUTOEXEC}) {
    QKE_globals.flags = flags;
    solve();
    EXPECT_EQ(std::memcmp(before, owner.obmat, sizeof(before)), 0) << flags;
  }
  QKE_globals.flags = saved;
  EXPECT_EQ(QVI_list_count(&data->targets), 1) << "persistent targets are kept";
}

TEST_F(ConstraintFixture, SolverDataTypesCollectTheirTargetsButDoNotSolve)
{
  auto *ik = add<bKinematicConstraint>(CONSTRAINT_TYPE_KINEMATIC);
  EXPECT_EQ(ik->iterations, 500);
  EXPECT_EQ(ik->flag, 0x31);
  ik->flag |= 0x4;
  // The helper has set a target, which is cleared so that index 0 falls back to the grab point.
  // That point is relative to the owner: (1, 2, 3) with the owner at x = 10 gives (11, 2, 3).
  // Index 1 asks for the pole target instead.
  ik->tar = nullptr;
  const float grab[3] = {1, 2, 3};
  QVI_v3_copy(ik->grabtarget, grab);
  place(owner, 10, 0, 0);
  float out[4][4];
  QKE_constraint_target_matrix_get(nullptr, last(), 0, CONSTRAINT_OBTYPE_OBJECT, &owner, out, 1);
  expect_v3(out[3], 11, 2, 3);
  ik->poletar = &target;
  place(target, 4, 4, 4);
  QKE_constraint_target_matrix_get(nullptr, last(), 1, CONSTRAINT_OBTYPE_OBJECT, &owner, out, 1);
  expect_v3(out[3], 4, 4, 4);
  add<bRigidBodyJointConstraint>(CONSTRAINT_TYPE_RIGIDBODYJOINT);
  EXPECT_EQ(static_cast<bRigidBodyJointConstraint *>(last()->data)->type, 1);
  // Neither type has a solve function, so the stack leaves the owner at x = 10.
  solve();
  expect_v3(owner.obmat[3], 10, 0, 0);
}

/* ---- Spaces, vertex groups and the slots of other modules ---- */

TEST_F(ConstraintFixture, ChannelSpacesGoThroughPoseSpace)
{
  Bone bone{};
  const float eul[3] = {0, 0, float(M_PI) / 2};
  const float loc[3] = {1, 2, 0}, one[3] = {1, 1, 1};
  QVI_m4_from_loc_euler_size(bone.arm_mat, loc, eul, one);
  bPoseChannel pchan{};
  pchan.bone = &bone;
  place(owner, 0, 0, 7);

  float m[4][4], start[4][4];
  QVI_m4_identity(start);
  rotate_z(start, 30);
  start[3][0] = 5;
  QVI_m4_copy(m, start);
  // Going to bone local space and back crosses pose space in both directions and has to return the
  // starting matrix. The next step relies on this: it continues from m, where the owner's height
  // of 7 turns z = 0 into -7 in pose space.
  QKE_constraint_matrix_change_space(&owner, &pchan, m, CONSTRAINT_SPACE_WORLD,
                                     CONSTRAINT_SPACE_LOCAL);
  QKE_constraint_matrix_change_space(&owner, &pchan, m, CONSTRAINT_SPACE_LOCAL,
                                     CONSTRAINT_SPACE_WORLD);
  for (int i = 0; i < 4; i++) {
    expect_v3(m[i], start[i][0], start[i][1], start[i][2], 1e-4f);
  }
  QKE_constraint_matrix_change_space(&owner, &pchan, m, CONSTRAINT_SPACE_WORLD,
                                     CONSTRAINT_SPACE_POSE);
  expect_v3(m[3], 5, 0, -7, 1e-4f);

  // This pair of conversions does not undo itself. A move of (1, 0, 0) comes back as (0, -1, 0),
  // that is, turned by the inverse of the bone's quarter turn.
  QVI_m4_identity(m);
  m[3][0] = 1;
  QKE_constraint_matrix_change_space(&owner, &pchan, m, CONSTRAINT_SPACE_POSE,
                                     CONSTRAINT_SPACE_PARLOCAL);
  QKE_constraint_matrix_change_space(&owner, &pchan, m, CONSTRAINT_SPACE_PARLOCAL,
                                     CONSTRAINT_SPACE_POSE);
  SCOPED_TRACE("the two directions multiply on different sides");
  expect_v3(m[3], 0, -1, 0, 1e-4f);
}

TEST_F(ConstraintFixture, LatticeVertexGroupTargetIsTheMeanOfItsPoints)
{
  Lattice lt{};
  lt.pntsu = 3;
  lt.pntsv = lt.pntsw = 1;
  BPoint points[3] = {};
  // Membership counts, not strength: points 0 and 2 weigh equally despite 1.0 and 0.2, and their
  // mean is (3, 1, 0). Point 1 has no weights and stays out, or its x of 100 would shift the
  // result. The target's own z of 1 is added last.
  MDeformWeight weight[2] = {{0, 1.0f}, {0, 0.2f}};
  MDeformVert dverts[3] = {{&weight[0], 1, 0}, {nullptr, 0, 0}, {&weight[1], 1, 0}};
  points[0].vec[0] = 2;
  points[1].vec[0] = 100;
  points[2].vec[0] = 4;
  points[2].vec[1] = 2;
  lt.def = points;
  lt.dvert = dverts;
  target.type = OB_LATTICE;
  target.data = &lt;
  place(target, 0, 0, 1);
  bDeformGroup group{};
  QVI_str_copy_bounded(group.name, "Grp", sizeof(group.name));
  QVI_list_push_back(&target.defbase, &group);

  auto *data = add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
  QVI_str_copy_bounded(data->subtarget, "Grp", sizeof(data->subtarget));
  solve();
  expect_v3(owner.obmat[3], 3, 1, 1);
  // No group has this name, so the target's own location is used.
  QVI_str_copy_bounded(data->subtarget, "None", sizeof(data->subtarget));
  solve();
  expect_v3(owner.obmat[3], 0, 0, 1);
  // The group is a local variable and must not stay linked to the target.
  target.defbase.first = target.defbase.last = nullptr;
}

TEST_F(ConstraintFixture, GraphTextAndUnlinkSlotsSeeEveryTarget)
{
  auto *loc = add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
  QVI_str_copy_bounded(loc->subtarget, "Bone", sizeof(loc->subtarget));
  auto *ik = add<bKinematicConstraint>(CONSTRAINT_TYPE_KINEMATIC);
  ik->poletar = &owner;
  ik->rootbone = 3;
  Text text{};
  add<bPythonConstraint>(CONSTRAINT_TYPE_PYTHON);
  static_cast<bPythonConstraint *>(last()->data)->text = &text;

  std::vector<std::string> seen;
  ASSERT_NE(QKE_dag_hooks.foreach_constraint_target, nullptr);
  QKE_dag_hooks.foreach_constraint_target(
      &owner.constraints,
      [](void *user, Object *tar, const char *sub, int type, const char *name) {
        static_cast<std::vector<std::string> *>(user)->push_back(
            std::string(tar ? tar->id.name : "-") + "/" + sub + "/" + std::to_string(type) + "/" +
            name);
      },
      &seen);
  // Each entry is target, subtarget, type and constraint name. IK reports twice, for its target
  // and then its pole target, while the script constraint has no targets and adds nothing.
  const std::vector<std::string> expected = {"OBTarget/Bone/9/Copy Location", "OBTarget//3/IK",
                                             "OBOwner//3/IK"};
  EXPECT_EQ(seen, expected);

  bPoseChannel pchan{};
  // The channel borrows the owner's list by copying its ends. It owns nothing, so only the owner
  // frees the constraints.
  pchan.constraints = owner.constraints;
  int rootbone = 0;
  QKE_dag_hooks.pose_channel_foreach_target(
      &pchan,
      [](void *user, Object *, const char *, int type, int flag, int root) {
        if (type == CONSTRAINT_TYPE_KINEMATIC) {
          EXPECT_EQ(flag, 0x31);
          *static_cast<int *>(user) = root;
        }
      },
      &rootbone);
  EXPECT_EQ(rootbone, 3);

  EXPECT_EQ(QKE_text_hooks.constraints_clear_text(&owner.constraints, &text), 1);
  EXPECT_EQ(static_cast<bPythonConstraint *>(last()->data)->text, nullptr);
  // Two settings aim at the target, those of Copy Location and IK. Clearing also empties the
  // subtarget that went with the pointer, and the pole target stays because it is the owner.
  EXPECT_EQ(QKE_object_hooks.constraints_clear_target(&owner.constraints, &target), 2);
  EXPECT_EQ(loc->tar, nullptr);
  EXPECT_STREQ(loc->subtarget, "");
  EXPECT_EQ(ik->poletar, &owner);
  EXPECT_STREQ(QVO_rigging_hooks.constraint_data_struct(last()), "bPythonConstraint");
}

/* A walk over a list's targets lends each constraint the records of its temporary targets: the
 * graph build walks every constraint of a scene. The callback sees and writes back the targets
 * as with allocated records, also with a walk of its own inside. */
TEST_F(ConstraintFixture, WalkingTargetsAllocatesNoRecordPerConstraint)
{
  add<bTrackToConstraint>(CONSTRAINT_TYPE_TRACKTO);
  auto *ik = add<bKinematicConstraint>(CONSTRAINT_TYPE_KINEMATIC);
  ik->poletar = &owner;
  QVI_str_copy_bounded(ik->polesubtarget, "Pole", sizeof(ik->polesubtarget));
  auto *copy = add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);

  struct Walk {
    ListBase *list;
    Object *owner;
    size_t blocks;
    // The block count is taken after the constraints are added and before the walk starts, so a
    // record allocated for a target would show inside the callback.
    std::vector<std::string> seen;
  } walk = {&owner.constraints, &owner, MEM_blocks_in_use(), {}};
  QKE_constraint_list_foreach_target(
      &owner.constraints,
      [](bConstraint *con, bConstraintTarget *ct, void *user) {
        Walk *w = static_cast<Walk *>(user);
        EXPECT_EQ(MEM_blocks_in_use(), w->blocks) << "no record allocated";
        EXPECT_EQ(ct->flag, 0x1) << "temporary, as an allocated record";
        w->seen.push_back(std::to_string(con->type) + ":" + (ct->tar ? ct->tar->id.name : "-") +
                          "/" + ct->subtarget);
        if (con->type == CONSTRAINT_TYPE_LOCLIKE) {
          int inner = 0;
          // The inner walk visits the same constraints while the outer one still holds its record
          // for Copy Location. It finds 4 targets: one from Track To, two from IK and one from
          // Copy Location. The edits made to ct afterwards must still reach the settings, so the
          // inner walk may not disturb the outer record.
          QKE_constraint_list_foreach_target(
              w->list, [](bConstraint *, bConstraintTarget *, void *n) { ++*static_cast<int *>(n); },
              &inner, 0);
          EXPECT_EQ(inner, 4) << "every target, seen from inside the walk";
          ct->tar = w->owner;
          QVI_str_copy_bounded(ct->subtarget, "Moved", sizeof(ct->subtarget));
        }
      },
      &walk, 1);
  const std::vector<std::string> expected = {"2:OBTarget/", "3:OBTarget/", "3:OBOwner/Pole",
                                             "9:OBTarget/"};
  EXPECT_EQ(walk.seen, expected);
  EXPECT_EQ(MEM_blocks_in_use(), walk.blocks);
  EXPECT_EQ(copy->tar, &owner) << "written back";
  EXPECT_STREQ(copy->subtarget, "Moved");
  EXPECT_STREQ(ik->polesubtarget, "Pole");
}

TEST_F(ConstraintFixture, MeshVertexGroupTargetTakesTheMeanPositionAndNormal)
{
  target.type = OB_MESH;
  DerivedMesh *dm = CDDM_new(3, 0, 0);
  MVert *verts = dm->vertArray(dm);
  const float co[3][3] = {{2, 0, 0}, {50, 50, 50}, {4, 2, 0}};
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(verts[i].co, co[i]);
    verts[i].no[2] = 32767;
  }
  // As with the lattice, the weights 0.1 and 1.0 count equally. The mean of vertices 0 and 2 is
  // (3, 1, 0), to which the target's z of 1 is added. The z row of the result follows the mean
  // normal, here straight up.
  MDeformWeight weight[2] = {{0, 0.1f}, {0, 1.0f}};
  MDeformVert dverts[3] = {{&weight[0], 1, 0}, {nullptr, 0, 0}, {&weight[1], 1, 0}};
  // The layer refers to the local dverts array, so the array has to last as long as the mesh is in
  // use.
  ASSERT_NE(CustomData_add_layer_of_type(&dm->vertData, CDMDeformVert, CD_REFERENCE, dverts, 3),
            nullptr);
  dm->freeOnRelease = 0;
  target.derivedFinal = dm;
  place(target, 0, 0, 1);
  bDeformGroup group{};
  QVI_str_copy_bounded(group.name, "Grp", sizeof(group.name));
  QVI_list_push_back(&target.defbase, &group);

  auto *data = add<bTransLikeConstraint>(CONSTRAINT_TYPE_TRANSLIKE);
  QVI_str_copy_bounded(data->subtarget, "Grp", sizeof(data->subtarget));
  float out[4][4];
  QKE_constraint_target_matrix_get(nullptr, last(), 0, CONSTRAINT_OBTYPE_OBJECT, &owner, out, 1);
  expect_v3(out[3], 3, 1, 1);
  expect_v3(out[2], 0, 0, 1);
  expect_v3(out[0], -1, 0, 0);
  expect_v3(out[1], 0, -1, 0);

  QVI_str_copy_bounded(data->subtarget, "Missing", sizeof(data->subtarget));
  QKE_constraint_target_matrix_get(nullptr, last(), 0, CONSTRAINT_OBTYPE_OBJECT, &owner, out, 1);
  // Without a matching group the result is the target's own matrix, unrotated.
  expect_v3(out[3], 0, 0, 1);
  expect_v3(out[0], 1, 0, 0);

  target.defbase.first = target.defbase.last = nullptr;
  target.derivedFinal = nullptr;
  dm->freeOnRelease = 1;
  dm->release(dm);
}

TEST_F(ConstraintFixture, ProxyLocalConstraintsAreMarkedAndTakenOver)
{
  Object source{};
  // The mark is decided when a constraint is added, by whether the owner has a proxy at that
  // moment. The pointer is cleared in between, so just the first of the two is marked.
  owner.proxy = &source;
  bConstraint *local = QKE_constraint_add_to_object(&owner, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  owner.proxy = nullptr;
  bConstraint *linked = QKE_constraint_add_to_object(&owner, nullptr, CONSTRAINT_TYPE_SAMEVOL);
  EXPECT_TRUE(local->flag & CONSTRAINT_PROXY_LOCAL);
  EXPECT_FALSE(linked->flag & CONSTRAINT_PROXY_LOCAL);
  ListBase taken = {nullptr, nullptr};
  // The marked constraint is moved, not copied: the same block leaves the owner's list and joins
  // the other, which then has to be freed separately.
  QKE_constraint_list_take_proxy_local(&taken, &owner.constraints);
  EXPECT_EQ(taken.first, local);
  EXPECT_EQ(owner.constraints.first, linked);
  EXPECT_EQ(QVI_list_count(&owner.constraints), 1);
  QKE_constraint_list_free(&taken);
}

TEST_F(ConstraintFixture, ObjectEvaluationRunsTheObjectsConstraints)
{
  place(target, 3, 4, 5);
  add<bLocateLikeConstraint>(CONSTRAINT_TYPE_LOCLIKE);
  // The evaluation works from the object's own transform values, and a zeroed size would give a
  // matrix with no extent.
  owner.size[0] = owner.size[1] = owner.size[2] = 1.0f;
  owner.rotmode = 1;
  QKE_object_evaluate_transform_at_time(nullptr, &owner, 1.0f);
  expect_v3(owner.obmat[3], 3, 4, 5);
}

TEST_F(PathFixture, FollowPathTurnsAndScalesWithTheCurve)
{
  auto *data = add<bFollowPathConstraint>(CONSTRAINT_TYPE_FOLLOWPATH, &curve);
  data->offset_fac = 0.5f;
  float rows[2][3];
  // The two track values stand for the same axis in opposite directions. Both lay the y row along
  // the path with its length of 2 kept, so the first checks ignore the sign and the last one
  // compares the two stored rows for opposite signs.
  for (short track : {1, 4}) {
    data->followflag = 0x2 | 0x1;
    data->trackflag = track;
    QVI_m4_identity(owner.obmat);
    for (int i = 0; i < 3; i++) {
      owner.obmat[i][i] = 2.0f;
    }
    solve();
    EXPECT_NEAR(QVI_v3_length(owner.obmat[1]), 2.0f, 1e-4f) << "the owner keeps its scale";
    EXPECT_NEAR(std::fabs(owner.obmat[1][0]), 2.0f, 1e-4f) << "the track axis lies along the path";
    QVI_v3_copy(rows[track == 1 ? 0 : 1], owner.obmat[1]);
  }
  EXPECT_NEAR(rows[0][0], -rows[1][0], 1e-4f) << "a negative axis tracks the other way";
}
