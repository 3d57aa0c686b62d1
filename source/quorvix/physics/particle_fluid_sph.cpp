/* SPH fluid particles (viscoelastic, after Clavet, Beaudoin and Poulin, "Particle-based
 * Viscoelastic Fluid Simulation", 2005) and the particle tree their neighbour queries use. */
#include "QKE_particle_fluid_sph.h"

#include <cmath>

#include "MEM_guardedalloc.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"

#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

// Rebuilds the neighbour tree unless the stored one is already marked with cfra. Points carry the
// particle's array index, which is how a hit leads back to its ParticleData in
// QKE_particle_fluid_sph_system. If no tree can be created, psys->tree is null and that function
// returns without moving the particle.
void QKE_particle_tree_update(ParticleSystem *psys, float cfra)
{
  if (!psys) {
    return;
  }
  if (psys->tree && psys->tree_frame == cfra) {
    return;
  }
  QVI_kdtree_delete(psys->tree);
  psys->tree = QVI_kdtree_create(psys->totpart);
  if (!psys->tree) {
    return;
  }
  for (int p = 0; p < psys->totpart; p++) {
    const ParticleData *pa = psys->particles + p;
    if (!(pa->flag & (PARS_UNEXIST | PARS_NO_DISP)) && pa->alive == PARS_ALIVE) {
      // A state that already stands at cfra has been advanced, so the start of the step is in
      // prev_state; otherwise state.co is still the start. Mixing the two would make the
      // neighbours depend on the order in which particles are updated.
      const float *co = pa->state.time != cfra ? pa->state.co : pa->prev_state.co;
      QVI_kdtree_add_point(psys->tree, p, co, nullptr);
    }
  }
  QVI_kdtree_build(psys->tree);
  psys->tree_frame = psys->cfra;
}

void QKE_particle_fluid_defaults(ParticleSettings *part)
{
  SPHFluidSettings *fluid = part ? part->fluid : nullptr;
  if (!fluid) {
    return;
  }
  fluid->spring_k = 0.0f;
  fluid->radius = 0.5f;
  fluid->rest_length = 0.5f;
  fluid->viscosity_omega = 2.0f;
  fluid->viscosity_beta = 0.0f;
  fluid->stiffness_k = 0.1f;
  fluid->stiffness_knear = 0.05f;
  fluid->rest_density = 10.0f;
  fluid->buoyancy = 0.0f;
}

// target->psys counts from 1, and a target without an object means ob itself. The valid flag is
// refreshed on the way, so it tells the outcome of the latest lookup.
ParticleSystem *QKE_particle_target_system(Object *ob, ParticleTarget *target)
{
  Object *owner = (target->ob && target->ob != ob) ? target->ob : ob;
  ParticleSystem *psys = owner ? static_cast<ParticleSystem *>(
                                     QVI_list_link_at(&owner->particlesystem, target->psys - 1)) :
                                 nullptr;
  if (psys) {
    target->flag |= PTARGET_VALID;
  }
  else {
    target->flag &= ~PTARGET_VALID;
  }
  return psys;
}

/* Neighbours within radius of the start of the step. The particle itself is left out by identity
 * rather than as the nearest hit: it is not in the tree while dying, and a target system's nearest
 * hit is a real neighbour. */
void QKE_particle_fluid_sph_system(ParticleSystem *tree_psys, ParticleData *pa,
                                   SPHFluidSettings *fluid, ParticleSimContext *sim,
                                   float pa_dfra, float /*cfra*/, float mass)
{
  if (!fluid || !tree_psys || !tree_psys->tree || mass == 0.0f) {
    return;
  }
  const float dtime = pa_dfra * QKE_particle_time_step(sim->psys);
  if (dtime == 0.0f) {
    return;
  }
  const float massfactor = 1.0f / mass;
  const float radius = fluid->radius;
  float start[3], v[3], end[3];
  QVI_v3_copy(start, pa->prev_state.co);
  QVI_v3_copy(v, pa->state.vel);

  KDTreeNearestHit *hits = nullptr;
  // A radius of zero or less finds nothing, which also keeps the divisions by radius in the loops
  // below from running.
  int found = radius > 0.0f ?
                        QVI_kdtree_range_search(tree_psys->tree, radius, start, nullptr, &hits) :
                        0;
  /* Pack out the particle itself. */
  const int self = tree_psys == sim->psys ? int(pa - tree_psys->particles) : -1;
  int kept = 0;
  for (int n = 0; n < found; n++) {
    if (hits[n].index != self) {
      hits[kept++] = hits[n];
    }
  }
  found = kept;
  const bool viscosity = fluid->viscosity_omega > 0.0f || fluid->viscosity_beta > 0.0f;
  for (int n = 0; n < found; n++) {
    float dir[3];
    QVI_v3_sub(dir, hits[n].co, start);
    QVI_v3_normalize(dir);
    const float q = hits[n].dist / radius;
    if (viscosity) {
      float rel[3];
      QVI_v3_sub(rel, v, tree_psys->particles[hits[n].index].prev_state.vel);
      const float u = QVI_v3_dot(dir, rel);
      // Only a closing pair is damped: dir points at the neighbour, so u is positive while the gap
      // shrinks. v changes inside the loop, so later hits see the velocity as already damped.
      if (u > 0.0f) {
        QVI_v3_madd(v, v, dir,
                    -massfactor * dtime * (1.0f - q) *
                        (fluid->viscosity_omega * u + fluid->viscosity_beta * u * u) * 0.5f);
      }
    }
  }
  if (fluid->spring_k > 0.0f) {
    for (int n = 0; n < found; n++) {
      float dir[3];
      QVI_v3_sub(dir, hits[n].co, start);
      QVI_v3_normalize(dir);
      const float q = hits[n].dist / radius;
      // rest_length is a fraction of the radius, like q. With rest_length 0.5, a neighbour at q =
      // 0.25 gives a negative factor and pushes the particle away; one at q = 0.75 pulls it
      // closer.
      QVI_v3_madd(v, v, dir,
                  -massfactor * fluid->spring_k * dtime * 10.0f * (1.0f - fluid->rest_length) *
                      (fluid->rest_length - q));
    }
  }
  QVI_v3_madd(end, start, v, dtime);

  float density = 0.0f, near_density = 0.0f;
  for (int n = 0; n < found; n++) {
    // With radius 0.5, a neighbour at distance 0.25 has w = 0.5 and adds 0.25 to density and 0.125
    // to near_density, so the near sum fades faster with distance.
    const float w = 1.0f - hits[n].dist / radius;
    density += w * w;
    near_density += w * w * w;
  }
  density *= mass;
  near_density *= mass;
  const float pressure = fluid->stiffness_k * (density - fluid->rest_density);
  const float near_pressure = fluid->stiffness_knear * near_density;
  for (int n = 0; n < found; n++) {
    float dir[3];
    QVI_v3_sub(dir, hits[n].co, start);
    QVI_v3_normalize(dir);
    const float w = 1.0f - hits[n].dist / radius;
    // With a positive stiffness_k, a density above rest_density pushes the particle away from its
    // neighbours and a lower one draws it in.
    QVI_v3_madd(end, end, dir,
                -massfactor * dtime * dtime * (pressure * w + near_pressure * w * w) * 0.5f);
  }
  if (fluid->buoyancy >= 0.0f && sim->scene && QKE_particle_uses_gravity(sim->scene, sim->psys)) {
    QVI_v3_madd(end, end, sim->scene->physics_settings.gravity,
                massfactor * dtime * dtime * fluid->buoyancy * (density - fluid->rest_density) *
                    0.5f);
  }
  QVI_v3_copy(pa->state.co, end);
  // The velocity is derived from the whole displacement, so the pressure and buoyancy shifts
  // applied to end reach it too.
  QVI_v3_sub(pa->state.vel, end, start);
  QVI_v3_scale(pa->state.vel, pa->state.vel, 1.0f / dtime);
  if (hits) {
    MEM_free_block(hits);
  }
}

// Runs the particle against its own system, then against each target. Every call that does its
// work restarts from prev_state.co but takes the state.vel left by the one before, so the effects
// add up through the velocity and the last position written stands. A target brings its own fluid
// settings, while the mass stays this particle's. The trees have to be built beforehand, as a
// system without one is passed over.
void QKE_particle_fluid_sph_apply(ParticleSettings *part, ParticleData *pa,
                                  ParticleSimContext *sim, ParticleSystem *psys, float pa_dfra,
                                  float cfra)
{
  const float mass = part->mass;
  QKE_particle_fluid_sph_system(psys, pa, part->fluid, sim, pa_dfra, cfra, mass);
  for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
       pt = pt->next) {
    ParticleSystem *target = QKE_particle_target_system(sim->ob, pt);
    if (target && target->part) {
      QKE_particle_fluid_sph_system(target, pa, target->part->fluid, sim, pa_dfra, cfra, mass);
    }
  }
}
