/*
 * Sends text messages through the network device and files the delivered ones in three maps, by
 * receiver, sender and subject. Proceed rebuilds the maps from the device's current messages, and
 * FindMessage intersects them. Each map entry holds its own reference, so a message filed in all
 * three is held three times, and a found message carries a further reference that the caller must
 * release.
 */
#include "NG_NetScene.h"
#include "NG_NetMessage.h"
#include "NG_NetworkDeviceInterface.h"

#include <algorithm>

NG_NetScene::NG_NetScene(NG_NetworkDeviceInterface *device) : m_device(device) {}

NG_NetScene::~NG_NetScene()
{
  ClearMessageMap(m_by_receiver);
  ClearMessageMap(m_by_sender);
  ClearMessageMap(m_by_subject);
}

void NG_NetScene::ClearMessageMap(MessageMap &map)
{
  map.ForEach([](const HashedTextString &, std::vector<NG_NetMessage *> &messages) {
    for (NG_NetMessage *message : messages) {
      message->Release();
    }
  });
  map.Clear();
}

void NG_NetScene::Index(MessageMap &map, const TextString &key, NG_NetMessage *message)
{
  const HashedTextString hashed(key);
  std::vector<NG_NetMessage *> *messages = map.Find(hashed);
  if (messages == nullptr) {
    map.Insert(hashed, {});
    messages = map.Find(hashed);
    if (messages == nullptr) {
      return;
    }
  }
  messages->push_back(message->AddRef());
}

void NG_NetScene::SendMessage(const TextString &receiver, const TextString &sender,
                              const TextString &subject, const TextString &body)
{
  NG_NetMessage *message = new NG_NetMessage(receiver, sender, subject, body);
  if (message == nullptr) {
    return;
  }
  if (m_device != nullptr) {
    m_device->SendNetworkMessage(message);
  }
  // Drops the creation reference; a queue that accepted the message has added its own.
  message->Release();
}

void NG_NetScene::Proceed(double /*time*/)
{
  // Without an online device the maps keep what they held before.
  if (m_device == nullptr || !m_device->IsOnline()) {
    return;
  }
  ClearMessageMap(m_by_receiver);
  ClearMessageMap(m_by_sender);
  ClearMessageMap(m_by_subject);
  for (NG_NetMessage *message : m_device->RetrieveNetworkMessages()) {
    Index(m_by_receiver, message->Receiver(), message);
    Index(m_by_sender, message->Sender(), message);
    Index(m_by_subject, message->Subject(), message);
  }
}

std::vector<NG_NetMessage *> NG_NetScene::FindMessage(const TextString &receiver,
                                                      const TextString &sender,
                                                      const TextString &subject,
                                                      bool accept_broadcasts)
{
  std::vector<NG_NetMessage *> found;
  const std::vector<NG_NetMessage *> *to_receiver = m_by_receiver.Find(HashedTextString(receiver));
  const std::vector<NG_NetMessage *> *from_sender =
      sender.Length() > 0 ? m_by_sender.Find(HashedTextString(sender)) : nullptr;
  const std::vector<NG_NetMessage *> *about =
      subject.Length() > 0 ? m_by_subject.Find(HashedTextString(subject)) : nullptr;
  // A filter that was given but has no list ends the search, and so does an empty receiver. A
  // missing receiver list is not final when broadcasts are accepted, since those may still match.
  if ((receiver.Length() > 0 && !accept_broadcasts && to_receiver == nullptr) ||
      (sender.Length() > 0 && from_sender == nullptr) ||
      (subject.Length() > 0 && about == nullptr) || receiver.Length() == 0) {
    return found;
  }
  const auto in = [](const std::vector<NG_NetMessage *> *list, NG_NetMessage *message) {
    return std::find(list->begin(), list->end(), message) != list->end();
  };
  // After the check above, a null sender or subject list can only mean an empty filter, which lets
  // everything through. With receiver "Door" and subject "open", a message to Door is taken if the
  // "open" list has it too.
  const auto take = [&](const std::vector<NG_NetMessage *> *list) {
    for (NG_NetMessage *message : *list) {
      if ((from_sender == nullptr || in(from_sender, message)) &&
          (about == nullptr || in(about, message))) {
        found.push_back(message->AddRef());
      }
    }
  };
  if (to_receiver != nullptr) {
    take(to_receiver);
  }
  if (accept_broadcasts) {
    // Broadcasts are filed under the empty receiver. The receiver is not empty here, so this is a
    // different list and no message is taken twice.
    if (const std::vector<NG_NetMessage *> *broadcasts = m_by_receiver.Find(HashedTextString(""))) {
      take(broadcasts);
    }
  }
  return found;
}
