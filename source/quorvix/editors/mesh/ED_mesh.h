/* The mesh editor's public entry points for the program and the other editors. */
#pragma once

#include <cstddef>

struct ListBase;
struct bContext;

/* Fills the hook slots through which the window manager, the 3D view and the lower modules reach
 * the mesh editor. Called once at start-up. */
void ED_mesh_hooks_install(void);

/* ---- Edit-mode undo ---- */

/* What an edit mode gives its undo steps: the context's edit data (or null), and its snapshot's
 * release, restore, making and (optional) check against the current edit data. The restore gives
 * 0 when it is refused (short of memory) with the edit data as it was, else 1. */
typedef void *(*ED_UndoGetEditFn)(bContext *C);
typedef void (*ED_UndoFreeFn)(void *undo_data);
typedef int (*ED_UndoToEditFn)(void *undo_data, void *edit_data);
typedef void *(*ED_UndoFromEditFn)(void *edit_data);
typedef int (*ED_UndoValidateFn)(void *undo_data, void *edit_data);

/* Drops the steps after the current one, appends a snapshot of the edit data named name (63
 * characters kept) and trims the stack to the undosteps and undomemory preferences. */
void ED_editmode_undo_push(bContext *C, const char *name, ED_UndoGetEditFn get_edit_data,
                           ED_UndoFreeFn free_undo, ED_UndoToEditFn to_edit_data,
                           ED_UndoFromEditFn from_edit_data, ED_UndoValidateFn validate);
/* 1 undo, -1 redo, 0 re-applies the current step; at either end nothing is applied. Steps of
 * other objects are dropped first. A refused restore leaves the position where it was. The
 * select mode goes back to the scene and the edit object is tagged either way. */
void ED_editmode_undo_step(bContext *C, int step);
/* Goes back to the step before the newest step named name; nothing when there is none. */
void ED_editmode_undo_to_name(bContext *C, const char *name);
void ED_editmode_undo_clear(void);
/* Drops the steps whose object (by type and name) is not the context's edit object. */
void editmode_undo_stack_clean(bContext *C);

/* Pushes a snapshot of the edit mesh of the context's mesh edit object. */
void ED_mesh_undo_push(bContext *C, const char *name);
/* The snapshot operations of meshes: the edit mesh of the context's edit object when it is a
 * mesh (else null), a new snapshot (the caller frees it with mesh_undo_free; null short of
 * memory), and the rebuild of an edit mesh from one (no active face afterwards; element pointers
 * die; 0 with the edit mesh as it was and a line on standard error short of memory). */
void *mesh_undo_get_editmesh(bContext *C);
void *mesh_undo_from_editmesh(void *edit_mesh);
int mesh_undo_to_editmesh(void *undo_data, void *edit_mesh);
void mesh_undo_free(void *undo_data);

/* Paint stacks: 0 image painting, 1 sculpting; other numbers do nothing. restore must swap
 * stored and live data, so one call serves undo and redo; free releases what the elements own
 * (the list links are freed here). */
typedef void (*ED_PaintUndoRestoreFn)(bContext *C, ListBase *elements);
typedef void (*ED_PaintUndoFreeFn)(ListBase *elements);
void ED_paint_undo_begin(int stack, const char *name, ED_PaintUndoRestoreFn restore,
                         ED_PaintUndoFreeFn free);
/* The current step's element list, or null without a step. */
ListBase *ED_paint_undo_tile_list(int stack);
void ED_paint_undo_add_memory(int stack, size_t bytes);
/* Applies the undomemory limit once the step is filled. */
void ED_paint_undo_end(int stack);
/* 1 undo, -1 redo. */
void ED_paint_undo_step(bContext *C, int stack, int step);
void ED_paint_undo_free_all(void);

/* Fills the window manager's edit-mode and paint undo slots and the editors' undo clearing. */
void ED_mesh_undo_hooks_install(void);

/* ---- Operators, macros and the "Mesh" keymap ---- */

struct wmKeyConfig;
struct wmKeyMap;

void ED_mesh_operatortypes_register(void);
void ED_mesh_operator_macros_define(void);
/* The "Mesh" keymap (space 0, region 0), active while a mesh is in edit mode. */
void ED_mesh_keymap_define(wmKeyConfig *keyconf);

/* What the keymap takes from object editing, which lies above this module; a null slot adds
 * nothing. */
struct ED_MeshKeymapHooks {
  /* The proportional-editing items on "O" at level (2: falloff cycling and both toggles). */
  void (*proportional_editing_items)(wmKeyConfig *keyconf, wmKeyMap *km, int level);
};
extern ED_MeshKeymapHooks ED_mesh_keymap_hooks;

/* ---- Primitives ---- */

struct Base;
struct Object;
struct Scene;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;

/* What the primitive operators take from object editing, which lies above this module. Every
 * slot is filled at start-up; the operators refuse to run while one is missing. */
struct ED_MeshObjectHooks {
  void (*add_props_define)(wmOperatorType *ot, int with_editmode);
  void (*add_props_fill_defaults)(wmOperator *op, bContext *C);
  int (*add_invoke)(bContext *C, wmOperator *op, const wmEvent *event);
  void (*add_props_read)(bContext *C, wmOperator *op, float r_loc[3], float r_rot[3],
                         int *r_enter_editmode, unsigned int *r_layer);
  Object *(*add_of_type)(bContext *C, int type, const float loc[3], const float rot[3],
                         int enter_editmode, unsigned int layer);
  float (*primitive_matrix)(bContext *C, const float loc[3], const float rot[3],
                            float r_mat[4][4]);
  void (*editmode_enter)(bContext *C, int flag);
  bool (*editmode_leave)(bContext *C, int flag);
  /* Calls the toggle operator of each mode bit set (leaving vertex paint with bit 4). */
  void (*modes_toggle)(bContext *C, int mode);
  /* A new selected base with a copy of base's object (dupflag 0: sharing its data); null when
   * none was made. */
  Base *(*base_duplicate)(Scene *scene, Base *base, int dupflag);
  /* Takes base out of the scene and drops its object's user. */
  void (*base_remove)(Scene *scene, Base *base);
};
extern ED_MeshObjectHooks ED_mesh_object_hooks;

/* Primitive type codes of EM_primitive_build. */
#define PRIM_PLANE 0
#define PRIM_CUBE 1
#define PRIM_CIRCLE 4
#define PRIM_TUBE 5
#define PRIM_CONE 7
#define PRIM_GRID 10
#define PRIM_UVSPHERE 11
#define PRIM_ICOSPHERE 12
#define PRIM_MONKEY 13

/* Adds a primitive to obedit's edit mesh with only the new geometry selected. tot: ring
 * vertices (grid: points along X, UV sphere: rings), seg: grid points along Y or UV sphere
 * segments, subdiv: ico sphere level, dia: radius or half size, depth: half height, ext: two
 * rings, fill: capped ends. Counts below the smallest that make a shape are raised to it. The
 * grid is built in object space; the rest are placed by mat. False, with the mesh as it was, when
 * obedit has no edit mesh or the primitive (an ico sphere's levels) does not fit in memory. */
bool EM_primitive_build(Object *obedit, int type, const float mat[4][4], int tot, int seg,
                        int subdiv, float dia, float depth, int ext, int fill);
/* What the operators take from the transform editor, which lies above this module; a null slot
 * adds nothing. Filled before the operator types are registered. */
struct wmOperatorType;
struct ED_MeshOperatorHooks {
  /* The shared transform properties selected by bits (the transform editor's TFM_PROP_*). */
  void (*transform_properties_define)(wmOperatorType *ot, int bits);
};
extern ED_MeshOperatorHooks ED_mesh_operator_hooks;
/* Rip's transform properties: mirror and constraint. */
#define ED_MESH_RIP_TRANSFORM_PROPERTIES 0x41

/* ---- Separating and joining ---- */

struct ReportList;

/* Each moves part of base's edit mesh into a new object that shares its materials: the
 * selection, each material's faces (one object per material number from 1, stopping at the first
 * without faces) or each loose part but the last. 1 on success; 0 without a base, on a mesh with
 * shape keys, or when there was nothing to move. */
int mesh_separate_selected(Scene *scene, Base *base);
int mesh_separate_material(Scene *scene, Base *base);
int mesh_separate_loose(Scene *scene, Base *base);
/* Merges the selected editable meshes into the active one (in its space, with their materials,
 * vertex groups and shape keys); an operator result. */
int ED_mesh_join(bContext *C, ReportList *reports);
/* Adds a shape key to the active mesh per selected mesh of the same vertex count, from its
 * deformed positions; an operator result. */
int ED_mesh_join_shapes(bContext *C, ReportList *reports);

/* ---- UV and colour layers ---- */

struct CustomDataLayer;
struct Mesh;

/* Adds a UV-face (colour) layer to the edit mesh's faces in edit mode, else to the mesh (a copy of
 * the active one, or defaults), and makes it active. 1, or 0 when eight exist already. */
int ED_mesh_uv_layer_add(bContext *C, Scene *scene, Object *ob, Mesh *me);
int ED_mesh_color_layer_add(bContext *C, Scene *scene, Object *ob, Mesh *me);
/* Removes the active layer: 1, or 0 when there is none. */
int ED_mesh_uv_layer_remove(bContext *C, Object *ob, Mesh *me);
int ED_mesh_color_layer_remove(bContext *C, Object *ob, Mesh *me);
/* Removes one face layer of ob's mesh (its edit mesh's in edit mode); the remaining layers keep
 * their active, render, clone and stencil choices. The last colour layer leaves vertex paint. */
void mesh_face_layer_delete(bContext *C, Object *ob, CustomDataLayer *layer);

/* ---- Stored-mesh helpers ---- */

struct Image;
struct Material;

/* What the image drop takes from the UV editor, which lies above this module. A null slot makes
 * the drop report the missing editor and cancel. */
struct ED_MeshUVHooks {
  /* Gives ima to the active UV layer of ob's edit mesh (the selected faces, all when none are),
   * making a UV layer when there is none. */
  void (*image_assign)(Scene *scene, Object *ob, Image *ima, Image *previous);
};
extern ED_MeshUVHooks ED_mesh_uv_hooks;

/* The mesh's edges from the sides of its faces: new ones drawn and rendered, existing ones
 * (with keep_existing) kept whole. */
void ED_mesh_edges_rebuild(Mesh *me, int keep_existing);
/* Edges rebuilt when asked or when faces have none, normals, tag and notifier (C may be null). */
void ED_mesh_refresh(Mesh *me, bContext *C, int calc_edges);
/* Append count default elements (vertices selected, edges selected, drawn and rendered, faces
 * selected). 0, with the mesh unchanged, when the total would pass 32 bits or memory runs out. */
int ED_mesh_append_verts(Mesh *me, int count);
int ED_mesh_append_edges(Mesh *me, int count);
int ED_mesh_append_faces(Mesh *me, int count);
/* All three; refused with a report in edit mode or when a kind cannot grow. */
void ED_mesh_append_geometry(Mesh *me, ReportList *reports, int verts, int edges, int faces);
void ED_mesh_apply_matrix(Mesh *me, const float mat[4][4]);
/* Vertex normals from the faces. */
void ED_mesh_normals_refresh(Mesh *me);
/* The material's slot index, appending it (with a user) when the mesh lacks it; -1 on no
 * memory. */
int ED_mesh_material_append(Mesh *me, Material *ma);

/* ---- Face selection of painted meshes (no edit mesh: bit ME_FACE_SEL of the stored faces) ----
 * The pick and border forms read the 3D view's index back-buffer, so the region's GL context
 * must be current. Hidden faces are never picked or selected. */

struct ViewContext3D;
struct rcti;

/* 1 and the face index when a face of me is under mouse; with rect a 3 by 3 square around it
 * is searched, so that a click on the border between faces still finds one. */
int ED_facesel_face_pick(bContext *C, Mesh *me, const short mouse[2], unsigned int *r_index,
                         int rect);
/* 1 when a visible face was picked: it becomes the active face and is selected (toggled with
 * extend; without extend every other face is deselected first, hidden ones too). */
int ED_facesel_pick_select(bContext *C, Object *ob, const short mouse[2], int extend);
/* The faces of vc's active object seen in rect are selected (select 1) or deselected; select
 * without extend deselects every other visible face. */
void ED_facesel_border_select(ViewContext3D *vc, const rcti *rect, int select, int extend);
/* Action 0 toggle (deselect when any visible face is selected, else select), 1 select, 2
 * deselect, 3 invert, on every visible face. */
void ED_facesel_deselect_all(Object *ob, int action);
/* Faces linked to start across edges that are not UV seams. Mode 0: only the linked faces stay
 * selected; 1: the linked faces are deselected when any of them is selected, else selected;
 * 2: links from every visible selected face (start unused) and selects only what it reached.
 * 0 when nothing was done (no faces, start out of range, no memory). */
int ED_facesel_linked_with_seams(Mesh *me, int mode, int start);
/* Linked selection of ob from the visible face under mouse (modes 0 and 1) or from the
 * selection (mode 2); 0 when there was nothing to link from. */
int ED_facesel_linked_select(bContext *C, Object *ob, const short mouse[2], int mode);
/* Widens min and max by the world positions of the corners of every visible selected face;
 * 1 when there is one. */
int ED_facesel_minmax(Object *ob, float min[3], float max[3]);
/* The face flags copied to ob's final evaluated mesh, so that drawing shows them at once. */
void ED_facesel_flush_derived(Object *ob);
