/* An area's rectangle from its corners, the layout of its regions by alignment and preferred
 * size, their sub-windows and default handlers, the action zones, and changing what an area
 * shows: copying and swapping contents, switching the editor type and back. */

#include "ED_screen.h"
#include "UI_interface.h"
#include "UI_view2d.h"
#include "screen_intern.h"
#include "HOOK_registry.h"

#include "ED_screen_hooks.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_rect.h"

#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace {

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

void rect_zero(rcti *r)
{
  std::memset(r, 0, sizeof(*r));
}

// ax/ay and bx/by may be given in either order, as with the top-right corner zone, so the bounds
// are sorted here while the corners keep their direction for the triangle test in
// area_action_zone_at.
void zone_bounds_update(ScrActionZone *az)
{
  QVI_rcti_init(&az->bounds, std::min(az->ax, az->bx), std::max(az->ax, az->bx),
                std::min(az->ay, az->by), std::max(az->ay, az->by));
}

// The zone is not linked into a list yet. Callers fill in its corners first and append it
// afterwards, which region_zone_tab relies on.
ScrActionZone *zone_new(int kind, ARegion *owner, char side)
{
  auto *az = MEM_calloc_struct<ScrActionZone>("actionzone");
  az->kind = kind;
  az->owner_region = owner;
  az->side = short(side);
  return az;
}

/* Hidden regions get a tab just outside their collapsed rectangle; tabs of the same side line
 * up, and a tab landing on another zone moves aside by 12 pixels. */
void region_zone_tab(ScrArea *area, ScrActionZone *az, const rcti &r, char side)
{
  // az is not in the list yet, so n is one more than the number of zones already on this side. For
  // 't' with xmax 200, the first tab spans x 184 to 192 and the second 168 to 184, so they touch
  // without covering each other.
  int n = 1;
  for (auto *other = first<ScrActionZone>(area->actionzones); other; other = other->next) {
    if (other->side == side) {
      n++;
    }
  }
  switch (side) {
    case 't':
      az->ax = short(r.xmax - 16 * n), az->ay = short(r.ymax + 8);
      az->bx = short(r.xmax - 8 * n), az->by = short(r.ymax + 16);
      break;
    case 'b':
      az->ax = short(r.xmin + 8), az->ay = short(r.ymin - 16);
      az->bx = short(r.xmin + 16), az->by = short(r.ymin - 8);
      break;
    case 'l':
      az->ax = short(r.xmin - 16), az->ay = short(r.ymax - 16 * n);
      az->bx = short(r.xmin - 8), az->by = short(r.ymax - 8 * n);
      break;
    default:
      az->ax = short(r.xmax + 8), az->ay = short(r.ymax - 16 * n);
      az->bx = short(r.xmax + 16), az->by = short(r.ymax - 8 * n);
      break;
  }
  zone_bounds_update(az);
  for (auto *other = first<ScrActionZone>(area->actionzones); other; other = other->next) {
    // Tabs of regions collapsed onto the same line can start at almost the same point. Top and
    // bottom tabs move right, side tabs move down, and the bounds are rebuilt because hit testing
    // reads them first.
    if (std::abs(other->ax - az->ax) < 2 && std::abs(other->ay - az->ay) < 2) {
      if (side == 't' || side == 'b') {
        az->ax = short(az->ax + 12);
        az->bx = short(az->bx + 12);
      } else {
        az->ay = short(az->ay - 12);
        az->by = short(az->by - 12);
      }
      zone_bounds_update(az);
    }
  }
}

// A size stored on the region wins over its type's default. 0 means neither gives one.
int region_pref_width(const ARegion *region)
{
  if (region->sizex) {
    return region->sizex;
  }
  return region->type ? region->type->prefsizex : 0;
}

int region_pref_height(const ARegion *region)
{
  if (region->sizey) {
    return region->sizey;
  }
  return region->type ? region->type->prefsizey : 0;
}

/* Quarter counter 1..4 of a quad split; returns the next counter. */
int region_quad_place(rcti *winrct, rcti *remainder, int quad)
{
  // The halves share no pixel: a remainder of 0 to 99 gives 49, so the left column is 0 to 49 and
  // the right one 50 to 99. Counters 1 to 4 fill bottom left, top left, bottom right and top
  // right.
  const int midx = (remainder->xmin + remainder->xmax) / 2;
  const int midy = (remainder->ymin + remainder->ymax) / 2;
  switch (quad) {
    case 1:
      winrct->xmax = midx;
      winrct->ymax = midy;
      break;
    case 2:
      winrct->xmax = midx;
      winrct->ymin = midy + 1;
      break;
    case 3:
      winrct->xmin = midx + 1;
      winrct->ymax = midy;
      break;
    default:
      winrct->xmin = midx + 1;
      winrct->ymin = midy + 1;
      // The first three quarters leave the remainder whole, since each is cut from the same
      // rectangle. The fourth uses it up, so a region after it finds no space.
      rect_zero(remainder);
      break;
  }
  return quad + 1;
}

/* Lays region out in rect (the remainder or the predecessor's rectangle); false when it does
 * not fit. */
bool region_place(ARegion *region, int align, rcti *rect, int *quad)
{
  // The region starts with the whole rectangle and the cases below trim it. When rect is the
  // predecessor's winrct, shrinking rect shrinks that region as well.
  region->winrct = *rect;
  const int pw = region_pref_width(region), ph = region_pref_height(region);
  switch (align) {
    case RGN_ALIGN_NONE:
      // A region without alignment takes everything. The zeroed rectangle makes later regions that
      // draw on it come out as too small.
      rect_zero(rect);
      return true;
    case RGN_ALIGN_TOP:
    case RGN_ALIGN_BOTTOM:
      // Bounds are inclusive, so ymax - ymin is one less than the row count and a fitting region
      // leaves at least one row over. With rows 0 to 99 and ph 20, a top region gets 80 to 99 and
      // the remainder becomes 0 to 79. On failure rect is untouched, so the next region can still
      // use the space.
      if (rect->ymax - rect->ymin < ph) {
        return false;
      }
      if (align == RGN_ALIGN_TOP) {
        region->winrct.ymin = rect->ymax - ph + 1;
        rect->ymax -= ph;
      } else {
        region->winrct.ymax = rect->ymin + ph - 1;
        rect->ymin = region->winrct.ymax + 1;
      }
      return true;
    case RGN_ALIGN_LEFT:
    case RGN_ALIGN_RIGHT:
    case RGN_OVERLAP_LEFT:
    case RGN_OVERLAP_RIGHT:
      if (rect->xmax - rect->xmin < pw) {
        return false;
      }
      if (align == RGN_ALIGN_RIGHT || align == RGN_OVERLAP_RIGHT) {
        region->winrct.xmin = rect->xmax - pw + 1;
        // An overlapping region does not reduce the remainder, so the regions after it are laid
        // out beneath it at full width.
        if (align == RGN_ALIGN_RIGHT) {
          rect->xmax -= pw;
        }
      } else {
        region->winrct.xmax = rect->xmin + pw - 1;
        if (align == RGN_ALIGN_LEFT) {
          rect->xmin = region->winrct.xmax + 1;
        }
      }
      return true;
    case RGN_ALIGN_VSPLIT:
      // The preferred width decides whether to split, not where. If fewer than 5 pixels would be
      // left beside it, this region keeps the whole rectangle; otherwise the cut is in the middle,
      // so 0 to 199 becomes 0 to 99 and 100 to 199.
      if (rect->xmax - rect->xmin - pw < 5) {
        rect_zero(rect);
      } else {
        region->winrct.xmax = (rect->xmin + rect->xmax) / 2;
        rect->xmin = region->winrct.xmax + 1;
      }
      return true;
    case RGN_ALIGN_HSPLIT:
      if (rect->ymax - rect->ymin - ph < 5) {
        rect_zero(rect);
      } else {
        region->winrct.ymax = (rect->ymin + rect->ymax) / 2;
        rect->ymin = region->winrct.ymax + 1;
      }
      return true;
    case RGN_ALIGN_QSPLIT:
      // The first region of a quad split turns all its successors into quad regions, overwriting
      // their stored alignment, so that region_rects_layout sees the new value when it reaches
      // them. The split needs exactly four regions from here to the end of the list; with another
      // count this region takes the whole rectangle and the others are left without space.
      if (*quad == 0) {
        int count = 1;
        for (ARegion *r = region->next; r; r = r->next) {
          r->alignment = RGN_ALIGN_QSPLIT;
          count++;
        }
        if (count != 4) {
          rect_zero(rect);
          if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
            std::printf("region quadsplit failed\n");
          }
          return true;
        }
        *quad = 1;
      }
      if (*quad >= 1 && *quad <= 4) {
        *quad = region_quad_place(&region->winrct, rect, *quad);
      }
      return true;
    default:
      return true;
  }
}

void region_size_from_rect(ARegion *region)
{
  // Both bounds are part of the region, hence the + 1. A zeroed rectangle therefore gives a size
  // of 1 by 1, not 0.
  region->winx = short(region->winrct.xmax - region->winrct.xmin + 1);
  region->winy = short(region->winrct.ymax - region->winrct.ymin + 1);
}

// st must be the type the regions were made under, as it is handed on to free their data. The
// contents go before the links that hold them.
void region_list_free(SpaceType *st, ListBase *regions)
{
  for (auto *region = first<ARegion>(*regions); region; region = region->next) {
    if (region->headerstr) {
      MEM_free_block(region->headerstr);
      region->headerstr = nullptr;
    }
    QKE_region_free_data(st, region);
  }
  QVI_list_free_links(regions);
}

void region_list_copy(SpaceType *st, ListBase *dst, ListBase *src)
{
  for (auto *region = first<ARegion>(*src); region; region = region->next) {
    QVI_list_push_back(dst, screen_region_copy(st, region));
  }
}

// Last step of an editor change: area->type, the space list and the region list must already be
// final, because the set-up lays out whatever regions the area holds now.
void area_finish_change(bContext *C, ScrArea *area)
{
  ED_area_setup(CTX_get_window_manager(C), CTX_get_window(C), area);
  WM_event_request_mousemove(C);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_CHANGED, area);
  ED_area_mark_redraw(area);
  ED_area_mark_refresh(area);
}

} // namespace

int screen_debug_gap(void)
{
  // The debug value widens the gap between areas; the clamp keeps a stray value from eating up
  // small areas.
  return std::clamp(int(QKE_globals.debug_value), 0, 16);
}

ARegion *screen_region_copy(SpaceType *st, ARegion *region)
{
  ARegion *copy = QKE_region_copy(st, region);
  /* The header text belongs to the source region; the copy shows its buttons. */
  copy->headerstr = nullptr;
  copy->do_draw = 0;
  return copy;
}

/* With the debug value 0 every interior edge is a one-pixel line that belongs to no area. */
void area_rect_compute(ScrArea *area, int window_width, int window_height)
{
  // Sides on the window border stay where they are, interior sides step back by g + 1. With g 0
  // and an edge at x 500, the left area ends at 499 and the right one starts at 501, leaving
  // column 500 to neither.
  const int g = screen_debug_gap();
  rcti &r = area->totrct;
  r.xmin = area->v1->vec[0] <= 0 ? area->v1->vec[0] : area->v1->vec[0] + g + 1;
  r.xmax = area->v4->vec[0] >= window_width - 1 ? area->v4->vec[0] : area->v4->vec[0] - (g + 1);
  r.ymin = area->v1->vec[1] <= 0 ? area->v1->vec[1] : area->v1->vec[1] + g + 1;
  r.ymax = area->v2->vec[1] >= window_height - 1 ? area->v2->vec[1] : area->v2->vec[1] - (g + 1);
  area->winx = short(r.xmax - r.xmin + 1);
  area->winy = short(r.ymax - r.ymin + 1);
}

// List order is layout order: each region takes its slice from what its predecessors left in
// remainder. The caller starts with the area's full rectangle and quad 0, and with the action zone
// list just rebuilt, since zones are appended here.
void region_rects_layout(ScrArea *area, ARegion *region, rcti *remainder, int *quad)
{
  for (; region; region = region->next) {
    rect_zero(&region->winrct);
    const bool split_prev = (region->alignment & RGN_SPLIT_PREV) && region->prev;
    rcti *rect = split_prev ? &region->prev->winrct : remainder;
    // Too small is decided anew at each layout, so a region comes back once the area has grown.
    // The hidden flag is the user's choice and is kept.
    region->flag &= ~RGN_FLAG_TOO_SMALL;
    int align = region->alignment & ~RGN_SPLIT_PREV;
    // The last region fills whatever is left, whatever its alignment says, so no part of the area
    // stays uncovered. Quad regions are exempt because the fourth still has to be cut to its
    // quarter.
    if (!region->next && align != RGN_ALIGN_QSPLIT) {
      align = RGN_ALIGN_NONE;
    }
    bool too_small = false;
    if (!(region->flag & RGN_FLAG_HIDDEN) && align != RGN_ALIGN_FLOAT) {
      if (rect->ymax - rect->ymin < 1 || rect->xmax - rect->xmin < 1) {
        too_small = true;
      } else {
        too_small = !region_place(region, align, rect, quad);
      }
      if (too_small) {
        region->flag |= RGN_FLAG_TOO_SMALL;
        rect_zero(&region->winrct);
      }
    }
    region_size_from_rect(region);
    // Placing this region may have cut the predecessor's rectangle after its size was computed, so
    // that size is computed again.
    if (split_prev) {
      region_size_from_rect(region->prev);
    }
    // A region that is not shown collapses to a line on its own side of the remaining space, which
    // is where its tab is placed. This comes after the size was taken, so winx and winy stay at 1.
    if (region->flag & (RGN_FLAG_HIDDEN | RGN_FLAG_TOO_SMALL)) {
      region->winrct = *remainder;
      switch (align) {
        case RGN_ALIGN_TOP:
          region->winrct.ymin = region->winrct.ymax;
          break;
        case RGN_ALIGN_BOTTOM:
          region->winrct.ymax = region->winrct.ymin;
          break;
        case RGN_ALIGN_RIGHT:
        case RGN_OVERLAP_RIGHT:
          region->winrct.xmin = region->winrct.xmax;
          break;
        default:
          region->winrct.xmax = region->winrct.xmin;
          break;
      }
    }
    // The drag zone lies on the edge facing the rest of the area: a top region is resized by its
    // bottom edge. Unaligned, split and floating regions get none.
    switch (align) {
      case RGN_ALIGN_TOP:
        region_action_zone_add(area, region, 'b');
        break;
      case RGN_ALIGN_BOTTOM:
        region_action_zone_add(area, region, 't');
        break;
      case RGN_ALIGN_LEFT:
      case RGN_OVERLAP_LEFT:
        region_action_zone_add(area, region, 'r');
        break;
      case RGN_ALIGN_RIGHT:
      case RGN_OVERLAP_RIGHT:
        region_action_zone_add(area, region, 'l');
        break;
      default:
        break;
    }
  }
}

// Drops all zones, including those of regions, so region_rects_layout has to follow to add them
// again. The corner zones go in first and so win over region edges that overlap them.
void area_action_zones_init(ScrArea *area)
{
  QVI_list_free_links(&area->actionzones);
  const rcti &r = area->totrct;
  ScrActionZone *bl = zone_new(AZONE_AREA, nullptr, 0);
  bl->ax = short(r.xmin), bl->ay = short(r.ymin);
  bl->bx = short(r.xmin + 11), bl->by = short(r.ymin + 11);
  zone_bounds_update(bl);
  QVI_list_push_back(&area->actionzones, bl);
  ScrActionZone *tr = zone_new(AZONE_AREA, nullptr, 0);
  // Here a is the outer corner and b the inner one, the reverse of the numeric order.
  tr->ax = short(r.xmax + 1), tr->ay = short(r.ymax + 1);
  tr->bx = short(r.xmax - 11), tr->by = short(r.ymax - 11);
  zone_bounds_update(tr);
  QVI_list_push_back(&area->actionzones, tr);
}

void region_action_zone_add(ScrArea *area, ARegion *region, char side)
{
  ScrActionZone *az = zone_new(AZONE_REGION, region, side);
  const rcti &r = region->winrct;
  // A visible region is grabbed by a strip 5 pixels deep just inside its edge: with ymax 99, side
  // 't' covers rows 95 to 99.
  if (region->flag & RGN_FLAG_HIDDEN) {
    region_zone_tab(area, az, r, side);
  } else {
    switch (side) {
      case 't':
        az->ax = short(r.xmin), az->ay = short(r.ymax - 4);
        az->bx = short(r.xmax), az->by = short(r.ymax);
        break;
      case 'b':
        az->ax = short(r.xmin), az->ay = short(r.ymin + 4);
        az->bx = short(r.xmax), az->by = short(r.ymin);
        break;
      case 'l':
        az->ax = short(r.xmin), az->ay = short(r.ymin);
        az->bx = short(r.xmin + 4), az->by = short(r.ymax);
        break;
      default:
        az->ax = short(r.xmax), az->ay = short(r.ymin);
        az->bx = short(r.xmax - 4), az->by = short(r.ymax);
        break;
    }
    zone_bounds_update(az);
  }
  QVI_list_push_back(&area->actionzones, az);
}

ScrActionZone *area_action_zone_at(ScrArea *area, int x, int y)
{
  for (auto *az = first<ScrActionZone>(area->actionzones); az; az = az->next) {
    if (!QVI_rcti_contains_point(&az->bounds, x, y)) {
      continue;
    }
    // Corner zones react only within a triangle of their box. A point in the other half goes on to
    // the later zones, so a region edge there can still be grabbed.
    if (az->kind == AZONE_AREA &&
        !QVI_v2i_point_in_corner_tri(az->ax, az->ay, az->bx, az->by, x, y)) {
      continue;
    }
    return az;
  }
  return nullptr;
}

void area_default_handlers_add(ListBase *handlers, wmWindowManager *wm, int bits)
{
  // The interface handlers need no key configuration and are added before the check below, so they
  // are there even when no keymap can be attached.
  if (bits & ED_KEYMAP_UI) {
    UI_region_handlers_add(handlers);
  }
  static const struct {
    int bit;
    const char *name;
  } keymaps[] = {{ED_KEYMAP_VIEW2D, "View2D"},     {ED_KEYMAP_MARKERS, "Markers"},
                 {ED_KEYMAP_ANIMATION, "Animation"}, {ED_KEYMAP_FRAMES, "Frames"},
                 {ED_KEYMAP_GPENCIL, "Grease Pencil"}, {ED_KEYMAP_HEADER, "Header"}};
  if (!wm || !wm->defaultconf) {
    return;
  }
  for (const auto &km : keymaps) {
    if (bits & km.bit) {
      WM_event_add_keymap_handler(handlers, WM_keymap_ensure(wm->defaultconf, km.name, 0, 0));
    }
  }
}

// The order matters: region types are resolved first because the layout reads preferred sizes from
// them, and sub-windows come last because they take the finished rectangles. It runs again on
// areas already set up, so the init callbacks must cope with repeated calls.
void ED_area_setup(wmWindowManager *wm, wmWindow *win, ScrArea *area)
{
  area->type = QKE_spacetype_find_by_id(area->spacetype);
  // An editor number with no registered type turns into a 3D view. That lookup may fail too, hence
  // the later checks of area->type.
  if (!area->type) {
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    area->type = QKE_spacetype_find_by_id(SPACE_VIEW3D);
  }
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    region->type = QKE_regiontype_find_by_id(area->type, region->regiontype);
  }
  area_rect_compute(area, win->sizex, win->sizey);
  area_action_zones_init(area);
  rcti remainder = area->totrct;
  int quad = 0;
  region_rects_layout(area, first<ARegion>(area->regionbase), &remainder, &quad);
  if (area->type) {
    area_default_handlers_add(&area->handlers, wm, area->type->keymapflag);
    if (area->type->init) {
      area->type->init(wm, area);
    }
  }
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    // A swinid of 0 means the region has no sub-window. Regions not shown give theirs up, existing
    // ones are moved, and missing ones are created.
    if (region->flag & (RGN_FLAG_HIDDEN | RGN_FLAG_TOO_SMALL)) {
      if (region->swinid) {
        wm_subwindow_close(win, region->swinid);
      }
      region->swinid = 0;
    } else if (region->swinid) {
      wm_subwindow_position(win, region->swinid, &region->winrct);
    } else {
      region->swinid = short(wm_subwindow_add(win, &region->winrct));
    }
    if (region->swinid) {
      if (region->type) {
        area_default_handlers_add(&region->handlers, wm, region->type->keymapflag);
        if (region->type->init) {
          region->type->init(wm, region);
        }
      }
    } else {
      // Without a sub-window the region cannot be drawn, so its button blocks are dropped.
      UI_region_blocks_free(nullptr, region);
    }
  }
}

// Brings one region's sub-window in line with its winrct, without a new layout of the area, and
// then sets a pixel projection. A region not shown returns before that, as it has nothing to draw
// into.
void ED_region_subwindow_setup(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return;
  }
  if (region->flag & (RGN_FLAG_HIDDEN | RGN_FLAG_TOO_SMALL)) {
    if (region->swinid) {
      wm_subwindow_close(win, region->swinid);
    }
    region->swinid = 0;
    return;
  }
  if (region->swinid) {
    wm_subwindow_position(win, region->swinid, &region->winrct);
  } else {
    region->swinid = short(wm_subwindow_add(win, &region->winrct));
  }
  region_size_from_rect(region);
  // One unit is one pixel: a width of 200 maps -0.01 to 199.99. The small shift keeps whole
  // coordinates off the exact pixel borders, where rounding could go either way.
  WM_ortho2d_set(-0.01f, float(region->winx) - 0.01f, -0.01f, float(region->winy) - 0.01f);
  glLoadIdentity();
}

void ED_region_hide_toggle(bContext *C, ARegion *region)
{
  region->flag ^= RGN_FLAG_HIDDEN;
  // The region's size is about to change, so its 2D view must be fitted again.
  region->v2d.flag &= ~V2D_IS_INITIALISED;
  if (region->flag & RGN_FLAG_HIDDEN) {
    WM_handlers_release(C, &region->handlers);
  }
  // Without an area and a window in the context only the flags change, and the layout follows at
  // the next ED_area_setup.
  if (ScrArea *area = CTX_get_area(C); area && CTX_get_window(C)) {
    ED_area_setup(CTX_get_window_manager(C), CTX_get_window(C), area);
    ED_area_mark_redraw(area);
  }
}

void ED_region_panels_setup(wmWindowManager *wm, ARegion *region)
{
  View2D &v2d = region->v2d;
  v2d.scroll = short((v2d.scroll | 0x10a) & ~0x80);
  v2d.keepzoom |= 0x4;
  // Must come before the set-up call, which reads the view's flags.
  if (!(v2d.align & 0x4)) {
    v2d.flag &= ~V2D_IS_INITIALISED;
  }
  UI_view2d_setup_for_type(&v2d, UI_V2D_PANELS_UI, region->winx, region->winy);
  if (wm && wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "View2D Buttons List", 0, 0));
  }
}

void ED_region_header_setup(ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_HEADER, region->winx, region->winy);
}

// Mode 1 exchanges the space and region lists without copying, mode 2 appends copies to the
// target's lists, and other values replace the target's contents with copies. The editor type
// fields are copied one way in each mode.
void area_data_copy(ScrArea *target, ScrArea *source, int mode)
{
  // Looked up before spacetype is overwritten: the target's old regions must be freed by the type
  // that made them.
  SpaceType *target_type = QKE_spacetype_find_by_id(target->spacetype);
  SpaceType *source_type = QKE_spacetype_find_by_id(source->spacetype);
  target->headertype = source->headertype;
  target->spacetype = source->spacetype;
  target->butspacetype = source->butspacetype;
  if (mode == 1) {
    std::swap(target->spacedata, source->spacedata);
    std::swap(target->regionbase, source->regionbase);
    return;
  }
  if (mode == 2) {
    // Nothing of the target is freed here, so this mode suits an empty target such as the
    // temporary area in ED_area_swap_contents.
    ListBase spaces = {nullptr, nullptr};
    QKE_spacedata_copy_list(source_type, &spaces, &source->spacedata);
    QVI_list_move_all_to_tail(&target->spacedata, &spaces);
    region_list_copy(source_type, &target->regionbase, &source->regionbase);
    return;
  }
  QKE_spacedata_free_list(&target->spacedata);
  QKE_spacedata_copy_list(source_type, &target->spacedata, &source->spacedata);
  region_list_free(target_type, &target->regionbase);
  region_list_copy(source_type, &target->regionbase, &source->regionbase);
}

// Frees what the area holds but not the area itself, which its list still owns. The editor is
// closed first, while its spaces and regions still exist; with a null C that step is skipped.
void screen_area_release(bContext *C, ScrArea *area)
{
  if (C) {
    ED_area_close(C, area);
  }
  region_list_free(QKE_spacetype_find_by_id(area->spacetype), &area->regionbase);
  QKE_area_free_data(area);
  if (area->handlers.first) {
    WM_handlers_release(C, &area->handlers);
  }
}

// The areas are emptied before their links are freed. The bScreen itself stays with the caller.
void screen_layout_release(bContext *C, bScreen *screen)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    screen_area_release(C, area);
  }
  region_list_free(nullptr, &screen->regionbase);
  QVI_list_free_links(&screen->vertbase);
  QVI_list_free_links(&screen->edgebase);
  QVI_list_free_links(&screen->areabase);
}

void ED_area_swap_contents(bContext *C, ScrArea *a1, ScrArea *a2)
{
  ED_area_close(C, a1);
  ED_area_close(C, a2);
  // Three copies through a temporary area: a1 to tmp, a2 to a1, tmp to a2. Both areas end up with
  // new spaces and regions, so pointers to the old ones must not be kept across this call.
  auto *tmp = MEM_calloc_struct<ScrArea>("addscrarea");
  area_data_copy(tmp, a1, 2);
  area_data_copy(a1, a2, 0);
  area_data_copy(a2, tmp, 0);
  if (wmWindow *win = CTX_get_window(C)) {
    ED_area_setup(CTX_get_window_manager(C), win, a1);
    ED_area_setup(CTX_get_window_manager(C), win, a2);
  }
  // The temporary area was never set up in a window, so freeing its regions, its data and the
  // block is enough.
  region_list_free(QKE_spacetype_find_by_id(tmp->spacetype), &tmp->regionbase);
  QKE_area_free_data(tmp);
  MEM_free_block(tmp);
  WM_event_request_mousemove(C);
  ED_area_mark_redraw(a1);
  ED_area_mark_refresh(a1);
  ED_area_mark_redraw(a2);
  ED_area_mark_refresh(a2);
}

/* The area's first space of that editor type, or null. */
static SpaceLink *space_of_type(ScrArea *area, int space_type)
{
  for (auto *sl = first<SpaceLink>(area->spacedata); sl; sl = sl->next) {
    if (sl->spacetype == space_type) {
      return sl;
    }
  }
  return nullptr;
}

/* The active space's regions live in the area; every inactive space keeps its own, so an
 * editor's view survives switching away and back. */
void ED_area_space_set(bContext *C, ScrArea *area, int space_type)
{
  if (area->spacetype == space_type) {
    return;
  }
  SpaceType *st = QKE_spacetype_find_by_id(space_type);
  /* An editor that can make no space of its own (the empty one) would be shown over the current
   * editor's space and regions, which its type cannot draw: the area keeps what it shows. */
  if (!(st && st->create) && !space_of_type(area, space_type)) {
    // The editor menu may already have written the refused type here; putting it back makes the
    // button show the real editor.
    area->butspacetype = area->spacetype;
    return;
  }
  ED_area_close(C, area);
  // Kept because area->type is replaced below, while the old regions may still have to be freed
  // under their own type.
  SpaceType *old_type = area->type ? area->type : QKE_spacetype_find_by_id(area->spacetype);
  auto *old_space = first<SpaceLink>(area->spacedata);
  area->spacetype = area->butspacetype = char(space_type);
  area->type = st;

  // Must run before area->regionbase is overwritten, or the old regions would be lost. It captures
  // old_space by reference, so clearing that pointer further down makes it free the regions
  // instead.
  auto hand_regions_to_old = [&]() {
    if (old_space) {
      QVI_list_move_all_to_tail(&old_space->regionbase, &area->regionbase);
    } else {
      region_list_free(old_type, &area->regionbase);
    }
  };

  SpaceLink *found = space_of_type(area, space_type);
  /* A space that kept no regions is made anew only when its editor can make one: otherwise it
   * is shown again with the regions the area has (switching to an editor without a constructor
   * leaves them there), not freed. */
  if (found && (found->regionbase.first || !st || !st->create)) {
    if (found->regionbase.first) {
      hand_regions_to_old();
      area->regionbase = found->regionbase;
      // The links now belong to the area; emptying the space's list head keeps them from having
      // two owners.
      found->regionbase = {nullptr, nullptr};
    }
    // The front of the list is the active space. From [view, image], switching to the image editor
    // gives [image, view], and ED_area_space_previous finds its way back from this order.
    QVI_list_unlink(&area->spacedata, found);
    QVI_list_push_front(&area->spacedata, found);
  } else {
    if (found) {
      /* The area's own space is going: its regions go with it, not back into it. */
      if (found == old_space) {
        old_space = nullptr;
      }
      if (st && st->free) {
        st->free(found);
      }
      QVI_list_unlink_free(&area->spacedata, found);
    }
    if (st && st->create) {
      // The old regions are handed over only once a new space exists, since its region list is
      // what replaces them.
      if (SpaceLink *created = st->create(C)) {
        QVI_list_push_front(&area->spacedata, created);
        hand_regions_to_old();
        area->regionbase = created->regionbase;
        created->regionbase = {nullptr, nullptr};
      }
    }
  }
  area_finish_change(C, area);
}

void ED_area_space_previous(bContext *C, ScrArea *area)
{
  auto *sl = area ? first<SpaceLink>(area->spacedata)
                  : static_cast<SpaceLink *>(CTX_get_space_data(C));
  if (!area) {
    area = CTX_get_area(C);
  }
  if (!area) {
    return;
  }
  // The browser is shut down while its space is still the active one, before the switch below.
  if (sl && sl->spacetype == SPACE_FILE && ED_screen_hooks.file_browser_exit) {
    ED_screen_hooks.file_browser_exit(C, area);
  }
  // The second space in the list is the one shown before. A file browser there is passed over if a
  // third space exists: [image, file, text] leads to text, but [image, file] to file. With no
  // second space the info editor is shown.
  int type = SPACE_INFO;
  if (sl && sl->next) {
    type = sl->next->spacetype;
    if (type == SPACE_FILE && sl->next->next) {
      type = sl->next->next->spacetype;
    }
  }
  ED_area_space_set(C, area, type);
  ED_area_mark_redraw(area);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_CHANGED, area);
}
