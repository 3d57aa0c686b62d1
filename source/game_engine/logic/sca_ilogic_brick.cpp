/*
 * Holds what sensors, controllers and actuators have in common: owner, priorities, event value and
 * a place in a priority queue. As an operand in an expression a brick counts as false. It owns a
 * reference to its event value, which a copy shares with a reference of its own.
 */
#include "SCA_ILogicBrick.h"

#include "FalseOperand.h"
#include "SCA_IObject.h"

#include <cstdio>

SCA_ILogicBrick::SCA_ILogicBrick(SCA_IObject *owner) : m_owner(owner) {}

SCA_ILogicBrick::SCA_ILogicBrick(const SCA_ILogicBrick &other)
    : CValue(other), m_owner(other.m_owner), m_execute_priority(other.m_execute_priority),
      m_object_execution_priority(other.m_object_execution_priority), m_active(other.m_active),
      m_event_value(other.m_event_value ? other.m_event_value->AddReference() : nullptr),
      m_text(other.m_text), m_name(other.m_name)
{
}

SCA_ILogicBrick::~SCA_ILogicBrick()
{
  if (m_event_value != nullptr) {
    m_event_value->ReleaseReference();
  }
}

static const char *owner_name(SCA_ILogicBrick *brick)
{
  return brick->Owner() ? brick->Owner()->ValueName().Text() : "";
}

void SCA_ILogicBrick::ReportMissingLink(const char *kind, SCA_ILogicBrick *other,
                                        const char *other_kind)
{
  printf("Missing link from %s %s:%s to %s %s:%s\n", kind, owner_name(this), ValueName().Text(),
         other_kind, owner_name(other), other->ValueName().Text());
}

bool SCA_ILogicBrick::LessThan(const SCA_ILogicBrick *other) const
{
  // The object's priority decides and the brick's own breaks ties: 1 with 9 comes before 2 with 0.
  return m_object_execution_priority < other->m_object_execution_priority ||
         (m_object_execution_priority == other->m_object_execution_priority &&
          m_execute_priority < other->m_execute_priority);
}

CValue *SCA_ILogicBrick::Calc(VALUE_OPERATOR op, CValue *val)
{
  return SCA_CalcAsFalse(op, val);
}

CValue *SCA_ILogicBrick::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  return SCA_CalcFinalAsFalse(dtype, op, val);
}

void SCA_ILogicBrick::JoinQueueByPriority(SG_QList &head)
{
  for (SG_QList *it = head.QFirst(); it != nullptr && it != &head; it = it->QNext()) {
    // A brick goes ahead of its equals: a 3 joining 1, 3, 5 lands right after the 1.
    if (static_cast<SCA_ILogicBrick *>(it)->m_execute_priority >= m_execute_priority) {
      it->QPrev()->QAddFront(this);
      return;
    }
  }
  head.QAddBack(this);
}

const TextString &SCA_ILogicBrick::AsText()
{
  return m_name.Length() > 0 ? m_name : m_text;
}

// Takes over the caller's reference without adding one.
void SCA_ILogicBrick::AssignEventValue(CValue *value)
{
  if (m_event_value != nullptr) {
    m_event_value->ReleaseReference();
  }
  m_event_value = value;
}
