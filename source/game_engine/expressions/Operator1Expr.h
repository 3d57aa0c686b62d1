/* A unary operator node: the operand's CalcFinal decides, with an empty value on the left. */
#pragma once

#include "Expression.h"

class COperator1Expr : public CExpression
{
public:
  GUARDED_CLASS_ALLOC("COperator1Expr")

  /* Takes over the reference of operand. */
  COperator1Expr(VALUE_OPERATOR op, CExpression *operand) : m_op(op), m_operand(operand) {}
  ~COperator1Expr() override;

  bool GraftOnLeft(CExpression *expression) override;
  CValue *Evaluate() override;
  int KindId() override { return COPERATOR1EXPRESSIONID; }
  bool NeedsReevaluation() override { return m_operand->NeedsReevaluation(); }
  CExpression *ValidateLinks(std::vector<CBrokenLinkInfo *> &links) override;
  void ClearModifiedMarks() override { m_operand->ClearModifiedMarks(); }
  void PassOperator(VALUE_OPERATOR op) override;

private:
  VALUE_OPERATOR m_op;
  CExpression *m_operand;
};
