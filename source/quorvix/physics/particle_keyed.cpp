/*
 * Builds the keys of keyed particles by sampling the particle systems listed as targets.
 * QKE_particle_keyed_targets_count has to run first: it marks the valid targets and stores the
 * number of keys in the system. QKE_particle_keyed_keys_set then sizes one block to that number
 * and fills it target by target, going back to the first when the list runs out. PSYS_KEYED is set
 * only once all keys are filled.
 */
#include "QKE_particle_keyed.h"
#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QKE_particle.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"

/* The target's system: the psys-th of its object, or of the emitter when it names none. */
static ParticleSystem *keyed_target_system(const ParticleSimContext *sim,
                                           const ParticleTarget *pt, Object **r_ob)
{
  Object *ob = pt->ob ? pt->ob : sim->ob;
  *r_ob = ob;
  if (!ob || pt->psys < 1) {
    return nullptr;
  }
  return static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, pt->psys - 1));
}

void QKE_particle_keyed_targets_count(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  const bool timing = psys->flag & PSYS_KEYED_TIMING;
  int totkeyed = 0;
  int keys_valid = 1;
  for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
       pt = pt->next) {
    Object *ob;
    ParticleSystem *kpsys = keyed_target_system(sim, pt, &ob);
    if (kpsys) {
      pt->flag |= PTARGET_VALID;
      if (kpsys->totpart > 0) {
        // With timing, a target that has a duration takes two keys, one for its start and one for
        // its end: two such targets give 4.
        totkeyed += keys_valid + (timing && pt->duration != 0.0f ? 1 : 0);
      } else {
        keys_valid = 0;
      }
    } else {
      pt->flag &= ~PTARGET_VALID;
      keys_valid = 0;
    }
  }
  if (!timing) {
    // Without timing the whole list is repeated: 3 targets and 2 loops make 6 keys.
    totkeyed *= psys->part ? psys->part->keyed_loops : 1;
  }
  psys->totkeyed = short(totkeyed);
}

/* Gives every particle a zeroed slice of one block of totkeyed keys each; false without memory. */
static bool keyed_keys_alloc(ParticleSystem *psys, int totkeyed)
{
  // All particles get the same number of keys, so the first one answers for the rest. A block that
  // fits is kept, and the caller overwrites its old keys.
  if (psys->totpart <= 0 || psys->particles[0].totkey == totkeyed) {
    return true;
  }
  QKE_particle_free_keyed_keys(psys);
  ParticleKey *block = MEM_calloc_array<ParticleKey>(
      size_t(psys->totpart) * size_t(totkeyed), "Keyed keys");
  if (!block) {
    fprintf(stderr, "particles: no memory for the keyed keys of \"%s\"\n", psys->name);
    return false;
  }
  for (int p = 0; p < psys->totpart; p++) {
    psys->particles[p].keys = block + size_t(p) * size_t(totkeyed);
    psys->particles[p].totkey = totkeyed;
  }
  return true;
}

void QKE_particle_keyed_keys_set(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  const int totkeyed = psys->totkeyed;
  const bool timing = psys->flag & PSYS_KEYED_TIMING;
  if (totkeyed <= 0 || !psys->targets.first) {
    QKE_particle_free_keyed_keys(psys);
    psys->flag &= ~PSYS_KEYED;
    return;
  }
  if (!psys->particles || !keyed_keys_alloc(psys, totkeyed)) {
    psys->flag &= ~PSYS_KEYED;
    return;
  }
  psys->flag &= ~PSYS_KEYED;

  ParticleTarget *first = static_cast<ParticleTarget *>(psys->targets.first);
  ParticleTarget *pt = first;
  for (int k = 0; k < totkeyed; k++) {
    Object *kob;
    ParticleSystem *kpsys = keyed_target_system(sim, pt, &kob);
    // The check on k + 1 keeps the second key inside the particle's slice of the block.
    const bool duplicate = timing && pt->duration != 0.0f && k + 1 < totkeyed;
    for (int p = 0; p < psys->totpart; p++) {
      ParticleData *pa = &psys->particles[p];
      ParticleKey *key = &pa->keys[k];
      key->time = -1.0f;
      if (kpsys && kpsys->totpart > 0) {
        ParticleSimContext ksim = {sim->scene, kob, kpsys,
                                   QKE_particlesystem_modifier(kob, kpsys), nullptr};
        // A smaller target system is reused by wrapping around: with 3 particles in it, particle 4
        // samples index 1.
        QKE_particle_state_at(&ksim, p % kpsys->totpart, key, 1);
      }
      if (timing) {
        key->time = pa->time + pt->time;
        if (duplicate) {
          pa->keys[k + 1] = *key;
          pa->keys[k + 1].time = pa->time + pt->time + pt->duration;
        }
      } else if (totkeyed > 1) {
        // The keys spread evenly over the lifetime: birth at 10, lifetime 40 and 3 keys give 10,
        // 30 and 50. A single key would divide by zero, so it has its own branch.
        key->time = pa->time + float(k) / float(totkeyed - 1) * pa->lifetime;
      } else {
        key->time = pa->time;
      }
    }
    if (timing && pt->duration != 0.0f) {
      // Slot k + 1 holds the end key of this target, so the next target starts one further on.
      k++;
    }
    pt = pt->next && (pt->next->flag & PTARGET_VALID) ? pt->next : first;
  }
  psys->flag |= PSYS_KEYED;
}
