/* Recursive descent over a one-token scanner. Levels from loosest to tightest: OR; AND;
 * comparisons; + and -; *, / and %; unary operators and primaries. Every two-operand level is
 * left-associative and loops instead of recursing; only parentheses, IF and unary operators
 * recurse, and both that recursion and the depth of the tree built are held to
 * CPARSER_MAX_NESTING. A scanner error stops the parse where it stands: the error token is never
 * consumed, so the enclosing levels end and the rest is reported as extra characters. */
#include "Parser.h"
#include "BoolValue.h"
#include "ConstExpr.h"
#include "EmptyValue.h"
#include "ErrorValue.h"
#include "FloatValue.h"
#include "IdentifierExpr.h"
#include "IfExpr.h"
#include "IntValue.h"
#include "Operator1Expr.h"
#include "Operator2Expr.h"
#include "StringValue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

CParser::~CParser()
{
  if (m_context != nullptr) {
    m_context->ReleaseReference();
  }
  if (m_errors != nullptr) {
    m_errors->Drop();
  }
}

// Takes over the caller's reference. Identifier nodes add references of their own, so a finished
// tree does not depend on the parser's.
void CParser::SetIdentifierContext(CValue *context)
{
  if (m_context != nullptr) {
    m_context->ReleaseReference();
  }
  m_context = context;
}

// The character 0 stands for the end of the text, and the scanning loops rely on it to stop.
void CParser::NextChar()
{
  m_pos++;
  m_char = m_pos < m_text.Length() ? m_text.Text()[m_pos] : 0;
}

void CParser::ScanError(const char *message)
{
  CExpression *constant = new CConstExpr(new CErrorValue(message));
  m_errors = m_errors != nullptr ? new COperator2Expr(VALUE_ADD_OPERATOR, m_errors, constant) :
                                   constant;
  m_token = TOKEN_ERROR;
}

static bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

// A point or an exponent makes the constant a float even if its value is whole: 3. and 1E+3 are
// floats, 12 is an integer. The sign in front is not part of the number but a separate operator
// token.
void CParser::ScanNumber()
{
  const int start = m_pos;
  m_constant = CONST_INT;
  while (is_digit(m_char)) {
    NextChar();
  }
  if (m_char == '.') {
    m_constant = CONST_FLOAT;
    NextChar();
    while (is_digit(m_char)) {
      NextChar();
    }
  }
  if (m_char == 'e' || m_char == 'E') {
    m_constant = CONST_FLOAT;
    NextChar();
    if (m_char == '+' || m_char == '-') {
      NextChar();
    }
    // An exponent needs at least one digit, so 1e+ is an error.
    if (!is_digit(m_char)) {
      ScanError("Number expected after 'E'");
      return;
    }
    while (is_digit(m_char)) {
      NextChar();
    }
  }
  m_token_text = m_text.Substring(start, m_pos - start);
  m_token = TOKEN_CONSTANT;
}

// Points belong to the word, so a.b is a single identifier. The caller has checked that the first
// character is a letter.
void CParser::ScanWord()
{
  const int start = m_pos;
  while (isalnum((unsigned char)m_char) || m_char == '.' || m_char == '_') {
    NextChar();
  }
  m_token_text = m_text.Substring(start, m_pos - start);
  const char *word = m_token_text.Text();
  // op counts only for operator tokens; the other rows carry OP_ADD as a filler.
  struct Keyword {
    const char *text;
    TokenKind token;
    ScannedOperator op;
  };
  static const Keyword keywords[] = {
      {"SUM", TOKEN_SUM, OP_ADD},         {"NOT", TOKEN_OPERATOR, OP_NOT},
      {"AND", TOKEN_OPERATOR, OP_AND},    {"OR", TOKEN_OPERATOR, OP_OR},
      {"IF", TOKEN_IF, OP_ADD},           {"WHOMADE", TOKEN_WHOMADE, OP_ADD},
  };
  // Compares the whole word regardless of case, so or is an operator while order stays an
  // identifier.
  for (const Keyword &keyword : keywords) {
    if (strcasecmp(word, keyword.text) == 0) {
      m_token = keyword.token;
      m_operator = keyword.op;
      return;
    }
  }
  if (strcasecmp(word, "TRUE") == 0 || strcasecmp(word, "FALSE") == 0) {
    m_token = TOKEN_CONSTANT;
    m_constant = CONST_BOOL;
    m_bool = strcasecmp(word, "TRUE") == 0;
    return;
  }
  m_token = TOKEN_IDENTIFIER;
}

// Expects m_char to be the first unread character and leaves it just after the token. Token text
// and constant kind are overwritten by the next call, so a caller must use them first.
void CParser::NextToken()
{
  // Once the nesting limit is hit, the rest of the text is hidden, so that all open levels end
  // quickly.
  if (m_too_deep) {
    m_token = TOKEN_END;
    return;
  }
  while (m_char == ' ' || m_char == '\t') {
    NextChar();
  }
  /* Operators whose second character may be doubled (&&, ||, ==) or is an '=' (!=, >=, <=). */
  auto op = [this](ScannedOperator scanned) {
    m_token = TOKEN_OPERATOR;
    m_operator = scanned;
  };
  switch (m_char) {
    case 0:
      m_token = TOKEN_END;
      return;
    case '(':
      m_token = TOKEN_LPAREN;
      NextChar();
      return;
    case ')':
      m_token = TOKEN_RPAREN;
      NextChar();
      return;
    case ',':
      m_token = TOKEN_COMMA;
      NextChar();
      return;
    case '+':
      op(OP_ADD);
      NextChar();
      return;
    case '-':
      op(OP_SUB);
      NextChar();
      return;
    case '*':
      op(OP_MUL);
      NextChar();
      return;
    case '/':
      op(OP_DIV);
      NextChar();
      return;
    case '%':
      op(OP_MOD);
      NextChar();
      return;
    case '&':
    case '|':
    case '=': {
      const char c = m_char;
      // One character is enough: a single = is the same comparison as ==, and & the same as &&.
      op(c == '&' ? OP_AND : c == '|' ? OP_OR : OP_EQL);
      NextChar();
      if (m_char == c) {
        NextChar();
      }
      return;
    }
    case '!':
    case '>':
    case '<': {
      const char c = m_char;
      NextChar();
      const bool with_equal = m_char == '=';
      if (with_equal) {
        NextChar();
      }
      op(c == '!' ? (with_equal ? OP_NEQ : OP_NOT) :
         c == '>' ? (with_equal ? OP_GEQ : OP_GRE) :
                    (with_equal ? OP_LEQ : OP_LES));
      return;
    }
    case '"': {
      NextChar();
      const int start = m_pos;
      // There are no escape sequences: the next quote ends the string, and without one it runs to
      // the end of the text.
      while (m_char != 0 && m_char != '"') {
        NextChar();
      }
      m_token_text = m_text.Substring(start, m_pos - start);
      if (m_char == '"') {
        NextChar();
      }
      m_token = TOKEN_CONSTANT;
      m_constant = CONST_STRING;
      return;
    }
    default:
      break;
  }
  if (is_digit(m_char) || m_char == '.') {
    ScanNumber();
    return;
  }
  if (isalpha((unsigned char)m_char)) {
    ScanWord();
    return;
  }
  char message[32];
  // The message has 24 characters, so it fits the buffer with its terminator.
  snprintf(message, sizeof(message), "Unexpected character '%c'", m_char);
  NextChar();
  ScanError(message);
}

// A missing token is not an error and nothing is skipped: (1 + 2 gives the same tree as (1 + 2).
void CParser::Expect(TokenKind kind)
{
  if (m_token == kind) {
    NextToken();
  }
}

CParser::Parsed CParser::ErrorConstant(const char *message)
{
  return {new CConstExpr(new CErrorValue(message)), 1};
}

/* Ends the parse: the scanner gives only the end from now on, and ParseExpression replaces
 * whatever was built by one error constant. */
CParser::Parsed CParser::TooDeep()
{
  m_too_deep = true;
  m_token = TOKEN_END;
  return ErrorConstant(CPARSER_TOO_DEEP_MESSAGE);
}

// Takes over both operands. A chain deepens the tree with each operator, as the left side is
// nested: 1 + 2 + 3 has depth 3. A long flat sum can therefore reach the limit without any
// parentheses.
CParser::Parsed CParser::Binary(VALUE_OPERATOR op, Parsed left, Parsed right)
{
  const int depth = std::max(left.depth, right.depth) + 1;
  CExpression *node = new COperator2Expr(op, left.expr, right.expr);
  if (depth > CPARSER_MAX_NESTING && !m_too_deep) {
    // Dropping the node drops both operands with it, which is why it is built before the check.
    node->Drop();
    return TooDeep();
  }
  return {node, depth};
}

static VALUE_OPERATOR value_operator(int scanned)
{
  // Indexed by ScannedOperator, so the order must follow that enumeration; the table in
  // operator_level depends on the same order.
  static const VALUE_OPERATOR codes[] = {
      VALUE_MOD_OPERATOR, VALUE_ADD_OPERATOR, VALUE_SUB_OPERATOR, VALUE_MUL_OPERATOR,
      VALUE_DIV_OPERATOR, VALUE_AND_OPERATOR, VALUE_OR_OPERATOR,  VALUE_EQL_OPERATOR,
      VALUE_NEQ_OPERATOR, VALUE_GRE_OPERATOR, VALUE_LES_OPERATOR, VALUE_GEQ_OPERATOR,
      VALUE_LEQ_OPERATOR, VALUE_NOT_OPERATOR,
  };
  return codes[scanned];
}

/* The two-operand level of a scanned operator, 0 for NOT. */
static int operator_level(int scanned)
{
  static const int levels[] = {5, 4, 4, 5, 5, 2, 1, 3, 3, 3, 3, 3, 3, 0};
  return levels[scanned];
}

// Reads operands one level tighter and joins them while operators of its own level follow. In 1 +
// 2 * 3, level 4 reads 1, and its right operand comes from level 5, which takes 2 * 3 whole. 7 - 2
// - 1 becomes (7 - 2) - 1, which is 4.
CParser::Parsed CParser::Level(int level)
{
  if (level == 6) {
    return Unary();
  }
  Parsed left = Level(level + 1);
  while (m_token == TOKEN_OPERATOR && operator_level(m_operator) == level) {
    const VALUE_OPERATOR op = value_operator(m_operator);
    NextToken();
    Parsed right = Level(level + 1);
    left = Binary(op, left, right);
  }
  return left;
}

// Counts nested Unary calls, which every recursion through parentheses, IF or a sign passes. A
// refused call is not counted, so it must not be undone either.
bool CParser::Enter()
{
  if (m_call_depth >= CPARSER_MAX_NESTING) {
    return false;
  }
  m_call_depth++;
  return true;
}

CParser::Parsed CParser::Unary()
{
  if (!Enter()) {
    return TooDeep();
  }
  // Gives the level back on each way out of the function, including the early returns.
  struct Leave {
    int &depth;
    ~Leave() { depth--; }
  } leave{m_call_depth};

  switch (m_token) {
    case TOKEN_OPERATOR: {
      // Other operators cannot begin an operand and end in the error at the bottom.
      if (m_operator != OP_ADD && m_operator != OP_SUB && m_operator != OP_NOT) {
        break;
      }
      const VALUE_OPERATOR op = m_operator == OP_ADD ? VALUE_POS_OPERATOR :
                                m_operator == OP_SUB ? VALUE_NEG_OPERATOR :
                                                       VALUE_NOT_OPERATOR;
      NextToken();
      // The operand is again a unary expression, so a sign or NOT binds tighter than any
      // two-operand operator: NOT a = b means (NOT a) = b.
      Parsed operand = Unary();
      CExpression *node = new COperator1Expr(op, operand.expr);
      if (operand.depth + 1 > CPARSER_MAX_NESTING && !m_too_deep) {
        node->Drop();
        return TooDeep();
      }
      return {node, operand.depth + 1};
    }
    case TOKEN_ERROR: {
      // The first operand to meet the error token takes its message. As the token stays, a later
      // operand can meet it again and gets the placeholder: in IF($ the guard has the message and
      // the first branch has [no info].
      TextString message("[no info]");
      if (m_errors != nullptr) {
        CValue *value = m_errors->Evaluate();
        // The text is copied before the value that may hold it is released.
        message = value->AsText();
        value->ReleaseReference();
        m_errors->Drop();
        m_errors = nullptr;
      }
      return ErrorConstant(message.Text());
    }
    case TOKEN_LPAREN: {
      NextToken();
      // Parentheses start again at the loosest level and add no node, so they use up call depth
      // but no tree depth.
      Parsed inner = Level(1);
      Expect(TOKEN_RPAREN);
      return inner;
    }
    case TOKEN_CONSTANT: {
      CValue *value;
      switch (m_constant) {
        case CONST_BOOL:
          value = new CBoolValue(m_bool);
          break;
        case CONST_INT:
          /* Beyond the 64-bit range strtoll gives the nearest limit. */
          value = new CIntValue(strtoll(m_token_text.Text(), nullptr, 10));
          break;
        case CONST_FLOAT:
          value = new CFloatValue(float(strtod(m_token_text.Text(), nullptr)));
          break;
        default:
          value = new CStringValue(m_token_text.Text(), "");
          break;
      }
      // Comes after the value is built, because scanning on replaces the token text.
      NextToken();
      return {new CConstExpr(value), 1};
    }
    case TOKEN_IF: {
      NextToken();
      Expect(TOKEN_LPAREN);
      Parsed guard = Level(1);
      Expect(TOKEN_COMMA);
      Parsed then_branch = Level(1);
      Parsed else_branch{nullptr, 1};
      if (m_token == TOKEN_COMMA) {
        NextToken();
        else_branch = Level(1);
      }
      else {
        // Without an else, a false guard yields an empty value.
        else_branch.expr = new CConstExpr(new CEmptyValue);
      }
      Expect(TOKEN_RPAREN);
      const int depth = std::max({guard.depth, then_branch.depth, else_branch.depth}) + 1;
      CExpression *node = new CIfExpr(guard.expr, then_branch.expr, else_branch.expr);
      if (depth > CPARSER_MAX_NESTING && !m_too_deep) {
        node->Drop();
        return TooDeep();
      }
      return {node, depth};
    }
    case TOKEN_IDENTIFIER: {
      CExpression *node = new CIdentifierExpr(m_token_text, m_context);
      NextToken();
      return {node, 1};
    }
    default:
      break;
  }
  // Steps over the token that cannot start an operand, so parsing moves on; at the end of the text
  // it stays at the end.
  NextToken();
  return ErrorConstant("Expression expected");
}

// Returns a tree the caller owns, or null for null or empty text. Faults come back as error
// constants within the tree, so text of blanks alone gives one saying that an expression is
// expected.
CExpression *CParser::ParseExpression(const char *text)
{
  if (m_errors != nullptr) {
    m_errors->Drop();
    m_errors = nullptr;
  }
  m_too_deep = false;
  m_call_depth = 0;
  m_text = text != nullptr ? text : "";
  m_pos = 0;
  if (m_text.Length() == 0) {
    return nullptr;
  }
  m_char = m_text.Text()[0];
  NextToken();
  Parsed tree = Level(1);
  if (m_token != TOKEN_END) {
    // What was parsed stays in the tree, with an error constant added on its right.
    tree = Binary(VALUE_ADD_OPERATOR, tree, ErrorConstant("Extra characters after expression"));
  }
  // A scanner error met after a complete operand, as in 1 $, was not taken by Unary and is
  // discarded here.
  if (m_errors != nullptr) {
    m_errors->Drop();
    m_errors = nullptr;
  }
  // Tested last because adding the error for extra characters can itself pass the depth limit.
  if (m_too_deep) {
    tree.expr->Drop();
    return ErrorConstant(CPARSER_TOO_DEEP_MESSAGE).expr;
  }
  return tree.expr;
}
