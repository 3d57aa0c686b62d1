/* Pose mode for a base, the to-be-keyed channel marks and the targeted-IK chain test. */
#include "ED_pose_keying.h"
#include "anim_fixture.h"

#include "QKE_object.h"
#include "WM_notifier_api.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "id_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "windowmanager_types.h"

namespace
{

// Builds a small armature by hand and runs the pose-mode switch, the key marks and the targeted-IK
// test on it. SetUp gives an armature object an empty pose and puts the window manager into the
// context; bone() adds a bone with its channel, and ik() hangs a constraint on a channel. The
// tests then read modes, channel flags and the notifier queue, which they empty between steps so
// that notified() speaks only for the latest call.
class PoseKeying : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    // The tests look for notifiers in this window manager's queue; TearDown takes it out of the
    // context again.
    CTX_set_window_manager(C, &wm);
    ob = object(OB_ARMATURE, true);
    arm = static_cast<bArmature *>(ob->data);
    // A fatal failure in SetUp skips the test body, so no test runs with a null armature.
    ASSERT_NE(arm, nullptr);
    arm->layer = 0x1;
    ob->pose = MEM_calloc_struct<bPose>("pose");
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    CTX_set_window_manager(C, nullptr);
    AnimFixture::TearDown();
  }
  /* A bone under parent (null: a root) with its pose channel. */
  bPoseChannel *bone(const char *name, Bone *parent, int flag = 0, int layer = 0x1)
  {
    auto *b = MEM_calloc_struct<Bone>("bone");
    QVI_str_copy_bounded(b->name, name, sizeof(b->name));
    b->flag = flag;
    b->layer = layer;
    b->parent = parent;
    // The parent pointer and the child list must agree: a root goes into the armature's own list,
    // any other bone into its parent's.
    QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, b);
    bPoseChannel *pchan = QKE_pose_channel_verify(ob->pose, name);
    pchan->bone = b;
    return pchan;
  }
  static void ik(bPoseChannel *pchan, bool with_target)
  {
    auto *con = MEM_calloc_struct<bConstraint>("constraint");
    con->type = CONSTRAINT_TYPE_KINEMATIC;
    auto *data = MEM_calloc_struct<bKinematicConstraint>("kinematic constraint");
    // Flag 0x4 marks the constraint as targetless. No target object is set in either case, so the
    // flag alone makes the difference.
    data->flag = with_target ? 0 : 0x4;
    con->data = data;
    QVI_list_push_back(&pchan->constraints, con);
  }
  bool notified() const
  {
    return wm.queue.first != nullptr;
  }
  Object *ob = nullptr;
  bArmature *arm = nullptr;
};

TEST_F(PoseKeying, PoseModeOnlyForALocalArmature)
{
  Base *base = QKE_scene_find_base(ob, scene);
  // A mode bit set beforehand shows that pose mode is added to it, and that leaving removes only
  // the pose bit.
  ob->mode = 0x2;
  ANIM_pose_mode_enter(C, base);
  EXPECT_EQ(ob->mode, 0x2 | OB_MODE_POSE);
  EXPECT_EQ(ob->restore_mode, 0x2);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x04090900u, scene));
  wm_notifier_queue_free(&wm);

  ANIM_pose_mode_exit(C, base);
  EXPECT_EQ(ob->mode, 0x2);
  // restore_mode takes the mode held just before the switch, on leaving as well as on entering.
  EXPECT_EQ(ob->restore_mode, 0x2 | OB_MODE_POSE);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x04090100u, scene));
  wm_notifier_queue_free(&wm);
  ANIM_pose_mode_exit(C, nullptr);
  EXPECT_FALSE(notified());

  Library lib = {};
  ob->id.lib = &lib;
  ANIM_pose_mode_enter(C, base);
  // Unlinked before the checks, as lib is a local that must not stay attached to the object.
  ob->id.lib = nullptr;
  EXPECT_EQ(ob->mode, 0x2) << "a linked armature";
  EXPECT_FALSE(notified());

  Object *mesh = object(OB_MESH, true);
  ANIM_pose_mode_enter(C, QKE_scene_find_base(mesh, scene));
  EXPECT_EQ(mesh->mode, 0) << "a mesh";
  EXPECT_EQ(mesh->restore_mode, 0);
  EXPECT_FALSE(notified());
}

TEST_F(PoseKeying, OnlySelectedBonesOnShownLayersAreKeyed)
{
  bPoseChannel *shown = bone("shown", nullptr, 0x1, 0x1);
  // Selected, but on layer 0x2 while the armature shows only 0x1.
  bPoseChannel *hidden = bone("hidden", nullptr, 0x1, 0x2);
  bPoseChannel *unselected = bone("unselected", nullptr, 0, 0x1);
  // Set beforehand, so the check below proves that an old mark is removed and not merely left
  // unset.
  unselected->flag = POSE_CHANNEL_KEY;
  // A channel whose bone pointer is never filled in; it must lose its mark too.
  bPoseChannel *boneless = QKE_pose_channel_verify(ob->pose, "boneless");
  boneless->flag = POSE_CHANNEL_KEY;
  ANIM_pose_channels_mark_keyable(ob);
  EXPECT_TRUE(shown->flag & POSE_CHANNEL_KEY);
  EXPECT_FALSE(hidden->flag & POSE_CHANNEL_KEY) << "selected but on a hidden layer";
  EXPECT_FALSE(unselected->flag & POSE_CHANNEL_KEY) << "cleared";
  EXPECT_FALSE(boneless->flag & POSE_CHANNEL_KEY);
}

TEST_F(PoseKeying, TargetedIkOnTheChannelOrAChildBone)
{
  bPoseChannel *root = bone("root", nullptr);
  bPoseChannel *mid = bone("mid", root->bone);
  bPoseChannel *tip = bone("tip", mid->bone);
  ik(tip, false);
  EXPECT_EQ(ANIM_pose_channel_has_target_ik(ob, tip), 0) << "targetless on the channel";
  EXPECT_EQ(ANIM_pose_channel_has_target_ik(ob, mid), 0) << "targetless on a child";
  EXPECT_EQ(ANIM_pose_channel_has_target_ik(ob, root), 0);
  // Added behind the targetless constraint already on tip, so the search must not stop at the
  // first IK constraint it meets.
  ik(tip, true);
  EXPECT_EQ(ANIM_pose_channel_has_target_ik(ob, tip), 1);
  EXPECT_EQ(ANIM_pose_channel_has_target_ik(ob, root), 1) << "through the child's child";
}

} // namespace
