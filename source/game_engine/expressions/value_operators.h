/* Helpers of the operator tables of the value kinds (private to this folder). */
#pragma once

#include "ErrorValue.h"
#include "TextString.h"

inline TextString value_text_join(const TextString &a, const TextString &b)
{
  TextString out(a);
  out.AppendBytes(b.Text(), b.Length());
  return out;
}

inline TextString value_text_join(const TextString &a, const TextString &b, const TextString &c)
{
  TextString out(a);
  out.AppendBytes(b.Text(), b.Length());
  out.AppendBytes(c.Text(), c.Length());
  return out;
}

/* A new error value of the three texts joined. */
inline CValue *value_error(const TextString &a, const TextString &b, const TextString &c)
{
  return new CErrorValue(value_text_join(a, b, c).Text());
}

inline CValue *value_error(const char *message)
{
  return new CErrorValue(message);
}

#define VALUE_ILLEGAL_OPERATOR "illegal operator. please send a bug report."
#define VALUE_ILLEGAL_TYPE "illegal type. contact your dealer (if any)"

inline bool value_is_comparison(VALUE_OPERATOR op)
{
  return op >= VALUE_EQL_OPERATOR && op <= VALUE_LEQ_OPERATOR;
}

/* A number's CalcFinal for a left operand that is no number (string, boolean, error or unknown);
 * kind is "integer" or "float", right the number itself. */
CValue *value_number_with_other_left(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *left,
                                     CValue *right, const char *kind);
/* L op R as a float result (or a boolean for comparisons) of two numbers, at least one a float:
 * remainder, arithmetic, division (a zero divisor gives "Division by zero"), comparisons; any
 * other operator is illegal. */
CValue *value_float_arithmetic(VALUE_OPERATOR op, double l, double r);
/* A number's Calc of AND, OR and NOT, which only booleans take. */
CValue *value_number_refused(VALUE_OPERATOR op, CValue *right);

/* The comparisons 9 to 14 on two numbers of one type. */
template <typename T> inline bool value_compare(VALUE_OPERATOR op, T l, T r)
{
  switch (op) {
    case VALUE_EQL_OPERATOR:
      return l == r;
    case VALUE_NEQ_OPERATOR:
      return l != r;
    case VALUE_GRE_OPERATOR:
      return l > r;
    case VALUE_LES_OPERATOR:
      return l < r;
    case VALUE_GEQ_OPERATOR:
      return l >= r;
    default:
      return l <= r;
  }
}
