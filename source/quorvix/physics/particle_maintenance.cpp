/* Upkeep of a particle system between and around its steps. */
#include "QKE_particle_simulation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_boids.h"
#include "QKE_particle_child.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_fluid_sph.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QKE_ptcache_bake.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

static bool is_one_of(short value, std::initializer_list<short> values)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Goes through the system's own free_edit callback and does nothing if either pointer is missing.
// Both pointers are cleared together, so a second call finds nothing left to free.
static void psys_free_edit(ParticleSystem *psys)
{
  if (psys->edit && psys->free_edit) {
    psys->free_edit(psys->edit);
    psys->edit = nullptr;
    psys->free_edit = nullptr;
  }
}

// The mode decides what is dropped. PSYS_RESET_ALL frees the particles, PSYS_RESET_DEPSGRAPH does
// so only while PSYS_EDITED is not set, and PSYS_RESET_CACHE_MISS keeps the array and just hides
// every particle. In each mode the children and the path cache go and the point cache is marked
// invalid.
void QKE_particlesystem_reset(ParticleSystem *psys, int mode)
{
  if (mode == PSYS_RESET_ALL || (mode == PSYS_RESET_DEPSGRAPH && !(psys->flag & PSYS_EDITED))) {
    QKE_particle_free_particles(psys);
    psys->flag &= ~(PSYS_HAIR_DONE | PSYS_KEYED);
    psys->totpart = 0;
    psys->totkeyed = 0;
    // Once the edit data is freed here, the path cache call below is handed a null edit pointer
    // instead of a dangling one.
    psys_free_edit(psys);
  } else if (mode == PSYS_RESET_CACHE_MISS) {
    for (int p = 0; p < psys->totpart; p++) {
      psys->particles[p].flag |= PARS_NO_DISP;
    }
  }
  QKE_particle_free_children(psys);
  QKE_particle_free_path_cache(psys, psys->edit);
  if (psys->pointcache) {
    QKE_ptcache_mark_invalid(psys->pointcache);
  }
}

// A grid fills a cube, so its count is the resolution cubed: a grid_res of 10 gives 1000, whatever
// totpart says. With vertices as the source, totpart stands even for a grid.
static int particles_wanted_count(const ParticleSettings *part)
{
  if (part->distr == PART_DISTR_GRID && part->from != PART_FROM_VERT) {
    return part->grid_res * part->grid_res * part->grid_res;
  }
  return part->totpart;
}

// A negative count means the number that the settings ask for. Zero, or a count equal to totpart,
// leaves the array alone and only drops the children. On a real resize, particles up to the
// smaller of both sizes survive, added ones start zeroed, and pointers into the old array become
// invalid.
void QKE_particles_realloc(ParticleSimContext *sim, int count)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  if (count < 0) {
    count = particles_wanted_count(part);
  }
  if (count != 0 && count != psys->totpart) {
    psys_free_edit(psys);
    ParticleData *fresh = MEM_calloc_array<ParticleData>(size_t(count), "particles");
    BoidParticle *boids = nullptr;
    if (fresh && part->phystype == PART_PHYS_BOIDS) {
      boids = MEM_calloc_array<BoidParticle>(size_t(count), "boid particles");
    }
    if (!fresh || (part->phystype == PART_PHYS_BOIDS && !boids)) {
      /* Keep the old particles rather than lose them. */
      MEM_free_block(fresh);
      MEM_free_block(boids);
      fprintf(stderr, "particles: no memory for %d particles of \"%s\"\n", count, psys->name);
      QKE_particle_free_children(psys);
      return;
    }
    if (psys->particles) {
      const int kept = std::min(count, psys->totpart);
      // The copy is shallow. The new elements take over the hair pointers and with them the hair,
      // while their keys and boid pointers still refer to the old shared blocks, which are freed
      // next.
      memcpy(static_cast<void *>(fresh), psys->particles, sizeof(ParticleData) * size_t(kept));
      if (boids && psys->particles[0].boid) {
        memcpy(static_cast<void *>(boids), psys->particles[0].boid,
               sizeof(BoidParticle) * size_t(kept));
      }
      // The keys of all particles share one block that starts at the first particle's pointer, so
      // one free through element 0 releases them all. The boid data is laid out the same way.
      if (psys->particles[0].keys) {
        QKE_id_data_block_freed(nullptr, psys->particles[0].keys);
        MEM_free_block(psys->particles[0].keys);
      }
      if (psys->particles[0].boid) {
        MEM_free_block(psys->particles[0].boid);
      }
      for (int p = 0; p < kept; p++) {
        fresh[p].keys = nullptr;
        // totkey is shared between hair and keyed keys, so it is zeroed only for particles without
        // hair; clearing it elsewhere would lose the length of the hair array.
        fresh[p].totkey = fresh[p].hair ? fresh[p].totkey : 0;
      }
      // Only particles cut off by shrinking lose their hair. Going from 100 to 60 frees the hair
      // of elements 60 to 99, while that of 0 to 59 now belongs to the new array.
      for (int p = kept; p < psys->totpart; p++) {
        if (psys->particles[p].hair) {
          QKE_id_data_block_freed(nullptr, psys->particles[p].hair);
          MEM_free_block(psys->particles[p].hair);
        }
      }
      /* Every particle moves to the new array. */
      QKE_id_data_block_freed(nullptr, psys->particles);
      MEM_free_block(psys->particles);
      QKE_particle_free_draw_data(psys);
    }
    psys->particles = fresh;
    psys->totpart = count;
    for (int p = 0; p < count; p++) {
      // Replaces the stale pointer that came with the copy by the particle's slot in the new
      // block, or by null when the physics is not boids.
      fresh[p].boid = boids ? &boids[p] : nullptr;
    }
  }
  QKE_particle_free_children(psys);
  psys->totchild = 0;
}

// The result is the wanted count minus the count on entry, so going from 100 to 250 returns 150.
// With a pid given, an external cache dictates the number through its totpoint; pid is only tested
// for null and not read.
int QKE_particles_emit(ParticleSimContext *sim, PTCacheID *pid)
{
  ParticleSystem *psys = sim->psys;
  const int oldtotpart = psys->totpart;
  int wanted;
  if (pid && psys->pointcache && (psys->pointcache->flag & PTCACHE_EXTERNAL)) {
    wanted = psys->pointcache->totpoint;
  } else {
    wanted = particles_wanted_count(psys->part);
  }
  if (wanted != oldtotpart) {
    QKE_particles_realloc(sim, wanted);
  }
  return wanted - oldtotpart;
}

void QKE_particlesystem_type_changed(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  PTCacheID pid;
  QKE_ptcache_id_for_particles(&pid, sim->ob, psys);
  if (part->from == PART_FROM_PARTICLE) {
    part->from = PART_FROM_FACE;
    if (part->distr == PART_DISTR_GRID) {
      part->distr = PART_DISTR_JIT;
    }
  }
  if (part->phystype != PART_PHYS_KEYED) {
    psys->flag &= ~PSYS_KEYED;
  }
  if (part->type == PART_HAIR) {
    // Hair supports fewer display modes than emitted particles, so a mode left over from the other
    // type is replaced: paths for rendering, and the render setting for drawing.
    if (!is_one_of(part->ren_as, {PART_DRAW_NOT, PART_DRAW_PATH, PART_DRAW_OB, PART_DRAW_GR})) {
      part->ren_as = PART_DRAW_PATH;
    }
    if (!is_one_of(part->draw_as, {PART_DRAW_NOT, PART_DRAW_PATH, PART_DRAW_REN})) {
      part->draw_as = PART_DRAW_REN;
    }
    part->path_start = std::clamp(part->path_start, 0.0f, 100.0f);
    part->path_end = std::clamp(part->path_end, 0.0f, 100.0f);
    QKE_ptcache_clear(&pid, PTCACHE_CLEAR_ALL, 0);
  } else {
    QKE_particle_free_hair(sim->ob, psys, 1);
    // The upper limit is the last emission frame plus the lifetime, but at least 100: end 250 with
    // lifetime 50 allows 300, while end 20 with lifetime 50 still allows 100.
    const float top = std::max(100.0f, part->end + part->lifetime);
    part->path_start = std::clamp(part->path_start, 0.0f, top);
    part->path_end = std::clamp(part->path_end, 0.0f, top);
  }
  QKE_particlesystem_reset(psys, PSYS_RESET_ALL);
}

// Drops what belongs to the former physics type and creates settings that the new type lacks. Boid
// and fluid settings are made only when absent, so switching away and back keeps the values set
// earlier.
void QKE_particlesystem_physics_changed(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  if (part->phystype != PART_PHYS_NO && part->phystype != PART_PHYS_KEYED) {
    QKE_particle_free_keyed_keys(psys);
    psys->flag &= ~PSYS_KEYED;
  } else {
    PTCacheID pid;
    QKE_ptcache_id_for_particles(&pid, sim->ob, psys);
    QKE_ptcache_clear(&pid, PTCACHE_CLEAR_ALL, 0);
  }
  if (part->phystype == PART_PHYS_BOIDS && !part->boids) {
    part->boids = MEM_calloc_struct<BoidSettings>("Boid Settings");
    if (part->boids) {
      QKE_boid_settings_defaults(part->boids);
      BoidState *state = QKE_boid_state_new(part->boids);
      if (state) {
        for (int type : {BOID_RULE_SEPARATE, BOID_RULE_FLOCK}) {
          if (BoidRule *rule = QKE_boid_rule_new(type)) {
            QVI_list_push_back(&state->rules, rule);
          }
        }
        // A rule may have failed to allocate, so whichever rule ended up first becomes the current
        // one, and an empty list is tolerated.
        if (BoidRule *first = static_cast<BoidRule *>(state->rules.first)) {
          first->flag |= BOIDRULE_CURRENT;
        }
        state->flag |= BOIDSTATE_CURRENT;
        QVI_list_push_back(&part->boids->states, state);
      }
    }
    else {
      fprintf(stderr, "particles: no memory for the boid settings of \"%s\"\n", psys->name);
    }
  }
  else if (part->phystype == PART_PHYS_FLUID && !part->fluid) {
    part->fluid = MEM_calloc_struct<SPHFluidSettings>("SPH Fluid Settings");
    QKE_particle_fluid_defaults(part);
  }
  QKE_particle_boid_data_check(psys);
}

// Edited hair gives 0, whether the edit is recorded in the system flag or only in the edit data,
// because growing it again would discard the user's work. Otherwise unfinished hair or a pending
// reset calls for growth.
int QKE_particle_hair_needs_recalc(ParticleSystem *psys)
{
  if (psys->flag & PSYS_EDITED) {
    return 0;
  }
  const bool edit_edited = psys->edit && psys->edit->edited;
  return !edit_edited && (!(psys->flag & PSYS_HAIR_DONE) || (psys->recalc & PSYS_RECALC_RESET));
}

// This is the number per parent, not the total. The presence of renderdata selects the render
// setting, and without a scene the simplify limit is not applied.
int QKE_particle_child_count(const ParticleSystem *psys, const Scene *scene)
{
  const ParticleSettings *part = psys->part;
  if (!part || !part->childtype) {
    return 0;
  }
  const int count = psys->renderdata ? part->ren_child_nbr : part->child_nbr;
  return scene ? QKE_render_simplify_child_particles(&scene->r, count) : count;
}

// With 10 children per parent and 200 parents this is 2000, the value that totchild is compared
// with to detect outdated children.
int QKE_particle_child_total(const ParticleSystem *psys, const Scene *scene)
{
  return QKE_particle_child_count(psys, scene) * psys->totpart;
}

// Reuses the block when the size already matches and clears it, so callers get zeroed children
// either way. If the allocation fails totchild becomes 0 and does not promise elements that are
// not there.
void QKE_particle_children_alloc(int count, ParticleSystem *psys)
{
  const ParticleSettings *part = psys->part;
  if (psys->child && part->childtype && count == psys->totchild) {
    memset(static_cast<void *>(psys->child), 0, sizeof(ChildParticle) * size_t(count));
    return;
  }
  QKE_particle_free_children(psys);
  if (part->childtype && count > 0) {
    psys->child = MEM_calloc_array<ChildParticle>(size_t(count), "child_particles");
    psys->totchild = psys->child ? count : 0;
  }
}

// Children cannot be placed on hair whose keys have not been grown yet, so both update functions
// below test this before they distribute.
static bool psys_hair_without_keys(const ParticleSystem *psys)
{
  return psys->part->type == PART_HAIR && !(psys->flag & PSYS_HAIR_DONE);
}

void QKE_particle_children_update(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  if (psys_hair_without_keys(psys)) {
    QKE_particle_free_children(psys);
  } else if (psys->part->childtype &&
             psys->totchild != QKE_particle_child_total(psys, sim->scene)) {
    QKE_particles_distribute(sim->scene, sim->ob, psys, PART_FROM_CHILD);
  } else {
    QKE_particle_free_children(psys);
  }
}

/* Paths are only kept for hair, keyed and baked systems that draw or render them as paths. */
static bool path_cache_skipped(const ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  const ParticleSettings *part = psys->part;
  const PointCache *cache = psys->pointcache;
  const bool hair = part->type == PART_HAIR;
  const bool baked = cache && (cache->flag & PTCACHE_BAKED);
  if (!hair && !(psys->flag & PSYS_KEYED) && !baked) {
    return true;
  }
  if (part->ren_as != PART_DRAW_PATH &&
      !(hair && (part->ren_as == PART_DRAW_OB || part->ren_as == PART_DRAW_GR))) {
    return true;
  }
  // From here on only viewport drawing is concerned; for a render the checks above decide alone.
  if (!psys->renderdata) {
    if (part->draw_as != PART_DRAW_REN || (cache && (cache->flag & PTCACHE_BAKING))) {
      return true;
    }
    if (QKE_particle_in_edit_mode(sim->scene, psys)) {
      const ToolSettings *ts = sim->scene->toolsettings;
      const bool draw_particles = ts && (ts->particle.flag & 0x10);
      // In edit mode the paths still serve two purposes: as the base for children, and to show
      // hair moved by baked dynamics.
      const bool dynamics_baked = (psys->flag & PSYS_HAIR_DYNAMICS) && baked;
      if (!draw_particles || (part->childtype == PART_CHILD_NONE && !dynamics_baked)) {
        return true;
      }
    }
  }
  return false;
}

// Works on two levels: alloc means that the child count is outdated or a reset is pending, and
// distr also covers cases where the children only need new places. The paths are then rebuilt, or
// freed if nothing shows them.
void QKE_particle_path_cache_update(ParticleSimContext *sim, float cfra)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  const int child_total = QKE_particle_child_total(psys, sim->scene);
  const bool alloc = (part->childtype && psys->totchild != child_total) ||
                     (psys->recalc & PSYS_RECALC_RESET);
  // Painting can change the weights between any two calls, so the children are distributed anew
  // each time while this mode is on.
  const bool weight_paint_density = psys->vgroup[0] && sim->ob &&
                                    (sim->ob->mode & OB_MODE_WEIGHT_PAINT);
  const bool distr = alloc || (psys->recalc & PSYS_RECALC_CHILD) || weight_paint_density;
  if (distr) {
    if (alloc) {
      // Passing the current totpart cannot resize the array, so this call just frees the children
      // and sets totchild to 0.
      QKE_particles_realloc(sim, psys->totpart);
    }
    if (QKE_particle_child_total(psys, sim->scene)) {
      if (!psys_hair_without_keys(psys)) {
        QKE_particles_distribute(sim->scene, sim->ob, psys, PART_FROM_CHILD);
        if (part->from != PART_FROM_PARTICLE && part->childtype == PART_CHILD_FACES &&
            part->parents != 0.0f) {
          QKE_particle_find_parents(sim);
        }
      }
    } else {
      QKE_particle_free_children(psys);
    }
  }
  // The children must be settled before this point, because QKE_particle_path_cache applies random
  // length and length weights to parents only when totchild is 0.
  if (!path_cache_skipped(sim)) {
    QKE_particle_path_cache(sim);
    if (part->childtype && psys->totchild && part->type == PART_HAIR &&
        (psys->flag & PSYS_HAIR_DONE)) {
      QKE_particle_child_paths_cache(sim, cfra, 0);
    }
  } else if (psys->pathcache) {
    QKE_particle_free_path_cache(psys, psys->edit);
  }
}

// Acts only when the memory cache is empty, so frames already loaded are not read twice. The disk
// flag is off just during the transfer and is put back afterwards, so the cache still counts as a
// disk cache.
void QKE_particle_cache_to_memory(Scene * /*scene*/, Object *ob, ParticleSystem *psys)
{
  PointCache *cache = psys->pointcache;
  if (!cache || !(cache->flag & PTCACHE_DISK_CACHE) || cache->mem_cache.first) {
    return;
  }
  PTCacheID pid;
  QKE_ptcache_id_for_particles(&pid, ob, psys);
  cache->flag &= ~PTCACHE_DISK_CACHE;
  QKE_ptcache_disk_to_memory(&pid);
  cache->flag |= PTCACHE_DISK_CACHE;
}
