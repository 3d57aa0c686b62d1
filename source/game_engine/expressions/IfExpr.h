/* IF(guard, then, else): only the branch the boolean guard chooses is evaluated. */
#pragma once

#include "Expression.h"

class CIfExpr : public CExpression
{
public:
  GUARDED_CLASS_ALLOC("CIfExpr")

  /* Takes over the references of the three nodes. */
  CIfExpr(CExpression *guard, CExpression *then_branch, CExpression *else_branch)
      : m_guard(guard), m_then(then_branch), m_else(else_branch)
  {
  }
  ~CIfExpr() override;

  /* A guard that is not a boolean value gives the error "Guard should be of boolean type". */
  CValue *Evaluate() override;
  int KindId() override { return CIFEXPRESSIONID; }
  bool NeedsReevaluation() override;
  virtual bool MergeExpression(CExpression *, CExpression *, CExpression *, CExpression *)
  {
    return false;
  }

private:
  CExpression *m_guard;
  CExpression *m_then;
  CExpression *m_else;
};
