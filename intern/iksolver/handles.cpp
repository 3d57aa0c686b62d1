/* The flat handle functions: single precision and transposed matrices outside, the
 * solver's double-precision classes inside. No exception leaves this file. */
#include "IK_solver.h"

#include "IK_QChainSolver.h"
#include "IK_QSegment.h"
#include "IK_QSolver.h"
#include "IK_QTask.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <new>

// Wraps the solver's segment, task and solver objects in flat functions that take plain handles
// and float arrays. A bone is one segment, or a rotation segment with a translation segment as its
// composite; the caller holds only the first, and the functions here step to the composite where
// it matters. Segments are made, attached and placed first, then a solver is created on the root
// and given goals, then run, after which the deltas are read back from the segments. The solver
// keeps the root pointer, so the root has to outlive the last run. Null segment, tip and solver
// handles are tolerated and turn the call into a no-op or a zero or null result.
void *IK_QSolver::operator new(std::size_t size) noexcept
{
  return MEM_alloc_block(size, "IK_QSolver");
}

// Blocks come from the matching operator new, so they have to go back through the same allocator.
void IK_QSolver::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

/* Element [i][j] of the caller's array is row j, column i of the solver's matrix. */
static MT_Mat3 ik_mat3_from_floats(const float m[][3])
{
  MT_Mat3 out;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      // The swapped indices do the transposing; ik_mat3_to_floats swaps them the same way, so a
      // round trip keeps the layout.
      out[j][i] = double(m[i][j]);
    }
  }
  return out;
}

static void ik_mat3_to_floats(const MT_Mat3 &m, float out[][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out[i][j] = float(m[j][i]);
    }
  }
}

/* The part of a bone made from three axis bits (1 x, 2 y, 4 z); null for none. */
static IK_QSegment *IK_SegmentPartFromAxes(int axes, bool translate)
{
  const bool x = axes & 1, y = axes & 2, z = axes & 4;
  const int count = int(x) + int(y) + int(z);
  if (count == 0) {
    return nullptr;
  }
  if (count == 1) {
    const int axis = x ? 0 : (y ? 1 : 2);
    if (translate) {
      return new IK_QTranslateSegment(axis);
    }
    return new IK_QRevoluteSegment(axis);
  }
  if (count == 3) {
    if (translate) {
      return new IK_QTranslateSegment();
    }
    return new IK_QSphericalSegment();
  }
  if (translate) {
    // Maps the pair to its two axes in ascending order: x and y give (0, 1), x and z give (0, 2),
    // y and z give (1, 2).
    return new IK_QTranslateSegment(x ? 0 : 1, z ? 2 : 1);
  }
  if (x && z) {
    return new IK_QSwingSegment();
  }
  // Only pairs containing y get here, so the argument names the other axis: 0 for x with y, 2 for
  // y with z.
  return new IK_QElbowSegment(x ? 0 : 2);
}

// Bits 0-2 choose the rotation axes and bits 3-5 the translation axes; higher bits are ignored.
// For example, 15 gives a spherical part with a translation along x as its composite, and 0 gives
// a null segment.
IK_SegmentHandle IK_SegmentFromFlags(int flags)
{
  const unsigned bits = unsigned(flags);
  const int rot_axes = int(bits & 7u);
  const int trans_axes = int((bits >> 3) & 7u);

  IK_QSegment *rot = IK_SegmentPartFromAxes(rot_axes, false);
  IK_QSegment *trans = IK_SegmentPartFromAxes(trans_axes, true);
  // A part that was asked for but came back null means its allocation failed. The other part is
  // freed so that no half-built bone is returned.
  if ((rot_axes && !rot) || (trans_axes && !trans)) {
    delete rot;
    delete trans;
    return nullptr;
  }
  if (rot && trans) {
    rot->SetComposite(trans);
    trans->set_parent(rot);
    return rot;
  }
  if (rot) {
    return rot;
  }
  if (trans) {
    return trans;
  }
  return new IK_QNullSegment();
}

void IK_SegmentRelease(IK_SegmentHandle seg)
{
  if (!seg) {
    return;
  }
  // The composite goes first, because its pointer is read from seg.
  delete seg->Composite();
  delete seg;
}

void IK_SegmentAttachTo(IK_SegmentHandle seg, IK_SegmentHandle parent)
{
  if (!seg) {
    return;
  }
  // Children hang from the end of the parent bone, which is its composite when it has one. The
  // walk below still finds seg from there, since a composite's parent is its rotation part.
  if (parent && parent->Composite()) {
    parent = parent->Composite();
  }
  /* A cycle would make every walk of the chain endless. */
  for (const IK_QSegment *up = parent; up; up = up->Parent()) {
    if (up == seg) {
      return;
    }
  }
  seg->set_parent(parent);
}

void IK_SegmentPlace(IK_SegmentHandle seg, const float start[3], const float rest_basis[][3],
                     const float basis[][3], float length)
{
  if (!seg) {
    return;
  }
  const MT_Vector3 mstart(start);
  const MT_Mat3 mrest = ik_mat3_from_floats(rest_basis);
  const MT_Mat3 mbasis = ik_mat3_from_floats(basis);

  IK_QSegment *trans = seg->Composite();
  if (!trans) {
    seg->set_transform(mstart, mrest, mbasis, double(length));
    return;
  }
  /* The translation part ends the bone and carries its whole length. */
  MT_Mat3 identity;
  identity.set_identity();
  // The rotation part takes the start offset and both bases but no length, so the translation acts
  // between the rotation and the bone's tip.
  seg->set_transform(mstart, mrest, mbasis, 0.0);
  trans->set_transform(MT_Vector3(0.0, 0.0, 0.0), identity, identity, double(length));
}

/* Segment and segment axis that an axis code 0-5 designates; null when the bone has no
 * such translation part. */
static IK_QSegment *ik_axis_target(IK_QSegment *seg, int code, int *axis)
{
  if (code < IK_TRANS_X) {
    *axis = code;
    return seg;
  }
  *axis = code == IK_TRANS_X ? 0 : (code == IK_TRANS_Y ? 1 : 2);
  // A bone that only translates answers for itself; otherwise the composite is tried.
  if (seg->Translational()) {
    return seg;
  }
  IK_QSegment *partner = seg->Composite();
  if (partner && partner->Translational()) {
    return partner;
  }
  return nullptr;
}

void IK_SegmentLimitAxis(IK_SegmentHandle seg, int axis, float lower, float upper)
{
  if (!seg) {
    return;
  }
  int seg_axis;
  IK_QSegment *target = ik_axis_target(seg, axis, &seg_axis);
  if (target) {
    target->set_axis_limits(seg_axis, double(lower), double(upper));
  }
}

void IK_SegmentStiffenAxis(IK_SegmentHandle seg, int axis, float stiffness)
{
  /* NaN fails the comparison too and is dropped with the negatives. */
  if (!seg || !(stiffness >= 0.0f)) {
    return;
  }
  // The cap keeps the weight at about 0.001 or more, so a fully stiff axis never reaches zero
  // weight. A stiffness of 0.25 gives 0.75.
  if (stiffness > 0.999f) {
    stiffness = 0.999f;
  }
  const float weight = 1.0f - stiffness;
  int seg_axis;
  IK_QSegment *target = ik_axis_target(seg, axis, &seg_axis);
  if (target) {
    target->set_axis_weight(seg_axis, double(weight));
  }
}

void IK_SegmentRotationDelta(IK_SegmentHandle seg, float rotation_delta[][3])
{
  if (!seg) {
    return;
  }
  ik_mat3_to_floats(seg->basis_change(), rotation_delta);
}

void IK_SegmentTranslationDelta(IK_SegmentHandle seg, float translation_delta[3])
{
  if (!seg) {
    return;
  }
  const IK_QSegment *source = seg;
  // In a two-part bone the translation change lives in the composite, not in the segment the
  // caller holds.
  if (!seg->Translational() && seg->Composite()) {
    source = seg->Composite();
  }
  source->translation_change().getValue(translation_delta);
}

IK_SolverHandle IK_SolverForRoot(IK_SegmentHandle root)
{
  if (!root) {
    return nullptr;
  }
  IK_QSolver *solver = new IK_QSolver();
  // The class operator new is noexcept, so a failed allocation yields null here instead of
  // throwing.
  if (!solver) {
    return nullptr;
  }
  solver->root = root;
  return solver;
}

void IK_SolverRelease(IK_SolverHandle solver)
{
  if (!solver) {
    return;
  }
  // The list holds raw pointers that ik_add_task took over, so each task has to be deleted before
  // the list is cleared.
  for (IK_QTask *task : solver->tasks) {
    delete task;
  }
  solver->tasks.clear();
  delete solver;
}

/* Takes ownership of task; a task that cannot be listed is freed. */
static void ik_add_task(IK_QSolver *solver, IK_QTask *task, float weight)
{
  if (!task) {
    return;
  }
  /* A negative weight would give a NaN task weight. */
  task->SetWeight(std::sqrt(double(weight > 0.0f ? weight : 0.0f)));
  // Growing the list can throw, and the task would then have no owner.
  try {
    solver->tasks.push_back(task);
  } catch (const std::bad_alloc &) {
    delete task;
  }
}

void IK_SolverGoalPosition(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[3],
                           float weight)
{
  if (!solver || !tip) {
    return;
  }
  // The goal applies to the end of the bone, hence the composite if there is one. The weight
  // reaches the task as its square root: 0.25 becomes 0.5.
  const IK_QSegment *seg = tip->Composite() ? tip->Composite() : tip;
  ik_add_task(solver, new IK_QPositionTask(true, seg, MT_Vector3(goal)), weight);
}

void IK_SolverGoalRotation(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[][3],
                           float weight)
{
  if (!solver || !tip) {
    return;
  }
  const IK_QSegment *seg = tip->Composite() ? tip->Composite() : tip;
  ik_add_task(solver, new IK_QOrientationTask(true, seg, ik_mat3_from_floats(goal)), weight);
}

void IK_SolverPoleTarget(IK_SolverHandle solver, IK_SegmentHandle tip, const float goal[3],
                         const float pole_goal[3], float pole_angle, int find_angle)
{
  if (!solver || !tip) {
    return;
  }
  // The pole goal is set on the inner solver rather than listed as a task, and it takes tip
  // itself, not its composite.
  solver->solver.SetPoleGoal(tip, MT_Vector3(goal), MT_Vector3(pole_goal), pole_angle,
                             find_angle != 0);
}

float IK_SolverCurrentPoleAngle(IK_SolverHandle solver)
{
  if (!solver) {
    return 0.0f;
  }
  return solver->solver.PoleAngle();
}

// Returns 1 only when the iterations report success. A null solver, a failed setup, an exception
// and an unsolved run all give 0, so the caller can't tell them apart.
int IK_SolverRun(IK_SolverHandle solver, float tolerance, int max_iterations)
{
  if (!solver) {
    return 0;
  }
  try {
    if (!solver->solver.setup(solver->root, solver->tasks)) {
      return 0;
    }
    const bool solved = solver->solver.RunIterations(solver->root, solver->tasks, double(tolerance),
                                                     max_iterations);
    return solved ? 1 : 0;
  } catch (...) {
    /* Out of memory or a failing iteration: not solved, and nothing crosses the boundary. */
    return 0;
  }
}
