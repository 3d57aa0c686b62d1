/* The record of one transform run and its parts: elements with their extension and 2D
 * companion, the axis constraint, mouse input, snapping state; the operations of the run and
 * those its modes, converters and operators provide. Private to the transform module. */
#pragma once

#include "ED_transform.h"
#include "transform_services.h"

#include "listbase_types.h"
#include "space_types.h"
#include "view3d_types.h"

struct ARegion;
struct ScrArea;
struct Scene;
struct ToolSettings;
struct Object;
struct bConstraint;
struct bContext;
struct wmEvent;
struct wmKeyConfig;
struct wmKeyMap;
struct wmOperator;
struct wmTimer;
struct SpaceImage;
struct View3D;
struct TransInfo;
struct TransData;
struct EditMesh;
struct EditMeshFace;
struct EditMeshVert;

/* ---- TransInfo.flag ---- */
#define TF_OBJECT 0x1
#define TF_EDIT 0x2
#define TF_POSE 0x4
#define TF_TEXTURE 0x8
#define TF_CAMERA 0x10
#define TF_POINTS 0x40
#define TF_NO_CONSTRAINT 0x100
#define TF_NULL_ONE 0x200
#define TF_PROP_EDIT 0x800
#define TF_PROP_CONNECTED 0x1000
#define TF_V3D_ALIGN 0x4000
#define TF_2D_EDIT 0x8000
#define TF_CLIP_UV 0x10000
#define TF_FREE_CUSTOMDATA 0x20000
#define TF_AUTOIK 0x40000
#define TF_MIRROR 0x80000
#define TF_AUTOVALUES 0x100000
#define TF_MODAL 0x200000
#define TF_NO_PROJECT 0x400000
#define TF_RELEASE_CONFIRM 0x800000

/* ---- TransInfo.modifiers ---- */
#define TM_CONSTRAINT_SELECT 1
#define TM_PRECISION 2
#define TM_SNAP_TOGGLE 4
#define TM_SNAP_INVERT 8
#define TM_CONSTRAINT_PLANE 0x10

/* ---- TransInfo.options (further bits belong to the converters) ---- */
#define TO_EDGE 2
#define TO_AUTOCONFIRM 0x20

/* ---- TransInfo.redraw ---- */
#define TREDRAW_HARD 1
#define TREDRAW_SOFT 2

/* ---- TransInfo.state ---- */
#define TRANS_STARTING 0
#define TRANS_RUNNING 1
#define TRANS_CONFIRM 2
#define TRANS_CANCEL 3

/* ---- TransInfo.around ---- */
#define TRANS_AROUND_BOUNDING_BOX 0
#define TRANS_AROUND_CURSOR 1
#define TRANS_AROUND_INDIVIDUAL 2
#define TRANS_AROUND_ACTIVE 4

/* ---- TransInfo.spacetype ---- */
#define TRANS_SPACE_GRAPH 2
#define TRANS_SPACE_SEQUENCER 8
#define TRANS_SPACE_DOPESHEET 12

/* ---- TransInfo.orientation (5 and above: custom orientation index + 5) ---- */
#define TRANS_ORIENT_GLOBAL 0
#define TRANS_ORIENT_LOCAL 1
#define TRANS_ORIENT_NORMAL 2
#define TRANS_ORIENT_VIEW 3
#define TRANS_ORIENT_GIMBAL 4
#define TRANS_ORIENT_CUSTOM 5

/* ---- TransInfo.falloff ---- */
#define PROP_SMOOTH 0
#define PROP_SPHERE 1
#define PROP_ROOT 2
#define PROP_SHARP 3
#define PROP_LIN 4
#define PROP_CONST 5
#define PROP_RANDOM 6

/* ---- TransInfo.help_line ---- */
#define HLP_NONE 0
#define HLP_SPRING 1
#define HLP_ANGLE 2
#define HLP_HARROW 3
#define HLP_VARROW 4
#define HLP_TRACKBALL 5

/* The modes; the operator property "mode" uses the same values. */
enum {
  TFM_INIT = -1,
  TFM_DUMMY = 0,
  TFM_TRANSLATION = 1,
  TFM_ROTATION = 2,
  TFM_RESIZE = 3,
  TFM_TOSPHERE = 4,
  TFM_SHEAR = 5,
  TFM_WARP = 6,
  TFM_SHRINKFATTEN = 7,
  TFM_TILT = 8,
  TFM_TRACKBALL = 9,
  TFM_PUSHPULL = 10,
  TFM_CREASE = 11,
  TFM_MIRROR = 12,
  TFM_BONESIZE = 13,
  TFM_BONE_ENVELOPE = 14,
  TFM_CURVE_SHRINKFATTEN = 15,
  TFM_BONE_ROLL = 16,
  TFM_TIME_TRANSLATE = 17,
  TFM_TIME_SLIDE = 18,
  TFM_TIME_SCALE = 19,
  TFM_TIME_EXTEND = 20,
  TFM_BAKE_TIME = 21,
  TFM_BEVEL = 22,
  TFM_BWEIGHT = 23,
  TFM_ALIGN = 24,
  TFM_EDGESLIDE = 25,
  TFM_SEQSLIDE = 26,
};

/* ---- TransData.flag ---- */
#define TDF_SELECTED 0x1
#define TDF_ACTIVE 0x2
#define TDF_NOACTION 0x4
#define TDF_USEQUAT 0x8
#define TDF_NOTCONNECTED 0x10
#define TDF_SINGLESIZE 0x20
#define TDF_NOCENTER 0x200
#define TDF_NO_EXT 0x400
#define TDF_SKIP 0x800
#define TDF_BEZTRIPLE 0x1000
#define TDF_NO_LOC 0x2000
#define TDF_NOTIMESNAP 0x4000
#define TDF_INTVALUES 0x8000
#define TDF_MIRROR_EDGE 0x10000
#define TDF_MOVEHANDLE1 0x20000
#define TDF_MOVEHANDLE2 0x40000

/* ---- TransData.protectflag ---- */
#define TD_LOCK_LOC_X 0x1
#define TD_LOCK_LOC_Y 0x2
#define TD_LOCK_LOC_Z 0x4
#define TD_LOCK_ROT_X 0x8
#define TD_LOCK_ROT_Y 0x10
#define TD_LOCK_ROT_Z 0x20
#define TD_LOCK_SCALE_X 0x40
#define TD_LOCK_SCALE_Y 0x80
#define TD_LOCK_SCALE_Z 0x100
#define TD_LOCK_ROT_W 0x200
#define TD_LOCK_ROT_4D 0x400

/* ---- TransConstraint.mode ---- */
#define TC_APPLY 0x1
#define TC_AXIS_X 0x2
#define TC_AXIS_Y 0x4
#define TC_AXIS_Z 0x8
#define TC_SELECT 0x10
#define TC_USER 0x40

/* ---- TransSnapState.status ---- */
#define SNAP_STATUS_FIXED 1
#define SNAP_STATUS_SOURCE 2
#define SNAP_STATUS_HIT 4
#define SNAP_STATUS_MULTI 8

/* ---- TransSnapState.scope ---- */
#define SNAP_SCOPE_ALL 0
#define SNAP_SCOPE_NOT_SELECTED 1
#define SNAP_SCOPE_NOT_EDIT 2

/* Mouse input modes (trans_mouse_input_mode_set). */
enum {
  INPUT_NONE = 0,
  INPUT_VECTOR = 1,
  INPUT_SPRING = 2,
  INPUT_SPRING_FLIP = 3,
  INPUT_ANGLE = 4,
  INPUT_TRACKBALL = 5,
  INPUT_HORIZONTAL_RATIO = 6,
  INPUT_HORIZONTAL_ABSOLUTE = 7,
  INPUT_VERTICAL_RATIO = 8,
  INPUT_VERTICAL_ABSOLUTE = 9,
  INPUT_CUSTOM_RATIO = 10,
};

/* Values of the "Transform Modal Map". */
enum {
  TFM_MODAL_CANCEL = 1,
  TFM_MODAL_CONFIRM = 2,
  TFM_MODAL_TRANSLATE = 3,
  TFM_MODAL_ROTATE = 4,
  TFM_MODAL_RESIZE = 5,
  TFM_MODAL_SNAP_INV_ON = 6,
  TFM_MODAL_SNAP_INV_OFF = 7,
  TFM_MODAL_SNAP_TOGGLE = 8,
  TFM_MODAL_AXIS_X = 9,
  TFM_MODAL_AXIS_Y = 10,
  TFM_MODAL_AXIS_Z = 11,
  TFM_MODAL_PLANE_X = 12,
  TFM_MODAL_PLANE_Y = 13,
  TFM_MODAL_PLANE_Z = 14,
  TFM_MODAL_CONS_OFF = 15,
  TFM_MODAL_ADD_SNAP = 16,
  TFM_MODAL_REMOVE_SNAP = 17,
  TFM_MODAL_INCREMENT_UP = NUM_MODAL_INCREMENT_UP,
  TFM_MODAL_INCREMENT_DOWN = NUM_MODAL_INCREMENT_DOWN,
};

/* Saved Bezier handle types of a curve point, owned by its element (TDF_BEZTRIPLE). */
struct TransDataCurveHandleFlags {
  char ih1, ih2;
  char *h1, *h2;
};

/* An object's, pose bone's, particle key's or metaball element's rotation and size. */
struct TransExtension {
  float drot[3];
  float drotAngle;
  float drotAxis[3];
  float dquat[4];
  float dsize[3];
  float *rot; /* Euler */
  float rot_init[3];
  float *quat;
  float quat_init[4];
  float *rot_angle;
  float rot_angle_init;
  float *rot_axis;
  float rot_axis_init[4];
  float *size;
  float size_init[3];
  float obmat[4][4]; /* the object matrix at the start */
};

/* One transform element. */
struct TransData {
  float prop_dist;
  float near_dist;
  float factor;
  float *loc;
  float loc_init[3];
  float *value;
  float value_init;
  float center[3];
  float to_global[3][3];
  float from_global[3][3];
  float axes[3][3]; /* rows are the element's axes */
  Object *object;
  bConstraint *first_constraint;
  TransExtension *extension;
  TransDataCurveHandleFlags *handle_types;
  void *link;
  int flag; /* TDF_* */
  short protectflag;
  int rotmode; /* 0 quaternion, -1 axis-angle, 1 to 6 an Euler order */
};

/* Companion of a TransData in 2D editors. */
struct TransData2D {
  float loc[3]; /* x, y, 0: what the modes move */
  float *target;
  float *handle1, *handle2;
  float handle1_init[2], handle2_init[2];
};

/* The axis constraint. */
struct TransConstraint {
  short orientation;
  char text[50];
  float mtx[3][3];  /* rows are the constraint space's X, Y, Z axes */
  float imtx[3][3];
  float pmtx[3][3]; /* projection onto the constrained axes */
  float center[3];  /* global */
  short start_mouse[2];
  int mode; /* TC_* */
  void (*draw_op)(TransInfo *t);
  void (*vec_op)(TransInfo *t, TransData *td, const float in[3], float out[3], float pvec[3]);
  void (*size_op)(TransInfo *t, TransData *td, float smat[3][3]);
  void (*rot_op)(TransInfo *t, TransData *td, float axis[3], float *angle);
};

struct TransMouseInput {
  void (*apply_op)(TransInfo *t, TransMouseInput *mi, const short mval[2], float values[3]);
  void (*post_op)(TransInfo *t, float values[3]);
  short start[2]; /* the angle mode: the previous position */
  short precision;
  short precision_start[2];
  int center[2];
  float factor;
  void *data; /* "angle accumulator" (a double) or "custom points" (four shorts) */
};

/* An extra snap point added during a run ("SnapPoint"). */
struct SnapPoint {
  SnapPoint *next, *prev;
  float co[3];
};

struct TransSnapState {
  short element; /* 0 "INCREMENT", 1 "VERTEX", 2 "EDGE", 3 "FACE", 4 "VOLUME" */
  short source;  /* 0 "CLOSEST", 1 "CENTER", 2 "MEDIAN", 3 "ACTIVE" */
  short scope;   /* SNAP_SCOPE_* */
  short align;
  short project;
  short status; /* SNAP_STATUS_* */
  float hit[3];
  float source_point[3];
  float hit_normal[3];
  ListBase points; /* SnapPoint */
  float best;
  double last_time;
  void (*apply)(TransInfo *t, float value[3]);
  void (*calc)(TransInfo *t, float value[3]);
  void (*find_source)(TransInfo *t);
  float (*measure)(TransInfo *t, const float a[3], const float b[3]);
};

/* Six-degree-of-freedom device input; nothing fills it, so it never changes a value. */
struct NdofInput {
  int flag;
  int axis;
  float fval[7];
  float factor[3];
};

/* One transform run ("TransInfo data"), owned by its operator. */
struct TransInfo {
  int mode;
  int flag;      /* TF_* */
  int modifiers; /* TM_* */
  short state;
  int options; /* TO_* and the converters' bits */
  float value;
  int (*apply_op)(TransInfo *t, const short mval[2]);
  int (*event_op)(TransInfo *t, const wmEvent *event);
  int count;
  TransData *elements;
  TransExtension *extensions;
  TransData2D *elements_2d;
  TransConstraint constraint;
  TransSnapState snap_state;
  NumericInput numeric;
  NdofInput ndof;
  TransMouseInput mouse;
  char redraw; /* TREDRAW_* */
  float prop_radius;
  char falloff_text[20];
  float center[3]; /* in the edit or pose object's space with TF_EDIT / TF_POSE, else global */
  int center_px[2];
  short start_mouse[2];
  short start_event_type;
  short value_index_max;
  float increments[3];
  char side_of_frame;
  float viewmat[4][4], viewinv[4][4], persmat[4][4], persinv[4][4];
  short persp;
  short around;
  char spacetype;
  char help_line; /* HLP_* */
  float last_translation[3];
  float last_matrix[3][3];
  const char *undo_name;
  float orient_matrix[3][3];
  char orient_name[32];
  Object *pose_object;
  void *mode_data; /* always a block owned by the run */
  void (*mode_data_free)(TransInfo *t);
  /* The warp and shear modes' 0/1 toggle: a field of its own so that mode_data never holds a
   * value that is not a block. */
  int mode_toggle;
  short start_button;
  short orientation;
  short saved_twtype;
  short falloff;
  short mirror_side;
  float values[4];
  float given_values[4];
  float axis[3];
  void *view; /* View3D in the 3D view, else the region's View2D */
  ScrArea *area;
  ARegion *region;
  Scene *scene;
  ToolSettings *settings;
  wmTimer *playback_timer;
  short mouse_pos[2];
  Object *obedit;
  void *draw_apply_handle;
  void *draw_view_handle;
  void *cursor_handle;
};

/* ---- The run ---- */

/* The event's position relative to the run's region. */
void trans_event_region_mouse(const TransInfo *t, const wmEvent *event, short r_mval[2]);

/* 1 when the run can proceed; 0 when there is nothing to transform (owned parts freed). */
int trans_run_begin(bContext *C, TransInfo *t, wmOperator *op, const wmEvent *event, int mode);
/* 0 when the event is consumed, 8 (pass through) otherwise. */
int trans_event_handle(TransInfo *t, const wmEvent *event);
void trans_apply(bContext *C, TransInfo *t);
/* 1 while starting or running; else ends the run: 2 cancelled, 4 finished. */
int trans_end(bContext *C, TransInfo *t);
void trans_properties_save(bContext *C, TransInfo *t, wmOperator *op);
int trans_info_init(bContext *C, TransInfo *t, wmOperator *op, const wmEvent *event);
void trans_view_matrices_set(TransInfo *t);
void trans_data_restore(TransInfo *t);
void trans_element_restore(TransInfo *t, TransData *td);
void trans_restrictions_clear(TransInfo *t);
void trans_free(bContext *C, TransInfo *t);
void trans_header_clear(bContext *C, TransInfo *t);
/* The "Transform Modal Map"; null when one of that name exists already. */
wmKeyMap *trans_modal_keymap_define(wmKeyConfig *keyconf);
void trans_view_draw(const bContext *C, ARegion *region, void *t);
void trans_apply_on_draw(const bContext *C, ARegion *region, void *t);
void trans_view_redraw_notify(bContext *C, TransInfo *t);
void trans_project_int(TransInfo *t, const float vec[3], int adr[2]);
void trans_project_float(TransInfo *t, const float vec[3], float adr[2]);
void trans_pixel_delta_to_vector(TransInfo *t, float vec[3], int dx, int dy);
void trans_aspect_apply(TransInfo *t, float vec[3]);
void trans_aspect_remove(TransInfo *t, float vec[3]);
/* Switches to mode (the G, R, S keys); 1 when it switched. */
int trans_mode_switch(TransInfo *t, int mode);

/* ---- Mouse input and the help line ---- */

void trans_mouse_input_init(TransInfo *t, TransMouseInput *mi, const int center[2],
                            const short start[2]);
void trans_mouse_input_mode_set(TransInfo *t, TransMouseInput *mi, int mode);
void trans_mouse_input_post_set(TransMouseInput *mi, void (*post)(TransInfo *t, float values[3]));
void trans_mouse_input_custom_points(TransInfo *t, TransMouseInput *mi, const short first[2],
                                     const short second[2]);
void trans_mouse_input_apply(TransInfo *t, TransMouseInput *mi, const short mval[2],
                             float values[3]);
/* 1 when it took the event (a shift press or release). */
int trans_mouse_input_event(TransInfo *t, TransMouseInput *mi, const wmEvent *event);
/* Frees the mode's private block. */
void trans_mouse_input_free(TransMouseInput *mi);
void trans_helpline_draw(bContext *C, int x, int y, void *t);

/* ---- Axis constraints ---- */

void trans_constraint_set(TransInfo *t, const float space[3][3], int mode, const char *text);
void trans_constraint_set_local(TransInfo *t, int mode, const char *text);
void trans_constraint_set_user(TransInfo *t, int orientation, int mode, const char *format);
void trans_constraint_stop(TransInfo *t);
void trans_constraint_start(TransInfo *t);
void trans_constraint_matrices(TransInfo *t);
void trans_constraint_select_init(TransInfo *t, const float space[3][3]);
void trans_constraint_select_update(TransInfo *t);
void trans_constraint_select_end(TransInfo *t);
int trans_constraint_letter(const TransInfo *t);
int trans_constraint_is_plane(const TransInfo *t);
int trans_constraint_dimension(const TransInfo *t);
void trans_constraint_numeric_map(TransInfo *t, float vec[3]);
void trans_constraint_draw(const bContext *C, TransInfo *t);
void trans_constraint_draw_objects(TransInfo *t);
void trans_prop_circle_draw(const bContext *C, TransInfo *t);
void trans_axis_line_draw(TransInfo *t, const float center[3], const float dir[3], char axis,
                          int light);
void trans_view_vector(TransInfo *t, const float point[3], float vec[3]);
float trans_view_pixel_size(ARegion *region, const float point[3]);

/* ---- Built with the modes, centre, conversion, orientations and snapping ---- */

/* The steps every mode shares: mode, apply operation and mouse input (event hook and post step
 * cleared); the increments; the six-degree-of-freedom input; the area header. */
void trans_mode_common(TransInfo *t, int mode, int (*apply)(TransInfo *, const short[2]),
                       int input);
void trans_increments_set(TransInfo *t, float a, float b, float c);
void trans_ndof_apply(const TransInfo *t, float *values);
void trans_header_show(TransInfo *t, const char *text);
/* The three size components of a resize-like header, or the typed text while numeric input is
 * active: three 20-character fields. */
void trans_size_text(TransInfo *t, const float size[3], char tvec[60]);

void trans_translation_init(TransInfo *t);
void trans_rotation_init(TransInfo *t);
void trans_trackball_init(TransInfo *t);
void trans_resize_init(TransInfo *t);
int trans_translation_apply(TransInfo *t, const short mval[2]);
int trans_rotation_apply(TransInfo *t, const short mval[2]);
int trans_trackball_apply(TransInfo *t, const short mval[2]);
int trans_resize_apply(TransInfo *t, const short mval[2]);
/* The shaping modes. Their event hooks act on a middle-button press only: 1 when they did. */
void trans_tosphere_init(TransInfo *t);
void trans_shear_init(TransInfo *t);
void trans_warp_init(TransInfo *t);
void trans_shrinkfatten_init(TransInfo *t);
void trans_pushpull_init(TransInfo *t);
void trans_tilt_init(TransInfo *t);
void trans_curve_shrinkfatten_init(TransInfo *t);
void trans_crease_init(TransInfo *t);
void trans_bweight_init(TransInfo *t);
void trans_bevel_init(TransInfo *t);
void trans_mirror_init(TransInfo *t);
void trans_align_init(TransInfo *t);
int trans_tosphere_apply(TransInfo *t, const short mval[2]);
int trans_shear_apply(TransInfo *t, const short mval[2]);
int trans_warp_apply(TransInfo *t, const short mval[2]);
int trans_shrinkfatten_apply(TransInfo *t, const short mval[2]);
int trans_pushpull_apply(TransInfo *t, const short mval[2]);
int trans_tilt_apply(TransInfo *t, const short mval[2]);
int trans_curve_shrinkfatten_apply(TransInfo *t, const short mval[2]);
int trans_crease_apply(TransInfo *t, const short mval[2]);
int trans_bweight_apply(TransInfo *t, const short mval[2]);
int trans_bevel_apply(TransInfo *t, const short mval[2]);
int trans_mirror_apply(TransInfo *t, const short mval[2]);
int trans_align_apply(TransInfo *t, const short mval[2]);
int trans_shear_event(TransInfo *t, const wmEvent *event);
int trans_warp_event(TransInfo *t, const wmEvent *event);
int trans_bevel_event(TransInfo *t, const wmEvent *event);

struct GHash;
struct LinkNode;
struct EditMeshEdge;

/* The UVs of one chain vertex in one UV layer ("SlideUVs" entries). */
struct SlideUV {
  float orig_uv[2];
  float *uv_up, *uv_down; /* the UV of each rail's far vertex in some face */
  LinkNode *face_uvs;     /* every corner UV of the vertex in the layer (float[2]) */
};

/* One chain vertex ("SlideVert"): its two rails, all up rails on one side of the chain. */
struct SlideVert {
  EditMeshEdge *up, *down;
  float orig_no[3];
  float orig_co[3];
};

/* The edge slide's mode_data ("sld"). */
struct SlideData {
  SlideUV *slide_uvs; /* room for chain vertices x UV layers */
  SlideUV *slide_uvs_end;
  int uv_layer_count, uv_layer_count_copy;
  GHash *vertex_hash; /* chain vertex -> SlideVert */
  GHash **uv_hashes;  /* per UV layer: chain vertex -> SlideUV; null without UV layers */
  EditMeshVert *nearest; /* the last chain vertex with a successor */
  LinkNode *edge_list;   /* the selected edges in chain order */
  LinkNode *vertex_list; /* the chain's vertices in order */
  short start[2], end[2]; /* region pixels: the mouse at the start, and start + rail direction */
};

/* Edge slide: a chain of selected edges slides along the edges across it. Without a usable
 * chain mode_data stays null and the first apply cancels the run. */
void trans_edge_slide_init(TransInfo *t);
/* 1 with mode_data set to the slide data, 0 (nothing kept) when the selection cannot slide. */
int trans_edge_slide_build(TransInfo *t);
int trans_edge_slide_apply(TransInfo *t, const short mval[2]);
/* Places the chain's vertices and UVs at fraction (-1 .. 1) of their rails. */
int trans_edge_slide_set(TransInfo *t, float fraction);
void trans_edge_slide_free(TransInfo *t);

/* Turns one element by mat about the run's centre or, for individual origins, its own. */
void trans_element_rotate(TransInfo *t, TransData *td, const float mat[3][3], short around);
void trans_element_resize(TransInfo *t, TransData *td, const float mat[3][3]);
/* The element's limit constraints that hold during transforms. */
void trans_limit_location(TransData *td);
void trans_limit_rotation(TransData *td);
void trans_limit_scale(TransData *td);
/* Per-axis scale of mat, negative where a row points against the same row of axes. */
void trans_matrix_to_signed_size(const float mat[3][3], const float axes[3][3], float size[3]);
void trans_center_calculate(TransInfo *t);
void trans_center_2d_update(TransInfo *t);
void trans_center_cursor(TransInfo *t);
void trans_center_image_cursor(TransInfo *t);
void trans_center_graph_cursor(TransInfo *t);
void trans_center_median(TransInfo *t);
void trans_center_bounds(TransInfo *t);
void trans_proportional_factors_calculate(TransInfo *t);
/* The falloff curve at r (0 at the radius, 1 at the selection). */
float trans_falloff_weight(int falloff, float r);
void trans_data_create(bContext *C, TransInfo *t);
void trans_elements_sort_selected_first(TransInfo *t);
/* near_dist of every element (selected first must hold); with_prop_dist copies it into
 * prop_dist of the unselected ones. */
void trans_near_dist_set(TransInfo *t, int with_prop_dist);
void trans_elements_sort_by_distance(TransInfo *t);
/* prop_dist along a chain of consecutive elements from head to tail (inclusive). */
void trans_curve_connected_distances(TransData *head, TransData *tail);
void trans_data_recalc(TransInfo *t);
void trans_after_update(bContext *C, TransInfo *t);

/* ---- Recalculation after each step ---- */

struct NlaStrip;
struct NlaTrack;
struct bArmature;
struct ID;

/* One NLA strip being moved ("TransDataNla (NLA Editor)", one per element in mode_data). */
struct TransDataNla {
  ID *id;              /* the data block that owns the track */
  NlaTrack *old_track; /* the track the strip started in */
  NlaTrack *track;     /* the track the strip is in now */
  NlaStrip *strip;
  float start[3]; /* (frame, track_index x 26, 0) */
  float end[3];
  int track_index;
  int handle; /* -1 only the start moves, 1 only the end, 2 both (two elements), 0 unused */
};

/* The first space of the run's area, or null. */
void *trans_area_space(const TransInfo *t);
Object *trans_scene_active_object(const Scene *scene);
/* The animation editors' context of the run's area; false when there is none. */
bool trans_anim_context(TransInfo *t, TransAnimContext *ac);
/* The channels of ac that pass filter (freed with anim_channels_free); false when the
 * animation editors cannot list channels. */
bool trans_anim_channels(TransAnimContext *ac, ListBase *list, int filter);
/* Keeps coordinates of a clipping mirror modifier of ob on its planes: an element that started
 * within the tolerance or crossed a plane stays on it. */
void trans_mirror_modifier_clip(TransInfo *t, Object *ob);
/* Mirror partners (link) follow their element; TDF_MIRROR_EDGE elements keep x = 0. */
void trans_mesh_mirror_apply(TransInfo *t);
/* Connected bones follow, lengths and radii update, rolls follow the elements' axes. */
void trans_edit_bones_recalc(TransInfo *t, bArmature *arm);
/* Re-sorts the graph editor's keys and re-points the companions at them. */
void trans_graph_resort(TransInfo *t);
/* While playing back with layered recording: on wrap-around the block's action goes into the
 * NLA. */
void trans_animrecord_check(Scene *scene, ID *id, wmTimer *playback_timer);

/* ---- Bone, time and strip modes ---- */

struct AnimData;

/* Auto-snap modes of the animation editors. */
/* Space flags the transform reads in several places: SpaceImage.flag live unwrap, the graph
 * editor's time in seconds, SpaceAction.flag while a time slide runs. */
#define TRANS_SI_LIVE_UNWRAP 0x800
#define TRANS_SIPO_DRAWTIME 0x10
#define TRANS_SACTION_MOVING 0x1
/* Rows of the NLA editor are this many units apart. */
#define TRANS_NLA_CHANNEL_STEP 26

#define TRANS_AUTOSNAP_NONE 0
#define TRANS_AUTOSNAP_STEP 1
#define TRANS_AUTOSNAP_FRAME 2
#define TRANS_AUTOSNAP_MARKER 3

void trans_bonesize_init(TransInfo *t);
void trans_envelope_init(TransInfo *t);
void trans_bone_roll_init(TransInfo *t);
void trans_bake_time_init(TransInfo *t);
void trans_time_translate_init(TransInfo *t);
void trans_time_slide_init(TransInfo *t);
void trans_time_scale_init(TransInfo *t);
void trans_seqslide_init(TransInfo *t);
int trans_bonesize_apply(TransInfo *t, const short mval[2]);
int trans_envelope_apply(TransInfo *t, const short mval[2]);
int trans_bone_roll_apply(TransInfo *t, const short mval[2]);
int trans_bake_time_apply(TransInfo *t, const short mval[2]);
int trans_time_translate_apply(TransInfo *t, const short mval[2]);
int trans_time_slide_apply(TransInfo *t, const short mval[2]);
int trans_time_scale_apply(TransInfo *t, const short mval[2]);
int trans_seqslide_apply(TransInfo *t, const short mval[2]);
/* The editor's auto-snap mode (TRANS_AUTOSNAP_*), flipped between none and frame while the
 * snap-invert key is held; 0 outside the animation editors. */
int trans_time_snap_mode(const TransInfo *t);
/* 1 when the animation editor draws time in seconds. */
int trans_time_in_seconds(const TransInfo *t);
/* The scene's frames per second; 1 without a scene or a rate. */
float trans_frames_per_second(const Scene *scene);
/* Rounds the key time behind td->value by snap_mode (in scene time through adt's NLA mapping)
 * and moves the handles flagged to follow it. */
void trans_time_snap_element(TransInfo *t, TransData *td, TransData2D *td2d, AnimData *adt,
                             int snap_mode);

/* ---- Keys and NLA strips ---- */

struct BezTriple;
struct FCurve;

/* side_of_frame for the run's mode and the start mouse. */
void trans_side_of_frame_set(TransInfo *t);
/* 1 when frame lies on the run's side of cfra. */
int trans_frame_on_side(char side, float frame, float cfra);
/* Selects the handles of fcu's selected keys; the number of those on side of cfra. */
int trans_fcurve_keys_count(FCurve *fcu, char side, float cfra);
/* One element per counted key of fcu (its time in value); the elements after the last. */
TransData *trans_fcurve_keys_fill(TransData *td, TransData2D *td2d, FCurve *fcu, AnimData *adt,
                                  char side, float cfra);
/* One graph editor element for point_index (0 handle 1, 1 key, 2 handle 2) of bezt. */
void trans_graph_key_fill(TransData *td, TransData2D *td2d, AnimData *adt, BezTriple *bezt,
                          int point_index, int selected, int is_handle, int int_values,
                          const float to_global[3][3], const float from_global[3][3]);
/* Writes the graph editor's elements back into their keys, with time snapping. */
void trans_graph_flush(TransInfo *t);

/* ---- After a run: merges, clean-ups, tags and automatic keying ---- */

struct FCurve;
struct bAction;

/* Keys the moved channels of a pose; targetless_ik keys visual values and, with "needed",
 * rotation for a grab. */
void trans_autokey_pose(bContext *C, Scene *scene, View3D *v3d, Object *ob, int mode,
                        int targetless_ik);
/* Removes the unselected keys that lie on the frame of a selected key. */
void trans_fcurve_clean(FCurve *fcu);
/* trans_fcurve_clean over the action's channels, in scene time. */
void trans_action_clean(TransAnimContext *ac, bAction *act);

/* ---- Objects ---- */

void trans_object_create(bContext *C, TransInfo *t);
void trans_object_element_fill(TransInfo *t, TransData *td, Object *ob);
void trans_object_base_flags_set(bContext *C, TransInfo *t);
void trans_object_base_flags_clear(TransInfo *t);
int trans_object_proportional_count(TransInfo *t);
int trans_object_mark_children(Object *ob);
int trans_constraints_need_inverse(const TransInfo *t, const ListBase *constraints);

/* ---- Converters, recalculation and end steps of the other data kinds ---- */

void trans_uv_create(bContext *C, TransInfo *t);
void trans_action_create(bContext *C, TransInfo *t);
void trans_nla_create(bContext *C, TransInfo *t);
void trans_seq_create(bContext *C, TransInfo *t);
void trans_graph_create(bContext *C, TransInfo *t);
void trans_node_create(bContext *C, TransInfo *t);
void trans_curve_create(bContext *C, TransInfo *t);
void trans_lattice_create(bContext *C, TransInfo *t);
void trans_mball_create(bContext *C, TransInfo *t);
void trans_edit_bones_create(bContext *C, TransInfo *t);
void trans_pose_create(bContext *C, TransInfo *t, Object *ob);
struct BezTriple;
struct bPoseChannel;
/* Marks the bones to move (bone flag 8) and returns their number; a grab that cannot move any
 * of them becomes a rotation (mode changed). */
int trans_pose_flags_count(int *mode, short around, Object *ob);
void trans_pose_element_fill(TransInfo *t, bPoseChannel *pchan, Object *ob, TransData *td);
struct bKinematicConstraint;
/* The first IK constraint with influence whose target is none, or an armature without a bone
 * name. */
bKinematicConstraint *trans_targetless_ik_find(bPoseChannel *pchan);
/* Removes the temporary automatic IK constraints and restores the channels' IK flags. */
void trans_autoik_clear(Object *ob);
/* Writes the solved rotations of the chains grabbed through targetless IK into their channels;
 * 1 when any chain was written. */
int trans_targetless_ik_apply(Object *ob);
/* Saves the handle types of bezt in a record owned by td (TDF_BEZTRIPLE). */
void trans_curve_handle_types_save(TransData *td, BezTriple *bezt);
void trans_particles_create(bContext *C, TransInfo *t);
/* 1 when ob is in particle edit mode with an edit record. */
int trans_particle_edit_exists(TransInfo *t, Object *ob);
/* The manipulator's points of particle edit: every selected visible key of ob's visible points
 * (its world position when it has one); the number added. */
int trans_particle_edit_points_add(Scene *scene, Object *ob);
void trans_data_recalc_2d(TransInfo *t);
void trans_edit_data_recalc(TransInfo *t);
void trans_pose_recalc(TransInfo *t);
void trans_particles_flush(TransInfo *t);
void snap_project_elements(TransInfo *t);
void trans_edit_automerge(TransInfo *t);
void trans_after_update_2d(bContext *C, TransInfo *t);
void trans_edit_after_update(TransInfo *t);
void trans_pose_after_update(bContext *C, TransInfo *t);
void trans_autokey_object(bContext *C, Scene *scene, View3D *v3d, Object *ob, int mode);
void trans_orientation_init(bContext *C, TransInfo *t);
void trans_autoik_chain_change(TransInfo *t, int delta);
void snap_init(TransInfo *t, wmOperator *op);
int snap_is_active(const TransInfo *t);
void snap_increment(TransInfo *t, float *values);
void snap_point_add(TransInfo *t);
void snap_point_remove(TransInfo *t);
void snap_draw(const bContext *C, TransInfo *t);
/* Snapping to a target of the value a mode computed. */
void transform_apply_snapping(TransInfo *t, float *vec);
/* 1 when snapping aligns elements to the target's normal, and when that normal is usable. */
int snap_uses_normal(const TransInfo *t);
int snap_normal_is_valid(const TransInfo *t);
/* 1 when a source and a hit (or extra points) are known. */
int snap_is_valid(const TransInfo *t);
/* The hit, or the mean of the extra points and the hit when points were added. */
void snap_point_get(const TransInfo *t, float r_point[3]);
/* The image editor's UV clipping of a translation or, in resize, of the size factors; 1 when it
 * changed vec. */
int trans_uv_clip(TransInfo *t, float vec[3]);

/* ---- UVs, nodes and sequencer strips ---- */

struct MTFace;
struct Sequence;
struct SpaceImage;
struct bNode;

/* The image's UV aspect; (1, 1) without an image editor or its services. */
void trans_uv_aspect(const TransInfo *t, float *r_x, float *r_y);
void trans_uv_element_fill(SpaceImage *sima, TransData *td, TransData2D *td2d, float *uv,
                           int selected);
/* Writes the elements back into their UVs, snapped to pixels unless cancelling. */
void trans_uv_flush(TransInfo *t);
void trans_node_element_fill(TransData *td, TransData2D *td2d, bNode *node);
/* Copies x and y of every element into its target. */
void trans_2d_flush(TransInfo *t);

/* TransDataSeq.sel_flag: what one sequencer element moves. */
#define TRANS_SEQ_WHOLE 1
#define TRANS_SEQ_LEFT 2
#define TRANS_SEQ_RIGHT 4

/* One sequencer element's strip ("TransSeq TransDataSeq"), in the run's mode_data. */
struct TransDataSeq {
  Sequence *seq;
  int flag;           /* the strip's flags as the conversion decided them */
  short start_offset; /* final left frame minus start, for whole-strip moves */
  short sel_flag;     /* TRANS_SEQ_* */
};

/* What seq contributes to the run: its number of elements, the flags they carry, and whether
 * its own strips are entered. */
void trans_seq_info(TransInfo *t, Sequence *seq, int *r_recursive, int *r_count, int *r_flag);
int trans_seq_count(TransInfo *t, ListBase *seqbase, int depth);
/* The number of elements filled. */
int trans_seq_fill(TransInfo *t, ListBase *seqbase, TransData *td, TransData2D *td2d,
                   TransDataSeq *tdsq);
void trans_seq_flush(TransInfo *t);
/* The run's mode_data_free: resolves overlaps on confirm and frees the elements. */
void trans_seq_free(TransInfo *t);

/* ---- Snapping geometry search ---- */

struct DerivedMesh;
struct EditMesh;
struct bArmature;

/* One crossing of the view ray with a surface ("DepthPeel"). */
struct DepthPeel {
  DepthPeel *next, *prev;
  float depth; /* world distance from the ray start */
  float point[3];
  float normal[3];
  Object *object;
  int used; /* set once the volume pairing has taken the hit */
};

/* The element searches carry the best hit in r_dist (Manhattan pixels), r_depth (world distance
 * along the ray, start FLT_MAX) and r_loc / r_no (world); each returns 1 when it improved them.
 * snap_mode is the tool settings' element mode (1 vertex, 2 edge, 3 face). */
int snap_objects(Scene *scene, View3D *v3d, ARegion *region, Object *obedit, const float mval[2],
                 int *r_dist, float r_loc[3], float r_no[3], int scope);
int snap_test_object(Scene *scene, ARegion *region, Object *ob, int editobject,
                     const float obmat[4][4], const float ray_start[3], const float ray_normal[3],
                     const float mval[2], float r_loc[3], float r_no[3], int *r_dist,
                     float *r_depth);
int snap_test_derived_mesh(int snap_mode, ARegion *region, Object *ob, DerivedMesh *dm,
                           EditMesh *em, const float obmat[4][4], const float ray_start[3],
                           const float ray_normal[3], const float mval[2], float r_loc[3],
                           float r_no[3], int *r_dist, float *r_depth);
int snap_test_armature(int snap_mode, ARegion *region, Object *ob, bArmature *arm,
                       const float obmat[4][4], const float ray_start[3],
                       const float ray_normal[3], const float mval[2], float r_loc[3],
                       float r_no[3], int *r_dist, float *r_depth);
/* co and the rays' local versions are in the object's space; ray_start is world; timat the
 * normal matrix. no and r_no may be null. */
int snap_test_vertex(ARegion *region, const float co[3], const short no[3], const float mval[2],
                     const float ray_start[3], const float ray_start_local[3],
                     const float ray_normal_local[3], const float obmat[4][4],
                     const float timat[3][3], float r_loc[3], float r_no[3], int *r_dist,
                     float *r_depth);
int snap_test_edge(ARegion *region, const float v1co[3], const short v1no[3],
                   const float v2co[3], const short v2no[3], const float mval[2],
                   const float ray_start[3], const float ray_start_local[3],
                   const float ray_normal_local[3], const float obmat[4][4],
                   const float timat[3][3], float r_loc[3], float r_no[3], int *r_dist,
                   float *r_depth);
/* Fills depth_peels (DepthPeel, nearest first, hits closer than 0.0015 merged); the caller
 * frees the links. */
void depth_peel_objects(Scene *scene, View3D *v3d, ARegion *region, Object *obedit,
                        ListBase *depth_peels, const float mval[2]);
void depth_peel_derived_mesh(Object *ob, DerivedMesh *dm, const float obmat[4][4],
                             const float ray_start[3], const float ray_normal[3],
                             ListBase *depth_peels);
/* Sorts by depth and drops every hit closer than 0.0015 to the one kept before it. */
void depth_peel_sort_and_thin(ListBase *depth_peels);

/* ---- Edit mesh ---- */

/* The edit mesh's vertices chosen by the select mode (every visible one with proportional
 * editing), with connected distances, X-mirror partners in link and the deformed cage's
 * correction in the matrices. */
void trans_editmesh_create(bContext *C, TransInfo *t);
/* One vertex; with individual origins in face mode its centre is that of centre_face (null:
 * the vertex itself). */
void trans_editmesh_vertex_fill(TransInfo *t, TransData *td, EditMeshVert *eve,
                                const EditMeshFace *centre_face);
/* The first selected face using eve, or null; r_center gets its centre (else eve's position). */
const EditMeshFace *trans_editmesh_face_center_of_vertex(float r_center[3], EditMesh *em,
                                                         const EditMeshVert *eve);
/* Connection states of the vertices in list order. */
#define TRANS_CONNECT_UNVISITED 0
#define TRANS_CONNECT_REACHED 1
#define TRANS_CONNECT_SELECTED 2
/* The shortest distance along visible edges and quad diagonals, measured through to_global,
 * from any selected vertex: per vertex in list order r_dist and r_state (TRANS_CONNECT_*), both
 * of count entries, count being the vertex count; hidden vertices stay unvisited. Overwrites
 * the vertices' tmp. 0 on no memory or when count is not the vertex count. */
int trans_editmesh_connectivity_distances(EditMesh *em, const float to_global[3][3], int count,
                                          float *r_dist, unsigned char *r_state);
/* Cage position of every vertex at its list position ("vertexcos map", the caller frees), with
 * the subdivision modifiers applied on the cage left out; null without a cage mesh. */
float (*trans_crazyspace_mapped_coords(TransInfo *t, int *r_count))[3];
/* Toggles the temporary disable of every subdivision modifier applied on the cage; 1 when any. */
int trans_subsurf_cage_toggle(Object *ob);
/* Per vertex in list order: r_has[i] set and r_quats[i] the rotation from the undeformed frame
 * (undeformed, null: the vertices themselves) to the mapped one, for marked vertices of faces.
 * Overwrites the vertices' tmp. */
void trans_crazyspace_quats_set(EditMesh *em, const unsigned char *marked,
                                const float (*undeformed)[3], const float (*mapped)[3],
                                float (*r_quats)[4], unsigned char *r_has);
void trans_crazyspace_quat(float r_quat[4], const float v[3], const float next[3],
                           const float prev[3], const float mv[3], const float mnext[3],
                           const float mprev[3]);
/* Edges for crease and bevel-weight runs. */
void trans_edges_create(bContext *C, TransInfo *t);
/* ---- The 3D manipulator ---- */

struct RegionView3D;

/* Handles; the same values are their names in the GL selection buffer. */
#define MANIP_MOVE_X 1
#define MANIP_MOVE_Y 2
#define MANIP_MOVE_Z 4
#define MANIP_MOVE_ALL 7
#define MANIP_ROT_X 8
#define MANIP_ROT_Y 16
#define MANIP_ROT_Z 32
#define MANIP_ROT_VIEW 64
#define MANIP_ROT_TRACKBALL 128
#define MANIP_ROT_ALL 0xf8
#define MANIP_SCALE_X 256
#define MANIP_SCALE_Y 512
#define MANIP_SCALE_Z 1024
#define MANIP_SCALE_ALL 1792

/* View3D.twflag and View3D.twtype */
#define V3D_MANIP_ON 0x1
#define V3D_MANIP_DRAWN 0x2
#define V3D_MANIP_TRANSLATE 0x1
#define V3D_MANIP_ROTATE 0x2
#define V3D_MANIP_SCALE 0x4

/* Colour codes of the drawing. */
#define MANIP_COLOR_AXES 0
#define MANIP_COLOR_GHOST 1
#define MANIP_COLOR_MOVING 2

/* What manip_click_operator answers. */
#define MANIP_OPERATOR_NONE 0
#define MANIP_OPERATOR_TRANSLATE 1
#define MANIP_OPERATOR_RESIZE 2
#define MANIP_OPERATOR_ROTATE 3
#define MANIP_OPERATOR_TRACKBALL 4

/* twcent += point; twmin and twmax widened. */
void manip_stats_add_point(Scene *scene, const float point[3]);
/* drawflags without the handles of the channels protectflag locks. */
int manip_lock_bits_hide(int drawflags, short protectflag);
/* Fills the context region's twmat orientation and twdrawflag and the scene's twcent, twmin
 * and twmax from the selection; the number of counted points. */
int manip_stats_calculate(const bContext *C);
/* 1 when ob (or in pose mode its active bone) turns by Euler angles: their gimbal axes. */
int manip_gimbal_axes(Object *ob, float r_mat[3][3]);
/* twangle of the context region and the axes too close to the view dropped from twdrawflag. */
void manip_axes_test_view(const bContext *C);
float manip_draw_size(ARegion *region);
/* Runs the placement for a draw: 1 when the manipulator is shown (drawn bit set). */
int manip_place(const bContext *C, ARegion *region);
/* The handle hit records (four integers each, the name last) stand for; a count of 0 or below
 * (an overflowed buffer) picks nothing. */
int manip_pick_hits(const unsigned int *buffer, int hits);
/* The handle under mouse (region pixels) within hotspot pixels, or 0; the region's GL context
 * must be current. */
int manip_pick(const short mouse[2], float hotspot, ScrArea *area, ARegion *region);
/* The operator a click on handle starts (MANIP_OPERATOR_*) and its constraint axes. */
int manip_click_operator(int handle, int shift, int r_axes[3]);
/* Fills the 3D view's manipulator slots and the orientations' gimbal axes. */
void trans_manipulator_hooks_install(void);

/* Drawing; handles are drawn for the bits of drawflags, combination is the twtype. */
void manip_draw_rotate(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination);
void manip_draw_rotate_cylinders(View3D *v3d, RegionView3D *rv3d, int moving, int drawflags,
                                 int combination, int colcode);
void manip_draw_scale(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination,
                      int colcode);
void manip_draw_translate(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination,
                          int colcode);
/* The alpha (0..255) of an axis at angle degrees to the view. */
int manip_axis_alpha(float angle);
/* The colour of axis 'x', 'y', 'z' or 'c' (centre) for colcode, as bytes. */
void manip_color_get(View3D *v3d, char axis, int colcode, int alpha, unsigned char r_col[4]);
int manip_matrix_is_flipped(const float mat[4][4]);
