/* Renaming a bone everywhere its name is used, and the flip and auto-side operators. */

#include "armature_fixture.h"

#include "QKE_constraint.h"
#include "MOD_modifiertypes.h"
#include "QKE_modifier.h"

#include "deform_types.h"
#include "modifier_types.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"

namespace
{

// Renames bones on small armatures and reads the new name back from the places that keep it as
// text: the bone or edit bone, its pose channel, constraint subtargets, bone parenting and vertex
// groups. The flip and auto-side operators run on flagged bones in edit or pose mode and are
// checked by the names they leave. Pointers to constraint data, meshes and groups are taken before
// a rename and read after it, so the rename has to write into those structures in place.
class Naming : public ArmatureFixture
{
};

TEST_F(Naming, RenameReachesPoseConstraintsOfOtherArmaturesAndBoneParentedObjects)
{
  Object *ob = armature({{"Hand", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  Object *other = armature({{"Arm", {0, 0, 0}, {0, 1, 0}, -1, false, 0}}, false);
  bPoseChannel *arm_chan = QKE_pose_channel_lookup(other->pose, "Arm");
  bConstraint *ik = QKE_constraint_add_to_pose_channel(other, arm_chan, "IK",
                                                       CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(ik, nullptr);
  auto *data = static_cast<bKinematicConstraint *>(ik->data);
  // The subtarget text means a bone of the object in tar. The constraint hangs on another
  // armature's pose, so searching the pose of ob alone would miss it.
  data->tar = ob;
  std::strcpy(data->subtarget, "Hand");
  Object *mesh = QKE_object_add_of_type(scene, OB_MESH);
  mesh->parent = ob;
  // With bone parenting, parsubstr is one more text copy of the bone's name that has to follow the
  // rename.
  mesh->partype = PARBONE;
  std::strcpy(mesh->parsubstr, "Hand");

  // The call gets the armature data, not ob, so it has to find the objects that use that data by
  // itself.
  ED_armature_bone_rename(arm_of(ob), "Hand", "Palm");
  EXPECT_NE(QKE_armature_bone_lookup(arm_of(ob), "Palm"), nullptr);
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Palm"), nullptr);
  EXPECT_STREQ(data->subtarget, "Palm");
  EXPECT_STREQ(mesh->parsubstr, "Palm");

  /* The same in edit mode, through the edit bones. */
  edit(ob);
  // The stored names read "Palm" by now, so this matches against what the first rename wrote.
  ED_armature_bone_rename(arm_of(ob), "Palm", "Fist");
  EXPECT_NE(ebone(ob, "Fist"), nullptr);
  EXPECT_STREQ(data->subtarget, "Fist");
  EXPECT_STREQ(mesh->parsubstr, "Fist");

  /* Same name or a missing bone: nothing. */
  ED_armature_bone_rename(arm_of(ob), "Fist", "Fist");
  ED_armature_bone_rename(arm_of(ob), "Nope", "Other");
  EXPECT_NE(ebone(ob, "Fist"), nullptr);
  EXPECT_EQ(ebone(ob, "Other"), nullptr);
}

TEST_F(Naming, RenameReachesTheVertexGroupsOfADeformedMesh)
{
  Object *ob = armature({{"Hand", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  Object *mesh = QKE_object_add_of_type(scene, OB_MESH);
  MOD_modifiers_init();
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_ARMATURE);
  ASSERT_NE(md, nullptr);
  // This pointer ties the mesh's groups to ob's bones. A group that merely has the same text is
  // not enough, as the second mesh shows.
  reinterpret_cast<ArmatureModifierData *>(md)->object = ob;
  QVI_list_push_back(&mesh->modifiers, md);
  auto *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  std::strcpy(group->name, "Hand");
  QVI_list_push_back(&mesh->defbase, group);
  /* Another mesh without the modifier keeps its group's name. */
  Object *other = QKE_object_add_of_type(scene, OB_MESH);
  auto *other_group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  std::strcpy(other_group->name, "Hand");
  QVI_list_push_back(&other->defbase, other_group);

  ED_armature_bone_rename(arm_of(ob), "Hand", "Palm");
  EXPECT_STREQ(group->name, "Palm");
  EXPECT_STREQ(other_group->name, "Hand");
}

// "B" asks for "A", which is taken, and becomes "A.001". The pose channel must get that final
// name, not the requested one, or bone and channel would no longer match by name.
TEST_F(Naming, RenameToATakenNameIsMadeUnique)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  ED_armature_bone_rename(arm_of(ob), "B", "A");
  EXPECT_NE(QKE_armature_bone_lookup(arm_of(ob), "A.001"), nullptr);
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "A.001"), nullptr);
}

TEST_F(Naming, FlipNamesDropsTheNumberAndMakesUnique)
{
  // "Hand.L.001" loses its number and flips to "Hand.R", which is free. "Arm.L" flips to "Arm.R",
  // which the second bone holds, so it ends as "Arm.R.001". "left_foot" shows the side as a
  // leading word.
  const struct {
    std::vector<const char *> names;
    const char *selected, *expect;
  } cases[] = {
      {{"Hand.L.001"}, "Hand.L.001", "Hand.R"},
      {{"Arm.L", "Arm.R"}, "Arm.L", "Arm.R.001"},
      {{"left_foot"}, "left_foot", "right_foot"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.selected);
    std::vector<BoneDef> defs;
    for (const char *n : c.names) {
      defs.push_back({n, {0, 0, 0}, {0, 1, 0}, -1, false, 0});
    }
    Object *ob = armature(defs);
    edit(ob);
    // The other bone of the second case stays unselected, so it keeps "Arm.R" and forces the
    // suffix.
    ebone(ob, c.selected)->flag |= BONE_SEL_ALL;
    EXPECT_EQ(exec(op("ARMATURE_OT_flip_names")), OPERATOR_FINISHED);
    EXPECT_NE(ebone(ob, c.expect), nullptr);
    // Edit mode is left by hand before the next case builds its armature. Without clearing obedit
    // the scene would still name an object whose edit bones are gone.
    ED_armature_editbones_free_object(ob);
    scene->obedit = nullptr;
  }
}

TEST_F(Naming, PoseFlipNamesRenamesChannels)
{
  // The bone is selected through its definition, as pose mode reads the flag from the bone and not
  // from an edit bone.
  Object *ob = armature({{"Hand.L.001", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
  ob->mode |= OB_MODE_POSE;
  EXPECT_EQ(exec(op("POSE_OT_flip_names")), OPERATOR_FINISHED);
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Hand.R"), nullptr);
  EXPECT_NE(QKE_armature_bone_lookup(arm_of(ob), "Hand.R"), nullptr);
}

TEST_F(Naming, AutoSideByXAxis)
{
  // "Off" runs from x 0 to -1 and gets ".R", "Left" from 1 to 2 and gets ".L". "On" has both ends
  // at x 0, so it has no side and keeps its name.
  Object *ob = armature({{"Off", {0, 0, 0}, {-1, 0, 0}, -1, false, 0},
                         {"On", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Left", {1, 0, 0}, {2, 0, 0}, -1, false, 0}});
  edit(ob);
  for (int i = 0; i < 3; i++) {
    ebone_at(ob, i)->flag |= BONE_SEL_ALL;
  }
  wmOperator *o = op("ARMATURE_OT_autoside_names");
  RNA_enum_set(o->ptr, "type", 0);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // Bones are read by index, in the order of the definitions, because the operator changes the
  // names.
  EXPECT_STREQ(ebone_at(ob, 0)->name, "Off.R");
  EXPECT_STREQ(ebone_at(ob, 1)->name, "On");
  EXPECT_STREQ(ebone_at(ob, 2)->name, "Left.L");
}

} // namespace
