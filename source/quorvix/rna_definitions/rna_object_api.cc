/* The script methods of "Object" and the small types that belong to an object: its scene
 * instance, vertex groups, material slots, duplicates and the collection types of its
 * constraints and modifiers. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "rna_object_api.h"

#include "object_types.h"
#include "scene_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "QKE_base_select.h"
#include "QKE_constraint.h"
#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_key.h"
#include "QKE_duplilist.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_mesh_convert.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_object_bounds.h"
#include "QKE_object_hooks.h"
#include "QKE_report.h"
#include "report_types.h"
#include "QKE_scene.h"
#include "QKE_text_layout.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "RNA_notifier.h"
#include "ED_object_data.h"

#include "constraint_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "scene_types.h"

#include <cstring>

/* The data layers a mesh made from an object keeps. */
static constexpr CustomDataMask CREATE_MESH_DATA_MASK = 0x81C7F;

static void rna_object_free_temporary(Object *ob)
{
  QKE_id_free_from_list(&QKE_globals.main->objects, &ob->id);
}

/* A curve, surface or text object through a temporary copy that takes the conversion, so the
 * object itself stays as it is. */
static Mesh *rna_object_curve_to_mesh(Object *ob, ReportList *reports, Scene *scene,
                                      int apply_modifiers)
{
  Object *tmpobj = QKE_object_duplicate(ob);
  if (!tmpobj) {
    return nullptr;
  }
  if (tmpobj->data) {
    static_cast<ID *>(tmpobj->data)->us--;
  }
  if (!apply_modifiers) {
    QKE_object_release_modifiers(tmpobj);
  }
  Curve *copy = QKE_curve_duplicate(static_cast<Curve *>(ob->data));
  tmpobj->data = copy;
  QKE_curve_build_displists(scene, tmpobj, 0);
  QKE_curve_object_to_mesh(tmpobj);
  if (tmpobj->type != OB_MESH) {
    rna_object_free_temporary(tmpobj);
    if (copy && copy->id.us <= 0) {
      QKE_id_free_from_list(&QKE_globals.main->curves, &copy->id);
    }
    QKE_report_list_add(reports, RPT_ERROR,
                        "cant convert curve to mesh. Does the curve have any segments?");
    return nullptr;
  }
  Mesh *mesh = static_cast<Mesh *>(tmpobj->data);
  /* The object's user of the mesh goes with the object; the caller's stays. */
  QKE_id_user_increment(&mesh->id);
  rna_object_free_temporary(tmpobj);
  return mesh;
}

/* Slot i takes the object's own material when its bit of colbits is set, else the data's. */
static void rna_object_mesh_take_materials(Mesh *mesh, Object *ob, Material **data_mat,
                                           int totcol)
{
  if (mesh->mat) {
    for (int i = 0; i < mesh->totcol; i++) {
      QKE_id_user_decrement(reinterpret_cast<ID *>(mesh->mat[i]));
    }
    MEM_free_block(mesh->mat);
  }
  mesh->mat = nullptr;
  mesh->totcol = static_cast<short>(totcol);
  if (totcol <= 0) {
    return;
  }
  mesh->mat = static_cast<Material **>(
      MEM_alloc_block_zeroed(sizeof(Material *) * totcol, "matarray"));
  for (int i = totcol - 1; i >= 0; i--) {
    Material *ma = nullptr;
    /* colbits has 32 slots; later materials always come from the data. */
    if (i < 32 && (unsigned(ob->colbits) & (1u << i)) && ob->mat && i < ob->totcol) {
      ma = ob->mat[i];
    }
    else if (data_mat) {
      ma = data_mat[i];
    }
    mesh->mat[i] = ma;
    QKE_id_user_increment(reinterpret_cast<ID *>(ma));
  }
}

Mesh *rna_Object_create_mesh(Object *ob, ReportList *reports, Scene *scene,
                                    int apply_modifiers, int settings)
{
  Mesh *mesh = nullptr;
  switch (ob->type) {
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
      mesh = rna_object_curve_to_mesh(ob, reports, scene, apply_modifiers);
      if (mesh && ob->type == OB_SURFACE) {
        Curve *cu = static_cast<Curve *>(ob->data);
        rna_object_mesh_take_materials(mesh, ob, cu->totcol ? cu->mat : nullptr, cu->totcol);
      }
      break;
    case OB_META: {
      Object *basis = QKE_mball_basis_of_family(scene, ob);
      mesh = QKE_mesh_create("Mesh");
      if (mesh && basis) {
        QKE_mesh_from_index_displist(&basis->disp, mesh);
      }
      break;
    }
    case OB_MESH: {
      Mesh *own = static_cast<Mesh *>(ob->data);
      if (!apply_modifiers) {
        mesh = own ? QKE_mesh_duplicate(own) : nullptr;
        break;
      }
      DerivedMesh *dm = settings == 1
                            ? QKE_mesh_render_derived(scene, ob, CREATE_MESH_DATA_MASK)
                            : QKE_mesh_view_derived(scene, ob, CREATE_MESH_DATA_MASK);
      mesh = QKE_mesh_create("Mesh");
      if (mesh && dm) {
        DM_write_to_mesh(dm, mesh);
      }
      if (dm) {
        dm->release(dm);
      }
      if (mesh && own) {
        mesh->flag = own->flag;
        mesh->smoothresh = own->smoothresh;
        rna_object_mesh_take_materials(mesh, ob, own->mat, own->totcol);
      }
      break;
    }
    default:
      QKE_report_list_add(reports, RPT_ERROR, "Object does not have geometry data");
      return nullptr;
  }
  if (!mesh) {
    return nullptr;
  }
  mesh->id.us--;
  QKE_object_material_slots_sync(&mesh->id);
  return mesh;
}

/* A script may keep items of the list past its release: their wrappers are marked first. */
static void rna_object_duplilist_release(Object *ob)
{
  for (auto *dob = static_cast<DupliObject *>(ob->duplilist->first); dob; dob = dob->next) {
    QKE_id_data_block_freed(&ob->id, dob);
  }
  QKE_scene_hooks.object_release_duplilist(ob->duplilist);
  ob->duplilist = nullptr;
}

void rna_Object_create_dupli_list(Object *ob, ReportList *reports, Scene *scene)
{
  if (!(ob->transflag & OB_DUPLI)) {
    QKE_report_list_add(reports, RPT_ERROR, "Object does not have duplis.");
    return;
  }
  if (!QKE_scene_hooks.object_make_duplilist || !QKE_scene_hooks.object_release_duplilist) {
    QKE_report_list_add(reports, RPT_ERROR, "Object duplis cannot be listed without animation.");
    return;
  }
  if (ob->duplilist) {
    QKE_report_list_add(reports, RPT_WARNING, "Object.dupli_list has not been freed.");
    rna_object_duplilist_release(ob);
  }
  ob->duplilist = QKE_scene_hooks.object_make_duplilist(scene, ob);
}

void rna_Object_free_dupli_list(Object *ob, ReportList * /*reports*/)
{
  if (ob->duplilist && QKE_scene_hooks.object_release_duplilist) {
    rna_object_duplilist_release(ob);
  }
}

bDeformGroup *rna_Object_add_vertex_group(Object *ob, const char *name)
{
  return ED_vgroup_new_named(ob, name);
}

void rna_Object_add_vertex_to_group(Object *ob, int vertex_index, bDeformGroup *group,
                                           float weight, int type)
{
  ED_vgroup_vertex_assign(ob, group, vertex_index, weight, type);
}

Object *rna_Object_find_armature(Object *ob)
{
  if (ob->type != OB_MESH) {
    return nullptr;
  }
  if (ob->parent && ob->parent->type == OB_ARMATURE && (ob->partype & PARTYPE) == PARSKEL) {
    return ob->parent;
  }
  Object *found = nullptr;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == 8) {
      found = reinterpret_cast<ArmatureModifierData *>(md)->object;
    }
  }
  return found;
}

PointerRNA rna_Object_add_shape_key(Object *ob, bContext *C, ReportList *reports,
                                           const char *name, int from_mix)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  KeyBlock *kb = QKE_object_add_shape_key_block(scene, ob, name, from_mix);
  if (!kb) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Object \"%s\"does not support shapes.",
                                  ob->id.name + 2);
    return PointerRNA_NULL;
  }
  /* The new key becomes the active one, as when it is added from the shape-key panel. */
  if (Key *key = QKE_object_shape_key(ob)) {
    const int index = QVI_list_index_of(&key->block, kb);
    ob->shapenr = short(index + 1);
  }
  PointerRNA keyptr;
  RNA_pointer_make(static_cast<ID *>(ob->data), RNA_struct_find("ShapeKey"), kb, &keyptr);
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_DRAW, ob);
  return keyptr;
}

void rna_Object_ray_cast(Object *ob, ReportList *reports, float *start, float *end,
                                float *location, float *normal, int *index)
{
  *index = -1;
  QVI_v3_zero(location);
  QVI_v3_zero(normal);
  DerivedMesh *dm = ob->derivedFinal;
  if (!dm) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "object \"%s\" has no mesh data to be used for ray casting.",
                                  ob->id.name + 2);
    return;
  }
  BVHTreeFromMesh data = {};
  if (!QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "object \"%s\" could not create internal data for ray casting.",
                                  ob->id.name + 2);
    return;
  }
  float direction[3];
  QVI_v3_sub(direction, end, start);
  float distance = QVI_v3_length(direction);
  if (QVI_v3_len_sq(direction) > 1e-35f) {
    QVI_v3_scale(direction, direction, 1.0f / distance);
  }
  else {
    QVI_v3_zero(direction);
    distance = 0.0f;
  }
  BVHRayResult hit = {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, distance};
  QVI_bvhtree_raycast(data.tree, start, direction, 0.0f, &hit, data.raycast_callback, &data);
  if (hit.index != -1 && hit.dist <= distance) {
    QVI_v3_copy(location, hit.co);
    QVI_v3_copy(normal, hit.no);
    *index = hit.index;
  }
  QKE_bvh_mesh_data_free(&data);
}

void rna_Object_make_display_list(Object *ob, Scene *scene)
{
  if (ob->type == OB_TEXT) {
    Curve *cu = static_cast<Curve *>(ob->data);
    if (QKE_object_hooks.displist_free_list) {
      QKE_object_hooks.displist_free_list(&cu->disp);
    }
    QKE_text_object_layout(scene, ob, FO_EDIT);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}

int rna_Object_is_visible(Object *ob, Scene *scene)
{
  return !(ob->restrictflag & 0x1) && (ob->lay & scene->lay);
}

/* ObjectBase. */

static void rna_ObjectBase_layers_set(PointerRNA *ptr, const int *values)
{
  rna_bit_array_write_keep_one(&static_cast<Base *>(ptr->data)->lay, values, 20);
}

static void rna_ObjectBase_layers_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Base *base = static_cast<Base *>(ptr->data);
  Object *ob = base->object;
  if (!ob) {
    return;
  }
  if (scene && ((ob->lay & scene->lay) != 0) != ((base->lay & scene->lay) != 0)) {
    DAG_sort_scene_bases(scene);
  }
  ob->lay = base->lay;
}

static void rna_ObjectBase_selected_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Base *base = static_cast<Base *>(ptr->data);
  ED_object_base_select_set(base, base->flag & BA_SELECT);
}

/* VertexGroup. */

static int rna_VertexGroup_index_get(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  return QVI_list_index_of(&ob->defbase, ptr->data);
}

/* MaterialSlot: the data is one element of the object's material array. */

static int rna_material_slot_position(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  return static_cast<int>(static_cast<Material **>(ptr->data) - ob->mat);
}

static int rna_MaterialSlot_link_get(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  return ob->matbits && ob->matbits[rna_material_slot_position(ptr)] != 0;
}

static void rna_MaterialSlot_link_set(PointerRNA *ptr, int value)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  const int position = rna_material_slot_position(ptr);
  if (ob->matbits) {
    ob->matbits[position] = value ? 1 : 0;
  }
  if (value) {
    ob->colbits |= static_cast<short>(1 << position);
  }
  else {
    ob->colbits &= static_cast<short>(~(1 << position));
  }
}

static PointerRNA rna_MaterialSlot_material_get(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  Material *ma = QKE_object_material_get(ob, rna_material_slot_position(ptr) + 1);
  return rna_pointer_derive_child(ptr, RNA_struct_find("Material"), ma);
}

static void rna_MaterialSlot_material_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  QKE_object_material_assign(ob, static_cast<Material *>(value.data),
                             rna_material_slot_position(ptr) + 1);
}

static const char *rna_material_slot_name(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  ID *ma = reinterpret_cast<ID *>(QKE_object_material_get(ob, rna_material_slot_position(ptr) + 1));
  return ma ? ma->name + 2 : "";
}

static void rna_MaterialSlot_name_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_material_slot_name(ptr));
}

static int rna_MaterialSlot_name_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_material_slot_name(ptr)));
}

/* ObjectConstraints. */

static PointerRNA rna_ObjectConstraints_active_get(PointerRNA *ptr)
{
  Object *ob = static_cast<Object *>(ptr->data);
  bConstraint *con = QKE_constraint_active_get(&ob->constraints);
  return rna_pointer_derive_child(ptr, RNA_struct_find("Constraint"), con);
}

static void rna_ObjectConstraints_active_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = static_cast<Object *>(ptr->data);
  QKE_constraint_make_active(&ob->constraints, static_cast<bConstraint *>(value.data));
}

static bConstraint *rna_ObjectConstraints_new(Object *ob, int type)
{
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_CONSTRAINT | NOTIFY_ACTION_ADDED, ob);
  return QKE_constraint_add_to_object(ob, nullptr, static_cast<short>(type));
}

static int rna_ObjectConstraints_remove(Object *ob, int index)
{
  if (!QKE_constraint_remove_at(&ob->constraints, index)) {
    return 0;
  }
  QKE_constraint_make_active(&ob->constraints, nullptr);
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_CONSTRAINT, ob);
  return 1;
}

/* ObjectModifiers. */

static ModifierData *rna_ObjectModifiers_new(Object *ob, bContext *C, ReportList *reports,
                                             const char *name, int type)
{
  /* The editor's refusals are warnings for the interface; a script must see them as errors, so
   * they pass through a list of our own and are raised when nothing was added. */
  ReportList own;
  QKE_report_list_init(&own, RPT_STORE);
  ModifierData *md = ED_object_modifier_create(&own, C ? CTX_get_scene(C) : nullptr, ob, name,
                                               type);
  bool said = false;
  for (auto *r = static_cast<Report *>(own.list.first); r; r = r->next) {
    QKE_report_list_add_formatted(reports, md ? ReportType(r->type) : RPT_ERROR, "%s",
                                  r->message);
    said = true;
  }
  QKE_report_list_clear(&own);
  if (!md && !said) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Modifier of type %d could not be added",
                                  type);
  }
  return md;
}

static void rna_ObjectModifiers_remove(Object *ob, bContext *C, ReportList *reports,
                                       ModifierData *md)
{
  ED_object_modifier_delete(reports, C ? CTX_get_scene(C) : nullptr, ob, md);
}

#else

static const EnumPropertyItem constraint_type_items[] = {
    {1, "CHILD_OF", 0, "ChildOf", ""},
    {2, "TRACK_TO", 0, "TrackTo", ""},
    {3, "IK", 0, "IK", ""},
    {4, "FOLLOW_PATH", 0, "Follow Path", ""},
    {5, "LIMIT_ROTATION", 0, "Limit Rotation", ""},
    {6, "LIMIT_LOCATION", 0, "Limit Location", ""},
    {7, "LIMIT_SCALE", 0, "Limit Scaling", ""},
    {8, "COPY_ROTATION", 0, "Copy Rotation", ""},
    {9, "COPY_LOCATION", 0, "Copy Location", ""},
    {10, "COPY_SCALE", 0, "Copy Scale", ""},
    {11, "SCRIPT", 0, "Script", ""},
    {12, "ACTION", 0, "Action", ""},
    {13, "LOCKED_TRACK", 0, "Locked Track", ""},
    {14, "LIMIT_DISTANCE", 0, "Limit Distance", ""},
    {15, "STRETCH_TO", 0, "Stretch To", ""},
    {16, "FLOOR", 0, "Floor", ""},
    {17, "RIGID_BODY_JOINT", 0, "RigidBody Joint", ""},
    {18, "CLAMP_TO", 0, "Clamp To", ""},
    {19, "TRANSFORM", 0, "Transform", ""},
    {20, "SHRINKWRAP", 0, "Shrinkwrap", ""},
    {21, "DAMPED_TRACK", 0, "Damped Track", ""},
    {22, "SPLINE_IK", 0, "Spline IK", ""},
    {23, "COPY_TRANSFORMS", 0, "Copy Transforms", ""},
    {24, "MAINTAIN_VOLUME", 0, "Maintain Volume", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static PropertyRNA *def_scene_parameter(MethodRNA *func)
{
  PropertyRNA *parm = RNA_def_property(func, "scene", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Scene");
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE);
  RNA_def_property_ui_text_set(parm, "", "");
  return parm;
}

static PropertyRNA *def_result(MethodRNA *func, const char *identifier, const char *type,
                               const char *description)
{
  return rna_def_method_result(func, identifier, type, description);
}

void RNA_def_object_api(StructRNA *srna)
{
  static const EnumPropertyItem mesh_settings_items[] = {
      {0, "PREVIEW", 0, "Preview", "Apply modifier preview settings"},
      {1, "RENDER", 0, "Render", "Apply modifier render settings"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem assign_mode_items[] = {
      {1, "REPLACE", 0, "Replace", "Replace"},
      {2, "ADD", 0, "Add", "Add"},
      {3, "SUBTRACT", 0, "Subtract", "Subtract"},
      {0, nullptr, 0, nullptr, nullptr},
  };

  MethodRNA *func = RNA_def_function(srna, "create_mesh", "rna_Object_create_mesh",
                                     MF_USE_REPORTS);
  func->description = "Create a Mesh datablock with modifiers applied.";
  def_scene_parameter(func);
  PropertyRNA *parm = RNA_def_boolean_prop(func, "apply_modifiers", 0, "",
                                           "Apply modifiers.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_enum(func, "settings", mesh_settings_items, 0, "",
                      "Modifier settings to apply.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  def_result(func, "mesh", "Mesh", "Mesh created from object, remove it if it is only used for export.");

  func = RNA_def_function(srna, "create_dupli_list", "rna_Object_create_dupli_list",
                          MF_USE_REPORTS);
  func->description =
      "Create a list of dupli objects for this object, needs to be freed manually with "
      "free_dupli_list.";
  def_scene_parameter(func);

  func = RNA_def_function(srna, "free_dupli_list", "rna_Object_free_dupli_list", MF_USE_REPORTS);
  func->description = "Free the list of dupli objects.";

  func = RNA_def_function(srna, "add_vertex_group", "rna_Object_add_vertex_group", 0);
  func->description = "Add vertex group to object.";
  RNA_def_string_prop(func, "name", "Group", 0, "", "Vertex group name.");
  def_result(func, "group", "VertexGroup", "New vertex group.");

  func = RNA_def_function(srna, "add_vertex_to_group", "rna_Object_add_vertex_to_group", 0);
  func->description = "Add vertex to a vertex group.";
  parm = RNA_def_int_prop(func, "vertex_index", 0, 0, INT_MAX, "", "Vertex index to add.", 0,
                          INT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_property(func, "group", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "VertexGroup");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Vertex group to add vertex to.");
  parm = RNA_def_float_prop(func, "weight", 0.0f, 0.0f, 1.0f, "", "Vertex weight.", 0.0f, 1.0f);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_enum(func, "type", assign_mode_items, 0, "", "Vertex assign mode.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);

  func = RNA_def_function(srna, "find_armature", "rna_Object_find_armature", 0);
  func->description = "Find armature influencing this object as a parent or via a modifier.";
  def_result(func, "ob_arm", "Object", "Armature object influencing this object or NULL.");

  func = RNA_def_function(srna, "add_shape_key", "rna_Object_add_shape_key",
                          MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "Add shape key to an object.";
  RNA_def_string_prop(func, "name", "Key", 0, "", "Unique name for the new keylock.");
  RNA_def_boolean_prop(func, "from_mix", 1, "", "Create new shape from existing mix of shapes.");
  parm = def_result(func, "key", "ShapeKey", "New shape keyblock.");
  RNA_def_property_add_flag(parm, PF_PASS_POINTER_RECORD);

  func = RNA_def_function(srna, "ray_cast", "rna_Object_ray_cast", MF_USE_REPORTS);
  func->description = "Cast a ray onto in object space.";
  parm = RNA_def_float_xyz_prop(func, "start", 3, nullptr, -FLT_MAX, FLT_MAX, "", "", -1e4f,
                                1e4f);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_float_xyz_prop(func, "end", 3, nullptr, -FLT_MAX, FLT_MAX, "", "", -1e4f, 1e4f);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_float_xyz_prop(func, "location", 3, nullptr, -FLT_MAX, FLT_MAX, "Location",
                                "The hit location of this ray cast", -1e4f, 1e4f);
  RNA_def_property_add_flag(parm, PF_OUTPUT);
  parm = RNA_def_float_xyz_prop(func, "normal", 3, nullptr, -FLT_MAX, FLT_MAX, "Normal",
                                "The face normal at the ray cast hit location", -1e4f, 1e4f);
  RNA_def_property_add_flag(parm, PF_OUTPUT);
  parm = RNA_def_int_prop(func, "index", 0, INT_MIN, INT_MAX, "",
                          "The face index, -1 when no intersection is found.", 0, 0);
  RNA_def_property_add_flag(parm, PF_OUTPUT);

  func = RNA_def_function(srna, "make_display_list", "rna_Object_make_display_list", 0);
  func->description = "Update object's display data.";
  def_scene_parameter(func);

  func = RNA_def_function(srna, "is_visible", "rna_Object_is_visible", 0);
  func->description = "Determine if object is visible in a given scene.";
  def_scene_parameter(func);
  parm = RNA_def_boolean_prop(func, "is_visible", 0, "", "Object visibility.");
  RNA_def_function_return(func, parm);
}

static void rna_def_object_base(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ObjectBase", nullptr);
  RNA_def_struct_sdna(srna, "Base");
  RNA_def_struct_ui_text_set(srna, "Object Base", "An object instance in a scene");
  RNA_def_struct_ui_icon(srna, 159);

  PropertyRNA *prop = RNA_def_property(srna, "layers", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_boolean_sdna(prop, nullptr, "lay", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_ObjectBase_layers_set");
  RNA_def_property_ui_text_set(prop, "Layers", "Layers the object base is on");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_ObjectBase_layers_update");

  prop = RNA_def_property(srna, "object", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Object");
  RNA_def_property_ui_text_set(prop, "Object", "Object this base links to");

  prop = RNA_def_property(srna, "selected", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", BA_SELECT);
  RNA_def_property_ui_text_set(prop, "Selected", "Object base selection state");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_ObjectBase_selected_update");

  prop = RNA_def_property(srna, "selected_user", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x2);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "User Selected",
                               "Object base user selection state, used to restore user selection "
                               "after transformations");
}

static void rna_def_vertex_group(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "VertexGroup", nullptr);
  RNA_def_struct_sdna(srna, "bDeformGroup");
  RNA_def_struct_ui_text_set(srna, "Vertex Group",
                             "Group of vertices, used for armature deform and other purposes");
  RNA_def_struct_ui_icon(srna, 201);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Vertex group name");
  RNA_def_property_update(prop, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA | NOTIFY_ACTION_RENAMED, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_VertexGroup_index_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Index", "Index number of the vertex group");
}

static void rna_def_material_slot(QuorvixRNA *root)
{
  static const EnumPropertyItem link_items[] = {
      {1, "OBJECT", 0, "Object", ""},
      {0, "DATA", 0, "Data", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  StructRNA *srna = RNA_def_struct(root, "MaterialSlot", nullptr);
  RNA_def_struct_ui_text_set(srna, "Material Slot", "Material slot in an object");
  RNA_def_struct_ui_icon(srna, 165);

  PropertyRNA *prop = RNA_def_property(srna, "material", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Material");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_pointer_funcs(prop, "rna_MaterialSlot_material_get",
                                 "rna_MaterialSlot_material_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Material", "Material datablock used by this material slot");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "link", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, link_items);
  RNA_def_property_enum_funcs(prop, "rna_MaterialSlot_link_get", "rna_MaterialSlot_link_set",
                              nullptr);
  RNA_def_property_ui_text_set(prop, "Link", "Link material to object or the object's data");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_MaterialSlot_name_get", "rna_MaterialSlot_name_length",
                                nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Material slot name");
  RNA_def_struct_name_property(srna, prop);
}

static void rna_def_dupli_object(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "DupliObject", nullptr);
  RNA_def_struct_ui_text_set(srna, "Object Duplicate", "An object duplicate");

  PropertyRNA *prop = RNA_def_property(srna, "object", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "ob");
  RNA_def_property_struct_type(prop, "Object");
  RNA_def_property_ui_text_set(prop, "Object", "Object being duplicated");

  struct Matrix {
    const char *identifier, *field, *name, *description;
  };
  const Matrix matrices[] = {
      {"object_matrix", "omat", "Object Matrix", "Object duplicate transformation matrix"},
      {"matrix", "mat", "Object Duplicate Matrix", "Object duplicate transformation matrix"},
  };
  for (const Matrix &m : matrices) {
    prop = RNA_def_property(srna, m.identifier, PROP_FLOAT, PROP_MATRIX);
    RNA_def_property_float_sdna(prop, nullptr, m.field);
    prop->arraydimension = 2;
    prop->arraylength[0] = 4;
    prop->arraylength[1] = 4;
    RNA_def_property_ui_text_set(prop, m.name, m.description);
  }
}

static void rna_def_object_constraints(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ObjectConstraints", nullptr);
  RNA_def_struct_sdna(srna, "Object");
  RNA_def_struct_ui_text_set(srna, "Object Constraints", "Collection of object constraints");

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Constraint");
  RNA_def_property_pointer_funcs(prop, "rna_ObjectConstraints_active_get",
                                 "rna_ObjectConstraints_active_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Active Constraint", "Active Object constraint");

  rna_def_constraint_list_methods(srna, "rna_ObjectConstraints", "Add a new constraint to this object",
                                  constraint_type_items);
}

static void rna_def_object_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ObjectModifiers", nullptr);
  RNA_def_struct_sdna(srna, "Object");
  RNA_def_struct_ui_text_set(srna, "Object Modifiers", "Collection of object modifiers");

  MethodRNA *func = RNA_def_function(srna, "new", "rna_ObjectModifiers_new",
                                     MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "Add a new modifier.";
  PropertyRNA *parm = RNA_def_string_prop(func, "name", "Name", 0, "", "Name of the new modifier.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_enum(func, "type", rna_modifier_type_items, 1, "", "Modifier type to add.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  def_result(func, "modifier", "Modifier", "Newly created modifier.");

  func = RNA_def_function(srna, "remove", "rna_ObjectModifiers_remove",
                          MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "Remove an existing modifier from the object.";
  parm = RNA_def_property(func, "modifier", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Modifier");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Modifier to remove.");
}

void RNA_def_object_companions(QuorvixRNA *root)
{
  rna_def_object_base(root);
  rna_def_vertex_group(root);
  rna_def_material_slot(root);
  rna_def_dupli_object(root);
  rna_def_object_constraints(root);
  rna_def_object_modifiers(root);
}

#endif
