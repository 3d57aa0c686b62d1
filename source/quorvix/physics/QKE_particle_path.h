/* Particle paths: per particle a polyline of keys sampled along its life (hair, keyed particles,
 * baked caches), the interpolation of a particle's keys at any time that the paths and the state
 * queries share, and the vertex-group values at a particle's place on the emitter.
 *
 * Main thread only: building reseeds the program-wide generator. The point-cache cursor lives in
 * each interpolation record, so interpolations of different records never disturb each other. */
#pragma once

struct DerivedMesh;
struct HairKey;
struct ListBase;
struct MVert;
struct Object;
struct ParticleData;
struct ParticleKey;
struct ParticleSimContext;
struct ParticleSystem;
struct PointCache;
struct PTCacheMem;
struct PTCacheEdit;
struct PTCacheEditKey;
struct PTCacheEditPoint;
struct Scene;

/* One key of a cached path; the first key of a path holds the number of its last valid key in
 * steps (-1: the path has nothing to show). */
struct ParticleCacheKey {
  float co[3];
  float vel[3];
  float rot[4];
  float col[3];
  float time;
  int steps;
};

static_assert(sizeof(ParticleCacheKey) == 60, "ParticleCacheKey is 15 packed words");

/* Where one particle's keys come from; exactly one source is used, in the order edit point,
 * keyed, point cache, hair keys. */
struct ParticlePathInterp {
  HairKey *hkey[2];
  DerivedMesh *dm; /* hair dynamics: the vertices replace the hair keys' locations */
  MVert *mvert[2];
  int keyed;
  ParticleKey *kkey[2];
  PointCache *cache;
  PTCacheMem *cursor; /* the newer memory frame of the last lookup */
  PTCacheEditPoint *epoint;
  PTCacheEditKey *ekey[2];
  float birthtime, dietime;
  int bspline;
};

/* Paths of keys_per_path keys for count paths in zeroed blocks of at most 1024 paths appended to
 * buffers; the path array (at least one entry), or null (nothing allocated) when memory runs out. */
ParticleCacheKey **QKE_particle_path_buffers_alloc(ListBase *buffers, int count,
                                                   int keys_per_path);

/* The system's parent paths (hair, keyed or baked systems only). */
void QKE_particle_path_cache(ParticleSimContext *sim);
/* The drawing paths of particle-edit data (only points flagged for recalculation once built),
 * then, for hair, the children of the changed strands. */
void QKE_particle_edit_path_cache(Scene *scene, Object *ob, PTCacheEdit *edit, float frame);
/* Frees the edit's drawing paths and their buffers (the edit record stays). */
void QKE_particle_edit_paths_free(PTCacheEdit *edit);

void QKE_particle_interpolation_init(const ParticleData *pa, ParticlePathInterp *pind);
/* Particle p at t of its life, or at -result->time when that is negative on entry; location,
 * velocity and (keyed and cached) rotation are written, the result's time is kept. */
void QKE_particle_interpolate_path(ParticleSystem *psys, int p, const ParticleData *pa, float t,
                                   float fps, ParticlePathInterp *pind, ParticleKey *result);
/* The keys of particle p in the two memory frames around time (newer, older); an index < 0 only
 * resets the cursor. Times past the last frame give the last frame. */
void QKE_particle_cache_keys_at(PointCache *cache, PTCacheMem **cursor, ParticleKey *newer, int p,
                                float time, ParticleKey *older);
void QKE_particle_edit_key_to_key(const PTCacheEditKey *ekey, ParticleKey *key);
/* type < 0: cubic Hermite between keys[1] and keys[2] along their velocities; 1 cardinal,
 * 2 B-spline over the four locations. */
void QKE_particle_interpolate_keys(int type, const ParticleKey keys[4], float t,
                                   ParticleKey *result, int velocity);

/* The value of the per-vertex array at the particle's place on dm; 0 when it cannot be mapped. */
float QKE_particle_value_from_verts(DerivedMesh *dm, int from, const ParticleData *pa,
                                    const float *values);
/* 0 without values or for element -1; vertices their entry, faces the corners' weighted sum. */
float QKE_particle_interpolate_value(DerivedMesh *dm, int from, int index, const float fw[4],
                                     const float *values);
float QKE_particle_value_from_weights(const float w[4], float a, float b, float c, float d,
                                      int use_d);

/* Turns key k's tangent against the previous one into the rotation of key k - 1; tangent is the
 * previous tangent on entry and the new one on return. Key 0 takes rotmat's rotation at k 1. */
void QKE_particle_path_rotations(ParticleCacheKey *keys, int k, int steps, float tangent[3],
                                 const float rotmat[3][3]);
