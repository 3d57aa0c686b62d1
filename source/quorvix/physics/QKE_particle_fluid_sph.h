/* SPH fluid particles: after the Newtonian forces each particle is corrected by its neighbours
 * within a radius (viscosity, springs, double density relaxation, buoyancy), against its own
 * system and every target system. Also the per-system KD tree of alive particles that fluid and
 * boid neighbour queries use. Main thread only. */
#pragma once

struct KDTree;
struct Object;
struct ParticleData;
struct ParticleSettings;
struct ParticleSimContext;
struct ParticleSystem;
struct ParticleTarget;
struct SPHFluidSettings;

/* Rebuilds psys's tree unless it exists for cfra. Null psys: nothing. */
void QKE_particle_tree_update(ParticleSystem *psys, float cfra);
/* Defaults of new fluid settings into part->fluid (which must exist). */
void QKE_particle_fluid_defaults(ParticleSettings *part);
/* The fluid correction of pa over pa_dfra frames against its own system and its targets. A step
 * of no time leaves the particle as it is. */
void QKE_particle_fluid_sph_apply(ParticleSettings *part, ParticleData *pa,
                                  ParticleSimContext *sim, ParticleSystem *psys, float pa_dfra,
                                  float cfra);
/* The correction against one system (its tree and particles, fluid settings fluid). */
void QKE_particle_fluid_sph_system(ParticleSystem *tree_psys, ParticleData *pa,
                                   SPHFluidSettings *fluid, ParticleSimContext *sim,
                                   float pa_dfra, float cfra, float mass);
/* The target's particle system (target->ob when set and not ob, else ob; system number
 * target->psys, 1-based), setting or clearing the target's valid bit; null when none. */
ParticleSystem *QKE_particle_target_system(Object *ob, ParticleTarget *target);
