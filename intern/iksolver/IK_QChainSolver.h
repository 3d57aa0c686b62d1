/* State of the Jacobian solver for one chain: the segments below the root in the order
 * their degrees of freedom are numbered, the row counts of the tasks, and the pole
 * constraint.
 *
 * The iterations themselves are the solver proper, which registers itself with
 * SetIterationRunner; until one is registered RunIterations solves nothing and reports
 * false. */
#pragma once

#include "MT_Vector3.h"

#include <vector>

class IK_QSegment;
class IK_QTask;

class IK_QChainSolver
{
public:
  /* Iterates on the segments' degrees of freedom; true when the goals were reached within
   * tolerance, false when the iterations ran out or the numerics failed. */
  using IterationRunner = bool (*)(IK_QChainSolver &solver, IK_QSegment *root,
                                   std::vector<IK_QTask *> &tasks, double tolerance,
                                   int max_iterations);
  /* Process-wide; null removes the runner. Set before any solver runs. */
  static void SetIterationRunner(IterationRunner runner);

  IK_QChainSolver() = default;

  /* Switches the pole constraint on; with find_angle the stored angle starts at 0. */
  void SetPoleGoal(IK_QSegment *tip, const MT_Vector3 &goal, const MT_Vector3 &pole_goal,
                   float pole_angle, bool find_angle);
  bool PoleConstraint() const { return m_pole_constraint; }
  IK_QSegment *PoleTip() const { return m_pole_tip; }
  const MT_Vector3 &PoleTipGoal() const { return m_pole_tip_goal; }
  const MT_Vector3 &PoleGoal() const { return m_pole_goal; }
  bool FindsPoleAngle() const { return m_find_pole_angle; }
  float PoleAngle() const { return m_pole_angle; }
  /* The iterations store the angle they found here. */
  void SetPoleAngle(float angle) { m_pole_angle = angle; }

  /* Collects root and everything below it depth first, numbers the degrees of freedom and
   * the tasks' rows. False when there is no degree of freedom, no primary task, or the
   * primary tasks' squared weights sum below 1e-10. May throw std::bad_alloc. */
  bool Prepare(IK_QSegment *root, const std::vector<IK_QTask *> &tasks);
  /* Runs the registered iterations (after Prepare); false when none is registered. */
  bool RunIterations(IK_QSegment *root, std::vector<IK_QTask *> tasks, double tolerance,
                     int max_iterations);

  const std::vector<IK_QSegment *> &Segments() const { return m_segments; }
  int DoFCount() const { return m_dof_count; }
  int PrimaryRows() const { return m_primary_rows; }
  int SecondaryRows() const { return m_secondary_rows; }

private:
  std::vector<IK_QSegment *> m_segments;
  int m_dof_count = 0;
  int m_primary_rows = 0;
  int m_secondary_rows = 0;

  bool m_pole_constraint = false;
  bool m_find_pole_angle = false;
  float m_pole_angle = 0.0f;
  IK_QSegment *m_pole_tip = nullptr;
  MT_Vector3 m_pole_tip_goal{0.0, 0.0, 0.0};
  MT_Vector3 m_pole_goal{0.0, 0.0, 0.0};
};
