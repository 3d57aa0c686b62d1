/* A game scene's message hub: once per logic frame it indexes the messages its device
 * delivered by receiver, sender and subject, so that message sensors find theirs. */
#pragma once

#include "GuardedAllocation.h"
#include "HashedStringMap.h"

#include <vector>

class NG_NetMessage;
class NG_NetworkDeviceInterface;

class NG_NetScene
{
public:
  GUARDED_CLASS_ALLOC("NG_NetScene")

  explicit NG_NetScene(NG_NetworkDeviceInterface *device);
  NG_NetScene(const NG_NetScene &) = delete;
  NG_NetScene &operator=(const NG_NetScene &) = delete;
  /* Releases the index; the device is not the hub's. */
  ~NG_NetScene();

  /* The device's queue keeps the message alive until it is delivered. */
  void SendMessage(const TextString &receiver, const TextString &sender,
                   const TextString &subject, const TextString &body);
  /* Indexes this frame's messages; the time is not read. */
  void Proceed(double time);
  /* Each message found holds a reference the caller releases. An empty sender or subject
   * matches any; broadcasts are the messages to the empty receiver. */
  std::vector<NG_NetMessage *> FindMessage(const TextString &receiver, const TextString &sender,
                                           const TextString &subject, bool accept_broadcasts);

  NG_NetworkDeviceInterface *Device() const { return m_device; }

private:
  using MessageMap = HashedStringMap<std::vector<NG_NetMessage *>>;

  void ClearMessageMap(MessageMap &map);
  static void Index(MessageMap &map, const TextString &key, NG_NetMessage *message);

  NG_NetworkDeviceInterface *m_device;
  MessageMap m_by_receiver, m_by_sender, m_by_subject;
};
