/*
 * Changes one property of the owner when stepped: it toggles it, copies it from another object, or
 * assigns or adds the value of an expression. The expression is parsed from m_value on first use
 * and kept until that text changes. While m_source is set, the source object is told that this
 * actuator points to it, so constructor, replica, retargeting and destructor must keep that
 * registration in step with the pointer.
 */
#include "SCA_PropertyActuator.h"

#include "BoolValue.h"
#include "ConstExpr.h"
#include "Operator2Expr.h"
#include "Parser.h"
#include "SCA_IObject.h"

SCA_PropertyActuator::SCA_PropertyActuator(SCA_IObject *owner, SCA_IObject *source,
                                           const TextString &property_name,
                                           const TextString &value, int mode)
    : SCA_IActuator(owner, 4), m_mode(mode), m_property_name(property_name), m_value(value),
      m_source(source)
{
  if (m_source != nullptr) {
    m_source->NoteTargetingActuator(this);
  }
}

/* The replica parses its own expression: the parsed one refers to the source's owner. */
SCA_PropertyActuator::SCA_PropertyActuator(const SCA_PropertyActuator &other)
    : SCA_IActuator(other), m_mode(other.m_mode), m_property_name(other.m_property_name),
      m_value(other.m_value), m_source(other.m_source)
{
}

SCA_PropertyActuator::~SCA_PropertyActuator()
{
  if (m_parsed != nullptr) {
    m_parsed->Drop();
  }
  if (m_source != nullptr) {
    m_source->ForgetTargetingActuator(this);
  }
}

void SCA_PropertyActuator::ReleaseBrick()
{
  // The parsed expression holds a reference to this actuator as its identifier context. It has to
  // go before the base class releases the brick, or that reference would keep the actuator alive.
  if (m_parsed != nullptr) {
    m_parsed->Drop();
    m_parsed = nullptr;
  }
  SCA_IActuator::ReleaseBrick();
}

CValue *SCA_PropertyActuator::LookupIdentifier(const TextString &path)
{
  // The parser is given this actuator as context, so names in the expression resolve through the
  // current owner.
  return m_owner ? m_owner->LookupIdentifier(path) : CValue::LookupIdentifier(path);
}

CValue *SCA_PropertyActuator::MakeReplica()
{
  SCA_PropertyActuator *replica = new SCA_PropertyActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

void SCA_PropertyActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  // Copying takes over m_source but does not register the replica, so that is done here. Otherwise
  // the source could disappear without the replica's pointer being cleared.
  if (m_source != nullptr) {
    m_source->NoteTargetingActuator(this);
  }
}

bool SCA_PropertyActuator::ForgetObject(SCA_IObject *object)
{
  // The result tells whether the object was the one pointed to. Its own record of this actuator is
  // not touched here.
  if (object != m_source) {
    return false;
  }
  m_source = nullptr;
  return true;
}

void SCA_PropertyActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  auto it = map.find(m_source);
  if (m_source == nullptr || it == map.end()) {
    return;
  }
  // The old source must drop its record before the pointer moves on, or it would keep an entry for
  // an actuator that no longer points to it. A source that is not in the map stays as it is.
  m_source->ForgetTargetingActuator(this);
  m_source = it->second;
  if (m_source != nullptr) {
    m_source->NoteTargetingActuator(this);
  }
}

CExpression *SCA_PropertyActuator::ValueExpression()
{
  // The kept expression is valid only for the text it was parsed from, so a new m_value leads to a
  // new parse at the next step.
  if (m_parsed != nullptr && m_parsed_text == m_value) {
    return m_parsed;
  }
  if (m_parsed != nullptr) {
    m_parsed->Drop();
    m_parsed = nullptr;
  }
  if (m_owner == nullptr) {
    return nullptr;
  }
  CParser parser;
  /* Held by the kept expression: the object would hold itself through it. */
  parser.SetIdentifierContext(AddReference());
  m_parsed = parser.ParseExpression(m_value.Text() ? m_value.Text() : "");
  m_parsed_text = m_value;
  return m_parsed;
}

bool SCA_PropertyActuator::Step()
{
  // Every path of this method returns false, so the change is made once and the actuator does not
  // ask for further steps.
  if (TakeNegativeOnly() || m_owner == nullptr) {
    return false;
  }
  if (m_mode == KX_ACT_PROP_TOGGLE) {
    CValue *property = m_owner->FindProperty(m_property_name);
    if (property != nullptr) {
      // Any nonzero number counts as true: a property of 0 becomes true and one of 5 becomes
      // false. A property that does not exist is created as true further down.
      CValue *flipped = new CBoolValue(property->AsNumber() == 0.0);
      if (flipped != nullptr) {
        property->AssignFrom(flipped);
        flipped->ReleaseReference();
      }
    }
    else {
      CValue *truth = new CBoolValue(true);
      if (truth != nullptr) {
        m_owner->StoreProperty(m_property_name, truth);
        truth->ReleaseReference();
      }
    }
    return false;
  }
  if (m_mode == KX_ACT_PROP_COPY) {
    CValue *copied = m_source ? m_source->FindProperty(m_value) : nullptr;
    // A replica is stored, so a later change to one object's property does not show in the
    // other's. With no source or no such property, nothing changes.
    CValue *replica = copied ? copied->MakeReplica() : nullptr;
    if (replica != nullptr) {
      m_owner->StoreProperty(m_property_name, replica);
      replica->ReleaseReference();
    }
    return false;
  }
  CExpression *expression = ValueExpression();
  if (expression == nullptr) {
    return false;
  }
  CValue *property = m_owner->FindProperty(m_property_name);
  if (m_mode == KX_ACT_PROP_ASSIGN) {
    CValue *result = expression->Evaluate();
    /* A value text that does not parse evaluates to an error, and changes nothing. */
    if (result != nullptr && result->IsError()) {
      result->ReleaseReference();
    }
    else if (result != nullptr) {
      // An existing property is changed in place and stays the same value object; only a missing
      // one is added to the owner.
      if (property != nullptr) {
        property->AssignFrom(result);
      }
      else {
        m_owner->StoreProperty(m_property_name, result);
      }
      result->ReleaseReference();
    }
  }
  else if (m_mode == KX_ACT_PROP_ADD && property != nullptr) {
    // The sum is a temporary expression of the current value and the kept one: a property of 3
    // with the text "2" becomes 5. Acquire gives the sum its own hold on the kept expression, so
    // dropping the sum leaves m_parsed usable. Add does nothing if the property is missing.
    CExpression *current = new CConstExpr(property->AddReference());
    CExpression *sum = current ? new COperator2Expr(VALUE_ADD_OPERATOR, current,
                                                    expression->Acquire()) :
                                 nullptr;
    if (sum == nullptr) {
      if (current != nullptr) {
        current->Drop();
      }
      return false;
    }
    CValue *result = sum->Evaluate();
    if (result != nullptr && !result->IsError()) {
      property->AssignFrom(result);
    }
    if (result != nullptr) {
      result->ReleaseReference();
    }
    sum->Drop();
  }
  return false;
}
