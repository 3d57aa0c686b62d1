/* Sculpt mode's runtime records and the functions its files share: the per-object session, the
 * per-stroke cache, the undo records, the tools and the stroke step. Main thread, except the
 * undo push, which may be called from several threads. */
#pragma once

#include "UI_glutil.h"

#include "QVI_pbvh.h"

#include "meshdata_types.h"

struct Brush;
struct EditMesh;
struct KeyBlock;
struct ListBase;
struct MultiresModifierData;
struct Object;
struct PaintStroke;
struct PointerRNA;
struct ReportList;
struct Scene;
struct Sculpt;
struct ViewContext3D;
struct bContext;
struct wmOperator;
struct ARegion;
struct RegionView3D;
struct rcti;

struct SculptStrokeCache;

/* Per object while it is in sculpt mode ("sculpt session"); never stored. */
struct SculptSession {
  MultiresModifierData *multires;
  MVert *mvert;
  MFace *mface;
  int totvert, totface;
  Object *object;
  KeyBlock *shape_block;
  KeyBlock *ref_shape_block;
  Scene *scene;
  EditMesh *edit_mesh;
  ListBase *face_map; /* of the derived mesh; only for the smooth tool */
  PBVH *pbvh;         /* owned */
  int partial_redraw_pending;
  int tex_cache_size;
  unsigned int *tex_cache;
  int tex_cache_built_size;
  float (*layer_base)[3]; /* persistent base, layer_base_count positions */
  SculptStrokeCache *stroke_cache;
  int layer_base_count;
  int pad;
};

/* Per stroke ("stroke cache"); object space unless said otherwise. */
struct SculptStrokeCache {
  float start_radius;
  float scale[3];
  int flag; /* mirror clipping per axis: 1 x, 2 y, 4 z */
  float clip_tolerance[3];
  float initial_mouse[2];
  float detail;
  float radius;
  float dab_location[3];
  float pass_location[3];
  float flip;
  float pressure;
  float mouse[2];
  float dab_strength;
  float texture_anchor[2];
  int first_dab;
  ViewGLMatrices *gl_mats; /* "sculpt bglMats" */
  ViewContext3D *view;
  Brush *brush;
  float tex_rotation;
  int radius_px;
  int prev_radius_px;
  float grab_pass_location[8][3];
  float grab_motion[3];
  float grab_motion_pass[3];
  float grab_prev_point[3];
  float grab_start_location[3];
  int pass_mirror;
  int rake_anchor[2];
  int from_saved;
  /* Runtime only: the draw tool's per-pass list of the vertices inside the brush, kept for the
   * stroke so that dabs do not allocate. */
  int dab_scratch_capacity;
  void *dab_scratch;
};

/* The own vertices of a mesh node grouped into small boxes while a stroke runs, so that a brush
 * pass tests only the boxes it reaches. A box holds every position its vertices had since the
 * stroke began: the tools widen it when they move one. */
struct SculptNodeCells {
  int count;
  int *start;   /* count + 1 offsets into order */
  int *order;   /* the node's own vertices, by their place in the record, cell after cell */
  int *cell_of; /* per own vertex: its cell */
  PBVHBox *box;
};

/* The undo record of one hierarchy node in one stroke ("SculptUndoNode"). */
struct SculptUndoNode {
  SculptUndoNode *next, *prev;
  char object_name[24];
  PBVHTreeNode *node;
  float (*co)[3];
  short (*no)[3];
  int unique_count;
  int mesh_vertex_count;
  int *index;
  int grid_total, grid_size, grid_count;
  int *grids;
  float *layer_disp;
  SculptNodeCells *cells; /* mesh records, during the stroke */
};

/* Paint-undo kind of sculpt steps. */
#define SCULPT_UNDO_KIND 1

/* ---- Runtime state ---- */

/* The sculpt settings of the scene, or null. */
Sculpt *sculpt_settings(Scene *scene);
Brush *sculpt_active_brush(Sculpt *sd);
MultiresModifierData *sculpt_active_multires(Object *ob);
int sculpt_has_other_modifiers(Scene *scene, Object *ob);
void sculpt_refresh_mesh_arrays(Scene *scene, Object *ob, int need_face_map);
void sculpt_check_modifier_refresh(SculptSession *ss, bContext *C);
void sculpt_refresh_texcache(Sculpt *sd, SculptSession *ss);
/* Frees the session with its hierarchy, texture cache, persistent base and stroke cache. */
void sculpt_session_free(SculptSession *ss);
void sculpt_stroke_cache_free(SculptSession *ss);
/* Writes the reference key into the mesh and recomputes its normals (nothing without one). */
void sculpt_reference_key_apply(SculptSession *ss);
/* Tags the object for a data recalculation. */
void sculpt_tag_data_recalc(Object *ob);

/* ---- Undo ---- */

SculptUndoNode *sculpt_undo_node_push(PBVHTreeNode *node, SculptSession *ss);
/* The record of node in the current step, or null. */
SculptUndoNode *sculpt_undo_node_get(PBVHTreeNode *node);
const char *sculpt_undo_step_name(Sculpt *sd);
void sculpt_undo_step_begin(Sculpt *sd);
void sculpt_undo_step_finish(void);
void sculpt_undo_apply(bContext *C, ListBase *records);
void sculpt_undo_free_nodes(ListBase *records);
void sculpt_node_tag_update(PBVHTreeNode *node, void *data);
void sculpt_node_cells_free(SculptUndoNode *rec);

/* ---- Tools ---- */

float sculpt_brush_strength(Sculpt *sd, SculptStrokeCache *cache);
float sculpt_texture_falloff(const float co[3], SculptSession *ss, Brush *brush, float distance);
float sculpt_texcache_sample(SculptSession *ss, float u, float v);
void sculpt_clip_position(const float new_co[3], SculptSession *ss, Sculpt *sd, float co[3]);
void sculpt_area_normal(SculptSession *ss, float r_normal[3], PBVHTreeNode **nodes, int count);
void sculpt_flatten_center(SculptSession *ss, PBVHTreeNode **nodes, int count, float r_co[3]);
void sculpt_plane_project(const float normal[3], float r_intersect[3], const float co[3],
                          const float center[3]);
void sculpt_vertex_neighbor_mean(SculptSession *ss, float r_mean[3], int vertex);
/* Runs the brush's tool over the nodes. */
void sculpt_tool_apply(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count);

/* ---- Stroke setup and step ---- */

void sculpt_cache_setup(bContext *C, Sculpt *sd, SculptSession *ss, wmOperator *op,
                        PaintStroke *stroke);
void sculpt_cache_step_update(bContext *C, PointerRNA *item, Sculpt *sd, SculptSession *ss);
float sculpt_pixel_radius_to_object(const float center[3], Object *ob, ViewContext3D *vc,
                                    float pixels);
int sculpt_ray_location(bContext *C, PaintStroke *stroke, float r_location[3],
                        const float mouse[2]);
void sculpt_stroke_step(bContext *C, PaintStroke *stroke, PointerRNA *item);
void sculpt_anchor_restore(SculptSession *ss);
void sculpt_symmetry_passes(Sculpt *sd, SculptSession *ss);
void sculpt_flush_and_redraw(bContext *C);
/* The end-of-stroke subdivision of a brush with use_dynamic_subdiv. */
void sculpt_dynamic_subdivide(SculptSession *ss);
int sculpt_dirty_rect(ARegion *region, RegionView3D *rv3d, Object *ob, rcti *r_rect);
/* 1 when the node's box (start box with use_start) comes within radius of center. */
int sculpt_node_in_sphere(PBVHTreeNode *node, void *data);

/* ---- Operators ---- */

void sculpt_session_create(Object *ob, Scene *scene);
int sculpt_object_mode_poll(bContext *C);
int sculpt_stroke_poll(bContext *C);
