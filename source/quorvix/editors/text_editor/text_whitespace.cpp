/* Whitespace conversion rebuilds each line in a new block; the undo buffer is not involved. */
#include "text_whitespace.h"

#include "text_format.h"

#include "MEM_guardedalloc.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <algorithm>
#include <cstring>

namespace
{

// Rewrites the whitespace of a text line by line and gathers digits into a line number. Each
// changed line gets a newly allocated string, which line_replace puts in place of the old one,
// taking ownership and dropping the format data that described the old characters. Lines with
// nothing to convert keep their string and format.
void line_replace(TextLine *line, char *str, int len)
{
  MEM_free_block(line->line);
  line->line = str;
  line->len = len;
  if (line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
}

bool tabs_to_spaces(const SpaceText *st, TextLine *line)
{
  if (!memchr(line->line, '\t', size_t(line->len))) {
    return true;
  }
  ExpandedLine el;
  text_expanded_init(&el);
  const int len = text_expand_tabs(st, &el, line->line);
  char *str = static_cast<char *>(MEM_alloc_block(size_t(len) + 1, "Converted_Line"));
  if (str) {
    // The extra byte carries the terminator along.
    memcpy(str, el.chars, size_t(len) + 1);
    line_replace(line, str, len);
  }
  text_expanded_free(&el);
  return str != nullptr;
}

bool spaces_to_tabs(int n, TextLine *line)
{
  const auto group_at = [&](int i) {
    if (i + n > line->len) {
      return false;
    }
    for (int k = 0; k < n; k++) {
      if (line->line[i + k] != ' ') {
        return false;
      }
    }
    return true;
  };
  // Looking for a group first spares unaffected lines the allocation and the loss of their format.
  bool any = false;
  for (int i = 0; i < line->len && !any; i++) {
    any = group_at(i);
  }
  if (!any) {
    return true;
  }
  char *str = static_cast<char *>(MEM_alloc_block(size_t(line->len) + 1, "Converted_Line"));
  if (!str) {
    return false;
  }
  int out = 0;
  for (int i = 0; i < line->len;) {
    // Groups are taken from left to right: with n 4, six spaces become a tab and two spaces. As n
    // is at least 1, the result never outgrows the old length.
    if (group_at(i)) {
      str[out++] = '\t';
      i += n;
    }
    else {
      str[out++] = line->line[i++];
    }
  }
  str[out] = '\0';
  line_replace(line, str, out);
  return true;
}

} // namespace

bool text_convert_whitespace(const SpaceText *st, Text *text, int type)
{
  bool ok = true;
  const int n = std::max(st->tabnumber, 1);
  for (auto *line = static_cast<TextLine *>(text->lines.first); line && ok; line = line->next) {
    // Tabs are expanded in both modes, so that spaces_to_tabs sees plain spaces even where the two
    // were mixed.
    ok = line->line && tabs_to_spaces(st, line);
    if (ok && type == TEXT_WHITESPACE_TO_TABS && line->len > 0) {
      ok = spaces_to_tabs(n, line);
    }
  }
  /* The kernel's editing assumes columns within their lines. */
  if (text->curl) {
    text->curc = std::clamp(text->curc, 0, text->curl->len);
  }
  if (text->sell) {
    text->selc = std::clamp(text->selc, 0, text->sell->len);
  }
  return ok;
}

int text_line_number_type(TextLineNumberTyping *typing, int digit, double time)
{
  // Digits within a second extend the number, which saturates early: 214748363 can still take a 9,
  // giving 2147483639, but from 214748364 on any digit gives 2147483647.
  if (time > typing->last_time + 1.0) {
    typing->number = 0;
  }
  /* Saturate instead of overflowing on a long run of digits. */
  typing->number = typing->number > 214748363 ? 2147483647 : typing->number * 10 + digit;
  typing->last_time = time;
  return typing->number;
}
