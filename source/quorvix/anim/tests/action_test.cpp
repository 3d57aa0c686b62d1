/* Actions, groups and poses. */

#include "anim_fixture.h"

#include "object_types.h"
#include "pose_types.h"

#include <string>

// Checks how an action keeps its flat curve list in step with its groups, and how poses store,
// look up and copy their channels. Each test starts with a fresh action, made after the base
// fixture has set up the main database. The group tests read the curve list back as one string, so
// a wrong order shows at once. The last test runs an action on a stack object, whose values land
// in the fixture's side table under its address.
struct ActionTest : AnimFixture {
  bAction *act = nullptr;
  void SetUp() override
  {
    AnimFixture::SetUp();
    act = QKE_action_create("Act");
  }
  // Walks the action's own list, not the group lists, and joins the paths; one-letter paths make
  // the string read as the order.
  std::string curve_order() const
  {
    std::string order;
    for (const FCurve *fcu = static_cast<const FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
      order += fcu->rna_path;
    }
    return order;
  }
};

TEST_F(ActionTest, CreateGivesAFakeUser)
{
  ASSERT_NE(act, nullptr);
  EXPECT_STREQ(act->id.name, "ACAct");
  EXPECT_TRUE(act->id.flag & ID_FLAG_FAKEUSER);
  // The count is already 2 before anything refers to the action, so code that assigns it to
  // animation data adds one more.
  EXPECT_EQ(act->id.us, 2);
}

TEST_F(ActionTest, GroupsKeepTheirCurvesTogether)
{
  bActionGroup *g1 = QKE_action_group_create(act, "G1");
  bActionGroup *g2 = QKE_action_group_create(act, "G2");
  FCurve *p = make_fcurve("P", 0, {});
  FCurve *q = make_fcurve("Q", 0, {});
  FCurve *r = make_fcurve("R", 0, {});
  QKE_action_group_insert_fcurve(act, g1, p);
  QKE_action_group_insert_fcurve(act, g2, q);
  // R arrives after Q but belongs to G1, so it is placed behind P and the list becomes PRQ rather
  // than PQR.
  QKE_action_group_insert_fcurve(act, g1, r);
  EXPECT_EQ(curve_order(), "PRQ");
  EXPECT_EQ(g1->channels.first, p);
  EXPECT_EQ(g1->channels.last, r);
  EXPECT_EQ(g2->channels.first, q);
  EXPECT_EQ(g2->channels.last, q);
  EXPECT_EQ(r->grp, g1);

  // Removing the first curve moves the start of the group on to R. P also leaves the action's list
  // and then has no owner, which is why the test destroys it.
  QKE_action_group_remove_fcurve(act, p);
  EXPECT_EQ(g1->channels.first, r);
  EXPECT_EQ(g1->channels.last, r);
  EXPECT_EQ(p->grp, nullptr);
  EXPECT_EQ(curve_order(), "RQ");
  QKE_fcurve_destroy(p);

  /* A curve of an empty group goes after the nearest earlier group with curves. */
  bActionGroup *g3 = QKE_action_group_create(act, "G3");
  // A new group is added at the end. Moving it behind G1 makes G1 the nearest earlier group with
  // curves, so S goes after R and before Q.
  QVI_list_unlink(&act->groups, g3);
  QVI_list_insert_after(&act->groups, g1, g3);
  FCurve *s = make_fcurve("S", 0, {});
  QKE_action_group_insert_fcurve(act, g3, s);
  EXPECT_EQ(curve_order(), "RSQ");
}

TEST_F(ActionTest, GroupNamesAndLookup)
{
  // An empty name falls back to Group, so the second group clashes and gets the suffix .001. A
  // null name creates nothing.
  bActionGroup *a = QKE_action_group_create(act, "");
  bActionGroup *b = QKE_action_group_create(act, "Group");
  EXPECT_STREQ(a->name, "Group");
  EXPECT_STREQ(b->name, "Group.001");
  EXPECT_EQ(a->flag, 0x1);
  EXPECT_EQ(QKE_action_group_lookup(act, "Group.001"), b);
  EXPECT_EQ(QKE_action_group_lookup(act, ""), nullptr);
  EXPECT_EQ(QKE_action_group_create(act, nullptr), nullptr);
}

TEST_F(ActionTest, KeyRange)
{
  float start, end;
  QKE_action_key_range(act, &start, &end, 1);
  EXPECT_FLOAT_EQ(start, 0.0f);
  EXPECT_FLOAT_EQ(end, 1.0f);

  // Both keys sit at time 5, which would give a range of no width, so the end is pushed to 5 + 1 =
  // 6.
  FCurve *fcu = make_fcurve("energy", 0, {{5, 0}, {5, 1}});
  QVI_list_push_back(&act->curves, fcu);
  QKE_action_key_range(act, &start, &end, 0);
  EXPECT_FLOAT_EQ(start, 5.0f);
  EXPECT_FLOAT_EQ(end, 6.0f);

  FMod_Cycles *cycles = static_cast<FMod_Cycles *>(
      QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_CYCLES)->data);
  // With before_mode at 0 the cycles extend the curve only after its last key: the start stays at
  // 5 while the end jumps to 300000.
  cycles->before_mode = 0;
  QKE_action_key_range(act, &start, &end, 1);
  EXPECT_FLOAT_EQ(start, 5.0f);
  EXPECT_FLOAT_EQ(end, 300000.0f);
  QKE_action_key_range(act, &start, &end, 0);
  EXPECT_FLOAT_EQ(end, 6.0f) << "modifiers only when asked";
}

TEST_F(ActionTest, DuplicateRepointsGroups)
{
  bActionGroup *grp = QKE_action_group_create(act, "G");
  QKE_action_group_insert_fcurve(act, grp, make_fcurve("A", 0, {{1, 1}}));
  QKE_action_group_insert_fcurve(act, grp, make_fcurve("B", 0, {}));
  bAction *copy = QKE_action_duplicate(act);
  ASSERT_NE(copy, nullptr);
  bActionGroup *cgrp = static_cast<bActionGroup *>(copy->groups.first);
  ASSERT_NE(cgrp, grp);
  // A group points into its action's curve list, so a plain copy would still point at the source's
  // curves. A and B are the only curves, so the ends of both lists must agree.
  EXPECT_EQ(cgrp->channels.first, copy->curves.first);
  EXPECT_EQ(cgrp->channels.last, copy->curves.last);
  EXPECT_EQ(static_cast<FCurve *>(copy->curves.first)->grp, cgrp);
  EXPECT_TRUE(QKE_action_has_keys(copy));
}

TEST_F(ActionTest, PoseChannelsByName)
{
  bPose *pose = MEM_calloc_struct<bPose>("pose");
  bPoseChannel *a = QKE_pose_channel_verify(pose, "Arm");
  EXPECT_EQ(QKE_pose_channel_verify(pose, "Arm"), a);
  EXPECT_EQ(a->protectflag, 0x400);
  EXPECT_FLOAT_EQ(a->limitmin[1], -180.0f);
  EXPECT_FLOAT_EQ(a->limitmax[2], 180.0f);
  EXPECT_FLOAT_EQ(a->size[0], 1.0f);
  EXPECT_FLOAT_EQ(a->quat[0], 1.0f);
  EXPECT_FLOAT_EQ(a->constinv[3][3], 1.0f);
  QKE_pose_channels_hash_build(pose);
  bPoseChannel *b = QKE_pose_channel_verify(pose, "Hand");
  EXPECT_EQ(pose->chanhash, nullptr) << "adding a channel drops the hash";
  QKE_pose_channels_hash_build(pose);
  EXPECT_EQ(QKE_pose_channel_lookup(pose, "Hand"), b);
  EXPECT_EQ(QKE_pose_channel_lookup(pose, "Leg"), nullptr);
  EXPECT_EQ(QKE_pose_channel_lookup(pose, ""), nullptr);
  QKE_pose_destroy(pose);
}

TEST_F(ActionTest, CopyPoseAndResults)
{
  bPose *pose = MEM_calloc_struct<bPose>("pose");
  pose->iksolver = IKSOLVER_TASKSPACE;
  QKE_pose_ik_parameters_init(pose);
  EXPECT_STREQ(QKE_pose_ik_parameters_name(pose), "bTaskspace");
  bPoseChannel *arm = QKE_pose_channel_verify(pose, "Arm");
  arm->loc[0] = 2.0f;

  // Copying a pose on to itself sets the target pointer to null and leaves the pose alone. A
  // separate variable is passed so that the pose pointer itself survives.
  bPose *same = pose;
  testing::internal::CaptureStdout();
  copy_pose(&same, pose, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "copy_pose source and target are the same\n");
  EXPECT_EQ(same, nullptr);

  bPose *copy = nullptr;
  copy_pose(&copy, pose, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->ikparam, pose->ikparam);
  EXPECT_FLOAT_EQ(static_cast<bTaskspace *>(copy->ikparam)->precision, 0.005f);
  bPoseChannel *carm = QKE_pose_channel_lookup(copy, "Arm");
  ASSERT_NE(carm, arm);
  carm->loc[0] = 9.0f;
  carm->quat[1] = 0.5f;
  // The destination comes first: the values go from the copy back to the original, so the arm's 2
  // becomes 9.
  copy_pose_result(pose, copy);
  EXPECT_FLOAT_EQ(arm->loc[0], 9.0f);
  EXPECT_FLOAT_EQ(arm->quat[1], 0.5f);
  QKE_pose_reset_to_rest(pose);
  EXPECT_FLOAT_EQ(arm->loc[0], 0.0f);
  EXPECT_FLOAT_EQ(arm->quat[1], 0.0f);
  testing::internal::CaptureStdout();
  extract_pose_from_pose(pose, pose);
  copy_pose_result(pose, pose);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "extract_pose_from_pose source and target are the same\n"
            "copy_pose_result source and target are the same\n");
  QKE_pose_destroy(copy);
  QKE_pose_destroy(pose);
}

TEST_F(ActionTest, RemovingAPoseGroupRenumbersChannels)
{
  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, "Rig"));
  ob->pose = MEM_calloc_struct<bPose>("pose");
  for (int i = 0; i < 3; i++) {
    QKE_pose_group_add(ob);
  }
  EXPECT_EQ(ob->pose->active_group, 3);
  EXPECT_STREQ(static_cast<bActionGroup *>(ob->pose->agroups.last)->name, "Group.002");
  bPoseChannel *in1 = QKE_pose_channel_verify(ob->pose, "a");
  bPoseChannel *in2 = QKE_pose_channel_verify(ob->pose, "b");
  bPoseChannel *in3 = QKE_pose_channel_verify(ob->pose, "c");
  in1->agrp_index = 1;
  in2->agrp_index = 2;
  in3->agrp_index = 3;
  ob->pose->active_group = 2;
  // Group 2 goes: index 1 stays, 2 becomes 0 for no group, and 3 moves down to 2. Without this the
  // third channel would point past the two groups left.
  QKE_pose_group_remove_active(ob);
  EXPECT_EQ(in1->agrp_index, 1);
  EXPECT_EQ(in2->agrp_index, 0);
  EXPECT_EQ(in3->agrp_index, 2);
  EXPECT_EQ(ob->pose->active_group, 0);
  EXPECT_EQ(QVI_list_count(&ob->pose->agroups), 2);
}

TEST_F(ActionTest, EvaluatingAGroupOnAWorkObject)
{
  // The fixture defines only ID and Lamp, so Object is needed here before the paths can resolve.
  // The lamp callbacks serve it too, because they look values up by address alone.
  StructRNA *object_type = RNA_def_struct(&QUORVIX_RNA, "Object", "ID");
  auto *energy = reinterpret_cast<FloatPropertyRNA *>(def_prop(object_type, "energy", PROP_FLOAT));
  energy->get = test_energy_get;
  energy->set = test_energy_set;
  auto *count = reinterpret_cast<IntPropertyRNA *>(def_prop(object_type, "count", PROP_INT));
  count->get = test_count_get;
  count->set = test_count_set;
  bActionGroup *grp = QKE_action_group_create(act, "Bone");
  QKE_action_group_insert_fcurve(act, grp, make_fcurve("energy", 0, {{0, 0}, {10, 10}}));
  QVI_list_push_back(&act->curves, make_fcurve("count", 0, {{0, 7}}));
  Object workob = {};
  QKE_action_eval_on_workobject(nullptr, &workob, nullptr, act, "Bone", 4.0f);
  EXPECT_STREQ(workob.id.name, "OB<ConstrWorkOb>");
  EXPECT_FLOAT_EQ(test_lamp_values()[&workob].energy, 4.0f);
  EXPECT_EQ(test_lamp_values()[&workob].count, 0) << "only the group's curves";
  // No group is called Other, so the whole action runs: energy becomes 6, and count takes the 7
  // that its single key holds at any time.
  QKE_action_eval_on_workobject(nullptr, &workob, nullptr, act, "Other", 6.0f);
  EXPECT_FLOAT_EQ(test_lamp_values()[&workob].energy, 6.0f);
  EXPECT_EQ(test_lamp_values()[&workob].count, 7);
  EXPECT_EQ(workob.adt, nullptr);
}
