/* "Hook": pulls chosen vertices along with another object, or one of its bones, since the moment
 * the hook was set, scaled by a force and an optional spherical falloff. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_action.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstring>

static void hook_init(ModifierData *md)
{
  // Full strength: at factor 0 hook_move leaves a vertex where it is, so a force of 0 would give a
  // hook without effect.
  reinterpret_cast<HookModifierData *>(md)->force = 1.0f;
}

// The target's old indexar is freed before it is replaced, so on entry it must be null or a block
// the target alone owns; a pointer shared with md would be freed under md.
static void hook_copy(const ModifierData *md, ModifierData *target)
{
  const HookModifierData *hmd = reinterpret_cast<const HookModifierData *>(md);
  HookModifierData *thmd = reinterpret_cast<HookModifierData *>(target);
  QVI_v3_copy(thmd->cent, hmd->cent);
  thmd->falloff = hmd->falloff;
  thmd->force = hmd->force;
  thmd->object = hmd->object;
  mod_free(thmd->indexar);
  thmd->indexar = nullptr;
  thmd->totindex = 0;
  // totindex is set only once the array exists. If the allocation fails, the copy has a null list
  // and count 0, and QKE_hook_apply turns to the vertex group instead.
  if (hmd->indexar && hmd->totindex > 0) {
    thmd->indexar = static_cast<int *>(
        MEM_alloc_block(sizeof(int) * size_t(hmd->totindex), "HookModifierData indexar"));
    if (thmd->indexar) {
      memcpy(thmd->indexar, hmd->indexar, sizeof(int) * size_t(hmd->totindex));
      thmd->totindex = hmd->totindex;
    }
  }
  QVI_m4_copy(thmd->parentinv, hmd->parentinv);
  QVI_str_copy_bounded(thmd->name, hmd->name, sizeof(thmd->name));
  QVI_str_copy_bounded(thmd->subtarget, hmd->subtarget, sizeof(thmd->subtarget));
}

static CustomDataMask hook_layers(Object *, ModifierData *md)
{
  const HookModifierData *hmd = reinterpret_cast<const HookModifierData *>(md);
  // An index list takes precedence over the vertex group in QKE_hook_apply, so weights are
  // requested only without one.
  if (hmd->indexar) {
    return 0;
  }
  return hmd->name[0] ? CD_MASK_OF(CDMDeformVert) : 0;
}

static void hook_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  HookModifierData *hmd = reinterpret_cast<HookModifierData *>(md);
  if (hmd->object) {
    dag_add_relation(forest, dag_get_node(forest, hmd->object), obNode,
                     hmd->subtarget[0] ? 0x28 : 0x8, "Hook Modifier");
  }
}

/* The factor of a vertex at p with base factor f after the falloff; 0 beyond the radius. */
static float hook_falloff(const HookModifierData *hmd, const float p[3], float f)
{
  if (hmd->falloff != 0.0f) {
    const float d = QVI_v3_dist(hmd->cent, p);
    // With falloff 4, distance 3 gives sqrt(1 - 3/4) = 0.5, so half of f remains, and distance 5
    // gives 0. This return also keeps the root's argument from going negative.
    if (d > hmd->falloff) {
      return 0.0f;
    }
    if (d > 0.0f) {
      return f * std::sqrt(1.0f - d / hmd->falloff);
    }
  }
  return f;
}

// Moves co the fraction f of the way to its transformed place: from 2 towards 6 with f 0.5 gives
// 4. A factor above 1 overshoots, a negative one moves away.
static void hook_move(const float mat[4][4], float co[3], float f)
{
  if (f != 0.0f) {
    float moved[3];
    QVI_m4_transform_point_to(moved, mat, co);
    for (int k = 0; k < 3; k++) {
      co[k] += (moved[k] - co[k]) * f;
    }
  }
}

// Builds one matrix for all vertices, then picks them by indexar or, without it, by their weights
// in the named group. A vertex listed twice is moved twice, the second time from its already moved
// position.
void QKE_hook_apply(HookModifierData *hmd, Object *ob, DerivedMesh *dm, float (*positions)[3],
                    int count)
{
  Object *hook = hmd->object;
  if (!hook || !ob) {
    return;
  }
  float hook_mat[4][4];
  // An object without a pose, or a bone name that is not found, falls back to the object's own
  // matrix.
  bPoseChannel *pchan = hmd->subtarget[0] && hook->pose ?
                            QKE_pose_channel_lookup(hook->pose, hmd->subtarget) :
                            nullptr;
  if (pchan) {
    QVI_m4_mul(hook_mat, pchan->pose_mat, hook->obmat);
  } else {
    QVI_m4_copy(hook_mat, hook->obmat);
  }
  // The inverse is recomputed from the current obmat and stays in ob->imat after the call.
  QVI_m4_invert(ob->imat, ob->obmat);
  float mat[4][4];
  // parentinv takes out the hook's placement at the time it was set, hook_mat puts in the present
  // one, and imat leads back to ob's space. For a hook that has not moved since, the product
  // changes nothing.
  QVI_m4_mul(mat, hmd->parentinv, hook_mat);
  QVI_m4_mul(mat, mat, ob->imat);

  if (hmd->indexar) {
    const int *origindex =
        dm ? static_cast<const int *>(dm->vertLayerArray(dm, CDOrigIndex)) : nullptr;
    const int dm_verts = dm ? dm->vertCount(dm) : 0;
    for (int e = 0; e < hmd->totindex; e++) {
      const int index = hmd->indexar[e];
      /* Entries outside the vertex range (negative ones too) come from stale hooks: skipped. */
      if (index < 0 || index >= count) {
        continue;
      }
      if (!origindex) {
        hook_move(mat, positions[index], hook_falloff(hmd, positions[index], hmd->force));
        continue;
      }
      // indexar holds original vertex numbers here, and several vertices of dm can stem from one
      // original, so the search goes on after a match. The cost is totindex times dm_verts.
      for (int v = 0; v < dm_verts && v < count; v++) {
        if (origindex[v] == index) {
          hook_move(mat, positions[v], hook_falloff(hmd, positions[v], hmd->force));
        }
      }
    }
    return;
  }
  if (!hmd->name[0]) {
    return;
  }
  const int group = QKE_defgroup_index_of_name(ob, hmd->name);
  if (group < 0) {
    return;
  }
  const MDeformVert *dvert = nullptr;
  int verts = 0;
  // Weights are read with the same index as positions. When dm is given but has no weights,
  // nothing moves: the mesh's own are not tried.
  if (dm) {
    dvert = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
    verts = dm->vertCount(dm);
  } else if (ob->type == OB_MESH && ob->data) {
    const Mesh *me = static_cast<const Mesh *>(ob->data);
    dvert = me->dvert;
    verts = me->totvert;
  }
  if (!dvert) {
    return;
  }
  for (int i = 0; i < verts && i < count; i++) {
    for (int j = 0; j < dvert[i].totweight; j++) {
      if (dvert[i].dw[j].def_nr == group) {
        const float f = hook_falloff(hmd, positions[i], hmd->force * dvert[i].dw[j].weight);
        hook_move(mat, positions[i], f);
      }
    }
  }
}

static void hook_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                        int count, int, int)
{
  QKE_hook_apply(reinterpret_cast<HookModifierData *>(md), ob, dm, positions, count);
}

static void hook_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                             float (*positions)[3], int count)
{
  // A mesh built here is this function's to release; a dm passed in stays the caller's.
  DerivedMesh *work = dm ? dm : QKE_modifier_derived_for(md->scene, ob, em, nullptr, nullptr, 0);
  QKE_hook_apply(reinterpret_cast<HookModifierData *>(md), ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

const ModifierTypeRecord modifierType_Hook = {
    .name = "Hook",
    .structName = "HookModifierData",
    .structSize = int(sizeof(HookModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = hook_copy,
    .deformVerts = hook_deform,
    .deformVertsEdit = hook_deform_edit,
    .initSettings = hook_init,
    .requiredLayers = hook_layers,
    .freeSettings = mod_free_hook,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = hook_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
