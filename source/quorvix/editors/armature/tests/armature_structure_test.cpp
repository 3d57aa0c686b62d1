/* Structure tools: delete (constraint targets), merge, switch direction, parenting, align, roll,
 * the flag modes and the layer operators. */

#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_constraint.h"
#include "QVI_math_vector.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"

namespace
{

class Structure : public ArmatureFixture
{
protected:
  // A straight chain along y with bones of length 1. The number after the two points is the index
  // of the parent in this list, with -1 for none, and the bool after it tells whether the bone is
  // connected.
  const std::vector<BoneDef> chain3 = {{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                                       {"B", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                                       {"C", {0, 2, 0}, {0, 3, 0}, 1, true, 0}};
};

TEST_F(Structure, DeletingAConstraintsTargetBoneEmptiesItsSubTargetAndMarksItInvalid)
{
  Object *ob = armature({{"Arm", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Target", {2, 0, 0}, {2, 1, 0}, -1, false, 0}});
  bConstraint *ik = QKE_constraint_add_to_pose_channel(
      ob, QKE_pose_channel_lookup(ob->pose, "Arm"), "IK", CONSTRAINT_TYPE_KINEMATIC);
  auto *data = static_cast<bKinematicConstraint *>(ik->data);
  // The constraint sits on "Arm", which is not deleted, so data and ik can still be read after the
  // delete.
  data->tar = ob;
  std::strcpy(data->subtarget, "Target");
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  // With nothing selected the operator cancels. The second call, with "Target" selected, is the
  // one that deletes.
  EXPECT_EQ(exec(op("ARMATURE_OT_delete")), OPERATOR_CANCELLED);
  ebone(ob, "Target")->flag |= BONE_SEL_ALL;
  EXPECT_EQ(exec(op("ARMATURE_OT_delete")), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "Target"), nullptr);
  EXPECT_EQ(QKE_pose_channel_lookup(ob->pose, "Target"), nullptr);
  EXPECT_STREQ(data->subtarget, "");
  EXPECT_TRUE(ik->flag & 0x4);
}

TEST_F(Structure, OperationsWithoutAnActiveBoneReport)
{
  Object *ob = armature(chain3);
  edit(ob);
  arm_of(ob)->act_edbone = nullptr;
  for (const char *id : {"ARMATURE_OT_parent_set", "ARMATURE_OT_align"}) {
    // The list is emptied in each pass, so the message of the first operator cannot satisfy the
    // check for the second.
    QKE_report_list_clear(&reports);
    EXPECT_EQ(exec(op(id)), OPERATOR_CANCELLED) << id;
    EXPECT_EQ(last_report(), "Operation requires an Active Bone") << id;
  }
}

TEST_F(Structure, MakeParentMenuOffersKeepOffsetOnlyForAnotherParent)
{
  struct Case {
    const char *what;
    int selected; /* bit i: bone i of the chain selected */
    int active;
    std::vector<std::string> menu;
  };
  const std::vector<std::string> both = {"Make Parent ", "Connected=1", "Keep Offset=2"};
  const std::vector<std::string> connected = {"Make Parent ", "Connected=1"};
  // Connecting is always offered. Keeping the offset is added when a selected bone has a parent
  // other than the active bone: with A and C selected and A active, C hangs from B, so both
  // entries show. B under A already has that parent, and A has none.
  const Case cases[] = {
      {"only the active bone", 0b100, 2, connected},
      {"a child of the active bone", 0b011, 0, connected},
      {"a bone with another parent", 0b101, 0, both},
      {"an unparented bone", 0b011, 1, connected},
  };
  Object *ob = armature(chain3);
  edit(ob);
  for (const Case &c : cases) {
    ED_armature_editbones_select_all(ob, 0);
    for (int i = 0; i < 3; i++) {
      if (c.selected & (1 << i)) {
        ebone_at(ob, i)->flag |= BONE_SEL_ALL;
      }
    }
    arm_of(ob)->act_edbone = ebone_at(ob, c.active);
    // The values are copied before the call, so the comparison below would notice a move made
    // while the menu is opened.
    const float head[3] = {ebone(ob, "C")->head[0], ebone(ob, "C")->head[1], ebone(ob, "C")->head[2]};
    // Opening the menu returns cancelled because the parenting itself waits for a choice.
    EXPECT_EQ(invoke(op("ARMATURE_OT_parent_set")), OPERATOR_CANCELLED) << c.what;
    EXPECT_EQ(take_popup_menu(), c.menu) << c.what;
    EXPECT_EQ(ebone(ob, "C")->parent, ebone(ob, "B")) << c.what << ": nothing ran yet";
    EXPECT_EQ(ebone(ob, "C")->head[1], head[1]) << c.what;
  }
}

TEST_F(Structure, ParentingToADescendantDetachesTheLoop)
{
  Object *ob = armature(chain3);
  edit(ob);
  ListBase *edbo = arm_of(ob)->edbo;
  EditBone *a = ebone(ob, "A"), *b = ebone(ob, "B"), *c = ebone(ob, "C");
  // A is the ancestor of C, so hanging it from C would close a ring. B, the child of A on the way
  // to C, is cut loose first, which leaves B, C, A from root to tip.
  armature_editbone_parent_set(edbo, a, c, 2);
  EXPECT_EQ(a->parent, c);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_FALSE(b->flag & BONE_CONNECTED);
  /* A direct child taken as parent is cut as well. */
  armature_editbone_parent_set(edbo, c, b, 2);
  armature_editbone_parent_set(edbo, b, c, 2);
  EXPECT_EQ(b->parent, c);
  EXPECT_EQ(c->parent, nullptr);
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    int steps = 0;
    // Three bones allow at most two steps up, so reaching 10 means a ring. The limit also keeps
    // the test from running forever if there is one.
    for (EditBone *p = eb->parent; p && steps < 10; p = p->parent) {
      steps++;
    }
    EXPECT_LT(steps, 10) << eb->name;
  }
}

TEST_F(Structure, ConnectedParentingMovesTheBoneAndItsDescendants)
{
  Object *ob = armature({{"P", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {5, 0, 0}, {5, 1, 0}, -1, false, 0},
                         {"Child", {5, 1, 0}, {5, 2, 0}, 1, true, 0}});
  edit(ob);
  // Type 1 connects: the head of B moves from (5, 0, 0) to the tail of P at (0, 1, 0), a shift of
  // (-5, 1, 0). The same shift takes the tail of B to y = 2 and the tail of "Child" from y = 2 to
  // y = 3.
  armature_editbone_parent_set(arm_of(ob)->edbo, ebone(ob, "B"), ebone(ob, "P"), 1);
  EXPECT_FLOAT_EQ(ebone(ob, "B")->head[0], 0.0f);
  EXPECT_FLOAT_EQ(ebone(ob, "B")->head[1], 1.0f);
  EXPECT_FLOAT_EQ(ebone(ob, "B")->tail[1], 2.0f);
  EXPECT_FLOAT_EQ(ebone(ob, "Child")->head[0], 0.0f);
  EXPECT_FLOAT_EQ(ebone(ob, "Child")->tail[1], 3.0f);
}

TEST_F(Structure, FlagModesFollowTheirLabels)
{
  // Mode 0 disables, 1 enables and 2 toggles. For BONE_NO_DEFORM the first two are turned round,
  // because the label speaks of deforming and the bit of not deforming; a toggle is the same
  // either way.
  const struct {
    int flag, bit, mode, expect;
  } cases[] = {
      {BONE_HINGE, BONE_HINGE, 0, 0},
      {0, BONE_HINGE, 1, BONE_HINGE},
      {0, BONE_HINGE, 2, BONE_HINGE},
      {BONE_HINGE, BONE_HINGE, 2, 0},
      /* "Deform" enabled is the bit cleared. */
      {0, BONE_NO_DEFORM, 0, BONE_NO_DEFORM},
      {BONE_NO_DEFORM, BONE_NO_DEFORM, 1, 0},
      {BONE_NO_DEFORM, BONE_NO_DEFORM, 2, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(armature_flag_apply(c.flag, c.bit, c.mode), c.expect)
        << c.flag << " " << c.bit << " " << c.mode;
  }
  Object *ob = armature(chain3);
  edit(ob);
  ebone(ob, "A")->flag |= BONE_SEL_ALL;
  wmOperator *o = op("ARMATURE_OT_flags_set");
  RNA_enum_set(o->ptr, "type", BONE_DRAWWIRE);
  RNA_enum_set(o->ptr, "mode", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_TRUE(ebone(ob, "A")->flag & BONE_DRAWWIRE);
  EXPECT_FALSE(ebone(ob, "B")->flag & BONE_DRAWWIRE);
}

TEST_F(Structure, MergeARunInTheMiddleOfAChain)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                         {"C", {0, 2, 0}, {0, 3, 0}, 1, true, 0},
                         {"D", {0, 3, 0}, {0, 4, 0}, 2, true, 0},
                         {"E", {0, 4, 0}, {0, 5, 0}, 3, true, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  for (const char *n : {"B", "C", "D"}) {
    ebone(ob, n)->flag |= BONE_SEL_ALL;
  }
  wmOperator *o = op("ARMATURE_OT_merge");
  RNA_enum_set(o->ptr, "type", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "C"), nullptr);
  // The run becomes one new bone from the head of B at y = 1 to the tail of D at y = 4. It takes
  // over the parent of B, and E, whose own parent is gone, is hung from it.
  EditBone *merged = ebone(ob, "Bone");
  ASSERT_NE(merged, nullptr);
  EXPECT_FLOAT_EQ(merged->head[1], 1.0f);
  EXPECT_FLOAT_EQ(merged->tail[1], 4.0f);
  EXPECT_EQ(merged->parent, ebone(ob, "A"));
  EXPECT_EQ(ebone(ob, "E")->parent, merged);
}

TEST_F(Structure, SwitchDirectionReversesASelectedChain)
{
  Object *ob = armature(chain3);
  edit(ob);
  for (const char *n : {"A", "B", "C"}) {
    ebone(ob, n)->flag |= BONE_SEL_ALL;
  }
  // The chain A, B, C becomes C, B, A and each bone swaps its ends, so C starts at y = 3, where it
  // used to end. A was the unconnected root and must now be connected to B.
  EXPECT_EQ(exec(op("ARMATURE_OT_switch_direction")), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "C")->parent, nullptr);
  EXPECT_EQ(ebone(ob, "B")->parent, ebone(ob, "C"));
  EXPECT_EQ(ebone(ob, "A")->parent, ebone(ob, "B"));
  EXPECT_TRUE(ebone(ob, "A")->flag & BONE_CONNECTED);
  EXPECT_FLOAT_EQ(ebone(ob, "C")->head[1], 3.0f);
}

TEST_F(Structure, AlignWithOnlyTheActiveBonePointsItAlongItsParent)
{
  Object *ob = armature({{"P", {0, 0, 0}, {0, 0, 1}, -1, false, 0},
                         {"B", {0, 0, 1}, {2, 0, 1}, 0, true, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  ebone(ob, "B")->flag |= BONE_SEL_ALL;
  // A roll that differs from that of B, so the check at the end shows that align copies it along
  // with the direction.
  ebone(ob, "P")->roll = 0.5f;
  arm_of(ob)->act_edbone = ebone(ob, "B");
  EXPECT_EQ(exec(op("ARMATURE_OT_align")), OPERATOR_FINISHED);
  // B keeps its length of 2 and its head at z = 1. Turned along its parent, which points up z, its
  // tail ends at z = 1 + 2 = 3.
  EXPECT_NEAR(ebone(ob, "B")->tail[2], 3.0f, 1e-5f);
  EXPECT_NEAR(ebone(ob, "B")->tail[0], 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ebone(ob, "B")->roll, 0.5f);
}

TEST_F(Structure, RecalculateRollPointsZUpOrAtTheCursor)
{
  struct Case {
    const char *what;
    int type;
    float tail[3];
    float cursor[3];
    float roll_before;
    float z_axis[3]; /* the bone's z axis afterwards */
  };
  const float h = float(M_SQRT1_2);
  // With the bone along y, a cursor at (1, 0, 1) has no part along the bone, so z points straight
  // at it: (1, 0, 1) scaled to length 1 is (h, 0, h).
  const Case cases[] = {
      {"up, along y", 0, {0, 1, 0}, {0, 0, 0}, 1.0f, {0, 0, 1}},
      {"up, diagonal in the ground plane", 0, {1, 1, 0}, {0, 0, 0}, 0.5f, {0, 0, 1}},
      {"cursor off the bone", 1, {0, 1, 0}, {1, 0, 1}, 0.0f, {h, 0, h}},
      {"cursor in the bone's x-y plane keeps the roll", 1, {0, 1, 0}, {1, 0, 0}, 0.0f, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    Object *ob = armature({{"Bone", {0, 0, 0}, {c.tail[0], c.tail[1], c.tail[2]}, -1, false,
                            BONE_SEL_ALL}});
    edit(ob);
    EditBone *eb = ebone(ob, "Bone");
    // The upward cases start from a roll other than 0, so leaving the roll untouched would not
    // pass.
    eb->roll = c.roll_before;
    std::memcpy(scene->cursor, c.cursor, sizeof(c.cursor));
    wmOperator *o = op("ARMATURE_OT_calculate_roll");
    RNA_enum_set(o->ptr, "type", c.type);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED) << c.what;
    float dir[3], axes[3][3];
    QVI_v3_sub(dir, eb->tail, eb->head);
    // The same roll number turns the z axis differently for different bone directions, so the test
    // compares the axis itself, which is row 2 of the matrix.
    QKE_bone_axis_roll_to_mat3(dir, eb->roll, axes);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(axes[2][i], c.z_axis[i], 1e-5f) << c.what << " " << i;
    }
    // Each case makes another armature in the same scene, so edit mode is closed by hand before
    // the next edit().
    ED_armature_editbones_free_object(ob);
    scene->obedit = nullptr;
  }
}

TEST_F(Structure, ArmatureLayersReadAndWriteTheVisibleLayers)
{
  Object *ob = armature(chain3);
  ob->mode |= OB_MODE_POSE;
  // Bits 0 and 2 are set, so the boolean array read back must have entries 0 and 2 on. Invoke
  // fills the property from the armature, and exec writes the armature from it.
  arm_of(ob)->layer = 0x5;
  wmOperator *o = op("POSE_OT_armature_layers");
  EXPECT_EQ(invoke(o), OPERATOR_FINISHED);
  int layers[32];
  RNA_boolean_get_array(o->ptr, "layers", layers);
  EXPECT_TRUE(layers[0] && !layers[1] && layers[2] && !layers[3]);

  std::fill(std::begin(layers), std::end(layers), 0);
  layers[1] = 1;
  // A second operator is used so that exec is tested on its own, without an invoke having filled
  // its layers first. Layer 1 alone gives 1 << 1 = 0x2.
  wmOperator *write = op("POSE_OT_armature_layers");
  RNA_boolean_set_array(write->ptr, "layers", layers);
  EXPECT_EQ(exec(write), OPERATOR_FINISHED);
  EXPECT_EQ(arm_of(ob)->layer, 0x2u);
}

TEST_F(Structure, BoneLayersWriteTheSelectedBones)
{
  Object *ob = armature(chain3);
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  ebone(ob, "A")->flag |= BONE_SEL_ALL;
  wmOperator *o = op("ARMATURE_OT_bone_layers");
  int layers[32] = {};
  // Layers 0 and 3 give 1 + 8 = 0x9. The set replaces the layers of the selected bone, and B,
  // which is not selected, stays on 0x1.
  layers[0] = layers[3] = 1;
  RNA_boolean_set_array(o->ptr, "layers", layers);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(ebone(ob, "A")->layer, 0x9);
  EXPECT_EQ(ebone(ob, "B")->layer, 0x1);
}

} // namespace
