/* Armature deformation: envelopes, vertex-group weights, dual quaternions, multi-modifier mixing,
 * per-point matrices and B-bone segments. */

#include "QKE_armature.h"
#include "QKE_armature_deform.h"

#include "anim_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Checks how posed bones move mesh points: the envelope falloff on its own, then whole calls of
// the point deformer, then the handles, segments and resampling of bending bones. The fixture
// builds an armature object and a mesh object in memory. A test adds bones, calls build_pose,
// names vertex groups after bones, writes weights, and overwrites chan_mat to pose a bone. That
// order matters: build_pose resets chan_mat to identity, and group numbers follow the order of the
// add_group calls. Points are deformed in place, so tests refill them before another call.
constexpr float DEG = float(M_PI) / 180.0f;

TEST(ArmatureEnvelope, FactorInsideFalloffAndBeyond)
{
  const float head[3] = {0, 0, 0}, tail[3] = {0, 2, 0};
  struct Case {
    float point[3];
    float rad_head, rad_tail, falloff;
    float factor;
  };
  // The falloff is not linear: halfway through it the factor is 1 - 0.5 * 0.5 = 0.75. Past the
  // tail, the point at y 4.5 is 2.5 from the tail at y 2, which is 0.5 beyond the tail radius 2,
  // so again 0.75. In the last row the radius at mid-bone is (1 + 3) / 2 = 2, so a distance of 1.5
  // is still inside.
  const Case cases[] = {
      {{0.5f, 1, 0}, 1, 1, 1, 1.0f},   /* inside the radius along the axis */
      {{1.5f, 1, 0}, 1, 1, 1, 0.75f},  /* halfway through the falloff */
      {{2.0f, 1, 0}, 1, 1, 1, 0.0f},   /* at radius + falloff */
      {{1.5f, 1, 0}, 1, 1, 0, 0.0f},   /* no falloff outside the radius */
      {{0, -1.5f, 0}, 1, 3, 1, 0.75f}, /* before the head: the head's radius */
      {{0, 4.5f, 0}, 1, 2, 1, 0.75f},  /* past the tail: the tail's radius */
      {{1.5f, 1, 0}, 1, 3, 1, 1.0f},   /* the radius grows from head to tail */
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(bone_envelope_factor(c.point, head, tail, c.rad_head, c.rad_tail, c.falloff),
                c.factor, 1e-5f)
        << c.point[0] << "," << c.point[1] << " falloff " << c.falloff;
  }
  const float p[3] = {0.1f, 0, 0};
  // Head and tail coincide here, so there is no axis to project the point on. The distance 0.1 to
  // that single position lies inside the radius 0.5 and must give full influence, not a NaN from
  // dividing by a zero length.
  EXPECT_FLOAT_EQ(bone_envelope_factor(p, head, head, 0.5f, 0.5f, 1), 1.0f);
}

// Owns the mesh, its weights, the vertex groups and the pose. Both objects are plain members, set
// up by hand with just the fields the deformer tests need.
struct DeformFixture : AnimFixture {
  bArmature *arm = nullptr;
  Object armob{};
  Object target{};
  Mesh *me = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    arm = QKE_armature_create("Armature");
    ASSERT_NE(arm, nullptr);
    armob.type = OB_ARMATURE;
    armob.data = arm;
    // A value-initialised Object has an all-zero matrix, which has no inverse. Going between the
    // two object spaces needs an inverse, so both objects start at identity.
    QVI_m4_identity(armob.obmat);
    target.type = OB_MESH;
    QVI_m4_identity(target.obmat);
    me = MEM_calloc_struct<Mesh>("test mesh");
    target.data = me;
  }
  void TearDown() override
  {
    // The pose goes before the armature because its channels point at the armature's bones.
    QKE_pose_destroy(armob.pose);
    // dvert stays null until set_weights runs. The weights of a vertex are a block of their own,
    // so they are freed before the array that holds the pointers to them.
    if (me->dvert) {
      for (int i = 0; i < me->totvert; i++) {
        MEM_free_block(me->dvert[i].dw);
      }
      MEM_free_block(me->dvert);
    }
    MEM_free_block(me);
    QVI_list_free_links(&target.defbase);
    QKE_armature_release(arm);
    AnimFixture::TearDown();
  }

  // Adds a parentless bone; call it before build_pose, which makes the channels. Whatever is not
  // set here stays zero from the calloc, including the envelope radii and dist, so a test that
  // uses envelopes sets those on the returned bone.
  Bone *add_bone(const char *name, const float head[3], const float tail[3], int flag = 0)
  {
    Bone *bone = MEM_calloc_struct<Bone>("test bone");
    QVI_str_copy_bounded(bone->name, name, sizeof(bone->name));
    QVI_v3_copy(bone->head, head);
    QVI_v3_copy(bone->tail, tail);
    bone->flag = flag;
    bone->layer = 0x1;
    bone->segments = 1;
    bone->xwidth = bone->zwidth = 0.1f;
    bone->weight = 1.0f;
    // A B-bone handle's length is multiplied by its ease, so a zero left by the calloc would
    // collapse the handles.
    bone->ease1 = bone->ease2 = 1.0f;
    QVI_list_push_back(&arm->bonebase, bone);
    return bone;
  }
  // The position in defbase is the group's number in set_weights: the first group added is 0.
  // Bones find their group by name, so a group named after no bone can serve as a limit or a
  // mixing mask.
  void add_group(const char *name)
  {
    bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("test group");
    QVI_str_copy_bounded(dg->name, name, sizeof(dg->name));
    QVI_list_push_back(&target.defbase, dg);
  }
  /* One record per vertex, each a list of (group, weight). */
  void set_weights(const std::vector<std::vector<std::pair<int, float>>> &verts)
  {
    // Call this once per test, since a second call would replace dvert without freeing the first
    // arrays. Points beyond verts.size() have no record at all, which differs from a record with
    // an empty list.
    me->totvert = int(verts.size());
    me->dvert = MEM_calloc_array<MDeformVert>(verts.size(), "test dverts");
    for (size_t i = 0; i < verts.size(); i++) {
      MDeformVert &dv = me->dvert[i];
      dv.totweight = int(verts[i].size());
      // One element more than needed, so a vertex with no weights still gets a real block for
      // TearDown to free.
      dv.dw = MEM_calloc_array<MDeformWeight>(verts[i].size() + 1, "test weights");
      for (size_t j = 0; j < verts[i].size(); j++) {
        dv.dw[j].def_nr = verts[i][j].first;
        dv.dw[j].weight = verts[i][j].second;
      }
    }
  }
  /* Channels at rest (chan_mat identity, pose_mat the rest matrix). */
  void build_pose()
  {
    // Rest matrices come first: the loop below copies arm_mat, arm_head and arm_tail, which this
    // call computes from head and tail.
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&armob, arm);
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(armob.pose->chanbase.first); pchan;
         pchan = pchan->next) {
      QVI_m4_identity(pchan->chan_mat);
      QVI_m4_copy(pchan->pose_mat, pchan->bone->arm_mat);
      QVI_v3_copy(pchan->pose_head, pchan->bone->arm_head);
      QVI_v3_copy(pchan->pose_tail, pchan->bone->arm_tail);
    }
  }
  bPoseChannel *channel(const char *name) { return QKE_pose_channel_lookup(armob.pose, name); }
};

// Builds a rigid transform from an angle in radians. Row 3 of a matrix holds the translation, so
// loc is copied there once the rotation has been expanded to 4x4.
void rotation_about(float m[4][4], const float axis[3], float angle, const float loc[3])
{
  float r[3][3];
  QVI_axis_angle_to_m3(r, axis, angle);
  QVI_m4_from_m3(m, r);
  QVI_v3_copy(m[3], loc);
}

// The test bones run along Y, so this turns points around the bone itself. An angle of 0 gives a
// pure translation by loc.
void rotation_about_y(float m[4][4], float angle, const float loc[3])
{
  const float axis[3] = {0, 1, 0};
  rotation_about(m, axis, angle, loc);
}

TEST_F(DeformFixture, FullWeightMovesByTheChannelMatrixThroughBothObjectSpaces)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, loc[3] = {0.5f, 2, -1};
  add_bone("Bone", o, y1);
  add_bone("Other", o, y1);
  build_pose();
  add_group("Bone");
  add_group("Other");
  // The point belongs wholly to \"Bone\". \"Other\" keeps its identity matrix, so any share it
  // took would pull the result back towards the start.
  set_weights({{{0, 1.0f}}});
  rotation_about_y(channel("Bone")->chan_mat, 40 * DEG, loc);
  armob.obmat[3][0] = 3.0f;
  target.obmat[3][2] = -2.0f;

  float co[1][3] = {{1, 0.5f, 0.25f}};
  float mats[1][3][3];
  QVI_m3_identity(mats[0]);
  // post leads from armature space to target space, and pre back. With the armature at x 3 and the
  // target at z -2, post shifts by (3, 0, 2), so the point (1, 0.5, 0.25) is (-2, 0.5, -1.75) in
  // armature space, where the channel matrix applies.
  float post[4][4], pre[4][4], inv_target[4][4];
  QVI_m4_invert(inv_target, target.obmat);
  QVI_m4_mul(post, armob.obmat, inv_target);
  QVI_m4_invert(pre, post);
  float expected[3];
  QVI_v3_copy(expected, co[0]);
  QVI_m4_transform_point(pre, expected);
  QVI_m4_transform_point(channel("Bone")->chan_mat, expected);
  QVI_m4_transform_point(post, expected);

  // With a single rigid bone at full weight there is nothing to blend, so linear and dual
  // quaternion skinning must agree.
  for (int flag : {ARM_DEF_VGROUP, ARM_DEF_VGROUP | ARM_DEF_QUATERNION}) {
    float moved[1][3] = {{co[0][0], co[0][1], co[0][2]}};
    // Back to identity for each pass, because the previous pass left the bone's rotation in the
    // matrix.
    QVI_m3_identity(mats[0]);
    QKE_armature_deform_points(&armob, &target, nullptr, moved, mats, 1, flag, nullptr, nullptr);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(moved[0][k], expected[k], 1e-5f) << "flag " << flag << " axis " << k;
      for (int j = 0; j < 3; j++) {
        // Both object matrices are pure translations, so they leave no trace in the 3x3 part and
        // the bone's own rotation remains.
        EXPECT_NEAR(mats[0][k][j], channel("Bone")->chan_mat[k][j], 1e-5f) << "flag " << flag;
      }
    }
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(armob.pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // The dual quaternions are working data of one call. A pointer left on the channel would
    // outlive the matrix it was made from.
    EXPECT_EQ(pchan->dual_quat, nullptr);
  }
}

TEST_F(DeformFixture, ScaledAndRigidBonesInOneCallEachMoveTheirPoints)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, loc[3] = {1, -1, 0.5f};
  add_bone("Scaled", o, y1);
  add_bone("Rigid", o, y1);
  build_pose();
  add_group("Scaled");
  add_group("Rigid");
  /* The scaled bone's points carry the scale matrix through the blend; the rigid ones none. */
  set_weights({{{0, 1.0f}}, {{1, 1.0f}}, {{1, 0.5f}}});
  struct Case {
    float scale;
  };
  // Scale 1 makes both bones rigid, while 2 and 0.5 mix a scaling bone with a rigid one in the
  // same call. At scale 2 the first point goes from (0.2, 0.4, 0.6) to (1.4, -0.2, 1.7).
  for (const Case c : {Case{1.0f}, Case{2.0f}, Case{0.5f}}) {
    const float size[3] = {c.scale, c.scale, c.scale};
    QVI_m4_from_scale(channel("Scaled")->chan_mat, size);
    // The translation goes in after the scale matrix is built, since building it fills the whole
    // 4x4.
    QVI_v3_copy(channel("Scaled")->chan_mat[3], loc);
    rotation_about_y(channel("Rigid")->chan_mat, 30 * DEG, loc);
    for (int flag : {ARM_DEF_VGROUP, ARM_DEF_VGROUP | ARM_DEF_QUATERNION}) {
      float co[3][3] = {{0.2f, 0.4f, 0.6f}, {0.3f, 0.1f, -0.2f}, {-0.5f, 0.2f, 0.1f}};
      float expected[3][3];
      for (int v = 0; v < 3; v++) {
        QVI_v3_copy(expected[v], co[v]);
        QVI_m4_transform_point(channel(v == 0 ? "Scaled" : "Rigid")->chan_mat, expected[v]);
      }
      QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 3, flag, nullptr, nullptr);
      for (int v = 0; v < 3; v++) {
        for (int k = 0; k < 3; k++) {
          EXPECT_NEAR(co[v][k], expected[v][k], 1e-5f)
              << "scale " << c.scale << " flag " << flag << " point " << v;
        }
      }
    }
  }
}

TEST_F(DeformFixture, GroupLimitsAndEnvelopeFallback)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, shift[3] = {0, 0, 1};
  add_bone("Bone", o, y1);
  Bone *quiet = add_bone("Quiet", o, y1, BONE_NO_DEFORM);
  // The quiet bone's envelope would cover both points if it were used, so its staying out is due
  // to BONE_NO_DEFORM and not to distance.
  quiet->rad_head = quiet->rad_tail = 10.0f;
  Bone *bone = static_cast<Bone *>(arm->bonebase.first);
  bone->rad_head = bone->rad_tail = 10.0f;
  build_pose();
  add_group("Bone");
  add_group("Limit");
  add_group("Quiet");
  /* Vertex 0: no weight in "Limit"; vertex 1: only the non-deforming bone's group. */
  set_weights({{{0, 1.0f}}, {{2, 1.0f}, {1, 1.0f}}});
  const float none[3] = {0, 0, 0};
  rotation_about_y(channel("Bone")->chan_mat, 0.0f, shift);
  rotation_about_y(channel("Quiet")->chan_mat, 0.0f, none);
  // A shift along X, while \"Bone\" shifts along Z. Any influence of the quiet bone therefore
  // shows up in the x checks below.
  channel("Quiet")->chan_mat[3][0] = 5.0f;

  struct Case {
    const char *what;
    int flag;
    const char *group;
    float dz0, dz1;
  };
  const Case cases[] = {
      {"weight 0 in the limiting group stays, even with envelopes",
       ARM_DEF_VGROUP | ARM_DEF_ENVELOPE, "Limit", 0.0f, 1.0f},
      {"no deforming bone in the weights falls back to envelopes",
       ARM_DEF_VGROUP | ARM_DEF_ENVELOPE, nullptr, 1.0f, 1.0f},
      {"no deforming bone and no envelopes stays", ARM_DEF_VGROUP, nullptr, 1.0f, 0.0f},
      {"envelopes alone", ARM_DEF_ENVELOPE, nullptr, 1.0f, 1.0f},
  };
  for (const Case &c : cases) {
    float co[2][3] = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 2, c.flag, nullptr, c.group);
    EXPECT_NEAR(co[0][2], c.dz0, 1e-5f) << c.what;
    EXPECT_NEAR(co[1][2], c.dz1, 1e-5f) << c.what;
    EXPECT_NEAR(co[0][0], 0.5f, 1e-5f) << c.what;
    EXPECT_NEAR(co[1][0], 0.5f, 1e-5f) << c.what;
  }

  // The pointer lends a non-null value and does not lead to edit bones, so it is cleared again
  // before TearDown releases the armature.
  arm->edbo = &target.defbase; /* any non-null list: edit mode */
  float co[1][3] = {{0.5f, 0.5f, 0}};
  QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 1, ARM_DEF_ENVELOPE, nullptr,
                             nullptr);
  arm->edbo = nullptr;
  EXPECT_FLOAT_EQ(co[0][2], 0.0f) << "edit mode deforms nothing";
}

/* Asking for per-point matrices takes the full blend; without them points take the short one.
 * Both must move every point to the same bits: mixed weights, zero weights, a group index past
 * the list, a group without a bone, a non-deforming bone, rotations in opposite hemispheres,
 * points that fall back to envelopes, points past the weight layer, and objects sharing their
 * frame or in different frames. The records repeat over more points than the short loop reads
 * ahead. */
TEST_F(DeformFixture, PointsMoveAlikeWithAndWithoutDeformMatrices)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
  const float locs[3][3] = {{0.5f, 2, -1}, {-1, 0.25f, 0.5f}, {0, -0.5f, 2}};
  // B and C turn by -170 and 170 degrees about Y. Their quaternions have half angles of -85 and 85
  // degrees and a dot product of cos(170) = -0.98, so the blend has to flip a sign.
  const float angles[3] = {40 * DEG, -170 * DEG, 170 * DEG};
  /* A tilted axis fills every term of the rotation, the Y axis only some. */
  const float axes[3][3] = {{0.267261f, 0.534522f, 0.801784f}, {0, 1, 0}, {0, 1, 0}};
  const char *names[3] = {"A", "B", "C"};
  for (int b = 0; b < 3; b++) {
    Bone *bone = add_bone(names[b], o, y1);
    bone->rad_head = bone->rad_tail = 1.0f;
    bone->dist = 0.5f;
  }
  add_bone("Quiet", o, y1, BONE_NO_DEFORM);
  build_pose();
  for (const char *g : {"A", "B", "C", "Quiet", "Nobody"}) {
    add_group(g);
  }
  for (int b = 0; b < 3; b++) {
    rotation_about(channel(names[b])->chan_mat, axes[b], angles[b], locs[b]);
  }
  // Groups 0 to 2 are the deforming bones, 3 is \"Quiet\", 4 is \"Nobody\", and 9 and -1 name no
  // group. The fifth record thus has weights but no usable bone.
  const std::vector<std::vector<std::pair<int, float>>> records = {
      {{0, 0.25f}, {1, 0.5f}, {2, 0.25f}},
      {{1, 0.5f}, {2, 0.5f}},
      {{0, 0.0f}, {1, 1.0f}},
      {{0, 0.0f}},
      {{9, 1.0f}, {-1, 1.0f}, {3, 1.0f}, {4, 1.0f}},
      {{2, 0.3f}, {4, 1.0f}, {0, 0.7f}},
      {}};
  // Entry n goes with record n. The fifth and seventh points look far from the bones, but in the
  // two-frame case armature space subtracts (3, 0, 2): (3.2, 0.5, 2) becomes (0.2, 0.5, 0), within
  // the radius. Both have records without a usable bone, so this exercises the envelope fallback.
  const float rest[7][3] = {{1, 0.5f, 0.25f}, {0.2f, 0.4f, 0.6f}, {-0.5f, 0.2f, 0.1f},
                            {0.3f, 0.1f, -0.2f}, {3.2f, 0.5f, 2.0f}, {0, 1, 0}, {3.1f, 0.3f, 2.2f}};
  constexpr int WEIGHTED = 7 * 6, COUNT = WEIGHTED + 3; /* the last three have no record */
  std::vector<std::vector<std::pair<int, float>>> verts;
  std::vector<float> points;
  for (int v = 0; v < COUNT; v++) {
    if (v < WEIGHTED) {
      verts.push_back(records[size_t(v % 7)]);
    }
    for (int k = 0; k < 3; k++) {
      // Each round of seven shifts the points, so repeated records meet new positions. The second
      // round adds (0.125, 0.25, 0.375).
      points.push_back(rest[v % 7][k] + 0.125f * float(v / 7) * float(k + 1));
    }
  }
  set_weights(verts);

  struct Frames {
    const char *what;
    float arm_x, target_z;
  };
  for (const Frames &f : {Frames{"one frame", 0, 0}, Frames{"two frames", 3.0f, -2.0f}}) {
    armob.obmat[3][0] = f.arm_x;
    target.obmat[3][2] = f.target_z;
    for (int flag :
         {ARM_DEF_VGROUP, ARM_DEF_VGROUP | ARM_DEF_ENVELOPE, ARM_DEF_VGROUP | ARM_DEF_QUATERNION,
          ARM_DEF_VGROUP | ARM_DEF_QUATERNION | ARM_DEF_ENVELOPE}) {
      std::vector<float> plain = points, full = points;
      std::vector<float> mats(size_t(COUNT) * 9);
      for (int v = 0; v < COUNT; v++) {
        QVI_m3_identity(reinterpret_cast<float(*)[3][3]>(mats.data())[v]);
      }
      QKE_armature_deform_points(&armob, &target, nullptr,
                                 reinterpret_cast<float(*)[3]>(plain.data()), nullptr, COUNT, flag,
                                 nullptr, nullptr);
      QKE_armature_deform_points(
          &armob, &target, nullptr, reinterpret_cast<float(*)[3]>(full.data()),
          reinterpret_cast<float(*)[3][3]>(mats.data()), COUNT, flag, nullptr, nullptr);
      for (int i = 0; i < COUNT * 3; i++) {
        // Exact comparison on purpose: both paths must do the same float operations in the same
        // order, and a tolerance would hide a reordering.
        EXPECT_EQ(plain[size_t(i)], full[size_t(i)])
            << f.what << " flag " << flag << " point " << i / 3 << " axis " << i % 3;
      }
    }
  }
}

TEST_F(DeformFixture, DualQuaternionsAcrossOppositeHemispheresKeepTheDistance)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
  add_bone("A", o, y1);
  add_bone("B", o, y1);
  build_pose();
  add_group("A");
  add_group("B");
  set_weights({{{0, 0.5f}, {1, 0.5f}}});
  // The half angles are 85 and -85 degrees. Summed without a sign flip, the sine parts cancel and
  // the point would stay at x 1; with the flip the cosine parts cancel and leave a half turn to x
  // -1. A linear blend would also reach the far side, but at a distance of 0.985, which the first
  // check rejects.
  rotation_about_y(channel("A")->chan_mat, 170 * DEG, o);
  rotation_about_y(channel("B")->chan_mat, -170 * DEG, o);
  float co[1][3] = {{1, 0.5f, 0}};
  QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 1,
                             ARM_DEF_VGROUP | ARM_DEF_QUATERNION, nullptr, nullptr);
  EXPECT_NEAR(std::hypot(co[0][0], co[0][2]), 1.0f, 1e-4f);
  EXPECT_NEAR(co[0][0], -1.0f, 1e-4f) << "the blend is the half-turn between them";
  EXPECT_NEAR(co[0][1], 0.5f, 1e-5f);
}

TEST_F(DeformFixture, MultiModifierMixesByTheGroupWeight)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, up[3] = {0, 0, 4};
  add_bone("Bone", o, y1);
  build_pose();
  add_group("Bone");
  add_group("Mix");
  set_weights({{{0, 1.0f}, {1, 0.25f}}});
  rotation_about_y(channel("Bone")->chan_mat, 0.0f, up);
  struct Case {
    int invert;
    float expected_z;
  };
  /* Previous position z 1 deforms to 5; the incoming position is z 0. */
  for (const Case &c : {Case{0, 0.75f * 5.0f}, Case{ARM_DEF_INVERT_VGROUP, 0.25f * 5.0f}}) {
    float prev[1][3] = {{0, 0.5f, 1}};
    float co[1][3] = {{0, 0.5f, 0}};
    QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 1, ARM_DEF_VGROUP | c.invert,
                               prev, "Mix");
    EXPECT_NEAR(co[0][2], c.expected_z, 1e-5f) << "invert " << c.invert;
  }
}

TEST_F(DeformFixture, BBoneSegmentsAreClampedAndAStraightLoneBoneStaysStraight)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
  Bone *bone = add_bone("Bone", o, y1);
  bone->segments = 40;
  build_pose();
  Mat4 mats[BBONE_SEGMENTS_MAX];
  bbone_spline_matrices(channel("Bone"), 1, mats);
  // The limit is written back to the bone itself, so later code that reads segments agrees with
  // the number of matrices filled.
  EXPECT_EQ(bone->segments, 32);
  for (int k = 0; k < 32; k++) {
    EXPECT_NEAR(mats[k].mat[3][0], 0.0f, 1e-5f);
    EXPECT_NEAR(mats[k].mat[3][2], 0.0f, 1e-5f);
    EXPECT_NEAR(mats[k].mat[3][1], float(k) / 32.0f, 1e-4f) << "equal arc lengths";
    EXPECT_NEAR(mats[k].mat[1][1], 1.0f, 1e-5f) << "segment " << k << " points along the bone";
  }

  /* A bent pose: every point follows its own segment; at rest nothing moves. */
  bone->segments = 4;
  add_group("Bone");
  // The points at y 0.1 and 0.9 fall in the first and the last of the four segments, so both ends
  // of the segment lookup are used.
  set_weights({{{0, 1.0f}}, {{0, 1.0f}}});
  for (int flag : {ARM_DEF_VGROUP, ARM_DEF_VGROUP | ARM_DEF_QUATERNION,
                   ARM_DEF_VGROUP | ARM_DEF_B_BONE_REST}) {
    float co[2][3] = {{0.1f, 0.1f, 0}, {0.1f, 0.9f, 0.2f}};
    QKE_armature_deform_points(&armob, &target, nullptr, co, nullptr, 2, flag, nullptr, nullptr);
    EXPECT_NEAR(co[0][1], 0.1f, 1e-4f) << "flag " << flag;
    EXPECT_NEAR(co[1][1], 0.9f, 1e-4f) << "flag " << flag;
    EXPECT_NEAR(co[1][2], 0.2f, 1e-4f) << "flag " << flag;
    // Segment matrices are built for one call and must be gone from the channel afterwards.
    EXPECT_EQ(channel("Bone")->b_bone_mats, nullptr);
  }
}

TEST_F(DeformFixture, LoneBBoneHandlesAreItsOwnEase)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
  add_bone("Bone", o, y1)->segments = 4;
  build_pose();
  bPoseChannel *pchan = channel("Bone");
  struct Case {
    int rest;
    float pose_scale[3];
    float handle; /* 0.390464 x ease x length, the length scaled by a non-uniform pose's Y */
  };
  const Case cases[] = {
      {1, {1, 1, 1}, 0.390464f},
      {0, {1, 1, 1}, 0.390464f},
      {0, {2, 2, 2}, 0.390464f}, /* a uniform scale is not taken */
      {0, {1, 3, 1}, 3.0f * 0.390464f},
  };
  for (const Case &c : cases) {
    // Replaces pose_mat alone. The scale (1, 3, 1) stretches the bone to length 3, so the handle
    // becomes 3 * 0.390464 = 1.171392.
    QVI_m4_from_scale(pchan->pose_mat, c.pose_scale);
    BBoneHandles hd;
    bbone_handles(pchan, c.rest, &hd);
    // Without neighbours the handles lie on the bone's own axis, the second one pointing back from
    // the tail, and there is nothing to cause a roll.
    const float h1[3] = {0, c.handle, 0}, h2[3] = {0, -c.handle, 0};
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(hd.h1[k], h1[k], 1e-6f) << "rest " << c.rest << " scale y " << c.pose_scale[1];
      EXPECT_NEAR(hd.h2[k], h2[k], 1e-6f) << "rest " << c.rest << " scale y " << c.pose_scale[1];
    }
    EXPECT_EQ(hd.roll1, 0.0f);
    EXPECT_EQ(hd.roll2, 0.0f);
  }
}

TEST(BBoneEqualize, EqualArcLengthsOnAnUnevenSampling)
{
  float samples[33][4];
  /* Samples crowded at the start: x = (a / 32)^2. */
  for (int a = 0; a <= 32; a++) {
    const float t = float(a) / 32.0f;
    samples[a][0] = t * t;
    samples[a][1] = samples[a][2] = 0.0f;
    samples[a][3] = t;
  }
  float out[5][4];
  // Four segments need five points, both ends included. Taking each eighth sample would put the
  // middle point at (16 / 32)^2 = 0.25 instead of 0.5.
  bbone_equalize_points(samples, 4, out);
  for (int k = 0; k <= 4; k++) {
    EXPECT_NEAR(out[k][0], float(k) / 4.0f, 1e-5f) << k;
  }
  // x = 0.5 is reached at t = sqrt(0.5), about 0.707. The tolerance is wide because the fourth
  // component is interpolated between neighbouring samples.
  EXPECT_NEAR(out[2][3], 0.5f * std::sqrt(2.0f), 0.02f) << "roll is mixed with the position";
}

} // namespace
