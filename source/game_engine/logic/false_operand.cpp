/*
 * Runs an operator with a temporary boolean false as the receiving operand, then releases that
 * operand, so that the caller is left with the result alone.
 */
#include "FalseOperand.h"

#include "BoolValue.h"

CValue *SCA_CalcAsFalse(VALUE_OPERATOR op, CValue *val)
{
  CValue *stand_in = new CBoolValue(false, "");
  if (stand_in == nullptr) {
    return nullptr;
  }
  CValue *result = stand_in->Calc(op, val);
  stand_in->ReleaseReference();
  return result;
}

CValue *SCA_CalcFinalAsFalse(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  CValue *stand_in = new CBoolValue(false, "");
  if (stand_in == nullptr) {
    return nullptr;
  }
  CValue *result = stand_in->CalcFinal(dtype, op, val);
  stand_in->ReleaseReference();
  return result;
}
