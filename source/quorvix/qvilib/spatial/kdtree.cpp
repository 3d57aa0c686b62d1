#include "QVI_kdtree.h"

#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cmath>
#include <utility>

KDTree *QVI_kdtree_create(int capacity)
{
  if (capacity < 0) {
    capacity = 0;
  }
  KDTree *tree = MEM_calloc_struct<KDTree>("KDTree");
  if (tree == nullptr) {
    return nullptr;
  }
  tree->nodes = MEM_calloc_array<KDTreeNode>(size_t(capacity), "KDTreeNode");
  /* Allocated here so that balancing allocates nothing. */
  tree->walk_co = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(capacity), "KDTreeWalkCo"));
  if (tree->nodes == nullptr || tree->walk_co == nullptr) {
    QVI_kdtree_delete(tree);
    return nullptr;
  }
  tree->capacity = capacity;
  return tree;
}

void QVI_kdtree_delete(KDTree *tree)
{
  if (tree == nullptr) {
    return;
  }
  if (tree->nodes != nullptr) {
    MEM_free_block(tree->nodes);
  }
  if (tree->walk_co != nullptr) {
    MEM_free_block(tree->walk_co);
  }
  MEM_free_block(tree);
}

int QVI_kdtree_add_point(KDTree *tree, int index, const float co[3], const float nor[3])
{
  /* The node array has exactly the capacity given at creation. */
  if (tree == nullptr || tree->totnode >= tree->capacity) {
    return 0;
  }
  KDTreeNode *node = &tree->nodes[tree->totnode++];
  QVI_v3_copy(node->co, co);
  if (nor != nullptr) {
    QVI_v3_copy(node->nor, nor);
  } else {
    QVI_v3_zero(node->nor);
  }
  node->index = index;
  node->left = node->right = nullptr;
  node->d = 0;
  return 1;
}

/* ---- Balancing ----
 * Each stretch of the array is split at its median along the axis of its depth (x, y, z in
 * turn): a Hoare quick-selection with the stretch's last element as pivot puts the median in
 * the middle with no larger value before it and no smaller after it; the two halves are
 * balanced in turn along the next axis. The depth is log2 of the count, so recursion is safe. */
static KDTreeNode *qvi_kdtree_balance(KDTreeNode *nodes, int totnode, short axis)
{
  if (totnode <= 0) {
    return nullptr;
  }
  if (totnode == 1) {
    nodes->left = nodes->right = nullptr;
    nodes->d = axis;
    return nodes;
  }

  const int median = totnode / 2;
  int left = 0, right = totnode - 1;
  while (right > left) {
    const float pivot = nodes[right].co[axis];
    int i = left - 1;
    int j = right;
    for (;;) {
      /* Both scans stop at the ends: the pivot stops i at right, and j is kept above left. */
      while (nodes[++i].co[axis] < pivot) {
      }
      while (nodes[--j].co[axis] > pivot && j > left) {
      }
      if (i >= j) {
        break;
      }
      std::swap(nodes[i], nodes[j]);
    }
    std::swap(nodes[i], nodes[right]);
    if (i >= median) {
      right = i - 1;
    }
    if (i <= median) {
      left = i + 1;
    }
  }

  KDTreeNode *node = &nodes[median];
  const short next = short((axis + 1) % 3);
  node->d = axis;
  node->left = qvi_kdtree_balance(nodes, median, next);
  node->right = qvi_kdtree_balance(nodes + median + 1, totnode - median - 1, next);
  return node;
}

void QVI_kdtree_build(KDTree *tree)
{
  if (tree == nullptr) {
    return;
  }
  tree->root = qvi_kdtree_balance(tree->nodes, tree->totnode, 0);
  for (int i = 0; i < tree->totnode; i++) {
    QVI_v3_copy(tree->walk_co[i], tree->nodes[i].co);
  }
  tree->totbuilt = tree->totnode;
}

/* Squared distance from q to p, times 10 when p lies behind the plane through q with normal
 * nor. */
static inline float qvi_kdtree_dist_sq(const float p[3], const float q[3], const float nor[3])
{
  float d[3];
  QVI_v3_sub(d, p, q);
  float dist = QVI_v3_len_sq(d);
  if (nor != nullptr && QVI_v3_dot(d, nor) < 0.0f) {
    dist *= 10.0f;
  }
  return dist;
}

/* ---- Nearest and n-nearest walks ----
 * Depth first with an explicit stack. From the root, the child on the query's side is walked
 * first and the other one pushed. A node is tested, and its far child pushed, only when its
 * splitting plane lies nearer than the current limit; the walk always goes on into its near
 * child. (Walking straight into the near child is the same order as pushing it last and
 * popping it at once.)
 *
 * Each stack entry also carries the per-axis gaps from the query to the box of the subtree
 * (the far side of every splitting plane crossed on the way down) and the squared length of
 * that gap vector. It is a lower bound of every distance in the subtree, computed with the same
 * float operations on smaller or equal terms, so a subtree whose bound is not below the limit
 * holds no point that the walk would accept, and skipping it changes no result.
 *
 * The walks are bound by memory latency: a million 48-byte nodes do not fit in the caches. They
 * therefore read the packed copy of the points that the build leaves in walk_co (a quarter of
 * the size) and find their way by the layout alone: balancing leaves every subtree in a
 * contiguous stretch of the array with its root in the middle, split along the axis of its
 * depth, so a node's children, grandchildren and axis follow from its stretch and depth. The
 * grandchildren are prefetched before the node itself has arrived. Only found points are read
 * from the node records. */

/* A subtree's stretch of the array and its split axis; its root sits at first + count / 2. */
struct QVIKDStretch {
  int first, count, axis;
  int root() const { return first + count / 2; }
  int next_axis() const { return (axis == 2) ? 0 : axis + 1; }
  QVIKDStretch left() const { return {first, count / 2, next_axis()}; }
  QVIKDStretch right() const { return {first + count / 2 + 1, count - count / 2 - 1, next_axis()}; }
};

struct QVIKDStackEntry {
  QVIKDStretch stretch;
  float bound;
  float gap[3];
};

enum { QVI_KDTREE_STACK_ROOM = 100 };

/* A walk's stack: room for 100 entries inside the call, then heap blocks 100 entries larger. */
struct QVIKDStack {
  QVIKDStackEntry local[QVI_KDTREE_STACK_ROOM];
  QVIKDStackEntry *entries = local;
  int room = QVI_KDTREE_STACK_ROOM;
  int count = 0;

  QVIKDStack() = default;
  QVIKDStack(const QVIKDStack &) = delete;
  QVIKDStack &operator=(const QVIKDStack &) = delete;
  ~QVIKDStack()
  {
    if (entries != local) {
      MEM_free_block(entries);
    }
  }

  /* Makes room for 3 more entries; false when memory runs out. A balanced tree never needs
   * more than its depth, so the heap is a safety net only. */
  bool reserve()
  {
    if (count + 3 <= room) {
      return true;
    }
    QVIKDStackEntry *grown =
        MEM_calloc_array<QVIKDStackEntry>(size_t(room) + QVI_KDTREE_STACK_ROOM, "psys_treestack");
    if (grown == nullptr) {
      return false;
    }
    std::copy(entries, entries + count, grown);
    if (entries != local) {
      MEM_free_block(entries);
    }
    entries = grown;
    room += QVI_KDTREE_STACK_ROOM;
    return true;
  }
};

static inline void qvi_kdtree_prefetch(const float (*pts)[3], QVIKDStretch s)
{
  if (s.count > 0) {
    const char *p = reinterpret_cast<const char *>(pts[s.root()]);
    /* 12 bytes can straddle two cache lines. */
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(float[3]) - 1);
  }
}

static inline void qvi_kdtree_prefetch_grandchildren(const float (*pts)[3], QVIKDStretch s)
{
  const QVIKDStretch l = s.left(), r = s.right();
  qvi_kdtree_prefetch(pts, l.left());
  qvi_kdtree_prefetch(pts, l.right());
  qvi_kdtree_prefetch(pts, r.left());
  qvi_kdtree_prefetch(pts, r.right());
}

/* Accepts points strictly nearer than the best so far (array positions). */
struct QVIKDNearest {
  int best;
  float best_dist;

  bool within(float dist) const { return dist < best_dist; }
  void first(int i, const float *, float dist)
  {
    best = i;
    best_dist = dist;
  }
  void offer(int i, const float *, float dist)
  {
    if (dist < best_dist) {
      best = i;
      best_dist = dist;
    }
  }
};

/* Keeps the n nearest sorted by squared distance; a newcomer goes after equal distances. The
 * index fields hold array positions until the walk ends. */
struct QVIKDNearestN {
  KDTreeNearestHit *hits;
  int n;
  int found;

  bool within(float dist) const { return found < n || dist < hits[n - 1].dist; }
  void first(int i, const float *co, float dist) { offer(i, co, dist); }
  void offer(int i, const float *co, float dist)
  {
    if (!within(dist)) {
      return;
    }
    int k = (found < n) ? found++ : n - 1;
    for (; k > 0 && hits[k - 1].dist > dist; k--) {
      hits[k] = hits[k - 1];
    }
    hits[k].index = i;
    hits[k].dist = dist;
    QVI_v3_copy(hits[k].co, co);
  }
};

template <bool HasNormal>
static inline float qvi_kdtree_dist_sq_t(const float p[3], const float q[3], const float nor[3])
{
  return qvi_kdtree_dist_sq(p, q, HasNormal ? nor : nullptr);
}

template <typename Collector, bool HasNormal>
static void qvi_kdtree_walk(const KDTree *tree, const float co[3], const float nor[3],
                            Collector &result)
{
  const float(*pts)[3] = tree->walk_co;
  QVIKDStack stack;
  QVIKDStretch stretch = {0, tree->totbuilt, 0};
  float gap[3] = {0.0f, 0.0f, 0.0f};
  bool is_root = true;

  result.first(stretch.root(), pts[stretch.root()],
               qvi_kdtree_dist_sq_t<HasNormal>(pts[stretch.root()], co, nor));
  for (;;) {
    while (stretch.count > 0) {
      qvi_kdtree_prefetch_grandchildren(pts, stretch);
      const int i = stretch.root();
      const int d = stretch.axis;
      const float t = pts[i][d] - co[d];
      /* The root sends a query on its plane to the right, every other node to the left. */
      const bool query_right = is_root ? !(t > 0.0f) : (t < 0.0f);
      const QVIKDStretch near_stretch = query_right ? stretch.right() : stretch.left();
      const QVIKDStretch far_stretch = query_right ? stretch.left() : stretch.right();

      bool test_far = is_root;
      if (!is_root && result.within(t * t)) {
        result.offer(i, pts[i], qvi_kdtree_dist_sq_t<HasNormal>(pts[i], co, nor));
        test_far = true;
      }
      if (test_far && far_stretch.count > 0) {
        float far_gap[3] = {gap[0], gap[1], gap[2]};
        far_gap[d] = std::fabs(t);
        const float far_bound = QVI_v3_len_sq(far_gap);
        if (result.within(far_bound)) {
          if (!stack.reserve()) {
            return;
          }
          QVIKDStackEntry &e = stack.entries[stack.count++];
          e.stretch = far_stretch;
          e.bound = far_bound;
          QVI_v3_copy(e.gap, far_gap);
        }
      }
      stretch = near_stretch;
      is_root = false;
    }

    const QVIKDStackEntry *entry;
    do {
      if (stack.count == 0) {
        return;
      }
      entry = &stack.entries[--stack.count];
    } while (!result.within(entry->bound));
    stretch = entry->stretch;
    QVI_v3_copy(gap, entry->gap);
  }
}

template <typename Collector>
static void qvi_kdtree_walk(const KDTree *tree, const float co[3], const float nor[3],
                            Collector &result)
{
  if (nor != nullptr) {
    qvi_kdtree_walk<Collector, true>(tree, co, nor, result);
  } else {
    qvi_kdtree_walk<Collector, false>(tree, co, nullptr, result);
  }
}

/* Queries answer for the tree as last built; points added since are not in it. */
static inline bool qvi_kdtree_built(const KDTree *tree)
{
  return tree != nullptr && tree->root != nullptr && tree->totbuilt > 0;
}

int QVI_kdtree_nearest(const KDTree *tree, const float co[3], const float nor[3],
                       KDTreeNearestHit *r_nearest)
{
  if (!qvi_kdtree_built(tree)) {
    return -1;
  }
  QVIKDNearest result = {-1, 0.0f};
  qvi_kdtree_walk(tree, co, nor, result);
  const KDTreeNode *best = &tree->nodes[result.best];
  if (r_nearest != nullptr) {
    r_nearest->index = best->index;
    r_nearest->dist = std::sqrt(result.best_dist);
    QVI_v3_copy(r_nearest->co, best->co);
  }
  return best->index;
}

int QVI_kdtree_find_n_nearest(const KDTree *tree, int n, const float co[3], const float nor[3],
                              KDTreeNearestHit *r_nearest)
{
  if (!qvi_kdtree_built(tree) || n <= 0 || r_nearest == nullptr) {
    return 0;
  }
  QVIKDNearestN result = {r_nearest, n, 0};
  qvi_kdtree_walk(tree, co, nor, result);
  for (int i = 0; i < result.found; i++) {
    r_nearest[i].index = tree->nodes[r_nearest[i].index].index;
    r_nearest[i].dist = std::sqrt(r_nearest[i].dist);
  }
  return result.found;
}

/* ---- Range search ----
 * Every node whose plane lies within range of the query is tested and both its children are
 * walked; otherwise only the child on the query's side. Hits collect in an array grown 50
 * entries at a time and are sorted at the end. */

enum { QVI_KDTREE_FOUND_STEP = 50 };

int QVI_kdtree_range_search(const KDTree *tree, float range, const float co[3], const float nor[3],
                            KDTreeNearestHit **r_nearest)
{
  if (!qvi_kdtree_built(tree)) {
    return 0;
  }
  const float(*pts)[3] = tree->walk_co;
  const float range_sq = range * range;
  QVIKDStack stack;
  KDTreeNearestHit *found = nullptr;
  int totfound = 0, room = 0;
  bool failed = false;

  auto push = [&stack](const QVIKDStretch &s) {
    if (s.count > 0) {
      stack.entries[stack.count++].stretch = s;
    }
  };
  stack.entries[stack.count++].stretch = {0, tree->totbuilt, 0};
  while (stack.count > 0) {
    const QVIKDStretch stretch = stack.entries[--stack.count].stretch;
    if (!stack.reserve()) {
      failed = true;
      break;
    }
    const int i = stretch.root();
    const int d = stretch.axis;
    if (pts[i][d] > co[d] + range) {
      push(stretch.left());
      continue;
    }
    if (pts[i][d] < co[d] - range) {
      push(stretch.right());
      continue;
    }
    const float dist_sq = qvi_kdtree_dist_sq(pts[i], co, nor);
    if (dist_sq <= range_sq) {
      if (totfound == room) {
        const size_t grown_room = size_t(room) + QVI_KDTREE_FOUND_STEP;
        KDTreeNearestHit *grown =
            (found == nullptr)
                ? MEM_calloc_array<KDTreeNearestHit>(grown_room, "psys_treefoundstack")
                : static_cast<KDTreeNearestHit *>(
                      MEM_reallocate_block(found, grown_room * sizeof(KDTreeNearestHit)));
        if (grown == nullptr) {
          failed = true;
          break;
        }
        found = grown;
        room = int(grown_room);
      }
      KDTreeNearestHit &hit = found[totfound++];
      hit.index = tree->nodes[i].index;
      hit.dist = std::sqrt(dist_sq);
      QVI_v3_copy(hit.co, pts[i]);
    }
    push(stretch.left());
    push(stretch.right());
  }

  /* A partial list would pass for a complete one. */
  if (failed) {
    if (found != nullptr) {
      MEM_free_block(found);
    }
    *r_nearest = nullptr;
    return 0;
  }
  std::sort(found, found + totfound,
            [](const KDTreeNearestHit &a, const KDTreeNearestHit &b) { return a.dist < b.dist; });
  *r_nearest = found;
  return totfound;
}
