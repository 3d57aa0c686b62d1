/* Binary min-heap of pointers keyed by floats, a priority queue. Nodes come
 * from an arena in 64 KB buffers and are recycled through a free chain, so a
 * heap filled and emptied repeatedly stops allocating once warm. Equal keys
 * pop in no promised order. Not thread-safe. */
#pragma once

struct MemoryArena;

/* Valid from QVI_heap_insert until its entry is popped or removed. */
struct QVIHeapNode {
  void *ptr;
  float value;
  unsigned int index; /* current slot in the heap's tree */
};

/* Fields are read-only outside heap.cpp. */
struct QVIHeap {
  unsigned int size;     /* nodes in the heap */
  unsigned int capacity; /* slots in tree; 1 at creation, doubled when full */
  MemoryArena *arena;
  QVIHeapNode *freenodes; /* popped nodes, chained through their ptr field */
  QVIHeapNode **tree;     /* children of slot i are 2i+1 and 2i+2 */
};

typedef void (*QVIHeapFreeFn)(void *ptr);

/* New empty heap; null when memory runs out. Free with QVI_heap_free. */
QVIHeap *QVI_heap_create(void);
/* Adds ptr under the key value; returns its node (keep it for QVI_heap_remove). Null when the
 * heap is null or memory runs out (the heap is unchanged then). */
QVIHeapNode *QVI_heap_insert(QVIHeap *heap, float value, void *ptr);
/* 1 when the heap holds no node (also for null), else 0. */
int QVI_heap_is_empty(const QVIHeap *heap);
/* Removes the node with the smallest value and returns its pointer. Null for an empty heap. */
void *QVI_heap_pop_min(QVIHeap *heap);
/* Removes node and returns its pointer. Null, and nothing changes, when node is not in heap. */
void *QVI_heap_remove(QVIHeap *heap, QVIHeapNode *node);
/* Calls free_ptr (when given) on every node's pointer in slot order, then frees the heap and
 * all its memory. Null: nothing. */
void QVI_heap_free(QVIHeap *heap, QVIHeapFreeFn free_ptr);

/* The name other modules call QVI_heap_create by. */
inline QVIHeap *QVI_heap_new(void)
{
  return QVI_heap_create();
}
