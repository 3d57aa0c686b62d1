/*
 * Parses its text at the first run, evaluates the expression at every run and posts the outcome to
 * the linked actuators. Names in the expression come back to LookupIdentifier, which tries the
 * linked sensors before the owner. Controller and expression refer to each other, so ReleaseBrick
 * has to break the cycle.
 */
#include "SCA_ExpressionController.h"

#include "BoolValue.h"
#include "Expression.h"
#include "Parser.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"

#include <cmath>
#include <cstdio>

SCA_ExpressionController::SCA_ExpressionController(SCA_IObject *owner, const TextString &text)
    : SCA_IController(owner), m_text(text)
{
}

// The compiled expression is not copied, as it looks names up through the original; the replica
// parses the text itself.
SCA_ExpressionController::SCA_ExpressionController(const SCA_ExpressionController &other)
    : SCA_IController(other), m_text(other.m_text)
{
}

SCA_ExpressionController::~SCA_ExpressionController()
{
  DropExpression();
}

void SCA_ExpressionController::DropExpression()
{
  if (m_expression != nullptr) {
    m_expression->Drop();
    m_expression = nullptr;
  }
}

void SCA_ExpressionController::ReleaseBrick()
{
  /* The compiled expression holds a reference to this controller. */
  DropExpression();
  SCA_IController::ReleaseBrick();
}

CValue *SCA_ExpressionController::MakeReplica()
{
  SCA_ExpressionController *replica = new SCA_ExpressionController(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

CValue *SCA_ExpressionController::LookupIdentifier(const TextString &path)
{
  CValue *found = nullptr;
  for (SCA_ISensor *sensor : m_linked_sensors) {
    if (sensor->ValueName() == path) {
      // When several linked sensors share the name, the last one counts and the earlier result is
      // released.
      if (found != nullptr) {
        found->ReleaseReference();
      }
      found = CBoolValue::Result(sensor->State());
    }
  }
  if (found != nullptr) {
    return found;
  }
  return m_owner ? m_owner->LookupIdentifier(path) : CValue::LookupIdentifier(path);
}

void SCA_ExpressionController::RunController(SCA_LogicManager *manager)
{
  if (m_expression == nullptr) {
    CParser parser;
    parser.SetIdentifierContext(AddReference());
    m_expression = parser.ParseExpression(m_text.Text() ? m_text.Text() : "");
  }
  bool result = false;
  if (m_expression != nullptr) {
    CValue *value = m_expression->Evaluate();
    if (value != nullptr) {
      if (value->IsError()) {
        printf("%s\n", value->AsText().Text());
      }
      else {
        // A magnitude of at least 1e-10 is true, so -0.5 is true and 0 false. A failed parse or an
        // error value posts false.
        result = std::fabs(float(value->AsNumber())) >= 1e-10f;
      }
      value->ReleaseReference();
    }
  }
  SendToActuators(manager, result);
}
