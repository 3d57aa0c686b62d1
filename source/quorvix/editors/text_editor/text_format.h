#pragma once
/* Syntax colouring of the text editor: tab expansion shared with the drawing, and the per-line
 * class letters stored in TextLine.format (letters, a terminator, then the open-string state). */

struct SpaceText;
struct TextLine;

/* Open-string state carried from one line to the next. */
enum {
  TEXT_FORMAT_STRING_SINGLE = 1,
  TEXT_FORMAT_STRING_DOUBLE = 2,
  TEXT_FORMAT_STRING_TRIPLE = 4,
};

/* A line with its tabs expanded; indices maps every expanded character back to its source byte.
 * Short lines stay in the inline arrays so drawing them allocates nothing. */
struct ExpandedLine {
  char fixed_chars[256];
  int fixed_indices[256];
  char *chars; /* zero-terminated */
  int *indices;
  int len;
  int capacity; /* 0 while the inline arrays are in use */
};

void text_expanded_init(ExpandedLine *el);
/* Fills el from str (el must be initialised); returns the expanded length. */
int text_expand_tabs(const SpaceText *st, ExpandedLine *el, const char *str);
void text_expanded_free(ExpandedLine *el);

/* Length of the keyword str starts with, or -1; the keyword must not run on into a name. */
int text_find_builtin_keyword(const char *str);
/* 3 for "def", 5 for "class", else -1, with the same rule. */
int text_find_special_word(const char *str);

/* True when line->format can hold len letters (reused when already long enough). */
bool text_format_ensure(TextLine *line, int len);
/* Formats line from the state the previous line's format ends with. */
void text_format_line(const SpaceText *st, TextLine *line);
/* The open-string state stored after a format's terminator. */
int text_format_end_state(const char *format);
