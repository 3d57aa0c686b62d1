/*
 * Builds and frees the three settings blocks a smoke modifier can own: domain, flow and collider.
 * Creation picks one block by the type bits and first frees the old block of that kind, so it can
 * be called again without leaking. Each free clears its pointer on the modifier, so a second free
 * does nothing. New blocks come zeroed and point back to their modifier; if memory runs out the
 * pointer stays null, which callers must test.
 */
#include "QKE_smoke.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_effect.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"

#include "modifier_types.h"
#include "physics_types.h"

#include <initializer_list>


static void smoke_domain_free(SmokeModifierData *smd)
{
  SmokeDomainSettings *domain = smd->domain;
  if (!domain) {
    return;
  }
  if (domain->fluid || domain->wt || domain->shadow) {
    smokeModifier_domain_release(domain);
  }
  if (domain->shadow) {
    MEM_free_block(domain->shadow);
  }
  if (domain->effector_weights) {
    MEM_free_block(domain->effector_weights);
  }
  QKE_ptcache_destroy_list(&domain->ptcaches[0]);
  QKE_ptcache_destroy_list(&domain->ptcaches[1]);
  MEM_free_block(domain);
  smd->domain = nullptr;
}

static void smoke_flow_free(SmokeModifierData *smd)
{
  if (smd->flow) {
    // The particle system is borrowed from its object, so the link is dropped and the system
    // itself is left alone.
    smd->flow->psys = nullptr;
    MEM_free_block(smd->flow);
    smd->flow = nullptr;
  }
}

static void smoke_coll_free(SmokeModifierData *smd)
{
  SmokeCollSettings *coll = smd->coll;
  if (!coll) {
    return;
  }
  for (float *data : {coll->points, coll->points_old, coll->vel}) {
    if (data) {
      MEM_free_block(data);
    }
  }
  MEM_free_block(coll);
  smd->coll = nullptr;
}

void QKE_smoke_modifier_free_settings(SmokeModifierData *smd)
{
  if (!smd) {
    return;
  }
  smoke_domain_free(smd);
  smoke_flow_free(smd);
  smoke_coll_free(smd);
}

static void smoke_domain_create(SmokeModifierData *smd)
{
  smoke_domain_free(smd);
  SmokeDomainSettings *domain = MEM_calloc_struct<SmokeDomainSettings>("SmokeDomain");
  if (!domain) {
    return;
  }
  domain->smd = smd;
  // The domain has two cache lists, each given a disk cache that stores every frame (step 1).
  for (int i = 0; i < 2; i++) {
    domain->point_cache[i] = QKE_ptcache_create(&domain->ptcaches[i]);
    if (domain->point_cache[i]) {
      domain->point_cache[i]->flag |= PTCACHE_DISK_CACHE;
      domain->point_cache[i]->step = 1;
    }
  }
  domain->maxres = 32;
  domain->amplify = 1;
  domain->omega = 1.0f;
  domain->alpha = -0.001f;
  domain->beta = 0.1f;
  domain->flags = 8;
  domain->strength = 2.0f;
  domain->noise = 1;
  domain->diss_speed = 5;
  domain->viewsettings = 0;
  domain->effector_weights = QKE_effector_weights_create(nullptr);
  smd->domain = domain;
}

void QKE_smoke_modifier_create_settings(SmokeModifierData *smd)
{
  if (!smd) {
    return;
  }
  // The bits are tested in this order, so a type holding both domain and flow gets a domain.
  if (smd->type & MOD_SMOKE_TYPE_DOMAIN) {
    smoke_domain_create(smd);
  }
  else if (smd->type & MOD_SMOKE_TYPE_FLOW) {
    smoke_flow_free(smd);
    if ((smd->flow = MEM_calloc_struct<SmokeFlowSettings>("SmokeFlow"))) {
      smd->flow->smd = smd;
      smd->flow->density = 1.0f;
      smd->flow->temp = 1.0f;
    }
  }
  else if (smd->type & MOD_SMOKE_TYPE_COLL) {
    smoke_coll_free(smd);
    if ((smd->coll = MEM_calloc_struct<SmokeCollSettings>("SmokeColl"))) {
      smd->coll->smd = smd;
    }
  }
}
