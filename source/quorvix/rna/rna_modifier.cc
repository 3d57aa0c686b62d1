/* An object's modifiers ("Modifier"), refined by type into one struct type per kind whose
 * settings follow the header in the same record, and the projector slots of the UV project
 * modifier ("UVProjector"). */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "RNA_services.h"
#include "rna_services.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QVI_string.h"

#include "customdata_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"

#include <cstring>

// Chooses the struct type from the type code in the shared ModifierData header, so a generic
// "Modifier" pointer exposes the settings of its own kind. Each case must return the type whose
// record really has that code, because the accessors below cast ptr->data to that record without a
// check. A kind newly defined with def_modifier_type stays a plain Modifier until it gets a case
// here.
static StructRNA *rna_Modifier_refine(PointerRNA *ptr)
{
  // Reading the data as ModifierData works for each kind because its record starts with this
  // header.
  switch (static_cast<ModifierData *>(ptr->data)->type) {
  case MODIFIER_TYPE_SUBSURF:
    return &RNA_SubsurfModifier;
  case MODIFIER_TYPE_BUILD:
    return &RNA_BuildModifier;
  case MODIFIER_TYPE_MIRROR:
    return &RNA_MirrorModifier;
  case MODIFIER_TYPE_DECIMATE:
    return &RNA_DecimateModifier;
  case MODIFIER_TYPE_ARMATURE:
    return &RNA_ArmatureModifier;
  case MODIFIER_TYPE_BOOLEAN:
    return &RNA_BooleanModifier;
  case MODIFIER_TYPE_ARRAY:
    return &RNA_ArrayModifier;
  case MODIFIER_TYPE_EDGESPLIT:
    return &RNA_EdgeSplitModifier;
  case MODIFIER_TYPE_UVPROJECT:
    return &RNA_UVProjectModifier;
  case MODIFIER_TYPE_MESHDEFORM:
    return &RNA_MeshDeformModifier;
  case MODIFIER_TYPE_BEVEL:
    return &RNA_BevelModifier;
  case MODIFIER_TYPE_MASK:
    return &RNA_MaskModifier;
  case MODIFIER_TYPE_MULTIRES:
    return &RNA_MultiresModifier;
  case MODIFIER_TYPE_SOLIDIFY:
    return &RNA_SolidifyModifier;
  case MODIFIER_TYPE_SCREW:
    return &RNA_ScrewModifier;
  default:
    /* The other deforming and simulating kinds have no type of their own yet. */
    return &RNA_Modifier;
  }
}

// Returns the owning object, or null when the pointer has no owner or its owner is not an object.
// The ID code is tested before the cast, so callers get a usable Object or null and must handle
// null.
static Object *rna_modifier_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

// Builds a path that finds the modifier by name, for example modifiers["Mirror"] for one named
// Mirror. The text is duplicated because buf ends with this call, so the caller receives its own
// string.
static char *rna_Modifier_path(PointerRNA *ptr)
{
  char buf[64];
  snprintf(buf, sizeof(buf), "modifiers[\"%s\"]", static_cast<ModifierData *>(ptr->data)->name);
  return QVI_str_dup(buf);
}

// Renames in three steps whose order matters: keep the old name, store the new one, then make it
// unique among the owner's modifiers. The animation paths are renamed last, because the uniqueness
// step may change md->name once more.
static void rna_Modifier_name_set(PointerRNA *ptr, const char *value)
{
  ModifierData *md = static_cast<ModifierData *>(ptr->data);
  char old_name[sizeof(md->name)];
  // The old name has to be copied out before the next line overwrites it, or the path rename would
  // have nothing to search for.
  QVI_str_copy_bounded(old_name, md->name, sizeof(old_name));
  QVI_str_copy_bounded(md->name, value, sizeof(md->name));
  // Without an object owner there is no list to compare with, so the name is stored as given, cut
  // to the size of the field.
  if (Object *ob = rna_modifier_owner(ptr)) {
    QKE_modifier_make_name_unique(&ob->modifiers, md);
  }
  // The hook is a table entry that may be empty; in that case the rename still takes place but
  // animation paths keep the old name.
  if (RNA_anim_hooks.animdata_rename_paths_all) {
    RNA_anim_hooks.animdata_rename_paths_all("modifiers", old_name, md->name);
  }
}

// Default callback after a setting changes: tags the owner for re-evaluation, then announces a
// modifier change. The notifier goes out even when there is no owner, with a null reference.
static void rna_Modifier_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_MODIFIER, ptr->owner_id);
}

// Used by settings that point at another object. Such a change can alter which object has to be
// evaluated before which, so the scene's bases are sorted again after the normal update. Without a
// scene only the normal update runs.
static void rna_Modifier_dependency_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_Modifier_update(main, scene, ptr);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

// Views the pointer's data as the record of one modifier kind. The cast is unchecked, so T must be
// the record that rna_Modifier_refine stands for; the accessors below each name their own.
template <typename T> static T *rna_mod(PointerRNA *ptr)
{
  return static_cast<T *>(ptr->data);
}

/* Object pointers: never the owner, and of obtype when obtype is not -1; no user counting. */
static void rna_modifier_object_store(PointerRNA *ptr, Object **slot, PointerRNA value,
                                      int obtype)
{
  Object *ob = static_cast<Object *>(value.data);
  // Choosing the owner itself leaves the slot as it was and does not clear it. A null value skips
  // this test and the next one, and so empties the slot.
  if (ob && ob == rna_modifier_owner(ptr)) {
    return;
  }
  // An object of the wrong type is also ignored, keeping the earlier choice. With obtype -1 the
  // test is skipped: the mirror object may be of any type, while the boolean object must be a
  // mesh.
  if (ob && obtype >= 0 && ob->type != obtype) {
    return;
  }
  *slot = ob;
}

// Generates one setter for an object pointer. The name argument joins the type tag and the
// property identifier used in def_mod_rows: Array_curve gives rna_Mod_Array_curve_set, which is
// the name mod_callback builds for the "curve" row of "Array".
#define MOD_OBJECT_SET(name, T, field, obtype)                                                 \
  static void rna_Mod_##name##_set(PointerRNA *ptr, PointerRNA value)                          \
  {                                                                                            \
    rna_modifier_object_store(ptr, &rna_mod<T>(ptr)->field, value, obtype);                    \
  }

// Each entry pairs with an 'o' row in the definitions below. Renaming a property there needs the
// same change here, since the two meet only through the generated name.
MOD_OBJECT_SET(Array_curve, ArrayModifierData, curve_ob, OB_CURVE)
MOD_OBJECT_SET(Array_end_cap, ArrayModifierData, end_cap, OB_MESH)
MOD_OBJECT_SET(Array_start_cap, ArrayModifierData, start_cap, OB_MESH)
MOD_OBJECT_SET(Array_offset_object, ArrayModifierData, offset_ob, -1)
MOD_OBJECT_SET(Boolean_object, BooleanModifierData, object, OB_MESH)
MOD_OBJECT_SET(Mask_armature, MaskModifierData, ob_arm, OB_ARMATURE)
MOD_OBJECT_SET(Mirror_mirror_object, MirrorModifierData, mirror_ob, -1)
MOD_OBJECT_SET(Screw_object, ScrewModifierData, ob_axis, -1)
MOD_OBJECT_SET(Armature_object, ArmatureModifierData, object, OB_ARMATURE)
MOD_OBJECT_SET(MeshDeform_object, MeshDeformModifierData, object, OB_MESH)

/* Names of the owner's vertex groups and of its mesh's UV layers; any other name clears. */
static void rna_modifier_name_validated(PointerRNA *ptr, char *field, int size, const char *value,
                                        bool uv_layer)
{
  // With no owning object there are no groups or layers to check against, so the field is emptied
  // whatever name was passed.
  if (!rna_modifier_owner(ptr)) {
    field[0] = '\0';
    return;
  }
  if (uv_layer) {
    rna_object_uv_layer_name_validate(ptr, value, field, size);
  }
  else {
    rna_object_deform_group_name_validate(ptr, value, field, size);
  }
}

// Generates one setter for a checked name. The field must be a character array inside the record,
// because sizeof(md->field) supplies the limit; for a pointer member it would give the size of the
// pointer instead.
#define MOD_NAME_SET(name, T, field, uv_layer)                                                 \
  static void rna_Mod_##name##_set(PointerRNA *ptr, const char *value)                         \
  {                                                                                            \
    T *md = rna_mod<T>(ptr);                                                                   \
    rna_modifier_name_validated(ptr, md->field, int(sizeof(md->field)), value, uv_layer);      \
  }

// The last argument picks the list that is searched: false for the vertex groups, true for the UV
// layers. The names pair with the 'g' rows in the definitions.
MOD_NAME_SET(Mask_vertex_group, MaskModifierData, vgroup, false)
MOD_NAME_SET(Solidify_vertex_group, SolidifyModifierData, defgrp_name, false)
MOD_NAME_SET(Armature_vertex_group, ArmatureModifierData, defgrp_name, false)
MOD_NAME_SET(MeshDeform_vertex_group, MeshDeformModifierData, defgrp_name, false)
MOD_NAME_SET(UVProject_uv_layer, UVProjectModifierData, uvlayer_name, true)

static void rna_Mod_Multires_levels_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = static_cast<unsigned char>(rna_mod<MultiresModifierData>(ptr)->totlvl);
}

/* The levels are bytes: 0 to 255 read as such. */
#define MOD_MULTIRES_LEVEL(name, field)                                                        \
  static int rna_Mod_Multires_##name##_get(PointerRNA *ptr)                                    \
  {                                                                                            \
    return static_cast<unsigned char>(rna_mod<MultiresModifierData>(ptr)->field);              \
  }                                                                                            \
  static void rna_Mod_Multires_##name##_set(PointerRNA *ptr, int value)                        \
  {                                                                                            \
    value = value < 0 ? 0 : (value > 255 ? 255 : value);                                       \
    rna_mod<MultiresModifierData>(ptr)->field = static_cast<char>(value);                      \
  }

// The cast to unsigned char in the getter matters above 127: a stored 200 would read as -56 where
// char is signed, but comes back as 200. The setter clamps to the byte, so 300 becomes 255 and
// does not wrap to 44. It does not compare with totlvl; that limit comes from
// rna_Mod_Multires_levels_range.
MOD_MULTIRES_LEVEL(levels, lvl)
MOD_MULTIRES_LEVEL(sculpt_levels, sculptlvl)
MOD_MULTIRES_LEVEL(render_levels, renderlvl)
static int rna_Mod_Multires_total_levels_get(PointerRNA *ptr)
{
  // Has a getter only, because the property is defined as read-only. The same unsigned read as for
  // the other levels keeps the values comparable.
  return static_cast<unsigned char>(rna_mod<MultiresModifierData>(ptr)->totlvl);
}

// Object data is a Mesh only when the object type is OB_MESH, so the type is tested before the
// cast. Null covers both a missing owner and an owner of another type.
static Mesh *rna_modifier_owner_mesh(PointerRNA *ptr)
{
  Object *ob = rna_modifier_owner(ptr);
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

/* The displacement layer (face data type 19) that is active among its kind. */
static const CustomDataLayer *rna_multires_displacement_layer(const Mesh *me)
{
  // The first layer of the kind stores the active index relative to itself. With layer types 5,
  // 19, 19 and active 1 on the first 19, i is 1 and the result is layer 2. If that position lies
  // past the end or holds another type, the first layer of the kind is used.
  const CustomData &fdata = me->fdata;
  for (int i = 0; i < fdata.totlayer; i++) {
    if (fdata.layers[i].type == 19) {
      const int active = i + fdata.layers[i].active;
      return active < fdata.totlayer && fdata.layers[active].type == 19 ? &fdata.layers[active]
                                                                         : &fdata.layers[i];
    }
  }
  // Reached when the mesh has no layer of this kind, including when it has no face layers at all.
  return nullptr;
}

// Reads the external flag of the displacement layer. No mesh, no such layer and a cleared flag all
// read as 0.
static int rna_Mod_Multires_external_get(PointerRNA *ptr)
{
  const Mesh *me = rna_modifier_owner_mesh(ptr);
  const CustomDataLayer *layer = me ? rna_multires_displacement_layer(me) : nullptr;
  return layer && (layer->flag & CD_FLAG_EXTERNAL) ? 1 : 0;
}

// Finds the record holding the external file name. It belongs to the mesh's face data, not to the
// modifier, so modifiers on objects sharing that mesh see the same one. Null means no mesh owner
// or no such record.
static CustomDataExternal *rna_multires_external(PointerRNA *ptr)
{
  Mesh *me = rna_modifier_owner_mesh(ptr);
  return me ? me->fdata.external : nullptr;
}

static void rna_Mod_Multires_filename_get(PointerRNA *ptr, char *value)
{
  const CustomDataExternal *external = rna_multires_external(ptr);
  // The sizeof is fine with a null external, since its operand is not evaluated; only the field's
  // type counts. A missing record reads as an empty name.
  QVI_str_copy_bounded(value, external ? external->filename : "", sizeof(external->filename));
}

// Has to agree with the getter: both treat a missing record as an empty name. The length leaves
// out the terminating zero.
static int rna_Mod_Multires_filename_length(PointerRNA *ptr)
{
  const CustomDataExternal *external = rna_multires_external(ptr);
  return external ? int(strlen(external->filename)) : 0;
}

// Changes the name only when the record already exists. With no record the value is dropped, as
// none is created here.
static void rna_Mod_Multires_filename_set(PointerRNA *ptr, const char *value)
{
  if (CustomDataExternal *external = rna_multires_external(ptr)) {
    QVI_str_copy_bounded(external->filename, value, sizeof(external->filename));
  }
}

// Bound means that the cage coordinates exist; there is no separate flag to keep in step.
static int rna_Mod_MeshDeform_is_bound_get(PointerRNA *ptr)
{
  return rna_mod<MeshDeformModifierData>(ptr)->bindcagecos != nullptr;
}

/* Lowering the count empties the slots past it; each emptied projector gives up its user. */
static void rna_Mod_UVProject_num_projectors_set(PointerRNA *ptr, int value)
{
  UVProjectModifierData *umd = rna_mod<UVProjectModifierData>(ptr);
  // The clamp comes before the loop so that it starts inside the array. A request for 0 becomes 1,
  // which keeps at least one slot.
  value = value < 1 ? 1 : (value > MOD_UVPROJECT_MAXPROJECTORS ? MOD_UVPROJECT_MAXPROJECTORS
                                                               : value);
  umd->num_projectors = value;
  // Going from 5 projectors to 3 empties slots 3 and 4 and leaves 0 to 2 alone. The loop runs to
  // the end of the array and not to the old count, so anything set further up is released too.
  for (int i = value; i < MOD_UVPROJECT_MAXPROJECTORS; i++) {
    if (umd->projectors[i]) {
      // The user has to be given up before the slot is cleared, because the slot is what leads to
      // the object.
      QKE_id_user_decrement(&umd->projectors[i]->id);
      umd->projectors[i] = nullptr;
    }
  }
}

// Clamps the stored count again on reading. The iterator and the index lookup both take their
// limit from here, so an odd value in the record cannot lead them past the projectors array.
static int rna_Mod_UVProject_projectors_length(PointerRNA *ptr)
{
  const int count = rna_mod<UVProjectModifierData>(ptr)->num_projectors;
  return count < 0 ? 0 : (count > MOD_UVPROJECT_MAXPROJECTORS ? MOD_UVPROJECT_MAXPROJECTORS : count);
}

/* Items are the object slots themselves, so a projector's object can be set through them. */
static void rna_Mod_UVProject_projectors_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  UVProjectModifierData *umd = rna_mod<UVProjectModifierData>(ptr);
  // Clearing comes first because it would wipe the parent set on the next line, which
  // rna_Mod_UVProject_projectors_get needs to derive each item.
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  // The stride is the size of a pointer, since the array holds Object pointers. Each item is thus
  // the address of a slot, and its data is an Object ** even when the slot is empty.
  rna_iterator_array_start(iter, umd->projectors, int(sizeof(Object *)),
                           rna_Mod_UVProject_projectors_length(ptr), 0, nullptr);
  // With a count of zero there is no item to describe, so iter->ptr keeps its cleared value.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_UVProjector, rna_iterator_array_get(iter));
  }
}

// Derives the item from the parent pointer kept by begin, so the projector keeps its link to the
// modifier's owner.
static PointerRNA rna_Mod_UVProject_projectors_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_UVProjector, rna_iterator_array_get(iter));
}

static void rna_Mod_UVProject_projectors_next(CollectionIterator *iter)
{
  // Advances first, then refreshes iter->ptr only if an item remains; past the end there is no
  // slot to derive from.
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_Mod_UVProject_projectors_get(iter);
  }
}

// Uses the same length as the iterator, so an index works here exactly when iteration would reach
// it. With 3 projectors, indices 0 to 2 are found, while -1 and 3 give the null pointer.
static PointerRNA rna_Mod_UVProject_projectors_lookup_int(PointerRNA *ptr, int index)
{
  if (index < 0 || index >= rna_Mod_UVProject_projectors_length(ptr)) {
    return PointerRNA_NULL;
  }
  return rna_pointer_derive_child(ptr, &RNA_UVProjector,
                                  &rna_mod<UVProjectModifierData>(ptr)->projectors[index]);
}

static PointerRNA rna_UVProjector_object_get(PointerRNA *ptr)
{
  // The data is the slot's address, so one dereference gives the object, which may be null. The ID
  // address is taken only for a real object.
  Object *ob = *static_cast<Object **>(ptr->data);
  PointerRNA result;
  RNA_pointer_make_for_id(ob ? &ob->id : nullptr, &result);
  return result;
}

// Keeps the user count in step with the slot: the old object gives up a user, the new one gains
// one. This matches the release in rna_Mod_UVProject_num_projectors_set and differs from
// rna_modifier_object_store, which does not count. Assigning the same object again lowers and then
// raises its count, leaving it unchanged.
static void rna_UVProjector_object_set(PointerRNA *ptr, PointerRNA value)
{
  Object **slot = static_cast<Object **>(ptr->data);
  if (*slot) {
    QKE_id_user_decrement(&(*slot)->id);
  }
  *slot = static_cast<Object *>(value.data);
  if (*slot) {
    QKE_id_user_increment(&(*slot)->id);
  }
}

// Needed because the property names no record field. A missing image is passed on as a null ID;
// the member address is not formed from a null image.
static PointerRNA rna_Mod_UVProject_image_get(PointerRNA *ptr)
{
  Image *ima = rna_mod<UVProjectModifierData>(ptr)->image;
  PointerRNA result;
  RNA_pointer_make_for_id(ima ? &ima->id : nullptr, &result);
  return result;
}

// Follows the same pattern as the projector setter: release the old image, store, then take a user
// on the new one. Storing null only releases. The old user must be dropped before the field is
// overwritten, or its image could no longer be reached from here.
static void rna_Mod_UVProject_image_set(PointerRNA *ptr, PointerRNA value)
{
  UVProjectModifierData *umd = rna_mod<UVProjectModifierData>(ptr);
  if (umd->image) {
    QKE_id_user_decrement(&umd->image->id);
  }
  umd->image = static_cast<Image *>(value.data);
  if (umd->image) {
    QKE_id_user_increment(&umd->image->id);
  }
}

#else

/* The kinds in menu order under their headings; ObjectModifiers.new offers them too. */
const EnumPropertyItem rna_modifier_type_items[] = {
    {0, "", 0, "Generate", ""},
    {12, "ARRAY", 457, "Array", ""},
    {24, "BEVEL", 458, "Bevel", ""},
    {11, "BOOLEAN", 459, "Boolean", ""},
    {4, "BUILD", 460, "Build", ""},
    {6, "DECIMATE", 461, "Decimate", ""},
    {13, "EDGE_SPLIT", 462, "Edge Split", ""},
    {27, "MASK", 463, "Mask", ""},
    {5, "MIRROR", 464, "Mirror", ""},
    {29, "MULTIRES", 465, "Multiresolution", ""},
    {34, "SCREW", 466, "Screw", ""},
    {33, "SOLIDIFY", 467, "Solidify", ""},
    {1, "SUBSURF", 468, "Subdivision Surface", ""},
    {15, "UV_PROJECT", 469, "UV Project", ""},
    {0, "", 0, "Deform", ""},
    {8, "ARMATURE", 470, "Armature", ""},
    {17, "CAST", 471, "Cast", ""},
    {3, "CURVE", 472, "Curve", ""},
    {14, "DISPLACE", 473, "Displace", ""},
    {9, "HOOK", 474, "Hook", ""},
    {2, "LATTICE", 475, "Lattice", ""},
    {18, "MESH_DEFORM", 476, "Mesh Deform", ""},
    {25, "SHRINKWRAP", 477, "Shrinkwrap", ""},
    {28, "SIMPLE_DEFORM", 478, "Simple Deform", ""},
    {16, "SMOOTH", 479, "Smooth", ""},
    {7, "WAVE", 480, "Wave", ""},
    {0, "", 0, "Simulate", ""},
    {22, "CLOTH", 481, "Cloth", ""},
    {23, "COLLISION", 482, "Collision", ""},
    {21, "EXPLODE", 483, "Explode", ""},
    {26, "FLUID_SIMULATION", 484, "Fluid Simulation", ""},
    {20, "PARTICLE_INSTANCE", 485, "Particle Instance", ""},
    {19, "PARTICLE_SYSTEM", 486, "Particle System", ""},
    {31, "SMOKE", 487, "Smoke", ""},
    {10, "SOFT_BODY", 488, "Soft Body", ""},
    {30, "SURFACE", 489, "Surface", ""},
    {0, nullptr, 0, nullptr, nullptr},
};


// The callbacks are given as text because the functions themselves are compiled only in the
// RNA_RUNTIME half of this file. A change to either function's name must be made in its string as
// well, and this half's compile does not notice a mismatch.
static const char *const MOD_UPDATE = "rna_Modifier_update";
static const char *const MOD_DEPENDENCY = "rna_Modifier_dependency_update";

// Builds the name of a generated accessor: "Array", "curve" and "set" give
// rna_Mod_Array_curve_set. The type tag is the short form passed to def_mod_rows, not the struct
// identifier "ArrayModifier".
static const char *mod_callback(const char *type, const char *property, const char *what)
{
  // The fixed part takes 8 characters and the terminator one, which leaves 39 for the type tag; a
  // longer one would be cut and name a different function.
  char prefix[48];
  snprintf(prefix, sizeof(prefix), "rna_Mod_%s", type);
  return rna_kept_callback_name(prefix, property, what);
}

/* One setting of a modifier record: 'b' bit of field, 'B' whole-field boolean, 'i' int,
 * 'f' float, 'v' float array of bit elements, 'e' enum, 'o' object pointer (accessor
 * rna_Mod_<type>_<identifier>_set), 'g' validated name (same accessor). update 'M' or 'D', or
 * 0 for none. */
struct ModRow {
  // Rows are filled by position, so reaching a late member means writing out those before it. In a
  // flag row the mask is the tenth value, after the subtype and four range zeros; the items come
  // eleventh and the update code twelfth.
  char kind;
  // The identifier serves twice, as the property's name and as part of the accessor name for 'o'
  // and 'g' rows. The field must be a member of the record given to def_modifier_type.
  const char *identifier, *ui_name, *field;
  int subtype = PROP_NONE;
  // Hard limits, used by 'i', 'f' and 'v' rows only.
  double min = 0, max = 0;
  // Interface range inside the hard limits. Equal values, such as the default zeros, mean that no
  // separate range is set.
  double soft_min = 0, soft_max = 0;
  // Has two meanings: the mask for 'b' and the number of elements for 'v'.
  int bit = 0;
  const EnumPropertyItem *items = nullptr;
  // A row that leaves this out still gets the normal update, so having none takes an explicit 0 at
  // the end.
  char update = 'M';
};

// Turns each row into one property of srna. The type tag is used only to form accessor names, so
// it has to match the prefix used in MOD_OBJECT_SET and MOD_NAME_SET.
static void def_mod_rows(StructRNA *srna, const char *type, std::initializer_list<ModRow> rows)
{
  for (const ModRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
    case 'B':
      // A mask of 0 selects the whole-field form. For 'B' any value in r.bit is therefore ignored.
      prop = rna_def_field_number(srna, 'b', r.identifier, r.field, r.subtype, 0, 0,
                                  r.kind == 'b' ? r.bit : 0);
      break;
    case 'i':
    case 'f':
      prop = rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max, 0);
      break;
    case 'v':
      // Defined first as a single float and then widened to an array, so the one pair of limits
      // covers all elements.
      prop = rna_def_field_number(srna, 'f', r.identifier, r.field, r.subtype, r.min, r.max, 0);
      RNA_def_property_array(prop, r.bit);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_sdna(prop, nullptr, r.field);
      RNA_def_property_enum_items(prop, r.items);
      break;
    case 'o':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      RNA_def_property_pointer_sdna(prop, nullptr, r.field);
      RNA_def_property_struct_type(prop, "Object");
      // Only the setter is replaced; reading goes through the field named above. The custom setter
      // is what applies the object type filter.
      RNA_def_property_pointer_funcs(prop, nullptr, mod_callback(type, r.identifier, "set"),
                                     nullptr);
      // PF_NOT_SELF states at definition time the rule that rna_modifier_object_store also
      // enforces when a value is set.
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
      break;
    default: /* 'g' */
      // Any kind letter not handled above lands here, so a mistyped letter produces a string
      // property and no error.
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      RNA_def_property_string_sdna(prop, nullptr, r.field);
      RNA_def_property_string_funcs(prop, nullptr, nullptr,
                                    mod_callback(type, r.identifier, "set"));
      break;
    }
    // The array's "count" allows 1 to INT_MAX but shows 1 to 1000 in the interface. The build
    // "seed" leaves both soft limits at 0 and skips this call.
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 1, 3);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    // Settings marked 'D' also sort the scene's bases; any other non-zero code means the plain
    // update.
    if (r.update) {
      RNA_def_property_update(prop, 0, r.update == 'D' ? MOD_DEPENDENCY : MOD_UPDATE);
    }
  }
}

// Starts a kind as a type derived from "Modifier" and bound to its own record, so the shared
// header settings are inherited and def_mod_rows can name that record's fields. For generic
// pointers to show up as this type, rna_Modifier_refine needs a case returning it.
static StructRNA *def_modifier_type(QuorvixRNA *root, const char *identifier, const char *record,
                                    const char *ui_name, const char *description, int icon)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "Modifier");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_sdna(srna, record);
  RNA_def_struct_ui_icon(srna, icon);
  return srna;
}

// Shared by the multires and subsurf kinds, which store the value in differently named fields,
// simple and subdivType.
static const EnumPropertyItem subdivision_type_items[] = {
    {0, "CATMULL_CLARK", 0, "Catmull-Clark", ""},
    {1, "SIMPLE", 0, "Simple", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Stands for no practical limit on float settings. It is a double to match ModRow, yet still fits
// a float field.
static constexpr double UNBOUNDED = FLT_MAX;

static void rna_def_modifier_base(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Modifier", nullptr);
  RNA_def_struct_ui_text_set(srna, "Modifier", "Modifier affecting the geometry data of an object");
  RNA_def_struct_sdna(srna, "ModifierData");
  // Both callbacks work through the header only, so they serve every derived kind.
  RNA_def_struct_refine_func(srna, "rna_Modifier_refine");
  RNA_def_struct_path_func(srna, "rna_Modifier_path");

  // The name is set through rna_Modifier_name_set, which keeps it unique on the object and moves
  // animation paths along with it.
  PropertyRNA *prop =
      rna_def_element_name(srna, "rna_Modifier_name_set", "", int(0x05160005u), nullptr);

  // Five switches share the one mode field, each with its own mask: realtime and render together
  // are 0x3. Changing expanded or render runs no update callback, so the object is not tagged for
  // them. Only realtime may be changed on linked data.
  const struct {
    const char *identifier, *ui_name;
    int bit;
    bool update, in_library;
  } modes[] = {
      {"editmode", "Editmode", 0x4, true, false},
      {"expanded", "Expanded", 0x10, false, false},
      {"on_cage", "On Cage", 0x8, true, false},
      {"realtime", "Realtime", 0x1, true, true},
      {"render", "Render", 0x2, false, false},
  };
  for (const auto &m : modes) {
    prop = rna_def_field_flag(srna, m.identifier, "mode", m.bit, m.ui_name,
                              m.update ? MOD_UPDATE : nullptr);
    if (m.in_library) {
      RNA_def_property_add_flag(prop, PF_EDITABLE_IN_LIBRARY);
    }
  }

  // Read-only because the type code tells which record lies behind the pointer. Writing another
  // code would make rna_Modifier_refine treat the same memory as a different struct.
  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "type");
  RNA_def_property_enum_items(prop, rna_modifier_type_items);
  // The default is a value and not a position in the list: 12 is ARRAY.
  RNA_def_property_enum_default(prop, 12);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  RNA_def_property_ui_text_set(prop, "Type", "");
}

// The same srna variable is reused for one kind after another, so the rows and extra properties of
// a kind must be defined before the next def_modifier_type call replaces it.
static void rna_def_generate_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = def_modifier_type(root, "ArrayModifier", "ArrayModifierData",
                                      "Array Modifier", "Array duplication modifier", 457);
  static const EnumPropertyItem fit_items[] = {
      {0, "FIXED_COUNT", 0, "Fixed Count", ""},
      {1, "FIT_LENGTH", 0, "Fit Length", ""},
      {2, "FIT_CURVE", 0, "Fit Curve", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The three offset kinds are separate bits of offset_type and can be combined: constant plus
  // object offset is 0x1 | 0x4 = 0x5. The two merge settings share a label but not a mask. The
  // relative displacement is stored in the field named scale, the constant one in offset.
  def_mod_rows(srna, "Array",
               {
                   {'b', "constant_offset", "Constant Offset", "offset_type", PROP_TRANSLATION,
                    0, 0, 0, 0, 0x1},
                   {'v', "constant_offset_displacement", "Constant Offset Displacement", "offset",
                    PROP_TRANSLATION, -UNBOUNDED, UNBOUNDED, -10000, 10000, 3},
                   {'i', "count", "Count", "count", PROP_NONE, 1, INT_MAX, 1, 1000},
                   {'o', "curve", "Curve", "curve_ob", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'o', "end_cap", "End Cap", "end_cap", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'e', "fit_type", "Fit Type", "fit_type", PROP_NONE, 0, 0, 0, 0, 0, fit_items},
                   {'f', "length", "Length", "length", PROP_DISTANCE, 0, 2147483648.0, 0, 10000},
                   {'f', "merge_distance", "Merge Distance", "merge_dist", PROP_DISTANCE, 0,
                    UNBOUNDED, 0, 1},
                   {'b', "merge_end_vertices", "Merge Vertices", "flags", PROP_NONE, 0, 0, 0, 0,
                    0x2},
                   {'b', "merge_adjacent_vertices", "Merge Vertices", "flags", PROP_NONE, 0, 0, 0,
                    0, 0x1},
                   {'b', "add_offset_object", "Object Offset", "offset_type", PROP_NONE, 0, 0, 0,
                    0, 0x4},
                   {'o', "offset_object", "Object Offset", "offset_ob", PROP_NONE, 0, 0, 0, 0, 0,
                    nullptr, 'D'},
                   {'b', "relative_offset", "Relative Offset", "offset_type", PROP_TRANSLATION, 0,
                    0, 0, 0, 0x2},
                   {'v', "relative_offset_displacement", "Relative Offset Displacement", "scale",
                    PROP_TRANSLATION, -UNBOUNDED, UNBOUNDED, -10000, 10000, 3},
                   {'o', "start_cap", "Start Cap", "start_cap"},
               });

  srna = def_modifier_type(root, "BevelModifier", "BevelModifierData", "Bevel Modifier",
                           "Bevel modifier to make edges and vertices more rounded", 458);
  // The values are stored numbers, not positions: LARGEST is written as 256. Renumbering them
  // would change the meaning of records already holding a value.
  static const EnumPropertyItem weight_items[] = {
      {0, "AVERAGE", 0, "Average", ""},
      {128, "SHARPEST", 0, "Sharpest", ""},
      {256, "LARGEST", 0, "Largest", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem limit_items[] = {
      {0, "NONE", 0, "None", ""},
      {8, "ANGLE", 0, "Angle", ""},
      {16, "WEIGHT", 0, "Weight", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The two enums use different fields, e_flags and lim_flags, while only_vertices is a single bit
  // of flags.
  def_mod_rows(srna, "Bevel",
               {
                   {'f', "angle", "Angle", "bevel_angle", PROP_NONE, 0, 180},
                   {'e', "edge_weight_method", "Edge Weight Method", "e_flags", PROP_NONE, 0, 0, 0,
                    0, 0, weight_items},
                   {'e', "limit_method", "Limit Method", "lim_flags", PROP_NONE, 0, 0, 0, 0, 0,
                    limit_items},
                   {'b', "only_vertices", "Only Vertices", "flags", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'f', "width", "Width", "value", PROP_DISTANCE, 0, UNBOUNDED, 0, 10},
               });

  srna = def_modifier_type(root, "BooleanModifier", "BooleanModifierData", "Boolean Modifier",
                           "Boolean operations modifier", 459);
  static const EnumPropertyItem operation_items[] = {
      {0, "INTERSECT", 0, "Intersect", ""},
      {1, "UNION", 0, "Union", ""},
      {2, "DIFFERENCE", 0, "Difference", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The object goes through a setter that accepts meshes only, so choosing a lamp or a curve
  // leaves the earlier operand in place.
  def_mod_rows(srna, "Boolean",
               {
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'e', "operation", "Operation", "operation", PROP_NONE, 0, 0, 0, 0, 0,
                    operation_items},
               });

  srna = def_modifier_type(root, "BuildModifier", "BuildModifierData", "Build Modifier",
                           "Build effect modifier", 460);
  // The start may be negative, but the length is at least 1. The randomize row uses the whole
  // field, so it needs no mask.
  def_mod_rows(srna, "Build",
               {
                   {'f', "length", "Length", "length", PROP_TIME, 1, 300000},
                   {'B', "randomize", "Randomize", "randomize"},
                   {'i', "seed", "Seed", "seed", PROP_NONE, 1, 300000},
                   {'f', "frame_start", "Start", "start", PROP_TIME, -300000, 300000},
               });

  srna = def_modifier_type(root, "DecimateModifier", "DecimateModifierData", "Decimate Modifier",
                           "Decimation modifier", 461);
  // The ratio is a fraction from 0 to 1, although its field is called percent: one half is stored
  // as 0.5, not 50.
  def_mod_rows(srna, "Decimate", {{'f', "ratio", "Ratio", "percent", PROP_NONE, 0, 1}});
  // Defined outside the rows because it is read-only, which a ModRow cannot express.
  PropertyRNA *prop = RNA_def_property(srna, "face_count", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "faceCount");
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Face Count",
                               "The current number of faces in the decimated mesh");

  srna = def_modifier_type(root, "EdgeSplitModifier", "EdgeSplitModifierData",
                           "EdgeSplit Modifier", "Edge splitting modifier to create sharp edges",
                           462);
  // The angle test and the sharp-edge test are independent bits; with both on, flags holds 0x2 |
  // 0x4 = 0x6.
  def_mod_rows(srna, "EdgeSplit",
               {
                   {'f', "split_angle", "Split Angle", "split_angle", PROP_NONE, 0, 180},
                   {'b', "use_edge_angle", "Use Edge Angle", "flags", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "use_sharp", "Use Sharp Edges", "flags", PROP_NONE, 0, 0, 0, 0, 0x4},
               });

  srna = def_modifier_type(root, "MaskModifier", "MaskModifierData", "Mask Modifier",
                           "Mask modifier to hide parts of the mesh", 463);
  static const EnumPropertyItem mask_mode_items[] = {
      {0, "VERTEX_GROUP", 0, "Vertex Group", ""},
      {1, "ARMATURE", 0, "Armature", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The mode does not restrict the other settings: armature and vertex_group can both be set in
  // either mode and keep their values when it changes.
  def_mod_rows(srna, "Mask",
               {
                   {'o', "armature", "Armature", "ob_arm", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'b', "invert", "Invert", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'e', "mode", "Mode", "mode", PROP_NONE, 0, 0, 0, 0, 0, mask_mode_items},
                   {'g', "vertex_group", "Vertex Group", "vgroup"},
               });

  srna = def_modifier_type(root, "MirrorModifier", "MirrorModifierData", "Mirror Modifier",
                           "Mirroring modifier", 464);
  // All switches share the flag field, so each mask must stay distinct. Mirroring on all three
  // axes is 0x8 | 0x10 | 0x20 = 0x38, apart from the clip, UV and vertex group bits.
  def_mod_rows(srna, "Mirror",
               {
                   {'b', "clip", "Clip", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'f', "merge_limit", "Merge Limit", "tolerance", PROP_DISTANCE, 0, UNBOUNDED, 0,
                    1},
                   {'o', "mirror_object", "Mirror Object", "mirror_ob", PROP_NONE, 0, 0, 0, 0, 0,
                    nullptr, 'D'},
                   {'b', "mirror_u", "Mirror U", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "mirror_v", "Mirror V", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "mirror_vertex_groups", "Mirror Vertex Groups", "flag", PROP_NONE, 0, 0,
                    0, 0, 0x40},
                   {'b', "x", "X", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
                   {'b', "y", "Y", "flag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'b', "z", "Z", "flag", PROP_NONE, 0, 0, 0, 0, 0x20},
               });

  srna = def_modifier_type(root, "MultiresModifier", "MultiresModifierData", "Multires Modifier",
                           "Multiresolution mesh modifier", 465);
  // Worked out from the mesh's displacement layer and not stored in the modifier, hence a getter
  // with no field, no setter and no editing.
  prop = RNA_def_property(srna, "external", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Mod_Multires_external_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "External", "");
  // The text lives in the mesh's external data, so all three accessors are needed in place of a
  // record field. Setting it has no effect while that data is missing.
  prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_Mod_Multires_filename_get",
                                "rna_Mod_Multires_filename_length",
                                "rna_Mod_Multires_filename_set");
  RNA_def_property_string_maxlength(prop, 240);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Filename", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  // Each accessor entry must match a function made by MOD_MULTIRES_LEVEL or, for total_levels, the
  // separate getter. As with subsurf, changing the render level runs no update callback.
  const struct {
    const char *identifier, *ui_name, *accessor;
    bool editable, update;
  } levels[] = {
      {"levels", "Levels", "levels", true, true},
      {"render_levels", "Render Levels", "render_levels", true, false},
      {"sculpt_levels", "Sculpt Levels", "sculpt_levels", true, true},
      {"total_levels", "Total Levels", "total_levels", false, false},
  };
  for (const auto &l : levels) {
    prop = RNA_def_property(srna, l.identifier, PROP_INT, PROP_UNSIGNED);
    // These are the outer limits of a byte. For the editable levels the range callback narrows
    // them to the current total: with totlvl 4 the range is 0 to 4.
    RNA_def_property_range(prop, 0, 255);
    RNA_def_property_int_funcs(prop, mod_callback("Multires", l.accessor, "get"),
                               l.editable ? mod_callback("Multires", l.accessor, "set") : nullptr,
                               l.editable ? "rna_Mod_Multires_levels_range" : nullptr);
    if (!l.editable) {
      RNA_def_property_remove_flag(prop, PF_EDITABLE);
    }
    RNA_def_property_ui_text_set(prop, l.ui_name, "");
    if (l.update) {
      RNA_def_property_update(prop, 0, MOD_UPDATE);
    }
  }
  def_mod_rows(srna, "Multires",
               {
                   {'b', "optimal_display", "Optimal Display", "flags", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'e', "subdivision_type", "Subdivision Type", "simple", PROP_NONE, 0, 0, 0, 0,
                    0, subdivision_type_items},
               });

  srna = def_modifier_type(root, "ScrewModifier", "ScrewModifierData", "Screw Modifier",
                           "Revolve edges", 466);
  static const EnumPropertyItem axis_items[] = {
      {0, "X", 0, "X Axis", ""},
      {1, "Y", 0, "Y Axis", ""},
      {2, "Z", 0, "Z Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The interface ranges are narrower than the hard ones: steps may be typed up to 10000 but are
  // offered up to 512. Both step counts start at 2. The two normal settings and the object screw
  // are separate bits of flag.
  def_mod_rows(srna, "Screw",
               {
                   {'f', "angle", "Angle", "angle", PROP_ANGLE, -UNBOUNDED, UNBOUNDED},
                   {'e', "axis", "Axis", "axis", PROP_NONE, 0, 0, 0, 0, 0, axis_items},
                   {'b', "use_normal_calculate", "Calc Order", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "use_normal_flip", "Flip", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'i', "iterations", "Iterations", "iter", PROP_UNSIGNED, 1, 10000, 1, 100},
                   {'o', "object", "Object", "ob_axis", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'b', "use_object_screw_offset", "Object Screw", "flag", PROP_NONE, 0, 0, 0, 0,
                    0x4},
                   {'i', "render_steps", "Render Steps", "render_steps", PROP_UNSIGNED, 2, 10000,
                    2, 512},
                   {'f', "screw_offset", "Screw", "screw_ofs", PROP_DISTANCE, -UNBOUNDED,
                    UNBOUNDED, -10000, 10000},
                   {'i', "steps", "Steps", "steps", PROP_UNSIGNED, 2, 10000, 2, 512},
               });

  srna = def_modifier_type(root, "SolidifyModifier", "SolidifyModifierData",
                           "Solidify Modifier",
                           "Create a solid skin by extruding, compensating for sharp angles", 467);
  // Watch the field names here: the property "offset" is stored in offset_fac, while the record's
  // field called offset holds the thickness. Swapping them would still look plausible, as both are
  // floats with the same hard limits.
  def_mod_rows(srna, "Solidify",
               {
                   {'b', "use_even_offset", "Even Thickness", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "use_rim", "Fill Rim", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'b', "use_quality_normals", "High Quality Normals", "flag", PROP_NONE, 0, 0, 0,
                    0, 0x4},
                   {'f', "edge_crease_inner", "Inner Crease", "crease_inner", PROP_FACTOR, 0, 1},
                   {'f', "offset", "Offset", "offset_fac", PROP_DISTANCE, -UNBOUNDED, UNBOUNDED, -1,
                    1},
                   {'f', "edge_crease_outer", "Outer Crease", "crease_outer", PROP_FACTOR, 0, 1},
                   {'f', "edge_crease_rim", "Rim Crease", "crease_rim", PROP_FACTOR, 0, 1},
                   {'f', "thickness", "Thickness", "offset", PROP_DISTANCE, -UNBOUNDED, UNBOUNDED,
                    -10, 10},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
                   {'b', "invert", "Vertex Group Invert", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
               });

  srna = def_modifier_type(root, "SubsurfModifier", "SubsurfModifierData", "Subsurf Modifier",
                           "Subdivision surface modifier", 468);
  // Levels are offered from 0 to 6 but accept up to 32767, the largest signed 16-bit value. The
  // render_levels row spells out the mask and items placeholders only to reach the final 0, which
  // turns off its update.
  def_mod_rows(srna, "Subsurf",
               {
                   {'i', "levels", "Levels", "levels", PROP_UNSIGNED, 0, 32767, 0, 6},
                   {'b', "optimal_display", "Optimal Display", "flags", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'i', "render_levels", "Render Levels", "renderLevels", PROP_UNSIGNED, 0, 32767,
                    0, 6, 0, nullptr, 0},
                   {'b', "subsurf_uv", "Subdivide UVs", "flags", PROP_NONE, 0, 0, 0, 0, 0x8},
                   {'e', "subdivision_type", "Subdivision Type", "subdivType", PROP_NONE, 0, 0, 0,
                    0, 0, subdivision_type_items},
               });

  srna = def_modifier_type(root, "UVProjectModifier", "UVProjectModifierData",
                           "UV Project Modifier",
                           "UV projection modifier to sets UVs from a projector", 469);
  // Aspect ratios start at 1 while scales may go down to 0. The uv_layer name is checked against
  // the owner's mesh when it is set.
  def_mod_rows(srna, "UVProject",
               {
                   {'f', "aspect_x", "Horizontal Aspect Ratio", "aspectx", PROP_NONE, 1, UNBOUNDED,
                    1, 1000},
                   {'f', "scale_x", "Horizontal Scale", "scalex", PROP_NONE, 0, UNBOUNDED, 0, 1000},
                   {'b', "override_image", "Override Image", "flags", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'g', "uv_layer", "UV Layer", "uvlayer_name"},
                   {'f', "aspect_y", "Vertical Aspect Ratio", "aspecty", PROP_NONE, 1, UNBOUNDED, 1,
                    1000},
                   {'f', "scale_y", "Vertical Scale", "scaley", PROP_NONE, 0, UNBOUNDED, 0, 1000},
               });
  // Not an 'o' row, because the target is an Image and its accessors must count users.
  prop = RNA_def_property(srna, "image", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Image");
  RNA_def_property_pointer_funcs(prop, "rna_Mod_UVProject_image_get",
                                 "rna_Mod_UVProject_image_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Image", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  // Read straight from the field but written through a setter, since lowering the count also has
  // to empty slots and release their objects. The setter clamps on its own and does not rely on
  // the range given here.
  prop = RNA_def_property(srna, "num_projectors", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "num_projectors");
  RNA_def_property_range(prop, 1, 10);
  RNA_def_property_int_funcs(prop, nullptr, "rna_Mod_UVProject_num_projectors_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Number of Projectors", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  prop = RNA_def_property(srna, "projectors", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "UVProjector");
  // The first six callbacks share one view of the data, the slots up to the clamped count. The
  // final null means there is no lookup by string, so projectors are reached by index only.
  RNA_def_property_collection_funcs(prop, "rna_Mod_UVProject_projectors_begin",
                                    "rna_Mod_UVProject_projectors_next",
                                    "rna_iterator_array_end", "rna_Mod_UVProject_projectors_get",
                                    "rna_Mod_UVProject_projectors_length",
                                    "rna_Mod_UVProject_projectors_lookup_int", nullptr);
  RNA_def_property_ui_text_set(prop, "Projectors", "");

  // Has no record of its own: its data is the address of a slot in the modifier's projectors
  // array. The object property therefore depends on its own accessors to do the extra dereference
  // and the user counting.
  srna = RNA_def_struct(root, "UVProjector", nullptr);
  RNA_def_struct_ui_text_set(srna, "UVProjector", "UV projector used by the UV project modifier");
  prop = RNA_def_property(srna, "object", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Object");
  RNA_def_property_pointer_funcs(prop, "rna_UVProjector_object_get", "rna_UVProjector_object_set",
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Object", "Object to use as projector transform");
}

/* The deforming kinds the common rules are shown with; the others follow with their own
 * definitions. */
static void rna_def_deform_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = def_modifier_type(root, "ArmatureModifier", "ArmatureModifierData",
                                      "Armature Modifier", "Armature deformation modifier", 470);
  // Most switches are bits of deformflag: vertex groups with quaternion is 0x1 | 0x4 = 0x5. The
  // multi_modifier setting has a field to itself and so uses 'B'. The object setter takes
  // armatures only.
  def_mod_rows(srna, "Armature",
               {
                   {'b', "b_bone_rest", "B-Bone Rest", "deformflag", PROP_NONE, 0, 0, 0, 0, 0x8},
                   {'b', "invert", "Invert", "deformflag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'B', "multi_modifier", "Multi Modifier", "multi"},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'b', "quaternion", "Quaternion", "deformflag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "use_bone_envelopes", "Use Bone Envelopes", "deformflag", PROP_NONE, 0,
                    0, 0, 0, 0x2},
                   {'b', "use_vertex_groups", "Use Vertex Groups", "deformflag", PROP_NONE, 0, 0,
                    0, 0, 0x1},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
               });

  srna = def_modifier_type(root, "MeshDeformModifier", "MeshDeformModifierData",
                           "MeshDeform Modifier",
                           "Mesh deformation modifier to deform with other meshes", 476);
  // Computed from the presence of bind data, so it can be read but not set here.
  PropertyRNA *prop = RNA_def_property(srna, "is_bound", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Mod_MeshDeform_is_bound_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Bound", "");
  // The precision is stored in gridsize and limited to 2 to 10. The cage object must be a mesh;
  // another type leaves the slot unchanged.
  def_mod_rows(srna, "MeshDeform",
               {
                   {'b', "dynamic", "Dynamic", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "invert", "Invert", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'i', "precision", "Precision", "gridsize", PROP_NONE, 2, 10},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
               });
}

// Defines the base type first, because def_modifier_type names "Modifier" as the parent of each
// kind that follows.
void RNA_def_modifier(QuorvixRNA *root)
{
  rna_def_modifier_base(root);
  rna_def_generate_modifiers(root);
  rna_def_deform_modifiers(root);
}

#endif
