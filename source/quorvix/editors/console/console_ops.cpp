/* The PYTHON console's operators: cursor motion, editing the input line, history, scrollback,
 * clearing, selection and the clipboard. */
#include "console_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_text.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_window_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// The line being edited, created empty when there is none. Operations fetch it anew because
// executing, cycling or clearing can free the earlier one.
ConsoleLine *input_line(SpaceConsole *sc)
{
  return console_input_line_ensure(sc);
}

/* The line is UTF-8: the cursor steps over whole characters, never into one. */
int char_step(const ConsoleLine *line, int pos, int dir)
{
  // Clamping first keeps the UTF-8 steps inside the line for a position beyond either end.
  pos = std::clamp(pos, 0, line->len);
  return dir < 0 ? QVI_str_utf8_prev(line->line, pos) :
                   QVI_str_utf8_next(line->line, pos, line->len);
}

bool is_white(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* Steps while pred holds for the character before (left) or at (right) the cursor; a character
 * beyond ASCII is judged by its first byte, which no delimiter or white space shares. */
template <typename Pred> void step_while(ConsoleLine *line, int dir, Pred pred)
{
  for (;;) {
    const int cursor = line->cursor;
    // Moving left tests the character that would be stepped over, not the one under the cursor.
    // Moving right, that is the character at the cursor itself.
    const int at = dir < 0 ? QVI_str_utf8_prev(line->line, cursor) : cursor;
    if ((dir < 0 ? cursor == 0 : at >= line->len) || !pred(line->line[at])) {
      return;
    }
    // A step that leaves the cursor where it was ends the loop, which could otherwise run forever.
    if (!console_line_cursor_set(line, char_step(line, cursor, dir))) {
      return;
    }
  }
}

char *string_prop(wmOperator *op, const char *name)
{
  // With no buffer passed in, the string arrives in an allocated block, which the exec functions
  // here release with MEM_free_block.
  return RNA_string_get_alloc(op->ptr, name, nullptr, 0);
}

} // namespace

void console_area_redraw(bContext *C)
{
  // Does nothing when the context has no area.
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

// Fills in the fields common to all console operators. The poll is a parameter so that operators
// for the other mode can use it as well.
void console_operator_base(wmOperatorType *ot, const char *name, const char *idname,
                           const char *tip, bool (*poll)(bContext *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = poll;
}

SpaceConsole *console_space_of_context(const bContext *C)
{
  // The space type is checked before the cast, because a SpaceLink of another type has a different
  // layout behind its common head.
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  if (!sl || sl->spacetype != SPACE_CONSOLE) {
    return nullptr;
  }
  return reinterpret_cast<SpaceConsole *>(sl);
}

bool console_move(SpaceConsole *sc, int type)
{
  ConsoleLine *line = input_line(sc);
  // A stored cursor may lie outside the line or inside a character. Correcting it first gives
  // step_while a valid start and makes the result report only the motion done here.
  line->cursor = console_line_cursor(line);
  const int before = line->cursor;
  auto delimiter = [](char c) { return QKE_text_check_delimiter(c) != 0; };
  switch (type) {
    case CONSOLE_MOVE_LINE_BEGIN:
      console_line_cursor_set(line, 0);
      break;
    case CONSOLE_MOVE_LINE_END:
      console_line_cursor_set(line, line->len);
      break;
    case CONSOLE_MOVE_PREV_CHAR:
      console_line_cursor_set(line, char_step(line, line->cursor, -1));
      break;
    case CONSOLE_MOVE_NEXT_CHAR:
      console_line_cursor_set(line, char_step(line, line->cursor, 1));
      break;
    case CONSOLE_MOVE_PREV_WORD:
      // Leftward this passes delimiters, then the word, then white space before the word. Each
      // loop starts where the previous one stopped, so their order decides where the cursor lands.
      step_while(line, -1, delimiter);
      step_while(line, -1, [&](char c) { return !delimiter(c); });
      step_while(line, -1, is_white);
      break;
    case CONSOLE_MOVE_NEXT_WORD:
      // Rightward there are just two loops: delimiters at the cursor, then the word, so the cursor
      // stops right after it.
      step_while(line, 1, delimiter);
      step_while(line, 1, [&](char c) { return !delimiter(c); });
      break;
    default:
      break;
  }
  return line->cursor != before;
}

bool console_delete(SpaceConsole *sc, int type)
{
  ConsoleLine *line = input_line(sc);
  if (line->len == 0) {
    return false;
  }
  // Uses the corrected cursor, since a raw one could make the cut start inside a character.
  const int cursor = console_line_cursor(line);
  int from;
  int to;
  if (type == CONSOLE_DELETE_PREV_CHAR) {
    if (cursor == 0) {
      return false;
    }
    from = char_step(line, cursor, -1);
    to = cursor;
  }
  else {
    // Any type other than CONSOLE_DELETE_PREV_CHAR deletes forward, and at the end of the line
    // there is nothing to delete.
    if (cursor >= line->len) {
      return false;
    }
    from = cursor;
    to = char_step(line, cursor, 1);
  }
  // Closes the gap, terminator included. Deleting backward at cursor 2 of "abcd" has from 1 and to
  // 2, moves 3 bytes and leaves "acd" with the cursor at 1.
  memmove(line->line + from, line->line + to, size_t(line->len - to) + 1);
  line->len -= to - from;
  line->cursor = from;
  return true;
}

// Rotates the history and makes a copy of its new last line the input. From a, b, c, x in reverse,
// x goes to the front and the list becomes x, a, b, c plus a copy of c. The next reverse call
// drops the c before the copy, moves the copy to the front and shows b.
void console_history_cycle(SpaceConsole *sc, bool reverse)
{
  ConsoleLine *input = input_line(sc);
  // An unedited input still equals the entry it was copied from. Without dropping that entry,
  // cycling would step onto the same text again.
  if (input->prev && strcmp(input->prev->line, input->line) == 0) {
    console_history_free_line(sc, input->prev);
  }
  ConsoleLine *moved;
  if (reverse) {
    moved = static_cast<ConsoleLine *>(sc->history.last);
    QVI_list_unlink(&sc->history, moved);
    QVI_list_push_front(&sc->history, moved);
  }
  else {
    // Forward takes the oldest line to the end, undoing a reverse step: from c, x, a, b plus a
    // copy of b it gives x, a, b, c plus a copy of c.
    moved = static_cast<ConsoleLine *>(sc->history.first);
    QVI_list_unlink(&sc->history, moved);
    QVI_list_push_back(&sc->history, moved);
  }
  for (auto *line = static_cast<ConsoleLine *>(sc->history.first); line;) {
    // The next pointer is read before the line may be freed. Only other lines with the moved text
    // go, so the moved one survives as its single copy.
    auto *next = line->next;
    if (line != moved && strcmp(line->line, moved->line) == 0) {
      console_history_free_line(sc, line);
    }
    line = next;
  }
  // The input is a copy, so editing it leaves the history entry as it was.
  console_history_add(sc, static_cast<ConsoleLine *>(sc->history.last));
}

void console_history_append(SpaceConsole *sc, const char *text, int cursor,
                            bool remove_duplicates)
{
  ConsoleLine *input = input_line(sc);
  // Drops older entries equal to the current input, never the input itself. If text equals the
  // input too, nothing is appended and the cursor argument is not applied.
  if (remove_duplicates) {
    for (auto *line = static_cast<ConsoleLine *>(sc->history.first); line;) {
      auto *next = line->next;
      if (line != input && strcmp(line->line, input->line) == 0) {
        console_history_free_line(sc, line);
      }
      line = next;
    }
    if (strcmp(text, input->line) == 0) {
      return;
    }
  }
  // The cast is harmless because own is false: the text is duplicated and the caller keeps its
  // string.
  ConsoleLine *line = console_history_add_string(sc, const_cast<char *>(text), false);
  // The new line is now last and so becomes the input line. The requested cursor is a byte offset
  // and is corrected to fit the text.
  console_line_cursor_set(line, cursor);
}

void console_scrollback_append(SpaceConsole *sc, const char *text, int type)
{
  input_line(sc);
  ConsoleLine *line = console_line_add_string(&sc->scrollback, const_cast<char *>(text), false);
  line->type = type;
  // Runs after the append, so the new line counts towards the limit. As the limit is at least 32,
  // the line just added is not the one freed.
  console_scrollback_limit(sc);
}

void console_clear(SpaceConsole *sc, bool scrollback, bool history)
{
  input_line(sc);
  while (scrollback && sc->scrollback.first) {
    console_scrollback_free_line(sc, static_cast<ConsoleLine *>(sc->scrollback.first));
  }
  // Clearing the history frees the input line too. The list stays empty until the next call that
  // asks for an input line creates one.
  while (history && sc->history.first) {
    console_history_free_line(sc, static_cast<ConsoleLine *>(sc->history.first));
  }
}

// Walks upward from the newest line, cuts out the part of each line inside the selection, then
// joins the parts oldest first. With "abc" newest and "de" above it, "de" starts at offset 4, so a
// selection from 1 to 5 takes "bc" and "d" and returns "d", a line feed and "bc".
char *console_selection_text(const SpaceConsole *sc)
{
  if (sc->sel_start == sc->sel_end || !sc->scrollback.first) {
    return nullptr;
  }
  /* Offsets count characters from the start of the newest line upward, each line its
   * characters plus one. */
  std::vector<std::string> newest_first;
  int offset = 0;
  for (auto *line = static_cast<const ConsoleLine *>(sc->scrollback.last);
       line && offset < sc->sel_end; line = line->prev)
  {
    const int chars = QVI_str_utf8_count(line->line, line->len);
    if (sc->sel_start < offset + chars + 1) {
      // Selection ends are made relative to this line and limited to it, then turned from
      // characters into bytes. A selection that covers the line completely thus takes all of it.
      const int begin = QVI_str_utf8_offset(line->line, line->len, std::max(sc->sel_start - offset, 0));
      const int end = QVI_str_utf8_offset(line->line, line->len, std::min(sc->sel_end - offset, chars));
      newest_first.emplace_back(line->line + begin, size_t(std::max(end - begin, 0)));
    }
    offset += chars + 1;
  }
  std::string out;
  // The parts were collected newest first; reading them backward restores the order on screen.
  for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
    if (it != newest_first.rbegin()) {
      out += '\n';
    }
    out += *it;
  }
  return QVI_str_dup_n(out.data(), out.size());
}

void console_paste_text(bContext *C, SpaceConsole *sc, const char *text)
{
  const char *piece = text;
  for (;;) {
    const char *lf = strchr(piece, '\n');
    const std::string part = lf ? std::string(piece, size_t(lf - piece)) : std::string(piece);
    // The input line is looked up for each piece, because the execute operator called in between
    // may have replaced it.
    console_line_insert(input_line(sc), part.c_str());
    // The last piece is inserted but not executed. Pasting two lines runs the first and leaves the
    // second for editing; text that ends in a line feed runs completely and leaves an empty last
    // piece.
    if (!lf) {
      return;
    }
    piece = lf + 1;
    WM_operator_call_by_name(C, "CONSOLE_OT_execute", WM_OP_EXEC_DEFAULT, nullptr);
  }
}

namespace
{

// The exec functions below use the console space without a null check and depend on this poll
// having passed.
bool console_python_poll(bContext *C)
{
  SpaceConsole *sc = console_space_of_context(C);
  return sc && sc->type == CONSOLE_TYPE_PYTHON;
}

void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  console_operator_base(ot, name, idname, tip, console_python_poll);
}

// The entry with a null identifier ends the list.
const EnumPropertyItem move_items[] = {
    {CONSOLE_MOVE_LINE_BEGIN, "LINE_BEGIN", 0, "Line Begin", ""},
    {CONSOLE_MOVE_LINE_END, "LINE_END", 0, "Line End", ""},
    {CONSOLE_MOVE_PREV_CHAR, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {CONSOLE_MOVE_NEXT_CHAR, "NEXT_CHARACTER", 0, "Next Character", ""},
    {CONSOLE_MOVE_PREV_WORD, "PREVIOUS_WORD", 0, "Previous Word", ""},
    {CONSOLE_MOVE_NEXT_WORD, "NEXT_WORD", 0, "Next Word", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

int move_exec(bContext *C, wmOperator *op)
{
  // A move that changes nothing still finishes, but without a redraw.
  if (console_move(console_space_of_context(C), RNA_enum_get(op->ptr, "type"))) {
    console_area_redraw(C);
  }
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_move(wmOperatorType *ot)
{
  operator_base(ot, "Move Cursor", "CONSOLE_OT_move", "Move cursor position");
  ot->on_exec = move_exec;
  RNA_def_enum(ot->props_struct, "type", move_items, CONSOLE_MOVE_LINE_BEGIN, "Type",
               "Where to move cursor to.");
}

const EnumPropertyItem delete_items[] = {
    {CONSOLE_DELETE_NEXT_CHAR, "NEXT_CHARACTER", 0, "Next Character", ""},
    {CONSOLE_DELETE_PREV_CHAR, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

int delete_exec(bContext *C, wmOperator *op)
{
  if (!console_delete(console_space_of_context(C), RNA_enum_get(op->ptr, "type"))) {
    return OPERATOR_CANCELLED;
  }
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete", "CONSOLE_OT_delete", "Delete text by cursor position");
  ot->on_exec = delete_exec;
  RNA_def_enum(ot->props_struct, "type", delete_items, CONSOLE_DELETE_NEXT_CHAR, "Type",
               "Which part of the text to delete.");
}

// Shared by the insert, history append and scrollback append operators, whose exec functions read
// the property as "text".
void text_prop(wmOperatorType *ot)
{
  RNA_def_string_prop(ot->props_struct, "text", "", 0, "Text",
                      "Text to insert at the cursor position.");
}

int insert_exec(bContext *C, wmOperator *op)
{
  char *text = string_prop(op, "text");
  // The text is freed before the result is tested, so both ways out release it. An empty text, or
  // a lone line feed, inserts nothing and cancels.
  const int inserted = console_line_insert(input_line(console_space_of_context(C)), text);
  MEM_free_block(text);
  if (inserted == 0) {
    return OPERATOR_CANCELLED;
  }
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

int insert_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // A text given by the caller or keymap wins over the typed one. The buffer holds one UTF-8
  // character of up to 4 bytes and its terminator.
  if (!RNA_property_was_set(op->ptr, "text")) {
    char text[5];
    WM_event_typed_text(event, text);
    RNA_string_set(op->ptr, "text", text);
  }
  return insert_exec(C, op);
}

void CONSOLE_OT_insert(wmOperatorType *ot)
{
  operator_base(ot, "Insert", "CONSOLE_OT_insert", "Insert text at cursor position");
  ot->on_exec = insert_exec;
  ot->on_invoke = insert_invoke;
  text_prop(ot);
}

int history_append_exec(bContext *C, wmOperator *op)
{
  char *text = string_prop(op, "text");
  // The text is duplicated into the new line, so the block read from the property can be freed
  // right after. The operator finishes even when a duplicate was not appended.
  console_history_append(console_space_of_context(C), text,
                         RNA_int_get(op->ptr, "current_character"),
                         RNA_boolean_get(op->ptr, "remove_duplicates"));
  MEM_free_block(text);
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_history_append(wmOperatorType *ot)
{
  operator_base(ot, "History Append", "CONSOLE_OT_history_append",
                "Append history at cursor position");
  ot->on_exec = history_append_exec;
  text_prop(ot);
  RNA_def_int_prop(ot->props_struct, "current_character", 0, 0, INT_MAX, "Cursor",
                   "The index of the cursor.", 0, 10000);
  RNA_def_boolean_prop(ot->props_struct, "remove_duplicates", 0, "Remove Duplicates",
                       "Remove duplicate items in the history");
}

const EnumPropertyItem line_type_items[] = {
    {CONSOLE_LINE_OUTPUT, "OUTPUT", 0, "Output", ""},
    {CONSOLE_LINE_INPUT, "INPUT", 0, "Input", ""},
    {CONSOLE_LINE_INFO, "INFO", 0, "Information", ""},
    {CONSOLE_LINE_ERROR, "ERROR", 0, "Error", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

int scrollback_append_exec(bContext *C, wmOperator *op)
{
  char *text = string_prop(op, "text");
  console_scrollback_append(console_space_of_context(C), text, RNA_enum_get(op->ptr, "type"));
  MEM_free_block(text);
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_scrollback_append(wmOperatorType *ot)
{
  operator_base(ot, "Scrollback Append", "CONSOLE_OT_scrollback_append",
                "Append scrollback text by type");
  ot->on_exec = scrollback_append_exec;
  text_prop(ot);
  RNA_def_enum(ot->props_struct, "type", line_type_items, CONSOLE_LINE_OUTPUT, "Type",
               "Console output type.");
}

int clear_exec(bContext *C, wmOperator *op)
{
  console_clear(console_space_of_context(C), RNA_boolean_get(op->ptr, "scrollback"),
                RNA_boolean_get(op->ptr, "history"));
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_clear(wmOperatorType *ot)
{
  operator_base(ot, "Clear", "CONSOLE_OT_clear", "Clear text by type");
  ot->on_exec = clear_exec;
  // By default the scrollback is cleared and the history, with the input line in it, is kept.
  RNA_def_boolean_prop(ot->props_struct, "scrollback", 1, "Scrollback",
                       "Clear the scrollback history");
  RNA_def_boolean_prop(ot->props_struct, "history", 0, "History", "Clear the command history");
}

int history_cycle_exec(bContext *C, wmOperator *op)
{
  console_history_cycle(console_space_of_context(C), RNA_boolean_get(op->ptr, "reverse"));
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_history_cycle(wmOperatorType *ot)
{
  operator_base(ot, "History Cycle", "CONSOLE_OT_history_cycle", "Cycle through history");
  ot->on_exec = history_cycle_exec;
  RNA_def_boolean_prop(ot->props_struct, "reverse", 0, "Reverse", "reverse cycle history");
}

int copy_exec(bContext *C, wmOperator *)
{
  char *text = console_selection_text(console_space_of_context(C));
  // No selection or no scrollback: cancelling leaves the clipboard as it is.
  if (!text) {
    return OPERATOR_CANCELLED;
  }
  WM_clipboard_text_set(text, 0);
  MEM_free_block(text);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_copy(wmOperatorType *ot)
{
  operator_base(ot, "Copy to Clipboard", "CONSOLE_OT_copy", "Copy selected text to clipboard");
  ot->on_exec = copy_exec;
}

int paste_exec(bContext *C, wmOperator *)
{
  char *text = WM_clipboard_text_get(0);
  if (!text) {
    return OPERATOR_CANCELLED;
  }
  // Goes through the same insertion as typing, with an execute call at each line feed, so a paste
  // of several lines runs code.
  console_paste_text(C, console_space_of_context(C), text);
  MEM_free_block(text);
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_paste(wmOperatorType *ot)
{
  operator_base(ot, "Paste from Clipboard", "CONSOLE_OT_paste", "Paste text from clipboard");
  ot->on_exec = paste_exec;
}

/* The selection when the drag began and its anchor (INT_MAX: not set yet). */
struct SetConsoleCursor {
  int sel_old[2];
  int sel_init;
};

// Turns the mouse position into a character offset and spans the selection between it and the
// anchor. With the anchor at 10, dragging to 4 selects 4 to 10, and dragging on to 15 selects 10
// to 15.
void select_set_apply(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceConsole *sc = console_space_of_context(C);
  ARegion *region = CTX_get_region(C);
  auto *scu = static_cast<SetConsoleCursor *>(op->customdata);
  const int mval[2] = {event->region_x, event->region_y};
  const int pos = console_char_pick(sc, region, CTX_get_wm_reports(C), mval);
  // The first call fixes the anchor and leaves an empty selection, so a click without a drag
  // clears the old one.
  if (scu->sel_init == INT_MAX) {
    scu->sel_init = pos;
    sc->sel_start = sc->sel_end = pos;
  }
  else {
    // Ordering the two ends keeps sel_start at or below sel_end, which console_selection_text
    // relies on.
    sc->sel_start = std::min(pos, scu->sel_init);
    sc->sel_end = std::max(pos, scu->sel_init);
  }
  console_area_redraw(C);
}

// Both ways out of the drag, finishing and cancelling, release the state here. Clearing the
// pointer keeps the operator from holding a freed block.
void select_set_free(wmOperator *op)
{
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
}

int select_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceConsole *sc = console_space_of_context(C);
  auto *scu = MEM_calloc_struct<SetConsoleCursor>("SetConsoleCursor");
  scu->sel_old[0] = sc->sel_start;
  scu->sel_old[1] = sc->sel_end;
  scu->sel_init = INT_MAX;
  // The state must be attached before the first select_set_apply, which reads it from the
  // operator. That first call uses the event that started the drag, so the anchor is where the
  // button went down.
  op->customdata = scu;
  WM_event_add_modal_op_handler(C, op);
  select_set_apply(C, op, event);
  return OPERATOR_RUNNING_MODAL;
}

int select_set_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  switch (event->kind) {
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      // An event from any of the three mouse buttons ends the drag, and the selection stays as the
      // last move left it.
      select_set_free(op);
      return OPERATOR_FINISHED;
    case MOUSEMOVE:
      select_set_apply(C, op, event);
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

int select_set_cancel(bContext *, wmOperator *op)
{
  // Cancelling frees the drag state and leaves sel_start and sel_end unchanged.
  select_set_free(op);
  return OPERATOR_CANCELLED;
}

void CONSOLE_OT_select_set(wmOperatorType *ot)
{
  operator_base(ot, "Set Selection", "CONSOLE_OT_select_set", "Set the console selection");
  ot->on_invoke = select_set_invoke;
  ot->on_modal = select_set_modal;
  ot->on_cancel = select_set_cancel;
}

} // namespace

void console_operatortypes(void)
{
  // Each entry is a function that fills in one operator type. A new operator of this mode must be
  // added to this list to be registered; those of the report view are registered by the call after
  // the loop.
  for (auto *define : {CONSOLE_OT_move, CONSOLE_OT_delete, CONSOLE_OT_insert,
                       CONSOLE_OT_history_append, CONSOLE_OT_scrollback_append, CONSOLE_OT_clear,
                       CONSOLE_OT_history_cycle, CONSOLE_OT_copy, CONSOLE_OT_paste,
                       CONSOLE_OT_select_set})
  {
    WM_operatortype_register(define);
  }
  console_report_operatortypes();
}
