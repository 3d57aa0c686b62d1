/* Armatures, edit bones and pose channels through the data-access layer with the armature
 * editors filling its slots: renames from any of the three, X-mirror edits, the connect and
 * parent setters and roll alignment. */

#include "armature_fixture.h"

#include "QKE_constraint.h"
#include "QKE_animsys.h"
#include "QVI_string.h"

#include "anim_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "fcurve_types.h"

#include <cmath>

namespace
{

class ArmatureDataAccess : public ArmatureFixture
{
protected:
  void SetUp() override
  {
    ArmatureFixture::SetUp();
    ED_armature_hooks_install();
  }
  PointerRNA edit_bone_ptr(Object *ob, EditBone *eb)
  {
    PointerRNA ptr;
    RNA_pointer_make(static_cast<ID *>(ob->data), RNA_struct_find("EditBone"), eb, &ptr);
    return ptr;
  }
  /* Sets a float array and runs its update, as a script assignment does. */
  void set_vector(PointerRNA *ptr, const char *name, const float *values)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    RNA_property_float_write_array(ptr, prop, values);
    RNA_property_update_with_main(QKE_globals.main, scene, ptr, prop);
  }
};

/* Renaming through a pose channel, a bone or an edit bone renames the bone, the channel, a
 * constraint's sub-target naming it and its animation paths. */
TEST_F(ArmatureDataAccess, RenameFromEachViewReachesChannelsTargetsAndPaths)
{
  Object *ob = armature({{"Hand", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Foot", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  bPoseChannel *foot = QKE_pose_channel_lookup(ob->pose, "Foot");
  bConstraint *track = QKE_constraint_add_to_pose_channel(ob, foot, nullptr,
                                                          CONSTRAINT_TYPE_DAMPTRACK);
  ASSERT_NE(track, nullptr);
  auto *data = static_cast<bDampTrackConstraint *>(track->data);
  data->tar = ob;
  QVI_str_copy_bounded(data->subtarget, "Hand", sizeof(data->subtarget));
  AnimData *adt = QKE_animdata_ensure(&ob->id);
  ASSERT_NE(adt, nullptr);
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("pose.bones[\"Hand\"].location");
  QVI_list_push_back(&adt->drivers, fcu);

  PointerRNA pchan_ptr;
  RNA_pointer_make(&ob->id, RNA_struct_find("PoseBone"), QKE_pose_channel_lookup(ob->pose, "Hand"),
                   &pchan_ptr);
  RNA_string_set(&pchan_ptr, "name", "Palm");
  EXPECT_NE(QKE_armature_bone_lookup(arm_of(ob), "Palm"), nullptr);
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Palm"), nullptr);
  EXPECT_STREQ(data->subtarget, "Palm");
  EXPECT_STREQ(fcu->rna_path, "pose.bones[\"Palm\"].location");

  /* A bone renamed to a sibling's name is made unique, and the channel follows. */
  PointerRNA bone_ptr;
  RNA_pointer_make(static_cast<ID *>(ob->data), RNA_struct_find("Bone"),
                   QKE_armature_bone_lookup(arm_of(ob), "Palm"), &bone_ptr);
  RNA_string_set(&bone_ptr, "name", "Foot");
  EXPECT_NE(QKE_pose_channel_lookup(ob->pose, "Foot.001"), nullptr);
  EXPECT_STREQ(data->subtarget, "Foot.001");

  edit(ob);
  PointerRNA eb_ptr = edit_bone_ptr(ob, ebone(ob, "Foot.001"));
  RNA_string_set(&eb_ptr, "name", "Fist");
  EXPECT_NE(ebone(ob, "Fist"), nullptr);
  EXPECT_STREQ(data->subtarget, "Fist");
  EXPECT_STREQ(fcu->rna_path, "pose.bones[\"Fist\"].location");
}

/* With X mirror, moving the left bone's head moves the right bone's head in x only, and the
 * roll mirrors; without it the partner stays. */
TEST_F(ArmatureDataAccess, XMirrorMovesThePartnerInXOnly)
{
  Object *ob = armature({{"Arm.L", {1, 0, 0}, {2, 0, 0}, -1, false, 0},
                         {"Arm.R", {-1, 0.5f, 0.25f}, {-2, 0, 0}, -1, false, 0}});
  edit(ob);
  EditBone *left = ebone(ob, "Arm.L"), *right = ebone(ob, "Arm.R");
  PointerRNA ptr = edit_bone_ptr(ob, left);
  const float head[3] = {3, 7, 9};
  const struct {
    bool mirror;
    float right_x;
  } cases[] = {{false, -1.0f}, {true, -3.0f}};
  for (const auto &c : cases) {
    arm_of(ob)->flag = c.mirror ? (arm_of(ob)->flag | 0x100) : (arm_of(ob)->flag & ~0x100);
    PointerRNA arm_ptr;
    RNA_pointer_make_for_id(static_cast<ID *>(ob->data), &arm_ptr);
    EXPECT_EQ(RNA_boolean_get(&arm_ptr, "x_axis_mirror"), c.mirror);
    set_vector(&ptr, "head", head);
    EXPECT_FLOAT_EQ(right->head[0], c.right_x) << c.mirror;
    EXPECT_FLOAT_EQ(right->head[1], 0.5f) << c.mirror;
    EXPECT_FLOAT_EQ(right->head[2], 0.25f) << c.mirror;
  }
  PropertyRNA *roll = RNA_struct_lookup_property(&ptr, "roll");
  RNA_property_float_write(&ptr, roll, 0.5f);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, roll);
  EXPECT_FLOAT_EQ(right->roll, -0.5f);
}

/* A connected child's head sits on the parent's tail; moving the parent's tail takes it along. */
TEST_F(ArmatureDataAccess, ConnectAndParentSetters)
{
  Object *ob = armature({{"Upper", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"Lower", {0, 2, 0}, {0, 3, 0}, -1, false, 0},
                         {"Tip", {0, 3, 0}, {0, 4, 0}, 1, false, 0}});
  edit(ob);
  EditBone *upper = ebone(ob, "Upper"), *lower = ebone(ob, "Lower"), *tip = ebone(ob, "Tip");
  PointerRNA lower_ptr = edit_bone_ptr(ob, lower);
  PointerRNA upper_ptr = edit_bone_ptr(ob, upper);
  PropertyRNA *parent = RNA_struct_lookup_property(&lower_ptr, "parent");
  lower->flag |= 0x2;
  RNA_property_pointer_write(&lower_ptr, parent, upper_ptr);
  EXPECT_EQ(lower->parent, upper);
  RNA_boolean_set(&lower_ptr, "connected", 1);
  EXPECT_FLOAT_EQ(lower->head[1], 1.0f);
  EXPECT_TRUE(upper->flag & 0x4);

  const float tail[3] = {0, 1.5f, 0};
  set_vector(&upper_ptr, "tail", tail);
  EXPECT_FLOAT_EQ(lower->head[1], 1.5f);

  /* Cycles are refused: the bone itself or a bone below it. */
  PointerRNA tip_ptr = edit_bone_ptr(ob, tip);
  PropertyRNA *upper_parent = RNA_struct_lookup_property(&upper_ptr, "parent");
  RNA_property_pointer_write(&upper_ptr, upper_parent, tip_ptr);
  RNA_property_pointer_write(&upper_ptr, upper_parent, upper_ptr);
  EXPECT_EQ(upper->parent, nullptr);

  /* Clearing the parent drops the connection and the parent's tail selection. */
  upper->flag &= ~0x2;
  RNA_property_pointer_write(&lower_ptr, parent, PointerRNA{});
  EXPECT_EQ(lower->parent, nullptr);
  EXPECT_FALSE(lower->flag & 0x10);
  EXPECT_FALSE(upper->flag & 0x4);
}

/* In edit mode new edit bones get unique names and the armature's layers; removing one hands
 * its children to its parent. */
TEST_F(ArmatureDataAccess, EditBonesNewAndRemove)
{
  Object *ob = armature({{"Root", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  edit(ob);
  arm_of(ob)->layer = 0x6;
  PointerRNA arm_ptr;
  RNA_pointer_make_for_id(static_cast<ID *>(ob->data), &arm_ptr);
  PointerRNA edit_bones;
  RNA_pointer_make(static_cast<ID *>(ob->data), RNA_struct_find("ArmatureEditBones"), ob->data,
                   &edit_bones);
  auto call = [&](const char *method, const char *parm, const void *value) {
    MethodRNA *func = RNA_struct_find_method(&edit_bones, method);
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &edit_bones, func);
    RNA_parameter_store_by_name(&parms, parm, value);
    RNA_method_call(C, &reports, &edit_bones, func, &parms);
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&parms, "bone", &slot);
    EditBone *made = nullptr;
    if (slot && std::strcmp(method, "new") == 0) {
      std::memcpy(&made, slot, sizeof(made));
    }
    RNA_parameter_list_release(&parms);
    return made;
  };
  const char *name = "Arm.L";
  EditBone *first = call("new", "name", &name);
  EditBone *second = call("new", "name", &name);
  ASSERT_TRUE(first && second);
  EXPECT_STREQ(first->name, "Arm.L");
  EXPECT_STREQ(second->name, "Arm.L.001");
  EXPECT_EQ(second->layer, 0x6);
  EXPECT_FLOAT_EQ(second->rad_tail, 0.05f);
  EXPECT_EQ(second->flag & 0x4, 0x4);
  second->parent = first;
  second->flag |= 0x10;
  first->parent = ebone(ob, "Root");
  call("remove", "bone", &first);
  EXPECT_EQ(second->parent, ebone(ob, "Root"));
  EXPECT_FALSE(second->flag & 0x10);
  EXPECT_EQ(ebone(ob, "Arm.L"), nullptr);
}

/* align_roll turns the Z axis toward the vector; a zero vector changes nothing; the matrix
 * carries the roll and the head. */
TEST_F(ArmatureDataAccess, AlignRollAndMatrix)
{
  Object *ob = armature({{"Bone", {1, 2, 3}, {1, 3, 3}, -1, false, 0}});
  edit(ob);
  EditBone *eb = ebone(ob, "Bone");
  PointerRNA ptr = edit_bone_ptr(ob, eb);
  const struct {
    float vector[3];
    float roll;
  } cases[] = {{{1, 0, 0}, float(M_PI / 2)}, {{0, 0, 0}, float(M_PI / 2)}, {{0, 0, 5}, 0.0f}};
  for (const auto &c : cases) {
    MethodRNA *func = RNA_struct_find_method(&ptr, "align_roll");
    ASSERT_NE(func, nullptr);
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &ptr, func);
    RNA_parameter_store_by_name(&parms, "vector", c.vector);
    ASSERT_EQ(RNA_method_call(C, &reports, &ptr, func, &parms), 0);
    RNA_parameter_list_release(&parms);
    EXPECT_NEAR(std::fabs(eb->roll), std::fabs(c.roll), 1e-5)
        << c.vector[0] << c.vector[1] << c.vector[2];
  }
  eb->roll = 0.0f;
  float m[16];
  RNA_float_get_array(&ptr, "matrix", m);
  EXPECT_NEAR(m[5], 1.0f, 1e-6); /* the Y axis along the bone */
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[14], 3.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
}

}  // namespace
