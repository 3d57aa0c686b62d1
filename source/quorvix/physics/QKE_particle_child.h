/* Child particles: strands that follow one parent particle (particle children) or a weighted mix
 * of up to four parents on the emitter (face children) without being simulated, shaped by kink,
 * clump and roughness; their cached paths, lifetimes and sizes, and the virtual parents of face
 * children.
 *
 * The child path cache is built on the thread that evaluates the scene, split over worker threads
 * from 10000 children on; each worker writes its own children and draws from its own generator. */
#pragma once

struct ChildParticle;
struct DerivedMesh;
struct Material;
struct ParticleCacheKey;
struct ParticleKey;
struct ParticleSettings;
struct ParticleSimContext;
struct ParticleSystem;
struct ParticleTextureFactors;
struct ParticleThread;
struct ParticleThreadContext;

/* ParticleSettings.kink */
#define PART_KINK_NO 0
#define PART_KINK_CURL 1
#define PART_KINK_RADIAL 2
#define PART_KINK_WAVE 3
#define PART_KINK_BRAID 4

/* The system's child paths; edit_update recomputes only children of changed parents. */
void QKE_particle_child_paths_cache(ParticleSimContext *sim, float cfra, int edit_update);
/* 0 when there is nothing to do; otherwise fills the threads' shared context and returns the
 * number of threads to use. */
int QKE_particle_child_path_init(ParticleThreadContext *ctx, ParticleSimContext *sim, float cfra,
                                 int edit_update);
void QKE_particle_child_path_worker(ParticleThread *thread);
void QKE_particle_child_path_make(ParticleThread *thread, ChildParticle *cpa,
                                  ParticleCacheKey *keys, int i);

/* 1 for children that mix parents on the emitter's faces. */
int QKE_particle_is_face_child(const ParticleSettings *part);
void QKE_particle_child_modifier_factors(ParticleSettings *part, ParticleThreadContext *ctx,
                                         ChildParticle *cpa, int from, int index,
                                         const float fw[4], const float orco[3],
                                         ParticleTextureFactors *ptex);
/* parent (null for virtual parents) and its rotation (may be null) shape key at t. */
void QKE_particle_child_modifiers(ParticleSimContext *sim, const ParticleTextureFactors *ptex,
                                  const ParticleKey *parent, const float *parent_rot,
                                  ChildParticle *cpa, const float orco[3],
                                  const float hairmat[4][4], ParticleKey *key, float t);

void QKE_particle_kink(ParticleKey *key, const ParticleKey *parent, const float *parent_rot,
                       float t, float freq, float shape, float amplitude, short type, short axis,
                       const float obmat[4][4]);
void QKE_particle_clump(ParticleKey *key, const ParticleKey *parent, float t, float clumpfac,
                        float clumppow, float factor);
void QKE_particle_rough(const float vec[3], const float mat[4][4], float t, float amount,
                        float size, float threshold, ParticleKey *key);
void QKE_particle_rough_end(const float rand[2], float t, float amount, float shape,
                            ParticleKey *key, const float mat[4][4]);
void QKE_particle_child_offset(const ChildParticle *cpa, ParticleKey *key,
                               const ParticleKey *parent, float flatness, float radius);
/* Bends key k of a path by the system's effectors from the previous key along dir (unit) by
 * length; dir and length become the next segment's. */
void QKE_particle_path_effectors(ParticleSimContext *sim, int p, ParticleCacheKey *key, int k,
                                 int steps, float dir[3], float factor, float *length);
void QKE_particle_strand_normal(const Material *ma, const float surfnor[3], float distance,
                                float vec[3]);

/* Virtual parents: the first of the face children are the parents of the others. */
void QKE_particle_find_parents(ParticleSimContext *sim);
/* The number of face children that act as parents. */
int QKE_particle_virtual_parent_count(const ParticleSystem *psys, int totchild);
/* time normalised to the child's life (0 for a life of 0); birth and death may be null. */
float QKE_particle_child_lifetime(ParticleSystem *psys, const ChildParticle *cpa, float time,
                                  float *birth, float *death);
float QKE_particle_child_size_of(ParticleSystem *psys, const ChildParticle *cpa);
/* Entry k of the system's random table for child (or particle) index i. */
float QKE_particle_child_random(const ParticleSystem *psys, int i, int k);
