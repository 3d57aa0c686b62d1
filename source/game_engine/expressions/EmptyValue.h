/* No value: the else branch of an IF without one, and the left operand of unary operators.
 * Combined as the right operand it gives the left operand itself. */
#pragma once

#include "PropValue.h"

class CEmptyValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CEmptyValue")

  /* Starts without the modified mark. */
  CEmptyValue();

  static const TextString &EmptyText();

  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override { return EmptyText(); }
  double AsNumber() override { return 0; }
  CValue *MakeReplica() override;

private:
  CEmptyValue(const CEmptyValue &other) = default;
};
