/* Particle systems of an object: adding and removing them with their "ParticleSystem"
 * modifier, the current system, freeing the parts other steps rebuild, the random table, the
 * enabled check and the shown-particle counts.
 *
 * Main thread only. The random table uses the program-wide generator. */
#pragma once

struct ModifierData;
struct Object;
struct PTCacheEdit;
struct ParticleDupliWeight;
struct ParticleKey;
struct ParticleSettings;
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
/* After the settings changed: with boid physics every particle gets a record of one block the
 * first particle owns (kept when there is one); with any other the block is freed. A system
 * without particles is left alone. On no memory the particles stay without records. */
void QKE_particlesystem_match_boid_records(ParticleSystem *psys);
void QKE_particle_free_hair(Object *ob, ParticleSystem *psys, int dynamics);

int QKE_particle_count_shown(const ParticleSystem *psys);
int QKE_particle_count_shown_of_share(const ParticleSystem *psys, int n, int k);
float QKE_particle_time_step(const ParticleSystem *psys);
void QKE_particle_key_copy(ParticleKey *to, const ParticleKey *from, int with_time);

/* Queries and upkeep (particle_queries.cpp). */

/* The 3D view's draw buffers of a system (its pdd): released with the record, marked out of
 * date when the particles move. */
struct QKE_ParticleDrawHooks {
  void (*draw_data_release)(ParticleSystem *psys);
  void (*draw_data_outdate)(ParticleSystem *psys);
};
extern QKE_ParticleDrawHooks QKE_particle_draw_hooks;

/* For settings that render a group: one weight per group object (new ones count 1), the
 * current one returned (none marked: the first is marked and null returned). Otherwise the
 * weights are freed and null returned. */
ParticleDupliWeight *QKE_particle_dupli_weights_sync(ParticleSettings *part);
/* Library settings become local, or local users get a copy when library objects use them too. */
void QKE_particlesettings_make_local(ParticleSettings *part);
int QKE_particle_in_edit_mode(Scene *scene, ParticleSystem *psys);
int QKE_particle_hair_edited(ParticleSystem *psys);
int QKE_particle_uses_gravity(Scene *scene, ParticleSystem *psys);
/* The lattice of the first "Lattice" modifier after the system's, prepared for deforming ob;
 * null in edit mode or without one. The caller ends the deformation. */
Object *QKE_particle_lattice_object(Scene *scene, Object *ob, ParticleSystem *psys);
/* Any output may be null. */
void QKE_particle_key_from(const ParticleKey *key, float loc[3], float vel[3], float rot[4],
                           float *time);
/* The parent and child path arrays with their key buffers (and the edit's paths when given). */
void QKE_particle_free_path_cache(ParticleSystem *psys, PTCacheEdit *edit);
void QKE_particle_free_child_path_cache(ParticleSystem *psys);
void QKE_particle_free_draw_data(ParticleSystem *psys);
