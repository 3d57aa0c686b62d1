/* Dependency-graph records: nodes, relations, the forest's hashes and the sorts' stack. */

#include "QKE_depsgraph.h"
#include "HOOK_registry.h"

#include "QKE_id.h"
#include "QKE_idtype.h"
#include "depsgraph_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"

#include "id_types.h"
#include "pose_types.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

QKE_DagHooks QKE_dag_hooks = {};
HOOK_TABLE_BEGIN(QKE_DagHooks, QKE_dag_hooks)
  HOOK_SLOT(foreach_constraint_target)
  HOOK_SLOT(foreach_pose_constraint_target)
  HOOK_SLOT(foreach_driver_target)
  HOOK_SLOT(animdata_tag_if_animated)
  HOOK_SLOT(pose_channel_foreach_target)
  HOOK_SLOT(object_shape_key)
  HOOK_SLOT(modifiers_update_depgraph)
  HOOK_SLOT(modifiers_depend_on_time)
  HOOK_SLOT(modifier_enabled_of_type)
  HOOK_SLOT(curve_info)
  HOOK_SLOT(metaball_basis)
  HOOK_SLOT(particle_system_enabled)
  HOOK_SLOT(particle_system_dependencies)
  HOOK_SLOT(ptcache_reset_all_of_object)
  HOOK_SLOT(wm_foreach_window_screen)
HOOK_TABLE_END(QKE_dag_hooks)

static int qke_dag_pose_mode = 0;

void qke_dag_set_pose_mode(int pose_mode)
{
  qke_dag_pose_mode = pose_mode;
}

const char *qke_dag_node_name(const DagNode *node)
{
  if (!node->ob) {
    return "";
  }
  if (qke_dag_pose_mode) {
    return static_cast<const bPoseChannel *>(node->ob)->name;
  }
  return static_cast<const ID *>(node->ob)->name + 2;
}

AnimData *qke_dag_animdata_of_id(ID *id)
{
  if (!id || !QKE_idtype_has_animdata(QKE_id_code(id))) {
    return nullptr;
  }
  AnimData *adt;
  std::memcpy(&adt, reinterpret_cast<char *>(id) + sizeof(ID), sizeof(adt));
  return adt;
}

/* The pointer map: linear probing over a power-of-two table kept at most half full, so that a
 * lookup costs about one cache line. */

static unsigned int qke_map_hash(const void *key)
{
  /* Records are 16-byte aligned, so the low bits carry nothing. */
  uint64_t h = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return static_cast<unsigned int>(h ^ (h >> 32));
}

void *qke_dag_map_lookup(const DagMap *map, const void *key)
{
  if (!map->entries) {
    return nullptr;
  }
  for (unsigned int i = qke_map_hash(key) & map->mask;; i = (i + 1) & map->mask) {
    const DagMapEntry &entry = map->entries[i];
    if (!entry.value) {
      return nullptr;
    }
    if (entry.key == key) {
      return entry.value;
    }
  }
}

void qke_dag_map_prefetch(const DagMap *map, const void *key)
{
  if (map->entries) {
    __builtin_prefetch(&map->entries[qke_map_hash(key) & map->mask]);
  }
}

/* The entry of key, or the free one its lookup ends on, where inserting it would put it; null
 * when the table must grow before another entry goes in. */
static DagMapEntry *qke_map_slot(DagMap *map, const void *key)
{
  if (!map->entries || (map->count + 1) * 2u > map->mask + 1) {
    return nullptr;
  }
  unsigned int i = qke_map_hash(key) & map->mask;
  while (map->entries[i].value && map->entries[i].key != key) {
    i = (i + 1) & map->mask;
  }
  return &map->entries[i];
}

static void qke_map_place(DagMapEntry *entries, unsigned int mask, const DagMapEntry &entry)
{
  unsigned int i = qke_map_hash(entry.key) & mask;
  while (entries[i].value) {
    i = (i + 1) & mask;
  }
  entries[i] = entry;
}

static bool qke_map_grow(DagMap *map, unsigned int min_count)
{
  unsigned int capacity = 64;
  while (capacity < min_count * 2u) {
    if (capacity > (1u << 30)) {
      return false;
    }
    capacity *= 2;
  }
  DagMapEntry *entries = static_cast<DagMapEntry *>(
      MEM_alloc_block_zeroed(size_t(capacity) * sizeof(DagMapEntry), "DAG map"));
  if (!entries) {
    return false;
  }
  if (map->entries) {
    for (unsigned int i = 0; i <= map->mask; i++) {
      if (map->entries[i].value) {
        qke_map_place(entries, capacity - 1, map->entries[i]);
      }
    }
    MEM_free_block(map->entries);
  }
  map->entries = entries;
  map->mask = capacity - 1;
  return true;
}

bool qke_dag_map_insert(DagMap *map, const void *key, void *value, int size_hint)
{
  const unsigned int needed = map->count + 1;
  if (!map->entries || needed * 2u > map->mask + 1) {
    const unsigned int hint = size_hint > 0 ? unsigned(size_hint) : 0u;
    if (!qke_map_grow(map, needed * 2u > hint ? needed * 2u : hint)) {
      return false;
    }
  }
  qke_map_place(map->entries, map->mask, DagMapEntry{key, value});
  map->count++;
  return true;
}

bool qke_dag_map_remove(DagMap *map, const void *key)
{
  if (!map->entries) {
    return false;
  }
  const unsigned int mask = map->mask;
  unsigned int hole = qke_map_hash(key) & mask;
  while (map->entries[hole].value && map->entries[hole].key != key) {
    hole = (hole + 1) & mask;
  }
  if (!map->entries[hole].value) {
    return false;
  }
  /* Later entries of the run move back into the hole unless that would put them before their
   * home slot, so that every lookup still ends on its entry before a free slot. */
  for (unsigned int i = (hole + 1) & mask; map->entries[i].value; i = (i + 1) & mask) {
    const unsigned int home = qke_map_hash(map->entries[i].key) & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      map->entries[hole] = map->entries[i];
      hole = i;
    }
  }
  map->entries[hole] = DagMapEntry{nullptr, nullptr};
  map->count--;
  return true;
}

/* Empties the map but keeps its table, so that a rebuild of the same size allocates nothing. */
static void qke_dag_map_clear(DagMap *map)
{
  if (map->entries && map->count > 0) {
    std::memset(map->entries, 0, (size_t(map->mask) + 1) * sizeof(DagMapEntry));
  }
  map->count = 0;
}

void qke_dag_map_free(DagMap *map)
{
  if (map->entries) {
    MEM_free_block(map->entries);
  }
  map->entries = nullptr;
  map->mask = 0;
  map->count = 0;
}

/* Record pools: nodes and relations come in guarded blocks of many records, which keeps a large
 * graph's build from allocating per record and its walks close in memory. A rebuild takes the
 * blocks of the previous build back before it allocates new ones. */

struct qke_PoolChunk {
  qke_PoolChunk *next;
  void *pad;
};

static constexpr size_t qke_pool_chunk_bytes = 64 * 1024;

void *qke_dag_pool_alloc(DagPool *pool, size_t size, const char *name)
{
  size = (size + 15) & ~size_t(15);
  if (!pool->next || pool->next + size > pool->end) {
    qke_PoolChunk *chunk = static_cast<qke_PoolChunk *>(pool->spare);
    if (chunk) {
      pool->spare = chunk->next;
    } else {
      chunk = static_cast<qke_PoolChunk *>(
          MEM_alloc_block(sizeof(qke_PoolChunk) + qke_pool_chunk_bytes, name));
      if (!chunk) {
        return nullptr;
      }
    }
    chunk->next = static_cast<qke_PoolChunk *>(pool->chunks);
    pool->chunks = chunk;
    pool->next = reinterpret_cast<char *>(chunk + 1);
    pool->end = pool->next + qke_pool_chunk_bytes;
  }
  void *record = pool->next;
  pool->next += size;
  std::memset(record, 0, size);
  return record;
}

void qke_dag_pool_reset(DagPool *pool)
{
  qke_PoolChunk *chunk = static_cast<qke_PoolChunk *>(pool->chunks);
  while (chunk) {
    qke_PoolChunk *next = chunk->next;
    chunk->next = static_cast<qke_PoolChunk *>(pool->spare);
    pool->spare = chunk;
    chunk = next;
  }
  pool->chunks = nullptr;
  pool->next = pool->end = nullptr;
}

static void qke_pool_free_chain(void *first)
{
  qke_PoolChunk *chunk = static_cast<qke_PoolChunk *>(first);
  while (chunk) {
    qke_PoolChunk *next = chunk->next;
    MEM_free_block(chunk);
    chunk = next;
  }
}

void qke_dag_pool_free(DagPool *pool)
{
  qke_pool_free_chain(pool->chunks);
  qke_pool_free_chain(pool->spare);
  pool->chunks = pool->spare = nullptr;
  pool->next = pool->end = nullptr;
}

/* A zeroed record of a size known here, taken inline while the current chunk has room: a
 * large graph's build takes three per object. */
template <size_t size> static void *qke_pool_take(DagPool *pool, const char *name)
{
  constexpr size_t rounded = (size + 15) & ~size_t(15);
  if (pool->next && pool->next + rounded <= pool->end) {
    void *record = pool->next;
    pool->next += rounded;
    std::memset(record, 0, rounded);
    return record;
  }
  return qke_dag_pool_alloc(pool, size, name);
}

/* Nodes. */

/* A new node for data, not yet listed nor in the hash; type -1: the block's own code. */
static DagNode *qke_new_node(DagForest *forest, void *data, int type)
{
  DagNode *node =
      static_cast<DagNode *>(qke_pool_take<sizeof(DagNode)>(&forest->nodes, "DAG node"));
  if (!node) {
    return nullptr;
  }
  node->ob = data;
  if (!qke_dag_pose_mode && data) {
    node->type = type >= 0 ? type : QKE_id_code(static_cast<ID *>(data));
  }
  return node;
}

static void qke_list_node(DagForest *forest, DagNode *node)
{
  if (forest->last) {
    forest->last->next = node;
  } else {
    forest->first = node;
  }
  forest->last = node;
  forest->node_count++;
}

static DagNode *qke_add_node(DagForest *forest, void *data, int type)
{
  DagNode *node = qke_new_node(forest, data, type);
  if (!node) {
    return nullptr;
  }
  if (!qke_dag_map_insert(&forest->node_hash, data, node, forest->size_hint)) {
    /* The record stays in the pool, unlisted, until the forest is freed. */
    return nullptr;
  }
  qke_list_node(forest, node);
  return node;
}

DagNode *dag_add_node(DagForest *forest, void *data)
{
  return qke_add_node(forest, data, -1);
}

DagNode *dag_find_node(DagForest *forest, void *data)
{
  return static_cast<DagNode *>(qke_dag_map_lookup(&forest->node_hash, data));
}

static DagNode *qke_get_node(DagForest *forest, void *data, int type)
{
  DagMap *map = &forest->node_hash;
  /* One probe: a missing node goes into the free slot the lookup ended on, unless the table
   * must grow first. */
  DagMapEntry *slot = qke_map_slot(map, data);
  if (!slot) {
    DagNode *node = dag_find_node(forest, data);
    return node ? node : qke_add_node(forest, data, type);
  }
  if (slot->value) {
    return static_cast<DagNode *>(slot->value);
  }
  DagNode *node = qke_new_node(forest, data, type);
  if (!node) {
    return nullptr;
  }
  *slot = DagMapEntry{data, node};
  map->count++;
  qke_list_node(forest, node);
  return node;
}

DagNode *dag_get_node(DagForest *forest, void *data)
{
  return qke_get_node(forest, data, -1);
}

/* An object is known to be one: its node's type does not read the first line of a record that
 * the build otherwise reads elsewhere. */
DagNode *qke_dag_get_object_node(DagForest *forest, Object *ob)
{
  return qke_get_node(forest, ob, ID_OB);
}

/* Relations.
 *
 * A repeated relation is found by walking the shorter of from's child list and to's parent list:
 * the root has a relation to every top-level object and a shared data block one from each of its
 * users, but the other end of such a relation has few. Walking from's child list alone would make
 * building quadratic in the number of objects; a hash of all relations costs a cache miss per
 * relation. Once the cycle check has dropped the parent lists, the child list is walked. */

static DagAdjList *qke_adj_new(DagPool *pool, DagNode *owner, DagNode *node, short type,
                               const char *name)
{
  DagAdjList *entry =
      static_cast<DagAdjList *>(qke_pool_take<sizeof(DagAdjList)>(pool, "DAG adj list"));
  if (!entry) {
    return nullptr;
  }
  entry->owner = owner;
  entry->node = node;
  entry->type = type;
  entry->count = 1;
  entry->name = name;
  return entry;
}

/* from's child entry for the relation to to, or null. */
static DagAdjList *qke_find_relation(const DagForest *forest, DagNode *from, DagNode *to)
{
  if (!forest->parent_lists_gone && to->parent_count < from->child_count) {
    for (DagAdjList *it = to->parent; it; it = it->next) {
      if (it->node == from) {
        return it->twin;
      }
    }
    /* A relation of a node to itself is in its parent list but not counted there. */
    if (from != to) {
      return nullptr;
    }
  }
  for (DagAdjList *it = from->child; it; it = it->next) {
    if (it->node == to) {
      return it;
    }
  }
  return nullptr;
}

/* The parent-list side: from in to's parent list, found through the twin. */
static void qke_add_parent_relation(DagForest *forest, DagAdjList *child_entry, DagNode *from,
                                    DagNode *to, short type, const char *name)
{
  if (forest->parent_lists_gone) {
    return;
  }
  if (child_entry->twin) {
    child_entry->twin->type |= type;
    child_entry->twin->count++;
    return;
  }
  DagAdjList *entry = qke_adj_new(&forest->parent_entries, to, from, type, name);
  if (!entry) {
    return;
  }
  entry->next = to->parent;
  entry->twin = child_entry;
  to->parent = entry;
  if (from != to) {
    to->parent_count++;
  }
  child_entry->twin = entry;
}

void dag_add_relation(DagForest *forest, DagNode *from, DagNode *to, short type, const char *name)
{
  if (!forest || !from || !to) {
    return;
  }
  if (to == forest->watched && from != to) {
    forest->watched_parents++;
  }
  DagAdjList *entry = qke_find_relation(forest, from, to);
  if (forest->union_into_objects && from->type == ID_OB && to->type == ID_OB) {
    to->color |= type;
    forest->object_unions++;
  }
  if (entry) {
    entry->type |= type;
    entry->count++;
  } else {
    entry = qke_adj_new(&forest->child_entries, from, to, type, name);
    if (!entry) {
      return;
    }
    entry->next = from->child;
    from->child = entry;
    from->child_count++;
    if (from != to) {
      to->relations_in++;
    }
  }
  qke_add_parent_relation(forest, entry, from, to, type, name);
}

void qke_dag_forest_reset(DagForest *forest)
{
  if (forest->node_count > forest->size_hint) {
    forest->size_hint = forest->node_count;
  }
  qke_dag_pool_reset(&forest->nodes);
  qke_dag_pool_reset(&forest->child_entries);
  qke_dag_pool_reset(&forest->parent_entries);
  qke_dag_map_clear(&forest->node_hash);
  forest->first = forest->last = nullptr;
  forest->node_count = 0;
  forest->parent_lists_gone = 0;
  forest->union_into_objects = 0;
  forest->object_unions = 0;
  forest->bases_as_sorted = 0;
  forest->sorted_first = forest->sorted_last = nullptr;
  forest->listed_count = 0;
  forest->watched = nullptr;
  forest->watched_parents = 0;
}

void dag_forest_free(DagForest *forest)
{
  if (!forest) {
    return;
  }
  qke_dag_forest_reset(forest);
  qke_dag_pool_free(&forest->nodes);
  qke_dag_pool_free(&forest->child_entries);
  qke_dag_pool_free(&forest->parent_entries);
  qke_dag_map_free(&forest->node_hash);
  if (forest->order) {
    MEM_free_block(forest->order);
  }
  forest->order = nullptr;
  forest->order_capacity = 0;
  if (forest->finished) {
    MEM_free_block(forest->finished);
  }
  forest->finished = nullptr;
  forest->finished_capacity = 0;
  if (forest->listed) {
    MEM_free_block(forest->listed);
  }
  forest->listed = nullptr;
  forest->listed_count = 0;
  forest->listed_capacity = 0;
  if (forest->listed_objects) {
    MEM_free_block(forest->listed_objects);
  }
  forest->listed_objects = nullptr;
  forest->listed_objects_capacity = 0;
  if (forest->listed_plain) {
    MEM_free_block(forest->listed_plain);
  }
  forest->listed_plain = nullptr;
}

/* The sorts' stack. Spare elements come in blocks of chunk_size, each block headed by a link to
 * the previous block, so that the walk of a large graph does not allocate per push. */

struct qke_QueueChunk {
  qke_QueueChunk *next;
  void *pad;
};

static bool qke_queue_add_spares(DagNodeQueue *queue, int count)
{
  if (count < 1) {
    count = 1;
  }
  const size_t size = sizeof(qke_QueueChunk) + size_t(count) * sizeof(DagNodeQueueElem);
  qke_QueueChunk *chunk = static_cast<qke_QueueChunk *>(MEM_alloc_block(size, "DAG queue elem"));
  if (!chunk) {
    return false;
  }
  chunk->next = static_cast<qke_QueueChunk *>(queue->chunks);
  queue->chunks = chunk;

  DagNodeQueueElem *elems = reinterpret_cast<DagNodeQueueElem *>(chunk + 1);
  DagNodeQueue *spares = queue->freenodes;
  for (int i = 0; i < count; i++) {
    elems[i].node = nullptr;
    elems[i].next = spares->first;
    spares->first = &elems[i];
    if (!spares->last) {
      spares->last = &elems[i];
    }
    spares->count++;
  }
  return true;
}

DagNodeQueue *dag_queue_create(int spares)
{
  DagNodeQueue *queue =
      static_cast<DagNodeQueue *>(MEM_alloc_block_zeroed(sizeof(DagNodeQueue), "DAG queue"));
  if (!queue) {
    return nullptr;
  }
  queue->freenodes =
      static_cast<DagNodeQueue *>(MEM_alloc_block_zeroed(sizeof(DagNodeQueue), "DAG queue"));
  if (!queue->freenodes || !qke_queue_add_spares(queue, spares)) {
    dag_queue_delete(queue);
    return nullptr;
  }
  return queue;
}

void dag_queue_push(DagNodeQueue *queue, DagNode *node)
{
  DagNodeQueue *spares = queue->freenodes;
  if (!spares->first && !qke_queue_add_spares(queue, 50)) {
    QVI_error_print(nullptr, ENOMEM, "DAG queue: no memory for %d more elements\n", 50);
    return;
  }
  DagNodeQueueElem *elem = spares->first;
  spares->first = elem->next;
  if (!spares->first) {
    spares->last = nullptr;
  }
  spares->count--;

  elem->node = node;
  elem->next = queue->first;
  queue->first = elem;
  if (!queue->last) {
    queue->last = elem;
  }
  queue->count++;
}

DagNode *dag_queue_pop(DagNodeQueue *queue)
{
  DagNodeQueueElem *elem = queue->first;
  if (!elem) {
    QVI_error_print(nullptr, 0, "return null \n");
    return nullptr;
  }
  queue->first = elem->next;
  if (!queue->first) {
    queue->last = nullptr;
  }
  queue->count--;

  DagNode *node = elem->node;
  DagNodeQueue *spares = queue->freenodes;
  elem->next = nullptr;
  if (spares->last) {
    spares->last->next = elem;
  } else {
    spares->first = elem;
  }
  spares->last = elem;
  spares->count++;
  return node;
}

void dag_queue_delete(DagNodeQueue *queue)
{
  if (!queue) {
    return;
  }
  qke_QueueChunk *chunk = static_cast<qke_QueueChunk *>(queue->chunks);
  while (chunk) {
    qke_QueueChunk *next = chunk->next;
    MEM_free_block(chunk);
    chunk = next;
  }
  if (queue->freenodes) {
    MEM_free_block(queue->freenodes);
  }
  MEM_free_block(queue);
}

/* Explicit stacks of the walks. */

void qke_dag_stack_init(qke_DagStack *stack, int frame_size)
{
  stack->data = nullptr;
  stack->frame_size = frame_size;
  stack->count = 0;
  stack->capacity = 0;
}

void *qke_dag_stack_push(qke_DagStack *stack)
{
  if (stack->count == stack->capacity) {
    const int capacity = stack->capacity ? stack->capacity * 2 : 64;
    const size_t size = size_t(capacity) * size_t(stack->frame_size);
    char *data = static_cast<char *>(stack->data ? MEM_reallocate_block(stack->data, size)
                                                 : MEM_alloc_block(size, "DAG walk"));
    if (!data) {
      return nullptr;
    }
    stack->data = data;
    stack->capacity = capacity;
  }
  void *frame = stack->data + size_t(stack->count) * size_t(stack->frame_size);
  std::memset(frame, 0, size_t(stack->frame_size));
  stack->count++;
  return frame;
}

void *qke_dag_stack_top(qke_DagStack *stack)
{
  if (stack->count == 0) {
    return nullptr;
  }
  return stack->data + size_t(stack->count - 1) * size_t(stack->frame_size);
}

void qke_dag_stack_pop(qke_DagStack *stack)
{
  if (stack->count > 0) {
    stack->count--;
  }
}

void qke_dag_stack_free(qke_DagStack *stack)
{
  if (stack->data) {
    MEM_free_block(stack->data);
  }
  stack->data = nullptr;
  stack->count = stack->capacity = 0;
}
