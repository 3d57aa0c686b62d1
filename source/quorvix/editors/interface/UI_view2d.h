/* 2D views: the mapping of an editor's own 2D coordinates onto a region's pixels (set-up by
 * kind, validation of the visible rectangle, scroll-bar masks, conversions, projections,
 * synchronised regions and per-tab offsets), the adaptive grid, scroll bars and the text cache
 * drawn in pixel space, and the operators that pan and zoom views. Main thread only; drawing
 * calls need a current GL context. */
#pragma once

#include "rect_types.h"

struct ARegion;
struct Scene;
struct ScrArea;
struct PointerRNA;
struct View2D;
struct bContext;
struct bScreen;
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
/* The points of a mouse-path collection of ptr (items with a float[2] "loc" in region pixels),
 * in order, as view units into path; at most max of them. Returns how many were read. */
int UI_view2d_path_from_region(const View2D *v2d, PointerRNA *ptr, const char *propname,
                               float (*path)[2], int max);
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

/* Grid lines of a view for one draw (allocation tag "View2DGrid"). */
struct View2DGrid {
  float step_x, step_y;   /* spacing in view units */
  float first_x, first_y; /* first line at or below the left and bottom edges of cur */
  int decimals_x, decimals_y; /* label decimals as the number formatter takes them */
};

/* Scroll bars of a view for one draw (allocation tag "View2DScrollers"). */
struct View2DScrollers {
  int vert_handle_lo, vert_handle_hi; /* region pixels */
  int hor_handle_lo, hor_handle_hi;
  rcti hor_bar, vert_bar; /* after their insets */
  int hor_handle_spans, vert_handle_spans;
  View2DGrid *grid; /* only when the view shows a scale */
  short x_scale_unit, x_scale_clamp, y_scale_unit, y_scale_clamp;
};

/* Grid units. */
enum {
  V2D_UNIT_SECONDS = 0,
  V2D_UNIT_FRAMES = 1,
  V2D_UNIT_VALUES = 2,
  V2D_UNIT_FRAMESCALE = 3,
  V2D_UNIT_DEGREES = 4,
  V2D_UNIT_TIME = 5,
  V2D_UNIT_SECONDSSEQ = 6,
};
/* Grid clamps; -1 leaves the axis out. */
enum { V2D_ARG_DUMMY = -1, V2D_GRID_NOCLAMP = 0, V2D_GRID_CLAMP = 1 };
/* UI_view2d_grid_paint flags. */
enum {
  V2D_HORIZONTAL_LINES = 0x1,
  V2D_VERTICAL_LINES = 0x2,
  V2D_HORIZONTAL_AXIS = 0x4,
  V2D_VERTICAL_AXIS = 0x8,
  V2D_HORIZONTAL_FINELINES = 0x10,
};

/* Rounds a positive raw step to 1, 2 or 5 times a power of ten (0.2, 0.5 or 1 below 1) and
 * gives the label decimals; frames never step below 1. Other steps are left alone. */
void UI_view2d_grid_step(float *step, int *decimals, int unit);
/* A new grid (the caller releases it), or null when neither axis has both arguments. */
View2DGrid *UI_view2d_grid_compute(const bContext *C, const View2D *v2d, int xunits, int xclamp,
                                   int yunits, int yclamp, int winx, int winy);
/* Draws in the current view projection; a null grid draws nothing. */
void UI_view2d_grid_paint(const bContext *C, const View2D *v2d, const View2DGrid *grid, int flag);
void UI_view2d_grid_steps_get(const View2DGrid *grid, float *r_dx, float *r_dy);
void UI_view2d_grid_release(View2DGrid *grid);
/* Lines every 25 units over cur, in the current view projection. */
void UI_view2d_constant_grid_paint(const bContext *C, const View2D *v2d);

/* Bars and handles in region pixels; also writes scroll bits 0x200 and 0x400 of a bounded
 * view. The caller releases the result. */
View2DScrollers *UI_view2d_scrollers_compute(const bContext *C, View2D *v2d, int xunits,
                                             int xclamp, int yunits, int yclamp);
/* Draws the bars and their scales in the region's pixel projection. */
void UI_view2d_scrollers_paint(const bContext *C, const View2D *v2d,
                               const View2DScrollers *scrollers);
void UI_view2d_scrollers_release(View2DScrollers *scrollers);

/* Strings drawn after the view-space drawing in region pixels, in the GL colour current when
 * added. A point outside cur is not kept; a rectangle is kept wherever it lies. Texts are cut
 * to 127 characters. The flush draws and frees them all. */
void UI_view2d_deferred_text_add(const View2D *v2d, float x, float y, const char *text);
void UI_view2d_deferred_text_add_rect(const View2D *v2d, const rctf *rect, const char *text);
void UI_view2d_deferred_text_flush(ARegion *region);

/* The 2D-view operator types, in their registration order. */
void UI_view2d_operatortypes_register(void);
/* Fills the "View2D" and "View2D Buttons List" keymaps (space and region type 0). */
void UI_view2d_keymap_register(wmKeyConfig *keyconf);
/* Gives the editors' start-up the operator types and keymaps above (slots already filled are
 * kept). */
void UI_view2d_hooks_install(void);

/* Entries of the animation editors that the scale labels use. */
struct UI_View2DHooks {
  /* Writes value as a time code in the preferences' time-code style into buf (len bytes);
   * decimals as the number formatter takes them. Null: time-code labels are not drawn. */
  void (*timecode_write)(char *buf, int len, const Scene *scene, int decimals, float value);
};
extern UI_View2DHooks UI_view2d_hooks;
