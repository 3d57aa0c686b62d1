/* The text editor's polls and shared operator steps, the order its operator types register in,
 * its keymap and the properties-region toggle. */
#include "ED_screen.h"
#include "ED_text.h"
#include "text_intern.h"
#include "text_view.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QPY_api.h"
#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "id_types.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"
#include "userdef_types.h"

#include <initializer_list>
#include <utility>

namespace
{

/* A keymap item type that matches every key typing a character. */
constexpr int KM_TEXTINPUT = -2;

// Supplies what the text operators have in common: the polls that decide when they may run, the
// cursor and notifier steps after a change, and the filling of their types. It also registers the
// operator types and builds the "Text" keymap. The keymap refers to operators by idname and sets
// their properties by name, so those strings have to agree with the registered types. The polls
// build on each other, from an editable text to a text space to its main region.
wmKeyMapItem *item(wmKeyMap *km, const char *idname, int type, int modifier = 0)
{
  return WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0);
}

void item_enum(wmKeyMap *km, const char *idname, int type, int modifier, const char *value)
{
  // Works on an operator whose "type" property is an enum; value is the enum's identifier, not its
  // label.
  RNA_enum_set_identifier(item(km, idname, type, modifier)->ptr, "type", value);
}

int properties_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  // Without an area or a region there is nothing to toggle, and the operator still finishes.
  if (ARegion *region = area ? text_properties_region_ensure(area) : nullptr) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

bool text_space_poll(bContext *C)
{
  // Asks only for a text space, so the properties region can be toggled while no text is open.
  return text_context_space(C) != nullptr;
}

} // namespace

SpaceText *text_context_space(const bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  // The type is checked before the cast; reading another editor's data as a SpaceText would
  // misread its fields.
  return sl && sl->spacetype == SPACE_TEXT ? reinterpret_cast<SpaceText *>(sl) : nullptr;
}

bool text_edit_poll(bContext *C)
{
  Text *text = CTX_get_edit_text(C);
  // A text with id.lib set is linked from a library, and operators using this poll are refused on
  // it.
  return text && !text->id.lib;
}

bool text_space_edit_poll(bContext *C)
{
  SpaceText *st = text_context_space(C);
  // The space's own text is tested as well as the context's, since execs behind this poll, such as
  // find's, work on st->text.
  return st && st->text && text_edit_poll(C);
}

bool text_region_edit_poll(bContext *C)
{
  ARegion *region = CTX_get_region(C);
  // Keeps operators that depend on the main region's layout from running in the space's other
  // regions.
  return text_space_edit_poll(C) && region && region->regiontype == RGN_TYPE_WINDOW;
}

void text_line_format_free(TextLine *line)
{
  // Accepts a null line. The pointer is cleared because text_format_ensure takes a non-null format
  // as a block it may reuse or free.
  if (line && line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
}

// For steps that change a text's contents or markers; a plain cursor move goes through
// text_after_cursor_move, whose notifier says no more than that.
void text_after_edit(bContext *C, Text *text)
{
  text_update_cursor_moved(C);
  WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_EDITED, text);
}

void text_after_cursor_move(bContext *C, Text *text)
{
  text_update_cursor_moved(C);
  WM_notifier_add(C, NOTIFY_TEXT | NDATA_TEXT_CURSOR, text);
}

void text_live_edit(bContext *C)
{
  SpaceText *st = text_context_space(C);
  /* A document may ask for live edit, but only the user lets scripts run by themselves. */
  if (!st || !st->live_edit || !st->text || !(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    return;
  }
  // Called by idname, so this string must stay equal to the one the run-script operator registers.
  WM_operator_call_by_name(C, "TEXT_OT_run_script", WM_OP_EXEC_DEFAULT, nullptr);
}

void text_operator_define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                          int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *),
                          short flag)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = poll;
  // Assigned even when the caller leaves it at its default of 0, so flags set on ot beforehand are
  // lost. Callbacks other than exec and poll have to be set by the caller.
  ot->flag = flag;
}

void TEXT_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "TEXT_OT_properties";
  ot->tip = "Toggle text properties panel";
  ot->on_exec = properties_exec;
  ot->on_poll = text_space_poll;
}

void text_space_operatortypes(void)
{
  // The order follows the declarations in text_intern.h. A new operator needs an entry here too,
  // or the idname used in the keymap has no type registered from this list.
  for (void (*define)(wmOperatorType *) : {TEXT_OT_new,
                                           TEXT_OT_open,
                                           TEXT_OT_reload,
                                           TEXT_OT_unlink,
                                           TEXT_OT_save,
                                           TEXT_OT_save_as,
                                           TEXT_OT_make_internal,
                                           TEXT_OT_run_script,
                                           TEXT_OT_refresh_pyconstraints,
                                           TEXT_OT_paste,
                                           TEXT_OT_copy,
                                           TEXT_OT_cut,
                                           TEXT_OT_convert_whitespace,
                                           TEXT_OT_uncomment,
                                           TEXT_OT_comment,
                                           TEXT_OT_unindent,
                                           TEXT_OT_indent,
                                           TEXT_OT_markers_clear,
                                           TEXT_OT_next_marker,
                                           TEXT_OT_previous_marker,
                                           TEXT_OT_select_line,
                                           TEXT_OT_select_all,
                                           TEXT_OT_jump,
                                           TEXT_OT_move,
                                           TEXT_OT_move_select,
                                           TEXT_OT_delete,
                                           TEXT_OT_overwrite_toggle,
                                           TEXT_OT_cursor_set,
                                           TEXT_OT_scroll,
                                           TEXT_OT_scroll_bar,
                                           TEXT_OT_line_number,
                                           TEXT_OT_line_break,
                                           TEXT_OT_insert,
                                           TEXT_OT_properties,
                                           TEXT_OT_find,
                                           TEXT_OT_find_set_selected,
                                           TEXT_OT_replace,
                                           TEXT_OT_replace_set_selected,
                                           TEXT_OT_mark_all,
                                           TEXT_OT_to_3d_object,
                                           TEXT_OT_resolve_conflict}) {
    WM_operatortype_register(define);
  }
}

void text_space_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Text", SPACE_TEXT, 0);

  // Ctrl with the wheel or the numpad signs steps the font size; reverse is set for wheel down and
  // minus, which count the other way.
  for (auto [type, reverse] :
       {std::pair{int(WHEELUPMOUSE), false}, std::pair{int(NUMPAD_PLUS), false},
        std::pair{int(WHEELDOWNMOUSE), true}, std::pair{int(NUMPAD_MINUS), true}}) {
    wmKeyMapItem *kmi = item(km, "WM_OT_context_cycle_int", type, KM_CTRL);
    wm_keymap_item_string_set(kmi, "path", "space_data.font_size");
    wm_keymap_item_boolean_set(kmi, "reverse", reverse);
  }

  item(km, "TEXT_OT_new", N, KM_ALT);
  item(km, "TEXT_OT_open", O, KM_ALT);
  item(km, "TEXT_OT_reload", R, KM_ALT);
  item(km, "TEXT_OT_save", S, KM_ALT);
  item(km, "TEXT_OT_save_as", S, KM_ALT | KM_CTRL | KM_SHIFT);
  item(km, "TEXT_OT_run_script", P, KM_ALT);
  item(km, "TEXT_OT_cut", X, KM_CTRL);
  // C is the key code here, like the other single letters; in functions that take a bContext *C
  // the same name would be the context.
  item(km, "TEXT_OT_copy", C, KM_CTRL);
  item(km, "TEXT_OT_paste", V, KM_CTRL);

  /* Read when the keymap is built: changing the preference takes a rebuilt keymap. */
  if (QKE_userdef.uiflag & USER_MMB_PASTE) {
    // Shares the middle button with the scroll operator added further down; "selection" tells this
    // paste apart from the Ctrl V one.
    wm_keymap_item_boolean_set(item(km, "TEXT_OT_paste", MIDDLEMOUSE), "selection", true);
  }

  item(km, "TEXT_OT_jump", J, KM_CTRL);
  item(km, "TEXT_OT_find", G, KM_CTRL);
  item(km, "TEXT_OT_properties", F, KM_CTRL);
  item(km, "TEXT_OT_replace", H, KM_CTRL);
  item(km, "TEXT_OT_to_3d_object", M, KM_ALT);
  item(km, "TEXT_OT_select_all", A, KM_CTRL);
  item(km, "TEXT_OT_select_line", A, KM_SHIFT | KM_CTRL);
  item(km, "TEXT_OT_indent", TAB);
  item(km, "TEXT_OT_unindent", TAB, KM_SHIFT);
  // Ctrl D without Shift is bound to delete below, so the modifiers are all that separates the
  // two.
  item(km, "TEXT_OT_uncomment", D, KM_CTRL | KM_SHIFT);

  // One row describes a cursor move; select says whether the same key with Shift added also
  // extends the selection.
  struct Move {
    int type, modifier;
    const char *where;
    bool select;
  };
  // The two E rows leave select off: Ctrl Shift E is already a plain move in its own row, and a
  // selecting variant would claim the same keys.
  const Move moves[] = {
      {HOME, 0, "LINE_BEGIN", true},
      {END, 0, "LINE_END", true},
      {E, KM_CTRL, "LINE_END", false},
      {E, KM_CTRL | KM_SHIFT, "LINE_END", false},
      {LEFT_ARROW, 0, "PREVIOUS_CHARACTER", true},
      {RIGHT_ARROW, 0, "NEXT_CHARACTER", true},
      {LEFT_ARROW, KM_CTRL, "PREVIOUS_WORD", true},
      {RIGHT_ARROW, KM_CTRL, "NEXT_WORD", true},
      {UP_ARROW, 0, "PREVIOUS_LINE", true},
      {DOWN_ARROW, 0, "NEXT_LINE", true},
      {PAGE_UP, 0, "PREVIOUS_PAGE", true},
      {PAGE_DOWN, 0, "NEXT_PAGE", true},
  };
  for (const Move &m : moves) {
    item_enum(km, "TEXT_OT_move", m.type, m.modifier, m.where);
  }
  // Ctrl Left, for example, moves by a word in the first loop and gets Ctrl Shift Left for
  // selecting here. The 12 rows give 12 moves and 10 selecting moves.
  for (const Move &m : moves) {
    if (m.select) {
      item_enum(km, "TEXT_OT_move_select", m.type, m.modifier | KM_SHIFT, m.where);
    }
  }

  // The last argument names how far the deletion reaches; Ctrl widens Delete and Backspace from a
  // character to a word.
  item_enum(km, "TEXT_OT_delete", DEL, 0, "NEXT_CHARACTER");
  item_enum(km, "TEXT_OT_delete", D, KM_CTRL, "NEXT_CHARACTER");
  item_enum(km, "TEXT_OT_delete", BACK_SPACE, 0, "PREVIOUS_CHARACTER");
  item_enum(km, "TEXT_OT_delete", DEL, KM_CTRL, "NEXT_WORD");
  item_enum(km, "TEXT_OT_delete", BACK_SPACE, KM_CTRL, "PREVIOUS_WORD");

  item(km, "TEXT_OT_overwrite_toggle", INSERT);

  item(km, "TEXT_OT_scroll", MIDDLEMOUSE);
  // A trackpad pan is not a key press, so it is added directly; the item helper would fix the
  // event value to WM_EVENT_PRESS.
  WM_keymap_item_add(km, "TEXT_OT_scroll", TRACKPADPAN, 0, 0, 0);
  // The scroll bar and the cursor share a plain left press, with the scroll-bar item placed first.
  item(km, "TEXT_OT_scroll_bar", LEFTMOUSE);
  item(km, "TEXT_OT_cursor_set", LEFTMOUSE);
  wm_keymap_item_boolean_set(item(km, "TEXT_OT_cursor_set", LEFTMOUSE, KM_SHIFT), "select", true);
  // The sign gives the direction, -1 for wheel up and 1 for wheel down; the wheel with Ctrl held
  // is taken by the font size above.
  wm_keymap_item_int_set(item(km, "TEXT_OT_scroll", WHEELUPMOUSE), "lines", -1);
  wm_keymap_item_int_set(item(km, "TEXT_OT_scroll", WHEELDOWNMOUSE), "lines", 1);

  item(km, "TEXT_OT_line_break", RET);
  item(km, "TEXT_OT_line_break", NUMPAD_ENTER);

  WM_keymap_item_add_menu(km, "TEXT_MT_toolbox", RIGHTMOUSE, WM_EVENT_ANY, KM_ANY, 0);

  // Both items match any typed character with any modifier, so they come after the specific
  // shortcuts, and line_number comes ahead of insert.
  WM_keymap_item_add(km, "TEXT_OT_line_number", KM_TEXTINPUT, WM_EVENT_ANY, KM_ANY, 0);
  WM_keymap_item_add(km, "TEXT_OT_insert", KM_TEXTINPUT, WM_EVENT_ANY, KM_ANY, 0);
}
