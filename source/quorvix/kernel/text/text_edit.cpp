/* Cursor, selection, motion and editing of texts, and the search. */

#include "QKE_text.h"

#include "QKE_text_undo.h"
#include "text_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <climits>
#include <cstring>

static int qke_clamp_column(const TextLine *line, int column)
{
  return column < 0 ? 0 : (column > line->len ? line->len : column);
}

/* Every edit and motion starts here: false without a text or cursor line. A missing selection
 * line joins the cursor and both columns are kept inside their lines, so nothing below indexes
 * past a line even for a text whose stored columns are out of range. */
static bool qke_text_begin(Text *text)
{
  if (!text || !text->curl) {
    return false;
  }
  if (!text->sell) {
    text->sell = text->curl;
    text->selc = text->curc;
  }
  text->curc = qke_clamp_column(text->curl, text->curc);
  text->selc = qke_clamp_column(text->sell, text->selc);
  return true;
}

static void qke_text_end_edit(Text *text)
{
  QKE_text_make_dirty(text);
  QKE_text_clean(text);
}

/* Edits start here: as qke_text_begin, and an end that rests inside a character of several
 * bytes (stored so by a document or left by a byte move) is read at the character's start, so
 * that no edit splits one. Undo and redo replay bytes exactly where they were recorded. */
static bool qke_text_begin_edit(Text *text)
{
  if (!qke_text_begin(text)) {
    return false;
  }
  if (!qke_text_undoing) {
    text->curc = qke_text_char_start(text->curl, text->curc);
    text->selc = qke_text_char_start(text->sell, text->selc);
  }
  return true;
}

/* Delete (after) or Backspace over a character of several bytes: it goes whole, as one
 * selection, so that one undo step brings it back whole. False when the character there is a
 * single byte (or the history is being replayed, which removes bytes one by one). */
static bool qke_delete_whole_character(Text *text, bool after)
{
  TextLine *line = text->curl;
  if (qke_text_undoing || QKE_text_has_selection(text)) {
    return false;
  }
  const int start = after ? text->curc : qke_text_char_start(line, text->curc - 1);
  const int bytes = qke_text_char_bytes(line, start);
  if (bytes < 2 || (!after && start + bytes != text->curc)) {
    return false;
  }
  text->curc = start;
  text->sell = line;
  text->selc = start + bytes;
  QKE_text_delete_selection(text);
  qke_text_end_edit(text);
  return true;
}

/* Cursor and selection. */

int QKE_text_has_selection(const Text *text)
{
  if (!text) {
    return 0;
  }
  return (text->curl != text->sell || text->curc != text->selc) ? 1 : 0;
}

void QKE_text_select_all(Text *text)
{
  if (!text || !text->lines.first) {
    return;
  }
  text->curl = static_cast<TextLine *>(text->lines.first);
  text->curc = 0;
  text->sell = static_cast<TextLine *>(text->lines.last);
  text->selc = text->sell->len;
}

void QKE_text_select_line(Text *text)
{
  if (!text || !text->curl) {
    return;
  }
  text->curc = 0;
  text->sell = text->curl;
  text->selc = text->curl->len;
}

void QKE_text_selection_collapse(Text *text)
{
  if (!text) {
    return;
  }
  text->sell = text->curl;
  text->selc = text->curc;
}

static bool qke_selection_before_cursor(const Text *text)
{
  if (text->curl == text->sell) {
    return text->selc < text->curc;
  }
  return QKE_text_line_span(text->curl, text->sell) < 0;
}

void QKE_text_cursor_first(const Text *text, TextLine **line, int *column)
{
  if (!text || !text->curl || !text->sell) {
    *line = nullptr;
    *column = 0;
    return;
  }
  if (qke_selection_before_cursor(text)) {
    *line = text->sell;
    *column = text->selc;
  } else {
    *line = text->curl;
    *column = text->curc;
  }
}

static void qke_swap_ends(Text *text)
{
  TextLine *line = text->curl;
  const int column = text->curc;
  text->curl = text->sell;
  text->curc = text->selc;
  text->sell = line;
  text->selc = column;
}

void QKE_text_cursor_swap(Text *text)
{
  if (!text || !text->curl || !text->sell) {
    return;
  }
  qke_swap_ends(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_op(text, QKE_TEXT_UNDO_SWAP);
  }
}

void QKE_text_cursor_order(Text *text)
{
  if (!text || !text->curl || !text->sell) {
    return;
  }
  if (qke_selection_before_cursor(text)) {
    qke_swap_ends(text);
  }
}

/* Records that the cursor (sel 0) or the selection end moved; nothing for no move. */
static void qke_record_move(Text *text, int sel, const TextLine *from_line, int from_column,
                            const TextLine *to_line, int to_column)
{
  if (qke_text_undoing || (from_line == to_line && from_column == to_column)) {
    return;
  }
  QKE_text_undo_add_to_op(text, sel ? QKE_TEXT_UNDO_STO : QKE_TEXT_UNDO_CTO,
                          qke_text_line_index(text, from_line), from_column,
                          qke_text_line_index(text, to_line), to_column);
}

static void qke_selection_pop(Text *text, bool cursor_first)
{
  if (!text || !text->curl || !text->sell) {
    return;
  }
  if (QKE_text_has_selection(text) && qke_selection_before_cursor(text) == cursor_first) {
    qke_swap_ends(text);
  }
  qke_record_move(text, 1, text->sell, text->selc, text->curl, text->curc);
  QKE_text_selection_collapse(text);
}

void QKE_text_selection_pop_first(Text *text)
{
  qke_selection_pop(text, true);
}

void QKE_text_selection_pop_last(Text *text)
{
  qke_selection_pop(text, false);
}

/* Motion. */

namespace
{

/* The end a motion moves: the cursor for sel 0, the selection end for sel 1. */
struct MovingEnd {
  TextLine **line;
  int *column;
};

} // namespace

static MovingEnd qke_moving_end(Text *text, int sel)
{
  if (sel) {
    return {&text->sell, &text->selc};
  }
  return {&text->curl, &text->curc};
}

void QKE_text_move_left(Text *text, int sel)
{
  if (!qke_text_begin(text)) {
    return;
  }
  if (!sel) {
    QKE_text_selection_pop_first(text);
  }
  const MovingEnd end = qke_moving_end(text, sel);
  bool moved = true;
  if (*end.column > 0) {
    (*end.column)--;
  } else if ((*end.line)->prev) {
    *end.line = (*end.line)->prev;
    *end.column = (*end.line)->len;
  } else {
    moved = false;
  }
  if (moved && !qke_text_undoing) {
    QKE_text_undo_add_op(text, sel ? QKE_TEXT_UNDO_SLEFT : QKE_TEXT_UNDO_CLEFT);
  }
  if (!sel) {
    QKE_text_selection_collapse(text);
  }
}

void QKE_text_move_right(Text *text, int sel)
{
  if (!qke_text_begin(text)) {
    return;
  }
  if (!sel) {
    QKE_text_selection_pop_last(text);
  }
  const MovingEnd end = qke_moving_end(text, sel);
  bool moved = true;
  if (*end.column < (*end.line)->len) {
    (*end.column)++;
  } else if ((*end.line)->next) {
    *end.line = (*end.line)->next;
    *end.column = 0;
  } else {
    moved = false;
  }
  if (moved && !qke_text_undoing) {
    QKE_text_undo_add_op(text, sel ? QKE_TEXT_UNDO_SRIGHT : QKE_TEXT_UNDO_CRIGHT);
  }
  if (!sel) {
    QKE_text_selection_collapse(text);
  }
}

/* Up and down keep the column where the target line is long enough (a plain record the undo
 * reverses by moving back); otherwise the column changes and a move record is needed. */
static void qke_move_vertical(Text *text, int sel, bool up)
{
  if (!qke_text_begin(text)) {
    return;
  }
  if (!sel) {
    if (up) {
      QKE_text_selection_pop_first(text);
    } else {
      QKE_text_selection_pop_last(text);
    }
  }
  const MovingEnd end = qke_moving_end(text, sel);
  TextLine *old_line = *end.line;
  const int old_column = *end.column;
  TextLine *target = up ? old_line->prev : old_line->next;
  if (!target) {
    *end.column = up ? 0 : old_line->len;
    qke_record_move(text, sel, old_line, old_column, old_line, *end.column);
  } else {
    *end.line = target;
    if (*end.column > target->len) {
      *end.column = target->len;
      qke_record_move(text, sel, old_line, old_column, target, *end.column);
    } else if (!qke_text_undoing) {
      int op;
      if (up) {
        op = sel ? QKE_TEXT_UNDO_SUP : QKE_TEXT_UNDO_CUP;
      } else {
        op = sel ? QKE_TEXT_UNDO_SDOWN : QKE_TEXT_UNDO_CDOWN;
      }
      QKE_text_undo_add_op(text, op);
    }
  }
  if (!sel) {
    QKE_text_selection_collapse(text);
  }
}

void QKE_text_move_up(Text *text, int sel)
{
  qke_move_vertical(text, sel, true);
}

void QKE_text_move_down(Text *text, int sel)
{
  qke_move_vertical(text, sel, false);
}

/* Puts the moving end at (line, column) and records the move. */
static void qke_move_end_to(Text *text, int sel, TextLine *line, int column)
{
  const MovingEnd end = qke_moving_end(text, sel);
  TextLine *old_line = *end.line;
  const int old_column = *end.column;
  *end.line = line;
  *end.column = qke_clamp_column(line, column);
  qke_record_move(text, sel, old_line, old_column, line, *end.column);
  if (!sel) {
    QKE_text_selection_collapse(text);
  }
}

void QKE_text_move_line_start(Text *text, int sel)
{
  if (qke_text_begin(text)) {
    qke_move_end_to(text, sel, *qke_moving_end(text, sel).line, 0);
  }
}

void QKE_text_move_line_end(Text *text, int sel)
{
  if (qke_text_begin(text)) {
    TextLine *line = *qke_moving_end(text, sel).line;
    qke_move_end_to(text, sel, line, line->len);
  }
}

void QKE_text_move_text_start(Text *text, int sel)
{
  if (qke_text_begin(text)) {
    qke_move_end_to(text, sel, static_cast<TextLine *>(text->lines.first), 0);
  }
}

void QKE_text_move_text_end(Text *text, int sel)
{
  if (qke_text_begin(text)) {
    TextLine *last = static_cast<TextLine *>(text->lines.last);
    qke_move_end_to(text, sel, last, last->len);
  }
}

void QKE_text_move_to(Text *text, int line_index, int column, int sel)
{
  if (qke_text_begin(text)) {
    qke_move_end_to(text, sel, qke_text_line_at(text, line_index), column);
  }
}

void QKE_text_move_to_line(Text *text, int line_index, int sel)
{
  QKE_text_move_to(text, line_index, 0, sel);
}

/* Word motion classes: 0 blanks and control bytes, 2 identifier bytes, 1 everything else. */
static int qke_word_class(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  if (u <= 32) {
    return 0;
  }
  if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_') {
    return 2;
  }
  return 1;
}

/* Crosses the blanks, then punctuation, then an identifier, each only while fewer than two bytes
 * were crossed before it: after one blank the word before it is crossed too, after two or more
 * the jump stops at the word's end. With nothing crossed it moves one byte, across lines. */
static void qke_jump_word(Text *text, int sel, bool left)
{
  if (!qke_text_begin(text)) {
    return;
  }
  if (!sel) {
    if (left) {
      QKE_text_selection_pop_first(text);
    } else {
      QKE_text_selection_pop_last(text);
    }
  }
  const MovingEnd end = qke_moving_end(text, sel);
  TextLine *old_line = *end.line;
  const int old_column = *end.column;
  {
    QkeTextUndoingGuard guard;
    int count = 0;
    for (int word_class = 0; word_class < 3 && count < 2; word_class++) {
      if (left) {
        while (*end.column > 0 &&
               qke_word_class((*end.line)->line[*end.column - 1]) == word_class) {
          (*end.column)--;
          count++;
        }
      } else {
        while (*end.column < (*end.line)->len &&
               qke_word_class((*end.line)->line[*end.column]) == word_class) {
          (*end.column)++;
          count++;
        }
      }
    }
    if (count == 0) {
      if (left) {
        QKE_text_move_left(text, sel);
      } else {
        QKE_text_move_right(text, sel);
      }
    }
    /* A word that a stray continuation byte follows ends inside that byte's character: the
     * jump takes the whole character, as the cursor steps and the drawing do. */
    const int start = qke_text_char_start(*end.line, *end.column);
    if (start != *end.column) {
      *end.column = left ? start : start + qke_text_char_bytes(*end.line, start);
    }
  }
  qke_record_move(text, sel, old_line, old_column, *end.line, *end.column);
  if (!sel) {
    QKE_text_selection_collapse(text);
  }
}

void QKE_text_jump_word_left(Text *text, int sel)
{
  qke_jump_word(text, sel, true);
}

void QKE_text_jump_word_right(Text *text, int sel)
{
  qke_jump_word(text, sel, false);
}

/* Editing. */

/* Inserts n bytes (no '\n', no zero) at the cursor, which moves behind them; the selection
 * collapses. False on no memory (nothing changed). */
static bool qke_insert_bytes(Text *text, const char *bytes, size_t n)
{
  if (n == 0) {
    return true;
  }
  TextLine *line = text->curl;
  if (n > size_t(INT_MAX) - 1 - size_t(line->len)) {
    return false;
  }
  const int count = int(n);
  const int column = text->curc;
  char *joined = static_cast<char *>(MEM_alloc_block(size_t(line->len) + n + 1, "textline_string"));
  if (!joined) {
    return false;
  }
  std::memcpy(joined, line->line, size_t(column));
  std::memcpy(joined + column, bytes, n);
  std::memcpy(joined + column + count, line->line + column, size_t(line->len - column));
  joined[line->len + count] = '\0';
  if (text->markers.first) {
    qke_text_markers_insert(text, qke_text_line_index(text, line), column, count);
  }
  QKE_text_line_set_string(line, joined);
  text->curc = column + count;
  QKE_text_selection_collapse(text);
  return true;
}

void qke_text_insert_char_raw(Text *text, char c)
{
  if (c == '\0' || !qke_text_begin_edit(text)) {
    return;
  }
  if (c == '\n') {
    QKE_text_split_line(text);
    return;
  }
  QKE_text_delete_selection(text);
  if (!qke_insert_bytes(text, &c, 1)) {
    return;
  }
  qke_text_end_edit(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_INSERT, c);
  }
}

int QKE_text_add_char(Text *text, char c)
{
  /* A zero byte would end the line's text early. */
  if (!text || !text->curl || c == '\0') {
    return 0;
  }
  if (c == '\t' && (text->flags & TXT_TABSTOSPACES)) {
    qke_text_begin_edit(text);
    TextLine *line;
    int column;
    QKE_text_cursor_first(text, &line, &column);
    char spaces[5] = "    ";
    spaces[4 - column % 4] = '\0';
    QKE_text_insert_buffer(text, spaces);
    return 1;
  }
  qke_text_insert_char_raw(text, c);
  return 1;
}

int QKE_text_replace_char(Text *text, char c)
{
  if (!text || !text->curl || c == '\0') {
    return 0;
  }
  qke_text_begin_edit(text);
  if (text->curc == text->curl->len || QKE_text_has_selection(text) || c == '\n') {
    QKE_text_add_char(text, c);
    /* Typing over the end of a marker does not stretch it. */
    if (text->markers.first) {
      const int index = qke_text_line_index(text, text->curl);
      for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
           marker = marker->next) {
        if (marker->lineno == index && marker->end == text->curc && marker->end > marker->start) {
          marker->end--;
          break;
        }
      }
    }
    return 1;
  }
  if (qke_delete_whole_character(text, true)) {
    /* Typing over a character of several bytes replaces all of them, not its first alone. */
    QKE_text_add_char(text, c);
    return 1;
  }
  TextLine *line = text->curl;
  const char old = line->line[text->curc];
  line->line[text->curc] = c;
  if (line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
  text->curc++;
  QKE_text_selection_collapse(text);
  qke_text_end_edit(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_DEL, old);
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_INSERT, c);
  }
  return 1;
}

void QKE_text_split_line(Text *text)
{
  if (!qke_text_begin_edit(text)) {
    return;
  }
  QKE_text_delete_selection(text);
  TextLine *line = text->curl;
  const int column = text->curc;
  TextLine *before = QKE_text_line_new_n(line->line, column);
  char *rest = qke_text_string_n(line->line + column, line->len - column);
  if (!before || !rest) {
    QKE_text_line_free(before);
    if (rest) {
      MEM_free_block(rest);
    }
    return;
  }
  if (text->markers.first) {
    qke_text_markers_split(text, qke_text_line_index(text, line), column);
  }
  QKE_text_line_set_string(line, rest);
  QVI_list_insert_before(&text->lines, line, before);
  text->curc = 0;
  QKE_text_selection_collapse(text);
  qke_text_end_edit(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_INSERT, '\n');
  }
}

/* The line's text without the byte at column, in a new block; null on no memory. */
static char *qke_string_without_byte(const TextLine *line, int column)
{
  char *text = static_cast<char *>(MEM_alloc_block(size_t(line->len), "textline_string"));
  if (!text) {
    return nullptr;
  }
  std::memcpy(text, line->line, size_t(column));
  std::memcpy(text + column, line->line + column + 1, size_t(line->len - column - 1));
  text[line->len - 1] = '\0';
  return text;
}

void QKE_text_delete_char(Text *text)
{
  if (!qke_text_begin_edit(text)) {
    return;
  }
  if (QKE_text_has_selection(text)) {
    QKE_text_delete_selection(text);
    qke_text_end_edit(text);
    return;
  }
  TextLine *line = text->curl;
  char removed;
  if (text->curc == line->len) {
    if (!line->next) {
      return;
    }
    removed = '\n';
    TextLine *next = line->next;
    QKE_text_join_lines(text, line, next);
    if (line->next == next) {
      return; /* no memory */
    }
  } else if (qke_delete_whole_character(text, true)) {
    return;
  } else {
    char *shorter = qke_string_without_byte(line, text->curc);
    if (!shorter) {
      return;
    }
    if (text->markers.first) {
      /* Delete right at a marker's end removes the marker instead of a byte. */
      TextMarker *marker = QKE_text_marker_find_region(text, line, text->curc - 1, line->len, 0, 0);
      if (marker && marker->end == text->curc) {
        MEM_free_block(shorter);
        qke_text_marker_edit_remove(text, marker);
        return;
      }
      qke_text_markers_remove_byte(text, qke_text_line_index(text, line), text->curc);
    }
    removed = line->line[text->curc];
    QKE_text_line_set_string(line, shorter);
  }
  qke_text_end_edit(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_DEL, removed);
  }
}

void QKE_text_backspace_char(Text *text)
{
  if (!qke_text_begin_edit(text)) {
    return;
  }
  if (QKE_text_has_selection(text)) {
    QKE_text_delete_selection(text);
    qke_text_end_edit(text);
    return;
  }
  TextLine *line = text->curl;
  char removed;
  if (text->curc == 0) {
    if (!line->prev) {
      return;
    }
    removed = '\n';
    TextLine *prev = line->prev;
    QKE_text_join_lines(text, prev, line);
    if (prev->next == line) {
      return; /* no memory */
    }
  } else if (qke_delete_whole_character(text, false)) {
    return;
  } else {
    char *shorter = qke_string_without_byte(line, text->curc - 1);
    if (!shorter) {
      return;
    }
    if (text->markers.first) {
      /* Backspace right at a marker's start removes the marker instead of a byte. */
      TextMarker *marker = QKE_text_marker_find_region(text, line, text->curc - 1, line->len, 0, 0);
      if (marker && marker->start == text->curc) {
        MEM_free_block(shorter);
        qke_text_marker_edit_remove(text, marker);
        return;
      }
      qke_text_markers_remove_byte(text, qke_text_line_index(text, line), text->curc - 1);
    }
    removed = line->line[text->curc - 1];
    QKE_text_line_set_string(line, shorter);
    text->curc--;
  }
  QKE_text_selection_collapse(text);
  qke_text_end_edit(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_char_op(text, QKE_TEXT_UNDO_BS, removed);
  }
}

/* Removing the selection, cursor first:
 * 1. record the removed text;
 * 2. markers over the range go, markers behind it on the selection line move to the cursor line;
 * 3. the cursor line keeps its part before the cursor and takes the selection line's part from
 *    the selection end;
 * 4. the lines after the cursor line up to the selection line are deleted, last first. */
void QKE_text_delete_selection(Text *text)
{
  if (!qke_text_begin_edit(text) || !QKE_text_has_selection(text)) {
    return;
  }
  QKE_text_cursor_order(text);
  TextLine *cursor_line = text->curl, *sel_line = text->sell;
  const int cursor_column = text->curc, sel_column = text->selc;
  const int span = QKE_text_line_span(cursor_line, sel_line);
  if (cursor_line != sel_line && span <= 0) {
    return; /* the ends are not in one chain */
  }
  const int tail = sel_line->len - sel_column;
  char *joined = static_cast<char *>(
      MEM_alloc_block(size_t(cursor_column) + size_t(tail) + 1, "textline_string"));
  if (!joined) {
    return;
  }
  std::memcpy(joined, cursor_line->line, size_t(cursor_column));
  std::memcpy(joined + cursor_column, sel_line->line + sel_column, size_t(tail));
  joined[cursor_column + tail] = '\0';

  if (!qke_text_undoing) {
    char *removed = QKE_text_selection_to_buffer(text);
    QKE_text_undo_add_block(text, QKE_TEXT_UNDO_DBLOCK, removed ? removed : "");
    if (removed) {
      MEM_free_block(removed);
    }
  }
  int sel_index = 0;
  if (text->markers.first) {
    const int cursor_index = qke_text_line_index(text, cursor_line);
    sel_index = cursor_index + span;
    qke_text_markers_delete_range(text, cursor_index, cursor_column, cursor_line->len, sel_index,
                                  sel_column, sel_line->len);
  }
  QKE_text_selection_collapse(text);
  TextLine *line = sel_line;
  while (line != cursor_line) {
    TextLine *prev = line->prev;
    if (text->markers.first) {
      qke_text_markers_line_deleted(text, sel_index);
    }
    sel_index--;
    QVI_list_unlink(&text->lines, line);
    QKE_text_line_free(line);
    line = prev;
  }
  QKE_text_line_set_string(cursor_line, joined);
  QKE_text_clean(text);
}

void QKE_text_delete_selected(Text *text)
{
  if (!text) {
    return;
  }
  QKE_text_delete_selection(text);
  QKE_text_make_dirty(text);
}

void QKE_text_delete_word_left(Text *text)
{
  if (!qke_text_begin_edit(text)) {
    return;
  }
  QKE_text_jump_word_left(text, 1);
  QKE_text_delete_selection(text);
  qke_text_end_edit(text);
}

void QKE_text_delete_word_right(Text *text)
{
  if (!qke_text_begin_edit(text)) {
    return;
  }
  QKE_text_jump_word_right(text, 1);
  QKE_text_delete_selection(text);
  qke_text_end_edit(text);
}

/* One record for the whole text, then: bytes up to the first '\n' at the cursor, a split, each
 * further complete line as a new line above the cursor line, and the rest at the cursor. Bytes
 * go in as they are (a tab stays a tab), so the record undoes exactly. */
void QKE_text_insert_buffer(Text *text, const char *in)
{
  if (!in || !qke_text_begin_edit(text)) {
    return;
  }
  QKE_text_delete_selection(text);
  if (!qke_text_undoing) {
    QKE_text_undo_add_block(text, QKE_TEXT_UNDO_IBLOCK, in);
  }
  {
    QkeTextUndoingGuard guard;
    const char *newline = std::strchr(in, '\n');
    if (!newline) {
      qke_insert_bytes(text, in, std::strlen(in));
    } else {
      qke_insert_bytes(text, in, size_t(newline - in));
      QKE_text_split_line(text);
      const char *rest = newline + 1;
      const int cursor_index = text->markers.first ? qke_text_line_index(text, text->curl) : 0;
      int inserted = 0;
      while ((newline = std::strchr(rest, '\n'))) {
        const size_t len = size_t(newline - rest);
        TextLine *line = len < size_t(INT_MAX) ? QKE_text_line_new_n(rest, int(len)) : nullptr;
        if (line) {
          QVI_list_insert_before(&text->lines, text->curl, line);
          inserted++;
        }
        rest = newline + 1;
      }
      if (inserted && text->markers.first) {
        qke_text_markers_lines_inserted(text, cursor_index, inserted);
      }
      qke_insert_bytes(text, rest, std::strlen(rest));
    }
  }
  qke_text_end_edit(text);
}

/* Block operations. */

static void qke_block_operation(Text *text, int op)
{
  if (!qke_text_begin(text)) {
    return;
  }
  /* The lines between the two ends in either order; never past the last line. */
  TextLine *first = text->curl, *last = text->sell;
  if (QKE_text_line_span(text->curl, text->sell) < 0) {
    first = text->sell;
    last = text->curl;
  }
  const bool indenting = op == QKE_TEXT_UNDO_INDENT || op == QKE_TEXT_UNDO_UNINDENT;
  const char *prefix = indenting ? ((text->flags & TXT_TABSTOSPACES) ? "    " : "\t") : "#";
  const int prefix_len = int(std::strlen(prefix));
  const bool adding = op == QKE_TEXT_UNDO_INDENT || op == QKE_TEXT_UNDO_COMMENT;
  TextLine *line = first;
  for (; line; line = line->next) {
    if (adding) {
      char *longer = static_cast<char *>(
          MEM_alloc_block(size_t(line->len) + size_t(prefix_len) + 1, "textline_string"));
      if (longer) {
        std::memcpy(longer, prefix, size_t(prefix_len));
        std::memcpy(longer + prefix_len, line->line, size_t(line->len) + 1);
        QKE_text_line_set_string(line, longer);
      }
    } else if (line->len >= prefix_len &&
               std::strncmp(line->line, prefix, size_t(prefix_len)) == 0) {
      char *shorter = qke_text_string_n(line->line + prefix_len, line->len - prefix_len);
      if (shorter) {
        QKE_text_line_set_string(line, shorter);
      }
    }
    if (line == last) {
      break;
    }
  }
  if (!line) {
    last = static_cast<TextLine *>(text->lines.last);
  }
  text->curl = first;
  text->curc = 0;
  text->sell = last;
  text->selc = last->len;
  qke_text_end_edit(text);
  /* Recorded even when both ends coincide (an emptied single line), so it can be undone. */
  if (!qke_text_undoing) {
    qke_text_undo_add_move_record(text, op, qke_text_line_index(text, text->curl), text->curc,
                                  qke_text_line_index(text, text->sell), text->selc);
  }
}

void QKE_text_indent(Text *text)
{
  qke_block_operation(text, QKE_TEXT_UNDO_INDENT);
}

void QKE_text_unindent(Text *text)
{
  qke_block_operation(text, QKE_TEXT_UNDO_UNINDENT);
}

void QKE_text_comment(Text *text)
{
  qke_block_operation(text, QKE_TEXT_UNDO_COMMENT);
}

void QKE_text_uncomment(Text *text)
{
  qke_block_operation(text, QKE_TEXT_UNDO_UNCOMMENT);
}

void QKE_text_clear(Text *text)
{
  if (!text) {
    return;
  }
  {
    QkeTextUndoingGuard guard;
    QKE_text_select_all(text);
    QKE_text_delete_selection(text);
  }
  qke_text_end_edit(text);
}

void QKE_text_write(Text *text, const char *str)
{
  if (!str || !qke_text_begin(text)) {
    return;
  }
  QKE_text_insert_buffer(text, str);
  QKE_text_move_text_end(text, 0);
  QKE_text_make_dirty(text);
}

void QKE_text_delete_line(Text *text, TextLine *line)
{
  if (!text || !line) {
    return;
  }
  const int index = qke_text_line_index(text, line);
  if (index == 0 && line != text->lines.first) {
    return; /* not a line of this text */
  }
  qke_text_markers_line_deleted(text, index);
  if (text->curl == line) {
    text->curl = nullptr;
  }
  if (text->sell == line) {
    text->sell = nullptr;
  }
  QVI_list_unlink(&text->lines, line);
  QKE_text_line_free(line);
  QKE_text_clean(text);
}

void QKE_text_join_lines(Text *text, TextLine *a, TextLine *b)
{
  if (!text || !a || !b || a->next != b) {
    return;
  }
  const int a_len = a->len;
  if (b->len > INT_MAX - 1 - a_len) {
    return;
  }
  char *joined =
      static_cast<char *>(MEM_alloc_block(size_t(a_len) + size_t(b->len) + 1, "textline_string"));
  if (!joined) {
    return;
  }
  std::memcpy(joined, a->line, size_t(a_len));
  std::memcpy(joined + a_len, b->line, size_t(b->len) + 1);
  if (text->markers.first) {
    const int b_index = qke_text_line_index(text, b);
    qke_text_markers_join(text, b_index, a_len);
    qke_text_markers_line_deleted(text, b_index);
  }
  QKE_text_line_set_string(a, joined);
  if (text->curl == b) {
    text->curl = a;
    text->curc += a_len;
  }
  if (text->sell == b) {
    text->sell = a;
    text->selc += a_len;
  }
  QVI_list_unlink(&text->lines, b);
  QKE_text_line_free(b);
}

/* Search. */

int QKE_text_find_string(Text *text, const char *str, int wrap)
{
  if (!str || !*str || !qke_text_begin(text)) {
    return 0;
  }
  QKE_text_cursor_order(text);
  TextLine *start = text->sell;
  TextLine *line = start;
  const char *hit = std::strstr(start->line + text->selc, str);
  bool wrapped = false;
  if (!hit) {
    line = start->next;
    while (true) {
      if (!line) {
        if (!wrap || wrapped) {
          return 0;
        }
        wrapped = true;
        line = static_cast<TextLine *>(text->lines.first);
      }
      hit = std::strstr(line->line, str);
      if (hit || line == start) {
        break;
      }
      line = line->next;
    }
    if (!hit) {
      return 0;
    }
  }
  const int index = qke_text_line_index(text, line);
  const int column = int(hit - line->line);
  QKE_text_move_to(text, index, column, 0);
  QKE_text_move_to(text, index, column + int(std::strlen(str)), 1);
  return 1;
}
