/*
 * Evaluates both operands, lets the left value's Calc combine them, and keeps the result until an
 * operand asks for reevaluation. The node owns both operand trees and the kept value, and gives
 * them up in its destructor.
 */
#include "Operator2Expr.h"

COperator2Expr::~COperator2Expr()
{
  if (m_left != nullptr) {
    m_left->Drop();
  }
  if (m_right != nullptr) {
    m_right->Drop();
  }
  if (m_cached != nullptr) {
    m_cached->ReleaseReference();
  }
}

bool COperator2Expr::GraftOnLeft(CExpression *expression)
{
  if (m_left == nullptr || m_left->KindId() != CCONSTEXPRESSIONID) {
    return false;
  }
  m_left->Drop();
  m_left = expression->Acquire();
  return true;
}

bool COperator2Expr::NeedsReevaluation()
{
  return m_right->NeedsReevaluation() || m_left->NeedsReevaluation();
}

CValue *COperator2Expr::Evaluate()
{
  if (m_cached == nullptr || m_left->NeedsReevaluation() || m_right->NeedsReevaluation()) {
    if (m_cached != nullptr) {
      m_cached->ReleaseReference();
    }
    CValue *left = m_left->Evaluate();
    CValue *right = m_right->Evaluate();
    m_cached = left->Calc(m_op, right);
    left->ReleaseReference();
    right->ReleaseReference();
  }
  // The node keeps its own reference for later evaluations, and the caller must release the one
  // added here.
  return m_cached != nullptr ? m_cached->AddReference() : nullptr;
}

CExpression *COperator2Expr::ValidateLinks(std::vector<CBrokenLinkInfo *> &links)
{
  // Stops at the first operand that fails, so the right one is not visited after a broken left
  // one.
  if (!ValidateChild(m_left, links) || !ValidateChild(m_right, links)) {
    return nullptr;
  }
  return this;
}

void COperator2Expr::ClearModifiedMarks()
{
  m_left->ClearModifiedMarks();
  m_right->ClearModifiedMarks();
}

void COperator2Expr::PassOperator(VALUE_OPERATOR /*op*/)
{
  m_left->PassOperator(m_op);
  m_right->PassOperator(m_op);
}
