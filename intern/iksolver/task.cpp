/*
 * Turns goals for the end of a segment chain into weighted rows of a damped least-squares system.
 * Each task walks from its segment up to the root, writing three targets and one column per degree
 * of freedom. The walk reads global transforms and DoF ids, so both must be current before
 * fill_rows is called. Targets and columns carry the same weight, so a weight shifts the balance
 * between tasks without moving a task's own goal.
 */
#include "IK_QTask.h"

#include "IK_QDampedSystem.h"
#include "IK_QSegment.h"

#include "MEM_guardedalloc.h"

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor.
void *IK_QTask::operator new(std::size_t size) noexcept
{
  return MEM_alloc_block(size, "IK_QTask");
}

void IK_QTask::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

IK_QTask::IK_QTask(int size, bool primary, bool active, const IK_QSegment *segment)
    : m_size(size), m_primary(primary), m_active(active), m_segment(segment)
{
}

IK_QTask::~IK_QTask() = default;

IK_QPositionTask::IK_QPositionTask(bool primary, const IK_QSegment *segment, const MT_Vector3 &goal)
    : IK_QTask(3, primary, true, segment), m_goal(goal), m_chain_reach(0.0), m_clamp_length(0.0)
{
  int count = 0;
  for (const IK_QSegment *seg = segment; seg; seg = seg->Parent()) {
    m_chain_reach += seg->MaxExtension();
    count++;
  }
  if (count > 0) {
    m_clamp_length = m_chain_reach / (2.0 * count);
  }
}

void IK_QPositionTask::fill_rows(IK_QDampedSystem &system)
{
  const MT_Vector3 p = Segment()->GlobalEnd();
  MT_Vector3 d = m_goal - p;
  const double len = d.length();
  // Bounds the pull of a distant goal. Extensions 1 and 3 give a clamp length of 4 / (2 * 2) = 1,
  // so an error of length 5 is scaled by 1/5.
  if (len > m_clamp_length) {
    d *= m_clamp_length / len;
  }
  system.set_targets(Id(), Size(), d * Weight());

  /* In plain doubles: every vector temporary costs a destructor call, and this runs for
   * every degree of freedom of every iteration. */
  const double w = Weight();
  for (const IK_QSegment *seg = Segment(); seg; seg = seg->Parent()) {
    const MT_Point3 &start = seg->GlobalStart();
    const double rx = p.x() - start.x(), ry = p.y() - start.y(), rz = p.z() - start.z();
    const bool translational = seg->Translational();
    for (int k = 0; k < seg->NumberOfDoF(); k++) {
      double axis[3];
      seg->dof_axis_to(k, axis);
      const double ax = axis[0] * w, ay = axis[1] * w, az = axis[2] * w;
      // A translation moves the end along its axis; a rotation moves it by axis x (end - joint
      // start).
      if (translational) {
        system.set_column(Id(), seg->DoFId() + k, ax, ay, az);
      } else {
        system.set_column(Id(), seg->DoFId() + k, ay * rz - az * ry, az * rx - ax * rz,
                          ax * ry - ay * rx);
      }
    }
  }
}

double IK_QPositionTask::error_distance() const
{
  return (m_goal - Segment()->GlobalEnd()).length();
}

void IK_QPositionTask::rescale(float factor)
{
  m_goal *= double(factor);
  m_clamp_length *= double(factor);
}

IK_QOrientationTask::IK_QOrientationTask(bool primary, const IK_QSegment *segment,
                                         const MT_Mat3 &goal)
    : IK_QTask(3, primary, true, segment), m_goal(goal)
{
}

void IK_QOrientationTask::fill_rows(IK_QDampedSystem &system)
{
  const MT_Mat3 R = m_goal * Segment()->GlobalTransform().basis().transposed();
  // Half the antisymmetric part of R is the rotation axis times the sine of the angle still to
  // turn.
  const MT_Vector3 e = MT_Vector3(R[2][1] - R[1][2], R[0][2] - R[2][0], R[1][0] - R[0][1]) * 0.5;
  m_distance = e.length();
  system.set_targets(Id(), Size(), e * Weight());

  const double w = Weight();
  for (const IK_QSegment *seg = Segment(); seg; seg = seg->Parent()) {
    const bool translational = seg->Translational();
    for (int k = 0; k < seg->NumberOfDoF(); k++) {
      if (translational) {
        // A translation cannot turn the end; writing the zeros also clears whatever the column
        // held before.
        system.set_column(Id(), seg->DoFId() + k, 0.0, 0.0, 0.0);
      } else {
        double axis[3];
        seg->dof_axis_to(k, axis);
        system.set_column(Id(), seg->DoFId() + k, axis[0] * w, axis[1] * w, axis[2] * w);
      }
    }
  }
}
