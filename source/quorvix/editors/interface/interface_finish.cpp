/* Finishing a block: state carried over from the previous redraw's block of the same name,
 * greying operator buttons that cannot run, animation state, layouts, alignment of button runs,
 * menu shortcuts and bounds or popup placement. Also the block, window and region coordinate
 * conversions and drawing a block through the widget and panel layers. */
#include "UI_interface.h"
#include "UI_hooks.h"
#include "UI_layout.h"
#include "UI_link.h"
#include "UI_panel.h"
#include "UI_style.h"
#include "interface_intern.h"
#include "interface_widgets.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_types.h"

#include "scene_types.h"
#include "screen_types.h"
#include "style_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

/* UserDef.uiflag: menus opening upward keep their order. */
constexpr int UI_USER_MENU_FIXED_ORDER = 0x800000;

// Labels and option buttons stay out of aligned runs; every other type may join one.
int ui_but_joins_alignment(const uiBut *but)
{
  return !(but->type == BTYPE_LABEL || but->type == BTYPE_OPTION || but->type == BTYPE_OPTION_N);
}

// Pairs a button with its counterpart from the previous redraw by comparing what it does, not
// where it is or what it says, so a moved or relabelled button can still match. but_take_previous
// relies on this to keep an edit in progress alive across redraws.
int ui_but_matches_previous(const uiBut *but, const uiBut *old)
{
  if (but->retvalue != old->retvalue || but->prop_owner.data != old->prop_owner.data) {
    return 0;
  }
  if (but->prop_ref != old->prop_ref && but->prop_index != old->prop_index) {
    return 0;
  }
  if (but->callback != old->callback || but->owned_callback != old->owned_callback) {
    return 0;
  }
  // A button may pass itself as argument, and its address changes with each rebuild, so an
  // argument that points at the new button is accepted as equal. The second argument and the data
  // pointer get the same exception.
  if (but->callback_arg1 != old->callback_arg1 && but->callback_arg1 != but) {
    return 0;
  }
  if (but->callback_arg2 != old->callback_arg2 && but->callback_arg2 != but) {
    return 0;
  }
  // With an owned callback the data pointer and its type are not compared at all.
  if (!but->owned_callback) {
    if (but->data != old->data && but->data != but) {
      return 0;
    }
    if (but->datatype != old->datatype) {
      return 0;
    }
  }
  return 1;
}

/* Carries the handling state of an equal old button over and frees the old one. */
static void but_take_previous(uiBlock *block, uiBut *but)
{
  // On a first draw there is no earlier block, and each button keeps the state it was built with.
  uiBlock *old_block = block->previous_block;
  if (!old_block) {
    return;
  }
  // The first match is used up: it leaves the old list, so a second identical new button pairs
  // with the next identical old one, in list order.
  for (uiBut *old = static_cast<uiBut *>(old_block->buttons.first); old; old = old->next) {
    if (!ui_but_matches_previous(but, old)) {
      continue;
    }
    // Only a button that is being handled hands its state over. The whole flag word is replaced,
    // so anything that computes flags for the new button has to run after this.
    if (old->active) {
      but->flag = old->flag;
      but->active = old->active;
      but->cursor = old->cursor;
      but->editing_text = old->editing_text;
      but->editing_value = old->editing_value;
      but->editing_vector = old->editing_vector;
      but->editing_colorband = old->editing_colorband;
      but->editing_curvemap = old->editing_curvemap;
      but->selstart = old->selstart;
      but->selend = old->selend;
      but->soft_min = old->soft_min;
      but->soft_max = old->soft_max;
      but->link_end[0] = old->link_end[0];
      but->link_end[1] = old->link_end[1];
      // The handling state now belongs to the new button; clearing it here keeps the old button
      // from still holding it when it is destroyed below.
      old->active = nullptr;
      ui_but_update(but);
    }
    QVI_list_unlink(&old_block->buttons, old);
    ui_but_destroy(nullptr, old);
    return;
  }
}

/* b lies below a (rather than to its right). */
static bool lies_below(const uiBut *a, const uiBut *b)
{
  // Compares the gap between a's bottom and b's top with the gap between a's right and b's left.
  // For a at x 0..100, y 20..40, a button at x 0..100, y 0..20 gives 0 < 100, so it is below; one
  // at x 100..200, y 20..40 gives 20 < 0, so it is beside. Equal gaps count as beside.
  return std::fabs(a->y1 - b->y2) < std::fabs(a->x2 - b->x1);
}

// Works on neighbouring buttons with one group number in two passes: the first marks the sides on
// which each button touches another, the second moves the facing edges together. The buttons must
// be listed row by row or down a column, because only list neighbours are compared.
static void align_run(uiBut *first)
{
  const short group = first->aligngroup;
  auto in_run = [group](const uiBut *b) { return b && b->aligngroup == group; };
  int rows = 0, cols = 0;
  // Counts steps between neighbours, not rows and columns themselves. A 2 by 2 grid A B / C D has
  // the steps right, down, right, so rows is 1 and cols is 2; a plain column has cols 0 and a
  // plain row has rows 0.
  for (uiBut *b = first; in_run(b) && in_run(b->next); b = b->next) {
    if (lies_below(b, b->next)) {
      rows++;
    }
    else {
      cols++;
    }
  }

  // The mask carries over from one button to the next, and most branches only adjust it. In a 2 by
  // 2 grid A gets right and bottom, B bottom and left, C top and right, D left and top. In a
  // column of three the masks are bottom, then bottom and top, then top.
  unsigned int w = 0;
  uiBut *prev = nullptr;
  for (uiBut *b = first; in_run(b); prev = b, b = b->next) {
    uiBut *next = in_run(b->next) ? b->next : nullptr;
    // Old side flags can be present, as but_take_previous copies the flag word of an active
    // button.
    b->flag &= ~BUT_ALIGN_MASK;
    if (w == 0) {
      if (!next) {
        /* A run of one button. */
      }
      else if (lies_below(b, next)) {
        w = BUT_ALIGN_BOTTOM;
      }
      else {
        w = BUT_ALIGN_RIGHT | (rows > 0 ? BUT_ALIGN_BOTTOM : 0u);
      }
    }
    else if (!next) {
      if (lies_below(prev, b)) {
        w = BUT_ALIGN_TOP;
      }
      else {
        w = BUT_ALIGN_LEFT | (rows > 0 ? BUT_ALIGN_TOP : 0u);
      }
    }
    else if (lies_below(b, next)) {
      if (cols == 0) {
        w |= BUT_ALIGN_TOP;
      }
      else {
        if (prev && !lies_below(prev, b)) {
          w |= BUT_ALIGN_LEFT;
        }
        if (!(w & BUT_ALIGN_TOP)) {
          if (prev) {
            w = BUT_ALIGN_BOTTOM | BUT_ALIGN_LEFT;
          }
          else {
            w |= BUT_ALIGN_BOTTOM;
          }
        }
      }
    }
    else {
      if (prev && lies_below(prev, b)) {
        w &= ~BUT_ALIGN_LEFT;
        w |= BUT_ALIGN_TOP;
        if (rows > 0) {
          // Looks ahead for another step down. If there is none, this button starts the last row
          // and has nothing beneath it, so the bottom side is dropped from the mask.
          bool row_break_follows = false;
          for (uiBut *r = b; in_run(r) && in_run(r->next); r = r->next) {
            if (lies_below(r, r->next)) {
              row_break_follows = true;
              break;
            }
          }
          if (!row_break_follows) {
            w = BUT_ALIGN_TOP | BUT_ALIGN_RIGHT;
          }
        }
      }
      else {
        w |= BUT_ALIGN_LEFT;
      }
    }
    b->flag |= w;
  }

  // The second pass moves edges only after all masks are set, since lies_below reads the same
  // coordinates and moved edges could change its answers halfway through the first.
  prev = nullptr;
  for (uiBut *b = first; in_run(b); prev = b, b = b->next) {
    if (!prev) {
      continue;
    }
    // In a single row, facing edges meet halfway: a right edge at 100 and a left edge at 104 both
    // become 102.
    if (rows == 0) {
      float mean = (prev->x2 + b->x1) / 2.0f;
      prev->x2 = b->x1 = mean;
    }
    else if (cols == 0) {
      float mean = (prev->y1 + b->y2) / 2.0f;
      prev->y1 = b->y2 = mean;
    }
    else if (!lies_below(prev, b)) {
      float mean = (prev->x2 + b->x1) / 2.0f;
      prev->x2 = b->x1 = mean;
      // Within a row of a grid, each button also takes the top edge of the one to its left, so a
      // top edge moved for the first button spreads along the row.
      b->y2 = prev->y2;
    }
    else if (prev->prev && lies_below(prev->prev, prev)) {
      float mean = (prev->y1 + b->y2) / 2.0f;
      prev->y1 = b->y2 = mean;
    }
    else {
      // Otherwise prev can have neighbours beside it, and moving its bottom edge would put it out
      // of line with them, so only the lower button moves.
      b->y2 = prev->y1;
    }
  }
}

// Group 0 means not aligned. A run ends where the number changes, so buttons with the same number
// but with others between them are aligned as separate runs.
void ui_block_align_all(uiBlock *block)
{
  uiBut *but = static_cast<uiBut *>(block->buttons.first);
  while (but) {
    if (!but->aligngroup) {
      but = but->next;
      continue;
    }
    align_run(but);
    short group = but->aligngroup;
    while (but && but->aligngroup == group) {
      but = but->next;
    }
  }
}

// Appends the operator's shortcut to the label after a bar, so "Save" with Ctrl S becomes
// "Save|Ctrl S". Buttons without an operator or without a shortcut keep their label.
static void block_menu_shortcuts(bContext *C, uiBlock *block)
{
  // A block that already has a width is left alone; its buttons were sized without the extra text.
  if (block->minx != block->maxx) {
    return;
  }
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (!but->op_type) {
      continue;
    }
    char shortcut[512];
    IDProperty *props = but->op_props ? static_cast<IDProperty *>(but->op_props->data) : nullptr;
    if (!WM_operator_shortcut_text(C, but->op_type->idname, but->op_context, props, shortcut,
                                   sizeof(shortcut))) {
      continue;
    }
    std::string label = std::string(but->label) + "|" + shortcut;
    /* Stored in labelbuf: an own long copy is freed. */
    ui_but_label_set_bounded(but, label.c_str());
    ui_but_update(but);
  }
}

// Takes the extremes of the button rectangles, adds the block's margin and derives the safety
// rectangle around the result. It reads the current button positions, so it has to be repeated
// after buttons move.
void ui_block_bounds_calc(uiBlock *block)
{
  if (block->buttons.first) {
    block->minx = block->miny = 10000.0f;
    block->maxx = block->maxy = -10000.0f;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      // Both edges go into both extremes, so a button whose edges are swapped is still enclosed.
      block->minx = std::min({block->minx, but->x1, but->x2});
      block->miny = std::min({block->miny, but->y1, but->y2});
      block->maxx = std::max({block->maxx, but->x1, but->x2});
      block->maxy = std::max({block->maxy, but->y1, but->y2});
    }
    block->minx -= float(block->bounds);
    block->miny -= float(block->bounds);
    block->maxx += float(block->bounds);
    block->maxy += float(block->bounds);
  }
  else if (block->panel) {
    block->minx = block->miny = 0.0f;
    block->maxx = block->panel->sizex;
    block->maxy = block->panel->sizey;
  }
  // A block that is too narrow grows to the right only: from 0..80 with a minimum width of 120 it
  // becomes 0..120.
  block->maxx = block->minx + std::max(block->maxx - block->minx, float(block->min_width));

  const uiBut *first = static_cast<const uiBut *>(block->buttons.first);
  // The safety rectangle reaches 40 units beyond the bounds, or 10 when the first label starts
  // with "ERROR".
  float margin = (first && strncmp(first->label, "ERROR", 5) == 0) ? 10.0f : 40.0f;
  block->safety.xmin = block->minx - margin;
  block->safety.ymin = block->miny - margin;
  block->safety.xmax = block->maxx + margin;
  block->safety.ymax = block->maxy + margin;
}

// Gives all buttons the width of the widest text plus the margin and lays the columns side by side
// from x. Heights and vertical positions stay, and the block's own bounds are not updated here.
void ui_block_text_bounds(uiBlock *block, int x)
{
  int w = 0, lastcol = 0;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type != BTYPE_SEPARATOR) {
      w = std::max(w, UI_style_text_width(but->drawtext));
    }
    // The next button starting further right marks the start of a new column.
    if (but->next && but->x1 < but->next->x1) {
      lastcol++;
    }
  }
  // With a widest text of 80 and a margin of 50, the columns run from x to x + 130, then from x +
  // 130 to x + 260.
  int cx = x, col = 0;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    bool column_break = but->next && but->x1 < but->next->x1;
    if (column_break) {
      col++;
    }
    but->x1 = float(cx);
    but->x2 = float(cx + w + block->bounds);
    // Only the last column is stretched to reach the block's minimum width.
    if (col == lastcol) {
      but->x2 = std::max(but->x2, float(x + block->min_width));
    }
    ui_but_update(but);
    if (column_break) {
      cx += w + block->bounds;
    }
  }
}

// Moves the buttons and bounds but not the safety rectangle, which is why the callers here run
// ui_block_bounds_calc afterwards.
void ui_block_offset_by(uiBlock *block, int dx, int dy)
{
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    but->x1 += float(dx);
    but->x2 += float(dx);
    but->y1 += float(dy);
    but->y2 += float(dy);
  }
  block->minx += float(dx);
  block->maxx += float(dx);
  block->miny += float(dy);
  block->maxy += float(dy);
}

// Without a context or window both sizes are 0.
static void window_size(const bContext *C, int *r_width, int *r_height)
{
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  *r_width = win ? win->sizex : 0;
  *r_height = win ? win->sizey : 0;
}

void ui_block_centre(const bContext *C, uiBlock *block)
{
  ui_block_bounds_calc(block);
  int width, height;
  window_size(C, &width, &height);
  // The target edge is cut to a whole number first. In a window 1920 wide, a block 300 wide
  // starting at 20 should start at 810, so it moves by 790.
  int dx = int(double(int(width * 0.5 - double(int(block->maxx - block->minx)) * 0.5)) -
               block->minx);
  int dy = int(double(int(height * 0.5 - double(int(block->maxy - block->miny)) * 0.5)) -
               block->miny);
  ui_block_offset_by(block, dx, dy);
  ui_block_bounds_calc(block);
}

// Places a popup so that the stored offset from the mouse still points at the same relative spot
// after the block has been resized to its text, then keeps it inside the window.
void ui_block_popup_bounds(const bContext *C, uiBlock *block, int kind)
{
  // The margin is kept aside because menus are measured with a temporary one of 50; the real one
  // is put back before the final size is taken.
  const int bounds = block->bounds;
  ui_block_bounds_calc(block);
  int width, height;
  window_size(C, &width, &height);
  int oldw = int(block->maxx - block->minx), oldh = int(block->maxy - block->miny);
  if (kind == BOUNDS_POPUP_MENU && (block->flag & BLOCK_MENU)) {
    block->bounds = 50;
    ui_block_text_bounds(block, int(block->minx));
  }
  block->bounds = bounds;
  ui_block_bounds_calc(block);
  int w = int(block->maxx - block->minx), h = int(block->maxy - block->miny);
  // An empty earlier size would divide by zero below; taking the new size instead makes the scale
  // 1.
  if (oldw <= 0) {
    oldw = std::max(w, 1);
  }
  if (oldh <= 0) {
    oldh = std::max(h, 1);
  }
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  int ex = (win && win->eventstate) ? win->eventstate->win_x : 0;
  int ey = (win && win->eventstate) ? win->eventstate->win_y : 0;
  // The offset grows with the block. With an offset of -50, a width going from 100 to 200, the
  // mouse at 500 and minx at 0, the left edge goes to -100 + 500 = 400.
  int start_mx = int(float(block->popup_mx * w / oldw + ex) + block->minx);
  int start_my = int(float(block->popup_my * h / oldh + ey) + block->miny);
  // The lower limits come first and the upper ones last, so for a block larger than the window the
  // right and top limits decide.
  start_mx = std::max(start_mx, 10);
  start_my = std::max(start_my, 10);
  if (start_mx + w > width) {
    start_mx = width - w - 10;
  }
  if (start_my + h > height - 20) {
    start_my = height - h - 20;
  }
  ui_block_offset_by(block, int(float(start_mx) - block->minx),
                     int(float(start_my) - block->miny));
  ui_block_bounds_calc(block);
}

// Mirrors the buttons about the middle of their common height, which leaves the total extent
// unchanged. Two buttons at 0..20 and 20..60 have their centre at 30 and end up at 40..60 and
// 0..40.
void ui_block_flip_order(uiBlock *block)
{
  if ((QKE_userdef.uiflag & UI_USER_MENU_FIXED_ORDER) || (block->flag & BLOCK_KEEP_ORDER)) {
    return;
  }
  float miny = 10000.0f, maxy = -10000.0f;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // One button with alignment flags cancels the flip for the whole block. This is decided before
    // anything moves, as the flags name sides that a flip would swap.
    if (but->flag & BUT_ALIGN_MASK) {
      return;
    }
    miny = std::min(miny, but->y1);
    maxy = std::max(maxy, but->y2);
  }
  float centre = (miny + maxy) / 2.0f;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // The lower edge is saved because it is overwritten before the upper edge is derived from it.
    float y1 = but->y1;
    but->y1 = 2.0f * centre - but->y2;
    but->y2 = 2.0f * centre - y1;
  }
}

// The order of the steps matters: old state first, then layouts, which place buttons, then
// alignment, which reads those places, and the bounds last, since they depend on all the others.
void uiBlockFinish(const bContext *C, uiBlock *block)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  const float frame = scene ? float(scene->r.cfra) : 0.0f;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // Comes before the poll because it can replace the flag word, which would wipe a disabled flag
    // set earlier.
    but_take_previous(block, but);
    if (but->op_type && C) {
      bContext *mc = const_cast<bContext *>(C);
      // The poll has to see the button's own context. The store is cleared after each operator
      // button so that it does not carry over to the next one.
      if (but->context) {
        CTX_set_store(mc, but->context);
      }
      if (but->op_type->on_poll && !but->op_type->on_poll(mc)) {
        but->flag |= BUT_DISABLED;
        but->lock = 1;
      }
      CTX_set_store(mc, nullptr);
    }
    ui_but_anim_state_update(but, frame);
  }
  if (uiBlock *old = block->previous_block) {
    block->autoopen = old->autoopen;
    block->autoopen_time = old->autoopen_time;
    block->tooltip_disabled = old->tooltip_disabled;
    // Matched buttons have left the old block by now, so the link is dropped once the remaining
    // block state is copied.
    block->previous_block = nullptr;
  }
  if (block->layouts.first) {
    uiBlockPlaceLayouts(block, nullptr, nullptr);
  }
  ui_block_align_all(block);
  if (block->flag & BLOCK_MENU) {
    // Has to run before the bounds, so that text widths include the shortcuts.
    block_menu_shortcuts(const_cast<bContext *>(C), block);
  }
  switch (block->boundskind) {
    case BOUNDS_PLAIN:
      ui_block_bounds_calc(block);
      break;
    case BOUNDS_TEXT:
      ui_block_text_bounds(block, 0);
      break;
    case BOUNDS_CENTRED:
      ui_block_centre(C, block);
      break;
    case BOUNDS_POPUP_MOUSE:
    case BOUNDS_POPUP_MENU:
      ui_block_popup_bounds(C, block, block->boundskind);
      break;
    default:
      break;
  }
  // A block with no horizontal extent recorded falls back to plain bounds without a margin.
  if (block->minx == 0.0f && block->maxx == 0.0f) {
    block->bounds = 0;
    block->boundskind = BOUNDS_PLAIN;
  }
  // Keeps uiBlockDrawButtons from finishing the block a second time.
  block->finished = 1;
  block->flag &= ~BLOCK_ALIGN_MASK;
}

// Scales by the square root of the zoom, so text changes less than the buttons do. 11 points at
// aspect 2 give 7.8, rounded up to 8; at aspect 0.5 they give 15.6, rounded down to 15. Aspects
// within a tenth of 1 leave the size alone. The aspect must be above zero.
int ui_fontstyle_scale_for_aspect(int points, float aspect)
{
  if (aspect >= 0.9f && aspect <= 1.1f) {
    return points;
  }
  float s = std::sqrt(aspect);
  return int(s > 1.0f ? std::ceil(float(points) / s) : std::floor(float(points) / s));
}

// Buttons in a panel are stored relative to it; this adds the panel's position.
static void panel_offset(const uiBlock *block, float *x, float *y)
{
  if (block->panel) {
    *x += block->panel->ofsx;
    *y += block->panel->ofsy;
  }
}

// Gives the rectangle in pixels counted from the region's corner; a null button asks for the whole
// block.
void ui_but_pixel_rect(const ARegion *region, const uiBlock *block, const uiBut *but, rcti *rect)
{
  float x1 = but ? but->x1 : block->minx, y1 = but ? but->y1 : block->miny;
  float x2 = but ? but->x2 : block->maxx, y2 = but ? but->y2 : block->maxy;
  panel_offset(block, &x1, &y1);
  panel_offset(block, &x2, &y2);
  // The first index is the column, as GL stores matrices. The result lies in -1..1 across the
  // region, so 0 in a region 800 wide becomes pixel 400.
  const float(*m)[4] = block->winmat;
  /* A region of no size gives a matrix of infinities: such a button lands at 0, and any other
   * stays far enough inside the integers that sums of two coordinates cannot overflow. */
  auto to_int = [](float v) {
    return std::isfinite(v) ? int(std::clamp(std::floor(v), -1e9f, 1e9f)) : 0;
  };
  auto to_pixel_x = [&](float gx, float gy) {
    return to_int(region->winx * (0.5f + 0.5f * (m[0][0] * gx + m[1][0] * gy + m[3][0])));
  };
  auto to_pixel_y = [&](float gx, float gy) {
    return to_int(region->winy * (0.5f + 0.5f * (m[0][1] * gx + m[1][1] * gy + m[3][1])));
  };
  rect->xmin = to_pixel_x(x1, y1);
  rect->ymin = to_pixel_y(x1, y1);
  rect->xmax = to_pixel_x(x2, y2);
  rect->ymax = to_pixel_y(x2, y2);
}

// Unlike ui_but_pixel_rect this counts from the window's corner and keeps fractions. The region
// rectangle includes its last pixel, hence the + 1: 100..899 is 800 wide, and its middle maps to
// 500.
void ui_block_to_window_coords(const ARegion *region, const uiBlock *block, float *x, float *y)
{
  float gx = *x, gy = *y;
  panel_offset(block, &gx, &gy);
  const float(*m)[4] = block->winmat;
  const rcti &w = region->winrct;
  *x = (0.5f + 0.5f * (m[0][0] * gx + m[1][0] * gy + m[3][0])) * float(w.xmax - w.xmin + 1) +
       float(w.xmin);
  *y = (0.5f + 0.5f * (m[0][1] * gx + m[1][1] * gy + m[3][1])) * float(w.ymax - w.ymin + 1) +
       float(w.ymin);
}

// The inverse of ui_block_to_window_coords: undoes the region, the matrix and then the panel
// offset.
void ui_window_to_block_coords(const ARegion *region, const uiBlock *block, float *x, float *y)
{
  const float(*m)[4] = block->winmat;
  const rcti &w = region->winrct;
  const float sx = float(w.xmax - w.xmin + 1), sy = float(w.ymax - w.ymin + 1);
  /* Normalised device coordinates of the window point, then the 2x2 system of the mapping. */
  float a = 2.0f * (*x - float(w.xmin)) / sx - 1.0f - m[3][0];
  float b = 2.0f * (*y - float(w.ymin)) / sy - 1.0f - m[3][1];
  float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  // A matrix that flattens the plane has no inverse; the coordinates are then left as they came
  // in.
  if (det == 0.0f) {
    return;
  }
  // Cramer's rule for the two equations in gx and gy.
  float gx = (a * m[1][1] - b * m[1][0]) / det;
  float gy = (b * m[0][0] - a * m[0][1]) / det;
  if (block->panel) {
    gx -= block->panel->ofsx;
    gy -= block->panel->ofsy;
  }
  *x = gx;
  *y = gy;
}

// Adds a half before cutting off the fraction, so 12.6 gives 13.
void ui_window_to_block_int(const ARegion *region, const uiBlock *block, int *x, int *y)
{
  float fx = float(*x), fy = float(*y);
  ui_window_to_block_coords(region, block, &fx, &fy);
  *x = int(fx + 0.5f);
  *y = int(fy + 0.5f);
}

void ui_window_to_region_coords(const ARegion *region, int *x, int *y)
{
  *x -= region->winrct.xmin;
  *y -= region->winrct.ymin;
}

void uiBlockDrawButtons(const bContext *C, uiBlock *block)
{
  /* Widgets draw with a copy whose font sizes follow the block's zoom. */
  uiStyle style = {};
  if (const uiStyle *current = UI_style_get()) {
    style = *current;
  }
  // The copy is not part of the style list, so it must not point into it.
  style.next = style.prev = nullptr;
  // A menu region takes precedence over the ordinary region.
  ARegion *region = CTX_get_menu_region(C);
  if (!region) {
    region = CTX_get_region(C);
  }
  // Stands before the region check, so the block gets finished even if there is nowhere to draw
  // it.
  if (!block->finished) {
    uiBlockFinish(C, block);
  }
  if (!region) {
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (uiFontStyle *fs :
       {&style.paneltitle, &style.grouplabel, &style.widgetlabel, &style.widget}) {
    fs->points = short(ui_fontstyle_scale_for_aspect(fs->points, block->aspect));
  }
  rcti rect;
  ui_but_pixel_rect(region, block, nullptr, &rect);

  // Widgets are drawn in region pixels, so both matrices are saved here and restored after the
  // last button.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  WM_ortho2d_set(-0.01f, float(region->winx) - 0.01f, -0.01f, float(region->winy) - 0.01f);

  if (block->flag & BLOCK_MENU) {
    UI_menu_backdrop_draw(&style, block, &rect);
  }
  else if (block->panel) {
    ui_panel_draw(region, UI_style_get(), block, &rect);
  }
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->flag & BUT_HIDDEN) {
      continue;
    }
    rcti but_rect;
    ui_but_pixel_rect(region, block, but, &but_rect);
    UI_button_draw(C, region, &style, but, &but_rect);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Comes after the matrices are restored, so links are drawn with the caller's transform and not
  // in region pixels.
  ui_block_links_draw(block);
}
