/* Dupli lists: the instances an object generates (its children at its vertices or faces,
 * itself at a series of frames, the members of a group, an object or group per particle, an
 * object per character of a text), each an existing object with the world matrix to draw it at.
 * While a list exists the instanced objects carry their parent's layers (and top-level group
 * members the instance matrix); releasing the list puts them back. */
#pragma once

struct Group;
struct ID;
struct ListBase;
struct Object;
struct ParticleData;
struct ParticleKey;
struct ParticleSettings;
struct ParticleSystem;
struct Scene;

ListBase *QKE_object_make_duplilist(Scene *scene, Object *ob);
void QKE_object_release_duplilist(ListBase *list);
/* An estimate of the number of instances. */
int QKE_object_dupli_count(Object *ob);
void dupli_list_fill(ID *id, Scene *scene, Object *ob, ListBase *list, const float space[4][4],
                     int level, int animated);

/* What particle instancing and counting need of the physics kernel, which fills the slots when
 * it is built. While they are empty particle systems give no instances and count none. A
 * particle is named by its visit index: below totpart a parent, above it child index -
 * totpart. */
struct QKE_ParticleServiceHooks {
  /* 1 when the system is enabled for the current use (viewport or render). */
  int (*system_enabled)(Object *ob, ParticleSystem *psys);
  /* Group rendering: drops weights whose object left the group, adds missing ones. */
  void (*group_weights_check)(ParticleSettings *part);
  /* Prepares the lattice deformation of the system (QKE_particle_lattice_deform_end ends it). */
  void (*lattice_deform_begin)(Scene *scene, Object *ob, ParticleSystem *psys);
  /* 1 with the state (location, rotation) of parent particle p at state->time. */
  int (*state_at)(Scene *scene, Object *ob, ParticleSystem *psys, int p, ParticleKey *state);
  /* The orientation of particle visit's cached hair or child path with the path's first point
   * as translation, and its scale factor; 0 when it has no cached path. */
  int (*dupli_path_matrix)(Scene *scene, Object *ob, ParticleSystem *psys, int visit,
                           float mat[4][4], float *scale);
  /* The size of child particle child at time. */
  float (*child_size)(ParticleSystem *psys, int child, float time);
  /* The UV and undeformed coordinates of particle visit's place on the emitter ob. */
  void (*texture_coords)(Object *ob, ParticleSystem *psys, int visit, float uv[2], float orco[3]);
  /* The instances drawn for the system's object, and for object index of a group of size. */
  int (*count_instances)(ParticleSystem *psys);
  int (*count_group_instances)(ParticleSystem *psys, int group_size, int index);
};
extern QKE_ParticleServiceHooks QKE_particle_service_hooks;

/* Finishes the lattice deformation lattice_deform_begin prepared, if any. */
void QKE_particle_lattice_deform_end(ParticleSystem *psys);
