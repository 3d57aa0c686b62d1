#include "makesdna.h"

#include <cctype>
#include <cstdlib>

/* Reading a schema header.
 *
 * The headers are ordinary C++, but only a small subset is allowed in them, and anything
 * outside it is refused with its file and line rather than guessed at:
 *   1. the lexer drops comments and handles preprocessor lines itself: #pragma once, quoted
 *      #include of other listed schema headers, and #define (integer values are kept for array
 *      sizes, everything else is skipped); conditional blocks are refused, since the schema
 *      would silently depend on which branch the compiler takes;
 *   2. at the top level: struct definitions, forward declarations and static_assert;
 *   3. in a struct: fields of the schema's scalar types, schema structs and pointers (to const
 *      too), with declarators "*a", "**a", "a[4][4]", "*a[2]" and function pointers "(*a)(...)". */

namespace makesdna
{
namespace
{

enum class Tok { Ident, Number, Punct, String, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 0;
};

struct Lexer {
  const std::string &file;
  const std::string &src;
  Headers &headers;
  std::vector<std::string> &errors;
  size_t pos = 0;
  int line = 1;
  bool line_start = true;

  void error(int at_line, const std::string &message)
  {
    errors.push_back(file + ":" + std::to_string(at_line) + ": error: " + message);
  }

  char peek(size_t ahead = 0) const { return pos + ahead < src.size() ? src[pos + ahead] : '\0'; }

  /* Skips a comment starting at pos; false when the comment is not closed. */
  bool skip_comment()
  {
    const int start_line = line;
    if (peek(1) == '/') {
      while (pos < src.size() && src[pos] != '\n') {
        pos++;
      }
      return true;
    }
    pos += 2;
    while (pos < src.size() && !(src[pos] == '*' && peek(1) == '/')) {
      if (src[pos] == '\n') {
        line++;
      }
      pos++;
    }
    if (pos >= src.size()) {
      error(start_line, "comment is not closed");
      return false;
    }
    pos += 2;
    return true;
  }

  void directive(int at_line, const std::string &text);

  /* Collects one preprocessor line (continuations joined, comments dropped) and handles it. */
  bool read_directive()
  {
    const int start_line = line;
    std::string text;
    pos++; /* '#' */
    while (pos < src.size()) {
      const char c = src[pos];
      if (c == '\\' && peek(1) == '\n') {
        pos += 2;
        line++;
        text += ' ';
        continue;
      }
      if (c == '\n') {
        break;
      }
      if (c == '/' && (peek(1) == '*' || peek(1) == '/')) {
        if (!skip_comment()) {
          return false;
        }
        text += ' ';
        continue;
      }
      text += c;
      pos++;
    }
    directive(start_line, text);
    return true;
  }

  Token next()
  {
    while (pos < src.size()) {
      const char c = src[pos];
      if (c == '\n') {
        line++;
        pos++;
        line_start = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        pos++;
        continue;
      }
      if (c == '/' && (peek(1) == '*' || peek(1) == '/')) {
        if (!skip_comment()) {
          pos = src.size();
        }
        continue;
      }
      if (c == '#' && line_start) {
        if (!read_directive()) {
          pos = src.size();
        }
        continue;
      }
      line_start = false;
      Token token;
      token.line = line;
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        token.kind = Tok::Ident;
        while (pos < src.size() &&
               (std::isalnum(static_cast<unsigned char>(src[pos])) || src[pos] == '_')) {
          token.text += src[pos++];
        }
        return token;
      }
      if (std::isdigit(static_cast<unsigned char>(c))) {
        token.kind = Tok::Number;
        while (pos < src.size() && (std::isalnum(static_cast<unsigned char>(src[pos])) ||
                                    src[pos] == '\'' || src[pos] == '.')) {
          token.text += src[pos++];
        }
        return token;
      }
      if (c == '"' || c == '\'') {
        token.kind = Tok::String;
        pos++;
        while (pos < src.size() && src[pos] != c && src[pos] != '\n') {
          if (src[pos] == '\\') {
            pos++;
          }
          pos++;
        }
        if (pos >= src.size() || src[pos] != c) {
          error(token.line, "string literal is not closed");
          pos = src.size();
          return Token{Tok::End, "", line};
        }
        pos++;
        return token;
      }
      token.kind = Tok::Punct;
      token.text = std::string(1, c);
      pos++;
      return token;
    }
    return Token{Tok::End, "", line};
  }
};

/* A whole decimal or hex integer, optionally in parentheses; false for anything else. */
bool parse_integer(const std::string &text, long long *r_value)
{
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) {
    return false;
  }
  std::string s = text.substr(begin, end - begin + 1);
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    return parse_integer(s.substr(1, s.size() - 2), r_value);
  }
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) {
    return false;
  }
  char *stop = nullptr;
  const long long value = std::strtoll(s.c_str(), &stop, 0);
  if (*stop != '\0' || value < 0) {
    return false;
  }
  *r_value = value;
  return true;
}

void Lexer::directive(int at_line, const std::string &text)
{
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) {
    return; /* a lone '#' */
  }
  size_t j = i;
  while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) {
    j++;
  }
  const std::string word = text.substr(i, j - i);
  std::string rest = text.substr(j);
  const size_t rest_begin = rest.find_first_not_of(" \t");
  rest = rest_begin == std::string::npos ? "" : rest.substr(rest_begin);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) {
    rest.pop_back();
  }

  if (word == "pragma") {
    if (rest != "once") {
      error(at_line, "'#pragma " + rest + "' is not allowed in a schema header");
    }
    return;
  }
  if (word == "include") {
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
      error(at_line,
            "schema headers include only other schema headers, by quoted name: '" + rest + "'");
      return;
    }
    const std::string name = rest.substr(1, rest.size() - 2);
    if (headers.listed.count(name) == 0) {
      error(at_line, "includes \"" + name + "\", which is not listed in schema_headers.txt");
    }
    return;
  }
  if (word == "define") {
    size_t k = 0;
    while (k < rest.size() &&
           (std::isalnum(static_cast<unsigned char>(rest[k])) || rest[k] == '_')) {
      k++;
    }
    const std::string macro = rest.substr(0, k);
    if (macro.empty()) {
      error(at_line, "#define without a name");
      return;
    }
    if (k < rest.size() && rest[k] == '(') {
      return; /* function-like macro: not a constant */
    }
    long long value = 0;
    if (parse_integer(rest.substr(k), &value)) {
      headers.defines[macro] = value;
    }
    return;
  }
  if (word == "if" || word == "ifdef" || word == "ifndef" || word == "elif" || word == "else" ||
      word == "endif") {
    error(at_line, "'#" + word +
                       "' is not allowed in a schema header: the schema must not depend on "
                       "which branch the compiler takes");
    return;
  }
  error(at_line, "'#" + word + "' is not allowed in a schema header");
}

const char *const forbidden_types[] = {"long",    "bool",     "signed",   "wchar_t",
                                       "char8_t", "char16_t", "char32_t", "auto"};
const char *const forbidden_words[] = {"volatile",  "mutable",  "static",    "inline", "constexpr",
                                       "virtual",   "enum",     "union",     "class",  "typedef",
                                       "template",  "using",    "friend",    "public", "private",
                                       "protected", "operator", "namespace", "extern", "alignas"};

bool is_in(const std::string &word, const char *const *list, size_t n)
{
  for (size_t i = 0; i < n; i++) {
    if (word == list[i]) {
      return true;
    }
  }
  return false;
}

bool is_basic_keyword(const std::string &word)
{
  return word == "char" || word == "short" || word == "int" || word == "float" ||
         word == "double" || word == "void" || word == "unsigned";
}

const char rules_hint[] = "fields are char, unsigned char, short, unsigned short, int, float, "
                          "double, schema structs and pointers";

struct Parser {
  Lexer lex;
  Token tok;
  bool failed = false;

  Parser(const std::string &file, const std::string &text, Headers &headers,
         std::vector<std::string> &errors)
      : lex{file, text, headers, errors}
  {
    advance();
  }

  void advance() { tok = lex.next(); }
  bool is(const char *punct) const { return tok.kind == Tok::Punct && tok.text == punct; }
  bool is_word(const char *word) const { return tok.kind == Tok::Ident && tok.text == word; }

  void fail(const std::string &message)
  {
    lex.error(tok.line, message);
    failed = true;
  }

  std::string describe() const
  {
    if (tok.kind == Tok::End) {
      return "end of file";
    }
    return "'" + tok.text + "'";
  }

  bool expect(const char *punct, const char *what)
  {
    if (!is(punct)) {
      fail(std::string("expected '") + punct + "' " + what + ", found " + describe());
      return false;
    }
    advance();
    return true;
  }

  /* Skips a balanced (...) group; tok is on the opening parenthesis. */
  bool skip_parens()
  {
    int depth = 0;
    const int start = tok.line;
    do {
      if (tok.kind == Tok::End) {
        lex.error(start, "parenthesis is not closed");
        failed = true;
        return false;
      }
      if (is("(")) {
        depth++;
      } else if (is(")")) {
        depth--;
      }
      advance();
    } while (depth > 0);
    return true;
  }

  void note_type(const std::string &name)
  {
    std::vector<std::string> &order = lex.headers.type_order;
    for (const std::string &known : order) {
      if (known == name) {
        return;
      }
    }
    order.push_back(name);
  }

  /* The field type; empty on failure. A leading const is dropped (a pointer to const text is
   * stored like any pointer); r_const tells the declarators to refuse a const value. */
  std::string parse_type(bool *r_const)
  {
    *r_const = false;
    if (is_word("const")) {
      *r_const = true;
      advance();
    }
    bool had_struct = false;
    if (is_word("struct")) {
      had_struct = true;
      advance();
    }
    if (tok.kind != Tok::Ident) {
      fail("expected a field type, found " + describe());
      return "";
    }
    const std::string word = tok.text;
    if (is_in(word, forbidden_types, std::size(forbidden_types))) {
      fail("'" + word + "' is not a schema type (" + rules_hint + ")");
      return "";
    }
    if (is_in(word, forbidden_words, std::size(forbidden_words))) {
      fail("'" + word + "' is not allowed in a schema struct (" + rules_hint + ")");
      return "";
    }
    if (word == "std" || (word.size() > 2 && word.compare(word.size() - 2, 2, "_t") == 0)) {
      fail("'" + word + "' is not a schema type: no standard-library types (" + rules_hint + ")");
      return "";
    }
    advance();
    if (is_word("const")) {
      fail("'const' after the type is not allowed in a schema struct; write 'const " + word + "'");
      return "";
    }
    if (is_basic_keyword(word)) {
      if (had_struct) {
        fail("'struct " + word + "' is not a type");
        return "";
      }
      std::string type = word;
      if (word == "unsigned") {
        if (is_word("char")) {
          type = "uchar";
        } else if (is_word("short")) {
          type = "ushort";
        } else {
          fail("'unsigned " + (tok.kind == Tok::Ident ? tok.text : std::string()) +
               "' is not a schema type (" + rules_hint + ")");
          return "";
        }
        advance();
      }
      if (tok.kind == Tok::Ident &&
          (is_basic_keyword(tok.text) ||
           is_in(tok.text, forbidden_types, std::size(forbidden_types)))) {
        fail("'" + word + " " + tok.text + "' is not a schema type (" + rules_hint + ")");
        return "";
      }
      return type;
    }
    if (is("{")) {
      fail("struct '" + word + "' is defined inside another struct; define it at the top level");
      return "";
    }
    if (is(":")) {
      fail("'" + word + "::' is not a schema type (" + rules_hint + ")");
      return "";
    }
    note_type(word);
    return word;
  }

  /* One array dimension; tok is past '['. */
  bool parse_dimension(long long *r_value)
  {
    if (tok.kind == Tok::Number) {
      if (!parse_integer(tok.text, r_value)) {
        fail("array size '" + tok.text + "' is not a plain integer");
        return false;
      }
    } else if (tok.kind == Tok::Ident && lex.headers.defines.count(tok.text) != 0) {
      *r_value = lex.headers.defines.at(tok.text);
    } else {
      fail("array size must be a number or a #define'd number, found " + describe());
      return false;
    }
    if (*r_value <= 0) {
      fail("array size " + std::to_string(*r_value) + " is not positive");
      return false;
    }
    advance();
    if (!is("]")) {
      fail("array size must be a single number or #define'd number, found " + describe());
      return false;
    }
    advance();
    return true;
  }

  bool parse_declarator(const std::string &type, bool is_const, Struct &record)
  {
    Field field;
    field.type = type;
    field.line = tok.line;
    std::string stars;
    while (is("*")) {
      stars += '*';
      advance();
    }
    if (is("&")) {
      fail("references are not allowed in a schema struct");
      return false;
    }
    bool function_pointer = false;
    if (is("(")) {
      advance();
      if (!is("*")) {
        fail("expected '*' of a function pointer, found " + describe());
        return false;
      }
      advance();
      if (tok.kind != Tok::Ident) {
        fail("expected the function pointer's name, found " + describe());
        return false;
      }
      field.identifier = tok.text;
      advance();
      if (is("[")) {
        fail("arrays of function pointers are not allowed; wrap the pointer in a struct");
        return false;
      }
      if (!expect(")", "after the function pointer's name")) {
        return false;
      }
      if (!is("(")) {
        fail("pointers to arrays are not allowed in a schema struct");
        return false;
      }
      if (!skip_parens()) {
        return false;
      }
      function_pointer = true;
      field.name = stars + "(*" + field.identifier + ")()";
      field.pointer = true;
    } else {
      if (tok.kind != Tok::Ident) {
        fail("expected a field name, found " + describe());
        return false;
      }
      field.identifier = tok.text;
      field.name = stars + field.identifier;
      field.pointer = !stars.empty();
      advance();
    }
    while (is("[")) {
      if (function_pointer) {
        fail("a function pointer declarator cannot take an array size");
        return false;
      }
      advance();
      long long dimension = 0;
      if (!parse_dimension(&dimension)) {
        return false;
      }
      if (field.count > (1LL << 31) / dimension) {
        fail("array '" + field.identifier + "' has more than 2^31 elements");
        return false;
      }
      field.count *= dimension;
      field.name += '[';
      field.name += std::to_string(dimension);
      field.name += ']';
    }
    if (is(":")) {
      fail("bit-field '" + field.identifier +
           "' is not allowed in a schema struct; use a flag word");
      return false;
    }
    if (is("=") || is("{")) {
      fail("field '" + field.identifier +
           "' has a default value; schema structs are plain records (zero-filled on creation)");
      return false;
    }
    if (is("(")) {
      fail("'" + field.identifier + "' is a member function; schema structs hold fields only");
      return false;
    }
    if (!field.pointer && is_const) {
      fail("field '" + field.identifier +
           "' is const; only pointers to const are allowed in a schema struct");
      return false;
    }
    if (!field.pointer && type == "void") {
      fail("field '" + field.identifier + "' has type void; only pointers may be void");
      return false;
    }
    record.fields.push_back(field);
    return true;
  }

  bool parse_field(Struct &record)
  {
    if (is_word("static_assert")) {
      advance();
      if (!is("(")) {
        fail("expected '(' after static_assert");
        return false;
      }
      return skip_parens() && expect(";", "after static_assert(...)");
    }
    bool is_const = false;
    const std::string type = parse_type(&is_const);
    if (type.empty()) {
      return false;
    }
    for (;;) {
      if (!parse_declarator(type, is_const, record)) {
        return false;
      }
      if (is(",")) {
        advance();
        continue;
      }
      return expect(";", "after a field declaration");
    }
  }

  /* tok is past the struct name and on '{'. */
  bool parse_struct_body(Struct &record)
  {
    advance();
    while (!is("}")) {
      if (tok.kind == Tok::End) {
        lex.error(record.line, "struct '" + record.name + "' is not closed");
        failed = true;
        return false;
      }
      if (is(";")) {
        advance();
        continue;
      }
      if (!parse_field(record)) {
        return false;
      }
    }
    advance();
    if (!is(";")) {
      fail("expected ';' after the definition of struct '" + record.name + "', found " +
           describe() + " (variables and typedef names are not allowed here)");
      return false;
    }
    advance();
    if (record.fields.empty()) {
      lex.error(record.line, "struct '" + record.name + "' has no fields");
      failed = true;
    }
    return true;
  }

  bool parse_top()
  {
    if (is(";")) {
      advance();
      return true;
    }
    if (is_word("static_assert")) {
      advance();
      if (!is("(")) {
        fail("expected '(' after static_assert");
        return false;
      }
      return skip_parens() && expect(";", "after static_assert(...)");
    }
    if (is_word("struct")) {
      const int line = tok.line;
      advance();
      if (tok.kind != Tok::Ident) {
        fail("expected a struct name, found " + describe());
        return false;
      }
      const std::string name = tok.text;
      advance();
      if (is(";")) {
        advance(); /* forward declaration */
        return true;
      }
      if (is(":") || is_word("final")) {
        fail("struct '" + name + "' derives from another; schema structs embed, never inherit");
        return false;
      }
      if (!is("{")) {
        fail("expected '{' or ';' after 'struct " + name + "', found " + describe());
        return false;
      }
      Struct record;
      record.name = name;
      record.file = lex.file;
      record.line = line;
      note_type(name);
      if (!parse_struct_body(record)) {
        return false;
      }
      lex.headers.structs.push_back(record);
      return true;
    }
    if (is_word("typedef")) {
      fail("typedef is not allowed in a schema header; write 'struct Name { ... };'");
      return false;
    }
    if (is_word("enum")) {
      fail("enums are not allowed in a schema header; use #define constants");
      return false;
    }
    fail("cannot parse " + describe() +
         " here: a schema header holds only struct definitions, forward declarations, "
         "static_assert, #define, #include and comments");
    return false;
  }
};

} // namespace

bool parse_header(const std::string &file, const std::string &text, Headers &headers,
                  std::vector<std::string> &errors)
{
  const size_t errors_before = errors.size();
  Parser parser(file, text, headers, errors);
  while (parser.tok.kind != Tok::End) {
    if (!parser.parse_top()) {
      break; /* one broken construct makes every later message doubtful */
    }
  }
  return errors.size() == errors_before;
}

} // namespace makesdna
