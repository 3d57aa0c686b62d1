/* Bone selection: choosing among picking hits (cycling, ranks, codes past the lists), clicks in
 * edit mode, connected selection, grouped selection, pose select all, hide and reveal. */

#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_action.h"
#include "QKE_constraint.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "QKE_object.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

// Tests how a list of picking hits becomes one chosen bone and how clicks and operators then
// change the selection flags and the active bone. Hit buffers are written by hand, so no drawing
// is needed and overlapping or out-of-range hits can be set up exactly. Pose mode keeps its
// selection on the armature's bones and edit mode on the edit bones, so several tests repeat a
// rule for both. Operators are run through the fixture and judged by their result as well as by
// the flags.
class Select : public ArmatureFixture
{
protected:
  std::vector<unsigned int> hits(const std::vector<unsigned int> &codes)
  {
    std::vector<unsigned int> buffer;
    for (unsigned int code : codes) {
      // One hit is four values in the layout of a GL selection record: the number of names, the
      // nearest and farthest depth, and the name itself. The depths are all 0, so no hit lies in
      // front of another. Callers pass the number of hits and not of values: two codes make eight
      // values and a count of 2.
      buffer.insert(buffer.end(), {1u, 0u, 0u, code});
    }
    return buffer;
  }
  /* Pose-mode code of channel index with part bits, for base. */
  unsigned int pose_code(Base *base, unsigned int index, unsigned int part)
  {
    // The channel index goes above the low 16 bits, which hold the base's selection colour. Index
    // 1 with colour 7 gives 65536 + 7 = 65543, before the part bits are added.
    return ((index << 16) | part) | unsigned(base->selcol & 0xFFFF);
  }
};

// Both bones cover the same line and neither has a parent, so one click can hit both. In the hit
// codes "A" is index 0 and "B" is index 1.
const std::vector<BoneDef> stacked = {{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                                      {"B", {0, 0, 0}, {0, 1, 0}, -1, false, 0}};

/* Weight painting a mesh over its pose: clicking a bone asks object editing to make the group
 * of the bone's name the painted one. */
TEST_F(Select, APoseClickWhileWeightPaintingActivatesTheBonesGroup)
{
  Object *ob = armature(stacked);
  Base *base = scene->basact;
  // The codes made by pose_code carry this number, which ties a hit to this base.
  base->selcol = 7;
  ob->mode |= OB_MODE_POSE;
  Object *painted = QKE_object_add_of_type(scene, OB_MESH);
  ASSERT_NE(painted, nullptr);
  // Adding the mesh made it active. The test depends on that: the clicked base is the armature's,
  // while the painted object is the active one.
  ASSERT_NE(scene->basact, base);
  // The hook is a plain function pointer, so its lambda cannot capture and has to write to a
  // static. The list outlives the test body and is cleared before use in case the test is
  // repeated.
  static std::vector<std::pair<Object *, std::string>> calls;
  calls.clear();
  // The hooks are global, so the earlier ones are saved here and put back at the end.
  const ED_ArmatureObjectHooks saved = ED_armature_object_hooks;
  ED_armature_object_hooks.vgroup_activate_by_name = [](Object *target, const char *name) {
    calls.emplace_back(target, name);
  };
  // Channel index 1 is "B", the name the hook is expected to receive.
  const auto buffer = hits({pose_code(base, 1, ARM_HIT_BODY)});
  ASSERT_EQ(ED_pose_select_from_hits(scene, base, buffer.data(), 1, 0), 1);
  EXPECT_TRUE(calls.empty()) << "not in weight paint";
  // The mode bit goes on the mesh and not on the armature that is clicked. The same click before
  // this line selected the bone but did not call the hook.
  painted->mode |= OB_MODE_WEIGHT_PAINT;
  ASSERT_EQ(ED_pose_select_from_hits(scene, base, buffer.data(), 1, 0), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, painted);
  EXPECT_EQ(calls[0].second, "B");
  ED_armature_object_hooks = saved;
}

TEST_F(Select, ClickingTwiceOnStackedBonesCycles)
{
  Object *ob = armature(stacked);
  Base *base = scene->basact;
  base->selcol = 7;
  ob->mode |= OB_MODE_POSE;
  // The same buffer serves three clicks. With nothing selected the first hit, "A", is taken; with
  // "A" selected the choice moves on to "B"; after "B" it wraps round to "A".
  const auto buffer = hits({pose_code(base, 0, ARM_HIT_BODY), pose_code(base, 1, ARM_HIT_BODY)});
  ASSERT_EQ(ED_pose_select_from_hits(scene, base, buffer.data(), 2, 0), 1);
  EXPECT_STREQ(arm_of(ob)->act_bone->name, "A");
  ASSERT_EQ(ED_pose_select_from_hits(scene, base, buffer.data(), 2, 0), 1);
  EXPECT_STREQ(arm_of(ob)->act_bone->name, "B");
  // A click without extending drops the earlier bone, and the cycle relies on this to see which of
  // the stacked bones is the current one.
  EXPECT_FALSE(QKE_armature_bone_lookup(arm_of(ob), "A")->flag & BONE_SELECTED);
  ASSERT_EQ(ED_pose_select_from_hits(scene, base, buffer.data(), 2, 0), 1);
  EXPECT_STREQ(arm_of(ob)->act_bone->name, "A");

  /* Edit mode cycles the same way through the edit list indices. */
  edit(ob);
  // Cycling starts from the selected bone, so a selection carried over from the pose clicks would
  // change which one comes first.
  ED_armature_editbones_select_all(ob, 0);
  // Edit mode codes are the plain list index with the part bits, without the shift and colour of
  // pose mode.
  const auto edit_hits = hits({0u | ARM_HIT_BODY, 1u | ARM_HIT_BODY});
  auto *first = static_cast<EditBone *>(armature_bone_from_hits(base, edit_hits.data(), 2, true, true));
  EXPECT_STREQ(first->name, "A");
  // armature_bone_from_hits chooses a bone but does not select it. The flag is set by hand so that
  // the next call has something to move on from.
  first->flag |= BONE_SELECTED;
  auto *second = static_cast<EditBone *>(armature_bone_from_hits(base, edit_hits.data(), 2, true, true));
  EXPECT_STREQ(second->name, "B");
}

TEST_F(Select, CodesPastTheListsSelectNothing)
{
  Object *ob = armature(stacked);
  Base *base = scene->basact;
  ob->mode |= OB_MODE_POSE;
  // With two channels the valid indices are 0 and 1. Index 2 is the first past the end and 500 is
  // far beyond it.
  const auto pose_hits = hits({pose_code(base, 2, ARM_HIT_BODY), pose_code(base, 500, ARM_HIT_HEAD)});
  EXPECT_EQ(ED_pose_select_from_hits(scene, base, pose_hits.data(), 2, 0), 0);
  EXPECT_EQ(arm_of(ob)->act_bone, nullptr);
  EXPECT_EQ(ED_pose_bone_from_hit(ob, pose_code(base, 2, ARM_HIT_BODY)), nullptr);
  /* A negative code or one without hit bits is no hit either. */
  EXPECT_EQ(ED_pose_bone_from_hit(ob, 0x80000000u | ARM_HIT_BODY), nullptr);
  // Index 1 is a real channel here, so it is the lack of part bits alone that makes this code no
  // hit.
  EXPECT_EQ(ED_pose_bone_from_hit(ob, 1u << 16), nullptr);

  edit(ob);
  int parts = 0;
  // 70000 does not fit in 16 bits. Even cut down to them it would be 4464, still far past a list
  // of two.
  const auto edit_hits = hits({2u | ARM_HIT_BODY, 70000u | ARM_HIT_TAIL});
  EXPECT_EQ(armature_editbone_from_hits(arm_of(ob), edit_hits.data(), 2, true, &parts), nullptr);
  EXPECT_EQ(armature_bone_from_hits(base, edit_hits.data(), 2, true, true), nullptr);
}

TEST_F(Select, EditClickRanksPointsBeforeBodies)
{
  Object *ob = armature(stacked);
  edit(ob);
  int parts = 0;
  // The body of "A" comes first in the buffer and the tail of "B" second, yet the tail wins: a
  // click near a joint is taken to mean the joint.
  const auto buffer = hits({0u | ARM_HIT_BODY, 1u | ARM_HIT_TAIL});
  EditBone *bone = armature_editbone_from_hits(arm_of(ob), buffer.data(), 2, true, &parts);
  EXPECT_STREQ(bone->name, "B");
  // The part comes back as a selection flag, not as the hit bit from the code, so it can be passed
  // on to the click function.
  EXPECT_EQ(parts, BONE_TIPSEL);
}

TEST_F(Select, ClickOnAConnectedBodySelectsItsTailAndItsParentsTail)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  EditBone *root = ebone(ob, "Root"), *child = ebone(ob, "Child");
  // The part is BONE_SELECTED for a body. Child is connected, so its head is the same joint as
  // Root's tail, and Root must get its tail flag too or the joint would be marked on one side
  // only.
  armature_editbone_click(ob, child, BONE_SELECTED, false);
  EXPECT_TRUE(root->flag & BONE_TIPSEL);
  EXPECT_FALSE(root->flag & BONE_ROOTSEL);
  EXPECT_EQ(child->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  EXPECT_EQ(arm_of(ob)->act_edbone, child);

  /* Extend-click on a selected head deselects it. */
  root->flag |= BONE_ROOTSEL;
  armature_editbone_click(ob, root, BONE_ROOTSEL, true);
  EXPECT_FALSE(root->flag & BONE_ROOTSEL);
  EXPECT_TRUE(root->flag & BONE_TIPSEL);
}

TEST_F(Select, ConnectedFollowsOnlyTheFirstChildAndStopsAtAnUnconnectedOne)
{
  // "First" and "Second" are both connected children of Root. "Loose" is a child of "First" but
  // not connected to it, and "Above" has no parent. The last two show that neither plain
  // parenthood nor being in the same armature is enough.
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"First", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                         {"Second", {0, 1, 0}, {1, 1, 0}, 0, true, 0},
                         {"Loose", {0, 3, 0}, {0, 4, 0}, 1, false, 0},
                         {"Above", {5, 0, 0}, {5, 1, 0}, -1, false, 0}});
  edit(ob);
  // The edit walk goes from Root to "First" and stops there, because its child "Loose" is not
  // connected. "Second" is passed over though it meets the same joint.
  armature_select_connected_edit(arm_of(ob), ebone(ob, "Root"), false);
  EXPECT_TRUE(ebone(ob, "Root")->flag & BONE_SELECTED);
  EXPECT_TRUE(ebone(ob, "First")->flag & BONE_SELECTED);
  EXPECT_FALSE(ebone(ob, "Second")->flag & BONE_SELECTED);
  EXPECT_FALSE(ebone(ob, "Loose")->flag & BONE_SELECTED);
  EXPECT_FALSE(ebone(ob, "Above")->flag & BONE_SELECTED);

  /* Pose mode walks every connected child of a changed bone. */
  ED_armature_editbones_free_object(ob);
  scene->obedit = nullptr;
  armature_select_connected_pose(QKE_armature_bone_lookup(arm_of(ob), "Root"), false);
  EXPECT_TRUE(QKE_armature_bone_lookup(arm_of(ob), "First")->flag & BONE_SELECTED);
  EXPECT_FALSE(QKE_armature_bone_lookup(arm_of(ob), "Loose")->flag & BONE_SELECTED);
}

TEST_F(Select, GroupedByGroupFromAnUngroupedBoneSelectsEveryUngroupedVisibleBone)
{
  Object *ob = armature({{"Free", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                         {"Loose", {1, 0, 0}, {1, 1, 0}, -1, false, 0},
                         {"Grouped", {2, 0, 0}, {2, 1, 0}, -1, false, 0},
                         {"Hidden", {3, 0, 0}, {3, 1, 0}, -1, false, BONE_HIDDEN_P}});
  ob->mode |= OB_MODE_POSE;
  QKE_pose_group_add(ob);
  // Group indices count from 1, and 0 means no group. The other channels keep 0, which is the
  // value that "Free" shares with "Loose" and "Hidden".
  QKE_pose_channel_lookup(ob->pose, "Grouped")->agrp_index = 1;
  wmOperator *o = op("POSE_OT_select_grouped");
  // Type 1 groups by bone group.
  RNA_enum_set(o->ptr, "type", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  bArmature *arm = arm_of(ob);
  EXPECT_TRUE(QKE_armature_bone_lookup(arm, "Free")->flag & BONE_SELECTED);
  EXPECT_TRUE(QKE_armature_bone_lookup(arm, "Loose")->flag & BONE_SELECTED);
  EXPECT_FALSE(QKE_armature_bone_lookup(arm, "Grouped")->flag & BONE_SELECTED);
  // "Hidden" is ungrouped as well, so its index would match. It is left out because it cannot be
  // seen.
  EXPECT_FALSE(QKE_armature_bone_lookup(arm, "Hidden")->flag & BONE_SELECTED);
}

TEST_F(Select, PoseSelectAllToggleAndHide)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {1, 0, 0}, {1, 1, 0}, -1, false, 0},
                         {"C", {2, 0, 0}, {2, 1, 0}, -1, false, 0}});
  ob->mode |= OB_MODE_POSE;
  bArmature *arm = arm_of(ob);
  /* Only the active, unselected bone is listed as selected: toggle selects everything. */
  arm->act_bone = QKE_armature_bone_lookup(arm, "A");
  EXPECT_EQ(exec(op("POSE_OT_select_all")), OPERATOR_FINISHED);
  for (const char *n : {"A", "B", "C"}) {
    EXPECT_TRUE(QKE_armature_bone_lookup(arm, n)->flag & BONE_SELECTED) << n;
  }
  /* Hide the unselected ones: the active bone stays because it is selected. */
  QKE_armature_bone_lookup(arm, "C")->flag &= ~BONE_SELECTED;
  wmOperator *hide = op("POSE_OT_hide");
  RNA_boolean_set(hide->ptr, "unselected", true);
  EXPECT_EQ(exec(hide), OPERATOR_FINISHED);
  EXPECT_TRUE(QKE_armature_bone_lookup(arm, "C")->flag & BONE_HIDDEN_P);
  EXPECT_FALSE(QKE_armature_bone_lookup(arm, "A")->flag & BONE_HIDDEN_P);
  EXPECT_EQ(arm->act_bone, QKE_armature_bone_lookup(arm, "A"));
  EXPECT_EQ(exec(op("POSE_OT_reveal")), OPERATOR_FINISHED);
  EXPECT_FALSE(QKE_armature_bone_lookup(arm, "C")->flag & BONE_HIDDEN_P);
  // Revealing also selects the bones it brings back: "C" was unselected when it was hidden.
  EXPECT_TRUE(QKE_armature_bone_lookup(arm, "C")->flag & BONE_SELECTED);
}

TEST_F(Select, PoseParentAndHierarchy)
{
  // A case starts with Child selected and active, and Root unselected with parent_flag. Direction
  // 0 goes up to the parent and 1 goes down to the child; the remaining fields tell what must hold
  // after the operator has run.
  struct Case {
    const char *what;
    const char *idname;
    int direction;
    bool extend;
    int parent_flag;
    int result;
    bool child_selected, parent_selected;
    const char *active_after;
  };
  // The operators differ in what happens to Child: selecting the parent keeps it selected, while
  // moving through the hierarchy drops it unless extending. In the cancelled cases Child is still
  // selected and active and Root is not, so a refused move must leave no half-made change.
  const Case cases[] = {
      {"parent keeps the child", "POSE_OT_select_parent", 0, false, 0, OPERATOR_FINISHED, true,
       true, "Root"},
      {"hidden parent", "POSE_OT_select_parent", 0, false, BONE_HIDDEN_P, OPERATOR_CANCELLED,
       true, false, "Child"},
      {"unselectable parent", "POSE_OT_select_parent", 0, false, BONE_UNSELECTABLE,
       OPERATOR_CANCELLED, true, false, "Child"},
      {"hierarchy up", "POSE_OT_select_hierarchy", 0, false, 0, OPERATOR_FINISHED, false, true,
       "Root"},
      {"hierarchy up, extending", "POSE_OT_select_hierarchy", 0, true, 0, OPERATOR_FINISHED,
       true, true, "Root"},
      {"hierarchy up to a hidden parent", "POSE_OT_select_hierarchy", 0, false, BONE_HIDDEN_P,
       OPERATOR_CANCELLED, true, false, "Child"},
      {"hierarchy down from the leaf", "POSE_OT_select_hierarchy", 1, false, 0,
       OPERATOR_CANCELLED, true, false, "Child"},
  };
  for (const Case &c : cases) {
    Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, c.parent_flag},
                           {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, BONE_SELECTED}});
    ob->mode |= OB_MODE_POSE;
    bArmature *arm = arm_of(ob);
    Bone *root = QKE_armature_bone_lookup(arm, "Root");
    Bone *child = QKE_armature_bone_lookup(arm, "Child");
    arm->act_bone = child;
    wmOperator *o = op(c.idname);
    // The parent operator has no direction, and setting an unknown property would be an error. The
    // presence of "direction" stands for "extend" as well.
    if (RNA_struct_lookup_property(o->ptr, "direction")) {
      RNA_enum_set(o->ptr, "direction", c.direction);
      RNA_boolean_set(o->ptr, "extend", c.extend);
    }
    EXPECT_EQ(exec(o), c.result) << c.what;
    EXPECT_EQ(bool(child->flag & BONE_SELECTED), c.child_selected) << c.what;
    EXPECT_EQ(bool(root->flag & BONE_SELECTED), c.parent_selected) << c.what;
    EXPECT_STREQ(arm->act_bone->name, c.active_after) << c.what;
  }

  /* Down from the root reaches the child the kernel records. */
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  ob->mode |= OB_MODE_POSE;
  arm_of(ob)->act_bone = QKE_armature_bone_lookup(arm_of(ob), "Root");
  wmOperator *down = op("POSE_OT_select_hierarchy");
  // Upward is 0, so the downward move has to be asked for. Extend is left at its default, and Root
  // is therefore expected to lose its selection.
  RNA_enum_set(down->ptr, "direction", 1);
  EXPECT_EQ(exec(down), OPERATOR_FINISHED);
  EXPECT_STREQ(arm_of(ob)->act_bone->name, "Child");
  EXPECT_FALSE(QKE_armature_bone_lookup(arm_of(ob), "Root")->flag & BONE_SELECTED);
}

TEST_F(Select, ConstraintTargetSelectsSelectableSubTargetsOfTheSameObject)
{
  // The target counts if its bone can be selected and it lies on the same object as the
  // constraint. Two of the cases break one of these conditions each.
  struct Case {
    const char *what;
    int target_flag;
    bool same_object;
    int result;
  };
  const Case cases[] = {
      {"selectable target", 0, true, OPERATOR_FINISHED},
      {"unselectable target", BONE_UNSELECTABLE, true, OPERATOR_CANCELLED},
      {"target on another object", 0, false, OPERATOR_CANCELLED},
  };
  for (const Case &c : cases) {
    // Both armatures have a bone called "Target", so the name alone would also match on the wrong
    // object. The object pointer in the constraint has to decide.
    Object *other = armature({{"Target", {0, 0, 0}, {0, 1, 0}, -1, false, 0}}, false);
    Object *ob = armature({{"Arm", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                           {"Target", {2, 0, 0}, {2, 1, 0}, -1, false, c.target_flag}});
    ob->mode |= OB_MODE_POSE;
    bConstraint *ik = QKE_constraint_add_to_pose_channel(
        ob, QKE_pose_channel_lookup(ob->pose, "Arm"), "IK", CONSTRAINT_TYPE_KINEMATIC);
    auto *data = static_cast<bKinematicConstraint *>(ik->data);
    data->tar = c.same_object ? ob : other;
    std::strcpy(data->subtarget, "Target");
    EXPECT_EQ(exec(op("POSE_OT_select_constraint_target")), c.result) << c.what;
    Bone *target = QKE_armature_bone_lookup(arm_of(ob), "Target");
    // A finished run must set the body and both end flags together. In the cancelled cases the
    // three must not all be set.
    EXPECT_EQ((target->flag & BONE_SEL_ALL) == BONE_SEL_ALL, c.result == OPERATOR_FINISHED) << c.what;
  }
}

TEST_F(Select, ConnectedInvokeWithoutAViewSelectsNothing)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  edit(ob);
  // Invoke needs a 3D view to find the bone under the mouse. Without one it has to cancel before
  // it touches any flag.
  EXPECT_EQ(invoke(op("ARMATURE_OT_select_linked")), OPERATOR_CANCELLED);
  EXPECT_EQ(ebone(ob, "Root")->flag & BONE_SEL_ALL, 0);
}

TEST_F(Select, EditSelectAllAndHierarchy)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  // With nothing selected the first run selects everything. The same call again finds a selection
  // and clears it, so the default action is a toggle.
  EXPECT_EQ(exec(op("ARMATURE_OT_select_all")), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "Child")->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  EXPECT_EQ(exec(op("ARMATURE_OT_select_all")), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "Child")->flag & BONE_SEL_ALL, 0);

  // The toggle left nothing selected, so Child is made both active and selected by hand. Run with
  // its default settings the operator then moves up to Root and drops Child, like the "hierarchy
  // up" case in pose mode.
  arm_of(ob)->act_edbone = ebone(ob, "Child");
  ebone(ob, "Child")->flag |= BONE_SEL_ALL;
  EXPECT_EQ(exec(op("ARMATURE_OT_select_hierarchy")), OPERATOR_FINISHED);
  EXPECT_EQ(arm_of(ob)->act_edbone, ebone(ob, "Root"));
  EXPECT_TRUE(ebone(ob, "Root")->flag & BONE_SELECTED);
  EXPECT_FALSE(ebone(ob, "Child")->flag & BONE_SELECTED);
}

} // namespace
