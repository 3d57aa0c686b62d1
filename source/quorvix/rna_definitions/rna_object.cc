/* "Object": transform, relations, display, duplication and the data reached from an object,
 * with the helpers other types use to check vertex-group and UV-layer names. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "object_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "rna_object_api.h"
#include "QKE_armature.h"

#include "QKE_base_select.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_effect.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object_bounds.h"
#include "QKE_object_hooks.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "ED_particle.h"
#include "EM_editmesh.h"

#include "customdata_types.h"
#include "deform_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>

// Every accessor here reaches the object through the pointer's owner, not its data, so it also
// works where ptr->data is something inside the object. The cast relies on the owner ID being the
// head of an Object, so it must not be used on a pointer owned by another kind of data-block, such
// as the shape key pointer made further down.
static Object *rna_object(PointerRNA *ptr)
{
  return reinterpret_cast<Object *>(ptr->owner_id);
}

/* Data. */

static StructRNA *rna_Object_data_typef(PointerRNA *ptr)
{
  const char *identifier = "ID";
  switch (rna_object(ptr)->type) {
    case OB_MESH:
      identifier = "Mesh";
      break;
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
      identifier = "Curve";
      break;
    case OB_META:
      identifier = "MetaBall";
      break;
    case OB_LAMP:
      identifier = "Lamp";
      break;
    case OB_CAMERA:
      identifier = "Camera";
      break;
    case OB_LATTICE:
      identifier = "Lattice";
      break;
    case OB_ARMATURE:
      identifier = "Armature";
      break;
  }
  // The lookup is by name, so a struct that is not registered gives null. The plain ID type then
  // stands in and the caller still gets a usable type.
  StructRNA *type = RNA_struct_find(identifier);
  return type ? type : rna_known_types.id;
}

// An empty has no data to link. rna_Object_data_set refuses the same case itself, so the two tests
// have to stay in step.
static int rna_Object_data_editable(PointerRNA *ptr)
{
  return rna_object(ptr)->type != OB_EMPTY;
}

// Links new data to the object and brings what depends on it into line: user counts, material
// slots, curve type or pose channels. A null value is ignored, so data cannot be cleared this way.
static void rna_Object_data_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = rna_object(ptr);
  ID *id = static_cast<ID *>(value.data);
  // Bit 0x1 of mode is edit mode (value 1, "EDIT", in object_mode_items). Swapping the data then
  // would leave the edit session working on data that the object no longer uses.
  if (ob->type == OB_EMPTY || !id || (ob->mode & 0x1)) {
    return;
  }
  // Meshes are handed over whole to QKE_object_mesh_assign. The early return keeps the user
  // counting below from being applied on top of it.
  if (ob->type == OB_MESH) {
    QKE_object_mesh_assign(ob, reinterpret_cast<Mesh *>(id));
    return;
  }
  // The old data gives up its user before the new data gains one. Assigning the data already
  // linked takes the count down and up again, for example from 2 to 1 to 2, and so leaves it
  // unchanged.
  if (ob->data) {
    QKE_id_user_decrement(static_cast<ID *>(ob->data));
  }
  QKE_id_user_increment(id);
  ob->data = id;
  // The syncs run after ob->data is set, so they see the object with its new data. Calling them
  // earlier would match slots or curve type against the previous link.
  QKE_object_material_slots_sync(id);
  if (QKE_id_code(id) == ID_CU) {
    QKE_object_curve_type_sync(ob);
  }
  else if (ob->type == OB_ARMATURE && QKE_object_hooks.pose_rebuild_channels) {
    QKE_object_hooks.pose_rebuild_channels(ob, id);
  }
}

/* Parent relation. */

static void rna_object_parent_assign(Object *ob, Object *parent, int type, const char *bone)
{
  bool loop = !parent || parent == ob;
  // Walks up from the new parent looking for ob. If A is to be parented to C, while C's parent is
  // B and B's parent is A, the walk passes C, finds A above B and reports a loop. It ends because
  // existing chains end in null, a property this function preserves by refusing loops.
  for (Object *up = parent; up && !loop; up = up->parent) {
    loop = up->parent == ob;
  }
  if (loop) {
    ob->parent = nullptr;
    // Zeroing the field drops the slow-parent flag together with the type, as both are kept in
    // partype.
    ob->partype = 0;
    ob->parsubstr[0] = '\0';
    return;
  }
  ob->parent = parent;
  // Replaces the low four bits and keeps the flags above them. With partype 0x14 and type 7
  // (bone), 0x14 & 0xFFF0 is 0x10, and the result is 0x17.
  ob->partype = static_cast<short>(type | (ob->partype & 0xFFF0));
  // This compares addresses, not text. Setters that leave the bone alone pass ob->parsubstr
  // itself, and the test avoids copying the buffer onto itself.
  if (bone != ob->parsubstr) {
    QVI_str_copy_bounded(ob->parsubstr, bone, sizeof(ob->parsubstr));
  }
}

// Keeps the current type and bone name when the parent changes. A null value goes through the
// clearing branch of rna_object_parent_assign, which resets both.
static void rna_Object_parent_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = rna_object(ptr);
  rna_object_parent_assign(ob, static_cast<Object *>(value.data), ob->partype & PARTYPE,
                           ob->parsubstr);
}

// The mask strips the flags that share partype, leaving a value from 0 to 7 that can be matched
// against the enum items. A partype of 0x17 reads as 7, "BONE".
static int rna_Object_parent_type_get(PointerRNA *ptr)
{
  return rna_object(ptr)->partype & 7;
}

// Needs a parent to be set already. Without one, rna_object_parent_assign sees a null parent and
// stores type 0, so a script must assign the parent first and the type afterwards.
static void rna_Object_parent_type_set(PointerRNA *ptr, int value)
{
  Object *ob = rna_object(ptr);
  rna_object_parent_assign(ob, ob->parent, value, ob->parsubstr);
}

// As with the type, the parent has to come first: with no parent the name is not stored and
// parsubstr ends up empty. A longer name than the buffer holds is bounded by
// sizeof(ob->parsubstr).
static void rna_Object_parent_bone_set(PointerRNA *ptr, const char *value)
{
  Object *ob = rna_object(ptr);
  rna_object_parent_assign(ob, ob->parent, ob->partype & PARTYPE, value);
}

// Lattice and armature share the value PARSKEL, so an item in this table can be told apart by its
// identifier but not by its number. The definition half has its own table of the same name. The
// two sit in opposite branches of the #ifdef and are never compiled together.
static const EnumPropertyItem parent_type_items[] = {
    {PAROBJECT, "OBJECT", 0, "Object", ""},
    {PARCURVE, "CURVE", 0, "Curve", ""},
    {PARSKEL, "LATTICE", 0, "Lattice", ""},
    {PARSKEL, "ARMATURE", 0, "Armature", ""},
    {PARBONE, "BONE", 0, "Bone", ""},
    {PARVERT1, "VERTEX", 0, "Vertex", ""},
    {PARVERT3, "VERTEX_3", 0, "3 Vertices", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Builds the list of parent types that make sense for the current parent. "OBJECT" is offered in
// every case, even without a parent. A mesh adds the two vertex types, an armature adds "ARMATURE"
// and "BONE", and a parent of a type without a case adds nothing.
static EnumPropertyItem *rna_Object_parent_type_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                      int *free)
{
  Object *ob = rna_object(ptr);
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // Looks items up by identifier because PARSKEL appears twice. A search by value would add both
  // "LATTICE" and "ARMATURE" for either kind of parent. An identifier missing from the table is
  // skipped silently.
  auto add = [&](const char *identifier) {
    for (const EnumPropertyItem *item = parent_type_items; item->identifier; item++) {
      if (strcmp(item->identifier, identifier) == 0) {
        RNA_enum_item_append(&items, &total, item);
      }
    }
  };
  add("OBJECT");
  if (Object *par = ob->parent) {
    switch (par->type) {
      case OB_CURVE:
        add("CURVE");
        break;
      case OB_LATTICE:
        add("LATTICE");
        break;
      case OB_ARMATURE:
        add("ARMATURE");
        add("BONE");
        break;
      case OB_MESH:
        add("VERTEX");
        add("VERTEX_3");
        break;
    }
  }
  // The terminator goes in after the last item, since readers find the end of the list by it. The
  // list is built afresh on each call, and setting *free hands its ownership to the caller.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

/* Transform. */

static void rna_Object_matrix_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  QKE_object_set_transform_from_matrix(ob, ob->obmat);
  rna_object_recalc_transform(main, scene, ptr);
}

// Joins two separate fields into one array of four: the angle at index 0, then the axis at 1 to 3.
// rna_Object_rotation_4d_editable relies on this order when it maps an index to a lock bit.
static void rna_Object_rotation_axis_angle_get(PointerRNA *ptr, float *values)
{
  Object *ob = rna_object(ptr);
  values[0] = ob->rotAngle;
  values[1] = ob->rotAxis[0];
  values[2] = ob->rotAxis[1];
  values[3] = ob->rotAxis[2];
}

static void rna_Object_rotation_axis_angle_set(PointerRNA *ptr, const float *values)
{
  Object *ob = rna_object(ptr);
  ob->rotAngle = values[0];
  ob->rotAxis[0] = values[1];
  ob->rotAxis[1] = values[2];
  ob->rotAxis[2] = values[3];
}

// Carries the present rotation over to the new representation, so changing the mode does not reset
// the orientation.
static void rna_Object_rotation_mode_set(PointerRNA *ptr, int value)
{
  Object *ob = rna_object(ptr);
  // The conversion needs both the old and the new mode, so it has to run before rotmode is
  // overwritten. With the order reversed it would see the same mode twice.
  QKE_rotation_mode_convert(ob->quat, ob->rot, ob->rotAxis, &ob->rotAngle, ob->rotmode,
                            static_cast<short>(value));
  ob->rotmode = static_cast<short>(value);
}

// Returns 1 when the component may be edited and 0 when its lock bit is set, so the result can be
// returned directly by the editable callbacks. The three axes use consecutive bits from first_bit:
// rotation starts at 0x8, so index 2 (Z) tests 0x8 << 2, which is 0x20.
static int rna_object_locked(PointerRNA *ptr, int index, int first_bit)
{
  // An index that names no axis has no lock bit of its own and counts as editable. The test also
  // keeps the shift below from receiving a negative count.
  if (index < 0 || index > 2) {
    return 1;
  }
  return !(rna_object(ptr)->protectflag & (first_bit << index));
}

static int rna_Object_location_editable(PointerRNA *ptr, int index)
{
  return rna_object_locked(ptr, index, 0x1);
}

static int rna_Object_rotation_euler_editable(PointerRNA *ptr, int index)
{
  return rna_object_locked(ptr, index, 0x8);
}

static int rna_Object_scale_editable(PointerRNA *ptr, int index)
{
  return rna_object_locked(ptr, index, 0x40);
}

// Serves both the quaternion and the axis-angle property, which have four components. While
// OB_LOCK_ROT4D is off, the rotation locks have no effect on them and every component stays
// editable.
static int rna_Object_rotation_4d_editable(PointerRNA *ptr, int index)
{
  Object *ob = rna_object(ptr);
  if (!(ob->protectflag & OB_LOCK_ROT4D)) {
    return 1;
  }
  // Index 0 is the W or angle component, with a lock bit of its own. The other three are shifted
  // down by one to reuse the Euler locks: index 3 becomes axis 2 and tests 0x20.
  if (index == 0) {
    return !(ob->protectflag & 0x200);
  }
  return rna_object_locked(ptr, index - 1, 0x8);
}

static void rna_Object_dimensions_get(PointerRNA *ptr, float *values)
{
  QKE_object_extent_get(rna_object(ptr), values);
}

static void rna_Object_dimensions_set(PointerRNA *ptr, const float *values)
{
  QKE_object_extent_set(rna_object(ptr), values);
}

// Fills 24 floats, eight corners of three coordinates, matching the 8 by 3 shape declared for
// "bound_box". The caller's array must hold that many.
static void rna_Object_bound_box_get(PointerRNA *ptr, float *values)
{
  BoundBox *bb = QKE_object_bound_box_get(rna_object(ptr));
  if (bb) {
    memcpy(values, bb->vec, sizeof(bb->vec));
  }
  else {
    // Setting every byte to 0xFF makes each float a NaN, so an object without bounds cannot be
    // mistaken for one with a box at the origin. The sizeof reads no more than the type of bb->vec
    // and does not follow the null pointer.
    memset(values, 0xFF, sizeof(bb->vec));
  }
}

/* Layers and selection. */

static void rna_Object_layers_set(PointerRNA *ptr, const int *values)
{
  rna_bit_array_write_keep_one(&rna_object(ptr)->lay, values, 20);
}

// The property writes ob->lay, while the scene's Base keeps its own copy. This brings the copy up
// to date. Without a scene, or when the object has no base in it, there is nothing to do.
static void rna_Object_layers_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  Base *base = scene ? QKE_scene_find_base(ob, scene) : nullptr;
  if (!base) {
    return;
  }
  // The bases are sorted when the object enters or leaves the visible layers. With scene->lay 0x1,
  // a move from layer bits 0x1 to 0x2 triggers it, but a move from 0x2 to 0x4 does not. The test
  // must come before the copy below, after which both sides would be equal.
  if (((base->lay & scene->lay) != 0) != ((ob->lay & scene->lay) != 0)) {
    DAG_sort_scene_bases(scene);
  }
  base->lay = ob->lay;
}

// Passes the selection bit just written to the object on to its Base in the given scene, so that
// the two agree.
static void rna_Object_selected_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  Base *base = scene ? QKE_scene_find_base(ob, scene) : nullptr;
  if (base) {
    ED_object_base_select_set(base, ob->flag & 0x1);
  }
}

static int rna_Object_duplis_used_get(PointerRNA *ptr)
{
  // Comparing with zero turns the masked bits into a plain 0 or 1, whichever duplication bit is
  // set.
  return (rna_object(ptr)->transflag & OB_DUPLI) != 0;
}

/* Active items. */

static int rna_Object_active_material_index_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  return ob->actcol < 2 ? 0 : ob->actcol - 1;
}

static void rna_Object_active_material_index_set(PointerRNA *ptr, int value)
{
  Object *ob = rna_object(ptr);
  ob->actcol = value + 1;
  // In edit mode the edit mesh has a current material number of its own, and it counts from 0.
  // Setting index 2 stores 3 in actcol but 2 in mat_nr.
  if (ob->type == OB_MESH && ob->data) {
    if (EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh) {
      em->mat_nr = short(value);
    }
  }
}

static void rna_Object_active_material_index_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = rna_object(ptr)->totcol - 1;
  // With no slots the subtraction gives -1. Raising it to 0 keeps the range valid, with 0 as its
  // sole value.
  if (*max < 0) {
    *max = 0;
  }
}

// An object without slots is not queried and yields a pointer with null data. actcol is passed
// unchanged, as the material functions take the 1-based slot number.
static PointerRNA rna_Object_active_material_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  Material *ma = ob->totcol ? QKE_object_material_get(ob, ob->actcol) : nullptr;
  return rna_pointer_derive_child(ptr, RNA_struct_find("Material"), ma);
}

static void rna_Object_active_material_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = rna_object(ptr);
  QKE_object_material_assign(ob, static_cast<Material *>(value.data), ob->actcol);
}

// The active particle system is marked by a flag on the system itself, not by a number in the
// object, so the index is found by counting up to the first system that has PSYS_CURRENT. An empty
// list gives 0.
static int rna_Object_active_particle_system_index_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  int index = 0;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next, index++) {
    if (psys->flag & PSYS_CURRENT) {
      return index;
    }
  }
  return index;
}

// Visits the whole list without stopping at the match, because the flag must also be cleared on
// the previously active system. The readers take the first flagged system they meet and depend on
// there being no more than one. A value beyond the end leaves none flagged.
static void rna_Object_active_particle_system_index_set(PointerRNA *ptr, int value)
{
  Object *ob = rna_object(ptr);
  int index = 0;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next, index++) {
    if (index == value) {
      psys->flag |= PSYS_CURRENT;
    }
    else {
      psys->flag &= ~PSYS_CURRENT;
    }
  }
}

static void rna_Object_active_particle_system_index_update(Main * /*main*/, Scene *scene,
                                                          PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  // 32 is particle edit mode in object_mode_items. The edit data belongs to the active system, so
  // it is refreshed when another becomes active in that mode.
  if (ob->mode & 32) {
    PE_update_after_edit(scene, ob, 0);
  }
}

// The highest index is the list length minus one. An empty list would give -1 and is raised to 0.
static void rna_Object_active_particle_system_index_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = QVI_list_count(&rna_object(ptr)->particlesystem) - 1;
  if (*max < 0) {
    *max = 0;
  }
}

static PointerRNA rna_Object_active_particle_system_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  ParticleSystem *current = nullptr;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if (psys->flag & PSYS_CURRENT) {
      current = psys;
      break;
    }
  }
  return rna_pointer_derive_child(ptr, RNA_struct_find("ParticleSystem"), current);
}

// Follows the same 1-based scheme as the active material: actdef 0 and 1 both read as index 0, and
// 4 reads as 3.
static int rna_Object_active_vertex_group_index_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  return ob->actdef < 2 ? 0 : ob->actdef - 1;
}

static void rna_Object_active_vertex_group_index_set(PointerRNA *ptr, int value)
{
  rna_object(ptr)->actdef = static_cast<short>(value + 1);
}

static void rna_Object_active_vertex_group_index_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = QVI_list_count(&rna_object(ptr)->defbase) - 1;
  if (*max < 0) {
    *max = 0;
  }
}

static PointerRNA rna_Object_active_vertex_group_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  // The list is indexed from 0, so actdef 3 picks link 2, the third group.
  void *group = QVI_list_link_at(&ob->defbase, ob->actdef - 1);
  return rna_pointer_derive_child(ptr, RNA_struct_find("VertexGroup"), group);
}

static int rna_Object_active_shape_key_index_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  return ob->shapenr < 2 ? 0 : ob->shapenr - 1;
}

static void rna_Object_active_shape_key_index_set(PointerRNA *ptr, int value)
{
  rna_object(ptr)->shapenr = static_cast<short>(value + 1);
}

// Shape keys live in a separate Key, which an object may lack. A missing Key and a Key without
// blocks both give the range 0 to 0.
static void rna_Object_active_shape_key_index_range(PointerRNA *ptr, int *min, int *max)
{
  Key *key = QKE_object_shape_key(rna_object(ptr));
  *min = 0;
  *max = key ? QVI_list_count(&key->block) - 1 : 0;
  if (*max < 0) {
    *max = 0;
  }
}

// Runs after the active index has been stored. For a mesh in edit mode the edit mesh still holds
// the shape of the previous key, so it is written back to the stored mesh first and then rebuilt
// for the new key. The geometry recalculation follows in either case.
static void rna_Object_active_shape_key_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  if (scene && scene->obedit == ob && ob->type == OB_MESH) {
    /* Refused short of memory (said on standard error), the edit mesh goes on editing the
     * block it was made from: rebuilt from the stored mesh it would lose the edits. */
    if (EM_mesh_from_editmesh(scene, ob)) {
      EM_editmesh_from_mesh(scene, ob);
    }
  }
  rna_object_recalc_geometry(main, scene, ptr);
}

// Returns a null pointer when the object has no Key, when shapenr is 0, or when shapenr points
// past the last block.
static PointerRNA rna_Object_active_shape_key_get(PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  Key *key = QKE_object_shape_key(ob);
  if (!key || ob->shapenr < 1) {
    return PointerRNA_NULL;
  }
  void *block = QVI_list_link_at(&key->block, ob->shapenr - 1);
  if (!block) {
    return PointerRNA_NULL;
  }
  PointerRNA keyptr;
  // The block belongs to the Key data-block, so key->id becomes the owner instead of the object.
  // That is why this getter does not derive the pointer from ptr as its neighbours do.
  RNA_pointer_make(&key->id, RNA_struct_find("ShapeKey"), block, &keyptr);
  return keyptr;
}

/* Physics settings, made when first read. */

static PointerRNA rna_object_physics_settings(PointerRNA *ptr, const char *type)
{
  Object *ob = rna_object(ptr);
  if (!ob->pd) {
    ob->pd = QKE_partdeflect_create(0);
  }
  return rna_pointer_derive_child(ptr, RNA_struct_find(type), ob->pd);
}

static PointerRNA rna_Object_collision_get(PointerRNA *ptr)
{
  return rna_object_physics_settings(ptr, "CollisionSettings");
}

static PointerRNA rna_Object_field_get(PointerRNA *ptr)
{
  return rna_object_physics_settings(ptr, "FieldSettings");
}

/* The list exists only between create_dupli_list and free_dupli_list. */
static PointerRNA rna_Object_dupli_list_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, RNA_struct_find("DupliObject"),
                                  rna_iterator_listbase_get(iter));
}

// Starts an iteration over the temporary duplicate list. When the list has not been made, an empty
// one takes its place, so the loop ends at once instead of following a null pointer.
static void rna_Object_dupli_list_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Object *ob = rna_object(ptr);
  ListBase empty = {nullptr, nullptr};
  // The parent must be stored first, because rna_Object_dupli_list_get derives each item's pointer
  // from iter->parent.
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, ob->duplilist ? ob->duplilist : &empty, nullptr);
  if (iter->valid) {
    iter->ptr = rna_Object_dupli_list_get(iter);
  }
}

static void rna_Object_dupli_list_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  // iter->ptr is refreshed while there is still an item. Past the end there is no link to build a
  // pointer from.
  if (iter->valid) {
    iter->ptr = rna_Object_dupli_list_get(iter);
  }
}

// The game settings have no storage of their own. The getter returns the same object data under
// another struct type, so the result is never null and matches the PF_NEVER_NONE flag on the
// property.
static PointerRNA rna_Object_game_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find("GameObjectSettings"), ptr->data);
}

/* Helpers for the types that name an object's vertex groups and UV layers. */

void rna_object_deform_group_name_from_index(PointerRNA *ptr, char *value, int index)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  bDeformGroup *dg = static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, index - 1));
  QVI_str_copy_bounded(value, dg ? dg->name : "", sizeof(dg->name));
}

// Companion to the function above: it gives the length without the terminator, for the same
// 1-based index. The bound is one less than the field size, which agrees with the longest name the
// copy can deliver.
int rna_object_deform_group_name_length_from_index(PointerRNA *ptr, int index)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  bDeformGroup *dg = static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, index - 1));
  return dg ? static_cast<int>(QVI_str_length_bounded(dg->name, sizeof(dg->name) - 1)) : 0;
}

// The inverse of the lookups above. Positions count from 1, so the second group gives 2 and 0 is
// left to mean not found. If two groups had the same name, the first would win.
void rna_object_deform_group_index_from_name(PointerRNA *ptr, const char *name, short *index)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  short position = 1;
  for (bDeformGroup *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg;
       dg = dg->next, position++) {
    if (strcmp(dg->name, name) == 0) {
      *index = position;
      return;
    }
  }
  *index = 0;
}

// Lets a name through when the object has a group called exactly that, and otherwise writes an
// empty string. Callers can thus store the result without keeping a reference to a group that does
// not exist. maxlen must be at least 1, as the failure path writes the terminator without checking
// it.
void rna_object_deform_group_name_validate(PointerRNA *ptr, const char *name, char *result,
                                           int maxlen)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  for (bDeformGroup *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg; dg = dg->next) {
    if (strcmp(dg->name, name) == 0) {
      QVI_str_copy_bounded(result, name, maxlen);
      return;
    }
  }
  result[0] = '\0';
}

// The same contract as the vertex group check, applied to the face layers of a mesh. An object of
// another type, or a mesh object without data, ends in the empty string.
void rna_object_uv_layer_name_validate(PointerRNA *ptr, const char *name, char *result,
                                       int maxlen)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  Mesh *me = ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  if (me) {
    for (int i = 0; i < me->fdata.totlayer; i++) {
      const CustomDataLayer &layer = me->fdata.layers[i];
      // The layer array holds layers of several types, so the name alone is not enough. A layer
      // with the right name but another type is passed over.
      if (layer.type == 5 && strcmp(layer.name, name) == 0) {
        QVI_str_copy_bounded(result, name, maxlen);
        return;
      }
    }
  }
  result[0] = '\0';
}

#else

static const EnumPropertyItem object_type_items[] = {
    {OB_EMPTY, "EMPTY", 0, "Empty", ""},
    {OB_MESH, "MESH", 0, "Mesh", ""},
    {OB_CURVE, "CURVE", 0, "Curve", ""},
    {OB_SURFACE, "SURFACE", 0, "Surface", ""},
    {OB_TEXT, "TEXT", 0, "Text", ""},
    {OB_META, "META", 0, "Meta", ""},
    {OB_LAMP, "LAMP", 0, "Lamp", ""},
    {OB_CAMERA, "CAMERA", 0, "Camera", ""},
    {OB_WAVE, "WAVE", 0, "Wave", ""},
    {OB_LATTICE, "LATTICE", 0, "Lattice", ""},
    {OB_ARMATURE, "ARMATURE", 0, "Armature", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The values are separate bits, which is why the runtime half tests mode with masks such as 0x1
// for edit and 32 for particle edit instead of comparing for equality.
static const EnumPropertyItem object_mode_items[] = {
    {0, "OBJECT", 0, "Object", ""},
    {1, "EDIT", 0, "Edit", ""},
    {2, "SCULPT", 0, "Sculpt", ""},
    {4, "VERTEX_PAINT", 0, "Vertex Paint", ""},
    {8, "WEIGHT_PAINT", 0, "Weight Paint", ""},
    {16, "TEXTURE_PAINT", 0, "Texture Paint", ""},
    {32, "PARTICLE_EDIT", 0, "Particle Edit", ""},
    {64, "POSE", 0, "Pose", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The full set of parent types, used when the property is defined. At run time
// rna_Object_parent_type_itemf offers a subset, and "KEY" is never part of it. "ARMATURE" and
// "LATTICE" share the value 4, and the parent's own type decides which name is offered.
static const EnumPropertyItem parent_type_items[] = {
    {0, "OBJECT", 0, "Object", ""},
    {1, "CURVE", 0, "Curve", ""},
    {2, "KEY", 0, "Key", ""},
    {4, "ARMATURE", 0, "Armature", ""},
    {4, "LATTICE", 0, "Lattice", ""},
    {5, "VERTEX", 0, "Vertex", ""},
    {6, "VERTEX_3", 0, "3 Vertices", ""},
    {7, "BONE", 0, "Bone", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Quaternion has the value 0, like the closing entry. A table ends at the null identifier and not
// at a zero value, so 0 remains usable as a real choice. Axis-angle is -1, so rotmode has to stay
// a signed field.
static const EnumPropertyItem rotation_mode_items[] = {
    {0, "QUATERNION", 0, "Quaternion (WXYZ)", ""},
    {1, "XYZ", 0, "XYZ Euler", ""},
    {2, "XZY", 0, "XZY Euler", ""},
    {3, "YXZ", 0, "YXZ Euler", ""},
    {4, "YZX", 0, "YZX Euler", ""},
    {5, "ZXY", 0, "ZXY Euler", ""},
    {6, "ZYX", 0, "ZYX Euler", ""},
    {-1, "AXIS_ANGLE", 0, "Axis Angle", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The negative directions follow the positive ones at a distance of three: +Y is 1 and -Y is 4.
static const EnumPropertyItem track_axis_items[] = {
    {0, "POS_X", 0, "+X", ""}, {1, "POS_Y", 0, "+Y", ""}, {2, "POS_Z", 0, "+Z", ""},
    {3, "NEG_X", 0, "-X", ""}, {4, "NEG_Y", 0, "-Y", ""}, {5, "NEG_Z", 0, "-Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem up_axis_items[] = {
    {0, "X", 0, "X", ""},
    {1, "Y", 0, "Y", ""},
    {2, "Z", 0, "Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem bounds_type_items[] = {
    {0, "BOX", 0, "Box", ""},           {1, "SPHERE", 0, "Sphere", ""},
    {2, "CYLINDER", 0, "Cylinder", ""}, {3, "CONE", 0, "Cone", ""},
    {4, "POLYHEDER", 0, "Polyheder", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// The order here is independent of the stored numbers: "SINGLE_ARROW" has the value 4 but comes
// second. Entries may be moved, but their values are kept in the objects and must not be
// renumbered.
static const EnumPropertyItem empty_draw_type_items[] = {
    {1, "ARROWS", 0, "Arrows", ""},   {4, "SINGLE_ARROW", 0, "Single Arrow", ""},
    {2, "PLAIN_AXES", 0, "Plain Axes", ""}, {3, "CIRCLE", 0, "Circle", ""},
    {5, "CUBE", 0, "Cube", ""},       {6, "SPHERE", 0, "Sphere", ""},
    {7, "CONE", 0, "Cone", ""},       {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem draw_type_items[] = {
    {1, "BOUNDS", 0, "Bounds", ""},   {2, "WIRE", 0, "Wire", ""},
    {3, "SOLID", 0, "Solid", ""},     {5, "TEXTURED", 0, "Textured", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// These are bits of transflag, not a running count, and the property is registered as a bit-flag
// enum to match. "NONE" stands for none of them being set.
static const EnumPropertyItem dupli_type_items[] = {
    {0, "NONE", 0, "None", ""},    {8, "FRAMES", 0, "Frames", ""},
    {16, "VERTS", 0, "Verts", ""}, {512, "FACES", 0, "Faces", ""},
    {256, "GROUP", 0, "Group", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Defines a boolean stored as one bit of a field. Without further arguments a change sends an
// object redraw notice. Passing 0 as the note with no update function registers no update at all,
// as the 4D rotation locks do.
static PropertyRNA *def_bool(StructRNA *srna, const char *identifier, const char *field, int bit,
                             const char *name, int note = (NOTIFY_OBJECT | NDATA_DRAW), const char *update = nullptr)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  RNA_def_property_ui_text_set(prop, name, "");
  if (note || update) {
    RNA_def_property_update(prop, note, update);
  }
  return prop;
}

// A null field means the property has no member to read directly. The caller must then register a
// getter by name, as the active items, the physics settings and the game settings do.
static PropertyRNA *def_pointer(StructRNA *srna, const char *identifier, const char *field,
                                const char *type, const char *name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_POINTER, PROP_NONE);
  if (field) {
    RNA_def_property_pointer_sdna(prop, nullptr, field);
  }
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, name, "");
  return prop;
}

static PropertyRNA *def_enum(StructRNA *srna, const char *identifier, const char *field,
                             const EnumPropertyItem *items, const char *name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, field);
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, name, "");
  return prop;
}

// Callbacks are given by name because the functions exist in the runtime half, which is not
// compiled together with this one. Renaming a function there means changing the string here too,
// as the compiler does not connect them in this half.
static void set_item_editable(PropertyRNA *prop, const char *name)
{
  prop->itemeditable = rna_callback_name<ItemEditableFunc>(name);
}

static void rna_def_object_transform(StructRNA *srna)
{
  // The defaults describe no rotation and no scaling. The quaternion has its W component first, so
  // 1, 0, 0, 0 is the identity. The axis-angle default is an angle of 0 about Y, with a unit axis
  // instead of a zero one.
  static const float quat_default[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  static const float axis_angle_default[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  static const float scale_default[3] = {1.0f, 1.0f, 1.0f};

  PropertyRNA *prop = RNA_def_property(srna, "location", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_float_sdna(prop, nullptr, "loc");
  RNA_def_property_ui_text_set(prop, "Location", "Location of the object");
  set_item_editable(prop, "rna_Object_location_editable");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "rotation_quaternion", PROP_FLOAT, PROP_QUATERNION);
  RNA_def_property_float_sdna(prop, nullptr, "quat");
  RNA_def_property_float_default_array(prop, quat_default);
  RNA_def_property_ui_text_set(prop, "Quaternion Rotation", "Rotation in Quaternions");
  set_item_editable(prop, "rna_Object_rotation_4d_editable");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  // The value is split over rotAngle and rotAxis, so no single field can back the property. Its
  // length has to be declared by hand and both accessors are needed.
  prop = RNA_def_property(srna, "rotation_axis_angle", PROP_FLOAT, PROP_AXISANGLE);
  RNA_def_property_array(prop, 4);
  RNA_def_property_float_funcs(prop, "rna_Object_rotation_axis_angle_get",
                               "rna_Object_rotation_axis_angle_set", nullptr);
  RNA_def_property_float_default_array(prop, axis_angle_default);
  RNA_def_property_ui_text_set(prop, "Axis-Angle Rotation",
                               "Angle of Rotation for Axis-Angle rotation representation");
  set_item_editable(prop, "rna_Object_rotation_4d_editable");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "rotation_euler", PROP_FLOAT, PROP_EULER);
  RNA_def_property_float_sdna(prop, nullptr, "rot");
  RNA_def_property_ui_text_set(prop, "Euler Rotation", "Rotation in Eulers");
  set_item_editable(prop, "rna_Object_rotation_euler_editable");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "rotation_mode", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "rotmode");
  RNA_def_property_enum_items(prop, rotation_mode_items);
  // Reading comes straight from rotmode, but writing must go through the callback, which converts
  // the stored rotation as well.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_Object_rotation_mode_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Rotation Mode", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "scale", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_float_sdna(prop, nullptr, "size");
  RNA_def_property_float_default_array(prop, scale_default);
  RNA_def_property_ui_text_set(prop, "Scale", "Scaling of the object");
  set_item_editable(prop, "rna_Object_scale_editable");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  // Dimensions are computed from the object by the accessors and have no field of their own. The
  // length of 3 is therefore stated explicitly.
  prop = RNA_def_property(srna, "dimensions", PROP_FLOAT, static_cast<int>(PROP_XYZ) | PROP_UNIT_LENGTH);
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, "rna_Object_dimensions_get", "rna_Object_dimensions_set",
                               nullptr);
  RNA_def_property_ui_text_set(prop, "Dimensions", "Absolute bounding box dimensions of the object");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  struct Delta {
    const char *identifier, *field, *name;
    int subtype;
  };
  const Delta deltas[] = {
      {"delta_location", "dloc", "Delta Location", PROP_TRANSLATION},
      {"delta_rotation_euler", "drot", "Delta Rotation (Euler)", PROP_EULER},
      {"delta_rotation_quaternion", "dquat", "Delta Rotation (Quaternion)", PROP_QUATERNION},
      {"delta_scale", "dsize", "Delta Scale", PROP_XYZ},
  };
  // The deltas get no per-component editable callback, so the location, rotation and scale locks
  // do not apply to them. The quaternion row is the one given a default array here, since a
  // quaternion of zeros would not be a rotation.
  for (const Delta &delta : deltas) {
    prop = RNA_def_property(srna, delta.identifier, PROP_FLOAT, delta.subtype);
    RNA_def_property_float_sdna(prop, nullptr, delta.field);
    if (delta.subtype == PROP_QUATERNION) {
      RNA_def_property_float_default_array(prop, quat_default);
    }
    RNA_def_property_ui_text_set(prop, delta.name, "");
    RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");
  }

  prop = RNA_def_property(srna, "bound_box", PROP_FLOAT, PROP_NONE);
  // The flat length must equal the product of the two dimensions set below, 8 corners times 3
  // coordinates. rna_Object_bound_box_get fills exactly this layout.
  RNA_def_property_array(prop, 24);
  prop->arraydimension = 2;
  prop->arraylength[0] = 8;
  prop->arraylength[1] = 3;
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_float_funcs(prop, "rna_Object_bound_box_get", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Bound Box",
                               "Objects bound box in object-space coordinates");

  prop = RNA_def_property(srna, "matrix", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_float_sdna(prop, nullptr, "obmat");
  prop->arraydimension = 2;
  prop->arraylength[0] = 4;
  prop->arraylength[1] = 4;
  RNA_def_property_ui_text_set(prop, "Matrix", "Transformation matrix");
  // Uses its own update instead of the shared one, because a new matrix must first be turned back
  // into the object's transform.
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_Object_matrix_update");

  struct Lock {
    const char *identifier, *name;
    int first_bit;
  };
  const Lock locks[] = {
      {"lock_location", "Lock Location", 0x1},
      {"lock_rotation", "Lock Rotation", 0x8},
      {"lock_scale", "Lock Scale", 0x40},
  };
  /* The lock pair: open while free, closed while locked (the toggles are drawn unnamed). */
  enum { ICON_UNLOCKED = 40 };
  // A row covers three consecutive bits from first_bit: 0x1 to 0x4 for location, 0x8 to 0x20 for
  // rotation and 0x40 to 0x100 for scale. These starting bits are repeated in the editable
  // callbacks, so a change in one place needs the same change in the other.
  for (const Lock &lock : locks) {
    prop = RNA_def_property(srna, lock.identifier, PROP_BOOLEAN, PROP_XYZ);
    RNA_def_property_boolean_sdna(prop, nullptr, "protectflag", lock.first_bit);
    RNA_def_property_array(prop, 3);
    RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
    RNA_def_property_ui_icon(prop, ICON_UNLOCKED);
    RNA_def_property_ui_text_set(prop, lock.name, "");
    RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");
  }
  // 0x200 is the next bit after the scale locks. It takes effect through
  // rna_Object_rotation_4d_editable, and there only while the 4D locks defined below are switched
  // on.
  prop = def_bool(srna, "lock_rotation_w", "protectflag", 0x200, "Lock Rotation (4D Angle)", 0);
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  RNA_def_property_ui_icon(prop, ICON_UNLOCKED);
  def_bool(srna, "lock_rotations_4d", "protectflag", OB_LOCK_ROT4D, "Lock Rotations (4D)", 0);
}

static void rna_def_object_relations(StructRNA *srna)
{
  // Declared as a plain ID, since the object's type is not known at this point.
  // rna_Object_data_typef supplies the exact struct for a given object.
  PropertyRNA *prop = def_pointer(srna, "data", "data", "ID", "Data");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_Object_data_set", "rna_Object_data_typef");
  RNA_def_property_editable_func(prop, "rna_Object_data_editable");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  // The note is 0, so the property itself sends no notice and leaves the follow-up to the geometry
  // recalculation.
  RNA_def_property_update(prop, 0, "rna_object_recalc_geometry");

  prop = def_enum(srna, "type", "type", object_type_items, "Type");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  prop = def_enum(srna, "mode", "mode", object_mode_items, "Mode");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  // Shows the bits of lay, starting at the lowest, as 20 booleans. The setter takes the same count
  // of 20, so the two must change together. The update function carries the new bits over to the
  // scene's Base.
  prop = RNA_def_property(srna, "layers", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_boolean_sdna(prop, nullptr, "lay", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Object_layers_set");
  RNA_def_property_add_flag(prop, PF_EDITABLE_IN_LIBRARY);
  RNA_def_property_ui_text_set(prop, "Layers", "Layers the object is on");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_Object_layers_update");

  def_bool(srna, "selected", "flag", 0x1, "Selected", NOTIFY_OBJECT | NDATA_DRAW, "rna_Object_selected_update");

  prop = def_pointer(srna, "parent", "parent", "Object", "Parent");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_Object_parent_set", nullptr);
  // PF_NOT_SELF covers the direct case of an object as its own parent. Longer loops are caught by
  // rna_object_parent_assign when the value is set.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_relations_changed");

  prop = def_enum(srna, "parent_type", "partype", parent_type_items, "Parent Type");
  // A direct read of partype would include the slow-parent flag and match no item, so both
  // directions go through callbacks.
  RNA_def_property_enum_funcs(prop, "rna_Object_parent_type_get", "rna_Object_parent_type_set",
                              "rna_Object_parent_type_itemf");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_relations_changed");

  prop = RNA_def_property(srna, "parent_bone", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "parsubstr");
  // The get and length callbacks are left null, so reading uses parsubstr directly. Writing needs
  // the callback, which drops the name if the object has no parent.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_Object_parent_bone_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Parent Bone", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_relations_changed");

  prop = RNA_def_property(srna, "parent_vertices", PROP_INT, PROP_UNSIGNED);
  // The property names par1 but covers three integers, so elements 1 and 2 come from the members
  // that directly follow it in Object. Those members must stay adjacent and in order.
  RNA_def_property_int_sdna(prop, nullptr, "par1");
  RNA_def_property_array(prop, 3);
  RNA_def_property_range(prop, 0, INT_MAX);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Parent Vertices", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "pass_index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, "index");
  // The upper limit is the largest value of a signed 16-bit integer.
  RNA_def_property_range(prop, 0, 32767);
  RNA_def_property_ui_text_set(prop, "Pass Index", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT, nullptr);

  prop = def_pointer(srna, "proxy", "proxy", "Object", "Proxy");
  prop = def_pointer(srna, "proxy_group", "proxy_group", "Object", "Proxy Group");

  // Shares partype with the parent type. The type setter keeps this bit while there is a parent,
  // but clearing the parent resets it.
  def_bool(srna, "slow_parent", "partype", PARSLOW, "Slow Parent", NOTIFY_OBJECT | NDATA_DRAW,
           "rna_object_recalc_transform");

  prop = RNA_def_property(srna, "time_offset", PROP_FLOAT, PROP_TIME);
  RNA_def_property_float_sdna(prop, nullptr, "sf");
  RNA_def_property_range(prop, -300000.0, 300000.0);
  RNA_def_property_ui_text_set(prop, "Time Offset", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");
  def_bool(srna, "time_offset_add_parent", "ipoflag", OB_TIMEOFFS_ADD_PARENT,
           "Time Offset Add Parent", NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");
  def_bool(srna, "time_offset_edit", "ipoflag", OB_TIMEOFFS_EDIT, "Time Offset Edit", 0);
  def_bool(srna, "time_offset_parent", "ipoflag", OB_TIMEOFFS_PARENT, "Time Offset Parent",
           NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");
  def_bool(srna, "time_offset_particle", "ipoflag", OB_TIMEOFFS_PARTICLE,
           "Time Offset Particle", NOTIFY_OBJECT | NDATA_TRANSFORM, "rna_object_recalc_transform");

  prop = def_enum(srna, "track_axis", "trackflag", track_axis_items, "Track Axis");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");
  prop = def_enum(srna, "up_axis", "upflag", up_axis_items, "Up Axis");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");
}

static void rna_def_object_display(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_float_sdna(prop, nullptr, "col");
  RNA_def_property_ui_range(prop, 0.0, 1.0, 10, 3);
  RNA_def_property_ui_text_set(prop, "Color", "Object color and alpha");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  struct Flag {
    const char *identifier, *field;
    int bit;
    const char *name;
    bool icon;
    const char *description = "";
  };
  // Each row is one bit of dtx or restrictflag. The rows are ordered by identifier, so the bits
  // appear out of sequence and a new row needs a look at the whole table to find a free one.
  const Flag flags[] = {
      {"draw_axis", "dtx", 0x2, "Draw Axis", false},
      {"draw_bounds", "dtx", 0x1, "Draw Bounds", false},
      {"draw_name", "dtx", 0x8, "Draw Name", false},
      {"draw_texture_space", "dtx", 0x4, "Draw Texture Space", false},
      {"draw_transparent", "dtx", 0x80, "Draw Transparent", false},
      {"draw_wire", "dtx", 0x20, "Draw Wire", false},
      {"x_ray", "dtx", 0x40, "X-Ray", false},
      {"restrict_render", "restrictflag", 0x4, "Restrict Render", true, "Restrict renderability"},
      {"restrict_select", "restrictflag", 0x2, "Restrict Select", true,
       "Restrict selection in the viewport"},
      {"restrict_view", "restrictflag", 0x1, "Restrict View", true,
       "Restrict visibility in the viewport"},
  };
  for (const Flag &flag : flags) {
    prop = def_bool(srna, flag.identifier, flag.field, flag.bit, flag.name);
    // def_bool has already set an empty description. Setting the text again is what brings in the
    // longer wording of the restrict rows.
    RNA_def_property_ui_text_set(prop, flag.name, flag.description);
    if (flag.icon) {
      RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
    }
  }

  prop = def_enum(srna, "draw_bounds_type", "boundtype", bounds_type_items, "Draw Bounds Type");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  prop = RNA_def_property(srna, "empty_draw_size", PROP_FLOAT, PROP_DISTANCE);
  RNA_def_property_float_sdna(prop, nullptr, "empty_drawsize");
  // The hard range stops above zero, so an empty cannot be given a size of 0. The narrower range
  // below is for the controls in the interface, while values outside it can still be entered up to
  // the hard limits.
  RNA_def_property_range(prop, 0.0001, 1000.0);
  RNA_def_property_ui_range(prop, 0.01, 100.0, 1, 2);
  RNA_def_property_ui_text_set(prop, "Empty Display Size", "Size of display in editors");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  prop = def_enum(srna, "empty_draw_type", "empty_drawtype", empty_draw_type_items,
                  "Empty Display Type");
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  prop = def_enum(srna, "max_draw_type", "dt", draw_type_items, "Maximum Draw Type");
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
}

static void rna_def_object_duplication(StructRNA *srna)
{
  def_bool(srna, "use_dupli_faces_scale", "transflag", OB_DUPLIFACES_SCALE,
           "Dupli Faces Inherit Scale", NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  PropertyRNA *prop = RNA_def_property(srna, "dupli_faces_scale", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_sdna(prop, nullptr, "dupfacesca");
  RNA_def_property_range(prop, 0.001, 10000.0);
  RNA_def_property_ui_text_set(prop, "Dupli Faces Scale", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  struct Frames {
    const char *identifier, *field, *name;
    int min, max, softmin, softmax;
  };
  // The first pair of numbers is the hard limit and the second the range offered by the controls.
  // "dupli_frames_on" accepts 0, but its control starts at 1.
  const Frames frames[] = {
      {"dupli_frames_end", "dupend", "Dupli Frames End", -300000, 300000, -10000, 10000},
      {"dupli_frames_off", "dupoff", "Dupli Frames Off", 0, 300000, 0, 1500},
      {"dupli_frames_on", "dupon", "Dupli Frames On", 0, 300000, 1, 1500},
      {"dupli_frames_start", "dupsta", "Dupli Frames Start", -300000, 300000, -10000, 10000},
  };
  for (const Frames &f : frames) {
    prop = RNA_def_property(srna, f.identifier, PROP_INT, PROP_TIME);
    RNA_def_property_int_sdna(prop, nullptr, f.field);
    RNA_def_property_range(prop, f.min, f.max);
    RNA_def_property_ui_range(prop, f.softmin, f.softmax, 1, 0);
    RNA_def_property_ui_text_set(prop, f.name, "");
    RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");
  }

  prop = RNA_def_property(srna, "use_dupli_frames_speed", PROP_BOOLEAN, PROP_NONE);
  // The stored bit means the opposite of the property: with OB_DUPLINOSPEED set it reads false,
  // and turning the property on clears the bit.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "transflag", OB_DUPLINOSPEED);
  RNA_def_property_ui_text_set(prop, "Dupli Frames Speed", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  prop = def_pointer(srna, "dupli_group", "dup_group", "Group", "Dupli Group");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_relations_changed");

  // The iterator callbacks replace a direct list field, because the list is a temporary one that
  // may not exist. The end callback is the shared list one, as begin and next build on the same
  // iterator.
  prop = RNA_def_property(srna, "dupli_list", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_funcs(prop, "rna_Object_dupli_list_begin",
                                    "rna_Object_dupli_list_next", "rna_iterator_listbase_end",
                                    "rna_Object_dupli_list_get", nullptr, nullptr, nullptr);
  RNA_def_property_struct_type(prop, "DupliObject");
  RNA_def_property_ui_text_set(prop, "Dupli list", "Object duplis");

  prop = RNA_def_property(srna, "dupli_type", PROP_ENUM, PROP_NONE);
  // transflag also holds the switches for face scale, vertex rotation and frame speed. As a
  // bit-flag enum the property is limited to the bits of its items, 8 + 16 + 256 + 512 = 792, and
  // choosing a type leaves the other switches alone.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "transflag");
  RNA_def_property_enum_items(prop, dupli_type_items);
  RNA_def_property_ui_text_set(prop, "Dupli Type", "");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_relations_changed");

  def_bool(srna, "use_dupli_verts_rotation", "transflag", OB_DUPLIROT, "Dupli Verts Rotation");

  prop = RNA_def_property(srna, "duplis_used", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Object_duplis_used_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
}

/* An index kept 1-based in the object: its accessors are <prefix>_get, _set and _range. */
#define DEF_ACTIVE_INDEX(srna, identifier, name, prefix, subtype, note, update) \
  [&]() { \
    PropertyRNA *index_prop = RNA_def_property(srna, identifier, PROP_INT, subtype); \
    RNA_def_property_int_funcs(index_prop, prefix "_get", prefix "_set", prefix "_range"); \
    RNA_def_property_ui_text_set(index_prop, name, ""); \
    RNA_def_property_update(index_prop, note, update); \
    return index_prop; \
  }()

static void rna_def_object_slots(StructRNA *srna)
{
  // No field is given, as the material comes from the slot that actcol points at. Both accessors
  // go through that slot, so setting the active index decides which one is read or replaced.
  PropertyRNA *prop = def_pointer(srna, "active_material", nullptr, "Material", "Active Material");
  RNA_def_property_pointer_funcs(prop, "rna_Object_active_material_get",
                                 "rna_Object_active_material_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, "rna_object_recalc_transform");

  // The macro joins the prefix with "_get", "_set" and "_range" at compile time, so the prefix
  // must be a string literal and all three functions must exist in the runtime half.
  DEF_ACTIVE_INDEX(srna, "active_material_index", "Active Material Index",
                   "rna_Object_active_material_index", PROP_UNSIGNED, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  prop = def_pointer(srna, "active_particle_system", nullptr, "ParticleSystem",
                     "Active Particle System");
  // There is no setter: another system is made active through the index property below, which
  // moves the PSYS_CURRENT flag.
  RNA_def_property_pointer_funcs(prop, "rna_Object_active_particle_system_get", nullptr,
                                 nullptr);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
  DEF_ACTIVE_INDEX(srna, "active_particle_system_index", "Active Particle System Index",
                   "rna_Object_active_particle_system_index", PROP_UNSIGNED, NOTIFY_OBJECT | NDATA_DRAW,
                   "rna_Object_active_particle_system_index_update");

  prop = def_pointer(srna, "active_shape_key", nullptr, "ShapeKey", "Active Shape Key");
  RNA_def_property_pointer_funcs(prop, "rna_Object_active_shape_key_get", nullptr, nullptr);
  // The note is 0 and the work is left to the update function, which also has to reload the edit
  // mesh when the object is being edited.
  prop = DEF_ACTIVE_INDEX(srna, "active_shape_key_index", "Active Shape Key Index",
                          "rna_Object_active_shape_key_index", PROP_NONE, 0,
                          "rna_Object_active_shape_key_update");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  prop = def_pointer(srna, "active_vertex_group", nullptr, "VertexGroup", "Active Vertex Group");
  RNA_def_property_pointer_funcs(prop, "rna_Object_active_vertex_group_get", nullptr, nullptr);
  RNA_def_property_update(prop, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, "rna_object_recalc_geometry");
  DEF_ACTIVE_INDEX(srna, "active_vertex_group_index", "Active Vertex Group Index",
                   "rna_Object_active_vertex_group_index", PROP_NONE, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA,
                   "rna_object_recalc_geometry");

  prop = RNA_def_property(srna, "material_slots", PROP_COLLECTION, PROP_NONE);
  // The slots are an array with its length in totcol, so the item getter is the array one. The
  // callbacks left null keep what the definition derives from the field and its count.
  RNA_def_property_collection_sdna(prop, nullptr, "mat", "totcol");
  RNA_def_property_collection_funcs(prop, nullptr, nullptr, nullptr, "rna_iterator_array_get",
                                    nullptr, nullptr, nullptr);
  RNA_def_property_struct_type(prop, "MaterialSlot");
  RNA_def_property_ui_text_set(prop, "Material Slots", "Material slots in the object");

  prop = RNA_def_property(srna, "particle_systems", PROP_COLLECTION, PROP_NONE);
  // A linked list carries its own end, so no count field is named, unlike the material slots
  // above.
  RNA_def_property_collection_sdna(prop, nullptr, "particlesystem", nullptr);
  RNA_def_property_struct_type(prop, "ParticleSystem");
  RNA_def_property_ui_text_set(prop, "Particle Systems", "Particle systems emitted from the object");

  def_bool(srna, "shape_key_edit_mode", "shapeflag", 0x4, "Shape Key Edit Mode", 0,
           "rna_object_recalc_geometry");
  prop = def_bool(srna, "shape_key_lock", "shapeflag", OB_SHAPE_LOCK, "Shape Key Lock", 0,
                  "rna_object_recalc_geometry");
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);

  prop = RNA_def_property(srna, "vertex_groups", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "defbase", nullptr);
  RNA_def_property_struct_type(prop, "VertexGroup");
  RNA_def_property_ui_text_set(prop, "Vertex Groups", "Vertex groups of the object");
}

static void rna_def_object_reached(StructRNA *srna)
{
  def_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");

  PropertyRNA *prop = def_pointer(srna, "animation_visualisation", "avs", "AnimViz",
                                  "Animation Visualisation");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);

  prop = def_pointer(srna, "collision", nullptr, "CollisionSettings", "Collision Settings");
  // This getter and the one for "field" below return the same allocated settings, created on first
  // read by rna_object_physics_settings.
  RNA_def_property_pointer_funcs(prop, "rna_Object_collision_get", nullptr, nullptr);
  prop = def_pointer(srna, "field", nullptr, "FieldSettings", "Field Settings");
  RNA_def_property_pointer_funcs(prop, "rna_Object_field_get", nullptr, nullptr);

  prop = RNA_def_property(srna, "constraints", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "constraints", nullptr);
  RNA_def_property_struct_type(prop, "Constraint");
  RNA_def_property_ui_text_set(prop, "Constraints", "Constraints affecting the transformation of the object");
  // At this stage the member holds the name of a struct and not a struct, which is what the casts
  // are for. It must not be followed as a StructRNA until the name has been resolved. The
  // modifiers below do the same.
  prop->srna = reinterpret_cast<StructRNA *>(const_cast<char *>("ObjectConstraints"));

  prop = def_pointer(srna, "game", nullptr, "GameObjectSettings", "Game Settings");
  RNA_def_property_pointer_funcs(prop, "rna_Object_game_get", nullptr, nullptr);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);

  prop = def_pointer(srna, "grease_pencil", "gpd", "GreasePencil", "Grease Pencil Data");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);

  prop = RNA_def_property(srna, "modifiers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "modifiers", nullptr);
  RNA_def_property_struct_type(prop, "Modifier");
  RNA_def_property_ui_text_set(prop, "Modifiers", "Modifiers affecting the geometric data of the object");
  prop->srna = reinterpret_cast<StructRNA *>(const_cast<char *>("ObjectModifiers"));

  def_pointer(srna, "motion_path", "mpath", "MotionPath", "Motion Path");
  def_pointer(srna, "pose", "pose", "Pose", "Pose");
  prop = def_pointer(srna, "pose_library", "poselib", "Action", "Pose Library");
  // The pose library counts as a user of its action, but unlike the grease pencil above it is not
  // marked editable here.
  RNA_def_property_add_flag(prop, PF_COUNTS_USERS);
  def_pointer(srna, "soft_body", "soft", "SoftBodySettings", "Soft Body Settings");
}

// Registers the Object struct and fills it group by group. The struct has to exist before the
// helpers run, since they add their properties to the srna it returns.
void RNA_def_object(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Object", "ID");
  RNA_def_struct_ui_text_set(srna, "Object", "Object datablock defining an object in a scene");
  // Clears the flag for the struct as a whole, so pointers to objects, such as the parent, do not
  // count users by virtue of their type. Properties that should count say so themselves with
  // PF_COUNTS_USERS.
  srna->flag &= ~SF_COUNTS_USERS;
  RNA_def_struct_ui_icon(srna, 159);

  rna_def_object_transform(srna);
  rna_def_object_relations(srna);
  rna_def_object_display(srna);
  rna_def_object_duplication(srna);
  rna_def_object_slots(srna);
  rna_def_object_reached(srna);
  RNA_def_object_api(srna);
}

#endif
