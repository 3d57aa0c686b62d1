/*
 * Hands messages back to the same process through two queues: sends go into one while reads come
 * from the other. NextFrame swaps them, so a message becomes readable one frame after it was sent.
 * A queued message is held by a reference that ends with its frame or with the device.
 */
#include "NG_LoopBackNetworkDeviceInterface.h"
#include "NG_NetMessage.h"

#include <cstdio>

NG_LoopBackNetworkDeviceInterface::NG_LoopBackNetworkDeviceInterface()
{
  m_online = true;
}

NG_LoopBackNetworkDeviceInterface::~NG_LoopBackNetworkDeviceInterface()
{
  for (std::deque<NG_NetMessage *> &queue : m_queues) {
    for (NG_NetMessage *message : queue) {
      message->Release();
    }
  }
}

void NG_LoopBackNetworkDeviceInterface::NextFrame()
{
  std::deque<NG_NetMessage *> &current = m_queues[m_current];
  for (NG_NetMessage *message : current) {
    message->Release();
  }
  // The emptied queue takes the next sends; without the clear, its released messages would come
  // back.
  current.clear();
  m_current = 1 - m_current;
  m_dropping = false;
}

void NG_LoopBackNetworkDeviceInterface::SendNetworkMessage(NG_NetMessage *message)
{
  if (message == nullptr) {
    return;
  }
  std::deque<NG_NetMessage *> &next = m_queues[1 - m_current];
  if (next.size() >= MAX_FRAME_MESSAGES) {
    if (!m_dropping) {
      std::fprintf(stderr, "Network messages: more than %zu sent in one logic frame, the rest of "
                   "this frame's are dropped\n", MAX_FRAME_MESSAGES);
      m_dropping = true;
    }
    return;
  }
  next.push_back(message->AddRef());
}

// The pointers are lent without new references, so they last until NextFrame releases this queue.
std::vector<NG_NetMessage *> NG_LoopBackNetworkDeviceInterface::RetrieveNetworkMessages()
{
  const std::deque<NG_NetMessage *> &current = m_queues[m_current];
  return std::vector<NG_NetMessage *>(current.begin(), current.end());
}

TextString NG_LoopBackNetworkDeviceInterface::GetNetworkVersion()
{
  return TextString(char(241));
}
