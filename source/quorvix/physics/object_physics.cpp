/* The physics side of copying, freeing and unlinking objects: soft-body settings and particle
 * systems. A copy shares nothing that either side frees or recomputes. */
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_hooks.h"
#include "QVI_listbase.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

template <typename T> static T *physics_duplicate(const T *block)
{
  return static_cast<T *>(MEM_duplicate_block(block));
}

/* The simulation state (points, springs, legacy keys, scratch) is rebuilt by the copy's own
 * first step. */
static SoftBody *physics_softbody_duplicate(const SoftBody *sb)
{
  SoftBody *copy = sb ? physics_duplicate(sb) : nullptr;
  if (!copy) {
    return nullptr;
  }
  copy->totpoint = copy->totspring = 0;
  copy->bpoint = nullptr;
  copy->bspring = nullptr;
  copy->keys = nullptr;
  copy->totkey = copy->totpointkey = 0;
  copy->scratch = nullptr;
  copy->pointcache = QKE_ptcache_duplicate_list(&copy->ptcaches, &sb->ptcaches);
  copy->effector_weights = physics_duplicate(sb->effector_weights);
  return copy;
}

/* Keyed keys and boid records are one block each, owned by the first particle, that every
 * particle points into. */
template <typename T, typename Next>
static void physics_repoint_block(ParticleData *particles, int count, T *ParticleData::*field,
                                  Next step)
{
  if (count <= 0 || !(particles[0].*field)) {
    return;
  }
  T *block = physics_duplicate(particles[0].*field);
  for (int p = 0; p < count; p++) {
    particles[p].*field = block;
    if (block) {
      block += step(particles[p]);
    }
  }
}

static ParticleSystem *physics_particlesystem_duplicate(const ParticleSystem *psys)
{
  ParticleSystem *copy = psys ? physics_duplicate(psys) : nullptr;
  if (!copy) {
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  copy->particles = physics_duplicate(psys->particles);
  copy->child = physics_duplicate(psys->child);
  if (ParticleData *particles = copy->particles) {
    /* Whatever the settings' type: hair keys stay until the next update after a type change,
     * and the two systems free their own. */
    for (int p = 0; p < copy->totpart; p++) {
      particles[p].hair = physics_duplicate(particles[p].hair);
    }
    physics_repoint_block(particles, copy->totpart, &ParticleData::keys,
                          [](const ParticleData &pa) { return pa.totkey; });
    physics_repoint_block(particles, copy->totpart, &ParticleData::boid,
                          [](const ParticleData &) { return 1; });
  }

  copy->clmd = nullptr;
  if (psys->clmd) {
    ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_CLOTH);
    if (md) {
      QKE_modifier_copy_settings(&psys->clmd->modifier, md);
      copy->clmd = reinterpret_cast<ClothModifierData *>(md);
    }
  }
  copy->hair_in_dm = copy->hair_out_dm = nullptr;
  QVI_list_duplicate(&copy->targets, &psys->targets);

  copy->pathcache = copy->childcache = nullptr;
  copy->pathcachebufs = {nullptr, nullptr};
  copy->childcachebufs = {nullptr, nullptr};
  copy->totcached = copy->totchildcache = 0;
  copy->edit = nullptr;
  copy->free_edit = nullptr;
  copy->frand = nullptr;
  copy->effectors = nullptr;
  copy->tree = nullptr;
  copy->pdd = nullptr;
  copy->renderdata = nullptr;
  copy->lattice = nullptr;

  copy->pointcache = QKE_ptcache_duplicate_list(&copy->ptcaches, &psys->ptcaches);
  if (copy->clmd) {
    /* Hair dynamics run on the system's caches, as a read system's do. */
    QKE_ptcache_destroy_list(&copy->clmd->ptcaches);
    copy->clmd->point_cache = copy->pointcache;
  }
  if (copy->part) {
    QKE_id_user_increment(&copy->part->id);
  }
  return copy;
}

static int physics_particlesystem_clear_object_refs(ParticleSystem *psys, Object *ob)
{
  int cleared = 0;
  for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
       pt = pt->next) {
    if (pt->ob == ob) {
      pt->ob = nullptr;
      cleared = 1;
    }
  }
  if (psys->target_ob == ob) {
    psys->target_ob = nullptr;
    cleared = 1;
  }
  ParticleSettings *part = psys->part;
  if (!part) {
    return cleared;
  }
  if (part->dup_ob == ob) {
    part->dup_ob = nullptr;
  }
  /* The billboards' facing object and the group counts name the object too, and drawing,
   * rendering and the counts' names read it. */
  if (part->bb_ob == ob) {
    part->bb_ob = nullptr;
  }
  for (ParticleDupliWeight *dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw;
       dw = dw->next) {
    if (dw->ob == ob) {
      dw->ob = nullptr;
    }
  }
  if (part->phystype == PART_PHYS_BOIDS && psys->particles) {
    for (int p = 0; p < psys->totpart; p++) {
      BoidParticle *bpa = psys->particles[p].boid;
      if (bpa && bpa->ground == ob) {
        bpa->ground = nullptr;
      }
    }
  }
  if (part->boids) {
    for (BoidState *state = static_cast<BoidState *>(part->boids->states.first); state;
         state = state->next) {
      for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
        /* Goals too: a goal's object is read for its place when it has no field, so a kept one
         * would be read freed. */
        if (rule->type == BOID_RULE_GOAL || rule->type == BOID_RULE_AVOID) {
          BoidRuleGoalAvoid *avoid = reinterpret_cast<BoidRuleGoalAvoid *>(rule);
          avoid->ob = avoid->ob == ob ? nullptr : avoid->ob;
        }
        else if (rule->type == BOID_RULE_FOLLOW_LEADER) {
          BoidRuleFollowLeader *follow = reinterpret_cast<BoidRuleFollowLeader *>(rule);
          follow->ob = follow->ob == ob ? nullptr : follow->ob;
        }
      }
    }
  }
  return cleared;
}

/* The system slot of a "ParticleSystem" modifier, so that a copied object's modifiers name the
 * copied systems rather than the originals. */
static ParticleSystem **physics_particle_modifier_system(ModifierData *md)
{
  if (!md || md->type != MODIFIER_TYPE_PARTICLE_SYSTEM) {
    return nullptr;
  }
  return &reinterpret_cast<ParticleSystemModifierData *>(md)->psys;
}

static void clear_group(Group **slot, const Group *group)
{
  if (*slot == group) {
    *slot = nullptr;
  }
}

static void effector_weights_clear_group(EffectorWeights *weights, const Group *group)
{
  if (weights) {
    clear_group(&weights->group, group);
  }
}

/* A group going away stops being the settings' instanced or effector group. */
static void physics_particle_settings_clear_group(ParticleSystem *psys, Group *group)
{
  ParticleSettings *part = psys->part;
  if (!part) {
    return;
  }
  clear_group(&part->dup_group, group);
  clear_group(&part->eff_group, group);
  effector_weights_clear_group(part->effector_weights, group);
}

/* The effector and collision groups of the simulations, read at every step. */
static void physics_simulations_clear_group(Object *ob, Group *group)
{
  if (ob->soft) {
    effector_weights_clear_group(ob->soft->effector_weights, group);
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH) {
      ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
      if (clmd->sim_parms) {
        effector_weights_clear_group(clmd->sim_parms->effector_weights, group);
      }
      if (clmd->coll_parms) {
        clear_group(&clmd->coll_parms->group, group);
      }
    }
    else if (md->type == MODIFIER_TYPE_SMOKE) {
      SmokeDomainSettings *domain = reinterpret_cast<SmokeModifierData *>(md)->domain;
      if (domain) {
        clear_group(&domain->fluid_group, group);
        clear_group(&domain->eff_group, group);
        clear_group(&domain->coll_group, group);
        effector_weights_clear_group(domain->effector_weights, group);
      }
    }
  }
}

void QKE_physics_object_hooks_install(void)
{
  HOOK_SET(QKE_object_hooks, particle_modifier_system, physics_particle_modifier_system);
  HOOK_SET(QKE_object_hooks, softbody_duplicate, physics_softbody_duplicate);
  /* Wraps the loader's release, which knows nothing of the runtime points and scratch. */
  HOOK_REPLACE(QKE_object_hooks, softbody_free, QKE_softbody_free);
  HOOK_SET(QKE_object_hooks, particlesystem_duplicate, physics_particlesystem_duplicate);
  HOOK_SET(QKE_object_hooks, particlesystem_destroy, QKE_particlesystem_destroy);
  HOOK_SET(QKE_object_hooks, particlesystem_clear_object_refs,
           physics_particlesystem_clear_object_refs);
  HOOK_SET(QKE_group_hooks, particle_settings_clear_group, physics_particle_settings_clear_group);
  HOOK_SET(QKE_group_hooks, simulations_clear_group, physics_simulations_clear_group);
}
