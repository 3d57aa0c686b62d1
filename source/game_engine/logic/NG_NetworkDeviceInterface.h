/* Where messages travel between game objects. The only device is the loop-back one. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

#include <vector>

class NG_NetMessage;

class NG_NetworkDeviceInterface
{
public:
  GUARDED_CLASS_ALLOC("NG_NetworkDeviceInterface")

  NG_NetworkDeviceInterface() = default;
  NG_NetworkDeviceInterface(const NG_NetworkDeviceInterface &) = delete;
  NG_NetworkDeviceInterface &operator=(const NG_NetworkDeviceInterface &) = delete;
  virtual ~NG_NetworkDeviceInterface() = default;

  virtual void NextFrame() = 0;
  virtual bool Connect(const TextString &address, unsigned int port, const TextString &password,
                       unsigned int local_port, unsigned int timeout) = 0;
  virtual bool Disconnect() = 0;
  virtual void SendNetworkMessage(NG_NetMessage *message) = 0;
  /* The messages delivered this frame; the vector holds no references. */
  virtual std::vector<NG_NetMessage *> RetrieveNetworkMessages() = 0;
  virtual TextString GetNetworkVersion() = 0;

  bool IsOnline() const { return m_online; }
  void Online(bool online) { m_online = online; }

protected:
  bool m_online = false;
};
