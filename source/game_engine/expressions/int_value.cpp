/* Integer values and the operator table with an integer on the right. */
#include "IntValue.h"
#include "BoolValue.h"
#include "FloatValue.h"
#include "value_operators.h"

#include <cmath>

namespace
{

// Adds as unsigned numbers, which wrap modulo 2^64, because signed overflow is undefined in C++.
// INT64_MAX + 1 thus gives INT64_MIN; wrap_sub and wrap_mul rest on the same rule.
int64_t wrap_add(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) + uint64_t(b));
}
int64_t wrap_sub(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) - uint64_t(b));
}
int64_t wrap_mul(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) * uint64_t(b));
}
// INT64_MIN has no positive counterpart, so negating it gives INT64_MIN again.
int64_t wrap_neg(int64_t a)
{
  return int64_t(0 - uint64_t(a));
}

/* The two errors of a zero integer divisor; the remainder shares them. */
CValue *zero_divisor(CValue *left)
{
  // 5 / 0 gives the first message, 0 / 0 the second.
  return value_error(left->AsNumber() != 0 ? "Division by zero" : "Not a Number");
}

} // namespace

// Sign operators need this value alone and the logical ones are refused; the rest goes to the
// right operand's CalcFinal, which gets this value as its left operand.
CValue *CIntValue::Calc(VALUE_OPERATOR op, CValue *val)
{
  switch (op) {
    case VALUE_NEG_OPERATOR:
      return new CIntValue(wrap_neg(m_int));
    case VALUE_POS_OPERATOR:
      return new CIntValue(m_int);
    case VALUE_AND_OPERATOR:
    case VALUE_OR_OPERATOR:
    case VALUE_NOT_OPERATOR:
      return value_number_refused(op, val);
    default:
      return val->CalcFinal(VALUE_INT_TYPE, op, this);
  }
}

// Here this value is the right operand and val the left one. dtype must name the real class of
// val, since the integer and float cases cast it without a check.
CValue *CIntValue::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  switch (dtype) {
    case VALUE_EMPTY_TYPE:
      if (op == VALUE_NEG_OPERATOR) {
        return new CIntValue(wrap_neg(m_int));
      }
      if (op == VALUE_POS_OPERATOR) {
        return new CIntValue(m_int);
      }
      if (op == VALUE_NOT_OPERATOR) {
        return value_error(VALUE_ILLEGAL_OPERATOR);
      }
      /* Nothing on the left contributes nothing. */
      return AddReference();
    case VALUE_INT_TYPE: {
      const int64_t l = static_cast<CIntValue *>(val)->IntValueOf(), r = m_int;
      switch (op) {
        case VALUE_MOD_OPERATOR:
          if (r == 0) {
            return zero_divisor(val);
          }
          // INT64_MIN % -1 overflows in C++, so the divisor -1 takes its constant remainder 0.
          // Otherwise the sign follows the left operand: -7 % 2 gives -1.
          return new CIntValue(r == -1 ? 0 : l % r);
        case VALUE_ADD_OPERATOR:
          return new CIntValue(wrap_add(l, r));
        case VALUE_SUB_OPERATOR:
          return new CIntValue(wrap_sub(l, r));
        case VALUE_MUL_OPERATOR:
          return new CIntValue(wrap_mul(l, r));
        case VALUE_DIV_OPERATOR:
          if (r == 0) {
            return zero_divisor(val);
          }
          // Truncates toward zero, so -7 / 2 gives -3. A divisor of -1 becomes a negation that
          // wraps, because INT64_MIN / -1 would overflow.
          return new CIntValue(r == -1 ? wrap_neg(l) : l / r);
        case VALUE_NEG_OPERATOR:
          return new CIntValue(wrap_neg(r));
        case VALUE_POS_OPERATOR:
          return new CIntValue(r);
        default:
          if (value_is_comparison(op)) {
            return CBoolValue::Result(value_compare(op, l, r));
          }
          return value_error(VALUE_ILLEGAL_OPERATOR);
      }
    }
    case VALUE_FLOAT_TYPE:
      return value_float_arithmetic(op, static_cast<CFloatValue *>(val)->FloatValueOf(), double(m_int));
    default:
      return value_number_with_other_left(dtype, op, val, this, "integer");
  }
}

PyObject *CIntValue::ToScriptValue()
{
  if (m_int > INT32_MIN && m_int < INT32_MAX) {
    return PyLong_FromLong(long(m_int));
  }
  return PyLong_FromLongLong(m_int);
}

// The returned reference points into this value: the next call rewrites the text, and it ends with
// the value.
const TextString &CIntValue::AsText()
{
  if (!m_text) {
    m_text.emplace();
  }
  m_text->Printf("%lld", (long long)m_int);
  return *m_text;
}

void CIntValue::AssignFrom(CValue *other)
{
  const double number = other->AsNumber();
  /* Truncated toward zero; beyond the 64-bit range the nearest limit. */
  m_int = number >= 9223372036854775807.0 ? INT64_MAX :
          number <= -9223372036854775808.0 ? INT64_MIN :
          std::isnan(number)               ? 0 :
                                             int64_t(number);
  MarkModified(true);
}

CValue *CIntValue::MakeReplica()
{
  CIntValue *replica = new CIntValue(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  // The replica drops the copied text and builds its own at its first AsText.
  replica->m_text.reset();
  return replica;
}
