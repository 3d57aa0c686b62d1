/* The legacy IK solver: what each tree hands to the Jacobian solver, and that the trees are
 * solved and released within one pose evaluation. Most tests replace the solver's iterations
 * by a runner that records the chain and changes nothing; the solved-pose tests run the
 * Jacobian iterations themselves. */

#include "ik_fixture.h"

#include "IK_QChainSolver.h"
#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Solves small bone chains through the ordinary pose evaluation and checks what the Jacobian
// solver is given. The fixture installs recording_runner in place of the iterations; for each call
// it copies the solver's segments, tasks and pole state into the list behind recorded_runs, and
// the tests read that list after solve_pose. The list outlives a solve, so a test that solves
// several times clears it in between or counts the runs on purpose. The last test takes the runner
// out again and checks the solved bone positions instead.
struct RecordedSegment {
  int dof;
  bool translational;
  double weight[3];
  bool limited_x;
  double lower_x, upper_x;
};

// goal is filled for position tasks alone, so read it only where position is true.
struct RecordedTask {
  bool position;
  double weight;
  MT_Vector3 goal;
};

// One call of the runner. dof_count is the solver's own total over the chain, while segments and
// tasks keep the order in which the solver got them.
struct RecordedRun {
  int dof_count = 0;
  std::vector<RecordedSegment> segments;
  std::vector<RecordedTask> tasks;
  bool pole = false;
};

// The runner is a free function and can't reach the fixture, so both share this function-local
// list.
std::vector<RecordedRun> &recorded_runs()
{
  static std::vector<RecordedRun> runs;
  return runs;
}

// Only reads from the solver. Returning false with the segments untouched leaves the pose at rest,
// which the first test below relies on.
bool recording_runner(IK_QChainSolver &solver, IK_QSegment * /*root*/,
                      std::vector<IK_QTask *> &tasks, double /*tolerance*/,
                      int /*max_iterations*/)
{
  RecordedRun run;
  run.dof_count = solver.DoFCount();
  for (const IK_QSegment *seg : solver.Segments()) {
    RecordedSegment r{};
    r.dof = seg->NumberOfDoF();
    r.translational = seg->Translational();
    for (int axis = 0; axis < 3; axis++) {
      r.weight[axis] = seg->Weight(axis);
    }
    // A translational segment is asked for its Y limit, the direction in which a bone stretches,
    // and a rotational one for its X limit. Both land in the same fields, so for a stretch segment
    // limited_x, lower_x and upper_x describe Y.
    r.limited_x = seg->Limit(seg->Translational() ? 1 : 0, &r.lower_x, &r.upper_x);
    run.segments.push_back(r);
  }
  for (const IK_QTask *task : tasks) {
    RecordedTask r{};
    // The cast tells the kinds apart: a task that isn't a position task, such as the one for
    // rotation, is recorded with its weight only.
    const auto *position = dynamic_cast<const IK_QPositionTask *>(task);
    r.position = position != nullptr;
    r.weight = task->Weight();
    if (position) {
      r.goal = position->Goal();
    }
    run.tasks.push_back(r);
  }
  run.pole = solver.PoleConstraint();
  recorded_runs().push_back(run);
  return false;
}

struct LegacyFixture : IKFixture {
  void SetUp() override
  {
    IKFixture::SetUp();
    recorded_runs().clear();
    IK_QChainSolver::SetIterationRunner(recording_runner);
  }
  // The runner is set through a static function, so it would stay active for later tests in the
  // same program if it weren't reset here.
  void TearDown() override
  {
    IK_QChainSolver::SetIterationRunner(nullptr);
    recorded_runs().clear();
    IKFixture::TearDown();
  }

  void solve_pose() { QKE_pose_solve(scene, &ob); }
};

}  // namespace

// Follows one chain through a whole evaluation: the tree is built, handed over once and freed, and
// every channel ends up marked as done.
TEST_F(LegacyFixture, PoseSolvingHandsTheChainOverAndReleasesIt)
{
  Bone *tip = add_chain(nullptr, "B", 3);
  rebuild();
  // Target and armature object are both moved by 2 along X, so in the goal's space X is 2 - 2 = 0
  // while Y stays 5. A goal left in world space would show X = 2.
  target.obmat[3][0] = 2;
  target.obmat[3][1] = 5;
  ob.obmat[3][0] = 2;
  // A rootbone of 0 lets the chain run up to the topmost bone: three bones with three rotation
  // axes each give the 9 degrees of freedom below.
  add_ik(tip->name, 0);

  solve_pose();
  ASSERT_EQ(recorded_runs().size(), 1u);
  const RecordedRun &run = recorded_runs()[0];
  EXPECT_EQ(run.dof_count, 9) << "three free bones";
  ASSERT_EQ(run.tasks.size(), 1u);
  EXPECT_TRUE(run.tasks[0].position);
  EXPECT_DOUBLE_EQ(run.tasks[0].weight, 1.0);
  /* Goals are in the space of the root's parent placed at the root's head. */
  EXPECT_NEAR(run.tasks[0].goal[0], 0.0, 1e-5);
  EXPECT_NEAR(run.tasks[0].goal[1], 5.0, 1e-5);
  EXPECT_FALSE(run.pole);

  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
       pchan = pchan->next) {
    EXPECT_EQ(pchan->iktree.first, nullptr) << pchan->name;
    EXPECT_TRUE(pchan->flag & POSE_DONE) << pchan->name;
    /* Nothing was solved, so the pose is the rest pose. */
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        EXPECT_NEAR(pchan->pose_mat[i][j], pchan->bone->arm_mat[i][j], 1e-5f) << pchan->name;
      }
    }
  }
  EXPECT_FLOAT_EQ(channel("B2")->pose_tail[1], 3.0f);

  // The list isn't cleared here, so the second solve must bring it to two runs. The flag is raised
  // by hand to see that the evaluation takes it back.
  ob.pose->flag |= POSE_WAS_REBUILT;
  solve_pose();
  EXPECT_EQ(recorded_runs().size(), 2u) << "trees are rebuilt on every evaluation";
  EXPECT_FALSE(ob.pose->flag & POSE_WAS_REBUILT);
}

// Each case changes the tip only. The root keeps its three axes, so the solver still has something
// to solve when the tip is fully locked.
TEST_F(LegacyFixture, DegreesOfFreedomFollowLocksAndStretch)
{
  /* A free root with the channel under test on it. */
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild();
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  bPoseChannel *pchan = channel(tip->name);

  struct Case {
    const char *what;
    short ikflag;
    float ikstretch;
    int tree_stretch;
    int dof;
    bool translational;
  };
  // A stretching bone gains one degree of freedom if the constraint allows stretch as well: the
  // last case has 3 + 1 = 4 for the tip and 7 with the root. With tree_stretch 0 the same
  // ikstretch adds nothing.
  const Case cases[] = {
      {"free", 0, 0.0f, 1, 3, false},
      {"X locked", BONE_IK_NO_XDOF, 0.0f, 1, 2, false},
      {"Y locked for now", BONE_IK_NO_YDOF_TEMP, 0.0f, 1, 2, false},
      {"all locked", BONE_IK_NO_XDOF | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF, 0.0f, 1, 0, false},
      {"all locked, stretching", BONE_IK_NO_XDOF | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF, 0.5f, 1, 1,
       true},
      {"stretch not allowed", BONE_IK_NO_XDOF | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF, 0.5f, 0, 0,
       false},
      {"free, stretching", 0, 0.5f, 1, 4, true},
  };
  for (const Case &c : cases) {
    recorded_runs().clear();
    pchan->ikflag = c.ikflag;
    pchan->ikstretch = c.ikstretch;
    // The whole flag word is written anew for each case, so a stretch permission can't carry over
    // from the case before.
    data->flag = short(CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS |
                       (c.tree_stretch ? CONSTRAINT_IK_STRETCH : 0));
    solve_pose();
    ASSERT_EQ(recorded_runs().size(), 1u) << c.what;
    const RecordedRun &run = recorded_runs()[0];
    EXPECT_EQ(run.dof_count, 3 + c.dof) << c.what;
    ASSERT_FALSE(run.segments.empty()) << c.what;
    // The tip's segments come last, and its translation part follows its rotation, so the back of
    // the list shows whether the bone can stretch.
    EXPECT_EQ(run.segments.back().translational, c.translational) << c.what;
  }
}

// One bone yields two segments, because the flags add_ik leaves on the constraint permit stretch.
// The X limits arrive unchanged, and stiffness arrives as a weight of 1 - 0.25 = 0.75.
TEST_F(LegacyFixture, LimitsAndStiffnessReachTheSegments)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild();
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  bPoseChannel *pchan = channel(tip->name);
  pchan->ikflag = BONE_IK_XLIMIT | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF;
  pchan->limitmin[0] = -0.5f;
  pchan->limitmax[0] = 0.25f;
  pchan->stiffness[0] = 0.25f;
  pchan->ikstretch = 0.5f;

  solve_pose();
  ASSERT_EQ(recorded_runs().size(), 1u);
  const RecordedRun &run = recorded_runs()[0];
  ASSERT_EQ(run.segments.size(), 2u) << "the rotation and its translation part";
  EXPECT_EQ(run.segments[0].dof, 1);
  EXPECT_TRUE(run.segments[0].limited_x);
  EXPECT_NEAR(run.segments[0].lower_x, -0.5, 1e-6);
  EXPECT_NEAR(run.segments[0].upper_x, 0.25, 1e-6);
  EXPECT_NEAR(run.segments[0].weight[0], 0.75, 1e-6);
  ASSERT_TRUE(run.segments[1].translational);
  // With ikstretch 0.5 the stiffness is 1 - 0.25 = 0.75, and the weight is 1 - 0.75 = 0.25. The
  // lower limit of 0.001 keeps the length above zero.
  EXPECT_NEAR(run.segments[1].weight[1], 0.25, 1e-6) << "stiffness 1 - ikstretch squared";
  EXPECT_TRUE(run.segments[1].limited_x);
  EXPECT_NEAR(run.segments[1].lower_x, 0.001, 1e-6);
  EXPECT_NEAR(run.segments[1].upper_x, 1e10, 1e4);
}

TEST_F(LegacyFixture, GoalsFromTargetInfluenceAndRotation)
{
  Bone *tip = add_chain(nullptr, "B", 3);
  rebuild();
  target.obmat[3][1] = 5;
  bKinematicConstraint *data = nullptr;
  bConstraint *con = add_ik(tip->name, 0, &data);

  struct Case {
    const char *what;
    short flag;
    float influence, orientweight;
    int tasks;
    double goal_y;
  };
  const short base = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS;
  // The rest tip is at Y = 3 and the target at 5, so half influence gives 3 + 0.5 * (5 - 3) = 4.
  // Rotation adds a second task only if its weight isn't zero.
  const Case cases[] = {
      {"position only", base, 1.0f, 1.0f, 1, 5.0},
      {"halfway to the tip", base, 0.5f, 1.0f, 1, 4.0},
      {"with rotation", short(base | CONSTRAINT_IK_ROT), 1.0f, 1.0f, 2, 5.0},
      {"rotation without weight", short(base | CONSTRAINT_IK_ROT), 1.0f, 0.0f, 1, 5.0},
  };
  for (const Case &c : cases) {
    recorded_runs().clear();
    data->flag = c.flag;
    data->orientweight = c.orientweight;
    con->enforce = c.influence;
    solve_pose();
    ASSERT_EQ(recorded_runs().size(), 1u) << c.what;
    const RecordedRun &run = recorded_runs()[0];
    ASSERT_EQ(int(run.tasks.size()), c.tasks) << c.what;
    EXPECT_NEAR(run.tasks[0].goal[1], c.goal_y, 1e-4) << c.what;
  }

  /* Target-less: the goal is the grab point in the armature's space, never a rotation. */
  recorded_runs().clear();
  data->tar = nullptr;
  data->flag = short(base | CONSTRAINT_IK_ROT | CONSTRAINT_IK_AUTO);
  // The grab point differs from the tip on purpose: influence 0 has to give 3, whereas a grab
  // point used without mixing would give 2.5.
  data->grabtarget[1] = 2.5f;
  con->enforce = 0.0f;
  solve_pose();
  ASSERT_EQ(recorded_runs().size(), 1u);
  ASSERT_EQ(recorded_runs()[0].tasks.size(), 1u);
  EXPECT_NEAR(recorded_runs()[0].tasks[0].goal[1], 3.0, 1e-4) << "influence 0 keeps the tip";
}

TEST_F(LegacyFixture, PoleTargetAndItsAngle)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild();
  target.obmat[3][1] = 3;
  Object pole{};
  QVI_m4_identity(pole.obmat);
  pole.obmat[3][2] = 1;
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  data->poletar = &pole;
  // Starts away from zero so that the value written back can be seen; the recording runner doesn't
  // work out an angle.
  data->poleangle = 0.7f;

  data->flag = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS | CONSTRAINT_IK_GETANGLE;
  solve_pose();
  ASSERT_EQ(recorded_runs().size(), 1u);
  EXPECT_TRUE(recorded_runs()[0].pole);
  EXPECT_FALSE(data->flag & CONSTRAINT_IK_GETANGLE) << "asked once";
  EXPECT_FLOAT_EQ(data->poleangle, 0.0f) << "the angle the solver found";

  /* Setting the angle stops before any goal of this target: nothing to solve. */
  recorded_runs().clear();
  data->flag = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS | CONSTRAINT_IK_SETANGLE;
  solve_pose();
  EXPECT_TRUE(recorded_runs().empty());
  // The tree is freed even though the solver was never run for it.
  EXPECT_EQ(channel("B0")->iktree.first, nullptr);
}

/* The Jacobian iterations proper: the tip lands on the target, bones keep their lengths. */
TEST_F(LegacyFixture, SolvedPosesReachTheTarget)
{
  // Undoes what SetUp installed, so the solver's own iterations run in this test.
  IK_QChainSolver::SetIterationRunner(nullptr);
  Bone *tip = add_chain(nullptr, "B", 3);
  rebuild();
  add_ik(tip->name, 0);

  struct Case {
    const char *what;
    float target[3];
    float tail[3];
    /* The iterations stop on a small step; near a straight chain steps shrink early. */
    float tolerance;
  };
  // The chain is 3 long. The first target is 2.5 from the root and the second about 1.87, so the
  // tip can get there. The third is 6 away, and the tip stops at 3 on the line towards it.
  const Case cases[] = {
      {"within reach", {1.5f, 2.0f, 0.0f}, {1.5f, 2.0f, 0.0f}, 2e-3f},
      {"within reach, out of the plane", {0.5f, 1.0f, -1.5f}, {0.5f, 1.0f, -1.5f}, 2e-3f},
      {"out of reach: straight towards it", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 3.0f}, 2e-2f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QVI_m4_identity(target.obmat);
    for (int i = 0; i < 3; i++) {
      target.obmat[3][i] = c.target[i];
    }
    solve_pose();
    const bPoseChannel *end = channel("B2");
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(end->pose_tail[i], c.tail[i], c.tolerance) << i;
    }
    // Reaching the target isn't enough: a chain without stretch may only rotate, so each bone must
    // still measure 1 from head to tail.
    for (const char *name : {"B0", "B1", "B2"}) {
      const bPoseChannel *pchan = channel(name);
      const float d[3] = {pchan->pose_tail[0] - pchan->pose_head[0],
                          pchan->pose_tail[1] - pchan->pose_head[1],
                          pchan->pose_tail[2] - pchan->pose_head[2]};
      EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-4f) << name;
    }
  }
}
