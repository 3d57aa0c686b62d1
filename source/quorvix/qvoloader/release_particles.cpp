/* Release of a particle system as a read leaves it, for the kernel's object free until the
 * physics kernel installs its own: exactly the records direct linking restores, and the one user
 * the system holds of its settings. Run-time caches never survive a read and are not touched,
 * except the random table, which is a plain array. */

#include "particle_io.h"

#include "object_io.h"

#include "QKE_id.h"
#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

/* The hair-dynamics modifier shares the system's caches; it is freed without them. A cloth
 * type that frees its own settings does so; otherwise they are freed here. */
static void qvo_release_hair_cloth(ClothModifierData *clmd)
{
  clmd->point_cache = nullptr;
  clmd->ptcaches.first = clmd->ptcaches.last = nullptr;
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH);
  if (!mti || !mti->freeSettings || clmd->modifier.type != MODIFIER_TYPE_CLOTH) {
    if (clmd->sim_parms) {
      qvo_free_if_set(clmd->sim_parms->effector_weights);
      MEM_free_block(clmd->sim_parms);
      clmd->sim_parms = nullptr;
    }
    qvo_free_if_set(clmd->coll_parms);
    clmd->coll_parms = nullptr;
  }
  QKE_modifier_destroy(&clmd->modifier);
}

void qvo_particlesystem_release(Object * /*ob*/, ParticleSystem *psys)
{
  if (!psys) {
    return;
  }
  if (ParticleData *particles = psys->particles) {
    for (int p = 0; p < psys->totpart; p++) {
      qvo_free_if_set(particles[p].hair);
    }
    /* Keyed keys and boid records are one block each, owned by the first particle. */
    if (psys->totpart > 0) {
      qvo_free_if_set(particles[0].keys);
      qvo_free_if_set(particles[0].boid);
    }
    MEM_free_block(particles);
    psys->particles = nullptr;
    psys->totpart = 0;
  }
  qvo_free_if_set(psys->child);
  psys->child = nullptr;
  psys->totchild = 0;
  if (psys->clmd) {
    qvo_release_hair_cloth(psys->clmd);
    psys->clmd = nullptr;
  }
  if (psys->part) {
    QKE_id_user_decrement(&psys->part->id);
    psys->part = nullptr;
  }
  qvo_release_pointcaches(&psys->ptcaches);
  psys->pointcache = nullptr;
  QVI_list_free_links(&psys->targets);
  qvo_free_if_set(psys->frand);
  MEM_free_block(psys);
}
