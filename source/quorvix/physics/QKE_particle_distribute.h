/* Placing particles and children on the emitter's derived mesh: cumulative element weights,
 * even or random assignment of particles to elements, corner weights of a face sample, jitter
 * tables, and the worker body that lets every thread walk one shared random sequence so that a
 * threaded child distribution equals a single-threaded one. */
#pragma once

#include <cstdint>

/* The distribution's from for children (settings use 0..3). */
#define PART_FROM_CHILD 4

struct ChildParticle;
struct DerivedMesh;
struct Material;
struct Object;
struct ParticleData;
struct ParticleSystem;
struct RNG;
struct Scene;

/* Shared, read-only for the workers except the records each one owns. */
struct ParticleThreadContext {
  Scene *scene;
  Object *ob;
  ParticleSystem *psys;
  DerivedMesh *dm;
  Material *ma;
  float *jit;      /* 2 * jitlevel floats in [0, 1) */
  float *jitoff;   /* per element: float index into jit */
  float *weight;   /* per element */
  int *index;      /* per particle: chosen element */
  int *skip;       /* per child: children removed by simplification, or null */
  ParticleData *tpars;
  float maxweight;
  int jitlevel, from, cfrom, distr;
  int64_t totpart; /* particles or children to place */
};

struct ParticleThread {
  ParticleThreadContext *ctx;
  RNG *rng, *rng_path;
  int num, tot;
};

/* The element whose cumulative range [sum[i], sum[i+1]] holds value, searched in 0..last. */
int QKE_particle_distribution_search(int last, const float *sum, float value);
/* Corner weights of the sample (u, v) on a triangle (quad 0) or a quad. */
void QKE_particle_uv_to_weights(int quad, float u, float v, float w[4]);
/* sum gets totelem + 1 cumulative fractions of weight; index[p] the element of each of the
 * totpart particles; jitoff the position that chose each element. random draws from the
 * program-wide generator, else the particles are spread evenly. */
void QKE_particle_distribution_assign(const float *weight, int totelem, int64_t totpart,
                                      bool random, float *sum, int *index, float *jitoff);

/* Per-element weights of a distribution over dm's vertices (from 0) or faces: face areas when
 * area is set (in orco space when given), else 1 each; multiplied by the density weights per
 * vertex (a face by its corners' mean) when given. Returns the largest normalised weight. */
float QKE_particle_distribution_weights(DerivedMesh *dm, int from, bool area,
                                        const float (*orco)[3], const float *density,
                                        float *weight);
/* Places totpart particles (from 0..2) or, with from PART_FROM_CHILD, psys->totchild children
 * on dm's vertices or faces. Returns 0 when done, -1 when nothing could be placed (every
 * particle marked invalid, the reason on standard error). density may be null. */
int QKE_particles_distribute_on_dm(Scene *scene, ParticleSystem *psys, DerivedMesh *dm, int from,
                                   const float *density);
void QKE_jitter_hammersley(int seed, float *jit, int num, float amount);

/* tot threads sharing ctx, each with its generator seeded seed + 31415926; null on no memory. */
ParticleThread *QKE_particle_threads_create(ParticleThreadContext *ctx, int tot, int seed);
void QKE_particle_threads_free(ParticleThread *threads);
/* The thread count of a distribution: the scene's fixed render threads, else the processors. */
int QKE_particle_thread_count(const Scene *scene);

void QKE_particle_distribute_one(ParticleThread *thread, ParticleData *pa, ChildParticle *cpa,
                                 int64_t p);
/* Worker body: children when ctx->from is 4, else particles num, num + tot, ... */
void QKE_particles_distribution_exec(ParticleThread *thread);
/* Runs every thread's worker, on worker threads when there are two or more. */
void QKE_particles_distribution_run(ParticleThread *threads);
