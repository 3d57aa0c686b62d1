/* Particle systems of objects and particle-settings data blocks in documents: what the writer
 * stores after each record, how direct linking restores their sub-records, and how library
 * linking resolves their pointers to other data blocks.
 *
 * A system's particles are one array; their hair keys are one array per particle, while keyed
 * keys and boid records are one block each that the first particle owns. Keyed keys are
 * recomputed and never read back; boid records are stored as one array and handed out again one
 * per particle. Caches, edit data, draw buffers and evaluated meshes are run-time state and come
 * back empty. */

#include "particle_io.h"

#include "datablock_io.h"
#include "object_io.h"
#include "readfile_library.h"
#include "session_io.h"

#include "QKE_modifier.h"
#include "QKE_particle.h"

#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

#include <algorithm>
#include <cstring>

/* ClothSimSettings.presets: the highest preset index; anything above reads as no preset. */
constexpr int QVO_CLOTH_PRESET_MAX = 10;

/* The schema struct of a boid rule of type (its kind's record; the header for the plain kinds
 * and unknown types). */
static const char *qvo_boid_rule_struct(int type)
{
  switch (type) {
  case BOID_RULE_GOAL:
  case BOID_RULE_AVOID:
    return "BoidRuleGoalAvoid";
  case BOID_RULE_AVOID_COLLISION:
    return "BoidRuleAvoidCollision";
  case BOID_RULE_FOLLOW_LEADER:
    return "BoidRuleFollowLeader";
  case BOID_RULE_AVERAGE_SPEED:
    return "BoidRuleAverageSpeed";
  case BOID_RULE_FIGHT:
    return "BoidRuleFight";
  default:
    return "BoidRule";
  }
}

/* ---------------------------------------------------------------------- */
/* Writers                                                                 */

static void qvo_write_boid_state(WriteData *wd, const BoidState *state)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "BoidState", 1, state);
  for (const BoidRule *rule = static_cast<const BoidRule *>(state->rules.first); rule;
       rule = rule->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, qvo_boid_rule_struct(rule->type), 1, rule);
  }
}

void qvo_write_particlesettings(WriteData *wd, ListBase *list)
{
  for (ParticleSettings *part = static_cast<ParticleSettings *>(list->first); part;
       part = static_cast<ParticleSettings *>(part->id.next)) {
    if (!qvo_writer_selects(wd, &part->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_PA), "ParticleSettings", 1, part);
    qvo_write_id_properties_of(wd, &part->id);
    qvo_write_animdata(wd, part->adt);
    qvo_write_struct(wd, QVO_CODE_DATA, "PartDeflect", 1, part->pd);
    qvo_write_struct(wd, QVO_CODE_DATA, "PartDeflect", 1, part->pd2);
    qvo_write_struct(wd, QVO_CODE_DATA, "EffectorWeights", 1, part->effector_weights);
    for (const ParticleDupliWeight *dw =
             static_cast<const ParticleDupliWeight *>(part->dupliweights.first);
         dw; dw = dw->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ParticleDupliWeight", 1, dw);
    }
    if (part->phystype == PART_PHYS_BOIDS && part->boids) {
      qvo_write_struct(wd, QVO_CODE_DATA, "BoidSettings", 1, part->boids);
      for (const BoidState *state = static_cast<const BoidState *>(part->boids->states.first);
           state; state = state->next) {
        qvo_write_boid_state(wd, state);
      }
    }
    if (part->phystype == PART_PHYS_FLUID && part->fluid) {
      qvo_write_struct(wd, QVO_CODE_DATA, "SPHFluidSettings", 1, part->fluid);
    }
  }
}

void qvo_write_particle_systems(WriteData *wd, ListBase *particles)
{
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(particles->first); psys;
       psys = psys->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "ParticleSystem", 1, psys);
    if (psys->particles && psys->totpart > 0) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ParticleData", psys->totpart, psys->particles);
      const ParticleData *first = psys->particles;
      if (first->hair) {
        for (int p = 0; p < psys->totpart; p++) {
          const ParticleData &pa = psys->particles[p];
          qvo_write_struct(wd, QVO_CODE_DATA, "HairKey", pa.totkey, pa.hair);
        }
      }
      if (first->boid && psys->part && psys->part->phystype == PART_PHYS_BOIDS) {
        qvo_write_struct(wd, QVO_CODE_DATA, "BoidParticle", psys->totpart, first->boid);
      }
    }
    for (const ParticleTarget *pt = static_cast<const ParticleTarget *>(psys->targets.first); pt;
         pt = pt->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ParticleTarget", 1, pt);
    }
    qvo_write_struct(wd, QVO_CODE_DATA, "ChildParticle", psys->totchild, psys->child);
    if (ClothModifierData *clmd = psys->clmd) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ClothModifierData", 1, clmd);
      qvo_write_struct(wd, QVO_CODE_DATA, "ClothSimSettings", 1, clmd->sim_parms);
      qvo_write_struct(wd, QVO_CODE_DATA, "ClothCollSettings", 1, clmd->coll_parms);
    }
    qvo_write_pointcaches(wd, &psys->ptcaches);
  }
}

/* ---------------------------------------------------------------------- */
/* Direct linking: particle systems                                        */

/* The particles of psys, restored from stored.particles. Hair keys are relinked per particle
 * when the first particle has them; keyed keys are dropped (the system recomputes them); the
 * boid records, one array for all particles, are handed out one per particle. */
static void qvo_restore_particles(FileData *fd, ParticleSystem *psys, const ParticleSystem &stored)
{
  psys->totpart = stored.totpart;
  psys->particles = static_cast<ParticleData *>(
      qvo_restore_struct_array(fd, stored.particles, "ParticleData", &psys->totpart));
  ParticleData *particles = psys->particles;
  if (!particles) {
    return;
  }
  if (psys->totpart == 0) {
    /* No particle would own what the first one points to. */
    MEM_free_block(particles);
    psys->particles = nullptr;
    return;
  }
  const int totpart = psys->totpart;
  const ParticleData first = particles[0];

  for (int p = 0; p < totpart; p++) {
    ParticleData &pa = particles[p];
    const HairKey *old_hair = pa.hair;
    pa.hair = nullptr;
    pa.keys = nullptr;
    pa.boid = nullptr;
    if (first.hair) {
      pa.hair =
          static_cast<HairKey *>(qvo_restore_struct_array(fd, old_hair, "HairKey", &pa.totkey));
    } else {
      pa.totkey = 0;
    }
  }
  if (first.keys) {
    for (int p = 0; p < totpart; p++) {
      particles[p].totkey = first.hair ? particles[p].totkey : 0;
    }
    psys->flag &= ~PSYS_KEYED;
  }

  if (!first.boid) {
    return;
  }
  int stored_boids = 0;
  BoidParticle *boids = static_cast<BoidParticle *>(
      qvo_new_struct_records(fd, first.boid, "BoidParticle", &stored_boids));
  if (boids && stored_boids < totpart) {
    /* Every particle of a boids system needs its record: the ones the document lacks start
     * zeroed, as the kernel would give them. */
    BoidParticle *all = MEM_calloc_array<BoidParticle>(size_t(totpart), "boid particles");
    if (all) {
      std::memcpy(all, boids, sizeof(BoidParticle) * size_t(stored_boids));
    }
    MEM_free_block(boids);
    boids = all;
  }
  if (!boids) {
    return;
  }
  for (int p = 0; p < totpart; p++) {
    boids[p].ground = nullptr; /* found again by the boid brain */
    particles[p].boid = &boids[p];
  }
}

/* The hair-dynamics cloth modifier of psys, or null. A modifier without its simulation or
 * collision settings cannot run and is dropped (hair dynamics makes a new one when needed). */
static ClothModifierData *qvo_restore_hair_cloth(FileData *fd, ParticleSystem *psys,
                                                 const void *old)
{
  ClothModifierData *clmd =
      static_cast<ClothModifierData *>(qvo_new_struct_address(fd, old, "ClothModifierData", 1));
  if (!clmd) {
    return nullptr;
  }
  const ClothModifierData stored = qvo_take_pointers(fd, "ClothModifierData", clmd);
  clmd->sim_parms = static_cast<ClothSimSettings *>(
      qvo_new_struct_address(fd, stored.sim_parms, "ClothSimSettings", 1));
  clmd->coll_parms = static_cast<ClothCollSettings *>(
      qvo_new_struct_address(fd, stored.coll_parms, "ClothCollSettings", 1));
  if (!clmd->sim_parms || !clmd->coll_parms) {
    for (void *record : {static_cast<void *>(clmd->sim_parms),
                         static_cast<void *>(clmd->coll_parms), static_cast<void *>(clmd)}) {
      if (record) {
        MEM_free_block(record);
      }
    }
    return nullptr;
  }
  qvo_terminate(clmd->modifier.name);
  /* The record is a cloth modifier whatever its header says: freeing goes by the type. */
  clmd->modifier.type = MODIFIER_TYPE_CLOTH;
  /* The effector weights are lent by the particle settings for each hair step only. */
  qvo_clear_record_pointers(fd, "ClothSimSettings", clmd->sim_parms, 1);
  if (clmd->sim_parms->presets > QVO_CLOTH_PRESET_MAX) {
    clmd->sim_parms->presets = 0;
  }
  const ClothCollSettings coll = qvo_take_pointers(fd, "ClothCollSettings", clmd->coll_parms);
  clmd->coll_parms->group = coll.group; /* library linking */
  clmd->point_cache = psys->pointcache;
  return clmd;
}

static void qvo_restore_particlesystem(FileData *fd, ParticleSystem *psys)
{
  const ParticleSystem stored = qvo_take_pointers(fd, "ParticleSystem", psys);
  psys->next = stored.next;
  psys->prev = stored.prev;
  qvo_terminate(psys->name);
  for (char(&uvname)[32] : psys->bb_uvname) {
    qvo_terminate(uvname);
  }

  qvo_restore_particles(fd, psys, stored);

  psys->totchild = stored.totchild;
  psys->child = static_cast<ChildParticle *>(
      qvo_restore_struct_array(fd, stored.child, "ChildParticle", &psys->totchild));
  psys->targets = stored.targets;
  qvo_relink_list(fd, &psys->targets, "ParticleTarget");
  psys->totcached = 0;
  psys->totchildcache = 0;

  psys->ptcaches = stored.ptcaches;
  psys->pointcache = stored.pointcache;
  qvo_restore_pointcache_list(fd, &psys->ptcaches, &psys->pointcache);

  psys->clmd = qvo_restore_hair_cloth(fd, psys, stored.clmd);

  /* Library linking. */
  psys->part = stored.part;
  psys->target_ob = stored.target_ob;
  psys->parent = stored.parent;
}

void qvo_restore_particlesystems(FileData *fd, ListBase *particles)
{
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(particles->first); psys;
       psys = psys->next) {
    qvo_restore_particlesystem(fd, psys);
  }
}

/* ---------------------------------------------------------------------- */
/* Direct linking: particle settings                                       */

static PartDeflect *qvo_restore_deflection(FileData *fd, const void *old)
{
  PartDeflect *pd = static_cast<PartDeflect *>(qvo_new_struct_address(fd, old, "PartDeflect", 1));
  if (pd) {
    const PartDeflect stored = qvo_take_pointers(fd, "PartDeflect", pd);
    pd->tex = stored.tex; /* library linking; the random generator is made anew */
  }
  return pd;
}

/* The rules of a state, each claimed as the record its type needs. The walk stops where the
 * list breaks (a missing or already claimed node); a rule stored as another kind's record is
 * dropped, since its fields would be read past the record. */
static void qvo_restore_boid_rules(FileData *fd, ListBase *rules)
{
  static const char *const kinds[] = {"BoidRuleGoalAvoid",    "BoidRuleAvoidCollision",
                                      "BoidRuleFollowLeader", "BoidRuleAverageSpeed",
                                      "BoidRuleFight",        "BoidRule"};
  const void *old = rules->first;
  rules->first = rules->last = nullptr;
  while (old) {
    BoidRule *rule = nullptr;
    const char *kind = nullptr;
    for (const char *name : kinds) {
      rule = static_cast<BoidRule *>(qvo_new_struct_address(fd, old, name, 1));
      if (rule) {
        kind = name;
        break;
      }
    }
    if (!rule) {
      break;
    }
    old = rule->next;
    if (std::strcmp(kind, qvo_boid_rule_struct(rule->type)) != 0) {
      MEM_free_block(rule);
      continue;
    }
    qvo_terminate(rule->name);
    rule->next = rule->prev = nullptr;
    QVI_list_push_back(rules, rule);
  }
}

static BoidSettings *qvo_restore_boids(FileData *fd, const void *old)
{
  BoidSettings *boids =
      static_cast<BoidSettings *>(qvo_new_struct_address(fd, old, "BoidSettings", 1));
  if (!boids) {
    return nullptr;
  }
  qvo_relink_list(fd, &boids->states, "BoidState");
  for (BoidState *state = static_cast<BoidState *>(boids->states.first); state;
       state = state->next) {
    qvo_terminate(state->name);
    qvo_restore_boid_rules(fd, &state->rules);
    qvo_relink_list(fd, &state->conditions, "BoidCondition");
    qvo_relink_list(fd, &state->actions, "BoidAction");
  }
  return boids;
}

void qvo_restore_particlesettings(FileData *fd, Main * /*main*/, ID *id)
{
  ParticleSettings *part = reinterpret_cast<ParticleSettings *>(id);
  const ParticleSettings stored = qvo_take_pointers(fd, "ParticleSettings", part);
  part->id = stored.id;

  part->adt = stored.adt;
  qvo_restore_animdata(fd, &part->adt);
  part->pd = qvo_restore_deflection(fd, stored.pd);
  part->pd2 = qvo_restore_deflection(fd, stored.pd2);

  /* Missing weights are made with the effector group, still an old address here: library
   * linking resolves it as the weights' group. */
  part->effector_weights =
      qvo_restore_effector_weights(fd, stored.effector_weights, stored.eff_group);

  part->dupliweights = stored.dupliweights;
  qvo_relink_list(fd, &part->dupliweights, "ParticleDupliWeight");
  part->boids = qvo_restore_boids(fd, stored.boids);
  part->fluid = static_cast<SPHFluidSettings *>(
      qvo_new_struct_address(fd, stored.fluid, "SPHFluidSettings", 1));

  /* Library linking. */
  part->dup_group = stored.dup_group;
  part->eff_group = stored.eff_group;
  part->dup_ob = stored.dup_ob;
  part->bb_ob = stored.bb_ob;
  part->ipo = stored.ipo;
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

static void qvo_resolve_deflection_texture(FileData *fd, const ID *owner, PartDeflect *pd)
{
  if (pd && pd->tex) {
    qvo_resolve_id(fd, owner, &pd->tex, ID_TE, 1);
  }
}

void qvo_resolve_particlesettings(FileData *fd, Main * /*main*/, ID *id)
{
  ParticleSettings *part = reinterpret_cast<ParticleSettings *>(id);
  qvo_resolve_animdata(fd, id, part->adt);
  qvo_resolve_id(fd, id, &part->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &part->dup_group, ID_GR, 0);
  qvo_resolve_id(fd, id, &part->dup_ob, ID_OB, 0);
  qvo_resolve_id(fd, id, &part->bb_ob, ID_OB, 0);
  qvo_resolve_id(fd, id, &part->eff_group, ID_GR, 0);
  qvo_resolve_deflection_texture(fd, id, part->pd);
  qvo_resolve_deflection_texture(fd, id, part->pd2);
  if (part->effector_weights) {
    qvo_resolve_id(fd, id, &part->effector_weights->group, ID_GR, 0);
  }
  for (ParticleDupliWeight *dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw;
       dw = dw->next) {
    qvo_resolve_id(fd, id, &dw->ob, ID_OB, 0);
  }
  if (!part->boids) {
    return;
  }
  for (BoidState *state = static_cast<BoidState *>(part->boids->states.first); state;
       state = state->next) {
    for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
      /* Direct linking kept only rules whose record matches their type. */
      if (rule->type == BOID_RULE_GOAL || rule->type == BOID_RULE_AVOID) {
        qvo_resolve_id(fd, id, &reinterpret_cast<BoidRuleGoalAvoid *>(rule)->ob, ID_OB, 0);
      } else if (rule->type == BOID_RULE_FOLLOW_LEADER) {
        qvo_resolve_id(fd, id, &reinterpret_cast<BoidRuleFollowLeader *>(rule)->ob, ID_OB, 0);
      }
    }
  }
}

/* Everything of ob that names psys: its particle-system modifiers are removed and freed, a
 * smoke flow emitting from it forgets it. */
static void qvo_unlink_particlesystem_users(Object *ob, ParticleSystem *psys)
{
  while (ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys)) {
    QVI_list_unlink(&ob->modifiers, psmd);
    QKE_modifier_destroy(&psmd->modifier);
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_SMOKE) {
      continue;
    }
    SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
    if (smd->type == MOD_SMOKE_TYPE_FLOW && smd->flow && smd->flow->psys == psys) {
      smd->flow->psys = nullptr;
    }
  }
}

void qvo_resolve_particlesystems(FileData *fd, Object *ob, ListBase *particles)
{
  const ID *owner = &ob->id;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(particles->first); psys;) {
    ParticleSystem *next = psys->next;
    qvo_resolve_id(fd, owner, &psys->part, ID_PA, 1);
    if (!psys->part) {
      qvo_unlink_particlesystem_users(ob, psys);
      QVI_list_unlink(particles, psys);
      if (QKE_object_hooks.particlesystem_destroy) {
        QKE_object_hooks.particlesystem_destroy(ob, psys);
      } else {
        qvo_particlesystem_release(ob, psys);
      }
      psys = next;
      continue;
    }
    for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
         pt = pt->next) {
      qvo_resolve_id(fd, owner, &pt->ob, ID_OB, 0);
    }
    qvo_resolve_id(fd, owner, &psys->target_ob, ID_OB, 0);
    qvo_resolve_id(fd, owner, &psys->parent, ID_OB, 0);
    if (ClothModifierData *clmd = psys->clmd) {
      /* The system's caches serve its hair dynamics; the modifier keeps none of its own. */
      clmd->point_cache = psys->pointcache;
      clmd->ptcaches.first = clmd->ptcaches.last = nullptr;
      if (clmd->coll_parms) {
        qvo_resolve_id(fd, owner, &clmd->coll_parms->group, ID_GR, 0);
      }
    }
    psys = next;
  }
}

/* ---------------------------------------------------------------------- */
/* Expansion                                                               */

void qvo_expand_particlesettings(FileData *fd, Main *main, ID *id)
{
  ParticleSettings *part = reinterpret_cast<ParticleSettings *>(id);
  for (const void *old :
       {static_cast<const void *>(part->dup_ob), static_cast<const void *>(part->dup_group),
        static_cast<const void *>(part->eff_group), static_cast<const void *>(part->bb_ob)}) {
    if (old) {
      qvo_expand_pointer(fd, main, old);
    }
  }
  qvo_expand_animdata(fd, main, part->adt);
}
