/* An object's modifiers ("Modifier"), refined by type into one struct type per kind whose
 * settings follow the header in the same record, and the projector slots of the UV project
 * modifier ("UVProjector"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QKE_animsys.h"
#include "QKE_smoke.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QVI_string.h"

#include "customdata_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <cstring>

// Picks the struct type that describes a modifier's whole record from the type number in its
// header. The base definition registers it by name as the refine callback. A new kind needs a case
// here, an entry in rna_modifier_type_items and a def_modifier_type call whose identifier matches
// the RNA_ name returned. The accessors below trust this choice when they cast the record.
static StructRNA *rna_Modifier_refine(PointerRNA *ptr)
{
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
  case MODIFIER_TYPE_LATTICE:
    return &RNA_LatticeModifier;
  case MODIFIER_TYPE_CURVE:
    return &RNA_CurveModifier;
  case MODIFIER_TYPE_WAVE:
    return &RNA_WaveModifier;
  case MODIFIER_TYPE_HOOK:
    return &RNA_HookModifier;
  case MODIFIER_TYPE_SOFTBODY:
    return &RNA_SoftBodyModifier;
  case MODIFIER_TYPE_DISPLACE:
    return &RNA_DisplaceModifier;
  case MODIFIER_TYPE_SMOOTH:
    return &RNA_SmoothModifier;
  case MODIFIER_TYPE_CAST:
    return &RNA_CastModifier;
  case MODIFIER_TYPE_PARTICLE_SYSTEM:
    return &RNA_ParticleSystemModifier;
  case MODIFIER_TYPE_PARTICLE_INSTANCE:
    return &RNA_ParticleInstanceModifier;
  case MODIFIER_TYPE_EXPLODE:
    return &RNA_ExplodeModifier;
  case MODIFIER_TYPE_CLOTH:
    return &RNA_ClothModifier;
  case MODIFIER_TYPE_COLLISION:
    return &RNA_CollisionModifier;
  case MODIFIER_TYPE_SHRINKWRAP:
    return &RNA_ShrinkwrapModifier;
  case MODIFIER_TYPE_FLUIDSIM:
    return &RNA_FluidSimulationModifier;
  case MODIFIER_TYPE_SIMPLEDEFORM:
    return &RNA_SimpleDeformModifier;
  case MODIFIER_TYPE_SURFACE:
    return &RNA_SurfaceModifier;
  case MODIFIER_TYPE_SMOKE:
    return &RNA_SmokeModifier;
  // A type without a case still gets the base struct, so its name, type and mode flags stay
  // reachable although its own settings are not.
  default:
    return &RNA_Modifier;
  }
}

// Gives the object that holds the modifier, or null when the pointer has no owner or the owner is
// some other kind of data block. The cast works because an object's ID is its first member.
// Callers have to handle null, and they do so in different ways: the name setters clear their
// field, the settings getters pass on null data, and the mesh lookup finds no mesh.
static Object *rna_modifier_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

// Builds the path by which animation finds a modifier: one called Wave gives modifiers["Wave"].
// Since the name is the key, rna_Modifier_name_set must rewrite stored paths on a rename. The text
// is duplicated because buf ends with the call; snprintf cuts anything that does not fit its 64
// bytes.
static char *rna_Modifier_path(PointerRNA *ptr)
{
  char buf[64];
  snprintf(buf, sizeof(buf), "modifiers[\"%s\"]", static_cast<ModifierData *>(ptr->data)->name);
  return QVI_str_dup(buf);
}

// Renames in a fixed order: keep the old name, write the new one, make it unique, then correct the
// animation paths. The last step needs both the old name and the name that was finally kept.
static void rna_Modifier_name_set(PointerRNA *ptr, const char *value)
{
  ModifierData *md = static_cast<ModifierData *>(ptr->data);
  // Sized from the field itself, so the saved copy has room for any name the field can hold. The
  // copy must be taken before md->name is overwritten.
  char old_name[sizeof(md->name)];
  QVI_str_copy_bounded(old_name, md->name, sizeof(old_name));
  QVI_str_copy_bounded(md->name, value, sizeof(md->name));
  // Uniqueness is judged against the owner's modifier list, so without an owning object this step
  // is skipped and the name stays as given.
  if (Object *ob = rna_modifier_owner(ptr)) {
    QKE_modifier_make_name_unique(&ob->modifiers, md);
  }
  // Passes md->name rather than value, because the name may have been shortened to fit the field
  // or altered to be unique. Using value could point the paths at a modifier that does not exist.
  QKE_animdata_rename_paths_all("modifiers", old_name, md->name);
}

// The plain update behind 'M' rows: tags the owner for recalculation and tells listeners that a
// modifier changed. Main and scene are unused but belong to the signature that update callbacks
// share. Without an owner only the notifier goes out, with a null reference.
static void rna_Modifier_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_MODIFIER, ptr->owner_id);
}

// The update behind 'D' rows, for settings that can change which other objects the owner depends
// on. After the plain update it sorts the scene's bases again, so that the order of objects can
// follow the new dependency. Without a scene there is nothing to sort.
static void rna_Modifier_dependency_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_Modifier_update(main, scene, ptr);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

// Reads the record as T without any check. It is right only where the pointer was refined to the
// struct that belongs to T, so an accessor must be hooked to properties of its own modifier kind
// and no other.
template <typename T> static T *rna_mod(PointerRNA *ptr)
{
  return static_cast<T *>(ptr->data);
}

/* Object pointers: never the owner, and of obtype when obtype is not -1; no user counting. */
static void rna_modifier_object_store(PointerRNA *ptr, Object **slot, PointerRNA value,
                                      int obtype)
{
  // A null value passes both tests below and empties the slot, which is how a pointer gets
  // cleared.
  Object *ob = static_cast<Object *>(value.data);
  // A modifier may not point at the object that carries it. The value is dropped without a message
  // and the slot keeps what it had. If no owner is found, this test cannot match and the object
  // goes on to the type test.
  if (ob && ob == rna_modifier_owner(ptr)) {
    return;
  }
  // With obtype OB_ARMATURE, for example, a mesh object is refused and the old armature stays;
  // with -1 the type is not looked at.
  if (ob && obtype >= 0 && ob->type != obtype) {
    return;
  }
  *slot = ob;
}

// Generates the setter that an 'o' row looks up by name. The first argument must be the row
// table's type, an underscore and the row's identifier: Array_curve gives rna_Mod_Array_curve_set,
// which the "curve" row of the "Array" table asks for through mod_callback.
#define MOD_OBJECT_SET(name, T, field, obtype)                                                 \
  static void rna_Mod_##name##_set(PointerRNA *ptr, PointerRNA value)                          \
  {                                                                                            \
    rna_modifier_object_store(ptr, &rna_mod<T>(ptr)->field, value, obtype);                    \
  }

// One line is needed for each 'o' row in the definition half. The spelling has to follow the row
// exactly: displace uses texture_coordinate_object, while wave uses texture_coordinates_object.
// The last argument is the required object type, or -1 where any type will do.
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
MOD_OBJECT_SET(Cast_object, CastModifierData, object, -1)
MOD_OBJECT_SET(Curve_object, CurveModifierData, object, OB_CURVE)
MOD_OBJECT_SET(Displace_texture_coordinate_object, DisplaceModifierData, map_object, -1)
MOD_OBJECT_SET(Hook_object, HookModifierData, object, -1)
MOD_OBJECT_SET(Lattice_object, LatticeModifierData, object, OB_LATTICE)
MOD_OBJECT_SET(Shrinkwrap_auxiliary_target, ShrinkwrapModifierData, auxTarget, OB_MESH)
MOD_OBJECT_SET(Shrinkwrap_target, ShrinkwrapModifierData, target, OB_MESH)
MOD_OBJECT_SET(SimpleDeform_origin, SimpleDeformModifierData, origin, -1)
MOD_OBJECT_SET(Wave_start_position_object, WaveModifierData, objectcenter, -1)
MOD_OBJECT_SET(Wave_texture_coordinates_object, WaveModifierData, map_object, -1)
MOD_OBJECT_SET(ParticleInstance_object, ParticleInstanceModifierData, ob, -1)

/* Names of the owner's vertex groups and of its mesh's UV layers; any other name clears. */
static void rna_modifier_name_validated(PointerRNA *ptr, char *field, int size, const char *value,
                                        bool uv_layer)
{
  // Without an owning object there are no groups or layers to compare with, so the name is cleared
  // rather than stored unchecked.
  if (!rna_modifier_owner(ptr)) {
    field[0] = '\0';
    return;
  }
  // The two kinds of name are looked up in different places, the object's vertex groups or its
  // mesh's UV layers, so the flag must suit the field being set.
  if (uv_layer) {
    rna_object_uv_layer_name_validate(ptr, value, field, size);
  }
  else {
    rna_object_deform_group_name_validate(ptr, value, field, size);
  }
}

// Generates the setter that a 'g' row looks up by name. The size is taken here, where the field is
// still an array; inside rna_modifier_name_validated it is only a char pointer and sizeof would
// give the size of the pointer.
#define MOD_NAME_SET(name, T, field, uv_layer)                                                 \
  static void rna_Mod_##name##_set(PointerRNA *ptr, const char *value)                         \
  {                                                                                            \
    T *md = rna_mod<T>(ptr);                                                                   \
    rna_modifier_name_validated(ptr, md->field, int(sizeof(md->field)), value, uv_layer);      \
  }

// One line is needed for each 'g' row in the definition half. For the curve, hook and lattice
// modifiers the group is kept in a field called name, which is not the modifier's own name from
// the header. The last argument is true only for the three UV layer fields.
MOD_NAME_SET(Mask_vertex_group, MaskModifierData, vgroup, false)
MOD_NAME_SET(Solidify_vertex_group, SolidifyModifierData, defgrp_name, false)
MOD_NAME_SET(Armature_vertex_group, ArmatureModifierData, defgrp_name, false)
MOD_NAME_SET(MeshDeform_vertex_group, MeshDeformModifierData, defgrp_name, false)
MOD_NAME_SET(UVProject_uv_layer, UVProjectModifierData, uvlayer_name, true)
MOD_NAME_SET(Cast_vertex_group, CastModifierData, defgrp_name, false)
MOD_NAME_SET(Curve_vertex_group, CurveModifierData, name, false)
MOD_NAME_SET(Displace_vertex_group, DisplaceModifierData, defgrp_name, false)
MOD_NAME_SET(Displace_uv_layer, DisplaceModifierData, uvlayer_name, true)
MOD_NAME_SET(Hook_vertex_group, HookModifierData, name, false)
MOD_NAME_SET(Lattice_vertex_group, LatticeModifierData, name, false)
MOD_NAME_SET(Shrinkwrap_vertex_group, ShrinkwrapModifierData, vgroup_name, false)
MOD_NAME_SET(SimpleDeform_vertex_group, SimpleDeformModifierData, vgroup_name, false)
MOD_NAME_SET(Smooth_vertex_group, SmoothModifierData, defgrp_name, false)
MOD_NAME_SET(Wave_vertex_group, WaveModifierData, defgrp_name, false)
MOD_NAME_SET(Wave_uv_layer, WaveModifierData, uvlayer_name, true)

/* The one vertex group kept as a number: the 1-based position among the owner's groups. */
static void rna_Mod_Explode_vertex_group_get(PointerRNA *ptr, char *value)
{
  // The stored number is turned into a name on each read: 1 is the owner's first group, 2 its
  // second. Without an owner the number means nothing, so the text is empty.
  if (!rna_modifier_owner(ptr)) {
    value[0] = '\0';
    return;
  }
  rna_object_deform_group_name_from_index(ptr, value, rna_mod<ExplodeModifierData>(ptr)->vgroup);
}

// Has to agree with the getter above, since a caller sizes its buffer by this length. Both
// therefore start from the same vgroup number, and both stand for an empty string when there is no
// owner.
static int rna_Mod_Explode_vertex_group_length(PointerRNA *ptr)
{
  return rna_modifier_owner(ptr) ? rna_object_deform_group_name_length_from_index(
                                       ptr, rna_mod<ExplodeModifierData>(ptr)->vgroup)
                                 : 0;
}

// Stores the position of the named group instead of its name. Without an owner it stores 0, which
// the 1-based numbering leaves free to mean no group.
static void rna_Mod_Explode_vertex_group_set(PointerRNA *ptr, const char *value)
{
  ExplodeModifierData *emd = rna_mod<ExplodeModifierData>(ptr);
  if (!rna_modifier_owner(ptr)) {
    emd->vgroup = 0;
    return;
  }
  rna_object_deform_group_index_from_name(ptr, value, &emd->vgroup);
}

/* The settings these modifiers lead to live on the owner object. */
static PointerRNA rna_Mod_Collision_settings_get(PointerRNA *ptr)
{
  // The modifier record itself has no such settings; they come from the owner's pd. With no owner
  // the child pointer is made with null data.
  Object *ob = rna_modifier_owner(ptr);
  return rna_pointer_derive_child(ptr, &RNA_CollisionSettings, ob ? ob->pd : nullptr);
}

// As for the collision settings, but read from the owner's soft record, which can itself be null
// while the modifier exists.
static PointerRNA rna_Mod_SoftBody_settings_get(PointerRNA *ptr)
{
  Object *ob = rna_modifier_owner(ptr);
  return rna_pointer_derive_child(ptr, &RNA_SoftBodySettings, ob ? ob->soft : nullptr);
}

static PointerRNA rna_Mod_SoftBody_point_cache_get(PointerRNA *ptr)
{
  Object *ob = rna_modifier_owner(ptr);
  // The cache hangs off the soft record, so two links may be absent, the owner and its soft data.
  // Both are tested before the cache is read.
  return rna_pointer_derive_child(ptr, &RNA_PointCache,
                                  ob && ob->soft ? ob->soft->pointcache : nullptr);
}

/* A domain keeps its settings when chosen again; any other change replaces the records by
 * fresh ones of the new type and redraws a domain as wire, the rest textured. */
static void rna_Mod_Smoke_type_changed(Main *main, Scene *scene, PointerRNA *ptr)
{
  // Called as the update callback of smoke_type, so smd->type already holds the new choice while
  // the records still belong to the old one.
  SmokeModifierData *smd = rna_mod<SmokeModifierData>(ptr);
  // Leaving here also skips the redraw setting and the dependency update. A domain chosen for the
  // first time has no domain record yet and goes on; a change from domain to flow fails the bit
  // test and goes on as well.
  if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
    return;
  }
  // Freeing must come first: create then starts from an empty record and builds what the new type
  // calls for. In the other order the fresh settings would be the ones freed.
  QKE_smoke_modifier_free_settings(smd);
  QKE_smoke_modifier_create_settings(smd);
  if (Object *ob = rna_modifier_owner(ptr)) {
    ob->dt = smd->type == MOD_SMOKE_TYPE_DOMAIN ? OB_WIRE : OB_TEXTURE;
  }
  // Called directly because smoke_type registers this function in place of the usual update names,
  // so the tag, the notifier and the sorting would otherwise not happen.
  rna_Modifier_dependency_update(main, scene, ptr);
}

// Narrows the fixed 0 to 255 range of the level properties to the levels the modifier really has.
// With totlvl 3, the viewport, sculpt and render levels can be set from 0 to 3. The cast keeps a
// total above 127 from reading as negative where char is signed.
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

// Each line makes the get and set pair that the levels table in the definition half names. The
// setter limits a value to what a byte can hold, so 300 becomes 255; the tighter limit by totlvl
// comes from rna_Mod_Multires_levels_range. A stored 200 is -56 as a signed char, and the getter's
// cast brings back 200.
MOD_MULTIRES_LEVEL(levels, lvl)
MOD_MULTIRES_LEVEL(sculpt_levels, sculptlvl)
MOD_MULTIRES_LEVEL(render_levels, renderlvl)
static int rna_Mod_Multires_total_levels_get(PointerRNA *ptr)
{
  // Has a getter but no setter: the total is shown to the user as read-only, and here it serves
  // only as the upper limit for the other levels.
  return static_cast<unsigned char>(rna_mod<MultiresModifierData>(ptr)->totlvl);
}

// The type test matters because ob->data is untyped. For a curve or lattice object the same
// pointer would lead to a different structure.
static Mesh *rna_modifier_owner_mesh(PointerRNA *ptr)
{
  Object *ob = rna_modifier_owner(ptr);
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

/* The displacement layer (face data type 19) that is active among its kind. */
static const CustomDataLayer *rna_multires_displacement_layer(const Mesh *me)
{
  // A layer's active value counts from the first layer of its own type, not from the start of the
  // array. With types 5, 19, 19, 19 the first match is at index 1, and an active value of 2 leads
  // to index 3.
  const CustomData &fdata = me->fdata;
  for (int i = 0; i < fdata.totlayer; i++) {
    if (fdata.layers[i].type == 19) {
      const int active = i + fdata.layers[i].active;
      // If that index lies past the end, or on a layer of another type, the first displacement
      // layer is used instead. This relies on layers of one type standing next to each other.
      return active < fdata.totlayer && fdata.layers[active].type == 19 ? &fdata.layers[active]
                                                                         : &fdata.layers[i];
    }
  }
  // Reached when the mesh has no displacement layer at all, including when it has no face layers.
  return nullptr;
}

// Tells whether the displacements are kept in an outside file, going by the flag on the active
// layer. The result is forced to 0 or 1 so that the flag's own bit value does not leak out. A
// missing mesh or layer counts as not external.
static int rna_Mod_Multires_external_get(PointerRNA *ptr)
{
  const Mesh *me = rna_modifier_owner_mesh(ptr);
  const CustomDataLayer *layer = me ? rna_multires_displacement_layer(me) : nullptr;
  return layer && (layer->flag & CD_FLAG_EXTERNAL) ? 1 : 0;
}

// The record with the file name belongs to the face data as a whole, while the flag read by
// rna_Mod_Multires_external_get belongs to one layer. Either can therefore be asked for on its
// own.
static CustomDataExternal *rna_multires_external(PointerRNA *ptr)
{
  Mesh *me = rna_modifier_owner_mesh(ptr);
  return me ? me->fdata.external : nullptr;
}

static void rna_Mod_Multires_filename_get(PointerRNA *ptr, char *value)
{
  const CustomDataExternal *external = rna_multires_external(ptr);
  // The sizeof looks only at the type, so it is valid even when external is null. The buffer
  // behind value must have room for the whole field, which is the bound used here, and not merely
  // for the current text.
  QVI_str_copy_bounded(value, external ? external->filename : "", sizeof(external->filename));
}

static int rna_Mod_Multires_filename_length(PointerRNA *ptr)
{
  // Without an external record the length is 0, matching the empty string the getter writes.
  const CustomDataExternal *external = rna_multires_external(ptr);
  return external ? int(strlen(external->filename)) : 0;
}

static void rna_Mod_Multires_filename_set(PointerRNA *ptr, const char *value)
{
  // The name is stored only if the record already exists; this setter does not create one, so on a
  // mesh without external data the assignment has no effect.
  if (CustomDataExternal *external = rna_multires_external(ptr)) {
    QVI_str_copy_bounded(external->filename, value, sizeof(external->filename));
  }
}

// Binding is recognised by the presence of the stored cage coordinates. There is no separate flag,
// so whatever frees that array must also null the pointer for this to turn false.
static int rna_Mod_MeshDeform_is_bound_get(PointerRNA *ptr)
{
  return rna_mod<MeshDeformModifierData>(ptr)->bindcagecos != nullptr;
}

/* Lowering the count empties the slots past it; each emptied projector gives up its user. */
static void rna_Mod_UVProject_num_projectors_set(PointerRNA *ptr, int value)
{
  UVProjectModifierData *umd = rna_mod<UVProjectModifierData>(ptr);
  // At least one projector is kept, and the count may not exceed the fixed array. A request for 0
  // becomes 1.
  value = value < 1 ? 1 : (value > MOD_UVPROJECT_MAXPROJECTORS ? MOD_UVPROJECT_MAXPROJECTORS
                                                               : value);
  umd->num_projectors = value;
  // Starts at the new count and runs to the end of the array, so it does not need the old count.
  // Going from 4 to 2 empties slots 2 and 3 and passes over the later ones that are already null.
  // Raising the count finds nothing to release beyond it.
  for (int i = value; i < MOD_UVPROJECT_MAXPROJECTORS; i++) {
    if (umd->projectors[i]) {
      // The user is given up before the slot is cleared, because afterwards the object could no
      // longer be reached from here.
      QKE_id_user_decrement(&umd->projectors[i]->id);
      umd->projectors[i] = nullptr;
    }
  }
}

// The stored count is limited again on reading, as the iterator and the lookup use it to walk a
// fixed array. Unlike the setter it lets 0 through, which gives an empty collection.
static int rna_Mod_UVProject_projectors_length(PointerRNA *ptr)
{
  const int count = rna_mod<UVProjectModifierData>(ptr)->num_projectors;
  return count < 0 ? 0 : (count > MOD_UVPROJECT_MAXPROJECTORS ? MOD_UVPROJECT_MAXPROJECTORS : count);
}

/* Items are the object slots themselves, so a projector's object can be set through them. */
static void rna_Mod_UVProject_projectors_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // Starts the walk over the projector slots. The parent is stored after the memset, which would
  // otherwise wipe it; the get and next callbacks receive only the iterator and need the parent to
  // derive their pointers.
  UVProjectModifierData *umd = rna_mod<UVProjectModifierData>(ptr);
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  // The step is the size of a pointer, since the array holds Object pointers and not objects. An
  // empty slot is therefore still an item, and the collection is as long as the projector count
  // even when no object has been chosen.
  rna_iterator_array_start(iter, umd->projectors, int(sizeof(Object *)),
                           rna_Mod_UVProject_projectors_length(ptr), 0, nullptr);
  // The first item's pointer has to be filled in here, as next is called only to move on from it.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_UVProjector, rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_Mod_UVProject_projectors_get(CollectionIterator *iter)
{
  // The item's data is the address of the slot, an Object **, which is what the UVProjector
  // accessors expect to dereference.
  return rna_pointer_derive_child(&iter->parent, &RNA_UVProjector, rna_iterator_array_get(iter));
}

static void rna_Mod_UVProject_projectors_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  // After the last slot the iterator is no longer valid, and its pointer is left alone rather than
  // derived from an address past the array.
  if (iter->valid) {
    iter->ptr = rna_Mod_UVProject_projectors_get(iter);
  }
}

static PointerRNA rna_Mod_UVProject_projectors_lookup_int(PointerRNA *ptr, int index)
{
  // Indices count from 0 and must lie below the current projector count. With 2 projectors, 0 and
  // 1 are found while 2 gives a null pointer, even though the array has further slots.
  if (index < 0 || index >= rna_Mod_UVProject_projectors_length(ptr)) {
    return PointerRNA_NULL;
  }
  // Gives the same slot address that the iterator would reach, so an item found by index can be
  // read and set in the same way.
  return rna_pointer_derive_child(ptr, &RNA_UVProjector,
                                  &rna_mod<UVProjectModifierData>(ptr)->projectors[index]);
}

static PointerRNA rna_UVProjector_object_get(PointerRNA *ptr)
{
  // One step further than usual: the data is a slot, and the object is what the slot holds. The
  // result is made for the object's own ID instead of being derived from the modifier's owner,
  // because the object is a data block in its own right.
  Object *ob = *static_cast<Object **>(ptr->data);
  PointerRNA result;
  RNA_pointer_make_for_id(ob ? &ob->id : nullptr, &result);
  return result;
}

static void rna_UVProjector_object_set(PointerRNA *ptr, PointerRNA value)
{
  // Projector slots count users, unlike the plain object pointers stored by
  // rna_modifier_object_store. The old object loses one user and the new one gains one; setting
  // the same object again leaves its count as it was. This has to stay in balance with
  // rna_Mod_UVProject_num_projectors_set, which gives up the user of a dropped slot.
  Object **slot = static_cast<Object **>(ptr->data);
  if (*slot) {
    QKE_id_user_decrement(&(*slot)->id);
  }
  *slot = static_cast<Object *>(value.data);
  if (*slot) {
    QKE_id_user_increment(&(*slot)->id);
  }
}

static PointerRNA rna_Mod_UVProject_image_get(PointerRNA *ptr)
{
  // An image is a data block of its own, so the pointer is made for its ID; with no image set,
  // null is passed.
  Image *ima = rna_mod<UVProjectModifierData>(ptr)->image;
  PointerRNA result;
  RNA_pointer_make_for_id(ima ? &ima->id : nullptr, &result);
  return result;
}

static void rna_Mod_UVProject_image_set(PointerRNA *ptr, PointerRNA value)
{
  // Exchanges the image and moves the user along with it: the old image must be released before
  // the field is overwritten, since its address is lost after that. A null value just releases it.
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


// The runtime functions are compiled only in the other half of this file, so here they can be
// referred to by name alone. The text must match the function names exactly.
static const char *const MOD_UPDATE = "rna_Modifier_update";
static const char *const MOD_DEPENDENCY = "rna_Modifier_dependency_update";

// Builds the name of a runtime accessor from the table's type, the property and the action, such
// as rna_Mod_Mirror_mirror_object_set. The prefix buffer has ample room: the longest type passed
// in is ParticleInstance, which makes 24 characters with rna_Mod_ in front.
static const char *mod_callback(const char *type, const char *property, const char *what)
{
  char prefix[48];
  snprintf(prefix, sizeof(prefix), "rna_Mod_%s", type);
  return rna_kept_callback_name(prefix, property, what);
}

/* One setting of a modifier record: 'b' bit of field, 'B' whole-field boolean, 'i' int,
 * 'f' float, 'v' float array of bit elements, 'e' enum (bit: its default when not 0), 'o'
 * object pointer (accessor rna_Mod_<type>_<identifier>_set), 'g' validated name (same
 * accessor), 's' plain name, 't' texture whose users move. update 'M' or 'D', or 0 for none. */
struct ModRow {
  // Rows are filled in by position: after field come subtype, min, max, soft_min, soft_max, bit,
  // items and update. A row that needs a late member must spell out the ones before it, which is
  // why many object rows carry five zeros and a nullptr before 'D'. A member added in the middle
  // would shift the existing rows.
  char kind;
  const char *identifier, *ui_name, *field;
  int subtype = PROP_NONE;
  // Hard limits, used for the 'i', 'f' and 'v' kinds only; the other kinds ignore them.
  double min = 0, max = 0;
  // A narrower range for the user interface. It counts as given only when the two values differ,
  // so leaving both at 0 means there is none.
  double soft_min = 0, soft_max = 0;
  int bit = 0;
  const EnumPropertyItem *items = nullptr;
  // Rows that stop early get the plain update. Switching it off takes an explicit 0, not the
  // character '0'.
  char update = 'M';
};

// Turns a table of rows into properties, one by one in table order. The type argument is used only
// to form accessor names, so it has to be the word used in the MOD_OBJECT_SET and MOD_NAME_SET
// lines, for instance "SimpleDeform" and not "SimpleDeformModifier".
static void def_mod_rows(StructRNA *srna, const char *type, std::initializer_list<ModRow> rows)
{
  for (const ModRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
    case 'B':
      // Both boolean kinds share one call and differ in the bit. For 'B' the bit is passed as 0,
      // making the field as a whole the truth value, so a 'b' row must give a bit that is not 0.
      prop = rna_def_field_number(srna, 'b', r.identifier, r.field, r.subtype, 0, 0,
                                  r.kind == 'b' ? r.bit : 0);
      break;
    case 'i':
    case 'f':
      prop = rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max, 0);
      break;
    case 'v':
      prop = rna_def_field_number(srna, 'f', r.identifier, r.field, r.subtype, r.min, r.max, 0);
      // The bit member is borrowed as the element count here: 3 for the array modifier's offsets,
      // 2 for the limits of simple deform.
      RNA_def_property_array(prop, r.bit);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_sdna(prop, nullptr, r.field);
      RNA_def_property_enum_items(prop, r.items);
      // Needed for lists that do not contain 0. The curve's deform axis starts at 1, so its row
      // passes 1; otherwise the default would name no item.
      if (r.bit) {
        RNA_def_property_enum_default(prop, r.bit);
      }
      break;
    case 't':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      RNA_def_property_pointer_sdna(prop, nullptr, r.field);
      RNA_def_property_struct_type(prop, "Texture");
      // The flags make the pointer editable and counted as a user of the texture. No accessor is
      // named, in contrast to the 'o' rows.
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
      break;
    case 's':
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      RNA_def_property_string_sdna(prop, nullptr, r.field);
      break;
    case 'o':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      RNA_def_property_pointer_sdna(prop, nullptr, r.field);
      RNA_def_property_struct_type(prop, "Object");
      // Only the setter is special, as it refuses the owner and unsuitable object types. Reading
      // uses the field directly, so the getter stays null.
      RNA_def_property_pointer_funcs(prop, nullptr, mod_callback(type, r.identifier, "set"),
                                     nullptr);
      // Mirrors the check in rna_modifier_object_store, so that the property itself also declares
      // that the owner is not a valid choice.
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
      break;
    // A letter not listed above also ends up here, and then asks for a setter named after the row.
    default: /* 'g' */
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      RNA_def_property_string_sdna(prop, nullptr, r.field);
      RNA_def_property_string_funcs(prop, nullptr, nullptr,
                                    mod_callback(type, r.identifier, "set"));
      break;
    }
    // The array modifier's count, for instance, accepts 1 to INT_MAX but has a soft range of 1 to
    // 1000. Rows with equal soft limits keep only the hard ones.
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 1, 3);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    if (r.update) {
      RNA_def_property_update(prop, 0, r.update == 'D' ? MOD_DEPENDENCY : MOD_UPDATE);
    }
  }
}

// Starts one modifier kind as a struct based on Modifier, so it inherits name, type and the mode
// flags. Its record replaces ModifierData as the place where field names are looked up, which the
// rows that follow depend on. The icon repeats the number given to the kind in
// rna_modifier_type_items, so the two should be changed together.
static StructRNA *def_modifier_type(QuorvixRNA *root, const char *identifier, const char *record,
                                    const char *ui_name, const char *description, int icon)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "Modifier");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_sdna(srna, record);
  RNA_def_struct_ui_icon(srna, icon);
  return srna;
}

// Shared by the subsurf and multires modifiers, which keep the choice in different fields,
// subdivType and simple.
static const EnumPropertyItem subdivision_type_items[] = {
    {0, "CATMULL_CLARK", 0, "Catmull-Clark", ""},
    {1, "SIMPLE", 0, "Simple", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static constexpr double UNBOUNDED = FLT_MAX;

// Defines what the modifier kinds have in common. The refine callback set here leads from a plain
// Modifier pointer to the specific struct.
static void rna_def_modifier_base(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Modifier", nullptr);
  RNA_def_struct_ui_text_set(srna, "Modifier", "Modifier affecting the geometry data of an object");
  RNA_def_struct_sdna(srna, "ModifierData");
  RNA_def_struct_refine_func(srna, "rna_Modifier_refine");
  RNA_def_struct_path_func(srna, "rna_Modifier_path");

  // Renaming is announced as an action rename too, since the setter rewrites the paths under which
  // animation refers to the modifier.
  PropertyRNA *prop =
      rna_def_element_name(srna, "rna_Modifier_name_set", "", int(NOTIFY_OBJECT | NDATA_MODIFIER | NOTIFY_ACTION_RENAMED), nullptr);

  /* The modifier header draws these unnamed: each needs an icon, or it shows a bare dot.
   * Expanded is the disclosure pair (right when closed, down when open). */
  enum { ICON_TRIA_RIGHT = 4, ICON_SCENE = 83, ICON_EDITMODE_HLT = 131, ICON_MESH_DATA = 160,
         ICON_RESTRICT_VIEW_OFF = 253 };
  // Each entry is one bit of the mode field, so they combine freely: mode 0x7 means realtime,
  // render and edit mode are on, on cage is off and the panel is closed. Entries without update do
  // not tag the object when changed: expanded affects only the drawing of the panel, and render
  // only the final render. in_library lets realtime be switched on linked data as well.
  const struct {
    const char *identifier, *ui_name;
    int bit;
    bool update, in_library;
    int icon;
    bool icon_pair;
  } modes[] = {
      {"editmode", "Editmode", 0x4, true, false, ICON_EDITMODE_HLT, false},
      {"expanded", "Expanded", 0x10, false, false, ICON_TRIA_RIGHT, true},
      {"on_cage", "On Cage", 0x8, true, false, ICON_MESH_DATA, false},
      {"realtime", "Realtime", 0x1, true, true, ICON_RESTRICT_VIEW_OFF, false},
      {"render", "Render", 0x2, false, false, ICON_SCENE, false},
  };
  for (const auto &m : modes) {
    prop = rna_def_field_flag(srna, m.identifier, "mode", m.bit, m.ui_name,
                              m.update ? MOD_UPDATE : nullptr);
    if (m.in_library) {
      RNA_def_property_add_flag(prop, PF_EDITABLE_IN_LIBRARY);
    }
    RNA_def_property_ui_icon(prop, m.icon);
    // Only the expanded toggle needs a different icon for its on state; the others show the same
    // one for both values.
    if (m.icon_pair) {
      RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
    }
  }

  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "type");
  RNA_def_property_enum_items(prop, rna_modifier_type_items);
  // The list has no modifier with value 0, as 0 is used there by the group headings. An explicit
  // default is therefore required, and 12 is the array modifier.
  RNA_def_property_enum_default(prop, 12);
  // The type decides how the rest of the record is read. Changing it in place would make
  // rna_Modifier_refine describe the existing memory as another struct, so it is read-only.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  RNA_def_property_ui_text_set(prop, "Type", "");
}

// Defines the kinds listed under the Generate heading. The enum item tables are static so that
// they outlive the call that hands them to the property definitions.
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
  // The three offset switches are separate bits of offset_type, so offsets can be combined: 0x5
  // turns on the constant and the object offset. The two merge switches share flags in the same
  // way and carry the same label in the interface, so only their identifiers tell them apart.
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
  // The values are single bits, not a running count, but the properties that use these two lists
  // treat them as exclusive choices: one of 0, 128 and 256 here, one of 0, 8 and 16 for the limit.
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
  def_mod_rows(srna, "Boolean",
               {
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'e', "operation", "Operation", "operation", PROP_NONE, 0, 0, 0, 0, 0,
                    operation_items},
               });

  srna = def_modifier_type(root, "BuildModifier", "BuildModifierData", "Build Modifier",
                           "Build effect modifier", 460);
  // Randomize uses 'B', so the field as a whole is the switch and no bit is named. The length
  // starts at 1, which rules out a build that takes no time.
  def_mod_rows(srna, "Build",
               {
                   {'f', "length", "Length", "length", PROP_TIME, 1, 300000},
                   {'B', "randomize", "Randomize", "randomize"},
                   {'i', "seed", "Seed", "seed", PROP_NONE, 1, 300000},
                   {'f', "frame_start", "Start", "start", PROP_TIME, -300000, 300000},
               });

  srna = def_modifier_type(root, "DecimateModifier", "DecimateModifierData", "Decimate Modifier",
                           "Decimation modifier", 461);
  def_mod_rows(srna, "Decimate", {{'f', "ratio", "Ratio", "percent", PROP_NONE, 0, 1}});
  // Written out by hand because it is only a result to display: it is not editable, has no update
  // callback and needs a longer description than the rows provide. The range is for the interface
  // and does not limit the count.
  PropertyRNA *prop = RNA_def_property(srna, "face_count", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "faceCount");
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Face Count",
                               "The current number of faces in the decimated mesh");

  srna = def_modifier_type(root, "EdgeSplitModifier", "EdgeSplitModifierData",
                           "EdgeSplit Modifier", "Edge splitting modifier to create sharp edges",
                           462);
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
  // The object setter for this table accepts armatures only, while the vertex group is checked
  // against the owner's own groups.
  def_mod_rows(srna, "Mask",
               {
                   {'o', "armature", "Armature", "ob_arm", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'b', "invert", "Invert", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'e', "mode", "Mode", "mode", PROP_NONE, 0, 0, 0, 0, 0, mask_mode_items},
                   {'g', "vertex_group", "Vertex Group", "vgroup"},
               });

  srna = def_modifier_type(root, "MirrorModifier", "MirrorModifierData", "Mirror Modifier",
                           "Mirroring modifier", 464);
  // The switches share one flag field: mirroring on x with clipping is 0x8 plus 0x1, so 0x9. The
  // axis bits start at 0x8 here, unlike in the cast and smooth modifiers, where x is 0x2.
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
  // This value is worked out from the mesh and has no field in the record, so it gets a getter
  // alone and is marked read-only.
  prop = RNA_def_property(srna, "external", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Mod_Multires_external_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "External", "");
  // The file name lives on the owner's mesh and not in the modifier, which is why reading,
  // measuring and writing all go through callbacks.
  prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_Mod_Multires_filename_get",
                                "rna_Mod_Multires_filename_length",
                                "rna_Mod_Multires_filename_set");
  RNA_def_property_string_maxlength(prop, 240);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Filename", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  // Lists what differs between the level properties. Total levels is for display only, so it has
  // neither setter nor range callback. Render levels can be edited but has no update, as changing
  // it does not alter the viewport result.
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
    // The fixed range matches an unsigned byte, the way the accessors read these fields. For the
    // editable levels the range callback lowers the upper end to the total.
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
  // The subdivision type is stored in a field called simple, which fits the shared item list: 0 is
  // Catmull-Clark and 1 is simple.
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
  // Both step counts start at 2, whereas iterations start at 1. The angle has no limits, so it can
  // be negative or go beyond a full turn.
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
  // Watch the names here: the offset property is stored in offset_fac, while the field called
  // offset holds the thickness. Code that works on the record must use the field names, and
  // scripts the identifiers.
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
  // Render levels passes 0 as its update, so changing it does not recalculate the object, whereas
  // levels does. The hard limit of 32767 is the largest 16-bit signed value; the soft range stops
  // at 6 for both.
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
  // The aspect ratios start at 1 while the scales may go down to 0. The UV layer name is checked
  // against the layers of the owner's mesh.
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
  // Defined by hand because the row kinds cover objects and textures but not images. The user
  // count is kept by the setter itself, so the property does not carry the user-counting flag that
  // texture rows get.
  prop = RNA_def_property(srna, "image", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Image");
  RNA_def_property_pointer_funcs(prop, "rna_Mod_UVProject_image_get",
                                 "rna_Mod_UVProject_image_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Image", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  // Reading comes straight from the field, but writing needs the setter so that slots beyond the
  // new count are emptied. The range of 1 to 10 has to agree with MOD_UVPROJECT_MAXPROJECTORS,
  // which the setter uses as its limit.
  prop = RNA_def_property(srna, "num_projectors", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "num_projectors");
  RNA_def_property_range(prop, 1, 10);
  RNA_def_property_int_funcs(prop, nullptr, "rna_Mod_UVProject_num_projectors_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Number of Projectors", "");
  RNA_def_property_update(prop, 0, MOD_UPDATE);
  // No field is named, since the collection's length is the projector count and not the size of
  // the array. The callbacks supply the walk, the length and the lookup by index; ending the walk
  // is left to the common array iterator.
  prop = RNA_def_property(srna, "projectors", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "UVProjector");
  RNA_def_property_collection_funcs(prop, "rna_Mod_UVProject_projectors_begin",
                                    "rna_Mod_UVProject_projectors_next",
                                    "rna_iterator_array_end", "rna_Mod_UVProject_projectors_get",
                                    "rna_Mod_UVProject_projectors_length",
                                    "rna_Mod_UVProject_projectors_lookup_int", nullptr);
  RNA_def_property_ui_text_set(prop, "Projectors", "");

  // This struct has no record of its own: its data is the address of a slot in the modifier's
  // array. Any property added here needs accessors that treat the data as an Object **, as the
  // object property does.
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

static void rna_def_deform_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = def_modifier_type(root, "ArmatureModifier", "ArmatureModifierData",
                                      "Armature Modifier", "Armature deformation modifier", 470);
  // The deformflag bits are independent, so 0x3 deforms by vertex groups and bone envelopes
  // together. Multi modifier has a field to itself and therefore uses the whole-field kind.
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
  // Only reports whether bind data exists. It is read-only, so setting it cannot be used to bind
  // or unbind the mesh.
  PropertyRNA *prop = RNA_def_property(srna, "is_bound", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Mod_MeshDeform_is_bound_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Bound", "");
  // The invert bit is 0x1 here but 0x10 in the armature modifier. The bits belong to each record
  // and cannot be carried over between modifiers.
  def_mod_rows(srna, "MeshDeform",
               {
                   {'b', "dynamic", "Dynamic", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "invert", "Invert", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'i', "precision", "Precision", "gridsize", PROP_NONE, 2, 10},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
               });
}

// Kept at file level because the particle instance modifier, defined in a later function, uses it.
// The screw modifier has its own list with longer labels.
static const EnumPropertyItem axis_xyz_items[] = {
    {0, "X", 0, "X", ""},
    {1, "Y", 0, "Y", ""},
    {2, "Z", 0, "Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_more_deform_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = def_modifier_type(root, "CastModifier", "CastModifierData", "Cast Modifier",
                                      "Cast modifier to cast to other shapes", 471);
  static const EnumPropertyItem cast_type_items[] = {
      {0, "SPHERE", 0, "Sphere", ""},
      {1, "CYLINDER", 0, "Cylinder", ""},
      {2, "CUBOID", 0, "Cuboid", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The axis bits run from 0x2 to 0x8, so casting on all three axes is 0xE. Factor accepts any
  // value, including negative ones, with a soft range of -10 to 10.
  def_mod_rows(srna, "Cast",
               {
                   {'e', "cast_type", "Cast Type", "type", PROP_NONE, 0, 0, 0, 0, 0,
                    cast_type_items},
                   {'f', "factor", "Factor", "fac", PROP_NONE, -UNBOUNDED, UNBOUNDED, -10, 10},
                   {'b', "from_radius", "From Radius", "flag", PROP_NONE, 0, 0, 0, 0, 0x20},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'f', "radius", "Radius", "radius", PROP_DISTANCE, 0, UNBOUNDED, 0, 100},
                   {'f', "size", "Size", "size", PROP_NONE, 0, UNBOUNDED, 0, 100},
                   {'b', "use_transform", "Use transform", "flag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
                   {'b', "x", "X", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "y", "Y", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "z", "Z", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
               });

  srna = def_modifier_type(root, "CurveModifier", "CurveModifierData", "Curve Modifier",
                           "Curve deformation modifier", 472);
  // Counting starts at 1, with the negative directions following at 4 to 6. As 0 is no valid
  // choice, the row that uses this list passes 1 as the default.
  static const EnumPropertyItem deform_axis_items[] = {
      {1, "POS_X", 0, "X", ""},
      {2, "POS_Y", 0, "Y", ""},
      {3, "POS_Z", 0, "Z", ""},
      {4, "NEG_X", 0, "-X", ""},
      {5, "NEG_Y", 0, "-Y", ""},
      {6, "NEG_Z", 0, "-Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_mod_rows(srna, "Curve",
               {
                   {'e', "deform_axis", "Deform Axis", "defaxis", PROP_NONE, 0, 0, 0, 0, 1,
                    deform_axis_items},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'g', "vertex_group", "Vertex Group", "name"},
               });

  srna = def_modifier_type(root, "DisplaceModifier", "DisplaceModifierData", "Displace Modifier",
                           "Displacement modifier", 473);
  static const EnumPropertyItem direction_items[] = {
      {0, "X", 0, "X", ""},
      {1, "Y", 0, "Y", ""},
      {2, "Z", 0, "Z", ""},
      {3, "NORMAL", 0, "Normal", ""},
      {4, "RGB_TO_XYZ", 0, "RGB to XYZ", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Close to the list in the wave modifier but not interchangeable with it: value 3 is identified
  // as UV here and as MAP_UV there, and LOCAL is labelled Map here. Scripts see the identifiers,
  // so merging the lists would change them.
  static const EnumPropertyItem displace_coordinates_items[] = {
      {0, "LOCAL", 0, "Map", ""},
      {1, "GLOBAL", 0, "Global", ""},
      {2, "OBJECT", 0, "Object", ""},
      {3, "UV", 0, "UV", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The coordinate object may be of any type and uses the dependency update. The texture takes the
  // plain one.
  def_mod_rows(srna, "Displace",
               {
                   {'e', "direction", "Direction", "direction", PROP_NONE, 0, 0, 0, 0, 0,
                    direction_items},
                   {'f', "midlevel", "Midlevel", "midlevel", PROP_DISTANCE, 0, 1},
                   {'f', "strength", "Strength", "strength", PROP_NONE, -UNBOUNDED, UNBOUNDED,
                    -100, 100},
                   {'t', "texture", "Texture", "texture"},
                   {'o', "texture_coordinate_object", "Texture Coordinate Object", "map_object",
                    PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'e', "texture_coordinates", "Texture Coordinates", "texmapping", PROP_NONE, 0,
                    0, 0, 0, 0, displace_coordinates_items},
                   {'g', "uv_layer", "UV Layer", "uvlayer_name"},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
               });

  srna = def_modifier_type(root, "HookModifier", "HookModifierData", "Hook Modifier",
                           "Hook modifier to modify the location of vertices", 474);
  // The subtarget is the one row of kind 's': its text is stored as given, without being checked
  // against the owner. It still uses the dependency update, as the hook's object does.
  def_mod_rows(srna, "Hook",
               {
                   {'f', "falloff", "Falloff", "falloff", PROP_DISTANCE, 0, UNBOUNDED, 0, 100},
                   {'f', "force", "Force", "force", PROP_NONE, 0, 1},
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'s', "subtarget", "Sub-Target", "subtarget", PROP_NONE, 0, 0, 0, 0, 0,
                    nullptr, 'D'},
                   {'g', "vertex_group", "Vertex Group", "name"},
               });

  srna = def_modifier_type(root, "LatticeModifier", "LatticeModifierData", "Lattice Modifier",
                           "Lattice deformation modifier", 475);
  def_mod_rows(srna, "Lattice",
               {
                   {'o', "object", "Object", "object", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'g', "vertex_group", "Vertex Group", "name"},
               });

  srna = def_modifier_type(root, "ShrinkwrapModifier", "ShrinkwrapModifierData",
                           "Shrinkwrap Modifier",
                           "Shrink wrapping modifier to shrink wrap and object to a target", 477);
  static const EnumPropertyItem shrinkwrap_mode_items[] = {
      {0, "NEAREST_SURFACEPOINT", 0, "Nearest Surface Point", ""},
      {1, "PROJECT", 0, "Project", ""},
      {2, "NEAREST_VERTEX", 0, "Nearest Vertex", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Several fields are named differently from their properties: offset is stored in keepDist and
  // mode in shrinkType. The options share shrinkOpts, where 0x3 allows both the positive and the
  // negative direction, but the axes are bits of a separate field, projAxis, and start at 0x1.
  def_mod_rows(srna, "Shrinkwrap",
               {
                   {'o', "auxiliary_target", "Auxiliary Target", "auxTarget", PROP_NONE, 0, 0, 0,
                    0, 0, nullptr, 'D'},
                   {'b', "cull_back_faces", "Cull Back Faces", "shrinkOpts", PROP_NONE, 0, 0, 0, 0,
                    0x10},
                   {'b', "cull_front_faces", "Cull Front Faces", "shrinkOpts", PROP_NONE, 0, 0, 0,
                    0, 0x8},
                   {'b', "keep_above_surface", "Keep Above Surface", "shrinkOpts", PROP_NONE, 0, 0,
                    0, 0, 0x20},
                   {'e', "mode", "Mode", "shrinkType", PROP_NONE, 0, 0, 0, 0, 0,
                    shrinkwrap_mode_items},
                   {'b', "negative", "Negative", "shrinkOpts", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'f', "offset", "Offset", "keepDist", PROP_NONE, 0, UNBOUNDED, 0, 100},
                   {'b', "positive", "Positive", "shrinkOpts", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'i', "subsurf_levels", "Subsurf Levels", "subsurfLevels", PROP_NONE, 0, 6},
                   {'o', "target", "Target", "target", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'g', "vertex_group", "Vertex Group", "vgroup_name"},
                   {'b', "x", "X", "projAxis", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'b', "y", "Y", "projAxis", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "z", "Z", "projAxis", PROP_NONE, 0, 0, 0, 0, 0x4},
               });

  srna = def_modifier_type(
      root, "SimpleDeformModifier", "SimpleDeformModifierData", "SimpleDeform Modifier",
      "Simple deformation modifier to apply effects such as twisting and bending", 478);
  static const EnumPropertyItem simple_deform_mode_items[] = {
      {1, "TWIST", 0, "Twist", ""},
      {2, "BEND", 0, "Bend", ""},
      {3, "TAPER", 0, "Taper", ""},
      {4, "STRETCH", 0, "Stretch", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The mode list begins at 1, so the row passes 1 as its default. Limits is a pair of values from
  // 0 to 1; its soft limits are equal, so no separate interface range is set.
  def_mod_rows(srna, "SimpleDeform",
               {
                   {'f', "factor", "Factor", "factor", PROP_NONE, -UNBOUNDED, UNBOUNDED, -10, 10},
                   {'v', "limits", "Limits", "limit", PROP_NONE, 0, 1, 0, 0, 2},
                   {'b', "lock_x_axis", "Lock X Axis", "axis", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'b', "lock_y_axis", "Lock Y Axis", "axis", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'e', "mode", "Mode", "mode", PROP_NONE, 0, 0, 0, 0, 1,
                    simple_deform_mode_items},
                   {'o', "origin", "Origin", "origin", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'b', "relative", "Relative", "originOpts", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'g', "vertex_group", "Vertex Group", "vgroup_name"},
               });

  srna = def_modifier_type(root, "SmoothModifier", "SmoothModifierData", "Smooth Modifier",
                           "Smoothing effect modifier", 479);
  // The hard range of repeat is that of a signed 16-bit number, with 0 to 30 as the soft range.
  // The axis bits are the same as in the cast modifier: 0x2, 0x4 and 0x8.
  def_mod_rows(srna, "Smooth",
               {
                   {'f', "factor", "Factor", "fac", PROP_NONE, -UNBOUNDED, UNBOUNDED, -10, 10},
                   {'i', "repeat", "Repeat", "repeat", PROP_NONE, -32768, 32767, 0, 30},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
                   {'b', "x", "X", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "y", "Y", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "z", "Z", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
               });

  srna = def_modifier_type(root, "WaveModifier", "WaveModifierData", "Wave Modifier",
                           "Wave effect modifier", 480);
  static const EnumPropertyItem wave_coordinates_items[] = {
      {0, "LOCAL", 0, "Local", ""},
      {1, "GLOBAL", 0, "Global", ""},
      {2, "OBJECT", 0, "Object", ""},
      {3, "MAP_UV", 0, "UV", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Bit 0x8 means cyclic here, not the z axis as in the cast and smooth modifiers; the wave has
  // only x and y switches. A flag of 0xE is thus a cyclic wave along both. The normal switches
  // follow from 0x10, the first being the overall one and the next three its axes.
  def_mod_rows(srna, "Wave",
               {
                   {'b', "cyclic", "Cyclic", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
                   {'f', "damping_time", "Damping Time", "damp", PROP_TIME, -300000, 300000},
                   {'f', "falloff_radius", "Falloff Radius", "falloff", PROP_DISTANCE, 0,
                    UNBOUNDED, 0, 100},
                   {'f', "height", "Height", "height", PROP_DISTANCE, -UNBOUNDED, UNBOUNDED, -2,
                    2},
                   {'f', "lifetime", "Lifetime", "lifetime", PROP_TIME, -300000, 300000},
                   {'f', "narrowness", "Narrowness", "narrow", PROP_DISTANCE, 0, UNBOUNDED, 0,
                    10},
                   {'b', "normals", "Normals", "flag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'f', "speed", "Speed", "speed", PROP_NONE, -UNBOUNDED, UNBOUNDED, -1, 1},
                   {'o', "start_position_object", "Start Position Object", "objectcenter",
                    PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'f', "start_position_x", "Start Position X", "startx", PROP_DISTANCE,
                    -UNBOUNDED, UNBOUNDED, -100, 100},
                   {'f', "start_position_y", "Start Position Y", "starty", PROP_DISTANCE,
                    -UNBOUNDED, UNBOUNDED, -100, 100},
                   {'t', "texture", "Texture", "texture"},
                   {'e', "texture_coordinates", "Texture Coordinates", "texmapping", PROP_NONE, 0,
                    0, 0, 0, 0, wave_coordinates_items},
                   {'o', "texture_coordinates_object", "Texture Coordinates Object", "map_object",
                    PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'f', "time_offset", "Time Offset", "timeoffs", PROP_NONE, -300000, 300000},
                   {'g', "uv_layer", "UV Layer", "uvlayer_name"},
                   {'g', "vertex_group", "Vertex Group", "defgrp_name"},
                   {'f', "width", "Width", "width", PROP_DISTANCE, 0, UNBOUNDED, 0, 5},
                   {'b', "x", "X", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "x_normal", "X Normal", "flag", PROP_NONE, 0, 0, 0, 0, 0x20},
                   {'b', "y", "Y", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "y_normal", "Y Normal", "flag", PROP_NONE, 0, 0, 0, 0, 0x40},
                   {'b', "z_normal", "Z Normal", "flag", PROP_NONE, 0, 0, 0, 0, 0x80},
               });
}

/* A read-only pointer to the settings a simulation modifier leads to: the field when named,
 * else rna_Mod_<type>_<identifier>_get. */
static void def_mod_settings(StructRNA *srna, const char *type, const char *identifier,
                             const char *field, const char *struct_type, const char *ui_name,
                             bool never_none = true)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, struct_type, ui_name);
  // The type argument matters only in this case, where it forms the getter's name. When a field is
  // given the pointer is read directly and the type is not used.
  if (!field) {
    RNA_def_property_pointer_funcs(prop, mod_callback(type, identifier, "get"), nullptr, nullptr);
  }
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  // Tells users of the property that they need not expect null. It is on by default and must be
  // switched off for settings that exist only in some states of the modifier.
  if (never_none) {
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  }
}

static void rna_def_simulate_modifiers(QuorvixRNA *root)
{
  StructRNA *srna = def_modifier_type(root, "ClothModifier", "ClothModifierData",
                                      "Cloth Modifier", "Cloth simulation modifier", 481);
  // All three cloth settings are members of the modifier's own record, so their fields are named
  // and no getter is needed.
  def_mod_settings(srna, "Cloth", "collision_settings", "coll_parms", "ClothCollisionSettings",
                   "Cloth Collision Settings");
  def_mod_settings(srna, "Cloth", "settings", "sim_parms", "ClothSettings", "Cloth Settings");
  def_mod_settings(srna, "Cloth", "point_cache", "point_cache", "PointCache", "Point Cache");

  srna = def_modifier_type(root, "CollisionModifier", "CollisionModifierData",
                           "Collision Modifier",
                           "Collision modifier defining modifier stack position used for "
                           "collision",
                           482);
  // A null field sends this through rna_Mod_Collision_settings_get, since the settings belong to
  // the owner object.
  def_mod_settings(srna, "Collision", "settings", nullptr, "CollisionSettings", "Settings");

  srna = def_modifier_type(root, "ExplodeModifier", "ExplodeModifierData", "Explode Modifier",
                           "Explosion effect modifier based on a particle system", 483);
  def_mod_rows(srna, "Explode",
               {
                   {'b', "alive", "Alive", "flag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'b', "dead", "Dead", "flag", PROP_NONE, 0, 0, 0, 0, 0x20},
                   {'f', "protect", "Protect", "protect", PROP_NONE, 0, 1},
                   {'b', "size", "Size", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "split_edges", "Split Edges", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'b', "unborn", "Unborn", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
               });
  // A 'g' row would not work here, as the group is stored as a number. The three callbacks
  // translate between that number and the name, so the property still looks like the vertex groups
  // of other modifiers.
  PropertyRNA *prop = RNA_def_property(srna, "vertex_group", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Mod_Explode_vertex_group_get",
                                "rna_Mod_Explode_vertex_group_length",
                                "rna_Mod_Explode_vertex_group_set");
  RNA_def_property_ui_text_set(prop, "Vertex Group", "");

  srna = def_modifier_type(root, "FluidSimulationModifier", "FluidsimModifierData",
                           "Fluid Simulation Modifier", "Fluid simulation modifier", 484);
  def_mod_settings(srna, "Fluidsim", "settings", "fss", "FluidSettings", "Settings");

  srna = def_modifier_type(root, "ParticleInstanceModifier", "ParticleInstanceModifierData",
                           "ParticleInstance Modifier", "Particle system instancing modifier",
                           485);
  // The flag bits are again particular to this record: size is 0x80 here but 0x2 in the explode
  // modifier, although alive, dead and unborn agree between the two. The particle system is chosen
  // by a number from 1 to 10.
  def_mod_rows(srna, "ParticleInstance",
               {
                   {'b', "alive", "Alive", "flag", PROP_NONE, 0, 0, 0, 0, 0x10},
                   {'e', "axis", "Axis", "axis", PROP_NONE, 0, 0, 0, 0, 0, axis_xyz_items},
                   {'b', "children", "Children", "flag", PROP_NONE, 0, 0, 0, 0, 0x2},
                   {'b', "dead", "Dead", "flag", PROP_NONE, 0, 0, 0, 0, 0x20},
                   {'b', "keep_shape", "Keep Shape", "flag", PROP_NONE, 0, 0, 0, 0, 0x40},
                   {'b', "normal", "Normal", "flag", PROP_NONE, 0, 0, 0, 0, 0x1},
                   {'o', "object", "Object", "ob", PROP_NONE, 0, 0, 0, 0, 0, nullptr, 'D'},
                   {'i', "particle_system_number", "Particle System Number", "psys", PROP_NONE, 1,
                    10},
                   {'b', "path", "Path", "flag", PROP_NONE, 0, 0, 0, 0, 0x4},
                   {'f', "position", "Position", "position", PROP_NONE, 0, 1},
                   {'f', "random_position", "Random Position", "random_position", PROP_NONE, 0,
                    1},
                   {'b', "size", "Size", "flag", PROP_NONE, 0, 0, 0, 0, 0x80},
                   {'b', "unborn", "Unborn", "flag", PROP_NONE, 0, 0, 0, 0, 0x8},
               });

  // The returned struct is not kept because this kind adds no properties; it offers only what it
  // inherits from Modifier.
  def_modifier_type(root, "ParticleSystemModifier", "ParticleSystemModifierData",
                    "ParticleSystem Modifier", "Particle system simulation modifier", 486);

  srna = def_modifier_type(root, "SmokeModifier", "SmokeModifierData", "Smoke Modifier",
                           "Smoke simulation modifier", 487);
  // These three pass false because the records come and go with the smoke type:
  // rna_Mod_Smoke_type_changed frees the old ones and creates those of the new type, so a pointer
  // here can be null.
  def_mod_settings(srna, "Smoke", "coll_settings", "coll", "SmokeCollSettings",
                   "Collision Settings", false);
  def_mod_settings(srna, "Smoke", "domain_settings", "domain", "SmokeDomainSettings",
                   "Domain Settings", false);
  def_mod_settings(srna, "Smoke", "flow_settings", "flow", "SmokeFlowSettings", "Flow Settings",
                   false);
  static const EnumPropertyItem smoke_type_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "TYPE_DOMAIN", 0, "Domain", ""},
      {2, "TYPE_FLOW", 0, "Flow", ""},
      {4, "TYPE_COLL", 0, "Collision", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The callback replaces the usual update name because a new type needs new records before the
  // object is recalculated. It then calls the dependency update itself.
  prop = rna_def_field_enum(srna, "smoke_type", "type", smoke_type_items, "Type",
                            "rna_Mod_Smoke_type_changed");

  srna = def_modifier_type(root, "SoftBodyModifier", "SoftbodyModifierData",
                           "Soft Body Modifier", "Soft body simulation modifier", 488);
  // Both come from the owner's soft record through getters, so the type string must stay
  // "SoftBody" to match rna_Mod_SoftBody_point_cache_get and rna_Mod_SoftBody_settings_get.
  def_mod_settings(srna, "SoftBody", "point_cache", nullptr, "PointCache",
                   "Soft Body Point Cache");
  def_mod_settings(srna, "SoftBody", "settings", nullptr, "SoftBodySettings",
                   "Soft Body Settings");

  def_modifier_type(root, "SurfaceModifier", "SurfaceModifierData", "Surface Modifier",
                    "Surface modifier defining modifier stack position used for surface fields",
                    489);
}

// Entry point of the definition half. The base goes first, because def_modifier_type names
// Modifier as the base of each kind that the later calls define.
void RNA_def_modifier(QuorvixRNA *root)
{
  rna_def_modifier_base(root);
  rna_def_generate_modifiers(root);
  rna_def_deform_modifiers(root);
  rna_def_more_deform_modifiers(root);
  rna_def_simulate_modifiers(root);
}

#endif
