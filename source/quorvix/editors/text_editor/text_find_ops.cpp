/* The find, replace, mark-all and marker operators over the find cores. */
#include "ED_text.h"
#include "text_find.h"
#include "text_intern.h"
#include "text_view.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_text.h"
#include "QVI_string.h"
#include "UI_resources.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "notifier_codes.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

#include <cstring>

namespace
{

// Runs the find, replace, mark-all and marker operators and fills in their operator types. Find,
// replace and mark-all share one exec template whose mode is fixed at compile time; it hands the
// search to text_find_replace and then sends the notifiers that function leaves to its callers.
// The two set-selected operators first copy the selection into the space's findstr or replacestr,
// and the find one goes straight on to a search. The marker operators work on the context's edit
// text alone.
template <TextFindMode mode> int find_exec(bContext *C, wmOperator *op)
{
  SpaceText *st = text_context_space(C);
  unsigned char shade[4] = {};
  UI_theme_color_get_bytes4_space(THC_SHADE2, SPACE_TEXT, shade);
  // Taken before the search because st->text may move on to a following text; the edited notifier
  // below names the text the call started on.
  Text *before = st->text;
  // False means an empty find string or replacement, with nothing changed, so no notifier goes
  // out. A search that finds nothing still returns true and finishes.
  if (!text_find_replace(st, op->reports, mode, reinterpret_cast<const char *>(shade))) {
    return OPERATOR_CANCELLED;
  }
  if (mode != TEXT_FIND) {
    WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_EDITED, before);
  }
  // Reads st->text again, so the cursor notifier goes to the text the search ended in.
  text_after_cursor_move(C, st->text);
  return OPERATOR_FINISHED;
}

/* The edit text's selection into dest (255 bytes and the terminator), cut between characters. */
void selection_into(Text *text, char *dest, size_t size)
{
  // The buffer belongs to this function and is freed below; null counts as an empty selection.
  char *selected = QKE_text_selection_to_buffer(text);
  QVI_str_copy_bounded(dest, selected ? selected : "", size);
  // The bounded copy counts bytes and may stop inside a multi-byte character; this drops such a
  // partial tail.
  QVI_str_utf8_cut(dest, std::strlen(dest));
  if (selected) {
    MEM_free_block(selected);
  }
}

int find_set_selected_exec(bContext *C, wmOperator *op)
{
  SpaceText *st = text_context_space(C);
  selection_into(CTX_get_edit_text(C), st->findstr, sizeof(st->findstr));
  // An empty selection clears findstr, and searching for it would cancel, so the operator just
  // finishes.
  if (st->findstr[0]) {
    return find_exec<TEXT_FIND>(C, op);
  }
  return OPERATOR_FINISHED;
}

int replace_set_selected_exec(bContext *C, wmOperator *)
{
  SpaceText *st = text_context_space(C);
  selection_into(CTX_get_edit_text(C), st->replacestr, sizeof(st->replacestr));
  return OPERATOR_FINISHED;
}

template <bool next> int marker_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  // Null when the text has no markers; the selection then stays as it was.
  if (TextMarker *marker = text_marker_step(text, next)) {
    text_marker_select(text, marker);
  }
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int markers_clear_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  QKE_text_markers_clear(text, 0, 0);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

} // namespace

void TEXT_OT_find(wmOperatorType *ot)
{
  text_operator_define(ot, "Find", "TEXT_OT_find", "Find specified text", find_exec<TEXT_FIND>,
                       text_space_edit_poll);
}

void TEXT_OT_replace(wmOperatorType *ot)
{
  text_operator_define(ot, "Replace", "TEXT_OT_replace", "Replace text with the specified text",
                       find_exec<TEXT_REPLACE>, text_space_edit_poll);
}

void TEXT_OT_mark_all(wmOperatorType *ot)
{
  text_operator_define(ot, "Mark All", "TEXT_OT_mark_all", "Mark all specified text",
                       find_exec<TEXT_MARK_ALL>, text_space_edit_poll);
}

void TEXT_OT_find_set_selected(wmOperatorType *ot)
{
  text_operator_define(ot, "Find Set Selected", "TEXT_OT_find_set_selected",
                       "Find specified text and set as selected", find_set_selected_exec,
                       text_space_edit_poll);
}

void TEXT_OT_replace_set_selected(wmOperatorType *ot)
{
  text_operator_define(ot, "Replace Set Selected", "TEXT_OT_replace_set_selected",
                       "Replace text with specified text and set as selected",
                       replace_set_selected_exec, text_space_edit_poll);
}

void TEXT_OT_previous_marker(wmOperatorType *ot)
{
  // The marker operators use text_edit_poll because their execs read no SpaceText.
  text_operator_define(ot, "Previous Marker", "TEXT_OT_previous_marker", "Move to previous marker",
                       marker_exec<false>, text_edit_poll);
}

void TEXT_OT_next_marker(wmOperatorType *ot)
{
  text_operator_define(ot, "Next Marker", "TEXT_OT_next_marker", "Move to next marker",
                       marker_exec<true>, text_edit_poll);
}

void TEXT_OT_markers_clear(wmOperatorType *ot)
{
  text_operator_define(ot, "Clear All Markers", "TEXT_OT_markers_clear", "Clear all markers",
                       markers_clear_exec, text_edit_poll);
}
