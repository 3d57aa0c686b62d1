/* Pose channels and edit bones as elements, and automatic IK, on hand-built armatures: which
 * bones move, when a grab turns into a rotation, the temporary IK constraints with their chain
 * lengths and clean-up, the solved rotations written back, and the edit-bone modes. */

#include "transform_test_run.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_editbone.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// These bits go into the flags of pose bones and edit bones alike, except AUTO_IK, which belongs
// to the armature's flag.
constexpr int SELECTED = 0x1;
constexpr int TIPSEL = 0x4;
constexpr int ROOTSEL = 0x2;
constexpr int CONNECTED = 0x10;
constexpr int AUTO_IK = 0x200;

/* A chain root -> mid -> tip along Y, each bone one long, mid and tip connected, plus a loose
 * bone "side"; an armature object in pose mode. */
struct PoseChain {
  // A PoseChain must not be copied: run.t points at its settings, ob.data at the armature, and the
  // destructor frees that armature.
  TestRun run;
  // Holds the automatic IK chain length, which starts at 0 and so means the whole chain.
  ToolSettings settings = {};
  bArmature *arm = nullptr;
  Object ob = {};
  Bone *root = nullptr, *mid = nullptr, *tip = nullptr, *side = nullptr;

  PoseChain()
  {
    arm = static_cast<bArmature *>(MEM_alloc_block_zeroed(sizeof(bArmature), "test armature"));
    // Matches the layer that add gives to its bones, which makes them visible.
    arm->layer = 1;
    ob.type = OB_ARMATURE;
    ob.data = arm;
    ob.mode = 0x40;
    QVI_m4_identity(ob.obmat);
    /* Children are placed relative to their parent's tail. */
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
    const float s0[3] = {2, 0, 0}, s1[3] = {2, 1, 0};
    // Parents come first, since add links a bone into its parent at once.
    root = add(nullptr, "root", o, y1, 0);
    mid = add(root, "mid", o, y1, CONNECTED);
    tip = add(mid, "tip", o, y1, CONNECTED);
    side = add(nullptr, "side", s0, s1, 0);
    // The order matters: rest matrices are worked out from the finished bone tree, channels are
    // made for those bones, and solve then copies the matrices into the channels.
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&ob, arm);
    solve();
    run.t->settings = &settings;
    run.t->mode = TFM_TRANSLATION;
  }
  ~PoseChain()
  {
    // The constraint lists are emptied while their channels still exist; after the pose is
    // destroyed there would be nothing left to walk.
    for (auto *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next)
    {
      QKE_constraint_list_free(&pchan->constraints);
    }
    QKE_pose_destroy(ob.pose);
    QKE_bone_list_release(&arm->bonebase);
    MEM_free_block(arm);
  }
  // Makes a zeroed bone owned by the armature's bone tree, which the destructor releases. Without
  // a parent it goes into the armature's own list, otherwise among the parent's children. Head and
  // tail are stored as given, so the caller passes them relative to the parent's tail.
  Bone *add(Bone *parent, const char *name, const float head[3], const float tail[3], int flag)
  {
    Bone *bone = static_cast<Bone *>(MEM_alloc_block_zeroed(sizeof(Bone), "test bone"));
    QVI_str_copy_bounded(bone->name, name, sizeof(bone->name));
    QVI_v3_copy(bone->head, head);
    QVI_v3_copy(bone->tail, tail);
    bone->flag = flag;
    bone->layer = 1;
    bone->parent = parent;
    QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, bone);
    return bone;
  }
  /* Rest pose: every channel's pose matrix is its bone's rest matrix. */
  void solve()
  {
    for (auto *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next)
    {
      // The matrix, head and tail are copied together, because a channel whose points disagree
      // with its matrix would give wrong centres and grab targets.
      QVI_m4_copy(pchan->pose_mat, pchan->bone->arm_mat);
      QVI_v3_copy(pchan->pose_head, pchan->bone->arm_head);
      QVI_v3_copy(pchan->pose_tail, pchan->bone->arm_tail);
    }
  }
  // The callers use the result unchecked, so the name has to be one of the four bones.
  bPoseChannel *channel(const char *name) { return QKE_pose_channel_lookup(ob.pose, name); }
  // Counts by the name that automatic IK gives to its constraints, so a constraint called
  // otherwise, such as "IK", is left out.
  int temp_constraints(const char *name)
  {
    int n = 0;
    for (auto *con = static_cast<bConstraint *>(channel(name)->constraints.first); con;
         con = con->next)
    {
      n += std::strcmp(con->name, "TempConstraint") == 0 ? 1 : 0;
    }
    return n;
  }
  // Looks at the first constraint alone and casts its data without checking the type, so it suits
  // channels whose first constraint is an IK one. Gives null when there is none.
  bKinematicConstraint *first_ik(const char *name)
  {
    auto *con = static_cast<bConstraint *>(channel(name)->constraints.first);
    return con ? static_cast<bKinematicConstraint *>(con->data) : nullptr;
  }
};

TEST(TransformPose, GrabOfBonesThatCannotMoveRotates)
{
  struct Case {
    const char *what;
    // A pointer to member, since the table exists before any PoseChain does and each case builds a
    // new one.
    Bone *PoseChain::*bone;
    bool auto_ik;
    // One bit for each locked axis: 7 locks all three, while 3 leaves one free and the bone can
    // still be moved.
    short protect;
    int expected_mode;
  };
  const Case cases[] = {
      {"connected bone", &PoseChain::mid, false, 0, TFM_ROTATION},
      {"connected bone with auto IK", &PoseChain::mid, true, 0, TFM_TRANSLATION},
      {"loose bone", &PoseChain::side, false, 0, TFM_TRANSLATION},
      {"loose bone with every location locked", &PoseChain::side, false, 7, TFM_ROTATION},
      {"loose bone with two locks", &PoseChain::side, false, 3, TFM_TRANSLATION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoseChain p;
    Bone *bone = p.*(c.bone);
    bone->flag |= SELECTED;
    p.channel(bone->name)->protectflag = c.protect;
    if (c.auto_ik) {
      p.arm->flag |= AUTO_IK;
    }
    trans_pose_create(nullptr, p.run.t, &p.ob);
    ASSERT_EQ(p.run.t->count, 1);
    // A connected bone's head is held by its parent, so a grab can only turn it, unless automatic
    // IK lets the chain follow. A loose bone turns only when no axis is left to move along.
    EXPECT_EQ(p.run.t->mode, c.expected_mode);
    EXPECT_EQ((p.run.t->flag & TF_AUTOIK) != 0, c.auto_ik);
    EXPECT_EQ(p.run.t->pose_object, &p.ob);
    EXPECT_TRUE(p.run.t->flag & TF_POSE);
    // Takes the temporary constraints off again; the cases without automatic IK have none.
    trans_autoik_clear(&p.ob);
  }
}

TEST(TransformPose, ElementPointsAtChannelValues)
{
  PoseChain p;
  p.side->flag |= SELECTED;
  bPoseChannel *pchan = p.channel("side");
  pchan->rotmode = ROT_MODE_XYZ;
  // A scaled object makes pose space differ from global space, so that a mix-up of the two shows
  // in the numbers below.
  p.ob.obmat[0][0] = p.ob.obmat[1][1] = p.ob.obmat[2][2] = 2.0f;
  trans_pose_create(nullptr, p.run.t, &p.ob);
  ASSERT_EQ(p.run.t->count, 1);
  const TransData *td = &p.run.t->elements[0];
  EXPECT_EQ(td->loc, pchan->loc);
  ASSERT_NE(td->extension, nullptr);
  EXPECT_EQ(td->extension->size, pchan->size);
  // The rotation mode picks the pointer: Euler angles go through rot, and quat must then stay
  // null.
  EXPECT_EQ(td->extension->rot, pchan->eul);
  EXPECT_EQ(td->extension->quat, nullptr);
  EXPECT_EQ(td->rotmode, ROT_MODE_XYZ);
  // The bone's head is at X = 2. In global space it would be at 4, because the object doubles it.
  EXPECT_FLOAT_EQ(td->center[0], 2.0f) << "the head in pose space";
  EXPECT_EQ(td->object, &p.ob);
  /* A global change of 2 along X is one along X of the bone's own space. */
  float v[3] = {2, 0, 0};
  QVI_m3_transform_v3(td->from_global, v);
  EXPECT_NEAR(v[0], 1.0f, 1e-6f);
  EXPECT_NEAR(v[1], 0.0f, 1e-6f);
  // The object's scale of 2 must not end up in the axes, which give directions only.
  EXPECT_NEAR(td->axes[0][0], 1.0f, 1e-6f) << "axes are normalised";
}

TEST(TransformPose, ConstraintChangeActsAfterTheObject)
{
  PoseChain p;
  p.side->flag |= SELECTED;
  bPoseChannel *pchan = p.channel("side");
  QKE_constraint_add_to_pose_channel(&p.ob, pchan, "Child Of", CONSTRAINT_TYPE_CHILDOF);
  /* The constraint turned the bone a quarter about Z in the world after the object stretched
   * X by 2; constinv undoes that turn. */
  p.ob.obmat[0][0] = 2.0f;
  // Each row tells where an axis goes: X to -Y and Y to X, the reverse of the turn that took X to
  // Y.
  const float constinv[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      pchan->constinv[i][j] = constinv[i][j];
    }
  }
  trans_pose_create(nullptr, p.run.t, &p.ob);
  ASSERT_EQ(p.run.t->count, 1);
  const TransData *td = &p.run.t->elements[0];
  /* The bone's X, stretched, then turned onto Y. */
  EXPECT_NEAR(td->to_global[0][0], 0.0f, 1e-6f);
  // The order shows here: X is stretched to 2 and then turned onto Y. Turned first, it would lie
  // along Y, miss the stretch along X and stay 1 long.
  EXPECT_NEAR(td->to_global[0][1], 2.0f, 1e-6f);
  // Y is not stretched and turns to -X. With the steps the other way round this would be -2.
  EXPECT_NEAR(td->to_global[1][0], -1.0f, 1e-6f);
}

TEST(TransformPose, BoneSizeValueByDrawType)
{
  // Draw type 3 edits the envelope distance, a single number; the other type edits the bone's
  // widths as a location.
  for (int drawtype : {0, 3}) {
    PoseChain p;
    p.side->flag |= SELECTED;
    p.side->dist = 0.4f;
    p.arm->drawtype = drawtype;
    p.run.t->mode = TFM_BONESIZE;
    trans_pose_create(nullptr, p.run.t, &p.ob);
    ASSERT_EQ(p.run.t->count, 1);
    const TransData *td = &p.run.t->elements[0];
    if (drawtype == 3) {
      EXPECT_EQ(td->loc, nullptr);
      // The pointer leads to the bone itself and not to the pose channel, so the size changes for
      // the armature and not just for this pose.
      EXPECT_EQ(td->value, &p.side->dist);
    }
    else {
      EXPECT_EQ(td->loc, &p.side->xwidth);
      EXPECT_EQ(td->value, nullptr);
    }
  }
}

TEST(TransformPose, RestPositionAllowsOnlyBoneSize)
{
  for (int mode : {TFM_TRANSLATION, TFM_BONESIZE}) {
    PoseChain p;
    p.side->flag |= SELECTED;
    // This bit shows the armature in its rest position, where the pose has no visible effect. Bone
    // size is still allowed because it is a property of the bone.
    p.arm->flag |= 0x1;
    p.run.t->mode = mode;
    trans_pose_create(nullptr, p.run.t, &p.ob);
    // The mode is printed on failure because the loop has no trace of its own.
    EXPECT_EQ(p.run.t->count, mode == TFM_BONESIZE ? 1 : 0) << mode;
  }
}

TEST(TransformPose, HiddenOrProtectedBonesStay)
{
  struct Case {
    const char *what;
    int bone_flag;
    int bone_layer;
    // Protected layers count only while the object has a proxy, so the same bone is tried with and
    // without one.
    bool proxy;
    int expected;
  };
  const Case cases[] = {
      {"visible", SELECTED, 1, false, 1},
      {"hidden in pose mode", SELECTED | 0x40, 1, false, 0},
      {"other layer", SELECTED, 2, false, 0},
      {"protected layer of a proxy", SELECTED, 1 | 4, true, 0},
      {"protected layer without proxy", SELECTED, 1 | 4, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoseChain p;
    // Its contents do not matter; the test needs just an address for the proxy pointer.
    Object source = {};
    p.arm->layer_protected = 4;
    p.side->flag |= c.bone_flag;
    // The value 1 | 4 keeps the bone on the visible layer and also puts it on the protected one,
    // so visibility cannot be what excludes it.
    p.side->layer = c.bone_layer;
    p.ob.proxy = c.proxy ? &source : nullptr;
    trans_pose_create(nullptr, p.run.t, &p.ob);
    EXPECT_EQ(p.run.t->count, c.expected);
  }
}

TEST(TransformPose, SelectedParentKeepsChildFromTemporaryIk)
{
  struct Case {
    const char *what;
    bool root_selected, mid_selected, tip_selected;
    // How many temporary constraints each bone should have while the transform runs.
    int mid_temp, tip_temp;
    // Left at 0, and not checked, where the tip gets no constraint.
    short tip_chain;
  };
  // With mid selected, the tip under it gets no constraint of its own, as it follows its parent
  // anyway. With just the root selected the constraint sits on the tip, the far end of the
  // connected run, although the tip is not selected.
  const Case cases[] = {
      {"tip alone", false, false, true, 0, 1, 3},
      {"mid alone", false, true, false, 1, 0, 0},
      {"tip under a selected mid", false, true, true, 1, 0, 0},
      {"root selected: its connected chain end", true, false, false, 0, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoseChain p;
    p.arm->flag |= AUTO_IK;
    p.root->flag |= c.root_selected ? SELECTED : 0;
    p.mid->flag |= c.mid_selected ? SELECTED : 0;
    p.tip->flag |= c.tip_selected ? SELECTED : 0;
    trans_pose_create(nullptr, p.run.t, &p.ob);
    EXPECT_EQ(p.temp_constraints("mid"), c.mid_temp);
    EXPECT_EQ(p.temp_constraints("tip"), c.tip_temp);
    // Without a constraint first_ik gives null, so the details are read only where one is
    // expected.
    if (c.tip_temp) {
      bKinematicConstraint *ik = p.first_ik("tip");
      /* tip, mid and root, where the connected run ends. */
      EXPECT_EQ(ik->rootbone, c.tip_chain);
      EXPECT_EQ(ik->max_rootbone, c.tip_chain);
      EXPECT_EQ(ik->flag & 0xd, 0xd) << "tip, automatic and temporary";
      // Three connected bones, each one long and starting at the origin, put the tip's tail at Y =
      // 3.
      EXPECT_FLOAT_EQ(ik->grabtarget[1], 3.0f) << "the grab starts at the tail";
      // These bits tell the pose code that the channel has IK without a target; they have to go
      // when the constraint does.
      EXPECT_EQ(p.channel("tip")->constflag & 9, 9);
    }
    // After clean-up neither the constraints nor the channel bits may remain, or the pose would go
    // on being solved after the transform.
    trans_autoik_clear(&p.ob);
    EXPECT_EQ(p.temp_constraints("mid"), 0);
    EXPECT_EQ(p.temp_constraints("tip"), 0);
    EXPECT_EQ(p.channel("tip")->constflag & 9, 0);
  }
}

TEST(TransformPose, NothingToMoveLeavesNoTemporaryIk)
{
  PoseChain p;
  p.arm->flag |= AUTO_IK;
  p.tip->flag |= SELECTED | 0x40; /* selected but hidden in pose mode */
  trans_pose_create(nullptr, p.run.t, &p.ob);
  EXPECT_EQ(p.run.t->count, 0);
  // The count alone would not reveal a leftover: the constraint must not stay behind on a bone
  // that gave no element.
  EXPECT_EQ(p.temp_constraints("tip"), 0);
  EXPECT_EQ(p.channel("tip")->constflag & 9, 0);
  EXPECT_FALSE(p.run.t->flag & TF_AUTOIK);
}

TEST(TransformPose, ChainLengthClampsAtZeroAndChainMaximum)
{
  PoseChain p;
  p.arm->flag |= AUTO_IK;
  p.tip->flag |= SELECTED;
  trans_pose_create(nullptr, p.run.t, &p.ob);
  bKinematicConstraint *ik = p.first_ik("tip");
  ASSERT_NE(ik, nullptr);
  // The longest chain possible here is tip, mid and root.
  ASSERT_EQ(ik->max_rootbone, 3);
  struct Step {
    int delta;
    // The user's setting and the length in the constraint are checked apart, because they may
    // differ.
    short setting, chain;
  };
  /* From 0 (the whole chain): up past the maximum, then down past 0. */
  const Step steps[] = {{1, 1, 1},  {1, 2, 2},  {1, 3, 3},  {1, 4, 3},
                        {-1, 3, 3}, {-1, 2, 2}, {-1, 1, 1}, {-1, 0, 3}, {-1, 0, 3}};
  for (const Step &s : steps) {
    trans_autoik_chain_change(p.run.t, s.delta);
    EXPECT_EQ(p.settings.autoik_chainlen, s.setting);
    EXPECT_EQ(ik->rootbone, s.chain) << "setting " << s.setting;
  }
  trans_autoik_clear(&p.ob);
}

TEST(TransformPose, ExistingTargetlessIkIsUsedNotDuplicated)
{
  PoseChain p;
  p.arm->flag |= AUTO_IK;
  p.tip->flag |= SELECTED;
  bConstraint *own = QKE_constraint_add_to_pose_channel(&p.ob, p.channel("tip"), "IK",
                                                        CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(own, nullptr);
  auto *data = static_cast<bKinematicConstraint *>(own->data);
  // Sets the tip bit alone, leaving the automatic mark 0x4 clear so that its appearance further
  // down can be put down to the transform.
  data->flag = 0x1;
  data->rootbone = 2;
  trans_pose_create(nullptr, p.run.t, &p.ob);
  EXPECT_EQ(p.temp_constraints("tip"), 0);
  EXPECT_EQ(p.run.t->mode, TFM_TRANSLATION);
  ASSERT_EQ(p.run.t->count, 1);
  EXPECT_EQ(p.run.t->elements[0].loc, data->grabtarget) << "the grab moves the IK goal";
  // The mark tells trans_targetless_ik_apply which constraints have a result to write back.
  EXPECT_TRUE(data->flag & 0x4);
  trans_autoik_clear(&p.ob);
  EXPECT_EQ(p.channel("tip")->constraints.first, own) << "a constraint of the user's stays";
  // The channel bits stay set because the remaining constraint is still an IK one without a
  // target.
  EXPECT_EQ(p.channel("tip")->constflag & 9, 9);
}

TEST(TransformPose, SolvedRotationsWrittenBack)
{
  struct Case {
    short rotmode;
  };
  // One mode for each way a channel stores its rotation: Euler angles, a quaternion, or an axis
  // with an angle.
  const Case cases[] = {{ROT_MODE_XYZ}, {ROT_MODE_QUAT}, {ROT_MODE_AXISANGLE}};
  for (const Case &c : cases) {
    PoseChain p;
    bPoseChannel *mid = p.channel("mid"), *tip = p.channel("tip");
    mid->rotmode = tip->rotmode = c.rotmode;
    bConstraint *con = QKE_constraint_add_to_pose_channel(&p.ob, tip, "IK",
                                                          CONSTRAINT_TYPE_KINEMATIC);
    auto *ik = static_cast<bKinematicConstraint *>(con->data);
    ik->flag = 0x1 | 0x4;
    // Two bones, tip and mid, so the root has to stay as it is.
    ik->rootbone = 2;
    /* The solver's result: mid turned 90 degrees about Z at its head, tip turned a further
     * 90 degrees about X under it. */
    float turn_z[4][4], turn_x[4][4];
    QVI_m4_identity(turn_z);
    QVI_m4_identity(turn_x);
    const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    QVI_axis_angle_to_m4(turn_z, z, float(M_PI_2));
    QVI_axis_angle_to_m4(turn_x, x, float(M_PI_2));
    float rest[4][4];
    QVI_m4_copy(rest, p.mid->arm_mat);
    // The turn comes first in the product, so it acts in the bone's own space, about its head,
    // before the rest matrix places the bone.
    QVI_m4_mul(mid->pose_mat, turn_z, rest);
    /* tip's rest under the posed mid: its bone matrix one bone length up mid's Y. */
    float tip_rest[4][4];
    QVI_m4_from_m3(tip_rest, p.tip->bone_mat);
    // A child's head is stored relative to its parent's tail, so the parent's length is added: 0 +
    // 1 puts the tip one unit up.
    tip_rest[3][1] = p.tip->head[1] + p.mid->length;
    // Carries the tip along with the turned mid, so its own quarter turn is added to a pose that
    // already contains the parent's.
    QVI_m4_mul(tip_rest, tip_rest, mid->pose_mat);
    QVI_m4_mul(tip->pose_mat, turn_x, tip_rest);

    EXPECT_EQ(trans_targetless_ik_apply(&p.ob), 1) << c.rotmode;
    EXPECT_FALSE(ik->flag & 0x4) << "the automatic mark is used up";
    EXPECT_TRUE(p.mid->flag & 0x8);
    EXPECT_TRUE(p.tip->flag & 0x8);
    EXPECT_FALSE(p.root->flag & 0x8) << "outside the chain of two";
    float got_mid[3][3], got_tip[3][3], want_mid[3][3], want_tip[3][3];
    // The turns alone are expected, without rest or parent. For the tip that means mid's 90
    // degrees have to be taken out before its channel is written.
    QVI_m3_from_m4(want_mid, turn_z);
    QVI_m3_from_m4(want_tip, turn_x);
    // Euler orders are positive numbers, so this branch covers them; the other two modes are told
    // apart below.
    if (c.rotmode > 0) {
      QVI_euler_order_to_m3(got_mid, mid->eul, c.rotmode);
      QVI_euler_order_to_m3(got_tip, tip->eul, c.rotmode);
    }
    else if (c.rotmode == ROT_MODE_QUAT) {
      QVI_quat_to_m3(got_mid, mid->quat);
      QVI_quat_to_m3(got_tip, tip->quat);
    }
    else {
      QVI_axis_angle_to_m3(got_mid, mid->rotAxis, mid->rotAngle);
      QVI_axis_angle_to_m3(got_tip, tip->rotAxis, tip->rotAngle);
    }
    // Matrices are compared and not channel values, because one rotation can be written in several
    // ways, as with a quaternion and its negative.
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        EXPECT_NEAR(got_mid[i][j], want_mid[i][j], 1e-5f) << c.rotmode << " mid " << i << j;
        EXPECT_NEAR(got_tip[i][j], want_tip[i][j], 1e-5f) << c.rotmode << " tip " << i << j;
      }
    }
  }
}

TEST(TransformPose, NoAutomaticMarkNothingApplied)
{
  PoseChain p;
  bConstraint *con = QKE_constraint_add_to_pose_channel(&p.ob, p.channel("tip"), "IK",
                                                        CONSTRAINT_TYPE_KINEMATIC);
  // The tip bit is set but the automatic mark 0x4 is not, so the constraint has no pending result.
  static_cast<bKinematicConstraint *>(con->data)->flag = 0x1;
  const float before = p.channel("tip")->quat[0];
  EXPECT_EQ(trans_targetless_ik_apply(&p.ob), 0);
  // An exact comparison is right here, since nothing may be written at all, not even the same
  // rotation worked out again.
  EXPECT_EQ(p.channel("tip")->quat[0], before);
}

/* ---- Edit bones ---- */

struct EditArmature {
  // Everything is a plain member, so there is nothing to free. The list and the object hold
  // addresses of other members, which rules out copying.
  TestRun run;
  bArmature arm = {};
  Object ob = {};
  ListBase edbo = {};
  EditBone bones[4] = {};

  EditArmature()
  {
    arm.layer = 1;
    arm.edbo = &edbo;
    ob.type = OB_ARMATURE;
    ob.data = &arm;
    QVI_m4_identity(ob.obmat);
    for (int i = 0; i < 4; i++) {
      EditBone &b = bones[i];
      // The bones stand side by side at X = 0 to 3 and run from Y = 0 to 1, so a centre tells both
      // the bone and the end it belongs to.
      b.head[0] = b.tail[0] = float(i);
      b.tail[1] = 1.0f;
      // Kept in a field of its own and not worked out from head and tail, so it has to be set to
      // match them.
      b.length = 1.0f;
      b.layer = 1;
      // The two radii differ so that head and tail values cannot be mistaken for one another.
      b.rad_head = 0.1f;
      b.rad_tail = 0.05f;
      QVI_list_push_back(&edbo, &b);
    }
    // Edit bones are reached through obedit, from there to the armature and its edbo list.
    run.t->obedit = &ob;
  }
};

TEST(TransformEditBones, LockedHiddenAndOtherLayersLeftOut)
{
  EditArmature e;
  for (EditBone &b : e.bones) {
    // All four bones are fully selected, so whatever is left out is left out for its flag or
    // layer.
    b.flag = SELECTED | ROOTSEL | TIPSEL;
  }
  e.bones[1].flag |= 0x400;   /* hidden */
  e.bones[2].flag |= 0x80000; /* locked */
  e.bones[3].layer = 2;
  struct Case {
    int mode;
    int expected;
  };
  // Only the first bone qualifies. Translation takes its head and tail as two elements, while bone
  // size and roll take one for the whole bone.
  for (const Case &c : {Case{TFM_TRANSLATION, 2}, Case{TFM_BONESIZE, 1},
                        Case{TFM_BONE_ROLL, 1}})
  {
    // A new run for each mode keeps the elements apart; the armature is shared, as collecting must
    // not change which bones qualify.
    TestRun run;
    run.t->obedit = &e.ob;
    run.t->mode = c.mode;
    trans_edit_bones_create(nullptr, run.t);
    ASSERT_EQ(run.t->count, c.expected) << c.mode;
    for (int i = 0; i < run.t->count; i++) {
      const TransData *td = &run.t->elements[i];
      // The count alone would not say which bone was taken, so each pointer has to lead into the
      // first one. Null is allowed because a mode fills either loc or value.
      EXPECT_TRUE(td->loc == nullptr || td->loc == e.bones[0].head ||
                  td->loc == e.bones[0].tail || td->loc == &e.bones[0].xwidth);
      EXPECT_TRUE(td->value == nullptr || td->value == &e.bones[0].roll);
    }
  }
}

TEST(TransformEditBones, EnvelopeResizeEditsRadii)
{
  EditArmature e;
  // In this draw type resizing is turned into editing the radii, and the mode changes with it.
  e.arm.drawtype = 3;
  e.bones[0].flag = ROOTSEL;
  e.bones[1].flag = TIPSEL;
  e.run.t->mode = TFM_RESIZE;
  trans_edit_bones_create(nullptr, e.run.t);
  EXPECT_EQ(e.run.t->mode, TFM_BONE_ENVELOPE);
  ASSERT_EQ(e.run.t->count, 2);
  const TransData *a = &e.run.t->elements[0], *b = &e.run.t->elements[1];
  // The selected end chooses the radius, and the centre is that same end: the first bone uses its
  // head at (0, 0), the second its tail at (1, 1).
  EXPECT_EQ(a->value, &e.bones[0].rad_head);
  EXPECT_FLOAT_EQ(a->center[0], 0.0f);
  EXPECT_FLOAT_EQ(a->center[1], 0.0f);
  EXPECT_EQ(b->value, &e.bones[1].rad_tail);
  EXPECT_FLOAT_EQ(b->center[1], 1.0f) << "the tail";
  EXPECT_EQ(a->loc, nullptr);

  // The same resize with the default draw type keeps its mode and moves the head itself, which
  // shows that the draw type made the difference.
  EditArmature octahedral;
  octahedral.bones[0].flag = ROOTSEL;
  octahedral.run.t->mode = TFM_RESIZE;
  trans_edit_bones_create(nullptr, octahedral.run.t);
  EXPECT_EQ(octahedral.run.t->mode, TFM_RESIZE);
  ASSERT_EQ(octahedral.run.t->count, 1);
  EXPECT_EQ(octahedral.run.t->elements[0].loc, octahedral.bones[0].head);
}

TEST(TransformEditBones, HeadsTailsAndLinks)
{
  EditArmature e;
  e.bones[0].flag = TIPSEL;
  e.bones[1].flag = TIPSEL | ROOTSEL;
  // Differs on purpose from the distance of 1 between head and tail, so that the oldlength check
  // shows the stored length being kept.
  e.bones[0].length = 2.0f;
  e.run.t->mode = TFM_TRANSLATION;
  trans_edit_bones_create(nullptr, e.run.t);
  // One tail from the first bone, then the tail and head of the second, in that order.
  ASSERT_EQ(e.run.t->count, 3);
  const TransData *td = e.run.t->elements;
  EXPECT_EQ(td[0].loc, e.bones[0].tail);
  EXPECT_EQ(td[0].link, &e.bones[0]) << "a tip whose root stays turns the roll";
  EXPECT_EQ(td[1].loc, e.bones[1].tail);
  // With both ends selected the bone hangs on one element alone, so its roll is not handled twice.
  EXPECT_EQ(td[1].link, nullptr) << "the root's element carries the bone";
  EXPECT_EQ(td[2].loc, e.bones[1].head);
  EXPECT_EQ(td[2].link, &e.bones[1]);
  EXPECT_NEAR(td[0].axes[1][1], 1.0f, 1e-6f) << "Y along the bone";
  EXPECT_FLOAT_EQ(e.bones[0].oldlength, 2.0f);
  EXPECT_EQ(td[0].object, &e.ob);
}

TEST(TransformEditBones, BoneSizeSpaceAndValues)
{
  for (int drawtype : {0, 3}) {
    EditArmature e;
    e.arm.drawtype = drawtype;
    // Bone size needs the bone itself selected; neither the head nor the tail bit is set here.
    e.bones[2].flag = SELECTED;
    e.bones[2].xwidth = 0.1f;
    e.bones[2].zwidth = 0.3f;
    e.bones[2].dist = 0.25f;
    e.run.t->mode = TFM_BONESIZE;
    trans_edit_bones_create(nullptr, e.run.t);
    ASSERT_EQ(e.run.t->count, 1);
    const TransData *td = &e.run.t->elements[0];
    if (drawtype == 3) {
      EXPECT_EQ(td->value, &e.bones[2].dist);
    }
    else {
      // loc is read as three floats from xwidth on, 0.1, 1.0 and 0.3 here, so width, length and Z
      // width must stay next to each other in EditBone.
      ASSERT_EQ(td->loc, &e.bones[2].xwidth);
      EXPECT_FLOAT_EQ(td->loc[1], 1.0f) << "the length";
      EXPECT_FLOAT_EQ(td->loc[2], 0.3f) << "the Z width";
    }
    // The centre is the bone's place at X = 2, whichever value is edited.
    EXPECT_FLOAT_EQ(td->center[0], 2.0f);
    /* The bone's Y axis is global Y here. */
    float v[3] = {0, 1, 0};
    QVI_m3_transform_v3(td->from_global, v);
    EXPECT_NEAR(v[1], 1.0f, 1e-6f);
  }
}

} // namespace
