/* What the 3D view offers the other editors: the view and window matrices of a main region,
 * projecting world points into region pixels (with fixed sentinels for points that cannot be
 * shown) and back, rays and segments under the mouse, the user clip planes, the record tools
 * fill from the context, the deferred-drawing queue, depth capture and off-screen drawing.
 * Main thread; the functions that load GL matrices need the region's GL context. */
#pragma once

#include "UI_glutil.h"

#include "screen_types.h"
#include "view3d_types.h"

struct Base;
struct BoundBox;
struct EditMesh;
struct ImBuf;
struct Object;
struct Scene;
struct View3D;
struct bContext;
struct rctf;
struct rcti;

/* Left in x by the short and float projections of a point the region cannot show. */
#define PROJECT_INVALID_SHORT 12000
/* Left in x by the int projection of such a point. */
#define PROJECT_INVALID_INT 2140000000

/* What 3D-view tools take from the context. */
struct ViewContext3D {
  Scene *scene;
  Object *active_object;
  Object *edit_object;
  ARegion *region;
  View3D *view3d;
  RegionView3D *region_view;
  EditMesh *edit_mesh;
  short mouse[2];
};

/* The depth buffer of a main region read back after drawing ("ViewDepths", owned by the region
 * view). */
struct ViewDepths {
  unsigned short width, height;
  int stale;       /* non-zero: read again at the next capture */
  float *values;   /* width * height, rows from the region's lower-left corner ("View depths") */
  double range[2]; /* the GL depth range at capture */
};

/* ViewAfterItem.kind */
#define VIEW_AFTER_XRAY 1
#define VIEW_AFTER_TRANSPARENT 2

/* A base whose drawing waits for a later pass ("View 3d after"), owned by View3D.afterdraw. */
struct ViewAfterItem {
  ViewAfterItem *next, *prev;
  Base *base;
  int kind;
  int draw_flag;
};

/* Globals.flags bits of the 3D view. */
#define GLOBAL_FLAG_OPENGL_RENDER 0x1
#define GLOBAL_FLAG_BACKBUF_SELECT 0x10
#define GLOBAL_FLAG_PICK_SELECT 0x20

/* Object draw flags. */
#define OBDRAW_PICK 1
#define OBDRAW_FIXED_COLOUR 2
#define OBDRAW_BACKGROUND_SET 4

/* ---- Context and GL state ---- */

/* Makes the context's main region current and loads its winmat and viewmat; another region
 * type prints a message and does nothing. */
void view3d_operator_needs_opengl(const bContext *C);
void ED_view3d_context_fill(const bContext *C, ViewContext3D *vc);
/* The context's 3D-view region data, else that of the context 3D view's first main region. */
RegionView3D *ED_view3d_context_region_view(const bContext *C);
/* The view's own cursor in local view, else the scene's. */
float *ED_view3d_cursor_location(Scene *scene, View3D *v3d);
/* The lock flags of a quad view's region made consistent and applied to every quad region of
 * the area; a box preview frames the others from the last region. Tags the area for redraw. */
void ED_view3d_quad_lock_apply(ScrArea *area, ARegion *region);
/* viewmatob and persmatob for ob, the GL matrix times obmat and the object-local clip planes. */
void ED_view3d_object_matrices_set(Object *ob, RegionView3D *rv3d);
void ED_view3d_gl_matrices_get(ARegion *region, RegionView3D *rv3d, Object *ob,
                               ViewGLMatrices *mats);

/* ---- Projection (world point to region pixels) ---- */

/* 1 when point is on or behind one of the first four clip planes (object-local ones with
 * use_local). */
int ED_view3d_clipping_point_test(RegionView3D *rv3d, const float point[3], int use_local);

/* Floor of ((x/w) + 1) times the integer half of winx, the same in y; x = 12000 (y untouched)
 * when the point is clipped, w <= 0.001 or it falls outside the region. Runs per vertex while
 * drawing and selecting edit data, so it is inline and its tests are folded together. */
inline void ED_view3d_project_short_clipped(ARegion *region, const float point[3], short out[2])
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if ((rv3d->rflag & RV3D_FLAG_CLIPPING) && ED_view3d_clipping_point_test(rv3d, point, 0)) {
    out[0] = PROJECT_INVALID_SHORT;
    return;
  }
  const float(*m)[4] = rv3d->persmat;
  const float x = point[0] * m[0][0] + point[1] * m[1][0] + point[2] * m[2][0] + m[3][0];
  const float y = point[0] * m[0][1] + point[1] * m[1][1] + point[2] * m[2][1] + m[3][1];
  const float w = point[0] * m[0][3] + point[1] * m[1][3] + point[2] * m[2][3] + m[3][3];
  const float winx = float(region->winx), winy = float(region->winy);
  const float fx = float(region->winx / 2) * (1.0f + x / w);
  const float fy = float(region->winy / 2) * (1.0f + y / w);
  const bool visible = (w > 0.001f) & (fx > 0.0f) & (fx < winx) & (fy > 0.0f) & (fy < winy);
  /* Inside the region both are positive, so truncation is the floor; the clamps (NaN to 0)
   * only keep the conversion defined for points that are thrown away. */
  const short sx = short(int(fx > 0.0f ? (fx < winx ? fx : winx) : 0.0f));
  const short sy = short(int(fy > 0.0f ? (fy < winy ? fy : winy) : 0.0f));
  out[0] = visible ? sx : short(PROJECT_INVALID_SHORT);
  if (visible) {
    out[1] = sy;
  }
}
void ED_view3d_project_short_unclipped(ARegion *region, const float point[3], short out[2]);
void ED_view3d_project_int(ARegion *region, const float point[3], int out[2]);
void ED_view3d_project_int_noclip(ARegion *region, const float point[3], int out[2]);
void ED_view3d_project_float_region(ARegion *region, const float point[3], float out[2]);
void ED_view3d_project_float_noclip(ARegion *region, const float point[3], float out[2]);
void ED_view3d_project_with_matrix(ARegion *region, const float point[3], float out[2],
                                   const float matrix[4][4]);
/* obmat, then viewmat, then winmat. */
void ED_view3d_object_projection_matrix(RegionView3D *rv3d, Object *ob, float out[4][4]);
/* 0 when all eight corners of box (by matrix, then persmat) lie outside one common side of the
 * view volume; 1 otherwise, and without a box or for a box flagged invalid. */
int ED_view3d_boundbox_visible(RegionView3D *rv3d, const float matrix[4][4], const BoundBox *box);

/* ---- Back from the region ---- */

void ED_view3d_zoom_factor_init(RegionView3D *rv3d, const float point[3]);
void ED_view3d_pixel_delta_to_world(ARegion *region, float out[3], float dx, float dy);
void ED_view3d_region_to_world(ARegion *region, float point[3], short x, short y);
void ED_view3d_move_point_under_mouse(ViewContext3D *vc, float point[3], short mouse[2]);
void ED_view3d_win_to_segment(ARegion *region, View3D *v3d, const float mouse[2], float start[3],
                              float end[3]);
void ED_view3d_win_to_ray(ARegion *region, View3D *v3d, const float mouse[2], float start[3],
                          float direction[3]);
void ED_view3d_view_vector_at(RegionView3D *rv3d, const float point[3], float out[3]);
void ED_view3d_clip_planes_from_rect(float corners[8][3], float planes[4][4],
                                     ViewGLMatrices *mats, const rcti *rect);

/* ---- Clipping ---- */

/* GL user clip planes 0-5 with viewlock, else 0-3. */
void ED_view3d_clipping_enable(RegionView3D *rv3d);
void ED_view3d_clipping_disable(void);
/* clip_local from clip for an object of matrix obmat; nothing while the view does not clip. */
void ED_view3d_clipping_local_update(RegionView3D *rv3d, const float obmat[4][4]);

/* ---- Matrices ---- */

int ED_view3d_is_ortho(View3D *v3d, RegionView3D *rv3d);
int ED_view3d_clip_range_get(View3D *v3d, RegionView3D *rv3d, float *r_near, float *r_far);
/* The view plane for a region of winx by winy; returns 1 when orthographic. */
int ED_view3d_viewplane_get(View3D *v3d, RegionView3D *rv3d, int winx, int winy, rctf *r_plane,
                            float *r_near, float *r_far, float *r_pixsize);
/* GL projection of the view plane (or of pick_rect, rewritten into view-plane units), read back
 * into winmat. */
void ED_view3d_window_matrix_set(ARegion *region, View3D *v3d, rctf *pick_rect);
void ED_view3d_view_matrix_set(Scene *scene, View3D *v3d, RegionView3D *rv3d);
void ED_view3d_depths_tag_damaged(RegionView3D *rv3d);
/* Bits 0-19 follow values, the rest of old stays; 20 false values keep old. */
int ED_view3d_layers_from_array(int old, const bool values[20]);

/* ---- Drawing services ---- */

void ED_view3d_after_add(View3D *v3d, Base *base, int kind, int draw_flag);
/* Reads the GL depth buffer of the region into its region view's ViewDepths when stale. */
void ED_view3d_depths_update(ARegion *region);
/* filter: draw only the bases it accepts (none: all). */
void ED_view3d_depth_draw(Scene *scene, ARegion *region, View3D *v3d,
                          int (*filter)(Base *base, void *user_data), void *user_data);
void ED_view3d_depth_draw_strokes(Scene *scene, ARegion *region, View3D *v3d);
/* Draws the region's depth buffer anew and reads it back: mode 0 the scene's surfaces, 1 the
 * grease-pencil strokes, else neither (only the read). Needs the region's GL context. */
int view3d_depth_prepare(Scene *scene, ARegion *region, View3D *v3d, int mode);
/* The world position under a region position at depth (given, or null to read the nearest
 * captured depth within margin pixels) through the current GL matrices; 0 without a depth. */
int view3d_depth_point(ARegion *region, const short position[2], float r_point[3], int margin,
                       const float *depth);
/* The nearest captured depth within margin pixels; 0 (and FLT_MAX) when there is none. */
int view3d_depth_sample(ARegion *region, const short position[2], int margin, float *r_depth);
/* Draws the scene into the current GL buffer at width by height; the matrices may be null. */
void ED_view3d_draw_offscreen(Scene *scene, View3D *v3d, ARegion *region, int width, int height,
                              float viewmat[4][4], float winmat[4][4]);
ImBuf *ED_view3d_draw_offscreen_imbuf(Scene *scene, View3D *v3d, ARegion *region, int width,
                                      int height);
ImBuf *ED_view3d_draw_offscreen_imbuf_camera(Scene *scene, int width, int height, int drawtype);

/* ---- View changes ---- */

/* Moves the context's region view to the given targets (each may be null: kept), or to the view
 * through camera; animated over the smooth_viewtx preference when it is set, else at once (a
 * camera target then leaves the region view as it is: camera view shows the camera). oldcamera:
 * the transition starts from that camera's view. */
void ED_view3d_smooth_view(bContext *C, Object *oldcamera, Object *camera, const float *ofs,
                           const float *quat, const float *dist, const float *lens);

/* ---- The space type ---- */

/* Registers the 3D view (space type 1, "View3D") with its five region types. */
void ED_spacetype_view3d(void);
/* Hands ED_spacetype_view3d to the window manager's start-up registration. */
void ED_view3d_hooks_install(void);

struct ARegionType;
struct wmEvent;
struct wmKeyConfig;
struct wmKeyMap;

/* Icon ids the 3D view draws or tests. */
#define ED_VIEW3D_ICON_AXIS_SIDE 636
#define ED_VIEW3D_ICON_AXIS_FRONT 637
#define ED_VIEW3D_ICON_AXIS_TOP 638
#define ED_VIEW3D_ICON_FILE_IMAGE 696

/* What the 3D view calls in modules built later; a null slot skips that step (draws or
 * registers nothing, finds nothing). */
struct ED_View3DHooks {
  /* The transform system's operator types. */
  void (*transform_operatortypes)(void);
  /* The transform manipulator of the main region. */
  void (*manipulator_draw)(const bContext *C, ARegion *region);
  /* Grease-pencil strokes: in 3D (screen_space 0) or in region pixels (1). */
  void (*gpencil_draw)(Scene *scene, View3D *v3d, ARegion *region, int screen_space);
  /* 1 when ob has a keyframe at frame under the view's key filter. */
  int (*object_has_key_at_frame)(Object *ob, float frame, short keyflags);
  /* The armature sketch. */
  void (*sketch_draw)(const bContext *C);
  /* Transform system: the median centre of the selection in r_centre; 0 when nothing is
   * selected. */
  int (*selection_centre)(bContext *C, float r_centre[3]);
  /* Transform system: its keys for the space, appended to keymap. */
  void (*transform_keymap)(wmKeyConfig *keyconf, wmKeyMap *keymap, int spaceid);
  /* Mesh editing: the bounds of ob's selected paint faces; 0 when none. */
  int (*paint_face_min_max)(Object *ob, float min[3], float max[3]);
  /* Transform system: the orientation of the active element; 0 when there is none. */
  int (*active_element_matrix)(bContext *C, float r_mat[3][3]);
};
extern ED_View3DHooks ED_view3d_hooks;
