/* Popup regions: the temporary screen region of a popup block, the handle tying it to its
 * opener, placement next to the opener with flipping when there is no room, the safety
 * rectangles, opening a button's popup by its type and popup blocks at the mouse. */
#include "UI_popup.h"

#include "UI_color_picker.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_style.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_math_transform.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstring>

namespace {

/* Block bounds around the popup inside its region. */
constexpr int MARGIN_SIDE = 8;
// Used for the lower edge alone; the other three edges take MARGIN_SIDE.
constexpr int MARGIN_BOTTOM = 10;

// One static type shared by the popup regions opened here. The regions keep a pointer to it, so it
// has to outlive them. Callbacks other than draw stay null.
ARegionType popup_region_type = [] {
  ARegionType type = {};
  type.regionid = RGN_TYPE_TEMPORARY;
  type.draw = uiPopupRegionDraw;
  return type;
}();

// Leaves the redraw to the installed hook when there is one; otherwise it marks the region
// directly.
void region_tag_redraw(ARegion *region)
{
  if (WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
  else {
    region->do_draw = 1;
  }
}

// Compares pointers, to tell whether a create function has already put its block into the region.
bool block_in_region(const ARegion *region, const uiBlock *block)
{
  for (auto *b = static_cast<const uiBlock *>(region->uiblocks.first); b; b = b->next) {
    if (b == block) {
      return true;
    }
  }
  return false;
}

// Gives the opener's rectangle in window coordinates. The conversion writes through its pointers,
// so it works on local copies and the button keeps its own coordinates.
void opener_window_rect(ARegion *opener_region, uiBut *opener, rctf *r_rect)
{
  float x1 = opener->x1, y1 = opener->y1, x2 = opener->x2, y2 = opener->y2;
  ui_block_to_window_coords(opener_region, opener->block, &x1, &y1);
  ui_block_to_window_coords(opener_region, opener->block, &x2, &y2);
  *r_rect = {x1, x2, y1, y2};
}

} // namespace

// The new region is zeroed and belongs to the screen's list from here on. It has no size and no
// sub-window until uiScreenOverlayRegionInit, and is released through uiScreenOverlayRegionRemove.
ARegion *uiScreenOverlayRegionAdd(bScreen *screen)
{
  auto *region = MEM_calloc_struct<ARegion>("area region");
  region->regiontype = RGN_TYPE_TEMPORARY;
  region->alignment = 7;
  QVI_list_push_back(&screen->regionbase, region);
  return region;
}

// Can be called again to move or resize the region: the sub-window is made on the first call and
// repositioned afterwards. Without a window only the rectangle, the sizes and the redraw mark are
// set.
void uiScreenOverlayRegionInit(bContext *C, ARegion *region, const rcti *winrct)
{
  region->winrct = *winrct;
  // Both edges belong to the rectangle, hence the one added: xmin 10 and xmax 109 give a width of
  // 100.
  region->winx = short(winrct->xmax - winrct->xmin + 1);
  region->winy = short(winrct->ymax - winrct->ymin + 1);
  if (wmWindow *win = CTX_get_window(C)) {
    // Zero means that no sub-window exists yet.
    if (region->swinid) {
      wm_subwindow_position(win, region->swinid, winrct);
    }
    else {
      region->swinid = short(wm_subwindow_add(win, winrct));
    }
  }
  region_tag_redraw(region);
}

/* Clears the region from the drawing state, closes it and unlinks and frees it. */
/* The screen whose overlay list holds the region: the window may have changed screens since
 * the popup opened, and the popup stays in the screen it opened in. */
static bScreen *overlay_region_screen(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *shown = win ? win->screen : CTX_get_screen(C);
  // The shown screen is the usual case and is tried first; the walk over all screens is needed
  // only after a change of screen.
  if (shown && QVI_list_index_of(&shown->regionbase, region) >= 0) {
    return shown;
  }
  Main *bmain = CTX_get_main(C);
  for (auto *screen = static_cast<bScreen *>(bmain ? bmain->screens.first : nullptr); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    if (QVI_list_index_of(&screen->regionbase, region) >= 0) {
      return screen;
    }
  }
  // No screen lists the region; overlay_region_free then skips the unlinking but still frees it.
  return nullptr;
}

// Common end of every overlay region. The region must not be null and is gone afterwards, together
// with its handlers and blocks.
static void overlay_region_free(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = overlay_region_screen(C, region);
  if (win) {
    wm_draw_region_release_tag(win, region);
  }
  ARegion *previous = CTX_get_region(C);
  // Handlers and blocks are released with this region as the current one, so code that runs during
  // the release and asks the context finds the region it belongs to.
  CTX_set_region(C, region);
  WM_handlers_release(C, &region->handlers);
  uiBlocksFree(C, &region->uiblocks);
  // If the region was itself the current one, the context gets null, since restoring it would
  // leave a pointer to freed memory.
  CTX_set_region(C, previous == region ? nullptr : previous);
  if (region->swinid && win) {
    wm_subwindow_close(win, region->swinid);
  }
  region->swinid = 0;
  QKE_region_free_data(nullptr, region);
  // The unlinking has to come before the free, because the list links are stored in the region.
  if (screen) {
    QVI_list_unlink(&screen->regionbase, region);
  }
  MEM_free_block(region);
}

// Accepts null, which overlay_region_free does not.
void uiScreenOverlayRegionRemove(bContext *C, ARegion *region)
{
  if (region) {
    overlay_region_free(C, region);
  }
}

void uiPopupRegionDraw(const bContext *C, ARegion *region)
{
  for (auto *block = static_cast<uiBlock *>(region->uiblocks.first); block; block = block->next) {
    uiBlockDrawButtons(C, block);
  }
}

// Moves a finished block from the opener's block space to its place in the window: bounds first,
// then the choice of side, then the same shift for bounds and buttons, and last the safety
// rectangles. The opener must not be null, and the block's coordinates are read as those of the
// opener's block.
void uiPopupPlace(uiBlock *block, wmWindow *win, ARegion *opener_region, uiBut *opener)
{
  rctf butrct;
  opener_window_rect(opener_region, opener, &butrct);

  // Zero for both horizontal bounds means that no bounds were set. They are then taken from the
  // buttons, or become a 20 by 20 square when there are none.
  if (block->minx == 0.0f && block->maxx == 0.0f) {
    if (block->buttons.first) {
      // The bounds start inside out so that the first button replaces them.
      block->minx = block->miny = 10000.0f;
      block->maxx = block->maxy = -10000.0f;
      for (auto *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
        // Taking the smaller of both corners also copes with a button whose corners are swapped.
        block->minx = std::min(block->minx, std::min(b->x1, b->x2));
        block->miny = std::min(block->miny, std::min(b->y1, b->y2));
        block->maxx = std::max(block->maxx, std::max(b->x1, b->x2));
        block->maxy = std::max(block->maxy, std::max(b->y1, b->y2));
      }
    }
    else {
      block->minx = block->miny = 0.0f;
      block->maxx = block->maxy = 20.0f;
    }
  }
  ui_block_to_window_coords(opener_region, opener->block, &block->minx, &block->miny);
  ui_block_to_window_coords(opener_region, opener->block, &block->maxx, &block->maxy);

  // Without a window the size is 0, so an opener at positive coordinates finds no room to the
  // right or above.
  const int winx = win ? win->sizex : 0, winy = win ? win->sizey : 0;
  const int xsize = int(block->maxx - block->minx) + 4;
  const int ysize = int(block->maxy - block->miny) + 4;
  // A centred block reaches only half its height beyond the opener, so the vertical room tests and
  // the side placement are eased by that half.
  const int center = (block->direction & UI_DIR_CENTRE) ? ysize / 2 : 0;

  // Room is measured from the opener's edge to the window's edge. With the opener at xmin 100 and
  // a block 120 wide, xsize is 124 and 100 - 124 is below zero, so the left side is ruled out.
  const bool left = butrct.xmin - float(xsize) > 0.0f;
  const bool right = float(winx) > butrct.xmax + float(xsize);
  const bool down = butrct.ymin - float(ysize) + float(center) > 0.0f;
  const bool top = float(winy) > butrct.ymax + float(ysize) - float(center);

  // dir1 is the side of the opener on which the block goes, dir2 how it lines up along that side.
  // When a vertical and a horizontal side are both requested, the vertical one becomes dir1 and
  // the horizontal one dir2.
  int dir1 = block->direction & 0xf, dir2 = 0;
  if (dir1 & (UI_DIR_TOP | UI_DIR_DOWN)) {
    if (dir1 & UI_DIR_LEFT) {
      dir2 = UI_DIR_LEFT;
    }
    else if (dir1 & UI_DIR_RIGHT) {
      dir2 = UI_DIR_RIGHT;
    }
    dir1 &= UI_DIR_TOP | UI_DIR_DOWN;
  }
  // With no alignment requested, blocks above or below line up with the opener's left edge, and
  // blocks at the side extend downwards.
  if (!dir2) {
    if (dir1 & (UI_DIR_TOP | UI_DIR_DOWN)) {
      dir2 = UI_DIR_LEFT;
    }
    if (dir1 & (UI_DIR_LEFT | UI_DIR_RIGHT)) {
      dir2 = UI_DIR_DOWN;
    }
  }
  // Sides are swapped only if at least one of them has room. That keeps the second test from
  // undoing the first; with no room on either side the request stands.
  if (left || right) {
    if (dir1 == UI_DIR_LEFT && !left) {
      dir1 = UI_DIR_RIGHT;
    }
    if (dir1 == UI_DIR_RIGHT && !right) {
      dir1 = UI_DIR_LEFT;
    }
    /* dir2 names the edge aligned with the opener: the menu extends to the other side. */
    if (dir2 == UI_DIR_LEFT && !right) {
      dir2 = UI_DIR_RIGHT;
    }
    if (dir2 == UI_DIR_RIGHT && !left) {
      dir2 = UI_DIR_LEFT;
    }
  }
  if (top || down) {
    if (dir1 == UI_DIR_TOP && !top) {
      dir1 = UI_DIR_DOWN;
    }
    if (dir1 == UI_DIR_DOWN && !down) {
      dir1 = UI_DIR_TOP;
    }
    // For a block at the side, dir2 is the way it extends: TOP lines up the lower edges and grows
    // upwards, DOWN lines up the upper edges and grows downwards.
    if (dir2 == UI_DIR_TOP && !top) {
      dir2 = UI_DIR_DOWN;
    }
    if (dir2 == UI_DIR_DOWN && !down) {
      dir2 = UI_DIR_TOP;
    }
  }

  int xof = 0, yof = 0;
  // True when the block ended on a side that was not requested, for example asked for below and
  // placed above. It reads block->direction, so it must come before that field is overwritten
  // further down.
  const bool flipped = dir1 && !(block->direction & dir1);
  if (dir1 == UI_DIR_LEFT || dir1 == UI_DIR_RIGHT) {
    // Makes the block touch the opener. For the left side, an opener at xmin 200 and a block with
    // maxx 300 give a shift of -100.
    xof = dir1 == UI_DIR_LEFT ? int(butrct.xmin - block->maxx) : int(butrct.xmax - block->minx);
    yof = dir2 == UI_DIR_TOP ? int(butrct.ymin - block->miny) - center :
                               int(butrct.ymax - block->maxy) + center;
  }
  else if (dir1 == UI_DIR_TOP || dir1 == UI_DIR_DOWN) {
    yof = dir1 == UI_DIR_TOP ? int(butrct.ymax - block->miny) : int(butrct.ymin - block->maxy);
    xof = dir2 == UI_DIR_RIGHT ? int(butrct.xmax - block->maxx) : int(butrct.xmin - block->minx);
    if (flipped) {
      if (block->direction & UI_DIR_SHIFT_FLIPPED) {
        xof += dir2 == UI_DIR_LEFT ? 25 : -25;
      }
      // Runs for a block moved to the other vertical side. A block opened with BUT_OPENS_UP was
      // already flipped once by uiPopupRegionOpen, so if it ends below the opener the order is
      // flipped a second time.
      ui_block_flip_order(block);
    }
  }
  if (!top && !down && (dir1 == UI_DIR_LEFT || dir1 == UI_DIR_RIGHT)) {
    yof = ysize;
  }
  if (!left && !right && (dir1 == UI_DIR_TOP || dir1 == UI_DIR_DOWN)) {
    // With no room on either side the opener is ignored horizontally and the block's left edge
    // goes to x = 5: a minx of 40 gives a shift of -35.
    xof = int(5.0f - block->minx);
  }
  // An aspect that was never set is taken as 1, which avoids a division by zero.
  const float aspect = block->aspect > 0.0f ? block->aspect : 1.0f;
  xof += int(block->xofs / aspect);
  yof += int(block->yofs / aspect);

  for (auto *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    // The buttons get the same conversion and the same shift as the bounds above, so they stay
    // inside them. From here on they are in window pixels, hence the aspect of 1.
    ui_block_to_window_coords(opener_region, opener->block, &b->x1, &b->y1);
    ui_block_to_window_coords(opener_region, opener->block, &b->x2, &b->y2);
    b->x1 += float(xof);
    b->x2 += float(xof);
    b->y1 += float(yof);
    b->y2 += float(yof);
    b->aspect = 1.0f;
    ui_but_update(b);
  }
  block->minx += float(xof);
  block->maxx += float(xof);
  block->miny += float(yof);
  block->maxy += float(yof);

  /* Slack of 40 on the sides facing the opener, so the pointer can travel from it. */
  const float midx = (butrct.xmin + butrct.xmax) * 0.5f;
  const float midy = (butrct.ymin + butrct.ymax) * 0.5f;
  rctf keep;
  // Each side gets 3 when the whole block lies beyond the opener's middle on that side, and 40
  // otherwise. A block from y 20 to 100 under an opener whose middle is at 110 gives ymin -20 and
  // ymax 103.
  keep.xmin = block->minx > midx ? block->minx - 3 : block->minx - 40;
  keep.xmax = block->maxx < midx ? block->maxx + 3 : block->maxx + 40;
  keep.ymin = block->miny > midy ? block->miny - 3 : block->miny - 40;
  keep.ymax = block->maxy < midy ? block->maxy + 3 : block->maxy + 40;
  if (flipped) {
    if (dir2 == UI_DIR_RIGHT) {
      keep.xmax = block->maxx + 3;
    }
    if (dir2 == UI_DIR_LEFT) {
      keep.xmin = block->minx - 3;
    }
  }
  // Keeps just the side finally used. The centre and shift bits are dropped here, so nothing that
  // needs them may be moved below this line.
  block->direction = short(dir1);

  auto *safety = MEM_calloc_struct<uiSafetyRct>("uiSafetyRct");
  safety->opener_rect = butrct;
  safety->keep_rect = keep;
  // Any earlier rectangles are freed first, so placing a block again does not pile them up.
  QVI_list_free_links(&block->safety_rects);
  // The opener's own chain is copied behind this block's rectangle, so a nested menu knows the
  // rectangles of all its parents. They are copies because each block frees its own list.
  for (auto *s = static_cast<uiSafetyRct *>(opener->block->safety_rects.first); s; s = s->next) {
    auto *copy = MEM_calloc_struct<uiSafetyRct>("uiSafetyRct");
    copy->opener_rect = s->opener_rect;
    copy->keep_rect = s->keep_rect;
    QVI_list_push_back(&block->safety_rects, copy);
  }
  QVI_list_push_front(&block->safety_rects, safety);
}

// Creates region, handle and block, places them and returns the handle, which is released with
// uiPopupRegionClose. Either create or handle_create must be given, and create wins if both are.
// Without an opener the block keeps the position its create function gave it. Null comes back when
// there is no screen or no block was made, and then nothing stays allocated.
uiPopupBlockHandle *uiPopupRegionOpen(bContext *C, ARegion *opener_region, uiBut *opener,
                                      uiBlockCreateFunc create,
                                      uiBlockHandleCreateFunc handle_create, void *arg)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = win && win->screen ? win->screen : CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  auto *handle = MEM_calloc_struct<uiPopupBlockHandle>("uiPopupBlockHandle");
  // Remembers the area and region that are current in the context now; opener_region may be a
  // different one, or null.
  handle->opener_area = CTX_get_area(C);
  handle->opener_region = CTX_get_region(C);

  ARegion *region = uiScreenOverlayRegionAdd(screen);
  region->type = &popup_region_type;
  uiRegionEventHandlerInstall(&region->handlers);
  handle->region = region;

  uiBlock *block = create ? create(C, region, arg) : handle_create(C, handle, arg);
  if (!block) {
    overlay_region_free(C, region);
    MEM_free_block(handle);
    return nullptr;
  }
  // A create function may have given the block a handle of its own. That one is kept and
  // overwritten with the prepared contents, and the temporary one is freed, so a pointer to the
  // temporary handle must not be used after this. In both cases block->handle, region->regiondata
  // and the returned handle are the same object.
  if (block->handle && block->handle != handle) {
    memcpy(block->handle, handle, sizeof(*handle));
    MEM_free_block(handle);
    handle = block->handle;
  }
  else {
    block->handle = handle;
  }
  region->regiondata = handle;
  // Create functions may have attached or finished the block already, so both steps are done only
  // where still needed.
  if (!block_in_region(region, block)) {
    ui_block_region_attach(block, region);
  }
  if (!block->finished) {
    uiBlockFinish(C, block);
  }

  if (opener) {
    if (opener->type == BTYPE_BLOCK || opener->type == BTYPE_PULLDOWN) {
      block->xofs = -2;
    }
    if (opener->flag & BUT_OPENS_UP) {
      // Up and down replace the direction, while left and right below are added to it.
      // BUT_OPENS_UP with BUT_OPENS_LEFT thus gives a block above the opener, lined up by its left
      // edge.
      block->direction = UI_DIR_TOP | UI_DIR_SHIFT_FLIPPED;
      ui_block_flip_order(block);
    }
    if (opener->flag & BUT_OPENS_DOWN) {
      block->direction = UI_DIR_DOWN | UI_DIR_SHIFT_FLIPPED;
    }
    if (opener->flag & BUT_OPENS_LEFT) {
      block->direction |= UI_DIR_LEFT;
    }
    if (opener->flag & BUT_OPENS_RIGHT) {
      block->direction |= UI_DIR_RIGHT;
    }
    uiPopupPlace(block, win, opener_region, opener);
  }
  else {
    // There is no opener to measure from, so the block's own safety rectangle is used and
    // opener_rect stays zero.
    auto *safety = MEM_calloc_struct<uiSafetyRct>("uiSafetyRct");
    safety->keep_rect = block->safety;
    QVI_list_push_front(&block->safety_rects, safety);
    block->flag |= BLOCK_AT_MOUSE | BLOCK_NUMBER_KEYS;
  }

  rcti winrct;
  winrct.xmin = int(block->minx - MARGIN_SIDE);
  winrct.xmax = int(block->maxx + MARGIN_SIDE);
  winrct.ymin = int(block->miny - MARGIN_BOTTOM);
  winrct.ymax = int(block->maxy + MARGIN_SIDE);
  // Makes the block relative to its region: with minx 100 the region starts at 92 and the block at
  // 8 inside it. The region's rectangle has to be worked out first, while the bounds are still in
  // window coordinates.
  ui_block_offset_by(block, -winrct.xmin, -winrct.ymin);

  block->flag |= BLOCK_MENU;
  uiScreenOverlayRegionInit(C, region, &winrct);
  /* The pixel projection the new sub-window was given (read back from GL only when one is
   * current). */
  QVI_m4_ortho_projection(block->winmat, -0.375f, float(region->winx) - 0.375f, -0.375f,
                          float(region->winy) - 0.375f, -100.0f, 100.0f);
  // Reset only now, because uiPopupPlace still divides the block's offsets by the old aspect.
  block->aspect = 1.0f;
  return handle;
}

// Calls neither the accept nor the cancel callback, so whoever closes a popup must already have
// dealt with its operator. The region goes first, since its regiondata points to the handle.
void uiPopupRegionClose(bContext *C, uiPopupBlockHandle *handle)
{
  if (!handle) {
    return;
  }
  overlay_region_free(C, handle->region);
  MEM_free_block(handle);
}

// Opens the popup that suits the button's type and stores its handle in data->submenu, which
// becomes null when the type has no popup or nothing could be opened.
void uiButMenuOpen(uiBut *but, uiHandleButtonData *data, bContext *C)
{
  ARegion *region = data->region;
  uiPopupBlockHandle *handle = nullptr;
  switch (but->type) {
    case BTYPE_MENU:
      if (but->menu_func) {
        handle = uiPopupMenuOpen(C, region, but, but->menu_func, but->data, nullptr);
      }
      else {
        // The button's editing value points into data while the menu is open, and value_before
        // keeps the old value. data must therefore live as long as the button points to it.
        data->edit_value = data->value_before = ui_but_get_value(but);
        but->editing_value = &data->edit_value;
        handle = uiPopupMenuOpen(C, region, but, nullptr, nullptr, but->label ? but->label : "");
      }
      break;
    case BTYPE_ICONROW:
      handle = uiPopupMenuOpen(C, region, but, uiIconRowBlock, but, nullptr);
      break;
    case BTYPE_ICONTEXTROW:
      handle = uiPopupMenuOpen(C, region, but, uiIconTextRowBlock, but, nullptr);
      break;
    case BTYPE_COLOR:
      ui_get_but_vectorf(but, data->vector_before);
      memcpy(data->edit_vector, data->vector_before, sizeof(data->edit_vector));
      // Same arrangement as for menu values: the picker works with a copy in data, and
      // vector_before holds the colour from before.
      but->editing_vector = data->edit_vector;
      handle = uiPopupRegionOpen(C, region, but, nullptr, uiColorPickerBlock, but);
      break;
    case BTYPE_BLOCK:
    case BTYPE_PULLDOWN:
      if (but->menu_func) {
        handle = uiPopupMenuOpen(C, region, but, but->menu_func, but->data, nullptr);
      }
      else if (but->block_func) {
        // The button's own argument is used only when no data pointer is set.
        void *arg = but->data ? but->data : but->owned_arg;
        handle = uiPopupRegionOpen(C, region, but, but->block_func, nullptr, arg);
      }
      break;
    default:
      break;
  }
  data->submenu = handle;
  // A submenu takes over from its parent whether it belongs to a popup at the mouse.
  if (handle && but->block->handle) {
    handle->is_popup = but->block->handle->is_popup;
  }
}

// Call it once the handle is complete, because the window's modal handler works with it from then
// on. The requested mouse move lets the popup react to the pointer before the user moves it.
void uiPopupAtMouseStart(bContext *C, uiPopupBlockHandle *handle)
{
  handle->is_popup = 1;
  if (wmWindow *win = CTX_get_window(C)) {
    uiPopupEventHandlerInstall(C, &win->modalhandlers, handle);
  }
  WM_event_request_mousemove(C);
}

uiPopupBlockHandle *uiPupBlockOpen(bContext *C, uiBlockCreateFunc create, void *arg)
{
  uiPopupBlockHandle *handle = uiPopupRegionOpen(C, nullptr, nullptr, create, nullptr, arg);
  if (handle) {
    uiPopupAtMouseStart(C, handle);
  }
  return handle;
}

// Ends the popup's ownership of the operator: either the run takes it over or it is released here.
// A value of zero or less releases it without a run.
void ui_popup_operator_accept(bContext *C, void *arg, int value)
{
  auto *op = static_cast<wmOperator *>(arg);
  /* A run whose poll fails leaves the instance untouched, and so still ours to free. */
  if (value <= 0 || !(WM_operator_run(C, op) & OPERATOR_HANDLED)) {
    WM_operator_release(op);
  }
}

void ui_popup_operator_cancel(void *arg) { WM_operator_release(static_cast<wmOperator *>(arg)); }

// The popup owns the operator only if a handle is returned. On null the callbacks were never set,
// and the operator still belongs to the caller.
uiPopupBlockHandle *uiPupBlockForOperator(bContext *C, uiBlockCreateFunc create, wmOperator *op,
                                          int opcontext)
{
  uiPopupBlockHandle *handle = uiPopupRegionOpen(C, nullptr, nullptr, create, nullptr, op);
  if (!handle) {
    return nullptr;
  }
  // Starts above zero, as the accept callback runs the operator only for a positive value.
  handle->chosen_value = 1.0f;
  handle->callback_arg = op;
  handle->accept_callback = ui_popup_operator_accept;
  handle->cancel_callback = ui_popup_operator_cancel;
  handle->accept_opcontext = opcontext;
  uiPopupAtMouseStart(C, handle);
  return handle;
}

// The handler is taken off the window before the handle is freed, so the modal list keeps no
// pointer to it. The block is freed along with its region and must not be used afterwards.
void uiPupBlockDismiss(bContext *C, uiBlock *block)
{
  uiPopupBlockHandle *handle = block->handle;
  if (!handle) {
    return;
  }
  if (wmWindow *win = CTX_get_window(C)) {
    uiPopupEventHandlerUninstall(&win->modalhandlers, handle);
  }
  uiPopupRegionClose(C, handle);
}

namespace {

// Passes two pointers through the single argument of a create function. It lives on the stack of
// uiOperatorPopupOpen, so the block must not keep a pointer to it.
struct OperatorPopupBuild {
  wmOperator *op;
  const WM_OperatorPopup *popup;
};

void redo_property_changed(bContext *C, void *op, void * /*arg2*/)
{
  WM_operator_popup_property_changed(C, static_cast<wmOperator *>(op));
}

/* Runs at once (its first argument is the button): the popup closes accepted. */
void operator_popup_ok(bContext * /*C*/, void *but, void * /*arg2*/)
{
  // The handle is looked up at the click, not when the button is built, because uiPopupRegionOpen
  // sets block->handle only after the create function returns.
  if (uiPopupBlockHandle *handle = static_cast<uiBut *>(but)->block->handle) {
    handle->menu_result = POPUP_ACCEPTED;
  }
}

// Like ui_popup_operator_accept, but the positive case goes to the window manager's confirm step,
// which receives the operator.
void operator_popup_confirm(bContext *C, void *op, int value)
{
  if (value > 0) {
    WM_operator_popup_confirmed(C, static_cast<wmOperator *>(op));
  }
  else {
    WM_operator_release(static_cast<wmOperator *>(op));
  }
}

uiBlock *operator_popup_block(bContext *C, ARegion *region, void *arg)
{
  const auto *build = static_cast<const OperatorPopupBuild *>(arg);
  wmOperator *op = build->op;
  const WM_OperatorPopup &popup = *build->popup;
  uiBlock *block = uiBlockCreate(C, region, popup.block_name, EMBOSS_NORMAL);
  block->flag |= BLOCK_CLOSE_ON_LEAVE | BLOCK_STAY_OPEN;
  // Only the redo popup reports each change of a property as it happens.
  if (popup.kind == WM_POPUP_REDO) {
    uiBlockCallbackSet(block, redo_property_changed, op, nullptr);
  }
  uiLayout *layout =
      uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, popup.width, 20, UI_style_get());
  uiBlockLayoutSet(block, layout);
  if (popup.title) {
    uiItemLabel(layout, op->type->ui_name, 0);
  }
  if (op->type->on_draw) {
    // The layout is lent to the operator for the length of its draw callback and cleared at once,
    // because it belongs to the block.
    op->layout = layout;
    op->type->on_draw(C, op);
    op->layout = nullptr;
  }
  else if (popup.columns && op->ptr) {
    // An operator without a draw callback gets its properties laid out automatically, provided
    // that columns were requested and it has properties.
    uiLayoutAllProperties(layout, op->ptr, popup.columns);
  }
  if (popup.ok_button) {
    // Goes back to the root layout for the button, in case drawing the items left another one
    // active.
    uiBlockLayoutSet(block, layout);
    if (uiBut *ok = uiButDefine(block, BTYPE_PUSH, 0, "OK", 0, 0, short(popup.width), 20,
                                nullptr, 0, 0, 0, 0, "")) {
      uiButCallbackSet(ok, operator_popup_ok, ok, nullptr);
    }
  }
  // Layouts are placed after the last item is added, and the bounds are set from the result.
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  uiBlockPopupBoundsSet(block, 4, 0, 0);
  return block;
}

} // namespace

void uiOperatorPopupOpen(bContext *C, wmOperator *op, const WM_OperatorPopup *popup)
{
  // May live on the stack, as the block is built before uiPopupRegionOpen returns.
  OperatorPopupBuild build = {op, popup};
  uiPopupBlockHandle *handle =
      uiPopupRegionOpen(C, nullptr, nullptr, operator_popup_block, nullptr, &build);
  if (!handle) {
    /* The redo popup's operator belongs to the operator stack; the others are the popup's. */
    if (popup->kind != WM_POPUP_REDO) {
      WM_operator_release(op);
    }
    return;
  }
  // The redo popup gets no callbacks, so closing it leaves its operator alone. The other kinds
  // confirm or release theirs through these.
  if (popup->kind != WM_POPUP_REDO) {
    handle->chosen_value = 1.0f;
    handle->callback_arg = op;
    handle->accept_callback = operator_popup_confirm;
    handle->cancel_callback = ui_popup_operator_cancel;
  }
  uiPopupAtMouseStart(C, handle);
}
