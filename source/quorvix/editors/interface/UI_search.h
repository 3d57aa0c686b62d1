/* Search boxes: the popup list of items matching a search field's text while it is edited, its
 * paging, keyboard and pointer choice, and completion of the text from the items; and the
 * window manager's search popups built on them. Main thread only. */
#pragma once

#include "rect_types.h"
#include "style_types.h"

struct ARegion;
struct AutoComplete;
struct bContext;
struct uiBut;
struct wmEvent;

/* The items a search function fills. */
struct uiSearchCollector {
  int max_items;     /* 10 in a list, rows x columns in a preview grid */
  int item_count;
  int name_capacity; /* bytes of a name, the button's hard_max; buffers hold one more */
  int scroll_offset; /* items hidden above the first shown */
  int skip_left;     /* items still to skip; the found index after a counting pass */
  int has_more;      /* an item was refused because the list was full */
  char **names;      /* tag "search names", each "search pointers" */
  void **pointers;   /* tag "search pointers" */
  int *icons;        /* tag "search icons" */
  AutoComplete *completion; /* set: names only complete the text */
  void *sought_pointer;     /* set: a counting pass looking for this item */
};

/* The search region's data (tag "uiSearchboxData"), in region pixels. */
struct uiSearchboxData {
  rcti list_rect;
  uiFontStyle fstyle;
  uiSearchCollector items;
  int active_item; /* 1-based; 0 none */
  int no_backdrop;
  int preview_mode, preview_rows, preview_columns;
};

#define UI_SEARCH_LIST_ROWS 10

/* Called by search functions: adds name (the part after a '|' is extra text shown in the
 * list), pointer and icon; 0 when the list is full. */
int uiSearchItemsAppend(void *items, const char *name, void *pointer, int icon);
/* The list's height in pixels, for callers that size search popups of their own. */
int uiSearchBoxDefaultHeight(void);

/* Opens the list of but (a BTYPE_SEARCH_MENU of region) as a temporary region of the context
 * screen; null without a screen. */
ARegion *uiSearchListOpen(bContext *C, ARegion *region, uiBut *but);
/* Runs but's search function again; reset chooses the active item afresh from but's current
 * item pointer (callback_arg2) or the typed text. */
void uiSearchListRefill(bContext *C, ARegion *region, uiBut *but, int reset);
void uiSearchListStep(bContext *C, ARegion *region, uiBut *but, int step);
void uiSearchListEvent(bContext *C, ARegion *region, uiBut *but, const wmEvent *event);
/* Writes the active item's name (before any '|') into text (capacity bytes) and its pointer
 * into but's callback_arg2 (cleared without an active item). */
void uiSearchListTake(uiBut *but, ARegion *region, char *text, int capacity);
/* Completes text (of but's maximum length) from the names the search function offers; 1 when
 * text changed. */
int uiSearchListComplete(bContext *C, uiBut *but, char *text);
int uiSearchListHasPointer(ARegion *region, int x, int y);
/* The rectangle of item a (0-based) inside the region. */
void uiSearchListRowRect(const uiSearchboxData *data, int a, rcti *r_rect);
/* The callbacks of the search region type. */
void uiSearchListPaint(const bContext *C, ARegion *region);
void uiSearchListDataFree(ARegion *region);

/* Fills the window manager's search popup. */
void UI_search_hooks_install(void);
