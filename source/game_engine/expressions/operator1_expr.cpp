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

/* An empty value on the left, so the operand's CalcFinal with the empty kind decides. */
CValue *COperator1Expr::Evaluate()
{
  CValue *operand = m_operand->Evaluate();
  CEmptyValue *empty = new CEmptyValue;
  CValue *result = empty != nullptr ? empty->Calc(m_op, operand) : nullptr;
  if (empty != nullptr) {
    empty->ReleaseReference();
  }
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
