/*
 * Tests the solver handle functions: creating a solver for a root, adding goals and a pole,
 * running it and reading the results back. Several tests replace the iterations through
 * SetIterationRunner: one runner records its arguments, one leaves a known pose and angle, one
 * throws. The runner and ik_record are shared between tests, so the fixture clears the record
 * before a test and the runner after it. IK_SolverRun refuses unsolvable input before the runner
 * is reached and turns the runner's outcome into 1 or 0.
 */
#include "IK_QChainSolver.h"
#include "IK_QSegment.h"
#include "IK_QSolver.h"
#include "IK_QTask.h"
#include "IK_solver.h"

#include "ik_testing.h"

#include <cmath>
#include <stdexcept>

/* What the registered iterations saw on their last call. */
struct IKRunRecord {
  int calls = 0;
  IK_QChainSolver *solver = nullptr;
  IK_QSegment *root = nullptr;
  std::vector<IK_QTask *> tasks;
  // Only compared with another address and not dereferenced: the list it points to may be gone
  // once the run has returned.
  const std::vector<IK_QTask *> *tasks_address = nullptr;
  double tolerance = 0;
  int max_iterations = 0;
};
static IKRunRecord ik_record;
static bool ik_runner_result = true;

static bool ik_recording_runner(IK_QChainSolver &solver, IK_QSegment *root,
                                std::vector<IK_QTask *> &tasks, double tolerance,
                                int max_iterations)
{
  ik_record.calls++;
  ik_record.solver = &solver;
  ik_record.root = root;
  ik_record.tasks = tasks;
  ik_record.tasks_address = &tasks;
  ik_record.tolerance = tolerance;
  ik_record.max_iterations = max_iterations;
  return ik_runner_result;
}

/* Stands in for the solver proper: leaves a pose and a pole angle behind. */
static bool ik_posing_runner(IK_QChainSolver &solver, IK_QSegment *root, std::vector<IK_QTask *> &,
                             double, int)
{
  root->SetBasis(root->Basis() * MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1));
  // Works only on a chain like the fixture's: the root's first child must exist and have a
  // translation part, or the next line would use a null pointer.
  IK_QSegment *tip_end = root->Child()->Composite();
  tip_end->SetTranslation(tip_end->Translation() + MT_Vector3(0, 0.5, -1));
  if (solver.FindsPoleAngle()) {
    solver.SetPoleAngle(0.25f);
  }
  return true;
}

static bool ik_throwing_runner(IK_QChainSolver &, IK_QSegment *, std::vector<IK_QTask *> &, double,
                               int)
{
  throw std::runtime_error("numerical failure");
}

/* A two-bone chain: a spherical root of length 2 and a bone with rotation and translation,
 * starting 0.5 past the root's end, of length 3. */
class IKSolverHandles : public IKSegments
{
protected:
  void SetUp() override
  {
    ik_record = IKRunRecord();
    ik_runner_result = true;
    const float origin[3] = {0, 0, 0};
    const float offset[3] = {0, 0.5f, 0};
    root_ = make_placed(7, nullptr, origin, 2.0f);
    tip_ = make_placed(63, root_, offset, 3.0f);
    solver_ = IK_SolverForRoot(root_);
    // A fatal failure in SetUp skips the test body, so the tests can use solver_ without checking
    // it.
    ASSERT_NE(solver_, nullptr);
  }
  void TearDown() override
  {
    // The runner would outlive the test, so null brings the built-in iterations back for later
    // ones. The solver goes before the segments, which the base class releases, because its goals
    // refer to them.
    IK_QChainSolver::SetIterationRunner(nullptr);
    IK_SolverRelease(solver_);
    IKSegments::TearDown();
  }

  IK_SegmentHandle root_ = nullptr;
  IK_SegmentHandle tip_ = nullptr;
  IK_SolverHandle solver_ = nullptr;
};

static const float ik_goal[3] = {1, 2, 3};

TEST(IKSolverNullHandles, GiveNothing)
{
  IK_SolverRelease(nullptr);
  // Without a solver the angle reads as 0 and a run as not solved; the calls that add a goal or a
  // pole have no handle to store it in.
  EXPECT_EQ(IK_SolverCurrentPoleAngle(nullptr), 0.0f);
  EXPECT_EQ(IK_SolverRun(nullptr, 1e-3f, 10), 0);
  IK_SolverGoalPosition(nullptr, nullptr, ik_goal, 1.0f);
  IK_SolverGoalRotation(nullptr, nullptr, ik_identity, 1.0f);
  IK_SolverPoleTarget(nullptr, nullptr, ik_goal, ik_goal, 1.0f, 1);
}

TEST_F(IKSolverHandles, NullTipAddsNothing)
{
  IK_SolverGoalPosition(solver_, nullptr, ik_goal, 1.0f);
  IK_SolverGoalRotation(solver_, nullptr, ik_identity, 1.0f);
  IK_SolverPoleTarget(solver_, nullptr, ik_goal, ik_goal, 1.0f, 0);
  EXPECT_TRUE(solver_->tasks.empty());
  EXPECT_FALSE(solver_->solver.PoleConstraint());
  EXPECT_EQ(solver_->root, root_);
}

TEST_F(IKSolverHandles, GoalWeightIsTheSquareRootOfTheGiven)
{
  struct Row {
    const char *name;
    float weight;
    double task_weight;
  };
  // A task stores the square root, so squaring it gives back the weight passed in: 4 becomes 2. A
  // negative weight has no real root and is treated as 0.
  const Row rows[] = {
      {"4", 4.0f, 2.0},
      {"0", 0.0f, 0.0},
      {"1", 1.0f, 1.0},
      {"0.25", 0.25f, 0.5},
      {"negative counts as 0", -1.0f, 0.0},
  };
  size_t n = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IK_SolverGoalPosition(solver_, tip_, ik_goal, row.weight);
    IK_SolverGoalRotation(solver_, tip_, ik_identity, row.weight);
    ASSERT_EQ(solver_->tasks.size(), n + 2);
    EXPECT_EQ(solver_->tasks[n]->Weight(), row.task_weight);
    EXPECT_EQ(solver_->tasks[n + 1]->Weight(), row.task_weight);
    n += 2;
  }
}

TEST_F(IKSolverHandles, GoalsEndAtTheTranslationPartInOrder)
{
  const float turned[3][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  IK_SolverGoalPosition(solver_, tip_, ik_goal, 1.0f);
  IK_SolverGoalRotation(solver_, tip_, turned, 1.0f);
  // The root has no translation part, so this goal ends at the segment itself.
  IK_SolverGoalPosition(solver_, root_, ik_goal, 1.0f);
  ASSERT_EQ(solver_->tasks.size(), 3u);

  auto *position = dynamic_cast<IK_QPositionTask *>(solver_->tasks[0]);
  auto *orientation = dynamic_cast<IK_QOrientationTask *>(solver_->tasks[1]);
  auto *root_position = dynamic_cast<IK_QPositionTask *>(solver_->tasks[2]);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(orientation, nullptr);
  ASSERT_NE(root_position, nullptr);

  EXPECT_EQ(position->Segment(), tip_->Composite());
  EXPECT_EQ(orientation->Segment(), tip_->Composite());
  EXPECT_EQ(root_position->Segment(), root_);
  for (IK_QTask *task : solver_->tasks) {
    EXPECT_TRUE(task->Primary());
    EXPECT_TRUE(task->Active());
    EXPECT_EQ(task->Size(), 3);
  }
  EXPECT_EQ(position->Goal()[0], 1.0);
  EXPECT_EQ(position->Goal()[2], 3.0);
  /* Transposed like every matrix at the interface. */
  EXPECT_EQ(orientation->Goal()[1][0], 1.0);
  EXPECT_EQ(orientation->Goal()[0][1], 0.0);

  /* Reach: 3 from the translation segment, 0.5 from the rotation segment (its start), root 2. */
  EXPECT_EQ(position->ChainReach(), 3.0 + 0.5 + 2.0);
  EXPECT_EQ(root_position->ChainReach(), 2.0);
}

TEST_F(IKSolverHandles, PositionGoalTakesTheReachWhenAdded)
{
  IK_SegmentHandle loose = make(IK_XDOF);
  IK_SolverHandle solver = IK_SolverForRoot(loose);
  // The segment is not placed yet, so its reach is 0, and this task keeps that value after the
  // placing. The second goal sees a start offset of (1, 2, 3), which is sqrt(14) long, plus the
  // segment's length of 1.
  IK_SolverGoalPosition(solver, loose, ik_goal, 1.0f);
  IK_SegmentPlace(loose, ik_goal, ik_identity, ik_identity, 1.0f);
  IK_SolverGoalPosition(solver, loose, ik_goal, 1.0f);
  ASSERT_EQ(solver->tasks.size(), 2u);
  EXPECT_EQ(static_cast<IK_QPositionTask *>(solver->tasks[0])->ChainReach(), 0.0);
  EXPECT_EQ(static_cast<IK_QPositionTask *>(solver->tasks[1])->ChainReach(), std::sqrt(14.0) + 1.0);
  // The fixture releases only solver_, so this one has to be released here.
  IK_SolverRelease(solver);
}

TEST_F(IKSolverHandles, PoleTargetUsesTheTipItself)
{
  const float pole[3] = {0, 0, -5};
  IK_SolverPoleTarget(solver_, tip_, ik_goal, pole, 0.3f, 0);
  const IK_QChainSolver &chain = solver_->solver;
  EXPECT_TRUE(chain.PoleConstraint());
  // Unlike a position goal, which moves on to the translation part, the pole keeps the segment it
  // was given.
  EXPECT_EQ(chain.PoleTip(), tip_);
  EXPECT_EQ(chain.PoleTipGoal()[1], 2.0);
  EXPECT_EQ(chain.PoleGoal()[2], -5.0);
  EXPECT_FALSE(chain.FindsPoleAngle());
  EXPECT_EQ(IK_SolverCurrentPoleAngle(solver_), 0.3f);

  /* Any non-zero flag asks for the angle, which then starts at 0. */
  IK_SolverPoleTarget(solver_, tip_, ik_goal, pole, 0.3f, 5);
  EXPECT_TRUE(chain.FindsPoleAngle());
  EXPECT_EQ(IK_SolverCurrentPoleAngle(solver_), 0.0f);
}

TEST_F(IKSolverHandles, RunRefusesWhatCannotBeSolved)
{
  IK_QChainSolver::SetIterationRunner(ik_recording_runner);
  struct Row {
    const char *name;
    bool frozen; /* chain of segments without degrees of freedom */
    int goals;
    float weight;
    int expected;
  };
  // A run needs a goal, a degree of freedom and enough goal weight: the squared task weights must
  // sum to more than a threshold between 2e-11 and 2e-9. Lacking one of these gives 0.
  const Row rows[] = {
      {"no goal", false, 0, 1.0f, 0},
      {"no degree of freedom", true, 1, 1.0f, 0},
      {"goal of weight 0", false, 1, 0.0f, 0},
      /* Task weights are square roots: squared, the two goals sum to 2e-11 and 2e-9. */
      {"weights too small", false, 2, 1e-11f, 0},
      {"weights just enough", false, 2, 1e-9f, 1},
      {"one goal", false, 1, 1.0f, 1},
  };
  const float origin[3] = {0, 0, 0};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ik_record.calls = 0;
    IK_SegmentHandle root = root_;
    if (row.frozen) {
      root = make_placed(0, nullptr, origin, 1.0f);
      make_placed(0, root, origin, 1.0f);
    }
    IK_SolverHandle solver = IK_SolverForRoot(root);
    for (int i = 0; i < row.goals; i++) {
      IK_SolverGoalPosition(solver, root, ik_goal, row.weight);
    }
    EXPECT_EQ(IK_SolverRun(solver, 1e-3f, 20), row.expected);
    // A refused run must stop before the iterations, so the runner's call count equals the result,
    // 0 or 1.
    EXPECT_EQ(ik_record.calls, row.expected);
    IK_SolverRelease(solver);
  }
}

TEST_F(IKSolverHandles, RunWithoutACustomRunnerSolvesTheChain)
{
  IK_SolverGoalPosition(solver_, tip_, ik_goal, 1.0f);
  // The goal lies sqrt(14), about 3.74, from the root and the chain reaches 5.5, so the iterations
  // can get there.
  EXPECT_EQ(IK_SolverRun(solver_, 1e-3f, 500), 1);
  MT_Xform identity;
  identity.set_identity();
  // Recomputes the global ends from the root down, so the check rests on the local poses the run
  // left behind.
  root_->update_global(identity);
  const MT_Vector3 end = tip_->Composite()->GlobalEnd();
  EXPECT_NEAR((end - MT_Vector3(ik_goal)).length(), 0.0, 1e-2);
  /* The goal's weight was normalised in place by the run. */
  EXPECT_EQ(solver_->tasks[0]->Weight(), 1.0);
}

TEST_F(IKSolverHandles, RunHandsTheChainToTheIterations)
{
  IK_QChainSolver::SetIterationRunner(ik_recording_runner);
  IK_SolverGoalPosition(solver_, tip_, ik_goal, 1.0f);
  IK_SolverGoalRotation(solver_, tip_, ik_identity, 1.0f);

  EXPECT_EQ(IK_SolverRun(solver_, 1e-3f, 37), 1);
  ASSERT_EQ(ik_record.calls, 1);
  EXPECT_EQ(ik_record.solver, &solver_->solver);
  EXPECT_EQ(ik_record.root, root_);
  // The interface takes a float and widens it, so the match is with double(1e-3f) and not with
  // 1e-3.
  EXPECT_EQ(ik_record.tolerance, double(1e-3f));
  EXPECT_EQ(ik_record.max_iterations, 37);
  /* A copy of the list holding the same tasks. */
  EXPECT_EQ(ik_record.tasks, solver_->tasks);
  EXPECT_NE(ik_record.tasks_address, &solver_->tasks);

  /* Root first, then each segment before its children; columns and rows numbered on. */
  const IK_QChainSolver &chain = solver_->solver;
  const std::vector<IK_QSegment *> expected = {root_, tip_, tip_->Composite()};
  EXPECT_EQ(chain.Segments(), expected);
  // A segment's first column is the count of degrees of freedom before it: three parts with 3 each
  // give 0, 3 and 6, and 9 in total. Rows work the same way: two goals of 3 rows start at 0 and 3.
  EXPECT_EQ(root_->DoFId(), 0);
  EXPECT_EQ(tip_->DoFId(), 3);
  EXPECT_EQ(tip_->Composite()->DoFId(), 6);
  EXPECT_EQ(chain.DoFCount(), 9);
  EXPECT_EQ(chain.PrimaryRows(), 6);
  EXPECT_EQ(solver_->tasks[0]->Id(), 0);
  EXPECT_EQ(solver_->tasks[1]->Id(), 3);

  ik_runner_result = false;
  // The same solver can be run again: the runner is reached a second time, and its false becomes
  // 0.
  EXPECT_EQ(IK_SolverRun(solver_, 1e-3f, 37), 0);
  EXPECT_EQ(ik_record.calls, 2);
}

TEST_F(IKSolverHandles, ResultsReadBackAfterTheRun)
{
  IK_QChainSolver::SetIterationRunner(ik_posing_runner);
  const float pole[3] = {0, 0, -5};
  IK_SolverGoalPosition(solver_, tip_, ik_goal, 1.0f);
  // The last argument asks for the angle to be found, so the 1.0 before it is dropped and the
  // runner sees FindsPoleAngle() true.
  IK_SolverPoleTarget(solver_, tip_, ik_goal, pole, 1.0f, 1);
  ASSERT_EQ(IK_SolverCurrentPoleAngle(solver_), 0.0f);
  ASSERT_EQ(IK_SolverRun(solver_, 1e-3f, 20), 1);

  float rot[3][3];
  IK_SegmentRotationDelta(root_, rot);
  /* Quarter turn about z, row 1 column 0 = 1 inside, so [0][1] outside. */
  EXPECT_EQ(rot[0][1], 1.0f);
  EXPECT_EQ(rot[1][0], -1.0f);
  float trans[3];
  // The tip's translation part was placed at (0, 3, 0) and the runner added (0, 0.5, -1); only
  // that addition comes back.
  IK_SegmentTranslationDelta(tip_, trans);
  EXPECT_EQ(trans[0], 0.0f);
  EXPECT_EQ(trans[1], 0.5f);
  EXPECT_EQ(trans[2], -1.0f);
  EXPECT_EQ(IK_SolverCurrentPoleAngle(solver_), 0.25f);
}

TEST_F(IKSolverHandles, FailingIterationsReportNotSolved)
{
  IK_QChainSolver::SetIterationRunner(ik_throwing_runner);
  IK_SolverGoalPosition(solver_, tip_, ik_goal, 1.0f);
  // The exception must end inside this call and show up as 0, the same result as a run that did
  // not converge.
  EXPECT_EQ(IK_SolverRun(solver_, 1e-3f, 20), 0);
}
