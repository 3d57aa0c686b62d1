/* Truth values and the operator table with a truth value on the right. */
#include "BoolValue.h"
#include "StringValue.h"
#include "value_operators.h"

#include <new>

CBoolValue::CBoolValue(bool value, const char *name, bool allocated) : m_bool(value)
{
  SetValueName(name);
  if (!allocated) {
    Disown();
  }
}

const TextString CBoolValue::s_true_text("TRUE");
const TextString CBoolValue::s_false_text("FALSE");

CBoolValue::CBoolValue(bool value, SharedTag) : m_bool(value)
{
  MarkShared();
}

/* In static storage and never destroyed: no block for the leak report, and no destructor
 * running after the interpreter has ended. The storage's own reference keeps the count above 0. */
CValue *CBoolValue::Result(bool value)
{
  alignas(CBoolValue) static unsigned char true_storage[sizeof(CBoolValue)];
  alignas(CBoolValue) static unsigned char false_storage[sizeof(CBoolValue)];
  static CBoolValue *const shared_true = ::new (true_storage) CBoolValue(true, SharedTag());
  static CBoolValue *const shared_false = ::new (false_storage) CBoolValue(false, SharedTag());
  return (value ? shared_true : shared_false)->AddReference();
}

CValue *CBoolValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  switch (op) {
    case VALUE_NEG_OPERATOR:
    case VALUE_POS_OPERATOR:
      return value_error("", OperatorText(op), AsText());
    case VALUE_NOT_OPERATOR:
      return CBoolValue::Result(!m_bool);
    default:
      return val->CalcFinal(VALUE_BOOL_TYPE, op, this);
  }
}

CValue *CBoolValue::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  static const char *const refused = "[operator not allowed on booleans]";
  switch (dtype) {
    case VALUE_STRING_TYPE:
      if (op == VALUE_ADD_OPERATOR) {
        return new CStringValue(value_text_join(val->AsText(), AsText()).Text(), "");
      }
      return value_error(val->AsText(), OperatorText(op), "[Only + allowed on boolean and string]");
    case VALUE_EMPTY_TYPE:
      if (op == VALUE_NOT_OPERATOR) {
        return CBoolValue::Result(!m_bool);
      }
      if (op == VALUE_NEG_OPERATOR || op == VALUE_POS_OPERATOR) {
        return value_error(val->AsText(), OperatorText(op), refused);
      }
      /* Nothing on the left contributes nothing. */
      return AddReference();
    case VALUE_BOOL_TYPE: {
      const bool l = static_cast<CBoolValue *>(val)->m_bool;
      switch (op) {
        case VALUE_AND_OPERATOR:
          return CBoolValue::Result(l && m_bool);
        case VALUE_OR_OPERATOR:
          return CBoolValue::Result(l || m_bool);
        case VALUE_EQL_OPERATOR:
          return CBoolValue::Result(l == m_bool);
        case VALUE_NEQ_OPERATOR:
          return CBoolValue::Result(l != m_bool);
        case VALUE_NOT_OPERATOR:
          return CBoolValue::Result(!m_bool);
        default:
          return value_error(val->AsText(), OperatorText(op), refused);
      }
    }
    default:
      return value_error("[type mismatch]", OperatorText(op), AsText());
  }
}

PyObject *CBoolValue::ToScriptValue()
{
  return PyBool_FromLong(m_bool);
}

void CBoolValue::AssignFrom(CValue *other)
{
  if (IsShared()) {
    return;
  }
  m_bool = other->AsNumber() != 0;
  MarkModified(true);
}

void CBoolValue::SetValueName(const char *name)
{
  if (!IsShared()) {
    CPropValue::SetValueName(name);
  }
}

CValue *CBoolValue::MakeReplica()
{
  CBoolValue *replica = new CBoolValue(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}
