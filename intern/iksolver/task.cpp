#include "IK_QTask.h"

#include "IK_QSegment.h"

#include "MEM_guardedalloc.h"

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
    : IK_QTask(3, primary, true, segment), m_goal(goal), m_chain_reach(0.0)
{
  for (const IK_QSegment *seg = segment; seg; seg = seg->Parent()) {
    m_chain_reach += seg->MaxExtension();
  }
}

IK_QOrientationTask::IK_QOrientationTask(bool primary, const IK_QSegment *segment,
                                         const MT_Mat3 &goal)
    : IK_QTask(3, primary, true, segment), m_goal(goal)
{
}
