/* Operator calls: instances, poll, invoke and exec, conclusion, the register stack and
 * release. */

#include "notifier_codes.h"
#include "WM_event_api.h"
#include "HOOK_registry.h"
#include "QKE_texture_hooks.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_cursors.h"
#include "WM_undo_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "rna_internal_types.h"
#include "wm_intern.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>

// Makes an operator instance from its type and the caller's properties, runs it, then keeps or
// frees it. Calls by name or with a report list go through wm_operator_call_in_context, which
// picks the event and adjusts the context; wm_operator_invoke_run then polls, creates the
// instance, calls on_invoke or on_exec and acts on the result bits. A finished operator goes to
// wm_operator_conclude, which hands on its reports, pushes undo and either registers or releases
// it. The steps share the window manager's undo depth, its operator and report lists, and the
// RPT_FREE bit that says whether a report list is freed with its operator.
constexpr int RPT_FREE = 4;

static bool wm_debug(void)
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

static void wm_notifier(bContext *C, unsigned int code)
{
  WM_notifier_add(C, code, nullptr);
}

// With no hook installed nothing is shown, and the reports stay in the list for the caller to deal
// with.
static void wm_reports_popup(bContext *C, ReportList *reports)
{
  if (WM_operator_hooks.reports_popup) {
    WM_operator_hooks.reports_popup(C, reports);
  }
}

/* The macro being built while its children are created: nested macros flatten into it. */
static wmOperator *wm_macro_root = nullptr;

static wmOperator *wm_operator_create(wmWindowManager *wm, wmOperatorType *ot,
                                      PointerRNA *properties, ReportList *reports);

/* False when a step could not be made for want of memory. */
static bool wm_macro_children_create(wmWindowManager *wm, wmOperatorType *ot,
                                     PointerRNA *properties, ReportList *reports)
{
  // With typed properties, steps and properties are walked together: a property that does not name
  // the current step is passed over, and the step moves on only after a match. The properties must
  // therefore come in step order. For steps X, Y and properties p, X, Y, p is skipped and X and Y
  // each get their own group.
  wmOperatorTypeMacro *step = static_cast<wmOperatorTypeMacro *>(ot->macro.first);
  if (properties && properties->type) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(properties->type->cont.properties.first);
         prop && step; prop = prop->next) {
      if (strcmp(RNA_property_identifier_get(prop), step->idname) != 0) {
        continue;
      }
      // A step whose type is no longer registered gets no child, yet the walk still moves on to
      // the next step, so the later ones keep their properties.
      if (wmOperatorType *step_type = WM_operatortype_lookup(step->idname, false)) {
        PointerRNA value = RNA_property_pointer_read(properties, prop);
        // A group the caller left empty is passed as null, which gives the child a fresh property
        // group instead of a copy.
        wmOperator *child = wm_operator_create(wm, step_type, value.data ? &value : nullptr,
                                               reports);
        if (!child) {
          return false;
        }
        QVI_list_push_back(&wm_macro_root->macro, child);
        child->opm = wm_macro_root;
        // The step's own settings go on after the child was made from the caller's group, so they
        // are merged into values already there.
        if (step->properties && child->properties) {
          IDP_group_replace_from_group(child->properties, step->properties);
        }
      }
      step = step->next;
    }
    return true;
  }
  // Without typed properties the steps are made straight from the settings stored in the macro, in
  // their order.
  for (; step; step = step->next) {
    wmOperatorType *step_type = WM_operatortype_lookup(step->idname, false);
    if (!step_type) {
      continue;
    }
    wmOperator *child = wm_operator_create(wm, step_type, step->ptr, reports);
    if (!child) {
      return false;
    }
    // A nested macro is appended only after its own steps were. For a macro with steps A and N,
    // where N has B and C, the root's list reads A, B, C, N, each with opm set to the root, and
    // N's own list stays empty.
    QVI_list_push_back(&wm_macro_root->macro, child);
    child->opm = wm_macro_root;
  }
  return true;
}

/* Short of memory, a copy of properties goes on without the members it could not copy. */
static bool wm_properties_copy_whole(const IDProperty *copy, const IDProperty *given)
{
  // Compares shape, not values: types, group lengths and the nested groups must match, while a
  // plain value passes once its type does. A copied list that ends early arrives here as null and
  // fails, which also keeps the group loop from stepping past its end.
  if (!copy || copy->type != given->type) {
    return false;
  }
  if (given->type == IDP_GROUP) {
    // A group of three members copied with only two fails here at once, without a walk through the
    // members.
    if (copy->len != given->len) {
      return false;
    }
    const IDProperty *member = static_cast<const IDProperty *>(given->data.group.first);
    const IDProperty *copied = static_cast<const IDProperty *>(copy->data.group.first);
    for (; member; member = member->next, copied = copied->next) {
      if (!wm_properties_copy_whole(copied, member)) {
        return false;
      }
    }
  }
  else if (given->type == IDP_ARRAY && given->subtype == IDP_GROUP && given->data.pointer) {
    IDProperty *const *from = static_cast<IDProperty *const *>(given->data.pointer);
    IDProperty *const *to = static_cast<IDProperty *const *>(copy->data.pointer);
    for (int i = 0; i < given->len; i++) {
      // An empty slot in the given array has nothing to lose, so it is skipped.
      if (from[i] && !wm_properties_copy_whole(to[i], from[i])) {
        return false;
      }
    }
  }
  else if (given->type == IDP_IDPARRAY && given->data.pointer) {
    const IDProperty *from = static_cast<const IDProperty *>(given->data.pointer);
    const IDProperty *to = static_cast<const IDProperty *>(copy->data.pointer);
    for (int i = 0; i < given->len; i++) {
      if (!wm_properties_copy_whole(&to[i], &from[i])) {
        return false;
      }
    }
  }
  return true;
}

/* The caller's properties copied whole, or nothing: a copy short of members would run the
 * operator on values nobody gave it. */
static IDProperty *wm_operator_properties_copy(const PointerRNA *properties)
{
  // No properties given is not a failure: the operator gets an empty group. A null result thus
  // means only that memory ran out, and wm_operator_create relies on that.
  if (!properties || !properties->data) {
    IDPropertyTemplate tmpl = {};
    return IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
  }
  const IDProperty *given = static_cast<const IDProperty *>(properties->data);
  IDProperty *copy = IDP_duplicate(given);
  if (copy && !wm_properties_copy_whole(copy, given)) {
    IDP_free_property(copy);
    return nullptr;
  }
  return copy;
}

/* Nothing when memory ran out on the way, with what was made of it released. */
static wmOperator *wm_operator_create(wmWindowManager *wm, wmOperatorType *ot,
                                      PointerRNA *properties, ReportList *reports)
{
  // Zeroed memory matters here: WM_operator_release can be called on an operator that is only
  // partly built, and tells what to free by which pointers are set.
  wmOperator *op = static_cast<wmOperator *>(MEM_alloc_block_zeroed(sizeof(wmOperator), ot->idname));
  if (!op) {
    return nullptr;
  }
  // Set ahead of the first exit that releases op, since WM_operator_release reports the lost
  // instance to op->type.
  op->type = ot;
  ot->instances++;
  QVI_str_copy_bounded(op->idname, ot->idname, sizeof(op->idname));
  op->ptr = static_cast<PointerRNA *>(MEM_alloc_block_zeroed(sizeof(PointerRNA), "wmOperatorPtrRNA"));
  // When this allocation fails the properties stay null, so one test below covers both failures.
  if (op->ptr) {
    op->properties = wm_operator_properties_copy(properties);
  }
  if (!op->properties) {
    WM_operator_release(op);
    return nullptr;
  }
  // Has to come before any later exit: WM_operator_release takes the properties to free from
  // op->ptr->data, which is null until this call.
  RNA_pointer_make(wm ? &wm->id : nullptr, ot->props_struct, op->properties, op->ptr);

  // A caller's list is borrowed and its flags are left alone here. A list made here carries
  // RPT_FREE from the start and goes with the operator.
  if (reports) {
    op->reports = reports;
  }
  else {
    op->reports =
        static_cast<ReportList *>(MEM_alloc_block_zeroed(sizeof(ReportList), "wmOperatorReportList"));
    if (!op->reports) {
      WM_operator_release(op);
      return nullptr;
    }
    QKE_report_list_init(op->reports, RPT_STORE | RPT_FREE);
  }

  if (ot->macro.first) {
    // Only the outermost macro sets and clears the root. A nested one finds it set and adds its
    // steps there.
    bool root = wm_macro_root == nullptr;
    if (root) {
      wm_macro_root = op;
    }
    // The steps get the reports argument as it came, not op->reports: they share a caller's list,
    // but with null each step makes and owns a list of its own.
    const bool made = wm_macro_children_create(wm, ot, properties, reports);
    // Cleared on failure too, before op is released; otherwise the next macro would add its steps
    // to freed memory.
    if (root) {
      wm_macro_root = nullptr;
    }
    /* A nested macro's steps went into the root: its caller releases them with the root. */
    if (!made) {
      WM_operator_release(op);
      return nullptr;
    }
  }
  WM_operator_properties_sanitize(op->ptr, false);
  return op;
}

wmOperator *wm_operator_instance_create(wmWindowManager *wm, wmOperatorType *type,
                                        PointerRNA *properties, ReportList *reports)
{
  return wm_operator_create(wm, type, properties, reports);
}

// Frees op, its properties, its macro steps and, if marked RPT_FREE, its report list; a list
// without that bit stays with the caller. Nothing here takes op out of a list that holds it, so
// callers unlink it first.
void WM_operator_release(wmOperator *op)
{
  if (op->py_instance && WM_operator_hooks.script_instance_release) {
    WM_operator_hooks.script_instance_release(op);
  }
  // The group the pointer refers to now is the one to free, even if it was exchanged since
  // op->properties was set.
  if (op->ptr) {
    op->properties = static_cast<IDProperty *>(op->ptr->data);
    MEM_free_block(op->ptr);
  }
  if (op->properties) {
    IDP_free_property(op->properties);
  }
  if (op->reports && (op->reports->flag & RPT_FREE)) {
    QKE_report_list_clear(op->reports);
    MEM_free_block(op->reports);
  }
  while (wmOperator *child = static_cast<wmOperator *>(op->macro.first)) {
    QVI_list_unlink(&op->macro, child);
    /* Steps share the macro's list, which went above. */
    if (child->reports == op->reports) {
      child->reports = nullptr;
    }
    WM_operator_release(child);
  }
  // Read before op is freed. The type hears of it last, when the instance that referred to it is
  // gone.
  wmOperatorType *type = op->type;
  MEM_free_block(op);
  if (type) {
    wm_operatortype_instance_gone(type);
  }
}

// A macro can run only if every registered step can, so steps are polled first, down through
// nested macros, and the first refusal ends the check. A script poll takes the place of on_poll,
// and a type with neither may run.
int WM_operatortype_poll_check(bContext *C, wmOperatorType *type)
{
  for (wmOperatorTypeMacro *step = static_cast<wmOperatorTypeMacro *>(type->macro.first); step;
       step = step->next) {
    wmOperatorType *step_type = WM_operatortype_lookup(step->idname, false);
    if (step_type && !WM_operatortype_poll_check(C, step_type)) {
      return 0;
    }
  }
  if (type->script_poll) {
    return type->script_poll(C, type) ? 1 : 0;
  }
  if (type->on_poll) {
    return type->on_poll(C) ? 1 : 0;
  }
  return 1;
}

void wm_operator_print_call(wmOperator *op)
{
  char *text = WM_operator_script_string(nullptr, op->type, op->ptr, false);
  printf("%s\n", text);
  MEM_free_block(text);
}

// Turns window coordinates into region ones: with the region's left edge at 300, a pointer at 450
// gives 150. Left of or below the region the difference is negative before the clamp. With no
// region in the context the event keeps its old values.
void wm_region_mouse_coords_set(bContext *C, wmEvent *event)
{
  if (ARegion *region = CTX_get_region(C)) {
    event->region_x = wm_event_coord_clamp(event->win_x - region->winrct.xmin);
    event->region_y = wm_event_coord_clamp(event->win_y - region->winrct.ymin);
  }
}

/* Runs an operator callback with the undo depth raised for undo types. */
template <typename Fn> static int wm_operator_callback_run(bContext *C, wmOperator *op, Fn fn)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  // Worked out before the call and kept, because the callback may release op and op->type cannot
  // be read afterwards.
  bool undo = (op->type->flag & OPTYPE_UNDO) && wm;
  if (undo) {
    wm->op_undo_depth++;
  }
  int result = fn();
  // The callback may have put another window manager in the context. The depth raised belonged to
  // the earlier one, which may no longer exist, so it is lowered only if the same one is still
  // there.
  if (undo && wm == CTX_get_window_manager(C)) {
    wm->op_undo_depth--;
  }
  return result;
}

/* A caller's report list becomes the operator's to free once the window manager keeps the
 * operator past the call (in the register or running modal); one released at once leaves the
 * list to the caller. */
static void wm_operator_reports_keep(wmOperator *op)
{
  if (op->reports) {
    op->reports->flag |= RPT_FREE;
  }
}

// Takes over op: from here wm->operators holds it, and it is released when newer operators push it
// out or the stack is emptied.
void wm_operator_stack_push(bContext *C, wmOperator *op)
{
  wm_operator_reports_keep(op);
  wmWindowManager *wm = CTX_get_window_manager(C);
  QVI_list_push_back(&wm->operators, op);
  // Trims from the front, where the oldest entries are, so the operator just added at the tail is
  // the last that could go.
  while (QVI_list_count(&wm->operators) > WM_OPERATOR_STACK_MAX) {
    wmOperator *oldest = static_cast<wmOperator *>(wm->operators.first);
    QVI_list_unlink(&wm->operators, oldest);
    WM_operator_release(oldest);
  }
  char *text = WM_operator_script_string(C, op->type, op->ptr, true);
  QKE_report_list_add(&wm->reports, RPT_OPERATOR, text);
  MEM_free_block(text);
  wm_notifier(C, NOTIFY_SPACE | NDATA_SPACE_INFO);
  wm_notifier(C, NOTIFY_WM | NDATA_OPERATOR_HISTORY);
}

// Each operator is unlinked before its release, so the list does not point at freed memory while
// release callbacks run.
void WM_operator_stack_empty(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  while (wmOperator *op = static_cast<wmOperator *>(wm->operators.first)) {
    QVI_list_unlink(&wm->operators, op);
    WM_operator_release(op);
  }
  wm_notifier(C, NOTIFY_WM | NDATA_OPERATOR_HISTORY);
}

static void wm_reports_move(ReportList *from, ReportList *to)
{
  QVI_list_move_all_to_tail(&to->list, &from->list);
}

/* Copies of from's reports at the end of to, from keeping its own. */
static void wm_reports_copy(const ReportList *from, ReportList *to)
{
  for (const Report *report = static_cast<const Report *>(from->list.first); report;
       report = report->next) {
    Report *copy = MEM_calloc_struct<Report>("Report");
    // The length leaves out the terminator, hence one byte more here and in the copy below: a
    // message of 5 characters takes 6 bytes.
    char *message = static_cast<char *>(MEM_alloc_block(size_t(report->len) + 1, "ReportMessage"));
    if (!copy || !message) {
      // Either allocation may have succeeded alone, so whichever did is freed. Copies already
      // added stay in the list and the remaining reports are dropped.
      for (void *block : {static_cast<void *>(copy), static_cast<void *>(message)}) {
        if (block) {
          MEM_free_block(block);
        }
      }
      return;
    }
    std::memcpy(message, report->message, size_t(report->len) + 1);
    copy->type = report->type;
    copy->typestr = report->typestr;
    copy->len = report->len;
    copy->message = message;
    QVI_list_push_back(&to->list, copy);
  }
}

// Ends a finished run and, unless repeat is set, takes over op, which may be freed on return. With
// repeat the operator still belongs to whoever held it, so it is neither pushed nor released,
// though its reports and undo step are handled as usual.
void wm_operator_conclude(wmOperator *op, bContext *C, bool repeat)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  // Only the pointer is cleared: whatever it referred to must have been freed by the operator's
  // own callback before this.
  op->customdata = nullptr;
  if (wm && op->reports) {
    /* A caller's list (a script's) must still hold the reports when the call returns, or an
     * error of a finished operator would reach the caller as a success. */
    if (op->reports->flag & RPT_FREE) {
      wm_reports_move(op->reports, &wm->reports);
    }
    else {
      wm_reports_copy(op->reports, &wm->reports);
    }
  }
  // Only the outermost undo operator makes a step. If one runs another from its callback, the
  // depth goes 1, 2, then back to 1 when the inner one concludes, so that one pushes nothing and
  // is released; the outer one concludes at 0 and its single step covers both.
  if (wm && wm->op_undo_depth == 0 && (op->type->flag & OPTYPE_UNDO)) {
    ED_undo_push_step(C, op->type->ui_name);
  }
  if (repeat) {
    return;
  }
  if (wm && wm_debug()) {
    char *text = WM_operator_script_string(C, op->type, op->ptr, false);
    QKE_report_list_add(&wm->reports, RPT_OPERATOR, text);
    MEM_free_block(text);
  }
  /* A type unregistered while it ran cannot be run again from the stack. */
  if (wm && wm->op_undo_depth == 0 && (op->type->flag & OPTYPE_REGISTER) && !op->type->removed) {
    wm_operator_stack_push(C, op);
  }
  else {
    WM_operator_release(op);
  }
}

static void wm_operator_grab_modal(bContext *C, wmOperator *op)
{
  // A step of a macro answers to the macro: its flags decide on wrapping, not those of the step.
  wmOperator *owner = op->opm ? op->opm : op;
  bool wrap = (QKE_userdef.uiflag & USER_CONTINUOUS_MOUSE) &&
              ((owner->flag & 0x1) || (owner->type->flag & OPTYPE_GRAB_POINTER));
  // The order is left, top, right, bottom. All four stay -1 when the pointer is not to wrap or
  // there is no region to wrap it in.
  int bounds[4] = {-1, -1, -1, -1};
  ARegion *region = CTX_get_region(C);
  if (wrap && region) {
    bounds[0] = region->winrct.xmin;
    bounds[1] = region->winrct.ymax;
    bounds[2] = region->winrct.xmax;
    bounds[3] = region->winrct.ymin;
  }
  WM_window_cursor_grab(CTX_get_window(C), wrap, false, bounds);
}

/* Operators read paths into buffers of their property's length: a longer path (from a script or
 * a stored call) is refused here, since cut to fit it would name another file. */
static bool wm_operator_paths_fit(wmOperator *op)
{
  if (!op->ptr || !op->ptr->type) {
    return true;
  }
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(op->ptr->type->cont.properties.first); prop;
       prop = prop->next) {
    if (RNA_property_value_type(prop) != PROP_STRING || !RNA_property_string_is_path(prop)) {
      continue;
    }
    // A maximum of zero or less sets no limit, so such a property is passed over.
    const int max = RNA_property_string_max_length(prop);
    if (max <= 0) {
      continue;
    }
    const int length = RNA_property_string_length_get(op->ptr, prop);
    // The maximum counts the terminator: with 1024, a path of 1023 bytes fits, while one of 1024
    // is refused and reported as at most 1023.
    if (length >= max) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                    "%s: \"%s\" path too long (%d bytes, at most %d)",
                                    op->type->idname, RNA_property_identifier_get(prop), length,
                                    max - 1);
      return false;
    }
  }
  return true;
}

// Polls, creates and runs an operator. A refused poll gives pass-through before anything is made;
// after that op is released, concluded or left running modal according to the result. Unless the
// result says it is still running, callers must not expect the instance to exist.
int wm_operator_invoke_run(bContext *C, wmOperatorType *type, wmEvent *event,
                           PointerRNA *properties, ReportList *reports)
{
  if (!WM_operatortype_poll_check(C, type)) {
    return OPERATOR_PASS_THROUGH;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmOperator *op = wm_operator_instance_create(wm, type, properties, reports);
  if (!op) {
    fprintf(stderr, "%s: out of memory, not run\n", type->idname);
    if (reports) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "%s: out of memory, not run",
                                    type->idname);
    }
    return OPERATOR_CANCELLED;
  }
  if (!wm_operator_paths_fit(op)) {
    // The popup is for calls without a report list of their own; a caller that gave one finds the
    // error there. It must precede the release, which frees the operator's list.
    if (!reports && op->reports && op->reports->list.first) {
      wm_reports_popup(C, op->reports);
    }
    WM_operator_release(op);
    return OPERATOR_CANCELLED;
  }
  if (wm_debug() && event && event->kind != MOUSEMOVE) {
    bScreen *screen = CTX_get_screen(C);
    printf("handle evt %d win %d op %s\n", event->kind, screen ? screen->subwinactive : 0,
           type->idname);
  }

  int result = OPERATOR_PASS_THROUGH;
  // Without an event on_invoke is passed over even if the type has it, which is how the exec
  // contexts reach on_exec.
  if (type->on_invoke && event) {
    wm_region_mouse_coords_set(C, event);
    result = wm_operator_callback_run(C, op, [&] { return type->on_invoke(C, op, event); });
  }
  else if (type->on_exec) {
    result = wm_operator_callback_run(C, op, [&] { return type->on_exec(C, op); });
  }
  else {
    printf("invalid operator call %s\n", type->idname);
  }

  // Shown before wm_operator_conclude, which moves the reports out of the operator's own list and
  // may free the operator.
  if ((result & (OPERATOR_FINISHED | OPERATOR_CANCELLED)) && !reports && op->reports &&
      op->reports->list.first) {
    wm_reports_popup(C, op->reports);
  }
  if ((result & OPERATOR_FINISHED) && wm_debug()) {
    wm_operator_print_call(op);
  }
  // A result with this bit ends the call with op neither concluded nor released here.
  // wm_operator_run_exec sets it on the result of a run it has dealt with itself.
  if (result & OPERATOR_HANDLED) {
    return result;
  }
  if (result & OPERATOR_FINISHED) {
    wm_operator_conclude(op, C, false);
  }
  else if ((result & OPERATOR_RUNNING_MODAL) && !CTX_get_window(C)) {
    /* No window holds a handler that would ever run it on: it ends here. */
    WM_operator_release(op);
    result = OPERATOR_CANCELLED;
  }
  else if (result & OPERATOR_RUNNING_MODAL) {
    wm_operator_reports_keep(op);
    // A step also blocks when the macro it belongs to does.
    bool blocking = (type->flag & OPTYPE_BLOCKING) ||
                    (op->opm && (op->opm->type->flag & OPTYPE_BLOCKING));
    if (blocking) {
      wm_operator_grab_modal(C, op);
    }
    wm_region_ui_handlers_notify_modal(C);
  }
  else {
    WM_operator_release(op);
  }
  return result;
}

static ARegion *wm_area_region_of_type(ScrArea *area, int type)
{
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == type) {
      return region;
    }
  }
  return nullptr;
}

int wm_operator_call_in_context(wmOperatorType *type, bContext *C, int call_context,
                                PointerRNA *properties, ReportList *reports)
{
  // Zero has none of the result bits set, so a call that was not made can be told from one that
  // was cancelled.
  if (!type || !C || call_context < 0 || call_context > WM_OP_EXEC_SCREEN) {
    return 0;
  }
  wmEvent *event = nullptr;
  wmEvent in_hand_state;
  wmEvent blank = {};
  switch (call_context) {
    case WM_OP_INVOKE_DEFAULT:
    case WM_OP_INVOKE_REGION_WIN:
    case WM_OP_INVOKE_AREA:
    case WM_OP_INVOKE_SCREEN: {
      wmWindow *win = CTX_get_window(C);
      if (!win || !win->eventstate) {
        /* Built-in invokes need the window; a script class's invoke runs without one (scripts
         * in background mode) on an event with nothing pressed. */
        if (!type->ext.srna) {
          return 0;
        }
        event = &blank;
        break;
      }
      event = win->eventstate;
      /* Called from a handler, the operator starts where the handled event happened: a drag
       * queued behind a press must not be taken for where the press was. */
      if (const wmEvent *handled = wm_event_in_hand(win)) {
        // Worked on in a copy, so the window's own state keeps the latest pointer position. If the
        // handled press was at x 100 and the pointer has since reached 140, the operator starts at
        // 100 and the window still holds 140.
        in_hand_state = *win->eventstate;
        in_hand_state.win_x = handled->win_x;
        in_hand_state.win_y = handled->win_y;
        in_hand_state.shift_key = handled->shift_key;
        in_hand_state.ctrl_key = handled->ctrl_key;
        in_hand_state.alt_key = handled->alt_key;
        in_hand_state.os_key = handled->os_key;
        in_hand_state.held_key = handled->held_key;
        event = &in_hand_state;
      }
      break;
    }
    default:
      break;
  }

  // Kept so that the branches that change the context can put these back after the run, whatever
  // the operator set meanwhile.
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  int result;
  switch (call_context) {
    case WM_OP_INVOKE_AREA:
    case WM_OP_EXEC_AREA:
      CTX_set_region(C, nullptr);
      result = wm_operator_invoke_run(C, type, event, properties, reports);
      CTX_set_region(C, region);
      return result;
    case WM_OP_INVOKE_SCREEN:
    case WM_OP_EXEC_SCREEN:
      CTX_set_area(C, nullptr);
      CTX_set_region(C, nullptr);
      result = wm_operator_invoke_run(C, type, event, properties, reports);
      CTX_set_area(C, area);
      CTX_set_region(C, region);
      return result;
    case WM_OP_INVOKE_REGION_WIN:
    case WM_OP_EXEC_REGION_WIN:
    case WM_OP_INVOKE_REGION_CHANNELS:
    case WM_OP_INVOKE_REGION_PREVIEW:
    case WM_OP_EXEC_REGION_CHANNELS:
    case WM_OP_EXEC_REGION_PREVIEW: {
      int wanted = (call_context == WM_OP_INVOKE_REGION_WIN ||
                    call_context == WM_OP_EXEC_REGION_WIN) ? 0 : 7;
      // With no area to search, or the right kind of region already in place, the context is left
      // alone.
      if (!area || (region && region->regiontype == wanted)) {
        return wm_operator_invoke_run(C, type, event, properties, reports);
      }
      // When the area has no region of that type, the call still runs, in the region the context
      // already had.
      if (ARegion *found = wm_area_region_of_type(area, wanted)) {
        CTX_set_region(C, found);
      }
      result = wm_operator_invoke_run(C, type, event, properties, reports);
      CTX_set_region(C, region);
      return result;
    }
    default:
      return wm_operator_invoke_run(C, type, event, properties, reports);
  }
}

// An unknown name returns 0. No report list is passed, so the operator makes its own and its
// reports are shown in a popup.
int WM_operator_call_by_name(bContext *C, const char *idname, int call_context,
                             PointerRNA *properties)
{
  wmOperatorType *type = WM_operatortype_lookup(idname, false);
  return type ? wm_operator_call_in_context(type, C, call_context, properties, nullptr) : 0;
}

// A depth and not a flag, because an operator called from a script may run a script that calls
// another. The inner call returns with the depth back at 1, so the outer one still counts as
// called from a script.
static int wm_script_call_depth = 0;

bool wm_operator_called_from_script(void)
{
  return wm_script_call_depth > 0;
}

int WM_operator_call_with_reports(bContext *C, wmOperatorType *type, int call_context,
                                  PointerRNA *properties, ReportList *reports)
{
  wm_script_call_depth++;
  const int result = wm_operator_call_in_context(type, C, call_context, properties, reports);
  wm_script_call_depth--;
  /* Where the window loop would hand the call's notifiers on. */
  if (wm_script_call_depth == 0) {
    WM_notifiers_drop_in_background(C);
  }
  return result;
}

// Runs an instance that already exists, without on_invoke. A first run hands op over to be
// concluded or released; a repeat leaves it with its holder whatever the result. HANDLED is added
// so that wm_operator_invoke_run, given this result by a callback, does not conclude or release op
// again.
static int wm_operator_run_exec(bContext *C, wmOperator *op, bool repeat)
{
  if (!op || !op->type || !WM_operatortype_poll_check(C, op->type)) {
    return OPERATOR_CANCELLED;
  }
  /* The last run's reports reached the window manager when it concluded; a caller's list the
   * operator kept still holds them. */
  if (repeat && op->reports) {
    QKE_report_list_clear(op->reports);
  }
  int result = OPERATOR_CANCELLED;
  if (op->type->on_exec) {
    result = wm_operator_callback_run(C, op, [&] { return op->type->on_exec(C, op); });
  }
  // Comes before concluding, which empties a list the operator owns.
  if ((result & (OPERATOR_FINISHED | OPERATOR_CANCELLED)) && op->reports &&
      op->reports->list.first) {
    wm_reports_popup(C, op->reports);
  }
  if (result & OPERATOR_FINISHED) {
    wm_operator_conclude(op, C, repeat);
  }
  else if (!repeat) {
    // A repeated operator that did not finish stays where it is held, so it can be run again.
    WM_operator_release(op);
  }
  return result | OPERATOR_HANDLED;
}

int WM_operator_run(bContext *C, wmOperator *op)
{
  return wm_operator_run_exec(C, op, false);
}

int WM_operator_repeat_run(bContext *C, wmOperator *op)
{
  return wm_operator_run_exec(C, op, true);
}

void wm_operator_hooks_install(void)
{
  /* The kernel's radial control reads and keeps its values in the operator. */
  HOOK_SET(QKE_texture_hooks, operator_int_get,
           [](wmOperator *op, const char *name) { return RNA_int_get(op->ptr, name); });
  HOOK_SET(QKE_texture_hooks, operator_float_get,
           [](wmOperator *op, const char *name) { return RNA_float_get(op->ptr, name); });
  HOOK_SET(QKE_texture_hooks, operator_float_set, [](wmOperator *op, const char *name,
                                                     float value) {
    RNA_float_set(op->ptr, name, value);
  });
  // Stores the pointer as given. wm_operator_conclude later clears it without freeing, so the data
  // remains the business of whoever set it.
  HOOK_SET(QKE_texture_hooks, operator_customdata_set,
           [](wmOperator *op, void *data) { op->customdata = data; });
}
