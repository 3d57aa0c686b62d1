/*
 * Assembles whole scenes from objects, constraint sets and a solver, and tests composition, matrix
 * layout, time stepping and convergence. Objects are added after their base, constraint sets after
 * the objects they link, and initialize then fixes all sizes; update works only after that. Most
 * tests use a solver that reports no motion, so layout and sub-steps can be examined apart from
 * the numerics. The last test runs the real WDLSSolver on a two-link arm and compares it with the
 * geometric solution.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "Taskspace_Armature.h"
#include "Taskspace_Scene.h"

using namespace Taskspace;

namespace {

const KINE::Pose tipY = makePose(KINE::Rot3{}, KINE::Vec3{0, 1, 0});

/* Reports a coefficient of 1 and no motion, counting its calls. */
class StillSolver : public Solver {
public:
  // Keeps the row grouping the scene hands over, to be compared later with the scene's own copy.
  bool prepare(unsigned, unsigned, const std::vector<bool> &groups) override
  {
    prepared = groups;
    return true;
  }
  bool solve(const KINE::Matrix &, const KINE::Vector &, const KINE::Vector &,
             const KINE::Matrix &, KINE::Vector &qdot, double &nlcoef) override
  {
    qdot.setZero();
    nlcoef = 1.0;
    solves++;
    return true;
  }
  void setParameter(int, double) override {}
  std::vector<bool> prepared;
  int solves = 0;
};

/* Records the sub-steps it is advanced by. */
class RecordingArmature : public Armature {
public:
  // Records the stamp and then forwards it, so the armature still advances as usual.
  void advanceState(const StepStamp &stamp) override
  {
    steps.push_back(stamp);
    Armature::advanceState(stamp);
  }
  std::vector<StepStamp> steps;
};

class OddObject : public UncontrolledObject {
public:
  // A kind the scene does not accept; addObject is expected to refuse it although the base exists.
  OddObject() { kind = 2; }
  void updateJacobian() override {}
  void advanceState(const StepStamp &) override {}
  void storeInCache(const StepStamp &) override {}
  void attachCache(Cache *) override {}
  void computeCoordinateVelocities(const StepStamp &) override {}
};

/* A copy-pose set whose frame Jacobian no decomposition can take. */
class BrokenFrameSet : public CopyPose {
public:
  BrokenFrameSet() : CopyPose(0x07, 0, 2.0, 1e-6, 100) {}
  void updateJacobian() override
  {
    // The NaN is put back at each rebuild, so the decomposition meets it on whichever update runs.
    frameJacobian.setIdentity();
    frameJacobian(2, 3) = std::numeric_limits<double>::quiet_NaN();
  }
};

/* Effectors are registered before the scene finalises the armature. */
void buildPlanarArm(Armature &arm, const double q[2])
{
  arm.addSegment("upper", "root", KINE::Joint(KINE::RotateZ), &q[0], tipY);
  arm.addSegment("lower", "upper", KINE::Joint(KINE::RotateZ), &q[1], tipY);
  arm.registerEndEffector("lower");
  arm.registerEndEffector("upper");
}

}  // namespace

TEST(TaskspaceScene, Composition)
{
  Scene scene;
  MovingFrame f1, f2, stray;
  OddObject odd;
  EXPECT_FALSE(scene.update(1.0, 0.1)) << "nothing is sized before initialize";
  // A base has to be in the scene already, and f1 is added only further down.
  EXPECT_FALSE(scene.addObject("stray", &stray, &f1));
  EXPECT_FALSE(scene.addObject("odd", &odd, &World));
  ASSERT_TRUE(scene.addObject("f1", &f1, &World));
  ASSERT_TRUE(scene.addObject("f2", &f2, &World));
  EXPECT_FALSE(scene.addObject("f2", &stray, &World));
  // Two moving frames of six coordinates each. The refused objects have added nothing.
  EXPECT_EQ(scene.nu, 12u);

  Armature arm;
  const double q[2] = {0.0, 0.0};
  buildPlanarArm(arm, q);
  arm.addJointConstraint("upper", nullptr, nullptr, false, false);
  arm.addJointConstraint("lower", nullptr, nullptr, false, false);
  arm.registerEndEffector("lower");
  ASSERT_TRUE(scene.addObject("arm", &arm, &f2));
  const Scene::ObjectEntry &e = scene.objects.at("arm");
  // The entry points at the coordinates of the base, not at the arm's two joints: f1 holds 0 to 5
  // and f2 holds 6 to 11. The constraint count is the two joint constraints.
  EXPECT_EQ(e.coordinateStart, 6u);
  EXPECT_EQ(e.coordinateCount, 6u);
  EXPECT_EQ(e.constraintCount, 2u);

  EXPECT_FALSE(scene.initialize());  /* no constraint set */

  CopyPose b(0x07, 0, 2.0, 1e-6, 100);
  Distance a(2.0, 1e-6, 100);
  EXPECT_FALSE(scene.addConstraintSet("x", &b, "arm", "missing", "lower"));
  EXPECT_FALSE(scene.addConstraintSet("x", &b, "arm", "f1", "missing"));
  ASSERT_TRUE(scene.addConstraintSet("b", &b, "arm", "f1", "lower"));
  ASSERT_TRUE(scene.addConstraintSet("a", &a, "arm", "f1", "lower"));
  // Features are laid out in the order of adding, not by name: b came first and took the first
  // six.
  EXPECT_EQ(scene.constraintSets.at("a").featureStart, 6u);

  StillSolver solver, other;
  EXPECT_FALSE(scene.initialize());  /* no solver */
  Scene scene2;
  EXPECT_TRUE(scene2.setSolver(&solver));
  // A second solver is refused and the first one stays in place.
  EXPECT_FALSE(scene2.setSolver(&other));
  EXPECT_EQ(scene2.solver, &solver);
}

TEST(TaskspaceScene, RowGroupsAndFixedSizes)
{
  Scene scene;
  MovingFrame target;
  Armature arm;
  const double q[2] = {0.0, 0.0};
  buildPlanarArm(arm, q);
  arm.addJointConstraint("upper", nullptr, nullptr, false, false);
  arm.addJointConstraint("lower", nullptr, nullptr, false, false);
  ASSERT_TRUE(scene.addObject("arm", &arm, &World));
  ASSERT_TRUE(scene.addObject("target", &target, &World));
  CopyPose b(0x07, 0, 2.0, 1e-6, 100);
  Distance a(2.0, 1e-6, 100);
  ASSERT_TRUE(scene.addConstraintSet("b", &b, "arm", "target", "upper"));
  ASSERT_TRUE(scene.addConstraintSet("a", &a, "arm", "target", "lower"));
  StillSolver solver;
  scene.setSolver(&solver);
  ASSERT_TRUE(scene.initialize());
  EXPECT_FALSE(scene.initialize()) << "sized once";
  // Rows 0 and 1 are the two joint constraints, rows 2 to 4 the three position axes of b, and row
  // 5 the single distance row of a. Only the rows of b form a group of several and are marked.
  const std::vector<bool> expected = {false, false, true, true, true, false};
  EXPECT_EQ(scene.groupFlags, expected);
  EXPECT_EQ(solver.prepared, expected);
  // Joint constraint 1 acts on joint 1. Row 5 picks coordinate 2, the distance, from the features
  // of a, which start at 6.
  EXPECT_EQ(scene.Cq(1, 1), 1.0);
  EXPECT_EQ(scene.Cf(5, 6 + 2), 1.0);

  /* Sizes are fixed: later participants are refused. */
  MovingFrame late;
  CopyPose lateSet(0x01, 0, 2.0, 1e-6, 100);
  EXPECT_FALSE(scene.addObject("late", &late, &World));
  EXPECT_FALSE(scene.addConstraintSet("c", &lateSet, "arm", "target", "upper"));
  // The refused calls must leave the sizes alone: 2 + 3 + 1 rows, and six uncontrolled coordinates
  // from the target, since World has none.
  EXPECT_EQ(scene.nc, 6u);
  EXPECT_EQ(scene.nu, 6u);
  EXPECT_EQ(scene.objects.size(), 2u);
}

TEST(TaskspaceScene, UpdateStepsAndSubsteps)
{
  Scene scene;
  MovingFrame target(makePose(KINE::Rot3{}, KINE::Vec3{1, 1, 0}));
  RecordingArmature arm;
  const double q[2] = {0.1, 0.2};
  buildPlanarArm(arm, q);
  CopyPose set(0x03, 0, 2.0, 1e-6, 100);
  Cache cache;
  StillSolver solver;
  ASSERT_TRUE(scene.addObject("arm", &arm, &World));
  ASSERT_TRUE(scene.addObject("target", &target, &World));
  ASSERT_TRUE(scene.addConstraintSet("c", &set, "arm", "target", "lower"));
  scene.setCache(&cache);
  scene.setSolver(&solver);
  ASSERT_TRUE(scene.initialize());

  // A time of zero and a negative step are both refused. A step of zero is valid: it runs no
  // solve, but it fills the cache, with 1.0 seconds stored as 1000.
  EXPECT_FALSE(scene.update(0.0, 1.0));
  EXPECT_FALSE(scene.update(1.0, -0.1));
  EXPECT_TRUE(scene.update(1.0, 0.0));
  EXPECT_EQ(solver.solves, 0);
  EXPECT_NE(cache.getCurrentCacheItem(&arm, arm.cacheChannel, 1000), nullptr);

  ASSERT_TRUE(scene.update(2.0, 1.0));
  // With no count given the scene divides the step itself, here into 16 * 0.0625 = 1.0. As the
  // list was not cleared before, the count also shows that the zero step advanced nothing.
  ASSERT_EQ(arm.steps.size(), 16u);
  for (const StepStamp &s : arm.steps) {
    EXPECT_NEAR(s.timeStep, 0.0625, 1e-12);
  }
  EXPECT_TRUE(arm.steps[14].flags & substep);
  // Only the last step goes without the substep flag, which lets objects settle on their final
  // targets.
  EXPECT_FALSE(arm.steps[15].flags & substep);
  // The cache time is that of the update, 2.0 seconds, already on the first sub-step.
  EXPECT_EQ(arm.steps[0].cacheTime, 2000u);

  arm.steps.clear();
  ASSERT_TRUE(scene.update(3.0, 1.0, 3));
  ASSERT_EQ(arm.steps.size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(arm.steps[size_t(i)].timeStep, 1.0 / 3.0, 1e-12);
    EXPECT_EQ((arm.steps[size_t(i)].flags & substep) != 0, i < 2);
    // The low byte equals the requested number of sub-steps on each stamp; it is not a running
    // index.
    EXPECT_EQ(arm.steps[size_t(i)].flags & 0xffu, 3u);
  }
}

TEST(TaskspaceScene, FailedFrameDecompositionLeavesTheInverseZero)
{
  Scene scene;
  MovingFrame target(makePose(KINE::Rot3{}, KINE::Vec3{1, 1, 0}));
  Armature arm;
  const double q[2] = {0.1, 0.2};
  buildPlanarArm(arm, q);
  BrokenFrameSet set;
  StillSolver solver;
  scene.addObject("arm", &arm, &World);
  scene.addObject("target", &target, &World);
  ASSERT_TRUE(scene.addConstraintSet("c", &set, "arm", "target", "lower"));
  scene.setSolver(&solver);
  scene.initialize();
  // Filled after initialize with a value that is plainly not a result, so the zeros found later
  // must have been written by the update.
  scene.JfInv.fill(7.0);
  // A failed decomposition does not fail the update; the inverse is cleared and the step goes on.
  ASSERT_TRUE(scene.update(1.0, 0.1, 1));
  for (int c = 0; c < 6; c++) {
    for (int r = 0; r < 6; r++) {
      EXPECT_EQ(scene.JfInv(r, c), 0.0) << r << "," << c;
    }
  }
}

TEST(TaskspaceScene, PlanarArmReachesItsTarget)
{
  /* The elbow of two unit segments reaching 1.5 from the shoulder: law of cosines. */
  const double d = 1.5;
  // For d = 1.5 the inner angle is acos(-0.125), about 1.696, so the elbow bends by about 1.445
  // radians from straight.
  const double elbow = M_PI - std::acos((1.0 + 1.0 - d * d) / 2.0);
  for (bool useDistance : {false, true}) {
    Scene scene;
    MovingFrame base;
    MovingFrame target(makePose(KINE::Rot3{}, KINE::Vec3{d * std::cos(0.4), d * std::sin(0.4), 0}));
    Armature arm;
    const double q[2] = {0.3, 0.6};
    buildPlanarArm(arm, q);
    CopyPose copy(0x03, 0x03, 2.0, 1e-6, 100);
    Distance dist(2.0, 1e-6, 100);
    // The cast gives both branches a common type, because the two set classes are related only
    // through their base.
    ConstraintSet *set = useDistance ? static_cast<ConstraintSet *>(&dist) : &copy;
    WDLSSolver solver;
    ASSERT_TRUE(scene.addObject("base", &base, &World));
    ASSERT_TRUE(scene.addObject("arm", &arm, &base));
    ASSERT_TRUE(scene.addObject("target", &target, &World));
    ASSERT_TRUE(scene.addConstraintSet("goal", set, "arm", "target", "lower"));
    scene.setSolver(&solver);
    ASSERT_TRUE(scene.initialize());
    if (useDistance) {
      /* Held at 0.5 from the target. */
      dist.setControlValue(1, SET_TARGET, 0.5, 0.0);
    }
    double t = 1.0;
    // One plain update comes first, so that getMaxJointChange describes a real solve when the loop
    // tests it. The loop then repeats the same moment, with t unchanged, until the joints settle
    // or 200 rounds have passed.
    ASSERT_TRUE(scene.update(t, 1.0, 0, false, false, false));
    for (int i = 0; i < 200 && arm.getMaxJointChange() > 1e-9; i++) {
      ASSERT_TRUE(scene.update(t, 1.0, 0, true, false, false));
    }
    KINE::Pose tip;
    ASSERT_TRUE(arm.getRelativeFrame(tip, "lower"));
    // The tip is relative to the arm's base. It can be compared with the target's position
    // directly because the base frame is left at its default pose.
    const KINE::Vec3 gap = tip.p - target.internalPose.p;
    if (useDistance) {
      EXPECT_NEAR(KINE::norm(gap), 0.5, 1e-4);
    }
    else {
      // The arm can reach the point with the elbow bent either way, so only the size of the angle
      // is compared.
      EXPECT_NEAR(std::fabs(arm.jointValues(1)), elbow, 1e-3);
      EXPECT_LT(KINE::norm(gap), 1e-4);
    }
  }
}
