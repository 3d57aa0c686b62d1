/* Border, lasso and circle selection in the 3D view: the shape a gesture collected applied to
 * the edited mesh, curve, lattice, metaball or armature, to mesh faces under face-selection
 * masking, or to objects and pose bones. The functions below the operator registration take a
 * filled view context so that they run without a window; C may be null (no notifiers). The
 * functions that pick through GL or the index back-buffer need the region's GL context. */
#pragma once

struct Object;
struct Scene;
struct ViewContext3D;
struct bContext;
struct rcti;

/* Registers "VIEW3D_OT_select_border", "VIEW3D_OT_select_lasso" and "VIEW3D_OT_select_circle". */
void view3d_select_area_operatortypes(void);

/* Operator results. */
int view3d_border_select(bContext *C, ViewContext3D *vc, const rcti *rect, int select,
                         int extend);
int view3d_lasso_select(bContext *C, ViewContext3D *vc, const short (*points)[2], int count,
                        int select);
int view3d_circle_select(bContext *C, ViewContext3D *vc, int x, int y, int radius, int select);

/* The edited element kinds alone (no back-buffer mask unless the view occludes). */
void view3d_border_select_mesh(ViewContext3D *vc, const rcti *rect, int select, int extend);
void view3d_lasso_select_mesh(ViewContext3D *vc, const short (*points)[2], int count, int select);
void view3d_circle_select_mesh(ViewContext3D *vc, int x, int y, float radius, int select);
void view3d_border_select_curve(ViewContext3D *vc, const rcti *rect, int select, int extend);
void view3d_border_select_lattice(ViewContext3D *vc, const rcti *rect, int select, int extend);
/* GL pick hits (records of four unsigned ints, the name last) applied to the edit metaball or
 * armature, and to the scene's bases (pose_only: only bones). */
void view3d_border_select_mball_hits(ViewContext3D *vc, const unsigned int *hits, int count,
                                     int select, int extend);
void view3d_border_select_armature_hits(ViewContext3D *vc, const unsigned int *hits, int count,
                                        int select, int extend);
void view3d_border_select_object_hits(bContext *C, ViewContext3D *vc, const unsigned int *hits,
                                      int count, int select, int extend);
void view3d_circle_select_objects(bContext *C, Scene *scene, ViewContext3D *vc, int x, int y,
                                  int radius, int select);

/* What later editors fill; a null slot selects nothing (a result slot returns "FINISHED"). */
struct ED_View3DAreaSelectHooks {
  /* Face-selection masking without an edit object. */
  void (*paint_face_select_rect)(bContext *C, Object *ob, const rcti *rect, int select,
                                 int extend);
  /* Armature editing: selection of connected heads and tails brought in step, and the active
   * edit bone dropped when it is no longer selected. */
  void (*armature_edit_select_sync)(Object *obedit);
  void (*armature_edit_active_validate)(Object *obedit);
  /* The bone of a pose pick name (high bits set) of base's armature, or null. */
  struct Bone *(*armature_bone_from_pick_name)(struct Base *base, unsigned int name);
};
extern ED_View3DAreaSelectHooks ED_view3d_area_select_hooks;
