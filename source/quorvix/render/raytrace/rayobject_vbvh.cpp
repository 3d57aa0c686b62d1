/* The wide bounding-volume tree: binary surface-area build, reshaped by four passes. */

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QVI_memarena.h"
#include "rayobject_intern.h"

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
  int pad[2];
};

typedef float VBVHf4 __attribute__((vector_size(16)));
typedef int VBVHi4 __attribute__((vector_size(16)));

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
  return reinterpret_cast<uintptr_t *>(block_rows(block) + 6 * block->lanes);
}
static const uintptr_t *block_words(const VBVHBlock *block)
{
  return reinterpret_cast<const uintptr_t *>(block_rows(block) + 6 * block->lanes);
}
static size_t block_size(int count)
{
  const size_t lanes = size_t((count + 3) & ~3);
  return sizeof(VBVHBlock) + lanes * (6 * sizeof(float) + sizeof(uintptr_t));
}
static bool word_is_leaf(uintptr_t word)
{
  return (word & 3u) != 0;
}

struct VBVHObject {
  RayAccelObject header;
  VBVHBox *root;
  /* The root's child blocks; null for an empty tree or a single leaf (cast on root->handle). */
  char *blocks;
  MemoryArena *arena;
  float cost;
  RTBuilder *builder;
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

static VBVHBox *vbvh_node_new(VBVHObject *tree)
{
  VBVHBox *node = static_cast<VBVHBox *>(QVI_memarena_take(tree->arena, sizeof(VBVHBox)));
  node->child = nullptr;
  node->handle = nullptr;
  node->sibling = nullptr;
  box_init(node->bb);
  return node;
}

/* A part of the entries waiting for its node to be built. */
struct VBVHBuildTask {
  RTBuilder view;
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

/* Builds node over the builder's entries and queues its children. Returns false when a break
 * stopped the build. */
static bool vbvh_build_step(VBVHObject *tree, RTBuilder *builder, VBVHBox *node,
                            VBVHBuildStack &stack)
{
  RTBuilder_widen_bounds(builder, node->bb, node->bb + 3);
  if (RTBuilder_count(builder) == 1) {
    node->handle = RTBuilder_handle_at(builder, 0);
    return true;
  }
  if (RE_rayaccel_test_break(&tree->header.control)) {
    return false;
  }
  const int children = RTBuilder_split(builder, 2);
  VBVHBuildTask made[2];
  int count = 0;
  VBVHBox **link = &node->child;
  for (int i = 0; i < children && count < 2; i++) {
    RTBuilder_child_view(builder, i, &made[count].view);
    if (RTBuilder_count(&made[count].view) == 0) {
      continue;
    }
    made[count].node = vbvh_node_new(tree);
    *link = made[count].node;
    link = &made[count].node->sibling;
    count++;
  }
  /* The larger part waits below the smaller one: however lopsided the splits (equal boxes split
   * one from the rest), the stack stays within about log2 of the count. */
  if (count == 2 && RTBuilder_count(&made[0].view) < RTBuilder_count(&made[1].view)) {
    std::swap(made[0], made[1]);
  }
  for (int i = 0; i < count; i++) {
    stack.push(made[i]);
  }
  return true;
}

/* Returns false when a break stopped the build. */
static bool vbvh_build_nodes(VBVHObject *tree, RTBuilder *builder, VBVHBox **r_root)
{
  VBVHBuildStack stack;
  *r_root = vbvh_node_new(tree);
  if (!vbvh_build_step(tree, builder, *r_root, stack)) {
    return false;
  }
  while (stack.count > 0) {
    VBVHBuildTask task = stack.tasks[--stack.count];
    if (!vbvh_build_step(tree, &task.view, task.node, stack)) {
      return false;
    }
  }
  return true;
}

/* The reorganising pass's copy of the tree: nodes by number, each with its box and two child
 * lists: the full one, whose order the pass keeps, and one of the inner children only, all the
 * parent search walks. The search looks at boxes alone, which the pass never changes, so rows
 * of a few ints per node serve it without reading the arena's nodes (leaves among them). */
struct ReorgNode {
  float bb[6];
  /* The inner child list: first, next; -1 ends. */
  int inner_first, inner_next;
};

struct ReorgTree {
  ReorgNode *nodes;
  VBVHBox **box;
  int *first, *next, *inner_prev, *search;
  /* Whether the node has nodes (or nothing) as children, kept apart from the arena's nodes. */
  unsigned char *inner;
  int count;
};

static bool reorg_is_inner(const ReorgTree &t, int i)
{
  return t.inner[i] != 0;
}

/* The smallest inner node holding c's box, found down the nodes that hold it; ties go to the
 * lower address. That order decides alone, so the order of the visits does not matter, and a
 * child is queued only when it could qualify: an inner node other than c that holds c. */
static int fittest_parent(const ReorgTree &t, int c)
{
  float best_area = FLT_MAX;
  int best = 0;
  float cb[6];
  box_copy(cb, t.nodes[c].bb);
  if (c == 0 || !reorg_is_inner(t, 0) || !box_contains_lanes(t.nodes[0].bb, cb)) {
    return best;
  }
  int *stack = t.search;
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int p = stack[--top];
    const ReorgNode &node = t.nodes[p];
    const float area = box_surface_area(node.bb);
    if (area < best_area || (area == best_area && t.box[p] < t.box[best])) {
      best_area = area;
      best = p;
    }
    for (int k = node.inner_first; k >= 0; k = t.nodes[k].inner_next) {
      if (k != c && box_contains_lanes(t.nodes[k].bb, cb)) {
        stack[top++] = k;
      }
    }
  }
  return best;
}

static void reorg_unlink_inner(ReorgTree &t, int parent, int c)
{
  const int prev = t.inner_prev[c], next = t.nodes[c].inner_next;
  if (prev >= 0) {
    t.nodes[prev].inner_next = next;
  }
  else {
    t.nodes[parent].inner_first = next;
  }
  if (next >= 0) {
    t.inner_prev[next] = prev;
  }
}

static void reorg_push_inner(ReorgTree &t, int parent, int c)
{
  const int next = t.nodes[parent].inner_first;
  t.nodes[c].inner_next = next;
  t.inner_prev[c] = -1;
  if (next >= 0) {
    t.inner_prev[next] = c;
  }
  t.nodes[parent].inner_first = c;
}

/* A growing list of node numbers: a node moved under a parent still to come is met again there,
 * so the pass's queue can outgrow the node count. */
struct ReorgQueue {
  int *items;
  size_t count, capacity;

  void push(int i)
  {
    if (count == capacity) {
      int *grown = static_cast<int *>(
          MEM_alloc_block(sizeof(int) * capacity * 2, "vbvh reorganise queue"));
      std::memcpy(grown, items, sizeof(int) * count);
      MEM_free_block(items);
      items = grown;
      capacity *= 2;
    }
    items[count++] = i;
  }
};

/* Numbers the nodes (each node's children consecutively, in list order, depth first so that
 * the numbers follow the arena) with their boxes and both child lists. */
static void reorg_number(ReorgTree &t, VBVHBox *root)
{
  const auto fresh = [&t](int j, VBVHBox *b) {
    t.box[j] = b;
    t.inner[j] = b->handle == nullptr;
    t.nodes[j].inner_first = t.nodes[j].inner_next = -1;
    t.first[j] = t.next[j] = t.inner_prev[j] = -1;
  };
  int *pending = t.search;
  int top = 0;
  fresh(0, root);
  t.count = 1;
  pending[top++] = 0;
  while (top > 0) {
    const int i = pending[--top];
    const VBVHBox *b = t.box[i];
    box_copy(t.nodes[i].bb, b->bb);
    const int begin = t.count;
    for (VBVHBox *k = b->child; k; k = k->sibling) {
      fresh(t.count, k);
      if (t.count > begin) {
        t.next[t.count - 1] = t.count;
      }
      t.count++;
    }
    if (t.count > begin) {
      t.first[i] = begin;
    }
    for (int j = t.count - 1; j >= begin; j--) {
      pending[top++] = j;
    }
  }
  for (int i = 0; i < t.count; i++) {
    int prev_inner = -1;
    for (int k = t.first[i]; k >= 0; k = t.next[k]) {
      if (!reorg_is_inner(t, k)) {
        continue;
      }
      if (prev_inner < 0) {
        t.nodes[i].inner_first = k;
      }
      else {
        t.nodes[prev_inner].inner_next = k;
      }
      t.inner_prev[k] = prev_inner;
      prev_inner = k;
    }
  }
}

/* Room given for a pass: used when large enough, or a block of its own. */
struct PassRoom {
  char *mem;
  size_t bytes;
};

static char *pass_room_take(const PassRoom &room, size_t bytes, const char *name)
{
  return room.mem && bytes <= room.bytes ? room.mem
                                         : static_cast<char *>(MEM_alloc_block(bytes, name));
}

static void pass_room_give_back(const PassRoom &room, char *mem)
{
  if (mem != room.mem) {
    MEM_free_block(mem);
  }
}

/* bound: at least the number of nodes in the tree. */
static void pass_reorganise(VBVHBox *root, int bound, const PassRoom &room)
{
  const size_t n = size_t(std::max(bound, 1));
  /* One block: the nodes first (the widest alignment), then the pointers, then the ints, the
   * queue last. */
  const size_t tree_bytes = n * (sizeof(ReorgNode) + sizeof(VBVHBox *) + 4 * sizeof(int));
  char *mem = pass_room_take(room, tree_bytes + n * sizeof(int) + n, "vbvh reorganise");
  ReorgTree t;
  t.nodes = reinterpret_cast<ReorgNode *>(mem);
  t.box = reinterpret_cast<VBVHBox **>(mem + n * sizeof(ReorgNode));
  int *ints = reinterpret_cast<int *>(mem + n * (sizeof(ReorgNode) + sizeof(VBVHBox *)));
  t.first = ints;
  t.next = ints + n;
  t.inner_prev = ints + 2 * n;
  t.search = ints + 3 * n;
  int *queue_items = ints + 4 * n;
  t.inner = reinterpret_cast<unsigned char *>(queue_items + n);
  reorg_number(t, root);

  ReorgQueue queue{queue_items, 0, n};
  queue.push(0);
  for (size_t head = 0; head < queue.count; head++) {
    const int node = queue.items[head];
    if (!reorg_is_inner(t, node)) {
      continue;
    }
    int *link = &t.first[node];
    while (*link >= 0) {
      const int c = *link;
      queue.push(c);
      const int parent = fittest_parent(t, c);
      if (parent != node) {
        *link = t.next[c];
        t.next[c] = t.first[parent];
        t.first[parent] = c;
        if (reorg_is_inner(t, c)) {
          reorg_unlink_inner(t, node, c);
          reorg_push_inner(t, parent, c);
        }
      }
      else {
        link = &t.next[c];
      }
    }
  }
  for (int i = 0; i < t.count; i++) {
    VBVHBox *b = t.box[i];
    if (reorg_is_inner(t, i)) {
      b->child = t.first[i] >= 0 ? t.box[t.first[i]] : nullptr;
    }
    b->sibling = t.next[i] >= 0 ? t.box[t.next[i]] : nullptr;
  }
  pass_room_give_back(room, mem);
}

/* The inner nodes below root (root too) in an order where each comes before its children.
 * order and stack each hold at least as many nodes as the tree; returns the count. Passes walk
 * these rows rather than recurse: a lopsided tree is as deep as it has nodes. */
static int inner_preorder(VBVHBox *root, VBVHBox **order, VBVHBox **stack)
{
  int count = 0, top = 0;
  stack[top++] = root;
  while (top > 0) {
    VBVHBox *node = stack[--top];
    if (node->handle) {
      continue;
    }
    order[count++] = node;
    for (VBVHBox *c = node->child; c; c = c->sibling) {
      if (!c->handle) {
        stack[top++] = c;
      }
    }
  }
  return count;
}

/* What stands for node in its parent's list once its own list is done: itself, its only child,
 * or null when it holds nothing. */
static VBVHBox *useless_replacement(VBVHBox *node)
{
  if (node->handle) {
    return node;
  }
  if (!node->child) {
    return nullptr;
  }
  if (!node->child->sibling) {
    return node->child;
  }
  return node;
}

/* Drops empty nodes and those of one child; returns the root's replacement. */
static VBVHBox *pass_remove_useless(VBVHBox *root, VBVHBox **order, VBVHBox **stack)
{
  const int count = inner_preorder(root, order, stack);
  for (int i = count - 1; i >= 0; i--) {
    VBVHBox **link = &order[i]->child;
    while (VBVHBox *c = *link) {
      VBVHBox *next = c->sibling;
      VBVHBox *r = useless_replacement(c);
      if (!r) {
        *link = next;
        continue;
      }
      if (r != c) {
        r->sibling = next;
        *link = r;
      }
      link = &r->sibling;
    }
  }
  return useless_replacement(root);
}

static void pass_refit(VBVHBox *root, VBVHBox **order, VBVHBox **stack)
{
  const int count = inner_preorder(root, order, stack);
  for (int i = count - 1; i >= 0; i--) {
    VBVHBox *node = order[i];
    box_init(node->bb);
    for (VBVHBox *c = node->child; c; c = c->sibling) {
      for (int a = 0; a < 3; a++) {
        node->bb[a] = std::min(node->bb[a], c->bb[a]);
        node->bb[a + 3] = std::max(node->bb[a + 3], c->bb[a + 3]);
      }
    }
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

static void push_up_children(VBVHBox *node)
{
  const float p = box_surface_area(node->bb);
  VBVHBox **link = &node->child;
  while (VBVHBox *c = *link) {
    if (!c->handle) {
      const int k = child_count(c);
      const float keep = p == 0.0f ? 2.0f : 1.0f + (box_surface_area(c->bb) / p) * float(k);
      if (float(k) < keep && k >= 2) {
        *link = c->sibling;
        VBVHBox **tail = &node->child;
        while (*tail) {
          tail = &(*tail)->sibling;
        }
        *tail = c->child;
        continue;
      }
    }
    link = &c->sibling;
  }
}

static void push_down_children(VBVHBox *node)
{
  VBVHBox **link = &node->child;
  while (VBVHBox *c = *link) {
    VBVHBox *target = nullptr;
    for (VBVHBox *s = node->child; s; s = s->sibling) {
      if (s != c && !s->handle && box_contains_lanes(s->bb, c->bb)) {
        target = s;
        break;
      }
    }
    if (target) {
      *link = c->sibling;
      c->sibling = target->child;
      target->child = c;
    }
    else {
      link = &c->sibling;
    }
  }
}

/* Applies step to each inner node before its (then current) children; the subtrees of siblings
 * are apart, so the order among them does not matter. stack holds as many nodes as the tree. */
static void pass_top_down(VBVHBox *root, VBVHBox **stack, void (*step)(VBVHBox *))
{
  int top = 0;
  stack[top++] = root;
  while (top > 0) {
    VBVHBox *node = stack[--top];
    step(node);
    for (VBVHBox *c = node->child; c; c = c->sibling) {
      if (!c->handle) {
        stack[top++] = c;
      }
    }
  }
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
 * bound: at least the number of nodes. */
static char *vbvh_flatten(VBVHBox *root, int bound, const PassRoom &room)
{
  const size_t n = size_t(std::max(bound, 1));
  /* The inner nodes in breadth-first order with their first child's row and child count. */
  char *mem = pass_room_take(
      room, n * (sizeof(FlatChild) + sizeof(const VBVHBox *) + 3 * sizeof(int) + sizeof(size_t)),
      "vbvh flatten");
  FlatChild *kids = reinterpret_cast<FlatChild *>(mem);
  size_t *offset = reinterpret_cast<size_t *>(mem + n * sizeof(FlatChild));
  const VBVHBox **order = reinterpret_cast<const VBVHBox **>(offset + n);
  int *first_kid = reinterpret_cast<int *>(order + n);
  int *kid_count = first_kid + n;
  int *pending = kid_count + n;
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
  int top = 0;
  pending[top++] = 0;
  while (top > 0) {
    const int i = pending[--top];
    offset[i] = total;
    total += block_size(kid_count[i]);
    for (int k = first_kid[i]; k < first_kid[i] + kid_count[i]; k++) {
      if (!kids[k].handle) {
        pending[top++] = kids[k].inner;
      }
    }
  }
  char *base = static_cast<char *>(MEM_alloc_block_zeroed(total, "vbvh child blocks"));
  for (int i = 0; i < inner_total; i++) {
    VBVHBlock *block = reinterpret_cast<VBVHBlock *>(base + offset[i]);
    block->count = kid_count[i];
    block->lanes = (block->count + 3) & ~3;
    float *rows = block_rows(block);
    uintptr_t *words = block_words(block);
    const FlatChild *k = kids + first_kid[i];
    for (int j = 0; j < block->count; j++) {
      for (int a = 0; a < 6; a++) {
        rows[a * block->lanes + j] = k[j].bb[a];
      }
      words[j] = k[j].handle ? reinterpret_cast<uintptr_t>(k[j].handle) : offset[k[j].inner];
    }
  }
  pass_room_give_back(room, mem);
  return base;
}

static void vbvh_build(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  RTBuilder_close(tree->builder, &tree->header.control);
  /* A binary tree over the handles: never more nodes than twice their count. */
  const int node_bound = 2 * RTBuilder_count(tree->builder) + 1;
  tree->arena = QVI_memarena_create(16384, "vbvh arena");
  VBVHBox *root = nullptr;
  const bool complete = !RE_rayaccel_test_break(&tree->header.control) &&
                        vbvh_build_nodes(tree, tree->builder, &root);
  if (!complete || RE_rayaccel_test_break(&tree->header.control)) {
    QVI_memarena_delete(tree->arena);
    tree->arena = nullptr;
    return;
  }
  /* Nothing reads the builder past here: its block, whose pages the build has touched, serves
   * the passes. */
  PassRoom room;
  room.mem = static_cast<char *>(RTBuilder_take_room(tree->builder, &room.bytes));
  RTBuilder_release(tree->builder);
  tree->builder = nullptr;
  pass_reorganise(root, node_bound, room);
  VBVHBox **rows = static_cast<VBVHBox **>(
      MEM_alloc_block(2 * sizeof(VBVHBox *) * size_t(node_bound), "vbvh pass rows"));
  root = pass_remove_useless(root, rows, rows + node_bound);
  if (root && !root->handle) {
    pass_refit(root, rows, rows + node_bound);
    pass_top_down(root, rows, push_up_children);
    pass_top_down(root, rows, push_down_children);
  }
  MEM_free_block(rows);
  tree->root = root;
  if (root && !root->handle) {
    tree->blocks = vbvh_flatten(root, node_bound, room);
  }
  if (room.mem) {
    MEM_free_block(room.mem);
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
  VBVHf4 start[3], inv_dir[3];
  int row[6];

  explicit VBVHLaneRay(const RayQuery *q)
  {
    for (int a = 0; a < 3; a++) {
      start[a] = f4_splat(q->start[a]);
      inv_dir[a] = f4_splat(q->inv_dir[a]);
    }
    for (int i = 0; i < 6; i++) {
      row[i] = q->box_index[i];
    }
  }
};

/* The slab test of ray_box_hit on four children at once: the same operations lane by lane, the
 * distance test left to the pop. */
template<int FixedLanes, bool Branchless>
[[gnu::always_inline]] static inline void vbvh_push_lanes(const VBVHBlock *block,
                                                          const VBVHLaneRay &ray, VBVHStack &stack)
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
    /* The branches: over all four lanes, those past the children never kept (a loop of fixed
     * length; the lanes lie within the block). Without: over the children only, measured faster
     * so. The room for the lanes was made above. */
    const int n = std::min(4, block->count - j);
    if (Branchless) {
      for (int l = 0; l < n; l++) {
        stack.entries[stack.count] = {words[j + l], enter[l]};
        stack.count += miss[l] ? 0 : 1;
      }
    }
    else {
      for (int l = 0; l < 4; l++) {
        if (l < n && !miss[l]) {
          stack.entries[stack.count++] = {words[j + l], enter[l]};
        }
      }
    }
  }
}

/* Most blocks hold up to four children: for them the row offsets are constants and the lane loop
 * runs once. Branchless writes every lane and keeps those the ray passes, which pays for
 * incoherent rays (shadow and occlusion rays over a hemisphere), whose outcomes no predictor
 * guesses; a coherent bundle of camera rays is faster with the branch. Both push the same. */
template<bool Branchless>
[[gnu::always_inline]] static inline void vbvh_push_hits(const char *base, size_t at,
                                                         const VBVHLaneRay &ray, VBVHStack &stack)
{
  const VBVHBlock *block = reinterpret_cast<const VBVHBlock *>(base + at);
  if (block->lanes == 4) {
    vbvh_push_lanes<4, Branchless>(block, ray, stack);
  }
  else if (block->lanes == 8) {
    vbvh_push_lanes<8, Branchless>(block, ray, stack);
  }
  else {
    vbvh_push_lanes<0, Branchless>(block, ray, stack);
  }
}

template<bool Branchless> static int vbvh_walk(const char *base, RayQuery *query)
{
  VBVHStack stack;
  const VBVHLaneRay ray(query);
  vbvh_push_hits<Branchless>(base, 0, ray, stack);
  int hit = 0;
  while (stack.count > 0) {
    const VBVHEntry &entry = stack.entries[--stack.count];
    if (entry.enter > query->dist) {
      continue;
    }
    if (word_is_leaf(entry.word)) {
      hit |= RE_rayaccel_intersect(reinterpret_cast<RayAccelObject *>(entry.word), query);
      if (hit && query->mode == RE_RAY_SHADOW) {
        return hit;
      }
      continue;
    }
    vbvh_push_hits<Branchless>(base, entry.word, ray, stack);
  }
  return hit;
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
  return query->mode == RE_RAY_SHADOW ? vbvh_walk<true>(tree->blocks, query)
                                      : vbvh_walk<false>(tree->blocks, query);
}

static void vbvh_insert(RayAccelObject *object, RayAccelObject *handle)
{
  RTBuilder_insert(vbvh_of(object)->builder, handle);
}

static void vbvh_release(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  if (tree->builder) {
    RTBuilder_release(tree->builder);
  }
  if (tree->arena) {
    QVI_memarena_delete(tree->arena);
  }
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
  tree->builder = RTBuilder_create(size);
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
  for (int j = 0; j < count; j++) {
    for (int a = 0; a < 6; a++) {
      block_rows(block)[a * block->lanes + j] = boxes[j][a];
    }
    block_words(block)[j] = uintptr_t(j);
    r_hits[j] = 0;
  }
  VBVHStack stack;
  if (branchless) {
    vbvh_push_hits<true>(base, 0, VBVHLaneRay(query), stack);
  }
  else {
    vbvh_push_hits<false>(base, 0, VBVHLaneRay(query), stack);
  }
  for (int i = 0; i < stack.count; i++) {
    if (!(stack.entries[i].enter > query->dist)) {
      r_hits[stack.entries[i].word] = 1;
    }
  }
  MEM_free_block(base);
}
