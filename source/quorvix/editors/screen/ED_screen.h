/* Screens: the planar graph of vertices, edges and areas a window is divided into, the layout
 * of each area's regions, drawing regions and the screen overlays, showing, switching and
 * maximizing screens, and the screen's context members with the common operator polls.
 * Main thread only. */
#pragma once

#include "rect_types.h"

struct ARegion;
struct ListBase;
struct Scene;
struct ScrArea;
struct ScrEdge;
struct ScrVert;
struct bContext;
struct bScreen;
struct uiBlock;
struct wmEvent;
struct wmNoticeEntry;
struct wmWindow;
struct wmWindowManager;
struct ContextDataResult;

/* ScrArea.flag */
#define AREA_FLAG_HEADER_MENUS_HIDDEN 0x1
#define AREA_FLAG_MERGE_TARGET 0x2
#define AREA_FLAG_MERGE_SOURCE 0x4
#define AREA_FLAG_MAXIMIZED 0x8

/* ARegion.alignment */
enum {
  RGN_ALIGN_NONE = 0,
  RGN_ALIGN_TOP = 1,
  RGN_ALIGN_BOTTOM = 2,
  RGN_ALIGN_LEFT = 3,
  RGN_ALIGN_RIGHT = 4,
  RGN_ALIGN_VSPLIT = 5,
  RGN_ALIGN_HSPLIT = 6,
  RGN_ALIGN_FLOAT = 7,
  RGN_ALIGN_QSPLIT = 8,
  RGN_OVERLAP_LEFT = 11,
  RGN_OVERLAP_RIGHT = 12,
};
#define RGN_SPLIT_PREV 0x20

/* ARegion.flag */
#define RGN_FLAG_HIDDEN 0x1
#define RGN_FLAG_TOO_SMALL 0x2

/* ARegion.do_draw */
#define RGN_DRAW_FULL 1
#define RGN_DRAW_PARTIAL 2

/* Default-handler bits of space and region types. */
#define ED_KEYMAP_UI 0x1
#define ED_KEYMAP_VIEW2D 0x2
#define ED_KEYMAP_MARKERS 0x4
#define ED_KEYMAP_ANIMATION 0x8
#define ED_KEYMAP_FRAMES 0x10
#define ED_KEYMAP_GPENCIL 0x20
#define ED_KEYMAP_HEADER 0x40

/* Action zone kinds. */
#define AZONE_AREA 1
#define AZONE_REGION 2

/* Runtime record on ScrArea.actionzones (allocation tag "actionzone"). */
struct ScrActionZone {
  ScrActionZone *next, *prev;
  ARegion *owner_region; /* null for corner zones */
  int kind;              /* AZONE_* */
  short side;            /* 'l', 'r', 't', 'b': the region edge facing the rest of the area */
  short highlight;       /* drawn by the next overlay pass */
  short ax, ay, bx, by;
  rcti bounds;
};

/* ---- Screen geometry ---- */

ScrVert *screen_vert_new(bScreen *screen, short x, short y);
/* Always a new edge, vertices in address order; duplicates go in the clean-up. */
ScrEdge *screen_edge_new(bScreen *screen, ScrVert *va, ScrVert *vb);
ScrEdge *screen_edge_find(bScreen *screen, ScrVert *va, ScrVert *vb);
ScrArea *screen_area_new(bScreen *screen, ScrVert *v1, ScrVert *v2, ScrVert *v3, ScrVert *v4,
                         short headertype, short spacetype);
bool screen_edge_is_horizontal(const ScrEdge *edge);
/* The first edge within 2 pixels of (x, y), or null. */
ScrEdge *screen_edge_find_at(bScreen *screen, int x, int y);
/* Marks (flag 1) the vertices of the straight run of edges through edge. */
void screen_edge_select_connected(bScreen *screen, ScrEdge *edge);
/* direction 'h' or 'v'; 0 when the area is too small to cut. */
int screen_area_split_position(char direction, const ScrArea *area, float fraction);
/* The new area (upper for 'h', left for 'v'), or null when area is null or too small. */
ScrArea *screen_area_divide(wmWindow *win, bScreen *screen, ScrArea *area, char direction,
                            float fraction);
/* 0 a2 left of a1, 1 above, 2 right, 3 below, -1 not sharing a whole side. */
int screen_area_adjacency(bScreen *screen, const ScrArea *a1, const ScrArea *a2);
/* a2 is absorbed into a1: 1, or 0 when they are not adjacent. */
int screen_area_merge(bContext *C, bScreen *screen, ScrArea *a1, ScrArea *a2);
void screen_verts_merge_duplicates(bScreen *screen);
void screen_edges_remove_duplicates(bScreen *screen);
void screen_edges_remove_unused(bScreen *screen);
void screen_verts_remove_unused(bScreen *screen);
void screen_fit_to_window(bScreen *screen, int width, int height);
/* A new screen in the main database of the window's size with one empty area; null without a
 * main database. */
bScreen *ED_screen_create(wmWindow *win, Scene *scene, const char *name);
void screen_layout_copy(bScreen *target, bScreen *source);
/* Null when screen->full is set. */
bScreen *ED_screen_clone(wmWindow *win, bScreen *screen);

/* ---- Area and region layout ---- */

void ED_area_setup(wmWindowManager *wm, wmWindow *win, ScrArea *area);
void area_rect_compute(ScrArea *area, int window_width, int window_height);
void region_rects_layout(ScrArea *area, ARegion *first, rcti *remainder, int *quad);
void area_action_zones_init(ScrArea *area);
void region_action_zone_add(ScrArea *area, ARegion *region, char side);
void area_default_handlers_add(ListBase *handlers, wmWindowManager *wm, int bits);
void ED_region_subwindow_setup(bContext *C, ARegion *region);
void ED_region_hide_toggle(bContext *C, ARegion *region);
void ED_region_panels_setup(wmWindowManager *wm, ARegion *region);
void ED_region_header_setup(ARegion *region);
/* mode: 0 copy, 1 swap, 2 copy into an empty target. */
void area_data_copy(ScrArea *target, ScrArea *source, int mode);
void ED_area_swap_contents(bContext *C, ScrArea *a1, ScrArea *a2);
void ED_area_space_set(bContext *C, ScrArea *area, int space_type);
void ED_area_space_previous(bContext *C, ScrArea *area);
ScrActionZone *area_action_zone_at(ScrArea *area, int x, int y);

/* ---- Drawing ---- */

void ED_region_draw(bContext *C, ARegion *region);
void ED_region_draw_setup(bContext *C, ARegion *region);
void ED_region_mark_redraw(ARegion *region);
void ED_region_mark_redraw_partial(ARegion *region, const rcti *rect);
void ED_area_mark_redraw(ScrArea *area);
void ED_area_mark_refresh(ScrArea *area);
/* Every header region keeps a copy of text (at most 255 characters); null clears it. */
void ED_area_header_text_set(ScrArea *area, const char *text);
void ED_region_ortho_pixels(ARegion *region);
void ED_region_panels_build_draw(bContext *C, ARegion *region, bool vertical, const char *context,
                                 int tab);
void ED_region_header_draw(bContext *C, ARegion *region);
int ED_area_header_editor_type_button(bContext *C, uiBlock *block, int y);
int ED_area_header_pulldown_toggle_button(bContext *C, uiBlock *block, int y);
/* What choosing an entry of the editor-type menu does: the context area shows butspacetype. */
void ED_area_editor_type_chosen(bContext *C, ScrArea *area);
void ED_region_notifier_listen(ARegion *region, wmNoticeEntry *note);
void ED_screen_edges_draw(wmWindow *win);
void area_action_zones_tag_for_region(ScrArea *area, ARegion *region);
void ED_area_action_zones_draw(bContext *C);
void region_clip_rect(const ARegion *region, rcti *r_rect);

/* The editor-type menu of area headers. */
extern const char ED_area_editor_type_menu[];

/* ---- Showing and switching ---- */

void ED_screen_rebuild(wmWindowManager *wm, wmWindow *win);
void ED_window_screens_setup(wmWindowManager *wm);
void ED_region_close(bContext *C, ARegion *region);
void ED_area_close(bContext *C, ScrArea *area);
void ED_screen_close(bContext *C, wmWindow *win, bScreen *screen);
void ED_screen_switch(bContext *C, bScreen *screen);
void ED_screen_remove(bContext *C, bScreen *screen);
ScrArea *screen_area_maximize_toggle(bContext *C, wmWindow *win, ScrArea *area);
int ED_screen_maximized_new_space(bContext *C, ScrArea *area, int space_type);
void ED_screen_maximized_previous_space(bContext *C, ScrArea *area);
void ED_screen_maximized_restore(bContext *C, ScrArea *area);
void ED_screen_scene_change(bContext *C, Scene *scene);
void ED_screen_scene_removed(bContext *C, Scene *scene);
void ED_screen_notifier_listen(wmWindow *win, wmNoticeEntry *note);
void ED_screen_active_region_update(wmWindow *win, const wmEvent *event);
int ED_screen_area_has_focus(const bContext *C);

/* ---- Context members and polls ---- */

int ED_screen_context_lookup(const bContext *C, const char *member, ContextDataResult *result);
/* The member names the screen answers, null-terminated. */
extern const char *const ED_screen_context_members[];

int ED_poll_area_active(bContext *C);
int ED_poll_screen_active(bContext *C);
int ED_poll_screen_edge_active(bContext *C);
int ED_poll_scene_editable(bContext *C);
int ED_poll_view3d_active(bContext *C);
int ED_poll_timeline_active(bContext *C);
int ED_poll_outliner_active(bContext *C);
int ED_poll_filebrowser_active(bContext *C);
int ED_poll_dopesheet_active(bContext *C);
int ED_poll_properties_active(bContext *C);
int ED_poll_graph_editor_active(bContext *C);
int ED_poll_sequencer_active(bContext *C);
int ED_poll_image_editor_active(bContext *C);
int ED_poll_nla_active(bContext *C);
int ED_poll_logic_editor_active(bContext *C);
int ED_poll_node_editor_active(bContext *C);
int ED_poll_object_in_context(bContext *C);
int ED_poll_object_active_editable(bContext *C);
int ED_poll_editmesh(bContext *C);
int ED_poll_editmesh_view3d(bContext *C);
int ED_poll_editarmature(bContext *C);
int ED_poll_posemode(bContext *C);
int ED_poll_uvedit(bContext *C);
int ED_poll_uvmap(bContext *C);
int ED_poll_editsurfcurve(bContext *C);
int ED_poll_editcurve(bContext *C);
int ED_poll_editsurface(bContext *C);
int ED_poll_editfont(bContext *C);
int ED_poll_editlattice(bContext *C);
int ED_poll_editmball(bContext *C);

/* Registers the screen's operator types. */
void ED_operatortypes_screen(void);
/* Defines the screen's keymaps and its modal keymap in keyconf. */
void ED_keymap_screen(struct wmKeyConfig *keyconf);

/* Fills the window manager's screen, region-drawing and notifier slots and the start-up slot
 * that sets up the windows' screens; call once before WM_startup. */
void ED_screen_hooks_install(void);
