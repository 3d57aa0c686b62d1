/* Sculpt bounding-volume hierarchy: a binary tree of axis-aligned boxes over the faces of a mesh
 * or the grids of a multi-resolution surface. Leaves own their primitives and the vertices used
 * in them, hold the GPU draw buffers of their part of the surface, and carry flags saying what
 * must be recomputed after a stroke. The tree never owns the mesh or grid arrays, which must
 * outlive it.
 *
 * No lock: searches keep their state in the call; building, updating and drawing write to the
 * tree and the mesh. */
#pragma once

#include "dmgrid_types.h"
#include "meshdata_types.h"

struct GHash;
struct GPU_Buffers; /* the GPU layer's draw buffers of one leaf */

struct PBVHBox {
  float min[3], max[3];
};

/* PBVHTreeNode.flag */
enum {
  PBVH_LEAF = 1,
  PBVH_UPDATE_NORMALS = 2, /* vertex (mesh) or face (grids) normals */
  PBVH_UPDATE_BB = 4,
  PBVH_UPDATE_ORIGINAL_BB = 8, /* orig_vb is to be set from vb */
  PBVH_UPDATE_DRAW_BUFFERS = 16,
  PBVH_UPDATE_REDRAW = 32,
  /* The leaf's box was grown (QVI_pbvh_node_grow_box) and may be wider than its vertices:
   * refreshing PBVH_UPDATE_BB refits the boxes above it without rescanning it, refreshing
   * PBVH_UPDATE_GROWN_BB shrinks it to its vertices. */
  PBVH_UPDATE_GROWN_BB = 64,
};

/* Callers may set flag bits; other fields are read-only outside pbvh.cpp. */
struct PBVHTreeNode {
  GPU_Buffers *draw_buffers;
  /* Mesh leaves: the vertices owned here (first uniq_verts), then those owned by leaves built
   * earlier (face_verts). */
  int *vert_indices;
  PBVHBox vb;
  PBVHBox orig_vb;        /* vb as of the last original-box update */
  int children_offset;    /* inner nodes: the first child; the second is the next node */
  int *prim_indices;      /* leaves: into PBVH.prim_indices, totprim entries */
  int *face_vert_indices; /* mesh leaves: 4 per face, each a position in vert_indices */
  int totprim;
  int uniq_verts, face_verts;
  unsigned char flag;
};

/* Read-only outside pbvh.cpp. */
struct PBVH {
  PBVHTreeNode *nodes; /* the root is node 0 */
  int node_mem_count, totnode;
  int *prim_indices; /* a permutation of the primitives; each leaf owns a contiguous stretch */
  int totprim;
  int totvert;
  int leaf_limit; /* most primitives in a leaf */
  MVert *verts;   /* mesh mode */
  MFace *faces;
  DMGridPoint **grids; /* grid mode: gridsize * gridsize points per grid, row after row */
  DMGridNeighbours *gridadj;
  void **gridfaces; /* one face handle per grid */
  int totgrid, gridsize;
  unsigned char *vert_bitmap; /* vertex taken by a leaf; only while a mesh tree is built */
};

/* The GPU layer's draw-buffer operations. Every slot is null until the GPU layer installs them;
 * with null slots leaves get no buffers and nothing is drawn, which is what a headless run needs.
 * vert_map maps a mesh vertex index (int in the key pointer) to its local index (int in the value
 * pointer): k for the k-th owned vertex, -k - 1 for the k-th shared one (position uniq_verts + k
 * in vert_indices); it is freed when the build call returns. */
struct PBVHGPUHooks {
  GPU_Buffers *(*buffers_build_for_mesh)(GHash *vert_map, MVert *verts, MFace *faces,
                                         int *face_indices, int totface, int *vert_indices,
                                         int uniq_verts, int totvert);
  void (*buffers_update_mesh)(GPU_Buffers *buffers, MVert *verts, int *vert_indices, int totvert);
  GPU_Buffers *(*buffers_build_for_grids)(DMGridPoint **grids, int *grid_indices, int totgrid,
                                          int gridsize);
  /* With smooth clear each grid quad gets its own normal from its corners. */
  void (*buffers_update_grids)(GPU_Buffers *buffers, DMGridPoint **grids, int *grid_indices,
                               int totgrid, int gridsize, int smooth);
  void (*buffers_draw)(GPU_Buffers *buffers);
  void (*buffers_free)(GPU_Buffers *buffers); /* buffers may be null */
};

/* Filled on the main thread before any tree is built: buffers are freed through the slots in
 * place when their tree is freed. */
extern PBVHGPUHooks QVI_pbvh_gpu_hooks;

/* Search callbacks return non-zero to accept the node; hit callbacks receive accepted leaves. */
typedef int (*PBVHSearchCallback)(PBVHTreeNode *node, void *data);
typedef void (*PBVHHitCallback)(PBVHTreeNode *node, void *data);

/* New empty tree; null when memory runs out. Free with QVI_pbvh_free. */
PBVH *QVI_pbvh_new(void);
/* Builds over totface faces of verts (both kept, not copied). 1 when built (also for no faces,
 * which builds no node); 0, with no node built, when a face names a vertex outside [0, totvert)
 * or memory runs out. */
int QVI_pbvh_build_mesh(PBVH *bvh, MFace *faces, MVert *verts, int totface, int totvert);
/* Builds over totgrid grids (the arrays are kept, not copied; gridadj, gridfaces and single grids
 * may be null, a missing grid bounding nothing). 1 when built; 0, with no node built, for a
 * gridsize below 2 or when memory runs out. */
int QVI_pbvh_build_grids(PBVH *bvh, DMGridPoint **grids, DMGridNeighbours *gridadj, int totgrid,
                         int gridsize, void **gridfaces);
/* Frees the tree, its leaves' arrays and draw buffers. Null is ignored. */
void QVI_pbvh_free(PBVH *bvh);

/* The leaves scb accepts (all with no scb), in walk order: a new array the caller frees in
 * *r_array, null with *r_count 0 when none (or when memory runs out). */
void QVI_pbvh_gather_nodes(PBVH *bvh, PBVHSearchCallback scb, void *search_data,
                           PBVHTreeNode ***r_array, int *r_count);
/* Calls hcb on every leaf scb accepts (all with no scb), first child's subtree first. */
void QVI_pbvh_walk_nodes(PBVH *bvh, PBVHSearchCallback scb, void *search_data, PBVHHitCallback hcb,
                         void *hit_data);
/* Calls hcb on every leaf whose box (orig_vb with use_original) the line of the ray crosses,
 * also behind ray_start. */
void QVI_pbvh_ray_walk(PBVH *bvh, PBVHHitCallback hcb, void *hit_data, const float ray_start[3],
                       const float ray_normal[3], int use_original);
/* 1 when a face of the leaf is hit (with a barycentric tolerance of 0.1) nearer than *dist, which
 * is lowered to the hit. origco (optional) replaces the positions: per vert_indices entry for a
 * mesh, gridsize * gridsize per grid of the leaf for grids. */
int QVI_pbvh_node_ray_hit(PBVH *bvh, PBVHTreeNode *node, const float (*origco)[3],
                          const float ray_start[3], const float ray_normal[3], float *dist);

/* Recomputes what flags (PBVH_UPDATE_*) ask for on the leaves marked with them. face_nors
 * (optional, one float[3] per face) receives the face normals met. */
void QVI_pbvh_refresh_flagged(PBVH *bvh, int flags, float (*face_nors)[3]);
/* Union of the boxes of the nodes marked for redraw; the empty box (min 3.4028235e38, max
 * -3.4028235e38) when none. */
void QVI_pbvh_dirty_bounds(PBVH *bvh, float r_min[3], float r_max[3]);
/* The distinct face handles of the grids of nodes marked for normal updates, first met first: a
 * new array ("PBVH Grid Faces") the caller frees, or null with *r_count 0. With clear the nodes'
 * mark is cleared. Null and 0 for a mesh tree. */
void QVI_pbvh_get_grid_updates(PBVH *bvh, int clear, void ***r_gridfaces, int *r_count);
/* Updates normals and draw buffers of marked leaves, then draws the leaves inside the four planes
 * (all leaves when planes is null) through the GPU hooks. */
void QVI_pbvh_draw(PBVH *bvh, float (*planes)[4], float (*face_nors)[3], int smooth);

/* Grows a leaf's box to hold [min, max] and marks it PBVH_UPDATE_GROWN_BB. For a caller that
 * knows where every vertex it moved went: cheaper than a rescan after each small change. */
void QVI_pbvh_node_grow_box(PBVHTreeNode *node, const float min[3], const float max[3]);
/* Sets every PBVH_UPDATE_* flag but PBVH_UPDATE_GROWN_BB; returns node. */
PBVHTreeNode *QVI_pbvh_node_tag_all(PBVHTreeNode *node);
/* Every out parameter of the node getters may be null. */
void QVI_pbvh_node_vertex_arrays(PBVH *bvh, PBVHTreeNode *node, int **r_vert_indices,
                                 MVert **r_verts);
/* Mesh: owned and owned + shared vertices; grids: both gridsize^2 * totprim. */
void QVI_pbvh_node_vertex_counts(PBVH *bvh, PBVHTreeNode *node, int *r_uniq_verts,
                                 int *r_total_verts);
/* Grid mode: the leaf's grid indices and count, and the tree's grid data; mesh mode: null and 0. */
void QVI_pbvh_node_grid_info(PBVH *bvh, PBVHTreeNode *node, int **r_grid_indices, int *r_totgrid,
                             int *r_maxgrid, int *r_gridsize, DMGridPoint ***r_griddata,
                             DMGridNeighbours **r_gridadj);
void QVI_pbvh_node_box(PBVHTreeNode *node, float r_min[3], float r_max[3]);
void QVI_pbvh_node_start_box(PBVHTreeNode *node, float r_min[3], float r_max[3]);

/* Search callback (data: const int * holding PBVH_UPDATE_* flags): inner nodes pass, a leaf when
 * it has any of the flags. */
int QVI_pbvh_update_search(PBVHTreeNode *node, void *data);
/* Search callback (data: float[4][4] planes n.x + d): refuses a node lying wholly on the positive
 * side of any plane. */
int QVI_pbvh_node_planes_contain_bb(PBVHTreeNode *node, void *data);
