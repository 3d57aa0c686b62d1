/* The scrollback and history lines: allocation, insertion, the scrollback limit and the
 * report filter. */
#include "console_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "space_editors_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

constexpr int INPUT_LINE_ALLOC = 64;

// Takes over str. len_alloc starts equal to len, so the first insertion into such a line always
// reallocates. The zeroed record starts with cursor 0 and type CONSOLE_LINE_OUTPUT.
ConsoleLine *line_new(char *str, size_t len)
{
  auto *line = MEM_calloc_struct<ConsoleLine>("ConsoleLine Add");
  line->line = str;
  line->len = line->len_alloc = int(std::min<size_t>(len, INT_MAX));
  return line;
}

void line_free(ListBase *list, ConsoleLine *line)
{
  // Unlinking comes first because it needs the record's links, and the text must be freed before
  // the record that points to it.
  QVI_list_unlink(list, line);
  MEM_free_block(line->line);
  MEM_free_block(line);
}

} // namespace

ConsoleLine *console_history_add(SpaceConsole *sc, const ConsoleLine *from)
{
  ConsoleLine *line;
  if (from) {
    line = line_new(QVI_str_dup_n(from->line, size_t(from->len)), size_t(from->len));
    line->cursor = from->cursor;
    line->type = from->type;
  }
  else {
    line = MEM_calloc_struct<ConsoleLine>("ConsoleLine Add");
    // len_alloc does not count the terminator, hence the extra byte. The zeroed block is already a
    // valid empty string.
    line->line = static_cast<char *>(MEM_alloc_block_zeroed(INPUT_LINE_ALLOC + 1,
                                                            "console-in-line"));
    line->len_alloc = INPUT_LINE_ALLOC;
  }
  QVI_list_push_back(&sc->history, line);
  return line;
}

ConsoleLine *console_line_add_string(ListBase *list, char *str, bool own)
{
  const size_t len = strlen(str);
  ConsoleLine *line = line_new(own ? str : QVI_str_dup_n(str, len), len);
  QVI_list_push_back(list, line);
  return line;
}

ConsoleLine *console_history_add_string(SpaceConsole *sc, char *str, bool own)
{
  return console_line_add_string(&sc->history, str, own);
}

ConsoleLine *console_input_line_ensure(SpaceConsole *sc)
{
  // The last history line is the input line; the ones before it are earlier entries.
  if (sc->history.last) {
    return static_cast<ConsoleLine *>(sc->history.last);
  }
  return console_history_add(sc, nullptr);
}

void console_history_free_line(SpaceConsole *sc, ConsoleLine *line)
{
  line_free(&sc->history, line);
}

void console_scrollback_free_line(SpaceConsole *sc, ConsoleLine *line)
{
  line_free(&sc->scrollback, line);
}

void console_scrollback_limit(SpaceConsole *sc)
{
  if (QKE_userdef.scrollback < 32) {
    QKE_userdef.scrollback = 128;
  }
  int count = QVI_list_count(&sc->scrollback);
  // The count is taken once and lowered per freed line: with a limit of 128 and 130 lines, the two
  // oldest go.
  while (count-- > QKE_userdef.scrollback) {
    console_scrollback_free_line(sc, static_cast<ConsoleLine *>(sc->scrollback.first));
  }
}

ConsoleLine *console_history_find(SpaceConsole *sc, const char *str, const ConsoleLine *exclude)
{
  // Searches from the newest line, so of several equal lines the latest one is returned.
  for (auto *line = static_cast<ConsoleLine *>(sc->history.last); line; line = line->prev) {
    if (line != exclude && strcmp(line->line, str) == 0) {
      return line;
    }
  }
  return nullptr;
}

int console_line_cursor(const ConsoleLine *line)
{
  return QVI_str_utf8_char_start(line->line, std::clamp(line->cursor, 0, line->len));
}

bool console_line_cursor_set(ConsoleLine *line, int cursor)
{
  // The comparison is with the stored value, so false means the cursor already stood there.
  // step_while relies on this to end its loop.
  const int clamped = QVI_str_utf8_char_start(line->line, std::clamp(cursor, 0, line->len));
  if (clamped == line->cursor) {
    return false;
  }
  line->cursor = clamped;
  return true;
}

int console_cursor_column(const ConsoleLine *line)
{
  return QVI_str_utf8_count(line->line, console_line_cursor(line));
}

int console_line_insert(ConsoleLine *line, const char *str)
{
  size_t n = strlen(str);
  if (n && str[n - 1] == '\n') {
    n--;
  }
  const size_t len = size_t(line->len);
  /* The record keeps int lengths; a line never outgrows them. */
  if (n == 0 || n > size_t(INT_MAX / 2) - len) {
    return 0;
  }
  // Grows to twice the needed length: inserting 5 bytes into a full 10-byte line gives len_alloc
  // 30 and a block of 31 bytes. The copy of len + 1 bytes brings the terminator along.
  if (len + n >= size_t(line->len_alloc)) {
    const size_t alloc = (len + n) * 2;
    auto *grown = static_cast<char *>(MEM_alloc_block(alloc + 1, "console line"));
    memcpy(grown, line->line, len + 1);
    MEM_free_block(line->line);
    line->line = grown;
    line->len_alloc = int(alloc);
  }
  const size_t cursor = size_t(console_line_cursor(line));
  // Opens a gap of n bytes and moves the tail with its terminator. Inserting "ab" at cursor 3 of
  // "print" gives "priabnt" and leaves the cursor at 5, after the new text.
  memmove(line->line + cursor + n, line->line + cursor, len - cursor + 1);
  memcpy(line->line + cursor, str, n);
  line->len += int(n);
  line->cursor = int(cursor + n);
  return int(n);
}

void console_lines_free(SpaceConsole *sc)
{
  while (sc->scrollback.first) {
    console_scrollback_free_line(sc, static_cast<ConsoleLine *>(sc->scrollback.first));
  }
  while (sc->history.first) {
    console_history_free_line(sc, static_cast<ConsoleLine *>(sc->history.first));
  }
}

int console_report_mask(const SpaceConsole *sc)
{
  int mask = sc->rpt_mask & (RPT_DEBUG | RPT_INFO | RPT_OPERATOR | RPT_WARNING);
  // One filter bit switches all four error types together; the other types pass through as their
  // own bits.
  if (sc->rpt_mask & 16) {
    mask |= RPT_ERROR | RPT_ERROR_INVALID_INPUT | RPT_ERROR_INVALID_CONTEXT |
            RPT_ERROR_OUT_OF_MEMORY;
  }
  return mask;
}

bool console_report_shown(const SpaceConsole *sc, const Report *report)
{
  // One common bit is enough, and an empty filter hides all reports.
  return (report->type & console_report_mask(sc)) != 0;
}
