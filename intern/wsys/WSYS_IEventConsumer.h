/* Receivers of delivered events. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

class WSYS_IEventConsumer
{
public:
  virtual ~WSYS_IEventConsumer() = default;
  /* True when the consumer handled the event. */
  virtual bool consume(WSYS_IEvent *event) = 0;

  WSYS_GUARDED_ALLOC_DECLARE
};

/* Calls a plain callback with the user data given at construction. */
class WSYS_CallbackEventConsumer : public WSYS_IEventConsumer
{
public:
  WSYS_CallbackEventConsumer(WSYS_EventCallback callback, void *user_data)
      : m_callback(callback), m_userData(user_data)
  {
  }
  bool consume(WSYS_IEvent *event) override;

private:
  WSYS_EventCallback m_callback;
  void *m_userData;
};
