#include "Operator1Expr.h"
#include "EmptyValue.h"

COperator1Expr::~COperator1Expr()
{
  if (m_operand != nullptr) {
    m_operand->Drop();
  }
}

bool COperator1Expr::GraftOnLeft(CExpression *expression)
{
  return m_operand != nullptr && m_operand->GraftOnLeft(expression);
}

/* An empty value on the left, so the operand's CalcFinal with the empty kind decides. No kind
 * keeps or changes its left operand, so one empty value serves every evaluation. */
CValue *COperator1Expr::Evaluate()
{
  static CEmptyValue empty;
  CValue *operand = m_operand->Evaluate();
  CValue *result = empty.Calc(m_op, operand);
  operand->ReleaseReference();
  return result;
}

CExpression *COperator1Expr::ValidateLinks(std::vector<CBrokenLinkInfo *> &links)
{
  return ValidateChild(m_operand, links) ? this : nullptr;
}

void COperator1Expr::PassOperator(VALUE_OPERATOR /*op*/)
{
  m_operand->PassOperator(m_op);
}
