/* Sub-windows (a window's GL viewport rectangles: one for the screen, one per region), the
 * draw pass with its four methods, and the colour coding of indices for back-buffer picking.
 * Main thread only, with the window's GL context current where GL is called. */
#pragma once

#include "rect_types.h"

struct ARegion;
struct ScrArea;
struct bContext;
struct bScreen;
struct wmWindow;
struct wmWindowManager;

/* Runtime record (allocation tag "swinopen") on the window's subwindows list. */
struct wmSubWindow {
  wmSubWindow *next, *prev;
  rcti win_rect; /* window pixels, inclusive */
  int sub_id;    /* from 1 */
  int pad;
};

/* The window's drawdata under triple buffering. */
struct wmDrawTriple {
  unsigned int tex_names[3 * 3]; /* row-major: y then x */
  int tex_widths[3], tex_heights[3];
  int tex_count_x, tex_count_y;
  unsigned int tex_target; /* GL_TEXTURE_2D or the rectangle target 0x84F5 */
};

/* wmWindow.drawmethod and UserDef.wmdrawmethod */
enum {
  WM_DRAW_TRIPLE = 0,
  WM_DRAW_OVERLAP = 1,
  WM_DRAW_FULL = 2,
  WM_DRAW_AUTOMATIC = 3,
  WM_DRAW_OVERLAP_FLIP = 4,
};

/* ARegion.swap and bScreen.swap */
enum { WIN_NONE_OK = 0, WIN_FRONT_OK = 1, WIN_BACK_OK = 2, WIN_BOTH_OK = 3 };

int wm_subwindow_add(wmWindow *win, const rcti *rect);
void wm_subwindow_position(wmWindow *win, int sub_id, const rcti *rect);
void wm_subwindow_close(wmWindow *win, int sub_id);
void wm_subwindows_release(wmWindow *win);
/* Makes the sub-window current: viewport, scissor (the given rectangle or the whole), 2D
 * projection. Unknown ids: a message and nothing else. */
void wmSubWindowSet(wmWindow *win, int sub_id, const rcti *scissor);
void wmSubWindowSetWhole(wmWindow *win, int sub_id);
void wm_subwindow_size_get(wmWindow *win, int sub_id, int *r_width, int *r_height);
void wm_subwindow_corner_get(wmWindow *win, int sub_id, int *r_x, int *r_y);
void wm_subwindow_projection_get(wmWindow *win, int sub_id, float r_mat[4][4]);
/* The process-wide current sub-window (null before any was made current). */
wmSubWindow *wm_subwindow_current(void);

void WM_ortho2d_set(float x1, float x2, float y1, float y2);
void wm_ortho_set(float x1, float x2, float y1, float y2, float n, float f);
void wm_frustum_set(float x1, float x2, float y1, float y2, float n, float f);

/* Picking. The *_bits forms take the frame buffer's red + green + blue bits. */
int wm_framebuffer_color_bits(void);
unsigned int wm_index_to_backbuf_color_bits(unsigned int index, int bits);
unsigned int wm_backbuf_color_to_index_bits(unsigned int color, int bits);
unsigned int wm_index_to_backbuf_color(unsigned int index);
void WM_backbuf_index_color_set(unsigned int index);
unsigned int WM_backbuf_color_to_index(unsigned int color);

/* Drawing. */
void WM_windows_draw(bContext *C);
int wm_window_needs_draw(wmWindow *win);
int wm_window_draw_method(wmWindow *win);
void wm_draw_state_release(wmWindow *win);
void wm_draw_region_release_tag(wmWindow *win, ARegion *region);
void wm_region_redraw_unless_triple(wmWindow *win, ARegion *region);
void wm_paint_cursors_draw(bContext *C, ARegion *region);

/* The power-of-two parts (at most n) a size is split into for textures without
 * non-power-of-two support; returns their count. */
int wm_triple_split_size(int size, int n, int r_parts[3]);
/* The window rectangles the triple textures are drawn to and copied from (xmax, ymax
 * exclusive): the last column and row take what remains of the window. */
void wm_triple_quads_get(const wmDrawTriple *triple, int sizex, int sizey, rcti r_rects[9]);
/* Creates the triple-buffer textures of a window of that size; false after the message. */
bool wm_triple_textures_create(wmDrawTriple *triple, int sizex, int sizey);

/* What the draw pass asks of the GPU layer; tests replace them. */
struct WM_DrawGpuQueries {
  int (*rect_textures)(void); /* a rectangle-texture extension */
  int (*npot_textures)(void);
  int (*max_texture_size)(void);
  /* The platform words test of the GPU layer: 1 when each shares a bit with the platform's. */
  int (*platform_matches)(int device, int os, int driver);
};
extern WM_DrawGpuQueries WM_draw_gpu_queries;

/* The screen and region code other modules build; null slots skip that step. */
struct WM_DrawHooks {
  /* Screens: rebuilds the window's screen after a change (its do_refresh). */
  void (*screen_refresh)(bContext *C, wmWindow *win);
  /* Region drawing: draws the region (current in the context) and clears its do_draw. */
  void (*region_draw)(bContext *C, ARegion *region);
  /* Marks the region for redraw. */
  void (*region_tag_redraw)(ARegion *region);
  /* The region's pixel space: 2D projection in region pixels. */
  void (*region_pixelspace)(ARegion *region);
  /* Action zones: marks the area's zones over region; draws the screen's zones. */
  void (*area_azones_tag)(ScrArea *area, ARegion *region);
  void (*area_azones_draw)(wmWindow *win, bScreen *screen);
  void (*screen_edges_draw)(wmWindow *win);
};
extern WM_DrawHooks WM_draw_hooks;

