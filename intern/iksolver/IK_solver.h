/* Flat handle interface through which the armature code drives the IK solver.
 *
 * Order of calls: create the segments, attach each to its parent, place each, set limits
 * and stiffness; create a solver on the root, add goals and the pole target, run, read the
 * deltas back; free the solver, then the segments. A position goal measures the reach of
 * the chain above it when it is added, so attach and place before adding goals.
 *
 * Values cross in single precision. Every float[3][3] here is the transpose of the
 * solver's matrix: element [i][j] of the array is row j, column i inside.
 * Main thread only; a solver and its segments are used by one thread at a time.
 * A null handle makes every call do nothing (or give 0 / null). */
#pragma once

class IK_QSegment;
struct IK_QSolver;

/* Opaque to the caller. */
using IK_SegmentHandle = IK_QSegment *;
using IK_SolverHandle = IK_QSolver *;

/* Degree-of-freedom flags; shifting right by 3 gives the translation axes in rotation order. */
enum {
  IK_XDOF = 1,
  IK_YDOF = 2,
  IK_ZDOF = 4,
  IK_TRANS_XDOF = 8,
  IK_TRANS_YDOF = 16,
  IK_TRANS_ZDOF = 32,
};

/* Axis codes for limits and stiffness. */
enum {
  IK_X = 0,
  IK_Y = 1,
  IK_Z = 2,
  IK_TRANS_X = 3,
  IK_TRANS_Y = 4,
  IK_TRANS_Z = 5,
};

/* New segment with the given degrees of freedom; flags 0 give one with none. A bone with
 * rotation and translation is returned as its rotation part, which owns the translation
 * part. Null only when out of memory. The caller frees it with IK_SegmentRelease. */
IK_SegmentHandle IK_SegmentFromFlags(int flags);
/* Frees the segment and its translation part. Children are left without a parent, and a
 * solver built on the segment must be released first. */
void IK_SegmentRelease(IK_SegmentHandle seg);
/* Makes seg a child of parent (of its translation part when it has one); null detaches.
 * Attaching a segment under itself or its own descendants is refused and changes nothing. */
void IK_SegmentAttachTo(IK_SegmentHandle seg, IK_SegmentHandle parent);
/* Start relative to the parent's end, rest and current basis, length along local y. */
void IK_SegmentPlace(IK_SegmentHandle seg, const float start[3], const float rest_basis[][3],
                     const float basis[][3], float length);
/* Limits one axis (IK_X ... IK_TRANS_Z). An axis the segment lacks is silently ignored. */
void IK_SegmentLimitAxis(IK_SegmentHandle seg, int axis, float lower, float upper);
/* Stiffness in [0, 0.999] (larger values are clamped); negative or NaN is ignored. */
void IK_SegmentStiffenAxis(IK_SegmentHandle seg, int axis, float stiffness);
/* Rotation of the segment since it was placed (transposed, as every matrix here). */
void IK_SegmentRotationDelta(IK_SegmentHandle seg, float rotation_delta[][3]);
/* Translation since placing, of the bone's translation part when it has one. */
void IK_SegmentTranslationDelta(IK_SegmentHandle seg, float translation_delta[3]);

/* New solver on the chain below root; null for a null root or out of memory. The caller
 * frees it with IK_SolverRelease; the segments stay the caller's. */
IK_SolverHandle IK_SolverForRoot(IK_SegmentHandle root);
/* Frees the solver and its goals; null is accepted. */
void IK_SolverRelease(IK_SolverHandle solver);
/* Adds a position goal on tip's end; weight >= 0 (a negative weight counts as 0). */
void IK_SolverGoalPosition(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[3],
                           float weight);
/* Adds an orientation goal on tip; weight as for position goals. */
void IK_SolverGoalRotation(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[][3],
                           float weight);
/* Turns the pole constraint on for tip. With find_angle non-zero the angle starts at 0 and
 * the run replaces it with the one it finds (read with IK_SolverCurrentPoleAngle). */
void IK_SolverPoleTarget(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[3],
                         const float pole_goal[3], float pole_angle, int find_angle);
/* Pole angle in radians; 0 for a null solver. */
float IK_SolverCurrentPoleAngle(IK_SolverHandle solver);
/* Runs the Jacobian iterations (at most max_iterations) and leaves the results in the
 * segments. 1 when the steps became small (converged), 0 when the iterations ran out, when
 * the chain has no degree of freedom or no goal of weight, or when the run failed. The
 * convergence threshold is fixed relative to the chain's size: tolerance is not consulted. */
int IK_SolverRun(IK_SolverHandle solver, float tolerance, int max_iterations);
