/*
 * Watches one property of the owner and triggers when its condition starts or stops holding.
 * CheckCondition works out the condition for the current mode, and EvaluateSensor compares it with
 * the last one. Interval mode evaluates an expression built from the property name and the two
 * bound texts, so it has to be rebuilt whenever a bound changes. That expression refers back to
 * the sensor, which makes the order of release matter.
 */
#include "SCA_PropertySensor.h"

#include "BoolValue.h"
#include "Expression.h"
#include "FloatValue.h"
#include "Parser.h"
#include "SCA_IObject.h"

#include <cstdio>

SCA_PropertySensor::SCA_PropertySensor(SCA_EventManager *manager, SCA_IObject *owner,
                                       const TextString &property_name, const TextString &value,
                                       const TextString &maximum, int mode)
    : SCA_ISensor(owner, manager), m_mode(mode), m_value(value), m_maximum(maximum),
      m_property_name(property_name)
{
  if (owner != nullptr) {
    // The starting text is remembered so that changed mode does not take the first value it reads
    // for a change. A missing property comes back as an error value, which must be released like
    // any other.
    CValue *found = owner->LookupIdentifier(property_name);
    if (!found->IsError()) {
      m_previous = found->AsText();
    }
    found->ReleaseReference();
  }
  if (m_mode == PROP_INTERVAL) {
    BuildIntervalExpression();
  }
  m_last = m_invert;
  m_reset_pending = true;
}

// The interval expression is not copied, as it looks names up through the source sensor.
// MakeReplica builds a new one once the replica is prepared.
SCA_PropertySensor::SCA_PropertySensor(const SCA_PropertySensor &other)
    : SCA_ISensor(other), m_mode(other.m_mode), m_value(other.m_value),
      m_maximum(other.m_maximum), m_property_name(other.m_property_name),
      m_previous(other.m_previous), m_last(other.m_last), m_recent(other.m_recent)
{
}

SCA_PropertySensor::~SCA_PropertySensor()
{
  DropExpression();
}

void SCA_PropertySensor::DropExpression()
{
  if (m_interval != nullptr) {
    m_interval->Drop();
    m_interval = nullptr;
  }
}

void SCA_PropertySensor::ReleaseBrick()
{
  /* The expression holds a reference to this sensor: drop it first, or the count never ends. */
  DropExpression();
  SCA_ISensor::ReleaseBrick();
}

void SCA_PropertySensor::BuildIntervalExpression()
{
  DropExpression();
  // With the value 1, the property hp and the maximum 10 the text becomes "(1 <= hp) && ( hp <=
  // 10)", so both bounds belong to the interval. The lengths passed for the fixed pieces must
  // match their literals.
  TextString text("(");
  text.AppendBytes(m_value.Text(), m_value.Length());
  text.AppendBytes(" <= ", 4);
  text.AppendBytes(m_property_name.Text(), m_property_name.Length());
  text.AppendBytes(") && ( ", 7);
  text.AppendBytes(m_property_name.Text(), m_property_name.Length());
  text.AppendBytes(" <= ", 4);
  text.AppendBytes(m_maximum.Text(), m_maximum.Length());
  text.AppendBytes(")", 1);
  CParser parser;
  parser.SetIdentifierContext(AddReference());
  m_interval = parser.ParseExpression(text.Text());
}

void SCA_PropertySensor::SetMode(int mode)
{
  // Leaving interval mode keeps the old expression, but CheckCondition reads it in that mode only,
  // and coming back builds it anew from the current texts.
  m_mode = mode;
  if (mode == PROP_INTERVAL) {
    BuildIntervalExpression();
  }
}

void SCA_PropertySensor::SetValueText(const TextString &value)
{
  m_value = value;
  if (m_mode == PROP_INTERVAL) {
    BuildIntervalExpression();
  }
}

void SCA_PropertySensor::SetMaximumText(const TextString &maximum)
{
  m_maximum = maximum;
  if (m_mode == PROP_INTERVAL) {
    BuildIntervalExpression();
  }
}

void SCA_PropertySensor::ResetSensor()
{
  m_recent = false;
  m_last = m_invert;
  m_reset_pending = true;
}

CValue *SCA_PropertySensor::MakeReplica()
{
  SCA_PropertySensor *replica = new SCA_PropertySensor(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  replica->ResetSensor();
  if (replica->m_mode == PROP_INTERVAL) {
    replica->BuildIntervalExpression();
  }
  return replica;
}

CValue *SCA_PropertySensor::LookupIdentifier(const TextString &path)
{
  return m_owner ? m_owner->LookupIdentifier(path) : CValue::LookupIdentifier(path);
}

bool SCA_PropertySensor::CheckCondition()
{
  switch (m_mode) {
    case PROP_EQUAL:
    case PROP_NEQUAL: {
      bool match = false;
      if (m_owner != nullptr) {
        CValue *property = m_owner->LookupIdentifier(m_property_name);
        if (!property->IsError()) {
          const TextString &text = property->AsText();
          // Comparing addresses tells a real boolean, which returns one of the two shared texts,
          // from a string property that merely reads the same. For a boolean, m_value itself is
          // turned to upper case, so "true" matches too.
          if (&text == &CBoolValue::TrueText() || &text == &CBoolValue::FalseText()) {
            m_value.ToUpper();
          }
          match = text == m_value;
          float parsed;
          // Texts of equal numbers can differ, so a float gets a second try by number: a property
          // of 2.5 matches the value "2.50".
          if (!match && dynamic_cast<CFloatValue *>(property) != nullptr &&
              sscanf(m_value.Text() ? m_value.Text() : "", "%f", &parsed) == 1) {
            match = double(static_cast<CFloatValue *>(property)->FloatValueOf()) ==
                    double(parsed);
          }
        }
        property->ReleaseReference();
      }
      // A missing owner or property leaves match false, so the not-equal mode holds in that case.
      return m_mode == PROP_NEQUAL ? !match : match;
    }
    case PROP_INTERVAL: {
      if (m_interval == nullptr) {
        return false;
      }
      CValue *result = m_interval->Evaluate();
      // Only a boolean true counts, again by the address of its shared text; a result such as the
      // number 1 does not hold.
      const bool holds = result && &result->AsText() == &CBoolValue::TrueText();
      if (result != nullptr) {
        result->ReleaseReference();
      }
      return holds;
    }
    case PROP_CHANGED: {
      if (m_owner == nullptr) {
        return false;
      }
      bool changed = false;
      CValue *property = m_owner->LookupIdentifier(m_property_name);
      // The new text is stored at once, so a single change holds for one evaluation only.
      // EvaluateSensor then sees the condition go on and off again and triggers for both.
      if (!property->IsError() && property->AsText() != m_previous) {
        m_previous = property->AsText();
        changed = true;
      }
      property->ReleaseReference();
      return changed;
    }
    default:
      return false;
  }
}

bool SCA_PropertySensor::EvaluateSensor()
{
  const bool condition = CheckCondition();
  m_recent = condition;
  // The reset result is taken on every evaluation, even when the condition has changed, so a
  // pending reset is not left over for a later one.
  const bool result = TakeResetResult();
  if (condition == m_last) {
    return result;
  }
  m_last = condition;
  return true;
}
