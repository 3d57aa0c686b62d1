/*
 * Looks up one name in the context value at each evaluation; the node holds its own reference to
 * that context, and without a context the result is an error value.
 */
#include "IdentifierExpr.h"
#include "ErrorValue.h"

CIdentifierExpr::CIdentifierExpr(const TextString &identifier, CValue *context)
    : m_context(context), m_identifier(identifier)
{
  if (m_context != nullptr) {
    m_context->AddReference();
  }
}

CIdentifierExpr::~CIdentifierExpr()
{
  if (m_context != nullptr) {
    m_context->ReleaseReference();
  }
}

CValue *CIdentifierExpr::Evaluate()
{
  if (m_context != nullptr) {
    return m_context->LookupIdentifier(m_identifier);
  }
  TextString message(m_identifier);
  message.AppendBytes(" not found", 10);
  return new CErrorValue(message.Text());
}
