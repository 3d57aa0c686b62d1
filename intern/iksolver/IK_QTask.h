/* Goal tasks: rows of the solver's task-space system tied to one end segment. Primary
 * tasks go to the primary Jacobian, the others to the secondary one. The rows' Jacobian
 * and error are built with the solver proper; what is here is each goal as given.
 * Allocated from the guarded allocator. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

#include <cstddef>

class IK_QSegment;

class IK_QTask
{
public:
  IK_QTask(const IK_QTask &) = delete;
  IK_QTask &operator=(const IK_QTask &) = delete;
  virtual ~IK_QTask();

  /* Null when out of memory; the new-expression then constructs nothing. */
  static void *operator new(std::size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  /* First row of this task in its Jacobian. */
  int Id() const { return m_id; }
  void SetId(int id) { m_id = id; }
  int Size() const { return m_size; }
  bool Primary() const { return m_primary; }
  bool Active() const { return m_active; }
  const IK_QSegment *Segment() const { return m_segment; }

  /* Scales the task's rows; 1 after construction. */
  double Weight() const { return m_weight; }
  void SetWeight(double weight) { m_weight = weight; }

protected:
  IK_QTask(int size, bool primary, bool active, const IK_QSegment *segment);

private:
  int m_size;
  bool m_primary;
  bool m_active;
  const IK_QSegment *m_segment;
  int m_id = 0;
  double m_weight = 1.0;
};

/* Three rows: the end of segment goes to goal. */
class IK_QPositionTask : public IK_QTask
{
public:
  IK_QPositionTask(bool primary, const IK_QSegment *segment, const MT_Vector3 &goal);

  const MT_Vector3 &Goal() const { return m_goal; }
  /* Summed reach of the segments from the end segment up to the root, taken at
   * construction; the iterations clamp their steps by it. */
  double ChainReach() const { return m_chain_reach; }

private:
  MT_Vector3 m_goal;
  double m_chain_reach;
};

/* Three rows: the end segment's orientation goes to goal. */
class IK_QOrientationTask : public IK_QTask
{
public:
  IK_QOrientationTask(bool primary, const IK_QSegment *segment, const MT_Mat3 &goal);

  const MT_Mat3 &Goal() const { return m_goal; }

private:
  MT_Mat3 m_goal;
};
