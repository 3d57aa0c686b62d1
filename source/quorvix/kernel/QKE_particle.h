/* Particle settings data blocks (code "PA"): creation with their defaults, duplication and
 * freeing, with the boid settings, force fields, effector weights, SPH fluid settings and dupli
 * weights they own; and the lookup of the modifier that owns a particle system. The simulation
 * and the particle systems' own life cycle belong to the physics kernel.
 *
 * Main thread only; every function accepts null and then does nothing (or returns null). */
#pragma once

struct BoidSettings;
struct Main;
struct Object;
struct ParticleSettings;
struct ParticleSystem;
struct ParticleSystemModifierData;

/* Fills a zero-filled record with the defaults of new settings, giving it effector weights
 * (no group) when it has none. */
void QKE_particlesettings_defaults(ParticleSettings *part);
/* New settings named name (made unique) with one user and the defaults, in main (null: the
 * current main database). Null when there is no main database or memory ran out. */
ParticleSettings *QKE_particlesettings_create(const char *name, Main *main);
/* A copy in the current main database (one user, unique name) that owns duplicates of the
 * force fields, boid settings, effector weights, fluid settings and dupli weights; the users of
 * the force fields' textures are counted. Null on failure. */
ParticleSettings *QKE_particlesettings_duplicate(ParticleSettings *part);
/* Frees what the settings own (animation data, force fields, effector weights, dupli weights,
 * boid settings, fluid settings), not the record; the pointers end null. */
void QKE_particlesettings_free(ParticleSettings *part);

/* Frees each state's rules, conditions and actions, the states and the record. */
void QKE_boid_settings_free(BoidSettings *boids);
/* A deep copy (states and their three lists); null on no memory. */
BoidSettings *QKE_boid_settings_copy(const BoidSettings *boids);

/* The "ParticleSystem" modifier of ob whose psys is psys, or null. */
ParticleSystemModifierData *QKE_particlesystem_modifier(Object *ob, ParticleSystem *psys);

/* Installs the "PA" type's free and copy. Once at start-up. */
void QKE_particle_idtype_init(void);
