/* One dynamics step of Newtonian particles: forces (fields, drag, Brownian motion, gravity) with
 * the four integrators, damping and rotation, and the collision response along the step's path.
 *
 * Main thread only: Brownian motion and collision spreads draw from the program-wide generator. */
#pragma once

struct ListBase;
struct Object;
struct ParticleData;
struct ParticleSettings;
struct ParticleSystem;
struct ParticleSystemModifierData;
struct Scene;

/* What every particle step is handed. colliders: the collider list of the dynamics step, null
 * outside it. */
struct ParticleSimContext {
  Scene *scene;
  Object *ob;
  ParticleSystem *psys;
  ParticleSystemModifierData *psmd;
  ListBase *colliders;
};

/* ParticleSettings.integrator */
#define PART_INT_EULER 0
#define PART_INT_MIDPOINT 1
#define PART_INT_RK4 2
#define PART_INT_VERLET 3

/* Forces and integration of particle p over pa_dfra frames ending at cfra. */
void QKE_particle_forces_apply(ParticleSimContext *sim, int p, float pa_dfra, float cfra);
void QKE_particle_rotate(ParticleData *pa, const ParticleSettings *part, float pa_dfra,
                         float timestep);
/* Bounces particle p off the context's colliders along its path of this step. */
void QKE_particle_deflect(ParticleSimContext *sim, int p, float pa_dfra, float cfra);
/* The nearest hit of the segment from-to (a sphere of radius when above 0) on the colliders
 * other than skip: 1 with the hit's fraction of the segment, its unit normal and object. */
int QKE_particle_collider_cast(ListBase *colliders, Object *skip, const float from[3],
                               const float to[3], float radius, float *r_fraction,
                               float r_normal[3], Object **r_ob);
