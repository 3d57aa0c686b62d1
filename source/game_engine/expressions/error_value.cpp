/* Error values: every operator on one folds its text into a longer error. */
#include "ErrorValue.h"
#include "value_operators.h"

#include <cstring>

CErrorValue::CErrorValue(const char *message)
{
  m_message = "[";
  m_message.AppendBytes(message, int(strlen(message)));
  m_message.AppendBytes("]", 1);
  SetFlag(VALUE_FLAG_ERROR, true);
}

CValue *CErrorValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  switch (op) {
    case VALUE_NEG_OPERATOR:
    case VALUE_POS_OPERATOR:
    case VALUE_NOT_OPERATOR:
      return value_error("", OperatorText(op), m_message);
    default:
      return val->CalcFinal(VALUE_ERROR_TYPE, op, this);
  }
}

CValue *CErrorValue::CalcFinal(VALUE_DATA_TYPE /*dtype*/, VALUE_OPERATOR op, CValue *val)
{
  return value_error(val->AsText(), OperatorText(op), m_message);
}
