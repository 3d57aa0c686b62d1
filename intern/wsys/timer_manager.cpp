#include "WSYS_TimerManager.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <limits>

WSYS_GUARDED_ALLOC_DEFINE(WSYS_ITimerTask, "WSYS_TimerTask")
WSYS_GUARDED_ALLOC_DEFINE(WSYS_TimerManager, "WSYS_TimerManager")

WSYS_TimerManager::~WSYS_TimerManager()
{
  for (WSYS_ITimerTask *task : m_tasks) {
    delete task;
  }
}

uint32_t WSYS_TimerManager::count() const
{
  return uint32_t(m_tasks.size());
}

bool WSYS_TimerManager::contains(const WSYS_ITimerTask *task) const
{
  return std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end();
}

bool WSYS_TimerManager::add(WSYS_ITimerTask *task)
{
  if (task == nullptr || contains(task)) {
    return false;
  }
  try {
    m_tasks.push_back(task);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool WSYS_TimerManager::remove(WSYS_ITimerTask *task)
{
  auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
  if (it == m_tasks.end()) {
    return false;
  }
  m_tasks.erase(it);
  delete task;
  return true;
}

WSYS_Time WSYS_TimerManager::nextDue() const
{
  WSYS_Time due = std::numeric_limits<WSYS_Time>::max();
  for (const WSYS_ITimerTask *task : m_tasks) {
    due = std::min(due, task->next());
  }
  return due;
}

bool WSYS_TimerManager::fireDue(WSYS_Time now)
{
  bool any = false;
  /* By index: a callback may add or drop timers. */
  for (size_t i = 0; i < m_tasks.size(); i++) {
    any |= fireOne(now, m_tasks[i]);
  }
  return any;
}

bool WSYS_TimerManager::fireOne(WSYS_Time now, WSYS_ITimerTask *task)
{
  if (!(now > task->next())) {
    return false;
  }
  const WSYS_Time start = task->start();
  const WSYS_Time interval = task->interval();
  /* Moved on before the call, so that a callback may drop its own timer. A zero interval
   * would fire on every pass forever; such a task is parked instead. */
  task->setNext(interval != 0 ? start + ((task->next() - start) / interval + 1) * interval
                              : std::numeric_limits<WSYS_Time>::max());
  if (WSYS_TimerCallback callback = task->callback()) {
    callback(task, now - start);
  }
  return true;
}
