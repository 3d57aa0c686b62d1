/* Region operators: scaling a region from its edge's action zone, quad view, flipping regions
 * and the header's menu. */

#include "ED_screen_area_ops.h"

#include "ED_screen.h"
#include "ED_screen_operators.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "screen_intern.h"

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cstdlib>

namespace
{

/* Allocation tag "RegionMoveData". */
struct RegionMoveData {
  ScrActionZone *zone;
  ARegion *region;
  ScrArea *area;
  // Side of the region being dragged, compared with 'l', 'r' and 'b'; another value is handled as
  // the top edge.
  int edge;
  // Cursor position in the window when the drag began. Travel is measured from here on each move,
  // so rounding or clamping does not add up.
  int x, y;
  // Size along the dragged axis at the start, also put back when the drag hides the region.
  int start_size;
  int max_size;
};

// Adds up the space taken by regions aligned to the opposite side of the area, so that the scaled
// region cannot grow over them. Widths count for a left or right edge, heights otherwise.
int opposite_regions_size(ScrArea *area, ARegion *region, int edge)
{
  int used = 0;
  const int opposite = region->alignment == RGN_ALIGN_TOP      ? RGN_ALIGN_BOTTOM
                       : region->alignment == RGN_ALIGN_BOTTOM ? RGN_ALIGN_TOP
                       : region->alignment == RGN_ALIGN_LEFT   ? RGN_ALIGN_RIGHT
                                                               : RGN_ALIGN_LEFT;
  for (auto *other = static_cast<ARegion *>(area->regionbase.first); other; other = other->next) {
    if (other != region && other->alignment == opposite) {
      used += (edge == 'l' || edge == 'r') ? other->winx : other->winy;
    }
  }
  return used;
}

// Starts the drag from an action zone event. It records the starting cursor and size, works out
// the largest allowed size, and leaves the record in customdata for the modal callback, which
// frees it.
int region_scale_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (event->kind != EVT_ACTIONZONE_REGION) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can only scale region size from an action zone");
    return OPERATOR_CANCELLED;
  }
  auto *sad = static_cast<const sActionzoneData *>(event->data);
  if (!sad || !sad->zone || !sad->zone->owner_region) {
    return OPERATOR_FINISHED;
  }
  ARegion *region = sad->zone->owner_region;
  ScrArea *area = sad->area_from;
  auto *rmd = MEM_calloc_struct<RegionMoveData>("RegionMoveData");
  rmd->zone = sad->zone;
  rmd->region = region;
  rmd->area = area;
  rmd->edge = sad->zone->side;
  rmd->x = event->win_x;
  rmd->y = event->win_y;
  const bool across_x = rmd->edge == 'l' || rmd->edge == 'r';
  // A stored size of 0 means none was set yet, so the type's preferred size is filled in. Without
  // this the drag would begin from 0 and not from the preferred size.
  if (region->type && region->sizex == 0) {
    region->sizex = short(region->type->prefsizex);
  }
  if (region->type && region->sizey == 0) {
    region->sizey = short(region->type->prefsizey);
  }
  rmd->start_size = across_x ? region->sizex : region->sizey;
  int max_size = 0;
  if (area) {
    // The area's bounds are inclusive, hence the + 1: from 100 to 499 is 400 pixels. With 150
    // taken by regions on the other side, 250 remain.
    max_size = (across_x ? area->totrct.xmax - area->totrct.xmin + 1
                         : area->totrct.ymax - area->totrct.ymin + 1) -
               opposite_regions_size(area, region, rmd->edge);
  }
  // A header may not grow beyond its preferred height, while other regions stop at 1000.
  const int ceiling =
      region->regiontype == RGN_TYPE_HEADER && region->type ? region->type->prefsizey : 1000;
  // The ceiling is raised to at least 0 because std::clamp requires its upper bound not to be
  // below the lower one.
  rmd->max_size = std::clamp(max_size, 0, std::max(ceiling, 0));
  op->customdata = rmd;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Shows or hides the region only if its state has to change; the two flags being equal means that
// it does. This makes repeated calls during a drag harmless to the current state.
void region_visibility_set(bContext *C, RegionMoveData *rmd, bool visible)
{
  const bool hidden = rmd->region->flag & RGN_FLAG_HIDDEN;
  if (hidden == visible) {
    ScrArea *saved = CTX_get_area(C);
    // The toggle works from the context, and the cursor may have moved over another area during
    // the drag. The region's own area is therefore set for the call and the former one restored.
    CTX_set_area(C, rmd->area);
    ED_region_hide_toggle(C, rmd->region);
    CTX_set_area(C, saved);
  }
}

int region_scale_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *rmd = static_cast<RegionMoveData *>(op->customdata);
  if (!rmd) {
    return OPERATOR_CANCELLED;
  }
  if (event->kind == MOUSEMOVE) {
    const bool across_x = rmd->edge == 'l' || rmd->edge == 'r';
    int travel = across_x ? event->win_x - rmd->x : event->win_y - rmd->y;
    // Moving left on a left edge or down on a bottom edge makes the region larger, so the sign is
    // turned. With a left edge, a start size of 200 and a move from x 500 to 450, the travel
    // becomes 50 and the size 250.
    if (rmd->edge == 'l' || rmd->edge == 'b') {
      travel = -travel;
    }
    int size = std::clamp(rmd->start_size + travel, 0, rmd->max_size);
    // Dragging below 24 pixels hides the region instead of leaving a sliver. The starting size is
    // stored in that case: 100 dragged down to 20 hides the region but keeps 100 for when it is
    // shown again.
    const bool hide = size < 24;
    if (hide) {
      size = rmd->start_size;
    }
    (across_x ? rmd->region->sizex : rmd->region->sizey) = short(size);
    region_visibility_set(C, rmd, !hide);
    if (rmd->area) {
      ED_area_mark_redraw(rmd->area);
    }
    WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  } else if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    // A release less than 2 pixels from the start on both axes counts as a click, which brings a
    // hidden region back without a drag.
    if (std::abs(event->win_x - rmd->x) < 2 && std::abs(event->win_y - rmd->y) < 2 &&
        (rmd->region->flag & RGN_FLAG_HIDDEN)) {
      region_visibility_set(C, rmd, true);
      if (rmd->area) {
        ED_area_mark_redraw(rmd->area);
      }
      WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
    }
    // The release ends the operator, so the record is freed and the pointer cleared.
    MEM_free_block(rmd);
    op->customdata = nullptr;
    return OPERATOR_FINISHED;
  }
  return OPERATOR_RUNNING_MODAL;
}

bool area_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C);
}

// Sets the view of one quarter. A negative viewlock leaves the lock as it is, and a region without
// view data is skipped.
void region_view_set(ARegion *region, int viewlock, int view, int persp)
{
  auto *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if (!rv3d) {
    return;
  }
  if (viewlock >= 0) {
    rv3d->viewlock = short(viewlock);
  }
  rv3d->view = short(view);
  rv3d->persp = short(persp);
}

// Turns the quad view back into a single region. The given region survives and the other quarters
// are closed and freed, whichever quarter that region is.
void quadview_end(bContext *C, ScrArea *area, ARegion *region)
{
  region->alignment = RGN_ALIGN_NONE;
  if (area->spacetype == SPACE_VIEW3D && region->regiondata) {
    auto *rv3d = static_cast<RegionView3D *>(region->regiondata);
    rv3d->rflag &= ~RV3D_QUAD_CLIPPING;
    rv3d->viewlock = 0;
  }
  ARegion *next = nullptr;
  for (auto *other = static_cast<ARegion *>(area->regionbase.first); other; other = next) {
    // The next pointer is read early, because the region may be freed before the loop moves on.
    next = other->next;
    if (other == region || other->alignment != RGN_ALIGN_QSPLIT) {
      continue;
    }
    // The region is closed while it is still in the area's list, then its data is freed, then it
    // is unlinked, and its own memory goes last.
    ED_region_close(C, other);
    QKE_region_free_data(area->type, other);
    QVI_list_unlink(&area->regionbase, other);
    MEM_free_block(other);
  }
}

void quadview_begin(ScrArea *area, ARegion *region)
{
  // This alignment marks the members of a quad view: ending it finds the quarters to remove by
  // this value.
  region->alignment = RGN_ALIGN_QSPLIT;
  ARegion *quarters[4] = {region, nullptr, nullptr, nullptr};
  // The original region serves as the first quarter and three copies are appended. The caller has
  // checked that it is the last region, so the four end up next to each other in the list.
  for (int i = 1; i < 4; i++) {
    quarters[i] = screen_region_copy(area->type, region);
    QVI_list_push_back(&area->regionbase, quarters[i]);
  }
  if (area->spacetype == SPACE_VIEW3D) {
    region_view_set(quarters[0], 1, 1, RV3D_ORTHO);
    region_view_set(quarters[1], 1, 5, RV3D_ORTHO);
    region_view_set(quarters[2], 1, 4, RV3D_ORTHO);
    // The fourth quarter passes -1 and so keeps its existing lock, while the other three are
    // locked and set to orthographic.
    region_view_set(quarters[3], -1, 8, RV3D_CAMOB);
  }
}

int region_quadview_exec(bContext *C, wmOperator *op)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  if (!area || !region || region->regiontype != RGN_TYPE_WINDOW) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Only window region can be 4-splitted");
    return OPERATOR_FINISHED;
  }
  // The alignment decides the direction of the toggle, so the test for being the last region
  // applies only when splitting. In a quad view the active quarter can have others after it.
  if (region->alignment == RGN_ALIGN_QSPLIT) {
    quadview_end(C, area, region);
  } else if (region->next) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Only last region can be 4-splitted");
    return OPERATOR_FINISHED;
  } else {
    quadview_begin(area, region);
  }
  ED_area_mark_redraw(area);
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

// Swaps top with bottom and left with right. Other alignments, such as none or a quad split, stay
// unchanged.
void region_alignment_flip(ARegion *region)
{
  switch (region->alignment) {
    case RGN_ALIGN_TOP:
      region->alignment = RGN_ALIGN_BOTTOM;
      break;
    case RGN_ALIGN_BOTTOM:
      region->alignment = RGN_ALIGN_TOP;
      break;
    case RGN_ALIGN_LEFT:
      region->alignment = RGN_ALIGN_RIGHT;
      break;
    case RGN_ALIGN_RIGHT:
      region->alignment = RGN_ALIGN_LEFT;
      break;
    default:
      break;
  }
}

// Shared ending of both flip operators. A null region, as when an area has no header, cancels
// without a redraw or notifier.
int region_flipped(bContext *C, ARegion *region)
{
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  region_alignment_flip(region);
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

int region_flip_exec(bContext *C, wmOperator * /*op*/)
{
  return region_flipped(C, CTX_get_region(C));
}

/* The context region when it is a header, else the area's first header. */
ARegion *header_region(bContext *C)
{
  ARegion *region = CTX_get_region(C);
  if (region && region->regiontype == RGN_TYPE_HEADER) {
    return region;
  }
  ScrArea *area = CTX_get_area(C);
  for (auto *r = area ? static_cast<ARegion *>(area->regionbase.first) : nullptr; r; r = r->next) {
    if (r->regiontype == RGN_TYPE_HEADER) {
      return r;
    }
  }
  return nullptr;
}

int header_flip_exec(bContext *C, wmOperator * /*op*/)
{
  return region_flipped(C, header_region(C));
}

// Builds a popup whose entries run other operators. This operator itself changes nothing and
// returns cancelled even when the menu has been opened.
int header_toolbox_invoke(bContext *C, wmOperator * /*op*/, const wmEvent * /*event*/)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Header", 0);
  if (!menu) {
    return OPERATOR_CANCELLED;
  }
  uiLayout *layout = uiPupMenuLayout(menu);
  // The label follows the alignment of the region under the context, and a missing region reads as
  // not being on top.
  const bool top = region && region->alignment == RGN_ALIGN_TOP;
  uiItemOp(layout, top ? "Flip to Bottom" : "Flip to Top", 0, "SCREEN_OT_header_flip");
  uiItemSeparator(layout);
  // File browser areas get no full-area entry. Elsewhere area->full tells whether the area is
  // already maximized and so which label fits.
  if (area && area->spacetype != SPACE_FILE) {
    uiItemOp(layout, area->full ? "Tile Area" : "Maximize Area", 0, "SCREEN_OT_screen_full_area");
  }
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

} // namespace

void SCREEN_OT_region_quadview(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Quad View";
  ot->idname = "SCREEN_OT_region_quadview";
  ot->tip = "Split selected area into camera, front, right & top views";
  ot->on_exec = region_quadview_exec;
  ot->on_poll = area_poll;
}

void SCREEN_OT_region_flip(wmOperatorType *ot)
{
  ot->ui_name = "Flip Region";
  ot->idname = "SCREEN_OT_region_flip";
  ot->on_exec = region_flip_exec;
  ot->on_poll = area_poll;
}

void SCREEN_OT_header_flip(wmOperatorType *ot)
{
  ot->ui_name = "Flip Header Region";
  ot->idname = "SCREEN_OT_header_flip";
  ot->on_exec = header_flip_exec;
  ot->on_poll = area_poll;
}

void SCREEN_OT_header_toolbox(wmOperatorType *ot)
{
  ot->ui_name = "Header Toolbox";
  ot->idname = "SCREEN_OT_header_toolbox";
  ot->tip = "Display header region toolbox";
  // No poll is set, so the invoke callback does its own checks for a missing area or region.
  ot->on_invoke = header_toolbox_invoke;
}

void SCREEN_OT_region_scale(wmOperatorType *ot)
{
  ot->ui_name = "Scale Region Size";
  ot->idname = "SCREEN_OT_region_scale";
  ot->tip = "Scale selected area";
  // Invoke and modal work as a pair, passing the drag record through customdata. There is no exec,
  // since scaling needs an action zone event to start from.
  ot->on_invoke = region_scale_invoke;
  ot->on_modal = region_scale_modal;
  ot->on_poll = area_poll;
  ot->flag = OPTYPE_BLOCKING;
}
