#include "IfExpr.h"
#include "BoolValue.h"
#include "ErrorValue.h"

CIfExpr::~CIfExpr()
{
  m_guard->Drop();
  m_then->Drop();
  m_else->Drop();
}

/* Only the boolean values' own texts count as true or false, not equal characters. */
CValue *CIfExpr::Evaluate()
{
  CValue *guard = m_guard->Evaluate();
  const TextString *text = &guard->AsText();
  guard->ReleaseReference();
  if (text == &CBoolValue::TrueText()) {
    return m_then->Evaluate();
  }
  if (text == &CBoolValue::FalseText()) {
    return m_else->Evaluate();
  }
  return new CErrorValue("Guard should be of boolean type");
}

bool CIfExpr::NeedsReevaluation()
{
  return m_guard->NeedsReevaluation() || m_then->NeedsReevaluation() || m_else->NeedsReevaluation();
}
