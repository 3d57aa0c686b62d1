/*
 * Keeps a binary min-heap of float-keyed nodes in an array, where each node also records its own
 * slot so that a caller holding it can remove it from the middle. Insertion appends at the end and
 * sifts up; popping moves the last node to the root and sifts down. Node memory comes from an
 * arena owned by the heap, and popped nodes are chained through their ptr field for later
 * insertions to reuse.
 */
#include "QVI_heap.h"

#include "QVI_memarena.h"

#include "MEM_guardedalloc.h"

#include <cstring>

enum { QVI_HEAP_ARENA_BUFFER = 65536 };

// The slot must not be 0, since the unsigned subtraction would wrap. Slots 5 and 6 both give 2.
static unsigned int qvi_parent(unsigned int slot)
{
  return (slot - 1) / 2;
}

static void qvi_heap_swap(QVIHeap *heap, unsigned int a, unsigned int b)
{
  QVIHeapNode *node_a = heap->tree[a];
  QVIHeapNode *node_b = heap->tree[b];
  heap->tree[a] = node_b;
  heap->tree[b] = node_a;
  // The stored index has to follow the move, because removal finds a node through it.
  node_b->index = a;
  node_a->index = b;
}

/* Stops only at a strictly smaller parent, so a node equal to its parent moves above it. */
static void qvi_heap_sift_up(QVIHeap *heap, unsigned int slot)
{
  while (slot > 0) {
    const unsigned int parent = qvi_parent(slot);
    if (heap->tree[slot]->value > heap->tree[parent]->value) {
      break;
    }
    qvi_heap_swap(heap, slot, parent);
    slot = parent;
  }
}

static void qvi_heap_sift_down(QVIHeap *heap, unsigned int slot)
{
  for (;;) {
    const unsigned int left = 2 * slot + 1;
    const unsigned int right = left + 1;
    if (left >= heap->size) {
      return;
    }
    unsigned int smaller = left;
    if (right < heap->size && heap->tree[right]->value < heap->tree[left]->value) {
      smaller = right;
    }
    if (!(heap->tree[smaller]->value < heap->tree[slot]->value)) {
      return;
    }
    qvi_heap_swap(heap, slot, smaller);
    slot = smaller;
  }
}

QVIHeap *QVI_heap_create(void)
{
  QVIHeap *heap = MEM_calloc_struct<QVIHeap>("QVIHeap");
  if (heap == nullptr) {
    return nullptr;
  }
  // Growth doubles this number, so it has to start above zero.
  heap->capacity = 1;
  heap->tree = MEM_calloc_array<QVIHeapNode *>(heap->capacity, "QVIHeapTree");
  heap->arena = QVI_memarena_create(QVI_HEAP_ARENA_BUFFER, "heap arena");
  if (heap->tree == nullptr || heap->arena == nullptr) {
    QVI_heap_free(heap, nullptr);
    return nullptr;
  }
  return heap;
}

/* Doubles the slot array; false (and the heap unchanged) when it cannot grow. */
static bool qvi_heap_grow(QVIHeap *heap)
{
  if (heap->capacity > 0x7FFFFFFFu) {
    return false;
  }
  const unsigned int capacity = heap->capacity * 2;
  QVIHeapNode **tree = MEM_calloc_array<QVIHeapNode *>(capacity, "QVIHeapTree");
  if (tree == nullptr) {
    return false;
  }
  std::memcpy(tree, heap->tree, sizeof(QVIHeapNode *) * heap->size);
  MEM_free_block(heap->tree);
  heap->tree = tree;
  heap->capacity = capacity;
  return true;
}

QVIHeapNode *QVI_heap_insert(QVIHeap *heap, float value, void *ptr)
{
  if (heap == nullptr) {
    return nullptr;
  }
  // Growing comes before taking a node, so a failed growth leaves the free list as it was.
  if (heap->size + 1 > heap->capacity && !qvi_heap_grow(heap)) {
    return nullptr;
  }
  QVIHeapNode *node = heap->freenodes;
  if (node) {
    heap->freenodes = static_cast<QVIHeapNode *>(node->ptr);
  } else {
    node = static_cast<QVIHeapNode *>(QVI_memarena_take(heap->arena, sizeof(QVIHeapNode)));
    if (node == nullptr) {
      return nullptr;
    }
  }
  node->ptr = ptr;
  node->value = value;
  node->index = heap->size;
  heap->tree[heap->size] = node;
  heap->size++;
  qvi_heap_sift_up(heap, node->index);
  return node;
}

int QVI_heap_is_empty(const QVIHeap *heap)
{
  return heap == nullptr || heap->size == 0;
}

void *QVI_heap_pop_min(QVIHeap *heap)
{
  if (QVI_heap_is_empty(heap)) {
    return nullptr;
  }
  QVIHeapNode *node = heap->tree[0];
  // Read before the field is overwritten with the free-list link.
  void *ptr = node->ptr;
  node->ptr = heap->freenodes;
  heap->freenodes = node;

  heap->size--;
  if (heap->size > 0) {
    heap->tree[0] = heap->tree[heap->size];
    heap->tree[0]->index = 0;
    qvi_heap_sift_down(heap, 0);
  }
  return ptr;
}

// Lifts the node to the root regardless of its value, then pops it: from slot 5 it passes 2 and
// reaches 0. Each ancestor on the path drops one level and is still no larger than what lies below
// it, so the pop's sift down restores the order.
void *QVI_heap_remove(QVIHeap *heap, QVIHeapNode *node)
{
  /* A node that was popped, or belongs to another heap, does not sit in its own slot. */
  if (heap == nullptr || node == nullptr || node->index >= heap->size ||
      heap->tree[node->index] != node) {
    return nullptr;
  }
  unsigned int slot = node->index;
  while (slot > 0) {
    const unsigned int parent = qvi_parent(slot);
    qvi_heap_swap(heap, slot, parent);
    slot = parent;
  }
  return QVI_heap_pop_min(heap);
}

// Also takes a half-built heap from creation, hence the null checks. free_ptr sees only the values
// still in the heap.
void QVI_heap_free(QVIHeap *heap, QVIHeapFreeFn free_ptr)
{
  if (heap == nullptr) {
    return;
  }
  if (free_ptr && heap->tree) {
    for (unsigned int slot = 0; slot < heap->size; slot++) {
      free_ptr(heap->tree[slot]->ptr);
    }
  }
  if (heap->tree) {
    MEM_free_block(heap->tree);
  }
  if (heap->arena) {
    QVI_memarena_delete(heap->arena);
  }
  MEM_free_block(heap);
}
