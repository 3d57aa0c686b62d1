/* The compositing result recorded over the image user's frame range, and cycling the shown
 * slot of a render-result image. */
#include "ED_image.h"
#include "image_intern.h"

#include "ED_screen.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "RNA_access.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "event_codes.h"
#include "image_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "space_editors_types.h"

#include <initializer_list>

namespace
{

// What a recording has to remember from image_record_composite_init to
// image_record_composite_exit. It lives in op->customdata, so the modal callback finds it again
// between events.
struct ImageRecordCompositeData {
  // Stays null when the frames are recorded in one go.
  wmTimer *timer;
  // The scene's frame before recording, put back at the end.
  int old_cfra;
  // First and last frame, both included.
  int sfra, efra;
};

void area_redraw(bContext *C)
{
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

// Refuses before allocating or changing anything, so a caller that gets false has nothing to undo.
// After true, image_record_composite_exit must run to restore the frame and free the block. A
// range of fewer than two frames is refused.
bool image_record_composite_init(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  Scene *scene = CTX_get_scene(C);
  if (!sima || !scene || sima->iuser.frames < 2 || !scene->nodetree) {
    return false;
  }
  auto *rcd = MEM_calloc_struct<ImageRecordCompositeData>("ImageRecordCompositeData");
  rcd->old_cfra = scene->r.cfra;
  rcd->sfra = sima->iuser.sfra;
  // Starting at 10 with 5 frames, the last frame is 14.
  rcd->efra = sima->iuser.sfra + sima->iuser.frames - 1;
  scene->r.cfra = rcd->sfra;
  op->customdata = rcd;
  return true;
}

/* One frame; whether frames remain. */
bool image_record_composite_frame(bContext *C, wmOperator *op)
{
  auto *rcd = static_cast<ImageRecordCompositeData *>(op->customdata);
  SpaceImage *sima = CTX_get_image_space(C);
  Scene *scene = CTX_get_scene(C);
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_number(win, scene->r.cfra);
  }
  // Buffers of animated images are dropped and time-dependent nodes tagged before the tree runs;
  // otherwise the compositor could work with the previous frame's content.
  QKE_image_free_all_anim_buffers(scene->r.cfra);
  QKE_node_tree_tag_time_dependent(scene->nodetree);
  QKE_node_tree_composite_execute(scene->nodetree, &scene->r, scene->r.cfra != rcd->old_cfra);
  area_redraw(C);
  if (sima) {
    void *lock;
    if (ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock)) {
      IMB_rect_float_free(ibuf);
    }
    // Every acquire is paired with a release, even when no buffer came back.
    ED_space_image_release_buffer(sima, lock);
  }
  // With a range of 10 to 14, recording frame 14 moves the scene to 15 and returns false. The
  // scene's frame serves as the loop counter, so nothing else may change it during a recording.
  scene->r.cfra++;
  return scene->r.cfra <= rcd->efra;
}

// Ends a recording on every route: finished, stopped with Escape or cancelled. Customdata is
// cleared at the end, so another call returns at once.
void image_record_composite_exit(bContext *C, wmOperator *op)
{
  auto *rcd = static_cast<ImageRecordCompositeData *>(op->customdata);
  if (!rcd) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  SpaceImage *sima = CTX_get_image_space(C);
  if (scene) {
    scene->r.cfra = rcd->old_cfra;
  }
  wmWindow *win = CTX_get_window(C);
  if (win) {
    WM_window_cursor_set(win, WM_CURSOR_DEFAULT);
  }
  // The block holds the operator's reference to the timer, so the timer is removed before the
  // block is freed.
  if (rcd->timer) {
    if (wmWindowManager *wm = CTX_get_window_manager(C)) {
      WM_window_timer_remove(wm, win, rcd->timer);
    }
  }
  WM_notifier_add(C, IMAGE_NOTE_EDITED, sima ? sima->image : nullptr);
  MEM_free_block(rcd);
  op->customdata = nullptr;
}

// Records the whole range before returning, without a timer or a way to interrupt it.
int record_composite_exec(bContext *C, wmOperator *op)
{
  if (!image_record_composite_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  while (image_record_composite_frame(C, op)) {
  }
  image_record_composite_exit(C, op);
  return OPERATOR_FINISHED;
}

// Records one frame per timer event, so the interface stays alive between frames. If the timer or
// the modal handler cannot be had, it works like record_composite_exec.
int record_composite_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!image_record_composite_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  auto *rcd = static_cast<ImageRecordCompositeData *>(op->customdata);
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  if (wm && win) {
    rcd->timer = WM_window_timer_add(wm, win, TIMER, 0.0);
  }
  /* Without a window no timer would ever step it: record every frame now. */
  if (!rcd->timer || !WM_event_add_modal_op_handler(C, op)) {
    while (image_record_composite_frame(C, op)) {
    }
    image_record_composite_exit(C, op);
    return OPERATOR_FINISHED;
  }
  // The first frame is recorded at once instead of waiting for the first timer event.
  if (!image_record_composite_frame(C, op)) {
    image_record_composite_exit(C, op);
    return OPERATOR_FINISHED;
  }
  return OPERATOR_RUNNING_MODAL;
}

int record_composite_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *rcd = static_cast<ImageRecordCompositeData *>(op->customdata);
  // Escape counts as finished, not cancelled: frames recorded so far are kept, and the scene
  // returns to its old frame.
  if (event->kind == ESC) {
    image_record_composite_exit(C, op);
    return OPERATOR_FINISHED;
  }
  // Other timers send the same kind of event. Comparing the event's data with this operator's own
  // timer keeps them from advancing the recording.
  if (event->kind == TIMER && rcd && event->data == rcd->timer) {
    if (!image_record_composite_frame(C, op)) {
      image_record_composite_exit(C, op);
      return OPERATOR_FINISHED;
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

int record_composite_cancel(bContext *C, wmOperator *op)
{
  image_record_composite_exit(C, op);
  return OPERATOR_CANCELLED;
}

void IMAGE_OT_record_composite(wmOperatorType *ot)
{
  ot->ui_name = "Record Composite";
  ot->idname = "IMAGE_OT_record_composite";
  ot->on_exec = record_composite_exec;
  ot->on_invoke = record_composite_invoke;
  ot->on_modal = record_composite_modal;
  ot->on_cancel = record_composite_cancel;
  ot->on_poll = image_poll_has_buffer;
}

// Slots belong to render results, so cycling is unavailable for other images.
bool image_poll_render_result(bContext *C)
{
  Image *ima = CTX_get_edit_image(C);
  return ima && ima->type == IMA_TYPE_R_RESULT;
}

int cycle_render_slot_exec(bContext *C, wmOperator *)
{
  Image *ima = CTX_get_edit_image(C);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  QKE_image_render_slot_show(ima, image_render_slot_next(ima));
  WM_notifier_add(C, NOTIFY_IMAGE | NDATA_DRAW, nullptr);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_cycle_render_slot(wmOperatorType *ot)
{
  ot->ui_name = "Cycle Render Slot";
  ot->idname = "IMAGE_OT_cycle_render_slot";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = cycle_render_slot_exec;
  ot->on_poll = image_poll_render_result;
}

} // namespace

// Searches forward from the slot after the current one and wraps round, never testing the current
// slot itself. With slot 2 shown and just slot 0 filled, it passes the higher slots and returns 0.
int image_render_slot_next(const Image *ima)
{
  const int cur = ima->render_slot;
  for (int i = 1; i < IMA_MAX_RENDER_SLOT; i++) {
    const int slot = (cur + i) % IMA_MAX_RENDER_SLOT;
    // The slot rendered last counts as filled even when its entry in renders is null.
    if (ima->renders[slot] || slot == ima->last_render_slot) {
      return slot;
    }
  }
  // No other slot has a result, so it alternates between the first two: from 1 to 0, and from
  // anything else to 1.
  return cur == 1 ? 0 : 1;
}

void image_render_operatortypes(void)
{
  for (auto *define : {IMAGE_OT_cycle_render_slot, IMAGE_OT_record_composite}) {
    WM_operatortype_register(define);
  }
}
