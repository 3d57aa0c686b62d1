/* The empty value: as the right operand it gives the left one back. */
#include "EmptyValue.h"

CEmptyValue::CEmptyValue()
{
  SetFlag(VALUE_FLAG_MODIFIED, false);
}

const TextString &CEmptyValue::EmptyText()
{
  static const TextString text("");
  return text;
}

CValue *CEmptyValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  return val->CalcFinal(VALUE_EMPTY_TYPE, op, this);
}

CValue *CEmptyValue::CalcFinal(VALUE_DATA_TYPE /*dtype*/, VALUE_OPERATOR /*op*/, CValue *val)
{
  return val->AddReference();
}

CValue *CEmptyValue::MakeReplica()
{
  CEmptyValue *replica = new CEmptyValue(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}
