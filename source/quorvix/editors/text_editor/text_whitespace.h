#pragma once
/* Whitespace conversion of a whole text, and the number typed digit by digit into the
 * line-number gutter. */

struct SpaceText;
struct Text;

enum {
  TEXT_WHITESPACE_TO_SPACES = 0,
  TEXT_WHITESPACE_TO_TABS = 1,
};

/* Converts every line's tabs to spaces and, for TEXT_WHITESPACE_TO_TABS, every group of
 * `tabnumber` spaces back to one tab. The cursor and selection columns are clamped to their
 * lines afterwards. False on no memory (lines converted so far stay converted). */
bool text_convert_whitespace(const SpaceText *st, Text *text, int type);

/* The number typed into the gutter so far; a digit more than a second after the previous one
 * starts a new number. */
struct TextLineNumberTyping {
  int number;
  double last_time;
};
/* Adds digit typed at time (seconds) and returns the 1-based line number now typed. */
int text_line_number_type(TextLineNumberTyping *typing, int digit, double time);
