/* The operators every time-based editor shares: changing the current frame by dragging, the
 * preview range, the frames/seconds toggle, and the "Animation" keymap that binds them. */
#include "ED_anim_install.h"
#include "anim_ops_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_sound.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "ED_screen.h"

#include "event_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cmath>

namespace
{
/* UserDef.flag: the preference "use_negative_frames" stored negated. */
constexpr int USER_NO_NEGATIVE_FRAMES = 0x1000000;

// Asks only for an area. The operators that use it check for a scene or a fitting editor in their
// exec and cancel without one.
bool area_active_poll(bContext *C)
{
  return CTX_get_area(C) != nullptr;
}

// Fails in a SPACE_IPO area too, so there the mouse press bound in the "Animation" keymap does not
// start a frame change.
bool change_frame_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype != SPACE_IPO;
}

// The one step behind exec, invoke and modal. It reads the frame from the operator's property, so
// the last dragged frame stays there for a later exec to use. Without a scene nothing changes.
void change_frame_apply(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  // The clamped frame is stored before the seek and the notifier, so both act on the new value.
  scene->r.cfra = anim_frame_clamp(RNA_int_get(op->ptr, "frame"));
  QKE_sound_seek_scene(C);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
}

// The view's horizontal axis is in frames, so the converted x is the frame. Without a region the
// pixel x itself is taken as the frame.
int frame_from_event(bContext *C, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  float x = float(event->region_x), y = 0.0f;
  if (region) {
    UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &x, &y);
  }
  // Floor rather than a plain cast, which rounds towards zero: for x = -2.6 the floor of -2.1
  // gives -3, while a cast of -2.1 would give -2.
  return int(std::floor(x + 0.5f));
}

int change_frame_exec(bContext *C, wmOperator *op)
{
  change_frame_apply(C, op);
  return OPERATOR_FINISHED;
}

// The press already jumps to the frame under the mouse. The modal handler then follows the drag.
int change_frame_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RNA_int_set(op->ptr, "frame", frame_from_event(C, event));
  change_frame_apply(C, op);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Each mouse move stores and applies a new frame at once, so ending the drag has nothing left to
// write. ESC ends it as finished too: the last frame stays and the starting one is not restored.
int change_frame_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  switch (event->kind) {
  case ESC: return OPERATOR_FINISHED;
  case MOUSEMOVE:
    RNA_int_set(op->ptr, "frame", frame_from_event(C, event));
    change_frame_apply(C, op);
    break;
  // The release of either button ends the drag, so the handler need not know which button began
  // it. A press is ignored.
  case LEFTMOUSE:
  case RIGHTMOUSE:
    if (event->state == WM_EVENT_RELEASE) {
      return OPERATOR_FINISHED;
    }
    break;
  default: break;
  }
  return OPERATOR_RUNNING_MODAL;
}

void ANIM_OT_change_frame(wmOperatorType *ot)
{
  ot->ui_name = "Change frame";
  ot->idname = "ANIM_OT_change_frame";
  ot->tip = "Interactively change the current frame number";
  ot->on_exec = change_frame_exec;
  ot->on_invoke = change_frame_invoke;
  ot->on_modal = change_frame_modal;
  ot->on_poll = change_frame_poll;
  ot->flag = OPTYPE_BLOCKING;
  RNA_def_int_prop(ot->props_struct, "frame", 0, -300000, 300000, "Frame", "", -300000, 300000);
}

// The box comes in region pixels and only its horizontal sides are used. They are converted to
// view frames here; clamping and rounding are left to anim_preview_range_set.
int previewrange_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // These pixel values are the result only when there is no region; otherwise the conversions
  // below overwrite them.
  float start = float(RNA_int_get(op->ptr, "xmin")), end = float(RNA_int_get(op->ptr, "xmax"));
  if (region) {
    float y = 0.0f;
    UI_view2d_from_region_coords(&region->v2d, RNA_int_get(op->ptr, "xmin"), 0, &start, &y);
    UI_view2d_from_region_coords(&region->v2d, RNA_int_get(op->ptr, "xmax"), 0, &end, &y);
  }
  anim_preview_range_set(scene, start, end);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
  return OPERATOR_FINISHED;
}

void ANIM_OT_previewrange_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Preview Range";
  ot->idname = "ANIM_OT_previewrange_set";
  ot->on_exec = previewrange_set_exec;
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_poll = area_active_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  const char *labels[4][2] = {{"xmin", "X Min"}, {"xmax", "X Max"}, {"ymin", "Y Min"},
                              {"ymax", "Y Max"}};
  for (const auto &l : labels) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    RNA_def_int_prop(ot->props_struct, l[0], 0, -2147483647 - 1, 2147483647, l[1], "",
                     -2147483647 - 1, 2147483647);
  }
}

int previewrange_clear_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  ScrArea *area = CTX_get_area(C);
  if (!scene || !area) {
    return OPERATOR_CANCELLED;
  }
  // The flag is what turns the range off; both ends go to zero with it so that no old range is
  // left behind.
  scene->r.flag &= ~R_PREVIEWRANGE;
  scene->r.psfra = scene->r.pefra = 0;
  ED_area_mark_redraw(area);
  return OPERATOR_FINISHED;
}

void ANIM_OT_previewrange_clear(wmOperatorType *ot)
{
  ot->ui_name = "Clear Preview Range";
  ot->idname = "ANIM_OT_previewrange_clear";
  ot->on_exec = previewrange_clear_exec;
  ot->on_poll = area_active_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// Cancels in editors that have no seconds display, so the area is redrawn only after a real
// change.
int time_toggle_exec(bContext *C, wmOperator * /*op*/)
{
  ScrArea *area = CTX_get_area(C);
  if (!area || !anim_time_toggle(area)) {
    return OPERATOR_CANCELLED;
  }
  ED_area_mark_redraw(area);
  return OPERATOR_FINISHED;
}

void ANIM_OT_time_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Frames/Seconds";
  ot->idname = "ANIM_OT_time_toggle";
  ot->on_exec = time_toggle_exec;
  ot->on_poll = area_active_poll;
}

} // namespace

int anim_frame_clamp(int frame)
{
  return (QKE_userdef.flag & USER_NO_NEGATIVE_FRAMES) && frame < 0 ? 0 : frame;
}

void anim_preview_range_set(Scene *scene, float start, float end)
{
  // Both ends are raised to 1 before they are compared. Frames -3.2 to 10.6 become 1 to 11.
  start = start < 1.0f ? 1.0f : start;
  end = end < 1.0f ? 1.0f : end;
  // A reversed range collapses onto its start instead of being swapped: 20 to 5 becomes 20 to 20.
  if (start > end) {
    end = start;
  }
  scene->r.flag |= R_PREVIEWRANGE;
  scene->r.psfra = int(std::floor(start + 0.5f));
  scene->r.pefra = int(std::floor(end + 0.5f));
}

bool anim_time_toggle(ScrArea *area)
{
  void *space = area->spacedata.first;
  if (!space) {
    return false;
  }
  // Each editor keeps the setting in a different struct and bit, so the cast must match the
  // spacetype. XOR makes a second call undo the first.
  switch (area->spacetype) {
  case SPACE_IPO: static_cast<SpaceIpo *>(space)->flag ^= 0x10; return true;
  case SPACE_SEQ: static_cast<SpaceSeq *>(space)->flag ^= 0x1; return true;
  case SPACE_ACTION: static_cast<SpaceAction *>(space)->flag ^= 0x4; return true;
  case SPACE_NLA: static_cast<SpaceNla *>(space)->flag ^= 0x4; return true;
  case SPACE_TIME: static_cast<SpaceTime *>(space)->flag ^= 0x1; return true;
  default: return false;
  }
}

void ED_anim_common_operatortypes(void)
{
  WM_operatortype_register(ANIM_OT_change_frame);
  WM_operatortype_register(ANIM_OT_time_toggle);
  WM_operatortype_register(ANIM_OT_previewrange_set);
  WM_operatortype_register(ANIM_OT_previewrange_clear);
}

void ED_anim_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Animation", 0, 0);
  // The press starts change_frame_invoke; the release is handled by the modal function and needs
  // no item of its own.
  WM_keymap_item_add(km, "ANIM_OT_change_frame", ACTIONMOUSE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_ensure(km, "ANIM_OT_time_toggle", T, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_ensure(km, "ANIM_OT_previewrange_set", P, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_ensure(km, "ANIM_OT_previewrange_clear", P, WM_EVENT_PRESS, KM_ALT, 0);
}
