/* The timeline's operators: the playable range's start or end from the current frame, and the
 * view fitted to the range. */
#include "ED_timeline.h"

#include "ED_screen.h"

#include "QKE_context.h"
#include "UI_view2d.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "notifier_codes.h"

namespace
{
// Implements three operators that run only where the timeline is active, and the keys that start
// them. Two write the current frame into the start or end of the range in use and notify the
// scene's listeners; the third changes just the region's view. timeline_operatortypes registers
// them, and timeline_keymap ties keys to the same id strings.
bool timeline_poll(bContext *C)
{
  return ED_poll_timeline_active(C) != 0;
}

int start_frame_set_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  int start, end;
  timeline_playable_range(scene, &start, &end);
  // Never past the end: with a range of 10 to 50, frame 20 is kept and frame 70 becomes 50.
  const int frame = scene->r.cfra > end ? end : scene->r.cfra;
  (scene->r.flag & R_PREVIEWRANGE ? scene->r.psfra : scene->r.sfra) = frame;
  // Both timeline regions listen for this pair, so the header redraws along with the main region.
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
  return OPERATOR_FINISHED;
}

int end_frame_set_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  int start, end;
  timeline_playable_range(scene, &start, &end);
  // The mirror case: with a start of 10, frame 5 becomes 10. Only the active range is written, so
  // setting a preview end leaves the scene's own end as it was.
  const int frame = scene->r.cfra < start ? start : scene->r.cfra;
  (scene->r.flag & R_PREVIEWRANGE ? scene->r.pefra : scene->r.efra) = frame;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
  return OPERATOR_FINISHED;
}

int view_all_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  if (!scene || !region) {
    return OPERATOR_CANCELLED;
  }
  int start, end;
  timeline_playable_range(scene, &start, &end);
  const float margin = 0.01f * float(end - start);
  // Only the horizontal limits change. No scene data is touched, so a redraw of this region is
  // enough and no notifier is sent.
  region->v2d.cur.xmin = float(start) - margin;
  region->v2d.cur.xmax = float(end) + margin;
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

// Fills the fields shared by the three types, so they all get the same poll and undo flags.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = timeline_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void TIME_OT_start_frame_set(wmOperatorType *ot)
{
  operator_base(ot, "Set Start Frame", "TIME_OT_start_frame_set", "Set the start frame",
                start_frame_set_exec);
}

void TIME_OT_end_frame_set(wmOperatorType *ot)
{
  operator_base(ot, "Set End Frame", "TIME_OT_end_frame_set", "Set the end frame",
                end_frame_set_exec);
}

void TIME_OT_view_all(wmOperatorType *ot)
{
  operator_base(ot, "View All", "TIME_OT_view_all", "Show the entire playable frame range",
                view_all_exec);
}

} // namespace

void timeline_operatortypes(void)
{
  WM_operatortype_register(TIME_OT_start_frame_set);
  WM_operatortype_register(TIME_OT_end_frame_set);
  WM_operatortype_register(TIME_OT_view_all);
}

void timeline_keymap(wmKeyConfig *keyconf)
{
  // timeline_main_region_init asks for this map by the same name and space id; change them
  // together.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Timeline", SPACE_TIME, 0);
  WM_keymap_item_add(km, "TIME_OT_start_frame_set", S, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "TIME_OT_end_frame_set", E, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "TIME_OT_view_all", HOME, WM_EVENT_PRESS, 0, 0);
}
