/* Poses through the data-access layer: the channel path, rotation-mode conversion, protected
 * proxy bones, bone-group indices, colour sets and the Taskspace parameter corrections. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"


#include "QKE_action.h"
#include "QKE_constraint.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "MEM_guardedalloc.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "idprop_types.h"

#include <cmath>
#include <cstring>
#include <string>

// Exercises pose channels, bone groups and IK settings through the property layer and compares the
// results with the fields of a pose built by hand. SetUp gives a bare object a zeroed pose with
// the one channel "Arm", and make() wraps any struct of that pose in a pointer owned by the
// object. Tests either write a property and check the field, or set the field and read the
// property; the corrections that belong to a property's update need a separate update call. Bones,
// armatures and solver settings often live on the stack, so a test unhooks them from the channel
// or pose before TearDown destroys the pose.
class RNAPoseTest : public RNADataTest
{
protected:
  Object *ob = nullptr;
  bPoseChannel *pchan = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_EMPTY, "Rig");
    ob->pose = MEM_calloc_struct<bPose>("bPose");
    pchan = QKE_pose_channel_verify(ob->pose, "Arm");
  }
  void TearDown() override
  {
    // The pose goes first and its pointer is nulled, so the base teardown does not meet it again.
    // data and proxy are dropped and the type reset because the proxy test points data at an
    // armature that is gone by now.
    QKE_pose_destroy(ob->pose);
    ob->pose = nullptr;
    ob->proxy = nullptr;
    ob->data = nullptr;
    ob->type = OB_EMPTY;
    RNADataTest::TearDown();
  }

  PointerRNA make(StructRNA *type, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, type, data, &ptr);
    return ptr;
  }
  bool editable(PointerRNA *ptr, const char *property)
  {
    return RNA_property_is_editable(ptr, RNA_struct_lookup_property(ptr, property)) != 0;
  }
};

TEST_F(RNAPoseTest, ChannelPathKeepsTheNameAsItIs)
{
  QVI_str_copy_bounded(pchan->name, "Arm \"L\"", sizeof(pchan->name));
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  EXPECT_STREQ(path, "pose.bones[\"Arm \"L\"\"]");
  // The path is allocated for the caller, who has to free it.
  MEM_free_block(path);
}

TEST_F(RNAPoseTest, RotationModeConvertsExceptBetweenEulerOrders)
{
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  pchan->rotmode = 1;
  const float eul[3] = {0.3f, 0.0f, 0.0f};
  memcpy(pchan->eul, eul, sizeof(eul));
  // Modes 1 and 6 are both Euler orders, so only the mode changes and the three angles stay
  // exactly as they were, hence the exact comparison.
  RNA_enum_set_identifier(&ptr, "rotation_mode", "ZYX");
  EXPECT_EQ(pchan->rotmode, 6);
  EXPECT_EQ(pchan->eul[0], 0.3f);

  // Back to an Euler order, so the next switch really crosses to quaternions. The 0.3 turn about x
  // gives cos 0.15 and sin 0.15, as a quaternion holds half the angle.
  pchan->rotmode = 1;
  RNA_enum_set_identifier(&ptr, "rotation_mode", "QUATERNION");
  EXPECT_EQ(pchan->rotmode, 0);
  EXPECT_NEAR(pchan->quat[0], std::cos(0.15f), 1e-5);
  EXPECT_NEAR(pchan->quat[1], std::sin(0.15f), 1e-5);
}

TEST_F(RNAPoseTest, ProtectedProxyBoneIsReadOnlyButSelectable)
{
  bArmature arm = {};
  Bone bone = {};
  // Protects the second layer. A bone counts as protected when its layer shares a bit with this
  // mask and the object also has a proxy; the three cases drop one condition at a time.
  arm.layer_protected = 0x2;
  ob->type = OB_ARMATURE;
  ob->data = &arm;
  pchan->bone = &bone;
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  const struct {
    int layer;
    bool proxy, location_editable;
  } cases[] = {{0x2, true, false}, {0x1, true, true}, {0x2, false, true}};
  for (const auto &c : cases) {
    bone.layer = c.layer;
    // The object stands in as its own proxy, as the case only needs the pointer to be set.
    ob->proxy = c.proxy ? ob : nullptr;
    EXPECT_EQ(editable(&ptr, "location"), c.location_editable) << c.layer << c.proxy;
    EXPECT_EQ(editable(&ptr, "rotation_mode"), c.location_editable) << c.layer << c.proxy;
    // Selecting has to stay possible in all three cases, even where location and rotation mode are
    // locked.
    EXPECT_TRUE(editable(&ptr, "selected"));
  }
  // The bone is a local of this test and must not hang on the channel when the pose is destroyed.
  pchan->bone = nullptr;
}

TEST_F(RNAPoseTest, BoneGroupIndexAndColorSet)
{
  bActionGroup *grp = MEM_calloc_struct<bActionGroup>("bActionGroup");
  QVI_list_push_back(&ob->pose->agroups, grp);
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  // agrp_index counts from one, with 0 for no group, while the property counts from zero. An unset
  // 0 reads as 0, and writing 0 stores 1.
  EXPECT_EQ(RNA_int_get(&ptr, "bone_group_index"), 0);
  RNA_int_set(&ptr, "bone_group_index", 0);
  EXPECT_EQ(pchan->agrp_index, 1);

  PointerRNA group = make(rna_struct("BoneGroup"), grp);
  grp->customCol = 3;
  // 21 is not taken as a colour set, so the earlier 3 stays.
  RNA_enum_set(&group, "color_set", 21);
  EXPECT_EQ(grp->customCol, 3);
  // -1 stands for custom colours. The group was zeroed, so the values checked below were filled in
  // by this write.
  RNA_enum_set(&group, "color_set", -1);
  EXPECT_EQ(grp->customCol, -1);
  EXPECT_EQ(grp->cs.solid[0], 255);
  EXPECT_EQ(grp->cs.active[2], 224);
}

TEST_F(RNAPoseTest, TaskspaceUpdateCorrectsTheSteps)
{
  bTaskspace ts = {};
  ts.iksolver = 1;
  // Both values are out of range on purpose and are left alone until the update runs.
  ts.maxstep = 0.0005f;
  ts.feedback = 200.0f;
  ob->pose->iksolver = 1;
  ob->pose->ikparam = &ts;
  PointerRNA pose = make(rna_struct("Pose"), ob->pose);
  // The settings' type follows the solver: with iksolver 1 the pointer comes back as Taskspace.
  PointerRNA param = RNA_pointer_get(&pose, "ik_param");
  ASSERT_STREQ(RNA_struct_identifier_get(param.type), "Taskspace");
  PropertyRNA *prop = RNA_struct_lookup_property(&param, "min_step");
  // The write stores 0 unchanged. Only the update lifts min_step to 0.001, then max_step from
  // 0.0005 to that same minimum, and lowers feedback from 200 to 100.
  RNA_property_float_write(&param, prop, 0.0f);
  EXPECT_EQ(ts.minstep, 0.0f);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &param, prop);
  EXPECT_EQ(ts.minstep, 0.001f);
  EXPECT_EQ(ts.maxstep, 0.001f);
  EXPECT_EQ(ts.feedback, 100.0f);
  // ts is on the stack, so the pose must let go of it before TearDown.
  ob->pose->ikparam = nullptr;
}

TEST_F(RNAPoseTest, ChannelConstraintsAddActiveAndRemove)
{
  PointerRNA list;
  // The constraint list has the channel itself as its data; the type is what gives access to the
  // new and remove methods.
  RNA_pointer_make(&ob->id, rna_struct("PoseBoneConstraints"), pchan, &list);
  bConstraint *made[2] = {};
  for (bConstraint *&con : made) {
    MethodParameterList parms;
    call(&list, "new", &parms, [](MethodParameterList *p) {
      int type = CONSTRAINT_TYPE_LOCLIKE;
      RNA_parameter_store_by_name(p, "type", &type);
    });
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&parms, "constraint", &slot);
    // The result is read out of its slot before the parameter list is released.
    memcpy(&con, slot, sizeof(con));
    RNA_parameter_list_release(&parms);
    ASSERT_NE(con, nullptr);
  }
  // The second constraint gets a name of its own and takes over as the active one, which clears
  // the flag on the first.
  EXPECT_STRNE(made[0]->name, made[1]->name);
  EXPECT_FALSE(made[0]->flag & CONSTRAINT_ACTIVE);
  EXPECT_TRUE(made[1]->flag & CONSTRAINT_ACTIVE);

  const struct {
    int index, success;
  } removals[] = {{5, 0}, {0, 1}};
  for (const auto &r : removals) {
    MethodParameterList parms;
    call(&list, "remove", &parms, [&](MethodParameterList *p) {
      int index = r.index;
      RNA_parameter_store_by_name(p, "index", &index);
    });
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&parms, "success", &slot);
    // Neither possible answer, so a result that was not copied would show.
    int success = -1;
    memcpy(&success, slot, sizeof(success));
    RNA_parameter_list_release(&parms);
    EXPECT_EQ(success, r.success) << r.index;
  }
  EXPECT_EQ(pchan->constraints.first, made[1]);
}

TEST_F(RNAPoseTest, IKAxisLimitsAreClampedToTheirRanges)
{
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  const struct {
    const char *property;
    float value, stored;
    const float *field;
  } cases[] = {
      {"ik_min_x", -4.0f, float(-M_PI), &pchan->limitmin[0]},
      {"ik_min_z", 0.5f, 0.0f, &pchan->limitmin[2]},
      {"ik_max_y", 4.0f, float(M_PI), &pchan->limitmax[1]},
      {"ik_stiffness_x", 1.0f, 0.99f, &pchan->stiffness[0]},
      {"ik_stiffness_z", 0.25f, 0.25f, &pchan->stiffness[2]},
  };
  for (const auto &c : cases) {
    RNA_float_set(&ptr, c.property, c.value);
    EXPECT_FLOAT_EQ(*c.field, c.stored) << c.property;
    EXPECT_FLOAT_EQ(RNA_float_get(&ptr, c.property), c.stored) << c.property;
  }
}

/* Scale times rotation with the location unless the bone hangs connected; set takes it apart
 * into the channel's own rotation mode. */
TEST_F(RNAPoseTest, LocalMatrixFromAndIntoTheChannel)
{
  Bone bone = {};
  pchan->bone = &bone;
  pchan->rotmode = 1;
  const float loc[3] = {1, 2, 3}, size[3] = {2, 2, 2}, eul[3] = {0, 0, float(M_PI / 2)};
  memcpy(pchan->loc, loc, sizeof(loc));
  memcpy(pchan->size, size, sizeof(size));
  memcpy(pchan->eul, eul, sizeof(eul));
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  float m[16];
  // Four floats make up one axis, with the location in the last group. Scaling by 2 and turning x
  // by 90 degrees about z gives (0, 2, 0), so m[0] is 0 and m[1] is 2.
  RNA_float_get_array(&ptr, "matrix_local", m);
  EXPECT_NEAR(m[0], 0.0f, 1e-6);
  EXPECT_NEAR(m[1], 2.0f, 1e-6);
  EXPECT_NEAR(m[12], 1.0f, 1e-6);
  EXPECT_NEAR(m[14], 3.0f, 1e-6);
  // Marks the bone as connected, after which the location no longer enters the matrix.
  bone.flag = 0x10;
  RNA_float_get_array(&ptr, "matrix_local", m);
  EXPECT_EQ(m[12], 0.0f);

  // Axes of length 3, turned 90 degrees about z, with the location 4, 5, 6. The set stores that
  // location although the bone is still marked connected, and the turn lands in eul because
  // rotmode is 1.
  const float set[16] = {0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};
  RNA_float_set_array(&ptr, "matrix_local", set);
  EXPECT_FLOAT_EQ(pchan->loc[1], 5.0f);
  EXPECT_FLOAT_EQ(pchan->size[2], 3.0f);
  EXPECT_NEAR(pchan->eul[2], M_PI / 2, 1e-5);
  pchan->bone = nullptr;
}

/* A channel is in an IK chain by its own non-automatic IK constraint or one of a child bone's. */
TEST_F(RNAPoseTest, HasIKThroughChildBones)
{
  Bone root = {}, child = {};
  QVI_str_copy_bounded(root.name, "Arm", sizeof(root.name));
  // The child bone bears the name of the second channel made below, so the way from bone to
  // channel can be found by name.
  QVI_str_copy_bounded(child.name, "Hand", sizeof(child.name));
  QVI_list_push_back(&root.childbase, &child);
  pchan->bone = &root;
  bPoseChannel *hand = QKE_pose_channel_verify(ob->pose, "Hand");
  hand->bone = &child;
  PointerRNA arm_ptr = make(rna_struct("PoseBone"), pchan);
  EXPECT_FALSE(RNA_boolean_get(&arm_ptr, "has_ik"));
  // The constraint sits on the hand alone, so "Arm" can only report it by going down to its child
  // bone.
  bConstraint *ik = QKE_constraint_add_to_list(&hand->constraints, nullptr,
                                               CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(ik, nullptr);
  EXPECT_TRUE(RNA_boolean_get(&arm_ptr, "has_ik"));
  // 0x4 marks the constraint as automatic, and such a one does not count.
  static_cast<bKinematicConstraint *>(ik->data)->flag |= 0x4;
  EXPECT_FALSE(RNA_boolean_get(&arm_ptr, "has_ik"));
  // Both bones are locals, so the channels must drop them before the pose is destroyed.
  pchan->bone = hand->bone = nullptr;
  root.childbase.first = root.childbase.last = nullptr;
}

TEST_F(RNAPoseTest, IDPropertiesMadeOnFirstWrite)
{
  PointerRNA ptr = make(rna_struct("PoseBone"), pchan);
  // The last argument says whether to create the group: 0 only looks and finds none, 1 makes it
  // and stores it on the channel, and a further 1 returns that same group.
  EXPECT_EQ(RNA_struct_id_properties_get(&ptr, 0), nullptr);
  IDProperty *group = RNA_struct_id_properties_get(&ptr, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group, pchan->prop);
  EXPECT_STREQ(group->name, "RNA_PoseBone group");
  EXPECT_EQ(RNA_struct_id_properties_get(&ptr, 1), group);
}

/* Switching solvers drops the old parameters and starts the new solver's defaults; the same
 * solver again keeps what is there. */
TEST_F(RNAPoseTest, IKSolverSetterRebuildsTheParameters)
{
  PointerRNA pose = make(rna_struct("Pose"), ob->pose);
  PropertyRNA *solver = RNA_struct_lookup_property(&pose, "ik_solver");
  ASSERT_TRUE(RNA_property_is_editable(&pose, solver));
  RNA_property_enum_write(&pose, solver, 1);
  auto *ts = static_cast<bTaskspace *>(ob->pose->ikparam);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->iksolver, 1);
  EXPECT_GT(ts->numiter, 0);
  // A value of the test's own. Finding it again, and not just the same address, shows that the
  // settings were not freed and built anew.
  ts->numiter = 7;
  RNA_property_enum_write(&pose, solver, 1);
  EXPECT_EQ(ob->pose->ikparam, ts);
  EXPECT_EQ(ts->numiter, 7);
  // The write alone rebuilds the parameters; this update is what sets flag 0x1 on the pose.
  RNA_property_update_with_main(QKE_globals.main, nullptr, &pose, solver);
  EXPECT_TRUE(ob->pose->flag & 0x1);
  // Solver 0 has no parameters of its own, so the pointer ends as null.
  RNA_property_enum_write(&pose, solver, 0);
  EXPECT_EQ(ob->pose->ikparam, nullptr);
  EXPECT_EQ(ob->pose->iksolver, 0);
}

/* A theme colour set is copied from the first theme; the colours are seen as 0..1. */
TEST_F(RNAPoseTest, BoneGroupColorsFollowTheThemeSet)
{
  bTheme *theme = MEM_calloc_struct<bTheme>("bTheme");
  // Colour sets count from one, so set 3 is taken from tarm[2].
  theme->tarm[2].solid[0] = 51;
  theme->tarm[2].active[1] = 255;
  // Goes to the front because the colours come from the first theme in the list.
  QVI_list_push_front(&QKE_userdef.themes, theme);
  bActionGroup *grp = MEM_calloc_struct<bActionGroup>("bActionGroup");
  QVI_list_push_back(&ob->pose->agroups, grp);
  PointerRNA group = make(rna_struct("BoneGroup"), grp);
  RNA_enum_set(&group, "color_set", 3);
  // The theme is freed before the checks, so these only pass if the colours were copied into the
  // group.
  QVI_list_unlink(&QKE_userdef.themes, theme);
  MEM_free_block(theme);
  EXPECT_EQ(grp->customCol, 3);
  PointerRNA colors = RNA_pointer_get(&group, "colors");
  ASSERT_EQ(colors.data, &grp->cs);
  float normal[3], active[3];
  RNA_float_get_array(&colors, "normal", normal);
  RNA_float_get_array(&colors, "active", active);
  // Stored bytes are shown divided by 255: 51 becomes 0.2. Writing goes the other way and rounds,
  // so 0.5 gives 127.5 and is stored as 128.
  EXPECT_FLOAT_EQ(normal[0], 0.2f);
  EXPECT_FLOAT_EQ(active[1], 1.0f);
  const float red[3] = {1.0f, 0.0f, 0.5f};
  RNA_float_set_array(&colors, "selected", red);
  EXPECT_EQ(grp->cs.select[0], 255);
  EXPECT_EQ(grp->cs.select[2], 128);
}
