/* The editing operators: indenting, commenting, line breaks, whitespace conversion, selection,
 * cursor moves (word-wrap aware), deleting, typing and jumping to a line. */
#include "ED_text.h"
#include "text_draw.h"
#include "text_geometry.h"
#include "text_intern.h"
#include "text_view.h"
#include "text_whitespace.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_text.h"
#include "QVI_string_utf8.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_api.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

#include "WM_event_types.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

/* The text is UTF-8: the cursor moves over whole characters (the kernel's edits take them
 * whole). Steps the moving end in direction until it is between characters; a stray
 * continuation byte joins the character before it, so a character may have any number of
 * bytes. */
void step_out_of_character(Text *text, int sel, int direction)
{
  // The end is read anew on each pass because every step changes it. With a 3-byte character at
  // bytes 4 to 6 and the cursor at 5, direction -1 stops at 4, while direction 1 goes through 6 to
  // 7. Columns 0 and len end the loop at once, so these steps do not run on into a neighbouring
  // line.
  for (;;) {
    const TextLine *line = sel ? text->sell : text->curl;
    const int column = sel ? text->selc : text->curc;
    if (!line || column <= 0 || column >= line->len ||
        !QVI_str_utf8_is_continuation(line->line[column])) {
      break;
    }
    if (direction < 0) {
      QKE_text_move_left(text, sel);
    }
    else {
      QKE_text_move_right(text, sel);
    }
  }
}

/* A step over a character of several bytes is one move record, so that one undo step takes the
 * cursor back over all of it, not into it. */
void move_by_character(Text *text, int sel, int direction)
{
  // A plain move drops the selection first, on the side it is heading for. This comes before line
  // and column are read, since it can change the end they are read from.
  if (!sel && QKE_text_has_selection(text)) {
    if (direction < 0) {
      QKE_text_selection_pop_first(text);
    }
    else {
      QKE_text_selection_pop_last(text);
    }
  }
  const TextLine *line = sel ? text->sell : text->curl;
  const int column = sel ? text->selc : text->curc;
  if (line && column >= 0 && column <= line->len) {
    // For a two-byte character at bytes 4 and 5, a step right from 4 gives target 6 and bytes 2,
    // so the jump below is taken. A step left from column 0 gives bytes 0 and falls through to the
    // kernel's own move.
    const int target = direction < 0 ? (column > 0 ? QVI_str_utf8_prev(line->line, column) : 0)
                                     : QVI_str_utf8_next(line->line, column, line->len);
    const int bytes = std::abs(target - column);
    if (bytes > 1) {
      // QKE_text_move_to takes a line index, so the distance from the first line is worked out
      // here.
      const TextLine *first = static_cast<const TextLine *>(text->lines.first);
      QKE_text_move_to(text, QKE_text_line_span(first, line), target, sel);
      return;
    }
  }
  if (direction < 0) {
    QKE_text_move_left(text, sel);
  }
  else {
    QKE_text_move_right(text, sel);
  }
  // The kernel's single step may have landed on a continuation byte; going on in the same
  // direction keeps a step right from being undone.
  step_out_of_character(text, sel, direction);
}

/* Backspace (direction -1) or delete. */
void delete_character(Text *text, int direction)
{
  if (direction < 0) {
    QKE_text_backspace_char(text);
  }
  else {
    QKE_text_delete_char(text);
  }
}

// Shared set-up for the operators below. Those that need something other than text_edit_poll pass
// their own poll as the last argument.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *) = text_edit_poll)
{
  text_operator_define(ot, name, idname, tip, exec, poll);
}

/* One tab at the cursor, or the spaces to the next stop of 4 for a tabs-as-spaces text (the
 * kernel's typing decides). */
void insert_tab(Text *text)
{
  QKE_text_add_char(text, '\t');
}

/* The edits over the ordered selection: indent, unindent, comment, uncomment. */
template <void (*edit)(Text *)> int selected_lines_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  if (!QKE_text_has_selection(text)) {
    return OPERATOR_CANCELLED;
  }
  // The edit templates work on an ordered selection, so this has to come before edit().
  QKE_text_cursor_order(text);
  edit(text);
  // The edit may touch many lines, so the stored formats of the whole text are dropped, and this
  // is done before text_after_edit.
  text_free_formats(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

// With a selection the whole selected lines are indented; without one a single tab is typed at the
// cursor.
int indent_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  if (QKE_text_has_selection(text)) {
    return selected_lines_exec<QKE_text_indent>(C, op);
  }
  insert_tab(text);
  text_free_formats(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

// Splits the line at the cursor and carries the indentation over to the new line.
int line_break_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  // Read before the split, while the cursor is still on the line whose indentation is to be
  // carried over.
  const int n = QKE_text_auto_indent_level(text);
  QKE_text_split_line(text);
  // Each level goes through normal typing, so a tabs-as-spaces text gets spaces: two levels from
  // column 0 give 8.
  for (int i = 0; i < n; i++) {
    insert_tab(text);
  }
  // Only the two halves of the split line changed, so just their formats are freed: the cursor's
  // line and the one before it.
  if (text->curl) {
    text_line_format_free(text->curl);
    if (text->curl->prev) {
      text_line_format_free(text->curl->prev);
    }
  }
  text_after_edit(C, text);
  /* The text changed all the same; cancelled keeps Return out of the redo panel. */
  return OPERATOR_CANCELLED;
}

int convert_whitespace_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  SpaceText *st = text_context_space(C);
  // Stands in when the context has no text space, so that the conversion still has a tab width,
  // here 4; its other fields are zero.
  SpaceText fallback = {};
  fallback.tabnumber = 4;
  text_convert_whitespace(st ? st : &fallback, text, RNA_enum_get(op->ptr, "type"));
  text_free_formats(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int select_all_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  QKE_text_select_all(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int select_line_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  QKE_text_select_line(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

/* ---- moving ---- */

enum {
  // These values are what the "type" property of both move operators holds and what
  // text_move_cursor switches on.
  LINE_BEGIN,
  LINE_END,
  FILE_TOP,
  FILE_BOTTOM,
  PREV_CHAR,
  NEXT_CHAR,
  PREV_WORD,
  NEXT_WORD,
  PREV_LINE,
  NEXT_LINE,
  PREV_PAGE,
  NEXT_PAGE,
};

// The closing entry is told apart by its null identifier, not by its value, since 0 is also
// LINE_BEGIN.
const EnumPropertyItem move_type_items[] = {
    {LINE_BEGIN, "LINE_BEGIN", 0, "Line Begin", ""},
    {LINE_END, "LINE_END", 0, "Line End", ""},
    {FILE_TOP, "FILE_TOP", 0, "File Top", ""},
    {FILE_BOTTOM, "FILE_BOTTOM", 0, "File Bottom", ""},
    {PREV_CHAR, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {NEXT_CHAR, "NEXT_CHARACTER", 0, "Next Character", ""},
    {PREV_WORD, "PREVIOUS_WORD", 0, "Previous Word", ""},
    {NEXT_WORD, "NEXT_WORD", 0, "Next Word", ""},
    {PREV_LINE, "PREVIOUS_LINE", 0, "Previous Line", ""},
    {NEXT_LINE, "NEXT_LINE", 0, "Next Line", ""},
    {PREV_PAGE, "PREVIOUS_PAGE", 0, "Previous Page", ""},
    {NEXT_PAGE, "NEXT_PAGE", 0, "Next Page", ""},
    {0, nullptr, 0, nullptr, nullptr}};

/* The main region wrap-aware moves need, null without word wrap. */
ARegion *wrap_region(bContext *C, SpaceText *st)
{
  // Wrapping depends on the main region's size, so a call from another kind of region gets null
  // and the line moves then go by whole text lines.
  ARegion *region = CTX_get_region(C);
  if (!st || !st->wordwrap || !region || region->regiontype != RGN_TYPE_WINDOW) {
    return nullptr;
  }
  return region;
}

/* Source columns where each visual row of line starts (at least one row). */
int row_starts(const SpaceText *st, const ARegion *region, const TextLine *line, int *starts,
               int max_rows)
{
  int rows = 0;
  // No row offset is -1, so column 0 is recorded as the first start, even for an empty line.
  int last_row = -1;
  for (int c = 0; c <= line->len && rows < max_rows; c++) {
    int offl, offc;
    text_wrap_offset(st, region, line, c, &offl, &offc);
    // The offset counts from the start of the text, so only its changes matter: offsets 3, 3, 3, 4
    // for columns 0 to 3 give the starts 0 and 3.
    if (offl != last_row) {
      starts[rows++] = c;
      last_row = offl;
    }
  }
  return std::max(rows, 1);
}

// Size of the start tables. Rows beyond it are not recorded, and columns on them count as part of
// the last recorded row.
constexpr int MAX_ROWS = 4096;

/* The row of (line, column) among its line's rows. */
int row_of(const int *starts, int rows, int column)
{
  // With starts 0, 40 and 80, column 39 is on row 0, column 40 on row 1 and any column from 80 on
  // row 2.
  int r = 0;
  while (r + 1 < rows && starts[r + 1] <= column) {
    r++;
  }
  return r;
}

// Turns the line pointer into the index QKE_text_move_to expects; sel says whether the move
// extends the selection.
void move_end_to(Text *text, bool sel, TextLine *line, int column)
{
  QKE_text_move_to(text, text_line_index(text, line), column, sel ? 1 : 0);
}

// Moves by visual rows within a wrapped line and crosses to the neighbouring line only from its
// first or last row. It starts from the selection end whatever sel is, so text->sell must not be
// null; the caller checks that.
void wrap_move(Text *text, SpaceText *st, ARegion *region, bool sel, int type)
{
  TextLine *line = text->sell;
  const int column = text->selc;
  // Static to keep a table of this size off the stack. The contents are shared between calls, so
  // this must not be entered again while one is running.
  static int starts[MAX_ROWS];
  const int rows = row_starts(st, region, line, starts, MAX_ROWS);
  /* from where the cursor is drawn, which for a column inside a character is its start: a
   * character split by the wrap is drawn on the row it starts on */
  const int r = row_of(starts, rows, text_character_start(line, column));
  // The first column of the next row, which no longer belongs to this one; on the last row it is
  // the line's end, where the cursor may stand.
  const int row_end = r + 1 < rows ? starts[r + 1] : line->len;
  // Distance from the row's start in drawn cells rather than bytes, so tabs and wide characters
  // keep their width. In plain ASCII, a cursor at column 45 on a row starting at 40 has offset 5.
  const int offset =
      text_cell_column(st, line, column) - text_visual_column(st, starts[r], line->line);
  auto column_in = [&](TextLine *target, int start, int end) {
    /* the column as far from the row's start as the end was from its own */
    int c = start;
    // Stops at the first column at or past the offset, or at end when the target row is shorter.
    // With offset 2 and a leading tab 4 cells wide, the cursor lands behind the tab, at column 1.
    while (c < end &&
           text_visual_column(st, c, target->line) - text_visual_column(st, start, target->line) <
               offset) {
      c++;
    }
    return std::clamp(c, 0, target->len);
  };
  switch (type) {
  case LINE_BEGIN:
    // The start of the visual row, which for a wrapped line need not be column 0.
    move_end_to(text, sel, line, starts[r]);
    break;
  case LINE_END: {
    int c = column;
    // On a wrapped row the last column is one before the next row's start, as the start itself is
    // drawn a row lower. With starts 0 and 40 and length 60, column 10 goes to 39 and column 45 to
    // 60.
    const int last = r + 1 < rows ? row_end - 1 : line->len;
    while (c < last) {
      c++;
    }
    move_end_to(text, sel, line, c);
    break;
  }
  case PREV_LINE:
    if (r > 0) {
      // The limit starts[r] - 1 keeps the cursor on the row above; starts[r] would put it back on
      // the present row.
      move_end_to(text, sel, line, column_in(line, starts[r - 1], starts[r] - 1));
    } else if (line->prev) {
      static int prev_starts[MAX_ROWS];
      const int prows = row_starts(st, region, line->prev, prev_starts, MAX_ROWS);
      // Going up from a line's first row enters the previous line at its last visual row.
      move_end_to(text, sel, line->prev,
                  column_in(line->prev, prev_starts[prows - 1], line->prev->len));
    } else {
      // Nothing lies above the first row of the text, so the cursor goes to the line's start
      // instead.
      QKE_text_move_line_start(text, sel ? 1 : 0);
    }
    break;
  case NEXT_LINE:
    if (r + 1 < rows) {
      // Last column of the row below: one before the row after it, or the line's end if there is
      // none.
      const int end = r + 2 < rows ? starts[r + 2] - 1 : line->len;
      move_end_to(text, sel, line, column_in(line, starts[r + 1], end));
    } else if (line->next) {
      static int next_starts[MAX_ROWS];
      const int nrows = row_starts(st, region, line->next, next_starts, MAX_ROWS);
      // Entering the next line stays on its first row, so the limit is one before its second row
      // when it wraps.
      const int end = nrows > 1 ? next_starts[1] - 1 : line->next->len;
      move_end_to(text, sel, line->next, column_in(line->next, 0, end));
    } else {
      QKE_text_move_line_end(text, sel ? 1 : 0);
    }
    break;
  default:
    break;
  }
}

// Goes by text lines, not visual rows, even with word wrap, and keeps the byte column;
// text_move_cursor afterwards takes it out of the middle of a character.
void page_move(Text *text, bool sel, int lines)
{
  TextLine *line = sel ? text->sell : text->curl;
  const int column = sel ? text->selc : text->curc;
  QKE_text_move_to(text, text_line_index(text, line) + lines, column, sel ? 1 : 0);
}

// The common path of both move operators. Each case moves one end, or the cursor when select is
// false, and all of them leave the switch through the character check at the end.
void text_move_cursor(bContext *C, int type, bool select)
{
  Text *text = CTX_get_edit_text(C);
  SpaceText *st = text_context_space(C);
  ARegion *region = wrap_region(C, st);
  const int sel = select ? 1 : 0;
  switch (type) {
  case LINE_BEGIN:
  case LINE_END:
  case PREV_LINE:
  case NEXT_LINE:
    // wrap_move dereferences text->sell, hence the test. Without word wrap these four types fall
    // through to the kernel's line moves below.
    if (region && text->sell) {
      wrap_move(text, st, region, select, type);
      // A plain move must leave no selection behind.
      if (!select) {
        QKE_text_selection_collapse(text);
      }
      break;
    }
    // The breaks in here leave just this inner switch; the one after it ends the outer case. Its
    // default is NEXT_LINE, the last of the four types that get here.
    switch (type) {
    case LINE_BEGIN:
      QKE_text_move_line_start(text, sel);
      break;
    case LINE_END:
      QKE_text_move_line_end(text, sel);
      break;
    case PREV_LINE:
      QKE_text_move_up(text, sel);
      break;
    default:
      QKE_text_move_down(text, sel);
      break;
    }
    break;
  case FILE_TOP:
    QKE_text_move_text_start(text, sel);
    break;
  case FILE_BOTTOM:
    QKE_text_move_text_end(text, sel);
    break;
  case PREV_CHAR:
    move_by_character(text, sel, -1);
    break;
  case NEXT_CHAR:
    move_by_character(text, sel, 1);
    break;
  case PREV_WORD:
    QKE_text_jump_word_left(text, sel);
    break;
  case NEXT_WORD:
    QKE_text_jump_word_right(text, sel);
    break;
  case PREV_PAGE:
    // A page is the number of lines in view, or 10 when there is no text space to ask.
    page_move(text, select, -(st ? st->viewlines : 10));
    break;
  case NEXT_PAGE:
    page_move(text, select, st ? st->viewlines : 10);
    break;
  default:
    break;
  }
  /* Lines and pages keep the byte column, which on another line can fall inside a character:
   * the cursor goes to its start, so that typing there splits nothing. */
  step_out_of_character(text, sel, -1);
}

int move_exec(bContext *C, wmOperator *op)
{
  text_move_cursor(C, RNA_enum_get(op->ptr, "type"), false);
  text_after_edit(C, CTX_get_edit_text(C));
  return OPERATOR_FINISHED;
}

int move_select_exec(bContext *C, wmOperator *op)
{
  text_move_cursor(C, RNA_enum_get(op->ptr, "type"), true);
  text_after_edit(C, CTX_get_edit_text(C));
  return OPERATOR_FINISHED;
}

/* ---- jump, delete, overwrite, insert ---- */

int jump_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  int n = 0;
  for (auto *l = static_cast<TextLine *>(text->lines.first); l; l = l->next) {
    n++;
  }
  const int line = RNA_int_get(op->ptr, "line");
  // The property counts lines from 1 and the kernel from 0. In a text of 10 lines, 3 gives index
  // 2, and 15 gives 9, the last line.
  const int target = line > n ? n - 1 : line - 1;
  QKE_text_move_to(text, target, 0, 0);
  text_after_cursor_move(C, text);
  return OPERATOR_FINISHED;
}

int jump_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // Asks for the line number first; jump_exec does the move with the value from the dialog.
  return WM_operator_props_dialog_popup(C, op, 200, 100);
}

// delete_exec switches on these numbers directly, so both have to change together.
const EnumPropertyItem delete_type_items[] = {
    {0, "NEXT_CHARACTER", 0, "Next Character", ""},
    {1, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {2, "NEXT_WORD", 0, "Next Word", ""},
    {3, "PREVIOUS_WORD", 0, "Previous Word", ""},
    {0, nullptr, 0, nullptr, nullptr}};

int delete_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  switch (RNA_enum_get(op->ptr, "type")) {
  case 0:
    delete_character(text, 1);
    break;
  case 1:
    delete_character(text, -1);
    break;
  case 2:
    QKE_text_delete_word_right(text);
    break;
  default:
    QKE_text_delete_word_left(text);
    break;
  }
  // Taken after the deletion, when curl is the line that holds the joined or shortened text.
  text_line_format_free(text->curl);
  text_after_edit(C, text);
  text_live_edit(C);
  return OPERATOR_FINISHED;
}

int overwrite_toggle_exec(bContext *C, wmOperator *)
{
  // Used without a null test, so the operator needs a text space in its context.
  SpaceText *st = text_context_space(C);
  st->overwrite = !st->overwrite;
  WM_notifier_add(C, NOTIFY_TEXT | NDATA_TEXT_CURSOR, st->text);
  return OPERATOR_FINISHED;
}

// Types the string one character at a time, so that overwriting replaces one character for each
// one typed.
int insert_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  SpaceText *st = text_context_space(C);
  char buf[256];
  char *str = RNA_string_get_alloc(op->ptr, "text", buf, sizeof(buf));
  bool done = false;
  // A character is its first byte and the continuation bytes after it: "a" followed by a two-byte
  // letter takes two passes, of 1 and 2 bytes. The terminating zero is no continuation byte, so
  // the inner loop cannot run past the end.
  for (const char *p = str; p && *p;) {
    int bytes = 1;
    while (p[bytes] && QVI_str_utf8_is_continuation(p[bytes])) {
      bytes++;
    }
    if (bytes == 1) {
      if (st && st->overwrite) {
        // One accepted character is enough to make the operator count as finished.
        done |= QKE_text_replace_char(text, *p) != 0;
      } else {
        done |= QKE_text_add_char(text, *p) != 0;
      }
    }
    else {
      /* Whole, in one undo step; over the character at the cursor when overwriting. */
      if (st && st->overwrite && text->curl && !QKE_text_has_selection(text) &&
          text->curc < text->curl->len) {
        delete_character(text, 1);
      }
      // The copy ends the character with a zero, since QKE_text_insert_buffer gets a plain C
      // string and would otherwise see the rest of the input too.
      const std::string character(p, size_t(bytes));
      QKE_text_insert_buffer(text, character.c_str());
      done = true;
    }
    p += bytes;
  }
  // Short strings are returned in buf itself; only a separately allocated block may be freed.
  if (str && str != buf) {
    MEM_free_block(str);
  }
  // Nothing was entered, so the formats stay and no edit is announced.
  if (!done) {
    return OPERATOR_CANCELLED;
  }
  text_line_format_free(text->curl);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

// Handles a key press. The typed text is stored in the property first, so insert_exec reads it the
// same way as text given by a caller.
int insert_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Room for the longest UTF-8 character, 4 bytes, and the terminating zero.
  char typed[5];
  WM_event_typed_text(event, typed);
  RNA_string_set(op->ptr, "text", typed);
  const int result = insert_exec(C, op);
  // Live editing follows typed input only; running insert_exec directly does not trigger it.
  if (result & OPERATOR_FINISHED) {
    text_live_edit(C);
  }
  return result;
}

} // namespace

// Uses its own exec rather than the selected-lines template, because it also works without a
// selection.
void TEXT_OT_indent(wmOperatorType *ot)
{
  operator_base(ot, "Indent", "TEXT_OT_indent", "Indent selected text", indent_exec);
}

// Without a selection this is cancelled and the text stays as it is; the same goes for comment and
// uncomment.
void TEXT_OT_unindent(wmOperatorType *ot)
{
  operator_base(ot, "Unindent", "TEXT_OT_unindent", "Unindent selected text",
                selected_lines_exec<QKE_text_unindent>);
}

void TEXT_OT_comment(wmOperatorType *ot)
{
  operator_base(ot, "Comment", "TEXT_OT_comment", "Convert selected text to comment",
                selected_lines_exec<QKE_text_comment>);
}

void TEXT_OT_uncomment(wmOperatorType *ot)
{
  operator_base(ot, "Uncomment", "TEXT_OT_uncomment", "Convert selected comment to text",
                selected_lines_exec<QKE_text_uncomment>);
}

void TEXT_OT_line_break(wmOperatorType *ot)
{
  operator_base(ot, "Line Break", "TEXT_OT_line_break", "Insert line break at cursor position",
                line_break_exec);
}

void TEXT_OT_convert_whitespace(wmOperatorType *ot)
{
  // Static, so that the array outlives this call, which hands RNA a pointer to it. The values 0
  // and 1 reach text_convert_whitespace unchanged.
  static const EnumPropertyItem items[] = {{0, "SPACES", 0, "To Spaces", ""},
                                           {1, "TABS", 0, "To Tabs", ""},
                                           {0, nullptr, 0, nullptr, nullptr}};
  operator_base(ot, "Convert Whitespace", "TEXT_OT_convert_whitespace",
                "Convert whitespaces by type", convert_whitespace_exec);
  RNA_def_enum(ot->props_struct, "type", items, 0, "type", "Type of whitespace to convert to.");
}

void TEXT_OT_select_all(wmOperatorType *ot)
{
  operator_base(ot, "Select All", "TEXT_OT_select_all", "Select all text", select_all_exec);
}

void TEXT_OT_select_line(wmOperatorType *ot)
{
  operator_base(ot, "Select Line", "TEXT_OT_select_line", "Select text by line", select_line_exec);
}

void TEXT_OT_move(wmOperatorType *ot)
{
  operator_base(ot, "Move Cursor", "TEXT_OT_move", "Move cursor to position type", move_exec);
  RNA_def_enum(ot->props_struct, "type", move_type_items, LINE_BEGIN, "Type",
               "Where to move cursor to.");
}

// Shares its types with TEXT_OT_move but keeps the other end of the selection in place.
void TEXT_OT_move_select(wmOperatorType *ot)
{
  operator_base(ot, "Move Select", "TEXT_OT_move_select",
                "Make selection from current cursor position to new cursor position type",
                move_select_exec, text_space_edit_poll);
  RNA_def_enum(ot->props_struct, "type", move_type_items, LINE_BEGIN, "Type",
               "Where to move cursor to, to make a selection.");
}

void TEXT_OT_jump(wmOperatorType *ot)
{
  operator_base(ot, "Jump", "TEXT_OT_jump", "Jump cursor to line", jump_exec);
  ot->on_invoke = jump_invoke;
  // The minimum of 1 keeps the line - 1 in jump_exec from going below 0.
  RNA_def_int_prop(ot->props_struct, "line", 1, 1, 2147483647, "Line", "Line number to jump to.", 1,
                   10000);
}

void TEXT_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete", "TEXT_OT_delete", "Delete text by cursor position", delete_exec);
  RNA_def_enum(ot->props_struct, "type", delete_type_items, 0, "Type",
               "Which part of the text to delete.");
}

void TEXT_OT_overwrite_toggle(wmOperatorType *ot)
{
  operator_base(ot, "Toggle Overwrite", "TEXT_OT_overwrite_toggle", "Toggle overwrite while typing",
                overwrite_toggle_exec, text_space_edit_poll);
}

void TEXT_OT_insert(wmOperatorType *ot)
{
  operator_base(ot, "Insert", "TEXT_OT_insert", "Insert text at cursor position", insert_exec);
  ot->on_invoke = insert_invoke;
  RNA_def_string_prop(ot->props_struct, "text", "", 0, "Text",
                      "Text to insert at the cursor position.");
}
