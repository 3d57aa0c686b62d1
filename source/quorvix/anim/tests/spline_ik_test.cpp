/* Spline IK: binding a chain's joints to the curve and fitting the chain along it while the pose
 * is solved. */

#include "QKE_spline_ik.h"

#include "QKE_armature.h"
#include "QKE_constraint.h"

#include "armature_fixture.h"
#include "path_curve_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

/* A chain Root, Mid, Tip of lengths 1, 2, 1 along +Y from the origin, connected, with a spline-IK
 * constraint of chain length 3 on Tip; the curve is a straight polyline the test lays out. */
struct SplineIKFixture : ArmatureObjectFixture {
  // Owns the object that the constraint's tar points at; lay_curve() replaces it and then sets tar
  // again.
  std::unique_ptr<PathCurve> curve;
  // Borrowed from Tip's channel; the fixture does not free it itself.
  bConstraint *con = nullptr;

  // The order matters: bones first, then rest matrices, then the pose channels made from them, and
  // last the constraint, which needs Tip's channel to exist. The heads and tails at y = 0, 1, 3
  // and 4 give the lengths 1, 2 and 1.
  void SetUp() override
  {
    ArmatureObjectFixture::SetUp();
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, y3[3] = {0, 3, 0}, y4[3] = {0, 4, 0};
    Bone *root = add_bone(nullptr, "Root", o, y1);
    Bone *mid = add_bone(root, "Mid", y1, y3, BONE_CONNECTED);
    add_bone(mid, "Tip", y3, y4, BONE_CONNECTED);
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&ob, arm);
    con = QKE_constraint_add_to_pose_channel(&ob, channel("Tip"), nullptr,
                                             CONSTRAINT_TYPE_SPLINEIK);
    // Fatal, because data() dereferences con on the next line.
    ASSERT_NE(con, nullptr);
    data()->chainlen = 3;
    QKE_pose_constraint_flags_refresh(ob.pose);
  }
  // The pose goes before the curve, since its constraint still points at the curve's object.
  // Clearing ob.pose keeps the base teardown from seeing a freed pose.
  void TearDown() override
  {
    QKE_pose_destroy(ob.pose);
    ob.pose = nullptr;
    curve.reset();
    ArmatureObjectFixture::TearDown();
  }

  // The cast is unchecked, so con must remain the spline-IK constraint made in SetUp().
  bSplineIKConstraint *data() { return static_cast<bSplineIKConstraint *>(con->data); }

  /* A polyline curve through the points, of the given radius, targeted by the constraint. */
  void lay_curve(const std::vector<std::array<float, 3>> &points, float radius = 1.0f)
  {
    // Assigning frees the curve of an earlier call along with its object; tar is stale from here
    // until the end of this method sets it.
    curve = std::make_unique<PathCurve>(0, short(points.size()), 1, false);
    QVI_m4_identity(curve->ob.obmat);
    CurveBevelPoint *p = curve->bevel(points, false);
    for (size_t i = 0; i < points.size(); i++) {
      p[i].radius = radius;
    }
    // Built after the radii are written, so the path is derived from the final points.
    QKE_curve_path_build(&curve->ob);
    // A failed ASSERT leaves just this helper, not the calling test, and tar is then not updated.
    ASSERT_NE(curve->cu->path, nullptr);
    data()->tar = &curve->ob;
  }

  // Returns a copy, which stays valid when the constraint's points are freed or bound again. With
  // numpoints 0 it is empty.
  std::vector<float> binding()
  {
    const bSplineIKConstraint *d = data();
    return std::vector<float>(d->points, d->points + d->numpoints);
  }
};

// Reads three floats from a, so a row of a 4x4 matrix can be passed as well as a vector. Failures
// are not fatal, and the remaining components are still compared.
void expect_v3(const float *a, std::array<float, 3> b, const char *what)
{
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(a[k], b[k], 1e-4f) << what << " component " << k;
  }
}

// Builds the tree directly, without a pose solve, to check both the stored binding and the tree
// hung on the root channel.
TEST_F(SplineIKFixture, BindingFollowsBoneLengthsOrEvenDivisions)
{
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  struct Case {
    short flag;
    short numpoints; /* a stored binding */
    std::vector<float> expected;
  };
  // Bindings run from the tip's tail to the root's head as fractions of the chain. With lengths 1,
  // 2 and 1 out of 4, Tip takes 0.25 from 1.0 to 0.75, Mid takes 0.5 down to 0.25 and Root the
  // rest to 0. Even divisions ignore the lengths and step by a third.
  const Case cases[] = {
      {0, 0, {1.0f, 0.75f, 0.25f, 0.0f}},
      {SPLINEIK_EVEN_DIVISIONS, 0, {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
      /* bound, but too short for the chain: bound again instead of read past its end */
      {SPLINEIK_BOUND, 2, {1.0f, 0.75f, 0.25f, 0.0f}},
  };
  for (const Case &c : cases) {
    bSplineIKConstraint *d = data();
    // The block bound in the previous case has to go, so that this case starts with exactly the
    // stored points it asks for.
    if (d->points) {
      MEM_free_block(d->points);
    }
    d->points = c.numpoints ? MEM_calloc_array<float>(size_t(c.numpoints), "stored") : nullptr;
    d->numpoints = c.numpoints;
    // Overwriting the whole flag also drops the SPLINEIK_BOUND left by the previous case.
    d->flag = c.flag;
    splineik_tree_from_channel(scene, channel("Tip"));
    EXPECT_TRUE(d->flag & SPLINEIK_BOUND);
    // Fatal, because the loop below indexes the four expected values by the size of the binding.
    ASSERT_EQ(d->numpoints, 4) << "flag " << c.flag;
    const std::vector<float> got = binding();
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << "flag " << c.flag << " joint " << i;
    }

    bPoseChannel *root = channel("Root");
    EXPECT_TRUE(root->flag & POSE_IKSPLINE);
    // The tree is stored on the root's channel although the constraint sits on Tip, and its chain
    // array runs from tip to root.
    auto *tree = static_cast<SplineIKTree *>(root->iktree.first);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->chainlen, 3);
    EXPECT_EQ(tree->chain[0], channel("Tip"));
    EXPECT_EQ(tree->chain[2], root);
    // Running the tree also removes it from the root's list, so the next case does not find a
    // leftover as the first entry.
    splineik_tree_execute(scene, &ob, root, 1.0f);
    EXPECT_EQ(root->iktree.first, nullptr);
    // Cleared so that the POSE_IKSPLINE check in the next case proves the flag was set anew.
    root->flag = 0;
  }
}

// Each case spoils one property of an otherwise usable constraint, and the build must then leave
// neither a tree nor a binding behind.
TEST_F(SplineIKFixture, UnusableConstraintsBuildNoTree)
{
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  Object not_a_curve{};
  not_a_curve.type = OB_MESH;
  struct Case {
    const char *what;
    short flag;
    float influence;
    Object *target;
  };
  const Case cases[] = {
      {"disabled", CONSTRAINT_DISABLE, 1.0f, &curve->ob},
      {"muted", CONSTRAINT_OFF, 1.0f, &curve->ob},
      {"no influence", 0, 0.0f, &curve->ob},
      {"no target", 0, 1.0f, nullptr},
      {"not a curve", 0, 1.0f, &not_a_curve},
  };
  for (const Case &c : cases) {
    con->flag = c.flag;
    con->enforce = c.influence;
    data()->tar = c.target;
    splineik_tree_from_channel(scene, channel("Tip"));
    EXPECT_EQ(channel("Root")->iktree.first, nullptr) << c.what;
    // The cases share one constraint, so points bound by mistake in one of them would show in the
    // later ones too.
    EXPECT_EQ(data()->points, nullptr) << c.what;
  }
}

// The chain rests along Y and the curve runs along X. Both are 4 long, so the joints at fractions
// 0, 0.25, 0.75 and 1 land at x = 0, 1, 3 and 4 without stretching.
TEST_F(SplineIKFixture, PoseSolveLaysTheChainAlongTheCurve)
{
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  QKE_pose_solve(scene, &ob);
  expect_v3(channel("Root")->pose_head, {0, 0, 0}, "root head");
  expect_v3(channel("Root")->pose_tail, {1, 0, 0}, "root tail");
  expect_v3(channel("Mid")->pose_head, {1, 0, 0}, "mid head");
  expect_v3(channel("Mid")->pose_tail, {3, 0, 0}, "mid tail");
  expect_v3(channel("Tip")->pose_tail, {4, 0, 0}, "tip tail");
  for (const char *name : {"Root", "Mid", "Tip"}) {
    const bPoseChannel *pchan = channel(name);
    // Row 1 is the bone's Y axis, which runs along the bone and must now point down the curve; row
    // 3 is the translation and must agree with the head.
    expect_v3(pchan->pose_mat[1], {1, 0, 0}, name);
    expect_v3(pchan->pose_mat[3], {pchan->pose_head[0], 0, 0}, name);
    EXPECT_EQ(pchan->iktree.first, nullptr) << "the trees last one solve";
  }
  // Scaled axes would move the determinant away from 1, and a mirrored axis would make it
  // negative.
  EXPECT_NEAR(QVI_m4_determinant(channel("Mid")->pose_mat), 1.0f, 1e-4f) << "still a rotation";
}

/* An IK constraint on Mid (its chain up to the root) aiming at target, placed at (x, y, 0). */
bool add_ik_on_mid(SplineIKFixture &fixture, Object &target, float x, float y)
{
  QVI_m4_identity(target.obmat);
  target.obmat[3][0] = x;
  target.obmat[3][1] = y;
  bConstraint *ik = QKE_constraint_add_to_pose_channel(&fixture.ob, fixture.channel("Mid"),
                                                       nullptr, CONSTRAINT_TYPE_KINEMATIC);
  // ASSERT macros need a function returning void, so failure is handed back for the test to assert
  // on.
  if (!ik) {
    return false;
  }
  // The constraint keeps the target's address, so the target must outlive each solve that uses it.
  static_cast<bKinematicConstraint *>(ik->data)->tar = &target;
  QKE_pose_constraint_flags_refresh(fixture.ob.pose);
  return true;
}

// The target (0, 3, 0) is where Mid's tail already rests, so IK alone has no reason to leave the Y
// axis. A tip at (4, 0, 0) therefore shows that the spline result came last.
TEST_F(SplineIKFixture, ARootOfBothKindsOfTreeRunsBoth)
{
  constexpr int POSE_IKTREE = 0x2000; /* the channel roots an IK tree */
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  /* An IK chain from Mid up to the spline chain's root, pulling towards a target off the
   * curve: the spline run after it still lays the chain along the curve. */
  Object target{};
  ASSERT_TRUE(add_ik_on_mid(*this, target, 0.0f, 3.0f));
  QKE_pose_solve(scene, &ob);
  EXPECT_TRUE(channel("Root")->flag & POSE_IKTREE) << "the root's IK tree was built";
  EXPECT_EQ(channel("Root")->iktree.first, nullptr) << "the spline trees ran and were freed";
  expect_v3(channel("Tip")->pose_tail, {4, 0, 0}, "tip tail");
  // The target is a local, while the pose lives on until TearDown(); the constraint goes first so
  // it does not outlast the object it points at.
  QKE_constraint_list_free(&channel("Mid")->constraints);
}

// Here the target lies about 1.41 from the root, within reach of the lengths 1 and 2, so the IK
// chain has to bend. The test asks for finite tails and an emptied tree list, not for exact
// positions.
TEST_F(SplineIKFixture, AnIKChainUnderTheSameRootLeavesTheSplineTreesAlone)
{
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  Object target{};
  ASSERT_TRUE(add_ik_on_mid(*this, target, 1.0f, 1.0f));
  QKE_pose_solve(scene, &ob);
  EXPECT_EQ(channel("Root")->iktree.first, nullptr);
  for (const char *name : {"Root", "Mid", "Tip"}) {
    for (int k = 0; k < 3; k++) {
      EXPECT_TRUE(std::isfinite(channel(name)->pose_tail[k])) << name;
    }
  }
  QKE_constraint_list_free(&channel("Mid")->constraints);
}

// The chain is 4 long and the curve 8, so the bound fractions are halved while solving: Root's
// tail goes from 0.25 to 0.125, which is x = 1, and the tip from 1.0 to 0.5, which is x = 4.
TEST_F(SplineIKFixture, NoStretchKeepsTheChainLengthOnALongerCurve)
{
  lay_curve({{{0, 0, 0}}, {{8, 0, 0}}});
  data()->flag = SPLINEIK_NO_STRETCH;
  QKE_pose_solve(scene, &ob);
  EXPECT_NEAR(data()->points[0], 1.0f, 1e-6f) << "the stored binding is not scaled";
  expect_v3(channel("Root")->pose_tail, {1, 0, 0}, "root tail");
  expect_v3(channel("Tip")->pose_tail, {4, 0, 0}, "the tip at the middle of the curve");
  EXPECT_NEAR(QVI_v3_length(channel("Mid")->pose_mat[1]), 1.0f, 1e-5f);

  /* Without it the chain stretches over the whole curve. */
  data()->flag = 0;
  // Zeroing the flag also dropped SPLINEIK_BOUND, so this solve binds the chain again before
  // stretching it.
  QKE_pose_solve(scene, &ob);
  expect_v3(channel("Tip")->pose_tail, {8, 0, 0}, "stretched tip");
  // Mid now spans the fractions 0.25 to 0.75 of 8, from x = 2 to x = 6. That is 4 units for a bone
  // of length 2, hence a Y axis of length 2.
  EXPECT_NEAR(QVI_v3_length(channel("Mid")->pose_mat[1]), 2.0f, 1e-5f);
}

// The stored fractions are all 1 or more, so no bone gets a place on the curve, and the result has
// to equal the pose without spline IK.
TEST_F(SplineIKFixture, JointsAtOrBeyondTheCurveEndKeepTheSolvedPose)
{
  lay_curve({{{0, 0, 0}}, {{4, 0, 0}}});
  bSplineIKConstraint *d = data();
  d->points = MEM_calloc_array<float>(4, "stored");
  d->numpoints = 4;
  d->flag = SPLINEIK_BOUND;
  // Tip first, as in a computed binding: Tip lies between 1.5 and 1.25, Mid between 1.25 and 1.1,
  // and Root between 1.1 and 1.0.
  const float stored[4] = {1.5f, 1.25f, 1.1f, 1.0f};
  std::copy(stored, stored + 4, d->points);
  QKE_pose_solve(scene, &ob);
  for (const char *name : {"Root", "Mid", "Tip"}) {
    const bPoseChannel *pchan = channel(name);
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        // No animation moves the channels, so the solved pose is the rest pose in arm_mat.
        EXPECT_NEAR(pchan->pose_mat[i][j], pchan->bone->arm_mat[i][j], 1e-5f) << name;
      }
    }
  }
}

// The curve is raised to z = 2 above a root resting at the origin. Normally the head jumps to the
// curve's start, with the chain offset it stays at 0, and at influence 0.5 it goes half way, to z
// = 1.
TEST_F(SplineIKFixture, RootHeadFollowsOffsetAndInfluence)
{
  lay_curve({{{0, 0, 2}}, {{4, 0, 2}}});
  struct Case {
    short flag;
    float influence;
    std::array<float, 3> root_head;
  };
  const Case cases[] = {
      {0, 1.0f, {0, 0, 2}},
      {SPLINEIK_CHAIN_OFFSET, 1.0f, {0, 0, 0}},
      {0, 0.5f, {0, 0, 1}}, /* a root without parent moves by the influence */
  };
  for (const Case &c : cases) {
    // Keeping SPLINEIK_BOUND lets later cases reuse the binding from the first solve; the other
    // bits come from the case alone.
    data()->flag = c.flag | (data()->flag & SPLINEIK_BOUND);
    con->enforce = c.influence;
    QKE_pose_solve(scene, &ob);
    expect_v3(channel("Root")->pose_head, c.root_head, "root head");
    expect_v3(channel("Root")->pose_mat[3], c.root_head, "root translation");
  }
}

// Volumetric mode divides the sides by the stretch, so 2 gives 0.5. The curve radius is multiplied
// in afterwards, making 1.5 for radius 3, unless SPLINEIK_NO_CURVERADIUS leaves it out.
TEST_F(SplineIKFixture, SideScaleFromModeAndCurveRadius)
{
  struct Case {
    short mode;
    short flag;
    float radius;
    float side; /* length of Mid's X and Z axes; the curve stretches the chain twice */
  };
  const Case cases[] = {
      {SPLINEIK_XZS_NONE, 0, 1.0f, 1.0f},
      {SPLINEIK_XZS_VOLUMETRIC, 0, 1.0f, 0.5f},
      {SPLINEIK_XZS_ORIGINAL, 0, 1.0f, 1.0f},
      {SPLINEIK_XZS_NONE, 0, 3.0f, 3.0f},
      {SPLINEIK_XZS_VOLUMETRIC, 0, 3.0f, 1.5f},
      {SPLINEIK_XZS_NONE, SPLINEIK_NO_CURVERADIUS, 3.0f, 1.0f},
  };
  for (const Case &c : cases) {
    lay_curve({{{0, 0, 0}}, {{8, 0, 0}}}, c.radius);
    data()->xzScaleMode = c.mode;
    data()->flag = c.flag | (data()->flag & SPLINEIK_BOUND);
    QKE_pose_solve(scene, &ob);
    const bPoseChannel *mid = channel("Mid");
    // The length along the bone is 2 in all cases: neither the side mode nor the radius may change
    // it.
    EXPECT_NEAR(QVI_v3_length(mid->pose_mat[1]), 2.0f, 1e-4f);
    EXPECT_NEAR(QVI_v3_length(mid->pose_mat[0]), c.side, 1e-4f)
        << "mode " << c.mode << " radius " << c.radius;
    EXPECT_NEAR(QVI_v3_length(mid->pose_mat[2]), c.side, 1e-4f)
        << "mode " << c.mode << " radius " << c.radius;
  }
}

} // namespace
