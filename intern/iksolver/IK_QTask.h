/* Goal tasks: three rows of the solver's system tied to one end segment, the weighted
 * error as targets and its derivative for every degree of freedom from that segment up to
 * the root. Primary tasks go to the primary system, the others to the secondary one.
 * Allocated from the guarded allocator. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

#include <cstddef>

class IK_QDampedSystem;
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

  virtual void fill_rows(IK_QDampedSystem &system) = 0;
  virtual double error_distance() const = 0;
  virtual bool is_position() const { return false; }
  virtual void rescale(float /*factor*/) {}

  /* First row of this task in its system. */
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

  void fill_rows(IK_QDampedSystem &system) override;
  double error_distance() const override;
  bool is_position() const override { return true; }
  void rescale(float factor) override;

  const MT_Vector3 &Goal() const { return m_goal; }
  /* Summed reach of the segments from the end segment up to the root, taken at
   * construction. */
  double ChainReach() const { return m_chain_reach; }
  /* Half the chain's mean extension: the longest error one iteration pulls by. */
  double ClampLength() const { return m_clamp_length; }

private:
  MT_Vector3 m_goal;
  double m_chain_reach;
  double m_clamp_length;
};

/* Three rows: the end segment's orientation goes to goal. */
class IK_QOrientationTask : public IK_QTask
{
public:
  IK_QOrientationTask(bool primary, const IK_QSegment *segment, const MT_Mat3 &goal);

  void fill_rows(IK_QDampedSystem &system) override;
  /* As of the last fill_rows. */
  double error_distance() const override { return m_distance; }

  const MT_Mat3 &Goal() const { return m_goal; }

private:
  MT_Mat3 m_goal;
  double m_distance = 0.0;
};
