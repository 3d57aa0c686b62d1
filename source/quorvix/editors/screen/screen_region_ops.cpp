/* Region operators: scaling a region from its edge's action zone. */

#include "ED_screen_area_ops.h"

#include "ED_screen.h"

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QKE_screen.h"

#include "screen_types.h"

#include <algorithm>
#include <cstdlib>

namespace
{

/* Allocation tag "RegionMoveData". */
struct RegionMoveData {
  ScrActionZone *zone;
  ARegion *region;
  ScrArea *area;
  int edge;
  int x, y;
  int start_size;
  int max_size;
};

bool region_scale_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C);
}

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
  if (region->type && region->sizex == 0) {
    region->sizex = short(region->type->prefsizex);
  }
  if (region->type && region->sizey == 0) {
    region->sizey = short(region->type->prefsizey);
  }
  rmd->start_size = across_x ? region->sizex : region->sizey;
  int max_size = 0;
  if (area) {
    max_size = (across_x ? area->totrct.xmax - area->totrct.xmin + 1
                         : area->totrct.ymax - area->totrct.ymin + 1) -
               opposite_regions_size(area, region, rmd->edge);
  }
  const int ceiling =
      region->regiontype == RGN_TYPE_HEADER && region->type ? region->type->prefsizey : 1000;
  rmd->max_size = std::clamp(max_size, 0, std::max(ceiling, 0));
  op->customdata = rmd;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

void region_visibility_set(bContext *C, RegionMoveData *rmd, bool visible)
{
  const bool hidden = rmd->region->flag & RGN_FLAG_HIDDEN;
  if (hidden == visible) {
    ScrArea *saved = CTX_get_area(C);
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
    if (rmd->edge == 'l' || rmd->edge == 'b') {
      travel = -travel;
    }
    int size = std::clamp(rmd->start_size + travel, 0, rmd->max_size);
    const bool hide = size < 24;
    if (hide) {
      size = rmd->start_size;
    }
    (across_x ? rmd->region->sizex : rmd->region->sizey) = short(size);
    region_visibility_set(C, rmd, !hide);
    if (rmd->area) {
      ED_area_mark_redraw(rmd->area);
    }
    WM_notifier_add(C, NOTIFY_SCREEN_EDITED, nullptr);
  } else if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    if (std::abs(event->win_x - rmd->x) < 2 && std::abs(event->win_y - rmd->y) < 2 &&
        (rmd->region->flag & RGN_FLAG_HIDDEN)) {
      region_visibility_set(C, rmd, true);
      if (rmd->area) {
        ED_area_mark_redraw(rmd->area);
      }
      WM_notifier_add(C, NOTIFY_SCREEN_EDITED, nullptr);
    }
    MEM_free_block(rmd);
    op->customdata = nullptr;
    return OPERATOR_FINISHED;
  }
  return OPERATOR_RUNNING_MODAL;
}

} // namespace

void SCREEN_OT_region_scale(wmOperatorType *ot)
{
  ot->ui_name = "Scale Region Size";
  ot->idname = "SCREEN_OT_region_scale";
  ot->tip = "Scale selected area";
  ot->on_invoke = region_scale_invoke;
  ot->on_modal = region_scale_modal;
  ot->on_poll = region_scale_poll;
  ot->flag = OPTYPE_BLOCKING;
}
