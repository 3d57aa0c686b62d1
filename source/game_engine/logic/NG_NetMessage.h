/* A message between game objects: receiver (empty for everybody), sender, subject and body.
 * Shared by the device's queues, the scene's message hub and sensors, each holding a reference;
 * the last release deletes it. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

class NG_NetMessage
{
public:
  GUARDED_CLASS_ALLOC("NG_NetMessage")

  NG_NetMessage(const TextString &receiver, const TextString &sender, const TextString &subject,
                const TextString &body)
      : m_receiver(receiver), m_sender(sender), m_subject(subject), m_body(body)
  {
  }
  NG_NetMessage(const NG_NetMessage &) = delete;
  NG_NetMessage &operator=(const NG_NetMessage &) = delete;

  NG_NetMessage *AddRef()
  {
    m_refcount++;
    return this;
  }
  /* Deletes the message when this was the last reference. */
  void Release()
  {
    if (--m_refcount <= 0) {
      delete this;
    }
  }
  int RefCount() const { return m_refcount; }

  const TextString &Receiver() const { return m_receiver; }
  const TextString &Sender() const { return m_sender; }
  const TextString &Subject() const { return m_subject; }
  const TextString &Body() const { return m_body; }

private:
  ~NG_NetMessage() = default;

  int m_refcount = 1;
  TextString m_receiver, m_sender, m_subject, m_body;
};
