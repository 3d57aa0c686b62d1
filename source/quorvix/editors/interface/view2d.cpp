/* 2D views: set-up by kind, validation of the visible rectangle, masks, conversions,
 * projections, synchronised regions and remembered tab offsets. */
#include "UI_view2d.h"

#include "view2d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "RNA_access.h"
#include "WM_draw_api.h"

#include "rect_types.h"
#include "screen_types.h"
#include "style_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{

// Keeps the visible rectangle cur of a View2D consistent with its region size, its zoom, offset
// and alignment rules and its content rectangle tot, and converts between region pixels and view
// units. Set-up stores the size, updates the masks and then validates cur; a change of tot ends in
// the same validation. The conversions, projections and hit tests only read mask, cur and the bar
// rectangles, so they rely on those steps having run after a change of size or scroll flags.
// Synchronisation copies ranges of cur between regions and asks for redraws through a hook.
void move_x(rctf &r, float d)
{
  r.xmin += d;
  r.xmax += d;
}

void move_y(rctf &r, float d)
{
  r.ymin += d;
  r.ymax += d;
}

// The hook is optional, so without one the request is dropped.
void tag_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

/* Zoom limits of one axis: the new size of cur along it. */
float zoom_rule(const View2D *v2d, int resize, bool locked, float size, float cursize, float win,
                float oldwin, float minsize, float maxsize)
{
  // Pixels per unit if the size stayed as it is; the callers have raised size above zero before
  // this division.
  const float d = win / size;
  // On a resize this rule replaces the zoom limits rather than adding to them.
  if (resize && (v2d->keepzoom & V2D_KEEPZOOM)) {
    if (!locked) {
      /* Without a previous size there is no zoom to keep. */
      const float zoom = cursize > 0.0f ? oldwin / cursize : 0.0f;
      if (zoom > 0.0f && d != zoom) {
        // For 100 units on 100 pixels that become 150, d is 1.5 and the old zoom 1, so the size
        // grows to 150 units and a unit keeps its pixels.
        size *= d / zoom;
      }
    }
  }
  else if (v2d->keepzoom & V2D_LIMITZOOM) {
    // Zoom and size are inverse: 10 units on 100 pixels give d = 10, and with maxzoom 2 the size
    // becomes 10 * 10 / 2 = 50. A limit of zero or less is ignored.
    if (!locked) {
      if (v2d->minzoom > 0.0f && d < v2d->minzoom) {
        size *= d / v2d->minzoom;
      }
      else if (v2d->maxzoom > 0.0f && d > v2d->maxzoom) {
        size *= d / v2d->maxzoom;
      }
    }
  }
  else {
    // The maximum is applied last, so it wins if the two bounds contradict each other.
    size = std::fmax(size, minsize);
    size = std::fmin(size, maxsize);
  }
  return size;
}

} // namespace

// Taken from the first user interface style; without any style panels are shown at 1.
float UI_view2d_panel_zoom(void)
{
  const auto *style = static_cast<const uiStyle *>(QKE_userdef.uistyles.first);
  return style ? style->panelzoom : 1.0f;
}

// Starts from the whole region with inclusive bounds and cuts off a strip for each visible bar.
// Left wins over right and bottom over top. Only bars that are shown get a new rectangle; vert and
// hor otherwise keep old values, so readers must check the scroll flags first.
void UI_view2d_masks_update(View2D *v2d)
{
  const int scroll = view2d_visible_scroll(v2d);
  rcti &mask = v2d->mask;
  mask = {0, v2d->winx - 1, 0, v2d->winy - 1};
  const bool vbar = view2d_has_vertical_bar(scroll);
  const bool hbar = view2d_has_horizontal_bar(scroll);
  if (!vbar && !hbar) {
    return;
  }
  if (scroll & V2D_SCROLL_LEFT) {
    v2d->vert = {0, V2D_SCROLL_WIDTH, mask.ymin, mask.ymax};
    mask.xmin = V2D_SCROLL_MASK_WIDTH;
  }
  else if (scroll & V2D_SCROLL_RIGHT) {
    // A mask ending at 99 gives a bar from 83 to 100 and a new mask end of 82, so the two do not
    // share a pixel.
    v2d->vert = {mask.xmax - (V2D_SCROLL_WIDTH - 1), mask.xmax + 1, mask.ymin, mask.ymax};
    mask.xmax -= V2D_SCROLL_WIDTH;
  }
  const bool bottom = scroll & (V2D_SCROLL_BOTTOM | V2D_SCROLL_BOTTOM_O);
  if (bottom) {
    v2d->hor = {mask.xmin, mask.xmax, mask.ymin, V2D_SCROLL_WIDTH};
    mask.ymin = V2D_SCROLL_MASK_WIDTH;
  }
  else if (scroll & V2D_SCROLL_TOP) {
    v2d->hor = {mask.xmin, mask.xmax, mask.ymax - V2D_SCROLL_WIDTH, mask.ymax};
    mask.ymax -= V2D_SCROLL_MASK_WIDTH;
  }
  if (vbar && hbar) {
    // The vertical bar was laid out over the full height before the horizontal one was known.
    // Trimming it to the final mask leaves the corner to neither bar.
    if (bottom) {
      v2d->vert.ymin = mask.ymin;
    }
    else {
      v2d->vert.ymax = mask.ymax;
    }
  }
}

/* Validation: sizes and zoom factors from the mask, the zoom rule, the aspect correction, the
 * new size applied around the kept offset, the move back inside tot, the alignment, and the
 * masks. Sizes below the smallest normal float count as 1 so that nothing divides by zero. */
void UI_view2d_current_rect_enforce(View2D *v2d, int resize)
{
  rctf &cur = v2d->cur;
  const rctf &tot = v2d->tot;
  const float totwidth = view2d_width(tot);
  const float totheight = view2d_height(tot);
  const float curwidth = view2d_width(cur);
  const float curheight = view2d_height(cur);
  // Mask bounds are inclusive, so the pixel count needs the extra 1.
  float winx = float(v2d->mask.xmax - v2d->mask.xmin + 1);
  float winy = float(v2d->mask.ymax - v2d->mask.ymin + 1);
  const bool lock_x = v2d->keepzoom & V2D_LOCKZOOM_X;
  const bool lock_y = v2d->keepzoom & V2D_LOCKZOOM_Y;

  // A locked axis shows one unit per mask pixel, whatever cur was before.
  float width = lock_x ? winx : curwidth;
  float height = lock_y ? winy : curheight;
  // Also catches a negative width, so an inverted cur is rebuilt with a positive size.
  if (width < FLT_MIN) {
    width = 1.0f;
  }
  if (height < FLT_MIN) {
    height = 1.0f;
  }
  if (winx < 1.0f) {
    winx = 1.0f;
  }
  if (winy < 1.0f) {
    winy = 1.0f;
  }

  // Both calls compare with the previous size, so they have to run before oldwinx and oldwiny are
  // overwritten below.
  width = zoom_rule(v2d, resize, lock_x, width, curwidth, winx, float(v2d->oldwinx), v2d->min[0],
                    v2d->max[0]);
  height = zoom_rule(v2d, resize, lock_y, height, curheight, winy, float(v2d->oldwiny),
                     v2d->min[1], v2d->max[1]);

  if (v2d->keepzoom & V2D_KEEPASPECT) {
    // Decides which axis gives way. If one side of the region changed, that axis is corrected.
    const bool x_changed = winx != float(v2d->oldwinx);
    const bool y_changed = winy != float(v2d->oldwiny);
    const float ratio = winy / winx;
    bool correct_x;
    if (x_changed != y_changed) {
      correct_x = x_changed;
    }
    else if (x_changed) {
      // If both changed, the one that changed more is corrected, and a tie corrects y: 100 by 50
      // growing to 120 by 70 changes the height.
      correct_x = std::fabs(winy - float(v2d->oldwiny)) < std::fabs(winx - float(v2d->oldwinx));
    }
    else {
      // With an unchanged size a region taller than wide corrects y, any other corrects x.
      correct_x = !(ratio > 1.0f);
    }
    if (correct_x) {
      // A strict view slides instead of rescaling: narrowing from 200 to 150 moves cur 50 units
      // left. A wider region moves nothing, and in both cases the width from the zoom rule stands.
      if (v2d->keeptot == V2D_KEEPTOT_STRICT && x_changed) {
        if (winx < float(v2d->oldwinx)) {
          move_x(cur, -(float(v2d->oldwinx) - winx));
        }
      }
      else {
        width = height / ratio;
      }
    }
    else {
      if (v2d->keeptot == V2D_KEEPTOT_STRICT && y_changed) {
        // The sign is opposite to the x case: a region losing height moves cur upwards, which
        // suits content hanging down from the top.
        if (winy < float(v2d->oldwiny)) {
          move_y(cur, float(v2d->oldwiny) - winy);
        }
      }
      else {
        height = width * ratio;
      }
    }
    // Stored last in this branch, since the choices above need the previous size.
    v2d->oldwinx = short(winx);
    v2d->oldwiny = short(winy);
  }

  // A strict slide may have moved cur but not changed its width, so the growth computed here is
  // still right.
  if (width != curwidth) {
    const float grow = width - view2d_width(cur);
    // A locked offset holds the lower edge and lets the upper one move. A merely kept offset holds
    // the edge at zero instead, which is the upper one if positive x is not allowed. With neither,
    // cur grows around its centre.
    if (v2d->keepofs & V2D_LOCKOFS_X) {
      cur.xmax += grow;
    }
    else if (v2d->keepofs & V2D_KEEPOFS_X) {
      if (v2d->align & V2D_ALIGN_NO_POS_X) {
        cur.xmin -= grow;
      }
      else {
        cur.xmax += grow;
      }
    }
    else {
      const float centre = 0.5f * (cur.xmin + cur.xmax);
      cur.xmin = centre - 0.5f * width;
      cur.xmax = centre + 0.5f * width;
    }
  }
  if (height != curheight) {
    const float grow = height - view2d_height(cur);
    if (v2d->keepofs & V2D_LOCKOFS_Y) {
      cur.ymax += grow;
    }
    else if (v2d->keepofs & V2D_KEEPOFS_Y) {
      if (v2d->align & V2D_ALIGN_NO_POS_Y) {
        cur.ymin -= grow;
      }
      else {
        cur.ymax += grow;
      }
    }
    else {
      const float centre = 0.5f * (cur.ymin + cur.ymax);
      cur.ymin = centre - 0.5f * height;
      cur.ymax = centre + 0.5f * height;
    }
  }

  if (v2d->keeptot) {
    const float w = view2d_width(cur);
    const float h = view2d_height(cur);
    // Clamping the edges changes the size and so the zoom. It is therefore left to views that
    // neither limit, keep nor lock it: -10..120 in a tot of 0..100 becomes 0..100.
    if (w > totwidth && !(v2d->keepzoom & (V2D_LIMITZOOM | V2D_KEEPZOOM | V2D_LOCKZOOM_X))) {
      cur.xmin = std::fmax(cur.xmin, tot.xmin);
      cur.xmax = std::fmin(cur.xmax, tot.xmax);
    }
    else if (v2d->keeptot != V2D_KEEPTOT_STRICT && cur.xmin < tot.xmin && cur.xmax > tot.xmax) {
      move_x(cur, 0.5f * (tot.xmin + tot.xmax) - 0.5f * (cur.xmin + cur.xmax));
    }
    else if (cur.xmin < tot.xmin) {
      move_x(cur, tot.xmin - cur.xmin);
    }
    else if (cur.xmax > tot.xmax) {
      float d = cur.xmax - tot.xmax;
      // The move to the left stops once the left edges meet. For cur 50..250 and tot 0..100 the
      // full move of 150 would end at -100, so it is cut to 50 and gives 0..200.
      if (cur.xmin - d < tot.xmin) {
        d = cur.xmin - tot.xmin;
      }
      move_x(cur, -d);
    }

    if (h > totheight && !(v2d->keepzoom & (V2D_LIMITZOOM | V2D_KEEPZOOM | V2D_LOCKZOOM_Y))) {
      cur.ymin = std::fmax(cur.ymin, tot.ymin);
      cur.ymax = std::fmin(cur.ymax, tot.ymax);
    }
    else if (cur.ymin < tot.ymin && cur.ymax > tot.ymax) {
      move_y(cur, 0.5f * (tot.ymin + tot.ymax) - 0.5f * (cur.ymin + cur.ymax));
    }
    else if (cur.ymin < tot.ymin) {
      move_y(cur, tot.ymin - cur.ymin);
    }
    else if (cur.ymax > tot.ymax) {
      // No such stop exists in y: for cur 50..250 and tot 0..100 the tops meet and the lower edge
      // ends at -100. This keeps the top of the content in sight.
      move_y(cur, -(cur.ymax - tot.ymax));
    }
  }

  // Runs after the move inside tot and so has the last word. A short list lifted by that step
  // returns to a top edge of 0 here. Two opposite bits on one axis cancel each other.
  if (v2d->align) {
    const int align = v2d->align;
    if ((align & V2D_ALIGN_NO_POS_X) && !(align & V2D_ALIGN_NO_NEG_X) && cur.xmax > 0.0f) {
      move_x(cur, -cur.xmax);
    }
    else if ((align & V2D_ALIGN_NO_NEG_X) && !(align & V2D_ALIGN_NO_POS_X) && cur.xmin < 0.0f) {
      move_x(cur, -cur.xmin);
    }
    if ((align & V2D_ALIGN_NO_POS_Y) && !(align & V2D_ALIGN_NO_NEG_Y) && cur.ymax > 0.0f) {
      move_y(cur, -cur.ymax);
    }
    else if ((align & V2D_ALIGN_NO_NEG_Y) && !(align & V2D_ALIGN_NO_POS_Y) && cur.ymin < 0.0f) {
      move_y(cur, -cur.ymin);
    }
  }

  UI_view2d_masks_update(v2d);
}

// Validates without a resize, so V2D_KEEPZOOM does not act and the zoom limits or sizes apply
// instead.
void UI_view2d_current_rect_check(View2D *v2d) { UI_view2d_current_rect_enforce(v2d, 0); }

// Rebuilds tot from a content size in pixels, of which only the magnitude counts, and then
// validates cur against it. The alignment decides where zero lies inside tot.
void UI_view2d_total_rect_assign(View2D *v2d, int width, int height, int resize)
{
  width = std::abs(width);
  height = std::abs(height);
  const int scroll = view2d_visible_scroll(v2d);
  /* A horizontal bar takes from the width, a vertical one from the height. */
  if (view2d_has_horizontal_bar(scroll)) {
    width -= V2D_SCROLL_WIDTH;
  }
  if (view2d_has_vertical_bar(scroll)) {
    height -= V2D_SCROLL_WIDTH;
  }
  // Tested after the bars are taken off, so a width equal to the bar's also ends here. Both tot
  // and cur stay as they were and no validation runs.
  if (width == 0 || height == 0) {
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("Error: View2D totRect set exiting: v2d=%p width=%d height=%d \n",
                  static_cast<void *>(v2d), width, height);
    }
    return;
  }
  const float w = float(width);
  const float h = float(height);
  // Comparing the masked pair with a single bit makes both bits together fall into the centred
  // case, the same as none.
  const int align_x = v2d->align & (V2D_ALIGN_NO_POS_X | V2D_ALIGN_NO_NEG_X);
  const int align_y = v2d->align & (V2D_ALIGN_NO_POS_Y | V2D_ALIGN_NO_NEG_Y);
  rctf &tot = v2d->tot;
  if (align_x == V2D_ALIGN_NO_POS_X) {
    tot.xmin = -w;
    tot.xmax = 0.0f;
  }
  else if (align_x == V2D_ALIGN_NO_NEG_X) {
    tot.xmin = 0.0f;
    tot.xmax = w;
  }
  else {
    tot.xmin = -0.5f * w;
    tot.xmax = 0.5f * w;
  }
  if (align_y == V2D_ALIGN_NO_POS_Y) {
    tot.ymin = -h;
    tot.ymax = 0.0f;
  }
  else if (align_y == V2D_ALIGN_NO_NEG_Y) {
    tot.ymin = 0.0f;
    tot.ymax = h;
  }
  else {
    tot.ymin = -0.5f * h;
    tot.ymax = 0.5f * h;
  }
  UI_view2d_current_rect_enforce(v2d, resize);
}

void UI_view2d_total_rect_set(View2D *v2d, int width, int height)
{
  UI_view2d_total_rect_assign(v2d, width, height, 0);
}

// Writes the rules of a kind only once, marked by V2D_IS_INITIALISED; later calls keep what
// callers have changed since and only follow the new size. The flag must therefore be clear in a
// new view.
void UI_view2d_setup_for_type(View2D *v2d, int kind, int winx, int winy)
{
  const bool first = !(v2d->flag & V2D_IS_INITIALISED);
  bool set_total = false;
  if (first) {
    v2d->flag |= V2D_IS_INITIALISED;
    const float w = float(winx);
    const float h = float(winy);
    switch (kind) {
      case UI_V2D_STANDARD:
        v2d->minzoom = 0.01f;
        v2d->maxzoom = 1000.0f;
        v2d->keepzoom = V2D_LIMITZOOM | V2D_KEEPASPECT;
        v2d->align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_NEG_Y;
        v2d->keeptot = V2D_KEEPTOT_BOUNDS;
        // Ends at w - 1, unlike the other kinds, whose tot spans the full width.
        v2d->tot = {0.0f, w - 1.0f, 0.0f, h - 1.0f};
        v2d->cur = v2d->tot;
        break;
      case UI_V2D_LIST:
      case UI_V2D_STACK:
        // Locked axes with both zoom limits at 1 keep one unit per pixel, so these kinds scroll
        // but do not scale.
        v2d->keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y | V2D_LIMITZOOM | V2D_KEEPASPECT;
        v2d->minzoom = 1.0f;
        v2d->maxzoom = 1.0f;
        v2d->align = kind == UI_V2D_LIST ? (V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_POS_Y) :
                                           (V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_NEG_Y);
        v2d->keeptot = V2D_KEEPTOT_STRICT;
        set_total = true;
        break;
      case UI_V2D_HEADER:
        v2d->keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y | V2D_LIMITZOOM | V2D_KEEPASPECT;
        v2d->minzoom = 1.0f;
        v2d->maxzoom = 1.0f;
        v2d->min[0] = v2d->max[0] = w - 1.0f;
        v2d->min[1] = v2d->max[1] = h - 1.0f;
        v2d->align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_NEG_Y;
        v2d->keeptot = V2D_KEEPTOT_STRICT;
        v2d->keepofs = V2D_LOCKOFS_Y;
        v2d->scroll = 0;
        v2d->flag |= V2D_PIXELOFS_X | V2D_PIXELOFS_Y;
        set_total = true;
        break;
      case UI_V2D_PANELS_UI: {
        const float zoom = UI_view2d_panel_zoom();
        v2d->keepzoom = V2D_LIMITZOOM | V2D_KEEPASPECT | V2D_KEEPZOOM;
        v2d->minzoom = 0.5f;
        v2d->maxzoom = 2.0f;
        v2d->align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_POS_Y;
        v2d->keeptot = V2D_KEEPTOT_BOUNDS;
        // Other scroll flags of the caller survive; only the vertical bar is forced to show and
        // the horizontal one to hide.
        v2d->scroll = short((v2d->scroll & ~V2D_SCROLL_VERTICAL_HIDE) |
                            V2D_SCROLL_HORIZONTAL_HIDE | V2D_SCROLL_BOTTOM | V2D_SCROLL_RIGHT);
        v2d->tot = {0.0f, w, -h, 0.0f};
        // The bar's width is left out so that cur matches the mask: at zoom 1 a region 200 wide
        // shows 183 units on 183 pixels.
        v2d->cur = {0.0f, (w - float(V2D_SCROLL_WIDTH)) * zoom, -h * zoom, 0.0f};
        break;
      }
      default:
        break;
    }
  }
  v2d->winx = short(winx);
  v2d->winy = short(winy);
  // Must come before the validation, which takes its sizes from the mask and not from winx and
  // winy.
  UI_view2d_masks_update(v2d);
  if (set_total) {
    UI_view2d_total_rect_assign(v2d, winx, winy, first ? 0 : 1);
  }
  else {
    // Later calls count as a resize, which is what lets V2D_KEEPZOOM hold the scale when the
    // region changes.
    UI_view2d_current_rect_enforce(v2d, first ? 0 : 1);
  }
}

// Moves cur to the corner stored for a tab and returns 1 if it did so. The corner of the tab being
// left is not stored here, so scrolling done since the last call is remembered only if a call for
// the current tab comes first. A negative tab changes nothing.
int UI_view2d_tab_switch(View2D *v2d, int tab)
{
  if (tab < 0) {
    return 0;
  }
  int moved = 0;
  // On the very first call there is nothing stored, and the view stays where it is.
  if (tab != v2d->tab_cur && v2d->tab_offset) {
    float x = 0.0f;
    float y = 0.0f;
    if (tab < v2d->tab_num) {
      x = v2d->tab_offset[2 * tab];
      y = v2d->tab_offset[2 * tab + 1];
    }
    rctf &cur = v2d->cur;
    // The lower x and upper y are stored, the top left corner; the size of cur does not change.
    move_x(cur, x - cur.xmin);
    move_y(cur, y - cur.ymax);
    moved = 1;
  }
  // The array holds an x and y pair for each tab up to tab_num. Going from one tab to tab 2 makes
  // three pairs, copies the old one and frees the old block.
  if (tab >= v2d->tab_num) {
    float *pairs = MEM_calloc_array<float>(size_t(tab + 1) * 2, "view2d tab offset");
    if (v2d->tab_offset) {
      for (int i = 0; i < 2 * v2d->tab_num; i++) {
        pairs[i] = v2d->tab_offset[i];
      }
      MEM_free_block(v2d->tab_offset);
    }
    v2d->tab_offset = pairs;
    v2d->tab_num = tab + 1;
  }
  // By now tab is below tab_num, so both writes are inside the array.
  v2d->tab_cur = tab;
  v2d->tab_offset[2 * tab] = v2d->cur.xmin;
  v2d->tab_offset[2 * tab + 1] = v2d->cur.ymax;
  return moved;
}

// Extends cur to the whole region at the scale of the mask. With 100 mask pixels showing 50 units,
// a left bar that moves the mask start to 18 adds 9 units on the left.
void UI_view2d_current_rect_masked(const View2D *v2d, rctf *r_rect)
{
  const rcti &mask = v2d->mask;
  *r_rect = v2d->cur;
  const float dx = view2d_width(v2d->cur) / float(mask.xmax - mask.xmin + 1);
  const float dy = view2d_height(v2d->cur) / float(mask.ymax - mask.ymin + 1);
  r_rect->xmin -= dx * float(mask.xmin);
  r_rect->xmax += dx * float(v2d->winx - mask.xmax - 1);
  r_rect->ymin -= dy * float(mask.ymin);
  r_rect->ymax += dy * float(v2d->winy - mask.ymax - 1);
}

// Projects view units onto the region so that cur falls on the mask. Using the extended rectangle
// matters: cur alone would be stretched under the bars.
void UI_view2d_ortho_apply(const bContext * /*C*/, const View2D *v2d)
{
  rctf r;
  UI_view2d_current_rect_masked(v2d, &r);
  const int mask_w = v2d->mask.xmax - v2d->mask.xmin;
  const int mask_h = v2d->mask.ymax - v2d->mask.ymin;
  /* Keeps lines on pixel borders from rounding into the wrong pixel. */
  const float xofs = mask_w ? 0.001f * view2d_width(v2d->cur) / float(mask_w) : 0.0f;
  const float yofs = mask_h ? 0.001f * view2d_height(v2d->cur) / float(mask_h) : 0.0f;
  WM_ortho2d_set(r.xmin - xofs, r.xmax - xofs, r.ymin - yofs, r.ymax - yofs);
  // The modelview matrix is replaced by the identity, so a transform of the caller has to be
  // applied after this call.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Only one axis follows the view; the other runs in region pixels, for drawing that scrolls or
// zooms in one direction.
void UI_view2d_ortho_axis_apply(const bContext *C, const View2D *v2d, int xaxis)
{
  const ARegion *region = CTX_get_region(C);
  rctf r;
  UI_view2d_current_rect_masked(v2d, &r);
  const float w = region ? float(region->winx) : 0.0f;
  const float h = region ? float(region->winy) : 0.0f;
  if (xaxis) {
    WM_ortho2d_set(r.xmin, r.xmax, 0.0f, h);
  }
  else {
    WM_ortho2d_set(0.0f, w, r.ymin, r.ymax);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void UI_view2d_ortho_restore(const bContext *C)
{
  const ARegion *region = CTX_get_region(C);
  if (!region) {
    return;
  }
  const rcti &w = region->winrct;
  WM_ortho2d_set(0.0f, float(w.xmax - w.xmin + 1), 0.0f, float(w.ymax - w.ymin + 1));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The first mask pixel maps to the lower edge of cur and the last to the upper edge, so the
// divisor is the distance between them and not the pixel count. Positions outside the mask
// extrapolate. If either axis has a single pixel, both results are the clipped value.
void UI_view2d_from_region_coords(const View2D *v2d, int x, int y, float *r_x, float *r_y)
{
  const rcti &mask = v2d->mask;
  const int mask_w = mask.xmax - mask.xmin;
  const int mask_h = mask.ymax - mask.ymin;
  if (mask_w == 0 || mask_h == 0) {
    if (r_x) {
      *r_x = float(UI_VIEW2D_CLIPPED);
    }
    if (r_y) {
      *r_y = float(UI_VIEW2D_CLIPPED);
    }
    return;
  }
  if (r_x) {
    *r_x = v2d->cur.xmin + float(x - mask.xmin) * view2d_width(v2d->cur) / float(mask_w);
  }
  if (r_y) {
    *r_y = v2d->cur.ymin + float(y - mask.ymin) * view2d_height(v2d->cur) / float(mask_h);
  }
}

// Converts the "loc" of each item into view units and returns how many points were written. The
// caller provides room for max points; items beyond that are ignored.
int UI_view2d_path_from_region(const View2D *v2d, PointerRNA *ptr, const char *propname,
                               float (*path)[2], int max)
{
  int count = 0;
  CollectionIterator iter;
  RNA_collection_begin(ptr, propname, &iter);
  for (; iter.valid && count < max; RNA_property_collection_advance(&iter)) {
    float loc[2];
    RNA_float_get_array(&iter.ptr, "loc", loc);
    // The fraction of a stored position is dropped before the conversion.
    UI_view2d_from_region_coords(v2d, int(loc[0]), int(loc[1]), &path[count][0],
                                 &path[count][1]);
    count++;
  }
  // Reached after a stop at max as well, so the iterator is finished in either case.
  RNA_property_collection_finish(&iter);
  return count;
}

// Marks both results as clipped first, so that each early return leaves them valid. A point must
// lie inside cur on both axes, edges included, to get real pixels.
void UI_view2d_to_region_clipped(const View2D *v2d, float x, float y, short *r_x, short *r_y)
{
  if (r_x) {
    *r_x = UI_VIEW2D_CLIPPED;
  }
  if (r_y) {
    *r_y = UI_VIEW2D_CLIPPED;
  }
  const rcti &mask = v2d->mask;
  if (mask.xmax == mask.xmin || mask.ymax == mask.ymin) {
    return;
  }
  const float fx = (x - v2d->cur.xmin) / view2d_width(v2d->cur);
  const float fy = (y - v2d->cur.ymin) / view2d_height(v2d->cur);
  /* Written so that a not-a-number factor counts as outside. */
  if (!(fx >= 0.0f && fx <= 1.0f) || !(fy >= 0.0f && fy <= 1.0f)) {
    return;
  }
  // Inside cur the factor is 0 to 1, so the result stays within the mask and the cast only drops
  // the fraction.
  if (r_x) {
    *r_x = short(float(mask.xmin) + fx * float(mask.xmax - mask.xmin));
  }
  if (r_y) {
    *r_y = short(float(mask.ymin) + fy * float(mask.ymax - mask.ymin));
  }
}

// Casting a float outside the range of int is undefined, so such values are caught before the
// cast.
static int clamp_to_int(float value)
{
  if (std::isnan(value)) {
    return 0;
  }
  if (value < -2147483648.0f) {
    return INT_MIN;
  }
  // INT_MAX itself has no exact float; the next one is 2147483648, which no longer fits, hence the
  // >= here and the plain < above.
  if (value >= 2147483648.0f) {
    return INT_MAX;
  }
  return int(value);
}

// Does not clip: points outside cur give pixels outside the mask. A cur of no width can produce
// infinity or not-a-number, which the clamp turns into an end of the range or 0.
void UI_view2d_to_region_coords(const View2D *v2d, float x, float y, int *r_x, int *r_y)
{
  const rcti &mask = v2d->mask;
  if (r_x) {
    const float fx = (x - v2d->cur.xmin) / view2d_width(v2d->cur);
    *r_x = clamp_to_int(float(mask.xmin) + fx * float(mask.xmax - mask.xmin));
  }
  if (r_y) {
    const float fy = (y - v2d->cur.ymin) / view2d_height(v2d->cur);
    *r_y = clamp_to_int(float(mask.ymin) + fy * float(mask.ymax - mask.ymin));
  }
}

// Uses the same distance between the outer mask pixels as the conversions: 100 pixels over 50
// units give 2.
void UI_view2d_pixels_per_unit(const View2D *v2d, float *r_scale_x, float *r_scale_y)
{
  if (r_scale_x) {
    *r_scale_x = float(v2d->mask.xmax - v2d->mask.xmin) / view2d_width(v2d->cur);
  }
  if (r_scale_y) {
    *r_scale_y = float(v2d->mask.ymax - v2d->mask.ymin) / view2d_height(v2d->cur);
  }
}

// The view is a member of the region, so the pointer lasts only as long as the region does.
View2D *UI_view2d_of_context(const bContext *C)
{
  ARegion *region = CTX_get_region(C);
  if (!CTX_get_area(C) || !region) {
    return nullptr;
  }
  return &region->v2d;
}

void UI_view2d_list_cell_at(const View2D *v2d, int column_width, int row_height, float start_x,
                            float start_y, float view_x, float view_y, int *r_column, int *r_row)
{
  // The sign is dropped, so lists that grow towards negative y count rows from 0 as well, and the
  // position is rounded before start is taken off: -25 with rows of 10 gives row 2.
  const int x = int(std::floor(std::fabs(view_x) + 0.5f));
  const int y = int(std::floor(std::fabs(view_y) + 0.5f));
  int column = 0;
  int row = 0;
  // A size of zero or less would make the division meaningless, so that axis reports cell 0.
  if (v2d && (column_width > 0 || row_height > 0)) {
    if (column_width > 0) {
      column = int(float(x) - start_x) / column_width;
    }
    if (row_height > 0) {
      row = int(float(y) - start_y) / row_height;
    }
  }
  if (r_column) {
    *r_column = column;
  }
  if (r_row) {
    *r_row = row;
  }
}

static bool inside(const rcti &r, int x, int y)
{
  return x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax;
}

// Takes window pixels and makes them relative to the region of the context, so v2d should be the
// view of that region. Returns 'h', 'v' or 0.
int UI_view2d_scroller_hit(const bContext *C, const View2D *v2d, int x, int y)
{
  const ARegion *region = CTX_get_region(C);
  if (!region) {
    return 0;
  }
  const int scroll = view2d_visible_scroll(v2d);
  const int rx = x - region->winrct.xmin;
  const int ry = y - region->winrct.ymin;
  // The flag is tested first because a hidden bar keeps its last rectangle.
  if (view2d_has_horizontal_bar(scroll) && inside(v2d->hor, rx, ry)) {
    return 'h';
  }
  if (view2d_has_vertical_bar(scroll) && inside(v2d->vert, rx, ry)) {
    return 'v';
  }
  return 0;
}

// Mode 1 writes the range of v2d to the other view; any other mode reads it from there. The range
// is copied as it is, without applying the receiver's limits.
static void sync_axis(View2D *v2d, View2D *other, int mode, bool x_axis)
{
  float *mine_min = x_axis ? &v2d->cur.xmin : &v2d->cur.ymin;
  float *mine_max = x_axis ? &v2d->cur.xmax : &v2d->cur.ymax;
  float *their_min = x_axis ? &other->cur.xmin : &other->cur.ymin;
  float *their_max = x_axis ? &other->cur.xmax : &other->cur.ymax;
  if (mode == 1) {
    *their_min = *mine_min;
    *their_max = *mine_max;
  }
  else {
    *mine_min = *their_min;
    *mine_max = *their_max;
  }
}

// Two independent links: the vertical one shares y among regions of one area, the time one shares
// x across all areas of the screen. A view with both flags goes through both. When ranges are
// taken, each partner overwrites the one before, so the last in list order remains.
void UI_view2d_sync_regions(bScreen *screen, ScrArea *area, View2D *v2d, int mode)
{
  if (!(v2d->flag & (V2D_VIEWSYNC_SCREEN_TIME | V2D_VIEWSYNC_AREA_VERTICAL))) {
    return;
  }
  if ((v2d->flag & V2D_VIEWSYNC_AREA_VERTICAL) && area) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      // Both ends need the flag, and the view itself is skipped by address.
      if (&region->v2d != v2d && (region->v2d.flag & V2D_VIEWSYNC_AREA_VERTICAL)) {
        sync_axis(v2d, &region->v2d, mode, false);
        tag_redraw(region);
      }
    }
  }
  if ((v2d->flag & V2D_VIEWSYNC_SCREEN_TIME) && screen) {
    for (auto *sa = static_cast<ScrArea *>(screen->areabase.first); sa; sa = sa->next) {
      for (auto *region = static_cast<ARegion *>(sa->regionbase.first); region;
           region = region->next) {
        if (&region->v2d != v2d && (region->v2d.flag & V2D_VIEWSYNC_SCREEN_TIME)) {
          sync_axis(v2d, &region->v2d, mode, true);
          tag_redraw(region);
        }
      }
    }
  }
}
