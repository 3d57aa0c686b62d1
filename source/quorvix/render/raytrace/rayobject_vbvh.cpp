/* The wide bounding-volume tree: binary surface-area build, reshaped by four passes. */

#include <cfloat>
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

/* The built tree copied into one block for the walk: each node's children side by side, in
 * their list order. */
struct VBVHFlatNode {
  float bb[6];
  RayAccelObject *handle;
  int first_child;
  int child_count;
};

struct VBVHObject {
  RayAccelObject header;
  VBVHBox *root;
  VBVHFlatNode *flat;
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

/* Returns false when a break stopped the build. */
static bool vbvh_build_node(VBVHObject *tree, RTBuilder *builder, VBVHBox **r_node)
{
  VBVHBox *node = static_cast<VBVHBox *>(QVI_memarena_take(tree->arena, sizeof(VBVHBox)));
  node->child = nullptr;
  node->handle = nullptr;
  node->sibling = nullptr;
  box_init(node->bb);
  RTBuilder_widen_bounds(builder, node->bb, node->bb + 3);
  *r_node = node;
  if (RTBuilder_count(builder) == 1) {
    node->handle = RTBuilder_handle_at(builder, 0);
    return true;
  }
  if (RE_rayaccel_test_break(&tree->header.control)) {
    return false;
  }
  const int children = RTBuilder_split(builder, 2);
  VBVHBox **link = &node->child;
  for (int i = 0; i < children; i++) {
    RTBuilder view;
    RTBuilder_child_view(builder, i, &view);
    if (RTBuilder_count(&view) == 0) {
      continue;
    }
    VBVHBox *child;
    if (!vbvh_build_node(tree, &view, &child)) {
      return false;
    }
    *link = child;
    link = &child->sibling;
  }
  return true;
}

static VBVHBox *fittest_parent(VBVHBox *root, const VBVHBox *c, std::vector<VBVHBox *> &queue)
{
  float best_area = FLT_MAX;
  VBVHBox *best = root;
  queue.assign(1, root);
  for (size_t head = 0; head < queue.size(); head++) {
    VBVHBox *p = queue[head];
    if (p == c || p->handle || !box_contains(p->bb, c->bb)) {
      continue;
    }
    const float area = box_surface_area(p->bb);
    if (area < best_area || (area == best_area && p < best)) {
      best_area = area;
      best = p;
    }
    for (VBVHBox *k = p->child; k; k = k->sibling) {
      queue.push_back(k);
    }
  }
  return best;
}

static void pass_reorganise(VBVHBox *root)
{
  std::vector<VBVHBox *> queue{root};
  std::vector<VBVHBox *> search;
  for (size_t head = 0; head < queue.size(); head++) {
    VBVHBox *node = queue[head];
    if (node->handle) {
      continue;
    }
    VBVHBox **link = &node->child;
    while (VBVHBox *c = *link) {
      queue.push_back(c);
      VBVHBox *parent = fittest_parent(root, c, search);
      if (parent != node) {
        *link = c->sibling;
        c->sibling = parent->child;
        parent->child = c;
      }
      else {
        link = &c->sibling;
      }
    }
  }
}

/* The node's replacement: itself, its only child, or null when it holds nothing. */
static VBVHBox *pass_remove_useless(VBVHBox *node)
{
  if (node->handle) {
    return node;
  }
  VBVHBox **link = &node->child;
  while (VBVHBox *c = *link) {
    VBVHBox *next = c->sibling;
    VBVHBox *r = pass_remove_useless(c);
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
  if (!node->child) {
    return nullptr;
  }
  if (!node->child->sibling) {
    return node->child;
  }
  return node;
}

static void pass_refit(VBVHBox *node)
{
  if (node->handle) {
    return;
  }
  box_init(node->bb);
  for (VBVHBox *c = node->child; c; c = c->sibling) {
    pass_refit(c);
    for (int a = 0; a < 3; a++) {
      node->bb[a] = std::min(node->bb[a], c->bb[a]);
      node->bb[a + 3] = std::max(node->bb[a + 3], c->bb[a + 3]);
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

static void pass_push_up(VBVHBox *node)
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
  for (VBVHBox *c = node->child; c; c = c->sibling) {
    if (!c->handle) {
      pass_push_up(c);
    }
  }
}

static void pass_push_down(VBVHBox *node)
{
  VBVHBox **link = &node->child;
  while (VBVHBox *c = *link) {
    VBVHBox *target = nullptr;
    for (VBVHBox *s = node->child; s; s = s->sibling) {
      if (s != c && !s->handle && box_contains(s->bb, c->bb)) {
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
  for (VBVHBox *c = node->child; c; c = c->sibling) {
    if (!c->handle) {
      pass_push_down(c);
    }
  }
}

static VBVHFlatNode *vbvh_flatten(VBVHBox *root)
{
  std::vector<VBVHBox *> order{root};
  for (size_t head = 0; head < order.size(); head++) {
    for (VBVHBox *c = order[head]->handle ? nullptr : order[head]->child; c; c = c->sibling) {
      order.push_back(c);
    }
  }
  VBVHFlatNode *flat = static_cast<VBVHFlatNode *>(
      MEM_alloc_block(sizeof(VBVHFlatNode) * order.size(), "vbvh flat nodes"));
  int next = 1;
  for (size_t i = 0; i < order.size(); i++) {
    const VBVHBox *box = order[i];
    VBVHFlatNode &node = flat[i];
    std::memcpy(node.bb, box->bb, sizeof(node.bb));
    node.handle = box->handle;
    node.first_child = next;
    node.child_count = box->handle ? 0 : child_count(box);
    next += node.child_count;
  }
  return flat;
}

static void vbvh_build(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  RTBuilder_close(tree->builder, &tree->header.control);
  tree->arena = QVI_memarena_create(16384, "vbvh arena");
  VBVHBox *root = nullptr;
  const bool complete = !RE_rayaccel_test_break(&tree->header.control) &&
                        vbvh_build_node(tree, tree->builder, &root);
  if (!complete || RE_rayaccel_test_break(&tree->header.control)) {
    QVI_memarena_delete(tree->arena);
    tree->arena = nullptr;
    return;
  }
  pass_reorganise(root);
  root = pass_remove_useless(root);
  if (root) {
    pass_refit(root);
    pass_push_up(root);
    pass_push_down(root);
  }
  tree->root = root;
  if (root) {
    tree->flat = vbvh_flatten(root);
  }
  RTBuilder_release(tree->builder);
  tree->builder = nullptr;
  tree->cost = 1.0f;
}

/* The traversal stack: 1024 entries on the call's stack, moved to a growing block beyond. */
struct VBVHStack {
  const VBVHFlatNode *local[1024];
  const VBVHFlatNode **entries = local;
  int capacity = 1024;
  int count = 0;

  ~VBVHStack()
  {
    if (entries != local) {
      MEM_free_block(entries);
    }
  }
  void push(const VBVHFlatNode *node)
  {
    if (count == capacity) {
      const VBVHFlatNode **grown = static_cast<const VBVHFlatNode **>(MEM_alloc_block(
          sizeof(VBVHFlatNode *) * size_t(capacity) * 2, "vbvh traversal stack"));
      std::memcpy(grown, entries, sizeof(VBVHFlatNode *) * size_t(count));
      if (entries != local) {
        MEM_free_block(entries);
      }
      entries = grown;
      capacity *= 2;
    }
    entries[count++] = node;
  }
};

template <int (*box_hit)(const RayQuery *, const float *)>
[[gnu::always_inline]] static inline int vbvh_walk(const VBVHFlatNode *flat, RayQuery *query)
{
  VBVHStack stack;
  for (int i = 0; i < flat->child_count; i++) {
    stack.push(flat + flat->first_child + i);
  }
  int hit = 0;
  while (stack.count > 0) {
    const VBVHFlatNode *node = stack.entries[--stack.count];
    if (!box_hit(query, node->bb)) {
      continue;
    }
    if (node->handle) {
      hit |= RE_rayaccel_intersect(node->handle, query);
      if (hit && query->mode == RE_RAY_SHADOW) {
        return hit;
      }
      continue;
    }
    for (int i = 0; i < node->child_count; i++) {
      stack.push(flat + node->first_child + i);
    }
  }
  return hit;
}

static int vbvh_cast(RayAccelObject *object, RayQuery *query)
{
  const VBVHFlatNode *flat = vbvh_of(object)->flat;
  if (!flat) {
    return 0;
  }
  if (flat->handle) {
    return RE_rayaccel_intersect(flat->handle, query);
  }
  return query->mode == RE_RAY_SHADOW ? vbvh_walk<ray_box_hit_branchless>(flat, query)
                                      : vbvh_walk<ray_box_hit>(flat, query);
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
  if (tree->flat) {
    MEM_free_block(tree->flat);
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
