/* The per-frame driver of a particle system: when to reset, read the point cache, emit,
 * step the physics and write the cache. */
#include "QKE_particle_simulation.h"

#include <algorithm>
#include <cmath>

#include "QKE_animsys.h"
#include "QKE_boids.h"
#include "QKE_collision.h"
#include "QKE_effectors.h"
#include "QKE_lattice.h"
#include "QKE_object_transform.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_fluid_read.h"
#include "QKE_particle_fluid_sph.h"
#include "QKE_particle_guides.h"
#include "QKE_particle_hair.h"
#include "QKE_particle_keyed.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_rand.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Returns 0 while the table is missing, which leaves sizes at their full value and hides no
// particle. Indices wrap at the table size, so two particles that far apart share a value.
static float psys_random(const ParticleSystem *psys, int index)
{
  return psys->frand ? psys->frand[index % PSYS_RANDOM_TABLE_SIZE] : 0.0f;
}

// Randomness shrinks the size: with size 2, randsize 0.5 and a table value of 0.4 the result is 2
// * (1 - 0.2) = 1.6. The p + 1 index keeps this draw apart from the one psys_mark_display makes
// for the same particle.
static float psys_particle_size(const ParticleSystem *psys, int p)
{
  const ParticleSettings *part = psys->part;
  float size = part->size;
  if (part->randsize > 0.0f) {
    size *= 1.0f - part->randsize * psys_random(psys, p + 1);
  }
  return size;
}

static float psys_display_fraction(const ParticleSystem *psys)
{
  const ParticleSettings *part = psys->part;
  // Renders, systems with children and bakes need all particles, because the dynamics step skips
  // those marked PARS_NO_DISP. Otherwise a disp of 25 gives 0.25.
  const bool all = psys->renderdata || (part->child_nbr && part->childtype) ||
                   (psys->pointcache && (psys->pointcache->flag & PTCACHE_BAKING));
  return all ? 1.0f : float(int(part->disp)) / 100.0f;
}

static void psys_mark_display(ParticleSystem *psys, int p, float fraction)
{
  ParticleData *pa = &psys->particles[p];
  // The table stays the same between rebuilds, so the same particles stay hidden from frame to
  // frame instead of flickering.
  if (psys_random(psys, p) > fraction) {
    pa->flag |= PARS_NO_DISP;
  } else {
    pa->flag &= ~PARS_NO_DISP;
  }
}

void QKE_particle_display_subset(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  const float fraction = psys_display_fraction(psys);
  QVI_rand_global_seed_hashed(unsigned(psys->seed));
  for (int p = 0; p < psys->totpart; p++) {
    psys_mark_display(psys, p, fraction);
  }
}

// The range runs from the emission start, but not before frame 1, to one frame past the last
// possible death, cut at the scene's end. With end 200, lifetime 50 and a scene ending at 250 the
// sum is 251 and the result 250.
void QKE_particle_cache_range(const Scene *scene, const ParticleSystem *psys, int *r_start,
                              int *r_end)
{
  const ParticleSettings *part = psys->part;
  *r_start = std::max(1, int(part->sta));
  *r_end = std::min(int(part->end + part->lifetime + 1.0f), scene ? scene->r.efra : 250);
}

void QKE_particle_effectors_rebuild(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  // The old list has to end before its pointer is overwritten. The new one stays on the system
  // after the step, where path evaluation reads it to apply guides.
  QKE_effectors_end(&psys->effectors);
  psys->effectors = QKE_effectors_begin(sim->scene, sim->ob, psys, psys->part->effector_weights);
  QKE_particle_precalc_guides(sim, psys->effectors);
}

// Works on states that the caller has just read from the cache: it derives size, life state and
// visibility from cfra and integrates no forces.
void QKE_particle_cached_step(ParticleSimContext *sim, float cfra)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  QVI_rand_global_seed(unsigned(psys->seed));
  QKE_particle_effectors_rebuild(sim);
  const float fraction = psys_display_fraction(psys);
  const bool external = psys->pointcache && (psys->pointcache->flag & PTCACHE_EXTERNAL);
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    pa->size = psys_particle_size(psys, p);
    psys->lattice = QKE_particle_lattice_object(sim->scene, sim->ob, psys);
    // Birth is inclusive and death too: with time 10 and dietime 60 a particle is unborn at 9,
    // alive at 10 and dead at 60.
    if (cfra < pa->time) {
      pa->alive = PARS_UNBORN;
      if ((part->flag & PART_UNBORN) && !external) {
        QKE_particle_reset(sim->scene, sim->ob, psys, pa, 0.0f, cfra);
      }
    } else {
      pa->alive = cfra >= pa->dietime ? PARS_DEAD : PARS_ALIVE;
    }
    // The lattice lives for one particle's turn. Clearing the pointer keeps the end of
    // QKE_particlesystem_step from finishing it a second time.
    if (psys->lattice) {
      QKE_lattice_deform_finish(psys->lattice);
      psys->lattice = nullptr;
    }
    psys_mark_display(psys, p, fraction);
  }
}

// Moves the particles from psys->cfra to cfra. It does not store the new time itself: the caller
// must set psys->cfra after each call, or the next dfra would cover the same span again.
void QKE_particle_dynamics_step(ParticleSimContext *sim, float cfra)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  const float dfra = cfra - psys->cfra;
  const float timestep = QKE_particle_time_step(psys);
  const float dtime = dfra * timestep;

  // Time cannot be integrated backwards, so a step to an earlier frame puts the existing particles
  // back to their start and ends there.
  if (dfra < 0.0f) {
    for (int p = 0; p < psys->totpart; p++) {
      ParticleData *pa = &psys->particles[p];
      if (pa->flag & PARS_UNEXIST) {
        continue;
      }
      pa->size = psys_particle_size(psys, p);
      QKE_particle_reset(sim->scene, sim->ob, psys, pa, dtime, cfra);
    }
    return;
  }

  // Seeding from the frame makes a step repeatable whatever drew random numbers before it. The
  // fraction is dropped, so substeps at 9.25 and 9.5 start from the same seed.
  QVI_rand_global_seed(unsigned(psys->seed) + unsigned(int(cfra)) + 31415926u);
  QKE_particle_effectors_rebuild(sim);
  if (part->type != PART_HAIR) {
    sim->colliders = QKE_collider_cache_get(sim->scene, nullptr, nullptr);
  }
  BoidStepContext bbd = {};
  if (part->phystype == PART_PHYS_BOIDS || part->phystype == PART_PHYS_FLUID) {
    if (part->phystype == PART_PHYS_BOIDS) {
      bbd.sim = sim;
      bbd.part = part;
      bbd.cfra = cfra;
      bbd.dfra = dfra;
      bbd.timestep = timestep;
    }
    // Boids and fluid look up neighbours, so the trees of this system and of its targets must
    // match cfra before the particle loop starts.
    QKE_particle_tree_update(psys, cfra);
    if (part->phystype == PART_PHYS_BOIDS) {
      QKE_boid_rules_precalc(part, cfra);
    }
    // A target without an object is passed over. pt->psys counts from 1, while the list lookup
    // counts from 0.
    for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
         pt = pt->next) {
      if (pt->ob) {
        QKE_particle_tree_update(
            static_cast<ParticleSystem *>(QVI_list_link_at(&pt->ob->particlesystem, pt->psys - 1)),
            cfra);
      }
    }
  }

  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    if (pa->flag & (PARS_UNEXIST | PARS_NO_DISP)) {
      continue;
    }
    // Keeps the state from before this step, time included, so that a later query can interpolate
    // between the two.
    QKE_particle_key_copy(&pa->prev_state, &pa->state, 1);
    pa->size = psys_particle_size(psys, p);

    const float birth = pa->time;
    const float death = birth + pa->lifetime;
    float pa_dfra = dfra;
    // A particle that dies within the step moves only up to its death. Born at 1 with lifetime 10,
    // it dies at 11, so a step from 10.5 to 11.5 gives it 0.5 frames. Taking the later of birth
    // and step start covers a life that begins and ends inside one step.
    if (death <= cfra && psys->cfra < death) {
      pa_dfra = death - std::max(birth, psys->cfra);
      pa->alive = PARS_DYING;
    } else if (birth <= cfra && psys->cfra <= birth) {
      QKE_particle_reset(sim->scene, sim->ob, psys, pa, dtime, cfra);
      pa->alive = PARS_ALIVE;
      pa_dfra = cfra - birth;
    }

    // Unborn particles are placed when they are shown, or when birth is less than one cache step
    // away. With a step of 10 at frame 5, a particle due at 12 is already placed, since 12 < 15.
    if (pa->alive == PARS_UNBORN &&
        ((part->flag & PART_UNBORN) ||
         pa->time < cfra + float(psys->pointcache ? psys->pointcache->step : 1))) {
      QKE_particle_reset(sim->scene, sim->ob, psys, pa, dtime, cfra);
    } else if (part->phystype == PART_PHYS_NO) {
      QKE_particle_reset(sim->scene, sim->ob, psys, pa, dtime, cfra);
    }

    if (dfra > 0.0f && (pa->alive == PARS_ALIVE || pa->alive == PARS_DYING)) {
      if (part->phystype == PART_PHYS_NEWTON) {
        QKE_particle_forces_apply(sim, p, pa_dfra, cfra);
        // Deflection comes after the forces because it corrects the movement they have just
        // produced.
        if (sim->colliders) {
          QKE_particle_deflect(sim, p, pa_dfra, cfra);
        }
        QKE_particle_rotate(pa, part, pa_dfra, timestep);
      } else if (part->phystype == PART_PHYS_BOIDS) {
        bbd.goal_ob = nullptr;
        // A dying boid still decides but no longer moves.
        QKE_boid_decide(&bbd, p, pa);
        if (pa->alive != PARS_DYING) {
          QKE_boid_integrate(&bbd, pa);
          if (sim->colliders) {
            QKE_particle_deflect(sim, p, pa_dfra, cfra);
          }
        }
      } else if (part->phystype == PART_PHYS_FLUID) {
        QKE_particle_forces_apply(sim, p, pa_dfra, cfra);
        QKE_particle_fluid_sph_apply(part, pa, sim, psys, pa_dfra, cfra);
        if (sim->colliders) {
          QKE_particle_deflect(sim, p, pa_dfra, cfra);
        }
        QKE_particle_rotate(pa, part, pa_dfra, timestep);
      }
      // DYING lasts for this one step. The state is stamped with the moment of death rather than
      // cfra, which is where its movement stopped.
      if (pa->alive == PARS_DYING) {
        pa->alive = PARS_DEAD;
        pa->state.time = pa->dietime;
      } else {
        pa->state.time = cfra;
      }
    }
  }
  QKE_collider_cache_free(&sim->colliders);
}

// Brings the system to cfra from the cache if it can and by simulation if it cannot. A cache hit
// returns early; an older cached frame becomes the starting point for the physics.
void QKE_particlesystem_step(ParticleSimContext *sim, float cfra)
{
  Scene *scene = sim->scene;
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  PointCache *cache = psys->pointcache;
  int framenr = scene ? scene->r.cfra : int(cfra);
  int startframe = 0, endframe = 100;
  PTCacheID pid_store;
  PTCacheID *pid = nullptr;

  // Hair does not use the point cache here, so pid stays null and the cache branches below are
  // passed over.
  if (part->type != PART_HAIR && cache) {
    pid = &pid_store;
    QKE_ptcache_id_for_particles(pid, sim->ob, psys);
    if (cache->flag & PTCACHE_DISK_CACHE) {
      QKE_ptcache_free_frames(&cache->mem_cache);
    }
    // A baked range is fixed, as is one being baked; otherwise the range follows the current
    // settings.
    if (!(cache->flag & (PTCACHE_BAKED | PTCACHE_BAKING))) {
      QKE_particle_cache_range(scene, psys, &cache->startframe, &cache->endframe);
    }
    QKE_ptcache_frame_range(pid, scene, 0.0f, &startframe, &endframe, nullptr);
    if (framenr < startframe) {
      QKE_particlesystem_reset(psys, PSYS_RESET_CACHE_MISS);
      return;
    }
    framenr = std::min(framenr, endframe);
    // Back at the start frame, outdated frames are dropped and the simulation counts as up to date
    // again.
    if (framenr == startframe) {
      QKE_ptcache_reset(scene, pid, PTCACHE_RESET_OUTDATED);
      QKE_ptcache_mark_valid(cache, framenr);
      cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
    }
  }

  const int oldtotpart = psys->totpart;
  const int emitted = QKE_particles_emit(sim, pid);
  // Cached frames describe the old set of particles, so a new emission invalidates all of them.
  if (pid && emitted > 0) {
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, int(cfra));
  }
  const bool reset = psys->totpart != oldtotpart || (psys->recalc & PSYS_RECALC_RESET);
  if (reset) {
    QKE_particles_distribute(scene, sim->ob, psys, part->from);
    QKE_particles_initialize_all(scene, sim->ob, psys);
    QKE_particles_reset_all(oldtotpart, scene, sim->ob, psys, 0.0f, cfra);
    if (sim->psmd) {
      sim->psmd->flag |= PSYS_MODIFIER_REDISTRIBUTED;
    }
  }

  if (pid) {
    const float fps = scene ? float(scene->r.frs_sec) : 25.0f;
    const int result = QKE_ptcache_read_frame(pid, cfra, fps);
    // The cache already holds the result, so the physics is skipped. An interpolated frame is
    // stored as a real one when the cache is outdated or has skipped frames.
    if (result == PTCACHE_READ_EXACT || result == PTCACHE_READ_INTERPOLATED) {
      QKE_particle_cached_step(sim, cfra);
      QKE_particle_children_update(sim);
      QKE_particle_path_cache_update(sim, cfra);
      QKE_ptcache_mark_valid(cache, framenr);
      if (result == PTCACHE_READ_INTERPOLATED &&
          (cache->flag & (PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED))) {
        QKE_ptcache_write_frame(pid, framenr);
      }
      return;
    }
    // Resume from the older frame: with frame 20 cached, 23 requested and no subframes, psys->cfra
    // becomes 20 and the loop below takes one step with a dfra of 3.
    if (result == PTCACHE_READ_OLD) {
      const float cfra2 = float(cache->simframe);
      psys->cfra = cfra2;
      QKE_particle_cached_step(sim, cfra2);
    } else if (cfra != float(startframe) && (cache->flag & PTCACHE_BAKED)) {
      QKE_particlesystem_reset(psys, PSYS_RESET_CACHE_MISS);
      return;
    }
    // The start frame is written here, before the first step away from it overwrites the particle
    // states. The write after the loop leaves that frame out.
    if (psys->cfra == float(startframe) &&
        ((cache->flag & PTCACHE_OUTDATED) || cache->last_exact == 0)) {
      QKE_ptcache_write_frame(pid, startframe);
    }
  } else if (cache) {
    QKE_ptcache_mark_invalid(cache);
  }

  // Must run before the steps, which skip the particles it hides.
  QKE_particle_display_subset(sim);

  if (psys->totpart) {
    const int steps = part->subframes + 1;
    int back = 0;
    // Emission that began before the start frame is caught up on first: sta -10 with start frame 1
    // gives back = 11, so the loop begins at frame -10.
    if (framenr == startframe && part->sta < float(startframe)) {
      back = startframe - int(part->sta);
    }
    for (int dframe = -back; dframe <= 0; dframe++) {
      for (int i = 1; i <= steps; i++) {
        // The substeps end exactly on the frame: one subframe makes two steps, which for frame 10
        // are 9.5 and 10.
        const float t = float(i) / float(steps) + (cfra + float(dframe)) - 1.0f;
        QKE_particle_dynamics_step(sim, t);
        psys->cfra = t;
      }
    }
  }

  if (pid) {
    QKE_ptcache_mark_valid(cache, framenr);
    if (framenr != startframe) {
      QKE_ptcache_write_frame(pid, framenr);
    }
  }
  if (reset) {
    QKE_particle_children_update(sim);
  }
  if (psys->lattice) {
    QKE_lattice_deform_finish(psys->lattice);
    psys->lattice = nullptr;
  }
}

// Grows hair by simulating the particles over a span of 0 to 100 and saving a key after each step.
// A hair_step of 4 visits 0, 25, 50, 75 and 100, which makes five saves.
static void psys_grow_hair(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  const short recalc = psys->recalc;
  /* A hair_step of 0 would divide by zero: it grows in one step, as 1 does. */
  const int hair_step = std::max<int>(part->hair_step, 1);
  QKE_particle_free_hair(sim->ob, psys, 0);
  // Starting at 1 makes the first step, to 0, go backwards when there are no subframes, so it
  // resets the particles instead of moving them.
  psys->cfra = 1.0f;
  for (int i = 0; i <= hair_step; i++) {
    const float hcfra = float(i) * 100.0f / float(hair_step);
    if (part->adt) {
      QKE_animsys_eval_animdata(&part->id, part->adt, hcfra, 2);
    }
    QKE_particlesystem_step(sim, hcfra);
    psys->cfra = hcfra;
    // A pending reset must act on the first pass alone; repeated, it would start the strands
    // afresh at each key. The saved value is put back after the loop.
    psys->recalc = 0;
    QKE_particle_hair_save(sim, hcfra);
  }
  psys->flag |= PSYS_HAIR_DONE;
  psys->recalc = recalc;
}

void QKE_particlesystem_update(Scene *scene, Object *ob, ParticleSystem *psys)
{
  ParticleSimContext sim = {scene, ob, psys, nullptr, nullptr};
  if (psys->pdd && QKE_particle_draw_hooks.draw_data_outdate) {
    QKE_particle_draw_hooks.draw_data_outdate(psys);
  }
  if (!psys->part || !QKE_particlesystem_enabled_check(ob, psys)) {
    return;
  }
  ParticleSettings *part = psys->part;
  const float cfra = QKE_scene_frame_to_time(scene, ob, float(scene->r.cfra), 0.0f);

  sim.psmd = QKE_particlesystem_modifier(ob, psys);
  if (!sim.psmd) {
    return;
  }
  // The mark is used up by one update. It saves the work only if the system already stands at this
  // frame.
  if (sim.psmd->flag & PSYS_MODIFIER_DONE) {
    sim.psmd->flag &= ~PSYS_MODIFIER_DONE;
    if (psys->cfra == cfra) {
      return;
    }
  }
  if (!sim.psmd->dm) {
    return;
  }
  if (part->adt) {
    QKE_animsys_eval_animdata(&part->id, part->adt, cfra, 1);
  }
  // A type change takes precedence, so a physics change flagged along with it gets no call of its
  // own.
  if (psys->recalc & PSYS_RECALC_TYPE) {
    QKE_particlesystem_type_changed(&sim);
  } else if (psys->recalc & PSYS_RECALC_PHYS) {
    QKE_particlesystem_physics_changed(&sim);
  }

  if (part->type == PART_HAIR) {
    if (QKE_particle_hair_needs_recalc(psys)) {
      psys_grow_hair(&sim);
    }
    if (psys->flag & PSYS_HAIR_DONE) {
      QKE_particle_hair_step(&sim, cfra);
    }
  } else if (part->type == PART_FLUID) {
    readFsPartData(&sim);
  } else if (part->phystype == PART_PHYS_NO || part->phystype == PART_PHYS_KEYED) {
    // These particles have no simulated history: their state is computed anew for the frame, so a
    // reset from index 0 runs on each update, even when nothing was emitted.
    if (QKE_particles_emit(&sim, nullptr)) {
      QKE_particle_free_keyed_keys(psys);
      QKE_particles_distribute(scene, ob, psys, part->from);
      QKE_particles_initialize_all(scene, ob, psys);
    }
    QKE_particles_reset_all(0, scene, ob, psys, 0.0f, cfra);
    if (part->phystype == PART_PHYS_KEYED) {
      QKE_particle_keyed_targets_count(&sim);
      QKE_particle_keyed_keys_set(&sim);
      QKE_particle_path_cache_update(&sim, float(int(cfra)));
    }
  } else {
    QKE_particlesystem_step(&sim, cfra);
  }

  // Stored last, because the steps above measure their dfra from the previous value. The early
  // returns leave both cfra and recalc untouched.
  psys->cfra = cfra;
  psys->recalc = 0;
  QVI_m4_invert(psys->imat, ob->obmat);
}
