/* Panels of a region: finding or making the persistent record of each shown type, sizes after
 * drawing, alignment (stacked down in vertical regions, side by side otherwise), header
 * presses, dragging with overlap marking, timed animation into place, and drawing headers. */

#include "UI_panel.h"
#include "HOOK_registry.h"

#include "UI_draw.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_intern.h"
#include "interface_widget_shape.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "style_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The list head is untyped, so T must be the type that the list really holds; nothing checks it.
template <typename T> T *first(const ListBase &list) { return static_cast<T *>(list.first); }

double panel_clock()
{
  return WM_time_now();
}

// Does nothing while no redraw hook is installed.
void region_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

int panel_outer()
{
  const uiStyle *style = UI_style_get();
  return style ? style->panelouter : 0;
}

int panel_space()
{
  const uiStyle *style = UI_style_get();
  return style ? style->panelspace : 0;
}

// A panel without a type counts as having a header.
bool has_header(const Panel *panel)
{
  return !(panel->type && (panel->type->flag & PANEL_TYPE_NO_HEADER));
}

/* The panel whose collapse state a tab shares. */
const Panel *main_panel(const Panel *panel)
{
  return panel->paneltab ? panel->paneltab : panel;
}

// The region must be the main window region of a properties area, and the first space must be of
// that type too, since only then is the cast to SpaceButs valid. r_space is written only when the
// result is true.
bool properties_window(const ScrArea *area, const ARegion *region, const SpaceButs **r_space)
{
  if (!area || area->spacetype != SPACE_BUTS || region->regiontype != RGN_TYPE_WINDOW) {
    return false;
  }
  const auto *sl = static_cast<const SpaceLink *>(area->spacedata.first);
  if (!sl || sl->spacetype != SPACE_BUTS) {
    return false;
  }
  *r_space = reinterpret_cast<const SpaceButs *>(sl);
  return true;
}

// Searches the screen for the area that really contains the region, because the context's area may
// be another one; it is only the fallback.
ScrArea *region_area(const bContext *C, const ARegion *region)
{
  if (bScreen *screen = CTX_get_screen(C)) {
    for (ScrArea *area = first<ScrArea>(screen->areabase); area; area = area->next) {
      if (QVI_list_index_of(&area->regionbase, region) >= 0) {
        return area;
      }
    }
  }
  return CTX_get_area(C);
}

// Full height with header and outer gap, whether the panel is collapsed or not. Without a header
// it is just sizey.
int panel_height(const Panel *panel)
{
  return has_header(panel) ? panel->sizey + panel_outer() + PANEL_HEADER_HEIGHT : panel->sizey;
}

/* Whether the region's panels must be moved to their places; r_panel: the resized panel to
 * animate when no panel is already being handled. */
bool panels_need_realign(const ScrArea *area, const ARegion *region, Panel **r_panel)
{
  *r_panel = nullptr;
  const SpaceButs *sbuts = nullptr;
  // A properties window that fails the inner test still goes through the per-panel checks below.
  if (properties_window(area, region, &sbuts)) {
    if (sbuts->align && (sbuts->re_align || sbuts->mainb != sbuts->mainbo)) {
      return true;
    }
  }
  else if (region->regiontype == RGN_TYPE_UI) {
    return true;
  }
  else if (area && ((area->spacetype == SPACE_IMAGE && region->regiontype == RGN_TYPE_PREVIEW) ||
                    (area->spacetype == SPACE_FILE && region->regiontype == RGN_TYPE_CHANNELS))) {
    return true;
  }
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    const int closed = panel->flag & PANEL_CLOSED_MASK;
    if (closed == PANEL_CLOSED_X || closed == PANEL_CLOSED_Y) {
      return true;
    }
  }
  /* A panel shown for the first time, or no longer shown, leaves the others out of place: a
   * new panel would stay at its first offset over the others. */
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if (!(panel->runtime_flag & PANEL_WAS_ACTIVE) != !(panel->runtime_flag & PANEL_ACTIVE)) {
      return true;
    }
  }
  // While any panel has activedata, its drag or animation already moves the others, so no panel is
  // offered for a second animation.
  bool handled = false;
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    handled = handled || panel->activedata;
  }
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if (panel->runtime_flag & PANEL_REALIGN) {
      if (!handled) {
        *r_panel = panel;
      }
      return true;
    }
  }
  return false;
}

// Alignment works out the targets in the copies, so the live panels keep their current offsets
// until uiPanelsAlignStep blends the two.
struct PanelSort {
  Panel *panel;
  Panel place; /* copy holding the aligned place */
};

// Both tests ask the main panel, so a tab counts as collapsed together with it.
bool closed_up(const Panel *panel) { return main_panel(panel)->flag & PANEL_CLOSED_Y; }
bool closed_side(const Panel *panel) { return main_panel(panel)->flag & PANEL_CLOSED_X; }

bool panel_handler_running(const bContext *C, const Panel *panel);
void panel_handling_free(Panel *panel);

}  // namespace

// Properties windows carry their own setting. Side regions and a few special ones always stack
// vertically, and everything else lets panels stay where they are put.
int ui_panel_alignment(const ScrArea *area, const ARegion *region)
{
  const SpaceButs *sbuts = nullptr;
  if (properties_window(area, region, &sbuts)) {
    return sbuts->align;
  }
  switch (region->regiontype) {
    case RGN_TYPE_UI:
    case RGN_TYPE_TOOLS:
    case RGN_TYPE_TOOL_PROPS:
      return PANEL_ALIGN_VERTICAL;
    default:
      break;
  }
  if (area && ((area->spacetype == SPACE_USERPREF && region->regiontype == RGN_TYPE_WINDOW) ||
               (area->spacetype == SPACE_FILE && region->regiontype == RGN_TYPE_CHANNELS) ||
               (area->spacetype == SPACE_IMAGE && region->regiontype == RGN_TYPE_PREVIEW))) {
    return PANEL_ALIGN_VERTICAL;
  }
  return PANEL_ALIGN_FREE;
}

// Opens a redraw: uiPanelBegin and uiPanelEnd follow for the shown panels, then uiPanelsEnd.
// Moving PANEL_ACTIVE to PANEL_WAS_ACTIVE lets panels_need_realign see which panels appeared or
// vanished, and the other runtime marks start out cleared.
void uiPanelsBegin(const bContext *C, ARegion *region)
{
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    panel->runtime_flag = (panel->runtime_flag & PANEL_ACTIVE) ? PANEL_WAS_ACTIVE : 0;
    /* The window manager dropped the handler without ending the handling. */
    if (panel->activedata && !panel_handler_running(C, panel)) {
      panel_handling_free(panel);
    }
  }
}

// Returns the region's record for the type, which keeps its offsets, order and collapse state
// between redraws, or makes one. r_open is 0 for tabs and collapsed panels.
Panel *uiPanelBegin(ScrArea *area, ARegion *region, uiBlock *block, PanelType *type, int *r_open)
{
  Panel *panel = nullptr;
  for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
    if (std::strncmp(p->panelname, type->idname, sizeof(p->panelname)) == 0 &&
        std::strncmp(p->tabname, type->idname, sizeof(p->tabname)) == 0) {
      panel = p;
      break;
    }
  }
  const bool made = panel == nullptr;
  if (panel) {
    panel->type = type;
  }
  else {
    panel = MEM_calloc_struct<Panel>("new panel");
    panel->type = type;
    ui_text_copy(panel->panelname, type->idname, sizeof(panel->panelname));
    ui_text_copy(panel->tabname, type->idname, sizeof(panel->tabname));
    // The collapse direction follows the region: up in a vertical stack, to the side otherwise.
    if (type->flag & PANEL_TYPE_CLOSED) {
      panel->flag = short(ui_panel_alignment(area, region) == PANEL_ALIGN_VERTICAL ? PANEL_CLOSED_Y
                                                                                   : PANEL_CLOSED_X);
    }
    panel->ofsy = short(panel_outer());
    panel->runtime_flag |= PANEL_NEW;
    QVI_list_push_back(&region->panels, panel);
  }
  ui_text_copy(panel->drawname, type->label, sizeof(panel->drawname));

  // PANEL_LAST_ADDED marks the panel begun just before this one in the same redraw, which is where
  // a new panel belongs.
  Panel *last = nullptr;
  for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
    if (p->runtime_flag & PANEL_LAST_ADDED) {
      last = p;
      break;
    }
  }
  if (made) {
    // With orders 0, 1, 2 and the last added panel at 0, the new one takes 1 and the old 1 and 2
    // become 2 and 3.
    panel->sortorder = last ? last->sortorder + 1 : 0;
    for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
      if (p != panel && p->sortorder >= panel->sortorder) {
        p->sortorder++;
      }
    }
  }
  if (last) {
    last->runtime_flag &= short(~PANEL_LAST_ADDED);
  }
  if (block) {
    block->panel = panel;
  }
  panel->runtime_flag |= PANEL_ACTIVE | PANEL_LAST_ADDED;
  *r_open = (!panel->paneltab && !(panel->flag & PANEL_CLOSED_MASK)) ? 1 : 0;
  return panel;
}

// Takes the size found by layout. A width or height of 0 means unknown and keeps the stored one.
void uiPanelEnd(uiBlock *block, int width, int height)
{
  Panel *panel = block ? block->panel : nullptr;
  if (!panel) {
    return;
  }
  // A new panel needs no PANEL_REALIGN: it is active without having been active before, which
  // already causes alignment.
  if (panel->runtime_flag & PANEL_NEW) {
    panel->runtime_flag &= short(~PANEL_NEW);
    panel->sizex = short(width);
    panel->sizey = short(height);
    return;
  }
  if ((width && width != panel->sizex) || (height && height != panel->sizey)) {
    panel->runtime_flag |= PANEL_REALIGN;
    if (height) {
      // Keeps the top edge in place while the height changes: offset -100 with height 80 has its
      // top at -20, and a new height of 120 gives offset -140 with the same top. It needs the old
      // sizey, so it comes before the assignment below.
      panel->ofsy = short(panel->ofsy + panel->sizey - height);
    }
  }
  if (width) {
    panel->sizex = short(width);
  }
  if (height) {
    panel->sizey = short(height);
  }
}

// Moves the shown panels the fraction fac of the way to their aligned places and returns 1 if any
// was out of place. Tabs are left out of the sorting and follow their main panel at the end.
int uiPanelsAlignStep(ScrArea *area, ARegion *region, float fac, int drag)
{
  const int align = ui_panel_alignment(area, region);
  int count = 0;
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if ((panel->runtime_flag & PANEL_ACTIVE) && !panel->paneltab) {
      count++;
      // A collapse direction that doesn't fit the alignment is turned into the one that does, so
      // that a collapsed panel stays collapsed when the alignment changes.
      if (align == PANEL_ALIGN_VERTICAL && (panel->flag & PANEL_CLOSED_X)) {
        panel->flag = short((panel->flag & ~PANEL_CLOSED_X) | PANEL_CLOSED_Y);
      }
      else if (align == PANEL_ALIGN_HORIZONTAL && (panel->flag & PANEL_CLOSED_Y)) {
        panel->flag = short((panel->flag & ~PANEL_CLOSED_Y) | PANEL_CLOSED_X);
      }
    }
  }
  if (count == 0) {
    return 0;
  }
  PanelSort *sorted = MEM_calloc_array<PanelSort>(size_t(count), "panelsort");
  if (!sorted) {
    return 0;
  }
  int n = 0;
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if ((panel->runtime_flag & PANEL_ACTIVE) && !panel->paneltab) {
      sorted[n].panel = panel;
      sorted[n].place = *panel;
      n++;
    }
  }
  const bool vertical = align == PANEL_ALIGN_VERTICAL;
  auto by_order = [](const PanelSort &a, const PanelSort &b) {
    return a.place.sortorder < b.place.sortorder;
  };
  // During a drag the order comes from where the panels are now: highest top edge first in a
  // stack, leftmost first in a row. Equal positions fall back to the old order, so panels don't
  // swap at random.
  if (drag) {
    std::stable_sort(sorted, sorted + count, [&](const PanelSort &a, const PanelSort &b) {
      const Panel &pa = a.place, &pb = b.place;
      if (vertical) {
        const int ta = pa.ofsy + pa.sizey, tb = pb.ofsy + pb.sizey;
        if (ta != tb) {
          return ta > tb;
        }
      }
      else if (pa.ofsx != pb.ofsx) {
        return pa.ofsx < pb.ofsx;
      }
      return pa.sortorder < pb.sortorder;
    });
    for (int i = 0; i < count; i++) {
      // Written to the live panels, so the order reached while dragging is the one that later
      // steps with drag 0 keep.
      sorted[i].panel->sortorder = i;
    }
  }
  else {
    std::stable_sort(sorted, sorted + count, by_order);
  }

  // The first panel hangs from the origin: its top, header included, is at y 0 and everything else
  // is placed relative to it.
  sorted[0].place.ofsx = 0;
  sorted[0].place.ofsy = short(-panel_height(&sorted[0].place));
  for (int i = 1; i < count; i++) {
    const Panel &prev = sorted[i - 1].place;
    Panel &next = sorted[i].place;
    if (vertical) {
      next.ofsx = prev.ofsx;
      // A panel collapsed up only takes its header. Taking 25 for header and gap, a first panel of
      // height 100 has offset -125; a second of height 60 goes to -210 below it, or to -110 if the
      // first is collapsed.
      const int bottom = closed_up(sorted[i - 1].panel) ? prev.ofsy + prev.sizey : prev.ofsy;
      next.ofsy = short(bottom - panel_height(&next));
    }
    else {
      // Side by side, a panel collapsed to the side takes the width of its strip, or none if it
      // has no header.
      if (closed_side(sorted[i - 1].panel)) {
        next.ofsx = short(prev.ofsx + (has_header(&prev) ? PANEL_CLOSED_WIDTH : 0));
      }
      else {
        next.ofsx = short(prev.ofsx + prev.sizex);
      }
      // Lines up the tops, so panels of different heights hang from the same edge.
      next.ofsy = short(prev.ofsy + panel_height(&prev) - panel_height(&next));
    }
  }

  int moved = 0;
  for (int i = 0; i < count; i++) {
    Panel *panel = sorted[i].panel;
    const Panel &place = sorted[i].place;
    // A selected panel is held by the pointer and must not be pulled away from it. Panels already
    // in place don't count as moved, which lets an animation end early.
    if ((panel->flag & PANEL_SELECTED) ||
        (panel->ofsx == place.ofsx && panel->ofsy == place.ofsy)) {
      continue;
    }
    // Blends from the current offset, not from where the animation began. With fac 0.2 an offset
    // of 100 heading for 0 becomes 80; with fac 1 it lands exactly on its place.
    panel->ofsx = short(std::floor(fac * place.ofsx + 0.5f + (1.0f - fac) * panel->ofsx));
    panel->ofsy = short(std::floor(fac * place.ofsy + 0.5f + (1.0f - fac) * panel->ofsy));
    moved = 1;
  }
  // Tabs share the top edge of their main panel, so this has to run after the main panels have
  // moved.
  for (Panel *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if ((panel->runtime_flag & PANEL_ACTIVE) && panel->paneltab) {
      const Panel *main = panel->paneltab;
      panel->ofsx = main->ofsx;
      panel->ofsy = short(main->ofsy + main->sizey - panel->sizey);
    }
  }
  MEM_free_block(sorted);
  return moved;
}

/* ------------------------------------------------------------------ handling */

namespace {

int panel_handler(bContext *C, const wmEvent *event, void *userdata);
void panel_handler_remove(bContext *C, void *userdata);

// Finds the region by searching for the pointer and reads nothing from the panel, so it also works
// for one that may be freed. The context's region is tried first as the likeliest.
ARegion *panel_region_find(const bContext *C, const Panel *panel)
{
  ARegion *current = CTX_get_region(C);
  if (current && QVI_list_index_of(&current->panels, panel) >= 0) {
    return current;
  }
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  for (ScrArea *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    for (ARegion *region = first<ARegion>(area->regionbase); region; region = region->next) {
      if (QVI_list_index_of(&region->panels, panel) >= 0) {
        return region;
      }
    }
  }
  return nullptr;
}

// All changes of the handling state go through here. activedata, the modal handler and the timer
// are set up when handling begins and released on PANEL_STATE_EXIT; from_remove tells that the
// handler is already being removed.
void state_set(bContext *C, ARegion *region, Panel *panel, int state, bool from_remove)
{
  auto *data = static_cast<uiHandlePanelData *>(panel->activedata);
  // Staying in the same state changes nothing, and neither does leaving when nothing is handled.
  // This also guarantees that data exists in the exit branch below.
  if ((data && data->state == state) || (!data && state == PANEL_STATE_EXIT)) {
    return;
  }
  wmWindow *win = CTX_get_window(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (state == PANEL_STATE_EXIT || state == PANEL_STATE_ANIMATE) {
    // Overlap marks are made while dragging, so they are cleared when that ends, not again after
    // an animation.
    if (data && data->state != PANEL_STATE_ANIMATE) {
      for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
        p->flag &= short(~PANEL_OVERLAP);
      }
    }
    panel->flag &= short(~PANEL_SELECTED);
  }
  if (state == PANEL_STATE_DRAG || state == PANEL_STATE_SCALE) {
    panel->flag |= PANEL_SELECTED;
  }
  // The old timer goes first, because data may be freed below or given a new timer.
  if (data && data->anim_timer) {
    if (data->wm) {
      WM_window_timer_remove(data->wm, win, data->anim_timer);
    }
    data->anim_timer = nullptr;
  }
  if (state == PANEL_STATE_EXIT) {
    MEM_free_block(data);
    panel->activedata = nullptr;
    // When the removal itself led here, removing the handler a second time is left out.
    if (win && !from_remove) {
      WM_ui_handler_remove(&win->modalhandlers, panel_handler, panel_handler_remove, panel);
    }
  }
  else {
    // The handler is added once, together with data, and stays through later changes such as drag
    // to animate.
    if (!data) {
      data = MEM_calloc_struct<uiHandlePanelData>("uiHandlePanelData");
      panel->activedata = data;
      data->wm = wm;
      if (win) {
        WM_ui_handler_add(C, &win->modalhandlers, panel_handler, panel_handler_remove, panel);
      }
    }
    // Dragging needs a timer as well: its ticks keep the other panels gliding to their places
    // while the pointer rests.
    if ((state == PANEL_STATE_DRAG || state == PANEL_STATE_ANIMATE) && wm) {
      data->anim_timer = WM_window_timer_add(wm, win, TIMER, PANEL_TIMER_INTERVAL);
    }
    data->state = state;
    // Each new state starts from a fresh snapshot. Drag offsets are measured from it, and an
    // animation's time counts from the moment the drag ended.
    if (win && win->eventstate) {
      data->start_mx = win->eventstate->win_x;
      data->start_my = win->eventstate->win_y;
    }
    data->start_ofsx = panel->ofsx;
    data->start_ofsy = panel->ofsy;
    data->start_sizex = panel->sizex;
    data->start_sizey = panel->sizey;
    data->start_time = panel_clock();
  }
  region_redraw(region);
}

// Marks the panels that lie wholly inside the dragged one, widened by a margin on each side.
// Inactive panels and tabs are passed over.
void overlap_mark(ARegion *region, const Panel *dragged)
{
  for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
    if (p == dragged || !(p->runtime_flag & PANEL_ACTIVE) || p->paneltab) {
      continue;
    }
    // The margin is a fifth of the dragged panel's size, cut to a twentieth along the direction in
    // which either panel is collapsed.
    float fx = 0.2f, fy = 0.2f;
    if (p->flag & PANEL_CLOSED_X) {
      fx = 0.05f;
    }
    else if (p->flag & PANEL_CLOSED_Y) {
      fy = 0.05f;
    }
    else if (dragged->flag & PANEL_CLOSED_X) {
      fx = 0.05f;
    }
    else if (dragged->flag & PANEL_CLOSED_Y) {
      fy = 0.05f;
    }
    // With the dragged panel at 100, 200 wide and fx 0.2, the other one has to lie between 60 and
    // 340.
    const bool in_x = dragged->ofsx - dragged->sizex * fx < p->ofsx &&
                      p->ofsx + p->sizex < dragged->ofsx + dragged->sizex * (fx + 1.0f);
    const bool in_y = dragged->ofsy - dragged->sizey * fy < p->ofsy &&
                      p->ofsy + p->sizey < dragged->ofsy + dragged->sizey * (fy + 1.0f);
    if (in_x && in_y) {
      p->flag |= PANEL_OVERLAP;
    }
    else {
      p->flag &= short(~PANEL_OVERLAP);
    }
  }
}

/* Pixels to view units along one axis; a view not yet fitted counts one to one. */
float view_scale(float view_size, int pixels)
{
  return (view_size > 0.0f && pixels > 0) ? view_size / float(pixels) : 1.0f;
}

void panel_drag(bContext *C, ARegion *region, Panel *panel, const wmEvent *event)
{
  const auto *data = static_cast<const uiHandlePanelData *>(panel->activedata);
  const rcti &win = region->winrct;
  // Outside the region the panel stays at its last position until the pointer comes back.
  if (event->win_x < win.xmin || event->win_x > win.xmax || event->win_y < win.ymin ||
      event->win_y > win.ymax) {
    return;
  }
  /* Whole drag steps only, towards zero, so a small jitter never moves the panel. */
  const int dx = (event->win_x - data->start_mx) / PANEL_DRAG_STEP * PANEL_DRAG_STEP;
  const int dy = (event->win_y - data->start_my) / PANEL_DRAG_STEP * PANEL_DRAG_STEP;
  const View2D &v2d = region->v2d;
  // Pointer movement is in pixels and offsets are in view units, so a zoomed view needs the scale
  // to keep the panel under the pointer.
  const float sx = view_scale(v2d.cur.xmax - v2d.cur.xmin, win.xmax - win.xmin + 1);
  const float sy = view_scale(v2d.cur.ymax - v2d.cur.ymin, win.ymax - win.ymin + 1);
  panel->snap = 0;
  // Computed from the offsets at the start of the drag, so rounding to whole steps doesn't build
  // up.
  panel->ofsx = short(data->start_ofsx + int(float(dx) * sx));
  panel->ofsy = short(data->start_ofsy + int(float(dy) * sy));
  overlap_mark(region, panel);
  ScrArea *area = region_area(C, region);
  if (ui_panel_alignment(area, region) != PANEL_ALIGN_FREE) {
    // The others cover a fifth of their remaining way with each event and are reordered around the
    // dragged panel, which keeps its own position because it is selected.
    uiPanelsAlignStep(area, region, 0.2f, 1);
  }
  region_redraw(region);
}

void panel_animate_step(bContext *C, ARegion *region, Panel *panel)
{
  const auto *data = static_cast<const uiHandlePanelData *>(panel->activedata);
  const double t = (panel_clock() - data->start_time) / PANEL_ANIMATION_TIME;
  // The square root makes the movement fast at first and slow at the end: after a quarter of the
  // time fac is already 0.5. A negative time counts as 0, as its root would not be a number.
  const float fac = float(std::min(1.0, std::sqrt(std::max(0.0, t))));
  // Ends when all panels are in place or when fac has reached 1, a step that puts them there
  // exactly.
  if (uiPanelsAlignStep(region_area(C, region), region, fac, 0)) {
    region_redraw(region);
    if (fac < 1.0f) {
      return;
    }
  }
  state_set(C, region, panel, PANEL_STATE_EXIT, false);
}

int panel_handler(bContext *C, const wmEvent *event, void *userdata)
{
  auto *panel = static_cast<Panel *>(userdata);
  /* The panel may have been freed with its region: only a found panel may be read. */
  ARegion *region = panel_region_find(C, panel);
  if (!region) {
    return HANDLER_PASS;
  }
  auto *data = static_cast<uiHandlePanelData *>(panel->activedata);
  if (!data) {
    return HANDLER_PASS;
  }
  ScrArea *area = region_area(C, region);
  if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    // Letting go in an aligned region animates the panel into its place in the stack; in a free
    // one it stays where it was dropped.
    if (data->state == PANEL_STATE_DRAG || data->state == PANEL_STATE_SCALE) {
      state_set(C, region, panel,
                ui_panel_alignment(area, region) != PANEL_ALIGN_FREE ? PANEL_STATE_ANIMATE
                                                                     : PANEL_STATE_EXIT,
                false);
    }
  }
  else if (event->kind == MOUSEMOVE || event->kind == TIMER) {
    if (data->state == PANEL_STATE_DRAG) {
      panel_drag(C, region, panel, event);
    }
    else if (data->state == PANEL_STATE_ANIMATE && event->kind == TIMER &&
             event->data == data->anim_timer) {
      panel_animate_step(C, region, panel);
    }
  }
  // state_set may have freed data above, so the pointer has to be read again. Events are consumed
  // while the pointer holds the panel and pass through during an animation and once handling is
  // over.
  data = static_cast<uiHandlePanelData *>(panel->activedata);
  return (data && data->state == PANEL_STATE_ANIMATE) || !data ? HANDLER_PASS : HANDLER_CONSUMED;
}

void panel_handler_remove(bContext *C, void *userdata)
{
  auto *panel = static_cast<Panel *>(userdata);
  /* A panel not found may be freed; freeing its panels released its handling already. */
  if (ARegion *region = panel_region_find(C, panel)) {
    state_set(C, region, panel, PANEL_STATE_EXIT, true);
  }
}

// Without a window there is nothing to search, and true keeps uiPanelsBegin from releasing the
// handling. Handlers marked as removed don't count.
bool panel_handler_running(const bContext *C, const Panel *panel)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return true;
  }
  for (auto *h = first<wmHandlerEntry>(win->modalhandlers); h; h = h->next) {
    if (!h->removed && h->ui_callback == panel_handler && h->ui_data == panel) {
      return true;
    }
  }
  return false;
}

/* The panel is about to be freed or its region closes: its handler must never reach it again. */
void panel_handling_free(Panel *panel)
{
  // Expects a panel with activedata, which is read without a test.
  auto *data = static_cast<uiHandlePanelData *>(panel->activedata);
  if (wmWindowManager *wm = data->wm) {
    if (data->anim_timer) {
      WM_window_timer_remove(wm, nullptr, data->anim_timer);
    }
    // There is no context to tell which window has the handler, so it is removed from each of
    // them.
    for (auto *win = first<wmWindow>(wm->windows); win; win = win->next) {
      WM_ui_handler_remove(&win->modalhandlers, panel_handler, panel_handler_remove, panel);
    }
  }
  MEM_free_block(data);
  panel->activedata = nullptr;
  // The panel record may live on, as after uiPanelsBegin, and must not look held or overlapped.
  panel->flag &= short(~(PANEL_SELECTED | PANEL_OVERLAP));
}

void header_toggle_or_drag(bContext *C, ARegion *region, uiBlock *block, const wmEvent *event,
                           int mx, int my)
{
  Panel *panel = block->panel;
  ScrArea *area = region_area(C, region);
  const int align = ui_panel_alignment(area, region);
  // Only a mouse press depends on where it lands; presses by key go straight to the toggle below.
  if (event->kind == LEFTMOUSE) {
    if (panel->flag & PANEL_CLOSED_X) {
      if (my < block->maxy) {
        state_set(C, region, panel, PANEL_STATE_DRAG, false);
        return;
      }
    }
    else if (panel->control & PANEL_CONTROL_CLOSE) {
      // Distances from the left edge of the header, in block units. With a close control a press
      // beyond 52 drags and one between 28 and 52 toggles; without it the border between toggling
      // and dragging is at 32.
      if (mx <= block->minx + 28) {
        if (align) {
          state_set(C, region, panel, PANEL_STATE_ANIMATE, false);
        }
        else {
          region_redraw(region);
        }
        return;
      }
      if (mx > block->minx + 52) {
        state_set(C, region, panel, PANEL_STATE_DRAG, false);
        return;
      }
    }
    else if (mx > block->minx + 32) {
      state_set(C, region, panel, PANEL_STATE_DRAG, false);
      return;
    }
  }
  if (panel->flag & PANEL_CLOSED_MASK) {
    panel->flag &= short(~PANEL_CLOSED_MASK);
    // A panel snapped to the bottom keeps its header at the edge: collapsed, its offset is -sizey,
    // which puts the top of its body at 0, and opened, the body starts at 0.
    if (panel->snap & PANEL_SNAP_BOTTOM) {
      panel->ofsy = 0;
    }
  }
  else {
    panel->flag |= align == PANEL_ALIGN_HORIZONTAL ? PANEL_CLOSED_X : PANEL_CLOSED_Y;
    if (panel->snap & PANEL_SNAP_BOTTOM) {
      panel->ofsy = short(-panel->sizey);
    }
  }
  // Tabs carry their own copy of the collapse bits, which has to follow the main panel.
  for (Panel *tab = first<Panel>(region->panels); tab; tab = tab->next) {
    if (tab->paneltab == panel) {
      tab->flag = short((tab->flag & ~PANEL_CLOSED_MASK) | (panel->flag & PANEL_CLOSED_MASK));
    }
  }
  if (align) {
    state_set(C, region, panel, PANEL_STATE_ANIMATE, false);
  }
  else {
    region_redraw(region);
  }
}

}  // namespace

void ui_panel_state_set(bContext *C, ARegion *region, Panel *panel, int state)
{
  state_set(C, region, panel, state, false);
}

// Finds the panel under the pointer from the blocks of the region. Tabs and panels without a
// header can't be grabbed or collapsed, so they are skipped. The return value is 0 whatever
// happens.
int ui_panel_region_handler(bContext *C, ARegion *region, const wmEvent *event)
{
  if (!region) {
    return 0;
  }
  for (uiBlock *block = first<uiBlock>(region->uiblocks); block; block = block->next) {
    Panel *panel = block->panel;
    if (!panel || panel->paneltab || !has_header(panel)) {
      continue;
    }
    int mx = event->win_x, my = event->win_y;
    ui_window_to_block_int(region, block, &mx, &my);
    // The header lies above the block, so the tested area reaches that much higher than maxy.
    const bool inside = block->minx <= mx && mx <= block->maxx && block->miny <= my &&
                        my <= block->maxy + PANEL_HEADER_HEIGHT;
    if (event->kind == A && event->state == WM_EVENT_PRESS && inside) {
      // A panel collapsed up still has the bounds of its hidden body, so only its header reacts to
      // the key.
      if (!(panel->flag & PANEL_CLOSED_Y) || my >= block->maxy) {
        header_toggle_or_drag(C, region, block, event, mx, my);
      }
      continue;
    }
    // An active button has priority over the panel beneath it.
    if (uiRegionHasActiveButton(region) || !inside) {
      continue;
    }
    bool on_header;
    // Collapsed to the side, the whole strip at the left serves as the header.
    if (panel->flag & PANEL_CLOSED_X) {
      on_header = block->minx <= mx && mx <= block->minx + PANEL_CLOSED_WIDTH;
    }
    else {
      on_header = block->maxy <= my && my <= block->maxy + PANEL_HEADER_HEIGHT;
    }
    const bool on_corner = (panel->control & PANEL_CONTROL_SCALE) && mx >= block->maxx - 20 &&
                           my <= block->miny + 20;
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_PRESS) {
      if (on_header) {
        header_toggle_or_drag(C, region, block, event, mx, my);
        // Stops at the first panel hit, so one press never acts on two blocks.
        return 0;
      }
      if (on_corner && !(panel->flag & PANEL_CLOSED_MASK)) {
        state_set(C, region, panel, PANEL_STATE_SCALE, false);
        return 0;
      }
    }
    else if ((event->kind == RET || event->kind == NUMPAD_ENTER) &&
             event->state == WM_EVENT_PRESS && on_header) {
      header_toggle_or_drag(C, region, block, event, mx, my);
      return 0;
    }
  }
  return 0;
}

void ui_panels_arrange(const bContext *C, ARegion *region)
{
  bContext *ctx = const_cast<bContext *>(C);
  ScrArea *area = region_area(C, region);
  const int space = panel_space();
  for (uiBlock *block = first<uiBlock>(region->uiblocks); block; block = block->next) {
    Panel *panel = block->panel;
    if (!block->alive || !panel) {
      continue;
    }
    ui_block_bounds_calc(block);
    // Moves the buttons up from below the origin into the panel's body. With height 100 and space
    // 5, a button from -20 to 0 ends up at 75 to 95, which fits the bounds of 0 to sizey set
    // below.
    const float up = float(panel->sizey - space);
    for (uiBut *but = first<uiBut>(block->buttons); but; but = but->next) {
      but->y1 += up;
      but->y2 += up;
    }
    block->minx = block->miny = 0.0f;
    block->maxx = panel->sizex;
    block->maxy = panel->sizey;
  }

  // When a main panel is no longer shown, its first active tab takes over. If B and C are tabs of
  // A and A is gone, B stands alone and both C and A become its tabs.
  for (Panel *gone = first<Panel>(region->panels); gone; gone = gone->next) {
    if (gone->runtime_flag & PANEL_ACTIVE) {
      continue;
    }
    Panel *heir = nullptr;
    for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
      if ((p->runtime_flag & PANEL_ACTIVE) && p->paneltab == gone) {
        heir = p;
        break;
      }
    }
    if (!heir) {
      continue;
    }
    for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
      if (p->paneltab == gone) {
        p->paneltab = heir;
      }
    }
    gone->paneltab = heir;
    // The loop above also pointed the heir at itself, so this must come after it.
    heir->paneltab = nullptr;
  }

  Panel *resized = nullptr;
  if (panels_need_realign(area, region, &resized)) {
    bool handled = false;
    for (Panel *p = first<Panel>(region->panels); p; p = p->next) {
      handled = handled || p->activedata;
    }
    // A resize glides into place. Other causes are settled in one full step, unless a drag or
    // animation is running that will move the panels itself.
    if (resized) {
      state_set(ctx, region, resized, PANEL_STATE_ANIMATE, false);
    }
    else if (!handled) {
      uiPanelsAlignStep(area, region, 1.0f, 0);
    }
  }

  // The live panel with the lowest order gets PANEL_FIRST, and ui_panel_draw leaves out the
  // separator above it.
  Panel *top = nullptr;
  for (uiBlock *block = first<uiBlock>(region->uiblocks); block; block = block->next) {
    if (block->alive && block->panel &&
        (!top || block->panel->sortorder < top->sortorder)) {
      top = block->panel;
    }
  }
  if (top) {
    top->runtime_flag |= PANEL_FIRST;
  }
}

// Arranging comes first, because drawing uses the offsets and button positions it sets.
void uiPanelsEnd(const bContext *C, ARegion *region)
{
  ui_panels_arrange(C, region);
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  // Unselected panels are drawn in the first pass and the held one in the second, so it appears on
  // top of the others.
  for (int selected = 0; selected < 2; selected++) {
    for (uiBlock *block = first<uiBlock>(region->uiblocks); block; block = block->next) {
      if (block->alive && block->panel &&
          bool(block->panel->flag & PANEL_SELECTED) == bool(selected)) {
        uiBlockDrawButtons(C, block);
      }
    }
  }
}

/* ------------------------------------------------------------------ drawing */

void uiPanelTriangleDraw(float x, float y, char direction)
{
  // 'h' points right and 'v' points down; any other direction draws nothing.
  if (direction == 'h') {
    UI_triangle_draw_smooth(x - 1.0f, y, x - 1.0f, y + 11.0f, x + 9.0f, y + 6.25f);
  }
  else if (direction == 'v') {
    UI_triangle_draw_smooth(x - 3.0f, y + 10.0f, x + 7.0f, y + 10.0f, x + 2.25f, y);
  }
}

void uiPanelTriangleDrawRect(const rctf *rect, char direction)
{
  if (direction == 'h') {
    const float ymid = (rect->ymin + rect->ymax) / 2.0f;
    UI_triangle_draw_smooth(rect->xmin, rect->ymin, rect->xmin, rect->ymax, rect->xmax, ymid);
  }
  else if (direction == 'v') {
    const float xmid = (rect->xmin + rect->xmax) / 2.0f;
    UI_triangle_draw_smooth(rect->xmin, rect->ymax, rect->xmax, rect->ymax, xmid, rect->ymin);
  }
}

namespace {

void line(float x1, float y1, float x2, float y2)
{
  glBegin(GL_LINES);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

/* Three diagonal lines across a square, white then black one unit higher. */
void grip_lines(float xmin, float ymin, float xmax, float ymax)
{
  const float dx = (xmax - xmin) / 3.0f, dy = (ymax - ymin) / 3.0f;
  for (int pass = 0; pass < 2; pass++) {
    const float up = float(pass);
    if (pass == 0) {
      glColor4ub(255, 255, 255, 50);
    }
    else {
      glColor4ub(0, 0, 0, 50);
    }
    line(xmin, ymin + up, xmax, ymax + up);
    line(xmin + dx, ymin + up, xmax, ymax - dy + up);
    line(xmin + 2.0f * dx, ymin + up, xmax, ymax - 2.0f * dy + up);
  }
}

}  // namespace

void ui_panel_draw(ARegion * /*region*/, const uiStyle *style, uiBlock *block, const rcti *rect)
{
  Panel *panel = block->panel;
  if (!panel || panel->paneltab || !has_header(panel)) {
    return;
  }
  // Everything below divides by the aspect, so an unset one counts as 1.
  const float aspect = block->aspect > 0.0f ? block->aspect : 1.0f;
  rcti header = *rect;
  header.ymin = rect->ymax;
  // The header sits on top of rect. The small addend keeps a quotient just under a whole number
  // from losing a pixel.
  header.ymax = rect->ymax + int(std::floor(PANEL_HEADER_HEIGHT / aspect + 0.001f));
  const float inset = 5.0f / aspect;
  const char *title = panel->drawname[0] ? panel->drawname : panel->panelname;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // A dark line with a light one right below it separates this panel from the one above.
  if (!(panel->runtime_flag & PANEL_FIRST)) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    line(header.xmin + inset, header.ymax + 1, header.xmax - inset, header.ymax + 1);
    glColor4f(1.0f, 1.0f, 1.0f, 0.25f);
    line(header.xmin + inset, header.ymax, header.xmax - inset, header.ymax);
  }
  if (!(panel->flag & PANEL_CLOSED_X)) {
    // Room for the collapse triangle, and more when there is a close cross as well.
    const int ofs = (panel->control & PANEL_CONTROL_CLOSE) ? 45 : 25;
    rcti text = header;
    text.xmin = header.xmin + int((panel->labelofs + ofs) / aspect + 0.001f);
    UI_theme_color_apply(THC_TITLE);
    if (style) {
      UI_fontstyle_text_draw(&style->paneltitle, &text, title);
    }
    const float size = float(header.ymax - header.ymin);
    const float xmax = float(header.xmax) - inset, xmin = xmax - size;
    const float cx = (xmin + xmax) / 2.0f, cy = (header.ymin + header.ymax) / 2.0f;
    const float half = size * 0.8f / 2.0f;
    grip_lines(cx - half, cy - half, cx + half, cy + half);
  }
  if (!(panel->flag & PANEL_CLOSED_Y)) {
    // Collapsed to the side there is no room for a horizontal title, so it is drawn rotated along
    // the strip.
    if (panel->flag & PANEL_CLOSED_X) {
      rcti text = *rect;
      text.xmin = rect->xmin + int(25.0f / aspect);
      UI_theme_color_apply(THC_TITLE);
      if (style) {
        UI_fontstyle_text_draw_rotated(&style->paneltitle, &text, title);
      }
    }
    else {
      if (panel->flag & PANEL_SELECTED) {
        UI_theme_color_apply_shade(THC_BACK, -120);
        // The corner setting is shared by all round box drawing, so it is saved and put back after
        // the outline.
        const int corners = UI_roundbox_corners_get();
        UI_roundbox_corners_set((panel->control & PANEL_CONTROL_ROUND_ALL)
                                    ? ROUND_ALL
                                    : ROUND_TOP_LEFT | ROUND_TOP_RIGHT);
        UI_roundbox_draw(GL_LINE_LOOP, float(rect->xmin), float(rect->ymin), float(rect->xmax),
                         float(header.ymax + 1), 8.0f);
        UI_roundbox_corners_set(corners);
      }
      if (panel->control & PANEL_CONTROL_SCALE) {
        const float x1 = float(rect->xmax - 18), y1 = float(rect->ymin + 3);
        const float x2 = float(rect->xmax - 3), y2 = float(rect->ymin + 18);
        for (int pass = 0; pass < 2; pass++) {
          if (pass == 0) {
            glColor4ub(255, 255, 255, 50);
          }
          else {
            glColor4ub(0, 0, 0, 50);
          }
          line(x1, y1 + pass, x2, y2 + pass);
          line((x1 + x2) / 2.0f, y1 + pass, x2, (y1 + y2) / 2.0f + pass);
        }
      }
    }
  }
  if (panel->control & PANEL_CONTROL_CLOSE) {
    UI_theme_color_apply(THC_TEXT);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(2.0f);
    const float x = float(rect->xmin + 8), y = float(rect->ymax + 2);
    const float s = 9.375f / aspect;
    line(x, y, x + s, y + s);
    line(x, y + s, x + s, y);
    // Line width and smoothing are GL state that outlives this function, so both are reset for
    // whatever is drawn next.
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
  }
  UI_theme_color_apply(THC_TEXT);
  const float size = float(header.ymax - header.ymin);
  const float xmin = float(header.xmin) + inset;
  rctf tri = {xmin, xmin + size, float(header.ymin), float(header.ymax)};
  // Cutting a quarter off each side leaves a centered square of half the header height: 20 gives
  // 10.
  const float shrink = size * 0.25f;
  tri.xmin += shrink;
  tri.xmax -= shrink;
  tri.ymin += shrink;
  tri.ymax -= shrink;
  // The triangle points right for a collapsed panel and down for an open one.
  uiPanelTriangleDrawRect(&tri, (panel->flag & PANEL_CLOSED_MASK) ? 'h' : 'v');
  glDisable(GL_BLEND);
}

void UI_panel_hooks_install(void)
{
  // Lets the screen code release a panel's handling and a region's blocks without calling into the
  // interface code directly. The blocks are freed with no context.
  HOOK_SET(QKE_screen_hooks, panel_handling_free, panel_handling_free);
  HOOK_SET(QKE_screen_hooks, region_blocks_free,
           [](ARegion *region) { uiBlocksFree(nullptr, &region->uiblocks); });
}
