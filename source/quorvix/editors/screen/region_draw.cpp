/* Drawing one region (clip rectangle, theme, header text or the type's draw callback, emboss),
 * the redraw tags, the generic header and panel-list drawers, the header's editor-type menu and
 * the screen overlays: area borders, the merge preview and the action-zone marks. */

#include "ED_screen.h"
#include "screen_intern.h"

#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_panel.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "WM_draw_api.h"
#include "WM_notifier_api.h"

#include "QKE_context.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_rect.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "space_types.h"
#include "style_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Paints the regions of a screen and the overlays above them with immediate-mode OpenGL. Redraw
// requests gather in a region's do_draw and drawrct; ED_region_draw narrows them to the visible
// rectangle, sets the theme, draws the header text, the type's callback or a plain background, and
// then resets both. The header and panel drawers build their UI blocks first, measure them, and
// give the extent to the region's 2D view. The screen overlays work on the whole window instead
// and clear the flag that asked for them once they have drawn.
const char ED_area_editor_type_menu[] =
    "Editor type:%t|3D View %x1|%l|Timeline %x15|Graph Editor %x2|DopeSheet %x12|NLA Editor "
    "%x13|%l|UV/Image Editor %x6|Video Sequence Editor %x8|Text Editor %x9|Node Editor "
    "%x16|Logic Editor %x17|%l|Properties %x4|Outliner %x3|User Preferences %x19|Info%x7|%l|File "
    "Browser %x5|%l|Console %x18";

namespace {

// The cast is unchecked, so the caller must name the type the list really holds. An empty list
// gives null, which ends the callers' loops at once.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

constexpr int HEADER_TEXT_SIZE = 256;
constexpr int PANEL_NO_HEADER = 0x2;
constexpr int TH_TEXT = 3, TH_HEADER = 6, TH_HEADERDESEL = 7, TH_BACK = 2, TH_PREVIEW_BACK = 89;

/* A root layout of the block at (x, y); size is its width (vertical) or height. */
uiLayout *layout_begin(uiBlock *block, bool vertical, int type, int x, int y, int size, int unit)
{
  return uiLayoutRootBegin(block, vertical, type, x, y, size, unit, UI_style_get());
}

// The scroller data lives only for this call: what compute returns must go back through release
// after painting.
void view2d_scrollers_draw(const bContext *C, View2D *v2d)
{
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void rect_zero(rcti *r)
{
  std::memset(r, 0, sizeof(*r));
}

// Emits vertices only, so the caller must have a glBegin(GL_LINES) open; that lets many lines
// share one batch.
void line(float x0, float y0, float x1, float y1)
{
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
}

/* Right and bottom darker, top and left lighter, one pixel inside the visible rectangle. */
void region_emboss_draw(const rcti &r)
{
  glEnable(GL_BLEND);
  // With this blend the lines tint what the region has drawn instead of replacing it: black at
  // alpha 50 darkens by about a fifth (50/255).
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float x0 = float(r.xmin), x1 = float(r.xmax), y0 = float(r.ymin), y1 = float(r.ymax);
  glBegin(GL_LINES);
  glColor4ub(0, 0, 0, 50);
  line(x1, y0, x1, y1);
  glColor4ub(0, 0, 0, 80);
  line(x0, y0, x1, y0);
  glColor4ub(255, 255, 255, 60);
  line(x0, y1, x1, y1);
  glColor4ub(255, 255, 255, 50);
  line(x0, y0, x0, y1);
  glEnd();
  glDisable(GL_BLEND);
}

// Draws the four sides shifted by offset pixels, inside the caller's open GL_LINES batch. v1 is
// the lower left corner and v3 the upper right. A side lying on the window's border is left out:
// in a window 1920 wide, a right side at x 1919 fails the test against width - 1.
void area_side_lines(const ScrArea *area, int offset, int width, int height)
{
  const float o = float(offset);
  const float x1 = area->v1->vec[0], y1 = area->v1->vec[1];
  const float x3 = area->v3->vec[0], y3 = area->v3->vec[1];
  if (area->v3->vec[0] < width - 1) {
    line(x3 + o, y1, x3 + o, y3);
  }
  if (area->v1->vec[0] > 0) {
    line(x1 + o, y1, x1 + o, y3);
  }
  if (area->v3->vec[1] < height - 1) {
    line(x1, y3 + o, x3, y3 + o);
  }
  if (area->v1->vec[1] > 0) {
    line(x1, y1 + o, x3, y1 + o);
  }
}

/* The merge arrow over the target area: a triangle head and a shaft, quarter and eighth of the
 * smaller side, pointing the way the target is absorbed. */
void merge_arrow_draw(const ScrArea *target, char dir)
{
  const float w = float(target->v3->vec[0] - target->v1->vec[0]);
  const float h = float(target->v3->vec[1] - target->v1->vec[1]);
  const float cx = float(target->v1->vec[0]) + w / 2, cy = float(target->v1->vec[1]) + h / 2;
  // Scaling by the smaller side keeps the arrow in proportion in long, thin areas: for 400 by 240,
  // big is 60 and small is 30.
  const float big = std::min(w, h) / 4, small = std::min(w, h) / 8;
  const bool vertical = dir == 'u' || dir == 'd';
  const float sign = (dir == 'l' || dir == 'u') ? -1.0f : 1.0f;
  // Maps arrow space to the window: along runs towards the tip, across is sideways. For 'r' a
  // positive along adds to x, for 'l' it subtracts. For 'u' sign is -1, so cy - sign * along moves
  // up, and for 'd' it moves down. The shapes below are therefore written once for all four
  // directions.
  auto vtx = [&](float along, float across) {
    if (vertical) {
      glVertex2f(cx + across, cy - sign * along);
    } else {
      glVertex2f(cx + sign * along, cy + across);
    }
  };
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(0, 0, 0, 50);
  glBegin(GL_TRIANGLES);
  vtx(big, 0), vtx(0, big), vtx(0, -big);
  // A second head, moved forward by small. Where it overlaps the first, the translucent black is
  // blended twice and looks darker.
  vtx(big + small, 0), vtx(small, big), vtx(small, -big);
  glEnd();
  glBegin(GL_QUADS);
  vtx(0, small / 2), vtx(-big, small / 2), vtx(-big, -small / 2), vtx(0, -small / 2);
  // A detached dash behind the shaft: with big 60 and small 30 the shaft runs from 0 to -60 and
  // the dash from -90 to -120.
  vtx(-big - small, small / 2), vtx(-big - 2 * small, small / 2),
      vtx(-big - 2 * small, -small / 2), vtx(-big - small, -small / 2);
  glEnd();
  glDisable(GL_BLEND);
}

void area_brighten(const ScrArea *area)
{
  glEnable(GL_BLEND);
  // The result is source times destination plus destination times source alpha. For white at alpha
  // 50 that is the old colour times 1 + 50/255, about 1.2, so bright pixels saturate and black
  // stays black.
  glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  glColor4ub(255, 255, 255, 50);
  glRecti(area->v1->vec[0], area->v1->vec[1], area->v3->vec[0], area->v3->vec[1]);
  glDisable(GL_BLEND);
}

// Expects blending to be on already; screen_action_zones_draw enables it around the whole loop.
// The strokes are drawn in translucent white and then in black one pixel up and to the right, so
// that they show on light and dark backgrounds alike.
void corner_zone_draw(const ScrActionZone *az)
{
  const float dx = float(az->bx - 2 - az->ax), dy = float(az->ay - 1 - (az->by - 3));
  for (int pass = 0; pass < 2; pass++) {
    const float out = float(pass);
    if (pass == 0) {
      glColor4ub(255, 255, 255, 80);
    } else {
      glColor4ub(0, 0, 0, 150);
    }
    glBegin(GL_LINES);
    for (float shorten : {0.0f, 0.3f, 0.6f}) {
      line(float(az->ax) + shorten * dx + out, float(az->by - 3) + shorten * dy + out,
           float(az->bx - 2) + out, float(az->ay - 1) + out);
    }
    glEnd();
  }
}

void region_zone_draw(const ScrActionZone *az)
{
  // The mark stands for a region that is folded away, so a zone with no owner, or with a visible
  // one, draws nothing.
  if (!az->owner_region || !(az->owner_region->flag & RGN_FLAG_HIDDEN)) {
    return;
  }
  const float cx = float(az->ax + az->bx) / 2, cy = float(az->ay + az->by) / 2;
  const float radius = 4.25f;
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POLYGON_SMOOTH);
  glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
  // The first pass fills the disc in white. The colour set at the end of the body then applies to
  // the outline pass and also to the plus sign after the loop, so moving that call changes all
  // three.
  for (GLenum mode : {GLenum(GL_POLYGON), GLenum(GL_LINE_LOOP)}) {
    glBegin(mode);
    for (int i = 0; i < 16; i++) {
      const float a = float(i) * 2.0f * 3.14159265f / 16.0f;
      glVertex2f(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    glEnd();
    glColor4f(0.2f, 0.2f, 0.2f, 0.9f);
  }
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  glBegin(GL_LINES);
  line(cx - 2, cy, cx + 3, cy);
  line(cx, cy - 2, cx, cy + 3);
  glEnd();
}

/* Headers in their header colour (lighter while the pointer is in the area), every other
 * region in the editor's background. */
void region_background_clear(bContext *C, const ARegion *region)
{
  if (region->regiontype == RGN_TYPE_HEADER) {
    UI_theme_clear_color(ED_screen_area_has_focus(C) ? TH_HEADER : TH_HEADERDESEL);
  } else {
    UI_theme_clear_color(TH_BACK);
  }
  glClear(GL_COLOR_BUFFER_BIT);
}

// Adapts the button callback's untyped signature; area is the pointer that
// ED_area_header_editor_type_button registered.
void editor_type_chosen(bContext *C, void *area, void * /*unused*/)
{
  ED_area_editor_type_chosen(C, static_cast<ScrArea *>(area));
}

} // namespace

// Works out the part of a region that earlier overlapping siblings leave visible. With the region
// at x 0 to 999, a left overlap at 0 to 199 moves xmin to 200 and a right overlap at 800 to 999
// moves xmax to 799. Only regions before this one in the list count, so list order decides who
// covers whom.
void region_clip_rect(const ARegion *region, rcti *r_rect)
{
  *r_rect = region->winrct;
  // The split bit is combined with the alignment value and must be masked off before comparing.
  // Regions that are overlaps themselves keep their full rectangle.
  const int align = region->alignment & ~RGN_SPLIT_PREV;
  if (align == RGN_OVERLAP_LEFT || align == RGN_OVERLAP_RIGHT) {
    return;
  }
  for (const ARegion *prev = region->prev; prev; prev = prev->prev) {
    rcti out;
    // Only the yes or no of the intersection matters here; out is not read. Hidden regions and
    // those split from their predecessor take no space from this one.
    if (!QVI_rcti_intersection(&prev->winrct, r_rect, &out) || (prev->flag & RGN_FLAG_HIDDEN) ||
        (prev->alignment & RGN_SPLIT_PREV)) {
      continue;
    }
    const int prev_align = prev->alignment & ~RGN_SPLIT_PREV;
    if (prev_align == RGN_OVERLAP_LEFT) {
      r_rect->xmin = prev->winrct.xmax + 1;
    } else if (prev_align == RGN_OVERLAP_RIGHT) {
      r_rect->xmax = prev->winrct.xmin - 1;
    } else {
      // An intersecting region with any other alignment ends the walk, so regions still further
      // back no longer narrow the rectangle.
      break;
    }
  }
}

// Prepares clip, theme and projection as ED_region_draw does, for drawing outside the normal
// redraw: do_draw and drawrct stay untouched, so a pending redraw is still due afterwards.
void ED_region_draw_setup(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  ScrArea *area = CTX_get_area(C);
  rcti clip;
  region_clip_rect(region, &clip);
  if (win) {
    wmSubWindowSet(win, region->swinid, &clip);
  }
  // Space types below SPACE_VIEW3D, and regions without an area, fall back to the 3D view's theme.
  UI_theme_set(area ? std::max<int>(area->spacetype, SPACE_VIEW3D) : SPACE_VIEW3D,
               region->regiontype);
  ED_region_ortho_pixels(region);
}

void ED_region_draw(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  ScrArea *area = CTX_get_area(C);
  rcti clip;
  region_clip_rect(region, &clip);
  // A partial request is cut to the visible part: a request for x 100 to 300 with a clip starting
  // at 200 leaves 200 to 300. Any other state draws the whole visible rectangle.
  if (region->do_draw == RGN_DRAW_PARTIAL) {
    rcti out;
    if (QVI_rcti_intersection(&region->drawrct, &clip, &out)) {
      region->drawrct = out;
    } else {
      rect_zero(&region->drawrct);
    }
  } else {
    region->drawrct = clip;
  }
  if (win) {
    wmSubWindowSet(win, region->swinid, &region->drawrct);
  }
  UI_theme_set(area ? std::max<int>(area->spacetype, SPACE_VIEW3D) : SPACE_VIEW3D,
               region->regiontype);
  // Text set through ED_area_header_text_set takes the place of the type's own drawing until it is
  // removed.
  if (region->headerstr) {
    UI_theme_clear_color(TH_HEADER);
    glClear(GL_COLOR_BUFFER_BIT);
    UI_theme_color_apply(TH_TEXT);
    UI_style_text_draw(20.0f, 8.0f, region->headerstr);
  } else if (region->type && region->type->draw) {
    region->type->draw(C, region);
  } else {
    /* An editor that draws nothing yet still owns its pixels: whatever the screen showed there
     * before (a maximised view, another screen) must not stay. */
    region_background_clear(C, region);
  }
  // Comes after the draw callback, because that is where drawers such as ED_region_header_draw
  // begin the region's current blocks.
  UI_region_blocks_free_inactive(C, region);
  if (area) {
    rcti local = clip;
    // The clip is in window coordinates while the projection starts at the region's corner: with
    // the region at x 400, a clip of 600 to 999 becomes 200 to 599.
    QVI_rcti_translate(&local, -region->winrct.xmin, -region->winrct.ymin);
    // The callback may have left its own projection behind, and the emboss is given in pixels.
    ED_region_ortho_pixels(region);
    region_emboss_draw(local);
  }
  ED_region_ortho_pixels(region);
  // The request is cleared last, so a redraw tag that the callback sets on this same region is
  // dropped as well.
  region->do_draw = 0;
  rect_zero(&region->drawrct);
}

// A full request needs no rectangle, since ED_region_draw fills drawrct from the clip; zeroing it
// drops whatever partial requests had gathered.
void ED_region_mark_redraw(ARegion *region)
{
  if (region) {
    region->do_draw = RGN_DRAW_FULL;
    rect_zero(&region->drawrct);
  }
}

// Requests add up until the next draw. A pending full redraw already covers the new one, and two
// partial ones merge into their bounding box: x 0 to 50 and 200 to 250 become 0 to 250, the gap
// included. rect must not be null when the region is not yet fully tagged.
void ED_region_mark_redraw_partial(ARegion *region, const rcti *rect)
{
  if (!region || region->do_draw == RGN_DRAW_FULL) {
    return;
  }
  if (region->do_draw == 0) {
    region->do_draw = RGN_DRAW_PARTIAL;
    region->drawrct = *rect;
    return;
  }
  rcti &d = region->drawrct;
  d.xmin = std::min(d.xmin, rect->xmin);
  d.xmax = std::max(d.xmax, rect->xmax);
  d.ymin = std::min(d.ymin, rect->ymin);
  d.ymax = std::max(d.ymax, rect->ymax);
}

void ED_area_mark_redraw(ScrArea *area)
{
  if (!area) {
    return;
  }
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    ED_region_mark_redraw(region);
  }
}

// Only raises the refresh flag; a caller that also wants the pixels renewed must tag a redraw.
void ED_area_mark_refresh(ScrArea *area)
{
  if (area) {
    area->do_refresh = 1;
  }
}

// Sets the text on each header region of the area, or removes it when text is null. The region
// owns its buffer, which is allocated on first use and reused by later calls, so text that changes
// often does not allocate each time. area must not be null.
void ED_area_header_text_set(ScrArea *area, const char *text)
{
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    if (region->regiontype != RGN_TYPE_HEADER) {
      continue;
    }
    if (text) {
      if (!region->headerstr) {
        region->headerstr = static_cast<char *>(MEM_alloc_block(HEADER_TEXT_SIZE, "headerprint"));
      }
      QVI_str_copy_bounded(region->headerstr, text, HEADER_TEXT_SIZE);
    } else if (region->headerstr) {
      MEM_free_block(region->headerstr);
      region->headerstr = nullptr;
    }
    ED_region_mark_redraw(region);
  }
}

void ED_region_ortho_pixels(ARegion *region)
{
  // The window rectangle includes both end pixels, hence the + 1: x 0 to 99 is 100 pixels wide.
  const int width = region->winrct.xmax - region->winrct.xmin + 1;
  const int height = region->winrct.ymax - region->winrct.ymin + 1;
  // Shifting the range by 0.375 puts whole-number coordinates inside a pixel and not on its edge,
  // where rounding could pick either neighbour. A width of 100 maps -0.375 to 99.625.
  WM_ortho2d_set(-0.375f, float(width) - 0.375f, -0.375f, float(height) - 0.375f);
  glLoadIdentity();
}

void ED_region_header_draw(bContext *C, ARegion *region)
{
  region_background_clear(C, region);
  UI_view2d_ortho_apply(C, &region->v2d);
  int x = 8, maxco = 8;
  const int y = 23;
  if (region->type) {
    for (auto *ht = first<HeaderType>(region->type->headertypes); ht; ht = ht->next) {
      // Each header type gets a block and layout of its own, while x carries over from one to the
      // next so that they line up from left to right.
      uiBlock *block = UI_block_begin(C, region, "header buttons");
      uiLayout *layout = layout_begin(block, false, LAYOUT_HEADER, x, y, 20, 1);
      if (ht->draw) {
        Header header = {ht, layout};
        ht->draw(C, &header);
        x += layout->w;
        maxco = std::max(maxco, x);
      }
      int yco = 0;
      uiBlockPlaceLayouts(block, &x, &yco);
      maxco = std::max(maxco, x);
      uiBlockFinish(C, block);
      uiBlockDrawButtons(C, block);
    }
  }
  // The scrollable width is the furthest x reached plus 100, so it is at least 108 even with no
  // header types. The height is handed back as it was.
  UI_view2d_total_rect_set(&region->v2d, maxco + 100,
                           int(region->v2d.tot.ymax - region->v2d.tot.ymin));
  UI_view2d_ortho_restore(C);
}

/* Panels stack down (vertical) or line up to the right; the 2D view's total rectangle gets the
 * scroll-bar margin of 17 pixels on both axes. */
void ED_region_panels_build_draw(bContext *C, ARegion *region, bool vertical, const char *context,
                                 int tab)
{
  View2D *v2d = &region->v2d;
  ScrArea *area = CTX_get_area(C);
  const uiStyle *style = UI_style_get();
  const int panelspace = style ? style->panelspace : 0;
  const int panelouter = style ? style->panelouter : 0;
  // Vertical panels fill the view's current width; panels in a row have a fixed width of 340.
  const int w = vertical ? int(v2d->cur.xmax - v2d->cur.xmin) : 340;
  const int unit = (region->type && region->type->prefsizex) ? 10 : 20;
  int x = 0, y = -panelouter, ylast = -panelouter;
  // A negative tab means the region has no tabs. The result decides below whether the total size
  // is stretched to at least the visible size.
  const bool tab_stored = tab >= 0 && UI_view2d_tab_switch(v2d, tab) != 0;
  uiPanelsBegin(C, region);
  UI_view2d_ortho_apply(C, v2d);
  for (auto *pt = region->type ? first<PanelType>(region->type->paneltypes) : nullptr; pt;
       pt = pt->next) {
    // A panel type with an empty context shows in every context, and a null context turns the
    // filter off.
    if (context && pt->context[0] && std::strcmp(context, pt->context) != 0) {
      continue;
    }
    if (!pt->draw || (pt->poll && !pt->poll(C, pt))) {
      continue;
    }
    uiBlock *block = UI_block_begin(C, region, pt->idname);
    int open = 1;
    // open goes in as 1 and uiPanelBegin can change it; a closed panel keeps its header but skips
    // the body.
    Panel *panel = uiPanelBegin(area, region, block, pt, &open);
    const int hh = (pt->flag & PANEL_NO_HEADER) ? 0 : 20;
    if (vertical) {
      y -= hh;
    }
    if (pt->draw_header && panel && hh && (open || vertical)) {
      panel->layout = layout_begin(block, false, LAYOUT_HEADER, 22, panelspace + hh, hh, unit);
      pt->draw_header(C, panel);
      int xco = 22, yco = 0;
      uiBlockPlaceLayouts(block, &xco, &yco);
      // Records how far the header's own buttons reached past their start at 22: ending at 42
      // gives 20.
      panel->labelofs = short(xco - 22);
      panel->layout = nullptr;
    }
    int h = 0;
    if (open && panel) {
      const int kind = region->regiontype == RGN_TYPE_TOOLS ? LAYOUT_TOOLSHELF : LAYOUT_PANEL;
      panel->layout = layout_begin(block, true, kind, panelspace, 0, w - 2 * panelspace, unit);
      pt->draw(C, panel);
      int xco = 0, yco = 0;
      uiBlockPlaceLayouts(block, &xco, &yco);
      // The layout pointer is only meant for the duration of the callback, so it is dropped once
      // the layout has been placed.
      panel->layout = nullptr;
      // Layouts grow downwards, so yco comes back negative: -120 with a panelspace of 4 gives a
      // height of 128.
      h = -yco + 2 * panelspace;
    }
    uiPanelEnd(block, w, h);
    uiBlockFinish(C, block);
    if (vertical) {
      // With panelouter 4, a headed panel of height 128 takes y from -4 to -24 for the header and
      // then to -156, so the total height becomes 156.
      y -= h + (hh ? panelouter : 0);
    } else {
      x += w;
      ylast = std::min(-panelouter, -h - panelouter - hh);
    }
  }
  int total_w = vertical ? x + w : x;
  int total_h = vertical ? -y : -ylast;
  // If either extent is zero, as in a row where no panel passed the filters, both become 340 and
  // the view never gets an empty rectangle.
  if (total_w == 0 || total_h == 0) {
    total_w = total_h = 340;
  }
  UI_theme_clear_color(region->regiontype == RGN_TYPE_PREVIEW ? TH_PREVIEW_BACK : TH_BACK);
  // The clear waits until the panels are built, and uiPanelsEnd follows it; anything painted
  // before this point would be wiped.
  glClear(GL_COLOR_BUFFER_BIT);
  if (vertical) {
    v2d->keepofs = short((v2d->keepofs | 0x12) & ~0x0c);
    // Each orientation sets one scroll bit and clears the other's, so a region that changes
    // orientation keeps nothing from the previous one.
    v2d->scroll = short((v2d->scroll | 0x100) & ~0x80);
    if (!tab_stored) {
      total_h = std::max(total_h, int(v2d->cur.ymax - v2d->cur.ymin));
    }
  } else {
    v2d->keepofs = short(v2d->keepofs & ~0x1e);
    v2d->scroll = short((v2d->scroll | 0x80) & ~0x100);
    if (!tab_stored) {
      total_w = std::max(total_w, int(v2d->cur.xmax - v2d->cur.xmin));
    }
  }
  UI_view2d_total_rect_set(v2d, total_w + 17, total_h + 17);
  // Applied again because the flags and the total rectangle have changed since the first call, and
  // the panels must be drawn with the updated view.
  UI_view2d_ortho_apply(C, v2d);
  uiPanelsEnd(C, region);
  UI_view2d_ortho_restore(C);
  view2d_scrollers_draw(C, v2d);
}

// The menu button has already written the choice to butspacetype; this step makes it the area's
// real editor, tags the redraw and then notifies the listeners.
void ED_area_editor_type_chosen(bContext *C, ScrArea *area)
{
  if (!area) {
    return;
  }
  ED_area_space_set(C, area, area->butspacetype);
  ED_area_mark_redraw(area);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_CHANGED, area);
}

int ED_area_header_editor_type_button(bContext *C, uiBlock *block, int y)
{
  ScrArea *area = CTX_get_area(C);
  if (area) {
    // The button edits butspacetype and not spacetype, so the editor changes only when the
    // callback runs. The limits 1 to 19 span the numbers used in the menu string.
    uiBut *but = uiButDefineIconTextChar(
        block, BTYPE_MENU, 1, 104, ED_area_editor_type_menu, 8, short(y), 30, 20,
        &area->butspacetype, 1.0f, 19.0f, 0, 0,
        "Displays current editor type. Click for menu of available types");
    uiButCallbackSet(but, editor_type_chosen, area, nullptr);
  }
  // The next free x, 42, is returned even without an area, so what follows keeps its place.
  return 8 + 30 + 4;
}

int ED_area_header_pulldown_toggle_button(bContext *C, uiBlock *block, int y)
{
  ScrArea *area = CTX_get_area(C);
  // A full area has no type button, so the toggle sits at x 8 and the result is 28; otherwise it
  // sits at 42 and the result is 62.
  const int x = (area && area->full) ? 8 : ED_area_header_editor_type_button(C, block, y);
  if (area) {
    UI_block_emboss_set(block, false);
    const bool hidden = area->flag & AREA_FLAG_HEADER_MENUS_HIDDEN;
    UI_icon_toggle_add(block, AREA_FLAG_HEADER_MENUS_HIDDEN, hidden ? 11 : 10, x, y, 20, 18,
                       &area->flag, hidden ? "Show pulldown menus" : "Hide pulldown menus");
    UI_block_emboss_set(block, true);
  }
  return x + 20;
}

// File reads and window changes redraw the region whatever its type. The type's listener still
// receives those notes too, so it need not handle the redraw itself.
void ED_region_notifier_listen(ARegion *region, wmNoticeEntry *note)
{
  const unsigned int code = WM_notifier_code(note);
  const unsigned int category = code & NOTIFY_CATEGORY_MASK;
  if ((category == NOTIFY_WM && (code & NOTIFY_DATA_MASK) == NDATA_FILE_READ) ||
      category == NOTIFY_WINDOW) {
    ED_region_mark_redraw(region);
  }
  if (region->type && region->type->listener) {
    region->type->listener(region, note);
  }
}

void ED_screen_edges_draw(wmWindow *win)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return;
  }
  wmSubWindowSetWhole(win, screen->mainwin);
  const int g = screen_debug_gap();
  ScrArea *source = nullptr, *target = nullptr;
  glBegin(GL_LINES);
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (g) {
      glColor3ub(80, 80, 80);
      // A gap of 2 gives grey lines at offsets -2, -1, 1 and 2; offset 0 is left for the black
      // line.
      for (int o = -g; o <= g; o++) {
        if (o) {
          area_side_lines(area, o, win->sizex, win->sizey);
        }
      }
    }
    if (area->flag & AREA_FLAG_MERGE_SOURCE) {
      source = area;
    }
    if (area->flag & AREA_FLAG_MERGE_TARGET) {
      target = area;
    }
  }
  // The black lines need a second loop: drawn in the first, they could be covered by the grey
  // lines of a neighbour handled later.
  glColor3ub(0, 0, 0);
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    area_side_lines(area, 0, win->sizex, win->sizey);
  }
  glEnd();
  // Must stay after glEnd, since both overlays change the blend state and open batches of their
  // own, which OpenGL forbids inside a batch.
  if (source && target) {
    static const char directions[4] = {'r', 'd', 'l', 'u'};
    const int adjacency = screen_area_adjacency(screen, target, source);
    // The adjacency is the index into directions, 0 for 'r' up to 3 for 'u'. A negative value
    // means no shared edge: the arrow is left out, but the source is still brightened.
    if (adjacency >= 0) {
      merge_arrow_draw(target, directions[adjacency]);
    }
    area_brighten(source);
  }
  screen->do_draw = 0;
}

// Tags the zones whose centre lies in the region, for screen_action_zones_draw to pick up. It only
// sets highlights and leaves those of other zones alone.
void area_action_zones_tag_for_region(ScrArea *area, ARegion *region)
{
  for (auto *az = first<ScrActionZone>(area->actionzones); az; az = az->next) {
    const int cx = (az->ax + az->bx) / 2, cy = (az->ay + az->by) / 2;
    if (QVI_rcti_contains_point(&region->winrct, cx, cy)) {
      az->highlight = 1;
    }
  }
}

void screen_action_zones_draw(wmWindow *win)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return;
  }
  wmSubWindowSetWhole(win, screen->mainwin);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    for (auto *az = first<ScrActionZone>(area->actionzones); az; az = az->next) {
      if (!az->highlight) {
        continue;
      }
      if (az->kind == AZONE_AREA) {
        corner_zone_draw(az);
      } else {
        region_zone_draw(az);
      }
      // A highlight lasts for one drawing and is cleared even when region_zone_draw decided to
      // draw nothing, so whoever wants the mark again must tag it again.
      az->highlight = 0;
    }
  }
  glDisable(GL_BLEND);
}

// Despite taking a context, this draws the tagged zones of every area on the window's screen, not
// just the current one.
void ED_area_action_zones_draw(bContext *C)
{
  if (wmWindow *win = CTX_get_window(C)) {
    screen_action_zones_draw(win);
  }
}
