/* Screen and scene operators: cycling screens, maximizing an area and back, the preferences
 * window, adding and deleting screens and scenes. The screen and scene additions and deletions
 * only queue notifiers; the notifier pass makes the change. */

#include "ED_screen.h"
#include "ED_screen_area_ops.h"
#include "ED_screen_hooks.h"
#include "ED_screen_operators.h"

#include "WM_event_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <climits>

namespace
{

// Callbacks for operators on screens, maximized areas, the preferences window and scenes, followed
// by the functions that fill an operator type with them. The callbacks take window, screen, area
// or scene from the context and report back with OPERATOR_FINISHED or OPERATOR_CANCELLED. Cycling,
// maximizing and restoring act at once through ED_screen_switch and the maximize functions,
// whereas a new screen or scene is built on the spot and then handed on by a notifier. The two
// poll functions keep an operator from starting without the window, screen or area its callback
// works on.
bool screen_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C);
}

bool area_poll(bContext *C)
{
  return screen_poll(C) && CTX_get_area(C);
}

/* The screen delta steps reach: the first one no window shows and that is no half of a
 * maximized layout; start itself when there is none. */
bScreen *screen_step(ListBase *screens, bScreen *start, int delta)
{
  // The count bounds the walk: with the wrap-around at both ends, total steps lead back to start,
  // so the loop ends even when every other screen is taken.
  const int total = QVI_list_count(screens);
  bScreen *screen = start;
  for (int i = 0; i < total; i++) {
    if (delta > 0) {
      screen = screen->id.next ? static_cast<bScreen *>(screen->id.next)
                               : static_cast<bScreen *>(screens->first);
    } else {
      screen = screen->id.prev ? static_cast<bScreen *>(screen->id.prev)
                               : static_cast<bScreen *>(screens->last);
    }
    // With screens A, B and C, start A and delta 1, a B shown in another window has a nonzero
    // winid and is passed over, so C is returned.
    if (screen == start || (screen->winid == 0 && screen->full == 0)) {
      break;
    }
  }
  return screen;
}

int screen_set_exec(bContext *C, wmOperator *op)
{
  wmWindow *win = CTX_get_window(C);
  /* The database the screen switch looks screens up in. */
  Main *bmain = QKE_globals.main;
  ScrArea *area = CTX_get_area(C);
  const int delta = RNA_int_get(op->ptr, "delta");
  // Leaving the maximized layout has to come before win->screen is read into start below, because
  // a restore changes that pointer and can free the temporary screen it held.
  if (area && area->full) {
    ED_screen_maximized_restore(C, area);
  }
  // Only single steps are accepted. The delta property defaults to 0, so an operator started
  // without a delta ends here.
  if (delta != 1 && delta != -1) {
    return OPERATOR_CANCELLED;
  }
  bScreen *start = win ? win->screen : nullptr;
  if (!start || !bmain) {
    return OPERATOR_CANCELLED;
  }
  bScreen *next = screen_step(&bmain->screens, start, delta);
  // Getting start back means there was no other screen to go to; the operator then finishes
  // without a switch.
  if (next != start) {
    ED_screen_switch(C, next);
  }
  return OPERATOR_FINISHED;
}

int screen_full_area_exec(bContext *C, wmOperator * /*op*/)
{
  screen_area_maximize_toggle(C, CTX_get_window(C), CTX_get_area(C));
  return OPERATOR_FINISHED;
}

int back_to_previous_exec(bContext *C, wmOperator *op)
{
  bScreen *screen = CTX_get_screen(C);
  // One area with full set is enough to bring the whole layout back. The function must return
  // right after the restore, since that can free the screen whose areas are being walked.
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    if (area->full) {
      ED_screen_maximized_restore(C, area);
      return OPERATOR_FINISHED;
    }
  }
  QKE_report_list_add(op->reports, RPT_ERROR, "No fullscreen areas were found.");
  return OPERATOR_CANCELLED;
}

int userpref_show_invoke(bContext *C, wmOperator * /*op*/, const wmEvent *event)
{
  wmWindow *win = CTX_get_window(C);
  rcti rect;
  // The event position is relative to the window, so the window's own position is added to place
  // the rectangle on the desktop. The pointer ends up in its centre: with posx 100 and win_x 500,
  // xmin is 200 and xmax 1000.
  rect.xmin = win->posx + event->win_x - 400;
  rect.ymin = win->posy + event->win_y - 240;
  rect.xmax = rect.xmin + 800;
  rect.ymax = rect.ymin + 480;
  WM_temp_window_open(C, &rect, WM_WINDOW_USERPREFS);
  return OPERATOR_FINISHED;
}

int screen_new_exec(bContext *C, wmOperator * /*op*/)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = CTX_get_screen(C);
  // The clone exists once this line has run; the notifier below carries it as its reference, so
  // showing it is left for later.
  bScreen *clone = win && screen ? ED_screen_clone(win, screen) : nullptr;
  WM_notifier_add(C, NOTIFY_SCREEN | NDATA_SCREEN_SET, clone);
  return OPERATOR_FINISHED;
}

int screen_delete_exec(bContext *C, wmOperator * /*op*/)
{
  // Deleting the screen right here would free it while the running operator still has it in its
  // context.
  WM_notifier_add(C, NOTIFY_SCREEN | NDATA_SCREEN_DELETE, CTX_get_screen(C));
  return OPERATOR_FINISHED;
}

// The value of the chosen item is used as an index in scene_new_exec. The row with the null
// identifier ends the list.
const EnumPropertyItem scene_new_items[] = {
    {SCENE_NEW_EMPTY, "EMPTY", 0, "Empty", "Add empty scene"},
    {SCENE_NEW_LINK_OBJECTS, "LINK_OBJECTS", 0, "Link Objects",
     "Link to the objects from the current scene"},
    {SCENE_NEW_LINK_OBJECT_DATA, "LINK_OBJECT_DATA", 0, "Link Object Data",
     "Copy objects linked to data from the current scene"},
    {SCENE_NEW_FULL_COPY, "FULL_COPY", 0, "Full Copy", "Make a full copy of the current scene"},
    {0, nullptr, 0, nullptr, nullptr},
};

int scene_new_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No scene to make a new one from");
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // type indexes this table, so the entries must stay in the order of the SCENE_NEW values. A
  // further kind needs an entry here and a higher bound in the check below.
  const int modes[] = {SCE_COPY_EMPTY, SCE_COPY_LINK_OB, SCE_COPY_LINK_DATA, SCE_COPY_FULL};
  if (type < 0 || type > SCENE_NEW_FULL_COPY) {
    return OPERATOR_CANCELLED;
  }
  Scene *added = QKE_scene_copy(CTX_get_main(C), scene, modes[type]);
  if (!added) {
    QKE_report_list_add(op->reports, RPT_ERROR, "The new scene could not be made");
    return OPERATOR_CANCELLED;
  }
  // The other two kinds keep the objects as the copy left them. The hook slot may be null, in
  // which case the new scene is handed on without this step.
  if ((type == SCENE_NEW_LINK_OBJECT_DATA || type == SCENE_NEW_FULL_COPY) &&
      ED_screen_hooks.object_make_single_user) {
    ED_screen_hooks.object_make_single_user(added, type == SCENE_NEW_FULL_COPY);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_SCENE_SET, added);
  return OPERATOR_FINISHED;
}

int scene_delete_exec(bContext *C, wmOperator * /*op*/)
{
  WM_notifier_add(C, NOTIFY_SCENE | NOTIFY_ACTION_REMOVED, CTX_get_scene(C));
  return OPERATOR_FINISHED;
}

} // namespace

void SCREEN_OT_screen_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Screen";
  ot->idname = "SCREEN_OT_screen_set";
  ot->tip = "Cycle through available screens";
  ot->on_exec = screen_set_exec;
  ot->on_poll = screen_poll;
  RNA_def_int_prop(ot->props_struct, "delta", 0, INT_MIN, INT_MAX, "Delta", "", INT_MIN, INT_MAX);
}

void SCREEN_OT_screen_full_area(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Full Screen";
  ot->idname = "SCREEN_OT_screen_full_area";
  ot->tip = "Toggle display selected area as fullscreen";
  ot->on_exec = screen_full_area_exec;
  ot->on_poll = area_poll;
}

void SCREEN_OT_back_to_previous(wmOperatorType *ot)
{
  ot->ui_name = "Back to Previous Screen";
  ot->idname = "SCREEN_OT_back_to_previous";
  ot->tip = "Revert back to the original screen layout, before fullscreen area overlay";
  ot->on_exec = back_to_previous_exec;
  ot->on_poll = screen_poll;
}

void SCREEN_OT_userpref_show(wmOperatorType *ot)
{
  ot->ui_name = "Show/Hide User Preferences";
  ot->idname = "SCREEN_OT_userpref_show";
  ot->tip = "Show/hide user preferences";
  // There is no exec callback, because the rectangle is worked out from the pointer position in
  // the event.
  ot->on_invoke = userpref_show_invoke;
  ot->on_poll = screen_poll;
}

void SCREEN_OT_new(wmOperatorType *ot)
{
  ot->ui_name = "New Screen";
  ot->idname = "SCREEN_OT_new";
  ot->tip = "Add a new screen";
  ot->on_exec = screen_new_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void SCREEN_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete Screen";
  ot->idname = "SCREEN_OT_delete";
  ot->tip = "Delete active screen";
  ot->on_exec = screen_delete_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void SCENE_OT_new(wmOperatorType *ot)
{
  ot->ui_name = "New Scene";
  ot->idname = "SCENE_OT_new";
  ot->tip = "Add new scene by type";
  ot->on_exec = scene_new_exec;
  ot->on_invoke = WM_menu_invoke;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // scene_new_exec reads this property by the name "type", so both places have to use the same
  // name.
  ot->menu_prop =
      RNA_def_enum(ot->props_struct, "type", scene_new_items, SCENE_NEW_EMPTY, "Type", "");
}

void SCENE_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete Scene";
  ot->idname = "SCENE_OT_delete";
  ot->tip = "Delete active scene";
  ot->on_exec = scene_delete_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
