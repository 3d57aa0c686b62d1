/* The expression language: each row parses a text, evaluates the tree against a context with a
 * few properties and checks the result's text. Results worked by hand from the grammar and the
 * operator tables. Bad input of any size ends as error constants. */
#include "BoolValue.h"
#include "ErrorValue.h"
#include "IntValue.h"
#include "Parser.h"
#include "StringValue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Gives each test a context with health = 12, dead = FALSE and a property a that itself has the
// property b = 4, so that dotted names such as a.b can be looked up. The context's own value 0
// plays no part.
struct ParserTest : testing::Test {
  CIntValue *context = nullptr;
  void SetUp() override
  {
    context = new CIntValue(0);
    CIntValue *health = new CIntValue(12);
    CBoolValue *dead = new CBoolValue(false);
    CIntValue *inner = new CIntValue(0);
    CIntValue *deep = new CIntValue(4);
    inner->StoreProperty("b", deep);
    context->StoreProperty("health", health);
    context->StoreProperty("dead", dead);
    context->StoreProperty("a", inner);
    // Storing a property adds a reference, so the creation references are dropped here and the
    // values then live and die with the context. The casts give the list one element type.
    for (CValue *v : {(CValue *)health, (CValue *)dead, (CValue *)inner, (CValue *)deep}) {
      v->ReleaseReference();
    }
  }
  void TearDown() override { context->ReleaseReference(); }

  /* The evaluated text, or "<null>" for no tree. */
  std::string parse(const std::string &text)
  {
    CParser parser;
    // The parser takes over the reference it is given and releases it when destroyed. Without
    // AddReference the fixture's own reference would be used up by the first parse.
    parser.SetIdentifierContext(context->AddReference());
    CExpression *tree = parser.ParseExpression(text.c_str());
    if (tree == nullptr) {
      return "<null>";
    }
    CValue *value = tree->Evaluate();
    // The text is copied out before the value and the tree go, since either may own it.
    std::string out = value->AsText().Text();
    value->ReleaseReference();
    tree->Drop();
    return out;
  }
};

TEST_F(ParserTest, Expressions)
{
  // Several rows fix the grouping: 7 - 2 - 1 is (7 - 2) - 1 = 4, not 6, and NOT binds tighter than
  // AND, as NOT (FALSE AND FALSE) would be TRUE. Integer division truncates, so 7 % 4 + 8 / 3 is 3
  // + 2 = 5. A number too large for 64 bits stops at 9223372036854775807, and the minus is applied
  // after that, so the negative row ends in 807 and not 808.
  struct Row {
    const char *text;
    const char *expected;
  } rows[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 - 2 - 1", "4"},
      {"-2 * 3", "-6"},
      {"- - 3", "3"},
      {"7 % 4 + 8 / 3", "5"},
      {"NOT FALSE AND FALSE", "FALSE"},
      {"1 < 2 = TRUE", "TRUE"},
      {"health > 10 AND NOT dead", "TRUE"},
      {"health > 20 or dead", "FALSE"},
      {"a.b + 1", "5"},
      {"a.x", "[a.x not found]"},
      {"health = 12", "TRUE"},
      {"health == 12", "TRUE"},
      {"TRUE & FALSE", "FALSE"},
      {"TRUE && FALSE", "FALSE"},
      {"TRUE | FALSE", "TRUE"},
      {"TRUE || FALSE", "TRUE"},
      {"true and True And TRUE", "TRUE"},
      {"3 != 4", "TRUE"},
      {"3 >= 3", "TRUE"},
      {"3 <= 2", "FALSE"},
      {"2.5e2", "250.000000"},
      {".5", "0.500000"},
      {".", "0.000000"},
      {"1E+3", "1000.000000"},
      {"1e", "[[[Number expected after 'E']] + [Extra characters after expression]]"},
      {"\"a,b (c)\" + 1", "a,b (c)1"},
      {"\"open string", "open string"},
      {"IF(TRUE, 1)", "1"},
      {"IF(FALSE, 1)", ""},
      {"IF(TRUE, 1, 1/0)", "1"},
      {"IF(1 = 1, 2, 3)", "2"},
      {"IF(1, 2, 3)", "[Guard should be of boolean type]"},
      {"IF(health > 10, \"strong\", \"weak\")", "strong"},
      {"   ", "[Expression expected]"},
      {"", "<null>"},
      {"1 2", "[1 + [Extra characters after expression]]"},
      {"1 $ 2", "[1 + [Extra characters after expression]]"},
      {"$", "[[[Unexpected character '$']] + [Extra characters after expression]]"},
      {"1 +\n2", "[[1 + [[Unexpected character '\n']]] + [Extra characters after expression]]"},
      {"12345678901234567890", "9223372036854775807"},
      {"-12345678901234567890", "-9223372036854775807"},
      {"1 + * 2", "[[1 + [Expression expected]] + [Extra characters after expression]]"},
      {"(1 + 2", "3"},
      {"0 / 0", "[Not a Number]"},
      {"5 % 0", "[Division by zero]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse(row.text), row.expected);
  }
}

std::string repeated(const std::string &piece, int count)
{
  std::string out;
  // Reserving the full size avoids regrowth for the long texts; count must not be negative, as it
  // would turn into a huge unsigned size.
  out.reserve(piece.size() * count);
  for (int i = 0; i < count; i++) {
    out += piece;
  }
  return out;
}

std::string cat(std::initializer_list<std::string> pieces)
{
  std::string out;
  for (const std::string &piece : pieces) {
    out.append(piece);
  }
  return out;
}

TEST_F(ParserTest, DeepNestingEndsAsOneErrorConstant)
{
  // The message macro has to be a string literal, because it is joined to the brackets at compile
  // time.
  const std::string too_deep = "[" CPARSER_TOO_DEEP_MESSAGE "]";
  // The rows sit on both sides of the depth limit: 255 levels pass and 300 fail. Flat sums count
  // as well, since 1 plus 255 further terms gives 256 but 300 terms are refused. An odd number of
  // minus signs, 255, leaves -1. The long sum has 1 + 2 * 49999 + 1 = 100,000 characters, its last
  // term being 11. However deep the input, a single message comes back.
  struct Row {
    const char *name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"255 parentheses", cat({repeated("(", 255), "1", repeated(")", 255)}), "1"},
      {"300 parentheses", cat({repeated("(", 300), "1", repeated(")", 300)}), too_deep},
      {"unclosed parentheses", repeated("(", 50000), too_deep},
      {"255 unary minus", cat({repeated("-", 255), "1"}), "-1"},
      {"300 unary minus", cat({repeated("-", 300), "1"}), too_deep},
      {"256 terms", cat({"1", repeated(" + 1", 255)}), "256"},
      {"300 terms", cat({"1", repeated(" + 1", 299)}), too_deep},
      {"nested IF", cat({repeated("IF(TRUE, ", 300), "1", repeated(")", 300)}), too_deep},
      {"100,000 characters of sum", cat({"1", repeated("+1", 49999), "1"}), too_deep},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parse(row.text), row.expected);
  }
}

TEST_F(ParserTest, LongFlatTextsParse)
{
  // Two quotes bring this to 100,000 characters, the same length as the other texts here. Length
  // alone is no reason to refuse a text that doesn't nest.
  const std::string long_string(99998, 'x');
  EXPECT_EQ(parse(cat({"\"", long_string, "\""})), long_string);
  const std::string long_name = cat({"a", std::string(99999, 'b')});
  EXPECT_EQ(parse(long_name), cat({"[", long_name, " not found]"}));
  EXPECT_EQ(parse(std::string(100000, '$')),
            "[[[Unexpected character '$']] + [Extra characters after expression]]");
  EXPECT_EQ(parse(std::string(100000, ' ')), "[Expression expected]");
}

TEST(Parser, ContextIsReleasedWithTheParser)
{
  CIntValue *context = new CIntValue(0);
  {
    CParser parser;
    parser.SetIdentifierContext(context->AddReference());
    CExpression *tree = parser.ParseExpression("x");
    // The three references are the test's own, the parser's and the identifier node's.
    EXPECT_EQ(context->ReferenceCount(), 3);
    tree->Drop();
  }
  // The inner block has ended, so the parser is destroyed, and with the tree dropped before it
  // only the test's reference is left.
  EXPECT_EQ(context->ReferenceCount(), 1);
  context->ReleaseReference();
}

} // namespace
