/*
 * Tests two caches that drop pixel data: the memory limiter, which evicts whole ImBufs when a
 * maximum is exceeded, and the tile cache, which tracks single tiles in the global imb_tilecache.
 * Both hold state that outlives a test, so their fixtures shut them down afterwards. The limiter
 * tests follow an ImBuf through add, hold, release and eviction by looking at its pixels and
 * handle. The tile tests enter tiles by hand, then check the lists and the hash after a tile is
 * forgotten or the cache is closed.
 */
#include "IMB_cache.h"

#include "IMB_imbuf.h"
#include "cache_intern.h"

#include "MEM_CacheLimiter.h"
#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_memarena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/* Every test leaves the limiter as it found it: no maximum and no limiter object. */
struct MemoryCache : ::testing::Test {
  // Runs even when an ASSERT ends a test early, so a maximum of 1 cannot carry over to the next
  // test.
  void TearDown() override
  {
    MEM_cache_limiter_set_maximum(0);
    IMB_cachelimit_shutdown();
  }
};

// An ImBuf with byte, float and encoded data, so that eviction can be checked for all three. The
// size of 100 is there to be seen going back to 0. Null if the ImBuf cannot be made.
ImBuf *frame()
{
  ImBuf *ibuf = IMB_imbuf_create(16, 8, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  if (ibuf && addencodedbufferImBuf(ibuf)) {
    ibuf->encoded_size = 100;
  }
  return ibuf;
}

bool has_pixels(const ImBuf *ibuf)
{
  return ibuf->byte_pixels && ibuf->float_pixels && ibuf->encoded_data;
}
} // namespace

TEST_F(MemoryCache, NoLimitEvictsNothingAndReAddingKeepsTheHandle)
{
  ImBuf *a = frame(), *b = frame();
  ASSERT_TRUE(a && b);
  IMB_cachelimit_add(a);
  void *handle = a->cache_handle;
  ASSERT_NE(handle, nullptr);
  // The hold is taken between the two adds, so a second add that reset the count would show below
  // as 0 instead of 1.
  IMB_cachelimit_hold(a);
  IMB_cachelimit_add(a);
  IMB_cachelimit_add(b);
  EXPECT_EQ(a->cache_handle, handle);
  EXPECT_EQ(IMB_cachelimit_holds(a), 1);
  EXPECT_EQ(IMB_cachelimit_holds(b), 0);
  EXPECT_TRUE(has_pixels(a));
  EXPECT_TRUE(has_pixels(b));
  IMB_cachelimit_release(a);
  EXPECT_EQ(IMB_cachelimit_holds(a), 0);
  IMB_imbuf_release(a);
  IMB_imbuf_release(b);
}

TEST_F(MemoryCache, HeldEntriesAndTheNewOneSurviveTheLimit)
{
  // One frame already exceeds a maximum of 1, so an entry survives an add only by being held or by
  // being the one just added.
  MEM_cache_limiter_set_maximum(1);
  ImBuf *a = frame(), *b = frame(), *c = frame();
  ASSERT_TRUE(a && b && c);
  IMB_cachelimit_add(a);
  EXPECT_TRUE(has_pixels(a)) << "its own insertion evicted the new entry";
  IMB_cachelimit_hold(a);
  IMB_cachelimit_add(b);
  EXPECT_TRUE(has_pixels(a)) << "a held entry was evicted";
  EXPECT_TRUE(has_pixels(b));

  IMB_cachelimit_release(a);
  // Now a is no longer held and b never was, so this one add evicts both.
  IMB_cachelimit_add(c);
  EXPECT_TRUE(has_pixels(c));
  for (ImBuf *evicted : {a, b}) {
    EXPECT_EQ(evicted->byte_pixels, nullptr);
    EXPECT_EQ(evicted->float_pixels, nullptr);
    EXPECT_EQ(evicted->encoded_data, nullptr);
    EXPECT_EQ(evicted->encoded_size, 0u);
    EXPECT_EQ(evicted->cache_handle, nullptr);
    EXPECT_EQ(IMB_cachelimit_holds(evicted), 0);
    EXPECT_EQ(evicted->width, 16) << "the record must stay with its owner";
  }
  /* Releasing an evicted ImBuf frees only the record; the test main counts leaks. */
  IMB_metadata_set(a, "key", "value");
  IMB_imbuf_release(a);
  IMB_imbuf_release(b);
  IMB_imbuf_release(c);
}

TEST_F(MemoryCache, ShutdownLeavesPixelsAndNoHandle)
{
  ImBuf *a = frame();
  ASSERT_NE(a, nullptr);
  IMB_cachelimit_add(a);
  IMB_cachelimit_shutdown();
  EXPECT_TRUE(has_pixels(a));
  EXPECT_EQ(a->cache_handle, nullptr) << "a handle freed with the limiter would be used again";
  /* Caching again makes a new limiter. */
  IMB_cachelimit_add(a);
  EXPECT_NE(a->cache_handle, nullptr);
  IMB_imbuf_release(a);
}

TEST(MemoryCacheNull, NullAndUncachedImBufsAreIgnored)
{
  IMB_cachelimit_add(nullptr);
  IMB_cachelimit_touch(nullptr);
  IMB_cachelimit_hold(nullptr);
  IMB_cachelimit_release(nullptr);
  EXPECT_EQ(IMB_cachelimit_holds(nullptr), 0);
  ImBuf *a = frame();
  // Holding an ImBuf that was never added does not add it, and the hold is not counted.
  IMB_cachelimit_hold(a);
  IMB_cachelimit_touch(a);
  EXPECT_EQ(IMB_cachelimit_holds(a), 0);
  IMB_imbuf_release(a);
}

namespace
{
// A test must call IMB_tilecache_params before enter(), which takes its memory and hash from the
// cache.
struct TileCache : ::testing::Test {
  void TearDown() override { IMB_tilecache_exit(); }

  /* Enters tile (column, row) of ibuf the way a loader of tiles would. */
  static ImTileCacheTile *enter(ImBuf *ibuf, int column, int row)
  {
    ImTileCache &cache = imb_tilecache;
    // The record comes from the cache's arena and is never freed singly. It is its own key in the
    // hash, so the fields that identify it are set before it is inserted.
    auto *tile =
        static_cast<ImTileCacheTile *>(QVI_memarena_take(cache.arena, sizeof(ImTileCacheTile)));
    tile->ibuf = ibuf;
    tile->column = column;
    tile->row = row;
    QVI_list_push_back(&cache.tiles, tile);
    QVI_ghash_insert(cache.tile_hash, tile, tile);
    return tile;
  }

  // Makes an ImBuf without a pixel buffer, only tiles of 8 x 8 pixels with 4 bytes each, 256 bytes
  // a tile. The counts are set before the tile array is allocated.
  static ImBuf *tiled(int cols, int rows)
  {
    ImBuf *ibuf = IMB_imbuf_create(8 * cols, 8 * rows, 32, 0);
    ibuf->tile_width = ibuf->tile_height = 8;
    ibuf->tile_cols = cols;
    ibuf->tile_rows = rows;
    IMB_tiles_alloc(ibuf);
    for (int i = 0; i < cols * rows; i++) {
      ibuf->tiles[i] = static_cast<unsigned int *>(MEM_alloc_block(8 * 8 * 4, "test tile"));
    }
    return ibuf;
  }
};
} // namespace

TEST_F(TileCache, ParametersRebuildOnlyWhenTheyChange)
{
  IMB_tilecache_params(0, 0);
  const MemoryArena *arena = imb_tilecache.arena;
  ASSERT_NE(arena, nullptr);
  // The count is one more than the number passed: 0 gives 1 and, below, 1 gives 2.
  EXPECT_EQ(imb_tilecache.thread_count, 1);
  EXPECT_EQ(QVI_list_count(&imb_tilecache.thread[0].spares), 100);
  EXPECT_NE(imb_tilecache.thread[0].tile_hash, nullptr);

  IMB_tilecache_params(0, 0);
  EXPECT_EQ(imb_tilecache.arena, arena) << "equal parameters rebuilt the cache";

  IMB_tilecache_params(1, 0);
  EXPECT_EQ(imb_tilecache.thread_count, 2);
  EXPECT_EQ(QVI_list_count(&imb_tilecache.thread[1].spares), 100);

  IMB_tilecache_params(1, 3);
  // The limit is given in units of 2^20 bytes: 3 becomes 3145728.
  EXPECT_EQ(imb_tilecache.memory_limit, size_t(3) << 20);
}

TEST_F(TileCache, ForgettingATileMovesItToTheSpares)
{
  IMB_tilecache_params(0, 0);
  ImBuf *ibuf = tiled(2, 1);
  ImBuf *other = tiled(1, 1);
  ImTileCacheTile *tile = enter(ibuf, 1, 0);

  // Three near misses: the right position in another ImBuf (outside its single tile), another
  // position in the right one, and null.
  IMB_tilecache_forget_tile(other, 1, 0);
  IMB_tilecache_forget_tile(ibuf, 0, 0);
  IMB_tilecache_forget_tile(nullptr, 1, 0);
  EXPECT_EQ(QVI_list_count(&imb_tilecache.tiles), 1) << "a tile not cached was withdrawn";

  /* Freeing the ImBuf's tiles withdraws them from the cache before the pixels go. */
  IMB_imbuf_release(ibuf);
  EXPECT_EQ(QVI_list_count(&imb_tilecache.tiles), 0);
  // The record itself is kept for reuse; it must leave the list and the hash together.
  EXPECT_EQ(imb_tilecache.spares.first, tile);
  EXPECT_EQ(QVI_ghash_size(imb_tilecache.tile_hash), 0u);
  IMB_imbuf_release(other);
}

TEST_F(TileCache, ForgettingWaitsUntilTheTileIsUnused)
{
  IMB_tilecache_params(1, 0);
  ImBuf *ibuf = tiled(1, 1);
  ImTileCacheTile *tile = enter(ibuf, 0, 0);
  // Stands for a thread that is still reading the tile.
  tile->users = 1;

  std::atomic<bool> forgotten{false};
  std::thread remover([&] {
    IMB_tilecache_forget_tile(ibuf, 0, 0);
    forgotten = true;
  });
  // If the remover starts late, the check below passes without proving anything, but it cannot
  // fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(forgotten) << "withdrawn while a thread used the tile";
  /* The user must get the lock while the remover waits, or this hangs. */
  imb_tilecache_tile_unuse(tile);
  // The thread uses ibuf and forgotten by reference, so it must end before either goes away.
  remover.join();
  EXPECT_TRUE(forgotten);
  EXPECT_EQ(QVI_list_count(&imb_tilecache.tiles), 0);
  IMB_imbuf_release(ibuf);
}

TEST_F(TileCache, ExitFreesTheCachedTilesPixels)
{
  IMB_tilecache_params(0, 0);
  ImBuf *ibuf = tiled(2, 1);
  enter(ibuf, 1, 0);
  // enter() does not count memory, so the size of the one cached tile is set by hand.
  imb_tilecache.memory_used = 8 * 8 * 4;
  IMB_tilecache_exit();
  EXPECT_EQ(ibuf->tiles[1], nullptr);
  // Tile 0 was never entered, so it stays with the ImBuf. The release below frees it and must cope
  // with a cache that is already closed.
  EXPECT_NE(ibuf->tiles[0], nullptr);
  EXPECT_EQ(imb_tilecache.tile_hash, nullptr);
  IMB_imbuf_release(ibuf);
}
