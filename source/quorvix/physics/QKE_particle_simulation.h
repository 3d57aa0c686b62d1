/* Bringing a particle system to the scene frame, and its upkeep: resets, resizing the particle
 * array to the wanted count, reactions to type and physics changes, and the children.
 *
 * Main thread only: the steps reseed and draw from the program-wide generator. */
#pragma once

struct Object;
struct ParticleSimContext;
struct ParticleSystem;
struct PTCacheID;
struct Scene;

/* QKE_particlesystem_reset modes */
#define PSYS_RESET_ALL 1
#define PSYS_RESET_DEPSGRAPH 2
#define PSYS_RESET_CACHE_MISS 4

/* ParticleSystemModifierData.flag */
#define PSYS_MODIFIER_REDISTRIBUTED 0x2
#define PSYS_MODIFIER_COUNTS_CHANGED 0x8
#define PSYS_MODIFIER_DONE 0x20

void QKE_particlesystem_update(Scene *scene, Object *ob, ParticleSystem *psys);
void QKE_particlesystem_step(ParticleSimContext *sim, float cfra);
void QKE_particle_dynamics_step(ParticleSimContext *sim, float cfra);
void QKE_particle_cached_step(ParticleSimContext *sim, float cfra);
void QKE_particle_cache_range(const Scene *scene, const ParticleSystem *psys, int *r_start,
                              int *r_end);
/* Marks every particle whose random value exceeds the shown fraction not displayed. */
void QKE_particle_display_subset(ParticleSimContext *sim);
/* A new effector list for the system, with its curve guides prepared. */
void QKE_particle_effectors_rebuild(ParticleSimContext *sim);

void QKE_particlesystem_reset(ParticleSystem *psys, int mode);
/* count < 0: the count the settings ask for. */
void QKE_particles_realloc(ParticleSimContext *sim, int count);
/* Brings the particle count to the wanted one; new count minus old. */
int QKE_particles_emit(ParticleSimContext *sim, PTCacheID *pid);
void QKE_particlesystem_type_changed(ParticleSimContext *sim);
void QKE_particlesystem_physics_changed(ParticleSimContext *sim);
int QKE_particle_hair_needs_recalc(ParticleSystem *psys);
void QKE_particle_children_update(ParticleSimContext *sim);
int QKE_particle_child_count(const ParticleSystem *psys, const Scene *scene);
int QKE_particle_child_total(const ParticleSystem *psys, const Scene *scene);
void QKE_particle_children_alloc(int count, ParticleSystem *psys);
void QKE_particle_path_cache_update(ParticleSimContext *sim, float cfra);
void QKE_particle_cache_to_memory(Scene *scene, Object *ob, ParticleSystem *psys);
