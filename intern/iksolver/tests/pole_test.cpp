/*
 * Checks how a pole target turns a two-link chain about the line from its root to its goal. A test
 * builds a PoleRig, sets the pole on its solver and calls run, which sets the solver up and solves
 * with zero iterations. The root's basis and the pole angle are read afterwards, so the expected
 * turns come from the pole step alone.
 */
#include "IK_QChainSolver.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

MT_Mat3 identity()
{
  MT_Mat3 m;
  m.set_identity();
  return m;
}

/* A straight chain of two spherical links of length 1 along Y from the origin, one goal. */
struct PoleRig {
  IK_QSphericalSegment root, tip;
  std::vector<IK_QTask *> tasks;
  IK_QChainSolver solver;
  PoleRig(int position_goals = 1)
  {
    root.set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 1.0);
    tip.set_parent(&root);
    tip.set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 1.0);
    for (int i = 0; i < position_goals; i++) {
      // Goal 0 lies at (0, 2, 0), where the straight chain already ends, so it asks for no
      // movement; goal 1 would lie at (0.3, 2, 0). The rig owns these tasks.
      tasks.push_back(new IK_QPositionTask(true, &tip, MT_Vector3(0.3 * i, 2, 0)));
    }
  }
  ~PoleRig()
  {
    for (IK_QTask *task : tasks) {
      delete task;
    }
    // Unlinks the segments while both still exist; the members are destroyed after this body, tip
    // before root.
    tip.set_parent(nullptr);
  }
  /* Applies the pole only: no iterations. */
  void run()
  {
    ASSERT_TRUE(solver.setup(&root, tasks));
    solver.solve(&root, tasks, 1e-3, 0);
  }
};

void expect_mat_near(const MT_Mat3 &a, const MT_Mat3 &b, double tol)
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(a[r][c], b[r][c], tol) << r << "," << c;
    }
  }
}

}  // namespace

TEST(IKPole, TwoPositionGoalsIgnoreIt)
{
  PoleRig rig(2);
  // With a single goal this target would demand half a turn of the root, so an unchanged basis
  // shows that the pole was dropped.
  rig.solver.SetPoleGoal(&rig.tip, MT_Vector3(0, 2, 0), MT_Vector3(-1, 1, 0), 0.3f, false);
  rig.run();
  EXPECT_FALSE(rig.solver.PoleConstraint());
  EXPECT_EQ(rig.solver.PoleAngle(), 0.3f);
  expect_mat_near(rig.root.Basis(), identity(), 0.0);
}

TEST(IKPole, BendingPlaneFacesTheTarget)
{
  struct Case {
    const char *what;
    MT_Vector3 target;
    MT_Mat3 root_turn;
  };
  // The pole angle is 0, so the reference direction X itself must face the target. Turning X by
  // -90 degrees about Y gives +Z, the side of (0, 1, 1).
  const Case cases[] = {
      {"target on the reference side", MT_Vector3(1, 1, 0), identity()},
      {"opposite side: half a turn about the chain", MT_Vector3(-1, 1, 0),
       IK_axis_rotation(1, M_PI)},
      {"behind: a quarter turn", MT_Vector3(0, 1, 1), IK_axis_rotation(1, -M_PI / 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoleRig rig;
    rig.solver.SetPoleGoal(&rig.tip, MT_Vector3(0, 2, 0), c.target, 0.0f, false);
    rig.run();
    EXPECT_TRUE(rig.solver.PoleConstraint());
    expect_mat_near(rig.root.Basis(), c.root_turn, 1e-7);
  }
}

TEST(IKPole, ComputedAngleKeepsThePose)
{
  struct Case {
    const char *what;
    MT_Vector3 target;
    double angle; /* the reference turns from X towards Z for a positive angle */
  };
  const Case cases[] = {
      {"in the plane, reference side", MT_Vector3(1, 1, 0), 0.0},
      {"towards +Z", MT_Vector3(1, 1, 1), M_PI / 4},
      {"towards -Z: the sign follows the target", MT_Vector3(1, 1, -1), -M_PI / 4},
      {"behind", MT_Vector3(0, 1, -1), -M_PI / 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoleRig rig;
    rig.solver.SetPoleGoal(&rig.tip, MT_Vector3(0, 2, 0), c.target, 0.9f, true);
    rig.run();
    EXPECT_FALSE(rig.solver.FindsPoleAngle()) << "found once";
    // Only the part of the target across the chain counts: (1, 1, 1) leaves x = 1 and z = 1, hence
    // 45 degrees.
    EXPECT_NEAR(rig.solver.PoleAngle(), c.angle, 1e-6);
    expect_mat_near(rig.root.Basis(), identity(), 1e-6);
  }

  /* Opposite side: half a turn either way. */
  PoleRig rig;
  rig.solver.SetPoleGoal(&rig.tip, MT_Vector3(0, 2, 0), MT_Vector3(-1, 1, 0), 0.0f, true);
  rig.run();
  EXPECT_NEAR(std::fabs(rig.solver.PoleAngle()), M_PI, 1e-6);
  expect_mat_near(rig.root.Basis(), identity(), 1e-6);
}

// Each case leaves one direction without length: (0, 3, 0) has no part across the Y chain, a
// target on the root gives no direction, and a goal on the root gives no axis to turn about.
TEST(IKPole, DegenerateFrameIsSkipped)
{
  struct Case {
    const char *what;
    MT_Vector3 goal, target;
  };
  const Case cases[] = {
      {"target on the chain's line", MT_Vector3(0, 2, 0), MT_Vector3(0, 3, 0)},
      {"target on the root", MT_Vector3(0, 2, 0), MT_Vector3(0, 0, 0)},
      {"goal on the root", MT_Vector3(0, 0, 0), MT_Vector3(1, 1, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PoleRig rig;
    rig.solver.SetPoleGoal(&rig.tip, c.goal, c.target, 0.0f, false);
    rig.run();
    expect_mat_near(rig.root.Basis(), identity(), 0.0);
    expect_mat_near(rig.solver.RootTransform().basis(), identity(), 0.0);
  }
}
