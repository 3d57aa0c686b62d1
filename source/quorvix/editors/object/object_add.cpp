/* The shared path of every command that adds an object: the common add properties and their
 * defaults, the creation of an object of a type, and the matrix that places a primitive in the
 * object in edit mode. */

#include "ED_object.h"

#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

constexpr int USER_ADD_EDITMODE = 0x40000;
constexpr int USER_ADD_VIEWALIGNED = 0x80000;
constexpr int ADD_LAYER_COUNT = 32;

void ED_object_add_props_define(wmOperatorType *ot, int with_editmode)
{
  RNA_def_boolean_prop(ot->props_struct, "view_align", 0, "Align to View",
                       "Align the new object to the view.");
  if (with_editmode) {
    PropertyRNA *prop = RNA_def_boolean_prop(ot->props_struct, "enter_editmode", 0,
                                             "Enter Editmode",
                                             "Enter editmode when adding this object.");
    RNA_def_property_add_flag(prop, PF_HIDDEN);
  }
  /* The property keeps the default array, not a copy. */
  static const float zero[3] = {0.0f, 0.0f, 0.0f};
  RNA_def_float_xyz_prop(ot->props_struct, "location", 3, zero, -3.4028235e38f, 3.4028235e38f,
                         "Location", "Location for the newly added object.", -3.4028235e38f,
                         3.4028235e38f);
  PropertyRNA *rot = RNA_def_float_euler_prop(
      ot->props_struct, "rotation", 3, zero, -3.4028235e38f, 3.4028235e38f, "Rotation",
      "Rotation for the newly added object", -3.4028235e38f, 3.4028235e38f);
  RNA_def_property_ui_range(rot, -3.4028235e38, 3.4028235e38, 1, 3);
  PropertyRNA *layer = RNA_def_boolean_layer_membership_prop(ot->props_struct, "layer",
                                                             ADD_LAYER_COUNT, nullptr, "Layer", "");
  RNA_def_property_add_flag(layer, PF_HIDDEN);
}

static bool op_has_prop(wmOperator *op, const char *name)
{
  return RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

void ED_object_add_props_fill_defaults(wmOperator *op, bContext *C)
{
  if (op_has_prop(op, "enter_editmode") && !RNA_property_was_set(op->ptr, "enter_editmode")) {
    RNA_boolean_set(op->ptr, "enter_editmode", (QKE_userdef.flag & USER_ADD_EDITMODE) != 0);
  }
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!RNA_property_was_set(op->ptr, "location") && scene) {
    RNA_float_set_array(op->ptr, "location", ED_view3d_cursor_location(scene, v3d));
  }
  if (!RNA_property_was_set(op->ptr, "layer")) {
    unsigned int lay = 0;
    if (v3d) {
      lay = unsigned(v3d->localvd ? v3d->layact + v3d->lay : v3d->layact);
    }
    else if (scene) {
      lay = unsigned(scene->lay);
    }
    int values[ADD_LAYER_COUNT];
    for (int i = 0; i < ADD_LAYER_COUNT; i++) {
      values[i] = (lay >> i) & 1u;
    }
    RNA_boolean_set_array(op->ptr, "layer", values);
  }
}

int ED_object_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  ED_object_add_props_fill_defaults(op, C);
  return op->type->on_exec(C, op);
}

void ED_object_view_aligned_rotation(bContext *C, float r_rot[3])
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  QVI_v3_zero(r_rot);
  if (!rv3d) {
    return;
  }
  float quat[4] = {-rv3d->viewquat[0], rv3d->viewquat[1], rv3d->viewquat[2], rv3d->viewquat[3]};
  QVI_quat_to_euler(r_rot, quat);
}

void ED_object_add_props_read(bContext *C, wmOperator *op, float r_loc[3], float r_rot[3],
                              int *r_enter_editmode, unsigned int *r_layer)
{
  *r_enter_editmode = op_has_prop(op, "enter_editmode") &&
                      RNA_boolean_get(op->ptr, "enter_editmode");
  const bool aligned = RNA_property_was_set(op->ptr, "view_align")
                           ? RNA_boolean_get(op->ptr, "view_align") != 0
                           : (QKE_userdef.flag & USER_ADD_VIEWALIGNED) != 0;
  if (aligned) {
    ED_object_view_aligned_rotation(C, r_rot);
  }
  else {
    RNA_float_get_array(op->ptr, "rotation", r_rot);
  }
  RNA_float_get_array(op->ptr, "location", r_loc);
  int values[ADD_LAYER_COUNT];
  RNA_boolean_get_array(op->ptr, "layer", values);
  *r_layer = 0;
  for (int i = 0; i < ADD_LAYER_COUNT; i++) {
    if (values[i]) {
      *r_layer |= 1u << i;
    }
  }
}

void ED_object_base_transform_init(bContext *C, Base *base, const float loc[3],
                                   const float rot[3])
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = base ? base->object : nullptr;
  if (!scene || !ob) {
    return;
  }
  if (loc) {
    QVI_v3_copy(ob->loc, loc);
  }
  if (rot) {
    QVI_v3_copy(ob->rot, rot);
  }
  QKE_object_evaluate_transform(scene, ob);
}

Object *ED_object_add_of_type(bContext *C, int type, const float loc[3], const float rot[3],
                              int enter_editmode, unsigned int layer)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return nullptr;
  }
  if (CTX_get_edit_object(C)) {
    ED_object_editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO);
  }
  Object *ob = QKE_object_add_of_type(scene, type);
  if (!ob) {
    return nullptr;
  }
  ob->lay = int(layer);
  Base *base = QKE_scene_find_base(ob, scene);
  if (base) {
    base->lay = int(layer);
    ED_object_base_set_active(C, base);
  }
  ED_object_base_transform_init(C, base, loc, rot);
  DAG_sort_scene_bases(scene);
  if (ED_object_service_hooks.preview_id_changed) {
    ED_object_service_hooks.preview_id_changed(QKE_globals.main, static_cast<ID *>(ob->data));
  }
  if (enter_editmode) {
    ED_object_editmode_enter(C, EM_IGNORE_LAYER);
  }
  return ob;
}

float ED_object_primitive_matrix(bContext *C, const float loc[3], const float rot[3],
                                 float r_mat[4][4])
{
  Object *obedit = CTX_get_edit_object(C);
  QVI_m4_identity(r_mat);
  float rmat[3][3], emat[3][3], einv[3][3];
  QVI_euler_to_m3(rmat, rot);
  if (obedit) {
    QVI_m3_from_m4(emat, obedit->obmat);
  }
  else {
    QVI_m3_identity(emat);
  }
  if (!QVI_m3_invert(einv, emat)) {
    QVI_m3_identity(einv);
  }
  float part[3][3];
  /* The primitive's own rotation first, then into the edit object's space. */
  QVI_m3_mul(part, einv, rmat);
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(r_mat[i], part[i]);
  }
  float offset[3];
  QVI_v3_copy(offset, loc);
  if (obedit) {
    QVI_v3_sub(offset, loc, obedit->obmat[3]);
  }
  QVI_m3_transform_v3(einv, offset);
  QVI_v3_copy(r_mat[3], offset);
  View3D *v3d = CTX_get_view3d_space(C);
  return v3d ? v3d->grid : 1.0f;
}
