/* Records of the subdivision kernel, shared by its source files only. Every element record
 * starts with the hash link and the handle; its points and user data follow the header. */
#pragma once

#include "CCGSubSurf.h"

#include <cstring>

enum {
  CCG_VERTEX_AFFECTED = 1,
  CCG_VERTEX_CHANGED = 2,
  CCG_VERTEX_SEAM = 4,
  CCG_EDGE_AFFECTED = 1,
  CCG_FACE_AFFECTED = 1,
};

struct CCGHashEntry {
  CCGHashEntry *next;
  uint32_t handle;
};

struct CCGSubsurfHash {
  CCGHashEntry **buckets;
  int numEntries, curSize, curSizeIdx;
  CCGSubsurfAllocator allocator;
  void *allocatorHandle;
};

/* Per-element counts are 32-bit so that a vertex of any valence fits. */
struct CCGSubsurfVertex {
  CCGSubsurfVertex *next;
  uint32_t handle;
  int numEdges, numFaces;
  short flags, pad;
  CCGSubsurfEdge **edges;
  CCGSubsurfFace **faces;
  /* L + 1 points, then the user data */
};

struct CCGSubsurfEdge {
  CCGSubsurfEdge *next;
  uint32_t handle;
  int numFaces;
  short flags, pad;
  float crease;
  CCGSubsurfVertex *v0, *v1;
  CCGSubsurfFace **faces;
  /* 2^(L+1) + L points, level after level, then the user data */
};

struct CCGSubsurfFace {
  CCGSubsurfFace *next;
  uint32_t handle;
  int numVerts;
  short flags, pad;
  /* numVerts vertex pointers, numVerts edge pointers, the centre, then per corner G interior-edge
   * points and G x G grid points, then the user data */
};

struct CCGSubsurfIterator {
  CCGSubsurfHash *hash;
  int bucket;
  CCGHashEntry *current;
};

struct CCGSubsurf {
  CCGSubsurfHash *vMap, *eMap, *fMap;
  CCGSubsurfMeshSizes meshSizes;
  CCGSubsurfAllocator allocator;
  void *allocatorHandle;
  int subdivLevels;
  int numGrids;
  void *q, *r;
  int calcVertNormals, normalDataOffset;
  int currentAge, useAgeCounts;
  int vertUserAgeOffset, edgeUserAgeOffset, faceUserAgeOffset;
  int syncState;
  int outOfMemory; /* an allocation of the last sync failed */
  CCGSubsurfHash *oldVMap, *oldEMap, *oldFMap;
  int lenTempArrays;
  CCGSubsurfVertex **tempVerts;
  CCGSubsurfEdge **tempEdges;
};

/* Byte layout of the records at the kernel's level count. */
inline size_t ccg_align8(size_t n) { return (n + 7) & ~size_t(7); }
inline int ccg_edge_size(int lvl) { return (1 << lvl) + 1; }
inline int ccg_grid_size(int lvl) { return lvl == 0 ? 1 : (1 << (lvl - 1)) + 1; }

inline size_t ccg_vert_header() { return ccg_align8(sizeof(CCGSubsurfVertex)); }
inline size_t ccg_edge_header() { return ccg_align8(sizeof(CCGSubsurfEdge)); }
inline size_t ccg_face_header(int numVerts)
{
  return ccg_align8(sizeof(CCGSubsurfFace) + 2 * size_t(numVerts) * sizeof(void *));
}
inline size_t ccg_face_num_points(int numVerts, int L)
{
  const size_t G = size_t(ccg_grid_size(L));
  return 1 + size_t(numVerts) * G * (G + 1);
}

inline float *ccg_vert_co(const CCGSubsurf *ss, CCGSubsurfVertex *v, int lvl)
{
  return (float *)((char *)v + ccg_vert_header() + size_t(lvl) * ss->meshSizes.vertDataSize);
}
inline float *ccg_edge_co(const CCGSubsurf *ss, CCGSubsurfEdge *e, int lvl, int x)
{
  const size_t index = size_t((1 << lvl) + lvl - 1 + x);
  return (float *)((char *)e + ccg_edge_header() + index * ss->meshSizes.vertDataSize);
}
/* Point i steps from the end at v. */
inline float *ccg_edge_co_vert(const CCGSubsurf *ss, CCGSubsurfEdge *e, CCGSubsurfVertex *v,
                               int lvl, int i)
{
  return ccg_edge_co(ss, e, lvl, v == e->v0 ? i : ccg_edge_size(lvl) - 1 - i);
}
inline CCGSubsurfVertex **ccg_face_verts(CCGSubsurfFace *f)
{
  return (CCGSubsurfVertex **)((char *)f + sizeof(CCGSubsurfFace));
}
inline CCGSubsurfEdge **ccg_face_edges(CCGSubsurfFace *f)
{
  return (CCGSubsurfEdge **)((char *)f + sizeof(CCGSubsurfFace)) + f->numVerts;
}
inline char *ccg_face_points(CCGSubsurfFace *f) { return (char *)f + ccg_face_header(f->numVerts); }
inline float *ccg_face_center(CCGSubsurfFace *f) { return (float *)ccg_face_points(f); }
/* Interior-edge point x and grid point (x, y) of corner S at level lvl. */
inline float *ccg_face_ie_co(const CCGSubsurf *ss, CCGSubsurfFace *f, int lvl, int S, int x)
{
  const int L = ss->subdivLevels;
  const size_t G = size_t(ccg_grid_size(L));
  const size_t s = size_t(1) << (L - lvl);
  const size_t index = 1 + size_t(S) * (G + G * G) + size_t(x) * s;
  return (float *)(ccg_face_points(f) + index * ss->meshSizes.vertDataSize);
}
inline float *ccg_face_grid_co(const CCGSubsurf *ss, CCGSubsurfFace *f, int lvl, int S, int x,
                               int y)
{
  const int L = ss->subdivLevels;
  const size_t G = size_t(ccg_grid_size(L));
  const size_t s = size_t(1) << (L - lvl);
  const size_t index = 1 + size_t(S) * (G + G * G) + G + size_t(y) * s * G + size_t(x) * s;
  return (float *)(ccg_face_points(f) + index * ss->meshSizes.vertDataSize);
}
inline float *ccg_normal(const CCGSubsurf *ss, float *co)
{
  return (float *)((char *)co + ss->normalDataOffset);
}

inline void *ccg_vert_user(const CCGSubsurf *ss, CCGSubsurfVertex *v)
{
  return (char *)v + ccg_vert_header() +
         ccg_align8(size_t(ss->subdivLevels + 1) * ss->meshSizes.vertDataSize);
}
inline void *ccg_edge_user(const CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  const size_t num = (size_t(1) << (ss->subdivLevels + 1)) + ss->subdivLevels;
  return (char *)e + ccg_edge_header() + ccg_align8(num * ss->meshSizes.vertDataSize);
}
inline void *ccg_face_user(const CCGSubsurf *ss, CCGSubsurfFace *f)
{
  return ccg_face_points(f) +
         ccg_align8(ccg_face_num_points(f->numVerts, ss->subdivLevels) *
                    ss->meshSizes.vertDataSize);
}

inline void ccg_copy(float *d, const float *a) { d[0] = a[0], d[1] = a[1], d[2] = a[2]; }
inline void ccg_zero(float *d) { d[0] = d[1] = d[2] = 0.0f; }
inline void ccg_add(float *d, const float *a) { d[0] += a[0], d[1] += a[1], d[2] += a[2]; }
inline void ccg_sub(float *d, const float *a) { d[0] -= a[0], d[1] -= a[1], d[2] -= a[2]; }
inline void ccg_mul(float *d, float f) { d[0] *= f, d[1] *= f, d[2] *= f; }
inline void ccg_avg4(float *d, const float *a, const float *b, const float *c, const float *e)
{
  for (int i = 0; i < 3; i++) {
    d[i] = (a[i] + b[i] + c[i] + e[i]) * 0.25f;
  }
}
/* d += (a - d) * t */
inline void ccg_lerp_to(float *d, const float *a, float t)
{
  for (int i = 0; i < 3; i++) {
    d[i] += (a[i] - d[i]) * t;
  }
}
/* Unit length, or zero below the single-precision threshold. */
void ccg_normalize(float *n);

/* Hash of elements keyed by handle. */
CCGSubsurfHash *ccg_hash_new(const CCGSubsurf *ss);
void ccg_hash_insert(CCGSubsurfHash *h, CCGHashEntry *e);
CCGHashEntry *ccg_hash_lookup(const CCGSubsurfHash *h, uint32_t handle);
/* Unchains the element with handle from its bucket; null when absent. */
CCGHashEntry *ccg_hash_take(CCGSubsurfHash *h, uint32_t handle);
void ccg_hash_free(CCGSubsurfHash *h, void (*fn)(CCGHashEntry *e, void *user), void *user);

/* The pass after a sync and its pieces; false when its lists could not be allocated. */
bool ccg_subdivide_affected(CCGSubsurf *ss);
void ccg_calc_subdiv_level(CCGSubsurf *ss, CCGSubsurfVertex **verts, CCGSubsurfEdge **edges,
                           CCGSubsurfFace **faces, int numVerts, int numEdges, int numFaces,
                           int curLvl);
void ccg_calc_normals(CCGSubsurf *ss, CCGSubsurfVertex **verts, CCGSubsurfEdge **edges,
                      CCGSubsurfFace **faces, int numVerts, int numEdges, int numFaces);
void ccg_face_grid_normal(const CCGSubsurf *ss, CCGSubsurfFace *f, int lvl, int S, int x, int y,
                          float r_no[3]);
float *ccg_face_grid_point_at_edge(const CCGSubsurf *ss, CCGSubsurfFace *f, CCGSubsurfEdge *e,
                                   int lvl, int x, int y);
