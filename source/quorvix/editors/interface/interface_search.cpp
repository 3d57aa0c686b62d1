/* Search boxes: the item collector that search functions fill, the list region below (or, in a
 * popup, inside the popup around) the search field, paging with arrows, the active item from
 * keys, pointer, the field's current item or its exact text, and completion. Also the window
 * manager's search popups: a popup block holding one search field. */
#include "UI_search.h"
#include "HOOK_registry.h"

#include "UI_icons.h"
#include "UI_interface_icons.h"
#include "UI_popup.h"
#include "UI_style.h"
#include "interface_intern.h"
#include "interface_widgets.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_popup_api.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The height is shared by the list below a field, the default height given to callers and the
// empty label that makes room in the search popup. Changing it moves these three together.
constexpr int SEARCH_LIST_HEIGHT = 216;

// Regions keep a pointer to this type, so it has static storage. Its callbacks tie painting and
// freeing to the overlay region's own life.
ARegionType search_region_type = [] {
  ARegionType type = {};
  type.draw = uiSearchListPaint;
  type.free = uiSearchListDataFree;
  return type;
}();

// Gives null for a null region and also for one whose data was already freed, so the functions
// below need just one check.
uiSearchboxData *search_data(ARegion *region)
{
  return region ? static_cast<uiSearchboxData *>(region->regiondata) : nullptr;
}

// Uses the window manager's hook when one is installed and otherwise marks the region itself.
void region_redraw(ARegion *region)
{
  if (WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
  else {
    region->do_draw = 1;
  }
}

/* Length of an item's own name: up to a '|'. */
size_t own_name_length(const char *name)
{
  // The part after the bar is extra text for display: "Cube|Mesh" has an own name of 4 characters.
  const char *bar = std::strchr(name, '|');
  return bar ? size_t(bar - name) : std::strlen(name);
}

const char *search_text(const uiBut *but)
{
  // Text being typed goes before the stored value, so the list follows each keystroke. The result
  // is not null, which lets callers measure it directly.
  if (but->editing_text) {
    return but->editing_text;
  }
  return but->data ? static_cast<const char *>(but->data) : "";
}

void run_search(bContext *C, uiBut *but, uiSearchCollector *items)
{
  if (but->search_fill) {
    but->search_fill(C, but->search_fill_arg, search_text(but), items);
  }
}

} // namespace

// One callback serves three passes, tested in this order: completing text, counting towards a
// sought pointer, and filling the visible rows. A return of 0 tells the source to stop, which
// happens when the rows are full or when the collector or name is null.
int uiSearchItemsAppend(void *items_arg, const char *name, void *pointer, int icon)
{
  auto *items = static_cast<uiSearchCollector *>(items_arg);
  if (!items || !name) {
    return 0;
  }
  if (items->completion) {
    /* Only the item's own name completes the text, never the extra text after it. */
    char own[UI_DRAWTEXT_SIZE];
    // The added one is for the terminating null; longer names are cut to the local buffer.
    ui_text_copy(own, name, std::min(own_name_length(name) + 1, sizeof(own)));
    uiAutocompleteName(items->completion, own);
    return 1;
  }
  // The counting pass stores nothing and always asks for more, so that item_count ends as the
  // number of matches. skip_left is borrowed to return the index found; if a pointer occurs twice,
  // the last one counts.
  if (items->sought_pointer) {
    if (pointer == items->sought_pointer) {
      items->skip_left = items->item_count;
    }
    items->item_count++;
    return 1;
  }
  // Skipped items don't raise item_count, so this test concerns stored rows alone. With 10 rows
  // and 3 to skip, items 4 to 13 are stored and the 14th sets has_more, which allows scrolling
  // further.
  if (items->item_count >= items->max_items) {
    items->has_more = 1;
    return 0;
  }
  if (items->skip_left > 0) {
    items->skip_left--;
    return 1;
  }
  const int a = items->item_count;
  ui_text_copy(items->names[a], name, size_t(items->name_capacity) + 1);
  items->pointers[a] = pointer;
  items->icons[a] = icon;
  items->item_count++;
  return 1;
}

int uiSearchBoxDefaultHeight(void) { return SEARCH_LIST_HEIGHT; }

/* Steps: a temporary region with the search region type; the font and the list or preview
 * mode; inside a popup the popup's own rectangle without the field, elsewhere a rectangle
 * below the field (above it when there is no room) kept inside the window; the item arrays. */
ARegion *uiSearchListOpen(bContext *C, ARegion *region, uiBut *but)
{
  wmWindow *window = CTX_get_window(C);
  bScreen *screen = window && window->screen ? window->screen : CTX_get_screen(C);
  if (!screen || !region || !but) {
    return nullptr;
  }
  uiBlock *block = but->block;
  // Zeroed memory is relied on: no active item, no scrolling, no preview mode and an empty
  // collector.
  auto *data = MEM_calloc_struct<uiSearchboxData>("uiSearchboxData");
  if (const uiStyle *style = UI_style_get()) {
    data->fstyle = style->widget;
  }
  data->fstyle.align = 1;
  data->fstyle.points = short(ui_fontstyle_scale_for_aspect(data->fstyle.points, block->aspect));
  UI_fontstyle_activate(&data->fstyle);
  if (block->flag & BLOCK_MENU) {
    data->no_backdrop = 1;
  }
  // Both values must be positive to get the preview grid, extra1 giving the rows and extra2 the
  // columns.
  if (but->extra1 > 0.0f && but->extra2 > 0.0f) {
    data->preview_mode = 1;
    /* Fractions below one would leave a grid without cells. */
    data->preview_rows = std::max(int(but->extra1), 1);
    data->preview_columns = std::max(int(but->extra2), 1);
  }

  rcti winrct;
  if (block->flag & BLOCK_MENU) {
    winrct = region->winrct;
    const int width = winrct.xmax - winrct.xmin, height = winrct.ymax - winrct.ymin;
    data->list_rect = {8, width - 8, 10, height - 10};
    const int but_height = int(but->y2 - but->y1);
    // The field's height is taken from the side on which it lies. In the search popup the field
    // spans 10 to 29 above 216 units of empty label, so it is in the upper half and the list loses
    // 19 at its top.
    if (but->y2 < (block->miny + block->maxy) / 2.0f) {
      data->list_rect.ymin += but_height;
    }
    else {
      data->list_rect.ymax -= but_height;
    }
  }
  else {
    float ofsx = 0.0f, ofsy = 0.0f;
    // Buttons in a panel have coordinates relative to it, so its offset must be added before
    // converting to the window.
    if (block->panel) {
      ofsx = float(block->panel->ofsx);
      ofsy = float(block->panel->ofsy);
    }
    const float fx1 = but->x1 - 5.0f + ofsx;
    // The list is at least 150 units wide: a field from 100 to 160 gives 95 to 245 and not 95 to
    // 165.
    const float fx2 = std::max(but->x2 + 5.0f, but->x1 - 5.0f + 150.0f) + ofsx;
    const float fy2 = but->y1 + ofsy;
    const float fy1 = fy2 - float(SEARCH_LIST_HEIGHT);
    const rctf view_rect = {fx1, fx2, fy1, fy2};
    rcti r;
    ui_overlay_rect_to_window(CTX_get_window(C), region, &view_rect, &r);
    int x1 = r.xmin, x2 = r.xmax, y1 = r.ymin, y2 = r.ymax;
    // When the list would pass the window's lower edge, its bottom moves to the top of the field.
    // The height must be taken first, because the conversion overwrites y1.
    if (y1 < 0) {
      const int height = y2 - y1;
      int top_x;
      ui_region_view_to_window(region, but->x1, but->y2 + ofsy, &top_x, &y1);
      y2 = y1 + height;
    }
    // The region is larger than the list by 8 pixels at each side and 10 below, and list_rect is
    // relative to the region's corner. For x from 100 to 300 the region covers 92 to 308 and the
    // list 8 to 208 within it.
    data->list_rect = {8, x2 - x1 + 8, 10, y2 - y1 + 10};
    winrct = {x1 - 8, x2 + 8, y1 - 10, y2};
  }

  ARegion *list = uiScreenOverlayRegionAdd(screen);
  list->type = &search_region_type;
  list->regiondata = data;
  uiScreenOverlayRegionInit(C, list, &winrct);

  uiSearchCollector &items = data->items;
  // These arrays belong to the region's data. uiSearchListDataFree walks the names by max_items,
  // so that number must not change afterwards.
  items.max_items = data->preview_mode ? data->preview_rows * data->preview_columns :
                                         UI_SEARCH_LIST_ROWS;
  // The field's maximum length sets the room for each name, with at least one character; the
  // allocation adds the terminating null.
  items.name_capacity = std::max(int(but->hard_max), 1);
  items.names = MEM_calloc_array<char *>(size_t(items.max_items), "search names");
  for (int a = 0; a < items.max_items; a++) {
    items.names[a] = MEM_calloc_array<char>(size_t(items.name_capacity) + 1, "search pointers");
  }
  items.pointers = MEM_calloc_array<void *>(size_t(items.max_items), "search pointers");
  items.icons = MEM_calloc_array<int>(size_t(items.max_items), "search icons");
  return list;
}

// Painting and pointer hits both use this, so they agree on where a row is. Rows count from the
// top, with 8 pixels of margin above and below. In a grid with 4 columns, item 5 falls in column 1
// of row 1. Pixels left over by the integer divisions stay at the right of the grid and at the
// bottom.
void uiSearchListRowRect(const uiSearchboxData *data, int a, rcti *r_rect)
{
  const rcti &list = data->list_rect;
  if (data->preview_mode) {
    const int columns = std::max(data->preview_columns, 1), rows = std::max(data->preview_rows, 1);
    const int column_width = (list.xmax - list.xmin) / columns;
    const int row_height = (list.ymax - list.ymin - 16) / rows;
    r_rect->xmin = list.xmin + (a % columns) * column_width;
    r_rect->xmax = r_rect->xmin + column_width;
    r_rect->ymax = list.ymax - 8 - (a / columns) * row_height;
    r_rect->ymin = r_rect->ymax - row_height;
    return;
  }
  const int row_height = (list.ymax - list.ymin - 16) / UI_SEARCH_LIST_ROWS;
  r_rect->xmin = list.xmin + 3;
  r_rect->xmax = list.xmax - 3;
  r_rect->ymax = list.ymax - 8 - a * row_height;
  r_rect->ymin = r_rect->ymax - row_height;
}

/* The counting pass finds the field's current item among all matches, and the list scrolls
 * so that it shows: on its own row when it is among the first, else in the middle, or with the
 * list ending at the last match. */
static void active_from_current_item(bContext *C, uiBut *but, uiSearchboxData *data)
{
  uiSearchCollector &items = data->items;
  // Setting the pointer switches uiSearchItemsAppend to counting. It must be cleared again before
  // the real fill, or no row would be stored; skip_left starts at -1 to mean not found.
  items.sought_pointer = but->callback_arg2;
  items.skip_left = -1;
  run_search(C, but, &items);
  items.sought_pointer = nullptr;
  const int found = items.skip_left, count = items.item_count, m = items.max_items;
  items.skip_left = 0;
  items.item_count = 0;
  if (count == 0 || found < 0) {
    return;
  }
  if (found < m) {
    data->active_item = found + 1;
  }
  else if (m < count - found) {
    items.scroll_offset = found - m / 2;
    data->active_item = m / 2 + 1;
  }
  else {
    items.scroll_offset = count - m;
    data->active_item = m + found - count + 1;
  }
}

// With reset the list starts afresh and looks for an active item; without it, offset and active
// item stay, which is how scrolling reuses this function.
void uiSearchListRefill(bContext *C, ARegion *region, uiBut *but, int reset)
{
  uiSearchboxData *data = search_data(region);
  if (!data || !but) {
    return;
  }
  uiSearchCollector &items = data->items;
  items.item_count = 0;
  items.has_more = 0;
  if (reset) {
    items.scroll_offset = 0;
    items.skip_left = 0;
    data->active_item = 0;
    if (but->callback_arg2) {
      active_from_current_item(C, but, data);
    }
  }
  // The collector counts skip_left down while filling, so it is loaded from the scroll offset
  // before each run.
  items.skip_left = items.scroll_offset;
  run_search(C, but, &items);

  // Tried when the field's current item gave no active row. The own name must equal the text in
  // full; among equal names in the visible rows the last wins. Failing that, a single match is
  // taken, but not for empty text.
  if (reset && data->active_item == 0) {
    const char *text = search_text(but);
    const size_t text_len = std::strlen(text);
    for (int a = 0; a < items.item_count; a++) {
      const char *name = items.names[a];
      if (own_name_length(name) == text_len && std::strncmp(name, text, text_len) == 0) {
        data->active_item = a + 1;
      }
    }
    if (data->active_item == 0 && items.item_count == 1 && text[0]) {
      data->active_item = 1;
    }
  }
  // A step of zero brings the active item into range and asks for a redraw.
  uiSearchListStep(C, region, but, 0);
}

// The active item counts from 1 within the visible rows, and 0 means none. Passing an end scrolls
// by one item: with 10 rows, stepping down from 10 raises the offset and leaves 10 active, now
// showing the next match. The refill calls back here with step 0, by which time the value is in
// range, so the recursion ends.
void uiSearchListStep(bContext *C, ARegion *region, uiBut *but, int step)
{
  uiSearchboxData *data = search_data(region);
  if (!data) {
    return;
  }
  uiSearchCollector &items = data->items;
  data->active_item += step;
  if (items.item_count == 0) {
    data->active_item = 0;
  }
  else if (data->active_item > items.item_count) {
    /* Set first: the refill normalises the active item again. */
    data->active_item = items.item_count;
    if (items.has_more && but) {
      items.scroll_offset++;
      uiSearchListRefill(C, region, but, 0);
    }
  }
  else if (data->active_item <= 0) {
    // Above the first row the list scrolls back while it can. At offset 0 the step from 1 to 0
    // leaves no item active.
    if (items.scroll_offset > 0 && but) {
      items.scroll_offset--;
      data->active_item = 1;
      uiSearchListRefill(C, region, but, 0);
    }
    else if (data->active_item < 0) {
      data->active_item = 0;
    }
  }
  region_redraw(region);
}

void uiSearchListEvent(bContext *C, ARegion *region, uiBut *but, const wmEvent *event)
{
  uiSearchboxData *data = search_data(region);
  if (!data || !event) {
    return;
  }
  switch (event->kind) {
    case WHEELUPMOUSE:
    case UP_ARROW:
      uiSearchListStep(C, region, but, -1);
      break;
    case WHEELDOWNMOUSE:
    case DOWN_ARROW:
      uiSearchListStep(C, region, but, 1);
      break;
    case MOUSEMOVE: {
      const rcti &win = region->winrct;
      // Pointer positions are in window coordinates: they are tested against the region first and
      // then made relative to it, as the row rectangles are.
      if (event->win_x < win.xmin || event->win_x > win.xmax || event->win_y < win.ymin ||
          event->win_y > win.ymax) {
        break;
      }
      const int x = event->win_x - win.xmin, y = event->win_y - win.ymin;
      for (int a = 0; a < data->items.item_count; a++) {
        rcti row;
        uiSearchListRowRect(data, a, &row);
        if (x >= row.xmin && x <= row.xmax && y >= row.ymin && y <= row.ymax) {
          // Moving within the same row changes nothing, so no redraw is requested. On the edge
          // shared by two rows the first one found wins.
          if (data->active_item != a + 1) {
            data->active_item = a + 1;
            uiSearchListStep(C, region, but, 0);
          }
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

int uiSearchListHasPointer(ARegion *region, int x, int y)
{
  uiSearchboxData *data = search_data(region);
  if (!data) {
    return 0;
  }
  // Tests the list rectangle and not the whole region, so the margins around it don't count as a
  // hit.
  const int rx = x - region->winrct.xmin, ry = y - region->winrct.ymin;
  const rcti &list = data->list_rect;
  return rx >= list.xmin && rx <= list.xmax && ry >= list.ymin && ry <= list.ymax;
}

void uiSearchListTake(uiBut *but, ARegion *region, char *text, int capacity)
{
  uiSearchboxData *data = search_data(region);
  if (!data || !but) {
    return;
  }
  // Cleared before the checks, so that without a valid active item the field holds no choice and
  // the text stays as typed.
  but->callback_arg2 = nullptr;
  const uiSearchCollector &items = data->items;
  const int a = data->active_item - 1;
  if (a < 0 || a >= items.item_count || !text || capacity < 1) {
    return;
  }
  const char *name = items.names[a];
  // Only the own name goes into the field. For "Cube|Mesh" the length is 4 and the copy gets 5
  // bytes, or fewer if the caller's capacity is smaller.
  const size_t length = std::min(own_name_length(name), size_t(items.name_capacity));
  ui_text_copy(text, name, std::min(length + 1, size_t(capacity)));
  but->callback_arg2 = items.pointers[a];
}

int uiSearchListComplete(bContext *C, uiBut *but, char *text)
{
  if (!but || !text || !text[0] || !but->search_fill) {
    return 0;
  }
  const int maxlen = ui_but_string_maxlen(but);
  char *before = MEM_calloc_array<char>(size_t(std::max(maxlen, 1)) + 1, "search completion");
  ui_text_copy(before, text, size_t(std::max(maxlen, 1)));
  // A separate collector leaves an open list untouched. It needs no row arrays, because
  // uiSearchItemsAppend returns from the completion branch before it reaches them.
  uiSearchCollector items = {};
  items.completion = uiAutocompleteBegin(text, maxlen);
  but->search_fill(C, but->search_fill_arg, text, &items);
  uiAutocompleteEnd(items.completion, text);
  // Reports whether the text really changed, which is why a copy was kept: a match that adds
  // nothing gives 0.
  const int changed = std::strcmp(before, text) != 0;
  MEM_free_block(before);
  return changed;
}

void uiSearchListPaint(const bContext * /*C*/, ARegion *region)
{
  uiSearchboxData *data = search_data(region);
  if (!data) {
    return;
  }
  // Sets the projection to the region's own pixels, the space of list_rect and of the row
  // rectangles.
  WM_ortho2d_set(-0.01f, float(region->winx) - 0.01f, -0.01f, float(region->winy) - 0.01f);
  if (!data->no_backdrop) {
    UI_search_backdrop_draw(UI_style_get(), nullptr, &data->list_rect);
  }
  const uiSearchCollector &items = data->items;
  if (items.item_count == 0) {
    return;
  }
  for (int a = 0; a < items.item_count; a++) {
    rcti row;
    uiSearchListRowRect(data, a, &row);
    const int state = a + 1 == data->active_item ? int(BUT_ACTIVE_NOW) : 0;
    if (data->preview_mode) {
      UI_preview_entry_draw(&data->fstyle, &row, items.names[a], items.icons[a], state);
    }
    else {
      UI_menu_entry_draw(&data->fstyle, &row, items.names[a], items.icons[a], state);
    }
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (items.has_more) {
    rcti row;
    // More items are reported only once every row is filled, so the last slot is in use and the
    // arrow belongs below it.
    uiSearchListRowRect(data, items.max_items - 1, &row);
    if (data->preview_mode) {
      UI_icon_draw_at(float(row.xmax - 18), float(row.ymin - 7), ICON_TRIA_DOWN);
    }
    else {
      UI_icon_draw_at(float(row.xmax - row.xmin) / 2.0f, float(row.ymin - 9), ICON_TRIA_DOWN);
    }
  }
  if (items.scroll_offset > 0) {
    rcti row;
    uiSearchListRowRect(data, 0, &row);
    if (data->preview_mode) {
      UI_icon_draw_at(float(row.xmin), float(row.ymax - 9), ICON_TRIA_UP);
    }
    else {
      UI_icon_draw_at(float(row.xmax - row.xmin) / 2.0f, float(row.ymax - 7), ICON_TRIA_UP);
    }
  }
  glDisable(GL_BLEND);
}

// Serves as the region type's free callback. Names go before the array that holds them, and
// clearing regiondata makes a second call return at once.
void uiSearchListDataFree(ARegion *region)
{
  uiSearchboxData *data = search_data(region);
  if (!data) {
    return;
  }
  uiSearchCollector &items = data->items;
  for (int a = 0; a < items.max_items; a++) {
    MEM_free_block(items.names[a]);
  }
  MEM_free_block(items.names);
  MEM_free_block(items.pointers);
  MEM_free_block(items.icons);
  MEM_free_block(data);
  region->regiondata = nullptr;
}

/* The window manager's search popups. The source lives in the field's owned argument, so the
 * search function and the queued choice both reach it after the caller's frame is gone. */
namespace {

// Lives on the stack of search_popup_open while the block is built: text and source go in, the
// created field comes out.
struct SearchPopupBuild {
  char *text;
  const WM_SearchSource *source;
  uiBut *field;
};

/* Sources may add a null pointer (an enum value 0): the list holds each pointer plus one, so
 * that such an item can still be told from no choice at all. */
void *choice_from_pointer(void *pointer)
{
  // A null pointer becomes 1, which source_choose turns back into null, while a choice of 0 still
  // means that nothing was picked.
  return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(pointer) + 1);
}

void *pointer_from_choice(void *choice)
{
  return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(choice) - 1);
}

// Handed to sources in place of uiSearchItemsAppend, so that each pointer is shifted on its way
// in. False means that the source can stop adding.
bool source_add(void *items, const char *name, void *pointer, int icon)
{
  return uiSearchItemsAppend(items, name, choice_from_pointer(pointer), icon) != 0;
}

void source_items(const bContext *C, void *arg, const char *text, void *items)
{
  auto *source = static_cast<WM_SearchSource *>(arg);
  if (source->items) {
    source->items(const_cast<bContext *>(C), source->arg, text, items, source_add);
  }
}

void source_choose(bContext *C, void *owned, void *choice)
{
  // A null choice is the sign that no row was active, so the source's function is not called.
  auto *source = static_cast<WM_SearchSource *>(owned);
  if (source && source->choose && choice) {
    source->choose(C, source->arg, pointer_from_choice(choice));
  }
}

uiBlock *search_popup_block(bContext *C, ARegion *region, void *arg)
{
  auto *build = static_cast<SearchPopupBuild *>(arg);
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  uiBut *field = uiButDefineSearch(block, build->text, 0, ICON_VIEWZOOM, WM_SEARCH_TEXT_LENGTH,
                                   10, 10, 180, 19, 0, 0, "");
  // The copy is shallow: the source's arg is shared with the caller and has to stay valid for as
  // long as the popup may search or choose.
  auto *source = MEM_calloc_struct<WM_SearchSource>("search popup source");
  *source = *build->source;
  uiButSearchFuncSet(field, source_items, source, nullptr, nullptr);
  uiButCallbackNSet(field, source_choose, source, nullptr);
  /* Room for the list below the field. */
  uiButDefine(block, BTYPE_LABEL, 0, "", 10, 10 - SEARCH_LIST_HEIGHT, 180, SEARCH_LIST_HEIGHT,
              nullptr, 0, 0, 0, 0, nullptr);
  uiBlockPopupBoundsSet(block, 6, 0, -20);
  // Passes the field back through the argument, since the function's return value is the block.
  build->field = field;
  return block;
}

void *search_popup_open(bContext *C, char *text, const WM_SearchSource *source)
{
  if (!text || !source) {
    return nullptr;
  }
  // Just the build record is on this stack; the callbacks work with the copy of the source made
  // while building. The field is read after a successful open, otherwise the result is null.
  SearchPopupBuild build = {text, source, nullptr};
  if (!uiPupBlockOpen(C, search_popup_block, &build)) {
    return nullptr;
  }
  return build.field;
}

} // namespace

// Until this has run, the window manager's hook doesn't lead to the search popup defined here.
void UI_search_hooks_install(void)
{
  HOOK_SET(WM_popup_hooks, search_popup, search_popup_open);
}
