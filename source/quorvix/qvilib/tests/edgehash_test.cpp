/*
 * Checks a hash table keyed by a pair of vertex numbers, in which (a, b) and (b, a) are the same
 * edge. The fixture gives each test a new table in eh and deletes it afterwards without freeing
 * values, because the values are made-up integers or addresses of locals. Tests that count freed
 * values share one global counter and set it to zero just before the call they measure. The last
 * test manages its own table, so that it can compare guarded block counts from before creation and
 * after deletion.
 */
#include "QVI_edgehash.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

// Turns a small integer into a pointer value that is stored and compared but not dereferenced.
// Tests that must tell values apart count from 1, since 0 would become null, which is also what a
// failed lookup returns.
void *val_of(uintptr_t v)
{
  return reinterpret_cast<void *>(v);
}

class EdgeHashTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    eh = QVI_edgehash_create();
    ASSERT_NE(eh, nullptr);
  }
  void TearDown() override { QVI_edgehash_delete(eh, nullptr); }
  EdgeHash *eh = nullptr;
};

int g_freed = 0;
// Counts calls and leaves the pointer alone, since the values given to it are integers in disguise
// or null.
void count_free(void *)
{
  g_freed++;
}

} // namespace

TEST_F(EdgeHashTest, GrowsOnFourthAndTenthInsert)
{
  struct Row {
    const char *name;
    unsigned int inserts;
    unsigned int buckets;
  };
  /* Growth when count > 3 * buckets: 4 > 3 and 10 > 9. */
  const Row rows[] = {
      {"new table", 0, 1},
      {"three edges", 3, 1},
      {"fourth edge grows", 4, 3},
      {"nine edges", 9, 3},
      {"tenth edge grows", 10, 5},
      {"fifteen edges", 15, 5},
      {"sixteenth edge grows", 16, 11},
  };
  // Carries over from row to row, so one table grows through all of them and the rows must stay in
  // rising order of inserts. Going from the row with 3 to the row with 4 adds just the edge (3,
  // 4).
  unsigned int inserted = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (; inserted < row.inserts; inserted++) {
      ASSERT_TRUE(QVI_edgehash_insert(eh, inserted, inserted + 1, nullptr));
    }
    EXPECT_EQ(eh->nbuckets, row.buckets);
    EXPECT_EQ(QVI_edgehash_size(eh), size_t(row.inserts));
  }
}

TEST_F(EdgeHashTest, PairOrderDoesNotMatter)
{
  int value = 0;
  QVI_edgehash_insert(eh, 7, 2, &value);
  struct Row {
    const char *name;
    unsigned int a, b;
    bool present;
  };
  const Row rows[] = {
      {"as inserted", 7, 2, true},
      {"swapped", 2, 7, true},
      {"other edge sharing a vertex", 2, 8, false},
      {"loop on one vertex", 2, 2, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_edgehash_contains(eh, row.a, row.b), row.present ? 1 : 0);
    EXPECT_EQ(QVI_edgehash_lookup(eh, row.a, row.b), row.present ? &value : nullptr);
  }

  EdgeHashIter *ehi = QVI_edgehash_iter_create(eh);
  ASSERT_FALSE(QVI_edgehash_iter_done(ehi));
  unsigned int v0 = 0, v1 = 0;
  // The key comes back with the smaller vertex first: the edge went in as 7, 2 and reads as 2, 7.
  QVI_edgehash_iter_key(ehi, &v0, &v1);
  EXPECT_EQ(v0, 2u);
  EXPECT_EQ(v1, 7u);
  QVI_edgehash_iter_free(ehi);
}

TEST_F(EdgeHashTest, LookupPointerChangesValueInPlace)
{
  QVI_edgehash_insert(eh, 3, 9, val_of(1));
  // The slot is the table's own storage for the value, so writing through it changes what the next
  // lookup returns. A missing edge gives null instead of a slot.
  void **slot = QVI_edgehash_lookup_pointer(eh, 9, 3);
  ASSERT_NE(slot, nullptr);
  *slot = val_of(2);
  EXPECT_EQ(QVI_edgehash_lookup(eh, 3, 9), val_of(2));
  EXPECT_EQ(QVI_edgehash_lookup_pointer(eh, 3, 10), nullptr);
}

TEST_F(EdgeHashTest, DuplicatePairFindsNewest)
{
  QVI_edgehash_insert(eh, 1, 5, val_of(1));
  // The swapped pair is the same edge, yet insert adds a second entry instead of replacing the
  // first. The size becomes 2 and lookup returns the later value.
  QVI_edgehash_insert(eh, 5, 1, val_of(2));
  EXPECT_EQ(QVI_edgehash_size(eh), 2u);
  EXPECT_EQ(QVI_edgehash_lookup(eh, 1, 5), val_of(2));
}

TEST_F(EdgeHashTest, IteratorVisitsEveryEdgeOnceOrderedAndSetsValues)
{
  /* The edges of a 30 x 30 vertex grid, each inserted with its larger index first. */
  const unsigned int side = 30;
  std::vector<std::pair<unsigned int, unsigned int>> edges;
  for (unsigned int y = 0; y < side; y++) {
    for (unsigned int x = 0; x < side; x++) {
      // Vertices are numbered row by row: x = 2, y = 1 gives 32, joined to 33 on its right and 62
      // in the next row. The two bounds checks drop neighbours outside the grid, leaving 2 * 30 *
      // 29 = 1740 edges.
      const unsigned int v = y * side + x;
      if (x + 1 < side) {
        edges.push_back({v, v + 1});
      }
      if (y + 1 < side) {
        edges.push_back({v, v + side});
      }
    }
  }
  for (size_t i = 0; i < edges.size(); i++) {
    // The value is the edge's position plus 1, which lets the walk below find the expected
    // vertices from the value alone.
    QVI_edgehash_insert(eh, edges[i].second, edges[i].first, val_of(i + 1));
  }
  EXPECT_LE(QVI_edgehash_size(eh), size_t(eh->nbuckets) * 3);

  std::vector<int> seen(edges.size() + 1, 0);
  EdgeHashIter *ehi = QVI_edgehash_iter_create(eh);
  for (; !QVI_edgehash_iter_done(ehi); QVI_edgehash_iter_step(ehi)) {
    unsigned int v0 = 0, v1 = 0;
    QVI_edgehash_iter_key(ehi, &v0, &v1);
    const uintptr_t index = uintptr_t(QVI_edgehash_iter_value(ehi));
    // Both bounds must hold before index is used on edges and seen, hence assertions that stop the
    // test.
    ASSERT_GE(index, 1u);
    ASSERT_LE(index, edges.size());
    EXPECT_EQ(v0, edges[index - 1].first);
    EXPECT_EQ(v1, edges[index - 1].second);
    seen[index]++;
    // Multiplying by 10 also exposes a repeated visit: edge 1 now holds 10, so meeting it again
    // would compare its key with that of edge 10.
    QVI_edgehash_iter_set_value(ehi, val_of(index * 10));
  }
  /* Past the end: nothing is written or changed. */
  unsigned int v0 = 77, v1 = 77;
  QVI_edgehash_iter_key(ehi, &v0, &v1);
  EXPECT_EQ(v0, 77u);
  EXPECT_EQ(v1, 77u);
  EXPECT_EQ(QVI_edgehash_iter_value(ehi), nullptr);
  // Had this write reached an entry, a lookup below would find 1, which is not a multiple of 10.
  QVI_edgehash_iter_set_value(ehi, val_of(1));
  QVI_edgehash_iter_free(ehi);

  for (size_t i = 0; i < edges.size(); i++) {
    EXPECT_EQ(seen[i + 1], 1) << "edge " << i;
    EXPECT_EQ(QVI_edgehash_lookup(eh, edges[i].first, edges[i].second), val_of((i + 1) * 10));
  }
  EXPECT_EQ(QVI_edgehash_contains(eh, 0, side + 1), 0) << "diagonal was never inserted";
}

TEST_F(EdgeHashTest, ClearFreesValuesAndKeepsBuckets)
{
  for (unsigned int i = 0; i < 20; i++) {
    QVI_edgehash_insert(eh, i, i + 100, val_of(i + 1));
  }
  // Twenty edges have taken the table to 11 buckets, and clearing must not shrink it back to 1.
  const unsigned int buckets = eh->nbuckets;
  g_freed = 0;
  QVI_edgehash_clear(eh, count_free);
  EXPECT_EQ(g_freed, 20);
  EXPECT_EQ(QVI_edgehash_size(eh), 0u);
  EXPECT_EQ(eh->nbuckets, buckets);
  EXPECT_EQ(QVI_edgehash_contains(eh, 0, 100), 0);
  EdgeHashIter *ehi = QVI_edgehash_iter_create(eh);
  EXPECT_TRUE(QVI_edgehash_iter_done(ehi));
  QVI_edgehash_iter_free(ehi);

  QVI_edgehash_insert(eh, 4, 5, val_of(9));
  EXPECT_EQ(QVI_edgehash_lookup(eh, 5, 4), val_of(9));
}

TEST(EdgeHashMemory, OnlyTheTableIsAGuardedBlock)
{
  const size_t before = MEM_blocks_in_use();
  EdgeHash *eh = QVI_edgehash_create();
  for (unsigned int i = 0; i < 1000; i++) {
    QVI_edgehash_insert(eh, i, i * 3 + 1, nullptr);
  }
  EdgeHashIter *ehi = QVI_edgehash_iter_create(eh);
  // Measured while the iterator is still alive, so neither it nor the 1000 entries may add to the
  // guarded block count.
  EXPECT_EQ(MEM_blocks_in_use(), before + 1);
  QVI_edgehash_iter_free(ehi);

  g_freed = 0;
  QVI_edgehash_delete(eh, count_free);
  // The values are all null here, and the callback still runs once per edge.
  EXPECT_EQ(g_freed, 1000);
  EXPECT_EQ(MEM_blocks_in_use(), before);
}
