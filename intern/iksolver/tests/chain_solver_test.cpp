/*
 * Exercises the position and orientation tasks on their own, then the chain solver that combines
 * them, against poses that can be worked out by hand. Segments extend along y, so a straight chain
 * ends at (0, total length, 0). The task tests place the chain and fill a system directly, while
 * the solver tests call setup before solve or update_steps, because setup prepares the system and
 * normalises the weights. Poses are read back through update_global, which refreshes the global
 * transforms from the joint state.
 */
#include "IK_QChainSolver.h"
#include "IK_QDampedSystem.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

MT_Mat3 identity()
{
  MT_Mat3 m;
  m.set_identity();
  return m;
}

MT_Xform identity_xform()
{
  MT_Xform xf;
  xf.set_identity();
  return xf;
}

/* Owns the segments and tasks of one test. */
struct Rig {
  std::vector<IK_QSegment *> segments;
  std::vector<IK_QTask *> tasks;
  ~Rig()
  {
    // Tasks hold pointers to segments, so they go first. Segments then go in reverse order of
    // adding, which puts a child before its parent.
    for (IK_QTask *task : tasks) {
      delete task;
    }
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
      delete *it;
    }
  }
  // Returns the derived type, so that a caller such as Arm can use Angle or set_axis_limits
  // without a cast. Ownership passes to the rig here.
  template <typename T> T *add(T *seg, IK_QSegment *parent, const MT_Mat3 &basis, double length)
  {
    seg->set_parent(parent);
    seg->set_transform(MT_Vector3(0, 0, 0), identity(), basis, length);
    segments.push_back(seg);
    return seg;
  }
  template <typename T> T *task(T *t)
  {
    tasks.push_back(t);
    return t;
  }
};

/* A planar arm of two revolute-Z links of length 1, the elbow bent by 0.3. */
struct Arm : Rig {
  IK_QRevoluteSegment *root, *tip;
  Arm()
  {
    root = add(new IK_QRevoluteSegment(2), nullptr, identity(), 1.0);
    tip = add(new IK_QRevoluteSegment(2), root, IK_axis_rotation(2, 0.3), 1.0);
  }
};

}  // namespace

TEST(IKTasks, PositionRows)
{
  Rig rig;
  IK_QSegment *root = rig.add(new IK_QSphericalSegment(), nullptr, identity(), 1.0);
  IK_QSegment *tip = rig.add(new IK_QSphericalSegment(), root, identity(), 3.0);
  // The tasks read the global end and joint starts, so the chain has to be placed before any rows
  // are filled.
  root->update_global(identity_xform());

  struct Case {
    const char *what;
    MT_Vector3 goal;
    double weight;
    double target_length;
  };
  const Case cases[] = {
      {"goal at the end", MT_Vector3(0, 4, 0), 1.0, 0.0},
      {"near: the error as it is", MT_Vector3(0.5, 4, 0), 1.0, 0.5},
      {"far: clamped to half the mean extension", MT_Vector3(5, 4, 0), 1.0, 1.0},
      {"far, weighted", MT_Vector3(5, 4, 0), 0.5, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IK_QPositionTask task(true, tip, c.goal);
    EXPECT_EQ(task.ClampLength(), 1.0) << "extensions 1 and 3";
    task.SetWeight(c.weight);
    IK_QDampedSystem sys;
    // Two spherical segments with three degrees of freedom each, and the three rows of one
    // position task.
    sys.arm(6, 3);
    task.fill_rows(sys);
    // The recorded targets already include the clamp and the weight: an error of 5 is clamped to
    // 1, then weighted by 0.5 to 0.5. The error distance below stays at 5, since it uses neither.
    const MT_Vector3 t(sys.targets()[0], sys.targets()[1], sys.targets()[2]);
    EXPECT_NEAR(t.length(), c.target_length, 1e-12);
    EXPECT_NEAR(task.error_distance(), (c.goal - MT_Vector3(0, 4, 0)).length(), 1e-12);
  }

  /* A translation on the chain: its axes unchanged in the position rows, nothing in the
   * orientation rows. */
  IK_QTranslateSegment *move = rig.add(new IK_QTranslateSegment(0), tip, identity(), 0.0);
  root->update_global(identity_xform());
  // No solver numbers the joints here, so the columns are laid out by hand: 0 to 2 for the root, 3
  // to 5 for the tip and 6 for the translation.
  root->SetDoFId(0);
  tip->SetDoFId(3);
  move->SetDoFId(6);
  IK_QPositionTask position(true, move, MT_Vector3(1, 1, 1));
  IK_QOrientationTask orientation(true, move, identity());
  IK_QDampedSystem sys;
  sys.arm(7, 3);
  position.fill_rows(sys);
  EXPECT_EQ(sys.jacobian()[0][6], 1.0);
  EXPECT_EQ(sys.jacobian()[1][6], 0.0);
  // Both tasks write to the same rows, so this passes only if the orientation task overwrites the
  // 1 left in column 6 by the position task.
  orientation.fill_rows(sys);
  for (int r = 0; r < 3; r++) {
    EXPECT_EQ(sys.jacobian()[r][6], 0.0);
  }
}

TEST(IKTasks, OrientationError)
{
  Rig rig;
  IK_QSegment *seg = rig.add(new IK_QSphericalSegment(), nullptr, identity(), 1.0);
  seg->update_global(identity_xform());
  struct Case {
    const char *what;
    MT_Mat3 goal;
    MT_Vector3 e;
  };
  // The segment's own basis is the identity, so the goal is the whole remaining rotation. For the
  // quarter turn, R[1][0] - R[0][1] = 1 - (-1) = 2, and half of that is the 1 expected on z.
  const Case cases[] = {
      {"met", identity(), MT_Vector3(0, 0, 0)},
      {"quarter turn about z", IK_axis_rotation(2, M_PI / 2), MT_Vector3(0, 0, 1)},
      {"0.3 about x: sine times axis", IK_axis_rotation(0, 0.3), MT_Vector3(std::sin(0.3), 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IK_QOrientationTask task(true, seg, c.goal);
    IK_QDampedSystem sys;
    sys.arm(3, 3);
    task.fill_rows(sys);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(sys.targets()[i], c.e[i], 1e-15);
    }
    // Checked after fill_rows, which stores the length of the unweighted error.
    EXPECT_NEAR(task.error_distance(), c.e.length(), 1e-15);
  }
}

TEST(IKChainSolver, SetupRefuses)
{
  Arm arm;
  IK_QChainSolver solver;
  std::vector<IK_QTask *> none;
  EXPECT_FALSE(solver.setup(arm.root, none));
  std::vector<IK_QTask *> secondary_only = {
      arm.task(new IK_QPositionTask(false, arm.tip, MT_Vector3(1, 1, 0)))};
  EXPECT_FALSE(solver.setup(arm.root, secondary_only));

  /* Weights are normalised per group: squares sum to 1. */
  std::vector<IK_QTask *> tasks = {
      arm.task(new IK_QPositionTask(true, arm.tip, MT_Vector3(1, 1, 0))),
      arm.task(new IK_QOrientationTask(true, arm.tip, identity())), secondary_only[0]};
  // The primary weights 3 and 4 have length 5 and become 0.6 and 0.8. The secondary one is alone
  // in its group, so 0.25 becomes 1.
  tasks[0]->SetWeight(3.0);
  tasks[1]->SetWeight(4.0);
  tasks[2]->SetWeight(0.25);
  ASSERT_TRUE(solver.setup(arm.root, tasks));
  EXPECT_NEAR(tasks[0]->Weight(), 0.6, 1e-15);
  EXPECT_NEAR(tasks[1]->Weight(), 0.8, 1e-15);
  EXPECT_NEAR(tasks[2]->Weight(), 1.0, 1e-15);
}

TEST(IKChainSolver, ZeroIterationsChangeNothing)
{
  Arm arm;
  IK_QChainSolver solver;
  std::vector<IK_QTask *> tasks = {
      arm.task(new IK_QPositionTask(true, arm.tip, MT_Vector3(1, 1, 0)))};
  ASSERT_TRUE(solver.setup(arm.root, tasks));
  // With no iterations allowed the solve reports no success, and the angles and the link length
  // must come back as they were.
  EXPECT_FALSE(solver.solve(arm.root, tasks, 1e-3, 0));
  EXPECT_EQ(arm.root->Angle(), 0.0);
  EXPECT_DOUBLE_EQ(arm.tip->Angle(), 0.3);
  EXPECT_EQ(arm.tip->Translation().y(), 1.0);
}

TEST(IKChainSolver, OnlyTheSmallestClampIsFrozenPerPass)
{
  Arm arm;
  // Straightens the elbow so that both joints start at angle 0 and their upper limits are also the
  // largest steps they can take.
  arm.tip->set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 1.0);
  arm.root->set_axis_limits(2, -0.5, 0.2);
  arm.tip->set_axis_limits(2, -0.5, 0.05);
  IK_QChainSolver solver;
  std::vector<IK_QTask *> tasks = {
      arm.task(new IK_QPositionTask(true, arm.tip, MT_Vector3(1, 1, 0)))};
  ASSERT_TRUE(solver.setup(arm.root, tasks));
  /* Both joints asked for 0.3. */
  IK_QDampedSystem &sys = solver.Primary();
  // The test never arms the system, so it depends on setup having sized it for two joints and
  // three rows. The columns are orthogonal unit vectors, so each step is 0.8 * 0.375 = 0.3.
  sys.set_targets(0, 3, MT_Vector3(0.375, 0.375, 0));
  sys.set_column(0, 0, MT_Vector3(1, 0, 0));
  sys.set_column(0, 1, MT_Vector3(0, 1, 0));
  sys.invert();
  ASSERT_NEAR(sys.step_of(0), 0.3, 1e-12);
  ASSERT_NEAR(sys.step_of(1), 0.3, 1e-12);

  double norm = 0.0;
  // Both joints overshoot, by limits of 0.2 and 0.05, but only the smaller step is frozen.
  // Freezing changes the targets left for the others, so their steps must be computed again before
  // they are judged. A true result asks for that further invert.
  EXPECT_TRUE(solver.update_steps(norm));
  EXPECT_EQ(norm, 0.05);
  EXPECT_FALSE(arm.root->Locked(0));
  EXPECT_TRUE(arm.tip->Locked(0));
  EXPECT_EQ(sys.step_of(1), 0.0);
  /* The next pass freezes the root at its bound, the last one commits both. */
  sys.invert();
  EXPECT_TRUE(solver.update_steps(norm));
  EXPECT_NEAR(norm, 0.2, 1e-12);
  sys.invert();
  EXPECT_FALSE(solver.update_steps(norm));
  EXPECT_DOUBLE_EQ(arm.root->Angle(), 0.2);
  EXPECT_DOUBLE_EQ(arm.tip->Angle(), 0.05);
}

TEST(IKChainSolver, OutOfMemoryReportsAndRestoresLengths)
{
  Rig rig;
  IK_QSegment *root =
      rig.add(new IK_QSphericalSegment(), nullptr, IK_axis_rotation(0, 0.5), 2.0);
  IK_QSegment *tip = rig.add(new IK_QSphericalSegment(), root, IK_axis_rotation(2, 0.4), 3.0);
  /* A secondary task: its step allocates on every iteration. */
  std::vector<IK_QTask *> tasks = {
      rig.task(new IK_QPositionTask(true, tip, MT_Vector3(1, 2, 1))),
      rig.task(new IK_QOrientationTask(false, tip, identity()))};
  IK_QChainSolver solver;
  ASSERT_TRUE(solver.setup(root, tasks));
  // Switched on only after setup, so that the failure falls inside solve.
  IK_QMatrix::fail_allocation_after(0);
  testing::internal::CaptureStderr();
  const bool solved = solver.solve(root, tasks, 1e-3, 50);
  const std::string err = testing::internal::GetCapturedStderr();
  // This is a static setting, not one of this solver, so it is turned off again before other code
  // allocates.
  IK_QMatrix::fail_allocation_after(-1);
  EXPECT_FALSE(solved);
  EXPECT_EQ(err, "IK Exception\n");
  // The lengths, goal and clamp length must be back in the caller's units even after a failure.
  // Rescaling takes a float factor, so the round trip is not exact to double precision, hence
  // 1e-6.
  EXPECT_NEAR(root->MaxExtension(), 2.0, 1e-6);
  EXPECT_NEAR(tip->MaxExtension(), 3.0, 1e-6);
  EXPECT_NEAR(tip->Translation().y(), 3.0, 1e-6);
  const auto *position = static_cast<IK_QPositionTask *>(tasks[0]);
  EXPECT_NEAR(position->Goal().y(), 2.0, 1e-6);
  EXPECT_NEAR(position->ClampLength(), 5.0 / 4.0, 1e-6);
}

TEST(IKChainSolver, PlanarArmReachesLikeTheLawOfCosines)
{
  const double distances[] = {0.5, 0.8, 1.0, 1.3, 1.6, 1.9};
  const double directions[] = {0.0, 0.7, -1.2, 2.5};
  for (double d : distances) {
    for (double a : directions) {
      SCOPED_TRACE(testing::Message() << "distance " << d << " direction " << a);
      Arm arm;
      // The direction is measured from the y axis, along which an unbent arm points.
      const MT_Vector3 goal(-std::sin(a) * d, std::cos(a) * d, 0);
      std::vector<IK_QTask *> tasks = {arm.task(new IK_QPositionTask(true, arm.tip, goal))};
      IK_QChainSolver solver;
      ASSERT_TRUE(solver.setup(arm.root, tasks));
      EXPECT_TRUE(solver.solve(arm.root, tasks, 1e-3, 500));
      arm.root->update_global(identity_xform());
      EXPECT_LT((arm.tip->GlobalEnd() - goal).length(), 1e-3);
      // For unit links the inner angle at the elbow is acos((2 - d * d) / 2), and the joint angle
      // is what is left of a half turn. At d = 1 that is 180 - 60 = 120 degrees.
      const double elbow = M_PI - std::acos((2.0 - d * d) / 2.0);
      // The elbow may bend either way and may have gone round by full turns, so the sign is
      // dropped and the angle wrapped.
      EXPECT_NEAR(std::fabs(std::remainder(arm.tip->Angle(), 2 * M_PI)), elbow, 1e-3);
    }
  }
  /* Out of reach: straight, pointing at the goal. */
  for (double a : directions) {
    SCOPED_TRACE(a);
    Arm arm;
    const MT_Vector3 goal(-std::sin(a) * 2.5, std::cos(a) * 2.5, 0);
    std::vector<IK_QTask *> tasks = {arm.task(new IK_QPositionTask(true, arm.tip, goal))};
    IK_QChainSolver solver;
    ASSERT_TRUE(solver.setup(arm.root, tasks));
    // The result is not checked, since a goal at 2.5 lies beyond the reach of 2; only the final
    // pose matters.
    solver.solve(arm.root, tasks, 1e-3, 500);
    arm.root->update_global(identity_xform());
    EXPECT_NEAR(std::remainder(arm.tip->Angle(), 2 * M_PI), 0.0, 1e-2);
    const MT_Vector3 end = arm.tip->GlobalEnd();
    // The length is far less sensitive than the elbow: a bend of 0.01 shortens the arm by only
    // about 0.01 * 0.01 / 4 = 2.5e-5.
    EXPECT_NEAR(end.length(), 2.0, 1e-4);
    EXPECT_NEAR(end.dot(goal) / (end.length() * goal.length()), 1.0, 1e-4);
  }
}

TEST(IKChainSolver, LimitsHoldThroughTheSolve)
{
  Arm arm;
  // The goal lies about 0.71 away and would need a bend of about 2.42, so the elbow has to end on
  // its limit.
  arm.tip->set_axis_limits(2, -0.4, 0.4);
  std::vector<IK_QTask *> tasks = {
      arm.task(new IK_QPositionTask(true, arm.tip, MT_Vector3(-0.5, 0.5, 0)))};
  IK_QChainSolver solver;
  ASSERT_TRUE(solver.setup(arm.root, tasks));
  solver.solve(arm.root, tasks, 1e-3, 200);
  EXPECT_LE(arm.tip->Angle(), 0.4 + 1e-12);
  EXPECT_GE(arm.tip->Angle(), -0.4 - 1e-12);
  EXPECT_NEAR(arm.tip->Angle(), 0.4, 1e-9) << "pressed against its limit";
}

TEST(IKChainSolver, PositionAndOrientationGoalsAreMet)
{
  /* Goals taken from a pose the chain can reach. */
  Rig probe;
  // Reading the goals off a second chain with the same link lengths guarantees that one pose meets
  // both of them together.
  IK_QSegment *p_root =
      probe.add(new IK_QSphericalSegment(), nullptr, IK_axis_rotation(0, 0.6), 1.0);
  IK_QSegment *p_tip = probe.add(new IK_QSphericalSegment(), p_root, IK_axis_rotation(2, -0.9), 1.0);
  p_root->update_global(identity_xform());
  const MT_Vector3 goal_position = p_tip->GlobalEnd();
  const MT_Mat3 goal = p_tip->GlobalTransform().basis();

  Rig rig;
  IK_QSegment *root = rig.add(new IK_QSphericalSegment(), nullptr, identity(), 1.0);
  IK_QSegment *tip = rig.add(new IK_QSphericalSegment(), root, IK_axis_rotation(2, 0.2), 1.0);
  std::vector<IK_QTask *> tasks = {rig.task(new IK_QPositionTask(true, tip, goal_position)),
                                   rig.task(new IK_QOrientationTask(true, tip, goal))};
  IK_QChainSolver solver;
  ASSERT_TRUE(solver.setup(root, tasks));
  EXPECT_TRUE(solver.solve(root, tasks, 1e-3, 500));
  root->update_global(identity_xform());
  EXPECT_LT((tip->GlobalEnd() - goal_position).length(), 2e-3);
  // The product is the identity when the bases agree, so the length of its rotation vector is the
  // angle still missing.
  EXPECT_LT(IK_rotation_vector(goal.transposed() * tip->GlobalTransform().basis()).length(), 2e-3);
}
