/* The edit bone list: selection on make, the write-back (zero-length bones, rolls, parents),
 * unique names, mirror partners, the selection sync and undo. */

#include "armature_fixture.h"

#include "ED_mesh.h"
#include "QVI_math_vector.h"

#include <cmath>
#include <string>

namespace
{

// The tests drive an armature's edit bone list: armature() builds an object from rows of name,
// head, tail, parent row (-1 for none), connected and flags, and edit() opens it for editing. From
// there ED_armature_editbones_load writes the list back to the bones and
// ED_armature_editbones_make reads it out again. The shared state is arm->edbo with the active
// pointers act_edbone and act_bone, which have to follow each bone that is removed, reloaded or
// undone. Bones are found by name with ebone() or by list position, from 0, with ebone_at().
class EditData : public ArmatureFixture
{
};

TEST_F(EditData, ConnectedChildOfSelectedBoneGetsItsHeadOnlyFromTheSync)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                         {"Child", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  EditBone *root = ebone(ob, "Root"), *child = ebone(ob, "Child");
  EXPECT_EQ(root->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  EXPECT_FALSE(child->flag & BONE_ROOTSEL);
  EXPECT_FALSE(child->flag & BONE_TIPSEL);
  // The child's head is the root's tail, so the sync takes BONE_ROOTSEL from the parent's selected
  // tip. The child's own tip is unselected, which is why BONE_SELECTED stays off.
  ED_armature_editbones_sync_selection(arm_of(ob)->edbo);
  EXPECT_TRUE(child->flag & BONE_ROOTSEL);
  EXPECT_FALSE(child->flag & BONE_SELECTED);

  /* An unselectable bone is left as it is by the sync. */
  child->flag |= BONE_UNSELECTABLE | BONE_TIPSEL;
  // The root's tip is still selected, so a selectable child would get this flag back. That it
  // stays clear is what shows the bone was skipped.
  child->flag &= ~BONE_ROOTSEL;
  ED_armature_editbones_sync_selection(arm_of(ob)->edbo);
  EXPECT_FALSE(child->flag & BONE_ROOTSEL);
}

TEST_F(EditData, ZeroLengthBoneIsDroppedOnLoadAndItsChildrenMoveUp)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Dot", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                         {"Tip", {0, 1, 0}, {0, 3, 0}, 1, false, 0}});
  edit(ob);
  EditBone *dot = ebone(ob, "Dot");
  // With the tail on the head the length is exactly zero. Dot is active and is also Tip's parent,
  // so the load has to repair both references when it drops the bone.
  QVI_v3_copy(dot->tail, dot->head);
  arm_of(ob)->act_edbone = dot;
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  ED_armature_editbones_load(ob);
  const std::string out = testing::internal::GetCapturedStdout();
  // The flag is global to the process; it goes off again before the first check so that later
  // tests don't run in debug mode.
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
  EXPECT_NE(out.find("Warning: removed zero sized bone: Dot\n"), std::string::npos) << out;
  bArmature *arm = arm_of(ob);
  EXPECT_EQ(QKE_armature_bone_lookup(arm, "Dot"), nullptr);
  // Tip was built under row 1, Dot, and must now hang from Dot's own parent, Root. The pose
  // follows the bones: Dot's channel goes, Tip's stays.
  Bone *tip = QKE_armature_bone_lookup(arm, "Tip");
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->parent, nullptr);
  EXPECT_STREQ(tip->parent->name, "Root");
  EXPECT_EQ(arm->act_edbone, nullptr);
  EXPECT_EQ(arm->act_bone, nullptr);
  EXPECT_EQ(QKE_pose_channel_lookup(ob->pose, "Dot"), nullptr);
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Tip"), nullptr);
}

TEST_F(EditData, MakeThenLoadKeepsHeadsTailsRollsParentsAndTheActiveBone)
{
  Object *ob = armature({{"Root", {0.5f, 0, 0}, {0.5f, 0, 2}, -1, false, 0},
                         {"Mid", {0.5f, 0, 2}, {1, 1, 3}, 0, true, 0},
                         {"Side", {2, 0, 1}, {2, -1, 1}, 1, false, 0}});
  edit(ob);
  // Angles of both signs, one of them past a quarter turn. They are compared as plain numbers
  // later, so an equal angle a full turn away would fail.
  const float rolls[] = {0.3f, -1.2f, 2.5f};
  for (int i = 0; i < 3; i++) {
    ebone_at(ob, i)->roll = rolls[i];
  }
  arm_of(ob)->act_edbone = ebone(ob, "Mid");
  ED_armature_editbones_load(ob);
  EXPECT_STREQ(arm_of(ob)->act_bone->name, "Mid");
  // All three rows were built with flags 0 and nothing here selects Mid, so this selection comes
  // from the load, for the active bone.
  EXPECT_TRUE(arm_of(ob)->act_bone->flag & BONE_SELECTED);
  // Values and the parent's name are copied instead of keeping EditBone pointers, since the make
  // below builds the list anew and the comparison must not depend on the old one.
  struct Kept {
    float head[3], tail[3], roll;
    std::string parent;
  };
  std::vector<Kept> before;
  for (int i = 0; i < 3; i++) {
    EditBone *eb = ebone_at(ob, i);
    Kept k = {{eb->head[0], eb->head[1], eb->head[2]}, {eb->tail[0], eb->tail[1], eb->tail[2]},
              eb->roll, eb->parent ? eb->parent->name : ""};
    before.push_back(k);
  }
  ED_armature_editbones_make(ob);
  EXPECT_STREQ(arm_of(ob)->act_edbone->name, "Mid");
  // The active bone is held by one pointer at a time: act_bone after a load, act_edbone after a
  // make.
  EXPECT_EQ(arm_of(ob)->act_bone, nullptr);
  for (int i = 0; i < 3; i++) {
    EditBone *eb = ebone_at(ob, i);
    SCOPED_TRACE(eb->name);
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(eb->head[j], before[size_t(i)].head[j], 1e-5f);
      EXPECT_NEAR(eb->tail[j], before[size_t(i)].tail[j], 1e-5f);
    }
    EXPECT_NEAR(eb->roll, before[size_t(i)].roll, 1e-4f);
    EXPECT_EQ(eb->parent ? std::string(eb->parent->name) : std::string(), before[size_t(i)].parent);
  }
  EXPECT_TRUE(ebone(ob, "Mid")->flag & BONE_CONNECTED);
}

TEST_F(EditData, UniqueNames)
{
  Object *ob = armature({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Bone.001", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Arm.3", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Hand.L", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Free", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  edit(ob);
  // A trailing number is dropped before a new one is sought, so "Arm.3" becomes "Arm.001". The
  // ".L" is no number and stays, giving "Hand.L.001". A name that is not taken comes back
  // unchanged.
  const struct {
    const char *name, *ignore, *expect;
  } cases[] = {
      {"Bone", nullptr, "Bone.002"},
      {"Arm.3", nullptr, "Arm.001"},
      {"Hand.L", nullptr, "Hand.L.001"},
      {"Other", nullptr, "Other"},
      {"Free", "Free", "Free"},
  };
  for (const auto &c : cases) {
    char name[32];
    std::strcpy(name, c.name);
    // The name is rewritten in place, so the buffer needs room for the added number. The last
    // argument is a bone left out of the comparison, which lets "Free" keep the name it already
    // has.
    ED_armature_editbone_unique_name(arm_of(ob)->edbo, name, c.ignore ? ebone(ob, c.ignore) : nullptr);
    EXPECT_STREQ(name, c.expect) << c.name;
  }
  /* A new bone takes the next free number. */
  EXPECT_STREQ(ED_armature_editbone_add(arm_of(ob), "Bone")->name, "Bone.002");
}

TEST_F(EditData, UniqueNamesPastNineHundredNinetyNineAndAtFullLengthStayUnique)
{
  Object *ob = armature({});
  edit(ob);
  bArmature *arm = arm_of(ob);
  // The first bone takes "B" itself, so from then on the number equals the list position: 999
  // gives "B.999", and 1000 simply grows to four digits.
  for (int i = 0; i < 1001; i++) {
    ED_armature_editbone_add(arm, "B");
  }
  EXPECT_STREQ(ebone_at(ob, 999)->name, "B.999");
  EXPECT_STREQ(ebone_at(ob, 1000)->name, "B.1000");

  /* A name of 31 characters: the base is shortened so the number stays. */
  const char *longname = "abcdefghijklmnopqrstuvwxyz01234";
  // The first add keeps the full name at position 1001. The next ones need four characters for the
  // number, so the base is cut from 31 to 27, ending in "z0", and the result is 31 long again.
  for (int i = 0; i < 3; i++) {
    ED_armature_editbone_add(arm, longname);
  }
  EXPECT_STREQ(ebone_at(ob, 1002)->name, "abcdefghijklmnopqrstuvwxyz0.001");
  EXPECT_STREQ(ebone_at(ob, 1003)->name, "abcdefghijklmnopqrstuvwxyz0.002");
  for (EditBone *a = static_cast<EditBone *>(arm->edbo->first); a; a = a->next) {
    for (EditBone *b = a->next; b; b = b->next) {
      // About half a million pairs are compared; an ASSERT stops at the first clash where an
      // EXPECT would report each one.
      ASSERT_STRNE(a->name, b->name);
    }
  }
}

/* A name too long for its field, or shortened for its number, ends on a whole character. */
TEST_F(EditData, NamesCutToTheirLengthKeepWholeCharacters)
{
  // In UTF-8 the first character takes two bytes and the second three, so a cut at a fixed byte
  // count can land inside either.
  const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac";
  auto times = [](const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) {
      out += s;
    }
    return out;
  };
  const struct {
    // The first add gets the name cut to 31 bytes, the second the base cut to 27 plus the number.
    // In the last row "ab" and ten three-byte characters make 32 bytes: nine fit the field (29
    // bytes), eight fit before the number (26 bytes).
    std::string name, first, second;
  } cases[] = {
      /* 31 bytes: the number's room falls inside the fourteenth character */
      {times(e, 15) + "a", times(e, 15) + "a", times(e, 13) + ".001"},
      /* 33 bytes: the field ends inside the sixteenth */
      {times(e, 16) + "a", times(e, 15), times(e, 13) + ".001"},
      {"ab" + times(euro, 10), "ab" + times(euro, 9), "ab" + times(euro, 8) + ".001"},
  };
  for (const auto &c : cases) {
    // Each row needs its own armature: the first two rows expect the same second name, which would
    // clash in a shared list.
    Object *ob = armature({});
    edit(ob);
    EXPECT_EQ(std::string(ED_armature_editbone_add(arm_of(ob), c.name.c_str())->name), c.first);
    EXPECT_EQ(std::string(ED_armature_editbone_add(arm_of(ob), c.name.c_str())->name), c.second);
  }
}

TEST_F(EditData, MirrorPartners)
{
  Object *ob = armature({{"Arm.L.001", {1, 0, 0}, {2, 0, 0}, -1, false, 0},
                         {"Arm.R.001", {-1, 0, 0}, {-2, 0, 0}, -1, false, 0},
                         {"Spine", {0, 0, 0}, {0, 0, 1}, -1, false, 0}});
  edit(ob);
  ListBase *edbo = arm_of(ob)->edbo;
  // The side letter is found even with a number behind it, and the lookup works both ways. A name
  // without a side has no partner.
  EXPECT_EQ(ED_armature_editbone_get_mirror(edbo, ebone(ob, "Arm.L.001")), ebone(ob, "Arm.R.001"));
  EXPECT_EQ(ED_armature_editbone_get_mirror(edbo, ebone(ob, "Arm.R.001")), ebone(ob, "Arm.L.001"));
  EXPECT_EQ(ED_armature_editbone_get_mirror(edbo, ebone(ob, "Spine")), nullptr);

  /* The mirror update after a transform carries a moved tip and the whole-bone values over. */
  EditBone *left = ebone(ob, "Arm.L.001"), *right = ebone(ob, "Arm.R.001");
  // Only the left bone is selected, which makes it the source of the update.
  left->flag |= BONE_SEL_ALL;
  left->tail[0] = 3.0f;
  left->tail[2] = 0.5f;
  left->roll = 0.4f;
  left->dist = 0.7f;
  ED_armature_editbones_mirror_update(ob);
  // The mirror plane is x = 0: the tail (3, 0, 0.5) arrives as (-3, 0, 0.5). The roll changes sign
  // with it, while a plain size such as dist is copied as it is.
  EXPECT_FLOAT_EQ(right->tail[0], -3.0f);
  EXPECT_FLOAT_EQ(right->tail[2], 0.5f);
  EXPECT_FLOAT_EQ(right->roll, -0.4f);
  EXPECT_FLOAT_EQ(right->dist, 0.7f);
}

TEST_F(EditData, RemoveHandsChildrenToTheParentUnconnected)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {0, 1, 0}, {0, 2, 0}, 0, true, 0},
                         {"C", {0, 2, 0}, {0, 3, 0}, 1, true, 0}});
  edit(ob);
  bArmature *arm = arm_of(ob);
  arm->act_edbone = ebone(ob, "B");
  ED_armature_editbone_remove(arm, ebone(ob, "B"));
  EXPECT_EQ(arm->act_edbone, nullptr);
  EXPECT_EQ(ebone(ob, "C")->parent, ebone(ob, "A"));
  // C's head lies at (0, 2, 0) but A's tail at (0, 1, 0). A connected bone shares its parent's
  // tail, so keeping the flag would break that rule.
  EXPECT_FALSE(ebone(ob, "C")->flag & BONE_CONNECTED);
}

TEST_F(EditData, RollTowardsAVector)
{
  Object *ob = armature({{"Up", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  edit(ob);
  EditBone *bone = ebone(ob, "Up");
  float z[3] = {0, 0, 1};
  const float roll_z = ED_armature_editbone_roll_to_vector(bone, z);
  bone->roll = roll_z;
  float m[3][3], d[3];
  QVI_v3_sub(d, bone->tail, bone->head);
  QKE_bone_axis_roll_to_mat3(d, bone->roll, m);
  // Row 2 of the matrix is the bone's z axis. The returned roll has to turn it onto the given
  // vector, here (0, 0, 1) and below (1, 0, 0), both at right angles to the bone.
  EXPECT_NEAR(m[2][2], 1.0f, 1e-5f);
  float x[3] = {1, 0, 0};
  bone->roll = ED_armature_editbone_roll_to_vector(bone, x);
  QKE_bone_axis_roll_to_mat3(d, bone->roll, m);
  EXPECT_NEAR(m[2][0], 1.0f, 1e-5f);
}

TEST_F(EditData, UndoBringsBackDeletedBonesParentsAndTheActiveBone)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  bArmature *arm = arm_of(ob);
  arm->act_edbone = ebone(ob, "B");
  ED_armature_undo_push(C, "Before");
  ED_armature_editbone_remove(arm, ebone(ob, "B"));
  ED_armature_editbone_remove(arm, ebone(ob, "A"));
  // The state after the removals is pushed too, so one step back leads from "After" to "Before".
  ED_armature_undo_push(C, "After");
  EXPECT_EQ(QVI_list_count(arm->edbo), 0);
  ED_editmode_undo_step(C, 1);
  ASSERT_EQ(QVI_list_count(arm->edbo), 2);
  // Both bones are looked up again after the step, because the parent and active pointers must
  // lead to bones of the restored list, not to the removed ones.
  EXPECT_EQ(ebone(ob, "B")->parent, ebone(ob, "A"));
  EXPECT_EQ(arm->act_edbone, ebone(ob, "B"));
  EXPECT_EQ(ebone(ob, "A")->scratch, nullptr);
  ED_editmode_undo_clear();
}

} // namespace
