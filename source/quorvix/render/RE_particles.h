/* What the particle conversion needs of the physics kernel: its path-cache key (the kernel's own
 * record) and simulation-context records, the billboard record both sides share, and the slots
 * of the kernel's particle evaluations. The physics kernel fills the slots once at start-up;
 * while a slot is null its feature is missing: without the state and path slots the particles
 * that need them are skipped, without billboard_make no billboard is drawn. */
#pragma once

#include "QKE_particle_path.h" /* ParticleCacheKey */

struct DerivedMesh;
struct ChildParticle;
struct Object;
struct ParticleKey;
struct ParticleSystem;
struct ParticleSystemModifierData;
struct Scene;


/* The particle simulation context of one system. */
struct ParticleSimulationData {
  Scene *scene;
  Object *ob;
  ParticleSystem *psys;
  ParticleSystemModifierData *psmd;
};

/* ParticleBillboardInput.align */
#define PART_BB_X 0
#define PART_BB_Y 1
#define PART_BB_Z 2
#define PART_BB_VIEW 3
#define PART_BB_VEL 4
/* ParticleBillboardInput.anim */
#define PART_BB_ANIM_NONE 0
#define PART_BB_ANIM_TIME 1
#define PART_BB_ANIM_ANGLE 2
/* ParticleBillboardInput.split_offset */
#define PART_BB_OFF_NONE 0
#define PART_BB_OFF_LINEAR 1
#define PART_BB_OFF_RANDOM 2

struct ParticleBillboardInput {
  Object *facing_object;
  float position[3]; /* world space */
  float velocity[3];
  float offset[2];
  float size, tilt, random, time;
  int uv_layers[3]; /* plain, time/number and split coordinates; negative: none */
  int lock;
  int index, count;
  short align, uv_split, anim, split_offset;
};

/* Position of a face child: its emitter face and weights, no cache index. */
#define PARTICLE_DMCACHE_CHILD (-2)

struct RE_ParticleHooks {
  void (*keyed_targets_count)(ParticleSimulationData *sim);
  /* Non-zero when the state of particle or child index at the context's time was computed. */
  int (*state_at)(ParticleSimulationData *sim, int index, ParticleKey *state, int always);
  /* Location (and velocity with vel) on the path at state->time. */
  void (*path_state_at)(ParticleSimulationData *sim, int index, ParticleKey *state, int vel);
  float (*child_lifetime)(ParticleSimulationData *sim, ChildParticle *cpa, float time,
                          float *birth, float *death);
  float (*child_size_of)(ParticleSystem *psys, ChildParticle *cpa, float time,
                         float *random_size);
  /* 1 with factors (size, fade) when the child is simplified. */
  int (*render_simplify)(ParticleSystem *psys, ChildParticle *cpa, float factors[2]);
  /* The lattice that deforms the system with its deform cache prepared, or null. */
  Object *(*lattice_object)(ParticleSimulationData *sim);
  void (*billboard_make)(const ParticleBillboardInput *bb, float centre[3], float xvec[3],
                         float yvec[3], float normal[3]);
  /* Switching a particle system to its render settings. */
  void (*particlesystem_render_begin)(Object *ob, ParticleSystem *psys, float viewmat[4][4],
                                      float winmat[4][4], int winx, int winy, int timeoffset);
};

extern RE_ParticleHooks RE_particle_hooks;
