/* Armature records, bone lookup, rest matrices and bone-name mirroring. */

#include "QKE_armature.h"
#include "QKE_deform.h"

#include "QKE_anim.h"
#include "QKE_sketch.h"
#include "QKE_animsys.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "object_types.h"
#include "pose_types.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_set>

// Adds a new armature to the global main database; returns null when there is no database or the
// ID cannot be created.
bArmature *QKE_armature_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  bArmature *arm = reinterpret_cast<bArmature *>(
      QKE_id_create_in_list(&main->armatures, ID_AR, name));
  if (!arm) {
    return nullptr;
  }
  // Given to QKE_armature_deform_points, this pair of bits means that vertex groups move the
  // points and bone envelopes take over for points that no deforming group covers.
  arm->deformflag = ARM_DEF_VGROUP | ARM_DEF_ENVELOPE;
  arm->flag = 0x800;
  arm->layer = 0x1;
  return arm;
}

// Frees a bone list with everything below it. The recursion has to reach the children before the
// links are freed, since each child list is stored inside its parent bone.
void QKE_bone_list_release(ListBase *list)
{
  for (Bone *bone = static_cast<Bone *>(list->first); bone; bone = bone->next) {
    if (bone->prop) {
      IDP_free_property(bone->prop);
      bone->prop = nullptr;
    }
    QKE_bone_list_release(&bone->childbase);
  }
  QVI_list_free_links(list);
}

// Frees what the armature owns but not the armature block itself. Pointers are cleared as their
// targets go, so a second call finds no bones, edit data or sketch to free again.
void QKE_armature_release(bArmature *arm)
{
  if (!arm) {
    return;
  }
  QKE_bone_list_release(&arm->bonebase);
  arm->act_bone = nullptr;
  if (arm->edbo) {
    // The edit bone list has a header allocated on its own, so the links go first and then the
    // header.
    QVI_list_free_links(arm->edbo);
    MEM_free_block(arm->edbo);
    arm->edbo = nullptr;
  }
  arm->act_edbone = nullptr;
  if (arm->sketch) {
    QKE_sketch_free(arm->sketch);
    arm->sketch = nullptr;
  }
  QKE_animdata_release(&arm->id);
}

/* Copies src's children into dst's empty child list, following the active bone. */
static void bone_tree_duplicate(ListBase *dst, const ListBase *src, Bone *parent,
                                const Bone *old_active, Bone **new_active)
{
  // The header arrives as a plain copy of the source's and still points at the source's bones;
  // without this reset the copies would be appended to the original list.
  dst->first = dst->last = nullptr;
  for (const Bone *bone = static_cast<const Bone *>(src->first); bone; bone = bone->next) {
    // The block copy also duplicates the links, parent and property pointers of the original,
    // which is why each is replaced below.
    Bone *copy = static_cast<Bone *>(MEM_duplicate_block(bone));
    copy->next = copy->prev = nullptr;
    copy->parent = parent;
    copy->prop = bone->prop ? IDP_duplicate(bone->prop) : nullptr;
    // The active bone is matched by address, so the copy's active bone is the twin of the original
    // even if names repeat.
    if (bone == old_active) {
      *new_active = copy;
    }
    QVI_list_push_back(dst, copy);
    // Walks the original's children, while the copy's child list, still aliasing them, is reset at
    // the start of the call.
    bone_tree_duplicate(&copy->childbase, &bone->childbase, copy, old_active, new_active);
  }
}

bArmature *QKE_armature_duplicate(bArmature *arm)
{
  if (!arm) {
    return nullptr;
  }
  bArmature *copy = reinterpret_cast<bArmature *>(QKE_id_copy_generic(&arm->id));
  if (!copy) {
    return nullptr;
  }
  Bone *active = nullptr;
  // active stays null when the source has no active bone or it is not in the tree.
  bone_tree_duplicate(&copy->bonebase, &arm->bonebase, nullptr, arm->act_bone, &active);
  copy->act_bone = active;
  // These lists and pointers belong to the source. Left in place, edbo and sketch would be freed
  // twice, once through each armature's QKE_armature_release.
  copy->chainbase.first = copy->chainbase.last = nullptr;
  copy->edbo = nullptr;
  copy->act_edbone = nullptr;
  copy->sketch = nullptr;
  return copy;
}

bArmature *QKE_object_armature_data(Object *ob)
{
  if (ob && ob->type == OB_ARMATURE) {
    return static_cast<bArmature *>(ob->data);
  }
  return nullptr;
}

// Searches depth first: a bone, then everything below it, then its next sibling. If a name occurs
// twice, the first in that order is returned. The comparison is case-sensitive.
static Bone *bone_lookup_in(ListBase *list, const char *name)
{
  for (Bone *bone = static_cast<Bone *>(list->first); bone; bone = bone->next) {
    if (strcmp(bone->name, name) == 0) {
      return bone;
    }
    if (Bone *found = bone_lookup_in(&bone->childbase, name)) {
      return found;
    }
  }
  return nullptr;
}

Bone *QKE_armature_bone_lookup(bArmature *arm, const char *name)
{
  if (!arm || !name) {
    return nullptr;
  }
  return bone_lookup_in(&arm->bonebase, name);
}

/* ---- Repair of read bone trees ---- */

/* A bone reached twice (a child list leading back to an ancestor, or a list looping onto
 * itself) ends the list before it; a parent pointer that disagrees with the tree is set to the
 * bone holding it. Either would make every walk below loop or climb forever. */
static bool bones_repair_list(ListBase *list, Bone *parent, std::unordered_set<const Bone *> &seen,
                              const char *arm_name)
{
  bool repaired = false;
  Bone *prev = nullptr;
  for (Bone *bone = static_cast<Bone *>(list->first); bone; bone = bone->next) {
    // seen is shared by the whole recursion, so a bone hanging under two different parents is
    // caught as well as a loop.
    if (!seen.insert(bone).second) {
      fprintf(stderr, "armature \"%s\": bone \"%s\" is reached twice (a parent cycle), link cut\n",
              arm_name, bone->name);
      if (prev) {
        prev->next = nullptr;
      }
      else {
        list->first = nullptr;
      }
      // prev is null when the very first bone was a repeat, which leaves the list properly empty.
      // Nothing after the cut is visited.
      list->last = prev;
      return true;
    }
    if (bone->parent != parent) {
      fprintf(stderr, "armature \"%s\": bone \"%s\" had a wrong parent link, repaired\n",
              arm_name, bone->name);
      bone->parent = parent;
      repaired = true;
    }
    // The recursive call must run for each bone; writing this as repaired || call would skip the
    // children once something had been repaired.
    repaired |= bones_repair_list(&bone->childbase, bone, seen, arm_name);
    prev = bone;
  }
  return repaired;
}

// Returns 1 if any link was changed, 0 if the tree was already consistent or arm is null.
// Top-level bones are expected to have a null parent.
int QKE_armature_bones_repair(bArmature *arm)
{
  if (!arm) {
    return 0;
  }
  std::unordered_set<const Bone *> seen;
  return bones_repair_list(&arm->bonebase, nullptr, seen, arm->id.name + 2) ? 1 : 0;
}

/* ---- Rest matrices ---- */

void QKE_bone_axis_roll_to_mat3(const float direction[3], float roll, float out[3][3])
{
  float n[3];
  QVI_v3_copy(n, direction);
  // A direction too short to normalize becomes the zero vector, which then takes the parallel
  // branch below with s = -1.
  if (QVI_v3_len_sq(n) > 1e-35f) {
    QVI_v3_normalize(n);
  }
  else {
    QVI_v3_zero(n);
  }
  // This is the cross product of the Y axis with n, the axis that turns Y onto n. For n = (1, 0,
  // 0) it is (0, 0, -1) with an angle of 90 degrees.
  float axis[3] = {n[2], 0.0f, -n[0]};
  float b[3][3];
  if (QVI_v3_len_sq(axis) > 1e-13f) {
    QVI_v3_normalize(axis);
    const float y[3] = {0.0f, 1.0f, 0.0f};
    const float angle = QVI_safe_acos(QVI_v3_dot(y, n));
    QVI_axis_angle_to_m3(b, axis, angle);
  }
  else {
    // Along the Y axis the cross product vanishes. Pointing up needs no turn; pointing down uses a
    // half turn about Z, which negates X and Y together and so stays a rotation instead of a
    // mirror.
    const float s = n[1] > 0.0f ? 1.0f : -1.0f;
    QVI_m3_identity(b);
    b[0][0] = s;
    b[1][1] = s;
  }
  float r[3][3];
  // Rolling about the bone's own direction leaves that direction where it is.
  QVI_axis_angle_to_m3(r, n, roll);
  QVI_m3_mul(out, r, b);
}

// Inverse of QKE_bone_axis_roll_to_mat3. Either output may be null; direction receives row 1 of
// mat as it is, without normalizing.
void QKE_mat3_to_axis_roll(const float mat[3][3], float direction[3], float *roll)
{
  float dir[3];
  QVI_v3_copy(dir, mat[1]);
  if (direction) {
    QVI_v3_copy(direction, dir);
  }
  if (!roll) {
    return;
  }
  float vecmat[3][3], inv[3][3], rollmat[3][3];
  // Removing the rotation that the direction alone would give leaves a pure turn about Y. Its row
  // 2 is (sin, 0, cos) of the roll, so a row of (1, 0, 0) yields 90 degrees.
  QKE_bone_axis_roll_to_mat3(dir, 0.0f, vecmat);
  QVI_m3_invert(inv, vecmat);
  QVI_m3_mul(rollmat, inv, mat);
  *roll = atan2f(rollmat[2][0], rollmat[2][2]);
}

// Derives a bone's rest matrix, length and armature-space ends from head, tail and roll, then does
// the same for its children. The parent must be finished first, as its arm_mat and length are read
// here.
static void bone_rest_matrices(Bone *bone, const Bone *parent)
{
  float v[3];
  QVI_v3_sub(v, bone->tail, bone->head);
  QKE_bone_axis_roll_to_mat3(v, bone->roll, bone->bone_mat);
  bone->length = QVI_v3_length(v);
  // A width of exactly 0 is taken as unset, and segments is reset along with both widths.
  if (bone->xwidth == 0.0f) {
    bone->xwidth = 0.1f;
    bone->zwidth = 0.1f;
    bone->segments = 1;
  }
  if (parent) {
    float offset[4][4];
    QVI_m4_from_m3(offset, bone->bone_mat);
    offset[3][0] = bone->head[0];
    // head is measured from the parent's tail, which lies at its length along its own Y axis. With
    // a parent of length 2 and head[1] = 0.5, the offset is 2.5.
    offset[3][1] = bone->head[1] + parent->length;
    offset[3][2] = bone->head[2];
    QVI_m4_mul(bone->arm_mat, offset, parent->arm_mat);
  }
  else {
    QVI_m4_from_m3(bone->arm_mat, bone->bone_mat);
    QVI_v3_copy(bone->arm_mat[3], bone->head);
  }
  QVI_v3_copy(bone->arm_head, bone->arm_mat[3]);
  QVI_v3_madd(bone->arm_tail, bone->arm_head, bone->arm_mat[1], bone->length);
  for (Bone *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    bone_rest_matrices(child, bone);
  }
}

void QKE_armature_rest_matrices(bArmature *arm)
{
  if (!arm) {
    return;
  }
  // Must come before the recursion, which would not end on a looping tree.
  QKE_armature_bones_repair(arm);
  for (Bone *bone = static_cast<Bone *>(arm->bonebase.first); bone; bone = bone->next) {
    bone_rest_matrices(bone, nullptr);
  }
}

/* ---- Names ---- */

/* Bones mirror their names by the rules vertex groups use, so a mirrored bone finds its group. */
void QKE_bone_name_flip(char name[32], int strip_number)
{
  char flipped[32];
  // The result goes through a local buffer so that the input is not overwritten while it is read.
  QKE_defgroup_flip_name(flipped, name, strip_number);
  memcpy(name, flipped, sizeof(flipped));
}

// Replaces any side suffix with the one matching the bone's position on axis. Returns 1 when name
// was rewritten and 0 when it was left alone: empty name, unknown axis, or a bone lying on the
// centre.
int QKE_bone_name_autoside(char name[32], short axis, float head, float tail)
{
  if (name[0] == '\0') {
    return 0;
  }
  // The head decides unless it is practically at zero, then the tail does. On axis 0, head 0 and
  // tail -0.5 give "R".
  const float v = fabsf(head) >= FLT_EPSILON ? head : tail;
  const char *ext = nullptr;
  if (v != 0.0f) {
    const bool negative = v < 0.0f;
    switch (axis) {
      case 0:
        ext = negative ? "R" : "L";
        break;
      case 1:
        ext = negative ? "Fr" : "Bk";
        break;
      case 2:
        ext = negative ? "Bot" : "Top";
        break;
      default:
        break;
    }
  }
  if (!ext) {
    return 0;
  }
  char base[32];
  QVI_str_copy_bounded(base, name, sizeof(base));
  // Loops so that stacked suffixes all go: "Arm.L.R" becomes "Arm.L", then "Arm". The length tests
  // keep at least one character, so a bone named ".L" is not emptied.
  for (;;) {
    const size_t len = strlen(base);
    if (len > 2 && base[len - 2] == '.' && (base[len - 1] == 'L' || base[len - 1] == 'R')) {
      base[len - 2] = '\0';
    }
    else if (len > 3 && base[len - 3] == '.' &&
             (strcmp(base + len - 2, "Fr") == 0 || strcmp(base + len - 2, "Bk") == 0)) {
      base[len - 3] = '\0';
    }
    else if (len > 4 && base[len - 4] == '.' &&
             (strcmp(base + len - 3, "Top") == 0 || strcmp(base + len - 3, "Bot") == 0)) {
      base[len - 4] = '\0';
    }
    else {
      break;
    }
  }
  // Of 31 usable bytes, one is for the dot and the rest of the reserve for the suffix: 29 remain
  // with "L", 27 with "Top". Shortening the base keeps the suffix whole.
  const size_t room = 31 - 1 - strlen(ext);
  if (strlen(base) > room) {
    QVI_str_utf8_cut(base, room);
  }
  snprintf(name, 32, "%s.%s", base, ext);
  return 1;
}
