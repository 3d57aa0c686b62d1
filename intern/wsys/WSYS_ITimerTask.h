/* A timer as the callers see it: the system makes and owns it. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

/* Holds one timer's callback, schedule and caller data behind plain accessors, so the timer
   manager can fire and delete tasks without knowing their concrete class. */
class WSYS_ITimerTask
{
public:
  virtual ~WSYS_ITimerTask() = default;
  virtual WSYS_TimerCallback callback() const = 0;
  virtual void setCallback(WSYS_TimerCallback callback) = 0;
  virtual void *userData() const = 0;
  virtual void setUserData(void *user_data) = 0;
  virtual WSYS_Time start() const = 0;
  /* Leaves next() unchanged, so a pending firing does not move. */
  virtual void setStart(WSYS_Time start) = 0;
  virtual WSYS_Time interval() const = 0;
  virtual void setInterval(WSYS_Time interval) = 0;
  /* Begins equal to start(); with 100 here the task fires at 101, not at 100, then this grows by
     one interval. */
  virtual WSYS_Time next() const = 0;
  virtual void setNext(WSYS_Time next) = 0;
  virtual uint32_t auxData() const = 0;
  virtual void setAuxData(uint32_t aux) = 0;

  WSYS_GUARDED_ALLOC_DECLARE
};
