/*
 * The sensor polls the network scene for messages addressed to its owner's name under its subject,
 * and turns what it finds into a count and two lists that scripts can read. The actuator is the
 * sending side: on a positive event it posts one message carrying its owner's name as sender. The
 * lists live from one EvaluateSensor call to the next, which drops them before it looks for new
 * messages. The sensor holds a reference on each list, so copying, dropping and destroying must
 * keep those references balanced.
 */
#include "DV_NetworkMessageActuator.h"
#include "DV_NetworkMessageSensor.h"

#include "ListValue.h"
#include "NG_NetMessage.h"
#include "NG_NetScene.h"
#include "SCA_IObject.h"
#include "StringValue.h"

DV_NetworkMessageSensor::DV_NetworkMessageSensor(SCA_EventManager *manager, NG_NetScene *hub,
                                                 SCA_IObject *owner, const TextString &subject)
    : SCA_ISensor(owner, manager), m_hub(hub), m_subject(subject)
{
}

/* The replica shares this frame's lists, each holding its own reference. */
DV_NetworkMessageSensor::DV_NetworkMessageSensor(const DV_NetworkMessageSensor &other)
    : SCA_ISensor(other), m_hub(other.m_hub), m_subject(other.m_subject),
      m_frame_message_count(other.m_frame_message_count), m_up(other.m_up),
      m_body_list(other.m_body_list), m_subject_list(other.m_subject_list)
{
  if (m_body_list != nullptr) {
    m_body_list->AddReference();
  }
  if (m_subject_list != nullptr) {
    m_subject_list->AddReference();
  }
}

DV_NetworkMessageSensor::~DV_NetworkMessageSensor()
{
  DropLists();
}

// Setting each pointer to null after its release makes a second call harmless, and it tells the
// script getters that no list exists.
void DV_NetworkMessageSensor::DropLists()
{
  if (m_body_list != nullptr) {
    m_body_list->ReleaseReference();
    m_body_list = nullptr;
  }
  if (m_subject_list != nullptr) {
    m_subject_list->ReleaseReference();
    m_subject_list = nullptr;
  }
}

bool DV_NetworkMessageSensor::EvaluateSensor()
{
  const bool was_up = m_up;
  m_up = false;
  DropLists();
  std::vector<NG_NetMessage *> messages;
  if (m_hub != nullptr && m_owner != nullptr) {
    messages = m_hub->FindMessage(m_owner->ValueName(), TextString(""), m_subject, true);
  }
  m_frame_message_count = int(messages.size());
  if (!messages.empty()) {
    m_up = true;
    // Lists are made only when something arrived; otherwise both pointers stay null after
    // DropLists and the count is 0.
    m_body_list = new CListValue;
    m_subject_list = new CListValue;
  }
  for (NG_NetMessage *message : messages) {
    if (m_body_list != nullptr) {
      m_body_list->Append(new CStringValue(message->Body().Text(), "body"));
    }
    if (m_subject_list != nullptr) {
      m_subject_list->Append(new CStringValue(message->Subject().Text(), "subject"));
    }
    // The release comes after both appends because the message's body and subject are read up to
    // that point.
    message->Release();
  }
  // The falling edge is reported once as well. With message counts 2, 0, 0 over three calls the
  // results are true, true, false: the second call finds m_up false but was_up true.
  return m_up || was_up != m_up;
}

CValue *DV_NetworkMessageSensor::MakeReplica()
{
  DV_NetworkMessageSensor *replica = new DV_NetworkMessageSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

DV_NetworkMessageActuator::DV_NetworkMessageActuator(SCA_IObject *owner, NG_NetScene *hub,
                                                     const TextString &receiver,
                                                     const TextString &subject,
                                                     bool body_is_property,
                                                     const TextString &body)
    : SCA_IActuator(owner, KIND), m_hub(hub), m_receiver(receiver), m_subject(subject),
      m_body_is_property(body_is_property), m_body(body)
{
}

bool DV_NetworkMessageActuator::Step()
{
  if (TakeNegativeOnly() || m_owner == nullptr || m_hub == nullptr) {
    return false;
  }
  // With m_body_is_property set, m_body holds a property name, and the owner's text for it is
  // looked up at the moment of sending.
  const TextString &body = m_body_is_property ? m_owner->PropertyText(m_body) : m_body;
  m_hub->SendMessage(m_receiver, m_owner->ValueName(), m_subject, body);
  return false;
}

CValue *DV_NetworkMessageActuator::MakeReplica()
{
  DV_NetworkMessageActuator *replica = new DV_NetworkMessageActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}
