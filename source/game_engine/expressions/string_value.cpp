/* Text values and the operator table with a text on the right. */
#include "StringValue.h"
#include "BoolValue.h"
#include "value_operators.h"

#include <cstring>

// Evaluates operators by double dispatch: Calc on a left text passes itself to the right operand's
// CalcFinal, and the CalcFinal here runs when the text is the right operand, with val as the left
// one. Failures come back as error values, so a caller gets a CValue either way. The free
// functions at the end build the answers for number operands, joining when the left side is text
// and the operator is +, and refusing otherwise.
CStringValue::CStringValue(const char *text, const char *name, bool allocated)
    : m_text(text ? text : "")
{
  SetValueName(name);
  if (!allocated) {
    Disown();
  }
}

CValue *CStringValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  return val->CalcFinal(VALUE_STRING_TYPE, op, this);
}

/* Byte order of zero-terminated texts: a proper prefix is smaller. */
static int text_order(const TextString &a, const TextString &b)
{
  // A null Text() is compared as empty text, because strcmp has undefined behaviour on a null
  // pointer.
  return strcmp(a.Text() ? a.Text() : "", b.Text() ? b.Text() : "");
}

CValue *CStringValue::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  static const char *const refused = "[operator not allowed on strings]";
  const TextString &left = val->AsText();
  // An error on the left is carried on inside a new error: + puts this text beside it, while the
  // other operators put the refusal there.
  if (dtype == VALUE_ERROR_TYPE) {
    if (op == VALUE_ADD_OPERATOR) {
      return value_error(left, OperatorText(op), m_text);
    }
    return value_error(left, OperatorText(op), refused);
  }
  if (dtype == VALUE_STRING_TYPE || dtype == VALUE_EMPTY_TYPE) {
    switch (op) {
      case VALUE_ADD_OPERATOR:
        // The joined temporary lives until the end of the full expression, so its Text() pointer
        // stays valid while the constructor reads it.
        return new CStringValue(value_text_join(left, m_text).Text(), "");
      case VALUE_EQL_OPERATOR:
        return CBoolValue::Result(left == m_text);
      case VALUE_NEQ_OPERATOR:
        return CBoolValue::Result(left != m_text);
      case VALUE_GRE_OPERATOR:
        return CBoolValue::Result(text_order(left, m_text) > 0);
      case VALUE_LES_OPERATOR:
        return CBoolValue::Result(text_order(left, m_text) < 0);
      case VALUE_GEQ_OPERATOR:
        return CBoolValue::Result(text_order(left, m_text) >= 0);
      case VALUE_LEQ_OPERATOR:
        return CBoolValue::Result(text_order(left, m_text) <= 0);
      default:
        return value_error(left, OperatorText(op), refused);
    }
  }
  // A left operand of some other type can only be joined: the integer 1 + "a" gives "1a", while 1
  // < "a" gives an error.
  if (op == VALUE_ADD_OPERATOR) {
    return new CStringValue(value_text_join(left, m_text).Text(), "");
  }
  return value_error(left, OperatorText(op), refused);
}

PyObject *CStringValue::ToScriptValue()
{
  const char *text = m_text.Text() ? m_text.Text() : "";
  // With "replace", malformed UTF-8 turns into U+FFFD instead of raising a decode error in the
  // script.
  return PyUnicode_DecodeUTF8(text, Py_ssize_t(strlen(text)), "replace");
}

void CStringValue::AssignFrom(CValue *other)
{
  m_text = other->AsText();
  MarkModified(true);
}

CValue *CStringValue::MakeReplica()
{
  CStringValue *replica = new CStringValue(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

CValue *value_number_with_other_left(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *left,
                                     CValue *right, const char *kind)
{
  switch (dtype) {
    case VALUE_STRING_TYPE: {
      if (op == VALUE_ADD_OPERATOR) {
        return new CStringValue(value_text_join(left->AsText(), right->AsText()).Text(), "");
      }
      // The closing bracket is left off so that kind can be added first: a comparison with kind
      // "int" ends as "[Cannot compare string with int]".
      TextString message(value_is_comparison(op) ? "[Cannot compare string with " :
                                                   "[operator not allowed on strings");
      if (value_is_comparison(op)) {
        message.AppendBytes(kind, int(strlen(kind)));
      }
      message.AppendBytes("]", 1);
      return value_error(message, CValue::OperatorText(op), right->AsText());
    }
    case VALUE_BOOL_TYPE: {
      TextString message("[operator not valid on boolean and ");
      message.AppendBytes(kind, int(strlen(kind)));
      message.AppendBytes("]", 1);
      return value_error(message, CValue::OperatorText(op), right->AsText());
    }
    case VALUE_ERROR_TYPE:
      return value_error(left->AsText(), CValue::OperatorText(op), right->AsText());
    default:
      return value_error(VALUE_ILLEGAL_TYPE);
  }
}

CValue *value_number_refused(VALUE_OPERATOR op, CValue *right)
{
  if (op == VALUE_NOT_OPERATOR) {
    return value_error("", CValue::OperatorText(op), "only allowed on booleans");
  }
  return value_error(right->AsText(), CValue::OperatorText(op), "only allowed on booleans");
}
