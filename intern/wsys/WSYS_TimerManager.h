/* Timer tasks and the manager that fires the due ones. Not thread-safe. */
#pragma once

#include "WSYS_ITimerTask.h"

#include "MEM_Allocator.h"

#include <vector>

class WSYS_TimerTask : public WSYS_ITimerTask
{
public:
  WSYS_TimerTask(WSYS_TimerCallback callback, WSYS_Time start, WSYS_Time interval, void *user_data)
      : m_start(start), m_interval(interval), m_next(start), m_callback(callback),
        m_userData(user_data)
  {
  }
  WSYS_TimerCallback callback() const override { return m_callback; }
  void setCallback(WSYS_TimerCallback callback) override { m_callback = callback; }
  void *userData() const override { return m_userData; }
  void setUserData(void *user_data) override { m_userData = user_data; }
  WSYS_Time start() const override { return m_start; }
  void setStart(WSYS_Time start) override { m_start = start; }
  WSYS_Time interval() const override { return m_interval; }
  void setInterval(WSYS_Time interval) override { m_interval = interval; }
  WSYS_Time next() const override { return m_next; }
  void setNext(WSYS_Time next) override { m_next = next; }
  uint32_t auxData() const override { return m_aux; }
  void setAuxData(uint32_t aux) override { m_aux = aux; }

private:
  WSYS_Time m_start;
  WSYS_Time m_interval;
  WSYS_Time m_next;
  WSYS_TimerCallback m_callback;
  void *m_userData;
  uint32_t m_aux = 0;
};

class WSYS_TimerManager
{
public:
  WSYS_TimerManager() = default;
  WSYS_TimerManager(const WSYS_TimerManager &) = delete;
  WSYS_TimerManager &operator=(const WSYS_TimerManager &) = delete;
  /* Deletes every task. */
  virtual ~WSYS_TimerManager();

  virtual uint32_t count() const;
  virtual bool contains(const WSYS_ITimerTask *task) const;
  /* Takes ownership; false (caller keeps it) for a task already in the list or null. */
  virtual bool add(WSYS_ITimerTask *task);
  /* Takes the task out and deletes it. */
  virtual bool remove(WSYS_ITimerTask *task);
  /* Largest time value when there are no tasks. */
  virtual WSYS_Time nextDue() const;
  /* True when any task fired. */
  virtual bool fireDue(WSYS_Time now);
  /* Fires once when now is strictly past the task's next time, then moves it one interval on. */
  virtual bool fireOne(WSYS_Time now, WSYS_ITimerTask *task);

  WSYS_GUARDED_ALLOC_DECLARE

private:
  std::vector<WSYS_ITimerTask *, MEM_Allocator<WSYS_ITimerTask *>> m_tasks;
};
