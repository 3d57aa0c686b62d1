#include "QVI_kdopbvh.h"

#include "QVI_cpu.h"
#include "QVI_error.h"
#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"
#include "MEM_huge_pages.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>


enum { QVI_BVH_MAX_TREE_TYPE = 32 };

/* Child box blocks, per child: six bound floats (stored row by row: all children's x minimum,
 * then all x maxima, ...), a reference (the child's block, or -1 - p for the leaf nodes[p]) and
 * an info word (a leaf's primitive index, or an inner child's totnode | main_axis << 8 | cluster
 * bit | few-leaves bit | first leaf offset). */
enum { QVI_BVH_CHILDBOX_WORDS = 8 };

/* The thirteen k-DOP directions. Ranges of them give the 6-, 8-, 14-, 18- and 26-DOPs: faces of a
 * cube, its corners, its edges. Not normalised: bounds are compared only along the same
 * direction, so the scale does not matter. */
static const float qvi_kdop_axes[13][3] = {
    {1.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, 1.0f},   {1.0f, 1.0f, 1.0f},
    {1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 0.0f},
    {1.0f, 0.0f, 1.0f},  {0.0f, 1.0f, 1.0f},  {1.0f, -1.0f, 0.0f},  {1.0f, 0.0f, -1.0f},
    {0.0f, 1.0f, -1.0f},
};

/* Inner nodes a tree of leaf_count leaves needs. */
static int64_t qvi_bvh_branch_count(int64_t leaf_count, int tree_type)
{
  return std::max<int64_t>(1, (leaf_count + tree_type - 3) / (tree_type - 1));
}

/* ---- Bounds ----
 * Every tree also keeps its bounds on x, y and z (the 18-DOP's own axes leave them out): the
 * split choice, the nearest and the ray queries read them. Overlap tests read only the tree's
 * own axes. */

static int qvi_bv_next_axis(const BVHTree *tree, int a)
{
  return (a == 2 && tree->start_axis > 3) ? tree->start_axis : a + 1;
}

static void qvi_bv_reset(const BVHTree *tree, float *bv)
{
  for (int a = 0; a < tree->stop_axis; a = qvi_bv_next_axis(tree, a)) {
    bv[2 * a] = FLT_MAX;
    bv[2 * a + 1] = -FLT_MAX;
  }
}

static void qvi_bv_expand_points(const BVHTree *tree, float *bv, const float (*points)[3],
                                 int point_count)
{
  for (int i = 0; i < point_count; i++) {
    for (int a = 0; a < tree->stop_axis; a = qvi_bv_next_axis(tree, a)) {
      const float p = QVI_v3_dot(points[i], qvi_kdop_axes[a]);
      if (bv[2 * a] > p) {
        bv[2 * a] = p;
      }
      if (bv[2 * a + 1] < p) {
        bv[2 * a + 1] = p;
      }
    }
  }
}

static void qvi_bv_widen(const BVHTree *tree, float *bv)
{
  for (int a = 0; a < tree->stop_axis; a = qvi_bv_next_axis(tree, a)) {
    bv[2 * a] -= tree->epsilon;
    bv[2 * a + 1] += tree->epsilon;
  }
}

static void qvi_bv_join(const BVHTree *tree, float *bv, const float *other)
{
  for (int a = 0; a < tree->stop_axis; a = qvi_bv_next_axis(tree, a)) {
    if (bv[2 * a] > other[2 * a]) {
      bv[2 * a] = other[2 * a];
    }
    if (bv[2 * a + 1] < other[2 * a + 1]) {
      bv[2 * a + 1] = other[2 * a + 1];
    }
  }
}

/* x only when strictly wider than both y and z, else y when strictly wider than z, else z. */
static int qvi_bv_largest_axis(const float *bv)
{
  const float dx = bv[1] - bv[0];
  const float dy = bv[3] - bv[2];
  const float dz = bv[5] - bv[4];
  if (dx > dy) {
    return dx > dz ? 0 : 2;
  }
  return dy > dz ? 1 : 2;
}

/* ---- Child box blocks ----
 * Blocks are placed in clusters: an inner node at the top of a cluster, then its inner
 * descendants down to the cluster's depth, breadth first; the clusters follow each other level
 * group by level group. A walk that enters a cluster asks for all of its lines at once, so the
 * memory latency is paid once per cluster and not once per level, which matters most for binary
 * trees (about twenty levels for a million leaves). */

/* Most bytes a cluster may span, sixteen cache lines fetched in parallel; the block of a 32-ary
 * tree just fits. Measured on a million triangles: binary trees get clusters of four levels and
 * 4-ary ones of two, both faster than with smaller or larger clusters. */
enum { QVI_BVH_CLUSTER_BYTES = 1024 };

/* Levels a cluster may have; binary trees, with the smallest blocks, have the deepest ones. */
enum { QVI_BVH_MAX_CLUSTER_DEPTH = 4 };

/* Info bit of an inner child whose block opens a cluster. */
enum { QVI_BVH_OPENS_CLUSTER = 1 << 10 };

/* Info bit of an inner child with no more leaves below it than there are below a full cluster
 * (see qvi_prefetch_records). */
enum { QVI_BVH_FEW_LEAVES = 1 << 11 };

/* The rest of an inner child's info word: the position of its first leaf (in nodes) less that of
 * its parent's first leaf, or QVI_BVH_FIRST_FAR when that does not fit (nodes of more leaves than
 * that, high in the largest trees), for which childbox_first has it. */
enum { QVI_BVH_FIRST_SHIFT = 12, QVI_BVH_FIRST_FAR = 0xfffff };

/* Position of the first leaf below an inner child: first is that of its parent. */
static int64_t qvi_info_first(const BVHTree *tree, int64_t first, int ref, int info)
{
  const uint32_t offset = uint32_t(info) >> QVI_BVH_FIRST_SHIFT;
  return offset != QVI_BVH_FIRST_FAR ? first + offset : tree->childbox_first[ref];
}

static int qvi_info_totnode(int info)
{
  return info & 0xff;
}

static int qvi_info_axis(int info)
{
  return (info >> 8) & 3;
}

static constexpr size_t qvi_childbox_block_bytes(int tree_type)
{
  return size_t(QVI_BVH_CHILDBOX_WORDS) * size_t(tree_type) * sizeof(float);
}

/* Levels per cluster: as many as fit into QVI_BVH_CLUSTER_BYTES, at least one. */
static constexpr int qvi_childbox_cluster_depth(int tree_type)
{
  const size_t block_bytes = qvi_childbox_block_bytes(tree_type);
  int depth = 1;
  size_t blocks = 1, level = 1;
  for (;;) {
    level *= size_t(tree_type);
    if ((blocks + level) * block_bytes > QVI_BVH_CLUSTER_BYTES) {
      return depth;
    }
    blocks += level;
    depth++;
  }
}

static_assert(qvi_childbox_cluster_depth(2) <= QVI_BVH_MAX_CLUSTER_DEPTH);

static constexpr int qvi_childbox_cluster_blocks(int tree_type)
{
  int blocks = 0, level = 1;
  for (int d = qvi_childbox_cluster_depth(tree_type); d > 0; d--, level *= tree_type) {
    blocks += level;
  }
  return blocks;
}

/* Whether the inner children of the nodes at a level (the root's is 0) open clusters: the nodes
 * at the lowest level of theirs. */
static constexpr bool qvi_children_open_clusters(int level, int tree_type)
{
  const int depth = qvi_childbox_cluster_depth(tree_type);
  return level % depth == depth - 1;
}

static float *qvi_childbox_block(const BVHTree *tree, int64_t block)
{
  return tree->childboxes + block * tree->childbox_stride;
}

static int *qvi_childbox_refs(const BVHTree *tree, float *block)
{
  return reinterpret_cast<int *>(block + 6 * tree->tree_type);
}

/* Position of an inner node's block. */
static int64_t qvi_childbox_index(const BVHTree *tree, const BVHNode *inner)
{
  return tree->childbox_slot[(inner - tree->nodearray) - tree->totleaf];
}

/* Whether x, y, z bounds bv are numbers with each minimum at most its maximum (see
 * BVHTree::childbox_ordered). */
static bool qvi_bounds_ordered(const float *bv)
{
  return bv[0] <= bv[1] && bv[2] <= bv[3] && bv[4] <= bv[5];
}

static void qvi_childbox_set_bounds(const BVHTree *tree, float *block, int k, const float *bv)
{
  for (int r = 0; r < 6; r++) {
    block[r * tree->tree_type + k] = bv[r];
  }
}

/* A moved leaf's bounds go to its parent's block at once, so that queries see what the leaf's
 * own bounds say even before the tree is refitted. */
static void qvi_childbox_update_leaf(BVHTree *tree, const BVHNode *leaf)
{
  const BVHNode *parent = leaf->parent;
  if (parent == nullptr || tree->totbranch == 0) {
    return;
  }
  if (!qvi_bounds_ordered(leaf->bv)) {
    tree->childbox_ordered = 0;
  }
  tree->childbox_nested = 0;
  float *block = qvi_childbox_block(tree, qvi_childbox_index(tree, parent));
  for (int k = 0; k < parent->totnode; k++) {
    if (parent->children[k] == leaf) {
      qvi_childbox_set_bounds(tree, block, k, leaf->bv);
      return;
    }
  }
}

/* Copies the children's bounds of one inner node into its block; whether they are all ordered
 * (qvi_bounds_ordered). */
static bool qvi_childbox_fill_bounds(const BVHTree *tree, const BVHNode *inner)
{
  float *block = qvi_childbox_block(tree, qvi_childbox_index(tree, inner));
  bool ordered = true;
  for (int k = 0; k < inner->totnode; k++) {
    qvi_childbox_set_bounds(tree, block, k, inner->children[k]->bv);
    ordered &= qvi_bounds_ordered(inner->children[k]->bv);
  }
  return ordered;
}

/* Copies the children of one inner node into its block; children_open tells whether its inner
 * children open clusters. */
static bool qvi_childbox_fill(const BVHTree *tree, const BVHNode *inner, bool children_open)
{
  const bool ordered = qvi_childbox_fill_bounds(tree, inner);
  int *refs = qvi_childbox_refs(tree, qvi_childbox_block(tree, qvi_childbox_index(tree, inner)));
  int *infos = refs + tree->tree_type;
  for (int k = 0; k < inner->totnode; k++) {
    const BVHNode *child = inner->children[k];
    if (child->totnode == 0) {
      refs[k] = -1;
      infos[k] = child->index;
    } else {
      refs[k] = int(qvi_childbox_index(tree, child));
      infos[k] =
          child->totnode | (child->main_axis << 8) | (children_open ? QVI_BVH_OPENS_CLUSTER : 0);
    }
  }
  return ordered;
}

/* Gives the inner nodes 1..totbranch of the implicit numbering (see balancing) their block
 * positions, cluster by cluster, and fills the blocks. */
static void qvi_childbox_build(BVHTree *tree, int64_t totbranch)
{
  const int64_t T = tree->tree_type;
  const int64_t offset = 2 - T;
  const int depth = qvi_childbox_cluster_depth(int(T));
  /* Inner node j is the record after the leaves at j - 1. */
  const BVHNode *branches = tree->nodearray + tree->totleaf;

  int64_t position = 0;
  for (int64_t top = 1; top <= totbranch;) {
    int64_t first[QVI_BVH_MAX_CLUSTER_DEPTH + 1]; /* first number of each level of the group */
    first[0] = top;
    for (int d = 1; d <= depth; d++) {
      first[d] = first[d - 1] * T + offset;
    }
    const int64_t clusters = std::min(first[1], totbranch + 1) - top;
    for (int64_t c = 0; c < clusters; c++) {
      for (int64_t d = 0, width = 1; d < depth; d++, width *= T) {
        for (int64_t j = first[d] + c * width; j < first[d] + (c + 1) * width && j <= totbranch;
             j++) {
          tree->childbox_slot[j - 1] = int(position++);
        }
      }
    }
    top = first[depth];
  }

  int level = 0;
  bool ordered = true;
  for (int64_t i = 1; i <= totbranch; i = i * T + offset, level++) {
    const int64_t end = std::min(i * T + offset, totbranch + 1);
    for (int64_t j = i; j < end; j++) {
      ordered &= qvi_childbox_fill(tree, &branches[j - 1], qvi_children_open_clusters(level, int(T)));
    }
  }
  tree->childbox_ordered = ordered;
  tree->childbox_nested = 1;
}

/* Leaves below the lowest level of a full cluster: the leaves whose records a walk asks for
 * with the cluster. */
static constexpr int64_t qvi_cluster_leaves(int tree_type)
{
  int64_t leaves = tree_type;
  for (int d = qvi_childbox_cluster_depth(tree_type); d > 1; d--) {
    leaves *= tree_type;
  }
  return leaves;
}

/* Gives the block of node and of every inner node below it the position of the first leaf below
 * that node, starting at position first, its inner children their first-leaf offsets and
 * few-leaves bits and its leaf children their positions; returns the position after node's
 * leaves. Leaves met depth first, children in order, are the leaves in the order the build left
 * in nodes: each child holds the next sub-range of its parent's range. */
static int64_t qvi_childbox_fill_leaves(const BVHTree *tree, const BVHNode *node, int64_t first)
{
  if (node->totnode == 0) {
    assert(tree->nodes[first] == node && "leaves out of their build order");
    return first + 1;
  }
  const int64_t b = qvi_childbox_index(tree, node);
  int *refs = qvi_childbox_refs(tree, qvi_childbox_block(tree, b));
  int *infos = refs + tree->tree_type;
  const int64_t few = qvi_cluster_leaves(tree->tree_type);
  int64_t next = first;
  for (int k = 0; k < node->totnode; k++) {
    const BVHNode *child = node->children[k];
    const int64_t begin = next;
    next = qvi_childbox_fill_leaves(tree, child, begin);
    if (child->totnode == 0) {
      refs[k] = int(-1 - begin);
      continue;
    }
    const uint32_t offset = uint32_t(std::min<int64_t>(begin - first, QVI_BVH_FIRST_FAR));
    infos[k] |= int(offset << QVI_BVH_FIRST_SHIFT);
    if (next - begin <= few) {
      infos[k] |= QVI_BVH_FEW_LEAVES;
    }
  }
  tree->childbox_first[b] = int(first);
  return next;
}

/* ---- Creation and leaves ---- */

BVHTree *QVI_bvhtree_create(int capacity, float epsilon, unsigned char tree_type,
                            unsigned char axis)
{
  if (tree_type < 2 || tree_type > QVI_BVH_MAX_TREE_TYPE || capacity < 0) {
    return nullptr;
  }
  int start_axis, stop_axis;
  switch (axis) {
  case 6:
    start_axis = 0, stop_axis = 3;
    break;
  case 8:
    start_axis = 0, stop_axis = 4;
    break;
  case 14:
    start_axis = 0, stop_axis = 7;
    break;
  case 18:
    start_axis = 7, stop_axis = 13;
    break;
  case 26:
    start_axis = 0, stop_axis = 13;
    break;
  default:
    return nullptr;
  }

  const int64_t node_count =
      int64_t(capacity) + tree_type + qvi_bvh_branch_count(capacity, tree_type);
  const size_t n = size_t(node_count);
  const size_t floats_per_node = size_t(2 * stop_axis);

  BVHTree *tree = MEM_calloc_struct<BVHTree>("BVHTree");
  if (tree == nullptr) {
    return nullptr;
  }
  /* Zero-filled throughout, so that the directions an 18-axis tree does not keep read as 0. */
  tree->nodes = MEM_calloc_array<BVHNode *>(n, "BVHNodes");
  tree->nodearray = MEM_calloc_array<BVHNode>(n, "BVHNodeArray");
  tree->nodechild = (n <= SIZE_MAX / tree_type)
                        ? MEM_calloc_array<BVHNode *>(n * tree_type, "BVHNodeBV")
                        : nullptr;
  tree->nodebv = (n <= SIZE_MAX / floats_per_node)
                     ? MEM_calloc_array<float>(n * floats_per_node, "BVHNodeBV")
                     : nullptr;
  /* Blocks start on cache lines: one line per block for binary trees, two for 4-ary ones. */
  const size_t block_bytes = qvi_childbox_block_bytes(tree_type);
  const size_t blocks = size_t(qvi_bvh_branch_count(capacity, tree_type));
  tree->childbox_mem = (blocks <= (SIZE_MAX - 64) / block_bytes)
                           ? MEM_alloc_block_zeroed(blocks * block_bytes + 64, "BVHChildBoxes")
                           : nullptr;
  tree->childbox_slot = MEM_calloc_array<int>(blocks, "BVHChildBoxSlots");
  tree->childbox_first = MEM_calloc_array<int>(blocks, "BVHChildBoxFirst");
  if (!tree->nodes || !tree->nodearray || !tree->nodechild || !tree->nodebv ||
      !tree->childbox_mem || !tree->childbox_slot || !tree->childbox_first) {
    QVI_bvhtree_delete(tree);
    return nullptr;
  }
  /* Huge pages for the large trees: a ray reads blocks scattered over the whole of them, the
   * build the leaves' records and bounds, and with small pages nearly every read deep in the tree
   * also missed the TLB. Nothing is touched yet, apart from the headers' first page. */
  MEM_pages_advise_huge(tree->childbox_mem, blocks * block_bytes + 64);
  MEM_pages_advise_huge(tree->nodebv, n * floats_per_node * sizeof(float));
  MEM_pages_advise_huge(tree->nodearray, n * sizeof(BVHNode));
  MEM_pages_advise_huge(tree->nodes, n * sizeof(BVHNode *));
  const uintptr_t base = reinterpret_cast<uintptr_t>(tree->childbox_mem);
  tree->childboxes = reinterpret_cast<float *>((base + 63) & ~uintptr_t(63));
  tree->childbox_stride = QVI_BVH_CHILDBOX_WORDS * tree_type;
  tree->childbox_cluster = qvi_childbox_cluster_blocks(tree_type);

  tree->epsilon = (epsilon >= FLT_EPSILON) ? epsilon : FLT_EPSILON; /* also for NaN */
  tree->capacity = capacity;
  tree->tree_type = tree_type;
  tree->axis = axis;
  tree->start_axis = (unsigned char)start_axis;
  tree->stop_axis = (unsigned char)stop_axis;
  for (size_t i = 0; i < n; i++) {
    tree->nodearray[i].bv = tree->nodebv + i * floats_per_node;
    tree->nodearray[i].children = tree->nodechild + i * tree_type;
  }
  return tree;
}

void QVI_bvhtree_delete(BVHTree *tree)
{
  if (tree == nullptr) {
    return;
  }
  for (void *block : {(void *)tree->nodes, (void *)tree->nodearray, (void *)tree->nodechild,
                      (void *)tree->nodebv, (void *)tree->childbox_slot,
                      (void *)tree->childbox_first}) {
    if (block != nullptr) {
      MEM_free_block(block);
    }
  }
  if (tree->childbox_mem != nullptr) {
    MEM_free_block(tree->childbox_mem);
  }
  MEM_free_block(tree);
}

int QVI_bvhtree_add_leaf(BVHTree *tree, int index, const float (*points)[3], int point_count)
{
  if (tree == nullptr || tree->totbranch > 0 || tree->totleaf >= tree->capacity) {
    return 0;
  }
  BVHNode *node = &tree->nodearray[tree->totleaf];
  tree->nodes[tree->totleaf] = node;
  tree->totleaf++;

  qvi_bv_reset(tree, node->bv);
  qvi_bv_expand_points(tree, node->bv, points, point_count);
  qvi_bv_widen(tree, node->bv);
  node->index = index;
  return 1;
}

int QVI_bvhtree_update_leaf(BVHTree *tree, int position, const float (*points)[3],
                            const float (*points_moving)[3], int point_count)
{
  if (tree == nullptr || position < 0 || position >= tree->totleaf) {
    return 0;
  }
  BVHNode *node = &tree->nodearray[position];
  qvi_bv_reset(tree, node->bv);
  qvi_bv_expand_points(tree, node->bv, points, point_count);
  if (points_moving != nullptr) {
    qvi_bv_expand_points(tree, node->bv, points_moving, point_count);
  }
  qvi_bv_widen(tree, node->bv);
  qvi_childbox_update_leaf(tree, node);
  return 1;
}

float QVI_bvhtree_get_epsilon(const BVHTree *tree)
{
  return tree->epsilon;
}

void QVI_bvhtree_set_leaf_records(BVHTree *tree, const void *records, int record_bytes)
{
  if (tree == nullptr) {
    return;
  }
  const bool set = records != nullptr && record_bytes > 0 && tree->totbranch > 0;
  tree->leaf_records = set ? static_cast<const char *>(records) : nullptr;
  tree->leaf_record_bytes = set ? record_bytes : 0;
  tree->leaf_triangle_callback = nullptr;
}

void QVI_bvhtree_set_leaf_triangles(BVHTree *tree, BVHRayCastCallback callback)
{
  if (tree == nullptr) {
    return;
  }
  const bool set = tree->leaf_records != nullptr &&
                   tree->leaf_record_bytes >= int(sizeof(float[3][3]));
  tree->leaf_triangle_callback = set ? callback : nullptr;
}

/* ---- Balancing ----
 * The inner nodes form an implicit, complete tree_type-ary tree numbered breadth first from 1
 * (the root); node j has the children j*T + 2 - T + k. Level by level, each inner node is given a
 * contiguous range of the leaf array, bounded around it, and the range is partially ordered by the
 * leaves' upper bound on the node's widest axis so that each child's sub-range holds the leaves
 * that a full sort would put there. No recursion, no allocation. */

namespace
{

/* Big enough that P reaches 0 and W saturates long before any depth a tree can have. */
enum { QVI_BVH_LEVELS = 64 };

struct QviBuildHelper {
  int64_t totleaf;
  int64_t leafs_per_child[QVI_BVH_LEVELS];   /* P[d] */
  int64_t branches_on_level[QVI_BVH_LEVELS]; /* W[d] */
  int64_t remain_leafs;
};

} // namespace

static void qvi_build_helper_init(QviBuildHelper *data, int64_t totleaf, int tree_type)
{
  data->totleaf = totleaf;
  int64_t p = 1;
  while (p < totleaf) {
    p *= tree_type;
  }
  data->leafs_per_child[0] = p;
  data->branches_on_level[0] = 1;
  for (int d = 1; d < QVI_BVH_LEVELS; d++) {
    data->leafs_per_child[d] = data->leafs_per_child[d - 1] / tree_type;
    const int64_t w = data->branches_on_level[d - 1];
    data->branches_on_level[d] = (w > INT64_MAX / (2 * tree_type)) ? w : w * tree_type;
  }
  const int64_t remain = totleaf - data->leafs_per_child[1];
  data->remain_leafs = remain + (tree_type + remain - 2) / (tree_type - 1);
}

/* First leaf position of the child with level index child_index at depth (1 = root level). */
static int64_t qvi_implicit_leafs_index(const QviBuildHelper *data, int depth, int64_t child_index)
{
  const int64_t min_leaf_index = child_index * data->leafs_per_child[depth - 1];
  if (min_leaf_index <= data->remain_leafs) {
    return min_leaf_index;
  }
  if (data->leafs_per_child[depth] != 0) {
    return data->totleaf -
           (data->branches_on_level[depth - 1] - child_index) * data->leafs_per_child[depth];
  }
  return data->remain_leafs;
}

/* A leaf's bounds found from its position in nodearray rather than through its bv pointer: the
 * build reads them a million times in a scattered order, and the pointer would be one more miss
 * before each. */
static const float *qvi_leaf_bv(const BVHTree *tree, const BVHNode *leaf)
{
  return tree->nodebv + (leaf - tree->nodearray) * (2 * tree->stop_axis);
}

/* Leaves ahead in the build's order whose bounds a pass over them asks for: they lie scattered
 * over the bounds array. */
enum { QVI_BVH_LEAF_AHEAD = 12 };

static void qvi_refit_leaf_range(const BVHTree *tree, BVHNode *node, int64_t begin, int64_t end)
{
  qvi_bv_reset(tree, node->bv);
  if (tree->start_axis == 0 && tree->stop_axis == 3) {
    /* The 6-DOP's bounds in locals, each compared as qvi_bv_join does (spelled so that g++ takes
     * minss and maxss instead of tracking which bound changed). */
    float bv[6];
    std::copy(node->bv, node->bv + 6, bv);
    for (int64_t i = begin; i < end; i++) {
      __builtin_prefetch(qvi_leaf_bv(tree, tree->nodes[std::min(i + QVI_BVH_LEAF_AHEAD, end - 1)]));
      const float *other = qvi_leaf_bv(tree, tree->nodes[i]);
      for (int r = 0; r < 6; r += 2) {
        bv[r] = bv[r] > other[r] ? other[r] : bv[r];
        bv[r + 1] = bv[r + 1] < other[r + 1] ? other[r + 1] : bv[r + 1];
      }
    }
    std::copy(bv, bv + 6, node->bv);
    return;
  }
  for (int64_t i = begin; i < end; i++) {
    __builtin_prefetch(qvi_leaf_bv(tree, tree->nodes[std::min(i + QVI_BVH_LEAF_AHEAD, end - 1)]));
    qvi_bv_join(tree, node->bv, qvi_leaf_bv(tree, tree->nodes[i]));
  }
}

namespace
{

/* The key the leaves are ordered by: one bound float of each. */
struct QviLeafKey {
  const BVHTree *tree;
  int bound; /* the float's position in a leaf's bounds */
  float operator()(const BVHNode *leaf) const { return qvi_leaf_bv(tree, leaf)[bound]; }
};

} // namespace

static void qvi_leaf_swap(BVHNode **a, int64_t i, int64_t j)
{
  BVHNode *t = a[i];
  a[i] = a[j];
  a[j] = t;
}

static BVHNode *qvi_median_of_3(BVHNode **a, int64_t lo, int64_t mid, int64_t hi,
                                const QviLeafKey &key)
{
  const float l = key(a[lo]), m = key(a[mid]), h = key(a[hi]);
  if (m < l) {
    if (h < m) {
      return a[mid];
    }
    return (h < l) ? a[hi] : a[lo];
  }
  if (h < m) {
    return (h < l) ? a[lo] : a[hi];
  }
  return a[mid];
}

/* Hoare partition of [lo, hi) around the pivot's key; returns the cut. */
static int64_t qvi_partition(BVHNode **a, int64_t lo, int64_t hi, float pivot,
                             const QviLeafKey &key)
{
  int64_t i = lo, j = hi;
  for (;;) {
    while (i < hi - 1 && key(a[i]) < pivot) {
      i++;
    }
    j--;
    while (j > lo && pivot < key(a[j])) {
      j--;
    }
    if (!(i < j)) {
      return i;
    }
    qvi_leaf_swap(a, i, j);
    i++;
  }
}

static void qvi_insertion_sort(BVHNode **a, int64_t lo, int64_t hi, const QviLeafKey &key)
{
  for (int64_t i = lo; i < hi; i++) {
    BVHNode *t = a[i];
    const float t_key = key(t);
    int64_t j = i;
    while (j != lo && t_key < key(a[j - 1])) {
      a[j] = a[j - 1];
      j--;
    }
    a[j] = t;
  }
}

/* Orders [lo, hi) so that position n holds what a sort by key would put there, with nothing
 * greater before it and nothing smaller after it. */
static void qvi_partition_nth_element(BVHNode **a, int64_t lo, int64_t hi, int64_t n,
                                      const QviLeafKey &key)
{
  while (hi - lo > 3) {
    const float pivot = key(qvi_median_of_3(a, lo, (lo + hi) / 2, hi - 1, key));
    const int64_t cut = qvi_partition(a, lo, hi, pivot, key);
    if (cut <= lo || cut >= hi) {
      break; /* only unordered (NaN) keys stall the cut; sort what is left */
    }
    if (n < cut) {
      hi = cut;
    } else {
      lo = cut;
    }
  }
  qvi_insertion_sort(a, lo, hi, key);
}

static void qvi_build_skip_links(BVHNode *node, BVHNode *before, BVHNode *after)
{
  node->skip[0] = before;
  node->skip[1] = after;
  for (int i = 0; i < node->totnode; i++) {
    BVHNode *prev = (i == 0) ? before : node->children[i - 1];
    BVHNode *next = (i + 1 == node->totnode) ? after : node->children[i + 1];
    qvi_build_skip_links(node->children[i], prev, next);
  }
}

void QVI_bvhtree_build(BVHTree *tree)
{
  if (tree == nullptr) {
    return;
  }
  /* A build may order the leaves anew: records set for the last order no longer fit. */
  QVI_bvhtree_set_leaf_records(tree, nullptr, 0);
  const int64_t totleaf = tree->totleaf;
  const int tree_type = tree->tree_type;
  const int64_t tree_offset = 2 - tree_type;
  const int64_t totbranch = qvi_bvh_branch_count(totleaf, tree_type);
  BVHNode **leafs_array = tree->nodes;
  /* Inner node j (from 1) is the record after the leaves at j - 1. */
  BVHNode *branches = tree->nodearray + totleaf;
  auto branch = [branches](int64_t j) { return &branches[j - 1]; };

  BVHNode *root = branch(1);
  root->parent = nullptr;

  if (totleaf == 1) {
    qvi_refit_leaf_range(tree, root, 0, 1);
    root->main_axis = (unsigned char)qvi_bv_largest_axis(root->bv);
    root->totnode = 1;
    root->children[0] = leafs_array[0];
    leafs_array[0]->parent = root;
  } else {
    QviBuildHelper data;
    qvi_build_helper_init(&data, totleaf, tree_type);

    int depth = 1;
    for (int64_t i = 1; i <= totbranch; i = i * tree_type + tree_offset, depth++) {
      const int64_t first_of_next_level = i * tree_type + tree_offset;
      const int64_t end_j = std::min(first_of_next_level, totbranch + 1);

      for (int64_t j = i; j < end_j; j++) {
        const int64_t parent_level_index = j - i;
        BVHNode *parent = branch(j);
        const int64_t parent_begin = qvi_implicit_leafs_index(&data, depth, parent_level_index);
        const int64_t parent_end = qvi_implicit_leafs_index(&data, depth, parent_level_index + 1);

        qvi_refit_leaf_range(tree, parent, parent_begin, parent_end);
        const int split_axis = qvi_bv_largest_axis(parent->bv);
        parent->main_axis = (unsigned char)split_axis;

        int64_t nth[QVI_BVH_MAX_TREE_TYPE + 1];
        nth[0] = parent_begin;
        nth[tree_type] = parent_end;
        for (int k = 1; k < tree_type; k++) {
          const int64_t child_level_index = j * tree_type + tree_offset + k - first_of_next_level;
          nth[k] = qvi_implicit_leafs_index(&data, depth + 1, child_level_index);
        }
        for (int k = 0; k < tree_type - 1; k++) {
          if (nth[k] >= parent_end) {
            break;
          }
          qvi_partition_nth_element(leafs_array, nth[k], parent_end, nth[k + 1],
                                    QviLeafKey{tree, 2 * split_axis + 1});
        }

        parent->totnode = 0;
        for (int k = 0; k < tree_type; k++) {
          const int64_t child_index = j * tree_type + tree_offset + k;
          const int64_t child_level_index = child_index - first_of_next_level;
          const int64_t child_begin = qvi_implicit_leafs_index(&data, depth + 1, child_level_index);
          const int64_t child_end =
              qvi_implicit_leafs_index(&data, depth + 1, child_level_index + 1);
          BVHNode *child;
          if (child_end - child_begin > 1) {
            assert(child_index <= totbranch && "implicit child past the inner nodes");
            child = branch(child_index);
          } else if (child_end - child_begin == 1) {
            child = leafs_array[child_begin];
          } else {
            break;
          }
          parent->children[k] = child;
          child->parent = parent;
          parent->totnode = (unsigned char)(k + 1);
        }
      }
    }
  }

  tree->totbranch = int(totbranch);
  for (int64_t i = 0; i < totbranch; i++) {
    tree->nodes[totleaf + i] = branch(i + 1);
  }
  qvi_build_skip_links(root, nullptr, nullptr);
  qvi_childbox_build(tree, totbranch);
  if (totleaf > 0) {
    qvi_childbox_fill_leaves(tree, root, 0);
  }
}

void QVI_bvhtree_update_tree(BVHTree *tree)
{
  if (tree == nullptr || tree->totbranch == 0) {
    return;
  }
  /* Children have higher numbers than their parents: one backward pass refits bottom-up. */
  bool ordered = true;
  for (int i = tree->totleaf + tree->totbranch - 1; i >= tree->totleaf; i--) {
    BVHNode *node = tree->nodes[i];
    qvi_bv_reset(tree, node->bv);
    for (int k = 0; k < tree->tree_type && node->children[k] != nullptr; k++) {
      qvi_bv_join(tree, node->bv, node->children[k]->bv);
    }
    ordered &= qvi_childbox_fill_bounds(tree, node);
  }
  tree->childbox_ordered = ordered;
  tree->childbox_nested = 1;
}

/* A tree whose queries can find something: built, with at least one leaf. */
static const BVHNode *qvi_bvh_root(const BVHTree *tree)
{
  if (tree == nullptr || tree->totbranch == 0 || tree->totleaf == 0) {
    return nullptr;
  }
  return tree->nodes[tree->totleaf];
}

/* ---- Overlap ---- */

namespace
{

struct BVHOverlapData {
  const BVHTree *tree1, *tree2;
  BVHTreeOverlap *overlap; /* system heap */
  size_t max_overlap;
  size_t i;
  int start_axis, stop_axis;
};

} // namespace

static bool qvi_tree_overlap(const BVHNode *node1, const BVHNode *node2, int start_axis,
                             int stop_axis)
{
  const float *bv1 = node1->bv;
  const float *bv2 = node2->bv;
  for (int a = start_axis; a < stop_axis; a++) {
    if (bv1[2 * a] > bv2[2 * a + 1] || bv2[2 * a] > bv1[2 * a + 1]) {
      return false;
    }
  }
  return true;
}

static void qvi_overlap_traverse(BVHOverlapData *data, const BVHNode *node1, const BVHNode *node2)
{
  if (!qvi_tree_overlap(node1, node2, data->start_axis, data->stop_axis)) {
    return;
  }
  if (node1->totnode != 0) {
    for (int j = 0; j < node1->totnode; j++) {
      qvi_overlap_traverse(data, node1->children[j], node2);
    }
    return;
  }
  if (node2->totnode != 0) {
    for (int j = 0; j < node2->totnode; j++) {
      qvi_overlap_traverse(data, node1, node2->children[j]);
    }
    return;
  }
  if (node1 == node2) {
    return;
  }
  if (data->i >= data->max_overlap) {
    const size_t grown = data->max_overlap * 2;
    void *larger = (grown <= SIZE_MAX / sizeof(BVHTreeOverlap))
                       ? realloc(data->overlap, grown * sizeof(BVHTreeOverlap))
                       : nullptr;
    if (larger == nullptr) {
      QVI_error_print(nullptr, ENOMEM, "Out of Memory in traverse\n");
      return;
    }
    data->overlap = static_cast<BVHTreeOverlap *>(larger);
    data->max_overlap = grown;
  }
  data->overlap[data->i].indexA = node1->index;
  data->overlap[data->i].indexB = node2->index;
  data->i++;
}

BVHTreeOverlap *QVI_bvhtree_overlap(const BVHTree *tree_a, const BVHTree *tree_b, int *r_count)
{
  int count_unused;
  r_count = r_count ? r_count : &count_unused;
  const BVHNode *root_a = qvi_bvh_root(tree_a);
  const BVHNode *root_b = qvi_bvh_root(tree_b);
  if (root_a == nullptr || root_b == nullptr) {
    return nullptr;
  }
  /* Their direction ranges do not meet. */
  if ((tree_a->axis == 14 && tree_b->axis == 18) || (tree_a->axis == 18 && tree_b->axis == 14)) {
    return nullptr;
  }
  const int start_axis = std::min(tree_a->start_axis, tree_b->start_axis);
  const int stop_axis = std::min(tree_a->stop_axis, tree_b->stop_axis);
  if (!qvi_tree_overlap(root_a, root_b, start_axis, stop_axis)) {
    return nullptr;
  }

  const int work_count = tree_a->tree_type;
  BVHOverlapData **data = MEM_calloc_array<BVHOverlapData *>(work_count, "BVHOverlapData_star");
  if (data == nullptr) {
    return nullptr;
  }
  const size_t start_capacity = size_t(std::max(tree_a->totleaf, tree_b->totleaf));
  bool ok = true;
  for (int j = 0; j < work_count && ok; j++) {
    data[j] = MEM_calloc_struct<BVHOverlapData>("BVHOverlapData");
    if (data[j] == nullptr) {
      ok = false;
      break;
    }
    data[j]->overlap =
        static_cast<BVHTreeOverlap *>(malloc(sizeof(BVHTreeOverlap) * start_capacity));
    ok = data[j]->overlap != nullptr;
    data[j]->max_overlap = start_capacity;
    data[j]->tree1 = tree_a;
    data[j]->tree2 = tree_b;
    data[j]->start_axis = start_axis;
    data[j]->stop_axis = stop_axis;
  }

  BVHTreeOverlap *result = nullptr;
  if (ok) {
    for (int j = 0; j < root_a->totnode; j++) {
      qvi_overlap_traverse(data[j], root_a->children[j], root_b);
    }
    size_t total = 0;
    for (int j = 0; j < work_count; j++) {
      total += data[j]->i;
    }
    if (total > size_t(INT32_MAX)) {
      total = size_t(INT32_MAX); /* the count is an int; keep what fits */
    }
    if (total == 0) {
      *r_count = 0;
    } else if ((result = MEM_calloc_array<BVHTreeOverlap>(total, "BVHTreeOverlap")) != nullptr) {
      size_t filled = 0;
      for (int j = 0; j < work_count && filled < total; j++) {
        const size_t take = std::min(data[j]->i, total - filled);
        memcpy(result + filled, data[j]->overlap, take * sizeof(BVHTreeOverlap));
        filled += take;
      }
      *r_count = int(total);
    }
  }

  for (int j = 0; j < work_count; j++) {
    if (data[j] != nullptr) {
      free(data[j]->overlap);
      MEM_free_block(data[j]);
    }
  }
  MEM_free_block(data);
  return result;
}

/* ---- Nearest ---- */

namespace
{

struct QviNearestData {
  const BVHTree *tree;
  const float *co;
  BVHNearestCallback callback;
  void *userdata;
  BVHNearestResult nearest;
};

} // namespace

/* Squared distance from co to the x, y, z bounds bv; nearest receives the clamped point. */
static float qvi_calc_nearest_point(const float co[3], const float *bv, float nearest[3])
{
  for (int i = 0; i < 3; i++, bv += 2) {
    if (bv[0] > co[i]) {
      nearest[i] = bv[0];
    } else if (bv[1] < co[i]) {
      nearest[i] = bv[1];
    } else {
      nearest[i] = co[i];
    }
  }
  return QVI_v3_dist_sq(co, nearest);
}

/* Child k's x, y, z bounds out of a block. */
static void qvi_childbox_bounds(const BVHTree *tree, const float *block, int k, float bv[6])
{
  for (int r = 0; r < 6; r++) {
    bv[r] = block[r * tree->tree_type + k];
  }
}

/* Asks for the cluster that an inner child opens; the blocks of a child inside a cluster were
 * asked for when the walk entered the cluster. Always inlined: g++ takes a function that only
 * prefetches for one without effects and drops its calls. */
template <int FixedT = 0>
[[gnu::always_inline]] static inline void qvi_prefetch_child(const BVHTree *tree, int ref, int info)
{
  if (!(info & QVI_BVH_OPENS_CLUSTER)) {
    return;
  }
  /* Constants folded here: g++ runs the constexpr loops on every call otherwise. */
  constexpr int fixed_cluster = FixedT ? qvi_childbox_cluster_blocks(FixedT) : 0;
  const int stride = FixedT ? QVI_BVH_CHILDBOX_WORDS * FixedT : tree->childbox_stride;
  const int cluster = FixedT ? fixed_cluster : tree->childbox_cluster;
  const char *p = reinterpret_cast<const char *>(tree->childboxes + int64_t(ref) * stride);
  const int bytes = cluster * stride * int(sizeof(float));
  /* Unrolled: g++ reduces a loop of nothing but prefetches to its first prefetch. */
#pragma GCC unroll 16
  for (int offset = 0; offset < QVI_BVH_CLUSTER_BYTES; offset += 64) {
    if (offset < bytes) {
      __builtin_prefetch(p + offset);
    }
  }
}

/* Asks for the leaf records (QVI_bvhtree_set_leaf_records) below an inner child that opens a
 * cluster with no more leaves below it than a full cluster has: they then come in with the
 * cluster instead of one miss after it. Higher up, the first of many records would mostly be
 * fetched for nothing. */
template <int FixedT = 0>
[[gnu::always_inline]] static inline void qvi_prefetch_records(const BVHTree *tree, int info,
                                                               int64_t first)
{
  if (!(info & QVI_BVH_OPENS_CLUSTER) || !(info & QVI_BVH_FEW_LEAVES) ||
      tree->leaf_records == nullptr) {
    return;
  }
  constexpr int64_t fixed_leaves = FixedT ? qvi_cluster_leaves(FixedT) : 0;
  const int64_t leaves = FixedT ? fixed_leaves : qvi_cluster_leaves(tree->tree_type);
  const int64_t span = std::min<int64_t>(leaves * tree->leaf_record_bytes, QVI_BVH_CLUSTER_BYTES);
  const uintptr_t start =
      reinterpret_cast<uintptr_t>(tree->leaf_records + first * tree->leaf_record_bytes);
  const char *line = reinterpret_cast<const char *>(start & ~uintptr_t(63));
  const int64_t end = span + int64_t(start & 63);
#pragma GCC unroll 17
  for (int offset = 0; offset < QVI_BVH_CLUSTER_BYTES + 64; offset += 64) {
    if (offset < end) {
      __builtin_prefetch(line + offset);
    }
  }
}

/* Visits the inner node of block b, whose first leaf is nodes[first]. The children's distances
 * are measured first, then each child is entered if its distance is still below the best one when
 * its turn comes (the distance does not depend on the best one, so this is the same as measuring
 * on entering). */
static void qvi_dfs_find_nearest(QviNearestData *data, int64_t b, int totnode, int axis,
                                 int64_t first)
{
  const BVHTree *tree = data->tree;
  const int T = tree->tree_type;
  const float *block = qvi_childbox_block(tree, b);
  const int *refs = reinterpret_cast<const int *>(block + 6 * T);
  const int *infos = refs + T;

  float dist[QVI_BVH_MAX_TREE_TYPE];
  for (int k = 0; k < totnode; k++) {
    float bv[6], nearest[3];
    qvi_childbox_bounds(tree, block, k, bv);
    dist[k] = qvi_calc_nearest_point(data->co, bv, nearest);
    if (refs[k] >= 0 && dist[k] < data->nearest.dist) {
      qvi_prefetch_child(tree, refs[k], infos[k]);
      qvi_prefetch_records(tree, infos[k], qvi_info_first(tree, first, refs[k], infos[k]));
    }
  }

  const bool forward = data->co[axis] <= block[(2 * axis + 1) * T];
  for (int i = 0; i < totnode; i++) {
    const int k = forward ? i : totnode - 1 - i;
    if (!(dist[k] < data->nearest.dist)) {
      continue;
    }
    if (refs[k] >= 0) {
      qvi_dfs_find_nearest(data, refs[k], qvi_info_totnode(infos[k]), qvi_info_axis(infos[k]),
                           qvi_info_first(tree, first, refs[k], infos[k]));
    } else if (data->callback) {
      data->callback(data->userdata, infos[k], data->co, &data->nearest);
    } else {
      float bv[6];
      qvi_childbox_bounds(tree, block, k, bv);
      data->nearest.index = infos[k];
      data->nearest.dist = qvi_calc_nearest_point(data->co, bv, data->nearest.co);
    }
  }
}

int QVI_bvhtree_nearest(const BVHTree *tree, const float co[3], BVHNearestResult *result,
                        BVHNearestCallback callback, void *userdata)
{
  QviNearestData data;
  data.tree = tree;
  data.co = co;
  data.callback = callback;
  data.userdata = userdata;
  if (result != nullptr) {
    data.nearest = *result;
  } else {
    data.nearest.index = -1;
    data.nearest.dist = FLT_MAX;
  }

  const BVHNode *root = qvi_bvh_root(tree);
  if (root != nullptr) {
    float nearest[3];
    if (qvi_calc_nearest_point(co, root->bv, nearest) < data.nearest.dist) {
      qvi_dfs_find_nearest(&data, qvi_childbox_index(tree, root), root->totnode, root->main_axis,
                           0);
    }
  }
  if (result != nullptr) {
    *result = data.nearest;
  }
  return data.nearest.index;
}

/* ---- Ray cast ---- */

namespace
{

struct QviRayCastData {
  const BVHTree *tree;
  BVHRayCastCallback callback;
  void *userdata;
  BVHRay ray;
  float ray_dot_axis[3]; /* 0 where the direction is within FLT_EPSILON of the slab */
  float idot_axis[3];
  int index[6]; /* per axis: bound offsets of the near and the far slab plane */
  int row[6];   /* the same as offsets of the rows of a child box block */
  int forward[3]; /* per axis: all bits set when children are visited in order (dot above 0) */
  int cluster_depth; /* levels per cluster of the tree, for walks not made for one tree type */
  bool leaf_triangles; /* the walk tests the records' triangles for the callback */
  /* The corners of the best hit's triangle when the walk tests them: its point and normal are
   * made once the walk is done. */
  const float *hit_corners;
  BVHRayResult hit;
};

} // namespace

/* Thick-ray test (Kay and Kajiya's slabs widened by the radius): entry distance into the bounds,
 * FLT_MAX on a miss or past hit_dist. */
static float qvi_ray_nearest_hit(const BVHRay *ray, const float dot[3], float hit_dist,
                                 const float *bv)
{
  float low = 0.0f, upper = hit_dist;
  for (int i = 0; i < 3; i++, bv += 2) {
    if (dot[i] == 0.0f) {
      if (ray->origin[i] < bv[0] - ray->radius || ray->origin[i] > bv[1] + ray->radius) {
        return FLT_MAX;
      }
      continue;
    }
    const float ll = (bv[0] - ray->radius - ray->origin[i]) / dot[i];
    const float lu = (bv[1] + ray->radius - ray->origin[i]) / dot[i];
    if (dot[i] > 0.0f) {
      low = std::max(low, ll);
      upper = std::min(upper, lu);
    } else {
      low = std::max(low, lu);
      upper = std::min(upper, ll);
    }
    if (low > upper) {
      return FLT_MAX;
    }
  }
  return low;
}

/* The vectors of eight lanes below are internal and inlined into the AVX2 walk: no call passes
 * one between objects. */
#pragma GCC diagnostic ignored "-Wpsabi"

/* Lanes of W floats (GCC's vector extension): a block's children side by side. */
template <int W> struct QviLanes {
  typedef float type __attribute__((vector_size(W * sizeof(float))));
};

/* Thin-ray slab test with the near and far planes picked once per ray, on one child (V = float)
 * or on several side by side (V = QviLanes): near and far hold the planes' bounds on x, y, z.
 * Every lane takes the same comparisons, so both give the same values. The entry distance is
 * negative when the origin lies inside. */
template <typename V, bool Interval = false>
[[gnu::always_inline]] static inline V qvi_thin_ray_entry(const QviRayCastData *data, const V near[3], const V far[3])
{
  const float *o = data->ray.origin, *inv = data->idot_axis;
  const float dist = data->hit.dist;
  const V t1x = (near[0] - o[0]) * inv[0], t2x = (far[0] - o[0]) * inv[0];
  const V t1y = (near[1] - o[1]) * inv[1], t2y = (far[1] - o[1]) * inv[1];
  const V t1z = (near[2] - o[2]) * inv[2], t2z = (far[2] - o[2]) * inv[2];
  /* std::max(t1x, std::max(t1y, t1z)), spelled out so that lanes take it too. */
  const V yz = t1y < t1z ? t1z : t1y;
  const V entry = t1x < yz ? yz : t1x;
  if constexpr (Interval) {
    /* The same decision when no t is NaN and each axis' near t is at most its far t (see
     * qvi_ray_takes_interval): some near t above some far t of another axis is then the
     * largest near above the smallest far, and so on. */
    const V fyz = t2y < t2z ? t2y : t2z;
    const V exit = t2x < fyz ? t2x : fyz;
    const auto miss = (entry > exit) | (exit < 0.0f) | (entry > dist);
    return miss ? V{} + FLT_MAX : entry;
  } else {
    const auto miss = (t1x > t2y) | (t2x < t1y) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                      (t2y < t1z) | (t2x < 0.0f) | (t2y < 0.0f) | (t2z < 0.0f) | (t1x > dist) |
                      (t1y > dist) | (t1z > dist);
    return miss ? V{} + FLT_MAX : entry;
  }
}

/* Whether thin rays may take the interval form of the slab test on the tree's blocks: no t can
 * be NaN when the origin and the inverse direction are finite (|inverse| >= 1 for a unit
 * direction) and no bound is NaN, and ordered bounds give each axis' near t at most its far t,
 * since rounding keeps the order of the differences and of their products with one inverse. */
static bool qvi_ray_takes_interval(const QviRayCastData *data)
{
  bool finite = data->tree->childbox_ordered != 0;
  for (int a = 0; a < 3; a++) {
    finite &= std::isfinite(data->ray.origin[a]) && std::isfinite(data->idot_axis[a]);
  }
  return finite;
}

static float qvi_ray_entry(const QviRayCastData *data, const float *bv)
{
  if (data->ray.radius > 0.0f) {
    return qvi_ray_nearest_hit(&data->ray, data->ray_dot_axis, data->hit.dist, bv);
  }
  const float near[3] = {bv[data->index[0]], bv[data->index[2]], bv[data->index[4]]};
  const float far[3] = {bv[data->index[1]], bv[data->index[3]], bv[data->index[5]]};
  return qvi_thin_ray_entry(data, near, far);
}

/* One bit per lane of a comparison's result: movmskps where the lanes fill an SSE register, which
 * baseline x86-64 has; the loop over lanes otherwise. */
template <typename M> [[gnu::always_inline]] static inline uint32_t qvi_lane_bits(M in)
{
#if QVI_CPU_SSE
  if constexpr (sizeof(M) == 16) {
    typedef float F4 __attribute__((vector_size(16)));
    return uint32_t(__builtin_ia32_movmskps(reinterpret_cast<F4>(in)));
  }
  /* Eight lanes only in the AVX2 walk: g++ expands the builtin there, once this is inlined into
   * it; Clang asks for AVX where the builtin is written, so it takes two halves. */
  if constexpr (sizeof(M) == 32 && sizeof(in[0]) == 4) {
#  if defined(__clang__)
    return qvi_lane_bits(__builtin_shufflevector(in, in, 0, 1, 2, 3)) |
           qvi_lane_bits(__builtin_shufflevector(in, in, 4, 5, 6, 7)) << 4;
#  else
    typedef float F8 __attribute__((vector_size(32)));
    return uint32_t(__builtin_ia32_movmskps256(reinterpret_cast<F8>(in)));
#  endif
  }
#endif
  constexpr int W = int(sizeof(M) / sizeof(in[0]));
  uint32_t bits = 0;
  for (int j = 0; j < W; j++) {
    bits |= uint32_t(in[j] & 1) << j;
  }
  return bits;
}

/* Entry distances of the children of a block, W at a time (entry has room for a last partial
 * group; lanes past totnode read other floats of the block and are ignored), and a bit per child
 * entered now. All children are tested before any is entered: each is entered only if its entry
 * distance is still below the best hit when its turn comes. Neither test depends on the best hit
 * other than through that comparison, so the decisions are those of testing each child on
 * entering it; the best hit only falls, so a child without its bit is never entered. */
template <int W, int FixedT, bool Interval>
[[gnu::always_inline]] static inline uint32_t qvi_ray_entries(const QviRayCastData *data,
                                                              const float *block, int totnode,
                                                              float *entry)
{
  const BVHTree *tree = data->tree;
  uint32_t bits = 0;
  if (data->ray.radius > 0.0f) {
    for (int k = 0; k < totnode; k++) {
      float bv[6];
      qvi_childbox_bounds(tree, block, k, bv);
      entry[k] = qvi_ray_nearest_hit(&data->ray, data->ray_dot_axis, data->hit.dist, bv);
      bits |= uint32_t(entry[k] < data->hit.dist) << k;
    }
    return bits;
  }
  typedef typename QviLanes<W>::type V;
  /* For a fixed tree type every group of lanes is tested: lanes past totnode read the rest of
   * their row and are masked off below. */
  const int lanes = FixedT ? FixedT : totnode;
  for (int k = 0; k < lanes; k += W) {
    V near[3], far[3];
    if constexpr (W == 8) {
      /* Read as vectors: copied in halves through the stack, a row waits for both stores. */
      typedef float VU __attribute__((vector_size(W * sizeof(float)), aligned(4), may_alias));
      for (int a = 0; a < 3; a++) {
        near[a] = *reinterpret_cast<const VU *>(block + data->row[2 * a] + k);
        far[a] = *reinterpret_cast<const VU *>(block + data->row[2 * a + 1] + k);
      }
    } else {
      for (int a = 0; a < 3; a++) {
        memcpy(&near[a], block + data->row[2 * a] + k, sizeof(V));
        memcpy(&far[a], block + data->row[2 * a + 1] + k, sizeof(V));
      }
    }
    const V e = qvi_thin_ray_entry<V, Interval>(data, near, far);
    memcpy(entry + k, &e, sizeof(V));
    bits |= qvi_lane_bits(e < data->hit.dist) << k;
  }
  return totnode < 32 ? bits & ((uint32_t(1) << totnode) - 1) : bits;
}

/* A thin ray set up to test the two children of a binary tree's block in one register: a block
 * row pair (minima, maxima) of an axis is four adjacent floats. */
typedef float QviF4 __attribute__((vector_size(16)));
typedef int QviI4 __attribute__((vector_size(16)));

struct QviPairRay {
  QviF4 origin[3], inv[3];
  QviI4 near_is_max[3]; /* all lanes set where the axis' near plane is its maximum */
};

static QviPairRay qvi_pair_ray(const QviRayCastData *data)
{
  QviPairRay p;
  for (int a = 0; a < 3; a++) {
    p.origin[a] = QviF4{} + data->ray.origin[a];
    p.inv[a] = QviF4{} + data->idot_axis[a];
    p.near_is_max[a] = QviI4{} - int(data->index[2 * a] != 2 * a);
  }
  return p;
}

/* The thin-ray test of qvi_thin_ray_entry on both children of a binary block, bit for bit: the
 * same differences and products, picked instead of loaded by the planes' order. Lanes hold
 * [near 0, near 1, -far 0, -far 1] of an axis, so that "near of one axis above far of another" and
 * "far of one below near of another" are one comparison with the other axis' halves swapped and
 * negated, and "far below 0" shares one with "near above dist"; in the interval form the lanes'
 * maxima over the axes, [entry, -exit], are compared so. Entries of both children go to
 * entry[0..3]; a bit per child that is entered now. */
/* Lanes [2, 3, 0, 1] of v, in each compiler's spelling of a constant shuffle. */
template<typename V> [[gnu::always_inline]] static inline V qvi_swap_halves(V v)
{
#if defined(__clang__)
  return __builtin_shufflevector(v, v, 2, 3, 0, 1);
#else
  return __builtin_shuffle(v, QviI4{2, 3, 0, 1});
#endif
}

template <bool Interval>
[[gnu::always_inline]] static inline uint32_t qvi_pair_entries(const QviPairRay &p,
                                                               const float *block, float dist,
                                                               float *entry)
{
  const QviI4 far_sign = {0, 0, INT32_MIN, INT32_MIN};
  const QviI4 all_sign = QviI4{} + INT32_MIN;
  QviF4 s[3], r[3];
  for (int a = 0; a < 3; a++) {
    QviF4 rows;
    memcpy(&rows, block + 4 * a, sizeof(rows));
    const QviF4 t = (rows - p.origin[a]) * p.inv[a];
    const QviF4 swapped = qvi_swap_halves(t);
    const QviF4 near_far = p.near_is_max[a] ? swapped : t;
    s[a] = reinterpret_cast<QviF4>(reinterpret_cast<QviI4>(near_far) ^ far_sign);
    r[a] = reinterpret_cast<QviF4>(
        reinterpret_cast<QviI4>(qvi_swap_halves(s[a])) ^ all_sign);
  }
  const QviF4 limit = {dist, dist, 0.0f, 0.0f};
  /* [entry 0, entry 1, -exit 0, -exit 1] in the interval form. */
  const QviF4 yz = s[1] < s[2] ? s[2] : s[1];
  const QviF4 near = s[0] < yz ? yz : s[0];
  QviI4 miss_lanes;
  if constexpr (Interval) {
    const QviF4 other = reinterpret_cast<QviF4>(
        reinterpret_cast<QviI4>(qvi_swap_halves(near)) ^ all_sign);
    miss_lanes = (near > other) | (near > limit);
  } else {
    miss_lanes = (s[0] > r[1]) | (s[0] > r[2]) | (s[1] > r[2]) | (s[0] > limit) |
                 (s[1] > limit) | (s[2] > limit);
  }
  const QviI4 miss = miss_lanes | qvi_swap_halves(miss_lanes);
  const QviF4 e = miss ? QviF4{} + FLT_MAX : near;
  memcpy(entry, &e, sizeof(e));
  return qvi_lane_bits(e < dist) & 3;
}

/* Floats low[0], low[1], high[0], high[1]. */
[[gnu::always_inline]] static inline QviF4 qvi_load_halves(const float *low, const float *high)
{
#if QVI_CPU_SSE2
  const __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(low)));
  return reinterpret_cast<QviF4>(_mm_loadh_pi(v, reinterpret_cast<const __m64 *>(high)));
#else
  QviF4 v;
  memcpy(&v, low, 8);
  memcpy(reinterpret_cast<char *>(&v) + 8, high, 8);
  return v;
#endif
}

/* A child waiting on the ray walk's stack: its entry distance, its reference and info word as its
 * parent's block holds them, the position of its parent's first leaf and its level (the root's
 * is 0; the root's "parent" first leaf is 0 and its info word has no offset). */
struct QviRayPending {
  float dist;
  int ref;
  int info;
  int first;
  int level;
};

/* Most children waiting at once in a walk of a tree_type-ary tree: on the path down, every node
 * leaves all but one of its children waiting. The trees are complete, so the deepest one (of
 * INT_MAX leaves) has the fewest levels that hold 2^31 leaves. */
static constexpr int qvi_ray_stack_size(int tree_type)
{
  int levels = 0;
  for (int64_t leaves = 1; leaves < (int64_t(1) << 31); leaves *= tree_type) {
    levels++;
  }
  return levels * (tree_type - 1) + 1;
}

static constexpr int qvi_ray_stack_size_any()
{
  int most = 0;
  for (int t = 2; t <= QVI_BVH_MAX_TREE_TYPE; t++) {
    most = std::max(most, qvi_ray_stack_size(t));
  }
  return most;
}

/* Hands leaf child k of a block (reference ref, info word info, entry distance dist) to the
 * callback, or takes its box's entry as the hit without one. */
[[gnu::always_inline]] static inline void qvi_ray_leaf(QviRayCastData *data, int ref, int info,
                                                      float dist)
{
  const BVHTree *tree = data->tree;
  if (data->leaf_triangles) {
    /* The callback's test (QVI_bvhtree_set_leaf_triangles), without the call. */
    const float *co = reinterpret_cast<const float *>(
        tree->leaf_records + (-1 - int64_t(ref)) * tree->leaf_record_bytes);
    const float d = QVI_v3_ray_tri_dist_below(data->ray.origin, data->ray.direction, co, co + 3,
                                              co + 6, data->hit.dist);
    /* Selected, not branched on: whether a leaf is nearer is a coin toss. */
    const bool nearer = d >= 0.0f && d < data->hit.dist;
    data->hit.index = nearer ? info : data->hit.index;
    data->hit.dist = nearer ? d : data->hit.dist;
    data->hit_corners = nearer ? co : data->hit_corners;
  }
  else if (data->callback) {
    if (tree->leaf_records != nullptr) {
      const int64_t position = -1 - int64_t(ref);
      data->ray.leaf_record = tree->leaf_records + position * tree->leaf_record_bytes;
    }
    data->callback(data->userdata, info, &data->ray, &data->hit);
  } else {
    data->hit.index = info;
    data->hit.dist = dist;
    QVI_v3_madd(data->hit.co, data->ray.origin, data->ray.direction, dist);
  }
}

/* One bit per child of a block whose reference is a leaf's (negative). */
template <int W, int FixedT>
[[gnu::always_inline]] static inline uint32_t qvi_leaf_bits(const int *refs, int totnode)
{
  uint32_t bits = 0;
  if constexpr (FixedT == 2) {
    /* Both slots read, without a loop: blocks are zero-filled past their children. */
    bits = uint32_t(refs[0] < 0) | uint32_t(refs[1] < 0) << 1;
    return bits & ((uint32_t(1) << totnode) - 1);
  } else if constexpr (W == 8 && FixedT == 8) {
    /* One comparison of the eight references. */
    typedef int I8 __attribute__((vector_size(32)));
    I8 r;
    memcpy(&r, refs, sizeof(r));
    bits = qvi_lane_bits(r < 0);
  } else if constexpr (FixedT == 4 || FixedT == 8) {
    typedef int I4 __attribute__((vector_size(16)));
    for (int k = 0; k < FixedT; k += 4) {
      I4 r;
      memcpy(&r, refs + k, sizeof(r));
      bits |= qvi_lane_bits(r < 0) << k;
    }
  } else {
    for (int k = 0; k < totnode; k++) {
      bits |= uint32_t(refs[k] < 0) << k;
    }
  }
  return bits;
}

/* Four consecutive leaf records' triangles, corner coordinate c of record j in lane j of row c. */
[[gnu::always_inline]] static inline void qvi_records_rows(const char *records, int64_t bytes,
                                                          QviF4 rows[9])
{
  const float *r[4];
  for (int j = 0; j < 4; j++) {
    r[j] = reinterpret_cast<const float *>(records + j * bytes);
  }
#if QVI_CPU_SSE2
  for (int h = 0; h < 2; h++) {
    __m128 a = _mm_loadu_ps(r[0] + 4 * h), b = _mm_loadu_ps(r[1] + 4 * h);
    __m128 c = _mm_loadu_ps(r[2] + 4 * h), d = _mm_loadu_ps(r[3] + 4 * h);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    rows[4 * h] = reinterpret_cast<QviF4>(a);
    rows[4 * h + 1] = reinterpret_cast<QviF4>(b);
    rows[4 * h + 2] = reinterpret_cast<QviF4>(c);
    rows[4 * h + 3] = reinterpret_cast<QviF4>(d);
  }
  rows[8] = reinterpret_cast<QviF4>(_mm_setr_ps(r[0][8], r[1][8], r[2][8], r[3][8]));
#else
  for (int c = 0; c < 9; c++) {
    rows[c] = QviF4{r[0][c], r[1][c], r[2][c], r[3][c]};
  }
#endif
}

/* QVI_v3_ray_tri_dist_below on four triangles side by side, every lane with its operations: the
 * distances go to lambda, and a bit per lane tells whether its triangle is hit, leaving out only
 * the comparison with the best distance. */
[[gnu::always_inline]] static inline uint32_t qvi_ray_tris4(const QviRayCastData *data,
                                                          const QviF4 c[9], QviF4 *r_lambda)
{
  const float *o = data->ray.origin, *dir = data->ray.direction;
  QviF4 e1[3], e2[3], s[3];
  for (int a = 0; a < 3; a++) {
    e1[a] = c[3 + a] - c[a];
    e2[a] = c[6 + a] - c[a];
    s[a] = o[a] - c[a];
  }
  const QviF4 q[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                      dir[0] * e2[1] - dir[1] * e2[0]};
  const QviF4 det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
  const QviF4 inv = 1.0f / det;
  const QviF4 u = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) * inv;
  const QviF4 r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                      s[0] * e1[1] - s[1] * e1[0]};
  const QviF4 lambda = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) * inv;
  const QviF4 v = (dir[0] * r[0] + dir[1] * r[1] + dir[2] * r[2]) * inv;
  const QviI4 hit = ~((det > -1e-8f) & (det < 1e-8f)) & (u >= 0.0f) & (u <= 1.0f) &
                    (lambda >= 0.0f) & (v >= 0.0f) & (u + v <= 1.0f);
  *r_lambda = lambda;
  return qvi_lane_bits(hit);
}

/* The leaf tests of qvi_ray_leaf on a block whose children are all leaves (the leaves first,
 * first + 1, ...) and bits the children entered now (their entries below the best distance),
 * four triangles at a time. Taken one by one in visiting order, an entered child changes the best
 * hit only when its triangle's distance is below the best distance, which only falls; so when
 * just one child's triangle is below the best distance at the start, that child alone changes it,
 * to its triangle's distance, whatever the order. False, with nothing done, for more than one
 * such child and where four records cannot be read. */
template <int FixedT>
[[gnu::always_inline]] static inline bool qvi_ray_leaf_block(QviRayCastData *data, int64_t first,
                                                            uint32_t bits, const int *refs,
                                                            const int *infos)
{
#ifndef NDEBUG
  for (uint32_t left = bits; left != 0; left &= left - 1) {
    assert(refs[__builtin_ctz(left)] == -1 - (first + __builtin_ctz(left)) &&
           "leaves of a block out of order");
  }
#else
  (void)refs;
#endif
  const BVHTree *tree = data->tree;
  const float dist = data->hit.dist;
  /* Past FLT_MAX a missed triangle's FLT_MAX would be a nearer hit. */
  if (!(dist <= FLT_MAX) || first + FixedT > tree->totleaf) {
    return false;
  }
  const int64_t bytes = tree->leaf_record_bytes;
  const char *records = tree->leaf_records + first * bytes;
  float lambda[FixedT] = {};
  uint32_t nearer = 0;
  for (int g = 0; g < FixedT; g += 4) {
    if (((bits >> g) & 15) == 0) {
      continue;
    }
    QviF4 rows[9], l;
    qvi_records_rows(records + g * bytes, bytes, rows);
    const uint32_t hit = qvi_ray_tris4(data, rows, &l);
    memcpy(lambda + g, &l, sizeof(l));
    nearer |= (hit & qvi_lane_bits(l < dist)) << g;
  }
  nearer &= bits;
  if (nearer & (nearer - 1)) {
    return false;
  }
  /* By masks: g++ branches on a select here, and whether a block has the hit is a coin toss. */
  const int k = __builtin_ctz(nearer | (1u << FixedT)) & (FixedT - 1);
  const int32_t keep = int32_t(nearer != 0) - 1;
  int32_t dist_bits, lambda_bits;
  memcpy(&dist_bits, &dist, sizeof(dist));
  memcpy(&lambda_bits, &lambda[k], sizeof(lambda_bits));
  dist_bits = (dist_bits & keep) | (lambda_bits & ~keep);
  memcpy(&data->hit.dist, &dist_bits, sizeof(dist_bits));
  data->hit.index = (data->hit.index & keep) | (infos[k] & ~keep);
  const intptr_t corners = reinterpret_cast<intptr_t>(records + k * bytes);
  data->hit_corners = reinterpret_cast<const float *>(
      (reinterpret_cast<intptr_t>(data->hit_corners) & keep) | (corners & ~intptr_t(keep)));
  return true;
}

/* Takes children off the stack until one is still entered: a leaf goes to the callback, an inner
 * child becomes the node taken next. False once the stack is empty. Field by field: the entry
 * was stored so, and one wide load of it would wait for the stores to retire instead of taking
 * their values. */
[[gnu::always_inline]] static inline bool qvi_ray_pop(QviRayCastData *data,
                                                     const QviRayPending *stack, int *height,
                                                     int *ref, int *info, int *parent_first,
                                                     int *level)
{
  while (*height > 0) {
    const QviRayPending &top = stack[--*height];
    if (!(top.dist < data->hit.dist)) {
      continue;
    }
    if (top.ref < 0) {
      qvi_ray_leaf(data, top.ref, top.info, top.dist);
      continue;
    }
    *ref = top.ref;
    *info = top.info;
    *parent_first = top.first;
    *level = top.level;
    return true;
  }
  return false;
}

/* Bytes of blocks and leaf records above which the 8-ary walk asks for every entered child's
 * block and records (see qvi_walk_raycast_body): about a last-level cache. */
static constexpr int64_t QVI_BVH_PREFETCH_WAITING_BYTES = int64_t(16) << 20;

/* Whether a tree's blocks and leaf records are more than stay in cache. */
static bool qvi_tree_outgrows_cache(const BVHTree *tree)
{
  const int64_t records = tree->leaf_records != nullptr ?
                              int64_t(tree->totleaf) * tree->leaf_record_bytes :
                              0;
  const int64_t blocks = int64_t(tree->totbranch) * tree->childbox_stride * int64_t(sizeof(float));
  return blocks + records > QVI_BVH_PREFETCH_WAITING_BYTES;
}

/* Walks the tree from the root (block b, entered by the ray) depth first, the children of a node
 * in its main axis' order along the ray; W lanes per slab test. FixedT is the tree type when the
 * walk is made for one (block offsets, prefetch spans and the stack's size become constants),
 * else 0. A node's entered inner children wait on a stack of fixed size in the reverse of that
 * order, so they are taken in the order a recursive walk would enter them, each only if its entry
 * distance is still below the best hit when its turn comes. A node whose entered children are all
 * leaves hands them to the callback at once, in that order and with the same test: nothing
 * would be taken between them from the stack. LeafTriangles: the ray tests the records'
 * triangles itself (QviRayCastData::leaf_triangles). AskWaiting: an 8-ary walk asks for the
 * blocks and records of all entered children, not only for the next block (below). */
template <int W, int FixedT, bool Interval, bool LeafTriangles = false, bool AskWaiting = true>
[[gnu::always_inline]] static inline void qvi_walk_raycast_body(QviRayCastData *data, int64_t b,
                                                              int totnode, int axis)
{
  const BVHTree *tree = data->tree;
  const int T = FixedT ? FixedT : tree->tree_type;
  constexpr int stack_size = FixedT ? qvi_ray_stack_size(FixedT) : qvi_ray_stack_size_any();
  /* A constant: g++ runs the constexpr loop on every block otherwise. */
  constexpr int fixed_depth = FixedT ? qvi_childbox_cluster_depth(FixedT) : 1;
  QviRayPending stack[stack_size + (FixedT ? FixedT : 0)];
  int height = 0;
  const bool thin = !(data->ray.radius > 0.0f);
  const QviPairRay pair = FixedT == 2 ? qvi_pair_ray(data) : QviPairRay{};

  /* The inner node taken next and the position of its parent's first leaf. It is either the
   * first child of the last node in visiting order, taken at once because nothing has lowered the
   * best hit since its test, or a child from the stack that passed the test again. */
  int ref = int(b), info = totnode | (axis << 8), parent_first = 0, level = 0;
  /* Binary thin rays: the tests of the node taken next when its parent already made them (see
   * below). */
  bool ready = false;
  uint32_t ready_bits = 0;
  float ready_entry[4];
  /* 4-ary trees: the entry distances of the node in hand, and of the node taken next when its
   * parent has measured them (see below). */
  constexpr bool test_ahead = FixedT == 4;
  float entries[test_ahead ? 2 : 1][test_ahead ? FixedT : 1];
  int side = 0;
  for (;;) {
    const int first = int(qvi_info_first(tree, parent_first, ref, info));
    const float *block = tree->childboxes + int64_t(ref) * (QVI_BVH_CHILDBOX_WORDS * T);
    const int *refs = reinterpret_cast<const int *>(block + 6 * T);
    const int *infos = refs + T;
    const int count = qvi_info_totnode(info);
    float entry_here[QVI_BVH_MAX_TREE_TYPE + 4];
    float *entry = test_ahead ? entries[side] : entry_here;
    uint32_t bits;
    /* A binary node's children are tested while it is: the child taken next, at once, then has
     * its own tests, made with the same best hit (nothing was called in between), without
     * waiting for them, and the walk waits for one test per two levels. Not where the children
     * open clusters, whose blocks were not asked for yet. */
    bool pair_ahead = false;
    uint32_t child_bits[2] = {0, 0};
    float child_entry[2][4];
    if (FixedT == 2 && thin) {
      if (ready) {
        bits = ready_bits;
        memcpy(entry, ready_entry, sizeof(ready_entry));
      } else {
        bits = qvi_pair_entries<Interval>(pair, block, data->hit.dist, entry) & ((1u << count) - 1);
      }
      ready = false;
      pair_ahead = level % fixed_depth != fixed_depth - 1;
      if (pair_ahead) {
        for (int k = 0; k < 2; k++) {
          /* A leaf's slot reads the root's block instead, to no effect. */
          const float *child =
              tree->childboxes + int64_t(std::max(refs[k], 0)) * (QVI_BVH_CHILDBOX_WORDS * T);
          const int child_count = qvi_info_totnode(infos[k]) & 3;
          child_bits[k] = qvi_pair_entries<Interval>(pair, child, data->hit.dist, child_entry[k]) &
                          ((1u << child_count) - 1);
        }
      }
    } else if (ready) {
      bits = ready_bits;
      ready = false;
    } else {
      bits = qvi_ray_entries<W, FixedT, Interval>(data, block, count, entry);
    }
    /* Selected by masks, not branches: the order changes from node to node at random. */
    const int forward_mask = data->forward[qvi_info_axis(info)];
    const uint32_t leaves = qvi_leaf_bits<W, FixedT>(refs, count);
    /* A block of leaves only is told by its references, which come in before its tests'
     * results, and has its triangles measured four at a time without a branch per leaf. */
    if constexpr (LeafTriangles && (FixedT == 4 || FixedT == 8)) {
      if (leaves == (1u << count) - 1 &&
          qvi_ray_leaf_block<FixedT>(data, first, bits, refs, infos)) {
        bits = 0;
      }
    }
    if ((bits & ~leaves) == 0) {
      while (bits != 0) {
        const int low = __builtin_ctz(bits), high = 31 - __builtin_clz(bits);
        const int k = high ^ ((low ^ high) & forward_mask);
        bits &= ~(uint32_t(1) << k);
        if (entry[k] < data->hit.dist) {
          qvi_ray_leaf(data, refs[k], infos[k], entry[k]);
        }
      }
    } else {
      /* The first child in visiting order is taken next; the others are pushed last to first,
       * so that the second is taken after it. A child carries its parent's first leaf, from
       * which its own is found when it is taken. For a fixed tree type of two or four children
       * every child is written and only the entered ones are kept, which spares the branches of
       * a loop over the entered ones (the stack has room for the ones written past its top).
       * Not for eight: forty stores per node, for the one or two children entered, cost more
       * than the loop's branches. */
      const int low = __builtin_ctz(bits), high = 31 - __builtin_clz(bits);
      /* A select, not three dependent bit operations, on the way to the next block: g++ makes
       * it a conditional move, or in the walk with lzcnt a branch on the direction, which is
       * predicted well enough that the next block is read before the counts are done. */
      const int next = forward_mask != 0 ? low : high;
      const uint32_t rest = bits & ~(uint32_t(1) << next);
      assert(height + __builtin_popcount(rest) <= stack_size && "ray walk stack overflow");
      /* A 4-ary node's child taken next is measured before the branches over the others (the
       * prefetches, the parity of the level), so that a mispredicted one does not hold up its
       * test. Nothing is called in between, so the best hit is the one it would be measured with
       * on entering. Not done for 8-ary trees, where it was slower. */
      if (test_ahead && refs[next] >= 0) {
        const float *child = tree->childboxes + int64_t(refs[next]) * (QVI_BVH_CHILDBOX_WORDS * T);
        ready_bits = qvi_ray_entries<W, FixedT, Interval>(data, child, qvi_info_totnode(infos[next]),
                                                          entries[side ^ 1]);
        ready = true;
      }
      /* Tested per block, not per child: the loop over the entered children is then skipped
       * where no child can open a cluster. An 8-ary block's children are clusters of their own
       * (qvi_childbox_cluster_depth); on a tree that stays in cache only the one taken next is
       * asked for, without a loop. Measured: on a face tree of 70,000 triangles the loop's
       * branches cost more than asking for the waiting children and their records saved (and
       * asking for the next block's lines before the branches below still saves its misses);
       * on a tree of a million the loop saves a fifth of the time. */
      const bool children_open = FixedT ? level % fixed_depth == fixed_depth - 1
                                        : level % data->cluster_depth == data->cluster_depth - 1;
      if constexpr (FixedT == 8 && !AskWaiting) {
        static_assert(fixed_depth == 1, "8-ary clusters of one block");
        if (refs[next] >= 0) {
          qvi_prefetch_child<FixedT>(tree, refs[next], infos[next]);
        }
      } else {
        for (uint32_t left = children_open ? bits & ~leaves : 0; left != 0; left &= left - 1) {
          const int k = __builtin_ctz(left);
          qvi_prefetch_child<FixedT>(tree, refs[k], infos[k]);
          qvi_prefetch_records<FixedT>(tree, infos[k],
                                       qvi_info_first(tree, first, refs[k], infos[k]));
        }
      }

      if constexpr (FixedT != 0 && FixedT < 8) {
        static_assert((FixedT & (FixedT - 1)) == 0, "children reversed by a mask");
        const int flip = forward_mask & (FixedT - 1);
        for (int i = 0; i < FixedT; i++) {
          const int k = i ^ flip;
          QviRayPending &child = stack[height];
          child.dist = entry[k];
          child.ref = refs[k];
          child.info = infos[k];
          child.first = first;
          child.level = level + 1;
          height += int((rest >> k) & 1);
        }
      } else {
        for (uint32_t left = rest; left != 0;) {
          int k;
          if (forward_mask != 0) {
            k = 31 - __builtin_clz(left);
            left &= ~(uint32_t(1) << k);
          } else {
            k = __builtin_ctz(left);
            left &= left - 1;
          }
          stack[height++] = {entry[k], refs[k], infos[k], first, level + 1};
        }
      }
      if (refs[next] >= 0) {
        if (pair_ahead) {
          ready = true;
          ready_bits = child_bits[next];
          memcpy(ready_entry, child_entry[next], sizeof(ready_entry));
        }
        ref = refs[next];
        info = infos[next];
        parent_first = first;
        level++;
        side ^= int(test_ahead);
        continue;
      }
      /* Only where leaves and inner nodes share a parent. */
      qvi_ray_leaf(data, refs[next], infos[next], entry[next]);
    }

    if (!qvi_ray_pop(data, stack, &height, &ref, &info, &parent_first, &level)) {
      return;
    }
  }
}

template <int W, int FixedT, bool Interval, bool LeafTriangles = false, bool AskWaiting = true>
[[gnu::noinline]] static void qvi_walk_raycast(QviRayCastData *data, int64_t b, int totnode, int axis)
{
  qvi_walk_raycast_body<W, FixedT, Interval, LeafTriangles, AskWaiting>(data, b, totnode, axis);
}

#if QVI_CPU_AVX2_VARIANTS
/* An 8-ary tree's children in one register of eight lanes: the same operations lane by lane (no
 * fused multiply-add), so the same hits, with half the slab tests' instructions. With BMI1 and
 * LZCNT, which the processors with AVX2 have: the highest entered child, which a reversed walk
 * takes next, is then counted in one cycle instead of bsr's four (3 % off a face tree's rays). */
template <bool Interval, bool LeafTriangles, bool AskWaiting>
[[gnu::noinline]] QVI_TARGET_AVX2_BMI static void qvi_walk_raycast8_avx2(QviRayCastData *data,
                                                                     int64_t b, int totnode,
                                                                     int axis)
{
  qvi_walk_raycast_body<8, 8, Interval, LeafTriangles, AskWaiting>(data, b, totnode, axis);
}
#endif

/* The walk of an 8-ary tree for the processor, whether the tree's leaves carry triangles and
 * whether the tree outgrows the cache (AskWaiting, see qvi_walk_raycast_body). */
template <bool Interval, bool LeafTriangles>
static void qvi_walk_raycast8(QviRayCastData *data, int64_t b, const BVHNode *root)
{
  const bool waiting = qvi_tree_outgrows_cache(data->tree);
#if QVI_CPU_AVX2_VARIANTS
  if (QVI_cpu_has_avx2_bmi()) {
    if (waiting) {
      qvi_walk_raycast8_avx2<Interval, LeafTriangles, true>(data, b, root->totnode, root->main_axis);
    } else {
      qvi_walk_raycast8_avx2<Interval, LeafTriangles, false>(data, b, root->totnode,
                                                             root->main_axis);
    }
    return;
  }
#endif
  if (waiting) {
    qvi_walk_raycast<4, 8, Interval, LeafTriangles, true>(data, b, root->totnode, root->main_axis);
  } else {
    qvi_walk_raycast<4, 8, Interval, LeafTriangles, false>(data, b, root->totnode, root->main_axis);
  }
}

/* Most entries waiting at once in qvi_walk_raycast_binary: each step on the path down leaves at
 * most three of its four slots waiting, and a step spans two of the (at most 31) levels. */
static constexpr int qvi_binary_stack_size = (31 + 1) / 2 * 3 + 1;

/* A thin ray on a nested tree (BVHTree::childbox_nested): the root's test is implied by its
 * children's, and a binary tree walks two levels per step. */
static bool qvi_ray_thin_on_nested(const QviRayCastData *data)
{
  return !(data->ray.radius > 0.0f) && data->tree->childbox_nested;
}

/* qvi_walk_raycast on a binary tree for thin rays in the interval form, when the tree is nested
 * (BVHTree::childbox_nested), two levels per step: a node's two children are tested, and its
 * four grandchildren at once in one 4-lane test. The grandchildren (a leaf child stands in for
 * its two) then wait on the stack in the order the binary walk takes them, and each is taken
 * only if its entry is still below the best hit when its turn comes, which is when the binary
 * walk tests it last. That walk also tests the grandchild's parent when entering it, earlier:
 * nesting makes that test pass whenever the grandchild's passes (the parent's entry is at most
 * the grandchild's, and a ray that enters the grandchild enters the parent), so it can be left
 * out. Entries are those of qvi_pair_entries, bit for bit; that they were made with an older best
 * hit only lets more through to the last test. */
static void qvi_walk_raycast_binary(QviRayCastData *data, int64_t b, int totnode, int axis)
{
  const BVHTree *tree = data->tree;
  constexpr int T = 2;
  constexpr int stride = QVI_BVH_CHILDBOX_WORDS * T;
  constexpr int depth = qvi_childbox_cluster_depth(T);
  static_assert(depth % 2 == 0, "steps of two levels end where clusters end");
  /* Room for the four slots written past the kept ones. */
  QviRayPending stack[qvi_binary_stack_size + 4];
  int height = 0;
  const QviPairRay pair = qvi_pair_ray(data);
  int ref = int(b), info = totnode | (axis << 8), parent_first = 0, level = 0;
  for (;;) {
    const float dist = data->hit.dist;
    const int first = int(qvi_info_first(tree, parent_first, ref, info));
    const float *block = tree->childboxes + int64_t(ref) * stride;
    const int *refs = reinterpret_cast<const int *>(block + 6 * T);
    const int *infos = refs + T;
    const int count = qvi_info_totnode(info);
    float ce[4];
    const uint32_t cbits = qvi_pair_entries<true>(pair, block, dist, ce) & ((1u << count) - 1);

    /* A leaf child's slots read the root's block instead, to no effect. */
    const float *cblock[2];
    for (int k = 0; k < 2; k++) {
      cblock[k] = tree->childboxes + int64_t(std::max(refs[k], 0)) * stride;
    }
    /* Lane 2k + j: grandchild j of child k. */
    QviF4 t_near[3], t_far[3];
    for (int a = 0; a < 3; a++) {
      const int near_row = data->row[2 * a], far_row = data->row[2 * a + 1];
      const QviF4 near = qvi_load_halves(cblock[0] + near_row, cblock[1] + near_row);
      const QviF4 far = qvi_load_halves(cblock[0] + far_row, cblock[1] + far_row);
      t_near[a] = (near - pair.origin[a]) * pair.inv[a];
      t_far[a] = (far - pair.origin[a]) * pair.inv[a];
    }
    const QviF4 yz = t_near[1] < t_near[2] ? t_near[2] : t_near[1];
    const QviF4 entry = t_near[0] < yz ? yz : t_near[0];
    const QviF4 fyz = t_far[1] < t_far[2] ? t_far[1] : t_far[2];
    const QviF4 exit = t_far[0] < fyz ? t_far[0] : fyz;
    const auto miss = (entry > exit) | (exit < 0.0f) | (entry > dist);
    const QviF4 ge = miss ? QviF4{} + FLT_MAX : entry;
    const uint32_t gbits = qvi_lane_bits(ge < dist);

    /* Slot 2k + j: grandchild j of child k, or both the leaf child k. */
    float slot_dist[4];
    int slot_ref[4], slot_info[4], slot_first[4], child_flip[2];
    uint32_t kept = 0, inner = 0;
    for (int k = 0; k < 2; k++) {
      const uint32_t entered = (cbits >> k) & 1;
      if (refs[k] < 0) {
        for (int j = 0; j < 2; j++) {
          slot_dist[2 * k + j] = ce[k];
          slot_ref[2 * k + j] = refs[k];
          slot_info[2 * k + j] = infos[k];
          slot_first[2 * k + j] = first;
        }
        kept |= entered << (2 * k);
        child_flip[k] = 0;
        continue;
      }
      const int *crefs = reinterpret_cast<const int *>(cblock[k] + 6 * T);
      const int child_first = int(qvi_info_first(tree, first, refs[k], infos[k]));
      for (int j = 0; j < 2; j++) {
        slot_dist[2 * k + j] = ge[2 * k + j];
        slot_ref[2 * k + j] = crefs[j];
        slot_info[2 * k + j] = crefs[T + j];
        slot_first[2 * k + j] = child_first;
        inner |= uint32_t(crefs[j] >= 0) << (2 * k + j);
      }
      const uint32_t child_mask = (1u << qvi_info_totnode(infos[k])) - 1;
      kept |= ((gbits >> (2 * k)) & child_mask & (0u - entered)) << (2 * k);
      child_flip[k] = data->forward[qvi_info_axis(infos[k])] & 1;
    }

    /* Pushed last to first (see qvi_walk_raycast), every slot written, the kept ones kept. */
    const int flip = data->forward[qvi_info_axis(info)] & 1;
    assert(height + __builtin_popcount(kept) <= qvi_binary_stack_size &&
           "ray walk stack overflow");
    for (int p = 0; p < 4; p++) {
      const int k = (p >> 1) ^ flip;
      const int s = 2 * k + ((p & 1) ^ child_flip[k]);
      QviRayPending &pending = stack[height];
      pending.dist = slot_dist[s];
      pending.ref = slot_ref[s];
      pending.info = slot_info[s];
      pending.first = slot_first[s];
      pending.level = level + 2;
      height += int((kept >> s) & 1);
    }
    /* Inner grandchildren open clusters at the second step of each. */
    if (level % depth == depth - 2) {
      for (uint32_t left = kept & inner; left != 0; left &= left - 1) {
        const int s = __builtin_ctz(left);
        qvi_prefetch_child<T>(tree, slot_ref[s], slot_info[s]);
        qvi_prefetch_records<T>(tree, slot_info[s],
                                qvi_info_first(tree, slot_first[s], slot_ref[s], slot_info[s]));
      }
    }

    if (!qvi_ray_pop(data, stack, &height, &ref, &info, &parent_first, &level)) {
      return;
    }
  }
}

template <bool Interval>
static void qvi_walk_raycast_of_type(QviRayCastData *data, int64_t b, const BVHNode *root)
{
  switch (data->tree->tree_type) {
  case 2:
    if (Interval && qvi_ray_thin_on_nested(data)) {
      qvi_walk_raycast_binary(data, b, root->totnode, root->main_axis);
    } else {
      qvi_walk_raycast<2, 2, Interval>(data, b, root->totnode, root->main_axis);
    }
    break;
  /* Walks of their own where the walk tests the leaves' triangles: the mesh trees' walks, with
   * callbacks, were slower with that code in them. */
  case 4:
    if (data->leaf_triangles) {
      qvi_walk_raycast<4, 4, Interval, true>(data, b, root->totnode, root->main_axis);
    } else {
      qvi_walk_raycast<4, 4, Interval>(data, b, root->totnode, root->main_axis);
    }
    break;
  case 8:
    if (data->leaf_triangles) {
      qvi_walk_raycast8<Interval, true>(data, b, root);
    } else {
      qvi_walk_raycast8<Interval, false>(data, b, root);
    }
    break;
  default:
    data->cluster_depth = qvi_childbox_cluster_depth(data->tree->tree_type);
    qvi_walk_raycast<4, 0, Interval>(data, b, root->totnode, root->main_axis);
  }
}

/* Whether a ray starting at origin and stopped at dist cannot reach the root's bounds: the origin
 * is farther than dist (and the radius) from them along x, y or z. The margin is orders of
 * magnitude above the rounding of the slab tests, so no box the walk would enter is left out.
 * Made before the direction is normalized: short segments cast from far off (particles over a
 * collider) then cost a few comparisons instead of the ray's set-up. */
static bool qvi_ray_misses_root(const BVHTree *tree, const BVHNode *root, const float origin[3],
                                float radius, float dist)
{
  if (tree->start_axis != 0 || !(dist < 1e30f) || !(radius < 1e30f)) {
    return false;
  }
  const float reach = (dist + std::max(radius, 0.0f)) * 1.001f;
  const float *bv = root->bv;
  /* Without branches: whether a segment lies far off is a coin toss. */
  int misses = 0;
  for (int a = 0; a < 3; a++) {
    const float lo = bv[2 * a], hi = bv[2 * a + 1];
    const float margin = reach + 1e-4f * (fabsf(lo) + fabsf(hi) + fabsf(origin[a]));
    misses |= int(origin[a] < lo - margin) | int(origin[a] > hi + margin);
  }
  return misses != 0;
}

int QVI_bvhtree_raycast(const BVHTree *tree, const float origin[3], const float direction[3],
                        float radius, BVHRayResult *result, BVHRayCastCallback callback,
                        void *userdata)
{
  if (result != nullptr) {
    const BVHNode *root = qvi_bvh_root(tree);
    if (root != nullptr && qvi_ray_misses_root(tree, root, origin, radius, result->dist)) {
      return result->index;
    }
  }
  QviRayCastData data;
  data.tree = tree;
  data.callback = callback;
  data.userdata = userdata;
  QVI_v3_copy(data.ray.origin, origin);
  QVI_v3_copy(data.ray.direction, direction);
  data.ray.radius = radius;
  data.ray.leaf_record = nullptr;
  data.leaf_triangles = callback != nullptr && tree != nullptr &&
                        tree->leaf_triangle_callback == callback;
  data.hit_corners = nullptr;
  QVI_v3_normalize(data.ray.direction);

  for (int i = 0; i < 3; i++) {
    data.ray_dot_axis[i] = QVI_v3_dot(data.ray.direction, qvi_kdop_axes[i]);
    data.idot_axis[i] = 1.0f / data.ray_dot_axis[i];
    if (fabsf(data.ray_dot_axis[i]) < FLT_EPSILON) {
      data.ray_dot_axis[i] = 0.0f;
    }
    data.forward[i] = data.ray_dot_axis[i] > 0.0f ? -1 : 0;
    const int near_is_max = data.idot_axis[i] < 0.0f ? 1 : 0;
    data.index[2 * i] = 2 * i + near_is_max;
    data.index[2 * i + 1] = 2 * i + 1 - near_is_max;
    const int row_floats = tree != nullptr ? tree->tree_type : 0;
    data.row[2 * i] = data.index[2 * i] * row_floats;
    data.row[2 * i + 1] = data.index[2 * i + 1] * row_floats;
  }

  if (result != nullptr) {
    data.hit = *result;
  } else {
    data.hit.index = -1;
    data.hit.dist = FLT_MAX;
  }

  const BVHNode *root = qvi_bvh_root(tree);
  if (root != nullptr) {
    const bool interval = qvi_ray_takes_interval(&data);
    /* A thin ray in the interval form on a nested tree needs no test of the root: its children's
     * tests, the walk's first, then pass only where the root's would. */
    const bool root_implied = interval && qvi_ray_thin_on_nested(&data);
    if (root_implied || qvi_ray_entry(&data, root->bv) < data.hit.dist) {
      const int64_t b = qvi_childbox_index(tree, root);
      if (interval) {
        qvi_walk_raycast_of_type<true>(&data, b, root);
      } else {
        qvi_walk_raycast_of_type<false>(&data, b, root);
      }
    }
  }
  if (data.hit_corners != nullptr) {
    const float *co = data.hit_corners;
    QVI_v3_madd(data.hit.co, data.ray.origin, data.ray.direction, data.hit.dist);
    QVI_v3_tri_normal(data.hit.no, co, co + 3, co + 6);
  }
  if (result != nullptr) {
    *result = data.hit;
  }
  return data.hit.index;
}

float QVI_bvhtree_box_raycast(const float bounds[6], const float start[3], const float end[3],
                              float r_position[3])
{
  BVHRay ray;
  ray.leaf_record = nullptr;
  QVI_v3_copy(ray.origin, start);
  QVI_v3_sub(ray.direction, end, start);
  QVI_v3_normalize(ray.direction);
  ray.radius = 0.0f;

  const float dist = qvi_ray_nearest_hit(&ray, ray.direction, FLT_MAX, bounds);
  if (dist > 0.0f) {
    QVI_v3_madd(r_position, ray.origin, ray.direction, dist);
  }
  return dist;
}

/* ---- Range query ---- */

namespace
{

struct QviRangeQueryData {
  const BVHTree *tree;
  const float *center;
  float radius_sq;
  int hits;
  BVHRangeCallback callback;
  void *userdata;
};

} // namespace

static void qvi_range_report(QviRangeQueryData *data, int index, float dist_sq)
{
  data->hits++;
  if (data->callback) {
    data->callback(data->userdata, index, dist_sq);
  }
}

static void qvi_dfs_range_query(QviRangeQueryData *data, int64_t b, int totnode)
{
  const BVHTree *tree = data->tree;
  const float *block = qvi_childbox_block(tree, b);
  const int *refs = reinterpret_cast<const int *>(block + 6 * tree->tree_type);
  const int *infos = refs + tree->tree_type;
  for (int k = 0; k < totnode; k++) {
    float bv[6], nearest[3];
    qvi_childbox_bounds(tree, block, k, bv);
    const float dist_sq = qvi_calc_nearest_point(data->center, bv, nearest);
    if (dist_sq < data->radius_sq) {
      if (refs[k] < 0) {
        qvi_range_report(data, infos[k], dist_sq);
      } else {
        qvi_dfs_range_query(data, refs[k], qvi_info_totnode(infos[k]));
      }
    }
  }
}

int QVI_bvhtree_range_query(const BVHTree *tree, const float co[3], float radius,
                            BVHRangeCallback callback, void *userdata)
{
  QviRangeQueryData data;
  data.tree = tree;
  data.center = co;
  data.radius_sq = radius * radius;
  data.hits = 0;
  data.callback = callback;
  data.userdata = userdata;

  const BVHNode *root = qvi_bvh_root(tree);
  if (root == nullptr) {
    return 0;
  }
  float nearest[3];
  const float dist_sq = qvi_calc_nearest_point(co, root->bv, nearest);
  if (dist_sq < data.radius_sq) {
    qvi_dfs_range_query(&data, qvi_childbox_index(tree, root), root->totnode);
  }
  return data.hits;
}
