/* Inside the graph editor: its space flags, the polls and key deselection its operators share,
 * the space callbacks, the drawing passes and the ghost curves. Main thread. */
#pragma once

struct ARegion;
struct BezTriple;
struct ListBase;
struct rcti;
struct AnimFilterContext;
struct FCurve;
struct FModifier;
struct ScrArea;
struct SpaceIpo;
struct SpaceLink;
struct View2D;
struct View2DGrid;
struct bAnimListElem;
struct bContext;
struct wmNoticeEntry;
struct wmOperatorType;
struct wmWindowManager;

/* SpaceIpo.flag */
#define SIPO_NOTRANSKEYCULL 0x2
#define SIPO_NOHANDLES 0x4
#define SIPO_NODRAWCFRANUM 0x8
#define SIPO_DRAWTIME 0x10
#define SIPO_SELCUVERTSONLY 0x20
#define SIPO_SLIDERS 0x80
#define SIPO_NODRAWCURSOR 0x100
#define SIPO_SELVHANDLESONLY 0x200
#define SIPO_TEMP_NEEDCHANSYNC 0x400
#define SIPO_NOREALTIMEUPDATES 0x800

/* SpaceIpo.mode */
#define SIPO_MODE_ANIMATION 0
#define SIPO_MODE_DRIVERS 1

/* FCurve.color_mode */
#define FCURVE_COLOR_AUTO_RAINBOW 0
#define FCURVE_COLOR_AUTO_RGB 1
#define FCURVE_COLOR_CUSTOM 2

#define GRAPH_HEADER_HEIGHT 26
#define GRAPH_CHANNELS_WIDTH 217
#define GRAPH_BUTTONS_WIDTH 200

/* Channel rows in view units: 16 high, 18 apart, the first centred at -16. */
#define GRAPH_CHANNEL_HEIGHT 16.0f
#define GRAPH_CHANNEL_STEP 18.0f
#define GRAPH_CHANNEL_FIRST (-16.0f)

/* The area's graph editor space, or null. */
SpaceIpo *graph_space_of_area(ScrArea *area);

/* ---- polls and key deselection (graph_utils.cpp) ---- */

/* A graph editor's animation context; false outside one. */
bool graph_animcontext_get(bContext *C, AnimFilterContext *ac);
/* The context area is a graph editor. */
bool graph_editor_area_poll(bContext *C);
/* The active curve's element, taken out of its list: the caller frees it. */
bAnimListElem *graph_active_channel_get(AnimFilterContext *ac);
/* Non-zero when the curve's modifiers leave no keys to offer for editing. */
int graph_fcurve_keys_overridden(FCurve *fcu, FModifier *active);
bool graph_visible_keys_poll(bContext *C);
bool graph_editable_keys_poll(bContext *C);
bool graph_active_fcurve_poll(bContext *C);
bool graph_selected_fcurve_poll(bContext *C);
/* With test, any selected key turns the mode into subtract; curve selection follows unless only
 * the selected curves' keys are shown; every curve loses its active flag. */
void graph_keys_deselect(AnimFilterContext *ac, bool test, short selectmode);

/* ---- space (space_graph.cpp) ---- */

SpaceLink *graph_space_new(const bContext *C);
void graph_space_free(SpaceLink *sl);
SpaceLink *graph_space_duplicate(SpaceLink *sl);
void graph_space_init(wmWindowManager *wm, ScrArea *area);
void graph_space_listener(ScrArea *area, wmNoticeEntry *note);
void graph_space_refresh(const bContext *C, ScrArea *area);
/* What the area listener does with a notifier. */
enum {
  GRAPH_NOTICE_NONE = 0,
  GRAPH_NOTICE_SYNC,    /* channel sync pending, then an area refresh */
  GRAPH_NOTICE_REFRESH, /* an area refresh */
  GRAPH_NOTICE_REDRAW,  /* the whole area redraws */
};
int graph_space_notice_effect(const wmNoticeEntry *note);
/* The one listener of all four regions. */
bool graph_region_listens(const wmNoticeEntry *note);
/* Colour i of count curves coloured automatically. */
void graph_curve_rainbow_color(int i, int count, float r_color[3]);
/* The curve colours of the refresh, over the context's visible curves. */
void graph_curves_color_assign(AnimFilterContext *ac);

/* ---- drawing (graph_draw.cpp) ---- */

void graph_main_region_draw(const bContext *C, ARegion *region);
void graph_channel_region_draw(const bContext *C, ARegion *region);
void graph_draw_channel_names(const bContext *C, AnimFilterContext *ac, ARegion *region);
/* One pass of the curves: the selected ones or the others. */
void graph_draw_curves(AnimFilterContext *ac, SpaceIpo *sipo, ARegion *region, View2DGrid *grid,
                       bool selected);
void graph_draw_ghost_curves(AnimFilterContext *ac, SpaceIpo *sipo, ARegion *region);
/* Whether the curve or its group is protected (dashed, keys in text colours, no handles). */
bool graph_fcurve_locked(const FCurve *fcu);
/* The theme colour of key points of one selection pass. */
int graph_vertex_color_id(bool locked, int sel);
/* The curve line's colour and alpha: the lightened header colour when muted. */
void graph_fcurve_line_color(const FCurve *fcu, float r_color[4]);
/* What is drawn over a curve's line. */
enum {
  GRAPH_DRAW_KEYS = 0x1,
  GRAPH_DRAW_HANDLES = 0x2,
  GRAPH_DRAW_SAMPLE_ENDS = 0x4,
  GRAPH_DRAW_ENVELOPE = 0x8,
};
int graph_fcurve_draw_parts(const SpaceIpo *sipo, FCurve *fcu);
/* The horizontal line at the value cursor, unless the space hides it. */
void graph_draw_value_cursor(const SpaceIpo *sipo, const View2D *v2d);
/* The current-frame line's flags for the space. */
short graph_frame_line_flags(const SpaceIpo *sipo);
/* Segments of a Bezier segment dx frames long (a driver's curve always 32). */
int graph_bezier_segment_count(float dx, bool driver);
/* Ghosts of the selected visible curves over start..end, replacing the space's. */
void graph_ghost_curves_create(AnimFilterContext *ac, int start, int end);

/* The keyframe extents of the visible curves (any output may be null). */
void graph_keyframe_extents(AnimFilterContext *ac, float *xmin, float *xmax, float *ymin,
                            float *ymax);

/* The area's buttons region, made hidden after the main region when missing; null without a
 * main region. */
ARegion *graph_buttons_region_ensure(ScrArea *area);

/* ---- selection (graph_select.cpp) ---- */

/* A vertex near the mouse (guarded "Nearest Graph Vert Info - Bezt"). */
struct NearestGraphVert {
  NearestGraphVert *next, *prev;
  FCurve *fcu;
  BezTriple *bezt;
  short hpoint; /* -1 left handle, 0 key, 1 right handle */
  short sel;    /* any part of the key was selected */
  int dist;     /* pixels */
  float frame;  /* the key's frame in scene time */
};

/* The vertices of the visible curves within 10 pixels of mval (region pixels). */
void graph_nearest_verts_find(AnimFilterContext *ac, const int mval[2], ListBase *r_list);
/* Takes the vertex after the first selected one (or the first) out of list and frees the rest;
 * the caller frees the result. */
NearestGraphVert *graph_nearest_vert_pick(ListBase *list);
void graph_mouse_select(AnimFilterContext *ac, const int mval[2], short selectmode, bool curves);
/* leftright 1 before the current frame, 2 after. */
void graph_keys_leftright_select(AnimFilterContext *ac, short leftright, short selectmode);
void graph_keys_column_select_at(AnimFilterContext *ac, const int mval[2], short selectmode);
/* rect in region pixels; mode one of KEYTEST_IN_BOX, KEYTEST_FRAME_RANGE, KEYTEST_VALUE_RANGE. */
void graph_keys_border_select(AnimFilterContext *ac, const rcti *rect, short mode,
                              short selectmode, bool include_handles);

/* ---- buttons region (graph_buttons.cpp) ---- */

struct ARegionType;
/* The five panel types of the buttons region. */
void graph_buttons_register(ARegionType *art);
/* The first key of fcu with any part selected, -1 for none. */
int graph_active_keyframe_index(const FCurve *fcu);
/* Calls item(type, name) for each modifier kind the add menu lists, in kind order. */
template <typename Item> void graph_fmodifier_menu_kinds(Item item);

/* ---- operators ---- */

void GRAPH_OT_select_all_toggle(wmOperatorType *ot);
void GRAPH_OT_select_border(wmOperatorType *ot);
void GRAPH_OT_select_column(wmOperatorType *ot);
void GRAPH_OT_select_linked(wmOperatorType *ot);
void GRAPH_OT_select_more(wmOperatorType *ot);
void GRAPH_OT_select_less(wmOperatorType *ot);
void GRAPH_OT_clickselect(wmOperatorType *ot);
void GRAPH_OT_fmodifier_add(wmOperatorType *ot);
void GRAPH_OT_fmodifier_copy(wmOperatorType *ot);
void GRAPH_OT_fmodifier_paste(wmOperatorType *ot);

void GRAPH_OT_ghost_curves_create(wmOperatorType *ot);
void GRAPH_OT_keyframe_insert(wmOperatorType *ot);
void GRAPH_OT_click_insert(wmOperatorType *ot);
void GRAPH_OT_copy(wmOperatorType *ot);
void GRAPH_OT_paste(wmOperatorType *ot);
void GRAPH_OT_duplicate(wmOperatorType *ot);
void GRAPH_OT_delete(wmOperatorType *ot);
void GRAPH_OT_clean(wmOperatorType *ot);
void GRAPH_OT_bake(wmOperatorType *ot);
void GRAPH_OT_sound_bake(wmOperatorType *ot);
void GRAPH_OT_sample(wmOperatorType *ot);
void GRAPH_OT_smooth(wmOperatorType *ot);
void GRAPH_OT_extrapolation_type(wmOperatorType *ot);
void GRAPH_OT_interpolation_type(wmOperatorType *ot);
void GRAPH_OT_handle_type(wmOperatorType *ot);
void GRAPH_OT_frame_jump(wmOperatorType *ot);
void GRAPH_OT_snap(wmOperatorType *ot);
void GRAPH_OT_mirror(wmOperatorType *ot);
void GRAPH_OT_cursor_set(wmOperatorType *ot);
void GRAPH_OT_ghost_curves_clear(wmOperatorType *ot);
void GRAPH_OT_properties(wmOperatorType *ot);

#include "QKE_fcurve.h"

template <typename Item> void graph_fmodifier_menu_kinds(Item item)
{
  for (int type = 1; type < FMODIFIER_NUM_TYPES; type++) {
    if (const FModTypeEntry *fmi = QKE_fmodifier_typeinfo(type)) {
      item(type, fmi->name);
    }
  }
}
