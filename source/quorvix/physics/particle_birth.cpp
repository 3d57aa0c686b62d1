/*
 * Gives particles their birth time, lifetime, death time and existence flag from the settings,
 * texture factors and random draws. The generator is seeded anew from the system's seed and the
 * particle's index, so one particle can be redone alone without depending on those before it.
 */
#include "QKE_particle_birth.h"
#include "QKE_particle_texture.h"

#include "HOOK_registry.h"
#include "QKE_material.h"
#include "QVI_rand.h"

#include "object_types.h"
#include "particle_types.h"



static void particle_texture_factors_init(ParticleTextureFactors *ptex, float time)
{
  ptex->ivel = ptex->life = ptex->exist = ptex->size = 1.0f;
  ptex->pvel[0] = ptex->pvel[1] = ptex->pvel[2] = 1.0f;
  ptex->length = ptex->clump = ptex->kink = ptex->effector = 1.0f;
  ptex->rough1 = ptex->rough2 = ptex->roughe = 1.0f;
  ptex->time = time;
}

void QKE_particle_initialize(Scene *scene, Object *ob, ParticleSystem *psys, ParticleData *pa,
                             int p)
{
  const ParticleSettings *part = psys->part;
  QVI_rand_global_seed_hashed(unsigned(psys->seed) + unsigned(p) + 125u);
  ParticleTextureFactors ptex;
  // Spreads births evenly by index: particle 1 of 4 gets 0.25, so sta 1 and end 201 mean frame 51
  // unless a texture changes the factor.
  particle_texture_factors_init(&ptex, psys->totpart > 0 ? float(p) / float(psys->totpart) : 0.0f);
  if (part->from != PART_FROM_PARTICLE && part->type != PART_FLUID) {
    Material *ma = QKE_object_material_get(ob, part->omat);
    QKE_particle_texture_get(scene, ob, psys, ma, pa, &ptex, PARTICLE_TEXMAP_INIT);
  }
  const bool hair = part->type == PART_HAIR;
  pa->lifetime = part->lifetime * ptex.life;
  pa->time = hair ? 0.0f : part->sta + (part->end - part->sta) * ptex.time;
  if (hair) {
    pa->lifetime = 100.0f;
  }
  else if (part->randlife != 0.0f) {
    // Must precede dietime. This draw is taken only when randlife is set, so turning it on also
    // changes which number the existence test gets.
    pa->lifetime *= 1.0f - QVI_rand_global_float() * part->randlife;
  }
  pa->dietime = pa->time + pa->lifetime;
  if (!hair && part->distr != PART_DISTR_GRID && part->from != PART_FROM_VERT) {
    if (QVI_rand_global_float() > ptex.exist) {
      pa->flag |= PARS_UNEXIST;
    }
    else {
      pa->flag &= ~PARS_UNEXIST;
    }
  }
  pa->hair_index = 0;
}

void QKE_particles_initialize_all(Scene *scene, Object *ob, ParticleSystem *psys)
{
  if (!psys || !psys->part || !psys->particles) {
    return;
  }
  for (int p = 0; p < psys->totpart; p++) {
    QKE_particle_initialize(scene, ob, psys, psys->particles + p, p);
  }
}
