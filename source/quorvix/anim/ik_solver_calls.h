/* The names the legacy IK glue calls the Jacobian solver by, over its handle interface. Matrices
 * cross as the kernel's 3x3 arrays; the handle interface transposes them inside. */
#pragma once

#include "IK_solver.h"

inline IK_SegmentHandle IK_segment_new(int dof_flags) { return IK_SegmentFromFlags(dof_flags); }
inline void IK_segment_free(IK_SegmentHandle seg) { IK_SegmentRelease(seg); }
inline void IK_segment_set_parent(IK_SegmentHandle seg, IK_SegmentHandle parent)
{
  IK_SegmentAttachTo(seg, parent);
}
inline void IK_segment_set_transform(IK_SegmentHandle seg, const float start[3],
                                     const float rest_basis[][3], const float basis[][3],
                                     float length)
{
  IK_SegmentPlace(seg, start, rest_basis, basis, length);
}
inline void IK_segment_set_limit(IK_SegmentHandle seg, int axis, float lower, float upper)
{
  IK_SegmentLimitAxis(seg, axis, lower, upper);
}
inline void IK_segment_set_stiffness(IK_SegmentHandle seg, int axis, float stiffness)
{
  IK_SegmentStiffenAxis(seg, axis, stiffness);
}
inline void IK_segment_basis_change(IK_SegmentHandle seg, float out[][3])
{
  IK_SegmentRotationDelta(seg, out);
}
inline void IK_segment_translation_change(IK_SegmentHandle seg, float out[3])
{
  IK_SegmentTranslationDelta(seg, out);
}

inline IK_SolverHandle IK_solver_new(IK_SegmentHandle root) { return IK_SolverForRoot(root); }
inline void IK_solver_free(IK_SolverHandle solver) { IK_SolverRelease(solver); }
inline void IK_solver_add_position_goal(IK_SolverHandle solver, IK_SegmentHandle tip,
                                        const float goal[3], float weight)
{
  IK_SolverGoalPosition(solver, tip, goal, weight);
}
inline void IK_solver_add_orientation_goal(IK_SolverHandle solver, IK_SegmentHandle tip,
                                           const float goal[][3], float weight)
{
  IK_SolverGoalRotation(solver, tip, goal, weight);
}
inline void IK_solver_set_pole(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[3],
                               const float pole[3], float pole_angle, int read_back)
{
  IK_SolverPoleTarget(solver, tip, goal, pole, pole_angle, read_back);
}
inline float IK_solver_pole_angle(IK_SolverHandle solver)
{
  return IK_SolverCurrentPoleAngle(solver);
}
inline int IK_solver_solve(IK_SolverHandle solver, float tolerance, int max_iterations)
{
  return IK_SolverRun(solver, tolerance, max_iterations);
}
