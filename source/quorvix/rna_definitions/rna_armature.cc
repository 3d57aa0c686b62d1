/* Armature data blocks ("Armature"), their rest bones ("Bone") listed depth first, and the
 * edit bones that exist while the armature is in edit mode ("EditBone"). */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "ED_armature.h"
#include "QKE_armature.h"
#include "notifier_codes.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_editbone.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_math_vector.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"

#include <cstddef>
#include <cstring>
#include <cstdio>

// Sends the geometry notifier without tagging the dependency graph. It serves properties such as
// draw_names or the layer arrays, which ask for no re-evaluation.
static void rna_Armature_redraw_data(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ptr->owner_id);
}

static void rna_Armature_update_data(Main *main, Scene *scene, PointerRNA *ptr)
{
  // The tag and flush come before the notifier, so dependants are already marked when a redraw is
  // requested. A pointer without an owner skips the tag, since there is no ID to mark.
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_Armature_redraw_data(main, scene, ptr);
}

/* Layer masks as 32 booleans; a set turning every layer off is ignored when guarded. */
static void rna_layer_mask_get(int mask, int *values)
{
  // Masking after the shift works for bit 31 too: a negative mask may shift in copies of the sign,
  // but & 1 keeps just the wanted bit. A mask of 33 gives 1 at indices 0 and 5 and 0 elsewhere.
  for (int i = 0; i < 32; i++) {
    values[i] = (mask >> i) & 1;
  }
}

static void rna_layer_mask_set(int *mask, const int *values, bool keep_one)
{
  // The mask is built in a local so that the guard can refuse it and leave the stored layers
  // untouched. With indices 0 and 5 on, the result is 1 | 32 = 33.
  int result = 0;
  for (int i = 0; i < 32; i++) {
    if (values[i]) {
      // The shift is done on an unsigned 1 because the value of bit 31 does not fit a signed int.
      result |= int(1u << i);
    }
  }
  if (keep_one && result == 0) {
    return;
  }
  *mask = result;
}

static void rna_Armature_layer_get(PointerRNA *ptr, int *values)
{
  rna_layer_mask_get(static_cast<bArmature *>(ptr->data)->layer, values);
}

static void rna_Armature_layer_set(PointerRNA *ptr, const int *values)
{
  // The guard is on, so a set that clears all 32 entries leaves the visible layers as they were.
  rna_layer_mask_set(&static_cast<bArmature *>(ptr->data)->layer, values, true);
}

static void rna_Armature_layer_protection_get(PointerRNA *ptr, int *values)
{
  rna_layer_mask_get(static_cast<bArmature *>(ptr->data)->layer_protected, values);
}

static void rna_Armature_layer_protection_set(PointerRNA *ptr, const int *values)
{
  // Passes false because protecting no layer is a valid state: 32 zero entries store a mask of 0.
  rna_layer_mask_set(&static_cast<bArmature *>(ptr->data)->layer_protected, values, false);
}

static void rna_Bone_layer_get(PointerRNA *ptr, int *values)
{
  rna_layer_mask_get(static_cast<Bone *>(ptr->data)->layer, values);
}

static void rna_Bone_layer_set(PointerRNA *ptr, const int *values)
{
  // Guarded like the armature's own layers: writing 32 zero entries leaves the bone on the layers
  // it had.
  rna_layer_mask_set(&static_cast<Bone *>(ptr->data)->layer, values, true);
}

static void rna_Armature_ghost_frame_start_set(PointerRNA *ptr, int value)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  // The upper bound is applied before the lower one, so 1 wins if the two conflict. With ghostef
  // at 50, 80 becomes 50 and -5 becomes 1; with ghostef at 0, every value ends as 1.
  value = value > arm->ghostef ? arm->ghostef : value;
  arm->ghostsf = value < 1 ? 1 : value;
}

// The upper limit is the current end frame, so the range has to be read again after ghostef
// changes.
static void rna_Armature_ghost_frame_start_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 1;
  *max = static_cast<bArmature *>(ptr->data)->ghostef;
}

// The lower limit follows the current start frame, while the upper one is the same 150000 that the
// setter applies.
static void rna_Armature_ghost_frame_end_range(PointerRNA *ptr, int *min, int *max)
{
  *min = static_cast<bArmature *>(ptr->data)->ghostsf;
  *max = 150000;
}

static void rna_Armature_ghost_frame_end_set(PointerRNA *ptr, int value)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  // The cap is tested first, then the start frame. With ghostsf at 10, 5 becomes 10, 90 stays 90
  // and 200000 becomes 150000.
  arm->ghostef = value > 150000 ? 150000 : (value < arm->ghostsf ? arm->ghostsf : value);
}

/* Every bone, depth first: first child, else next sibling, else an ancestor's next sibling. */
static Bone *rna_bone_walk_next(Bone *bone)
{
  // Going down first makes a parent appear before its children. For roots A and D, with B and C
  // under A, repeated calls give A, B, C, D and then null.
  if (bone->childbase.first) {
    return static_cast<Bone *>(bone->childbase.first);
  }
  // The climb begins at the bone itself, so its own sibling is tried before an ancestor's. It
  // depends on nested bones having their parent set; a root's null parent ends the loop.
  for (; bone; bone = bone->parent) {
    if (bone->next) {
      return bone->next;
    }
  }
  return nullptr;
}

static void rna_Armature_bones_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  // The armature pointer is copied into the iterator because next and get receive nothing else and
  // still need it to derive child pointers.
  iter->parent = *ptr;
  // The current Bone itself is the whole iteration state, with no array or list built. An armature
  // without bones starts on null and is invalid at once.
  iter->internal = arm->bonebase.first;
  iter->valid = iter->internal != nullptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_Bone, iter->internal);
  }
}

static void rna_Armature_bones_next(CollectionIterator *iter)
{
  // The step reads the links of the current bone, so that bone must still exist and be linked when
  // the iterator advances.
  iter->internal = rna_bone_walk_next(static_cast<Bone *>(iter->internal));
  iter->valid = iter->internal != nullptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_Bone, iter->internal);
  }
}

// Neither begin nor next allocates anything, so there is nothing to release here.
static void rna_Armature_bones_end(CollectionIterator * /*iter*/) {}

static PointerRNA rna_Armature_bones_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_Bone, iter->internal);
}

static void rna_Armature_edit_bones_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  // The edit bone list is null outside edit mode. A local empty list then takes its place, so the
  // iteration ends at once instead of reading through null.
  ListBase empty = {nullptr, nullptr};
  iter->parent = *ptr;
  // Edit bones lie in one flat list, with the hierarchy held only in their parent pointers. The
  // shared list iterator is therefore enough, and no tree walk is needed as for bones.
  rna_iterator_listbase_start(iter, arm->edbo ? arm->edbo : &empty, nullptr);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_EditBone, rna_iterator_listbase_get(iter));
  }
}

static void rna_Armature_edit_bones_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_EditBone,
                                         rna_iterator_listbase_get(iter));
  }
}

static PointerRNA rna_Armature_edit_bones_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_EditBone, rna_iterator_listbase_get(iter));
}

/* Bones, edit bones and pose channels share one rename, across every object of the armature. */
static void rna_bone_rename(PointerRNA *ptr, char *name, size_t size, const char *value)
{
  ID *owner = ptr->owner_id;
  // The code check is what makes the cast to bArmature below valid, since ptr->owner_id may be
  // null or an ID of another type.
  if (owner && QKE_id_code(owner) == ID_AR) {
    char old_name[32], new_name[32];
    // The caller's name points into the bone being renamed, so the old name is copied out first
    // and stays intact while the rename runs. Both copies are limited to 32 bytes, so a longer
    // value is cut before the rename sees it.
    QVI_str_copy_bounded(old_name, name, sizeof(old_name));
    QVI_str_copy_bounded(new_name, value, sizeof(new_name));
    ED_armature_bone_rename(reinterpret_cast<bArmature *>(owner), old_name, new_name);
    return;
  }
  // Without an armature as owner the new name is simply copied into the field, bounded by its
  // size, and nothing that refers to the old name is touched.
  QVI_str_copy_bounded(name, value, size);
}

static void rna_Bone_name_set(PointerRNA *ptr, const char *value)
{
  Bone *bone = static_cast<Bone *>(ptr->data);
  // The size of the array field goes along so that the plain copy path can respect it.
  rna_bone_rename(ptr, bone->name, sizeof(bone->name), value);
}

static char *rna_Bone_path(PointerRNA *ptr)
{
  // The fixed characters take 9 bytes and the terminator 1, which leaves 54 of the 64 for the
  // name. If the text is longer, snprintf cuts it rather than run past the buffer.
  char buf[64];
  snprintf(buf, sizeof(buf), "bones[\"%s\"]", static_cast<Bone *>(ptr->data)->name);
  // The buffer ends with this call, so the caller gets a duplicate that it has to release.
  return QVI_str_dup(buf);
}

static bool rna_armature_has_bone(const ListBase *bones, const Bone *bone)
{
  // Compares addresses, not names, and searches a bone's children before going on to its sibling.
  // An empty list gives false, which also ends the recursion at the leaves.
  for (const Bone *b = static_cast<Bone *>(bones->first); b; b = b->next) {
    if (b == bone || rna_armature_has_bone(&b->childbase, bone)) {
      return true;
    }
  }
  return false;
}

static PointerRNA rna_Armature_active_bone_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_Bone, static_cast<bArmature *>(ptr->data)->act_bone);
}

static void rna_Armature_active_bone_set(PointerRNA *ptr, PointerRNA value)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  Bone *bone = static_cast<Bone *>(value.data);
  // There are three outcomes: null clears the active bone, a bone found at any depth of this
  // armature becomes active, and a bone from elsewhere is ignored without a report.
  if (!bone) {
    arm->act_bone = nullptr;
  }
  else if (rna_armature_has_bone(&arm->bonebase, bone)) {
    arm->act_bone = bone;
    // Bit 0x1 is the one exposed as "selected", so making a bone active also selects it. The bone
    // that was active before keeps its selection.
    bone->flag |= 0x1;
  }
}

static PointerRNA rna_Armature_active_edit_bone_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_EditBone,
                                  static_cast<bArmature *>(ptr->data)->act_edbone);
}

static void rna_Armature_active_edit_bone_set(PointerRNA *ptr, PointerRNA value)
{
  bArmature *arm = static_cast<bArmature *>(ptr->data);
  EditBone *ebone = static_cast<EditBone *>(value.data);
  // Clearing works in any mode, but a bone is accepted only if it is found in the edit bone list.
  // Outside edit mode that list is null, so a non-null value changes nothing.
  if (!ebone) {
    arm->act_edbone = nullptr;
  }
  else if (arm->edbo && QVI_list_index_of(arm->edbo, ebone) >= 0) {
    arm->act_edbone = ebone;
    ebone->flag |= 0x1;
  }
}

static void *rna_Armature_edit_bone_new(bArmature *arm, ReportList *reports, const char *name)
{
  // A bone can be added only while the edit bone list exists; otherwise the caller gets an error
  // report and a null result. The + 2 leaves the first two characters of the ID name out of the
  // message.
  if (!arm->edbo) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Armature '%s' not in editmode, cant add an editbone.",
                                  arm->id.name + 2);
    return nullptr;
  }
  // A null name is replaced by an empty string, so the callee receives a real C string in both
  // cases.
  return ED_armature_editbone_add(arm, name ? name : "");
}

static void rna_Armature_edit_bone_remove(bArmature *arm, ReportList *reports, void *data)
{
  EditBone *ebone = static_cast<EditBone *>(data);
  // The mode is checked before the bone is looked up, because the search below needs a list to
  // search in.
  if (!arm->edbo) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Armature '%s' not in editmode, cant remove an editbone.",
                                  arm->id.name + 2);
    return;
  }
  // Null, or a bone that is not in this armature's list, is ignored without a report. The bone is
  // matched by address before it is handed to the removal.
  if (ebone && QVI_list_index_of(arm->edbo, ebone) >= 0) {
    ED_armature_editbone_remove(arm, ebone);
  }
}

/* Edit bones are no schema record: their fields are reached by hand. */
static void rna_EditBone_name_get(PointerRNA *ptr, char *value)
{
  // The copy has no size limit of its own, so the caller's buffer needs room for
  // rna_EditBone_name_length() characters plus the terminator.
  strcpy(value, static_cast<EditBone *>(ptr->data)->name);
}

static int rna_EditBone_name_length(PointerRNA *ptr)
{
  return int(strlen(static_cast<EditBone *>(ptr->data)->name));
}

static void rna_EditBone_name_set(PointerRNA *ptr, const char *value)
{
  EditBone *ebone = static_cast<EditBone *>(ptr->data);
  // Takes the same path as a Bone's name: with an armature as owner the change is made by
  // ED_armature_bone_rename(), not by a write to this field.
  rna_bone_rename(ptr, ebone->name, sizeof(ebone->name), value);
}

// The argument serves as both part of the function names and the field name, so the macro fits
// only fields called the same as their property. The setter moves just this one point; connected
// neighbours follow later through the update callback.
#define RNA_EDITBONE_VECTOR(name)                                                              \
  static void rna_EditBone_##name##_get(PointerRNA *ptr, float *values)                        \
  {                                                                                            \
    QVI_v3_copy(values, static_cast<EditBone *>(ptr->data)->name);                             \
  }                                                                                            \
  static void rna_EditBone_##name##_set(PointerRNA *ptr, const float *values)                  \
  {                                                                                            \
    QVI_v3_copy(static_cast<EditBone *>(ptr->data)->name, values);                             \
  }

// These expansions create the get and set functions that the vectors table in rna_def_edit_bone()
// names as strings, so both places have to change together.
RNA_EDITBONE_VECTOR(head)
RNA_EDITBONE_VECTOR(tail)

#define RNA_EDITBONE_FLOAT(name, field, lo, hi)                                                \
  static float rna_EditBone_##name##_get(PointerRNA *ptr)                                      \
  {                                                                                            \
    return static_cast<EditBone *>(ptr->data)->field;                                          \
  }                                                                                            \
  static void rna_EditBone_##name##_set(PointerRNA *ptr, float value)                          \
  {                                                                                            \
    static_cast<EditBone *>(ptr->data)->field =                                                \
        value < float(lo) ? float(lo) : (value > float(hi) ? float(hi) : value);               \
  }

RNA_EDITBONE_FLOAT(roll, roll, -FLT_MAX, FLT_MAX)
RNA_EDITBONE_FLOAT(bbone_in, ease1, 0, 2)
RNA_EDITBONE_FLOAT(bbone_out, ease2, 0, 2)
RNA_EDITBONE_FLOAT(envelope_distance, dist, 0, 1000)
RNA_EDITBONE_FLOAT(envelope_weight, weight, 0, 1000)
RNA_EDITBONE_FLOAT(head_radius, rad_head, -FLT_MAX, FLT_MAX)
RNA_EDITBONE_FLOAT(tail_radius, rad_tail, -FLT_MAX, FLT_MAX)

static int rna_EditBone_bbone_segments_get(PointerRNA *ptr)
{
  return static_cast<EditBone *>(ptr->data)->segments;
}

static void rna_EditBone_bbone_segments_set(PointerRNA *ptr, int value)
{
  // The clamp to 1..32 comes before the narrowing to short. A value of 65537 becomes 32 this way,
  // whereas narrowing first would typically turn it into 1.
  static_cast<EditBone *>(ptr->data)->segments = short(value < 1 ? 1 : (value > 32 ? 32 : value));
}

/* negated: true while the bit is clear. */
#define RNA_EDITBONE_FLAG(name, bit, negated)                                                  \
  static int rna_EditBone_##name##_get(PointerRNA *ptr)                                        \
  {                                                                                            \
    return ((static_cast<EditBone *>(ptr->data)->flag & (bit)) != 0) != (negated) ? 1 : 0;     \
  }                                                                                            \
  static void rna_EditBone_##name##_set(PointerRNA *ptr, int value)                            \
  {                                                                                            \
    EditBone *ebone = static_cast<EditBone *>(ptr->data);                                      \
    const bool on = (value != 0) != (negated);                                                 \
    ebone->flag = on ? (ebone->flag | (bit)) : (ebone->flag & ~(bit));                         \
  }

// A negated flag swaps both directions: setting hinge to true clears 0x200, and a flag with 0x200
// set reads back as 0. For names that also occur in the Bone table the bits agree, except hidden,
// which is 0x400 here and 0x40 there.
RNA_EDITBONE_FLAG(selected, 0x1, false)
RNA_EDITBONE_FLAG(selected_head, 0x2, false)
RNA_EDITBONE_FLAG(selected_tail, 0x4, false)
RNA_EDITBONE_FLAG(hidden, 0x400, false)
RNA_EDITBONE_FLAG(locked, 0x80000, false)
RNA_EDITBONE_FLAG(hinge, 0x200, true)
RNA_EDITBONE_FLAG(multiply_vertexgroup_with_envelope, 0x800, false)
RNA_EDITBONE_FLAG(deform, 0x1000, true)
RNA_EDITBONE_FLAG(inherit_scale, 0x8000, true)
RNA_EDITBONE_FLAG(draw_wire, 0x20000, false)
RNA_EDITBONE_FLAG(cyclic_offset, 0x40000, true)
RNA_EDITBONE_FLAG(restrict_select, 0x200000, false)
RNA_EDITBONE_FLAG(local_location, 0x400000, true)

static void rna_EditBone_layer_get(PointerRNA *ptr, int *values)
{
  rna_layer_mask_get(static_cast<EditBone *>(ptr->data)->layer, values);
}

static void rna_EditBone_layer_set(PointerRNA *ptr, const int *values)
{
  // The guard applies here as well, so an edit bone cannot be taken off its last layer through
  // this setter.
  rna_layer_mask_set(&static_cast<EditBone *>(ptr->data)->layer, values, true);
}

/* A connected bone's head sits on its parent's tail, whose selection follows the head's. */
static void rna_edit_bone_connect_rules(EditBone *ebone)
{
  EditBone *parent = ebone->parent;
  if (!parent) {
    return;
  }
  if (ebone->flag & 0x10) {
    // Here the child moves to the parent. After a geometry edit, rna_edit_bone_connect_children()
    // works the other way round and moves the parent's tail to the edited head.
    QVI_v3_copy(ebone->head, parent->tail);
    if (ebone->flag & 0x2) {
      parent->flag |= 0x4;
    }
  }
  else if (!(parent->flag & 0x2)) {
    // For an unconnected bone the parent's tail stays selected only if the parent's head, bit 0x2,
    // is selected too. A parent flag of 0x6 stays as it is, while 0x4 becomes 0.
    parent->flag &= ~0x4;
  }
}

static int rna_EditBone_connected_get(PointerRNA *ptr)
{
  return static_cast<EditBone *>(ptr->data)->flag & 0x10 ? 1 : 0;
}

static void rna_EditBone_connected_set(PointerRNA *ptr, int value)
{
  EditBone *ebone = static_cast<EditBone *>(ptr->data);
  // The flag is written before the rules are applied, because they branch on bit 0x10 and would
  // otherwise act on the old state.
  ebone->flag = value ? (ebone->flag | 0x10) : (ebone->flag & ~0x10);
  rna_edit_bone_connect_rules(ebone);
}

static PointerRNA rna_EditBone_parent_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_EditBone, static_cast<EditBone *>(ptr->data)->parent);
}

static void rna_EditBone_parent_set(PointerRNA *ptr, PointerRNA value)
{
  EditBone *ebone = static_cast<EditBone *>(ptr->data);
  EditBone *parent = static_cast<EditBone *>(value.data);
  if (!parent) {
    // The old parent's tail selection is settled while the link still exists; once parent is null
    // there is no way to reach that bone from here.
    if (ebone->parent && !(ebone->parent->flag & 0x2)) {
      ebone->parent->flag &= ~0x4;
    }
    ebone->parent = nullptr;
    // The connected bit goes together with the parent, since it describes a joint between the two
    // and would be left over if a parent were set later.
    ebone->flag &= ~0x10;
    return;
  }
  const bArmature *arm = reinterpret_cast<bArmature *>(ptr->owner_id);
  // The new parent must have the same owner and be in that armature's edit bone list. If one of
  // these tests fails, the old parent stays and nothing is reported.
  if (!arm || value.owner_id != ptr->owner_id || !arm->edbo ||
      QVI_list_index_of(arm->edbo, parent) < 0) {
    return;
  }
  /* No cycles: the new parent may not be the bone or hang below it. */
  for (const EditBone *walk = parent; walk; walk = walk->parent) {
    // With A above B above C, making C the parent of A walks C, B, A, meets A and returns with
    // nothing changed. Without this test, walks up the parent links like this one could loop
    // forever.
    if (walk == ebone) {
      return;
    }
  }
  ebone->parent = parent;
  // If the bone is already connected, its head now jumps to the new parent's tail. Its own tail
  // stays in place, so its length and direction may change.
  rna_edit_bone_connect_rules(ebone);
}

/* The rotation of the direction with the roll, with the head as the fourth row. */
static void rna_EditBone_matrix_get(PointerRNA *ptr, float *values)
{
  const EditBone *ebone = static_cast<EditBone *>(ptr->data);
  float delta[3], rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The vector from head to tail gives the bone's direction; together with the roll it determines
  // the rotation.
  QVI_v3_sub(delta, ebone->tail, ebone->head);
  QKE_bone_axis_roll_to_mat3(delta, ebone->roll, rot);
  float mat[4][4] = {};
  // Row i of the rotation becomes row i of the matrix, whose fourth column stays 0. A head at (1,
  // 2, 3) ends up in values 12 to 14, followed by a 1 in value 15.
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(mat[i], rot[i]);
  }
  QVI_v3_copy(mat[3], ebone->head);
  mat[3][3] = 1.0f;
  // Copies 16 floats in row order, so values must have the length registered for the "matrix"
  // property.
  memcpy(values, mat, sizeof(mat));
}

static void rna_edit_bone_connect_children(ListBase *edbo, EditBone *ebone)
{
  // The edited bone has priority: the parent's tail is pulled to this bone's head, but only if the
  // two are connected.
  if (ebone->parent && (ebone->flag & 0x10)) {
    QVI_v3_copy(ebone->parent->tail, ebone->head);
  }
  // An edit bone is not asked for its children here, so the whole flat list is scanned for bones
  // whose parent is this one. Children that are not connected keep their position.
  for (EditBone *child = static_cast<EditBone *>(edbo->first); child; child = child->next) {
    if (child->parent == ebone && (child->flag & 0x10)) {
      QVI_v3_copy(child->head, ebone->tail);
    }
  }
}

/* Connected neighbours follow; with X mirror the side partner follows mirrored in x. */
static void rna_EditBone_update_geometry(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  EditBone *ebone = static_cast<EditBone *>(ptr->data);
  bArmature *arm = reinterpret_cast<bArmature *>(ptr->owner_id);
  // The edit bone list is needed for both the neighbours and the mirror search, so without it the
  // update stops before any tag or notifier.
  if (!arm || !arm->edbo) {
    return;
  }
  rna_edit_bone_connect_children(arm->edbo, ebone);
  // Bit 0x100 is the one exposed as x_axis_mirror. A head at x 0.5 puts the partner's head at x
  // -0.5, and a roll of 0.3 becomes -0.3. The partner's connected neighbours are then adjusted as
  // well; a bone without a partner skips all this.
  if (arm->flag & 0x100) {
    if (EditBone *mirror = ED_armature_editbone_get_mirror(arm->edbo, ebone)) {
      mirror->roll = -ebone->roll;
      mirror->head[0] = -ebone->head[0];
      mirror->tail[0] = -ebone->tail[0];
      rna_edit_bone_connect_children(arm->edbo, mirror);
    }
  }
  // Tagging comes after both sides have been moved. Both bones belong to the same armature, so one
  // tag and one notifier cover them.
  DAG_tag_id_and_flush(&arm->id, 2);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, &arm->id);
}

static void rna_EditBone_align_roll(void *data, float vector[3])
{
  EditBone *ebone = static_cast<EditBone *>(data);
  // A zero vector has no direction to align to, so the roll is left unchanged.
  if (vector[0] == 0.0f && vector[1] == 0.0f && vector[2] == 0.0f) {
    return;
  }
  float unit[3] = {0.0f, 0.0f, 0.0f};
  const float length_sq = QVI_v3_dot(vector, vector);
  // The vector is scaled to length 1 only if its squared length is large enough to divide by;
  // below that, unit stays zero. For (0, 0, 2) the squared length is 4, the factor 0.5 and the
  // result (0, 0, 1).
  if (length_sq > 1.0e-35f) {
    QVI_v3_scale(unit, vector, 1.0f / std::sqrt(length_sq));
  }
  ebone->roll = ED_armature_editbone_roll_to_vector(ebone, unit);
}

#else

// Both strings name runtime callbacks from the other half of the #ifdef and must match them
// exactly. The first only notifies, the second also tags the armature for re-evaluation.
static const char *rna_redraw = "rna_Armature_redraw_data";
static const char *rna_data = "rna_Armature_update_data";

static void def_layer_array(StructRNA *srna, const char *identifier, const char *get,
                            const char *set, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  // The 32 entries match the loops in rna_layer_mask_get() and rna_layer_mask_set(), which read
  // and write that many values without being told a length.
  RNA_def_property_array(prop, 32);
  RNA_def_property_boolean_funcs(prop, get, set);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, rna_redraw);
}

static void rna_def_bone(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Bone", nullptr);
  RNA_def_struct_sdna(srna, "Bone");
  RNA_def_struct_ui_text_set(srna, "Bone", "Bone in an Armature datablock");
  RNA_def_struct_ui_icon(srna, 174);
  RNA_def_struct_path_func(srna, "rna_Bone_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  // Only the setter is replaced, because reading can use the field directly while writing has to
  // go through the shared rename.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_Bone_name_set");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, 0, rna_redraw);
  RNA_def_struct_name_property(srna, prop);

  // The lengths are those of flattened matrices: 9 values for the 3x3 bone_mat and 16 for the 4x4
  // arm_mat. They have to agree with the fields they are read from.
  const struct {
    const char *identifier, *field, *ui_name;
    int length;
  } matrices[] = {{"matrix", "bone_mat", "Bone Matrix", 9},
                  {"matrix_local", "arm_mat", "Bone Armature-Relative Matrix", 16}};
  for (const auto &m : matrices) {
    prop = RNA_def_property(srna, m.identifier, PROP_FLOAT, PROP_MATRIX);
    RNA_def_property_float_sdna(prop, nullptr, m.field);
    RNA_def_property_array(prop, m.length);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_text_set(prop, m.ui_name, "");
  }

  // Each point is exposed twice, from the bone's own fields and from the armature-relative arm_
  // fields. The loop sets a display range only, and no update callback.
  const char *vectors[][3] = {{"head", "head", "Head"},
                              {"tail", "tail", "Tail"},
                              {"head_local", "arm_head", "Armature-Relative Head"},
                              {"tail_local", "arm_tail", "Armature-Relative Tail"}};
  for (const auto &v : vectors) {
    prop = RNA_def_property(srna, v[0], PROP_FLOAT, PROP_TRANSLATION);
    RNA_def_property_float_sdna(prop, nullptr, v[1]);
    RNA_def_property_array(prop, 3);
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_text_set(prop, v[2], "");
  }

  // These limits repeat those of the matching edit bone setters, 0 to 2 for easing and 0 to 1000
  // for the envelope, so a change to one side should be made on the other too.
  const SettingRow floats[] = {
      {'f', "bbone_in", "ease1", PROP_NONE, 0, 2, 0, "B-Bone Ease In"},
      {'f', "bbone_out", "ease2", PROP_NONE, 0, 2, 0, "B-Bone Ease Out"},
      {'f', "envelope_distance", "dist", PROP_NONE, 0, 1000, 0, "Envelope Deform Distance"},
      {'f', "envelope_weight", "weight", PROP_NONE, 0, 1000, 0, "Envelope Deform Weight"},
  };
  rna_def_field_rows(srna, ROWS(floats), rna_data);
  rna_def_field_float(srna, "head_radius", PROP_NONE, "rad_head", -FLT_MAX, FLT_MAX,
                      "Envelope Head Radius", nullptr);
  rna_def_field_float(srna, "tail_radius", PROP_NONE, "rad_tail", -FLT_MAX, FLT_MAX,
                      "Envelope Tail Radius", nullptr);
  rna_def_field_int(srna, "bbone_segments", PROP_NONE, "segments", 1, 32, "B-Bone Segments",
                    rna_data);

  // The negative column marks properties whose stored bit means the opposite: deform reads true
  // while 0x1000 is clear. The update column separates flags that need re-evaluation from those
  // that only need a redraw.
  const struct {
    const char *identifier;
    int bit;
    bool negative;
    const char *ui_name, *update;
  } flags[] = {
      {"cyclic_offset", 0x40000, true, "Cyclic Offset", rna_data},
      {"deform", 0x1000, true, "Deform", rna_data},
      {"draw_wire", 0x20000, false, "Draw Wire", rna_redraw},
      {"hinge", 0x200, true, "Inherit Rotation", rna_data},
      {"inherit_scale", 0x8000, true, "Inherit Scale", rna_data},
      {"local_location", 0x400000, true, "Local Location", rna_data},
      {"multiply_vertexgroup_with_envelope", 0x800, false,
       "Multiply Vertex Group with Envelope", rna_data},
      {"hidden", 0x40, false, "Hidden", rna_redraw},
      {"restrict_select", 0x200000, false, "Restrict Select", rna_redraw},
      {"selected", 0x1, false, "Selected", rna_redraw},
  };
  for (const auto &f : flags) {
    prop = RNA_def_property(srna, f.identifier, PROP_BOOLEAN, PROP_NONE);
    if (f.negative) {
      RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", f.bit);
    }
    else {
      RNA_def_property_boolean_sdna(prop, nullptr, "flag", f.bit);
    }
    RNA_def_property_ui_text_set(prop, f.ui_name, "");
    RNA_def_property_update(prop, 0, f.update);
  }
  prop = rna_def_field_flag(srna, "connected", "flag", 0x10, "Connected", rna_data);
  // Read-only on a rest bone; the edit bone's version has a setter, which also moves the head to
  // the parent's tail.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  def_layer_array(srna, "layer", "rna_Bone_layer_get", "rna_Bone_layer_set", "Layers");

  prop = rna_def_field_pointer(srna, "parent", "parent", "Bone", "Parent");
  // The hierarchy cannot be changed through rest bones; a new parent is set on the edit bone,
  // where cycles are refused.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  prop = RNA_def_property(srna, "children", PROP_COLLECTION, PROP_NONE);
  // Reads the childbase list directly, so it yields only direct children, while the armature's
  // "bones" collection goes through all depths.
  RNA_def_property_collection_sdna(prop, nullptr, "childbase", nullptr);
  RNA_def_property_struct_type(prop, "Bone");
  RNA_def_property_ui_text_set(prop, "Children", "Bones which are children of this bone");
}

static void rna_def_edit_bone(QuorvixRNA *root)
{
  // No schema record is attached to this type, so the properties below have no field to bind to
  // and are given accessor functions by name.
  StructRNA *srna = RNA_def_struct(root, "EditBone", nullptr);
  RNA_def_struct_ui_text_set(srna, "Edit Bone", "Editmode bone in an Armature datablock");
  RNA_def_struct_ui_icon(srna, 174);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_EditBone_name_get", "rna_EditBone_name_length",
                                "rna_EditBone_name_set");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, 0, rna_redraw);
  RNA_def_struct_name_property(srna, prop);

  // Properties that can move a joint, change the roll or set a radius use this update, which also
  // carries the change to connected neighbours and the mirror partner.
  static const char *geometry = "rna_EditBone_update_geometry";
  const char *vectors[][4] = {{"head", "rna_EditBone_head_get", "rna_EditBone_head_set", "Head"},
                              {"tail", "rna_EditBone_tail_get", "rna_EditBone_tail_set", "Tail"}};
  for (const auto &v : vectors) {
    prop = RNA_def_property(srna, v[0], PROP_FLOAT, PROP_TRANSLATION);
    RNA_def_property_array(prop, 3);
    RNA_def_property_float_funcs(prop, v[1], v[2], nullptr);
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, v[3], "");
    RNA_def_property_update(prop, 0, geometry);
  }

  // The identifier is more than the public name: the loop builds the accessor names from it, so
  // each row needs an RNA_EDITBONE_FLOAT line with the same name. The limits there should match
  // min and max here.
  const struct {
    const char *identifier, *ui_name;
    float min, max;
    const char *update;
  } floats[] = {
      {"roll", "Roll", -FLT_MAX, FLT_MAX, geometry},
      {"head_radius", "Envelope Head Radius", -FLT_MAX, FLT_MAX, geometry},
      {"tail_radius", "Envelope Tail Radius", -FLT_MAX, FLT_MAX, geometry},
      {"bbone_in", "B-Bone Ease In", 0, 2, rna_data},
      {"bbone_out", "B-Bone Ease Out", 0, 2, rna_data},
      {"envelope_distance", "Envelope Deform Distance", 0, 1000, rna_data},
      {"envelope_weight", "Envelope Deform Weight", 0, 1000, rna_data},
  };
  // The buffers are static so that the names built here remain valid after this function returns.
  // The 7 must equal the number of table rows, here and in the loop.
  static char float_funcs[7][2][64];
  for (int i = 0; i < 7; i++) {
    // For "roll" this gives rna_EditBone_roll_get and rna_EditBone_roll_set.
    snprintf(float_funcs[i][0], 64, "rna_EditBone_%s_get", floats[i].identifier);
    snprintf(float_funcs[i][1], 64, "rna_EditBone_%s_set", floats[i].identifier);
    prop = RNA_def_property(srna, floats[i].identifier, PROP_FLOAT, PROP_NONE);
    RNA_def_property_float_funcs(prop, float_funcs[i][0], float_funcs[i][1], nullptr);
    RNA_def_property_range(prop, floats[i].min, floats[i].max);
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, floats[i].ui_name, "");
    RNA_def_property_update(prop, 0, floats[i].update);
  }

  prop = RNA_def_property(srna, "bbone_segments", PROP_INT, PROP_NONE);
  RNA_def_property_int_funcs(prop, "rna_EditBone_bbone_segments_get",
                             "rna_EditBone_bbone_segments_set", nullptr);
  // Repeats the 1..32 clamp of the setter, so the declared range and the stored value agree.
  RNA_def_property_range(prop, 1, 32);
  RNA_def_property_ui_text_set(prop, "B-Bone Segments", "");
  RNA_def_property_update(prop, 0, rna_data);

  // No bits or negation appear here, unlike the Bone table, because the accessors already contain
  // them. "connected" has accessors written by hand, but their names follow the same pattern, so
  // it fits in the loop.
  const struct {
    const char *identifier, *ui_name, *update;
  } flags[] = {
      {"connected", "Connected", rna_data},
      {"cyclic_offset", "Cyclic Offset", rna_data},
      {"deform", "Deform", rna_data},
      {"draw_wire", "Draw Wire", rna_redraw},
      {"hinge", "Inherit Rotation", rna_data},
      {"inherit_scale", "Inherit Scale", rna_data},
      {"local_location", "Local Location", rna_data},
      {"multiply_vertexgroup_with_envelope", "Multiply Vertex Group with Envelope", rna_data},
      {"hidden", "Hidden", rna_redraw},
      {"locked", "Locked", rna_redraw},
      {"restrict_select", "Restrict Select", rna_redraw},
      {"selected", "Selected", rna_redraw},
      {"selected_head", "Head Selected", rna_redraw},
      {"selected_tail", "Tail Selected", rna_redraw},
  };
  // Static for the same reason as the float names above, with 14 rows to match the table. The
  // longest identifier has 34 characters, so its accessor name needs 52 bytes with the terminator
  // and fits in 72.
  static char flag_funcs[14][2][72];
  for (int i = 0; i < 14; i++) {
    snprintf(flag_funcs[i][0], 72, "rna_EditBone_%s_get", flags[i].identifier);
    snprintf(flag_funcs[i][1], 72, "rna_EditBone_%s_set", flags[i].identifier);
    prop = RNA_def_property(srna, flags[i].identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, flag_funcs[i][0], flag_funcs[i][1]);
    RNA_def_property_ui_text_set(prop, flags[i].ui_name, "");
    RNA_def_property_update(prop, 0, flags[i].update);
  }

  def_layer_array(srna, "layer", "rna_EditBone_layer_get", "rna_EditBone_layer_set", "Layers");

  // The field argument is null because the pointer is reached through the two callbacks set next,
  // the second of which checks the new parent.
  prop = rna_def_field_pointer(srna, "parent", nullptr, "EditBone", "Parent");
  RNA_def_property_pointer_funcs(prop, "rna_EditBone_parent_get", "rna_EditBone_parent_set",
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, rna_redraw);

  prop = RNA_def_property(srna, "matrix", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_array(prop, 16);
  // The matrix is computed on each read from head, tail and roll. It has no setter and is marked
  // read-only; to change it, set those three.
  RNA_def_property_float_funcs(prop, "rna_EditBone_matrix_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Editbone Matrix", "");

  // The function's parameter is defined as a property on the method itself. Its array length of 3
  // has to match the vector[3] argument of the callback.
  MethodRNA *func = RNA_def_function(srna, "align_roll", "rna_EditBone_align_roll", 0);
  func->description =
      "Align the bone to a localspace roll so the Z axis points in the direction of the vector "
      "given.";
  PropertyRNA *parm = RNA_def_property(func, "vector", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(parm, 3);
  RNA_def_property_range(parm, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_text_set(parm, "Vector", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

static void rna_def_armature_collections(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ArmatureBones", nullptr);
  // The collection type is laid over bArmature itself, so its callbacks receive the armature as
  // ptr->data and can reach act_bone directly.
  RNA_def_struct_sdna(srna, "bArmature");
  RNA_def_struct_ui_text_set(srna, "Armature Bones", "Collection of armature bones");
  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Bone");
  RNA_def_property_pointer_funcs(prop, "rna_Armature_active_bone_get",
                                 "rna_Armature_active_bone_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Bone", "Armatures active bone");

  srna = RNA_def_struct(root, "ArmatureEditBones", nullptr);
  // Uses the same arrangement as ArmatureBones, with the edit bone accessors and with methods to
  // add and remove bones.
  RNA_def_struct_sdna(srna, "bArmature");
  RNA_def_struct_ui_text_set(srna, "Armature EditBones", "Collection of armature edit bones");
  prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "EditBone");
  RNA_def_property_pointer_funcs(prop, "rna_Armature_active_edit_bone_get",
                                 "rna_Armature_active_edit_bone_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active EditBone", "Armatures active edit bone");

  // MF_USE_REPORTS goes with the ReportList argument of the callback, which uses it for the error
  // outside edit mode.
  MethodRNA *func = RNA_def_function(srna, "new", "rna_Armature_edit_bone_new", MF_USE_REPORTS);
  func->description = "Add a new bone.";
  PropertyRNA *parm = RNA_def_string_prop(func, "name", "Object", 0, "",
                                          "New name for the bone.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // The result is null if the armature is not in edit mode, so a caller has to check it before
  // use.
  rna_def_method_result(func, "bone", "EditBone", "Newly created edit bone.");

  // The "bone" parameter arrives in the callback as an untyped pointer, which is cast to EditBone
  // there and looked up in the list before use.
  func = RNA_def_function(srna, "remove", "rna_Armature_edit_bone_remove", MF_USE_REPORTS);
  func->description = "Remove an existing bone from the armature";
  parm = RNA_def_property(func, "bone", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "EditBone");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "EditBone to remove.");
}

static void rna_def_armature_block(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Armature", "ID");
  RNA_def_struct_sdna(srna, "bArmature");
  RNA_def_struct_ui_text_set(
      srna, "Armature",
      "Armature datablock containing a hierarchy of bones, usually used for rigging characters");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 172);

  PropertyRNA *prop = rna_def_field_pointer(srna, "animation_data", "adt", "AnimData",
                                            "Animation Data");
  // The pointer itself is read-only; its target is the "AnimData" type, whose own properties
  // decide what can be changed.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  prop = RNA_def_property(srna, "bones", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Bone");
  // Custom callbacks are needed because bonebase lists only the root bones; the walk behind them
  // also reaches the nested ones.
  RNA_def_property_collection_funcs(prop, "rna_Armature_bones_begin", "rna_Armature_bones_next",
                                    "rna_Armature_bones_end", "rna_Armature_bones_get", nullptr,
                                    nullptr, nullptr);
  // Gives the collection its own type, which is how "active" becomes available on "bones" itself.
  RNA_def_property_srna(prop, "ArmatureBones");
  RNA_def_property_ui_text_set(prop, "Bones", "");

  prop = RNA_def_property(srna, "edit_bones", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "EditBone");
  // Only begin, next and get are specific to edit bones, as they create the typed pointer; the end
  // callback is the shared one for list iterators.
  RNA_def_property_collection_funcs(prop, "rna_Armature_edit_bones_begin",
                                    "rna_Armature_edit_bones_next", "rna_iterator_listbase_end",
                                    "rna_Armature_edit_bones_get", nullptr, nullptr, nullptr);
  RNA_def_property_srna(prop, "ArmatureEditBones");
  RNA_def_property_ui_text_set(prop, "Edit Bones", "");

  // The row with a null identifier ends the list, and the same holds for the other item tables
  // below.
  static const EnumPropertyItem pose_items[] = {
      {0, "POSE", 0, "Pose Position", "Show armature in posed state"},
      {1, "REST", 0, "Rest Position",
       "Show Armature in binding pose state. No posing possible"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "pose_position", PROP_ENUM, PROP_NONE);
  // The choice shares the flag field with settings such as draw_axes at 0x4 and x_axis_mirror at
  // 0x100, so it is defined as a bit flag and not as the value of the whole field.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, pose_items);
  RNA_def_property_ui_text_set(prop, "Pose Position", "");
  RNA_def_property_update(prop, 0, rna_data);

  static const EnumPropertyItem draw_items[] = {
      {0, "OCTAHEDRAL", 0, "Octahedral", ""}, {1, "STICK", 0, "Stick", ""},
      {2, "BBONE", 0, "B-Bone", ""},          {3, "ENVELOPE", 0, "Envelope", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "drawtype", "drawtype", draw_items, "Draw Type", rna_redraw);

  // Both layer arrays use the same helper but differ in their setters: visible layers refuse an
  // all-off set, layer protection accepts it.
  def_layer_array(srna, "layer", "rna_Armature_layer_get", "rna_Armature_layer_set",
                  "Visible Layers");
  def_layer_array(srna, "layer_protection", "rna_Armature_layer_protection_get",
                  "rna_Armature_layer_protection_set", "Layer Proxy Protection");

  // Two separate fields are involved, so equal bits do not clash: 0x4 is deform_quaternion in
  // deformflag and draw_axes in flag. The deform settings ask for re-evaluation, most of the
  // display settings only for a redraw.
  const struct {
    const char *identifier, *field;
    int bit;
    bool negative;
    const char *ui_name, *update;
  } flags[] = {
      {"deform_vertexgroups", "deformflag", 0x1, false, "Deform Vertex Groups", rna_data},
      {"deform_envelope", "deformflag", 0x2, false, "Deform Envelopes", rna_data},
      {"deform_quaternion", "deformflag", 0x4, false, "Use Dual Quaternion Deformation",
       rna_data},
      {"deform_bbone_rest", "deformflag", 0x8, false, "B-Bones Deform in Rest Position",
       rna_data},
      {"delay_deform", "flag", 0x40, false, "Delay Deform", rna_data},
      {"draw_axes", "flag", 0x4, false, "Draw Axes", rna_redraw},
      {"draw_names", "flag", 0x8, false, "Draw Names", rna_redraw},
      {"x_axis_mirror", "flag", 0x100, false, "X-Axis Mirror", rna_redraw},
      {"auto_ik", "flag", 0x200, false, "Auto IK", rna_redraw},
      {"draw_custom_bone_shapes", "flag", 0x400, true, "Draw Custom Bone Shapes", rna_redraw},
      {"draw_group_colors", "flag", 0x800, false, "Draw Bone Group Colors", rna_redraw},
      {"ghost_only_selected", "flag", 0x1000, false, "Draw Ghosts on Selected Bones Only",
       rna_redraw},
  };
  for (const auto &f : flags) {
    prop = RNA_def_property(srna, f.identifier, PROP_BOOLEAN, PROP_NONE);
    // Among these rows only draw_custom_bone_shapes is negative: it reads true while 0x400 is
    // clear, so a flag of 0 draws the custom shapes.
    if (f.negative) {
      RNA_def_property_boolean_negative_sdna(prop, nullptr, f.field, f.bit);
    }
    else {
      RNA_def_property_boolean_sdna(prop, nullptr, f.field, f.bit);
    }
    RNA_def_property_ui_text_set(prop, f.ui_name, "");
    RNA_def_property_update(prop, 0, f.update);
  }

  static const EnumPropertyItem ghost_items[] = {
      {0, "CURRENT_FRAME", 0, "Around Frame", ""},
      {1, "RANGE", 0, "In Range", ""},
      {2, "KEYS", 0, "On Keyframes", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "ghost_type", "ghosttype", ghost_items, "Ghost Type", rna_redraw);
  // A step of 0 is allowed, while the size below starts at 1.
  rna_def_field_int(srna, "ghost_step", PROP_NONE, "ghostep", 0, 30, "Ghosting Step", rna_redraw);
  rna_def_field_int(srna, "ghost_size", PROP_NONE, "ghostsize", 1, 20, "Ghosting Frame Step",
                    rna_redraw);
  // The limits given here are the widest possible for an int; the ones that apply depend on the
  // other end of the range and come from the range callback and the setter.
  prop = rna_def_field_int(srna, "ghost_frame_start", PROP_TIME, "ghostsf", INT_MIN, INT_MAX,
                           "Ghosting Start Frame", rna_redraw);
  RNA_def_property_int_funcs(prop, nullptr, "rna_Armature_ghost_frame_start_set",
                             "rna_Armature_ghost_frame_start_range");
  prop = rna_def_field_int(srna, "ghost_frame_end", PROP_TIME, "ghostef", INT_MIN, INT_MAX,
                           "Ghosting End Frame", rna_redraw);
  // The getter stays null, so reading uses the ghostef field as it is and only writing is clamped.
  RNA_def_property_int_funcs(prop, nullptr, "rna_Armature_ghost_frame_end_set",
                             "rna_Armature_ghost_frame_end_range");
}

void RNA_def_armature(QuorvixRNA *root)
{
  // The armature is defined first although it refers to the bone types and collection types below.
  // This works because types are referred to by name, as strings, and not by pointers to finished
  // definitions.
  rna_def_armature_block(root);
  rna_def_armature_collections(root);
  rna_def_bone(root);
  rna_def_edit_bone(root);
}

#endif
