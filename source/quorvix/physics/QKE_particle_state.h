/* Where a particle is, how fast it moves and how it is turned at a time, answered from the last
 * two simulated states; nothing is computed in advance or stored. */
#pragma once

struct ParticleKey;
struct ParticleSimContext;
struct ParticleSystem;
struct Object;
struct Scene;

/* Particle or child p (p >= totpart: child p - totpart) along its path: the state's time is the
 * fraction of its life in [0, 1], or minus an absolute time. The state's time is kept. */
void QKE_particle_on_path(ParticleSimContext *sim, int p, ParticleKey *state, int vel);
/* Particle or child p's state at the state's time (a value <= 0: the scene's current frame).
 * Unless always, unborn particles without "unborn" and dead ones without "died" give 0 and leave
 * the state untouched; face children have states only in keyed systems. */
int QKE_particle_state_at(ParticleSimContext *sim, int p, ParticleKey *state, int always);
/* The same for the system psys of ob, through its particle modifier. */
int QKE_particle_state_get(Scene *scene, Object *ob, ParticleSystem *psys, int p,
                           ParticleKey *state, int always);
