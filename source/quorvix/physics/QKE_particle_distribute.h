/* Placing particles and children on the emitter's derived mesh: cumulative element weights,
 * even or random assignment of particles to elements, corner weights of a face sample, jitter
 * tables, and the worker body that lets every thread walk one shared random sequence so that a
 * threaded child distribution equals a single-threaded one. */
#pragma once

#include <cstdint>

#include "QKE_particle_dynamics.h"

/* The distribution's from for children (settings use 0..3). */
#define PART_FROM_CHILD 4

struct ChildParticle;
struct DerivedMesh;
struct KDTree;
struct Material;
struct Object;
struct ParticleData;
struct ParticleSystem;
struct ParticleSystemModifierData;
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
  ParticleData *tpars; /* particles of the source system when emitting from particles */
  KDTree *tree;        /* face children: the parents' undeformed places */
  float maxweight;
  int jitlevel, from, cfrom, distr;
  int64_t totpart; /* particles or children to place */

  /* Child paths. */
  ParticleSimContext sim;
  struct PTCacheEdit *edit; /* in particle edit mode: its paths are the parents' */
  float cfra;
  int editupdate, between, steps, totchild, totparent, parent_pass;
  float *vg_length, *vg_clump, *vg_kink, *vg_rough1, *vg_rough2, *vg_roughe, *vg_effector;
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
/* Places totpart particles (from 0..3) or, with from PART_FROM_CHILD, psys->totchild children
 * (face children find their parents among ob's particles) on dm's vertices or faces, or on the
 * particles of the source system. Returns 0 when done, -1 when nothing could be placed (every
 * particle marked invalid, the reason on standard error). density (per vertex) may be null. */
int QKE_particles_distribute_on_dm(Scene *scene, Object *ob, ParticleSystem *psys,
                                   DerivedMesh *dm, int from, const float *density);
/* The entry: from is the settings' from, or PART_FROM_CHILD. Without the system's modifier
 * ("Shape emission not yet possible!") or its mesh every particle is marked invalid. */
void QKE_particles_distribute(Scene *scene, Object *ob, ParticleSystem *psys, int from);
/* On the modifier's mesh: particles are placed on the object's own mesh, children on the
 * modifier's; then the element cache maps the places onto the modifier's mesh. */
void QKE_particles_distribute_on_mesh(Scene *scene, Object *ob, ParticleSystem *psys,
                                      ParticleSystemModifierData *psmd, int from);
/* Every cell of the grid_res^3 grid that lies on (or, for volume, inside) the mesh exists. */
void QKE_particles_distribute_grid(DerivedMesh *dm, ParticleSystem *psys);
/* num_dmcache of every particle: its element in dm (-1 on a deform-only mesh). */
void QKE_particle_element_cache_calc(Object *ob, DerivedMesh *dm, ParticleSystem *psys);
/* Per-vertex weights of the system's vertex group for purpose (0 density ... 11 field), the
 * inverted ones as 1 - w; null without the group or deform weights. Free with MEM_free_block. */
float *QKE_particle_vgroup_weights(DerivedMesh *dm, const ParticleSystem *psys, int purpose);
/* The system particles are emitted from: target_psys of target_ob, or of ob itself. */
ParticleSystem *QKE_particle_emission_source(Object *ob, ParticleSystem *psys);

/* num pairs in [0, 1)^2, spread from seed and relaxed (tables of up to 24 points); false, with
 * jit untouched, when memory runs out. */
bool QKE_jitter_init(float *jit, int num, int seed, float amount);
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
