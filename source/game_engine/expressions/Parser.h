/* The logic expression language (health > 10 AND NOT dead, IF(speed > 3, 1, 0), count + 1)
 * parsed into expression trees whose identifiers are looked up in a context value. Parsing
 * never fails: every problem becomes an error constant in the tree, so evaluating it gives an
 * error value that tells what was wrong. Nesting deeper than CPARSER_MAX_NESTING (through
 * parentheses, IF, unary operators or operator chains) ends the parse as one error constant,
 * so the tree's evaluation stays shallow; time is linear in the text's length. */
#pragma once

#include "Expression.h"

#define CPARSER_MAX_NESTING 256
#define CPARSER_TOO_DEEP_MESSAGE "Expression nested more than 256 levels deep"

class CParser
{
public:
  CParser() = default;
  CParser(const CParser &) = delete;
  CParser &operator=(const CParser &) = delete;
  /* Releases the context. */
  virtual ~CParser();

  /* Releases the previous context and takes over the caller's reference of context. */
  void SetIdentifierContext(CValue *context);
  /* The tree (one reference for the caller), or null for an empty text. */
  CExpression *ParseExpression(const char *text);

private:
  enum TokenKind {
    TOKEN_ERROR = 0,
    TOKEN_LPAREN = 1,
    TOKEN_RPAREN = 2,
    TOKEN_COMMA = 4,
    TOKEN_OPERATOR = 5,
    TOKEN_CONSTANT = 6,
    TOKEN_SUM = 7,
    TOKEN_IF = 8,
    TOKEN_WHOMADE = 9,
    TOKEN_END = 10,
    TOKEN_IDENTIFIER = 11,
  };
  enum ScannedOperator {
    OP_MOD,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_AND,
    OP_OR,
    OP_EQL,
    OP_NEQ,
    OP_GRE,
    OP_LES,
    OP_GEQ,
    OP_LEQ,
    OP_NOT,
  };
  enum ConstantKind {
    CONST_BOOL,
    CONST_INT,
    CONST_FLOAT,
    CONST_STRING,
  };
  /* A subtree and the depth of its deepest node. */
  struct Parsed {
    CExpression *expr;
    int depth;
  };

  void NextChar();
  void ScanError(const char *message);
  void NextToken();
  void ScanNumber();
  void ScanWord();
  /* Takes the token when it is of that kind; a missing one is tolerated. */
  void Expect(TokenKind kind);
  bool Enter();
  Parsed TooDeep();
  Parsed Binary(VALUE_OPERATOR op, Parsed left, Parsed right);
  Parsed ErrorConstant(const char *message);
  Parsed Level(int level);
  Parsed Unary();

  TokenKind m_token = TOKEN_END;
  ScannedOperator m_operator = OP_ADD;
  ConstantKind m_constant = CONST_INT;
  char m_char = 0;
  int m_pos = 0;
  CExpression *m_errors = nullptr;
  TextString m_text;
  TextString m_token_text;
  bool m_bool = false;
  CValue *m_context = nullptr;
  int m_call_depth = 0;
  bool m_too_deep = false;
};
