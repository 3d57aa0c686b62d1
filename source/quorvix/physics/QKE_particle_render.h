/* A system's viewport caches kept aside while a render evaluates it with render settings, the
 * render's view, and the simplification of child strands on faces small on screen. */
#pragma once

#include "listbase_types.h"

struct ChildParticle;
struct DerivedMesh;
struct Object;
struct ParticleCacheKey;
struct ParticleSystem;
struct ParticleThreadContext;

/* One face of the undeformed emitter mesh under simplification. */
struct SimplifyFaceElem {
  int curchild, totchild, reduce;
  float lambda, t, scalemin, scalemax;
};

struct ParticleRenderData {
  ChildParticle *child;
  ParticleCacheKey **pathcache, **childcache;
  ListBase pathcachebufs, childcachebufs;
  int totchild, totcached, totchildcache;
  DerivedMesh *dm;
  int totdmvert, totdmedge, totdmface;
  float mat[4][4];     /* viewmat x winmat */
  float viewmat[4][4]; /* object space to view space */
  float winmat[4][4];
  int winx, winy;
  int dosimplify;
  int timeoffset;
  SimplifyFaceElem *elems; /* per undeformed face */
  int *origindex;          /* the emitter's undeformed-face layer, or null */
};

/* While a render runs (the global rendering flag) and only once: keeps the viewport caches and
 * the emitter mesh aside and records the render's view. */
void QKE_particle_render_set(Object *ob, ParticleSystem *psys, const float viewmat[4][4],
                             const float winmat[4][4], int winx, int winy, int timeoffset);
/* Drops the render-time caches and puts the viewport ones back. */
void QKE_particle_render_restore(Object *ob, ParticleSystem *psys);
/* The children kept of tot after simplification (ctx->index compacted, ctx->skip set). */
int QKE_particle_render_simplify_distribution(ParticleThreadContext *ctx, int tot);
/* The face's area in pixels^2 on the render, and the factor for lying off screen. */
float QKE_particle_render_projected_area(ParticleSystem *psys, const float centre[3], float area,
                                         double vprate, float *r_viewport);
/* 1 with params = (scale, alpha) when the child is simplified; called once per child in order. */
int QKE_particle_render_simplify_params(ParticleSystem *psys, const ChildParticle *cpa,
                                        float params[2]);

struct ParticleData;
struct ParticleSettings;
struct ParticleSimContext;
struct ParticleSystemModifierData;

/* The texture coordinates and undeformed place on the emitter of an object duplicated at a
 * particle (pa) or a child (cpa, when pa is null). */
void QKE_particle_dupli_texture(ParticleSystem *psys, ParticleSettings *part,
                                ParticleSystemModifierData *psmd, const ParticleData *pa,
                                const ChildParticle *cpa, float uv[2], float orco[3]);

/* The orientation (rows: path direction, side, normal) of an object duplicated along the path
 * keys of a particle (pa) or a child (cpa, when pa is null), and its scale: the path's length. */
void QKE_particle_dupli_path_transform(ParticleSimContext *sim, const ParticleData *pa,
                                       const ChildParticle *cpa, const ParticleCacheKey *keys,
                                       float mat[4][4], float *scale);
