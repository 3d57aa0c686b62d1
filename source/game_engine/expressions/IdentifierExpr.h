/* A name looked up in a context value (the logic brick that owns the expression) each time it
 * is evaluated. */
#pragma once

#include "Expression.h"

class CIdentifierExpr : public CExpression
{
public:
  GUARDED_CLASS_ALLOC("CIdentifierExpr")

  /* Copies the text; adds its own reference to context (which may be null). */
  CIdentifierExpr(const TextString &identifier, CValue *context);
  ~CIdentifierExpr() override;

  /* The context's LookupIdentifier; without a context an error value "<name> not found". */
  CValue *Evaluate() override;
  int KindId() override { return CIDENTIFIEREXPRESSIONID; }
  bool NeedsReevaluation() override { return true; }

private:
  CValue *m_context;
  TextString m_identifier;
};
