/* Particle systems of an object: adding and removing them with their "ParticleSystem"
 * modifier, the current system, freeing the parts other steps rebuild, the random table, the
 * enabled check and the shown-particle counts.
 *
 * Main thread only. The random table uses the program-wide generator. */
#pragma once

struct ModifierData;
struct Object;
struct ParticleKey;
struct ParticleSystem;
struct Scene;

#define PSYS_RANDOM_TABLE_SIZE 1024

/* The new system's modifier; null (nothing changed) for an object that is not a mesh. */
ModifierData *QKE_particlesystem_add(Scene *scene, Object *ob, const char *name);
void QKE_particlesystem_remove_current(Scene *scene, Object *ob);
void QKE_particlesystem_destroy(Object *ob, ParticleSystem *psys);

ParticleSystem *QKE_particlesystem_current(Object *ob);
int QKE_particlesystem_current_index(Object *ob);
int QKE_particlesystem_set_current_index(Object *ob, int index);
void QKE_particlesystems_disable_all(Object *ob);
void QKE_particlesystems_enable_all(Object *ob);
int QKE_particlesystem_enabled_check(Object *ob, ParticleSystem *psys);

void QKE_particle_random_table_make(ParticleSystem *psys);
void QKE_particle_free_particles(ParticleSystem *psys);
void QKE_particle_free_keyed_keys(ParticleSystem *psys);
void QKE_particle_free_children(ParticleSystem *psys);
void QKE_particle_free_hair(Object *ob, ParticleSystem *psys, int dynamics);

int QKE_particle_count_shown(const ParticleSystem *psys);
int QKE_particle_count_shown_of_share(const ParticleSystem *psys, int n, int k);
float QKE_particle_time_step(const ParticleSystem *psys);
void QKE_particle_key_copy(ParticleKey *to, const ParticleKey *from, int with_time);
