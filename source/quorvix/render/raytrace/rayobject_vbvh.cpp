/* The wide bounding-volume tree: four children a node, split by binned surface areas. */

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"
#include "huge_pages.h"
#include "parallel_ranges.h"
#include "rayobject_intern.h"

typedef float VBVHf4 __attribute__((vector_size(16)));
typedef int VBVHi4 __attribute__((vector_size(16)));

/* A node: either a list of child nodes or one handle (a leaf). */
struct VBVHBox {
  float bb[6];
  VBVHBox *child;
  RayAccelObject *handle;
  VBVHBox *sibling;
};

/* The built tree copied for the walk into one allocation of child blocks: a node's children's
 * boxes side by side in six coordinate rows, so that one load tests them all at once and a pop
 * never waits on a child's own box. */
struct VBVHBlock {
  int count;
  /* Lanes rounded up to the vector width. */
  int lanes;
  /* Behind the header: the rows of six floats, then a word per child: a leaf's handle, whose kind
   * tag keeps its low bits apart from 0, or an inner child's block offset from the tree's block
   * base, a multiple of 8 above 0. */
  /* The children that are triangles (bit per lane): behind the words, nine more rows hold their
   * third corner and its two edges, so that the walk tests them four at a time and calls the
   * exact face test only for those that pass the same arithmetic. */
  int face_lanes;
  /* 6 box rows, or 0 when every child is a face: such a block is only ever tested face by face,
   * which the box of a single face would merely repeat. */
  short box_rows;
  /* The faces that are quads: three rows more hold the edge to their fourth corner. */
  short quad_lanes;
};


static float *block_rows(VBVHBlock *block)
{
  return reinterpret_cast<float *>(block + 1);
}
static const float *block_rows(const VBVHBlock *block)
{
  return reinterpret_cast<const float *>(block + 1);
}
static uintptr_t *block_words(VBVHBlock *block)
{
  return reinterpret_cast<uintptr_t *>(block_rows(block) + block->box_rows * block->lanes);
}
static const uintptr_t *block_words(const VBVHBlock *block)
{
  return reinterpret_cast<const uintptr_t *>(block_rows(block) + block->box_rows * block->lanes);
}
static float *block_face_rows(VBVHBlock *block)
{
  return reinterpret_cast<float *>(block_words(block) + block->lanes);
}
static const float *block_face_rows(const VBVHBlock *block)
{
  return reinterpret_cast<const float *>(block_words(block) + block->lanes);
}
static size_t block_size(int count, int face_rows = 0, bool boxes = true)
{
  const size_t lanes = size_t((count + 3) & ~3);
  return sizeof(VBVHBlock) + lanes * ((boxes ? 6 : 0) * sizeof(float) + sizeof(uintptr_t)) +
         lanes * size_t(face_rows) * sizeof(float);
}
/* A face the block's face rows can hold: a traced face (its corners kept in the record). */
static bool handle_is_face(const RayAccelObject *handle)
{
  return RE_rayaccel_kind(handle) == 1;
}
static bool handle_is_quad(const RayAccelObject *handle)
{
  return handle_is_face(handle) && RE_rayaccel_address<TraceFace>(handle)->quad;
}
static bool word_is_leaf(uintptr_t word)
{
  return (word & 3u) != 0;
}

/* An inserted handle with its bounds and their centre, moved about by the build's partitions. */
struct VBVHPrim {
  float bb[6];
  float centre[3];
  float cost;
  RayAccelObject *handle;
};

struct VBVHObject {
  RayAccelObject header;
  VBVHBox *root;
  /* The root's child blocks; null for an empty tree or a single leaf (cast on root->handle). */
  char *blocks;
  MemoryArena *arena;
  /* The nodes made by the build's other threads, an arena each. */
  MemoryArena **thread_arenas;
  int thread_arena_count;
  float cost;
  VBVHPrim *prims;
  int prim_count, prim_capacity;
};

static VBVHObject *vbvh_of(RayAccelObject *object)
{
  return reinterpret_cast<VBVHObject *>(object);
}

static void box_init(float bb[6])
{
  bb[0] = bb[1] = bb[2] = 1.0e30f;
  bb[3] = bb[4] = bb[5] = -1.0e30f;
}

static VBVHBox *vbvh_node_new(MemoryArena *arena)
{
  VBVHBox *node = static_cast<VBVHBox *>(QVI_memarena_take(arena, sizeof(VBVHBox)));
  node->child = nullptr;
  node->handle = nullptr;
  node->sibling = nullptr;
  box_init(node->bb);
  return node;
}

/* A run of the prims with their bounds, the bounds of their centres and their summed cost. */
struct VBVHRange {
  int begin, end;
  float bb[6];
  float cb[6];
  float cost;
};

/* A box in two vectors: the lower bounds in lanes 0-2 of lo, the upper ones in lanes 1-3 of hi
 * (the loads of bb and bb + 2); the other lanes are carried along unread. */
struct VBVHLaneBox {
  VBVHf4 lo, hi;
};

static VBVHLaneBox lane_box_empty()
{
  return {VBVHf4{1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f},
          VBVHf4{-1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f}};
}

static VBVHLaneBox lane_box_of(const float bb[6])
{
  VBVHLaneBox box;
  __builtin_memcpy(&box.lo, bb, 16);
  __builtin_memcpy(&box.hi, bb + 2, 16);
  return box;
}

/* box_merge's order: a bound that is not a number is kept out. */
static void lane_box_merge(VBVHLaneBox &into, const VBVHLaneBox &box)
{
  into.lo = __builtin_ia32_minps(box.lo, into.lo);
  into.hi = __builtin_ia32_maxps(box.hi, into.hi);
}

static void lane_box_store(float bb[6], const VBVHLaneBox &box)
{
  bb[0] = box.lo[0], bb[1] = box.lo[1], bb[2] = box.lo[2];
  bb[3] = box.hi[1], bb[4] = box.hi[2], bb[5] = box.hi[3];
}

static float lane_box_area(const VBVHLaneBox &box)
{
  const float dx = box.hi[1] - box.lo[0], dy = box.hi[2] - box.lo[1], dz = box.hi[3] - box.lo[2];
  const float area = 2.0f * (dx * dy + dx * dz + dy * dz);
  return area < 0.0f ? 0.0f : area;
}

static void range_measure(const VBVHPrim *prims, VBVHRange *r)
{
  VBVHLaneBox bb = lane_box_empty(), cb = lane_box_empty();
  float cost = 0.0f;
  for (int i = r->begin; i < r->end; i++) {
    lane_box_merge(bb, lane_box_of(prims[i].bb));
    VBVHf4 c;
    __builtin_memcpy(&c, prims[i].centre, 16);
    cb.lo = __builtin_ia32_minps(c, cb.lo);
    cb.hi = __builtin_ia32_maxps(VBVHf4{c[0], c[0], c[1], c[2]}, cb.hi);
    cost += prims[i].cost;
  }
  lane_box_store(r->bb, bb);
  lane_box_store(r->cb, cb);
  r->cost = cost;
}

/* The surface-area split over binned centres: a few dozen candidate planes per axis instead of
 * every entry on every axis, and no sorting. */
static constexpr int vbvh_bins = 32;

struct VBVHBinning {
  int axis, bins;
  float low, scale;

  int bin_of(const VBVHPrim &p) const
  {
    /* A centre that is not a number, or past either end by rounding, is kept in range. */
    const float f = (p.centre[axis] - low) * scale;
    return f > 0.0f ? (f < float(bins) ? int(f) : bins - 1) : 0;
  }
};

struct VBVHBin {
  VBVHLaneBox box;
  float cost;
  int count;
};

/* Splits r (two prims or more) into left and right, both non-empty; the prims of r are
 * reordered in place. Centres all in one bin, or bounds that are not finite, split the run in
 * the middle of its order. */
static void vbvh_split(VBVHPrim *prims, const VBVHRange &r, VBVHRange *left, VBVHRange *right)
{
  const int n = r.end - r.begin;
  /* Small runs have few places worth trying: as many bins as prims. */
  const int bins = std::min(vbvh_bins, n);
  VBVHBinning binning[3];
  bool usable[3];
  VBVHBin bin[3][vbvh_bins];
  for (int axis = 0; axis < 3; axis++) {
    const float extent = r.cb[axis + 3] - r.cb[axis];
    usable[axis] = extent > 0.0f && extent < FLT_MAX;
    binning[axis] = {axis, bins, r.cb[axis], usable[axis] ? float(bins) / extent : 0.0f};
    for (int b = 0; b < bins; b++) {
      bin[axis][b] = {lane_box_empty(), 0.0f, 0};
    }
  }
  for (int i = r.begin; i < r.end; i++) {
    const VBVHPrim &p = prims[i];
    const VBVHLaneBox box = lane_box_of(p.bb);
    for (int axis = 0; axis < 3; axis++) {
      VBVHBin &into = bin[axis][binning[axis].bin_of(p)];
      lane_box_merge(into.box, box);
      into.cost += p.cost;
      into.count++;
    }
  }
  float best_cost = FLT_MAX;
  int best_axis = -1, best_bin = 0;
  for (int axis = 0; axis < 3; axis++) {
    if (!usable[axis]) {
      continue;
    }
    /* right_area[b] and right_cost[b]: the bins from b on. */
    float right_area[vbvh_bins], right_cost[vbvh_bins];
    int right_count[vbvh_bins];
    VBVHLaneBox acc = lane_box_empty();
    float acc_cost = 0.0f;
    int acc_count = 0;
    for (int b = bins - 1; b >= 1; b--) {
      lane_box_merge(acc, bin[axis][b].box);
      acc_cost += bin[axis][b].cost;
      acc_count += bin[axis][b].count;
      right_area[b] = lane_box_area(acc);
      right_cost[b] = acc_cost;
      right_count[b] = acc_count;
    }
    acc = lane_box_empty();
    acc_cost = 0.0f;
    acc_count = 0;
    for (int b = 1; b < bins; b++) {
      lane_box_merge(acc, bin[axis][b - 1].box);
      acc_cost += bin[axis][b - 1].cost;
      acc_count += bin[axis][b - 1].count;
      if (acc_count == 0 || right_count[b] == 0) {
        continue;
      }
      const float total = lane_box_area(acc) * acc_cost + right_area[b] * right_cost[b];
      if (total < best_cost) {
        best_cost = total;
        best_axis = axis;
        best_bin = b;
      }
    }
  }
  int mid = r.begin + n / 2;
  if (best_axis >= 0) {
    const VBVHBinning &chosen = binning[best_axis];
    int i = r.begin, j = r.end - 1;
    while (true) {
      while (i <= j && chosen.bin_of(prims[i]) < best_bin) {
        i++;
      }
      while (i <= j && chosen.bin_of(prims[j]) >= best_bin) {
        j--;
      }
      if (i >= j) {
        break;
      }
      std::swap(prims[i], prims[j]);
      i++;
      j--;
    }
    mid = i;
  }
  left->begin = r.begin;
  left->end = mid;
  right->begin = mid;
  right->end = r.end;
  range_measure(prims, left);
  range_measure(prims, right);
}

/* A node to fill with the prims of its range. */
struct VBVHBuildTask {
  VBVHRange range;
  VBVHBox *node;
};

struct VBVHBuildStack {
  VBVHBuildTask local[64];
  VBVHBuildTask *tasks = local;
  int capacity = 64;
  int count = 0;

  ~VBVHBuildStack()
  {
    if (tasks != local) {
      MEM_free_block(tasks);
    }
  }
  void push(const VBVHBuildTask &task)
  {
    if (count == capacity) {
      auto *grown = static_cast<VBVHBuildTask *>(
          MEM_alloc_block(sizeof(VBVHBuildTask) * size_t(capacity) * 2, "vbvh build stack"));
      std::memcpy(grown, tasks, sizeof(VBVHBuildTask) * size_t(count));
      if (tasks != local) {
        MEM_free_block(tasks);
      }
      tasks = grown;
      capacity *= 2;
    }
    tasks[count++] = task;
  }
};

/* Up to four children per node: the run is split in two, then the child of largest surface
 * area that holds more than one prim is split again, each half in the place of the whole so that
 * the children keep the order of the planes. A child of one prim is its leaf. */
static constexpr int vbvh_width = 4;

/* Fills the task's node with its children; the inner ones go to push. */
template<typename Push>
static void vbvh_build_node(VBVHObject *tree, MemoryArena *arena, const VBVHBuildTask &task,
                            Push &&push, int *r_nodes)
{
  VBVHPrim *prims = tree->prims;
  VBVHRange kids[vbvh_width];
  int count = 1;
  kids[0] = task.range;
  /* A run that fits is the node's leaves as it stands. */
  const bool fits = task.range.end - task.range.begin <= vbvh_width;
  if (fits) {
    count = task.range.end - task.range.begin;
    for (int k = 0; k < count; k++) {
      kids[k].begin = task.range.begin + k;
      kids[k].end = kids[k].begin + 1;
    }
  }
  while (!fits && count < vbvh_width) {
    int pick = -1;
    float pick_area = -1.0f;
    for (int k = 0; k < count; k++) {
      const float area = box_surface_area(kids[k].bb);
      if (kids[k].end - kids[k].begin > 1 && (pick < 0 || area > pick_area)) {
        pick = k;
        pick_area = area;
      }
    }
    if (pick < 0) {
      break;
    }
    VBVHRange left, right;
    vbvh_split(prims, kids[pick], &left, &right);
    for (int k = count; k > pick + 1; k--) {
      kids[k] = kids[k - 1];
    }
    kids[pick] = left;
    kids[pick + 1] = right;
    count++;
  }
  VBVHBox **link = &task.node->child;
  for (int k = 0; k < count; k++) {
    VBVHBox *child = vbvh_node_new(arena);
    (*r_nodes)++;
    *link = child;
    link = &child->sibling;
    if (kids[k].end - kids[k].begin == 1) {
      box_copy(child->bb, prims[kids[k].begin].bb);
      child->handle = prims[kids[k].begin].handle;
    }
    else {
      box_copy(child->bb, kids[k].bb);
      push(VBVHBuildTask{kids[k], child});
    }
  }
}

static void vbvh_thread_arenas_free(VBVHObject *tree)
{
  for (int i = 0; i < tree->thread_arena_count; i++) {
    if (tree->thread_arenas[i]) {
      QVI_memarena_delete(tree->thread_arenas[i]);
    }
  }
  if (tree->thread_arenas) {
    MEM_free_block(tree->thread_arenas);
  }
  tree->thread_arenas = nullptr;
  tree->thread_arena_count = 0;
}

/* The build on several threads: a node's runs of at least shared_min prims go to the queue
 * for any thread, smaller ones are built on by the thread that made them. Each run's subtree is
 * the same whichever thread builds it, so the tree is the same at any thread count. */
struct VBVHSharedBuild {
  VBVHObject *tree;
  int shared_min;
  std::mutex lock;
  std::condition_variable wake;
  std::vector<VBVHBuildTask> queue;
  int busy = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> nodes{0};
};

struct VBVHBuildWorker {
  VBVHSharedBuild *shared;
  MemoryArena *arena;
  /* The calling thread: the only one that asks for a break. */
  bool asks_break;
};

static void *vbvh_build_worker(void *data)
{
  VBVHBuildWorker *worker = static_cast<VBVHBuildWorker *>(data);
  VBVHSharedBuild &shared = *worker->shared;
  VBVHBuildStack stack;
  int nodes = 0;
  auto push = [&](const VBVHBuildTask &task) {
    if (task.range.end - task.range.begin >= shared.shared_min) {
      {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.queue.push_back(task);
      }
      shared.wake.notify_one();
    }
    else {
      stack.push(task);
    }
  };
  for (;;) {
    VBVHBuildTask task;
    {
      std::unique_lock<std::mutex> guard(shared.lock);
      const auto ready = [&] {
        return !shared.queue.empty() || shared.busy == 0 || shared.stop.load();
      };
      /* The calling thread keeps asking for a break while it waits for work. */
      while (worker->asks_break && !shared.wake.wait_for(guard, std::chrono::milliseconds(2), ready)) {
        guard.unlock();
        const bool brk = RE_rayaccel_test_break(&shared.tree->header.control);
        guard.lock();
        if (brk) {
          shared.stop.store(true);
          shared.wake.notify_all();
        }
      }
      shared.wake.wait(guard, ready);
      if (shared.queue.empty() || shared.stop.load()) {
        break;
      }
      task = shared.queue.back();
      shared.queue.pop_back();
      shared.busy++;
    }
    stack.push(task);
    while (stack.count > 0 && !shared.stop.load(std::memory_order_relaxed)) {
      const VBVHBuildTask next = stack.tasks[--stack.count];
      if (worker->asks_break && RE_rayaccel_test_break(&shared.tree->header.control)) {
        shared.stop.store(true);
        break;
      }
      vbvh_build_node(shared.tree, worker->arena, next, push, &nodes);
    }
    stack.count = 0;
    bool last;
    {
      std::lock_guard<std::mutex> guard(shared.lock);
      last = --shared.busy == 0 && shared.queue.empty();
    }
    if (last || shared.stop.load()) {
      shared.wake.notify_all();
    }
  }
  shared.nodes.fetch_add(nodes);
  return nullptr;
}

/* Builds below first on threads workers (the calling thread one of them); false when a break
 * stopped it. */
static bool vbvh_build_threaded(VBVHObject *tree, const VBVHBuildTask &first, int threads,
                                int *r_nodes)
{
  vbvh_thread_arenas_free(tree);
  tree->thread_arenas = MEM_calloc_array<MemoryArena *>(size_t(threads - 1), "vbvh arenas");
  tree->thread_arena_count = threads - 1;
  VBVHSharedBuild shared;
  shared.tree = tree;
  /* Enough shared runs for every thread, few enough that the queue stays quiet. */
  shared.shared_min = std::max(1024, tree->prim_count / (threads * 8));
  /* The root on this thread before the others start: a break is asked at least once. */
  if (RE_rayaccel_test_break(&tree->header.control)) {
    return false;
  }
  int root_nodes = 0;
  vbvh_build_node(tree, tree->arena, first,
                  [&](const VBVHBuildTask &task) { shared.queue.push_back(task); }, &root_nodes);
  *r_nodes += root_nodes;
  std::vector<VBVHBuildWorker> workers(static_cast<size_t>(threads));
  workers[0] = {&shared, tree->arena, true};
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, vbvh_build_worker, threads - 1);
  for (int t = 1; t < threads; t++) {
    tree->thread_arenas[t - 1] = QVI_memarena_create(1 << 18, "vbvh thread arena");
    workers[size_t(t)] = {&shared, tree->thread_arenas[t - 1], false};
    /* A thread that cannot start leaves its share to the others. */
    QVI_threads_insert(&list, &workers[size_t(t)]);
  }
  vbvh_build_worker(&workers[0]);
  QVI_threads_end(&list);
  *r_nodes += shared.nodes.load();
  return !shared.stop.load();
}

/* Returns false when a break stopped the build; *r_nodes counts the nodes made. */
static bool vbvh_build_nodes(VBVHObject *tree, VBVHBox **r_root, int *r_nodes)
{
  *r_root = nullptr;
  *r_nodes = 0;
  if (tree->prim_count == 0) {
    return true;
  }
  VBVHBuildTask first;
  first.range.begin = 0;
  first.range.end = tree->prim_count;
  range_measure(tree->prims, &first.range);
  first.node = vbvh_node_new(tree->arena);
  *r_nodes = 1;
  *r_root = first.node;
  box_copy(first.node->bb, first.range.bb);
  if (tree->prim_count == 1) {
    first.node->handle = tree->prims[0].handle;
    return true;
  }
  /* Small trees are built at once on this thread. */
  const int threads = std::min(tree->header.control.threads, QVI_MAX_THREADS);
  if (threads > 1 && tree->prim_count >= 8192) {
    return vbvh_build_threaded(tree, first, threads, r_nodes);
  }
  VBVHBuildStack stack;
  stack.push(first);
  auto push = [&](const VBVHBuildTask &task) { stack.push(task); };
  while (stack.count > 0) {
    const VBVHBuildTask task = stack.tasks[--stack.count];
    if (RE_rayaccel_test_break(&tree->header.control)) {
      return false;
    }
    vbvh_build_node(tree, tree->arena, task, push, r_nodes);
  }
  return true;
}

/* Room given for a pass: used when large enough, or a block of its own. */
struct PassRoom {
  char *mem;
  size_t bytes;
};

static char *pass_room_take(const PassRoom &room, size_t bytes, const char *name)
{
  if (room.mem && bytes <= room.bytes) {
    return room.mem;
  }
  char *mem = static_cast<char *>(MEM_alloc_block(bytes, name));
  render_huge_pages_advise(mem, bytes);
  return mem;
}

static void pass_room_give_back(const PassRoom &room, char *mem)
{
  if (mem != room.mem) {
    MEM_free_block(mem);
  }
}

static int child_count(const VBVHBox *node)
{
  if (node->handle) {
    return 1;
  }
  int k = 0;
  for (const VBVHBox *c = node->child; c; c = c->sibling) {
    k++;
  }
  return k;
}

/* A child as its block will hold it: read once from the node while walking the lists. */
struct FlatChild {
  float bb[6];
  /* A leaf's handle, or 0 with inner the child's place in the walk order. */
  RayAccelObject *handle;
  int inner;
};

/* Each node's children in their list order. The blocks are laid out depth first, the last child
 * first as the walk takes them, so that a descent mostly reads on into the next block. The nodes
 * are read once, breadth first, into flat rows; the layout and the fill work on those.
 * bound: at least the number of nodes. The blocks are filled on up to threads threads, each a
 * run of them in memory order (each block from its own rows). */
static char *vbvh_flatten(VBVHBox *root, int bound, const PassRoom &room, int threads)
{
  const size_t n = size_t(std::max(bound, 1));
  /* The inner nodes in breadth-first order with their first child's row and child count. */
  char *mem = pass_room_take(
      room, n * (sizeof(FlatChild) + sizeof(const VBVHBox *) + 5 * sizeof(int) + sizeof(size_t)),
      "vbvh flatten");
  FlatChild *kids = reinterpret_cast<FlatChild *>(mem);
  size_t *offset = reinterpret_cast<size_t *>(mem + n * sizeof(FlatChild));
  const VBVHBox **order = reinterpret_cast<const VBVHBox **>(offset + n);
  int *first_kid = reinterpret_cast<int *>(order + n);
  int *kid_count = first_kid + n;
  int *pending = kid_count + n;
  int *box_rows = pending + n;
  int *placed = box_rows + n; /* the inner nodes in the order of their blocks */
  int inner_total = 1, kid_total = 0;
  order[0] = root;
  for (int head = 0; head < inner_total; head++) {
    first_kid[head] = kid_total;
    for (const VBVHBox *c = order[head]->child; c; c = c->sibling) {
      FlatChild &k = kids[kid_total++];
      box_copy(k.bb, c->bb);
      if (c->handle) {
        /* A handle of no kind never hits (the dispatch skips it), as the empty object does. */
        k.handle = RE_rayaccel_kind(c->handle) ? c->handle : RE_rayaccel_empty();
        k.inner = 0;
      }
      else {
        k.handle = nullptr;
        k.inner = inner_total;
        order[inner_total++] = c;
      }
    }
    kid_count[head] = kid_total - first_kid[head];
  }
  size_t total = 0;
  int top = 0, placed_count = 0;
  pending[top++] = 0;
  while (top > 0) {
    const int i = pending[--top];
    placed[placed_count++] = i;
    offset[i] = total;
    bool faces = false, quads = false, all_faces = true;
    for (int k = first_kid[i]; k < first_kid[i] + kid_count[i]; k++) {
      const bool face = kids[k].handle && handle_is_face(kids[k].handle);
      faces = faces || face;
      quads = quads || (face && handle_is_quad(kids[k].handle));
      all_faces = all_faces && face;
    }
    total += block_size(kid_count[i], quads ? 12 : faces ? 9 : 0, !all_faces);
    box_rows[i] = all_faces ? 0 : 6;
    for (int k = first_kid[i]; k < first_kid[i] + kid_count[i]; k++) {
      if (!kids[k].handle) {
        pending[top++] = kids[k].inner;
      }
    }
  }
  /* Mapped: zero pages faulted in as they are filled, where a block this large from the heap is
   * cleared all over first. */
  char *base = static_cast<char *>(MEM_alloc_block_mapped(total, "vbvh child blocks"));
  render_huge_pages_advise(base, total);
  const auto fill = [&](size_t begin, size_t end) {
    for (size_t at = begin; at < end; at++) {
      const int i = placed[at];
      VBVHBlock *block = reinterpret_cast<VBVHBlock *>(base + offset[i]);
      block->count = kid_count[i];
      block->lanes = (block->count + 3) & ~3;
      block->box_rows = box_rows[i];
      float *rows = block_rows(block);
      uintptr_t *words = block_words(block);
      const FlatChild *k = kids + first_kid[i];
      for (int j = 0; j < block->count; j++) {
        for (int a = 0; a < block->box_rows; a++) {
          rows[a * block->lanes + j] = k[j].bb[a];
        }
        words[j] = k[j].handle ? reinterpret_cast<uintptr_t>(k[j].handle) : offset[k[j].inner];
        if (k[j].handle && handle_is_face(k[j].handle)) {
          block->face_lanes |= 1 << j;
          if (handle_is_quad(k[j].handle)) {
            block->quad_lanes = short(block->quad_lanes | (1 << j));
          }
        }
      }
      if (block->face_lanes) {
        /* The exact test's own subtractions: t0 = c3 - c1, t1 = c3 - c2, a quad's third corner
         * being its fourth and t2 = c3 - its third. */
        float *face_rows = block_face_rows(block);
        const int lanes = block->lanes;
        for (int j = 0; j < block->count; j++) {
          if (!(block->face_lanes & (1 << j))) {
            continue;
          }
          const TraceFace *f = RE_rayaccel_address<TraceFace>(k[j].handle);
          const float *c3 = f->quad ? f->co4 : f->co3;
          for (int a = 0; a < 3; a++) {
            face_rows[a * lanes + j] = c3[a];
            face_rows[(3 + a) * lanes + j] = c3[a] - f->co1[a];
            face_rows[(6 + a) * lanes + j] = c3[a] - f->co2[a];
            if (f->quad) {
              face_rows[(9 + a) * lanes + j] = c3[a] - f->co3[a];
            }
          }
        }
      }
    }
  };
  render_parallel_ranges(threads, size_t(placed_count), 4096, fill);
  pass_room_give_back(room, mem);
  return base;
}

static void vbvh_build(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  tree->arena = QVI_memarena_create(1 << 20, "vbvh arena");
  VBVHBox *root = nullptr;
  int nodes = 0;
  const bool complete = !RE_rayaccel_test_break(&tree->header.control) &&
                        vbvh_build_nodes(tree, &root, &nodes);
  if (tree->prims) {
    MEM_free_block(tree->prims);
    tree->prims = nullptr;
    tree->prim_count = tree->prim_capacity = 0;
  }
  if (!complete || RE_rayaccel_test_break(&tree->header.control)) {
    QVI_memarena_delete(tree->arena);
    tree->arena = nullptr;
    vbvh_thread_arenas_free(tree);
    return;
  }
  tree->root = root;
  if (root && !root->handle) {
    tree->blocks = vbvh_flatten(root, nodes, PassRoom{nullptr, 0}, tree->header.control.threads);
  }
  tree->cost = 1.0f;
}

/* A child whose box the ray passes: its entry distance is checked again on the pop against
 * the distance then, which only a hit meanwhile changes. */
struct VBVHEntry {
  /* The child's word of its block. */
  uintptr_t word;
  /* The largest entry distance, a NaN one left out (a NaN never exceeds the distance). */
  float enter;
};

/* The traversal stack: 1024 entries on the call's stack, moved to a growing block beyond. */
struct VBVHStack {
  VBVHEntry local[1024];
  VBVHEntry *entries = local;
  int capacity = 1024;
  int count = 0;

  ~VBVHStack()
  {
    if (entries != local) {
      MEM_free_block(entries);
    }
  }
  void grow()
  {
    VBVHEntry *grown = static_cast<VBVHEntry *>(
        MEM_alloc_block(sizeof(VBVHEntry) * size_t(capacity) * 2, "vbvh traversal stack"));
    std::memcpy(grown, entries, sizeof(VBVHEntry) * size_t(count));
    if (entries != local) {
      MEM_free_block(entries);
    }
    entries = grown;
    capacity *= 2;
  }
};

static VBVHf4 f4_splat(float x)
{
  return VBVHf4{x, x, x, x};
}

/* The ray's slab terms spread over the lanes, made once per walk: a cast into a nested object
 * puts the ray back as it was. */
struct VBVHLaneRay {
  VBVHf4 start[3], inv_dir[3], dir[3];
  int row[6];

  explicit VBVHLaneRay(const RayQuery *q)
  {
    for (int a = 0; a < 3; a++) {
      start[a] = f4_splat(q->start[a]);
      inv_dir[a] = f4_splat(q->inv_dir[a]);
      dir[a] = f4_splat(q->dir[a]);
    }
    for (int i = 0; i < 6; i++) {
      row[i] = q->box_index[i];
    }
  }
};

static int lane_bits(VBVHi4 mask)
{
  return __builtin_ia32_movmskps(reinterpret_cast<VBVHf4>(mask));
}

/* What the lanes' face test found: each lane's u, v and distance for the triangle it passes,
 * and the lanes that pass by a quad's second triangle. */
struct VBVHLaneHits {
  VBVHf4 u, v, t;
  int second;
  /* The lanes that are quads: one whose first triangle passed may still hit by its second
   * once a nearer hit has put the first out of reach. */
  int quads;
};

/* How the walk takes the faces the lanes pass. The lanes' arithmetic is the exact test's, so
 * when no skip rule applies only the origin rule needs the face's record. A ray with no origin
 * face leaves even that to the end (the nearest face found is then checked once, and only a
 * face of no instance and no face would fail it); until then pending is the lane face that holds
 * the hit, whose instance and face are still to be read. */
struct VBVHFaceMode {
  enum { exact, lanes, deferred } how;
  RayAccelObject *pending = nullptr;

  explicit VBVHFaceMode(const RayQuery *q)
      : how(q->skip ? exact :
            q->mode != RE_RAY_SHADOW && !q->origin_face && !q->origin_instance ? deferred :
                                                                                   lanes)
  {
  }
};

/* A nearest hit's record is read once, at the end of the walk: the records of the faces of a
 * block about to be tested start loading (they lie apart from the tree, in no order of it). */
[[gnu::always_inline]] static inline void prefetch_face_records(const uintptr_t *words, int lanes,
                                                                const VBVHFaceMode &mode)
{
  if (mode.how != VBVHFaceMode::deferred) {
    return;
  }
  while (lanes) {
    const int l = __builtin_ctz(unsigned(lanes));
    lanes &= lanes - 1;
    __builtin_prefetch(reinterpret_cast<const char *>(RE_rayaccel_address<TraceFace>(
                           reinterpret_cast<const RayAccelObject *>(words[l]))) +
                       offsetof(TraceFace, instance));
  }
}

/* The faces in pass, in lane order, as the exact face test takes them; true when a shadow ray
 * has its hit. */
[[gnu::always_inline]] static inline bool confirm_faces(const uintptr_t *words, int pass,
                                                        const VBVHLaneHits &lane,
                                                        VBVHFaceMode &mode, RayQuery *query,
                                                        int *hit)
{
  while (pass) {
    const int l = __builtin_ctz(unsigned(pass));
    pass &= pass - 1;
    RayAccelObject *handle = reinterpret_cast<RayAccelObject *>(words[l]);
    /* A nearer hit found since the lanes were tested: out of reach, unless a quad's second
     * triangle is nearer still. */
    const bool beyond = !(lane.t[l] < query->dist);
    if (mode.how == VBVHFaceMode::exact || (beyond && (lane.quads >> l & 1))) {
      if (ray_face_intersect(query, RE_rayaccel_address<TraceFace>(handle), handle)) {
        *hit = 1;
        mode.pending = nullptr;
        if (query->mode == RE_RAY_SHADOW) {
          return true;
        }
      }
      continue;
    }
    if (beyond) {
      continue;
    }
    if (mode.how == VBVHFaceMode::deferred) {
      mode.pending = handle;
    }
    else {
      const TraceFace *f = RE_rayaccel_address<TraceFace>(handle);
      if (query->origin_instance == f->instance && query->origin_face == f->face) {
        continue;
      }
      query->hit_instance = f->instance;
      query->hit_face = f->face;
    }
    query->dist = lane.t[l];
    query->hit_part = short(lane.second >> l & 1 ? 2 : 1);
    query->u = lane.u[l];
    query->v = lane.v[l];
    query->previous_hit = handle;
    *hit = 1;
    if (query->mode == RE_RAY_SHADOW) {
      return true;
    }
  }
  return false;
}

/* The blocks of the inner children just pushed start loading: a block's first use would wait on
 * memory otherwise, the tree being larger than the caches. */
[[gnu::always_inline]] static inline void prefetch_kept(const char *base, const uintptr_t *words,
                                                        int kept)
{
  while (kept) {
    const int l = __builtin_ctz(unsigned(kept));
    kept &= kept - 1;
    if (!word_is_leaf(words[l])) {
      __builtin_prefetch(base + words[l]);
      __builtin_prefetch(base + words[l] + 64);
    }
  }
}

/* ray_face_intersect's geometric test of a triangle on four lanes, its operations in its order,
 * so that a lane passes exactly when the exact test's corners, edges and distance would. */
static int face_lanes_pass(const float *face_rows, int lanes, int j, const VBVHLaneRay &ray,
                           float dist, int quads, VBVHLaneHits *r_hits)
{
  VBVHf4 c3[3], t0[3], t1[3];
  for (int a = 0; a < 3; a++) {
    std::memcpy(&c3[a], face_rows + a * lanes + j, 16);
    std::memcpy(&t0[a], face_rows + (3 + a) * lanes + j, 16);
    std::memcpy(&t1[a], face_rows + (6 + a) * lanes + j, 16);
  }
  const VBVHf4 *r = ray.dir;
  const VBVHf4 x0 = r[1] * t1[2] - r[2] * t1[1];
  const VBVHf4 x1 = r[2] * t1[0] - r[0] * t1[2];
  const VBVHf4 x2 = r[0] * t1[1] - r[1] * t1[0];
  const VBVHf4 m0 = ray.start[0] - c3[0], m1 = ray.start[1] - c3[1], m2 = ray.start[2] - c3[2];
  const VBVHf4 d1 = m0 * x0 + m1 * x1 + m2 * x2;
  const VBVHf4 eps = f4_splat(1.1920929e-7f), low = f4_splat(-(1.0f + 1.1920929e-7f));
  /* The triangle of edge e from the third corner (t0, or a quad's t2 for its second one). */
  const auto triangle_pass = [&](const VBVHf4 e[3], VBVHf4 &u, VBVHf4 &v, VBVHf4 &t) {
    const VBVHf4 det = e[0] * x0 + e[1] * x1 + e[2] * x2;
    const VBVHf4 k = f4_splat(1.0f) / det;
    u = d1 * k;
    const VBVHf4 q0 = m1 * e[2] - m2 * e[1];
    const VBVHf4 q1 = m2 * e[0] - m0 * e[2];
    const VBVHf4 q2 = m0 * e[1] - m1 * e[0];
    v = k * (q0 * r[0] + q1 * r[1] + q2 * r[2]);
    t = k * (q0 * t1[0] + q1 * t1[1] + q2 * t1[2]);
    return lane_bits((det != f4_splat(0.0f)) & (u < eps) & (u > low) & (v < eps) &
                     (u + v > low) & (t > -eps) & (t < f4_splat(dist)));
  };
  int bits = triangle_pass(t0, r_hits->u, r_hits->v, r_hits->t);
  r_hits->second = 0;
  r_hits->quads = quads;
  if (quads & ~bits) {
    VBVHf4 t2[3];
    for (int a = 0; a < 3; a++) {
      std::memcpy(&t2[a], face_rows + (9 + a) * lanes + j, 16);
    }
    VBVHf4 u2, v2, tt2;
    /* A quad's second triangle counts only where its first one missed. */
    const int second = triangle_pass(t2, u2, v2, tt2) & quads & ~bits;
    if (second) {
      const VBVHi4 take = (VBVHi4{1, 2, 4, 8} & VBVHi4{second, second, second, second}) != 0;
      r_hits->u = take ? u2 : r_hits->u;
      r_hits->v = take ? v2 : r_hits->v;
      r_hits->t = take ? tt2 : r_hits->t;
      r_hits->second = second;
      bits |= second;
    }
  }
  return bits;
}

/* The slab test of ray_box_hit on four children at once: the same operations lane by lane, the
 * distance test left to the pop. Triangles among the children that the ray's box test passes are
 * tested at once; true when a shadow ray has its hit. */
template<int FixedLanes, bool Branchless>
[[gnu::always_inline]] static inline bool vbvh_push_lanes(const char *base,
                                                          const VBVHBlock *block,
                                                          const VBVHLaneRay &ray, VBVHStack &stack,
                                                          VBVHFaceMode &mode, RayQuery *query,
                                                          int *hit)
{
  const int lanes = FixedLanes ? FixedLanes : block->lanes;
  const float *rows = block_rows(block);
  while (stack.count + lanes > stack.capacity) {
    stack.grow();
  }
  const VBVHf4 sx = ray.start[0], sy = ray.start[1], sz = ray.start[2];
  const VBVHf4 ix = ray.inv_dir[0], iy = ray.inv_dir[1], iz = ray.inv_dir[2];
  const float *r1x = rows + ray.row[0] * lanes, *r2x = rows + ray.row[1] * lanes;
  const float *r1y = rows + ray.row[2] * lanes, *r2y = rows + ray.row[3] * lanes;
  const float *r1z = rows + ray.row[4] * lanes, *r2z = rows + ray.row[5] * lanes;
  const VBVHf4 zero = f4_splat(0.0f), lowest = f4_splat(-INFINITY);
  const uintptr_t *words = block_words(block);
  for (int j = 0; j < (FixedLanes ? FixedLanes : block->count); j += 4) {
    VBVHf4 b1x, b2x, b1y, b2y, b1z, b2z;
    std::memcpy(&b1x, r1x + j, 16);
    std::memcpy(&b2x, r2x + j, 16);
    std::memcpy(&b1y, r1y + j, 16);
    std::memcpy(&b2y, r2y + j, 16);
    std::memcpy(&b1z, r1z + j, 16);
    std::memcpy(&b2z, r2z + j, 16);
    const VBVHf4 t1x = (b1x - sx) * ix, t2x = (b2x - sx) * ix;
    const VBVHf4 t1y = (b1y - sy) * iy, t2y = (b2y - sy) * iy;
    const VBVHf4 t1z = (b1z - sz) * iz, t2z = (b2z - sz) * iz;
    const VBVHi4 miss = (t1x > t2y) | (t1y > t2x) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                        (t2y < t1z) | (t2x < zero) | (t2y < zero) | (t2z < zero);
    VBVHf4 enter = t1x == t1x ? t1x : lowest;
    enter = t1y > enter ? t1y : enter;
    enter = t1z > enter ? t1z : enter;
    const int n = std::min(4, block->count - j);
    const int faces = (block->face_lanes >> j) & 0xf;
    if (faces) {
      const int reached = faces & ~lane_bits(miss) & ~lane_bits(enter > f4_splat(query->dist)) &
                          ((1 << n) - 1);
      VBVHLaneHits lane;
      int pass = reached ? reached & face_lanes_pass(block_face_rows(block), lanes, j, ray,
                                                     query->dist, (block->quad_lanes >> j) & 0xf,
                                                     &lane)
                         : 0;
      if (confirm_faces(words + j, pass, lane, mode, query, hit)) {
        return true;
      }
    }
    /* The branches: over all four lanes, those past the children never kept (a loop of fixed
     * length; the lanes lie within the block). Without: over the children only, measured faster
     * so. The room for the lanes was made above. */
    if (Branchless) {
      for (int l = 0; l < n; l++) {
        stack.entries[stack.count] = {words[j + l], enter[l]};
        stack.count += (miss[l] || (faces >> l & 1)) ? 0 : 1;
      }
      prefetch_kept(base, words + j, ~(lane_bits(miss) | faces) & ((1 << n) - 1));
    }
    else {
      /* The nearest child is pushed last, so that it is walked first and its hits cut the
       * distance before the farther ones are popped. */
      VBVHEntry kept[4];
      int k = 0;
      for (int l = 0; l < 4; l++) {
        if (l < n && !miss[l] && !(faces >> l & 1)) {
          const VBVHEntry e = {words[j + l], enter[l]};
          int at = k++;
          while (at > 0 && kept[at - 1].enter < e.enter) {
            kept[at] = kept[at - 1];
            at--;
          }
          kept[at] = e;
        }
      }
      for (int l = 0; l < k; l++) {
        stack.entries[stack.count++] = kept[l];
      }
      prefetch_kept(base, words + j, ~(lane_bits(miss) | faces) & ((1 << n) - 1));
    }
  }
  return false;
}

/* A block of triangles only: each lane's face test, the exact test for those that pass. */
[[gnu::always_inline]] static inline bool vbvh_test_faces(const VBVHBlock *block,
                                                          const VBVHLaneRay &ray,
                                                          VBVHFaceMode &mode, RayQuery *query,
                                                          int *hit)
{
  const uintptr_t *words = block_words(block);
  const float *face_rows = block_face_rows(block);
  prefetch_face_records(words, (1 << block->count) - 1, mode);
  for (int j = 0; j < block->count; j += 4) {
    const int n = std::min(4, block->count - j);
    VBVHLaneHits lane;
    int pass = face_lanes_pass(face_rows, block->lanes, j, ray, query->dist,
                               (block->quad_lanes >> j) & 0xf, &lane) &
               ((1 << n) - 1);
    if (confirm_faces(words + j, pass, lane, mode, query, hit)) {
      return true;
    }
  }
  return false;
}

/* Most blocks hold up to four children: for them the row offsets are constants and the lane loop
 * runs once. Branchless writes every lane and keeps those the ray passes, which pays for
 * incoherent rays (shadow and occlusion rays over a hemisphere), whose outcomes no predictor
 * guesses; a coherent bundle of camera rays is faster with the branch. Both push the same. */
template<bool Branchless>
[[gnu::always_inline]] static inline bool vbvh_push_hits(const char *base, size_t at,
                                                         const VBVHLaneRay &ray, VBVHStack &stack,
                                                         VBVHFaceMode &mode, RayQuery *query,
                                                         int *hit)
{
  const VBVHBlock *block = reinterpret_cast<const VBVHBlock *>(base + at);
  if (block->box_rows == 0) {
    return vbvh_test_faces(block, ray, mode, query, hit);
  }
  if (block->lanes == 4) {
    return vbvh_push_lanes<4, Branchless>(base, block, ray, stack, mode, query, hit);
  }
  if (block->lanes == 8) {
    return vbvh_push_lanes<8, Branchless>(base, block, ray, stack, mode, query, hit);
  }
  return vbvh_push_lanes<0, Branchless>(base, block, ray, stack, mode, query, hit);
}

/* A block of four child boxes on the walk: its triangles the ray reaches are tested at once;
 * of its inner children the ray passes, one is walked next (for a nearest hit the nearest one)
 * and the others are pushed, farther ones below nearer ones; other leaves are pushed for the
 * pop. Returns true when a shadow ray has its hit; *r_next is the block to walk next, or 0. */
template<bool Nearest>
[[gnu::always_inline]] static inline bool vbvh_visit4(const char *base, const VBVHBlock *block,
                                                      const VBVHLaneRay &ray, VBVHStack &stack,
                                                      VBVHFaceMode &mode, RayQuery *query,
                                                      int *hit, uintptr_t *r_next)
{
  *r_next = 0;
  const float *rows = block_rows(block);
  const float *r1x = rows + ray.row[0] * 4, *r2x = rows + ray.row[1] * 4;
  const float *r1y = rows + ray.row[2] * 4, *r2y = rows + ray.row[3] * 4;
  const float *r1z = rows + ray.row[4] * 4, *r2z = rows + ray.row[5] * 4;
  VBVHf4 b1x, b2x, b1y, b2y, b1z, b2z;
  std::memcpy(&b1x, r1x, 16);
  std::memcpy(&b2x, r2x, 16);
  std::memcpy(&b1y, r1y, 16);
  std::memcpy(&b2y, r2y, 16);
  std::memcpy(&b1z, r1z, 16);
  std::memcpy(&b2z, r2z, 16);
  const VBVHf4 t1x = (b1x - ray.start[0]) * ray.inv_dir[0], t2x = (b2x - ray.start[0]) * ray.inv_dir[0];
  const VBVHf4 t1y = (b1y - ray.start[1]) * ray.inv_dir[1], t2y = (b2y - ray.start[1]) * ray.inv_dir[1];
  const VBVHf4 t1z = (b1z - ray.start[2]) * ray.inv_dir[2], t2z = (b2z - ray.start[2]) * ray.inv_dir[2];
  const VBVHf4 zero = f4_splat(0.0f);
  const VBVHi4 miss = (t1x > t2y) | (t1y > t2x) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                      (t2y < t1z) | (t2x < zero) | (t2y < zero) | (t2z < zero);
  VBVHf4 enter = t1x == t1x ? t1x : f4_splat(-INFINITY);
  enter = t1y > enter ? t1y : enter;
  enter = t1z > enter ? t1z : enter;
  const uintptr_t *words = block_words(block);
  int reach = ~lane_bits(miss) & ((1 << block->count) - 1);
  reach &= ~lane_bits(enter > f4_splat(query->dist));
  const int faces = reach & block->face_lanes;
  if (faces) {
    prefetch_face_records(words, faces, mode);
    VBVHLaneHits lane;
    int pass = faces & face_lanes_pass(block_face_rows(block), 4, 0, ray, query->dist,
                                       block->quad_lanes, &lane);
    if (confirm_faces(words, pass, lane, mode, query, hit)) {
      return true;
    }
    /* A hit among them may put other children out of reach. */
    reach &= ~lane_bits(enter > f4_splat(query->dist));
  }
  int kids = reach & ~block->face_lanes;
  if (!kids) {
    return false;
  }
  while (stack.count + 4 > stack.capacity) {
    stack.grow();
  }
  if (!Nearest) {
    /* Any order: the first inner child next, the rest pushed. */
    while (kids) {
      const int l = __builtin_ctz(unsigned(kids));
      kids &= kids - 1;
      if (!*r_next && !word_is_leaf(words[l])) {
        *r_next = words[l];
        continue;
      }
      stack.entries[stack.count++] = {words[l], enter[l]};
      if (!word_is_leaf(words[l])) {
        __builtin_prefetch(base + words[l]);
        __builtin_prefetch(base + words[l] + 64);
      }
    }
    return false;
  }
  VBVHEntry kept[4];
  int k = 0;
  while (kids) {
    const int l = __builtin_ctz(unsigned(kids));
    kids &= kids - 1;
    const VBVHEntry e = {words[l], enter[l]};
    int at = k++;
    while (at > 0 && kept[at - 1].enter < e.enter) {
      kept[at] = kept[at - 1];
      at--;
    }
    kept[at] = e;
  }
  /* The nearest is last: walked next when it is a block, else popped first. */
  if (!word_is_leaf(kept[k - 1].word)) {
    *r_next = kept[--k].word;
  }
  for (int l = 0; l < k; l++) {
    stack.entries[stack.count++] = kept[l];
    if (!word_is_leaf(kept[l].word)) {
      __builtin_prefetch(base + kept[l].word);
      __builtin_prefetch(base + kept[l].word + 64);
    }
  }
  return false;
}

/* The walk from the root block: each visit hands on the block to walk next, the stack holds the
 * rest, each entry's distance checked again on the pop. */
template<bool Branchless>
static int vbvh_walk(const char *base, RayQuery *query, VBVHFaceMode &mode)
{
  constexpr bool nearest = !Branchless;
  VBVHStack stack;
  const VBVHLaneRay ray(query);
  int hit = 0;
  uintptr_t next = 0;
  bool have = true; /* the root block, at offset 0 */
  while (true) {
    while (have) {
      const VBVHBlock *block = reinterpret_cast<const VBVHBlock *>(base + next);
      bool done;
      if (block->box_rows == 0) {
        done = vbvh_test_faces(block, ray, mode, query, &hit);
        next = 0;
      }
      else if (block->lanes == 4) {
        done = vbvh_visit4<nearest>(base, block, ray, stack, mode, query, &hit, &next);
      }
      else {
        done = vbvh_push_hits<Branchless>(base, next, ray, stack, mode, query, &hit);
        next = 0;
      }
      if (done) {
        return hit;
      }
      have = next != 0;
    }
    while (stack.count > 0) {
      const VBVHEntry &entry = stack.entries[--stack.count];
      if (entry.enter > query->dist) {
        continue;
      }
      if (word_is_leaf(entry.word)) {
        if (RE_rayaccel_intersect(reinterpret_cast<RayAccelObject *>(entry.word), query)) {
          hit = 1;
          mode.pending = nullptr;
        }
        if (hit && query->mode == RE_RAY_SHADOW) {
          return hit;
        }
        continue;
      }
      next = entry.word;
      have = true;
      break;
    }
    if (!have) {
      return hit;
    }
  }
}

static int vbvh_cast(RayAccelObject *object, RayQuery *query)
{
  const VBVHObject *tree = vbvh_of(object);
  if (!tree->root) {
    return 0;
  }
  if (tree->root->handle) {
    return RE_rayaccel_intersect(tree->root->handle, query);
  }
  VBVHFaceMode mode(query);
  if (query->mode == RE_RAY_SHADOW) {
    return vbvh_walk<true>(tree->blocks, query, mode);
  }
  if (mode.how != VBVHFaceMode::deferred) {
    return vbvh_walk<false>(tree->blocks, query, mode);
  }
  /* What the walk may write. */
  const float dist = query->dist, u = query->u, v = query->v;
  const short part = query->hit_part;
  ObjectInstanceRen *const instance = query->hit_instance;
  RenderFace *const face = query->hit_face;
  RayAccelObject *const previous = query->previous_hit;
  const int hit = vbvh_walk<false>(tree->blocks, query, mode);
  if (mode.pending) {
    const TraceFace *f = RE_rayaccel_address<TraceFace>(mode.pending);
    if (!f->instance && !f->face) {
      /* The origin rule turns away the nearest face found: walk again, testing every face. */
      query->dist = dist, query->u = u, query->v = v, query->hit_part = part;
      query->hit_instance = instance, query->hit_face = face, query->previous_hit = previous;
      mode.how = VBVHFaceMode::exact;
      mode.pending = nullptr;
      return vbvh_walk<false>(tree->blocks, query, mode);
    }
    query->hit_instance = f->instance;
    query->hit_face = f->face;
  }
  return hit;
}

static void vbvh_insert(RayAccelObject *object, RayAccelObject *handle)
{
  VBVHObject *tree = vbvh_of(object);
  if (tree->prim_count == tree->prim_capacity) {
    const int capacity = std::max(16, 2 * tree->prim_capacity);
    VBVHPrim *grown = static_cast<VBVHPrim *>(
        MEM_alloc_block(sizeof(VBVHPrim) * size_t(capacity), "vbvh prims"));
    if (tree->prims) {
      std::memcpy(grown, tree->prims, sizeof(VBVHPrim) * size_t(tree->prim_count));
      MEM_free_block(tree->prims);
    }
    tree->prims = grown;
    tree->prim_capacity = capacity;
  }
  VBVHPrim &p = tree->prims[tree->prim_count++];
  box_init(p.bb);
  RE_rayaccel_merge_bounds(handle, p.bb, p.bb + 3);
  for (int a = 0; a < 3; a++) {
    p.centre[a] = 0.5f * p.bb[a] + 0.5f * p.bb[a + 3];
  }
  p.cost = RE_rayaccel_cost(handle);
  p.handle = handle;
}

static void vbvh_release(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  if (tree->prims) {
    MEM_free_block(tree->prims);
  }
  if (tree->arena) {
    QVI_memarena_delete(tree->arena);
  }
  vbvh_thread_arenas_free(tree);
  if (tree->blocks) {
    MEM_free_block(tree->blocks);
  }
  MEM_free_block(tree);
}

static void vbvh_bounds(RayAccelObject *object, float min[3], float max[3])
{
  const VBVHBox *root = vbvh_of(object)->root;
  if (!root) {
    return;
  }
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], root->bb[a]);
    max[a] = std::max(max[a], root->bb[a + 3]);
  }
}

static float vbvh_cost(RayAccelObject *object)
{
  return vbvh_of(object)->cost;
}

static void vbvh_hint_bounds(RayAccelObject *object, CastHint *hint, float *, float *)
{
  hint->count = 1;
  if (hint->handles) {
    hint->handles[0] = reinterpret_cast<RayAccelObject *>(vbvh_of(object)->root);
  }
}

static const RayAccelOps vbvh_ops = {
    vbvh_cast, vbvh_insert, vbvh_build, vbvh_release, vbvh_bounds, vbvh_cost, vbvh_hint_bounds};

RayAccelObject *RE_rayaccel_vbvh_create(int size)
{
  VBVHObject *tree = MEM_calloc_struct<VBVHObject>("BVHTree");
  tree->header.ops = &vbvh_ops;
  if (size > 0) {
    tree->prims = static_cast<VBVHPrim *>(
        MEM_alloc_block(sizeof(VBVHPrim) * size_t(size), "vbvh prims"));
    render_huge_pages_advise(tree->prims, sizeof(VBVHPrim) * size_t(size));
    tree->prim_capacity = size;
  }
  return RE_rayaccel_tag(tree, 2);
}

int vbvh_root_children(RayAccelObject *object, int *r_is_leaf)
{
  const VBVHBox *root = vbvh_of(RE_rayaccel_address<RayAccelObject>(object))->root;
  if (!root) {
    return -1;
  }
  *r_is_leaf = root->handle != nullptr;
  return child_count(root);
}

void vbvh_lanes_box_hits(const RayQuery *query, const float (*boxes)[6], int count, int *r_hits,
                         bool branchless)
{
  char *base = static_cast<char *>(MEM_alloc_block_zeroed(block_size(count), "vbvh test block"));
  VBVHBlock *block = reinterpret_cast<VBVHBlock *>(base);
  block->count = count;
  block->lanes = (count + 3) & ~3;
  block->box_rows = 6;
  for (int j = 0; j < count; j++) {
    for (int a = 0; a < 6; a++) {
      block_rows(block)[a * block->lanes + j] = boxes[j][a];
    }
    block_words(block)[j] = uintptr_t(j);
    r_hits[j] = 0;
  }
  VBVHStack stack;
  RayQuery copy = *query;
  VBVHFaceMode mode(&copy);
  int hit = 0;
  if (branchless) {
    vbvh_push_hits<true>(base, 0, VBVHLaneRay(query), stack, mode, &copy, &hit);
  }
  else {
    vbvh_push_hits<false>(base, 0, VBVHLaneRay(query), stack, mode, &copy, &hit);
  }
  for (int i = 0; i < stack.count; i++) {
    if (!(stack.entries[i].enter > query->dist)) {
      r_hits[stack.entries[i].word] = 1;
    }
  }
  MEM_free_block(base);
}
