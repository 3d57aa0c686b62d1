/* Where a particle is, how fast it moves and how it is turned at a time, answered from the last
 * two simulated states; nothing is computed in advance or stored. */
#pragma once

struct ParticleKey;
struct ParticleSimContext;
struct ParticleSystem;
struct Object;
struct Scene;

/* Particle p's state at the state's time (a value <= 0: the scene's current frame). Unless
 * always, unborn particles without "unborn" and dead ones without "died" give 0 and leave the
 * state untouched. Children and keyed systems have no state until their paths exist: 0. */
int QKE_particle_state_at(ParticleSimContext *sim, int p, ParticleKey *state, int always);
/* The same for the system psys of ob, through its particle modifier. */
int QKE_particle_state_get(Scene *scene, Object *ob, ParticleSystem *psys, int p,
                           ParticleKey *state, int always);
