/* Bone creation: extrude (forked, mirrored, shared joints), click-extrude, fill, subdivide,
 * duplicate and add. */

#include "armature_fixture.h"

#include "ED_view3d.h"
#include "QVI_math_vector.h"

#include <cmath>
#include <string>

namespace
{

// Tests of the operators that create bones, each run on a small armature built from a table. A
// test enters edit mode with edit(), selects joints by setting flags straight on the edit bones,
// runs the operator through exec(), then looks the results up by name or list position. The edit
// bones exist only once edit() has run, so flags, counts and lookups all come after it. Expected
// positions follow from the table coordinates and, where a tool reads it, from the cursor placed
// beforehand.
class Create : public ArmatureFixture
{
protected:
  int count(Object *ob)
  {
    return QVI_list_count(arm_of(ob)->edbo);
  }
  // Writes through the returned pointer, so the cursor has to be placed before the operator that
  // reads it runs.
  void cursor(float x, float y, float z)
  {
    float *c = ED_view3d_cursor_location(scene, nullptr);
    c[0] = x;
    c[1] = y;
    c[2] = z;
  }
};

TEST_F(Create, ForkedExtrudeWithoutPartnerGivesLeftAndRightBones)
{
  // A 30-character name leaves too little room for the side suffix; the expected copy is cut to 27
  // characters plus ".001", 31 in all.
  const std::string longname(30, 'x');
  Object *ob = armature({{"Arm", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {longname.c_str(), {2, 0, 0}, {2, 1, 0}, -1, false, 0}});
  edit(ob);
  ebone(ob, "Arm")->flag |= BONE_TIPSEL;
  ebone(ob, longname.c_str())->flag |= BONE_TIPSEL;
  wmOperator *o = op("ARMATURE_OT_extrude");
  RNA_boolean_set(o->ptr, "forked", true);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // Two bones plus a forked pair for each of the two selected tips: 2 + 2 * 2 = 6.
  ASSERT_EQ(count(ob), 6);
  EditBone *left = ebone(ob, "Arm_L"), *right = ebone(ob, "Arm_R");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->parent, ebone(ob, "Arm"));
  EXPECT_TRUE(left->flag & BONE_CONNECTED);
  /* 30 characters: no suffix, just a unique name. */
  EXPECT_NE(ebone(ob, (longname.substr(0, 27) + ".001").c_str()), nullptr);
  EXPECT_FALSE(ebone(ob, "Arm")->flag & BONE_TIPSEL);
}

TEST_F(Create, MirroredExtrudeTakesThePartnerAndIgnoresForked)
{
  Object *ob = armature({{"Arm.L", {1, 0, 0}, {2, 0, 0}, -1, false, 0},
                         {"Arm.R", {-1, 0, 0}, {-2, 0, 0}, -1, false, 0}});
  arm_of(ob)->flag |= ARM_MIRROR_EDIT;
  edit(ob);
  // Only the left tip is selected; the right bone has to be found as its mirror partner.
  ebone(ob, "Arm.L")->flag |= BONE_TIPSEL;
  wmOperator *o = op("ARMATURE_OT_extrude");
  RNA_boolean_set(o->ptr, "forked", true);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // One new bone per side, 2 + 2 = 4; forking both tips would have given more.
  ASSERT_EQ(count(ob), 4);
  // New bones go to the end of the list, so they follow the two table bones at indices 2 and 3.
  EditBone *a = ebone_at(ob, 2), *b = ebone_at(ob, 3);
  EXPECT_STREQ(a->name, "Arm.L.001");
  EXPECT_STREQ(b->name, "Arm.R.001");
  EXPECT_EQ(b->parent, ebone(ob, "Arm.R"));
  EXPECT_FLOAT_EQ(b->head[0], -2.0f);
}

TEST_F(Create, ExtrudeOfASharedJointMakesOneBoneFromTheParentsTip)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  // Root's tip and Child's head are the same joint at (0, 1, 0), so both flags are set, yet only
  // one bone may come out of it.
  ebone(ob, "Root")->flag |= BONE_TIPSEL;
  ebone(ob, "Child")->flag |= BONE_ROOTSEL;
  EXPECT_EQ(exec(op("ARMATURE_OT_extrude")), OPERATOR_FINISHED);
  ASSERT_EQ(count(ob), 3);
  EditBone *made = ebone_at(ob, 2);
  EXPECT_EQ(made->parent, ebone(ob, "Root"));
  EXPECT_EQ(arm_of(ob)->act_edbone, made);
  // No flag is set again here: this passes only if the first extrude left a joint selected to
  // continue from.
  EXPECT_EQ(exec(op("ARMATURE_OT_extrude")), OPERATOR_FINISHED);
  ED_armature_editbones_select_all(ob, 0);
  EXPECT_EQ(exec(op("ARMATURE_OT_extrude")), OPERATOR_CANCELLED);
}

TEST_F(Create, ClickExtrudeFromALoneRootParentsToTheRootBonesParentUnconnected)
{
  Object *ob = armature({{"Base", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Arm", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  ebone(ob, "Arm")->flag |= BONE_ROOTSEL;
  // Base's tip lies on Arm's head, so it must stay clear for Arm's head to count as a lone root.
  ebone(ob, "Base")->flag &= ~BONE_TIPSEL;
  cursor(3, 0, 0);
  EXPECT_EQ(exec(op("ARMATURE_OT_click_extrude")), OPERATOR_FINISHED);
  EditBone *made = ebone(ob, "Arm.001");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent, ebone(ob, "Base"));
  EXPECT_FALSE(made->flag & BONE_CONNECTED);
  // The new bone starts at Arm's head (0, 1, 0) and ends at the cursor (3, 0, 0); it takes its
  // name from Arm but its parent from Arm's parent.
  EXPECT_FLOAT_EQ(made->head[1], 1.0f);
  EXPECT_FLOAT_EQ(made->tail[0], 3.0f);
  EXPECT_EQ(arm_of(ob)->act_edbone, made);
}

TEST_F(Create, FillReportsAndMakesBones)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {3, 0, 0}, {3, 1, 0}, -1, false, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  // Each selected end counts as a point: both ends of A plus B's tip make the 3 in the report. The
  // successful case comes last because it adds a bone, whose selection the loop does not reset.
  const struct {
    int a_bits, b_bits;
    int result;
    const char *report;
  } cases[] = {
      {0, 0, OPERATOR_CANCELLED, "No joints selected"},
      {BONE_ROOTSEL | BONE_TIPSEL, 0, OPERATOR_CANCELLED, "Same bone selected..."},
      {BONE_ROOTSEL | BONE_TIPSEL, BONE_TIPSEL, OPERATOR_CANCELLED, "Too many points selected: 3 \n"},
      {BONE_TIPSEL, BONE_ROOTSEL, OPERATOR_FINISHED, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.report);
    // Without this, last_report() could return the message of the previous case.
    QKE_report_list_clear(&reports);
    // Replaces just the selection bits, so the other flags of the bone survive.
    ebone(ob, "A")->flag = (ebone(ob, "A")->flag & ~BONE_SEL_ALL) | c.a_bits;
    ebone(ob, "B")->flag = (ebone(ob, "B")->flag & ~BONE_SEL_ALL) | c.b_bits;
    EXPECT_EQ(exec(op("ARMATURE_OT_fill")), c.result);
    EXPECT_EQ(last_report(), c.report);
  }
  /* A tail and a head joint: the head's owner starts, the new bone runs to A's tail. */
  EditBone *made = ebone(ob, "Bone");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->flag & BONE_CONNECTED);
  EXPECT_FLOAT_EQ(made->head[0], 3.0f);
  EXPECT_FLOAT_EQ(made->tail[1], 1.0f);
  EXPECT_EQ(made->parent, ebone(ob, "B"));

  /* One joint: a bone to the cursor. */
  ED_armature_editbones_select_all(ob, 0);
  // A's tail at (0, 1, 0) is the single joint. The bone made above still holds the name "Bone",
  // hence "Bone.001" below.
  ebone(ob, "A")->flag |= BONE_TIPSEL;
  cursor(0, 5, 0);
  EXPECT_EQ(exec(op("ARMATURE_OT_fill")), OPERATOR_FINISHED);
  EditBone *to_cursor = ebone(ob, "Bone.001");
  ASSERT_NE(to_cursor, nullptr);
  EXPECT_FLOAT_EQ(to_cursor->tail[1], 5.0f);
}

TEST_F(Create, SubdivideThreeCutsGivesConnectedOneUnitBones)
{
  Object *ob = armature({{"Long", {0, 0, 0}, {0, 4, 0}, -1, false, 0},
                         {"Tip", {0, 4, 0}, {0, 5, 0}, 0, true, 0}});
  edit(ob);
  ebone(ob, "Long")->flag |= BONE_SEL_ALL;
  wmOperator *o = op("ARMATURE_OT_subdivide_multi");
  RNA_int_set(o->ptr, "number_cuts", 3);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // Three cuts turn Long into 4 pieces; with the untouched Tip that makes 5.
  ASSERT_EQ(count(ob), 5);
  /* Walk from the tip's parent down to the root. */
  EditBone *bone = ebone(ob, "Tip")->parent;
  int links = 0;
  // Stops at the bone without a parent, so the loop checks the three new pieces and leaves the
  // root piece to the lines after it.
  for (; bone->parent; bone = bone->parent, links++) {
    EXPECT_NEAR(QVI_v3_dist(bone->head, bone->tail), 1.0f, 1e-5f);
    EXPECT_TRUE(bone->flag & BONE_CONNECTED);
    EXPECT_TRUE(QVI_v3_dist(bone->head, bone->parent->tail) < 1e-6f);
  }
  EXPECT_EQ(links, 3);
  // The original bone stays as the root piece, shortened from 4 units to 1.
  EXPECT_STREQ(bone->name, "Long");
  EXPECT_NEAR(bone->tail[1], 1.0f, 1e-5f);
}

TEST_F(Create, SubdivsMenuListsTheTypesAndItsExecFollowsThem)
{
  Object *ob = armature({{"Bone", {0, 0, 0}, {0, 4, 0}, -1, false, BONE_SEL_ALL}});
  edit(ob);
  // Invoke returns cancelled even though the menu opens, since no bone is changed until a type is
  // chosen.
  EXPECT_EQ(invoke(op("ARMATURE_OT_subdivs")), OPERATOR_CANCELLED);
  EXPECT_EQ(take_popup_menu(),
            (std::vector<std::string>{"Subdivision Type", "Simple=0", "Multi=1"}));
  EXPECT_EQ(QVI_list_count(arm_of(ob)->edbo), 1) << "the menu only offers";

  struct Case {
    int type;
    int cuts;
    int bones_after;
  };
  // Counts carry over between cases: type 0 ignores its 5 cuts and splits once (1 to 2), type 1
  // adds 3 (2 to 5), and the unlisted type 7 still finishes but adds nothing.
  for (const Case c : {Case{0, 5, 2}, Case{1, 3, 5}, Case{7, 3, 5}}) {
    wmOperator *o = op("ARMATURE_OT_subdivs");
    RNA_enum_set(o->ptr, "type", c.type);
    RNA_int_set(o->ptr, "number_cuts", c.cuts);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED) << c.type;
    EXPECT_EQ(QVI_list_count(arm_of(ob)->edbo), c.bones_after) << c.type;
    // Selects "Bone" alone again, so that the next case cuts one bone and not the pieces made
    // before.
    ED_armature_editbones_select_all(ob, 0);
    ebone(ob, "Bone")->flag |= BONE_SEL_ALL;
  }
}

TEST_F(Create, DuplicateOfABoneWithAnUnselectedParentKeepsItUnconnected)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                         {"Grand", {0, 2, 0}, {0, 3, 0}, 1, true, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 0);
  /* The parent's tip is selected (the child's head sits on it), the parent is not. */
  ebone(ob, "Root")->flag |= BONE_TIPSEL;
  ebone(ob, "Child")->flag |= BONE_SEL_ALL;
  ebone(ob, "Grand")->flag |= BONE_SEL_ALL;
  arm_of(ob)->act_edbone = ebone(ob, "Grand");
  EXPECT_EQ(exec(op("ARMATURE_OT_duplicate")), OPERATOR_FINISHED);
  EditBone *child = ebone(ob, "Child.001"), *grand = ebone(ob, "Grand.001");
  ASSERT_NE(child, nullptr);
  ASSERT_NE(grand, nullptr);
  // Root is not copied, so Child's copy keeps the original as parent but loses the connection.
  // Grand's parent is copied too, so its copy moves to the new Child and stays connected.
  EXPECT_EQ(child->parent, ebone(ob, "Root"));
  EXPECT_FALSE(child->flag & BONE_CONNECTED);
  EXPECT_EQ(grand->parent, child);
  EXPECT_TRUE(grand->flag & BONE_CONNECTED);
  EXPECT_EQ(arm_of(ob)->act_edbone, grand);
  EXPECT_FALSE(ebone(ob, "Child")->flag & BONE_SELECTED);
  // The copy needs its pose channel already here, while still in edit mode.
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Grand.001"), nullptr);
  ED_armature_editbones_select_all(ob, 0);
  EXPECT_EQ(exec(op("ARMATURE_OT_duplicate")), OPERATOR_CANCELLED);
}

TEST_F(Create, AddBonePutsOneUnitAlongZAtTheCursor)
{
  // Starts out selected so that the last check can show that adding a bone deselects the others.
  Object *ob = armature({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
  edit(ob);
  cursor(1, 2, 3);
  EXPECT_EQ(exec(op("ARMATURE_OT_bone_primitive_add")), OPERATOR_FINISHED);
  EditBone *made = ebone(ob, "Bone.001");
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->head[2], 3.0f);
  // The head is at the cursor's height 3, so one unit along Z puts the tail at 4.
  EXPECT_FLOAT_EQ(made->tail[2], 4.0f);
  EXPECT_FALSE(ebone(ob, "Bone")->flag & BONE_SELECTED);
}

} // namespace
