/* The view and mouse operators: scrolling by lines and by dragging, the scroll bar, placing the
 * cursor with the mouse, and typing a line number into the gutter. */
#include "ED_screen.h"
#include "ED_text.h"
#include "text_draw.h"
#include "text_format.h"
#include "text_geometry.h"
#include "text_intern.h"
#include "text_view.h"
#include "text_whitespace.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_text.h"
#include "QKE_text_undo.h"
#include "QVI_string_utf8.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "WM_event_types.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <climits>

namespace
{

// Turns mouse, trackpad and digit events into changes of scroll position, cursor and selection. A
// drag allocates its state into customdata when it is invoked, applies mouse moves to it, and
// releases it on the first button event or on cancel. Vertical scrolling goes through
// scroll_lines, which bounds the top; mouse placement goes through cursor_set_to_pos, which maps
// region pixels to a line and a byte column. Digits typed over the gutter gather in a file-level
// variable that outlives each operator call.
constexpr short ST_SCROLL_SELECT = 1;

// Drag state of both scroll operators. Deltas are measured from cur, which moves on only when a
// whole step has been scrolled, while old follows every mouse position. Lines adds up the
// requested vertical steps, before scroll_lines bounds them.
struct TextScroll {
  short old[2];
  short cur[2];
  short delta[2];
  int first;
  int lines;
  int scrollbar;
};

// Drag state of the cursor operator. The selection end at the start of the drag is kept as a line
// index and column, the form the undo step takes, and last_inside is the last drag position that
// was not outside the region.
struct SetCursor {
  int select;
  int selc;
  int sell;
  short last_inside[2];
};

int last_line_index(const Text *text)
{
  int n = -1;
  for (auto *l = static_cast<const TextLine *>(text->lines.first); l; l = l->next) {
    n++;
  }
  return n;
}

/* Scrolls by lines, or with word wrap by rows, as far as half a view past the last one. */
void scroll_lines(SpaceText *st, const ARegion *region, int lines)
{
  const int64_t top = int64_t(st->top) + lines;
  const int64_t last =
      st->wordwrap && region ? text_total_rows(st, region) - 1 : last_line_index(st->text);
  // The last line may rise to about mid view: with last index 99 and 40 view lines, top stops at
  // 79. A text shorter than half the view makes this negative, and the outer max then holds top at
  // 0.
  const int64_t most = last - st->viewlines / 2;
  st->top = int(std::max<int64_t>(std::min(top, most), 0));
}

int scroll_exec(bContext *C, wmOperator *op)
{
  SpaceText *st = text_context_space(C);
  const int lines = RNA_int_get(op->ptr, "lines");
  if (!st || !st->text || lines == 0) {
    return OPERATOR_CANCELLED;
  }
  // The product is formed in 64 bits and clamped before narrowing, as a large "lines" value times
  // the wheel setting can exceed an int.
  const int64_t step = int64_t(lines) * std::max(QKE_userdef.wheellinescroll, 1);
  scroll_lines(st, CTX_get_region(C), int(std::clamp<int64_t>(step, INT_MIN / 2, INT_MAX / 2)));
  ED_area_mark_redraw(CTX_get_area(C));
  return OPERATOR_FINISHED;
}

void scroll_apply(bContext *C, wmOperator *op, int x, int y)
{
  SpaceText *st = text_context_space(C);
  auto *tsc = static_cast<TextScroll *>(op->customdata);
  text_update_character_width(st);
  // The first move only records where the drag starts, so its deltas are 0 and nothing jumps.
  if (tsc->first) {
    tsc->old[0] = tsc->cur[0] = short(x);
    tsc->old[1] = tsc->cur[1] = short(y);
    tsc->first = 0;
  }
  // Region y grows upward, so the two modes have opposite signs. Pulling the bar down from 100 to
  // 60 at 0.5 lines per pixel gives 20 lines forward; dragging the text up from 60 to 100 with
  // lheight 20 gives 2 lines forward, and the text follows the mouse.
  if (tsc->scrollbar) {
    tsc->delta[0] = 0;
    tsc->delta[1] = short((tsc->cur[1] - y) * st->pix_per_line);
  } else {
    tsc->delta[0] = short((tsc->cur[0] - x) / std::max<int>(st->cwidth, 1));
    tsc->delta[1] = short((y - tsc->cur[1]) / std::max<int>(st->lheight, 1));
  }
  // While both deltas round to 0, cur stays put and small moves add up: with lheight 20, three
  // vertical moves of 8 pixels scroll one line on the third, as 24 / 20 is 1.
  if (tsc->delta[0] || tsc->delta[1]) {
    scroll_lines(st, CTX_get_region(C), tsc->delta[1]);
    tsc->lines += tsc->delta[1];
    st->left = st->wordwrap ? 0 : std::max(st->left + tsc->delta[0], 0);
    tsc->cur[0] = short(x);
    tsc->cur[1] = short(y);
    ED_area_mark_redraw(CTX_get_area(C));
  }
  tsc->old[0] = short(x);
  tsc->old[1] = short(y);
}

void scroll_end(bContext *C, wmOperator *op)
{
  if (SpaceText *st = text_context_space(C)) {
    st->flags &= ~ST_SCROLL_SELECT;
  }
  MEM_free_block(op->customdata);
  // Cleared along with the free so that the operator holds no dangling pointer.
  op->customdata = nullptr;
  ED_area_mark_redraw(CTX_get_area(C));
}

bool is_button(int kind)
{
  return kind == LEFTMOUSE || kind == MIDDLEMOUSE || kind == RIGHTMOUSE;
}

int scroll_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Press and release are not told apart: any event of the three buttons ends the drag.
  if (is_button(event->kind)) {
    scroll_end(C, op);
    return OPERATOR_FINISHED;
  }
  if (event->kind == MOUSEMOVE) {
    scroll_apply(C, op, event->region_x, event->region_y);
  }
  return OPERATOR_RUNNING_MODAL;
}

int scroll_cancel(bContext *C, wmOperator *op)
{
  scroll_end(C, op);
  return OPERATOR_CANCELLED;
}

void scroll_begin(bContext *C, wmOperator *op, bool scrollbar)
{
  auto *tsc = MEM_calloc_struct<TextScroll>("TextScroll");
  tsc->first = 1;
  tsc->scrollbar = scrollbar ? 1 : 0;
  op->customdata = tsc;
  // Stays set for the length of the drag; scroll_end clears it on both finish and cancel.
  text_context_space(C)->flags |= ST_SCROLL_SELECT;
}

int scroll_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceText *st = text_context_space(C);
  // The property's default of 1 does not count as set, so only a caller that gives "lines" gets
  // the single step; otherwise a drag or pan begins.
  if (RNA_property_was_set(op->ptr, "lines")) {
    return scroll_exec(C, op);
  }
  scroll_begin(C, op, false);
  if (event->kind == TRACKPADPAN) {
    auto *tsc = static_cast<TextScroll *>(op->customdata);
    const int px = event->last_x, py = event->last_y;
    // A pan is a single event with no later moves, so the origin is filled in here. Left at 1,
    // first would make scroll_apply take the new position as the origin and scroll nothing.
    tsc->first = 0;
    tsc->old[0] = tsc->cur[0] = short(px);
    tsc->old[1] = tsc->cur[1] = short(py);
    scroll_apply(C, op, px + (event->region_x - px) * st->cwidth / 4,
                 py + (event->region_y - py) * st->lheight / 4);
    scroll_end(C, op);
    return OPERATOR_FINISHED;
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int scroll_bar_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (RNA_property_was_set(op->ptr, "lines")) {
    return scroll_exec(C, op);
  }
  const int x = event->region_x, y = event->region_y;
  // The bar is a strip at the right edge: in a region 800 wide, x from 781 to 797. Elsewhere the
  // event passes through, leaving it to other handlers.
  if (!(x > region->winx - 20 && x < region->winx - 2 && y > 2 && y < region->winy)) {
    return OPERATOR_PASS_THROUGH;
  }
  scroll_begin(C, op, true);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

/* ---- placing the cursor ---- */

/* Source column of expanded column c of line (its length at or past the end). */
int column_at_expanded(const SpaceText *st, const TextLine *line, int c)
{
  ExpandedLine el;
  text_expanded_init(&el);
  const int len = text_expand_tabs(st, &el, line->line);
  // Expanded columns count cells after tab expansion; indices leads back to the byte column in the
  // source line.
  const int column = c < len ? el.indices[c] : line->len;
  text_expanded_free(&el);
  return column;
}

/* The word-wrapped placement: walks the visual rows from the first visible line. A click past a
 * row's last character lands on its break (the space or dash ending it, or for a hard cut the
 * next row's first character); past the last row of a line, at the line's end. */
void wrapped_position(const SpaceText *st, const ARegion *region, int row, int c, TextLine **r_line,
                      int *r_column)
{
  const int max = text_wrap_columns(st, region->winx);
  int first = 0, rows_above = 0;
  TextLine *line = text_first_visible_line(st, region, &first, &rows_above);
  // The first visible line may begin above the view, so the row is counted from that line's own
  // first row.
  row += rows_above;
  for (;; line = line->next) {
    ExpandedLine el;
    text_expanded_init(&el);
    text_expand_tabs(st, &el, line->line);
    int start = 0, end = max;
    bool chop = true;
    for (int i = 0; i < el.len; i++) {
      // A row is closed once a character no longer fits. With max 10 and "hello world foo", the
      // space at 5 sets end to 6, and reaching 10 closes the row: on row 0 a click at cell 3 gives
      // 3, one at cell 8 gives the space at 5. Otherwise the next row starts at 6, with 16 as its
      // provisional hard cut.
      if (i - start >= max) {
        if (row == 0) {
          const int at = start + c < end ? start + c : (chop ? end : end - 1);
          *r_line = line;
          *r_column = at < el.len ? el.indices[at] : line->len;
          text_expanded_free(&el);
          return;
        }
        row--;
        start = end;
        end += max;
        chop = true;
      } else if (el.chars[i] == ' ' || el.chars[i] == '-') {
        end = i + 1;
        chop = false;
      }
    }
    // The line's final row is never closed by the loop, so it is settled here. A click below the
    // text ends up on the last line, as there is no next one to go to.
    const bool last = row == 0 || !line->next;
    if (last) {
      *r_line = line;
      *r_column = row == 0 && start + c < el.len ? el.indices[start + c] : line->len;
    }
    text_expanded_free(&el);
    if (last) {
      return;
    }
    row--;
  }
}

void cursor_set_to_pos(SpaceText *st, const ARegion *region, int x, int y, bool select)
{
  Text *text = st->text;
  text_update_character_width(st);
  // Counted down from the region's top edge: with winy 600, y 555 and lheight 20, 45 / 20 gives
  // row 2, the third one shown. A click in the gutter counts as the leftmost visible column.
  const int row = (region->winy - y) / std::max<int>(st->lheight, 1);
  const int c = std::max(x - text_gutter_width(st), 0) / std::max<int>(st->cwidth, 1) + st->left;
  TextLine *line = nullptr;
  int column = 0;
  if (st->wordwrap) {
    wrapped_position(st, region, std::max(row, 0), c, &line, &column);
  } else {
    const int index = std::max(st->top + row, 0);
    line = static_cast<TextLine *>(text->lines.first);
    for (int i = 0; i < index && line->next; i++) {
      line = line->next;
    }
    column = column_at_expanded(st, line, c);
  }
  /* A click on a later byte of a character puts the cursor before it, never inside. */
  column = line ? QVI_str_utf8_char_start(line->line, column) : column;
  if (select) {
    text->sell = line;
    text->selc = column;
  } else {
    text->curl = line;
    text->curc = column;
  }
}

void cursor_notify(bContext *C, SpaceText *st)
{
  // Scrolls to the selection end before listeners are told, so a redraw finds the view already in
  // place.
  text_update_cursor_moved(C);
  WM_notifier_add(C, NOTIFY_TEXT | NDATA_TEXT_CURSOR, st->text);
}

void cursor_drag_apply(bContext *C, wmOperator *op, int x, int y)
{
  SpaceText *st = text_context_space(C);
  ARegion *region = CTX_get_region(C);
  auto *ssel = static_cast<SetCursor *>(op->customdata);
  // Past the top or bottom, every move scrolls by the distance from the last inside point, so
  // pulling further out scrolls faster: from y 10 to -30 at 0.5 lines per pixel gives 20 lines
  // down. The selection end is then placed at the edge just crossed.
  if (y < 0 || y > region->winy) {
    const int lines = int((ssel->last_inside[1] - y) * st->pix_per_line);
    if (lines) {
      scroll_lines(st, region, lines);
    }
    // Sideways there is no such speed-up: each move outside shifts the view one column. Word wrap
    // has no horizontal scrolling, so it takes the branch above even when x is outside.
    cursor_set_to_pos(st, region, x, y < 0 ? 0 : region->winy, true);
  } else if (st->wordwrap || (x >= 0 && x <= region->winx)) {
    cursor_set_to_pos(st, region, x, y, true);
    ssel->last_inside[0] = short(x);
    ssel->last_inside[1] = short(y);
  } else {
    if (x > region->winx) {
      st->left++;
    } else if (x < 0 && st->left > 0) {
      st->left--;
    }
    cursor_set_to_pos(st, region, x, y, true);
  }
  cursor_notify(C, st);
}

void cursor_drag_end(bContext *C, wmOperator *op)
{
  SpaceText *st = text_context_space(C);
  auto *ssel = static_cast<SetCursor *>(op->customdata);
  Text *text = st->text;
  if (QKE_text_has_selection(text)) {
    if (char *buffer = QKE_text_selection_to_buffer(text)) {
      WM_clipboard_text_set(buffer, 1);
      MEM_free_block(buffer);
    }
  }
  const int sell = text_line_index(text, text->sell);
  // One undo step covers the whole drag, from the recorded start to the final end, and none is
  // added when the end came back to where it began.
  if (sell != ssel->sell || text->selc != ssel->selc) {
    QKE_text_undo_add_to_op(text, QKE_TEXT_UNDO_STO, ssel->sell, ssel->selc, sell, text->selc);
  }
  WM_notifier_add(C, NOTIFY_TEXT | NDATA_TEXT_CURSOR, text);
  MEM_free_block(ssel);
  op->customdata = nullptr;
}

int cursor_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceText *st = text_context_space(C);
  ARegion *region = CTX_get_region(C);
  Text *text = st->text;
  auto *ssel = MEM_calloc_struct<SetCursor>("SetCursor");
  ssel->select = RNA_boolean_get(op->ptr, "select");
  op->customdata = ssel;
  // A plain click moves the cursor, drops any selection by putting both ends together, and records
  // the move as its own undo step. With "select" the cursor stays as the anchor and only the
  // selection end follows the mouse.
  if (!ssel->select) {
    const int old_line = text_line_index(text, text->curl), old_col = text->curc;
    cursor_set_to_pos(st, region, event->region_x, event->region_y, false);
    const int line = text_line_index(text, text->curl);
    text->sell = text->curl;
    text->selc = text->curc;
    if (line != old_line || text->curc != old_col) {
      QKE_text_undo_add_to_op(text, QKE_TEXT_UNDO_CTO, old_line, old_col, line, text->curc);
    }
  }
  // Taken after the click has collapsed the selection, so the undo step of the drag starts from
  // the clicked place, or from the old selection end with "select".
  ssel->sell = text_line_index(text, text->sell);
  ssel->selc = text->selc;
  ssel->last_inside[0] = short(event->region_x);
  ssel->last_inside[1] = short(event->region_y);
  WM_event_add_modal_op_handler(C, op);
  // Applied at once, so that a "select" click without any mouse move still extends the selection.
  cursor_drag_apply(C, op, event->region_x, event->region_y);
  return OPERATOR_RUNNING_MODAL;
}

int cursor_set_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (is_button(event->kind)) {
    cursor_drag_end(C, op);
    return OPERATOR_FINISHED;
  }
  if (event->kind == MOUSEMOVE) {
    cursor_drag_apply(C, op, event->region_x, event->region_y);
  }
  return OPERATOR_RUNNING_MODAL;
}

int cursor_set_cancel(bContext *C, wmOperator *op)
{
  cursor_drag_end(C, op);
  return OPERATOR_CANCELLED;
}

/* ---- line number typing ---- */

TextLineNumberTyping line_number_typing = {};

int line_number_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  SpaceText *st = text_context_space(C);
  ARegion *region = CTX_get_region(C);
  Text *text = CTX_get_edit_text(C);
  const int x = event->region_x, y = event->region_y;
  const char c = char(event->char_code);
  // Only a digit typed with the mouse over the gutter area is taken; other keys pass through so
  // that normal typing still works.
  if (!st || !st->showlinenrs || !(x > 2 && x < 60 && y > 2 && y < region->winy - 2) || c < '0' ||
      c > '9') {
    return OPERATOR_PASS_THROUGH;
  }
  const int number = text_line_number_type(&line_number_typing, c - '0', QVI_time_now_seconds());
  QKE_text_move_to(text, number - 1, 0, 0);
  text_after_cursor_move(C, text);
  return OPERATOR_FINISHED;
}

void lines_property(wmOperatorType *ot)
{
  // Any int is accepted; -100 to 100 is only the soft range offered in the interface.
  RNA_def_int_prop(ot->props_struct, "lines", 1, INT_MIN, INT_MAX, "Lines",
                   "Number of lines to scroll.", -100, 100);
}

} // namespace

void TEXT_OT_scroll(wmOperatorType *ot)
{
  ot->ui_name = "Scroll";
  ot->idname = "TEXT_OT_scroll";
  ot->tip = "Scroll text screen";
  ot->on_exec = scroll_exec;
  ot->on_invoke = scroll_invoke;
  ot->on_modal = scroll_modal;
  ot->on_cancel = scroll_cancel;
  ot->on_poll = text_space_edit_poll;
  ot->flag = OPTYPE_BLOCKING;
  lines_property(ot);
}

void TEXT_OT_scroll_bar(wmOperatorType *ot)
{
  ot->ui_name = "Scrollbar";
  ot->idname = "TEXT_OT_scroll_bar";
  ot->tip = "Scroll text screen";
  // There is no exec callback here; a given "lines" value is handled inside the invoke.
  ot->on_invoke = scroll_bar_invoke;
  ot->on_modal = scroll_modal;
  ot->on_cancel = scroll_cancel;
  ot->on_poll = text_region_edit_poll;
  ot->flag = OPTYPE_BLOCKING;
  lines_property(ot);
}

void TEXT_OT_cursor_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Cursor";
  ot->idname = "TEXT_OT_cursor_set";
  ot->tip = "Set cursor selection";
  ot->on_invoke = cursor_set_invoke;
  ot->on_modal = cursor_set_modal;
  ot->on_cancel = cursor_set_cancel;
  ot->on_poll = text_region_edit_poll;
  RNA_def_boolean_prop(ot->props_struct, "select", 0, "Select",
                       "Set selection end rather than cursor.");
}

void TEXT_OT_line_number(wmOperatorType *ot)
{
  ot->ui_name = "Line Number";
  ot->idname = "TEXT_OT_line_number";
  ot->tip = "The current line number";
  ot->on_invoke = line_number_invoke;
  ot->on_poll = text_region_edit_poll;
}
