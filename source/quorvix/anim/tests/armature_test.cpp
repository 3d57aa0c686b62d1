/* Armatures: rest matrices, bone-name mirroring, channels built from bones and pose solving. */

#include "QKE_armature.h"
#include "QKE_constraint.h"

#include "anim_fixture.h"
#include "armature_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises armatures from names to solved poses: side flipping, axis and roll, rest matrices,
// channels made from bones, local transforms, strips, proxies and constraints. Most pose tests
// start from the same four-bone chain, whose rest matrices are computed as it is built. They then
// rebuild the channels, change some of them, solve, and compare the channels with the bones'
// armature-space values. A pose can be solved again after a change, and the channel pointers
// remain valid across such solves. Small comparison helpers serve the matrix checks.
void expect_m4_near(const float a[4][4], const float b[4][4], float eps = 1e-5f)
{
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(a[i][j], b[i][j], eps) << "[" << i << "][" << j << "]";
    }
  }
}

void expect_m4_identity(const float m[4][4])
{
  float id[4][4];
  QVI_m4_identity(id);
  expect_m4_near(m, id);
}

// The flip edits its buffer in place, so this works on a 32-byte copy. A non-zero strip drops a
// numeric ending: \"Arm.L.001\" gives \"Arm.R\" instead of \"Arm.R.001\".
std::string flipped(const char *name, int strip = 0)
{
  char buf[32];
  QVI_str_copy_bounded(buf, name, sizeof(buf));
  QKE_bone_name_flip(buf, strip);
  return buf;
}

}  // namespace

TEST(BoneNames, FlipMirrorsSides)
{
  struct Case {
    const char *in;
    int strip;
    const char *out;
  };
  // Sides are recognised at the start or the end, as words or as single letters with a separator,
  // and the replacement keeps the letter case. Names with no side mark, such as \"Ab\" or
  // \"Bone.003\", come back unchanged.
  const Case cases[] = {
      {"Arm.L", 0, "Arm.R"},         {"L_hand", 0, "R_hand"},     {"rightArm", 0, "leftArm"},
      {"ArmRIGHT", 0, "ArmLEFT"},    {"Arm.L.001", 0, "Arm.R.001"}, {"Arm.L.001", 1, "Arm.R"},
      {"Mid", 0, "Mid"},             {"LeftHand", 0, "RightHand"}, {"footleft", 0, "footright"},
      {"arm-r", 0, "arm-l"},         {"Ab", 0, "Ab"},             {"Bone.003", 0, "Bone.003"},
      {"Spine", 0, "Spine"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(flipped(c.in, c.strip), c.out) << c.in << " strip " << c.strip;
  }
}

TEST(BoneNames, LongestFlipStaysTerminated)
{
  char name[32];
  // The name fills the buffer: \"left\" and 27 letters make 31 characters. \"right\" is one
  // longer, so the last letter has to be dropped to leave room for the terminator.
  memset(name, 'a', sizeof(name));
  memcpy(name, "left", 4);
  name[31] = '\0';
  QKE_bone_name_flip(name, 0);
  EXPECT_EQ(strlen(name), 31u);
  EXPECT_EQ(strncmp(name, "right", 5), 0);
}

TEST(BoneNames, AutosideChoosesExtensionFromPosition)
{
  struct Case {
    const char *in;
    short axis;
    float head, tail;
    int changed;
    const char *out;
  };
  // The sign of head picks the ending, and tail decides when head is 0; with both at 0 the name
  // stays and the call returns 0. Axis 0 gives .L for positive and .R for negative, axis 1 .Bk and
  // .Fr, axis 2 .Top and .Bot. Earlier endings go first, so \"Foot.Top.L\" becomes \"Foot.Bot\". A
  // 31-character name is cut to 27 to make room for \".Top\".
  const Case cases[] = {
      {"Hand.L", 0, -0.5f, 0.0f, 1, "Hand.R"},
      {"Hand.L", 0, 0.0f, 0.0f, 0, "Hand.L"},
      {"Hand", 0, 0.0f, 2.0f, 1, "Hand.L"},
      {"Foot.Top.L", 2, -1.0f, 0.0f, 1, "Foot.Bot"},
      {"Toe", 1, 1.0f, 0.0f, 1, "Toe.Bk"},
      {"Toe.Bk", 1, -1.0f, 0.0f, 1, "Toe.Fr"},
      {"", 0, 1.0f, 1.0f, 0, ""},
      {"abcdefghijklmnopqrstuvwxyz01234", 2, 1.0f, 0.0f, 1, "abcdefghijklmnopqrstuvwxyz0.Top"},
      /* cut between characters: a byte cut at 27 would keep half the two-byte character */
      {"abcdefghijklmnopqrstuvwxyz\xc3\xa9", 2, 1.0f, 0.0f, 1, "abcdefghijklmnopqrstuvwxyz.Top"},
  };
  for (const Case &c : cases) {
    char buf[32];
    QVI_str_copy_bounded(buf, c.in, sizeof(buf));
    EXPECT_EQ(QKE_bone_name_autoside(buf, c.axis, c.head, c.tail), c.changed) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(BoneAxisRoll, StraightAxesAndRoundTrip)
{
  float m[3][3];
  const float down[3] = {0, -2, 0};
  QKE_bone_axis_roll_to_mat3(down, 0.0f, m);
  // Pointing straight down is the special case: turning +Y onto -Y has no unique axis. The
  // expected answer is a half turn about Z, compared exactly, and the bone's length of 2 must not
  // show in it.
  const float expected_down[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(m[i][j], expected_down[i][j]) << i << j;
    }
  }
  const float up[3] = {0, 1, 0};
  QKE_bone_axis_roll_to_mat3(up, 0.0f, m);
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m[1][1], 1.0f);

  const float dirs[][3] = {{0, 1, 0}, {1, 0, 0}, {0.3f, 0.4f, -0.8f}, {0, 0, 1}};
  for (const auto &d : dirs) {
    for (float roll : {0.0f, 0.3f, -1.2f}) {
      QKE_bone_axis_roll_to_mat3(d, roll, m);
      // The odd start value makes the check fail if the call does not write the roll.
      float n[3], back_roll = 99;
      QVI_v3_normalize_to(n, d);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(m[1][k], n[k], 1e-5f) << "row 1 is the bone's axis";
      }
      // The direction output may be null when just the roll is wanted.
      QKE_mat3_to_axis_roll(m, nullptr, &back_roll);
      EXPECT_NEAR(back_roll, roll, 1e-4f) << d[0] << " " << d[1] << " " << d[2];
    }
  }
}

namespace {

struct ArmatureFixture : ArmatureObjectFixture {
  /* Root along +Y from the origin, a connected child continuing it, a hinge child that turns
   * along +X, and a second root. */
  void build_chain(int hinge_flag = BONE_HINGE)
  {
    // A child's head and tail are given from its parent's tail. \"Mid\" therefore runs from (0, 1,
    // 0) to (0, 2, 0) in armature space, and \"Side\" ends at (1, 1, 0).
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, x1[3] = {1, 0, 0};
    Bone *root = add_bone(nullptr, "Root", o, y1);
    add_bone(root, "Mid", o, y1, BONE_CONNECTED);
    add_bone(root, "Side", o, x1, hinge_flag);
    add_bone(nullptr, "Other", x1, y1);
    // No pose is made here; a test either rebuilds the channels itself or lets the solver do it.
    QKE_armature_rest_matrices(arm);
  }
};

}  // namespace

TEST_F(ArmatureFixture, RestMatricesFollowParents)
{
  build_chain();
  Bone *mid = QKE_armature_bone_lookup(arm, "Mid");
  Bone *side = QKE_armature_bone_lookup(arm, "Side");
  ASSERT_NE(mid, nullptr);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(QKE_armature_bone_lookup(arm, "Nope"), nullptr);
  EXPECT_FLOAT_EQ(mid->length, 1.0f);
  EXPECT_NEAR(mid->arm_head[1], 1.0f, 1e-6f);
  EXPECT_NEAR(mid->arm_tail[1], 2.0f, 1e-6f);
  EXPECT_NEAR(side->arm_tail[0], 1.0f, 1e-6f);
  EXPECT_NEAR(side->arm_tail[1], 1.0f, 1e-6f);
  // add_bone left the width and the segment count at 0; the rest-matrix pass fills in these
  // defaults.
  EXPECT_FLOAT_EQ(mid->xwidth, 0.1f);
  EXPECT_EQ(mid->segments, 1);
}

TEST_F(ArmatureFixture, ChannelsFollowTheBones)
{
  build_chain();
  bPose *stale = nullptr;
  ob.pose = MEM_calloc_struct<bPose>("test pose");
  stale = ob.pose;
  // This channel has no bone behind it. The rebuild must drop it, yet keep using the same pose
  // object.
  QKE_pose_channel_verify(ob.pose, "Gone");
  QKE_pose_rebuild_channels(&ob, arm);
  ASSERT_EQ(ob.pose, stale);
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Gone"), nullptr);
  bPoseChannel *root = QKE_pose_channel_lookup(ob.pose, "Root");
  bPoseChannel *mid = QKE_pose_channel_lookup(ob.pose, "Mid");
  bPoseChannel *side = QKE_pose_channel_lookup(ob.pose, "Side");
  ASSERT_TRUE(root && mid && side);
  EXPECT_EQ(mid->parent, root);
  EXPECT_EQ(side->parent, root);
  EXPECT_EQ(root->child, mid) << "the connected child";
  EXPECT_EQ(root->bone, QKE_armature_bone_lookup(arm, "Root"));
  EXPECT_EQ(QVI_list_count(&ob.pose->chanbase), 4);
  EXPECT_TRUE(ob.pose->flag & 0x20);

  arm->act_bone = side->bone;
  EXPECT_EQ(QKE_pose_channel_of_active_bone(&ob), side);
  // The active bone yields its channel while its layer is visible. Moving the bone to another
  // layer hides it, although act_bone still points at it.
  side->bone->layer = 0x2;
  EXPECT_EQ(QKE_pose_channel_of_active_bone(&ob), nullptr);
}

TEST_F(ArmatureFixture, RestPoseMatchesArmatureSpace)
{
  build_chain();
  // The flag selects the rest position. Without it the channels are really solved, but as they
  // carry no transform, both passes must end in the same place.
  for (int rest_flag : {1, 0}) {
    SCOPED_TRACE(rest_flag ? "rest position" : "solved without changes");
    arm->flag = rest_flag ? (arm->flag | 0x1) : (arm->flag & ~0x1);
    // The pose does not exist before the first pass, so this call also has to create the channels.
    QKE_pose_solve(scene, &ob);
    ASSERT_NE(ob.pose, nullptr);
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next) {
      SCOPED_TRACE(pchan->name);
      expect_m4_near(pchan->pose_mat, pchan->bone->arm_mat);
      expect_m4_identity(pchan->chan_mat);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(pchan->pose_tail[k], pchan->bone->arm_tail[k], 1e-5f);
      }
    }
  }
}

TEST_F(ArmatureFixture, HingeChildKeepsRestRotationAndFollowsPosition)
{
  build_chain();
  QKE_pose_rebuild_channels(&ob, arm);
  bPoseChannel *root = QKE_pose_channel_lookup(ob.pose, "Root");
  const float z[3] = {0, 0, 1};
  // Fresh channels read their rotation from quat. A quarter turn about Z takes +Y to -X, so the
  // root's tail lands at (-1, 0, 0) and \"Mid\" continues to (-2, 0, 0).
  QVI_axis_angle_to_quat(root->quat, z, float(M_PI / 2));
  QKE_pose_solve(scene, &ob);

  bPoseChannel *mid = QKE_pose_channel_lookup(ob.pose, "Mid");
  bPoseChannel *side = QKE_pose_channel_lookup(ob.pose, "Side");
  /* The root now points along -X: both children start at its tail. */
  EXPECT_NEAR(mid->pose_head[0], -1.0f, 1e-5f);
  EXPECT_NEAR(mid->pose_head[1], 0.0f, 1e-5f);
  EXPECT_NEAR(mid->pose_tail[0], -2.0f, 1e-5f) << "a normal child turns with its parent";
  EXPECT_NEAR(side->pose_head[0], -1.0f, 1e-5f);
  EXPECT_NEAR(side->pose_head[1], 0.0f, 1e-5f);
  // Compares the 3x3 part and leaves out the translation row, because the hinge child still
  // travels with its parent's tail.
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(side->pose_mat[i][j], side->bone->arm_mat[i][j], 1e-5f)
          << "the hinge child keeps its rest rotation";
    }
  }
}

TEST_F(ArmatureFixture, LocalMatrixScalesThenRotatesAndConnectedKeepsNoLocation)
{
  build_chain();
  QKE_pose_rebuild_channels(&ob, arm);
  bPoseChannel *root = QKE_pose_channel_lookup(ob.pose, "Root");
  bPoseChannel *mid = QKE_pose_channel_lookup(ob.pose, "Mid");
  const float z[3] = {0, 0, 1};
  // Mode -1 takes the rotation from rotAxis and rotAngle and ignores quat.
  root->rotmode = -1;
  QVI_v3_copy(root->rotAxis, z);
  root->rotAngle = float(M_PI / 2);
  root->size[0] = 2.0f;
  root->loc[0] = 5.0f;
  float m[4][4];
  QKE_pose_channel_local_matrix(root, m);
  // The point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), then moved to (5, 2, 0).
  // Rotating before scaling would leave y at 1.
  float p[3] = {1, 0, 0};
  QVI_m4_transform_point(m, p);
  EXPECT_NEAR(p[0], 5.0f, 1e-5f);
  EXPECT_NEAR(p[1], 2.0f, 1e-5f) << "X scaled by 2, then turned onto Y";

  // \"Mid\" is connected, so its head is tied to the root's tail and its own loc must not reach
  // the matrix.
  mid->loc[1] = 3.0f;
  QKE_pose_channel_local_matrix(mid, m);
  EXPECT_EQ(m[3][1], 0.0f);

  /* Applying a matrix and reading it back gives the same transform in every mode. */
  for (short mode : {short(0), short(1), short(4), short(-1)}) {
    // A copy on the stack, so the root itself stays as it is. The matrix m now comes from \"Mid\",
    // which means applying it has to replace the location 5 and the X scale 2 copied from the
    // root.
    bPoseChannel probe = *root;
    probe.rotmode = mode;
    QKE_pose_channel_apply_matrix(&probe, m);
    float back[4][4];
    QKE_pose_channel_local_matrix(&probe, back);
    SCOPED_TRACE(mode);
    expect_m4_near(back, m);
  }
}

TEST(RotationModes, ConvertKeepsTheRotation)
{
  const float axis0[3] = {0.2f, 0.9f, -0.3f};
  float q[4], eul[3] = {0, 0, 0}, axis[3], angle = 0.7f;
  QVI_v3_normalize_to(axis, axis0);
  float reference[3][3];
  QVI_axis_angle_to_m3(reference, axis, angle);

  // The last two arguments are the old and the new mode: -1 is axis and angle, 0 is quaternion,
  // and positive numbers are Euler orders. The values of the old mode are read and those of the
  // new mode written.
  QKE_rotation_mode_convert(q, eul, axis, &angle, -1, 0);
  float m[3][3];
  QVI_quat_to_m3(m, q);
  for (int i = 0; i < 9; i++) {
    EXPECT_NEAR(m[i / 3][i % 3], reference[i / 3][i % 3], 1e-5f);
  }
  QKE_rotation_mode_convert(q, eul, axis, &angle, 0, 3);
  QVI_euler_order_to_m3(m, eul, 3);
  for (int i = 0; i < 9; i++) {
    EXPECT_NEAR(m[i / 3][i % 3], reference[i / 3][i % 3], 1e-5f);
  }
  const float kept[3] = {eul[0], eul[1], eul[2]};
  // Between two Euler orders the three angles are left alone, so the same numbers can then mean a
  // different rotation.
  QKE_rotation_mode_convert(q, eul, axis, &angle, 3, 5);
  EXPECT_EQ(eul[0], kept[0]) << "Euler orders keep their values";

  // An identity quaternion turns about no axis, so the conversion has to supply one instead of
  // normalising a zero vector.
  float unit[4] = {1, 0, 0, 0}, ax[3], an = 1;
  QKE_rotation_mode_convert(unit, eul, ax, &an, 0, -1);
  EXPECT_EQ(ax[0], 0.0f);
  EXPECT_EQ(ax[1], 1.0f) << "an undefined axis becomes Y";
  EXPECT_EQ(ax[2], 0.0f);
}

TEST_F(ArmatureFixture, DuplicateCopiesTheTreeAndActiveBone)
{
  build_chain();
  arm->act_bone = QKE_armature_bone_lookup(arm, "Side");
  bArmature *copy = QKE_armature_duplicate(arm);
  ASSERT_NE(copy, nullptr);
  Bone *side = QKE_armature_bone_lookup(copy, "Side");
  ASSERT_NE(side, nullptr);
  EXPECT_NE(side, arm->act_bone);
  // The active bone and the parents must point into the copied tree. Pointers still leading to the
  // source would dangle once the source is freed.
  EXPECT_EQ(copy->act_bone, side);
  EXPECT_EQ(side->parent, QKE_armature_bone_lookup(copy, "Root"));
}

TEST_F(ArmatureFixture, ReadBoneCyclesAreBrokenBeforeAnyWalk)
{
  build_chain();
  Bone *root = QKE_armature_bone_lookup(arm, "Root");
  Bone *mid = QKE_armature_bone_lookup(arm, "Mid");
  Bone *side = QKE_armature_bone_lookup(arm, "Side");
  Bone *other = QKE_armature_bone_lookup(arm, "Other");
  /* As a damaged document could hold them: Mid's children lead back to Root, Other claims Mid
   * as its parent. */
  mid->childbase.first = mid->childbase.last = root;
  other->parent = mid;

  testing::internal::CaptureStderr();
  // The rebuild repairs the tree before walking it and names the bones concerned on stderr. The
  // wrong links are cut, no bone is lost, and all four get a channel.
  QKE_pose_rebuild_channels(&ob, arm);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"Root\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"Other\""), std::string::npos) << err;
  EXPECT_EQ(mid->childbase.first, nullptr);
  EXPECT_EQ(other->parent, nullptr);
  EXPECT_EQ(QVI_list_count(&ob.pose->chanbase), 4);
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Side")->bone, side);

  testing::internal::CaptureStderr();
  QKE_armature_rest_matrices(arm);
  QKE_pose_solve(scene, &ob);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a repaired tree reports nothing more";
  // The return value counts repairs, so 0 confirms that the tree is already consistent.
  EXPECT_EQ(QKE_armature_bones_repair(arm), 0);
}

TEST_F(ArmatureFixture, ReaderFindsBones)
{
  build_chain();
  // Goes through the hook table, which takes the armature by its id, and not through the direct
  // lookup.
  Bone *side = QVO_rigging_hooks.armature_bone_lookup(&arm->id, "Side");
  ASSERT_NE(side, nullptr);
  EXPECT_STREQ(side->name, "Side");
}

TEST_F(ArmatureFixture, LegacyStripNoiseActsOnlyWhereItsStripApplies)
{
  build_chain();
  QKE_pose_solve(scene, &ob);
  float still[3];
  // The head's position with no strips at all, which the cases below are measured against.
  QVI_v3_copy(still, QKE_pose_channel_lookup(ob.pose, "Other")->pose_head);

  struct StripSpec {
    float start, end;
    short flag;
    bool noisy; /* carries the noise on "Other" */
  };
  struct Case {
    const char *name;
    int frame;
    std::vector<StripSpec> strips;
    bool moves;
  };
  // At most one strip acts on a frame. Flag 0x8 holds a strip past its end until a later one takes
  // over, and 0x40 mutes a strip so that it cannot take over. At frame 12 a held strip 1 to 10
  // still moves the bone, but loses to a strip 11 to 20. Where one strip ends and the next begins,
  // at frame 10, the next one wins.
  const Case cases[] = {
      {"inside", 5, {{1, 10, 0, true}}, true},
      {"after the end", 12, {{1, 10, 0, true}}, false},
      {"held after the end", 12, {{1, 10, 0x8, true}}, true},
      {"held but a later strip covers the frame", 12, {{1, 10, 0x8, true}, {11, 20, 0, false}},
       false},
      {"held, a later held strip has started", 25, {{1, 10, 0x8, true}, {11, 20, 0x8, false}},
       false},
      {"a muted later strip does not take over", 12, {{1, 10, 0x8, true}, {11, 20, 0x40, false}},
       true},
      {"at its end a following strip starts", 10, {{1, 10, 0, true}, {10, 20, 0, false}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const StripSpec &spec : c.strips) {
      bActionStrip *strip = MEM_calloc_struct<bActionStrip>("test strip");
      strip->start = spec.start;
      strip->end = spec.end;
      strip->flag = spec.flag;
      bActionModifier *amod = MEM_calloc_struct<bActionModifier>("test strip modifier");
      amod->type = 1;
      amod->channels = 0x1;
      amod->noisesize = 1.0f;
      amod->turbul = 20.0f;
      // The other strips put their noise on \"Root\". \"Other\" is a separate root bone, so it
      // stays still while such a strip is in charge.
      QVI_str_copy_bounded(amod->channel, spec.noisy ? "Other" : "Root", sizeof(amod->channel));
      QVI_list_push_back(&strip->modifiers, amod);
      QVI_list_push_back(&ob.nlastrips, strip);
    }
    scene->r.cfra = c.frame;
    QKE_pose_solve(scene, &ob);
    const float *head = QKE_pose_channel_lookup(ob.pose, "Other")->pose_head;
    const bool moved = QVI_v3_dist(head, still) > 1e-6f;
    EXPECT_EQ(moved, c.moves);
    // The modifiers belong to their strips, so they are freed first; afterwards the strips are
    // gone and the next case starts with an empty list.
    for (bActionStrip *strip = static_cast<bActionStrip *>(ob.nlastrips.first); strip;
         strip = strip->next) {
      QVI_list_free_links(&strip->modifiers);
    }
    QVI_list_free_links(&ob.nlastrips);
  }
}

TEST_F(ArmatureFixture, ProxySyncTakesProtectedChannelsFromItsSource)
{
  build_chain();
  Object from{};
  // The first two characters of an id name are its type code, which is why the message below says
  // 'Rig'.
  QVI_str_copy_bounded(from.id.name, "OBRig", sizeof(from.id.name));
  from.type = OB_ARMATURE;
  from.data = arm;
  QKE_pose_rebuild_channels(&from, arm);
  QKE_pose_rebuild_channels(&ob, arm);
  Object shape{};
  QKE_pose_channel_lookup(from.pose, "Root")->loc[0] = 4.0f;
  QKE_pose_channel_lookup(from.pose, "Side")->custom = &shape;
  QKE_pose_channel_lookup(ob.pose, "Root")->loc[0] = 1.0f;
  // Both poses share one armature, so this moves the bone for both. With the mask 0x1 passed
  // below, \"Side\" is unprotected and the three other bones are protected.
  QKE_pose_channel_lookup(ob.pose, "Side")->bone->layer = 0x2;

  /* A protected channel the source lacks: nothing changes. */
  bPoseChannel *gone = QKE_pose_channel_lookup(from.pose, "Mid");
  QVI_list_unlink(&from.pose->chanbase, gone);
  // The name hash would still find the unlinked channel, so it is dropped along with it.
  QKE_pose_channels_hash_release(from.pose);
  testing::internal::CaptureStdout();
  QKE_pose_proxy_sync(&ob, &from, 0x1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "failed to sync proxy armature because 'Rig' is missing pose channel 'Mid'\n");
  // The check for absent channels runs before any copying, so a failed sync leaves the pose whole
  // and not half updated.
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Root")->loc[0], 1.0f);
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Side")->custom, nullptr);
  QVI_list_push_back(&from.pose->chanbase, gone);

  QKE_pose_proxy_sync(&ob, &from, 0x1);
  // Looked up again because the sync may have replaced the channel. Its bone and parent must
  // belong to this object's own pose and not to the source's.
  bPoseChannel *root = QKE_pose_channel_lookup(ob.pose, "Root");
  EXPECT_EQ(root->loc[0], 0.0f) << "the source was reset to rest before the copy";
  EXPECT_EQ(root->bone, QKE_armature_bone_lookup(arm, "Root"));
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Mid")->parent, root);
  EXPECT_EQ(QKE_pose_channel_lookup(ob.pose, "Side")->custom, &shape);
  EXPECT_EQ(QVI_list_count(&ob.pose->chanbase), 4);
  // The fixture destroys the pose of ob alone, so this second pose has to be freed here.
  QKE_pose_destroy(from.pose);
}

TEST_F(ArmatureFixture, ConstraintFlagsFollowTheConstraintTypes)
{
  /* Root -> Mid (connected) -> Tip (connected), so an IK chain on Tip climbs to Root. */
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
  Bone *root = add_bone(nullptr, "Root", o, y1);
  Bone *mid = add_bone(root, "Mid", o, y1, BONE_CONNECTED);
  add_bone(mid, "Tip", o, y1, BONE_CONNECTED);
  QKE_armature_rest_matrices(arm);
  QKE_pose_rebuild_channels(&ob, arm);
  bPoseChannel *tip = QKE_pose_channel_lookup(ob.pose, "Tip");
  bPoseChannel *pmid = QKE_pose_channel_lookup(ob.pose, "Mid");
  bPoseChannel *proot = QKE_pose_channel_lookup(ob.pose, "Root");

  Object curve{}, rig{};
  curve.type = OB_CURVE;
  rig.type = OB_ARMATURE;
  bKinematicConstraint ik_tip{}, ik_rig{};
  ik_tip.tar = &curve;
  ik_tip.flag = 0x1;
  // Starting at -1 makes it visible that the refresh writes the chain length itself.
  ik_tip.rootbone = -1;
  ik_rig.tar = &rig;
  ik_rig.rootbone = -1;
  bFollowPathConstraint follow{};
  follow.tar = &curve;
  bConstraint cons[4] = {};
  cons[0].type = CONSTRAINT_TYPE_KINEMATIC;
  cons[0].data = &ik_tip;
  cons[1].type = CONSTRAINT_TYPE_KINEMATIC;
  cons[1].data = &ik_rig;
  cons[2].type = CONSTRAINT_TYPE_FOLLOWPATH;
  cons[2].data = &follow;
  // This constraint has no data block, so its flag must come from the type alone.
  cons[3].type = CONSTRAINT_TYPE_SPLINEIK;
  QVI_list_push_back(&tip->constraints, &cons[0]);
  QVI_list_push_back(&pmid->constraints, &cons[1]);
  QVI_list_push_back(&proot->constraints, &cons[2]);
  QVI_list_push_back(&proot->constraints, &cons[3]);
  // A leftover bit. The exact comparison after the refresh shows that the flags are rebuilt from
  // nothing and not merely added to.
  tip->constflag = 0x40;

  QKE_pose_constraint_flags_refresh(ob.pose);
  EXPECT_EQ(tip->constflag, 0x1);
  EXPECT_EQ(ik_tip.rootbone, 3) << "the tip, then up through connected bones to the root";
  EXPECT_EQ(pmid->constflag, 0x1 | 0x8) << "an armature target without a bone name";
  EXPECT_EQ(ik_rig.rootbone, 1) << "from the parent: Root is not connected";
  EXPECT_EQ(proot->constflag, 0x2 | 0x20);
  EXPECT_TRUE(ob.pose->flag & 0x8);

  // With an armature as the path target the pose flag must go away again, so the refresh clears it
  // as well as setting it.
  follow.tar = &rig;
  QKE_pose_constraint_flags_refresh(ob.pose);
  EXPECT_FALSE(ob.pose->flag & 0x8);
  // The constraints live on the stack. Emptying the lists keeps TearDown's pose cleanup from
  // trying to free them.
  for (bPoseChannel *pchan : {tip, pmid, proot}) {
    pchan->constraints.first = pchan->constraints.last = nullptr;
  }
}

TEST_F(ArmatureFixture, KernelSlotsReadThePose)
{
  build_chain();
  QKE_pose_solve(scene, &ob);
  float mat[4][4], length = 0;
  ASSERT_NE(QKE_object_eval_hooks.pose_channel_matrix, nullptr);
  // The slot returns 1 and fills the matrix and length for a known channel, and returns 0 for an
  // unknown name.
  EXPECT_EQ(QKE_object_eval_hooks.pose_channel_matrix(ob.pose, "Mid", mat, &length), 1);
  EXPECT_FLOAT_EQ(length, 1.0f);
  expect_m4_near(mat, QKE_armature_bone_lookup(arm, "Mid")->arm_mat);
  EXPECT_EQ(QKE_object_eval_hooks.pose_channel_matrix(ob.pose, "Nope", mat, &length), 0);
}

TEST_F(ArmatureFixture, KernelSlotsVisitChannelEndsAndExternCustomShapes)
{
  build_chain();
  QKE_pose_solve(scene, &ob);
  std::vector<float> ys;
  ASSERT_NE(QKE_object_hooks.pose_foreach_channel_end, nullptr);
  QKE_object_hooks.pose_foreach_channel_end(
      ob.pose,
      [](void *user, const float co[3]) { static_cast<std::vector<float> *>(user)->push_back(co[1]); },
      &ys);
  EXPECT_EQ(ys.size(), 2 * size_t(QVI_list_count(&ob.pose->chanbase)));

  Object shape{}, kept{};
  shape.id.flag = kept.id.flag = ID_FLAG_INDIRECT;
  // \"Side\" is moved onto this protected layer below, so its shape keeps its state while the
  // root's shape becomes extern.
  arm->layer_protected = 0x2;
  QKE_pose_channel_lookup(ob.pose, "Root")->custom = &shape;
  bPoseChannel *side = QKE_pose_channel_lookup(ob.pose, "Side");
  side->custom = &kept;
  side->bone->layer = 0x2;
  ASSERT_NE(QKE_object_hooks.pose_unprotected_custom_shapes_make_extern, nullptr);
  QKE_object_hooks.pose_unprotected_custom_shapes_make_extern(&ob);
  EXPECT_TRUE(shape.id.flag & ID_FLAG_EXTERN);
  EXPECT_FALSE(kept.id.flag & ID_FLAG_EXTERN) << "protected layer";
}

TEST_F(ArmatureFixture, PoseSolvingAppliesChannelConstraints)
{
  build_chain();
  Object target{};
  QVI_m4_identity(target.obmat);
  target.obmat[3][0] = 3;
  target.obmat[3][1] = 4;
  target.obmat[3][2] = 5;
  QKE_pose_rebuild_channels(&ob, arm);
  // \"Other\" is free to move and should land on the target, while \"Mid\" is connected and must
  // stay at the root's tail, (0, 1, 0), in spite of the same constraint.
  for (const char *name : {"Other", "Mid"}) {
    bConstraint *con = QKE_constraint_add_to_pose_channel(
        &ob, QKE_pose_channel_lookup(ob.pose, name), nullptr, CONSTRAINT_TYPE_LOCLIKE);
    ASSERT_NE(con, nullptr);
    static_cast<bLocateLikeConstraint *>(con->data)->tar = &target;
  }
  QKE_pose_solve(scene, &ob);
  const bPoseChannel *other = QKE_pose_channel_lookup(ob.pose, "Other");
  EXPECT_NEAR(other->pose_mat[3][0], 3, 1e-5f);
  EXPECT_NEAR(other->pose_head[2], 5, 1e-5f);
  const bPoseChannel *mid = QKE_pose_channel_lookup(ob.pose, "Mid");
  EXPECT_NEAR(mid->pose_mat[3][1], 1, 1e-5f) << "a connected bone keeps its head";
  EXPECT_NEAR(mid->pose_mat[3][0], 0, 1e-5f);

  ob.obmat[3][0] = 10;
  QKE_pose_solve(scene, &ob);
  // The target's x of 3 in world space is 3 - 10 = -7 as seen from the moved armature. The channel
  // pointer from the first solve is still good, since solving again keeps the channels.
  EXPECT_NEAR(other->pose_mat[3][0], -7, 1e-4f) << "targets are in world space";
}
