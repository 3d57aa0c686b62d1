/* A constant leaf: its value, shared with every evaluation. */
#pragma once

#include "Expression.h"

class CConstExpr : public CExpression
{
public:
  GUARDED_CLASS_ALLOC("CConstExpr")

  /* Takes over the reference of value. */
  explicit CConstExpr(CValue *value) : m_value(value) {}
  ~CConstExpr() override;

  CValue *Evaluate() override { return m_value->AddReference(); }
  int KindId() override { return CCONSTEXPRESSIONID; }
  bool NeedsReevaluation() override { return m_value->NeedsRecalculation(); }
  CExpression *ValidateLinks(std::vector<CBrokenLinkInfo *> &links) override;
  void ClearModifiedMarks() override;
  void PassOperator(VALUE_OPERATOR op) override { m_value->OperatorHook(op); }
  virtual double Weight() { return -1; }

private:
  CValue *m_value;
};
