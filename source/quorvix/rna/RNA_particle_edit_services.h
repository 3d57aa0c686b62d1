/* What the paint and particle-edit definitions need of particle edit mode, which sits above
 * this layer, as named hook slots it fills at start-up. Main thread only. */
#pragma once

struct Object;
struct ParticleSystem;
struct PTCacheEdit;
struct Scene;

/* The edit data particle edit mode uses for an object, and the particle system it edits (null
 * for the edit of a soft-body or cloth cache). */
struct RNA_ParticleEditOf {
  PTCacheEdit *edit;
  ParticleSystem *system;
};

struct RNA_ParticleEditHooks {
  /* The current particle-edit data of ob in scene (none is made); both null without one, and
   * for a null scene or object. Unset: no object has edit data. */
  RNA_ParticleEditOf (*edit_of_object)(Scene *scene, Object *ob);
};

extern RNA_ParticleEditHooks RNA_particle_edit_hooks;
