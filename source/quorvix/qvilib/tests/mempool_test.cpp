/*
 * Checks a pool that hands out fixed-size elements from chunks and keeps returned ones on a free
 * list. The tests read the pool's own fields and chunk list as well as calling its functions, so
 * they depend on its layout. Memory use is measured as the change in MEM_blocks_in_use around a
 * pool's life, which is why the starting count is taken before the pool is created. Pools are
 * destroyed at the end of each test or row.
 */
#include "QVI_mempool.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{

// Walks the list up to the null link instead of trusting a stored count; a pool without chunks
// gives 0.
size_t chunk_count(const QVI_Mempool *pool)
{
  size_t n = 0;
  for (const QVI_MempoolChunk *c = static_cast<const QVI_MempoolChunk *>(pool->chunks.first); c;
       c = c->next) {
    n++;
  }
  return n;
}

} // namespace

// The chunk count is totelem / pchunk + 1 in whole numbers: 1000 / 512 + 1 = 2 and 100 / 512 + 1 =
// 1. The 12-byte row expects 16, which assumes 8-byte pointers.
TEST(MempoolCreate, ChunksAndElementSize)
{
  struct Row {
    const char *name;
    size_t esize, totelem, pchunk;
    size_t expected_esize, expected_chunks;
  };
  const Row rows[] = {
      /* A free element holds a pointer, so it is never smaller than one and
       * stays pointer-aligned. */
      {"tiny element raised to a pointer", 1, 0, 16, sizeof(void *), 1},
      {"4-byte element raised to a pointer", 4, 0, 16, sizeof(void *), 1},
      {"12-byte element kept aligned", 12, 0, 16, 16, 1},
      {"pointer-sized element kept", 8, 0, 16, 8, 1},
      {"no initial elements still one chunk", 32, 0, 64, 32, 1},
      {"exact multiple adds one chunk", 32, 512, 512, 32, 2},
      {"partial chunk rounds down then adds one", 32, 1000, 512, 32, 2},
      {"below one chunk", 32, 100, 512, 32, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_Mempool *pool = QVI_mempool_create(row.esize, row.totelem, row.pchunk, false);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->esize, row.expected_esize);
    EXPECT_EQ(pool->csize, row.expected_esize * row.pchunk);
    EXPECT_EQ(chunk_count(pool), row.expected_chunks);
    EXPECT_EQ(pool->totalloc, row.expected_chunks * row.pchunk);
    EXPECT_EQ(pool->totused, 0u);
    QVI_mempool_destroy(pool);
  }
}

// Sizes that cannot be represented are refused up front: SIZE_MAX - 2 would wrap when rounded up
// to pointer alignment, and 2^20 times SIZE_MAX / 1024 does not fit in size_t.
TEST(MempoolCreate, BadSizesGiveNull)
{
  struct Row {
    const char *name;
    size_t esize, totelem, pchunk;
  };
  const Row rows[] = {
      {"zero elements per chunk", 16, 10, 0},
      {"element size near SIZE_MAX", SIZE_MAX - 2, 0, 4},
      {"chunk size overflows", 1 << 20, 0, SIZE_MAX / 1024},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_mempool_create(row.esize, row.totelem, row.pchunk, false), nullptr);
  }
}

/* 512 initial and 512 per chunk: 1024 elements in two chunks; all back leaves
 * one chunk of 512. */
TEST(MempoolUse, FillTwoChunksThenShrinkToOne)
{
  const size_t esize = 24;
  QVI_Mempool *pool = QVI_mempool_create(esize, 512, 512, false);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->totalloc, 1024u);
  ASSERT_EQ(chunk_count(pool), 2u);
  const size_t blocks_full = MEM_blocks_in_use();

  /* The fresh free list runs through the first chunk in address order, then
   * the second. */
  const QVI_MempoolChunk *c0 = static_cast<const QVI_MempoolChunk *>(pool->chunks.first);
  const QVI_MempoolChunk *c1 = c0->next;
  std::vector<char *> elems;
  for (size_t i = 0; i < 1024; i++) {
    char *e = static_cast<char *>(QVI_mempool_get(pool));
    ASSERT_NE(e, nullptr);
    const char *base = static_cast<const char *>(i < 512 ? c0->data : c1->data);
    // Element 600, for example, lies in the second chunk at (600 - 512) * 24 = 2112 bytes.
    ASSERT_EQ(e, base + (i % 512) * esize) << "element " << i;
    std::memset(e, int(i & 0xff), esize);
    elems.push_back(e);
  }
  EXPECT_EQ(pool->totalloc, 1024u) << "no chunk added while the free list had elements";
  EXPECT_EQ(pool->totused, 1024u);
  // Read back only after every element has been written, so that overlapping elements would reveal
  // themselves.
  for (size_t i = 0; i < elems.size(); i++) {
    for (size_t b = 0; b < esize; b++) {
      ASSERT_EQ(static_cast<unsigned char>(elems[i][b]), i & 0xff)
          << "element " << i << " was overwritten";
    }
  }

  // The last of these puts brings totused to 0, and that is when the extra chunk is released and
  // the free list rebuilt. The second chunk's pointers, c1 included, must not be used after this
  // loop.
  for (char *e : elems) {
    QVI_mempool_put(pool, e);
  }
  EXPECT_EQ(pool->totused, 0u);
  EXPECT_EQ(pool->totalloc, 512u);
  EXPECT_EQ(chunk_count(pool), 1u);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_full - 2) << "second chunk's record and data freed";

  /* The rebuilt free list is the first chunk in address order again. */
  for (size_t i = 0; i < 512; i++) {
    // Without the rebuild, the most recently returned element would come out first.
    ASSERT_EQ(QVI_mempool_get(pool), static_cast<char *>(c0->data) + i * esize);
  }
  QVI_mempool_destroy(pool);
}

TEST(MempoolUse, EmptyFreeListAddsAChunk)
{
  QVI_Mempool *pool = QVI_mempool_create(16, 0, 4, false);
  std::set<void *> distinct;
  for (int i = 0; i < 4; i++) {
    distinct.insert(QVI_mempool_get(pool));
  }
  EXPECT_EQ(chunk_count(pool), 1u);
  void *fifth = QVI_mempool_get(pool);
  distinct.insert(fifth);
  EXPECT_EQ(chunk_count(pool), 2u);
  EXPECT_EQ(pool->totalloc, 8u);
  // The new chunk is appended at the end of the list, and its first element is the one handed out.
  EXPECT_EQ(fifth, static_cast<QVI_MempoolChunk *>(pool->chunks.last)->data);
  EXPECT_EQ(distinct.size(), 5u);

  /* Given back, an element is the next one handed out. */
  QVI_mempool_put(pool, fifth);
  EXPECT_EQ(QVI_mempool_get(pool), fifth);
  EXPECT_EQ(pool->totused, 5u);
  QVI_mempool_destroy(pool);
}

TEST(MempoolUse, ZeroedElementAndIgnoredPuts)
{
  QVI_Mempool *pool = QVI_mempool_create(40, 0, 8, false);
  unsigned char *e = static_cast<unsigned char *>(QVI_mempool_get(pool));
  // Every byte is made non-zero first, so zeros seen later can only come from clearing on reuse.
  std::memset(e, 0xAB, 40);
  QVI_mempool_put(pool, e);

  /* The same element again, the old bytes (and the free-list link) gone. */
  unsigned char *z = static_cast<unsigned char *>(QVI_mempool_get_zeroed(pool));
  ASSERT_EQ(z, e);
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(z[i], 0) << "byte " << i;
  }

  // Putting null changes nothing: the element held in z still counts as used.
  QVI_mempool_put(pool, nullptr);
  EXPECT_EQ(pool->totused, 1u);
  QVI_mempool_put(pool, z);
  QVI_mempool_put(pool, z);
  EXPECT_EQ(pool->totused, 0u) << "a second give-back with nothing in use is ignored";
  QVI_mempool_destroy(pool);
}

TEST(MempoolMemory, SystemHeapPoolLeavesNoGuardedBlocks)
{
  const size_t before = MEM_blocks_in_use();
  QVI_Mempool *pool = QVI_mempool_create(32, 100, 16, true);
  ASSERT_NE(pool, nullptr);
  std::vector<void *> elems;
  // The pool starts with 100 / 16 + 1 = 7 chunks, or 112 elements, so 300 gets also force it to
  // grow. Those added chunks must stay out of the guarded count too.
  for (int i = 0; i < 300; i++) {
    elems.push_back(QVI_mempool_get(pool));
  }
  EXPECT_EQ(MEM_blocks_in_use(), before);
  for (void *e : elems) {
    QVI_mempool_put(pool, e);
  }
  QVI_mempool_destroy(pool);
  EXPECT_EQ(MEM_blocks_in_use(), before);
}

TEST(MempoolMemory, GuardedPoolIsOneBlockPlusTwoPerChunk)
{
  const size_t before = MEM_blocks_in_use();
  QVI_Mempool *pool = QVI_mempool_create(32, 30, 10, false);
  // 30 / 10 + 1 = 4 chunks, each with a record and a data block, plus the pool itself: 9 blocks.
  EXPECT_EQ(MEM_blocks_in_use(), before + 1 + 2 * 4);
  QVI_mempool_destroy(pool);
  EXPECT_EQ(MEM_blocks_in_use(), before);
  QVI_mempool_destroy(nullptr);
}
