/* The "Cloth" and "Smoke" host types: their settings' life cycle, and the hand-over of the mesh
 * at their place in the stack to the cloth and smoke steps of the physics kernel. */
#include "MOD_simulation_hooks.h"
#include "MOD_util.h"
#include "mod_intern.h"

#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_modifier.h"
#include "QKE_pointcache.h"

#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

/* ClothSimSettings.flags: goal and scaling, each with vertex-group weights. */
static constexpr int CLOTH_SIM_GOAL = 0x8;
static constexpr int CLOTH_SIM_SCALING = 0x100;

/* ------------------------------------------------------------------ */
/* "Cloth" */

void mod_cloth_host_init(ModifierData *md)
{
  ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
  clmd->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
  clmd->coll_parms = MEM_calloc_struct<ClothCollSettings>("cloth coll parms");
  clmd->point_cache = QKE_ptcache_create(&clmd->ptcaches);
  // The defaults hook receives the whole modifier, so it runs only once both settings blocks and
  // the point cache exist.
  if (clmd->sim_parms && clmd->coll_parms && clmd->point_cache &&
      MOD_simulation_hooks.cloth_settings_defaults) {
    MOD_simulation_hooks.cloth_settings_defaults(clmd);
  }
}

void mod_cloth_host_copy(const ModifierData *source, ModifierData *target)
{
  const ClothModifierData *from = reinterpret_cast<const ClothModifierData *>(source);
  ClothModifierData *to = reinterpret_cast<ClothModifierData *>(target);
  // Releases what the target already owns before its pointers are overwritten below.
  mod_free_cloth(target);
  if (from->sim_parms) {
    to->sim_parms = static_cast<ClothSimSettings *>(MEM_duplicate_block(from->sim_parms));
    if (to->sim_parms) {
      // Duplicating the settings block copies just the pointer to the effector weights. Without a
      // block of its own, the target would share the source's weights and both modifiers would
      // free them.
      to->sim_parms->effector_weights = static_cast<EffectorWeights *>(
          MEM_duplicate_block(from->sim_parms->effector_weights));
    }
  }
  to->coll_parms = static_cast<ClothCollSettings *>(MEM_duplicate_block(from->coll_parms));
  // Emptied first so that the target's list starts out without any of the source's caches. If the
  // duplicate hook is not set, the target has no point cache at all.
  to->ptcaches = {nullptr, nullptr};
  to->point_cache = MOD_simulation_hooks.ptcache_duplicate_list ?
                        MOD_simulation_hooks.ptcache_duplicate_list(&to->ptcaches,
                                                                   &from->ptcaches) :
                        nullptr;
  // The running cloth state stays with the source, so freeing one modifier cannot release the
  // state of the other.
  to->clothObject = nullptr;
}

void mod_cloth_host_free(ModifierData *md)
{
  ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
  if (QKE_globals.debug_value > 0) {
    printf("clothModifier_freeData\n");
  }
  // Runs before mod_free_cloth, while the settings and caches are still attached to the modifier
  // that the hook receives.
  if (clmd->clothObject && MOD_simulation_hooks.cloth_free) {
    MOD_simulation_hooks.cloth_free(clmd);
  }
  clmd->clothObject = nullptr;
  mod_free_cloth(md);
}

CustomDataMask mod_cloth_host_layers(Object * /*ob*/, ModifierData *md)
{
  const ClothModifierData *clmd = reinterpret_cast<const ClothModifierData *>(md);
  const ClothSimSettings *sim = clmd->sim_parms;
  CustomDataMask mask = 0;
  if (!sim) {
    return mask;
  }
  // Weights are requested only if goal or scaling is on and at least one of the three groups is
  // set. A group number of 0 counts as not set, so goal alone with all three at 0 asks for
  // nothing.
  if ((sim->flags & (CLOTH_SIM_SCALING | CLOTH_SIM_GOAL)) &&
      (sim->vgroup_mass > 0 || sim->vgroup_struct > 0 || sim->vgroup_bend > 0)) {
    mask |= CD_MASK_OF(CDMDeformVert);
  }
  if (sim->shapekey_rest) {
    mask |= CD_MASK_OF(CDClothOrco);
  }
  return mask;
}

DerivedMesh *mod_cloth_host_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int render,
                                  int final)
{
  ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
  // Settings may be missing here, for instance after a failed allocation, so they are created on
  // demand. If that fails as well, the mesh passes through unchanged.
  if (!clmd->sim_parms || !clmd->coll_parms) {
    mod_cloth_host_init(md);
    if (!clmd->sim_parms || !clmd->coll_parms) {
      return dm;
    }
  }
  if (!MOD_simulation_hooks.cloth_modifier_step) {
    return dm;
  }
  DerivedMesh *result =
      MOD_simulation_hooks.cloth_modifier_step(clmd, md->scene, ob, dm, render, final);
  // A step without a result is not treated as an error: the input continues down the stack and no
  // message is set.
  if (!result) {
    return dm;
  }
  // The step can move vertices, so the normals are brought in line with the new positions.
  CDDM_calc_normals(result);
  return result;
}

void mod_cloth_host_relations(ModifierData * /*md*/, DagForest *forest, Scene *scene,
                              Object *ob, DagNode *obNode)
{
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *other = base->object;
    // Each other object in the scene that carries a collision modifier gets a relation, so that
    // the cloth is evaluated after the things it may hit. The object itself is left out, as it
    // would otherwise depend on itself.
    if (other && other != ob && QKE_modifier_find_of_type(other, MODIFIER_TYPE_COLLISION)) {
      dag_add_relation(forest, dag_get_node(forest, other), obNode, 0x28, "Cloth Collision");
    }
  }
}

/* ------------------------------------------------------------------ */
/* "Smoke" */

void mod_smoke_host_init(ModifierData *md)
{
  SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
  // None of the three parts is allocated here, so code that uses them has to expect null.
  smd->domain = nullptr;
  smd->flow = nullptr;
  smd->coll = nullptr;
  smd->time = -1.0f;
  smd->type = 0;
}

void mod_smoke_host_copy(const ModifierData *source, ModifierData *target)
{
  // Without the hook the target keeps the settings it has. The cast removes const because the hook
  // takes a writable source, which is still meant as input.
  if (MOD_simulation_hooks.smoke_copy_settings) {
    MOD_simulation_hooks.smoke_copy_settings(
        const_cast<SmokeModifierData *>(reinterpret_cast<const SmokeModifierData *>(source)),
        reinterpret_cast<SmokeModifierData *>(target));
  }
}

void mod_smoke_host_free(ModifierData *md)
{
  if (MOD_simulation_hooks.smoke_release) {
    MOD_simulation_hooks.smoke_release(reinterpret_cast<SmokeModifierData *>(md));
    // Returning here keeps mod_free_smoke from running over data the hook has already released.
    return;
  }
  /* Until the smoke kernel is there, only what a read attaches exists. */
  mod_free_smoke(md);
}

void mod_smoke_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                           int /*count*/, int /*render*/, int /*final*/)
{
  if (!MOD_simulation_hooks.smoke_step_frame) {
    return;
  }
  // The smoke step works on a mesh, so one matching the current positions is obtained first. The
  // positions array itself is not written in this function.
  DerivedMesh *mesh = QKE_modifier_cddm_for(md->scene, ob, nullptr, dm, positions);
  if (!mesh) {
    return;
  }
  MOD_simulation_hooks.smoke_step_frame(reinterpret_cast<SmokeModifierData *>(md), md->scene, ob,
                                        mesh);
  // A mesh made for this step is released here, while dm stays with the caller.
  if (mesh != dm) {
    mesh->release(mesh);
  }
}
