/* The undo front: which undo stack gets a step and which one is stepped, from the context, and
 * the undo and redo operators. Main thread only. */
#pragma once

struct Object;
struct Scene;
struct bContext;
struct wmOperator;
struct wmOperatorType;

/* The edit-mode undo stacks, one per object type with edit data. */
enum WM_EditUndoKind {
  WM_EDIT_UNDO_MESH,
  WM_EDIT_UNDO_CURVE, /* curves and surfaces */
  WM_EDIT_UNDO_TEXT,
  WM_EDIT_UNDO_METABALL,
  WM_EDIT_UNDO_LATTICE,
  WM_EDIT_UNDO_ARMATURE,
};

/* Calls into the editors' own undo stacks, which other issues build; a null slot skips. */
struct WM_UndoHooks {
  void (*edit_push)(bContext *C, WM_EditUndoKind kind, const char *name);
  /* Steps back (1) or forward (-1); with a name, goes back to that step instead. */
  void (*edit_step)(bContext *C, WM_EditUndoKind kind, int step, const char *name);
  void (*particle_push)(Scene *scene, const char *name);
  void (*particle_step)(Scene *scene, int step);
  void (*image_paint_step)(bContext *C, int step);
  void (*sculpt_step)(bContext *C, int step);
  void (*text_step)(bContext *C, int step);
};
extern WM_UndoHooks WM_undo_hooks;

void ED_undo_push_step(bContext *C, const char *name);
void ED_undo_push_for_operator(bContext *C, wmOperator *op);
int ed_undo_step_run(bContext *C, int step, const char *name);
void ED_undo_step_back(bContext *C);
void ED_undo_restore_named(bContext *C, wmOperator *op);

/* Operator type definitions, for the window manager's registration. */
void ED_OT_undo(wmOperatorType *ot);
void ED_OT_redo(wmOperatorType *ot);

