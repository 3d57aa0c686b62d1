/* The undo front: edit-mode, particle, paint and text stacks, or the global undo. */

#include "WM_undo_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "HOOK_registry.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_undo.h"
#include "object_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

// Routes each undo push and each undo or redo step to one stack, chosen from the context: the
// editor under the context's area, the edit object, the active object's mode, or else the global
// undo. The special stacks are reached through the hooks in this table, and an empty hook means
// that the step is dropped, not passed on to another stack. Pushing also marks the document as
// changed. Stepping goes through ed_undo_step_run, where 1 is undo, -1 is redo, and a name takes
// the place of the count.
WM_UndoHooks WM_undo_hooks = {};
HOOK_TABLE_BEGIN(WM_UndoHooks, WM_undo_hooks)
  HOOK_SLOT(edit_push)
  HOOK_SLOT(edit_step)
  HOOK_SLOT(particle_push)
  HOOK_SLOT(particle_step)
  HOOK_SLOT(image_paint_step)
  HOOK_SLOT(sculpt_step)
  HOOK_SLOT(text_step)
HOOK_TABLE_END(WM_undo_hooks)

constexpr int SI_DRAWTOOL = 0x8;

// On false the kind is left unset, so callers must test the result before they read it. Curves and
// surfaces share one kind.
static bool wm_edit_undo_kind(const Object *obedit, WM_EditUndoKind *r_kind)
{
  switch (obedit->type) {
    case OB_MESH: *r_kind = WM_EDIT_UNDO_MESH; return true;
    case OB_CURVE:
    case OB_SURFACE: *r_kind = WM_EDIT_UNDO_CURVE; return true;
    case OB_TEXT: *r_kind = WM_EDIT_UNDO_TEXT; return true;
    case OB_META: *r_kind = WM_EDIT_UNDO_METABALL; return true;
    case OB_LATTICE: *r_kind = WM_EDIT_UNDO_LATTICE; return true;
    case OB_ARMATURE: *r_kind = WM_EDIT_UNDO_ARMATURE; return true;
    default: return false;
  }
}

static bool wm_global_undo_on(void)
{
  return (QKE_userdef.uiflag & USER_GLOBALUNDO) != 0;
}

void ED_undo_push_step(bContext *C, const char *name)
{
  const WM_UndoHooks &h = WM_undo_hooks;
  Object *obedit = CTX_get_edit_object(C);
  Object *active = CTX_get_active_object(C);
  if (obedit) {
    WM_EditUndoKind kind;
    // Zero undo steps, or an object type without a kind, records nothing; the global undo is not
    // tried instead.
    if (QKE_userdef.undosteps != 0 && wm_edit_undo_kind(obedit, &kind) && h.edit_push) {
      h.edit_push(C, kind, name);
    }
  }
  else if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
    if (QKE_userdef.undosteps != 0 && h.particle_push) {
      h.particle_push(CTX_get_scene(C), name);
    }
  }
  else if (wm_global_undo_on()) {
    QKE_undo_push(C, name);
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  // This runs even if no step was recorded above. The notifier goes out only on the change from
  // saved to unsaved, not on every push.
  if (wm && wm->file_saved) {
    wm->file_saved = 0;
    WM_notifier_add(C, NOTIFY_WM | NDATA_DATA_CHANGED, nullptr);
  }
}

void ED_undo_push_for_operator(bContext *C, wmOperator *op)
{
  // The same operator name is what ED_undo_restore_named later searches for, so both must use
  // ui_name.
  ED_undo_push_step(C, op->type->ui_name);
}

static void wm_global_undo_step(bContext *C, int step, const char *name)
{
  if (!wm_global_undo_on()) {
    return;
  }
  // A name wins over the step count.
  if (name) {
    QKE_undo_step_to_name(C, name);
  }
  else {
    QKE_undo_step(C, step);
  }
}

/* The image editor's paint and the text editor have stacks of their own. */
static bool wm_area_undo_step(bContext *C, int step)
{
  ScrArea *area = CTX_get_area(C);
  if (!area) {
    return false;
  }
  const WM_UndoHooks &h = WM_undo_hooks;
  if (area->spacetype == SPACE_IMAGE) {
    Object *active = CTX_get_active_object(C);
    auto *sima = static_cast<SpaceImage *>(area->spacedata.first);
    // Either condition is enough: an active object in texture paint mode, or the draw tool
    // switched on in this image editor. An area without space data counts as not drawing.
    if ((active && (active->mode & OB_MODE_TEXTURE_PAINT)) || (sima && (sima->flag & SI_DRAWTOOL))) {
      if (h.image_paint_step) {
        h.image_paint_step(C, step);
      }
      // True even without a hook: the step belongs to this editor and must not fall through to the
      // global undo.
      return true;
    }
  }
  else if (area->spacetype == SPACE_TEXT) {
    if (h.text_step) {
      h.text_step(C, step);
    }
    return true;
  }
  return false;
}

int ed_undo_step_run(bContext *C, int step, const char *name)
{
  const WM_UndoHooks &h = WM_undo_hooks;
  // The editor's own stack comes before edit mode, so undo over a text editor leaves the edited
  // object alone.
  if (wm_area_undo_step(C, step)) {
    WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
    return OPERATOR_FINISHED;
  }
  Object *obedit = CTX_get_edit_object(C);
  Object *active = CTX_get_active_object(C);
  if (obedit) {
    WM_EditUndoKind kind;
    // An edit object of another type undoes nothing here, yet the window is still redrawn and the
    // operator finishes.
    if (wm_edit_undo_kind(obedit, &kind)) {
      if (h.edit_step) {
        h.edit_step(C, kind, step, name);
      }
      WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit);
    }
  }
  else if (active) {
    if (active->mode & OB_MODE_TEXTURE_PAINT) {
      if (h.image_paint_step) {
        h.image_paint_step(C, step);
      }
    }
    else if (active->mode & OB_MODE_SCULPT) {
      if (h.sculpt_step) {
        h.sculpt_step(C, step);
      }
    }
    else if (active->mode & OB_MODE_PARTICLE_EDIT) {
      if (h.particle_step) {
        h.particle_step(CTX_get_scene(C), step == 1 ? 1 : -1);
      }
    }
    else {
      wm_global_undo_step(C, step, name);
    }
  }
  else {
    // Without an active object there is no mode to ask, so only the global undo is left.
    wm_global_undo_step(C, step, name);
  }
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  return OPERATOR_FINISHED;
}

void ED_undo_step_back(bContext *C)
{
  ed_undo_step_run(C, 1, nullptr);
}

void ED_undo_restore_named(bContext *C, wmOperator *op)
{
  ed_undo_step_run(C, 0, op->type->ui_name);
}

// Both a window and a screen are needed in the context, for undo and redo alike.
static bool ed_undo_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C);
}

static int ed_undo_exec(bContext *C, wmOperator *)
{
  // Emptied before the step is run; redo leaves the operator stack as it is.
  WM_operator_stack_empty(C);
  return ed_undo_step_run(C, 1, nullptr);
}

static int ed_redo_exec(bContext *C, wmOperator *)
{
  return ed_undo_step_run(C, -1, nullptr);
}

void ED_OT_undo(wmOperatorType *ot)
{
  ot->ui_name = "Undo";
  ot->idname = "ED_OT_undo";
  ot->tip = "Undo previous action";
  ot->on_exec = ed_undo_exec;
  ot->on_poll = ed_undo_poll;
}

void ED_OT_redo(wmOperatorType *ot)
{
  ot->ui_name = "Redo";
  ot->idname = "ED_OT_redo";
  ot->tip = "Redo previous action";
  ot->on_exec = ed_redo_exec;
  ot->on_poll = ed_undo_poll;
}
