/* Static k-d tree over 3-D points carrying a caller's index: filled once, balanced once, then
 * queried for the nearest point, the n nearest or all points within a range. A query may pass a
 * normal: points behind the plane through the query point with that normal count as ten times
 * farther (in squared distance), so surface lookups prefer the facing side. Queries only read the
 * tree and may run from several threads at once; filling and balancing may not. */
#pragma once

struct KDTreeNode {
  KDTreeNode *left, *right; /* null for a missing child */
  float co[3];
  float nor[3]; /* zero when none was given; stored, not used by the queries */
  int index;    /* the caller's */
  short d;      /* split axis: 0 x, 1 y, 2 z */
  short _pad;
};

struct KDTree {
  KDTreeNode *nodes; /* room for capacity points, in balanced order after QVI_kdtree_build */
  int totnode;       /* points added */
  int _pad;
  KDTreeNode *root; /* null before QVI_kdtree_build or when empty */
  int capacity;
  int totbuilt;        /* points balanced by the last QVI_kdtree_build */
  float (*walk_co)[3]; /* nodes[i].co for i < totbuilt, packed for the nearest walks */
};

struct KDTreeNearestHit {
  int index;
  float dist; /* square root of the (possibly weighted) squared distance */
  float co[3];
};

/* New empty tree with room for capacity points (negative counts as 0); null when memory runs
 * out. Free with QVI_kdtree_delete. */
KDTree *QVI_kdtree_create(int capacity);
/* Frees the nodes and the tree; null: nothing. */
void QVI_kdtree_delete(KDTree *tree);
/* Appends a point (nor may be null). Returns 1, or 0 without adding when the tree is full or
 * null. Points added after QVI_kdtree_build stay out of the queries until the next build. */
int QVI_kdtree_add_point(KDTree *tree, int index, const float co[3], const float nor[3]);
/* Balances the added points (reorders the node array in place, no allocation) and sets root. */
void QVI_kdtree_build(KDTree *tree);

/* Index of the nearest point, -1 for a null or unbuilt/empty tree. nor and r_nearest may be null;
 * r_nearest is filled only when a point is found. */
int QVI_kdtree_nearest(const KDTree *tree, const float co[3], const float nor[3],
                       KDTreeNearestHit *r_nearest);
/* Fills r_nearest[0 .. found) with the n nearest, closest first; returns found (at most n, 0 for
 * n <= 0 or a null or unbuilt tree). nor may be null. */
int QVI_kdtree_find_n_nearest(const KDTree *tree, int n, const float co[3], const float nor[3],
                              KDTreeNearestHit *r_nearest);
/* All points whose (weighted) distance is not above range, closest first. Returns the count and
 * sets *r_nearest to a new array ("psys_treefoundstack") that the caller frees with
 * MEM_free_block, or to null when nothing is found or memory runs out (count 0). A null or
 * unbuilt tree returns 0 and leaves *r_nearest untouched. */
int QVI_kdtree_range_search(const KDTree *tree, float range, const float co[3], const float nor[3],
                            KDTreeNearestHit **r_nearest);
