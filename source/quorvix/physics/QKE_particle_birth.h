/* Particle initialisation: birth time, lifetime and existence of each particle, repeatable per
 * particle through the program-wide generator seeded from the system's seed.
 *
 * Main thread only: it reseeds the program-wide generator. */
#pragma once

struct Material;
struct Object;
struct ParticleData;
struct ParticleKey;
struct ParticleSystem;
struct Scene;

/* What a particle's textures scale, set up by the caller and folded by the texture pass. */
struct ParticleTextureFactors {
  float ivel, time, life, exist, size;
  float pvel[3];
  float length, clump, kink, effector;
  float rough1, rough2, roughe;
};

/* Texture-mapping masks of the emission. */
#define PARTICLE_TEXMAP_INIT 0x1F
#define PARTICLE_TEXMAP_IVEL 0x20

void QKE_particle_initialize(Scene *scene, Object *ob, ParticleSystem *psys, ParticleData *pa,
                             int p);
void QKE_particles_initialize_all(Scene *scene, Object *ob, ParticleSystem *psys);

/* Birth state of a particle at cfra with time step dtime (may be 0): location, velocity,
 * rotation and angular velocity in world space on the emitter, and whether it is alive. */
void QKE_particle_reset(Scene *scene, Object *ob, ParticleSystem *psys, ParticleData *pa,
                        float dtime, float cfra);
void QKE_particles_reset_all(int from, Scene *scene, Object *ob, ParticleSystem *psys, float dtime,
                             float cfra);
