/* The 3D view's properties region: the "Transform" panel (object, pose-bone, edit-bone,
 * metaball and edit-median buttons), its block handler, the grease-pencil and vertex-group
 * panels, and the operator that shows or hides the region. Main thread only. */
#pragma once

struct ARegionType;
struct MDeformVert;
struct Object;
struct Panel;
struct PanelType;
struct PointerRNA;
struct ReportList;
struct View3D;
struct bContext;
struct uiLayout;
struct wmOperatorType;
struct EditMeshVert;

/* Per 3D view, in View3D.properties_storage ("TransformProperties"). */
struct TransformProperties {
  float euler_degrees[3]; /* a pose bone's rotation in degrees, read by event 1013 */
  float ob_euler[3];
  float ob_scale[3];
  float location[3];
  float median[6]; /* x, y, z, crease or W, weight, radius */
};

/* Transform panel block events. */
enum {
  V3D_TRANSFORM_EVENT_REDRAW = 2,
  V3D_TRANSFORM_EVENT_MEDIAN = 1008,
  V3D_TRANSFORM_EVENT_POSE = 1010,
  V3D_TRANSFORM_EVENT_PARENT = 1011,
  V3D_TRANSFORM_EVENT_OBJECT = 1012,
  V3D_TRANSFORM_EVENT_BONE_ROTATION = 1013,
  V3D_TRANSFORM_EVENT_ORIENTATION_ADD = 1016,
  V3D_TRANSFORM_EVENT_ORIENTATION_CLEAR = 1017,
  V3D_TRANSFORM_EVENT_VGROUP_REMOVE_ALL = 2850,
  V3D_TRANSFORM_EVENT_QUAD_LOCK = 2900,
  V3D_TRANSFORM_EVENT_QUAD_BOX = 2901,
  V3D_TRANSFORM_EVENT_QUAD_CLIP = 2902,
};

/* Calls into modules built later; a null slot skips that step. */
struct View3DButtonsHooks {
  /* Transform system: a new orientation from the selection (name: a 36-byte buffer, filled
   * when empty), made current with use. */
  void (*transform_orientation_create)(bContext *C, ReportList *reports, char *name, int use,
                                       int overwrite);
  /* Transform system: every orientation of the scene removed; views fall back to global. */
  void (*transform_orientations_clear)(bContext *C);
  /* Object editing: every vertex of ob's mesh taken out of its active vertex group. */
  void (*vgroup_remove_all_verts)(Object *ob);
  /* Grease pencil: the panel of the view's grease-pencil data. */
  void (*gpencil_panel_draw)(const bContext *C, Panel *panel);
};
extern View3DButtonsHooks view3d_buttons_hooks;

void view3d_properties_panels_register(ARegionType *art);
void view3d_transform_panel_draw(const bContext *C, Panel *panel);
/* With a layout: the median of the selected elements and its buttons; without: the edited
 * median applied to the selected elements as an offset. */
void view3d_edit_median_buttons(uiLayout *layout, View3D *v3d, Object *ob, float limit);
void view3d_transform_props_draw(uiLayout *layout, PointerRNA *ptr);
void view3d_transform_panel_handle(bContext *C, void *arg, int event);
/* 1 when ob is reached walking up from parent. */
int object_parent_loop_test(Object *parent, Object *ob);
void VIEW3D_OT_properties(wmOperatorType *ot);

/* ---- Vertex-group weights ---- */

/* Vertex-group panel events. */
enum {
  V3D_VGROUP_EVENT_COPY_ALL = 1,
  V3D_VGROUP_EVENT_NORMALIZE = 2,
  V3D_VGROUP_EVENT_WEIGHT = 8,     /* + group number */
  V3D_VGROUP_EVENT_COPY = 0x4000, /* + group number */
};

int view3d_vgroup_panel_poll(const bContext *C, PanelType *pt);
void view3d_vgroup_panel_draw(const bContext *C, Panel *panel);
void view3d_vgroup_panel_handle(bContext *C, void *arg, int event);
void view3d_active_deform_vert_get(Object *ob, EditMeshVert **r_eve, MDeformVert **r_dvert);
/* group -1: all groups. */
void view3d_vgroup_mirror_update(EditMeshVert *eve, Object *ob, int group, int mirror_index);
