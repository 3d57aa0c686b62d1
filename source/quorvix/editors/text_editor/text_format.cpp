/* Syntax colouring: a small scanner over the tab-expanded line, one class letter per character. */
#include "text_format.h"

#include "MEM_guardedalloc.h"
#include "QKE_text.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <cstring>

// Expands a line's tabs, then walks the result once and writes one class letter per expanded
// character into TextLine.format. An ExpandedLine is initialised, filled by text_expand_tabs and
// freed again; it starts in its inline arrays and moves to the heap when a line outgrows them. The
// byte after the format's terminator holds the open-string state, and text_format_line reads it
// from the previous line. Lines therefore have to be formatted from top to bottom, and a change of
// state on one line affects those after it.
void text_expanded_init(ExpandedLine *el)
{
  memset(el, 0, sizeof(*el));
  // These point into the struct itself, so an ExpandedLine must not be copied by value: the copy
  // would still use the original's arrays.
  el->chars = el->fixed_chars;
  el->indices = el->fixed_indices;
}

void text_expanded_free(ExpandedLine *el)
{
  if (el->chars != el->fixed_chars) {
    MEM_free_block(el->chars);
  }
  if (el->indices != el->fixed_indices) {
    MEM_free_block(el->indices);
  }
  text_expanded_init(el);
}

/* Keeps one byte spare for the terminator; false on no memory (the line is then cut short). */
static bool expanded_reserve(ExpandedLine *el)
{
  // A capacity of 0 stands for the 256 inline entries. Appends succeed in place up to length 255;
  // the next one moves to 512 entries, and later growth doubles that.
  const int room = el->capacity ? el->capacity : int(sizeof(el->fixed_chars));
  if (el->len + 1 < room) {
    return true;
  }
  const int capacity = el->capacity ? el->capacity * 2 : 512;
  // Both new blocks are obtained before the old ones are released, so a failure leaves el's
  // contents intact.
  char *chars = static_cast<char *>(MEM_alloc_block(size_t(capacity), "fs->buf"));
  int *indices = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(capacity), "fs->accum"));
  if (!chars || !indices) {
    if (chars) {
      MEM_free_block(chars);
    }
    if (indices) {
      MEM_free_block(indices);
    }
    return false;
  }
  memcpy(chars, el->chars, size_t(el->len));
  memcpy(indices, el->indices, sizeof(int) * size_t(el->len));
  if (el->chars != el->fixed_chars) {
    MEM_free_block(el->chars);
  }
  if (el->indices != el->fixed_indices) {
    MEM_free_block(el->indices);
  }
  el->chars = chars;
  el->indices = indices;
  el->capacity = capacity;
  return true;
}

static bool expanded_append(ExpandedLine *el, char c, int index)
{
  if (!expanded_reserve(el)) {
    return false;
  }
  el->chars[el->len] = c;
  el->indices[el->len] = index;
  el->len++;
  return true;
}

int text_expand_tabs(const SpaceText *st, ExpandedLine *el, const char *str)
{
  const int tab = st->tabnumber > 0 ? st->tabnumber : 1;
  el->len = 0;
  for (int i = 0; str[i]; i++) {
    if (str[i] == '\t') {
      // Fills up to the next tab stop: with a tab width of 4 and "ab" before the tab, 4 - 2 % 4
      // gives 2 spaces. After another tab the length is already on a stop, so the full width is
      // added.
      const int n = (i > 0 && str[i - 1] == '\t' && el->len > 0) ? tab : tab - el->len % tab;
      for (int k = 0; k < n; k++) {
        // Each space carries the tab's own byte index, so any cell of the tab maps back to it.
        if (!expanded_append(el, ' ', i)) {
          goto done;
        }
      }
    }
    else if (!expanded_append(el, str[i], i)) {
      break;
    }
  }
done:
  // Also reached when growth failed; the byte kept spare by expanded_reserve is still there for
  // the terminator.
  el->chars[el->len] = '\0';
  return el->len;
}

static const char *const builtin_keywords[] = {
    "and",    "as",     "assert", "break", "class", "continue", "def",    "del",
    "elif",   "else",   "except", "exec",  "finally", "for",    "from",   "global",
    "if",     "import", "in",     "is",    "lambda", "not",     "or",     "pass",
    "print",  "raise",  "return", "try",   "while", "yield",
};

/* Length of word when str starts with it as a whole word, else -1. */
static int match_word(const char *str, const char *word)
{
  const int n = int(strlen(word));
  if (strncmp(str, word, size_t(n)) != 0) {
    return -1;
  }
  // Rejects a match that runs on into a name: "def" matches "def f" but not "define", where str[3]
  // is 'i'.
  return QKE_text_check_identifier(str[n]) ? -1 : n;
}

int text_find_builtin_keyword(const char *str)
{
  // The order of the list does not matter, since whole-word matching keeps "as" from matching
  // "assert".
  for (const char *word : builtin_keywords) {
    const int n = match_word(str, word);
    if (n != -1) {
      return n;
    }
  }
  return -1;
}

int text_find_special_word(const char *str)
{
  int n = match_word(str, "def");
  if (n == -1) {
    n = match_word(str, "class");
  }
  return n;
}

int text_format_end_state(const char *format)
{
  return format ? static_cast<unsigned char>(format[strlen(format) + 1]) : 0;
}

bool text_format_ensure(TextLine *line, int len)
{
  if (line->format) {
    // The block's size is not stored, so the old format's length serves as the lower bound of what
    // it can hold.
    if (int(strlen(line->format)) >= len) {
      return true;
    }
    MEM_free_block(line->format);
    line->format = nullptr;
  }
  // Two bytes more than the letters: the terminator and the state behind it.
  line->format = static_cast<char *>(MEM_alloc_block(size_t(len) + 2, "SyntaxFormat"));
  return line->format != nullptr;
}

void text_format_line(const SpaceText *st, TextLine *line)
{
  int state = 0;
  if (line->prev && line->prev->format) {
    state = text_format_end_state(line->prev->format);
  }

  ExpandedLine el;
  text_expanded_init(&el);
  const int len = text_expand_tabs(st, &el, line->line ? line->line : "");
  if (!text_format_ensure(line, len)) {
    text_expanded_free(&el);
    return;
  }

  const char *s = el.chars;
  char *fmt = line->format;
  char prev = ' ';
  int i = 0;
  while (i < len) {
    const char c = s[i];
    /* Two characters past the end read the terminator, never a quote. */
    const char c1 = i + 1 < len ? s[i + 1] : '\0';
    const char c2 = i + 2 < len ? s[i + 2] : '\0';

    // Tested before the string state, so an escaped quote cannot close a string. The backslash and
    // the character after it take the class of what came before.
    if (c == '\\') {
      fmt[i] = prev;
      if (i + 1 >= len) {
        i++;
        break;
      }
      fmt[i + 1] = prev;
      i += 2;
      continue;
    }
    if (state) {
      const char quote = (state & TEXT_FORMAT_STRING_DOUBLE) ? '"' : '\'';
      if (state & TEXT_FORMAT_STRING_TRIPLE) {
        // Only three quotes in a row close a triple string; a single one inside falls through and
        // is coloured as string.
        if (c == quote && c1 == quote && c2 == quote) {
          fmt[i] = fmt[i + 1] = fmt[i + 2] = 'l';
          state = 0;
          prev = 'l';
          i += 3;
          continue;
        }
      }
      else if (c == quote) {
        state = 0;
      }
      fmt[i++] = prev = 'l';
      continue;
    }
    // Once a comment has begun, the rest of the line stays in it, spaces and quotes included.
    if (prev == '#') {
      fmt[i++] = '#';
      continue;
    }
    if (c == ' ') {
      fmt[i++] = prev = '_';
      continue;
    }
    if (c == '"' || c == '\'') {
      state = c == '"' ? TEXT_FORMAT_STRING_DOUBLE : TEXT_FORMAT_STRING_SINGLE;
      fmt[i] = prev = 'l';
      // Two quotes alone are an empty string: the first opens the state and the second closes it
      // on the next round.
      if (c1 == c && c2 == c) {
        state |= TEXT_FORMAT_STRING_TRIPLE;
        fmt[i + 1] = fmt[i + 2] = 'l';
        i += 3;
      }
      else {
        i++;
      }
      continue;
    }
    if (c == '#') {
      fmt[i++] = prev = '#';
      continue;
    }
    // A digit after a 'q' belongs to a name, so "a1" stays 'q' throughout, while ".5" is a number
    // from its point on.
    if ((prev != 'q' && QKE_text_check_digit(c)) || (c == '.' && QKE_text_check_digit(c1))) {
      fmt[i++] = prev = 'n';
      continue;
    }
    if (QKE_text_check_delimiter(c)) {
      fmt[i++] = prev = '!';
      continue;
    }
    // Words are looked up only where one can start; in "undef" the 'u' has set prev to 'q', so
    // "def" is not matched.
    if (prev != 'q') {
      char cls = 'v';
      // Tried before the keyword list, which also holds "def" and "class", so that these two get
      // 'v' and not 'b'.
      int n = text_find_special_word(s + i);
      if (n == -1) {
        cls = 'b';
        n = text_find_builtin_keyword(s + i);
      }
      if (n == -1) {
        cls = 'q';
        n = 1;
      }
      memset(fmt + i, cls, size_t(n));
      prev = cls;
      i += n;
      continue;
    }
    fmt[i++] = prev = 'q';
  }
  fmt[len] = '\0';
  fmt[len + 1] = char(state);
  text_expanded_free(&el);
}
