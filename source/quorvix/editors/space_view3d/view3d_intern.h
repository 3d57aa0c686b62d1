/* Inside the 3D view: the space type's parts, the main-region passes and the overlays they
 * draw. Main thread. */
#pragma once

#include "userdef_types.h"

struct ARegion;
struct Main;
struct ViewDepths;
struct ARegionType;
struct Base;
struct Object;
struct RegionView3D;
struct Scene;
struct ScrArea;
struct UnitSettings;
struct View3D;
struct bContext;
struct bScreen;
struct ContextDataResult;
struct wmDragData;
struct wmEvent;
struct wmNoticeEntry;
struct rctf;
struct rcti;
struct wmKeyConfig;
struct wmOperator;
struct wmOperatorType;
struct wmTimer;
struct ViewContext3D;

/* UserDef.uiflag bits the main region reads. */
#define V3D_USER_SHOW_OBJECT_INFO 0x10
#define V3D_USER_SHOW_MINI_AXIS 0x20000
#define V3D_USER_SHOW_VIEW_NAME 0x40000

/* ---- Per-object drawing ---- */

/* What the passes call of the object drawing files (which fill these at start-up); while a
 * slot is null, bases are not drawn and no GLSL material is in use. */
struct View3DDrawSlots {
  /* view3d_object_draw: one base with OBDRAW_* flags. */
  void (*object_draw)(Scene *scene, ARegion *region, View3D *v3d, Base *base, int flag);
  /* view3d_uses_glsl_materials: ob may be null (the scene as a whole). */
  int (*uses_glsl_materials)(Scene *scene, Object *ob, View3D *v3d, int drawtype);
};
extern View3DDrawSlots view3d_draw_slots;
/* Calls the installed per-object drawer. */
void view3d_object_draw_call(Scene *scene, ARegion *region, View3D *v3d, Base *base, int flag);

/* ---- Matrices ---- */

/* winmat and viewmat given or computed, persmat, the inverses and pixsize; loads both into GL. */
void view3d_matrices_setup(float winmat[4][4], float viewmat[4][4], View3D *v3d, Scene *scene,
                           ARegion *region);

/* ---- Space type ---- */

/* The context members the view answers (the empty name lists them). */
int view3d_context(const bContext *C, const char *member, ContextDataResult *result);
/* Whether a notifier redraws the main, side (properties and tool shelf), tool-properties and
 * header regions; the main region's test also flags a lamp refresh. */
bool view3d_main_region_listens(ARegion *region, const wmNoticeEntry *note);
bool view3d_side_region_listens(const wmNoticeEntry *note);
bool view3d_tool_props_region_listens(const wmNoticeEntry *note);
bool view3d_header_region_listens(const wmNoticeEntry *note);
/* The image drop box's poll: an image block or picture path over an object. */
bool view3d_image_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event);

ARegion *view3d_properties_region_ensure(ScrArea *area);
ARegion *view3d_tools_region_ensure(ScrArea *area);

/* ---- Main-region drawing ---- */

void view3d_main_region_draw(const bContext *C, ARegion *region);
int view3d_customdata_mask(Scene *scene, bScreen *screen, Object *active);
void view3d_after_draw_transparent(View3D *v3d, Scene *scene, ARegion *region);
void view3d_after_draw_xray(Scene *scene, ARegion *region, View3D *v3d, int clear_depth);
void view3d_dupli_objects_draw(Scene *scene, ARegion *region, View3D *v3d, Base *base,
                               int colour_id);
void view3d_lamp_shadows_update(View3D *v3d, Scene *scene);
void view3d_clip_box_draw(RegionView3D *rv3d);

/* ---- Overlays ---- */

void view3d_grid_floor_draw(Scene *scene, View3D *v3d, ARegion *region);
/* r_unit_name is set to the unit drawn, or left null. */
void view3d_grid_ortho_draw(ARegion *region, UnitSettings *unit, View3D *v3d,
                            const char **r_unit_name);
void view3d_grid_lines_draw(ARegion *region, float origin_x, float origin_y, float spacing);
void view3d_background_pictures_draw(Scene *scene, ARegion *region, View3D *v3d);
void view3d_cursor_draw(View3D *v3d, Scene *scene, ARegion *region);
void view3d_camera_frame_rect(Scene *scene, ARegion *region, RegionView3D *rv3d, View3D *v3d,
                              rctf *r_rect);
void view3d_camera_frame_draw(Scene *scene, ARegion *region, View3D *v3d);
void view3d_navigation_corners_draw(ARegion *region);
void view3d_mini_axis_draw(RegionView3D *rv3d);
void view3d_axis_icon_draw(RegionView3D *rv3d);
const char *view3d_view_name(RegionView3D *rv3d, View3D *v3d);
void view3d_view_name_draw(View3D *v3d, ARegion *region);
void view3d_fps_draw(Scene *scene, ARegion *region);
/* The object information line ("(frame) name ..."), written into out. */
void view3d_object_info_text(Object *ob, Scene *scene, char *out, int out_size);
void view3d_object_info_draw(Object *ob, Scene *scene, View3D *v3d);
void view3d_gl_circle(float x, float y, float radius);
/* The mini axis's HSV-adjusted colour of axis 0, 1 or 2 from its theme colour. */
void view3d_mini_axis_color(const unsigned char theme_rgb[3], int axis, float rgb_out[3]);
/* The shown frames per second of the scene's record (0 when nothing to show), text in out. */
float view3d_fps_text(Scene *scene, char *out, int out_size, int *r_alert);

/* ---- Navigation ---- */

/* UserDef.viewzoom */
#define VIEW3D_ZOOM_CONTINUE 0
#define VIEW3D_ZOOM_SCALE 1
#define VIEW3D_ZOOM_DOLLY 2

/* Modal values of the rotate, move and zoom modal keymaps. */
#define VIEW3D_NAV_MODAL_CONFIRM 1
#define VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE 2
#define VIEW3D_NAV_MODAL_AXIS_SNAP_DISABLE 3
#define VIEW3D_NAV_MODAL_SWITCH_ZOOM 4
#define VIEW3D_NAV_MODAL_SWITCH_MOVE 5
#define VIEW3D_NAV_MODAL_SWITCH_ROTATE 6

/* What a running rotate, move or zoom keeps ("viewops data", the operator's custom data). */
struct ViewNavData {
  ScrArea *area;
  ARegion *region;
  RegionView3D *view_data;
  wmTimer *zoom_timer;
  double last_zoom_time;
  float start_rotation[4];
  float start_trackball_point[3];
  float turn_sign; /* -1 when the view was upside down at the start */
  float start_distance;
  float grid;
  float far_clip;
  short snap_to_axes;
  float start_offset[3];
  float pivot[3]; /* negated */
  short use_pivot;
  int start_x, start_y;
  int last_x, last_y;
  int start_key;
};

/* The last selection centre rotated about; kept when nothing is selected. */
extern float view3d_selection_pivot[3];

/* 0 (nothing started) without a 3D-view main region in the context. */
int view3d_nav_begin(bContext *C, wmOperator *op, const wmEvent *event);
void view3d_nav_end(bContext *C, wmOperator *op);
void view3d_trackball_point(const rcti *rect, int x, int y, float r_point[3]);
/* One step each to a window position; each tags the region for redraw. */
void view3d_nav_rotate_step(ViewNavData *vod, int x, int y);
void view3d_nav_pan_step(ViewNavData *vod, int x, int y);
void view3d_nav_zoom_step(ViewNavData *vod, int x, int y, int zoom_style);
void view3d_zoom_about_mouse(ARegion *region, float factor, int x, int y);
/* The exec of "VIEW3D_OT_zoom". */
int view3d_zoom_by_delta(bContext *C, wmOperator *op);
int view3d_rotate_poll(bContext *C);

/* Depths at region positions; FLT_MAX is "no depth". */
float view3d_depth_at(ARegion *region, const short position[2], int margin);
int view3d_depth_point_redraw(Scene *scene, ARegion *region, View3D *v3d, const short position[2],
                              float r_point[3]);

void VIEW3D_OT_rotate(wmOperatorType *ot);
void VIEW3D_OT_move(wmOperatorType *ot);
void VIEW3D_OT_zoom(wmOperatorType *ot);
/* Each does nothing when its modal keymap already exists. */
void view3d_rotate_keymap_define(wmKeyConfig *keyconf);
void view3d_move_keymap_define(wmKeyConfig *keyconf);
void view3d_zoom_keymap_define(wmKeyConfig *keyconf);

/* ---- Operator types and keymaps ---- */

void view3d_operatortypes_register(void);
/* Operator types defined beside their tools; the registration above lists them in its order. */
void VIEW3D_OT_view_all(wmOperatorType *ot);
void VIEW3D_OT_viewnumpad(wmOperatorType *ot);
void VIEW3D_OT_view_orbit(wmOperatorType *ot);
void VIEW3D_OT_view_pan(wmOperatorType *ot);
void VIEW3D_OT_view_persportho(wmOperatorType *ot);
void VIEW3D_OT_add_background_image(wmOperatorType *ot);
void VIEW3D_OT_remove_background_image(wmOperatorType *ot);
void VIEW3D_OT_view_selected(wmOperatorType *ot);
void VIEW3D_OT_view_center_cursor(wmOperatorType *ot);
void VIEW3D_OT_select(wmOperatorType *ot);
void VIEW3D_OT_select_border(wmOperatorType *ot);
void VIEW3D_OT_select_circle(wmOperatorType *ot);
void VIEW3D_OT_render_border(wmOperatorType *ot);
void VIEW3D_OT_zoom_border(wmOperatorType *ot);
void VIEW3D_OT_manipulator(wmOperatorType *ot);
void VIEW3D_OT_enable_manipulator(wmOperatorType *ot);
void VIEW3D_OT_cursor3d(wmOperatorType *ot);
void VIEW3D_OT_select_lasso(wmOperatorType *ot);
void view3d_keymap_define(wmKeyConfig *keyconf);
/* The tool shelf and redo panels, and the shelf toggle. */
void view3d_toolshelf_panels_register(ARegionType *art);
void view3d_tool_props_panels_register(ARegionType *art);
void VIEW3D_OT_toolshelf(wmOperatorType *ot);
/* ---- Index back-buffer drawing ---- */

/* 1 when face-centre dots are drawn at the object's draw type. */
int view3d_facedots_visible(Scene *scene, View3D *v3d, int drawtype);
/* Element callbacks of the derived mesh's mapped drawing: index colours of unhidden elements
 * (user: the index offset of edges and vertices, whether to set colours for faces, the mesh for
 * painted faces). */
int view3d_backbuf_face_index(void *user, int index, int *smooth);
void view3d_backbuf_facedot_index(void *user, int index, const float centre[3],
                                  const float *no);
int view3d_backbuf_edge_index(void *user, int index);
void view3d_backbuf_vert_index(void *user, int index, const float co[3], const float *no_f,
                               const short *no_s);
int view3d_backbuf_paint_face_index(void *user, int index, int *smooth);
int view3d_backbuf_paint_face_index_unhidden(void *user, int index, int *smooth);

/* ---- Click selection ---- */

/* The mouse position of the previous choice among pick hits (repeated clicks cycle). */
extern short view3d_pick_last_mouse[2];
/* Three GL picks around mouse into buffer (40000 unsigned ints, 10000 used); the preferred
 * pass's hits are moved to the start and counted. */
int view3d_pick_hits(ViewContext3D *vc, unsigned int *buffer, const short mouse[2]);
Base *view3d_pick_choose_base(ViewContext3D *vc, const short mouse[2], const unsigned int *hits,
                              int count, Base *start, bool has_bones);
/* hits null: bases whose origin lies within 15 pixels. The one base found, else null after
 * opening the popup list. */
Base *view3d_object_pick_menu(bContext *C, ViewContext3D *vc, const unsigned int *hits, int count,
                              const short mouse[2], int extend);
void view3d_deselect_all_except(Scene *scene, Base *keep);
/* 1 when something was selected. */
int view3d_object_pick(bContext *C, const short mouse[2], int extend, int center, int enumerate);

/* ---- Quad view, clipping, smooth view, local view and framing ---- */

/* RegionView3D.view */
#define RV3D_VIEW_FRONT 1
#define RV3D_VIEW_BACK 2
#define RV3D_VIEW_LEFT 3
#define RV3D_VIEW_RIGHT 4
#define RV3D_VIEW_TOP 5
#define RV3D_VIEW_BOTTOM 6
#define RV3D_VIEW_CAMERA 8

/* RegionView3D.viewlock */
#define RV3D_VIEWLOCK_ROTATION 0x1
#define RV3D_VIEWLOCK_BOX_PREVIEW 0x2
#define RV3D_VIEWLOCK_BOX_CLIP 0x4

/* Planes 0-3 of a box, plane k through corners k, k + 1 (wrapping) and k + 4. */
void view3d_box_side_planes(float planes[4][4], const float corners[8][3]);
/* The clipping box of the area's box-clipped views. */
void view3d_quad_clip_update(ScrArea *area);
/* After navigating region: the other locked views follow along the shared axes. */
void view3d_quad_sync(ARegion *region, ScrArea *area);
/* After framing region: the other locked views take its distance and offset. */
void view3d_quad_copy(ScrArea *area, ARegion *region);
/* Particle edit mode's view services (part of ED_view3d_hooks_install). */
void view3d_particle_edit_services_install(void);
/* The poll of the view operators: the context area is a 3D view. */
bool view3d_space_poll(bContext *C);
/* Integer "xmin", "xmax", "ymin", "ymax" of a rectangle operator. */
void view3d_rect_props_define(wmOperatorType *ot);
void VIEW3D_OT_clip_border(wmOperatorType *ot);
/* A lamp's clip range and the lens of its cone, a camera's clip range and lens; 35 for others.
 * Each out-parameter may be null. */
void view3d_lens_clip_from_object(Object *ob, float *r_near, float *r_lens, float *r_far);
/* The view that looks through ob (from dist in front of it when given). */
void view3d_settings_from_object(Object *ob, const float *dist, float r_quat[4], float r_ofs[3],
                                 float *r_lens);
/* Places ob where the region view looks from. */
void view3d_object_from_view(RegionView3D *rv3d, Object *ob);
/* Frees the region view's transition and removes its timer (the region is going away). */
void view3d_smooth_view_free(RegionView3D *rv3d);
void VIEW3D_OT_smoothview(wmOperatorType *ot);
void VIEW3D_OT_camera_to_view(wmOperatorType *ot);
void VIEW3D_OT_object_as_camera(wmOperatorType *ot);
void VIEW3D_OT_localview(wmOperatorType *ot);
/* The lowest local-view bit no 3D view of main uses, 0 when all eight are taken. */
int view3d_localview_free_bit(Main *main);
void view3d_localview_enter(Main *main, Scene *scene, ScrArea *area);
void view3d_localview_leave(ScrArea *area, Scene *scene);
/* The projection a numpad view restores after camera view. */
extern short view3d_last_persp;
/* dist times the region's aspect ratio (at least 1), for regions over 2 pixels each way. */
void view3d_dist_aspect_correct(const ARegion *region, float *dist);
/* Nearest depth strictly inside the capture's range over rect (clamped to the buffer, which is
 * written back); FLT_MAX for none. */
float view3d_depths_nearest_in_rect(const ViewDepths *depths, rcti *rect);
/* The numpad orientation quat as view number view, animated; locked views only flip. */
void view3d_axis_view_set(bContext *C, int view, const float quat[4], short persp_restore,
                          int align_active);
void view3d_framing_operatortypes(void);
/* The operator types of quad-view clipping, smooth and local view, cameras and framing. */
void view3d_view_operatortypes(void);
