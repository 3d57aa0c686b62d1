/*
 * Tests a min-heap of float values with pointer payloads: popping order, growth, removal of a
 * chosen node, memory reuse and freeing. Many cases fill a heap, drain it with pop_all and compare
 * the payloads, which tell the entries apart. Insertion returns a node that can be handed back for
 * removal as long as its entry is in the heap.
 */
#include "QVI_heap.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

// Stores a small number in the pointer itself. Such payloads are turned back by as_int and must
// not be dereferenced.
void *as_ptr(intptr_t v)
{
  return reinterpret_cast<void *>(v);
}

intptr_t as_int(void *p)
{
  return reinterpret_cast<intptr_t>(p);
}

/* Every parent's value is not above its children's, and slots agree with the nodes. */
void check_heap(const QVIHeap *heap)
{
  for (unsigned int slot = 0; slot < heap->size; slot++) {
    EXPECT_EQ(heap->tree[slot]->index, slot);
    // The root in slot 0 has no parent. Slots 1 and 2 lie under slot 0, slots 3 and 4 under slot
    // 1.
    if (slot > 0) {
      EXPECT_LE(heap->tree[(slot - 1) / 2]->value, heap->tree[slot]->value) << "slot " << slot;
    }
  }
}

// Leaves the heap empty but not freed; that stays with the caller.
std::vector<intptr_t> pop_all(QVIHeap *heap)
{
  std::vector<intptr_t> order;
  while (!QVI_heap_is_empty(heap)) {
    order.push_back(as_int(QVI_heap_pop_min(heap)));
  }
  return order;
}

} // namespace

TEST(Heap, PopsInValueOrder)
{
  struct Row {
    const char *name;
    std::vector<float> values; /* pointer i + 1 carries values[i] */
    std::vector<intptr_t> expected;
  };
  // In the first row pointers 1, 2, 3 carry 5, 1, 3. Values leave as 1, 3, 5, so pointers leave as
  // 2, 3, 1. No row repeats a value, so the order of ties is left open.
  const Row rows[] = {
      {"5, 1, 3", {5.0f, 1.0f, 3.0f}, {2, 3, 1}},
      {"single", {2.0f}, {1}},
      {"negative and zero", {0.0f, -1.5f, 7.0f, -3.0f}, {4, 2, 1, 3}},
      {"descending", {5, 4, 3, 2, 1, 0}, {6, 5, 4, 3, 2, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVIHeap *heap = QVI_heap_create();
    ASSERT_NE(heap, nullptr);
    for (size_t i = 0; i < row.values.size(); i++) {
      ASSERT_NE(QVI_heap_insert(heap, row.values[i], as_ptr(intptr_t(i + 1))), nullptr);
    }
    check_heap(heap);
    EXPECT_EQ(pop_all(heap), row.expected);
    QVI_heap_free(heap, nullptr);
  }
}

TEST(Heap, PopMinOfFiveOneThree)
{
  /* The pointers are the values themselves, as in a priority queue of numbers. */
  QVIHeap *heap = QVI_heap_create();
  for (intptr_t v : {5, 1, 3}) {
    QVI_heap_insert(heap, float(v), as_ptr(v));
  }
  EXPECT_EQ(pop_all(heap), (std::vector<intptr_t>{1, 3, 5}));
  QVI_heap_free(heap, nullptr);
}

TEST(Heap, CapacityDoublesFromOne)
{
  QVIHeap *heap = QVI_heap_create();
  EXPECT_EQ(heap->capacity, 1u);
  // Growth happens only when full: the third insertion finds 2 of 2 slots taken and goes to 4, the
  // fourth still fits, the fifth goes to 8.
  const unsigned int expected_capacity[] = {1, 2, 4, 4, 8};
  for (unsigned int i = 0; i < 5; i++) {
    QVI_heap_insert(heap, float(i), nullptr);
    EXPECT_EQ(heap->capacity, expected_capacity[i]) << "after insertion " << i + 1;
  }
  EXPECT_EQ(heap->size, 5u);
  QVI_heap_free(heap, nullptr);
}

TEST(Heap, RemoveMiddleNodeKeepsRestInOrder)
{
  QVIHeap *heap = QVI_heap_create();
  std::vector<QVIHeapNode *> nodes;
  const float values[] = {4, 8, 1, 6, 3, 9, 2, 7, 5};
  for (float v : values) {
    nodes.push_back(QVI_heap_insert(heap, v, as_ptr(intptr_t(v))));
  }
  /* The node of 6 sits below the root after these insertions. */
  ASSERT_GT(nodes[3]->index, 0u);
  // Checked right after the removal, because the pops that follow rearrange the heap again.
  EXPECT_EQ(as_int(QVI_heap_remove(heap, nodes[3])), 6);
  check_heap(heap);
  EXPECT_EQ(pop_all(heap), (std::vector<intptr_t>{1, 2, 3, 4, 5, 7, 8, 9}));
  QVI_heap_free(heap, nullptr);
}

TEST(Heap, RemovingEveryNodeInTurn)
{
  const int count = 9;
  // Each victim gets a fresh heap, filled in the order 0, 5, 1, 6, 2, 7, 3, 8, 4. Victim 0 is the
  // minimum; victim 3 takes out 6.
  for (int victim = 0; victim < count; victim++) {
    SCOPED_TRACE(victim);
    QVIHeap *heap = QVI_heap_create();
    std::vector<QVIHeapNode *> nodes;
    for (int i = 0; i < count; i++) {
      const int v = (i * 5) % count; /* a permutation of 0..8 */
      nodes.push_back(QVI_heap_insert(heap, float(v), as_ptr(v)));
    }
    const intptr_t removed_value = (victim * 5) % count;
    EXPECT_EQ(as_int(QVI_heap_remove(heap, nodes[size_t(victim)])), removed_value);
    std::vector<intptr_t> expected;
    for (intptr_t v = 0; v < count; v++) {
      if (v != removed_value) {
        expected.push_back(v);
      }
    }
    EXPECT_EQ(pop_all(heap), expected);
    QVI_heap_free(heap, nullptr);
  }
}

TEST(Heap, RandomKeysPopSorted)
{
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
  QVIHeap *heap = QVI_heap_create();
  // Sized up front because the payloads point into it: growing it would leave them dangling.
  std::vector<float> values(500);
  for (float &v : values) {
    v = dist(rng);
    QVI_heap_insert(heap, v, &v);
  }
  check_heap(heap);
  // A copy is sorted, since reordering the values themselves would change what the payloads point
  // at.
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  std::vector<float> popped;
  while (!QVI_heap_is_empty(heap)) {
    popped.push_back(*static_cast<float *>(QVI_heap_pop_min(heap)));
  }
  EXPECT_EQ(popped, sorted);
  QVI_heap_free(heap, nullptr);
}

TEST(Heap, RefillReusesNodes)
{
  QVIHeap *heap = QVI_heap_create();
  for (int i = 0; i < 100; i++) {
    QVI_heap_insert(heap, float(i), nullptr);
  }
  pop_all(heap);
  // Taken after one full fill and drain, so the first growth is already included and later rounds
  // of the same size must end on the same counts.
  const size_t blocks_warm = MEM_blocks_in_use();
  const size_t bytes_warm = MEM_bytes_in_use();
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 100; i++) {
      QVI_heap_insert(heap, float(100 - i), nullptr);
    }
    pop_all(heap);
  }
  EXPECT_EQ(MEM_blocks_in_use(), blocks_warm);
  EXPECT_EQ(MEM_bytes_in_use(), bytes_warm);
  QVI_heap_free(heap, nullptr);
}

static void free_ptr(void *ptr)
{
  MEM_free_block(ptr);
}

TEST(Heap, FreeCallsCallbackOnRemainingPointers)
{
  // Taken before the heap exists, so the final comparison covers the heap's own blocks as well as
  // the payloads.
  const size_t blocks_before = MEM_blocks_in_use();
  QVIHeap *heap = QVI_heap_create();
  for (int i = 0; i < 4; i++) {
    QVI_heap_insert(heap, float(i), MEM_alloc_block(8, "test payload"));
  }
  // A popped payload is the caller's to free; the callback gets only the three still in the heap.
  MEM_free_block(QVI_heap_pop_min(heap));
  QVI_heap_free(heap, free_ptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
  QVI_heap_free(nullptr, free_ptr);
}

TEST(Heap, CallerErrorsAreHarmless)
{
  QVIHeap *heap = QVI_heap_create();
  EXPECT_EQ(QVI_heap_is_empty(heap), 1);
  EXPECT_EQ(QVI_heap_pop_min(heap), nullptr);
  EXPECT_EQ(QVI_heap_is_empty(nullptr), 1);
  EXPECT_EQ(QVI_heap_insert(nullptr, 1.0f, nullptr), nullptr);

  QVIHeapNode *a = QVI_heap_insert(heap, 1.0f, as_ptr(1));
  QVI_heap_insert(heap, 2.0f, as_ptr(2));
  EXPECT_EQ(QVI_heap_is_empty(heap), 0);
  EXPECT_EQ(as_int(QVI_heap_pop_min(heap)), 1);
  /* a is on the free chain now: removing it again must not take the other entry. */
  EXPECT_EQ(QVI_heap_remove(heap, a), nullptr);
  EXPECT_EQ(heap->size, 1u);
  EXPECT_EQ(QVI_heap_remove(heap, nullptr), nullptr);
  EXPECT_EQ(as_int(QVI_heap_pop_min(heap)), 2);
  QVI_heap_free(heap, nullptr);
}
