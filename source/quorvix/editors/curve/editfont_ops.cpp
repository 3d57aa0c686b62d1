/* The typing, line-break, cursor-move and delete operators of text edit mode. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "event_codes.h"
#include "object_types.h"

#include <cstring>

namespace
{

// Turns operator calls and key events into changes of the text edit buffer. Each operator finds
// the curve through edit_text, alters the cursor, selection or characters, and on success ends in
// refresh, which updates the string, layout and current format. Typing enters through
// insert_text_invoke, which records the resulting character in the operator's property so that
// insert_text_exec can repeat it without an event. Selection bounds count from 1, and a selstart
// of 0 means no selection. The armed accent is state shared between keystrokes: one sets it and a
// later one uses it up.
enum MoveType {
  LINE_BEGIN,
  LINE_END,
  PREV_CHAR,
  NEXT_CHAR,
  PREV_WORD,
  NEXT_WORD,
  PREV_LINE,
  NEXT_LINE,
  PREV_PAGE,
  NEXT_PAGE
};

const EnumPropertyItem move_type_items[] = {
    {LINE_BEGIN, "LINE_BEGIN", 0, "Line Begin", ""},
    {LINE_END, "LINE_END", 0, "Line End", ""},
    {PREV_CHAR, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {NEXT_CHAR, "NEXT_CHARACTER", 0, "Next Character", ""},
    {PREV_WORD, "PREVIOUS_WORD", 0, "Previous Word", ""},
    {NEXT_WORD, "NEXT_WORD", 0, "Next Word", ""},
    {PREV_LINE, "PREVIOUS_LINE", 0, "Previous Line", ""},
    {NEXT_LINE, "NEXT_LINE", 0, "Next Line", ""},
    {PREV_PAGE, "PREVIOUS_PAGE", 0, "Previous Page", ""},
    {NEXT_PAGE, "NEXT_PAGE", 0, "Next Page", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The last two values are requests that depend on the state: delete_exec turns them into
// DEL_SELECTION or a single-character delete before acting.
enum DeleteType { DEL_ALL, DEL_NEXT_CHAR, DEL_PREV_CHAR, DEL_SELECTION, DEL_NEXT_SEL, DEL_PREV_SEL };

const EnumPropertyItem delete_type_items[] = {
    {DEL_ALL, "ALL", 0, "All", ""},
    {DEL_NEXT_CHAR, "NEXT_CHARACTER", 0, "Next Character", ""},
    {DEL_PREV_CHAR, "PREVIOUS_CHARACTER", 0, "Previous Character", ""},
    {DEL_SELECTION, "SELECTION", 0, "Selection", ""},
    {DEL_NEXT_SEL, "NEXT_OR_SELECTION", 0, "Next or Selection", ""},
    {DEL_PREV_SEL, "PREVIOUS_OR_SELECTION", 0, "Previous or Selection", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Returns null unless a text object with an edit buffer is being edited. The object is written to
// r_ob only on success.
Curve *edit_text(bContext *C, Object **r_ob)
{
  Object *ob = CTX_get_edit_object(C);
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return nullptr;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->editfont || !cu->editfont->textbuf) {
    return nullptr;
  }
  *r_ob = ob;
  return cu;
}

bool editfont_poll(bContext *C)
{
  Object *ob = nullptr;
  return edit_text(C, &ob) != nullptr;
}

void refresh(bContext *C, Object *ob, int update, int mode)
{
  text_edit_update(ob, C, CTX_get_scene(C), update, mode);
}

// Moves the cursor and, with "select" set, extends the selection to it; without it an existing
// selection is dropped. Character and word moves are worked out here, while line and page moves
// are left to the layout through "mode".
int move_cursor(bContext *C, int type, int select)
{
  Object *ob = nullptr;
  Curve *cu = edit_text(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  const unsigned short *text = cu->editfont->textbuf;
  const CharInfo *info = cu->editfont->textbufinfo;
  // The anchor is stored one higher than the cursor, so that a selection begun at position 0
  // differs from none. Starting at 3 gives 4, and moving right to 5 selects characters 4 to 5,
  // counted from 1.
  if (select && cu->selstart == 0) {
    cu->selstart = cu->selend = cu->pos + 1;
  }
  int pos = cu->pos;
  int mode = FO_LAYOUT;
  switch (type) {
    case LINE_BEGIN:
      // Stops behind a newline or behind a character flagged as a wrap, so it finds the start of
      // the displayed line. In "ab\ncd" the cursor goes from 5 to 3.
      while (pos > 0 && text[pos - 1] != '\n' && !(info[pos - 1].flag & CU_CHINFO_WRAP)) {
        pos--;
      }
      break;
    case LINE_END:
      // Stops in front of the newline or the wrap character, so the cursor stays on the same
      // displayed line.
      while (pos < cu->len && text[pos] != 0 && text[pos] != '\n' &&
             !(info[pos].flag & CU_CHINFO_WRAP)) {
        pos++;
      }
      break;
    case PREV_CHAR: pos--; break;
    case NEXT_CHAR: pos++; break;
    case PREV_WORD: pos = text_word_previous(cu, pos); break;
    case NEXT_WORD: pos = text_word_next(cu, pos); break;
    case PREV_LINE: mode = FO_CURSUP; break;
    case NEXT_LINE: mode = FO_CURSDOWN; break;
    case PREV_PAGE: mode = FO_PAGEUP; break;
    case NEXT_PAGE: mode = FO_PAGEDOWN; break;
    default: return OPERATOR_CANCELLED;
  }
  // The selection is cleared and the layout rerun before the cursor changes. The move's own mode
  // is then used by the second layout in refresh.
  if (!select && cu->selstart) {
    cu->selstart = cu->selend = 0;
    text_edit_string_update(cu);
    if (CharTrans *ct = QKE_text_object_layout(CTX_get_scene(C), ob, FO_SELCHANGE)) {
      MEM_free_block(ct);
    }
  }
  if (pos > cu->len) {
    pos = cu->len;
  }
  else if (pos > TEXT_MAX_CHARS - 1) {
    pos = TEXT_MAX_CHARS;
  }
  else if (pos < 0) {
    pos = 0;
  }
  cu->pos = short(pos);
  // Passing "select" as the update flag means that a plain cursor move does not tag the curve for
  // re-evaluation.
  refresh(C, ob, select, mode);
  // Read after the refresh, so that the selection ends at the cursor as it stands once the layout
  // for line and page moves has run.
  if (select) {
    cu->selend = cu->pos;
  }
  return OPERATOR_FINISHED;
}

int move_exec(bContext *C, wmOperator *op)
{
  return move_cursor(C, RNA_enum_get(op->ptr, "type"), 0);
}

int move_select_exec(bContext *C, wmOperator *op)
{
  return move_cursor(C, RNA_enum_get(op->ptr, "type"), 1);
}

} // namespace

void FONT_OT_move(wmOperatorType *ot)
{
  ot->ui_name = "Move Cursor";
  ot->idname = "FONT_OT_move";
  ot->tip = "Move cursor to position type";
  ot->on_exec = move_exec;
  ot->on_poll = editfont_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", move_type_items, LINE_BEGIN, "Type",
               "Where to move cursor to.");
}


void FONT_OT_move_select(wmOperatorType *ot)
{
  ot->ui_name = "Move Select";
  ot->idname = "FONT_OT_move_select";
  ot->tip = "Make selection from current cursor position to new cursor position type";
  ot->on_exec = move_select_exec;
  ot->on_poll = editfont_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", move_type_items, LINE_BEGIN, "Type",
               "Where to move cursor to, to make a selection.");
}

namespace
{

// Inserts a newline or, with "ctrl" set, character 1 followed by a newline. Selected text is kept;
// only the selection itself is cleared.
int line_break_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = edit_text(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_boolean_get(op->ptr, "ctrl")) {
    text_edit_insert_char(ob, 1);
    // The cursor now stands behind the inserted 1. If a newline already follows there, it is used
    // instead of adding a second one.
    if (cu->editfont->textbuf[cu->pos] != '\n') {
      text_edit_insert_char(ob, '\n');
    }
  }
  else {
    text_edit_insert_char(ob, '\n');
  }
  cu->selstart = cu->selend = 0;
  refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

} // namespace

void FONT_OT_line_break(wmOperatorType *ot)
{
  ot->ui_name = "Line Break";
  ot->idname = "FONT_OT_line_break";
  ot->tip = "Insert line break at cursor position";
  ot->on_exec = line_break_exec;
  ot->on_poll = editfont_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "ctrl", 0, "Ctrl", "");
}

namespace
{

// Cancels when there is nothing to remove, so the buffer is unchanged in that case.
int delete_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = edit_text(C, &ob);
  if (!cu || cu->len == 0) {
    return OPERATOR_CANCELLED;
  }
  int type = RNA_enum_get(op->ptr, "type");
  int first = 0, last = 0;
  const bool has_selection = QKE_text_object_selection_range(ob, &first, &last) != 0;
  // The combined types are settled first, so the switch below only meets concrete ones.
  if (type == DEL_NEXT_SEL) {
    type = has_selection ? DEL_SELECTION : DEL_NEXT_CHAR;
  }
  else if (type == DEL_PREV_SEL) {
    type = has_selection ? DEL_SELECTION : DEL_PREV_CHAR;
  }
  EditFont *ef = cu->editfont;
  switch (type) {
    case DEL_ALL:
      cu->len = cu->pos = 0;
      ef->textbuf[0] = 0;
      break;
    case DEL_NEXT_CHAR:
    case DEL_PREV_CHAR: {
      // There is no character to delete forward at the end of the text, nor backward at its start.
      if (type == DEL_NEXT_CHAR ? cu->pos >= cu->len : cu->pos <= 0) {
        return OPERATOR_CANCELLED;
      }
      const int at = type == DEL_NEXT_CHAR ? cu->pos : cu->pos - 1;
      // Includes the terminator. Deleting backward in "abc" from position 2 gives index 1 and a
      // tail of 2: 'c' and the 0 move down, leaving "ac" with the cursor at 1.
      const size_t tail = size_t(cu->len - at);
      std::memmove(ef->textbuf + at, ef->textbuf + at + 1, tail * sizeof(unsigned short));
      std::memmove(ef->textbufinfo + at, ef->textbufinfo + at + 1, tail * sizeof(CharInfo));
      cu->pos = short(at);
      cu->len--;
      break;
    }
    case DEL_SELECTION:
      // No character was put in beforehand, so 0 keeps the range unshifted and leaves the cursor
      // where the selection began.
      if (!text_edit_selection_kill(ob, 0)) {
        return OPERATOR_CANCELLED;
      }
      break;
    default: return OPERATOR_CANCELLED;
  }
  refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

} // namespace

// The default type is DEL_ALL, so a call that sets no type empties the text.
void FONT_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete";
  ot->idname = "FONT_OT_delete";
  ot->tip = "Delete text by cursor position";
  ot->on_exec = delete_exec;
  ot->on_poll = editfont_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", delete_type_items, DEL_ALL, "Type",
               "Which part of the text to delete.");
}

namespace
{

/* Alt held: the typed character and the one it becomes. */
unsigned int alt_character(unsigned int c)
{
  // Both lists run in parallel and must keep the same length: 'g' is at index 11 and becomes 176.
  // A character not listed is returned unchanged.
  static const char typed[] = "!%.123<>?cfglrstxy";
  static const unsigned char codes[] = {161, 139, 138, 185, 178, 179, 171, 187, 191,
                                        169, 164, 176, 163, 174, 223, 137, 215, 165};
  // A zero would match the terminator of the list and give an index beyond the codes.
  if (c == 0 || c > 127) {
    return c;
  }
  const char *at = std::strchr(typed, int(c));
  return at ? codes[at - typed] : c;
}

/* The character the key typed, 0 for none or for one beyond the 16-bit edit buffer. */
unsigned int typed_character(const wmEvent *event)
{
  char typed[5];
  const int n = WM_event_typed_text(event, typed);
  // A sequence of four UTF-8 bytes stands for a code point above 65535, which does not fit one
  // 16-bit unit.
  if (n == 0 || n == 4) {
    return 0;
  }
  qke_wchar wide[5] = {};
  QKE_utf8_to_wide_string(wide, typed);
  return wide[0];
}

// Setting the property is what lets a later run go through insert_text_exec, which cancels without
// it.
void text_property_set(wmOperator *op, unsigned int c)
{
  char utf8[8] = {};
  QKE_utf8_from_wide_char(c, utf8);
  RNA_string_set(op->ptr, "text", utf8);
}

// Inserts the first character of the "text" property and replaces the selection with it; further
// characters are ignored.
int insert_text_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = edit_text(C, &ob);
  if (!cu || !RNA_property_was_set(op->ptr, "text")) {
    return OPERATOR_CANCELLED;
  }
  char fixed[64];
  char *text = RNA_string_get_alloc(op->ptr, "text", fixed, sizeof(fixed));
  qke_wchar wide[2] = {};
  if (text && text[0]) {
    /* Only the first character counts; decode at most its four bytes. */
    char head[5] = {};
    // At most four of the five zeroed bytes are filled, so the copy stays terminated even when the
    // text is longer.
    std::strncpy(head, text, 4);
    qke_wchar decoded[5] = {};
    QKE_utf8_to_wide_string(decoded, head);
    wide[0] = decoded[0];
  }
  // The string is either in the local array or in a block of its own, and only the latter may be
  // freed.
  if (text && text != fixed) {
    MEM_free_block(text);
  }
  if (wide[0] == 0) {
    return OPERATOR_CANCELLED;
  }
  // Insertion comes first, and its result tells text_edit_selection_kill whether to allow for one
  // more character. If the text is full this is 0, yet the selection is still removed.
  const int inserted = text_edit_insert_char(ob, wide[0]);
  text_edit_selection_kill(ob, inserted);
  refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

// Handles a key press: a preset "text" property goes straight to insert_text_exec, and keys that
// yield no character are passed through.
int insert_text_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Object *ob = nullptr;
  Curve *cu = edit_text(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_property_was_set(op->ptr, "text")) {
    return insert_text_exec(C, op);
  }
  const bool alt = event->alt_key != 0;
  unsigned int c = typed_character(event);
  if (event->kind == TAB) {
    // A plain Tab is left for other handlers; with Shift, Ctrl or Alt held it inserts a tab
    // character.
    if (!event->shift_key && !event->ctrl_key && !alt) {
      return OPERATOR_PASS_THROUGH;
    }
    c = 9;
  }
  // Clearing the character keeps Backspace from being inserted as text, whatever the event
  // carried.
  if (event->kind == BACK_SPACE) {
    c = 0;
  }
  if (event->state == WM_EVENT_RELEASE) {
    return OPERATOR_PASS_THROUGH;
  }
  if (c == 0) {
    // With a character before the cursor, Alt and Backspace arm the accent for a later keystroke.
    // The event is still passed through.
    if (event->kind == BACK_SPACE && alt && cu->len != 0 && cu->pos > 0) {
      text_accent_arm(1);
    }
    return OPERATOR_PASS_THROUGH;
  }
  bool changed = false;
  unsigned int made = c;
  // Tab, most other control characters, 127 and codes above 253 are inserted as they are: no Alt
  // mapping, no accent, and the selection is not replaced.
  if ((c < 32 || c > 253 || c == 127) && c != 8 && c != 10 && c != 13) {
    changed = text_edit_insert_char(ob, c) != 0;
    refresh(C, ob, 1, FO_EDIT);
  }
  else {
    int inserted = 0;
    if (text_accent_armed()) {
      // Disarmed before anything else, so one arming serves one keystroke even if the two
      // characters do not combine.
      text_accent_arm(0);
      if (cu->pos > 0) {
        // A reference into the buffer, so the combined character overwrites the old one in place.
        // Length and cursor stay the same, and "inserted" remains 0. An 'e' followed by an
        // apostrophe becomes 233.
        unsigned short &before = cu->editfont->textbuf[cu->pos - 1];
        const unsigned int composed = text_accent_compose(before, c);
        changed = composed != before;
        before = static_cast<unsigned short>(composed);
        made = composed;
      }
    }
    else if (cu->len < TEXT_MAX_CHARS - 1) {
      made = alt ? alt_character(c) : c;
      inserted = text_edit_insert_char(ob, made);
      changed = inserted != 0;
    }
    /* The cursor lands after the new character only when one went in. */
    text_edit_selection_kill(ob, inserted);
    refresh(C, ob, 1, FO_EDIT);
  }
  // Recorded only if the text took the character, and as the result rather than the key, so a
  // repeat inserts the mapped or combined character directly.
  if (changed) {
    text_property_set(op, made);
  }
  return OPERATOR_FINISHED;
}

} // namespace

void FONT_OT_text_insert(wmOperatorType *ot)
{
  ot->ui_name = "Insert Text";
  ot->idname = "FONT_OT_text_insert";
  ot->tip = "Insert text at cursor position";
  ot->on_exec = insert_text_exec;
  ot->on_invoke = insert_text_invoke;
  ot->on_poll = editfont_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_string_prop(ot->props_struct, "text", "", 0, "Text",
                      "Text to insert at the cursor position.");
}


// Gives other sources access to edit_text, which is local to this one, under the same rule: r_ob
// is set only when a curve is returned.
Curve *text_edit_context(bContext *C, Object **r_ob)
{
  return edit_text(C, r_ob);
}

bool editfont_text_poll(bContext *C)
{
  return editfont_poll(C);
}

// For operators defined elsewhere, to be called after they change the buffer; a nonzero "update"
// also tags the curve for re-evaluation.
void text_edit_refresh(bContext *C, Object *ob, int update, int mode)
{
  refresh(C, ob, update, mode);
}
