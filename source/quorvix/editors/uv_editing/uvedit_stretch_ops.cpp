/* Operators that work on the islands of an existing UV map: interactive stretch minimisation,
 * packing into the unit square and averaging the islands' scale. */
#include "ED_uvedit.h"
#include "UV_parametrizer.h"
#include "uvedit_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

double now_seconds()
{
  return WM_time_now();
}

/* ---- Minimize stretch ---- */

struct MinStretch {
  // The state of one run, held in op->customdata from stretch_op_start to stretch_op_finish. The
  // allocation is zeroed, so i starts at 0 and timer stays null unless the invoke adds one.
  // lasttime is when the UVs were last written back, and iterations of 0 means no limit for the
  // modal run.
  Scene *scene;
  Object *obedit;
  EditMesh *em;
  PHandle *handle;
  float blend;
  double lasttime;
  int i, iterations;
  wmTimer *timer;
};

void stretch_op_start(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = uvedit_edit_mesh(obedit);

  auto *ms = MEM_calloc_struct<MinStretch>("MinStretch");
  ms->scene = scene;
  ms->obedit = obedit;
  ms->em = em;
  ms->blend = RNA_float_get(op->ptr, "blend");
  ms->iterations = RNA_int_get(op->ptr, "iterations");
  ms->handle = uvedit_build_handle(scene, em, true, RNA_boolean_get(op->ptr, "fill_holes"), true,
                                   true);
  ms->lasttime = now_seconds();

  // Opens the relaxation that stretch_op_finish closes; every start needs exactly one finish, or
  // the handle and the state leak.
  param_relax_begin(ms->handle);
  if (ms->blend != 0.0f) {
    param_relax_set_mix(ms->handle, ms->blend);
  }
  op->customdata = ms;
}

// One sweep of the relaxation. The result stays in the handle: the mesh sees it only through the
// timed write below or at the finish.
void stretch_op_step(bContext *C, wmOperator *op, bool interactive)
{
  auto *ms = static_cast<MinStretch *>(op->customdata);
  // Set before each sweep, since the blend can change between two of them.
  param_relax_set_mix(ms->handle, ms->blend);
  param_relax_step(ms->handle);
  ms->i++;

  /* Writing back is what costs in a long run: at most twice a second. */
  if (interactive && now_seconds() - ms->lasttime > 0.5) {
    param_write_uvs(ms->handle);
    if (ScrArea *area = CTX_get_area(C)) {
      char text[64];
      std::snprintf(text, sizeof(text), "Minimize Stretch. Blend %.2f.", ms->blend);
      ED_area_header_text_set(area, text);
    }
    // Taken after the write, so the half second counts from its end and a slow write cannot
    // trigger the next one at once.
    ms->lasttime = now_seconds();
    uvedit_uvs_changed(C, ms->obedit);
  }
}

// The one way out for exec, confirm, cancel and reaching the count. It frees the state, so a
// caller must not touch its MinStretch pointer afterwards.
void stretch_op_finish(bContext *C, wmOperator *op, bool cancel)
{
  auto *ms = static_cast<MinStretch *>(op->customdata);
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_header_text_set(area, nullptr);
  }
  // Null when the operator ran through exec, which adds no timer.
  if (ms->timer) {
    WM_window_timer_remove(CTX_get_window_manager(C), CTX_get_window(C), ms->timer);
  }
  // Cancel puts back the UVs from before the run, undoing the interim writes; otherwise the last
  // sweeps, which may not have been written yet, go to the mesh.
  if (cancel) {
    param_restore_uvs(ms->handle);
  }
  else {
    param_write_uvs(ms->handle);
  }
  param_relax_end(ms->handle);
  param_handle_free(ms->handle);
  // Reads ms->obedit, so it has to come before the block is freed.
  uvedit_uvs_changed(C, ms->obedit);
  MEM_free_block(ms);
  op->customdata = nullptr;
}

// Runs the exact number of sweeps without a header text or interim writes. An iterations value of
// 0 means no sweep here, unlike in the interactive run, where it means no limit.
int minimize_stretch_exec(bContext *C, wmOperator *op)
{
  stretch_op_start(C, op);
  const int iterations = RNA_int_get(op->ptr, "iterations");
  for (int i = 0; i < iterations; i++) {
    stretch_op_step(C, op, false);
  }
  stretch_op_finish(C, op, false);
  return OPERATOR_FINISHED;
}

int minimize_stretch_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  // The first sweep runs before the timer exists and counts towards the limit: with iterations at
  // 10, nine are left for the events that follow.
  stretch_op_start(C, op);
  stretch_op_step(C, op, true);
  auto *ms = static_cast<MinStretch *>(op->customdata);
  WM_event_add_modal_op_handler(C, op);
  ms->timer = WM_window_timer_add(CTX_get_window_manager(C), CTX_get_window(C), TIMER, 0.01);
  return OPERATOR_RUNNING_MODAL;
}

// With iterations at 0 this stays false, and the run goes on until a key, a click or a cancel ends
// it.
bool stretch_done(const MinStretch *ms)
{
  return ms->iterations && ms->i >= ms->iterations;
}

/* A wheel or key step of the blend; at either end nothing changes. */
void stretch_blend_step(bContext *C, wmOperator *op, float delta)
{
  auto *ms = static_cast<MinStretch *>(op->customdata);
  // The limits sit half a step inside the range. From 0.94 a step up gives 1.04, clamped to 1.0;
  // at 0.95 or above it is ignored.
  if (delta > 0.0f ? ms->blend >= 0.95f : ms->blend <= 0.05f) {
    return;
  }
  /* Steps of a tenth from 0.94 or 0.06 would leave the range and extrapolate the mix. */
  ms->blend = std::clamp(ms->blend + delta, 0.0f, 1.0f);
  // Keeps the property in step with the state, so the operator records the blend that was finally
  // used.
  RNA_float_set(op->ptr, "blend", ms->blend);
  /* The new blend shows at once. */
  ms->lasttime = 0.0;
  // This is a full sweep and raises the count, so a blend change can be what reaches the limit.
  stretch_op_step(C, op, true);
}

int minimize_stretch_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *ms = static_cast<MinStretch *>(op->customdata);
  switch (event->kind) {
    case LEFTMOUSE:
    case NUMPAD_ENTER:
    case RET:
      // The ending cases return straight away because the finish has freed ms, which the check
      // after the switch reads.
      stretch_op_finish(C, op, false);
      return OPERATOR_FINISHED;
    case RIGHTMOUSE:
    case ESC:
      stretch_op_finish(C, op, true);
      return OPERATOR_CANCELLED;
    case WHEELUPMOUSE:
    case NUMPAD_PLUS:
      stretch_blend_step(C, op, 0.1f);
      break;
    case WHEELDOWNMOUSE:
    case NUMPAD_MINUS:
      stretch_blend_step(C, op, -0.1f);
      break;
    case TIMER:
      // Timer events of other owners arrive here too and must not drive the sweeps.
      if (event->data == ms->timer) {
        /* Sweeps for a hundredth of a second, but never past the asked count. */
        const double start = now_seconds();
        // At least one sweep runs per tick, even if it takes longer than the time allowed; the
        // limit is checked after each.
        do {
          stretch_op_step(C, op, true);
        } while (!stretch_done(ms) && now_seconds() - start < 0.01);
      }
      break;
    default:
      break;
  }
  // Stands outside the timer case so that it also catches a limit reached by the first sweep or by
  // a blend step.
  if (stretch_done(ms)) {
    stretch_op_finish(C, op, false);
    return OPERATOR_FINISHED;
  }
  return OPERATOR_RUNNING_MODAL;
}

// Takes the same path as Escape when the run is ended from outside the modal handler, so the old
// UVs return and the timer goes.
int minimize_stretch_cancel(bContext *C, wmOperator *op)
{
  stretch_op_finish(C, op, true);
  return OPERATOR_CANCELLED;
}

/* ---- Pack and average ---- */

/* Runs fn on a handle of the selected islands and writes the result back. */
template<typename Fn> int islands_exec(bContext *C, Fn fn)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  PHandle *handle = uvedit_build_handle(scene, uvedit_edit_mesh(obedit), true, false, true, true);
  // fn changes only the handle; the write after it carries the result to the mesh and has to come
  // before the handle is freed.
  fn(scene, handle);
  param_write_uvs(handle);
  param_handle_free(handle);
  return uvedit_uvs_changed(C, obedit);
}

int pack_islands_exec(bContext *C, wmOperator * /*op*/)
{
  return islands_exec(C, [](Scene *scene, PHandle *handle) {
    param_pack_charts(handle, scene->toolsettings->uvcalc_margin);
  });
}

int average_islands_scale_exec(bContext *C, wmOperator * /*op*/)
{
  return islands_exec(C, [](Scene *, PHandle *handle) { param_average_scale(handle); });
}

}  // namespace

void UV_OT_minimize_stretch(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Minimize Stretch", "UV_OT_minimize_stretch",
                       "Reduce UV stretching by relaxing angles");
  // Exec takes its sweeps from the properties alone, and iterations defaults to 0, so a script has
  // to give a count to see an effect.
  ot->on_exec = minimize_stretch_exec;
  ot->on_invoke = minimize_stretch_invoke;
  ot->on_modal = minimize_stretch_modal;
  ot->on_cancel = minimize_stretch_cancel;

  RNA_def_boolean_prop(ot->props_struct, "fill_holes", 1, "Fill Holes",
                       "Virtual fill holes in mesh before unwrapping, to better avoid overlaps and "
                       "preserve symmetry.");
  RNA_def_float_factor_prop(ot->props_struct, "blend", 0.0f, 0.0f, 1.0f, "Blend",
                            "Blend factor between stretch minimized and original.", 0.0f, 1.0f);
  RNA_def_int_prop(ot->props_struct, "iterations", 0, 0, INT_MAX, "Iterations",
                   "Number of iterations to run, 0 is unlimited when run interactively.", 0, 100);
}

void UV_OT_pack_islands(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Pack Islands", "UV_OT_pack_islands", nullptr);
  ot->on_exec = pack_islands_exec;
}

void UV_OT_average_islands_scale(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Average Islands Scale", "UV_OT_average_islands_scale", nullptr);
  ot->on_exec = average_islands_scale_exec;
}
