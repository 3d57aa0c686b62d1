/*
 * Builds a bounding box tree over a mesh's faces or a set of point grids, then searches it, casts
 * rays through it, refits it after edits and draws its leaves through optional GPU hooks. A build
 * boxes each primitive, splits one index array top-down and points every leaf at its own stretch.
 * Searches, ray casts and drawing share one stack-based walk, whose callback prunes subtrees.
 * Changes are tracked as flag bits on leaves; a refresh recomputes marked leaves first, then the
 * inner boxes above them. The tree stores the caller's vertex, face and grid pointers, so those
 * arrays must outlive its use.
 */
#include "QVI_pbvh.h"
#include "HOOK_registry.h"

#include "QVI_ghash.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

/* Leaves this large keep the tree shallow; a grid counts as its (gridsize - 1)^2 faces. */
enum { QVI_PBVH_LEAF_LIMIT = 10000 };

namespace
{

/* One per primitive while a tree is built. */
struct PBVHPrimBox {
  PBVHBox bb;
  // Midpoint of bb and the value splits compare; node boxes are built from bb itself, so a
  // primitive may stick out past the split plane.
  float centroid[3];
};

} // namespace

// A slot may stay null: every call below tests its slot first, and with no build hook a leaf
// simply keeps null draw_buffers. Buffers go back to whichever buffers_free is installed when the
// nodes are freed.
PBVHGPUHooks QVI_pbvh_gpu_hooks = {};
HOOK_TABLE_BEGIN(PBVHGPUHooks, QVI_pbvh_gpu_hooks)
  HOOK_SLOT(buffers_build_for_mesh)
  HOOK_SLOT(buffers_update_mesh)
  HOOK_SLOT(buffers_build_for_grids)
  HOOK_SLOT(buffers_update_grids)
  HOOK_SLOT(buffers_draw)
  HOOK_SLOT(buffers_free)
HOOK_TABLE_END(QVI_pbvh_gpu_hooks)

static void *qvi_int_as_ptr(int value)
{
  // Going through intptr_t keeps the sign, so the negative local indices stored in a leaf's map
  // come back unchanged from qvi_ptr_as_int.
  return reinterpret_cast<void *>(intptr_t(value));
}

static int qvi_ptr_as_int(const void *ptr)
{
  return int(reinterpret_cast<intptr_t>(ptr));
}

static void qvi_free_if(void *block)
{
  if (block != nullptr) {
    MEM_free_block(block);
  }
}

/* ---- Boxes ---- */

static void qvi_bb_reset(PBVHBox *bb)
{
  // An inverted box is the neutral start for expanding: the first finite point replaces both
  // bounds. A box that never receives a point keeps min > max and adds nothing to a union.
  bb->min[0] = bb->min[1] = bb->min[2] = FLT_MAX;
  bb->max[0] = bb->max[1] = bb->max[2] = -FLT_MAX;
}

// The stored bound must stay the first argument: std::min and std::max return it when the
// comparison is false, so a NaN coordinate leaves the box as it was.
static void qvi_bb_expand(PBVHBox *bb, const float co[3])
{
  for (int i = 0; i < 3; i++) {
    bb->min[i] = std::min(bb->min[i], co[i]);
    bb->max[i] = std::max(bb->max[i], co[i]);
  }
}

static void qvi_bb_expand_with_bb(PBVHBox *bb, const float min[3], const float max[3])
{
  for (int i = 0; i < 3; i++) {
    bb->min[i] = std::min(bb->min[i], min[i]);
    bb->max[i] = std::max(bb->max[i], max[i]);
  }
}

// Either output may be null when a caller wants just one corner.
static void qvi_bb_copy_out(const PBVHBox *bb, float r_min[3], float r_max[3])
{
  if (r_min) {
    QVI_v3_copy(r_min, bb->min);
  }
  if (r_max) {
    QVI_v3_copy(r_max, bb->max);
  }
}

/* x when strictly wider than y and z, else y when strictly wider than z, else z. */
static int qvi_bb_widest_axis(const PBVHBox *bb)
{
  // Extents 4, 4, 1 give axis 1, and 2, 2, 2 give axis 2: a tie goes to the later axis.
  const float dx = bb->max[0] - bb->min[0];
  const float dy = bb->max[1] - bb->min[1];
  const float dz = bb->max[2] - bb->min[2];
  if (dx > dy && dx > dz) {
    return 0;
  }
  return dy > dz ? 1 : 2;
}

// Needs bbc->bb complete. cb gathers centroids, not whole boxes, because the split plane has to
// fall between centroids to separate primitives.
static void qvi_prim_box_finish(PBVHPrimBox *bbc, PBVHBox *cb)
{
  for (int i = 0; i < 3; i++) {
    bbc->centroid[i] = (bbc->bb.min[i] + bbc->bb.max[i]) * 0.5f;
  }
  qvi_bb_expand(cb, bbc->centroid);
}

/* ---- Walk ----
 * Depth first with an explicit stack, first child's subtree first; an accepted inner node is
 * handed out again after its children ("revisit"), which is the order box refits need. */

namespace
{

enum { QVI_PBVH_STACK_FIXED = 100 };

struct QviStackItem {
  // The walk holds raw pointers into bvh->nodes, so callbacks must not rebuild the tree while it
  // runs.
  PBVHTreeNode *node;
  // 0 on the way down; 1 once the children were pushed above this entry, so that popping it means
  // both subtrees are done.
  int revisiting;
};

// State of one walk. stack may point at stackfixed inside the same struct, so an iterator must not
// be copied or moved, and qvi_iter_end has to run even when the loop is left early.
struct QviPBVHIter {
  PBVH *bvh;
  PBVHSearchCallback scb;
  void *search_data;
  QviStackItem *stack;
  int stacksize;
  int stackspace;
  QviStackItem stackfixed[QVI_PBVH_STACK_FIXED];
};

} // namespace

static void qvi_iter_push(QviPBVHIter *iter, PBVHTreeNode *node, int revisiting)
{
  // Full: capacity doubles, 100 to 200 to 400. The entries are copied before the old block goes,
  // and stackfixed is never passed to the allocator because it is part of the iterator.
  if (iter->stacksize == iter->stackspace) {
    const int space = iter->stackspace * 2;
    QviStackItem *grown = MEM_calloc_array<QviStackItem>(size_t(space), "PBVHStack");
    if (grown == nullptr) {
      iter->stacksize = 0; /* end the walk rather than lose track of it */
      return;
    }
    memcpy(grown, iter->stack, sizeof(QviStackItem) * size_t(iter->stacksize));
    if (iter->stack != iter->stackfixed) {
      MEM_free_block(iter->stack);
    }
    iter->stack = grown;
    iter->stackspace = space;
  }
  iter->stack[iter->stacksize].node = node;
  iter->stack[iter->stacksize].revisiting = revisiting;
  iter->stacksize++;
}

static void qvi_iter_begin(QviPBVHIter *iter, PBVH *bvh, PBVHSearchCallback scb, void *search_data)
{
  iter->bvh = bvh;
  iter->scb = scb;
  iter->search_data = search_data;
  iter->stack = iter->stackfixed;
  iter->stackspace = QVI_PBVH_STACK_FIXED;
  iter->stacksize = 0;
  // A tree without nodes starts with an empty stack, so the first qvi_iter_next returns null.
  if (bvh->totnode > 0) {
    qvi_iter_push(iter, &bvh->nodes[0], 0);
  }
}

static void qvi_iter_end(QviPBVHIter *iter)
{
  if (iter->stack != iter->stackfixed) {
    MEM_free_block(iter->stack);
  }
}

static PBVHTreeNode *qvi_iter_next(QviPBVHIter *iter)
{
  while (iter->stacksize > 0) {
    iter->stacksize--;
    PBVHTreeNode *node = iter->stack[iter->stacksize].node;
    // Checked before the callback, so scb judges a node once, on the way down, and not again on
    // its revisit.
    if (iter->stack[iter->stacksize].revisiting) {
      return node;
    }
    // Rejecting a node drops its whole subtree, and an inner node rejected here is not revisited
    // either.
    if (iter->scb && !iter->scb(node, iter->search_data)) {
      continue;
    }
    if (node->flag & PBVH_LEAF) {
      return node;
    }
    // Last pushed is first popped: the first child's subtree runs, then the second's, then this
    // node comes back as a revisit.
    qvi_iter_push(iter, node, 1);
    qvi_iter_push(iter, &iter->bvh->nodes[node->children_offset + 1], 0);
    qvi_iter_push(iter, &iter->bvh->nodes[node->children_offset], 0);
  }
  return nullptr;
}

/* ---- Building ----
 * Top-down: a stretch of more than leaf_limit primitives is split at the middle of its centroid
 * box's widest axis (a Hoare partition of the primitive index array) and its two halves become
 * children; a smaller stretch becomes a leaf, which takes ownership of the mesh vertices no
 * earlier leaf has taken. */

static void qvi_pbvh_free_nodes(PBVH *bvh)
{
  // Releases what the nodes own but keeps the node array for the next build. prim_indices is left
  // alone because it points into bvh->prim_indices.
  for (int i = 0; i < bvh->totnode; i++) {
    PBVHTreeNode *node = &bvh->nodes[i];
    if (node->draw_buffers != nullptr && QVI_pbvh_gpu_hooks.buffers_free != nullptr) {
      QVI_pbvh_gpu_hooks.buffers_free(node->draw_buffers);
    }
    qvi_free_if(node->vert_indices);
    qvi_free_if(node->face_vert_indices);
  }
  if (bvh->nodes != nullptr) {
    // Reused nodes must start from zero: the build only ORs bits into flag, and stale pointers
    // here would be freed a second time.
    memset(bvh->nodes, 0, sizeof(PBVHTreeNode) * size_t(bvh->totnode));
  }
  bvh->totnode = 0;
}

// Sets totnode, enlarging the array by about a third or to the requested count, whichever is
// larger. Growth moves the array, so any PBVHTreeNode pointer held across this call is stale; on
// failure the old array and count stay.
static bool qvi_grow_nodes(PBVH *bvh, int totnode)
{
  if (totnode > bvh->node_mem_count) {
    int64_t space = int64_t(double(bvh->node_mem_count) * 1.33);
    space = std::max<int64_t>(space, totnode);
    if (space > INT32_MAX) {
      return false;
    }
    PBVHTreeNode *grown = MEM_calloc_array<PBVHTreeNode>(size_t(space), "bvh nodes");
    if (grown == nullptr) {
      return false;
    }
    // totnode is still the old count here, so just the nodes in use are copied.
    memcpy(grown, bvh->nodes, sizeof(PBVHTreeNode) * size_t(bvh->totnode));
    qvi_free_if(bvh->nodes);
    bvh->nodes = grown;
    bvh->node_mem_count = int(space);
  }
  bvh->totnode = totnode;
  return true;
}

static bool qvi_bitmap_test(const unsigned char *bitmap, int index)
{
  // Eight vertices per byte: index 10 is byte 1, bit 2.
  return (bitmap[index >> 3] & (1 << (index & 7))) != 0;
}

static void qvi_bitmap_set(unsigned char *bitmap, int index)
{
  bitmap[index >> 3] |= (unsigned char)(1 << (index & 7));
}

/* Local index of vertex v in the leaf's map: k for the k-th vertex this leaf takes, -k - 1 for the
 * k-th one an earlier leaf took. */
static bool qvi_map_insert_vert(PBVH *bvh, GHash *map, int *face_verts, int *uniq_verts, int v,
                                int *r_local)
{
  void *key = qvi_int_as_ptr(v);
  // A vertex shared by several faces of this leaf keeps the index from its first meeting, so
  // neither counter moves twice for it.
  if (QVI_ghash_haskey(map, key)) {
    *r_local = qvi_ptr_as_int(QVI_ghash_lookup(map, key));
    return true;
  }
  int local;
  // The bitmap spans the whole build: the first leaf to meet a vertex owns it, and later leaves
  // count it as borrowed. Leaf build order therefore decides ownership.
  if (!qvi_bitmap_test(bvh->vert_bitmap, v)) {
    qvi_bitmap_set(bvh->vert_bitmap, v);
    local = (*uniq_verts)++;
  } else {
    // The number of owned vertices isn't known until the last face is seen, so borrowed ones get a
    // negative code: the first is -1, the second -2. The offset by one keeps them apart from owned
    // index 0.
    local = -(*face_verts) - 1;
    (*face_verts)++;
  }
  *r_local = local;
  return QVI_ghash_insert(map, key, qvi_int_as_ptr(local));
}

static bool qvi_build_mesh_leaf_node(PBVH *bvh, PBVHTreeNode *node)
{
  GHash *map =
      QVI_ghash_create(QVI_ghash_int_hash, QVI_ghash_ptr_compare, "build_mesh_leaf_node gh");
  if (map == nullptr) {
    return false;
  }
  node->uniq_verts = node->face_verts = 0;
  const int totface = node->totprim;
  // Four slots per face; a triangle's fourth slot is never filled, so readers must test v4 before
  // using it.
  node->face_vert_indices =
      MEM_calloc_array<int>(size_t(totface) * 4, "bvh node face vert indices");
  bool ok = node->face_vert_indices != nullptr;
  for (int i = 0; i < totface && ok; i++) {
    const MFace *f = &bvh->faces[node->prim_indices[i]];
    const int fv[4] = {f->v1, f->v2, f->v3, f->v4};
    // A zero v4 marks a triangle, so a quad can't have vertex 0 as its fourth corner.
    const int sides = f->v4 ? 4 : 3;
    for (int j = 0; j < sides && ok; j++) {
      ok = qvi_map_insert_vert(bvh, map, &node->face_verts, &node->uniq_verts, fv[j],
                               &node->face_vert_indices[i * 4 + j]);
    }
  }
  if (ok) {
    const int totvert = node->uniq_verts + node->face_verts;
    node->vert_indices =
        MEM_calloc_array<int>(size_t(std::max(totvert, 1)), "bvh node vert indices");
    ok = node->vert_indices != nullptr;
  }
  if (ok) {
    GHashIter iter;
    // Inverts the map into local index to mesh vertex: owned vertices first, borrowed ones after
    // them. With 3 owned, code -1 becomes 1 + 3 - 1 = 3 and -2 becomes 4.
    for (QVI_ghash_iter_init(&iter, map); !QVI_ghash_iter_done(&iter); QVI_ghash_iter_step(&iter)) {
      int ndx = qvi_ptr_as_int(QVI_ghash_iter_value(&iter));
      if (ndx < 0) {
        ndx = -ndx + node->uniq_verts - 1;
      }
      node->vert_indices[ndx] = qvi_ptr_as_int(QVI_ghash_iter_key(&iter));
    }
    // The same conversion for the face corners, so that they index vert_indices directly.
    for (int i = 0; i < totface * 4; i++) {
      if (node->face_vert_indices[i] < 0) {
        node->face_vert_indices[i] = -node->face_vert_indices[i] + node->uniq_verts - 1;
      }
    }
    // Must run before the map is deleted. The map handed over still holds the negative codes; just
    // face_vert_indices was converted.
    if (QVI_pbvh_gpu_hooks.buffers_build_for_mesh != nullptr) {
      node->draw_buffers = QVI_pbvh_gpu_hooks.buffers_build_for_mesh(
          map, bvh->verts, bvh->faces, node->prim_indices, node->totprim, node->vert_indices,
          node->uniq_verts, node->uniq_verts + node->face_verts);
    }
    node->flag |= PBVH_UPDATE_DRAW_BUFFERS;
  }
  QVI_ghash_delete(map, nullptr, nullptr);
  return ok;
}

static void qvi_build_grids_leaf_node(PBVH *bvh, PBVHTreeNode *node)
{
  // Grids share no vertices between leaves here, so there is no map or ownership to work out.
  if (QVI_pbvh_gpu_hooks.buffers_build_for_grids != nullptr) {
    node->draw_buffers = QVI_pbvh_gpu_hooks.buffers_build_for_grids(bvh->grids, node->prim_indices,
                                                              node->totprim, bvh->gridsize);
  }
  node->flag |= PBVH_UPDATE_DRAW_BUFFERS;
}

/* Partition of the inclusive stretch [lo, hi] by centroid against mid; returns the first index
 * of the upper part. */
static int qvi_partition_indices(int *prim_indices, int lo, int hi, int axis, float mid,
                                 const PBVHPrimBox *prim_bbc)
{
  // Kept because lo and hi move: they stop both scans at the ends of the stretch when no centroid
  // does.
  const int first = lo, last = hi;
  for (;;) {
    // Centroids 5, 1, 4, 2 with mid 3: 5 and 2 swap to give 2, 1, 4, 5, then lo stops at index 2
    // and hi at 1, so 2 is returned. A centroid equal to mid stops both scans and may land on
    // either side.
    while (lo < last && prim_bbc[prim_indices[lo]].centroid[axis] < mid) {
      lo++;
    }
    while (hi > first && mid < prim_bbc[prim_indices[hi]].centroid[axis]) {
      hi--;
    }
    if (!(lo < hi)) {
      return lo;
    }
    std::swap(prim_indices[lo], prim_indices[hi]);
    lo++;
  }
}

static void qvi_check_partitioning(const int *prim_indices, int lo, int hi, int axis, float mid,
                                   const PBVHPrimBox *prim_bbc, int index_of_2nd_partition)
{
  // Reports a misplaced centroid but changes nothing. The boundary element itself is not tested,
  // since the scan for lo can stop at the last index with that centroid still below mid.
  for (int i = lo; i <= hi; i++) {
    const float c = prim_bbc[prim_indices[i]].centroid[axis];
    if ((i < index_of_2nd_partition && c > mid) || (i > index_of_2nd_partition && c < mid)) {
      printf("fail\n");
      return;
    }
  }
}

// Unites whole primitive boxes, not centroids, so a node's box covers its geometry fully.
static void qvi_prims_union(const PBVH *bvh, const PBVHPrimBox *prim_bbc, int offset, int count,
                            PBVHBox *bb)
{
  qvi_bb_reset(bb);
  for (int i = offset + count - 1; i >= offset; i--) {
    const PBVHPrimBox *p = &prim_bbc[bvh->prim_indices[i]];
    qvi_bb_expand_with_bb(bb, p->bb.min, p->bb.max);
  }
}

// Turns prim_indices[offset .. offset + count - 1] into the subtree at node_index. Takes an index,
// not a pointer, because growing the node array moves it. cb is the box of the stretch's
// centroids, or null to have it computed. On false the tree is half built and the caller must free
// its nodes.
static bool qvi_build_sub(PBVH *bvh, int node_index, const PBVHBox *cb, const PBVHPrimBox *prim_bbc,
                          int offset, int count)
{
  while (count > bvh->leaf_limit) {
    // Both children are added together, which keeps them adjacent; every reader finds the second
    // at children_offset + 1.
    const int children_offset = bvh->totnode;
    if (!qvi_grow_nodes(bvh, bvh->totnode + 2)) {
      return false;
    }
    // Fetched after the growth above, which may have moved the array.
    PBVHTreeNode *node = &bvh->nodes[node_index];
    node->children_offset = children_offset;

    PBVHBox cb_backing;
    if (cb == nullptr) {
      qvi_bb_reset(&cb_backing);
      for (int i = offset + count - 1; i >= offset; i--) {
        qvi_bb_expand(&cb_backing, prim_bbc[bvh->prim_indices[i]].centroid);
      }
      cb = &cb_backing;
    }
    const int axis = qvi_bb_widest_axis(cb);
    qvi_prims_union(bvh, prim_bbc, offset, count, &node->vb);
    node->orig_vb = node->vb;

    // The middle of the box, not the median: centroids from 0 to 10 split at 5 however unevenly
    // they lie, so the halves can differ greatly in count.
    const float mid = (cb->max[axis] + cb->min[axis]) * 0.5f;
    int end;
    /* An infinite bound makes mid infinite or NaN, and partitioning against it would peel off
     * one primitive per level; halve such stretches like coincident ones. */
    if (cb->max[axis] > cb->min[axis] && std::isfinite(mid)) {
      end =
          qvi_partition_indices(bvh->prim_indices, offset, offset + count - 1, axis, mid, prim_bbc);
      qvi_check_partitioning(bvh->prim_indices, offset, offset + count - 1, axis, mid, prim_bbc,
                             end);
    } else {
      end = offset; /* every centroid coincides: no plane separates them */
    }
    if (end <= offset || end >= offset + count) {
      /* Unordered (NaN) centroids can leave a side empty too. Halving keeps the depth
       * logarithmic where peeling one primitive per level would nest once per primitive. */
      end = offset + count / 2;
    }

    // Recurses into the first half and loops on the second, which saves a level of recursion. node
    // must not be used after this, as the recursion may have moved the nodes.
    if (!qvi_build_sub(bvh, children_offset, nullptr, prim_bbc, offset, end - offset)) {
      return false;
    }
    node_index = children_offset + 1;
    count = offset + count - end;
    offset = end;
    // The old box spans both halves, so the second one needs its own. This also drops the pointer
    // to cb_backing before it goes out of scope.
    cb = nullptr;
  }

  PBVHTreeNode *node = &bvh->nodes[node_index];
  node->flag |= PBVH_LEAF;
  // A view into the shared array, not a copy. Later splits reorder other stretches only, so the
  // leaf's list stays as it is.
  node->prim_indices = bvh->prim_indices + offset;
  node->totprim = count;
  qvi_prims_union(bvh, prim_bbc, offset, count, &node->vb);
  if (bvh->faces != nullptr) {
    if (!qvi_build_mesh_leaf_node(bvh, node)) {
      return false;
    }
  } else {
    qvi_build_grids_leaf_node(bvh, node);
  }
  // A fresh tree has matching current and original boxes; from here on they part as vertices move.
  node->orig_vb = node->vb;
  return true;
}

static bool qvi_pbvh_build(PBVH *bvh, const PBVHBox *cb, const PBVHPrimBox *prim_bbc, int totprim)
{
  qvi_pbvh_free_nodes(bvh);
  // With an unchanged count both arrays are reused. prim_indices then keeps the order of the last
  // build, which is still a permutation of 0 .. totprim - 1 and so a valid start.
  if (totprim != bvh->totprim) {
    int *prim_indices = MEM_calloc_array<int>(size_t(totprim), "bvh prim indices");
    const int space = std::max(100, bvh->node_mem_count);
    PBVHTreeNode *nodes = MEM_calloc_array<PBVHTreeNode>(size_t(space), "bvh initial nodes");
    // The old arrays are replaced only after both allocations succeed, so prim_indices and totprim
    // keep describing each other on failure.
    if (prim_indices == nullptr || nodes == nullptr) {
      qvi_free_if(prim_indices);
      qvi_free_if(nodes);
      return false;
    }
    for (int i = 0; i < totprim; i++) {
      prim_indices[i] = i;
    }
    qvi_free_if(bvh->prim_indices);
    qvi_free_if(bvh->nodes);
    bvh->prim_indices = prim_indices;
    bvh->nodes = nodes;
    bvh->node_mem_count = space;
    bvh->totprim = totprim;
  }
  // Node 0 is the root; qvi_build_sub appends children from index 1 on.
  bvh->totnode = 1;
  if (!qvi_build_sub(bvh, 0, cb, prim_bbc, 0, totprim)) {
    // A failed build leaves an empty tree, which walks and QVI_pbvh_free accept.
    qvi_pbvh_free_nodes(bvh);
    return false;
  }
  return true;
}

PBVH *QVI_pbvh_new(void)
{
  // Relies on zeroed memory: totprim 0 and null arrays make the first build allocate, and totnode
  // 0 means no nodes to walk.
  return MEM_calloc_struct<PBVH>("pbvh");
}

static bool qvi_face_is_valid(const MFace *f, int totvert)
{
  // All four fields are checked even for a triangle, whose v4 of 0 passes because its other
  // corners already require a vertex.
  const int fv[4] = {f->v1, f->v2, f->v3, f->v4};
  for (int v : fv) {
    if (v < 0 || v >= totvert) {
      return false;
    }
  }
  return true;
}

// Returns 1 on success. Arguments, faces and temporary memory are checked before the old tree is
// touched, so a failure up to that point leaves it usable; a failure in the build itself leaves it
// empty.
int QVI_pbvh_build_mesh(PBVH *bvh, MFace *faces, MVert *verts, int totface, int totvert)
{
  if (bvh == nullptr || totface < 0 || totvert < 0 || (totface > 0 && faces == nullptr) ||
      (totvert > 0 && verts == nullptr)) {
    return 0;
  }
  for (int i = 0; i < totface; i++) {
    if (!qvi_face_is_valid(&faces[i], totvert)) {
      return 0;
    }
  }

  PBVHPrimBox *prim_bbc = nullptr;
  if (totface > 0) {
    prim_bbc = MEM_calloc_array<PBVHPrimBox>(size_t(totface), "prim_bbc");
    if (prim_bbc == nullptr) {
      return 0;
    }
  }
  // The extra byte covers a remainder and zero vertices: 20 vertices need 20 / 8 + 1 = 3 bytes.
  unsigned char *bitmap = MEM_calloc_array<unsigned char>(size_t(totvert) / 8 + 1, "QVI bitmap");
  if (bitmap == nullptr) {
    qvi_free_if(prim_bbc);
    return 0;
  }

  // Has to come before the inputs change; clearing grids here is what makes later code treat the
  // tree as a mesh.
  qvi_pbvh_free_nodes(bvh);
  bvh->faces = faces;
  bvh->verts = verts;
  bvh->grids = nullptr;
  bvh->gridadj = nullptr;
  bvh->gridfaces = nullptr;
  bvh->totgrid = bvh->gridsize = 0;
  bvh->vert_bitmap = bitmap;
  bvh->totvert = totvert;
  bvh->leaf_limit = QVI_PBVH_LEAF_LIMIT;

  PBVHBox cb;
  qvi_bb_reset(&cb);
  for (int i = 0; i < totface; i++) {
    const MFace *f = &faces[i];
    const int fv[4] = {f->v1, f->v2, f->v3, f->v4};
    const int sides = f->v4 ? 4 : 3;
    PBVHPrimBox *bbc = &prim_bbc[i];
    qvi_bb_reset(&bbc->bb);
    for (int j = 0; j < sides; j++) {
      qvi_bb_expand(&bbc->bb, verts[fv[j]].co);
    }
    qvi_prim_box_finish(bbc, &cb);
  }

  bool ok = true;
  // With no faces no root is made: totnode stays 0 and the result still counts as success.
  if (totface > 0) {
    ok = qvi_pbvh_build(bvh, &cb, prim_bbc, totface);
  }
  qvi_free_if(prim_bbc);
  MEM_free_block(bitmap);
  // Ownership is settled once the leaves exist, so the bitmap lives just for the build.
  bvh->vert_bitmap = nullptr;
  return ok ? 1 : 0;
}

int QVI_pbvh_build_grids(PBVH *bvh, DMGridPoint **grids, DMGridNeighbours *gridadj, int totgrid,
                         int gridsize, void **gridfaces)
{
  // Below 2 points per side a grid has no cells, and the division for leaf_limit would be by zero
  // for 1.
  if (bvh == nullptr || totgrid < 0 || gridsize < 2 || (totgrid > 0 && grids == nullptr)) {
    return 0;
  }
  PBVHPrimBox *prim_bbc = nullptr;
  if (totgrid > 0) {
    prim_bbc = MEM_calloc_array<PBVHPrimBox>(size_t(totgrid), "prim_bbc");
    if (prim_bbc == nullptr) {
      return 0;
    }
  }

  qvi_pbvh_free_nodes(bvh);
  bvh->faces = nullptr;
  bvh->verts = nullptr;
  bvh->totvert = 0;
  bvh->grids = grids;
  bvh->gridadj = gridadj;
  bvh->gridfaces = gridfaces;
  bvh->totgrid = totgrid;
  bvh->gridsize = gridsize;
  const int64_t cells = int64_t(gridsize - 1) * (gridsize - 1);
  // A gridsize of 5 gives 16 cells and 10000 / 16 = 625 grids per leaf; 129 gives 16384 cells and
  // a quotient of 0. The floor of 1 matters: with a limit of 0 a single grid would keep being
  // split.
  bvh->leaf_limit = int(std::max<int64_t>(1, QVI_PBVH_LEAF_LIMIT / cells));

  const int64_t points = int64_t(gridsize) * gridsize;
  PBVHBox cb;
  qvi_bb_reset(&cb);
  for (int i = 0; i < totgrid; i++) {
    PBVHPrimBox *bbc = &prim_bbc[i];
    qvi_bb_reset(&bbc->bb);
    // A null grid keeps its inverted box, whose centroid works out to 0 on every axis. It is
    // sorted as if at the origin but adds nothing to node boxes.
    if (grids[i] != nullptr) {
      for (int64_t j = 0; j < points; j++) {
        qvi_bb_expand(&bbc->bb, grids[i][j].co);
      }
    }
    qvi_prim_box_finish(bbc, &cb);
  }

  bool ok = true;
  if (totgrid > 0) {
    ok = qvi_pbvh_build(bvh, &cb, prim_bbc, totgrid);
  }
  qvi_free_if(prim_bbc);
  return ok ? 1 : 0;
}

void QVI_pbvh_free(PBVH *bvh)
{
  if (bvh == nullptr) {
    return;
  }
  // Needs the node array, so it runs before that array is released. The caller's faces, vertices
  // and grids are not freed.
  qvi_pbvh_free_nodes(bvh);
  qvi_free_if(bvh->nodes);
  qvi_free_if(bvh->prim_indices);
  MEM_free_block(bvh);
}

/* ---- Searches ---- */

void QVI_pbvh_gather_nodes(PBVH *bvh, PBVHSearchCallback scb, void *search_data,
                           PBVHTreeNode ***r_array, int *r_count)
{
  // Collects the leaves scb accepts; inner nodes just steer the walk. The caller owns the array
  // and frees it. With no match the result is null and 0.
  PBVHTreeNode **array = nullptr;
  int tot = 0, space = 0;
  bool ok = true;

  QviPBVHIter iter;
  qvi_iter_begin(&iter, bvh, scb, search_data);
  for (PBVHTreeNode *node; ok && (node = qvi_iter_next(&iter)) != nullptr;) {
    if (!(node->flag & PBVH_LEAF)) {
      continue;
    }
    if (tot == space) {
      // Capacity runs 32, 64, 128 and so on.
      space = (tot == 0) ? 32 : space * 2;
      PBVHTreeNode **grown = MEM_calloc_array<PBVHTreeNode *>(size_t(space), "PBVHNodeSearch");
      ok = grown != nullptr;
      if (ok && array != nullptr) {
        memcpy(grown, array, sizeof(PBVHTreeNode *) * size_t(tot));
      }
      qvi_free_if(array);
      array = grown;
      // Running out of memory discards what was gathered instead of returning part of it.
      if (!ok) {
        tot = 0;
        break;
      }
    }
    array[tot++] = node;
  }
  qvi_iter_end(&iter);

  if (tot == 0 && array != nullptr) {
    MEM_free_block(array);
    array = nullptr;
  }
  if (r_array) {
    *r_array = array;
  } else {
    qvi_free_if(array);
  }
  if (r_count) {
    *r_count = tot;
  }
}

void QVI_pbvh_walk_nodes(PBVH *bvh, PBVHSearchCallback scb, void *search_data, PBVHHitCallback hcb,
                         void *hit_data)
{
  QviPBVHIter iter;
  qvi_iter_begin(&iter, bvh, scb, search_data);
  for (PBVHTreeNode *node; (node = qvi_iter_next(&iter)) != nullptr;) {
    // The walk also hands out inner nodes on their revisit; hit callbacks get leaves alone.
    if (node->flag & PBVH_LEAF) {
      hcb(node, hit_data);
    }
  }
  qvi_iter_end(&iter);
}

/* ---- Ray casts ---- */

namespace
{

struct QviRaycastData {
  float start[3];
  float inv_dir[3];
  int sign[3]; /* 1 where the inverse is negative: the box's max is then the near plane */
  // Nonzero tests orig_vb, the box from before the current changes, in place of vb.
  int original;
};

} // namespace

/* Slab test of the ray's line (Williams et al., "An Efficient and Robust Ray-Box Intersection
 * Algorithm", 2005); distances behind the start are not excluded. */
static int qvi_ray_aabb_intersect(PBVHTreeNode *node, void *data_v)
{
  const QviRaycastData *ray = static_cast<const QviRaycastData *>(data_v);
  const PBVHBox *box = ray->original ? &node->orig_vb : &node->vb;
  const float *bbox[2] = {box->min, box->max};

  // With start 0, direction -1 and a box from 1 to 3, sign is 1: tmin = 3 * -1 = -3 and tmax = 1 *
  // -1 = -1. Picking planes by sign keeps tmin <= tmax for either direction.
  float tmin = (bbox[ray->sign[0]][0] - ray->start[0]) * ray->inv_dir[0];
  float tmax = (bbox[1 - ray->sign[0]][0] - ray->start[0]) * ray->inv_dir[0];
  const float tymin = (bbox[ray->sign[1]][1] - ray->start[1]) * ray->inv_dir[1];
  const float tymax = (bbox[1 - ray->sign[1]][1] - ray->start[1]) * ray->inv_dir[1];
  // The ray leaves one slab before it enters the other, so no point lies in both.
  if (tmin > tymax || tymin > tmax) {
    return 0;
  }
  tmin = std::max(tmin, tymin);
  tmax = std::min(tmax, tymax);
  const float tzmin = (bbox[ray->sign[2]][2] - ray->start[2]) * ray->inv_dir[2];
  const float tzmax = (bbox[1 - ray->sign[2]][2] - ray->start[2]) * ray->inv_dir[2];
  if (tmin > tzmax || tzmin > tmax) {
    return 0;
  }
  return 1;
}

// Leaves come in tree order, not sorted by distance, and some may lie behind the start. hcb has to
// keep the nearest hit itself.
void QVI_pbvh_ray_walk(PBVH *bvh, PBVHHitCallback hcb, void *hit_data, const float ray_start[3],
                       const float ray_normal[3], int use_original)
{
  QviRaycastData rcd;
  QVI_v3_copy(rcd.start, ray_start);
  for (int i = 0; i < 3; i++) {
    // A zero component gives an infinite inverse. For a start strictly inside that slab the two
    // distances become minus and plus infinity, so the axis restricts nothing.
    rcd.inv_dir[i] = 1.0f / ray_normal[i];
    rcd.sign[i] = rcd.inv_dir[i] < 0.0f;
  }
  rcd.original = use_original;
  QVI_pbvh_walk_nodes(bvh, qvi_ray_aabb_intersect, &rcd, hcb, hit_data);
}

// fdist goes in as the farthest distance of interest and comes out as the nearest hit, so the
// caller must set it first. Returns 1 only for a strictly nearer hit. A null t3 means a triangle;
// a quad is tested as t0 t1 t2 and t0 t2 t3.
static int qvi_ray_face_intersection(const float ray_start[3], const float ray_normal[3],
                                     const float *t0, const float *t1, const float *t2,
                                     const float *t3, float *fdist)
{
  int hit = 0;
  float dist;
  if (QVI_v3_ray_tri_intersect_epsilon(ray_start, ray_normal, t0, t1, t2, &dist, nullptr, 0.1f) &&
      dist < *fdist) {
    *fdist = dist;
    hit = 1;
  }
  if (t3 != nullptr &&
      QVI_v3_ray_tri_intersect_epsilon(ray_start, ray_normal, t0, t2, t3, &dist, nullptr, 0.1f) &&
      dist < *fdist) {
    *fdist = dist;
    hit = 1;
  }
  return hit;
}

// origco, when given, replaces the current coordinates and is laid out per leaf: in vert_indices
// order for a mesh, or as one block of gridsize * gridsize points per grid in prim_indices order.
int QVI_pbvh_node_ray_hit(PBVH *bvh, PBVHTreeNode *node, const float (*origco)[3],
                          const float ray_start[3], const float ray_normal[3], float *dist)
{
  int hit = 0;
  if (!(node->flag & PBVH_LEAF)) {
    return 0;
  }
  if (bvh->faces != nullptr) {
    const MVert *vert = bvh->verts;
    const int *face_verts = node->face_vert_indices;
    for (int i = 0; i < node->totprim; i++) {
      const MFace *f = &bvh->faces[node->prim_indices[i]];
      if (origco != nullptr) {
        // Leaf-local indices, because origco holds this leaf's vertices and not the whole mesh.
        const int *fv = &face_verts[i * 4];
        hit |= qvi_ray_face_intersection(ray_start, ray_normal, origco[fv[0]], origco[fv[1]],
                                         origco[fv[2]], f->v4 ? origco[fv[3]] : nullptr, dist);
      } else {
        hit |= qvi_ray_face_intersection(ray_start, ray_normal, vert[f->v1].co, vert[f->v2].co,
                                         vert[f->v3].co, f->v4 ? vert[f->v4].co : nullptr, dist);
      }
    }
    return hit;
  }

  const int gridsize = bvh->gridsize;
  // origco moves on in the loop header so that skipping a null grid still steps over its block.
  for (int i = 0; i < node->totprim;
       i++, origco = origco ? origco + gridsize * gridsize : nullptr) {
    const DMGridPoint *grid = bvh->grids[node->prim_indices[i]];
    if (grid == nullptr) {
      continue;
    }
    for (int y = 0; y < gridsize - 1; y++) {
      for (int x = 0; x < gridsize - 1; x++) {
        // Corners in order around the cell: with gridsize 3, x = 1 and y = 1 they are 4, 5, 8 and
        // 7.
        const int a = y * gridsize + x, b = a + 1, c = a + gridsize + 1, d = a + gridsize;
        if (origco != nullptr) {
          hit |= qvi_ray_face_intersection(ray_start, ray_normal, origco[a], origco[b], origco[c],
                                           origco[d], dist);
        } else {
          hit |= qvi_ray_face_intersection(ray_start, ray_normal, grid[a].co, grid[b].co,
                                           grid[c].co, grid[d].co, dist);
        }
      }
    }
  }
  return hit;
}

/* ---- Updates ---- */

/* Accumulates face normals into the moved vertices (ME_VERT_PBVH_UPDATE) of the marked leaves.
 * A moved vertex lies inside the brush, so every leaf holding one of its faces was marked too;
 * unmoved vertices of those leaves may miss faces and are left alone. */
static void qvi_pbvh_update_normals(PBVH *bvh, PBVHTreeNode **nodes, int totnode,
                                    float (*face_nors)[3])
{
  // Grid trees keep PBVH_UPDATE_NORMALS set here; QVI_pbvh_get_grid_updates reads it and clears it
  // on request.
  if (bvh->faces == nullptr || totnode == 0) {
    return;
  }
  float(*vnor)[3] = MEM_calloc_array<float[3]>(size_t(std::max(bvh->totvert, 1)), "bvh temp vnors");
  if (vnor == nullptr) {
    return; /* the marks stay: the next update retries */
  }
  // Two passes: a vertex may take normals from faces in several leaves, so every sum has to be
  // complete before one is normalised and stored.
  for (int n = 0; n < totnode; n++) {
    const PBVHTreeNode *node = nodes[n];
    if (!(node->flag & PBVH_UPDATE_NORMALS)) {
      continue;
    }
    for (int i = 0; i < node->totprim; i++) {
      const int face = node->prim_indices[i];
      const MFace *f = &bvh->faces[face];
      const int fv[4] = {f->v1, f->v2, f->v3, f->v4};
      const int sides = f->v4 ? 4 : 3;
      float fn[3];
      if (f->v4) {
        QVI_v3_quad_normal(fn, bvh->verts[f->v1].co, bvh->verts[f->v2].co, bvh->verts[f->v3].co,
                           bvh->verts[f->v4].co);
      } else {
        QVI_v3_tri_normal(fn, bvh->verts[f->v1].co, bvh->verts[f->v2].co, bvh->verts[f->v3].co);
      }
      for (int j = 0; j < sides; j++) {
        if (bvh->verts[fv[j]].flag & ME_VERT_PBVH_UPDATE) {
          QVI_v3_add(vnor[fv[j]], vnor[fv[j]], fn);
        }
      }
      // face_nors is indexed by mesh face, not by position in the leaf.
      if (face_nors != nullptr) {
        QVI_v3_copy(face_nors[face], fn);
      }
    }
  }
  for (int n = 0; n < totnode; n++) {
    PBVHTreeNode *node = nodes[n];
    if (!(node->flag & PBVH_UPDATE_NORMALS)) {
      continue;
    }
    // Owned vertices only: a shared vertex belongs to one leaf, so it is written once.
    for (int i = 0; i < node->uniq_verts; i++) {
      MVert *mvert = &bvh->verts[node->vert_indices[i]];
      if (mvert->flag & ME_VERT_PBVH_UPDATE) {
        float no[3];
        QVI_v3_copy(no, vnor[node->vert_indices[i]]);
        QVI_v3_normalize(no);
        for (int k = 0; k < 3; k++) {
          // Packs -1 .. 1 into a short and truncates: 0.5 becomes 16383.
          mvert->no[k] = short(no[k] * 32767.0f);
        }
        // Cleared in this pass, because the first one still needs the mark for every face around
        // the vertex.
        mvert->flag = char(mvert->flag & ~ME_VERT_PBVH_UPDATE);
      }
    }
    node->flag &= (unsigned char)~PBVH_UPDATE_NORMALS;
  }
  MEM_free_block(vnor);
}

/* The box of every vertex of a leaf, or of an inner node's two children. */
static void qvi_update_node_vb(PBVH *bvh, PBVHTreeNode *node)
{
  PBVHBox vb;
  qvi_bb_reset(&vb);
  // Reads the children's boxes as they stand, so both must be up to date first.
  if (!(node->flag & PBVH_LEAF)) {
    const PBVHTreeNode *c0 = &bvh->nodes[node->children_offset];
    const PBVHTreeNode *c1 = c0 + 1;
    qvi_bb_expand_with_bb(&vb, c0->vb.min, c0->vb.max);
    qvi_bb_expand_with_bb(&vb, c1->vb.min, c1->vb.max);
  } else if (bvh->grids != nullptr) {
    const int64_t points = int64_t(bvh->gridsize) * bvh->gridsize;
    for (int i = 0; i < node->totprim; i++) {
      const DMGridPoint *grid = bvh->grids[node->prim_indices[i]];
      for (int64_t j = 0; grid != nullptr && j < points; j++) {
        qvi_bb_expand(&vb, grid[j].co);
      }
    }
  } else if (bvh->verts != nullptr) {
    // Borrowed vertices count too, since the leaf's faces reach them.
    const int totvert = node->uniq_verts + node->face_verts;
    /* A leaf's vertices lie scattered over the mesh: fetch ahead. */
    constexpr int ahead = 16;
    for (int i = 0; i < totvert; i++) {
      // The bound keeps the look-ahead inside vert_indices; the prefetch is a hint and does not
      // affect the result.
      if (i + ahead < totvert) {
        __builtin_prefetch(&bvh->verts[node->vert_indices[i + ahead]]);
      }
      qvi_bb_expand(&vb, bvh->verts[node->vert_indices[i]].co);
    }
  }
  node->vb = vb;
}

static void qvi_pbvh_update_bb_redraw(PBVH *bvh, PBVHTreeNode **nodes, int totnode, int flag)
{
  for (int n = 0; n < totnode; n++) {
    PBVHTreeNode *node = nodes[n];
    /* The box flags stay for the flush, which clears them. */
    if ((flag & node->flag & (PBVH_UPDATE_BB | PBVH_UPDATE_GROWN_BB)) != 0) {
      qvi_update_node_vb(bvh, node);
    }
    // Follows the rescan, so the original box takes the fresh bounds when both are asked for.
    if ((flag & PBVH_UPDATE_ORIGINAL_BB) && (node->flag & PBVH_UPDATE_ORIGINAL_BB)) {
      node->orig_vb = node->vb;
    }
    if (flag & PBVH_UPDATE_REDRAW) {
      node->flag &= (unsigned char)~PBVH_UPDATE_REDRAW;
    }
  }
}

/* Clears the leaves' box flags and refits the inner nodes above the leaves that had them. */
static int qvi_pbvh_flush_bb(PBVH *bvh, PBVHTreeNode *node, int flag)
{
  int update = 0;
  if (node->flag & PBVH_LEAF) {
    // PBVH_UPDATE_GROWN_BB is left out because it follows its own rule below.
    const int bits = flag & (PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB);
    update = node->flag & bits;
    if (node->flag & PBVH_UPDATE_GROWN_BB) {
      /* A grown box is refitted above on every box refresh, and is exact again once rescanned. */
      if ((update & PBVH_UPDATE_BB) || (flag & PBVH_UPDATE_GROWN_BB)) {
        node->flag &= (unsigned char)~PBVH_UPDATE_GROWN_BB;
      }
      // A refresh asking for PBVH_UPDATE_BB alone doesn't rescan a leaf that is merely grown. The
      // enlarged box still spreads to its ancestors, and the mark stays until a rescan.
      if (flag & (PBVH_UPDATE_BB | PBVH_UPDATE_GROWN_BB)) {
        update |= PBVH_UPDATE_BB;
      }
    }
    node->flag &= (unsigned char)~bits;
    return update;
  }
  // Both children are always visited, since each call also clears marks; a short-circuit would
  // leave some behind.
  update |= qvi_pbvh_flush_bb(bvh, &bvh->nodes[node->children_offset], flag);
  update |= qvi_pbvh_flush_bb(bvh, &bvh->nodes[node->children_offset + 1], flag);
  // Runs after the children return, so refits go from the bottom up and skip subtrees where
  // nothing changed.
  if (update & PBVH_UPDATE_BB) {
    qvi_update_node_vb(bvh, node);
  }
  if (update & PBVH_UPDATE_ORIGINAL_BB) {
    node->orig_vb = node->vb;
  }
  return update;
}

void QVI_pbvh_refresh_flagged(PBVH *bvh, int flags, float (*face_nors)[3])
{
  PBVHTreeNode **nodes;
  int totnode;
  // Gathers leaves with any of the requested bits, so the steps below test again for the bit they
  // handle.
  QVI_pbvh_gather_nodes(bvh, QVI_pbvh_update_search, &flags, &nodes, &totnode);

  if (flags & PBVH_UPDATE_NORMALS) {
    qvi_pbvh_update_normals(bvh, nodes, totnode, face_nors);
  }
  if (flags & (PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB | PBVH_UPDATE_REDRAW |
               PBVH_UPDATE_GROWN_BB)) {
    qvi_pbvh_update_bb_redraw(bvh, nodes, totnode, flags);
  }
  // Comes last: the flush builds inner boxes from the leaf boxes just recomputed and clears the
  // marks that selected them. A pure redraw request needs no refit.
  if ((flags & (PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB | PBVH_UPDATE_GROWN_BB)) &&
      bvh->totnode > 0) {
    qvi_pbvh_flush_bb(bvh, &bvh->nodes[0], flags);
  }
  qvi_free_if(nodes);
}

// Union of the boxes marked for redraw. Call it before a refresh with PBVH_UPDATE_REDRAW, which
// clears the leaves' marks. With nothing marked the result is inverted, min above max.
void QVI_pbvh_dirty_bounds(PBVH *bvh, float r_min[3], float r_max[3])
{
  PBVHBox bb;
  qvi_bb_reset(&bb);
  QviPBVHIter iter;
  qvi_iter_begin(&iter, bvh, nullptr, nullptr);
  for (PBVHTreeNode *node; (node = qvi_iter_next(&iter)) != nullptr;) {
    if (node->flag & PBVH_UPDATE_REDRAW) {
      qvi_bb_expand_with_bb(&bb, node->vb.min, node->vb.max);
    }
  }
  qvi_iter_end(&iter);
  qvi_bb_copy_out(&bb, r_min, r_max);
}

void QVI_pbvh_get_grid_updates(PBVH *bvh, int clear, void ***r_gridfaces, int *r_count)
{
  void **dummy_faces;
  int dummy_count;
  // Null outputs are redirected to locals, so the code below can write without testing.
  r_gridfaces = r_gridfaces ? r_gridfaces : &dummy_faces;
  r_count = r_count ? r_count : &dummy_count;
  *r_gridfaces = nullptr;
  *r_count = 0;
  if (bvh->grids == nullptr) {
    return;
  }
  /* Face handle -> order of first meeting. */
  GHash *map =
      QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "pbvh_get_grid_updates gh");
  if (map == nullptr) {
    return;
  }
  bool ok = true;
  QviPBVHIter iter;
  qvi_iter_begin(&iter, bvh, nullptr, nullptr);
  for (PBVHTreeNode *node; (node = qvi_iter_next(&iter)) != nullptr;) {
    if (!(node->flag & PBVH_UPDATE_NORMALS)) {
      continue;
    }
    for (int i = 0; i < node->totprim && bvh->gridfaces != nullptr && ok; i++) {
      void *face = bvh->gridfaces[node->prim_indices[i]];
      if (face != nullptr && !QVI_ghash_haskey(map, face)) {
        // The current size serves as the next order number: handles A, B, A store A as 0 and B as
        // 1, and the second A is skipped.
        ok = QVI_ghash_insert(map, face, qvi_int_as_ptr(int(QVI_ghash_size(map))));
      }
    }
    if (clear) {
      node->flag &= (unsigned char)~PBVH_UPDATE_NORMALS;
    }
  }
  qvi_iter_end(&iter);

  const int tot = int(QVI_ghash_size(map));
  void **faces =
      (ok && tot > 0) ? MEM_calloc_array<void *>(size_t(tot), "PBVH Grid Faces") : nullptr;
  if (faces != nullptr && r_gridfaces == &dummy_faces) {
    MEM_free_block(faces);
  } else if (faces != nullptr) {
    GHashIter hiter;
    for (QVI_ghash_iter_init(&hiter, map); !QVI_ghash_iter_done(&hiter);
         QVI_ghash_iter_step(&hiter)) {
      // The stored number is the slot, so the result follows the walk and not the hash order. The
      // caller owns this array.
      faces[qvi_ptr_as_int(QVI_ghash_iter_value(&hiter))] = QVI_ghash_iter_key(&hiter);
    }
    *r_gridfaces = faces;
    *r_count = tot;
  }
  QVI_ghash_delete(map, nullptr, nullptr);
}

/* ---- Drawing ---- */

static void qvi_pbvh_update_draw_buffers(PBVH *bvh, PBVHTreeNode **nodes, int totnode, int smooth)
{
  for (int n = 0; n < totnode; n++) {
    PBVHTreeNode *node = nodes[n];
    // The list was gathered for normals as well, so some leaves in it have current buffers.
    if (!(node->flag & PBVH_UPDATE_DRAW_BUFFERS)) {
      continue;
    }
    if (node->draw_buffers != nullptr) {
      if (bvh->grids != nullptr) {
        if (QVI_pbvh_gpu_hooks.buffers_update_grids != nullptr) {
          QVI_pbvh_gpu_hooks.buffers_update_grids(node->draw_buffers, bvh->grids, node->prim_indices,
                                            node->totprim, bvh->gridsize, smooth);
        }
      } else if (QVI_pbvh_gpu_hooks.buffers_update_mesh != nullptr) {
        QVI_pbvh_gpu_hooks.buffers_update_mesh(node->draw_buffers, bvh->verts, node->vert_indices,
                                         node->uniq_verts + node->face_verts);
      }
    }
    // Cleared even when no buffer or hook exists, so such a leaf isn't gathered again for this
    // bit.
    node->flag &= (unsigned char)~PBVH_UPDATE_DRAW_BUFFERS;
  }
}

static void qvi_pbvh_node_draw(PBVHTreeNode *node, void * /*data*/)
{
  if (node->draw_buffers != nullptr && QVI_pbvh_gpu_hooks.buffers_draw != nullptr) {
    QVI_pbvh_gpu_hooks.buffers_draw(node->draw_buffers);
  }
}

// Normals are written into the vertices before the buffer hook receives them; swapping the two
// would upload old normals. Updates cover every marked leaf, and planes limit just what is drawn.
void QVI_pbvh_draw(PBVH *bvh, float (*planes)[4], float (*face_nors)[3], int smooth)
{
  // Passed by address as search data, which QVI_pbvh_update_search reads as an int.
  int flags = PBVH_UPDATE_NORMALS | PBVH_UPDATE_DRAW_BUFFERS;
  PBVHTreeNode **nodes;
  int totnode;
  QVI_pbvh_gather_nodes(bvh, QVI_pbvh_update_search, &flags, &nodes, &totnode);
  qvi_pbvh_update_normals(bvh, nodes, totnode, face_nors);
  qvi_pbvh_update_draw_buffers(bvh, nodes, totnode, smooth);
  qvi_free_if(nodes);

  if (planes != nullptr) {
    QVI_pbvh_walk_nodes(bvh, QVI_pbvh_node_planes_contain_bb, planes, qvi_pbvh_node_draw, nullptr);
  } else {
    QVI_pbvh_walk_nodes(bvh, nullptr, nullptr, qvi_pbvh_node_draw, nullptr);
  }
}

/* ---- Nodes ---- */

void QVI_pbvh_node_grow_box(PBVHTreeNode *node, const float min[3], const float max[3])
{
  // Enlarges this node alone; its ancestors stay too small until a box refresh reaches them. The
  // mark records that the box may now be looser than its contents.
  qvi_bb_expand_with_bb(&node->vb, min, max);
  node->flag |= PBVH_UPDATE_GROWN_BB;
}

PBVHTreeNode *QVI_pbvh_node_tag_all(PBVHTreeNode *node)
{
  // Meant for leaves: update searches and the flush read these bits on leaves, and the flush
  // doesn't clear them on inner nodes.
  node->flag |= PBVH_UPDATE_NORMALS | PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB |
                PBVH_UPDATE_DRAW_BUFFERS | PBVH_UPDATE_REDRAW;
  return node;
}

void QVI_pbvh_node_vertex_arrays(PBVH *bvh, PBVHTreeNode *node, int **r_vert_indices,
                                 MVert **r_verts)
{
  // Hands out the tree's own arrays, valid until the next build or free. Owned vertices come first
  // in vert_indices; a grid tree gives null for both.
  if (r_vert_indices) {
    *r_vert_indices = node->vert_indices;
  }
  if (r_verts) {
    *r_verts = bvh->verts;
  }
}

void QVI_pbvh_node_vertex_counts(PBVH *bvh, PBVHTreeNode *node, int *r_uniq_verts,
                                 int *r_total_verts)
{
  int uniq, total;
  if (bvh->grids != nullptr) {
    // Every grid point belongs to one grid, so both counts agree: 3 grids of gridsize 5 give 75.
    // Null grids are counted too.
    uniq = total = bvh->gridsize * bvh->gridsize * node->totprim;
  } else {
    uniq = node->uniq_verts;
    total = node->uniq_verts + node->face_verts;
  }
  if (r_uniq_verts) {
    *r_uniq_verts = uniq;
  }
  if (r_total_verts) {
    *r_total_verts = total;
  }
}

void QVI_pbvh_node_grid_info(PBVH *bvh, PBVHTreeNode *node, int **r_grid_indices, int *r_totgrid,
                             int *r_maxgrid, int *r_gridsize, DMGridPoint ***r_griddata,
                             DMGridNeighbours **r_gridadj)
{
  // A mesh tree answers null or 0 throughout, which lets callers tell the two kinds apart. totgrid
  // counts this leaf's grids, maxgrid those of the whole tree.
  const bool grids = bvh->grids != nullptr;
  if (r_grid_indices) {
    *r_grid_indices = grids ? node->prim_indices : nullptr;
  }
  if (r_totgrid) {
    *r_totgrid = grids ? node->totprim : 0;
  }
  if (r_maxgrid) {
    *r_maxgrid = grids ? bvh->totgrid : 0;
  }
  if (r_gridsize) {
    *r_gridsize = grids ? bvh->gridsize : 0;
  }
  if (r_griddata) {
    *r_griddata = grids ? bvh->grids : nullptr;
  }
  if (r_gridadj) {
    *r_gridadj = grids ? bvh->gridadj : nullptr;
  }
}

void QVI_pbvh_node_box(PBVHTreeNode *node, float r_min[3], float r_max[3])
{
  qvi_bb_copy_out(&node->vb, r_min, r_max);
}

void QVI_pbvh_node_start_box(PBVHTreeNode *node, float r_min[3], float r_max[3])
{
  // Lags behind the current box until a refresh with PBVH_UPDATE_ORIGINAL_BB copies it over.
  qvi_bb_copy_out(&node->orig_vb, r_min, r_max);
}

int QVI_pbvh_update_search(PBVHTreeNode *node, void *data)
{
  const int flags = *static_cast<const int *>(data);
  // Inner nodes always pass, because marks sit on leaves and testing an inner node's own flag
  // would hide marked leaves below it.
  if (node->flag & PBVH_LEAF) {
    return (node->flag & flags) != 0;
  }
  return 1;
}

// Search callback; data must point at four planes, whose inner side is where the plane equation is
// zero or negative.
int QVI_pbvh_node_planes_contain_bb(PBVHTreeNode *node, void *data)
{
  const float(*planes)[4] = static_cast<const float(*)[4]>(data);
  for (int i = 0; i < 4; i++) {
    float vmin[3];
    for (int axis = 0; axis < 3; axis++) {
      // The box corner farthest towards the inner side; if even that lies outside, the whole box
      // does.
      vmin[axis] = (planes[i][axis] > 0.0f) ? node->vb.min[axis] : node->vb.max[axis];
    }
    // For plane (1, 0, 0, -5) a box with x from 6 to 8 gives 6 - 5 = 1 and is rejected, while 4 to
    // 8 gives -1 and stays. A box outside the region but not fully beyond any single plane is
    // still accepted.
    if (QVI_v3_dot(planes[i], vmin) + planes[i][3] > 0.0f) {
      return 0;
    }
  }
  return 1;
}
