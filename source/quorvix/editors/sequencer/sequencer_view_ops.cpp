/* The sequencer's view operators: the view toggle, the properties region toggle, view all and
 * view selected. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_screen.h"
#include "QKE_context.h"
#include "UI_view2d.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>

namespace
{

// Carries out the sequencer's view operators and fills in the operator types that lead to them.
// The two framing callbacks write the current rectangle of the context's View2D and then pass it
// to view_changed, which checks it, syncs it to the other regions and redraws the area. The two
// toggles leave that rectangle alone and change which regions are shown, through the helpers of
// the space type. A callback that lacks the space or view it needs cancels before it changes
// anything.
int view_toggle_exec(bContext *C, wmOperator *)
{
  auto *space = static_cast<SpaceSeq *>(CTX_get_space_data(C));
  if (!space || space->spacetype != SPACE_SEQ) {
    return OPERATOR_CANCELLED;
  }
  // Stepping by one relies on consecutive view values with SEQ_VIEW_SEQUENCE_PREVIEW as the last;
  // that value or a larger one wraps to SEQ_VIEW_SEQUENCE.
  space->view = space->view >= SEQ_VIEW_SEQUENCE_PREVIEW ? SEQ_VIEW_SEQUENCE : space->view + 1;
  seqed_view_regions_apply(C, space->view);
  return OPERATOR_FINISHED;
}

int properties_exec(bContext *C, wmOperator *)
{
  // The region is null without an area, or when the area has no header to insert a new region
  // after; then nothing is toggled.
  if (ARegion *region = seqed_buttons_region_ensure(CTX_get_area(C))) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

void view_changed(bContext *C, View2D *v2d)
{
  // The check runs before the sync so that the other regions receive the rectangle as the check
  // leaves it.
  UI_view2d_current_rect_check(v2d);
  UI_view2d_sync_regions(CTX_get_screen(C), CTX_get_area(C), v2d, 1);
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

} // namespace

void SEQUENCER_OT_view_toggle(wmOperatorType *ot)
{
  ot->ui_name = "View Toggle";
  ot->idname = "SEQUENCER_OT_view_toggle";
  ot->tip = "Toggle between sequencer views (sequence, preview, both)";
  ot->on_exec = view_toggle_exec;
  ot->on_poll = seqed_poll_sequencer_area;
  ot->flag = OPTYPE_REGISTER;
}

void SEQUENCER_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "SEQUENCER_OT_properties";
  ot->tip = "Open sequencer properties panel";
  ot->on_exec = properties_exec;
  ot->on_poll = seqed_poll_sequencer_area;
}

void SEQUENCER_OT_view_all(wmOperatorType *ot)
{
  ot->ui_name = "View All";
  ot->idname = "SEQUENCER_OT_view_all";
  ot->tip = "View all the strips in the sequencer";
  ot->on_exec = seqed_view_all_exec;
  ot->on_poll = seqed_poll_sequencer_area;
  ot->flag = OPTYPE_REGISTER;
}

// Shares its callback with SEQUENCER_OT_view_all, because that callback works on whichever View2D
// the context gives.
void SEQUENCER_OT_view_all_preview(wmOperatorType *ot)
{
  ot->ui_name = "View All";
  ot->idname = "SEQUENCER_OT_view_all_preview";
  ot->tip = "Zoom preview to fit in the area";
  ot->on_exec = seqed_view_all_exec;
  ot->on_poll = seqed_poll_sequencer_area;
  ot->flag = OPTYPE_REGISTER;
}

void SEQUENCER_OT_view_selected(wmOperatorType *ot)
{
  ot->ui_name = "View Selected";
  ot->idname = "SEQUENCER_OT_view_selected";
  ot->tip = "Zoom the sequencer on the selected strips";
  ot->on_exec = seqed_view_selected_exec;
  ot->on_poll = seqed_poll_sequencer_area;
  ot->flag = OPTYPE_REGISTER;
}


int seqed_view_all_exec(bContext *C, wmOperator *)
{
  View2D *v2d = UI_view2d_of_context(C);
  if (!v2d) {
    return OPERATOR_CANCELLED;
  }
  // The extent is taken from v2d->tot as it stands; no strip is measured here.
  v2d->cur = v2d->tot;
  view_changed(C, v2d);
  return OPERATOR_FINISHED;
}

int seqed_view_selected_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = scene ? scene->ed : nullptr;
  View2D *v2d = UI_view2d_of_context(C);
  if (!ed || !v2d) {
    return OPERATOR_CANCELLED;
  }
  // The limits start inside out so that a selected strip within them replaces them. ymax doubles
  // as the "found" mark: it stays 0 when nothing is selected, which relies on selected strips
  // having a channel above 0.
  int xmin = 600000, xmax = -600000, ymin = 33, ymax = 0;
  for (auto *seq = static_cast<Sequence *>(ed->seqbasep ? ed->seqbasep->first : nullptr); seq;
       seq = seq->next) {
    if (seq->flag & SEQ_SELECT) {
      xmin = std::min(xmin, seq->startdisp);
      xmax = std::max(xmax, seq->enddisp);
      ymin = std::min(ymin, seq->machine);
      ymax = std::max(ymax, seq->machine);
    }
  }
  if (ymax == 0) {
    return OPERATOR_FINISHED;
  }
  const int old_height = int(v2d->cur.ymax - v2d->cur.ymin);
  // The margin is one second in whole frames: 30 frames over a base of 1.0 gives 30, over 1.001
  // gives 29. A zero base would divide by zero, so the plain rate is used then.
  const int margin = scene->r.frs_sec_base != 0.0f ?
                         int(float(scene->r.frs_sec) / scene->r.frs_sec_base) :
                         int(scene->r.frs_sec);
  v2d->cur.xmin = float(xmin - margin);
  v2d->cur.xmax = float(xmax + margin);
  v2d->cur.ymin = float(ymin - 1);
  v2d->cur.ymax = float(ymax + 1);
  // The vertical range is not zoomed in. With an old height of 8 and one strip on channel 3, the
  // range 2..4 has its middle at 3 and is widened to -1..7.
  if (float(old_height) > v2d->cur.ymax - v2d->cur.ymin) {
    const int mid = int((v2d->cur.ymax + v2d->cur.ymin) / 2.0f);
    v2d->cur.ymin = float(mid - old_height / 2);
    v2d->cur.ymax = float(mid + old_height / 2);
  }
  view_changed(C, v2d);
  return OPERATOR_FINISHED;
}
