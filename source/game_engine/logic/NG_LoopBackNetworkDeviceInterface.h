/* Delivers messages within the running program one logic frame after they are sent: sends go
 * to the queue that is not current, and each frame the current queue is dropped and the queues
 * swap. */
#pragma once

#include "NG_NetworkDeviceInterface.h"

#include <cstddef>
#include <deque>

class NG_LoopBackNetworkDeviceInterface : public NG_NetworkDeviceInterface
{
public:
  GUARDED_CLASS_ALLOC("NG_LoopBackNetworkDeviceInterface")

  NG_LoopBackNetworkDeviceInterface();
  ~NG_LoopBackNetworkDeviceInterface() override;

  void NextFrame() override;
  bool Connect(const TextString &, unsigned int, const TextString &, unsigned int,
               unsigned int) override
  {
    return true;
  }
  bool Disconnect() override { return true; }
  void SendNetworkMessage(NG_NetMessage *message) override;
  std::vector<NG_NetMessage *> RetrieveNetworkMessages() override;
  TextString GetNetworkVersion() override;

  /* Messages come from scripts and documents: one frame's queue holds at most this many. */
  static constexpr size_t MAX_FRAME_MESSAGES = 65536;

private:
  std::deque<NG_NetMessage *> m_queues[2];
  int m_current = 0;
  bool m_dropping = false;
};
