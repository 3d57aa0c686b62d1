/* Snapping in the 3D view: the selection to the grid or the 3D cursor, the cursor to the grid,
 * the selection, the active element or the origin. Edit-mode points of every kind are handled
 * through one flat list of movable points. The functions below the registration take what the
 * operators read from the context, so they run without a window. Main thread. */
#pragma once

struct Object;
struct Scene;
struct View3D;

/* A movable point of the edit data, local to the edit object. */
struct ViewTransVert {
  float *position;
  float old_position[3];
  float weight;
  float *extra; /* Bezier key or curve point tilt, metaball radius; else null */
  float old_extra;
  int flag;      /* 0x1 the element is selected */
  float *normal; /* a mesh vertex's normal when it is not zero */
};

/* The list of the running operation (null and 0 between operations). */
extern ViewTransVert *view3d_transverts;
extern int view3d_transvert_count;

/* Registers the six snap operators. */
void view3d_snap_operatortypes(void);

/* Mode bit 0x1: every visible element (only the selected ones flagged); 0x2: armature tails
 * of bones whose head is selected too. scene gives the mesh select mode; min and max (local)
 * grow by the points when given. */
void view3d_transverts_make(Scene *scene, Object *obedit, float *min, float *max, int mode);
void view3d_transverts_free(void);
/* Recalculation after the points moved. */
void view3d_transverts_apply(Object *obedit);
/* The world bounds of the edit object's selected points (not metaballs): 1 when some were
 * found. */
int view3d_snap_min_max_edit(Scene *scene, Object *obedit, float min[3], float max[3]);

/* Operator results. objects: the selected editable objects (used without edit object). */
int view3d_snap_selected_to_grid(Scene *scene, Object *obedit, Object *const *objects,
                                 int count, float grid);
int view3d_snap_selected_to_cursor(Scene *scene, View3D *v3d, Object *obedit,
                                   Object *const *objects, int count);
void view3d_snap_cursor_to_grid(Scene *scene, View3D *v3d, float grid);
int view3d_snap_cursor_to_selected(Scene *scene, View3D *v3d, Object *obedit, Object *active,
                                   Object *const *objects, int count);
void view3d_snap_cursor_to_active(Scene *scene, View3D *v3d, Object *obedit, Object *active);

/* What later editors fill; a null slot skips the step. */
struct ED_View3DSnapHooks {
  /* Armature editing: X-mirrored bones follow their counterparts. */
  void (*armature_edit_mirror_update)(Object *obedit);
};
extern ED_View3DSnapHooks ED_view3d_snap_hooks;
