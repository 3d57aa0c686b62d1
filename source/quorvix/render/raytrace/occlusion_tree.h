/* The occlusion tree's records: the nodes the build makes, and the packed copy the lookups walk.
 * Shared with the tests, which walk the built nodes one by one to check the packed walk. */
#pragma once

#include "occlusion.h"

struct MemoryArena;
struct OcclusionCache;

struct OccNode {
  float co[3];
  float area;
  float sh[9];
  float dco;
  /* Distance from the centre to the farthest face corner below: a receiver whose tangent plane
   * has the whole sphere behind it gets nothing from the node. */
  float bound;
  float occlusion;
  float rad[3];
  int childflag;
  union {
    OccNode *node;
    int face;
  } child[8];
  /* Index of the node's packed copies. */
  int walk;
};

/* An inner node as the lookup reads it: the tests of its eight children side by side, so that a
 * child is only read when it adds something. */
struct alignas(64) OccWalkNode {
  float cx[8], cy[8], cz[8];
  /* Node children: the larger of area and radius, which decides whether the child is taken
   * whole. */
  float size[8];
  /* Distance from the child's centre to its farthest face corner. */
  float reach[8];
  /* > 0 a packed node, < 0 the face -(child + 1), 0 empty. */
  int child[8];
};

/* The corners of a packed node's face children side by side (a triangle's third twice), for
 * the test of which lie ahead of a receiver's plane. */
struct alignas(64) OccWalkCorners {
  float x[4][8], y[4][8], z[4][8];
};

/* What a node taken whole contributes. */
struct alignas(64) OccWalkSummary {
  float sh[9];
  float area, occlusion;
  float rad[3];
};

/* A face's corners after the instance transform (a triangle's fourth is unused). */
struct alignas(64) OccWalkFace {
  float c[4][3];
  OcclusionFace face;
  int corners;
};

/* Per face: centre, outward normal and area after the instance transform. */
struct OccFaceCache {
  float co[3], n[3];
  float area;
};

/* A node waiting on a lookup's stack: opened, or taken whole from v (centre - point) and d2,
 * with its solid angle s and 1/|v| already made. */
struct OccWalkEntry {
  int node, whole;
  float v[3], d2;
  float s, invd;
};

struct OcclusionTree {
  MemoryArena *arena;
  float (*co)[3];
  OcclusionFace *face;
  float *occlusion;
  float (*rad)[3];
  OccNode *root;
  OccWalkEntry *stack[OCC_MAX_THREADS];
  int maxdepth, totface;
  float error, distfac;
  int dothreadedbuild, totbuildthread;
  int doindirect;
  OcclusionCache *cache;
  RenderSession *re;
  OccFaceCache *facecache;
  /* The packed walk, in depth-first order from the root at 0, with the faces in tree order. */
  OccWalkNode *walk;
  OccWalkSummary *walk_summary;
  OccWalkFace *walk_face;
  OccWalkCorners *walk_corners;
  void *walk_blocks[4];
  int walk_count;
  /* The largest distance of a face corner from the origin, for the rounding margin of the
   * tests that drop what lies behind a receiver. */
  float extent;
};

/* The form factor of face a of the tree seen from p with normal n. */
float occ_tree_face_form_factor(const OcclusionTree *tree, int a, const float p[3],
                                const float n[3]);
/* A node's summary seen from p along v = centre - p, with d2 = |v|^2 and invd = 1/|v|. */
float occ_node_solid_angle(const float sh[9], float area, const float v[3], float d2, float invd,
                           const float n[3]);

/* acos of four values as the form factors take it: within one unit in the last place of acosf. */
void occ_acos4(const float d[4], float out[4]);
