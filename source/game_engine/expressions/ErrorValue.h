/* The failure report of the value system: operators that cannot be applied give one instead of
 * failing. Its text is the message in square brackets; it has no replica. */
#pragma once

#include "PropValue.h"

class CErrorValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CErrorValue")

  explicit CErrorValue(const char *message);

  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override { return m_message; }
  double AsNumber() override { return -1; }
  CValue *MakeReplica() override { return nullptr; }

private:
  TextString m_message;
};
