/* Detaching hair from its emitter (keys kept in world space) and attaching it again on the
 * nearest emitter faces, with the operators of both. */
#include "ED_particle.h"
#include "ED_physics.h"
#include "particle_edit_intern.h"
#include "physics_context.h"

#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_system.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <cstdio>

namespace {
// Moves hair keys between the emitter's hair space and world space, and backs the two operators
// that do so. PSYS_GLOBAL_HAIR records which space the keys are in: disconnecting runs only while
// it is clear and connecting only while it is set, so a repeated call does not transform the keys
// twice. Both operators enter through hair_exec, which picks the systems and hands each to the
// matching pe_ function. Those functions also update the key flags of the edit points, and end in
// hair_changed.
bool is_hair(const ParticleSystem *psys)
{
  return psys->part && psys->part->type == PART_HAIR;
}

// Null when the system has no edit data or p lies past its points; set_edit_keys_world accepts
// that null, so the loops over particles need no check of their own.
PTCacheEditPoint *edit_point(ParticleSystem *psys, int p)
{
  PTCacheEdit *edit = psys->edit;
  return edit && p < edit->point_count ? &edit->points[p] : nullptr;
}

// Stops at the smaller of the two key counts, because the edit point and the particle may differ
// in length. The flag runs opposite to PSYS_GLOBAL_HAIR: connecting sets it and disconnecting
// clears it.
void set_edit_keys_world(PTCacheEditPoint *point, int totkey, bool world)
{
  if (!point) {
    return;
  }
  for (int k = 0; k < point->key_count && k < totkey; k++) {
    if (world) {
      point->keys[k].flag |= EDIT_KEY_WORLD;
    }
    else {
      point->keys[k].flag &= ~EDIT_KEY_WORLD;
    }
  }
}

// The cached paths were built from the old key positions, so they go in either case; the edit
// update needs both edit data and a scene.
void hair_changed(Scene *scene, Object *ob, ParticleSystem *psys)
{
  QKE_particle_free_path_cache(psys, psys->edit);
  if (psys->edit && scene) {
    PE_update_after_edit(scene, ob, 0);
  }
}

int hair_exec(bContext *C, wmOperator *op, bool connect)
{
  Object *ob = physics_context_object(C);
  Scene *scene = CTX_get_scene(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  auto one = [&](ParticleSystem *psys) {
    if (connect) {
      pe_connect_system_hair(scene, ob, psys);
    }
    else {
      pe_disconnect_system_hair(psys, scene, ob);
    }
  };
  // With "all" set, systems that are not hair or are already in the wanted state pass through
  // unchanged, since the pe_ functions return early for them.
  if (RNA_boolean_get(op->ptr, "all")) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next)
    {
      one(psys);
    }
  }
  else if (ParticleSystem *psys = physics_context_system(C, nullptr)) {
    one(psys);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

// The exec callback is a plain function pointer, so the direction cannot be captured; two lambdas
// without captures each fix it as a constant.
void define_hair_operator(wmOperatorType *ot, bool connect)
{
  physics_operator_define(
      ot, connect ? "Connect Hair" : "Disconnect Hair",
      connect ? "PARTICLE_OT_connect_hair" : "PARTICLE_OT_disconnect_hair",
      connect ? "Connect hair to the emitter mesh" : "Disconnect hair from the emitter mesh",
      connect ? [](bContext *C, wmOperator *op) { return hair_exec(C, op, true); } :
                [](bContext *C, wmOperator *op) { return hair_exec(C, op, false); },
      nullptr);
  RNA_def_boolean_prop(ot->props_struct, "all", 0, "All hair",
                       connect ? "Connect all hair systems to the emitter mesh" :
                                 "Disconnect all hair systems from the emitter mesh");
}

}  // namespace

void pe_disconnect_system_hair(ParticleSystem *psys, Scene *scene, Object *ob)
{
  if (!psys || !ob || !is_hair(psys) || (psys->flag & PSYS_GLOBAL_HAIR)) {
    return;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  DerivedMesh *dm = psmd ? psmd->dm : nullptr;
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    float hairmat[4][4];
    // One matrix serves the whole strand, built from the face and weights stored in the particle,
    // so those must still describe the old root here.
    QKE_particle_hair_to_world_matrix(ob, dm, psys->part->from, pa, hairmat);
    for (int k = 0; k < pa->totkey; k++) {
      QVI_m4_transform_point(hairmat, pa->hair[k].co);
    }
    set_edit_keys_world(edit_point(psys, p), pa->totkey, false);
  }
  psys->flag |= PSYS_GLOBAL_HAIR;
  /* Adding or puffing needs hair rooted on the emitter. */
  if (ParticleEditSettings *pset = PE_scene_settings(scene)) {
    if (pset->brushtype == PE_BRUSH_ADD || pset->brushtype == PE_BRUSH_PUFF) {
      pset->brushtype = -1;
    }
  }
  hair_changed(scene, ob, psys);
}

void pe_connect_system_hair(Scene *scene, Object *ob, ParticleSystem *psys)
{
  if (!psys || !ob || !is_hair(psys) || !(psys->flag & PSYS_GLOBAL_HAIR)) {
    return;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  DerivedMesh *evaluated = psmd ? psmd->dm : nullptr;
  // The evaluated mesh serves only while its topology is unchanged, so that face indices match the
  // emitter. Otherwise a deform-only mesh is requested, which this function then has to release.
  DerivedMesh *dm = evaluated && evaluated->topologyUnchanged ?
                        evaluated :
                        (scene ? QKE_object_deform_derived(scene, ob, CD_MASK_BAREMESH) : nullptr);
  if (!dm) {
    std::fprintf(stderr, "connect hair: \"%s\" has no emitter mesh\n", psys->name);
    return;
  }
  /* The tree is built over world positions on a copy, so the emitter keeps its own. */
  DerivedMesh *world = CDDM_copy(dm);
  // Zeroed so that a failed copy leaves the tree null, which skips the particle loop.
  BVHTreeFromMesh bvh{};
  if (world) {
    MVert *verts = world->vertArray(world);
    for (int v = 0; v < world->vertCount(world); v++) {
      QVI_m4_transform_point(ob->obmat, verts[v].co);
    }
    // Built after the vertices are moved: the roots searched for are in world space, and a tree
    // over object-space positions would give wrong distances.
    QKE_bvh_build_from_dm_faces(&bvh, world, 0.0f, 2, 6);
  }
  if (!bvh.tree) {
    std::fprintf(stderr, "connect hair: no face tree for the emitter of \"%s\"\n", psys->name);
  }
  for (int p = 0; bvh.tree && p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    if (pa->totkey < 1) {
      continue;
    }
    BVHNearestResult nearest{};
    // An index of -1 marks "nothing found", and the FLT_MAX distance leaves the search without a
    // limit.
    nearest.index = -1;
    nearest.dist = FLT_MAX;
    QVI_bvhtree_nearest(bvh.tree, pa->hair[0].co, &nearest, bvh.nearest_callback, &bvh);
    if (nearest.index == -1) {
      if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
        std::printf("No nearest point found for hair root!");
      }
      continue;
    }
    const MFace *mf = &world->faceArray(world)[nearest.index];
    const MVert *verts = world->vertArray(world);
    const int corner_index[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    // A zero v4 marks a triangle: then n is 3, the fourth corner is not read and the fourth weight
    // stays 0.
    const int n = mf->v4 ? 4 : 3;
    float corners[4][3];
    for (int c = 0; c < n; c++) {
      QVI_v3_copy(corners[c], verts[corner_index[c]].co);
    }
    float fuv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QVI_v3_poly_mean_value_weights(fuv, corners, n, nearest.co);
    for (int c = 0; c < 4; c++) {
      pa->fuv[c] = fuv[c];
    }
    // The index comes from the world-space copy but holds for dm too, as the copy has the same
    // faces.
    pa->num = nearest.index;
    pa->num_dmcache = QKE_particle_dm_face_lookup(ob, dm, pa->num, pa->fuv, nullptr);

    float hairmat[4][4], imat[4][4], offset[3];
    // Must follow the writes to num, num_dmcache and fuv, because the matrix is that of the new
    // root.
    QKE_particle_hair_to_world_matrix(ob, dm, psys->part->from, pa, hairmat);
    QVI_m4_invert(imat, hairmat);
    // Taken before the loop, which overwrites key 0. With the root at (2,0,1) and the nearest
    // point at (2,0,0) the offset is (0,0,-1), so a key at (2,0,3) shifts to (2,0,2) and is then
    // taken into hair space. The strand keeps its shape and its root lands on the surface.
    QVI_v3_sub(offset, nearest.co, pa->hair[0].co);
    for (int k = 0; k < pa->totkey; k++) {
      QVI_v3_add(pa->hair[k].co, pa->hair[k].co, offset);
      QVI_m4_transform_point(imat, pa->hair[k].co);
    }
    set_edit_keys_world(edit_point(psys, p), pa->totkey, true);
  }
  QKE_bvh_mesh_data_free(&bvh);
  if (world) {
    world->release(world);
  }
  // The evaluated mesh belongs to the modifier and must not be released here.
  if (dm != evaluated) {
    dm->release(dm);
  }
  psys->flag &= ~PSYS_GLOBAL_HAIR;
  hair_changed(scene, ob, psys);
}

void PARTICLE_OT_disconnect_hair(wmOperatorType *ot)
{
  define_hair_operator(ot, false);
}

void PARTICLE_OT_connect_hair(wmOperatorType *ot)
{
  define_hair_operator(ot, true);
}
