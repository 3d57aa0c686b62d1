/* The edit bone list: built from the bone hierarchy on entering edit mode, written back on
 * leaving, the per-bone services the tools share, and the edit-mode undo of the list. */

#include "armature_intern.h"

#include "ED_mesh.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Edit mode works on a flat list of EditBone in armature space, while the armature itself keeps a
// tree of Bone whose heads and tails are relative to the parent. Making walks the tree depth first
// into arm->edbo; loading releases the tree, builds a new one from the list, recovers the rolls
// and rebuilds the poses. Loading, duplicating and undo all borrow the one scratch field for
// temporary links, so one use must be over before the next begins. Undo keeps its own deep copies
// of the list and refills the same ListBase from them.
constexpr int USER_ADD_VIEWALIGNED = 0x80000;

// The rows are summed into a local matrix first, so d may be the same array as a or b.
void armature_m3_product(float d[3][3], const float a[3][3], const float b[3][3])
{
  float r[3][3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  QVI_m3_copy(d, r);
}

// Rows are axes here, so a times the inverse of m0 expresses the axes of a in the frame of m0. Row
// 2 is the z axis of a, and its x and z parts give the turn about the bone's y axis. Equal
// matrices give atan2(0, 1) = 0; a z axis lying along the x axis of m0 gives atan2(1, 0), a
// quarter turn.
float armature_roll_between(const float a[3][3], const float m0[3][3])
{
  float inv[3][3], d[3][3];
  QVI_m3_invert(inv, m0);
  armature_m3_product(d, a, inv);
  return atan2f(d[2][0], d[2][2]);
}

// The copy is shallow: next, prev, parent, scratch and prop still hold the source's pointers. The
// caller must reset the links and duplicate prop, or two bones would free the same property.
EditBone *armature_editbone_byte_copy(const EditBone *src, const char *tag)
{
  auto *copy = static_cast<EditBone *>(MEM_alloc_block(sizeof(EditBone), tag));
  if (copy) {
    std::memcpy(copy, src, sizeof(EditBone));
  }
  return copy;
}

// Gives null for a null object as well as for one of another type, so callers need just one test.
bArmature *armature_of(Object *ob)
{
  return (ob && ob->type == OB_ARMATURE) ? static_cast<bArmature *>(ob->data) : nullptr;
}

// One shared layer bit is enough. The result is the truth of the whole test, not the layer mask.
int ED_armature_editbone_visible(const bArmature *arm, const EditBone *bone)
{
  return (arm->layer & bone->layer) && !(bone->flag & BONE_HIDDEN_A);
}

/* ---- Making and loading ---- */

EditBone *ED_armature_editbones_make_from_bones(ListBase *edbo, ListBase *bones, EditBone *parent,
                                                Bone *find)
{
  EditBone *found = nullptr;
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    EditBone *eb = MEM_calloc_struct<EditBone>("make_editbone");
    if (!eb) {
      break;
    }
    // The recursion passes the new edit bone down as parent, so in the finished list a parent
    // stands before its children.
    eb->parent = parent;
    QVI_str_copy_bounded(eb->name, bone->name, sizeof(eb->name));
    eb->flag = bone->flag;
    // The tree keeps one selected flag, the list also flags the two ends. The root of a connected
    // bone is the parent's tip, so the parent's tip is flagged instead of this bone's root;
    // ED_armature_editbones_sync_selection later derives the root flag from it.
    if (eb->flag & BONE_SELECTED) {
      eb->flag |= BONE_TIPSEL;
      if (eb->parent && (eb->flag & BONE_CONNECTED)) {
        eb->parent->flag |= BONE_TIPSEL;
      }
      else {
        eb->flag |= BONE_ROOTSEL;
      }
    }
    else {
      eb->flag &= ~BONE_ROOTSEL;
    }
    QVI_v3_copy(eb->head, bone->arm_head);
    QVI_v3_copy(eb->tail, bone->arm_tail);
    // The edit roll is not copied from the bone, whose own roll is relative to its parent. It is
    // measured in armature space, as the turn from the zero-roll matrix of this direction to the
    // bone's rest matrix.
    float delta[3], m0[3][3], a[3][3];
    QVI_v3_sub(delta, eb->tail, eb->head);
    QKE_bone_axis_roll_to_mat3(delta, 0.0f, m0);
    QVI_m3_from_m4(a, bone->arm_mat);
    eb->roll = armature_roll_between(a, m0);
    eb->length = bone->length;
    eb->dist = bone->dist;
    eb->weight = bone->weight;
    eb->xwidth = bone->xwidth;
    eb->zwidth = bone->zwidth;
    eb->ease1 = bone->ease1;
    eb->ease2 = bone->ease2;
    eb->rad_head = bone->rad_head;
    eb->rad_tail = bone->rad_tail;
    eb->segments = bone->segments;
    eb->layer = bone->layer;
    if (bone->prop) {
      // The edit bone gets its own copy, because loading releases the old bones with their
      // properties while the list is still in use.
      eb->prop = IDP_duplicate(bone->prop);
    }
    QVI_list_push_back(edbo, eb);
    // The match is by address, so the edit bone that stands for find is handed up through the
    // recursion; a null find gives null.
    if (bone == find) {
      found = eb;
    }
    if (EditBone *child = ED_armature_editbones_make_from_bones(edbo, &bone->childbase, eb, find)) {
      found = child;
    }
  }
  return found;
}

void ED_armature_editbones_make(Object *ob)
{
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return;
  }
  // A list left from before is dropped first, otherwise its bones would lose their owner when edbo
  // is overwritten.
  ED_armature_editbones_free(arm);
  arm->edbo = MEM_calloc_struct<ListBase>("edbo armature");
  if (!arm->edbo) {
    return;
  }
  arm->act_edbone = ED_armature_editbones_make_from_bones(arm->edbo, &arm->bonebase, nullptr,
                                                          arm->act_bone);
  // While the list exists the active bone is held in act_edbone; ED_armature_editbones_load sets
  // act_bone again from it.
  arm->act_bone = nullptr;
}

/* Script wrappers of the bones (and their properties) stop reaching them before they go. */
static void bones_data_freed(bArmature *arm, ListBase *bones)
{
  // Only wrappers are told here, nothing is freed. It has to run before the bones are released,
  // since it still walks the tree and reads each prop.
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    QKE_id_data_block_freed(&arm->id, bone->prop);
    QKE_id_data_block_freed(&arm->id, bone);
    bones_data_freed(arm, &bone->childbase);
  }
}

// Neither the parent pointers of the children nor act_edbone are touched. A caller that keeps the
// rest of the list must re-point both before the call, as removing and loading do.
void armature_editbone_free(ListBase *edbo, EditBone *bone)
{
  /* The list does not say whose bones these are: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, bone->prop);
  QKE_id_data_block_freed(nullptr, bone);
  if (bone->prop) {
    IDP_free_property(bone->prop);
  }
  QVI_list_unlink(edbo, bone);
  MEM_free_block(bone);
}

void ED_armature_editbones_free(bArmature *arm)
{
  if (!arm || !arm->edbo) {
    return;
  }
  // Each free unlinks the head of the list, so the loop ends when first becomes null.
  while (EditBone *bone = static_cast<EditBone *>(arm->edbo->first)) {
    armature_editbone_free(arm->edbo, bone);
  }
  MEM_free_block(arm->edbo);
  arm->edbo = nullptr;
  arm->act_edbone = nullptr;
}

void ED_armature_editbones_free_object(Object *ob)
{
  ED_armature_editbones_free(armature_of(ob));
}

/* One bone's rest matrices from its parent's (the kernel's rule, without the walk). */
static void bone_matrices_from_parent(Bone *bone)
{
  // Needs the parent's arm_mat and length to be final already, so the tree has to be worked from
  // the roots down.
  float v[3];
  QVI_v3_sub(v, bone->tail, bone->head);
  QKE_bone_axis_roll_to_mat3(v, bone->roll, bone->bone_mat);
  bone->length = QVI_v3_length(v);
  if (bone->parent) {
    float offset[4][4];
    QVI_m4_from_m3(offset, bone->bone_mat);
    offset[3][0] = bone->head[0];
    // The child's head is counted from the parent's tail, but the parent's matrix has its origin
    // at the parent's head. The parent's length along its y axis bridges the two: with length 2
    // and a child head of (0, 0, 0) the offset is (0, 2, 0), the parent's tail.
    offset[3][1] = bone->head[1] + bone->parent->length;
    offset[3][2] = bone->head[2];
    QVI_m4_mul(bone->arm_mat, offset, bone->parent->arm_mat);
  }
  else {
    QVI_m4_from_m3(bone->arm_mat, bone->bone_mat);
    QVI_v3_copy(bone->arm_mat[3], bone->head);
  }
  QVI_v3_copy(bone->arm_head, bone->arm_mat[3]);
  QVI_v3_madd(bone->arm_tail, bone->arm_head, bone->arm_mat[1], bone->length);
}

static void bone_rolls_fix(ListBase *edbo, ListBase *bones)
{
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    // The bone still has roll 0 from its zeroed allocation, so this first pass gives the rest
    // matrix it would have without a roll.
    bone_matrices_from_parent(bone);
    for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
      // Loading left the new bone in the scratch of its edit bone, which is the only link between
      // the two lists.
      if (eb->scratch != bone) {
        continue;
      }
      float delta[3], m[3][3], a[3][3];
      QVI_v3_sub(delta, eb->tail, eb->head);
      QKE_bone_axis_roll_to_mat3(delta, eb->roll, m);
      QVI_m3_from_m4(a, bone->arm_mat);
      // The measured angle leads from the wanted matrix to the unrolled one. The roll has to undo
      // it, hence the minus sign.
      bone->roll = -armature_roll_between(a, m);
      break;
    }
    // The matrices are built again with the roll now known, before the children are visited,
    // because their matrices are multiplied by this one.
    bone_matrices_from_parent(bone);
    bone_rolls_fix(edbo, &bone->childbase);
  }
}

void ED_armature_editbones_load(Object *ob)
{
  bArmature *arm = armature_of(ob);
  if (!arm || !arm->edbo) {
    return;
  }
  ListBase *edbo = arm->edbo;
  // Wrappers are told first, while the bones can still be read; the release after it ends their
  // life. From here the edit list is the sole source for the new tree.
  bones_data_freed(arm, &arm->bonebase);
  QKE_bone_list_release(&arm->bonebase);
  arm->act_bone = nullptr;

  // The successor is read before the bone may be freed. Bones of no length go because a direction,
  // and so a rest matrix, cannot be derived from equal ends.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first), *next; eb; eb = next) {
    next = eb->next;
    if (QVI_v3_dist(eb->head, eb->tail) > 0.000001f) {
      continue;
    }
    // Children move up to the grandparent, otherwise their parent pointer would reach freed memory
    // in the passes below.
    for (EditBone *child = static_cast<EditBone *>(edbo->first); child; child = child->next) {
      if (child->parent == eb) {
        child->parent = eb->parent;
      }
    }
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("Warning: removed zero sized bone: %s\n", eb->name);
    }
    if (arm->act_edbone == eb) {
      arm->act_edbone = nullptr;
    }
    armature_editbone_free(edbo, eb);
  }

  // Bones are made in one pass and linked in a second, because tools can re-parent edit bones so
  // that a parent stands later in the list than its child.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    Bone *bone = MEM_calloc_struct<Bone>("bone");
    // Stored even when null, so that a stale scratch value is never taken for a bone in the
    // linking pass.
    eb->scratch = bone;
    if (!bone) {
      continue;
    }
    QVI_str_copy_bounded(bone->name, eb->name, sizeof(bone->name));
    QVI_v3_copy(bone->head, eb->head);
    QVI_v3_copy(bone->tail, eb->tail);
    bone->flag = eb->flag;
    bone->dist = eb->dist;
    bone->weight = eb->weight;
    bone->xwidth = eb->xwidth;
    bone->zwidth = eb->zwidth;
    bone->ease1 = eb->ease1;
    bone->ease2 = eb->ease2;
    bone->rad_head = eb->rad_head;
    bone->rad_tail = eb->rad_tail;
    bone->segments = eb->segments;
    bone->layer = eb->layer;
    if (eb->prop) {
      bone->prop = IDP_duplicate(eb->prop);
    }
    if (eb == arm->act_edbone) {
      // The active bone is written back as selected, whatever its edit flags were.
      bone->flag |= BONE_SELECTED;
      arm->act_bone = bone;
      arm->act_edbone = nullptr;
    }
  }

  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    Bone *bone = static_cast<Bone *>(eb->scratch);
    if (!bone) {
      continue;
    }
    Bone *parent = eb->parent ? static_cast<Bone *>(eb->parent->scratch) : nullptr;
    // A bone without a parent keeps its head and tail in armature space, which for a root is also
    // the space the tree expects.
    if (!parent) {
      QVI_list_push_back(&arm->bonebase, bone);
      continue;
    }
    bone->parent = parent;
    QVI_list_push_back(&parent->childbase, bone);
    // Head and tail are moved into the parent's space: first relative to the parent's tail, then
    // turned by the inverse of the parent's edit matrix. With a parent from (0, 0, 0) to (0, 2, 0)
    // whose matrix is the identity, a child tail at (0, 3, 0) becomes (0, 1, 0).
    float delta[3], m[3][3], inv[3][3];
    QVI_v3_sub(delta, eb->parent->tail, eb->parent->head);
    QKE_bone_axis_roll_to_mat3(delta, eb->parent->roll, m);
    QVI_m3_invert(inv, m);
    QVI_v3_sub(bone->head, bone->head, eb->parent->tail);
    QVI_v3_sub(bone->tail, bone->tail, eb->parent->tail);
    QVI_m3_transform_v3(inv, bone->head);
    QVI_m3_transform_v3(inv, bone->tail);
  }

  // Runs once the whole tree is linked, since it descends through childbase and reads parent, and
  // needs scratch as the linking pass left it.
  bone_rolls_fix(edbo, &arm->bonebase);

  // More than one object can use this armature, and their poses were built on the bones released
  // above, so each of them is rebuilt, not just ob.
  if (Main *bmain = QKE_globals.main) {
    for (Object *other = static_cast<Object *>(bmain->objects.first); other;
         other = reinterpret_cast<Object *>(other->id.next)) {
      if (other->data == arm) {
        QKE_pose_rebuild_channels(other, arm);
      }
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}

/* ---- Single bones ---- */

EditBone *ED_armature_editbone_add(bArmature *arm, const char *name)
{
  // Head and tail are left at zero and the caller must set them, or loading drops the bone as zero
  // sized. Only the tip is selected and act_edbone is not changed.
  if (!arm->edbo) {
    return nullptr;
  }
  EditBone *bone = MEM_calloc_struct<EditBone>("eBone");
  if (!bone) {
    return nullptr;
  }
  QVI_str_copy_bounded_utf8(bone->name, name, sizeof(bone->name));
  // The name is settled before the bone joins the list, so it cannot clash with itself and nothing
  // has to be ignored.
  ED_armature_editbone_unique_name(arm->edbo, bone->name, nullptr);
  QVI_list_push_back(arm->edbo, bone);
  bone->flag |= BONE_TIPSEL;
  bone->weight = 1.0f;
  bone->dist = 0.25f;
  bone->xwidth = 0.1f;
  bone->zwidth = 0.1f;
  bone->ease1 = 1.0f;
  bone->ease2 = 1.0f;
  bone->rad_head = 0.10f;
  bone->rad_tail = 0.05f;
  bone->segments = 1;
  bone->layer = arm->layer;
  return bone;
}

EditBone *ED_armature_editbone_add_primitive(Scene *scene, View3D *v3d, RegionView3D *rv3d)
{
  Object *obedit = scene ? scene->obedit : nullptr;
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo) {
    return nullptr;
  }
  float cursor[3];
  QVI_v3_copy(cursor, ED_view3d_cursor_location(scene, v3d));
  // The stored inverse is refreshed before use, then takes the cursor from world space into the
  // object's space.
  QVI_m4_invert(obedit->imat, obedit->obmat);
  QVI_m4_transform_point(obedit->imat, cursor);

  const bool view_aligned = rv3d && (QKE_userdef.flag & USER_ADD_VIEWALIGNED);
  float view[3][3], obmat3[3][3], total[3][3], inv[3][3];
  if (view_aligned) {
    QVI_m3_from_m4(view, rv3d->viewmat);
  }
  else {
    QVI_m3_identity(view);
  }
  QVI_m3_from_m4(obmat3, obedit->obmat);
  // The product leads from object space to view space, so the rows of its inverse are the view's
  // axes seen from the object. Without view alignment, row 2 is the world's z axis. With an object
  // scaled by 2 that row is (0, 0, 0.5), so the new bone still measures 1 in the world.
  armature_m3_product(total, obmat3, view);
  QVI_m3_invert(inv, total);

  for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
    eb->flag &= ~BONE_SEL_ALL;
  }
  arm->act_edbone = nullptr;
  EditBone *bone = ED_armature_editbone_add(arm, "Bone");
  if (!bone) {
    return nullptr;
  }
  QVI_v3_copy(bone->head, cursor);
  QVI_v3_add(bone->tail, bone->head, view_aligned ? inv[1] : inv[2]);
  return bone;
}

void ED_armature_editbone_remove(bArmature *arm, EditBone *bone)
{
  if (!arm->edbo || !bone) {
    return;
  }
  for (EditBone *child = static_cast<EditBone *>(arm->edbo->first); child; child = child->next) {
    if (child->parent == bone) {
      // The children stay where they are, so their heads need not meet the new parent's tail. If
      // they stayed connected, ED_armature_editbones_mirror_update could pull that tail to them.
      child->parent = bone->parent;
      child->flag &= ~BONE_CONNECTED;
    }
  }
  if (arm->act_edbone == bone) {
    arm->act_edbone = nullptr;
  }
  armature_editbone_free(arm->edbo, bone);
}

EditBone *ED_armature_editbone_find_named(ListBase *edbo, const char *name)
{
  if (!edbo || !name) {
    return nullptr;
  }
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    if (std::strcmp(eb->name, name) == 0) {
      return eb;
    }
  }
  return nullptr;
}

/* ---- Names ---- */

void armature_unique_name_by(char name[32], int (*taken)(const char *name, void *user), void *user)
{
  // A free name is left exactly as it is. The callback returns nonzero for a taken name and gets
  // user unchanged.
  if (!taken(name, user)) {
    return;
  }
  char base[32];
  QVI_str_copy_bounded(base, name, sizeof(base));
  const size_t len = std::strlen(base);
  // A trailing number is replaced rather than extended: a taken "Bone.001" is cut to "Bone", .001
  // is tried and found taken, and "Bone.002" follows.
  if (len > 0 && base[len - 1] >= '0' && base[len - 1] <= '9') {
    if (char *dot = std::strrchr(base, '.')) {
      *dot = '\0';
    }
  }
  /* Past .999 the count goes on: the base is cut so the whole number always fits, else the
   * bounded copy would drop the digits and hand back a taken name. */
  for (int number = 1; number < 100000000; number++) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), ".%03d", number);
    const size_t suffix_len = std::strlen(suffix);
    char candidate[32];
    size_t keep = std::strlen(base);
    // The buffer holds 31 bytes and the terminator. With the four bytes of ".001" at most 27 bytes
    // of the base stay, cut so that no UTF-8 character is split.
    if (keep + suffix_len > sizeof(candidate) - 1) {
      keep = QVI_str_utf8_cut_length(base, sizeof(candidate) - 1 - suffix_len);
    }
    std::memcpy(candidate, base, keep);
    std::memcpy(candidate + keep, suffix, suffix_len + 1);
    if (!taken(candidate, user)) {
      std::memcpy(name, candidate, sizeof(candidate));
      return;
    }
  }
}

// Carried through the void pointer of armature_unique_name_by; ignore is the bone being renamed,
// or null when the name belongs to no bone in the list yet.
struct EditNameClash {
  ListBase *edbo;
  EditBone *ignore;
};

static int editbone_name_taken(const char *name, void *user)
{
  auto *clash = static_cast<EditNameClash *>(user);
  for (EditBone *eb = static_cast<EditBone *>(clash->edbo->first); eb; eb = eb->next) {
    if (eb != clash->ignore && std::strcmp(eb->name, name) == 0) {
      return 1;
    }
  }
  return 0;
}

void ED_armature_editbone_unique_name(ListBase *edbo, char name[32], EditBone *ignore)
{
  if (!edbo) {
    return;
  }
  EditNameClash clash = {edbo, ignore};
  armature_unique_name_by(name, editbone_name_taken, &clash);
}

EditBone *ED_armature_editbone_get_mirror(ListBase *edbo, EditBone *bone)
{
  if (!edbo || !bone) {
    return nullptr;
  }
  char name[32];
  QVI_str_copy_bounded(name, bone->name, sizeof(name));
  QKE_bone_name_flip(name, 0);
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    // The bone itself is passed over, so a name that the flip leaves unchanged does not make a
    // bone its own mirror.
    if (eb != bone && std::strcmp(eb->name, name) == 0) {
      return eb;
    }
  }
  return nullptr;
}

/* ---- Selection and rolls ---- */

void ED_armature_editbones_sync_selection(ListBase *edbo)
{
  if (!edbo) {
    return;
  }
  // The tip flag is the master and is never written here, so the result does not depend on the
  // order of the list. A connected bone takes its root flag from the parent's tip, and a bone
  // counts as selected only with both ends flagged.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    if (eb->flag & BONE_UNSELECTABLE) {
      continue;
    }
    if (eb->parent && (eb->flag & BONE_CONNECTED)) {
      if (eb->parent->flag & BONE_TIPSEL) {
        eb->flag |= BONE_ROOTSEL;
      }
      else {
        eb->flag &= ~BONE_ROOTSEL;
      }
    }
    if ((eb->flag & BONE_TIPSEL) && (eb->flag & BONE_ROOTSEL)) {
      eb->flag |= BONE_SELECTED;
    }
    else {
      eb->flag &= ~BONE_SELECTED;
    }
  }
}

void ED_armature_active_editbone_validate(bArmature *arm)
{
  EditBone *act = arm ? arm->act_edbone : nullptr;
  // Belongs after the selection flags are up to date, since it judges by the selected flag.
  if (act && ((act->flag & BONE_HIDDEN_A) || !(act->flag & BONE_SELECTED))) {
    arm->act_edbone = nullptr;
  }
}

float ED_armature_editbone_roll_to_vector(EditBone *bone, const float vec[3])
{
  float delta[3], m0[3][3];
  QVI_v3_sub(delta, bone->tail, bone->head);
  QKE_bone_axis_roll_to_mat3(delta, 0.0f, m0);
  // The angle itself has no sign, so vec must be of unit length and the cross product tells the
  // side. For a bone along y with its z axis at (0, 0, 1), a vec of (1, 0, 0) gives a cross
  // product along y, and so a positive quarter turn.
  const float angle = QVI_v3_angle_unit(m0[2], vec);
  float cross[3];
  QVI_v3_cross(cross, m0[2], vec);
  return QVI_v3_dot(cross, delta) < 0.0f ? -angle : angle;
}

void ED_armature_editbones_mirror_update(Object *obedit)
{
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo) {
    return;
  }
  // If both bones of a pair are selected alike, the one earlier in the list decides: the later one
  // only copies back what it has just been given.
  for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
    if (!(eb->flag & (BONE_ROOTSEL | BONE_TIPSEL))) {
      continue;
    }
    EditBone *mirror = ED_armature_editbone_get_mirror(arm->edbo, eb);
    if (!mirror) {
      continue;
    }
    if (eb->flag & BONE_TIPSEL) {
      mirror->tail[0] = -eb->tail[0];
      mirror->tail[1] = eb->tail[1];
      mirror->tail[2] = eb->tail[2];
      mirror->rad_tail = eb->rad_tail;
      for (EditBone *child = static_cast<EditBone *>(arm->edbo->first); child;
           child = child->next) {
        // Connected children share the joint that has just moved, so their heads and head radii
        // follow it.
        if (child->parent == mirror && (child->flag & BONE_CONNECTED)) {
          QVI_v3_copy(child->head, mirror->tail);
          child->rad_head = eb->rad_tail;
        }
      }
    }
    if (eb->flag & BONE_ROOTSEL) {
      mirror->head[0] = -eb->head[0];
      mirror->head[1] = eb->head[1];
      mirror->head[2] = eb->head[2];
      mirror->rad_head = eb->rad_head;
      if (mirror->parent && (mirror->flag & BONE_CONNECTED)) {
        QVI_v3_copy(mirror->parent->tail, mirror->head);
        mirror->parent->rad_tail = eb->rad_head;
      }
    }
    if (eb->flag & BONE_SELECTED) {
      mirror->dist = eb->dist;
      // Mirroring across x reverses the sense of rotation, so the roll changes sign. It is copied
      // only for a fully selected bone, not for a single moved end.
      mirror->roll = -eb->roll;
      mirror->xwidth = eb->xwidth;
      mirror->zwidth = eb->zwidth;
    }
  }
}

void ED_armature_editbones_clear_scratch(ListBase *edbo)
{
  for (EditBone *eb = edbo ? static_cast<EditBone *>(edbo->first) : nullptr; eb; eb = eb->next) {
    eb->scratch = nullptr;
  }
}

EditBone *ED_armature_editbone_copy_named(ListBase *edbo, EditBone *bone)
{
  EditBone *copy = armature_editbone_byte_copy(bone, "addup_editbone");
  if (!copy) {
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  ED_armature_editbone_unique_name(edbo, copy->name, nullptr);
  // The links run both ways until cleared, so a caller can find the copy of a bone's parent and
  // re-point the new bones. Until then the copy keeps the source's parent.
  bone->scratch = copy;
  copy->scratch = bone;
  if (bone->prop) {
    copy->prop = IDP_duplicate(bone->prop);
  }
  QVI_list_push_back(edbo, copy);
  return copy;
}

/* ---- Undo ---- */

namespace {

// act_edbone points into lb, not into the edit list, so it stays valid when the edit list is
// freed.
struct UndoArmature {
  EditBone *act_edbone;
  ListBase lb;
};

/* Copies src into dst (each copy linked from its source's scratch) and re-points the copies'
 * parents into dst; returns the copy of active. */
EditBone *editbones_copy_list(ListBase *dst, ListBase *src, EditBone *active)
{
  EditBone *act_copy = nullptr;
  for (EditBone *eb = static_cast<EditBone *>(src->first); eb; eb = eb->next) {
    EditBone *copy = armature_editbone_byte_copy(eb, "undo editbone");
    // Set even when the copy failed, so that the second pass finds null instead of an old link.
    eb->scratch = copy;
    if (!copy) {
      continue;
    }
    copy->next = copy->prev = nullptr;
    copy->prop = eb->prop ? IDP_duplicate(eb->prop) : nullptr;
    QVI_list_push_back(dst, copy);
    if (eb == active) {
      act_copy = copy;
    }
  }
  // A second pass, because a parent may stand later in the list than its child and has no copy yet
  // while the first one runs.
  for (EditBone *eb = static_cast<EditBone *>(src->first); eb; eb = eb->next) {
    if (auto *copy = static_cast<EditBone *>(eb->scratch)) {
      copy->parent = eb->parent ? static_cast<EditBone *>(eb->parent->scratch) : nullptr;
    }
  }
  return act_copy;
}

void editbones_list_free(ListBase *lb)
{
  while (EditBone *eb = static_cast<EditBone *>(lb->first)) {
    armature_editbone_free(lb, eb);
  }
}

void *armature_undo_get_data(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  return armature_of(obedit);
}

void *armature_undo_from_edit(void *data)
{
  auto *arm = static_cast<bArmature *>(data);
  if (!arm->edbo) {
    return nullptr;
  }
  UndoArmature *undo = MEM_calloc_struct<UndoArmature>("listbase undo");
  if (!undo) {
    return nullptr;
  }
  undo->act_edbone = editbones_copy_list(&undo->lb, arm->edbo, arm->act_edbone);
  ED_armature_editbones_clear_scratch(arm->edbo);
  return undo;
}

int armature_undo_to_edit(void *undo_data, void *data)
{
  auto *undo = static_cast<UndoArmature *>(undo_data);
  auto *arm = static_cast<bArmature *>(data);
  if (!undo || !arm->edbo) {
    return 1;
  }
  // The list is emptied and refilled, but its ListBase stays the same. The step is copied, not
  // moved, so it can be applied again.
  editbones_list_free(arm->edbo);
  arm->act_edbone = editbones_copy_list(arm->edbo, &undo->lb, undo->act_edbone);
  ED_armature_editbones_clear_scratch(&undo->lb);
  // The new bones were copied byte for byte while their sources could still hold an old scratch
  // value, so both lists are cleared.
  ED_armature_editbones_clear_scratch(arm->edbo);
  return 1;
}

void armature_undo_free(void *undo_data)
{
  auto *undo = static_cast<UndoArmature *>(undo_data);
  if (!undo) {
    return;
  }
  editbones_list_free(&undo->lb);
  MEM_free_block(undo);
}

} // namespace

// The undo system calls these back later: it fetches the armature being edited, stores a step from
// it, restores one into it, or frees one.
void ED_armature_undo_push(bContext *C, const char *name)
{
  ED_editmode_undo_push(C, name, armature_undo_get_data, armature_undo_free, armature_undo_to_edit,
                        armature_undo_from_edit, nullptr);
}
