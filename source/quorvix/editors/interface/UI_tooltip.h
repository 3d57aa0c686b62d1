/* Tooltips: the temporary region that opens below a button the pointer rests on, with the
 * button's tip and, in grey, its shortcut, text value, angle in radians, driver expression,
 * script path and library. Main thread only. */
#pragma once

#include "rect_types.h"
#include "style_types.h"

struct ARegion;
struct bContext;
struct uiBut;

#define UI_TOOLTIP_MAX_LINES 8
#define UI_TOOLTIP_LINE_LENGTH 512

/* The tooltip region's data (tag "uiTooltipData"), in region pixels. */
struct uiTooltipData {
  rcti text_rect;
  uiFontStyle fstyle;
  char lines[UI_TOOLTIP_MAX_LINES][UI_TOOLTIP_LINE_LENGTH];
  int line_grey[UI_TOOLTIP_MAX_LINES];
  int line_count;
  int text_height;
  int line_gap;
  int line_height;
};

/* Collects the lines of but's tooltip into data (zeroed first); returns their number. */
int uiTooltipLinesCollect(bContext *C, uiBut *but, uiTooltipData *data);
/* Opens the tooltip of but (a button of region) as a temporary region of the context screen;
 * null when the button has BUT_TOOLTIP_OFF or no line applies. Remove it with
 * uiScreenOverlayRegionRemove, which frees its data. */
ARegion *uiTooltipOpen(bContext *C, ARegion *region, uiBut *but);
/* The callbacks of the tooltip region type. */
void uiTooltipPaint(const bContext *C, ARegion *region);
void uiTooltipDataFree(ARegion *region);
