/* The releases of what a settings record owns: the arrays of Hook and MeshDeform, and what a
 * document read attaches to Cloth, Fluidsim and Smoke, whose own behaviour is not built yet
 * (their run-time state is only made by those types themselves and is never there). */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "modifier_types.h"
#include "object_io.h"
#include "physics_types.h"

void mod_free_hook(ModifierData *md)
{
  HookModifierData *hmd = reinterpret_cast<HookModifierData *>(md);
  mod_free(hmd->indexar);
  hmd->indexar = nullptr;
  hmd->totindex = 0;
}

void mod_free_meshdeform(ModifierData *md)
{
  MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
  mod_free(mmd->bindinfluences);
  mod_free(mmd->bindoffsets);
  mod_free(mmd->bindcagecos);
  mod_free(mmd->dyngrid);
  mod_free(mmd->dyninfluences);
  mod_free(mmd->dynverts);
  mod_free(mmd->bindweights);
  mod_free(mmd->bindcos);
  mmd->bindinfluences = nullptr;
  mmd->bindoffsets = nullptr;
  mmd->bindcagecos = nullptr;
  mmd->dyngrid = nullptr;
  mmd->dyninfluences = nullptr;
  mmd->dynverts = nullptr;
  mmd->bindweights = nullptr;
  mmd->bindcos = nullptr;
}

void mod_free_cloth(ModifierData *md)
{
  ClothModifierData *cmd = reinterpret_cast<ClothModifierData *>(md);
  if (cmd->sim_parms) {
    mod_free(cmd->sim_parms->effector_weights);
    MEM_free_block(cmd->sim_parms);
    cmd->sim_parms = nullptr;
  }
  mod_free(cmd->coll_parms);
  cmd->coll_parms = nullptr;
  qvo_release_pointcaches(&cmd->ptcaches);
  cmd->ptcaches = {nullptr, nullptr};
  cmd->point_cache = nullptr;
}

void mod_free_smoke(ModifierData *md)
{
  SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
  if (SmokeDomainSettings *domain = smd->domain) {
    mod_free(domain->effector_weights);
    mod_free(domain->shadow);
    qvo_release_pointcaches(&domain->ptcaches[0]);
    qvo_release_pointcaches(&domain->ptcaches[1]);
    MEM_free_block(domain);
    smd->domain = nullptr;
  }
  mod_free(smd->flow);
  smd->flow = nullptr;
  if (smd->coll) {
    mod_free(smd->coll->points);
    MEM_free_block(smd->coll);
    smd->coll = nullptr;
  }
}
