/* History operators over the window manager's register of executed operators: repeating the
 * last one, choosing one to repeat from a menu, and the redo popup of the last undoable one.
 * None of them registers itself. */

#include "ED_screen.h"
#include "ED_screen_operators.h"
#include "UI_layout.h"
#include "UI_popup.h"

#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "windowmanager_types.h"

#include <climits>

namespace
{

bool screen_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C);
}

// Runs the newest entry of the register, if there is one. The result is OPERATOR_CANCELLED in
// either case, so it does not tell whether something was repeated.
int repeat_last_exec(bContext *C, wmOperator * /*op*/)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (auto *last = wm ? static_cast<wmOperator *>(wm->operators.last) : nullptr) {
    WM_operator_repeat_run(C, last);
  }
  return OPERATOR_CANCELLED;
}

// Only builds the menu, newest operator first. Each item calls this same operator again with an
// index set, which leads to repeat_history_exec; so invoke itself has nothing to finish and
// returns OPERATOR_CANCELLED.
int repeat_history_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  const int total = wm ? QVI_list_count(&wm->operators) : 0;
  if (total == 0) {
    return OPERATOR_CANCELLED;
  }
  uiPupMenuRecord *menu = uiPupMenuBegin(C, op->type->ui_name, 0);
  if (!menu) {
    return OPERATOR_CANCELLED;
  }
  uiLayout *layout = uiPupMenuLayout(menu);
  // The index counts from the oldest entry, although the menu is filled from the newest. With
  // three operators the items carry 2, 1 and 0.
  int index = total - 1;
  for (auto *done = static_cast<wmOperator *>(wm->operators.last); done;
       done = done->prev, index--) {
    uiItemOpInt(layout, op->type->idname, done->type->ui_name, 0, "index", index);
  }
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

int repeat_history_exec(bContext *C, wmOperator *op)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return OPERATOR_CANCELLED;
  }
  auto *chosen =
      static_cast<wmOperator *>(QVI_list_link_at(&wm->operators, RNA_int_get(op->ptr, "index")));
  // An index that matches no entry ends here, before the register is touched.
  if (!chosen) {
    return OPERATOR_CANCELLED;
  }
  // The chosen operator becomes the newest entry before it runs, so Repeat Last will pick it next.
  // With A, B, C in the register, index 0 leaves B, C, A. It is only unlinked, not freed, so the
  // pointer stays usable.
  QVI_list_unlink(&wm->operators, chosen);
  QVI_list_push_back(&wm->operators, chosen);
  WM_operator_repeat_run(C, chosen);
  return OPERATOR_FINISHED;
}

// Walks back from the newest operator and opens the popup for the first one that qualifies, then
// stops. Without a window manager the loop does not start.
int redo_last_invoke(bContext *C, wmOperator * /*op*/, const wmEvent * /*event*/)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  for (auto *done = wm ? static_cast<wmOperator *>(wm->operators.last) : nullptr; done;
       done = done->prev) {
    const int flags = OPTYPE_REGISTER | OPTYPE_UNDO;
    // Both flags must be present; testing for a nonzero result would also accept an operator with
    // just one of them.
    if ((done->type->flag & flags) == flags) {
      WM_operator_redo_popup(C, done);
      break;
    }
  }
  return OPERATOR_CANCELLED;
}

} // namespace

void SCREEN_OT_repeat_last(wmOperatorType *ot)
{
  ot->ui_name = "Repeat Last";
  ot->idname = "SCREEN_OT_repeat_last";
  ot->tip = "Repeat last action";
  ot->on_exec = repeat_last_exec;
  ot->on_poll = screen_poll;
}

void SCREEN_OT_repeat_history(wmOperatorType *ot)
{
  ot->ui_name = "Repeat History";
  ot->idname = "SCREEN_OT_repeat_history";
  ot->tip = "Display menu for previous actions performed";
  ot->on_invoke = repeat_history_invoke;
  ot->on_exec = repeat_history_exec;
  ot->on_poll = screen_poll;
  // The menu items set this property by name and repeat_history_exec reads it by the same name, so
  // the three places must agree.
  RNA_def_int_prop(ot->props_struct, "index", 0, 0, INT_MAX, "Index", "", 0, 1000);
}

void SCREEN_OT_redo_last(wmOperatorType *ot)
{
  ot->ui_name = "Redo Last";
  ot->idname = "SCREEN_OT_redo_last";
  ot->tip = "Display menu for last action performed";
  // There is no on_exec here: this operator does its work through invoke alone.
  ot->on_invoke = redo_last_invoke;
  ot->on_poll = screen_poll;
}
