/* What the "Explode" and "ParticleInstance" modifiers read of particle systems, from the physics
 * kernel above this module, which fills the slots at start-up (the lattice deformation and
 * child sizes come through QKE_particle_service_hooks). Unset slots: the modifiers pass their
 * input on. Main thread only. */
#pragma once

struct DerivedMesh;
struct Object;
struct ParticleKey;
struct ParticleSystem;
struct Scene;

struct MOD_ParticleHooks {
  /* Particle or child p of psys on ob at state->time (<= 0: the scene's frame), whether born,
   * alive or dead; 1 with the state's location and rotation filled. */
  int (*state_at)(Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state);
  /* Where an element record of the emission source from (index on the undeformed emitter,
   * index_dmcache on dm, weights fw, depth foffset) lies on the emitter mesh dm. */
  void (*place_on_emitter)(DerivedMesh *dm, int from, int index, int index_dmcache,
                           const float fw[4], float foffset, float r_co[3]);
  /* Particle or child p along its path at state->time (a fraction of its life): the location,
   * and with vel its velocity. */
  void (*on_path)(Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state,
                  int vel);
};
extern MOD_ParticleHooks MOD_particle_hooks;
