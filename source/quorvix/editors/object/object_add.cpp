/* The shared path of every command that adds an object: the common add properties and their
 * defaults, the creation of an object of a type, and the matrix that places a primitive in the
 * object in edit mode. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_armature.h"
#include "ED_curve.h"
#include "ED_mball.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "ED_view3d_select.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_effect.h"
#include "QKE_report.h"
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

#include "curve_types.h"
#include "group_types.h"
#include "lamp_types.h"
#include "metaball_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <cstring>

// Adds objects to the scene and defines the operators that do so. Properties left unset are filled
// from the cursor, the view and the user settings, read into an AddOptions and handed to
// object_add_of_type, which leaves edit mode, creates and places the object and may enter edit
// mode on it. Curve, surface, metaball and armature adds extend the matching object being edited,
// or a new object opened for the purpose and closed again unless enter_editmode is on. Primitive
// placement reads the edit object's obmat, so the object's transform has to be evaluated before
// its primitive is made.
constexpr int USER_ADD_EDITMODE = 0x40000;
constexpr int USER_ADD_VIEWALIGNED = 0x80000;
// One entry per bit of the unsigned layer mask. The shifts by i in the fill and read functions
// rely on this not exceeding the width of that mask.
constexpr int ADD_LAYER_COUNT = 32;

// with_editmode 0 leaves out "enter_editmode" altogether, for operators whose object is not opened
// for editing. The fill and read functions look the property up first, so both kinds of operator
// can share them.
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

// Tells an operator type that never defined the property from one where it is merely unset; the
// callers test this before they touch "enter_editmode".
static bool op_has_prop(wmOperator *op, const char *name)
{
  return RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

// Writes only properties that were not set, so a location or layer given by a script or caller is
// kept. "rotation" and "view_align" are not filled here; ED_object_add_props_read settles those.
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
    // The view's active layer has priority over the scene's layers, and a view with localvd set
    // also contributes its own lay value. With neither a view nor a scene the mask stays 0.
    unsigned int lay = 0;
    if (v3d) {
      lay = unsigned(v3d->localvd ? v3d->layact + v3d->lay : v3d->layact);
    }
    else if (scene) {
      lay = unsigned(scene->lay);
    }
    // The property is an array of booleans, so the mask is spread over it: lay 5 (binary 101) sets
    // entries 0 and 2. ED_object_add_props_read packs them back into the same mask.
    int values[ADD_LAYER_COUNT];
    for (int i = 0; i < ADD_LAYER_COUNT; i++) {
      values[i] = (lay >> i) & 1u;
    }
    RNA_boolean_set_array(op->ptr, "layer", values);
  }
}

// Invoke for operators without a menu: the defaults are stored in the operator's own properties
// first, so that the exec callback reads them from there.
int ED_object_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  ED_object_add_props_fill_defaults(op, C);
  return op->type->on_exec(C, op);
}

void ED_object_view_aligned_rotation(bContext *C, float r_rot[3])
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // The result is zeroed before the region test, so without a 3D view region the caller gets no
  // rotation rather than uninitialised values.
  QVI_v3_zero(r_rot);
  if (!rv3d) {
    return;
  }
  // Negating only the first (w) component gives the inverse rotation: for a unit quaternion (-w,
  // x, y, z) and (w, -x, -y, -z) are the same turn. The object is thus rotated by the inverse of
  // viewquat.
  float quat[4] = {-rv3d->viewquat[0], rv3d->viewquat[1], rv3d->viewquat[2], rv3d->viewquat[3]};
  QVI_quat_to_euler(r_rot, quat);
}

void ED_object_add_props_read(bContext *C, wmOperator *op, float r_loc[3], float r_rot[3],
                              int *r_enter_editmode, unsigned int *r_layer)
{
  *r_enter_editmode = op_has_prop(op, "enter_editmode") &&
                      RNA_boolean_get(op->ptr, "enter_editmode");
  // The user preference counts only while view_align is unset; an explicit false still turns
  // alignment off when the preference is on.
  const bool aligned = RNA_property_was_set(op->ptr, "view_align")
                           ? RNA_boolean_get(op->ptr, "view_align") != 0
                           : (QKE_userdef.flag & USER_ADD_VIEWALIGNED) != 0;
  // When aligned, the "rotation" property is ignored and the angles come from the current view.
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
  // Rebuilds the bit mask, entry i becoming bit i: entries 0 and 2 give 1 + 4 = 5. The shift uses
  // 1u because entry 31 needs the top bit.
  for (int i = 0; i < ADD_LAYER_COUNT; i++) {
    if (values[i]) {
      *r_layer |= 1u << i;
    }
  }
}

// Either vector may be null, which keeps that part of the object's transform as it is. Without a
// scene, base or object nothing happens.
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
  // Has to follow both copies, since the evaluation works from loc and rot.
  // ED_object_primitive_matrix later depends on the matrix being current.
  QKE_object_evaluate_transform(scene, ob);
}

/* A new object short of memory: its base, the object and its data go again. */
static void object_add_refused_remove(Scene *scene, Object *ob, Base *base)
{
  Main *main = QKE_globals.main;
  // The data pointer is fetched before the object is released, because the object may no longer be
  // readable afterwards.
  ID *data = ob ? static_cast<ID *>(ob->data) : nullptr;
  if (base) {
    ED_object_base_remove_and_release(scene, base);
  }
  else if (ob && main) {
    QKE_id_free_user(&main->objects, &ob->id);
  }
  // The data block is freed only once its user count has dropped to zero, so data that something
  // else still uses survives.
  if (data && data->us <= 0 && main) {
    if (ListBase *list = QKE_main_list_of_idcode(main, QKE_id_code(data))) {
      QKE_id_free_from_list(list, data);
    }
  }
}

/* Null when refused: the edit object's data could not be written back, or memory ran out for
 * the object, its data or its base (nothing of it is left); reports (or, without, the window
 * manager's) say why. */
static Object *object_add_of_type(bContext *C, int type, const float loc[3], const float rot[3],
                                  int enter_editmode, unsigned int layer, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return nullptr;
  }
  // Callers without an operator's report list, such as ED_object_add_of_type, pass null and have
  // their errors land in the window manager's reports.
  if (!reports) {
    reports = CTX_get_wm_reports(C);
  }
  // The object being edited is written back and closed first. If that fails, the add stops before
  // anything is created, so there is nothing to undo.
  if (CTX_get_edit_object(C) &&
      !ED_object_editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO)) {
    QKE_report_list_add(reports, RPT_ERROR,
                        "The edit mode changes could not be kept outside edit mode, nothing was "
                        "added");
    return nullptr;
  }
  Object *ob = QKE_object_add_of_type(scene, type);
  Base *base = ob ? QKE_scene_find_base(ob, scene) : nullptr;
  // Empties and wave objects are accepted without a data block; for any other type null data means
  // the creation failed.
  const bool needs_data = type != OB_EMPTY && type != OB_WAVE;
  if (!ob || !base || (needs_data && !ob->data)) {
    object_add_refused_remove(scene, ob, base);
    QKE_report_list_add(reports, RPT_ERROR_OUT_OF_MEMORY,
                        "Out of memory for the new object, nothing was added");
    return nullptr;
  }
  // Object and base get the same mask and must stay in step. The cast to int carries the bits
  // over, including bit 31.
  ob->lay = int(layer);
  base->lay = int(layer);
  // The base is made active before edit mode is entered below, because ED_object_editmode_enter
  // receives only the context and not the object.
  ED_object_base_set_active(C, base);
  ED_object_base_transform_init(C, base, loc, rot);
  DAG_sort_scene_bases_pushed(scene, base);
  if (ED_object_service_hooks.preview_id_changed) {
    ED_object_service_hooks.preview_id_changed(QKE_globals.main, static_cast<ID *>(ob->data));
  }
  if (enter_editmode) {
    ED_object_editmode_enter(C, EM_IGNORE_LAYER);
  }
  return ob;
}

Object *ED_object_add_of_type(bContext *C, int type, const float loc[3], const float rot[3],
                              int enter_editmode, unsigned int layer)
{
  return object_add_of_type(C, type, loc, rot, enter_editmode, layer, nullptr);
}

// Builds the matrix that places a primitive, given in world space, inside the edit object, and
// returns the view's grid size or 1 without a view. For an unrotated, unscaled edit object at x =
// 2 and loc x = 5 the translation is 3. For an object just created at loc with rot, both cancel
// out and the primitive sits at its origin.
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
  // An edit object scaled to zero on an axis has no inverse; identity then stands in, so the
  // rotation and the offset are used unconverted.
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
  // The world offset is turned into the object's axes and scale: with an object scale of 2, an
  // offset of 3 becomes 1.5, which the object's own matrix stretches back to 3.
  QVI_m3_transform_v3(einv, offset);
  QVI_v3_copy(r_mat[3], offset);
  View3D *v3d = CTX_get_view3d_space(C);
  return v3d ? v3d->grid : 1.0f;
}

/* ---- Typed add operators ---- */

const EnumPropertyItem object_type_items[] = {
    {OB_MESH, "MESH", 0, "Mesh", ""},
    {OB_CURVE, "CURVE", 0, "Curve", ""},
    {OB_SURFACE, "SURFACE", 0, "Surface", ""},
    {OB_META, "META", 0, "Meta", ""},
    {OB_TEXT, "TEXT", 0, "Text", ""},
    {0, "", 0, nullptr, nullptr},
    {OB_ARMATURE, "ARMATURE", 0, "Armature", ""},
    {OB_LATTICE, "LATTICE", 0, "Lattice", ""},
    {OB_EMPTY, "EMPTY", 0, "Empty", ""},
    {0, "", 0, nullptr, nullptr},
    {OB_CAMERA, "CAMERA", 0, "Camera", ""},
    {OB_LAMP, "LAMP", 0, "Lamp", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

namespace
{

// The numbers go unchanged to QKE_partdeflect_create, and ED_object_effector_add tests 2, 4 and 5
// literally, so changing a value here means changing it there too.
const EnumPropertyItem field_type_items[] = {
    {1, "FORCE", 0, "Force", ""},
    {4, "WIND", 0, "Wind", ""},
    {2, "VORTEX", 0, "Vortex", ""},
    {3, "MAGNET", 0, "Magnetic", ""},
    {7, "HARMONIC", 0, "Harmonic", ""},
    {8, "CHARGE", 0, "Charge", ""},
    {9, "LENNARDJ", 0, "Lennard-Jones", ""},
    {6, "TEXTURE", 0, "Texture", ""},
    {5, "GUIDE", 0, "Curve Guide", ""},
    {10, "BOID", 0, "Boid", ""},
    {11, "TURBULENCE", 0, "Turbulence", ""},
    {12, "DRAG", 0, "Drag", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The value is passed straight to ED_curve_primitive_add, and curve_like_add tests its 0x700 bits.
// Entries of one shape share those bits: 257 and 260 both have 0x100, 513 and 516 both have 0x200.
// The path's 1796 is also written literally in ED_object_effector_add.
const EnumPropertyItem curve_primitive_items[] = {
    {257, "BEZIER_CURVE", 0, "Bezier Curve", ""},
    {513, "BEZIER_CIRCLE", 0, "Bezier Circle", ""},
    {260, "NURBS_CURVE", 0, "NURBS Curve", ""},
    {516, "NURBS_CIRCLE", 0, "NURBS Circle", ""},
    {1796, "PATH", 0, "Path", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem surface_primitive_items[] = {
    {260, "NURBS_CURVE", 0, "NURBS Curve", ""},
    {516, "NURBS_CIRCLE", 0, "NURBS Circle", ""},
    {772, "NURBS_SURFACE", 0, "NURBS Surface", ""},
    {1028, "NURBS_TUBE", 0, "NURBS Tube", ""},
    {1284, "NURBS_SPHERE", 0, "NURBS Sphere", ""},
    {1540, "NURBS_DONUT", 0, "NURBS Donut", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem metaball_primitive_items[] = {
    {0, "MBALL_BALL", 0, "Meta Ball", ""},
    {4, "MBALL_TUBE", 0, "Meta Tube", ""},
    {5, "MBALL_PLANE", 0, "Meta Plane", ""},
    {7, "MBALL_CUBE", 0, "Meta Cube", ""},
    {6, "MBALL_ELLIPSOID", 0, "Meta Ellipsoid", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// lamp_add_exec stores the chosen value directly as the type of the new lamp's data.
const EnumPropertyItem lamp_type_items[] = {
    {0, "POINT", 0, "Point", "Omnidirectional point light source"},
    {1, "SUN", 0, "Sun", "Constant direction parallel ray light source"},
    {2, "SPOT", 0, "Spot", "Directional cone light source"},
    {3, "HEMI", 0, "Hemi", "180 degree constant light source"},
    {4, "AREA", 0, "Area", "Directional area light source"},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int EMPTY_SINGLE_ARROW = 4;

// The add properties in plain form, read once per run. In layer, bit i stands for entry i of the
// "layer" property; enter_editmode is 0 for operators that do not define it.
struct AddOptions {
  float loc[3], rot[3];
  int enter_editmode;
  unsigned int layer;
};

// fill_defaults is for exec callbacks that can run without an invoke having filled the properties,
// as when a popup item executes the operator directly.
AddOptions read_options(bContext *C, wmOperator *op, bool fill_defaults)
{
  if (fill_defaults) {
    ED_object_add_props_fill_defaults(op, C);
  }
  AddOptions o{};
  ED_object_add_props_read(C, op, o.loc, o.rot, &o.enter_editmode, &o.layer);
  return o;
}

bool poll_scene_editable(bContext *C)
{
  return ED_poll_scene_editable(C) != 0;
}

// Sets what the operators here have in common: the poll, registration and undo. The invoke
// callback, menu property and add properties differ, so each definition sets them after this call.
void add_op(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
            int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = poll_scene_editable;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void draw_notify(bContext *C, Object *ob)
{
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
}

int object_add_exec(bContext *C, wmOperator *op)
{
  // No defaults are filled here because this operator's invoke, ED_object_add_invoke, has already
  // done so. A direct exec takes the properties as they stand.
  AddOptions o = read_options(C, op, false);
  if (!object_add_of_type(C, RNA_enum_get(op->ptr, "type"), o.loc, o.rot, o.enter_editmode,
                          o.layer, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int camera_add_exec(bContext *C, wmOperator *op)
{
  View3D *v3d = CTX_get_view3d_space(C);
  Scene *scene = CTX_get_scene(C);
  /* A camera always faces the view. */
  RNA_boolean_set(op->ptr, "view_align", 1);
  // Must come after view_align is set, since reading the options is what turns that flag into a
  // rotation.
  AddOptions o = read_options(C, op, true);
  Object *ob = object_add_of_type(C, OB_CAMERA, o.loc, o.rot, 0, o.layer, op->reports);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  if (v3d) {
    // The new camera only fills gaps: a view that has a camera keeps it, and the scene's camera is
    // set only if it has none and the view is locked to the scene.
    if (!v3d->camera) {
      v3d->camera = ob;
    }
    if (v3d->scenelock && scene && !scene->camera) {
      scene->camera = ob;
    }
  }
  return OPERATOR_FINISHED;
}

/* The edit curve the primitive goes into: the current one, or a new object's (then *r_new). */
Object *primitive_target(bContext *C, wmOperator *op, int type, AddOptions &o, bool *r_new)
{
  Object *obedit = CTX_get_edit_object(C);
  *r_new = false;
  // Only an edit object of the same type is extended. With another type, object_add_of_type below
  // closes it and a new object is made.
  if (obedit && obedit->type == type) {
    DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), 2);
    return obedit;
  }
  // Edit mode is entered whatever the options say, because the primitive goes into the edit data.
  // The callers leave it again when the object is new and enter_editmode is off.
  Object *ob = object_add_of_type(C, type, o.loc, o.rot, 1, o.layer, op->reports);
  *r_new = ob != nullptr;
  // Returns the context's edit object rather than ob, so the result is null when edit mode was not
  // entered, and the callers then cancel.
  return ob ? CTX_get_edit_object(C) : nullptr;
}

void append_primitive(bContext *C, const AddOptions &o, int type, bool newob)
{
  float mat[4][4];
  // Needs the target to be in edit mode already, since the matrix is relative to the context's
  // edit object.
  ED_object_primitive_matrix(C, o.loc, o.rot, mat);
  Nurb *nu = ED_curve_primitive_add(C, mat, type, newob);
  if (ListBase *editnurb = ED_curve_edit_list(CTX_get_edit_object(C)); nu && editnurb) {
    QVI_list_push_back(editnurb, nu);
  }
}

int curve_like_add(bContext *C, wmOperator *op, int objtype, bool set_flags)
{
  AddOptions o = read_options(C, op, true);
  bool newob;
  Object *obedit = primitive_target(C, op, objtype, o, &newob);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // Only a new curve gets these flags; adding to a curve being edited leaves its settings alone.
  // Surfaces pass set_flags as false.
  if (newob && set_flags) {
    Curve *cu = static_cast<Curve *>(obedit->data);
    cu->flag |= CU_DEFORM_FILL;
    // For example 257 & 0x700 is 256 and 1796 & 0x700 is 1792, so a Bezier curve and a path both
    // get the 3D and path flags.
    if (type & 0x700) {
      cu->flag |= CU_3D | CU_PATH;
    }
  }
  append_primitive(C, o, type, newob);
  // An object that was being edited before the add stays in edit mode; only one opened for this
  // primitive is closed.
  if (newob && !o.enter_editmode) {
    ED_object_editmode_leave(C, EM_FREEDATA);
  }
  draw_notify(C, obedit);
  return OPERATOR_FINISHED;
}

int curve_add_exec(bContext *C, wmOperator *op)
{
  return curve_like_add(C, op, OB_CURVE, true);
}

int surface_add_exec(bContext *C, wmOperator *op)
{
  return curve_like_add(C, op, OB_SURFACE, false);
}

int metaball_add_exec(bContext *C, wmOperator *op)
{
  AddOptions o = read_options(C, op, true);
  bool newob;
  Object *obedit = primitive_target(C, op, OB_META, o, &newob);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  float mat[4][4];
  ED_object_primitive_matrix(C, o.loc, o.rot, mat);
  MetaElem *ml = ED_metaball_element_add(C, mat, RNA_enum_get(op->ptr, "type"));
  MetaBall *mb = static_cast<MetaBall *>(obedit->data);
  // The edit list takes over the element. Without a list nothing else would hold it, so it is
  // freed here.
  if (ml && mb->editelems) {
    QVI_list_push_back(mb->editelems, ml);
  }
  else if (ml) {
    MEM_free_block(ml);
  }
  if (newob && !o.enter_editmode) {
    ED_object_editmode_leave(C, EM_FREEDATA);
  }
  draw_notify(C, obedit);
  return OPERATOR_FINISHED;
}

/* The popup of the curve and metaball adds: one item per primitive, run again on choice. */
int primitive_popup_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  ED_object_add_props_fill_defaults(op, C);
  const char *idname = op->type->idname;
  Object *obedit = CTX_get_edit_object(C);
  // While an object other than a curve is being edited, the curve popup lists and runs the surface
  // operator's primitives instead.
  if (std::strcmp(idname, "OBJECT_OT_curve_add") == 0 && obedit && obedit->type != OB_CURVE) {
    idname = "OBJECT_OT_surface_add";
  }
  uiPupMenuRecord *menu = uiPupMenuBegin(C, op->type->ui_name, 0);
  uiLayout *layout = uiPupMenuLayout(menu);
  // Items run exec directly. Going through invoke would only open this popup again.
  uiLayoutOpContextSet(layout, WM_OP_EXEC_REGION_WIN);
  uiItemsOpEnum(layout, idname, "type");
  uiPupMenuFinish(C, menu);
  // This run only opened the menu and added nothing; the chosen item starts a run of its own,
  // whose exec fills the defaults again.
  return OPERATOR_CANCELLED;
}

int text_add_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  // Text cannot be added while a text object is being edited. An edit object of another type is
  // closed by object_add_of_type instead.
  if (obedit && obedit->type == OB_TEXT) {
    return OPERATOR_CANCELLED;
  }
  AddOptions o = read_options(C, op, true);
  Object *ob =
      object_add_of_type(C, OB_TEXT, o.loc, o.rot, o.enter_editmode, o.layer, op->reports);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  draw_notify(C, ob);
  return OPERATOR_FINISHED;
}

int armature_add_exec(bContext *C, wmOperator *op)
{
  AddOptions o = read_options(C, op, true);
  Object *obedit = CTX_get_edit_object(C);
  bool newob = false;
  // An armature already in edit mode just gains a bone. Otherwise a new object is made and opened,
  // and newob records that it may have to be closed at the end.
  if (obedit && obedit->type == OB_ARMATURE) {
    DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), 2);
  }
  else {
    Object *ob = object_add_of_type(C, OB_ARMATURE, o.loc, o.rot, 1, o.layer, op->reports);
    if (!ob) {
      return OPERATOR_CANCELLED;
    }
    /* Entering again over the edit bones just made would toggle them away. */
    if (CTX_get_edit_object(C) != ob) {
      ED_object_editmode_enter(C, 0);
    }
    newob = true;
  }
  obedit = CTX_get_edit_object(C);
  if (!obedit) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot create editmode armature.");
    return OPERATOR_CANCELLED;
  }
  View3D *v3d = CTX_get_view3d_space(C);
  ED_armature_editbone_add_primitive(CTX_get_scene(C), v3d,
                                     v3d ? CTX_get_view3d_region_data(C) : nullptr);
  if (newob && !o.enter_editmode) {
    ED_object_editmode_leave(C, EM_FREEDATA);
  }
  draw_notify(C, obedit);
  return OPERATOR_FINISHED;
}

int lamp_add_exec(bContext *C, wmOperator *op)
{
  AddOptions o = read_options(C, op, true);
  Object *ob = object_add_of_type(C, OB_LAMP, o.loc, o.rot, 0, o.layer, op->reports);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  // The lamp type is set afterwards because object_add_of_type knows only the object type.
  static_cast<Lamp *>(ob->data)->type = short(RNA_enum_get(op->ptr, "type"));
  return OPERATOR_FINISHED;
}

// Builds the group menu anew on each call. An item's value is the group's position in
// main->groups, so the third group gets 2; group_instance_add_exec looks it up by the same
// position. Setting free to 1 hands the array to the caller for freeing.
EnumPropertyItem *group_items(bContext *, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  int index = 0;
  Main *main = QKE_globals.main;
  for (ID *id = main ? static_cast<ID *>(main->groups.first) : nullptr; id;
       id = static_cast<ID *>(id->next), index++) {
    const EnumPropertyItem item = {index, id->name + 2, 0, id->name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  // Runs even when there are no groups, so the list always ends in a terminator.
  RNA_enum_item_terminate(&items, &count);
  return items;
}

int group_instance_add_exec(bContext *C, wmOperator *op)
{
  Main *main = QKE_globals.main;
  Group *group = main ? static_cast<Group *>(QVI_list_link_at(&main->groups,
                                                             RNA_enum_get(op->ptr, "group")))
                      : nullptr;
  // The stored number is only a list position. If no group is found there, the operator cancels
  // before creating anything.
  if (!group) {
    return OPERATOR_CANCELLED;
  }
  AddOptions o = read_options(C, op, true);
  Object *ob = ED_object_add_of_type(C, OB_EMPTY, o.loc, o.rot, 0, o.layer);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  QKE_id_rename(&ob->id, group->id.name + 2);
  ob->transflag |= OB_DUPLIGROUP;
  ob->dup_group = group;
  // The empty now refers to the group, so the group's user count has to include it.
  QKE_id_user_increment(&group->id);
  draw_notify(C, ob);
  return OPERATOR_FINISHED;
}

int effector_add_exec(bContext *C, wmOperator *op)
{
  return ED_object_effector_add(C, RNA_enum_get(op->ptr, "type"), op) ? OPERATOR_FINISHED
                                                                       : OPERATOR_CANCELLED;
}

} // namespace

// Creates the carrier for a force field and attaches the field settings. Type 5, the curve guide,
// needs a curve with a path; the other types use an empty. Returns null if the object could not be
// added.
Object *ED_object_effector_add(bContext *C, int type, wmOperator *op)
{
  AddOptions o = read_options(C, op, true);
  Object *ob;
  if (type == 5) {
    ob = ED_object_add_of_type(C, OB_CURVE, o.loc, o.rot, 0, o.layer);
    if (!ob) {
      return nullptr;
    }
    QKE_id_rename(&ob->id, "CurveGuide");
    static_cast<Curve *>(ob->data)->flag |= CU_3D | CU_PATH;
    // The object was added outside edit mode, so it is opened here: both the placing matrix and
    // the edit list the path goes into depend on it.
    ED_object_editmode_enter(C, 0);
    float mat[4][4];
    ED_object_primitive_matrix(C, o.loc, o.rot, mat);
    if (Nurb *nu = ED_curve_primitive_add(C, mat, 1796, 1)) {
      QVI_list_push_back(ED_curve_edit_list(ob), nu);
    }
    /* The path primitive named the new object after its shape; the guide keeps its own. */
    QKE_id_rename(&ob->id, "CurveGuide");
    if (!o.enter_editmode) {
      ED_object_editmode_leave(C, EM_FREEDATA);
    }
  }
  else {
    ob = ED_object_add_of_type(C, OB_EMPTY, o.loc, o.rot, 0, o.layer);
    if (!ob) {
      return nullptr;
    }
    QKE_id_rename(&ob->id, "Field");
    // Vortex (2) and wind (4) are drawn as a single arrow; other fields keep the empty's default
    // display.
    if (type == 2 || type == 4) {
      ob->empty_drawtype = EMPTY_SINGLE_ARROW;
    }
  }
  ob->pd = QKE_partdeflect_create(type);
  return ob;
}

void OBJECT_OT_add(wmOperatorType *ot)
{
  add_op(ot, "Add Object", "OBJECT_OT_add", "Add an object to the scene", object_add_exec);
  ot->on_invoke = ED_object_add_invoke;
  ED_object_add_props_define(ot, 1);
  RNA_def_enum(ot->props_struct, "type", object_type_items, 0, "Type", "");
}

void OBJECT_OT_effector_add(wmOperatorType *ot)
{
  add_op(ot, "Add Effector", "OBJECT_OT_effector_add",
         "Add an empty object with a physics effector to the scene", effector_add_exec);
  ot->on_invoke = WM_menu_invoke;
  // WM_menu_invoke builds its menu from menu_prop, so the type enum has to be stored there.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", field_type_items, 0, "Type", "");
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_camera_add(wmOperatorType *ot)
{
  add_op(ot, "Add Camera", "OBJECT_OT_camera_add", "Add a camera object to the scene",
         camera_add_exec);
  // No invoke is set, as camera_add_exec fills the defaults itself.
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_curve_add(wmOperatorType *ot)
{
  add_op(ot, "Add Curve", "OBJECT_OT_curve_add", "Add a curve object to the scene",
         curve_add_exec);
  // primitive_popup_invoke finds the enum by the name "type", so menu_prop stays unset, but the
  // property must keep that name.
  ot->on_invoke = primitive_popup_invoke;
  RNA_def_enum(ot->props_struct, "type", curve_primitive_items, 0, "Primitive", "");
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_surface_add(wmOperatorType *ot)
{
  add_op(ot, "Add Surface", "OBJECT_OT_surface_add", "Add a surface object to the scene",
         surface_add_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop =
      RNA_def_enum(ot->props_struct, "type", surface_primitive_items, 0, "Primitive", "");
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_metaball_add(wmOperatorType *ot)
{
  add_op(ot, "Add Metaball", "OBJECT_OT_metaball_add", "Add an metaball object to the scene",
         metaball_add_exec);
  ot->on_invoke = primitive_popup_invoke;
  RNA_def_enum(ot->props_struct, "type", metaball_primitive_items, 0, "Primitive", "");
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_text_add(wmOperatorType *ot)
{
  add_op(ot, "Add Text", "OBJECT_OT_text_add", "Add a text object to the scene", text_add_exec);
  ot->on_invoke = ED_object_add_invoke;
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_armature_add(wmOperatorType *ot)
{
  add_op(ot, "Add Armature", "OBJECT_OT_armature_add", "Add an armature object to the scene",
         armature_add_exec);
  ot->on_invoke = ED_object_add_invoke;
  ED_object_add_props_define(ot, 1);
}

void OBJECT_OT_lamp_add(wmOperatorType *ot)
{
  add_op(ot, "Add Lamp", "OBJECT_OT_lamp_add", "Add a lamp object to the scene", lamp_add_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", lamp_type_items, 0, "Type", "");
  // Passing 0 leaves out enter_editmode, in line with lamp_add_exec, which never opens the lamp
  // for editing.
  ED_object_add_props_define(ot, 0);
}

void OBJECT_OT_group_instance_add(wmOperatorType *ot)
{
  add_op(ot, "Add Group Instance", "OBJECT_OT_group_instance_add", "Add a dupligroup instance",
         group_instance_add_exec);
  ot->on_invoke = WM_enum_search_popup_invoke;
  // An empty list serves as the static definition; the real items come from the group_items
  // callback, since the groups change while the program runs.
  static const EnumPropertyItem none[] = {{0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "group", none, 0, "Group", "");
  RNA_def_enum_item_callback(prop, group_items);
  ot->menu_prop = prop;
  ED_object_add_props_define(ot, 0);
}
