/* Float values and the operator table with a float on the right. */
#include "FloatValue.h"
#include "BoolValue.h"
#include "IntValue.h"
#include "value_operators.h"

#include <cmath>

void CFloatValue::SetFloat(float value)
{
  m_float = value;
  MarkModified(true);
}

CValue *CFloatValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  switch (op) {
    case VALUE_NEG_OPERATOR:
      return new CFloatValue(-m_float);
    case VALUE_POS_OPERATOR:
      return new CFloatValue(m_float);
    case VALUE_AND_OPERATOR:
    case VALUE_OR_OPERATOR:
    case VALUE_NOT_OPERATOR:
      return value_number_refused(op, val);
    default:
      return val->CalcFinal(VALUE_FLOAT_TYPE, op, this);
  }
}

CValue *value_float_arithmetic(VALUE_OPERATOR op, double l, double r)
{
  switch (op) {
    case VALUE_MOD_OPERATOR:
      return new CFloatValue(float(fmod(l, r)));
    case VALUE_ADD_OPERATOR:
      return new CFloatValue(float(l + r));
    case VALUE_SUB_OPERATOR:
      return new CFloatValue(float(l - r));
    case VALUE_MUL_OPERATOR:
      return new CFloatValue(float(l * r));
    case VALUE_DIV_OPERATOR:
      if (r == 0) {
        return value_error("Division by zero");
      }
      return new CFloatValue(float(l / r));
    default:
      if (value_is_comparison(op)) {
        return CBoolValue::Result(value_compare(op, l, r));
      }
      return value_error(VALUE_ILLEGAL_OPERATOR);
  }
}

CValue *CFloatValue::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  switch (dtype) {
    case VALUE_EMPTY_TYPE:
      if (op == VALUE_NEG_OPERATOR) {
        return new CFloatValue(-m_float);
      }
      if (op == VALUE_POS_OPERATOR) {
        return new CFloatValue(m_float);
      }
      if (op == VALUE_NOT_OPERATOR) {
        return value_error(VALUE_ILLEGAL_OPERATOR);
      }
      /* Nothing on the left contributes nothing. */
      return AddReference();
    case VALUE_INT_TYPE: {
      const int64_t l = static_cast<CIntValue *>(val)->IntValueOf();
      if (op == VALUE_MOD_OPERATOR) {
        return new CFloatValue(float(fmod(double(float(l)), double(m_float))));
      }
      return value_float_arithmetic(op, double(l), m_float);
    }
    case VALUE_FLOAT_TYPE:
      if (op == VALUE_NEG_OPERATOR) {
        return new CFloatValue(-m_float);
      }
      if (op == VALUE_POS_OPERATOR) {
        return new CFloatValue(m_float);
      }
      return value_float_arithmetic(op, static_cast<CFloatValue *>(val)->FloatValueOf(), m_float);
    default:
      return value_number_with_other_left(dtype, op, val, this, "float");
  }
}

PyObject *CFloatValue::ToScriptValue()
{
  return PyFloat_FromDouble(m_float);
}

const TextString &CFloatValue::AsText()
{
  if (!m_text) {
    m_text.emplace();
  }
  m_text->Printf("%f", double(m_float));
  return *m_text;
}

void CFloatValue::AssignFrom(CValue *other)
{
  m_float = float(other->AsNumber());
  MarkModified(true);
}

CValue *CFloatValue::MakeReplica()
{
  CFloatValue *replica = new CFloatValue(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  replica->m_text.reset();
  return replica;
}
