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
 * release, restore, making and (optional) check against the current edit data. */
typedef void *(*ED_UndoGetEditFn)(bContext *C);
typedef void (*ED_UndoFreeFn)(void *undo_data);
typedef void (*ED_UndoToEditFn)(void *undo_data, void *edit_data);
typedef void *(*ED_UndoFromEditFn)(void *edit_data);
typedef int (*ED_UndoValidateFn)(void *undo_data, void *edit_data);

/* Drops the steps after the current one, appends a snapshot of the edit data named name (63
 * characters kept) and trims the stack to the undosteps and undomemory preferences. */
void ED_editmode_undo_push(bContext *C, const char *name, ED_UndoGetEditFn get_edit_data,
                           ED_UndoFreeFn free_undo, ED_UndoToEditFn to_edit_data,
                           ED_UndoFromEditFn from_edit_data, ED_UndoValidateFn validate);
/* 1 undo, -1 redo, 0 re-applies the current step; at either end nothing is applied. Steps of
 * other objects are dropped first. The select mode goes back to the scene and the edit object
 * is tagged either way. */
void ED_editmode_undo_step(bContext *C, int step);
/* Goes back to the step before the newest step named name; nothing when there is none. */
void ED_editmode_undo_to_name(bContext *C, const char *name);
void ED_editmode_undo_clear(void);
/* Drops the steps whose object (by type and name) is not the context's edit object. */
void editmode_undo_stack_clean(bContext *C);

/* Pushes a snapshot of the edit mesh of the context's mesh edit object. */
void ED_mesh_undo_push(bContext *C, const char *name);
/* The snapshot operations of meshes: the edit mesh of the context's edit object when it is a
 * mesh (else null), a new snapshot (the caller frees it with mesh_undo_free), and the rebuild
 * of an edit mesh from one (no active face afterwards; element pointers die). */
void *mesh_undo_get_editmesh(bContext *C);
void *mesh_undo_from_editmesh(void *edit_mesh);
void mesh_undo_to_editmesh(void *undo_data, void *edit_mesh);
void mesh_undo_free(void *undo_data);

/* Paint stacks: 0 image painting, 1 sculpting; other numbers do nothing. restore must swap
 * stored and live data, so one call serves undo and redo; free releases what the elements own
 * (the list links are freed here). */
typedef void (*ED_PaintUndoRestoreFn)(bContext *C, ListBase *elements);
typedef void (*ED_PaintUndoFreeFn)(ListBase *elements);
void ED_paint_undo_push_begin(int stack, const char *name, ED_PaintUndoRestoreFn restore,
                              ED_PaintUndoFreeFn free);
/* The current step's element list, or null without a step. */
ListBase *ED_paint_undo_current_list(int stack);
void ED_paint_undo_add_size(int stack, size_t bytes);
/* Applies the undomemory limit once the step is filled. */
void ED_paint_undo_push_end(int stack);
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

struct Object;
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
  void (*editmode_leave)(bContext *C, int flag);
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
 * grid is built in object space; the rest are placed by mat. */
void EM_primitive_build(Object *obedit, int type, const float mat[4][4], int tot, int seg,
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
