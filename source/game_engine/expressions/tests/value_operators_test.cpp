/* The operators on values: each row builds both operands, applies Calc and checks the result's
 * text and kind. Texts and kinds worked by hand from the operator tables. */
#include "BoolValue.h"
#include "EmptyValue.h"
#include "ErrorValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "ListValue.h"
#include "StringValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

namespace
{

using Make = std::function<CValue *()>;

// Gives a recipe, not a value: nothing is allocated until check calls it, so each row gets a fresh
// operand with one reference, which check releases.
Make I(int64_t v)
{
  return [v] { return new CIntValue(v); };
}
Make F(float v)
{
  return [v] { return new CFloatValue(v); };
}
// The lambda captures the pointer, not the characters, so v must stay valid until the factory has
// run. The rows pass string literals, which do.
Make S(const char *v)
{
  return [v] { return new CStringValue(v, ""); };
}
Make B(bool v)
{
  return [v] { return new CBoolValue(v); };
}
Make E(const char *v)
{
  return [v] { return new CErrorValue(v); };
}
Make Empty()
{
  return [] { return new CEmptyValue; };
}

enum Kind { INT, FLOAT, STRING, BOOL, ERROR };

// Goes by the object's class, so a result with the right text but the wrong class still fails. For
// example 7.0 / 2 must be a float value, not a string reading "3.500000". A null, list or empty
// value gives "other", which no row expects.
const char *kind_of(CValue *v)
{
  if (dynamic_cast<CIntValue *>(v)) {
    return "int";
  }
  if (dynamic_cast<CFloatValue *>(v)) {
    return "float";
  }
  if (dynamic_cast<CStringValue *>(v)) {
    return "string";
  }
  if (dynamic_cast<CBoolValue *>(v)) {
    return "bool";
  }
  if (dynamic_cast<CErrorValue *>(v)) {
    return "error";
  }
  return "other";
}

// text is compared with the whole AsText of the result. An error value puts brackets around its
// message, so an error built from the text of another error shows two pairs: "[[Division by zero]
// + 1]".
struct Row {
  const char *name;
  Make left;
  VALUE_OPERATOR op;
  Make right;
  const char *text;
  const char *kind;
};

// Runs one row and also checks reference counts: Calc must hand its caller a reference of its own
// and leave the operands as it found them.
void check(const Row &row)
{
  SCOPED_TRACE(row.name);
  CValue *left = row.left();
  CValue *right = row.right();
  CValue *result = left->Calc(row.op, right);
  // The assertion returns from check only, so the loop in the calling test goes on with the next
  // row.
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result->AsText().Text()), row.text);
  EXPECT_STREQ(kind_of(result), row.kind);
  // An operand that comes back as the result holds two references, the creator's and the result's.
  // In the other case the count must be back at 1: a higher one would mean that the operation kept
  // a reference.
  EXPECT_EQ(left->ReferenceCount(), result == left ? 2 : 1);
  EXPECT_EQ(right->ReferenceCount(), result == right ? 2 : 1);
  // Three releases balance in both cases, since a result that is one of the operands carries a
  // reference of its own.
  result->ReleaseReference();
  left->ReleaseReference();
  right->ReleaseReference();
}

TEST(ValueOperators, Arithmetic)
{
  // Integer division truncates toward zero and the remainder takes the sign of the left operand:
  // -7 / 2 is -3 and -7 % 2 is -1, while 7 % -2 is 1. One float operand is enough to make the
  // result a float. The smallest integer divided by -1 needs its own rows, because the true
  // quotient, 2^63, does not fit in 64 bits. For AND and OR on numbers the message names the right
  // operand only, as in "[2 & only allowed on booleans]".
  const Row rows[] = {
      {"7 / 2", I(7), VALUE_DIV_OPERATOR, I(2), "3", "int"},
      {"-7 / 2 truncates", I(-7), VALUE_DIV_OPERATOR, I(2), "-3", "int"},
      {"7 % -2", I(7), VALUE_MOD_OPERATOR, I(-2), "1", "int"},
      {"-7 % 2", I(-7), VALUE_MOD_OPERATOR, I(2), "-1", "int"},
      {"7.0 / 2", F(7), VALUE_DIV_OPERATOR, I(2), "3.500000", "float"},
      {"7 / 2.0", I(7), VALUE_DIV_OPERATOR, F(2), "3.500000", "float"},
      {"0 / 0", I(0), VALUE_DIV_OPERATOR, I(0), "[Not a Number]", "error"},
      {"1 / 0", I(1), VALUE_DIV_OPERATOR, I(0), "[Division by zero]", "error"},
      {"0 % 0", I(0), VALUE_MOD_OPERATOR, I(0), "[Not a Number]", "error"},
      {"5 % 0", I(5), VALUE_MOD_OPERATOR, I(0), "[Division by zero]", "error"},
      {"1 / 0.0", I(1), VALUE_DIV_OPERATOR, F(0), "[Division by zero]", "error"},
      {"1.0 / 0", F(1), VALUE_DIV_OPERATOR, I(0), "[Division by zero]", "error"},
      {"1.0 % 0.0 is not a number", F(1), VALUE_MOD_OPERATOR, F(0), "-nan", "float"},
      {"smallest / -1 wraps", I(INT64_MIN), VALUE_DIV_OPERATOR, I(-1), "-9223372036854775808", "int"},
      {"smallest % -1", I(INT64_MIN), VALUE_MOD_OPERATOR, I(-1), "0", "int"},
      {"largest + 1 wraps", I(INT64_MAX), VALUE_ADD_OPERATOR, I(1), "-9223372036854775808", "int"},
      {"2.5 * 2", F(2.5f), VALUE_MUL_OPERATOR, I(2), "5.000000", "float"},
      {"7.5 % 2", F(7.5f), VALUE_MOD_OPERATOR, I(2), "1.500000", "float"},
      {"error + 1", E("Division by zero"), VALUE_ADD_OPERATOR, I(1), "[[Division by zero] + 1]", "error"},
      {"1 + error", I(1), VALUE_ADD_OPERATOR, E("Division by zero"), "[1 + [Division by zero]]", "error"},
      {"1 & 2", I(1), VALUE_AND_OPERATOR, I(2), "[2 & only allowed on booleans]", "error"},
      {"1.5 | 2", F(1.5f), VALUE_OR_OPERATOR, I(2), "[2 | only allowed on booleans]", "error"},
  };
  for (const Row &row : rows) {
    check(row);
  }
}

TEST(ValueOperators, StringsAndBooleans)
{
  // Adding a string joins the two texts in operand order, so 3 + ab is "3ab". Strings compare by
  // bytes: "B" (66) comes before "a" (97), and "ab" is greater than its prefix "a". In a refused
  // operation one operand's text is replaced by an inner error, and which one depends on the kinds
  // and the side: "a = 1" replaces the left operand, "1 = a" the right one.
  const Row rows[] = {
      {"ab + 3", S("ab"), VALUE_ADD_OPERATOR, I(3), "ab3", "string"},
      {"3 + ab", I(3), VALUE_ADD_OPERATOR, S("ab"), "3ab", "string"},
      {"TRUE + x", B(true), VALUE_ADD_OPERATOR, S("x"), "TRUEx", "string"},
      {"x + TRUE", S("x"), VALUE_ADD_OPERATOR, B(true), "xTRUE", "string"},
      {"a = 1", S("a"), VALUE_EQL_OPERATOR, I(1), "[[Cannot compare string with integer] = 1]", "error"},
      {"1 = a", I(1), VALUE_EQL_OPERATOR, S("a"), "[1 = [operator not allowed on strings]]", "error"},
      {"a > 1", S("a"), VALUE_GRE_OPERATOR, I(1),
       "[[Cannot compare string with integer]Error in Errorhandling routine.1]", "error"},
      {"a = 1.5", S("a"), VALUE_EQL_OPERATOR, F(1.5f),
       "[[Cannot compare string with float] = 1.500000]", "error"},
      {"a < b", S("a"), VALUE_LES_OPERATOR, S("b"), "TRUE", "bool"},
      {"ab > a", S("ab"), VALUE_GRE_OPERATOR, S("a"), "TRUE", "bool"},
      {"abc = abc", S("abc"), VALUE_EQL_OPERATOR, S("abc"), "TRUE", "bool"},
      {"B < a", S("B"), VALUE_LES_OPERATOR, S("a"), "TRUE", "bool"},
      {"a - b", S("a"), VALUE_SUB_OPERATOR, S("b"), "[a - [operator not allowed on strings]]", "error"},
      {"TRUE AND FALSE", B(true), VALUE_AND_OPERATOR, B(false), "FALSE", "bool"},
      {"TRUE OR FALSE", B(true), VALUE_OR_OPERATOR, B(false), "TRUE", "bool"},
      {"TRUE = TRUE", B(true), VALUE_EQL_OPERATOR, B(true), "TRUE", "bool"},
      {"TRUE + 1", B(true), VALUE_ADD_OPERATOR, I(1), "[[operator not valid on boolean and integer] + 1]", "error"},
      {"1 + TRUE", I(1), VALUE_ADD_OPERATOR, B(true), "[[type mismatch] + TRUE]", "error"},
      {"TRUE + TRUE", B(true), VALUE_ADD_OPERATOR, B(true), "[TRUE + [operator not allowed on booleans]]", "error"},
      {"x AND TRUE", S("x"), VALUE_AND_OPERATOR, B(true), "[x & [Only + allowed on boolean and string]]", "error"},
      {"1 < 2.5", I(1), VALUE_LES_OPERATOR, F(2.5f), "TRUE", "bool"},
      {"2.5 >= 3", F(2.5f), VALUE_GEQ_OPERATOR, I(3), "FALSE", "bool"},
  };
  for (const Row &row : rows) {
    check(row);
  }
}

TEST(ValueOperators, UnaryOperatorsComeFromAnEmptyLeftOperand)
{
  // A unary operator is a Calc on an empty value with the real operand on the right. The blank
  // after the first bracket in "[ -[x]]" comes from the operator's text, " -".
  const Row rows[] = {
      {"-5", Empty(), VALUE_NEG_OPERATOR, I(5), "-5", "int"},
      {"-2.5", Empty(), VALUE_NEG_OPERATOR, F(2.5f), "-2.500000", "float"},
      {"+3", Empty(), VALUE_POS_OPERATOR, I(3), "3", "int"},
      {"NOT TRUE", Empty(), VALUE_NOT_OPERATOR, B(true), "FALSE", "bool"},
      {"NOT 1", Empty(), VALUE_NOT_OPERATOR, I(1), "[illegal operator. please send a bug report.]", "error"},
      {"-TRUE", Empty(), VALUE_NEG_OPERATOR, B(true), "[ -[operator not allowed on booleans]]", "error"},
      {"-a", Empty(), VALUE_NEG_OPERATOR, S("a"), "[ -[operator not allowed on strings]]", "error"},
      {"-error", Empty(), VALUE_NEG_OPERATOR, E("x"), "[ -[x]]", "error"},
  };
  for (const Row &row : rows) {
    check(row);
  }
}

TEST(ValueOperators, EmptyOperandGivesTheOtherOperandItself)
{
  // Has no expected text, because the result must be the very operand object, not an equal one.
  struct Case {
    const char *name;
    Make value;
    VALUE_OPERATOR op;
  } cases[] = {{"3 + empty", I(3), VALUE_ADD_OPERATOR},
               {"3 = empty", I(3), VALUE_EQL_OPERATOR},
               {"TRUE & empty", B(true), VALUE_AND_OPERATOR},
               {"a + empty", S("a"), VALUE_ADD_OPERATOR}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CValue *value = c.value();
    CEmptyValue *empty = new CEmptyValue;
    CValue *result = value->Calc(c.op, empty);
    EXPECT_EQ(result, value);
    // One reference is the creator's, the other came with the result, so the result has to be
    // released like a new value.
    EXPECT_EQ(value->ReferenceCount(), 2);
    result->ReleaseReference();
    /* With nothing on the left the right operand comes back (numbers and truth values). */
    if (dynamic_cast<CStringValue *>(value) == nullptr) {
      result = empty->Calc(c.op, value);
      EXPECT_EQ(result, value);
      result->ReleaseReference();
    }
    // Both results have been released by now, so these two calls drop the last references.
    empty->ReleaseReference();
    value->ReleaseReference();
  }
}

TEST(ValueOperators, ListsGiveAnErrorValue)
{
  CListValue *list = new CListValue;
  CIntValue *one = new CIntValue(1);
  // Both calls are made before the first pass of the loop, once with the list on the left and once
  // on the right. Only the error state is checked, not the message.
  for (CValue *result : {list->Calc(VALUE_ADD_OPERATOR, one), one->Calc(VALUE_ADD_OPERATOR, list)}) {
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsError());
    result->ReleaseReference();
  }
  one->ReleaseReference();
  list->ReleaseReference();
}

} // namespace
