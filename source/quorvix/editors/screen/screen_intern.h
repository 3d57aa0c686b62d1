/* Shared by the screen module's files. */
#pragma once

#include "ED_screen.h"

struct ARegion;
struct ScrArea;
struct SpaceType;

/* The global debug value clamped to [0, 16]: the gap around interior edges. */
int screen_debug_gap(void);
/* A copy of region made through st (no sub-window, handlers, blocks or header text). */
ARegion *screen_region_copy(SpaceType *st, ARegion *region);
/* Frees area's spaces, regions and action zones after closing their runtime state. */
void screen_area_release(bContext *C, ScrArea *area);
/* Closes and frees every area of screen and its own regions, and empties its graph. */
void screen_layout_release(bContext *C, bScreen *screen);
/* The region of win's screen whose sub-window is swinid, or null. */
ARegion *screen_region_by_subwindow(bScreen *screen, int swinid, ScrArea **r_area);
/* Sets the window cursor for region (its type's cursor callback, else the standard one). */
void screen_region_cursor_set(wmWindow *win, ScrArea *area, ARegion *region);
/* Header regions of every area holding a region with sub-window id a or b: redraw. */
void screen_headers_tag_for_subwindows(bScreen *screen, int a, int b);

/* The action-zone marks of win's screen tagged for drawing. */
void screen_action_zones_draw(wmWindow *win);
