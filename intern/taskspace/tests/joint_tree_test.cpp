/*
 * Checks the joint, tree and chain kinematics against closed-form poses, against each other and
 * against a numerical derivative. Joints are tested alone first, then as segments of a tree or
 * chain whose poses and Jacobians come from solver objects. Joint values lie in one flat array,
 * and each segment owns a run of it starting at firstValue, so numbering is tested along with
 * geometry. Solvers report failure through negative return codes, and the tests also fix what
 * happens to the output in that case.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "KINE_tree.h"

using namespace KINE;

namespace {

// Rotation and translation are compared separately; the label is printed on failure to tell which
// table row was at fault.
void expectSamePose(const Pose &a, const Pose &b, const char *what)
{
  EXPECT_TRUE(equalRotation(a.M, b.M, 1e-12)) << what;
  EXPECT_NEAR(norm(a.p - b.p), 0.0, 1e-12) << what;
}

// Components 0 to 2 are linear and 3 to 5 angular. Only as many components as the list holds are
// compared, so callers pass all six.
void expectMotion(const Motion &m, std::initializer_list<double> expect, const char *what)
{
  int i = 0;
  for (double e : expect) {
    EXPECT_NEAR(m[i], e, 1e-12) << what << " component " << i;
    i++;
  }
}

}  // namespace

TEST(KineJoint, PosesOfMultiValueJoints)
{
  const double a = 0.4, b = -0.7;
  // Expected poses are mostly built from simpler joints. Swing values (a, b) match a spherical
  // rotation vector (a, 0, b), and a spherical vector along z matches a plain z hinge. Scale does
  // not alter a spherical pose, but a translation uses scale and offset: 2.0 * 1.0 + 0.5 = 2.5.
  // The fixed joint gets an empty vector, whose data() may be null, so its pose has to be found
  // without reading a value.
  struct Case {
    const char *what;
    Joint joint;
    std::vector<double> values;
    Pose expect;
  } cases[] = {
      {"spherical zero", Joint(Spherical), {0, 0, 0}, IdentityPose},
      {"swing zero", Joint(Swing), {0, 0}, IdentityPose},
      {"swing (a, b)", Joint(Swing), {a, b}, Joint(Spherical).poseAt(std::vector<double>{a, 0, b}.data())},
      {"spherical about z", Joint(Spherical), {0, 0, M_PI / 2}, Joint(RotateZ).poseAt(std::vector<double>{M_PI / 2}.data())},
      {"spherical scale 2", Joint(Spherical, 2.0), {0.1, 0.2, 0.3}, Joint(Spherical).poseAt(std::vector<double>{0.1, 0.2, 0.3}.data())},
      {"fixed", Joint(Fixed), {}, IdentityPose},
      {"translate y", Joint(TranslateY, 2.0, 0.5), {1.0}, makePose(Rot3{}, Vec3{0, 2.5, 0})},
  };
  for (const Case &c : cases) {
    expectSamePose(c.joint.poseAt(c.values.data()), c.expect, c.what);
  }
  EXPECT_EQ(Joint(Fixed).dofCount(), 0);
  EXPECT_EQ(Joint(Swing).dofCount(), 2);
  EXPECT_EQ(Joint(Spherical).dofCount(), 3);
  EXPECT_EQ(Joint(TranslateZ).dofCount(), 1);
}

TEST(KineJoint, UnitMotions)
{
  // The scale multiplies the motion, so a spherical joint of scale 2 turns at 2 even though its
  // pose ignores the scale. Swing's second value turns about z, matching its place in the rotation
  // vector. An index past the last value of a multi-value joint gives zero motion, whereas a
  // one-value joint ignores the index altogether.
  struct Case {
    const char *what;
    Joint joint;
    int dof;
    std::initializer_list<double> expect;
  } cases[] = {
      {"spherical scale 2 dof 0", Joint(Spherical, 2.0), 0, {0, 0, 0, 2, 0, 0}},
      {"spherical dof 3", Joint(Spherical), 3, {0, 0, 0, 0, 0, 0}},
      {"swing dof 1", Joint(Swing), 1, {0, 0, 0, 0, 0, 1}},
      {"swing dof 2", Joint(Swing), 2, {0, 0, 0, 0, 0, 0}},
      {"translate x", Joint(TranslateX, 3.0), 0, {3, 0, 0, 0, 0, 0}},
      {"rotate y ignores dof", Joint(RotateY), 5, {0, 0, 0, 0, 1, 0}},
      {"fixed", Joint(Fixed), 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    expectMotion(c.joint.unitMotion(1.0, c.dof), c.expect, c.what);
  }
}

TEST(KineJoint, MotionOperations)
{
  const Motion m = makeMotion(Vec3{1, 2, 3}, Vec3{0.5, -1, 2});
  expectMotion(movedTo(m, Vec3{}), {1, 2, 3, 0.5, -1, 2}, "moved by zero");
  expectMotion(rotatedBy(m, Rot3{}), {1, 2, 3, 0.5, -1, 2}, "rotated by identity");
  // Undoing a rotation with the same matrix must return the original motion, which ties the two
  // functions together as inverses.
  const Motion back = rotatedBack(rotatedBy(m, fromRPY(0.3, 0.2, -0.4)), fromRPY(0.3, 0.2, -0.4));
  expectMotion(back, {1, 2, 3, 0.5, -1, 2}, "rotated back");
  Pose pose = makePose(rotationAboutZ(M_PI / 2), Vec3{1, 0, 0});
  // The last argument is a rate, so 2.0 means a step of half a second, and the motion is expressed
  // in the pose's own axes. A velocity of 2 along local x moves by 1, and after the quarter turn
  // local x points along world y: (1, 0, 0) becomes (1, 1, 0).
  integrateMotion(pose, makeMotion(Vec3{2, 0, 0}, Vec3{}), 2.0);
  EXPECT_NEAR(pose.p.x, 1.0, 1e-12);
  EXPECT_NEAR(pose.p.y, 1.0, 1e-12);
  Pose turning = IdentityPose;
  // The same rate applied to a rotation: 0.2 / 2.0 = 0.1 radians.
  integrateMotion(turning, makeMotion(Vec3{}, Vec3{0, 0, 0.2}), 2.0);
  expectSamePose(turning, makePose(rotationAboutZ(0.1), Vec3{}), "integrated turn");
}

TEST(KineTree, AppendingAndNumbering)
{
  Tree tree;
  EXPECT_EQ(tree.jointCount, 0u);
  EXPECT_EQ(tree.segmentCount, 0u);
  ASSERT_NE(tree.root(), nullptr);
  const Segment sphere(Joint(Spherical), makePose(Rot3{}, Vec3{0, 1, 0}));
  const Segment hinge(Joint(RotateX), makePose(Rot3{}, Vec3{0, 1, 0}));
  // An unknown parent is refused, as is a name already in use further down. Neither attempt may
  // consume joint values or count as a segment.
  EXPECT_FALSE(tree.appendSegment(hinge, "a", "missing"));
  ASSERT_TRUE(tree.appendSegment(sphere, "upper", "root"));
  ASSERT_TRUE(tree.appendSegment(hinge, "lower", "upper"));
  EXPECT_FALSE(tree.appendSegment(hinge, "lower", "root"));
  EXPECT_EQ(tree.find("upper")->firstValue, 0);
  EXPECT_EQ(tree.find("lower")->firstValue, 3);
  // jointCount counts values, not joints: three for the sphere plus one for the hinge. The root is
  // not counted as a segment.
  EXPECT_EQ(tree.jointCount, 4u);
  EXPECT_EQ(tree.segmentCount, 2u);
}

TEST(KineTree, CopyRenumbersDepthFirst)
{
  /* Built breadth-wise: b1 (under a) is added after c, so it numbers after c; a copy walks a's
   * children before c. */
  Tree tree;
  const Segment s(Joint(RotateZ), makePose(Rot3{}, Vec3{1, 0, 0}));
  ASSERT_TRUE(tree.appendSegment(s, "a", "root"));
  ASSERT_TRUE(tree.appendSegment(s, "c", "root"));
  ASSERT_TRUE(tree.appendSegment(s, "b1", "a"));
  // Numbers follow the order of appending here: a is 0, c is 1, b1 is 2. In the copy b1 and c
  // swap, so a value array laid out for the original does not fit a copy of such a tree.
  EXPECT_EQ(tree.find("c")->firstValue, 1);
  EXPECT_EQ(tree.find("b1")->firstValue, 2);
  const Tree copy(tree);
  EXPECT_EQ(copy.find("a")->firstValue, 0);
  EXPECT_EQ(copy.find("b1")->firstValue, 1);
  EXPECT_EQ(copy.find("c")->firstValue, 2);
  EXPECT_EQ(copy.jointCount, 3u);
  Tree ordered;
  // Each appended name gets the prefix. The source is already numbered depth first, so copying the
  // result once more leaves x_c at 2.
  ASSERT_TRUE(ordered.appendTree(copy, "x_", "root"));
  EXPECT_EQ(Tree(ordered).find("x_c")->firstValue, 2);
}

TEST(KineTree, PoseSolverCodes)
{
  Tree tree;
  const Segment s(Joint(RotateZ), makePose(Rot3{}, Vec3{1, 0, 0}));
  ASSERT_TRUE(tree.appendSegment(s, "a", "root"));
  ASSERT_TRUE(tree.appendSegment(s, "b", "a"));
  ASSERT_TRUE(tree.appendSegment(s, "side", "root"));
  TreeFkSolverPos_recursive fk(tree);
  JointValues q(3);
  q(0) = M_PI / 2;
  // A recognisable pose no solver call here would produce, used to show that a failing call leaves
  // its output alone.
  const Pose marker = makePose(rotationAboutX(1.0), Vec3{9, 9, 9});
  // Code -1 is a wrong number of joint values and -2 an unknown segment. Code -3 covers an unknown
  // base and also a base that is not an ancestor of the segment: a sibling branch such as side, or
  // a child such as b when asking for a. A segment may be its own base.
  struct Case {
    const char *segment, *base;
    unsigned values;
    int code;
  } cases[] = {
      {"b", "root", 3, 0},  {"root", "root", 3, 0}, {"b", "a", 3, 0},     {"b", "root", 2, -1},
      {"zz", "root", 3, -2}, {"b", "zz", 3, -3},    {"b", "side", 3, -3}, {"a", "b", 3, -3},
  };
  for (const Case &c : cases) {
    JointValues values(c.values);
    // The copy is made only when the sizes agree; the case with two values exists to trigger the
    // count check.
    if (c.values == 3) {
      values.copyValues(q);
    }
    Pose pose = marker;
    EXPECT_EQ(fk.computePose(values, pose, c.segment, c.base), c.code) << c.segment << " " << c.base;
    if (c.code != 0) {
      expectSamePose(pose, marker, "untouched");
    }
  }
  Pose pose;
  ASSERT_EQ(fk.computePose(q, pose, "b", "root"), 0);
  // The first hinge turns its unit link from x to y, ending at (0, 1, 0). The second hinge stays
  // at zero, so its link carries on the same way to (0, 2, 0).
  EXPECT_NEAR(pose.p.x, 0.0, 1e-12);
  EXPECT_NEAR(pose.p.y, 2.0, 1e-12);
  ASSERT_EQ(fk.computePose(q, pose, "root", "root"), 0);
  expectSamePose(pose, IdentityPose, "root in root");
}

TEST(KineTree, JacobianOfOneHinge)
{
  Tree tree;
  ASSERT_TRUE(tree.appendSegment(Segment(Joint(RotateZ), makePose(Rot3{}, Vec3{1, 0, 0})), "a", "root"));
  TreeJntToJacSolver solver(tree);
  JointValues q(1);
  MotionJacobian jac(1);
  ASSERT_EQ(solver.computeJacobian(q, jac, "a"), 0);
  // At angle zero the tip is at (1, 0, 0), so turning about z at unit speed moves it along y. The
  // column holds that linear velocity of the tip followed by the axis.
  expectMotion(jac(0u), {0, 1, 0, 0, 0, 1}, "hinge column");
  // The Jacobian needs one column per joint value of the tree; two columns for one value is
  // refused.
  MotionJacobian wrong(2);
  EXPECT_EQ(solver.computeJacobian(q, wrong, "a"), -1);
  EXPECT_EQ(solver.computeJacobian(q, jac, "nope"), -2);
}

TEST(KineTree, JacobianMatchesFiniteDifferences)
{
  /* A sphere, two hinges and a slider; tree and chain agree with a
   * numerical derivative of the tip pose. */
  Chain chain;
  // The six values split as 0 to 2 for the sphere, 3 for the x hinge, 4 for the z hinge and 5 for
  // the slider. The hinge scale of 2 makes column 3 also cover the scaling of velocities.
  chain.appendSegment(Segment(Joint(Spherical), makePose(rotationAboutY(0.3), Vec3{0, 1, 0})));
  chain.appendSegment(Segment(Joint(RotateX, 2.0, 0.1), makePose(Rot3{}, Vec3{0.2, 1, 0})));
  chain.appendSegment(Segment(Joint(RotateZ), makePose(rotationAboutX(0.4), Vec3{0.3, 0.6, 0})));
  chain.appendSegment(Segment(Joint(TranslateZ), makePose(Rot3{}, Vec3{0, 0.5, 0})));
  Tree tree;
  ASSERT_TRUE(tree.appendSegment(chain.segmentAt(0), "s0", "root"));
  ASSERT_TRUE(tree.appendSegment(chain.segmentAt(1), "s1", "s0"));
  ASSERT_TRUE(tree.appendSegment(chain.segmentAt(2), "s2", "s1"));
  ASSERT_TRUE(tree.appendSegment(chain.segmentAt(3), "s3", "s2"));
  JointValues q(6);
  const double init[6] = {0.2, -0.3, 0.4, 0.5, -0.1, 0.3};
  for (unsigned i = 0; i < 6; i++) {
    q(i) = init[i];
  }
  MotionJacobian treeJac(6), chainJac(6);
  ASSERT_EQ(TreeJntToJacSolver(tree).computeJacobian(q, treeJac, "s3"), 0);
  ASSERT_EQ(ChainJacobianSolver(chain).computeJacobian(q, chainJac), 0);
  ChainFkSolverPos_recursive fk(chain);
  Pose p0;
  // A segment count of -1 asks for the pose at the end of the whole chain.
  ASSERT_EQ(fk.computePose(q, p0, -1), 0);
  /* The sphere's columns are motions about its rotated axes, not derivatives of its rotation
   * vector, so only the one-value joints are compared numerically. */
  for (unsigned k = 0; k < 6; k++) {
    const double h = 1e-7;
    // A fresh copy for each column, so that exactly one value is disturbed at a time.
    JointValues dq(q);
    dq(k) += h;
    Pose p1;
    ASSERT_EQ(fk.computePose(dq, p1, -1), 0);
    // A one-sided difference, which is why this comparison allows 1e-5 while tree against chain
    // must agree to 1e-12. Only the linear rows are differentiated.
    const Vec3 dp = (p1.p - p0.p) / h;
    for (int i = 0; i < 6; i++) {
      EXPECT_NEAR(treeJac(i, k), chainJac(i, k), 1e-12) << k;
    }
    if (k >= 3) {
      EXPECT_NEAR(treeJac(0, k), dp.x, 1e-5) << k;
      EXPECT_NEAR(treeJac(1, k), dp.y, 1e-5) << k;
      EXPECT_NEAR(treeJac(2, k), dp.z, 1e-5) << k;
    }
  }
}

TEST(KineChain, PoseSolverCodes)
{
  Chain chain;
  chain.appendSegment(Segment(Joint(RotateZ), makePose(Rot3{}, Vec3{1, 0, 0})));
  ChainFkSolverPos_recursive fk(chain);
  JointValues q(1), wrong(2);
  Pose pose = makePose(Rot3{}, Vec3{5, 5, 5});
  EXPECT_EQ(fk.computePose(q, pose, 0), 0);
  expectSamePose(pose, IdentityPose, "zero segments");
  pose = makePose(Rot3{}, Vec3{5, 5, 5});
  // Unlike the tree solver, the chain solver resets the pose to identity even when it fails. The
  // pose is refilled with fives first so that the reset shows.
  EXPECT_EQ(fk.computePose(wrong, pose, -1), -1);
  expectSamePose(pose, IdentityPose, "wrong count");
  // The chain has one segment, so asking for two is refused.
  EXPECT_EQ(fk.computePose(q, pose, 2), -1);
}
