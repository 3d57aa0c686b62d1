/* 2D views: the mapping of an editor's own 2D coordinates onto a region's pixels (set-up by
 * kind, validation of the visible rectangle, scroll-bar masks, conversions, projections,
 * synchronised regions and per-tab offsets), the adaptive grid, scroll bars and the text cache
 * drawn in pixel space, and the operators that pan and zoom views. Main thread only; drawing
 * calls need a current GL context. */
#pragma once

struct ARegion;
struct ScrArea;
struct View2D;
struct bContext;
struct bScreen;
struct rctf;
struct rcti;
struct wmKeyConfig;

/* What the clipped view-to-region conversion writes for a point it cannot show. */
#define UI_VIEW2D_CLIPPED 12000

/* Set-up kinds of UI_view2d_setup_for_type. */
enum {
  UI_V2D_CUSTOM = -1,
  UI_V2D_STANDARD = 0,
  UI_V2D_LIST = 1,
  UI_V2D_STACK = 2,
  UI_V2D_HEADER = 3,
  UI_V2D_PANELS_UI = 4,
};

/* View2D.scroll */
enum {
  V2D_SCROLL_LEFT = 0x1,
  V2D_SCROLL_RIGHT = 0x2,
  V2D_SCROLL_TOP = 0x4,
  V2D_SCROLL_BOTTOM = 0x8,
  V2D_SCROLL_BOTTOM_O = 0x10,
  V2D_SCROLL_SCALE_VERTICAL = 0x20,
  V2D_SCROLL_SCALE_HORIZONTAL = 0x40,
  V2D_SCROLL_VERTICAL_HIDE = 0x80,
  V2D_SCROLL_HORIZONTAL_HIDE = 0x100,
  V2D_SCROLL_VERTICAL_FULLR = 0x200,
  V2D_SCROLL_HORIZONTAL_FULLR = 0x400,
};
/* View2D.scroll_ui */
enum { V2D_SCROLL_H_ACTIVE = 0x1, V2D_SCROLL_V_ACTIVE = 0x2 };
/* View2D.keeptot */
enum { V2D_KEEPTOT_FREE = 0, V2D_KEEPTOT_BOUNDS = 1, V2D_KEEPTOT_STRICT = 2 };
/* View2D.keepzoom */
enum {
  V2D_LIMITZOOM = 0x1,
  V2D_KEEPASPECT = 0x2,
  V2D_KEEPZOOM = 0x4,
  V2D_LOCKZOOM_X = 0x100,
  V2D_LOCKZOOM_Y = 0x200,
};
/* View2D.keepofs */
enum {
  V2D_LOCKOFS_X = 0x2,
  V2D_LOCKOFS_Y = 0x4,
  V2D_KEEPOFS_X = 0x8,
  V2D_KEEPOFS_Y = 0x10,
};
/* View2D.align */
enum {
  V2D_ALIGN_NO_POS_X = 0x1,
  V2D_ALIGN_NO_NEG_X = 0x2,
  V2D_ALIGN_NO_POS_Y = 0x4,
  V2D_ALIGN_NO_NEG_Y = 0x8,
};
/* View2D.flag */
enum {
  V2D_VIEWSYNC_SCREEN_TIME = 0x1,
  V2D_VIEWSYNC_AREA_VERTICAL = 0x2,
  V2D_PIXELOFS_X = 0x4,
  V2D_PIXELOFS_Y = 0x8,
  V2D_IS_INITIALISED = 0x400,
};

/* Pixels of a scroll bar's rectangle, and pixels it takes from the mask. */
#define V2D_SCROLL_WIDTH 17
#define V2D_SCROLL_MASK_WIDTH 18

/* Sets the view up by kind on the first call (flag 0x400 clear), then revalidates it for a
 * region of winx x winy pixels. Kinds outside 0..4 leave the configuration to the region. */
void UI_view2d_setup_for_type(View2D *v2d, int kind, int winx, int winy);
/* Keeps cur consistent with the zoom limits, locks, region size, tot and alignment; never
 * divides by zero. resize: the region size changed since the last call. */
void UI_view2d_current_rect_enforce(View2D *v2d, int resize);
void UI_view2d_current_rect_check(View2D *v2d);
/* Sets tot from a content size in pixels and validates; a size of exactly 0 (after the
 * scroll bars are taken off) changes nothing. */
void UI_view2d_total_rect_assign(View2D *v2d, int width, int height, int resize);
void UI_view2d_total_rect_set(View2D *v2d, int width, int height);
void UI_view2d_masks_update(View2D *v2d);
/* Remembers the offset of the current tab and moves cur to tab's; 1 when cur was moved. */
int UI_view2d_tab_switch(View2D *v2d, int tab);
/* cur widened so that the whole region, scroll bars included, maps like the mask does. */
void UI_view2d_current_rect_masked(const View2D *v2d, rctf *r_rect);

/* Projections of the current GL context; the region is the context's. */
void UI_view2d_ortho_apply(const bContext *C, const View2D *v2d);
void UI_view2d_ortho_axis_apply(const bContext *C, const View2D *v2d, int xaxis);
void UI_view2d_ortho_restore(const bContext *C);

/* Region pixels (from the region's lower-left corner) to view units and back; every output
 * may be null. The clipped form writes UI_VIEW2D_CLIPPED to both outputs for a point outside
 * cur; both region-to-view conversions do so for a mask of zero extent too. */
void UI_view2d_from_region_coords(const View2D *v2d, int x, int y, float *r_x, float *r_y);
void UI_view2d_to_region_clipped(const View2D *v2d, float x, float y, short *r_x, short *r_y);
void UI_view2d_to_region_coords(const View2D *v2d, float x, float y, int *r_x, int *r_y);
void UI_view2d_pixels_per_unit(const View2D *v2d, float *r_scale_x, float *r_scale_y);

/* The context region's view; null without an area or a region. */
View2D *UI_view2d_of_context(const bContext *C);
/* The list cell (column, row) holding the view point; 0, 0 without a view or cell size. */
void UI_view2d_list_cell_at(const View2D *v2d, int column_width, int row_height, float start_x,
                            float start_y, float view_x, float view_y, int *r_column, int *r_row);
/* 'h' or 'v' when the window position lies on that scroll bar of the context's region, else 0. */
int UI_view2d_scroller_hit(const bContext *C, const View2D *v2d, int x, int y);
/* mode 1 writes v2d's synchronised ranges into its partners, mode 0 takes theirs. */
void UI_view2d_sync_regions(bScreen *screen, ScrArea *area, View2D *v2d, int mode);

/* The first interface style's panel zoom, 1 without a style. */
float UI_view2d_panel_zoom(void);
