/*
 * Turns the segment tree and the goals into a numbered layout, stores the pole settings and starts
 * a run. Prepare gives each segment its columns and each goal its rows; setup calls it before
 * arming the systems. RunIterations goes through a function pointer whose default,
 * JacobianIterations, leads back to solve. That pointer is a single static, so replacing it
 * affects every solver in the process.
 */
#include "IK_QChainSolver.h"

#include "IK_QSegment.h"
#include "IK_QTask.h"

static IK_QChainSolver::IterationRunner ik_iteration_runner = IK_QChainSolver::JacobianIterations;

// Null brings the default runner back.
void IK_QChainSolver::SetIterationRunner(IterationRunner runner)
{
  ik_iteration_runner = runner ? runner : JacobianIterations;
}

bool IK_QChainSolver::JacobianIterations(IK_QChainSolver &solver, IK_QSegment *root,
                                         std::vector<IK_QTask *> &tasks, double tolerance,
                                         int max_iterations)
{
  return solver.solve(root, tasks, tolerance, max_iterations);
}

IK_QChainSolver::IK_QChainSolver()
{
  m_root_transform.set_identity();
}

void IK_QChainSolver::SetPoleGoal(IK_QSegment *tip, const MT_Vector3 &goal,
                                  const MT_Vector3 &pole_goal, float pole_angle, bool find_angle)
{
  m_pole_tip = tip;
  m_pole_tip_goal = goal;
  m_pole_goal = pole_goal;
  m_find_pole_angle = find_angle;
  // A search starts from 0 whatever angle was passed in.
  m_pole_angle = find_angle ? 0.0f : pole_angle;
  m_pole_constraint = true;
}

/* Depth first, each segment before its children; walks the tree links instead of
 * recursing so a long chain cannot exhaust the stack. */
static void ik_collect_segments(IK_QSegment *root, std::vector<IK_QSegment *> &segments)
{
  IK_QSegment *seg = root;
  for (;;) {
    segments.push_back(seg);
    if (seg->Child()) {
      seg = seg->Child();
      continue;
    }
    // Climbs to the nearest ancestor with a sibling left to visit. Stopping at root keeps root's
    // own siblings out of the list.
    while (seg != root && !seg->Sibling()) {
      seg = seg->Parent();
    }
    if (seg == root) {
      return;
    }
    seg = seg->Sibling();
  }
}

// Returns false when there is nothing to solve: no degree of freedom, no primary goal, or primary
// weights whose squares sum to less than 1e-10. Segments with 2, 0 and 3 degrees of freedom get
// first columns 0, 2 and 2.
bool IK_QChainSolver::Prepare(IK_QSegment *root, const std::vector<IK_QTask *> &tasks)
{
  m_segments.clear();
  ik_collect_segments(root, m_segments);

  m_dof_count = 0;
  for (IK_QSegment *seg : m_segments) {
    seg->SetDoFId(m_dof_count);
    m_dof_count += seg->NumberOfDoF();
  }
  if (m_dof_count == 0) {
    return false;
  }

  m_primary_rows = 0;
  m_secondary_rows = 0;
  double primary_weight2 = 0.0;
  for (IK_QTask *task : tasks) {
    if (task->Primary()) {
      task->SetId(m_primary_rows);
      m_primary_rows += task->Size();
      primary_weight2 += task->Weight() * task->Weight();
    } else {
      task->SetId(m_secondary_rows);
      m_secondary_rows += task->Size();
    }
  }
  if (m_primary_rows == 0) {
    return false;
  }
  return primary_weight2 >= 1e-10;
}

bool IK_QChainSolver::RunIterations(IK_QSegment *root, std::vector<IK_QTask *> tasks,
                                    double tolerance, int max_iterations)
{
  return ik_iteration_runner(*this, root, tasks, tolerance, max_iterations);
}
