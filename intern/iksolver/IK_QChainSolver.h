/* The Jacobian solver for one chain: the segments below the root in the order their
 * degrees of freedom are numbered, the two damped least-squares systems, the pole
 * constraint and the iterations. All lengths are normalised during a solve so that the
 * tree's total extension is 1, and restored afterwards.
 *
 * RunIterations runs the registered iterations, the Jacobian ones unless a caller
 * registered others. */
#pragma once

#include "IK_QDampedSystem.h"

#include "MT_Vector3.h"
#include "MT_Xform.h"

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
  /* Process-wide; null restores the Jacobian iterations. Set before any solver runs. */
  static void SetIterationRunner(IterationRunner runner);
  /* The Jacobian iterations: solve() after setup(). */
  static bool JacobianIterations(IK_QChainSolver &solver, IK_QSegment *root,
                                 std::vector<IK_QTask *> &tasks, double tolerance,
                                 int max_iterations);

  IK_QChainSolver();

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
  /* Prepare, then normalises the task weights (squares summing to 1 per group), arms the
   * systems and gives the primary one the segments' weights. */
  bool setup(IK_QSegment *root, std::vector<IK_QTask *> &tasks);
  /* After setup: true when the steps became small (below 0.001 of the normalised tree)
   * within max_iterations. The tolerance is not consulted. Out of memory: prints
   * "IK Exception" on stderr, restores the lengths and returns false. */
  bool solve(IK_QSegment *root, std::vector<IK_QTask *> tasks, double tolerance,
             int max_iterations);
  /* Runs the registered iterations (after setup). */
  bool RunIterations(IK_QSegment *root, std::vector<IK_QTask *> tasks, double tolerance,
                     int max_iterations);

  /* One pass of limit handling: freezes every negligible clamp and the single smallest
   * one (norm grows to its size); when nothing clamps, commits every segment's step and
   * returns false. */
  bool update_steps(double &norm);
  /* Turns root_transform so the chain's bending plane faces the pole target. */
  void apply_pole(IK_QSegment *root, const std::vector<IK_QTask *> &tasks);

  IK_QDampedSystem &Primary() { return m_primary; }
  IK_QDampedSystem &Secondary() { return m_secondary; }
  const MT_Xform &RootTransform() const { return m_root_transform; }
  void SetRootTransform(const MT_Xform &xf) { m_root_transform = xf; }

  const std::vector<IK_QSegment *> &Segments() const { return m_segments; }
  int DoFCount() const { return m_dof_count; }
  int PrimaryRows() const { return m_primary_rows; }
  int SecondaryRows() const { return m_secondary_rows; }

private:
  float normalising_scale() const;
  void rescale_all(float scale, const std::vector<IK_QTask *> &tasks);

  IK_QDampedSystem m_primary;
  IK_QDampedSystem m_secondary;
  bool m_secondary_enabled = false;
  MT_Xform m_root_transform;
  /* The pole turned root_transform in this solve (false when its frame was degenerate). */
  bool m_pole_applied = false;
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
