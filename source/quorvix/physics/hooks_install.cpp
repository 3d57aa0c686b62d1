/* The physics kernel's fills of the lower modules' slots. */
#include "HOOK_registry.h"
#include "QKE_depsgraph.h"
#include "MOD_particle_hooks.h"
#include "MOD_simulation_hooks.h"
#include "QKE_cloth.h"
#include "QKE_collision.h"
#include "QKE_dupli.h"
#include "QKE_effectors.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_idtype.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_child.h"
#include "QKE_particle.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_render.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QKE_particle_texture.h"
#include "QKE_ptcache.h"
#include "QKE_ptcache_bake.h"
#include "QKE_scene.h"
#include "QKE_smoke.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"

#include "modifier_types.h"
#include "group_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

// Reports the flag and step of every collected point cache through fn. The ids are built for this
// one walk and freed at the end, so fn gets plain values and no pointer that could outlive the
// list.
static void physics_ptcache_foreach(Object *ob, Scene *scene, int max_dupli_depth,
                                    QKE_PointCacheFn fn, void *user)
{
  ListBase ids = {nullptr, nullptr};
  QKE_ptcache_collect_ids(&ids, ob, scene, max_dupli_depth);
  for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
    // An id may come without a cache, and flag and step would then be read through null.
    if (pid->cache) {
      fn(user, pid->cache->flag, pid->cache->step);
    }
  }
  QKE_ptcache_free_ids(&ids);
}

/* What a particle system's evaluation reads of other objects, for the dependency graph. */
static void physics_particle_dependencies(Scene *scene, Object *ob, ParticleSystem *psys,
                                          QKE_DagParticleDependencyFn fn, void *user)
{
  // Nothing below removes duplicates: an object that is both a target and a group member is
  // reported once for each role, so fn has to accept repeats.
  ParticleSettings *part = psys->part;
  if (!part) {
    return;
  }
  // Targets count only for keyed and boid physics; a target list kept from an earlier physics type
  // adds no dependency.
  if (part->phystype == PART_PHYS_KEYED || part->phystype == PART_PHYS_BOIDS) {
    for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
         pt = pt->next) {
      // pt->psys counts from 1 and the list lookup from 0, so a value of 2 looks up link 1, the
      // second system. A target whose object lacks that system is left out.
      if (pt->ob && QVI_list_link_at(&pt->ob->particlesystem, pt->psys - 1)) {
        fn(user, QKE_DAG_PSYS_TARGET, pt->ob);
      }
    }
  }
  // ren_as decides which of dup_ob and dup_group matters, so a pointer left set for the other
  // drawing mode is not reported.
  if (part->ren_as == PART_DRAW_OB && part->dup_ob) {
    fn(user, QKE_DAG_PSYS_DUP_OB, part->dup_ob);
  }
  if (part->ren_as == PART_DRAW_GR && part->dup_group) {
    for (GroupObject *go = static_cast<GroupObject *>(part->dup_group->gobject.first); go;
         go = go->next) {
      if (go->ob) {
        fn(user, QKE_DAG_PSYS_GROUP_OB, go->ob);
      }
    }
  }
  // The effector list is made for this walk and has to be handed back with QKE_effectors_end. It
  // may be null, in which case there is nothing to walk or to end.
  ListBase *effectors = QKE_effectors_begin(scene, ob, psys, part->effector_weights);
  if (effectors) {
    for (EffectorCache *eff = static_cast<EffectorCache *>(effectors->first); eff;
         eff = eff->next) {
      // Only effectors that come from a particle system are reported here; plain object fields in
      // the same list are passed over.
      if (eff->particle_system) {
        fn(user, QKE_DAG_PSYS_FIELD, eff->object);
      }
    }
    QKE_effectors_end(&effectors);
  }
  if (part->boids) {
    for (BoidState *state = static_cast<BoidState *>(part->boids->states.first); state;
         state = state->next) {
      for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
        Object *target = nullptr;
        // The type has to be tested before the cast: each kind of rule is its own struct behind a
        // common BoidRule start, and ob is read from the struct that the type names.
        if (rule->type == BOID_RULE_AVOID) {
          target = reinterpret_cast<BoidRuleGoalAvoid *>(rule)->ob;
        } else if (rule->type == BOID_RULE_FOLLOW_LEADER) {
          target = reinterpret_cast<BoidRuleFollowLeader *>(rule)->ob;
        }
        if (target) {
          fn(user, QKE_DAG_PSYS_BOID_RULE, target);
        }
      }
    }
  }
}

// Fills the slots through which modifiers read particles. The state_at set here passes 1 as the
// last argument of QKE_particle_state_get, while the one in QKE_particle_service_hooks passes 0,
// so the two slots cannot stand in for each other.
void QKE_particle_modifier_hooks_install(void)
{
  HOOK_SET(MOD_particle_hooks, state_at,
           [](Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state) {
             return QKE_particle_state_get(scene, ob, psys, p, state, 1);
           });
  HOOK_SET(MOD_particle_hooks, place_on_emitter,
           [](DerivedMesh *dm, int from, int index, int index_dmcache, const float fw[4],
              float foffset, float r_co[3]) {
             // Only the position is wanted, so the five other outputs are passed as null.
             QKE_particle_on_derived_mesh(dm, from, index, index_dmcache, fw, foffset, r_co,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
           });
  HOOK_SET(MOD_particle_hooks, on_path,
           [](Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state,
              int vel) {
             ParticleSimContext sim = {scene, ob, psys, QKE_particlesystem_modifier(ob, psys),
                                       nullptr};
             // Without a particle system modifier the state is left as it came, and no result
             // tells the caller so; whoever calls this should fill the state beforehand.
             if (sim.psmd) {
               QKE_particle_on_path(&sim, p, state, vel);
             }
           });
}

// Has to run before anything calls through these slots. Some functions fill several of them:
// QKE_particlesystem_enabled_check serves three and QKE_particlesystem_update two, so a change to
// either signature must suit every slot it is set in.
void QKE_physics_hooks_install(void)
{
  QKE_physics_smoke_hooks_install();
  HOOK_SET(QKE_dag_hooks, particle_system_dependencies, physics_particle_dependencies);
  HOOK_SET(QKE_object_eval_hooks, ptcache_foreach, physics_ptcache_foreach);
  HOOK_SET(QKE_object_eval_hooks, particle_system_update, QKE_particlesystem_update);
  HOOK_SET(QKE_object_eval_hooks, particle_system_info,
           [](ParticleSystem *psys, QKE_ParticleSystemInfo *info) -> int {
             // On 0 the info is not written at all, so its fields may be read only after a result
             // of 1.
             if (!psys || !psys->part) {
               return 0;
             }
             info->flag = psys->flag;
             info->draw_as = psys->part->draw_as;
             info->ren_as = psys->part->ren_as;
             info->dup_ob = psys->part->dup_ob;
             info->dup_group = psys->part->dup_group;
             return 1;
           });
  HOOK_SET(QKE_object_eval_hooks, particle_system_modifier_clear_flag,
           [](Object *ob, ParticleSystem *psys, int bits) {
             if (ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys)) {
               // bits names the flags to drop, not those to keep: a flag of 7 with bits 4 becomes
               // 3. The complement is an int, hence the narrowing cast.
               psmd->flag &= short(~bits);
             }
           });
  HOOK_SET(MOD_simulation_hooks, softbody_object_step, QKE_softbody_object_step);
  HOOK_SET(MOD_simulation_hooks, cloth_settings_defaults, QKE_cloth_settings_defaults);
  HOOK_SET(MOD_simulation_hooks, cloth_modifier_step, QKE_cloth_modifier_step);
  HOOK_SET(MOD_simulation_hooks, cloth_free, cloth_free_modifier_extern);
  HOOK_SET(QKE_modifier_stack_hooks, cloth_rest_shape_index, [](ModifierData *md) -> int {
    // The cast relies on the caller passing a cloth modifier, as the type is not tested. Missing
    // simulation settings give index 0.
    const ClothModifierData *clmd = reinterpret_cast<const ClothModifierData *>(md);
    return clmd->sim_parms ? clmd->sim_parms->shapekey_rest : 0;
  });
  HOOK_SET(MOD_simulation_hooks, particlesystem_enabled, QKE_particlesystem_enabled_check);
  HOOK_SET(MOD_simulation_hooks, particlesystem_update, QKE_particlesystem_update);
  HOOK_SET(MOD_simulation_hooks, ptcache_duplicate_list, QKE_ptcache_duplicate_list);
  HOOK_SET(MOD_simulation_hooks, collision_bvh_build, QKE_collision_bvh_build);
  HOOK_SET(MOD_simulation_hooks, collision_bvh_update, QKE_collision_bvh_update);
  HOOK_SET(MOD_simulation_hooks, ptcache_continue_physics, QKE_ptcache_continue_physics);
  HOOK_SET(QKE_scene_hooks, ptcache_quick_cache_all, QKE_ptcache_quick_cache_scene);
  HOOK_SET(QKE_dag_hooks, ptcache_reset_all_of_object, QKE_ptcache_reset_all_of_object);
  HOOK_SET(QKE_dag_hooks, particle_system_enabled, QKE_particlesystem_enabled_check);
  HOOK_SET(QKE_particle_service_hooks, system_enabled, QKE_particlesystem_enabled_check);
  HOOK_SET(QKE_particle_service_hooks, texture_coords,
           [](Object *ob, ParticleSystem *psys, int visit, float uv[2], float orco[3]) {
             ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
             // visit numbers the particles first and the children after them: with totpart 100,
             // visit 130 is child 30.
             const bool child = visit >= psys->totpart;
             // An index outside its array, a missing array or a missing modifier gives zero
             // coordinates, so both outputs are defined on every path.
             if (!psmd || (child ? !psys->child || visit - psys->totpart >= psys->totchild :
                                   !psys->particles || visit < 0)) {
               uv[0] = uv[1] = 0.0f;
               orco[0] = orco[1] = orco[2] = 0.0f;
               return;
             }
             // Exactly one of the particle and child pointers is set, which tells the callee which
             // kind it is given.
             QKE_particle_dupli_texture(psys, psys->part, psmd,
                                        child ? nullptr : &psys->particles[visit],
                                        child ? &psys->child[visit - psys->totpart] : nullptr,
                                        uv, orco);
           });
  HOOK_SET(QKE_particle_service_hooks, state_at,
           [](Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state) {
             return QKE_particle_state_get(scene, ob, psys, p, state, 0);
           });
  HOOK_SET(QKE_particle_service_hooks, group_weights_check,
           [](ParticleSettings *part) { QKE_particle_dupli_weights_sync(part); });
  HOOK_SET(QKE_particle_service_hooks, lattice_deform_begin,
           [](Scene *scene, Object *ob, ParticleSystem *psys) {
             psys->lattice = QKE_particle_lattice_object(scene, ob, psys);
           });
  HOOK_SET(QKE_particle_service_hooks, dupli_path_matrix,
           [](Scene *scene, Object *ob, ParticleSystem *psys, int visit, float mat[4][4],
              float *scale) {
             const bool child = visit >= psys->totpart;
             const int i = child ? visit - psys->totpart : visit;
             ParticleCacheKey **cache = child ? psys->childcache : psys->pathcache;
             const int cached = child ? psys->totchildcache : psys->totcached;
             // The path cache can hold fewer entries than there are particles or children, and a
             // hidden path has a negative step count in its first key. Each such case returns 0
             // with mat and scale untouched.
             if (!cache || i < 0 || i >= cached || !cache[i] || cache[i][0].steps < 1) {
               return 0;
             }
             ParticleSimContext sim = {scene, ob, psys, QKE_particlesystem_modifier(ob, psys),
                                       nullptr};
             QKE_particle_dupli_path_transform(&sim, child ? nullptr : &psys->particles[i],
                                               child ? &psys->child[i] : nullptr, cache[i], mat,
                                               scale);
             // Has to follow the transform call, as it replaces the translation row with the
             // path's root position.
             QVI_v3_copy(mat[3], cache[i][0].co);
             return 1;
           });
  HOOK_SET(QKE_particle_service_hooks, child_size,
           [](ParticleSystem *psys, int child, float) {
             // Here child counts from 0 within psys->child, unlike visit above, and must be below
             // totchild. The unnamed float is part of the slot's signature and is ignored.
             return QKE_particle_child_size_of(psys, &psys->child[child]);
           });
  HOOK_SET(QKE_particle_service_hooks, count_instances,
           [](ParticleSystem *psys) { return QKE_particle_count_shown(psys); });
  HOOK_SET(QKE_particle_service_hooks, count_group_instances,
           [](ParticleSystem *psys, int group_size, int index) {
             return QKE_particle_count_shown_of_share(psys, group_size, index);
           });
  QKE_particle_modifier_hooks_install();
  QKE_physics_object_hooks_install();
  // This goes into the ID type's operations rather than a hook slot. The cast holds because the
  // function is registered for ID_PA alone, whose blocks are ParticleSettings.
  QKE_idtype_ops(ID_PA)->make_local = [](ID *id) {
    QKE_particlesettings_make_local(reinterpret_cast<ParticleSettings *>(id));
  };
}
