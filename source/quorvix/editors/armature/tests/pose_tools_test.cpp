/* Pose tools: clearing with locks, copy and flipped paste, their reports, apply as rest pose
 * and bone groups. */

#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"
#include "QKE_constraint.h"
#include "QVI_listbase.h"

#include "constraint_types.h"

#include <cmath>

namespace
{

// The tests run the pose operators on small armatures and read the outcome from the channels, the
// report list and the popup menu. posed() builds the object and puts it in pose mode, and chan()
// finds a channel by bone name. The two tests on clearing rotation need no object and call the
// pose_clear functions on a zeroed channel of their own. Group numbers count from 1 throughout,
// with 0 for no group.
class PoseTools : public ArmatureFixture
{
protected:
  Object *posed(const std::vector<BoneDef> &bones)
  {
    Object *ob = armature(bones);
    ob->mode |= OB_MODE_POSE;
    return ob;
  }
  bPoseChannel *chan(Object *ob, const char *name)
  {
    return QKE_pose_channel_lookup(ob->pose, name);
  }
};

TEST_F(PoseTools, ClearRotationWithOnlyXLockedKeepsTheXAngleAndTheSignOfW)
{
  bPoseChannel pchan = {};
  pchan.rotmode = 0;
  const float eul[3] = {0.4f, 0.3f, -0.2f};
  QVI_euler_to_quat(pchan.quat, eul);
  // A quaternion and its negative are the same rotation. Negating makes w negative, so the last
  // check can tell whether the clear kept the sign or returned the other form.
  QVI_quat_scale(pchan.quat, -1.0f);
  pchan.protectflag = 0x8;
  pose_clear_rot(&pchan);
  // The result is read back as Euler angles, where the locked x shows as 0.4 and the cleared y and
  // z as 0, whatever the quaternion's sign.
  float m[3][3], out[3];
  QVI_quat_to_m3(m, pchan.quat);
  QVI_m3_to_euler(out, m);
  EXPECT_NEAR(out[0], 0.4f, 1e-5f);
  EXPECT_NEAR(out[1], 0.0f, 1e-5f);
  EXPECT_NEAR(out[2], 0.0f, 1e-5f);
  EXPECT_LT(pchan.quat[0], 0.0f);
}

TEST_F(PoseTools, ClearRotationOfUnlockedAxisAngleWith4DLockingGivesTheYAxis)
{
  bPoseChannel pchan = {};
  pchan.rotmode = -1;
  pchan.rotAxis[0] = 0.3f;
  pchan.rotAxis[1] = 0.5f;
  pchan.rotAxis[2] = 0.8f;
  pchan.rotAngle = 1.0f;
  pchan.protectflag = 0x400 | 0x200; /* 4D, angle locked */
  pose_clear_rot(&pchan);
  EXPECT_FLOAT_EQ(pchan.rotAxis[0], 0.0f);
  // An axis needs a direction, so the cleared state is (0, 1, 0) and not zero. The angle has its
  // own lock and stays at 1.
  EXPECT_FLOAT_EQ(pchan.rotAxis[1], 1.0f);
  EXPECT_FLOAT_EQ(pchan.rotAxis[2], 0.0f);
  EXPECT_FLOAT_EQ(pchan.rotAngle, 1.0f);

  /* Location and scale honour their own locks. */
  pchan.loc[0] = pchan.loc[1] = 2.0f;
  pchan.size[2] = 3.0f;
  // The locks cover x of the location and z of the scale, so those two keep 2 and 3.
  pchan.protectflag = 0x1 | 0x100;
  pose_clear_loc(&pchan);
  pose_clear_scale(&pchan);
  EXPECT_FLOAT_EQ(pchan.loc[0], 2.0f);
  EXPECT_FLOAT_EQ(pchan.loc[1], 0.0f);
  EXPECT_FLOAT_EQ(pchan.size[2], 3.0f);
  // The zeroed channel started with a scale of 0, so this 1 was written by the clear.
  EXPECT_FLOAT_EQ(pchan.size[0], 1.0f);
}

TEST_F(PoseTools, CopyAndPasteReportsAndAFlippedPaste)
{
  Object *ob = posed({{"Hand.L.001", {1, 0, 0}, {2, 0, 0}, -1, false, BONE_SELECTED},
                      {"Hand.R.001", {-1, 0, 0}, {-2, 0, 0}, -1, false, 0},
                      {"Lonely.L", {0, 0, 1}, {0, 0, 2}, -1, false, BONE_SELECTED}});
  // This has to come before the first copy in the test, while the buffer is still empty.
  EXPECT_EQ(exec(op("POSE_OT_paste")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Copy buffer is empty");
  bPoseChannel *left = chan(ob, "Hand.L.001");
  left->rotmode = 1;
  left->loc[0] = 0.5f;
  left->eul[0] = 0.1f;
  left->eul[1] = 0.2f;
  left->eul[2] = 0.3f;
  // Both sides use the same Euler mode, so the pasted angles can be compared number by number
  // without a conversion.
  chan(ob, "Hand.R.001")->rotmode = 1;
  EXPECT_EQ(exec(op("POSE_OT_copy")), OPERATOR_FINISHED);
  wmOperator *paste = op("POSE_OT_paste");
  RNA_boolean_set(paste->ptr, "flipped", true);
  EXPECT_EQ(exec(paste), OPERATOR_FINISHED);
  bPoseChannel *right = chan(ob, "Hand.R.001");
  // Flipping mirrors across x: the x location changes sign, and so do the y and z angles, while
  // the turn about x itself stays. The right hand receives this without being selected, as the
  // target is found by the flipped name.
  EXPECT_FLOAT_EQ(right->loc[0], -0.5f);
  EXPECT_FLOAT_EQ(right->eul[0], 0.1f);
  EXPECT_FLOAT_EQ(right->eul[1], -0.2f);
  EXPECT_FLOAT_EQ(right->eul[2], -0.3f);
  /* Lonely.R does not exist: skipped. */
  EXPECT_EQ(chan(ob, "Lonely.R"), nullptr);

  /* A plain paste back into a cleared channel restores it. */
  left->loc[0] = 0.0f;
  // A newly made operator is used, since the earlier one still has its flipped property set.
  EXPECT_EQ(exec(op("POSE_OT_paste")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(left->loc[0], 0.5f);

  // Without an active base the copy has no pose to work on. The reports are emptied first, so that
  // the message read below can only come from this call.
  scene->basact = nullptr;
  QKE_report_list_clear(&reports);
  EXPECT_EQ(exec(op("POSE_OT_copy")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No Pose to Copy");
}

/* The buffer holds transforms only: copying again, or freeing it, leaves the pose's own blocks. */
TEST_F(PoseTools, TheCopyBufferFreesNoneOfThePosesConstraints)
{
  Object *ob = posed({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
  QKE_constraint_add_to_pose_channel(ob, chan(ob, "Bone"), "Limit", CONSTRAINT_TYPE_LOCLIMIT);
  wmOperator *copy = op("POSE_OT_copy");
  EXPECT_EQ(exec(copy), OPERATOR_FINISHED);
  // The count is taken with one filled buffer in place. A later copy must return to exactly this
  // number: more would mean the old buffer leaked, fewer that it took blocks of the pose with it.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(exec(copy), OPERATOR_FINISHED);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "the second copy replaced the first alone";
  ASSERT_EQ(QVI_list_count(&chan(ob, "Bone")->constraints), 1);
  // Freeing and filling the buffer again must also end at the same count, which holds only if the
  // constraint's blocks were left alone.
  ED_pose_copy_buffer_free();
  EXPECT_EQ(exec(copy), OPERATOR_FINISHED);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}

TEST_F(PoseTools, ApplyAsRestRefusesLibraryDataAndKeepsBoneParentedObjectsInPlace)
{
  Object *ob = posed({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
  Object *child = QKE_object_add_of_type(scene, OB_EMPTY);
  child->parent = ob;
  child->partype = PARBONE;
  std::strcpy(child->parsubstr, "Bone");
  scene->basact = QKE_scene_find_base(ob, scene);
  // The order matters each time: the armature object, then its pose, then the child, whose matrix
  // is built from both.
  QKE_object_evaluate_transform(scene, ob);
  QKE_pose_solve(scene, ob);
  QKE_object_evaluate_transform(scene, child);
  // The inverse cancels the bone's rest transform, so the child's offset is set up before the bone
  // is posed.
  QVI_m4_invert(child->parentinv, child->obmat);
  QKE_object_evaluate_transform(scene, child);
  bPoseChannel *pchan = chan(ob, "Bone");
  pchan->loc[0] = 1.5f;
  pchan->rotmode = 1;
  pchan->eul[2] = 0.7f;
  QKE_pose_solve(scene, ob);
  QKE_object_evaluate_transform(scene, child);
  // This is the child's place under the posed bone, which the apply must not change.
  float before[4][4];
  QVI_m4_copy(before, child->obmat);

  EXPECT_EQ(exec(op("POSE_OT_armature_apply")), OPERATOR_FINISHED);
  // The channel is looked up again, so the checks don't rely on a pointer from before the armature
  // was changed.
  pchan = chan(ob, "Bone");
  EXPECT_FLOAT_EQ(pchan->loc[0], 0.0f);
  EXPECT_FLOAT_EQ(pchan->eul[2], 0.0f);
  Bone *bone = QKE_armature_bone_lookup(arm_of(ob), "Bone");
  // The posed offset of 1.5 has become part of the rest position, while the channel itself is back
  // at zero.
  EXPECT_NEAR(bone->arm_head[0], 1.5f, 1e-5f);
  QKE_pose_solve(scene, ob);
  QKE_object_evaluate_transform(scene, child);
  // The rest matrix under the child is a new one and the pose is empty, yet the child's full
  // matrix must agree with the one kept before the apply.
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(child->obmat[i][j], before[i][j], 1e-4f) << i << j;
    }
  }

  Library lib = {};
  ob->id.lib = &lib;
  QKE_report_list_clear(&reports);
  EXPECT_EQ(exec(op("POSE_OT_armature_apply")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Cannot apply pose to lib-linked armature.");
  // lib lives on this test's stack, so the pointer has to go before the fixture takes the object
  // down.
  ob->id.lib = nullptr;
}

TEST_F(PoseTools, GroupAssignMenuListsTheGroupsOrAssignsToTheActiveOne)
{
  Object *ob = posed({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
  // Opening the menu assigns nothing yet, so the invoke returns cancelled. Each entry is its label
  // and the type value it would pass, with 0 for a new group.
  EXPECT_EQ(invoke(op("POSE_OT_group_assign")), OPERATOR_CANCELLED);
  EXPECT_EQ(take_popup_menu(), (std::vector<std::string>{"Add Selected to Bone Group", "New Group=0", "-"}));
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(exec(op("POSE_OT_group_add")), OPERATOR_FINISHED);
  }
  std::strcpy(static_cast<bActionGroup *>(ob->pose->agroups.last)->name, "Arms");
  // With the active group at 0 the invoke falls back to the menu, which now lists the groups by
  // name, numbered from 1.
  ob->pose->active_group = 0;
  EXPECT_EQ(invoke(op("POSE_OT_group_assign")), OPERATOR_CANCELLED);
  EXPECT_EQ(take_popup_menu(), (std::vector<std::string>{"Add Selected to Bone Group",
                                                         "New Group=0", "-", "Group=1", "Arms=2"}));
  EXPECT_EQ(chan(ob, "A")->agrp_index, 0) << "the menu only offers";

  /* With an active group the invoke assigns at once. */
  ob->pose->active_group = 2;
  EXPECT_EQ(invoke(op("POSE_OT_group_assign")), OPERATOR_FINISHED);
  EXPECT_EQ(chan(ob, "A")->agrp_index, 2);
  EXPECT_TRUE(take_popup_menu().empty());
}

TEST_F(PoseTools, QuaternionFlipNegatesOnlySelectedQuaternionChannels)
{
  Object *ob = posed({{"Quat", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                      {"Euler", {1, 0, 0}, {1, 1, 0}, -1, false, BONE_SELECTED},
                      {"Unselected", {2, 0, 0}, {2, 1, 0}, -1, false, 0}});
  const float q[4] = {0.5f, 0.5f, -0.5f, 0.5f};
  for (const char *name : {"Quat", "Euler", "Unselected"}) {
    // The Euler channel gets the same quaternion although it doesn't use it, to show that the
    // rotation mode decides and not the stored values.
    std::memcpy(chan(ob, name)->quat, q, sizeof(q));
  }
  chan(ob, "Euler")->rotmode = 1;
  EXPECT_EQ(exec(op("POSE_OT_quaternions_flip")), OPERATOR_FINISHED);
  struct Case {
    const char *name;
    float sign;
  };
  for (const Case c : {Case{"Quat", -1.0f}, Case{"Euler", 1.0f}, Case{"Unselected", 1.0f}}) {
    for (int i = 0; i < 4; i++) {
      EXPECT_FLOAT_EQ(chan(ob, c.name)->quat[i], c.sign * q[i]) << c.name << " " << i;
    }
  }
}

TEST_F(PoseTools, VisualTransformApplyWritesTheConstrainedLocation)
{
  Object *ob = posed({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                      {"Other", {3, 0, 0}, {3, 1, 0}, -1, false, 0}});
  for (const char *name : {"Bone", "Other"}) {
    bConstraint *limit = QKE_constraint_add_to_pose_channel(ob, chan(ob, name), "Limit",
                                                            CONSTRAINT_TYPE_LOCLIMIT);
    auto *data = static_cast<bLocLimitConstraint *>(limit->data);
    data->flag = 0x2; /* x maximum */
    data->xmax = 1.0f;
    chan(ob, name)->loc[0] = 5.0f;
    chan(ob, name)->loc[1] = 0.5f;
  }
  // The limit acts during the solve: x goes from 5 to 1 and y stays at 0.5. The operator takes the
  // solved result, so without this call there would be no constrained location to write.
  QKE_pose_solve(scene, ob);
  EXPECT_EQ(exec(op("POSE_OT_visual_transform_apply")), OPERATOR_FINISHED);
  EXPECT_NEAR(chan(ob, "Bone")->loc[0], 1.0f, 1e-5f);
  EXPECT_NEAR(chan(ob, "Bone")->loc[1], 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(chan(ob, "Other")->loc[0], 5.0f) << "only selected channels";
}

TEST_F(PoseTools, GroupUnassignEmptiesSelectedVisibleChannels)
{
  Object *ob = posed({{"Selected", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                      {"Unselected", {1, 0, 0}, {1, 1, 0}, -1, false, 0},
                      {"Hidden", {2, 0, 0}, {2, 1, 0}, -1, false, BONE_SELECTED | BONE_HIDDEN_P}});
  EXPECT_EQ(exec(op("POSE_OT_group_add")), OPERATOR_FINISHED);
  for (const char *name : {"Selected", "Unselected", "Hidden"}) {
    chan(ob, name)->agrp_index = 1;
  }
  EXPECT_EQ(exec(op("POSE_OT_group_unassign")), OPERATOR_FINISHED);
  EXPECT_EQ(chan(ob, "Selected")->agrp_index, 0);
  EXPECT_EQ(chan(ob, "Unselected")->agrp_index, 1);
  // Hidden is selected too, but a selected bone must also be visible to lose its group.
  EXPECT_EQ(chan(ob, "Hidden")->agrp_index, 1);
  // The one selected, visible channel is already at 0, and the other two still don't qualify.
  EXPECT_EQ(exec(op("POSE_OT_group_unassign")), OPERATOR_CANCELLED) << "nothing left in a group";
}

TEST_F(PoseTools, RemovingTheMiddleGroupRenumbers)
{
  Object *ob = posed({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                      {"B", {1, 0, 0}, {1, 1, 0}, -1, false, 0},
                      {"C", {2, 0, 0}, {2, 1, 0}, -1, false, BONE_SELECTED}});
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(exec(op("POSE_OT_group_add")), OPERATOR_FINISHED);
  }
  chan(ob, "A")->agrp_index = 2;
  chan(ob, "B")->agrp_index = 3;
  // Group 2 of 3 is removed: its member A drops to 0, B moves from 3 down to 2 to stay with its
  // own group, and the active number returns to 0.
  ob->pose->active_group = 2;
  EXPECT_EQ(exec(op("POSE_OT_group_remove")), OPERATOR_FINISHED);
  EXPECT_EQ(chan(ob, "A")->agrp_index, 0);
  EXPECT_EQ(chan(ob, "B")->agrp_index, 2);
  EXPECT_EQ(ob->pose->active_group, 0);

  /* Assign with "New Group" (0) makes a group and puts the selection in it. */
  wmOperator *assign = op("POSE_OT_group_assign");
  RNA_int_set(assign->ptr, "type", 0);
  EXPECT_EQ(exec(assign), OPERATOR_FINISHED);
  // Two groups are left after the removal, so the new one is number 3.
  EXPECT_EQ(chan(ob, "C")->agrp_index, 3);
  auto *last = static_cast<bActionGroup *>(ob->pose->agroups.last);
  EXPECT_STREQ(last->name, "Group.001"); /* the free name after removing it */
}

} // namespace
