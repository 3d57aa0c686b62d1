/* Static bounding-volume tree over indexed primitives (triangles, edges, points, or primitives
 * moving between two positions). Every node is bounded by a k-DOP: per direction of a fixed set
 * it keeps the minimum and maximum projection of everything below it.
 *
 * Use: create with a capacity, add one leaf per primitive, build once, query. For moving
 * primitives call update_leaf for each leaf and then update_tree before querying again. Exact
 * tests against the primitives are the callbacks' job; the tree only culls by bounds.
 *
 * No lock: queries keep their state on the stack and never write to the tree, so any number may
 * run at once; adding, building and refitting must run alone. */
#pragma once

struct BVHRay;
struct BVHRayResult;

/* Fields are read-only outside kdopbvh.cpp. */
struct BVHNode {
  BVHNode **children;      /* tree_type slots, null past totnode */
  BVHNode *parent;         /* null for the root */
  BVHNode *skip[2];        /* the nodes before and after this one at its level of nesting */
  float *bv;               /* entry 2a is the minimum, 2a+1 the maximum on direction a */
  int index;               /* leaves: the caller's primitive index */
  unsigned char totnode;   /* children; 0 marks a leaf */
  unsigned char main_axis; /* 0, 1 or 2: the axis the node's leaves were split along */
};

struct BVHTree {
  BVHNode **nodes;    /* leaves (reordered by build), then the inner nodes; root = nodes[totleaf] */
  BVHNode *nodearray; /* leaf i is record i in the order of adding; inner nodes follow */
  BVHNode **nodechild; /* child slots of every node */
  float *nodebv;       /* bound floats of every node */
  float epsilon;       /* margin on every side of every leaf */
  int totleaf;
  int totbranch;                       /* inner nodes; 0 until built */
  unsigned char tree_type;             /* branching factor, 2..32 */
  unsigned char axis;                  /* k: 6, 8, 14, 18 or 26 */
  unsigned char start_axis, stop_axis; /* the direction range [start, stop) kept */
  int capacity;                        /* most leaves, as given at creation */
  /* Per inner node, the x, y, z bounds and identities of its children in one cache-aligned
   * block, so the nearest, ray and range queries read one block per node instead of chasing
   * every child's record and bounds. Kept equal to the children's own bounds. Blocks are laid out
   * in clusters (a node with its descendants a few levels down, side by side) so that a walk
   * fetches a cluster at once rather than one block per level. */
  void *childbox_mem;
  float *childboxes;
  int *childbox_slot;   /* per inner node (root first): the position of its block */
  int childbox_stride;  /* floats per block: 8 * tree_type */
  int childbox_cluster; /* blocks per full cluster */
  int *childbox_first;  /* per block: the position in nodes of the first leaf below its node */
  /* 1 when every child's x, y, z bounds in the blocks are numbers with the minimum at most the
   * maximum, as they are unless a primitive has no points or a point that is not a number: thin
   * rays then take a shorter slab test that decides the same. */
  int childbox_ordered;
  /* 1 when every inner node's bounds (the root's own, and every other's in its parent's block)
   * hold its block's bounds, as they do after a build or a refit and not after a leaf moved: a
   * node's entry distance is then at most its children's, and a ray that enters one of those
   * enters the node. */
  int childbox_nested;
  /* Optional caller records in leaf order, leaf_record_bytes each: see
   * QVI_bvhtree_set_leaf_records. */
  const char *leaf_records;
  int leaf_record_bytes;
  /* The ray-cast callback whose test a ray cast makes itself on the records' triangles (see
   * QVI_bvhtree_set_leaf_triangles), null for none. */
  void (*leaf_triangle_callback)(void *userdata, int index, const BVHRay *ray,
                                 BVHRayResult *result);
};

struct BVHNearestResult {
  int index; /* -1 for none */
  float co[3];
  float no[3]; /* set only by callbacks */
  float dist;  /* squared distance of the best hit */
};

struct BVHRayResult {
  int index; /* -1 for none */
  float co[3];
  float no[3]; /* set only by callbacks */
  float dist;  /* distance along the ray of the best hit */
};

struct BVHRay {
  float origin[3];
  float direction[3]; /* unit length */
  float radius;       /* 0 for a thin ray */
  /* As a ray-cast callback sees it on a tree with leaf records (QVI_bvhtree_set_leaf_records):
   * the record of the leaf being tested, so that the callback need not look it up by index.
   * Null otherwise. */
  const void *leaf_record;
};

struct BVHTreeOverlap {
  int indexA; /* leaf of the first tree */
  int indexB; /* leaf of the second tree */
};

/* Measures primitive index against co; when nearer than result->dist (squared) it updates index,
 * co, no and dist. */
typedef void (*BVHNearestCallback)(void *userdata, int index, const float co[3],
                                   BVHNearestResult *result);
/* Intersects primitive index; a hit nearer than result->dist updates index, dist, co and no. It
 * never raises dist: the walk has already left out what lay beyond it. */
typedef void (*BVHRayCastCallback)(void *userdata, int index, const BVHRay *ray,
                                   BVHRayResult *result);
/* Reports a leaf whose bounds lie within the radius; dist_sq is measured to the x, y, z bounds. */
typedef void (*BVHRangeCallback)(void *userdata, int index, float dist_sq);

/* New empty tree for up to capacity leaves; epsilon is raised to at least 1.1920929e-7. Null for a
 * tree type outside 2..32, an axis count other than 6, 8, 14, 18 or 26, a negative capacity, or
 * when memory runs out. Free with QVI_bvhtree_delete. */
BVHTree *QVI_bvhtree_create(int capacity, float epsilon, unsigned char tree_type,
                            unsigned char axis);
/* Frees the tree and all its storage. Null is ignored. */
void QVI_bvhtree_delete(BVHTree *tree);
/* Adds the next leaf, bounding the point_count points. 1 when added; 0 (tree unchanged) once the
 * tree is built or when it is full. */
int QVI_bvhtree_add_leaf(BVHTree *tree, int index, const float (*points)[3], int point_count);
/* Builds the inner nodes over the leaves added so far. Allocates nothing. */
void QVI_bvhtree_build(BVHTree *tree);
/* Re-bounds the leaf added at position (order of adding) around points and, when given, the same
 * number of second points (a primitive moving between two positions). 1 when updated; 0 when
 * position is not that of an added leaf. Call QVI_bvhtree_update_tree afterwards. */
int QVI_bvhtree_update_leaf(BVHTree *tree, int position, const float (*points)[3],
                            const float (*points_moving)[3], int point_count);
/* Refits every inner node to its children. Nothing on a tree not yet built. */
void QVI_bvhtree_update_tree(BVHTree *tree);
float QVI_bvhtree_get_epsilon(const BVHTree *tree);
/* Tells a built tree where its callbacks find their data: record p (record_bytes from records
 * onwards) belongs to the leaf nodes[p], the leaves in the order the build left them. Nearest and
 * ray queries then ask for the records of the leaves below a few levels as they ask for those
 * levels' bounds, so that a callback does not wait for its record after the tree's own reads, and
 * a ray cast hands each callback its leaf's record (BVHRay::leaf_record). The tree never reads
 * them. Null records (or a tree not built) sets none; building the tree again drops them. */
void QVI_bvhtree_set_leaf_records(BVHTree *tree, const void *records, int record_bytes);
/* Tells a tree with leaf records that each record begins with its leaf's triangle (three corners
 * of three floats) and that callback, handed a leaf's record, does nothing but measure that
 * triangle with QVI_v3_ray_tri_dist_below (QVI_math_geom_inline.h) against the best distance and,
 * when the distance is at least 0 and below it, take the leaf's index, the distance, the point
 * along the ray and QVI_v3_tri_normal of the corners. A ray cast given that callback then makes
 * the test itself instead of calling it, in the same order, to the same hits. Null callback (or a
 * tree without records) sets none; new records or a new build drop it. */
void QVI_bvhtree_set_leaf_triangles(BVHTree *tree, BVHRayCastCallback callback);

/* All pairs of overlapping leaves (touching counts) of two built trees; a tree against itself
 * gives both (a, b) and (b, a), never (a, a). New array the caller frees with MEM_free_block, and
 * *r_count pairs. Null with *r_count untouched for trees of 14 and 18 axes, for roots that do not
 * overlap and for trees not built; null with *r_count = 0 when no leaf pair overlaps. r_count
 * may be null. */
BVHTreeOverlap *QVI_bvhtree_overlap(const BVHTree *tree_a, const BVHTree *tree_b, int *r_count);
/* Index of the leaf nearest to co, -1 for none (also on a tree not built). result (optional) is
 * the starting bound in and the best hit out. Without a callback a leaf is measured by its x, y, z
 * bounds. */
int QVI_bvhtree_nearest(const BVHTree *tree, const float co[3], BVHNearestResult *result,
                        BVHNearestCallback callback, void *userdata);
/* Index of the leaf hit first along the ray (direction need not be unit; radius > 0 makes a thick
 * ray), -1 for none (also on a tree not built). result (optional) is the starting bound in and the
 * best hit out. Without a callback a leaf is hit where the ray enters its bounds. */
int QVI_bvhtree_raycast(const BVHTree *tree, const float origin[3], const float direction[3],
                        float radius, BVHRayResult *result, BVHRayCastCallback callback,
                        void *userdata);
/* Distance along the unit direction start -> end at which that ray enters the box bounds
 * {x min, x max, y min, y max, z min, z max}; 0 when start lies inside, 3.4028235e38 when the box
 * is missed. r_position receives the entry point when the distance is above 0. */
float QVI_bvhtree_box_raycast(const float bounds[6], const float start[3], const float end[3],
                              float r_position[3]);
/* Reports (callback optional) every leaf whose x, y, z bounds lie nearer to co than radius;
 * returns how many. 0 on a tree not built. */
int QVI_bvhtree_range_query(const BVHTree *tree, const float co[3], float radius,
                            BVHRangeCallback callback, void *userdata);
