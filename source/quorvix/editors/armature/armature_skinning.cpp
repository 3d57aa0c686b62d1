/* Vertex groups from bones: one group per deforming bone and, on request, weights from the
 * bones' envelopes or by bone heat. B-bones count one heat source per segment, all writing into
 * the bone's group. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature_deform.h"
#include "QKE_deform.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_subsurf.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Turns the bones of an armature into vertex groups on an object, with or without weights.
// ED_armature_vgroups_from_bones gathers the usable bones and either creates bare groups or, for a
// mesh, calls weights_from_bones. That function flattens the bones into parallel arrays with one
// entry per segment, brings segments and vertices into world space and passes them to envelope or
// heat weighting. The group changes made here go through hooks that can be unset, so they are
// tested before use.
constexpr int SKIN_NAMED = 1, SKIN_ENVELOPE = 2, SKIN_HEAT = 3;

bool in_weight_paint(const Object *ob)
{
  return ob->mode & OB_MODE_WEIGHT_PAINT;
}

// BONE_NO_DEFORM excludes a bone in any mode, while BONE_HIDDEN_P excludes it only during weight
// painting.
bool bone_skinnable(const Object *ob, const Bone *bone)
{
  if (bone->flag & BONE_NO_DEFORM) {
    return false;
  }
  return !(in_weight_paint(ob) && (bone->flag & BONE_HIDDEN_P));
}

bool bone_visible_selected(const bArmature *arm, const Bone *bone)
{
  return (arm->layer & bone->layer) && (bone->flag & BONE_SELECTED);
}

/* Depth first: a bone, its children, then its later siblings. */
void collect_bones(const Object *ob, ListBase *bones, std::vector<Bone *> &out)
{
  // The recursion runs even for a bone that was not collected, so deforming children of a
  // non-deforming bone still get in.
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    if (bone_skinnable(ob, bone)) {
      out.push_back(bone);
    }
    collect_bones(ob, &bone->childbase, out);
  }
}

// weights_from_bones calls this once to size its arrays and again to fill them, so both calls must
// give the same number. More than 1 is returned only when the pose has a channel of the bone's
// name.
int bone_segments(Object *par, const Bone *bone, bool heat)
{
  if (heat && par->pose && QKE_pose_channel_lookup(par->pose, bone->name)) {
    return std::max<int>(1, bone->segments);
  }
  return 1;
}

void create_named_groups(Object *ob, const std::vector<Bone *> &bones)
{
  const ED_ArmatureObjectHooks &vg = ED_armature_object_hooks;
  if (!vg.vgroup_new_named) {
    return;
  }
  for (Bone *bone : bones) {
    // A group that already carries the bone's name is kept as it is, so running this again adds no
    // duplicates.
    if (!QKE_defgroup_lookup_name(ob, bone->name)) {
      vg.vgroup_new_named(ob, bone->name);
    }
  }
  if (ob->type == OB_MESH && vg.vgroup_weights_create) {
    vg.vgroup_weights_create(static_cast<ID *>(ob->data));
  }
}

/* World-space positions of the mesh's vertices ("closestboneverts"); null when out of memory. */
float (*skin_vertex_positions(Scene *scene, Object *ob, Mesh *me))[3]
{
  // The caller owns this buffer and releases it with armature_mem_free.
  auto *verts = MEM_calloc_array<float[3]>(size_t(me->totvert), "closestboneverts");
  if (!verts) {
    return nullptr;
  }
  float *mapped = in_weight_paint(ob) ? QKE_mesh_mapped_vert_cos_nos(scene, ob) : nullptr;
  if (mapped) {
    for (int v = 0; v < me->totvert; v++) {
      // The mapped array holds six floats per vertex with the position in the first three, so
      // vertex 2 starts at float 12.
      QVI_v3_copy(verts[v], mapped + 6 * v);
    }
    armature_mem_free(mapped);
  }
  else if (QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SUBSURF)) {
    QKE_subsurf_limit_positions(me, verts);
  }
  else {
    for (int v = 0; v < me->totvert; v++) {
      QVI_v3_copy(verts[v], me->mvert[v].co);
    }
  }
  // The three sources above all give object-space positions, so this one pass brings any of them
  // to world space, where the bone segments are too.
  for (int v = 0; v < me->totvert; v++) {
    QVI_m4_transform_point(ob->obmat, verts[v]);
  }
  return verts;
}

// Tests each vertex against each usable segment. root and tip are already in world space, but the
// radii and the distance are still bone values and are multiplied by the armature's mean scale: a
// head radius of 0.1 at scale 2 counts as 0.2.
void envelope_weights(Object *ob, Object *par, Mesh *me, float (*verts)[3], int numsegments,
                      Bone **bonelist, bDeformGroup **dgrouplist, bDeformGroup **dgroupflip,
                      float (*root)[3], float (*tip)[3], const int *selected)
{
  const ED_ArmatureObjectHooks &vg = ED_armature_object_hooks;
  if (!vg.vgroup_vertex_assign || !vg.vgroup_vertex_remove) {
    return;
  }
  const float scale = QVI_m4_mean_scale(par->obmat);
  for (int i = 0; i < me->totvert; i++) {
    const int mirror = dgroupflip ? ED_mesh_mirror_vertex_index(ob, i) : -1;
    for (int j = 0; j < numsegments; j++) {
      if (!selected[j] || !dgrouplist[j]) {
        continue;
      }
      const Bone *bone = bonelist[j];
      const float weight = bone_envelope_factor(verts[i], root[j], tip[j], bone->rad_head * scale,
                                                bone->rad_tail * scale, bone->dist * scale);
      bDeformGroup *flip = dgroupflip ? dgroupflip[j] : nullptr;
      // Zero weight removes the vertex from the group, which also clears an assignment left by an
      // earlier run.
      if (weight == 0.0f) {
        vg.vgroup_vertex_remove(ob, dgrouplist[j], i);
        if (flip && mirror >= 0) {
          vg.vgroup_vertex_remove(ob, flip, mirror);
        }
      }
      else {
        vg.vgroup_vertex_assign(ob, dgrouplist[j], i, weight, 1);
        if (flip && mirror >= 0) {
          vg.vgroup_vertex_assign(ob, flip, mirror, weight, 1);
        }
      }
    }
  }
}

void weights_from_bones(Scene *scene, Object *ob, Object *par, int mode, int mirror,
                        const std::vector<Bone *> &bones)
{
  const ED_ArmatureObjectHooks &vg = ED_armature_object_hooks;
  bArmature *arm = static_cast<bArmature *>(par->data);
  const bool heat = mode == SKIN_HEAT;
  const bool wpaint = in_weight_paint(ob);
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (!me || me->totvert <= 0 || !vg.vgroup_new_named) {
    return;
  }
  // Segments are counted before allocation because each array below is indexed by segment, not by
  // bone.
  int numsegments = 0;
  for (Bone *bone : bones) {
    numsegments += bone_segments(par, bone, heat);
  }
  if (numsegments == 0) {
    return;
  }
  const size_t n = size_t(numsegments);
  auto **bonelist = MEM_calloc_array<Bone *>(n, "bonelist");
  auto **dgrouplist = MEM_calloc_array<bDeformGroup *>(n, "dgrouplist");
  auto **dgroupflip = MEM_calloc_array<bDeformGroup *>(n, "dgroupflip");
  auto *root = MEM_calloc_array<float[3]>(n, "root");
  auto *tip = MEM_calloc_array<float[3]>(n, "tip");
  auto *selected = MEM_calloc_array<int>(n, "selected");
  float(*verts)[3] = nullptr;
  // If one allocation fails, verts stays null, the message is printed and the shared cleanup frees
  // whatever was obtained.
  if (bonelist && dgrouplist && dgroupflip && root && tip && selected) {
    verts = skin_vertex_positions(scene, ob, me);
  }
  if (!verts) {
    std::printf("error: %s\n", "Vertex groups from bones: out of memory");
  }
  else {
    int j = 0;
    for (Bone *bone : bones) {
      const int segments = bone_segments(par, bone, heat);
      bDeformGroup *group = nullptr;
      // In weight paint mode a bone that is not visible and selected gets no group, yet its
      // segments still fill their slots with a null group and selected = 0, which keeps the arrays
      // aligned.
      if (!wpaint || bone_visible_selected(arm, bone)) {
        group = QKE_defgroup_lookup_name(ob, bone->name);
        if (!group) {
          group = vg.vgroup_new_named(ob, bone->name);
        }
      }
      bDeformGroup *flip = nullptr;
      if (mirror && group) {
        char name[32];
        QKE_defgroup_flip_name(name, group->name, 0);
        // The opposite group is looked up but not created, so flip stays null if that group does
        // not exist at this point.
        flip = QKE_defgroup_lookup_name(ob, name);
      }
      Mat4 bbone[BBONE_SEGMENTS_MAX];
      Mat4 *segment_mats = nullptr;
      if (heat && segments >= 2) {
        // The channel lookup cannot fail here, because bone_segments returns 2 or more only after
        // finding the same channel.
        segment_mats = bbone_spline_matrices(QKE_pose_channel_lookup(par->pose, bone->name), 1,
                                             bbone);
      }
      for (int k = 0; k < segments; k++, j++) {
        bonelist[j] = bone;
        dgrouplist[j] = group;
        dgroupflip[j] = flip;
        // A segment ends where the next one starts, and the last ends at the bone's tail. With
        // three segments the spans are 0 to 1, 1 to 2 and 2 to arm_tail. Without matrices a
        // segment spans the whole bone.
        if (segment_mats) {
          QVI_m4_transform_point_to(root[j], bone->arm_mat, segment_mats[k].mat[3]);
          if (k + 1 < segments) {
            QVI_m4_transform_point_to(tip[j], bone->arm_mat, segment_mats[k + 1].mat[3]);
          }
          else {
            QVI_v3_copy(tip[j], bone->arm_tail);
          }
        }
        else {
          QVI_v3_copy(root[j], bone->arm_head);
          QVI_v3_copy(tip[j], bone->arm_tail);
        }
        QVI_m4_transform_point(par->obmat, root[j]);
        QVI_m4_transform_point(par->obmat, tip[j]);
        selected[j] = !wpaint || bone_visible_selected(arm, bone);
      }
    }
    // A null table is how the weighting functions learn that mirroring is off.
    bDeformGroup **flips = mirror ? dgroupflip : nullptr;
    if (heat) {
      heat_bone_weighting(ob, me, verts, numsegments, dgrouplist, flips, root, tip, selected);
    }
    else {
      envelope_weights(ob, par, me, verts, numsegments, bonelist, dgrouplist, flips, root, tip,
                       selected);
    }
  }
  armature_mem_free(verts);
  armature_mem_free(bonelist);
  armature_mem_free(dgrouplist);
  armature_mem_free(dgroupflip);
  armature_mem_free(root);
  armature_mem_free(tip);
  armature_mem_free(selected);
}

} // namespace

// Accepts null, so cleanup code can pass every pointer without checking which allocations
// succeeded.
void armature_mem_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

void ED_armature_vgroups_from_bones(Scene *scene, Object *ob, Object *par, int mode, int mirror)
{
  if (!ob || !par || par->type != OB_ARMATURE || !par->data) {
    return;
  }
  std::vector<Bone *> bones;
  collect_bones(ob, &static_cast<bArmature *>(par->data)->bonebase, bones);
  // Named groups work for any object type, while the weighting modes need a mesh. Any other mode
  // does nothing.
  if (mode == SKIN_NAMED) {
    create_named_groups(ob, bones);
  }
  else if ((mode == SKIN_ENVELOPE || mode == SKIN_HEAT) && ob->type == OB_MESH) {
    weights_from_bones(scene, ob, par, mode, mirror, bones);
  }
}
