/* A two-operand operator node. It keeps its last result and computes a new one only when an
 * operand says it needs reevaluation (which constants and identifiers always do). */
#pragma once

#include "Expression.h"

class COperator2Expr : public CExpression
{
public:
  GUARDED_CLASS_ALLOC("COperator2Expr")

  /* Takes over the references of both operands. */
  COperator2Expr(VALUE_OPERATOR op, CExpression *left, CExpression *right)
      : m_right(right), m_left(left), m_op(op)
  {
  }
  ~COperator2Expr() override;

  bool GraftOnLeft(CExpression *expression) override;
  CValue *Evaluate() override;
  int KindId() override { return COPERATOR2EXPRESSIONID; }
  bool NeedsReevaluation() override;
  /* The unary node's rule, for each operand in turn. */
  CExpression *ValidateLinks(std::vector<CBrokenLinkInfo *> &links) override;
  void ClearModifiedMarks() override;
  void PassOperator(VALUE_OPERATOR op) override;

private:
  CExpression *m_right;
  CExpression *m_left;
  CValue *m_cached = nullptr;
  VALUE_OPERATOR m_op;
};
