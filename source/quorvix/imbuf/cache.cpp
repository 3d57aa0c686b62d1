/* The memory cache keeps one limiter for every cached ImBuf; the limiter decides what to evict
 * and calls back into imb_cachelimit_evict. The tile cache is bookkeeping only: it is set up and
 * cleared, and the library withdraws tiles from it before freeing them.
 *
 * Withdrawing a tile waits for its users on a condition variable, which gives the mutex up
 * while waiting, so a user can finish with the tile instead of spinning against the waiter. */
#include "IMB_cache.h"

#include "IMB_imbuf.h"
#include "cache_intern.h"

#include "MEM_CacheLimiter.h"
#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_memarena.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

static MEM_CacheLimit *imb_limiter = nullptr;

static MEM_CacheLimitHandle *cache_handle(const ImBuf *ibuf)
{
  return ibuf ? static_cast<MEM_CacheLimitHandle *>(ibuf->cache_handle) : nullptr;
}

void IMB_cachelimit_add(ImBuf *ibuf)
{
  if (!ibuf || ibuf->cache_handle) {
    return;
  }
  if (!imb_limiter) {
    imb_limiter = MEM_cache_limiter_create(imb_cachelimit_evict);
    if (!imb_limiter) {
      return;
    }
  }
  MEM_CacheLimitHandle *handle = MEM_cache_limiter_insert(imb_limiter, ibuf);
  if (!handle) {
    return;
  }
  ibuf->cache_handle = handle;
  /* Held across the enforcement so that the insertion cannot evict the new entry itself. */
  MEM_cache_limiter_ref(handle);
  MEM_cache_limiter_enforce_limits(imb_limiter);
  handle->refcount--;
}

void IMB_cachelimit_touch(ImBuf *ibuf)
{
  MEM_cache_limiter_touch(cache_handle(ibuf));
}

void IMB_cachelimit_hold(ImBuf *ibuf)
{
  MEM_cache_limiter_ref(cache_handle(ibuf));
}

void IMB_cachelimit_release(ImBuf *ibuf)
{
  MEM_CacheLimitHandle *handle = cache_handle(ibuf);
  if (handle && handle->refcount > 0) {
    handle->refcount--;
  }
}

int IMB_cachelimit_holds(const ImBuf *ibuf)
{
  const MEM_CacheLimitHandle *handle = cache_handle(ibuf);
  return handle ? handle->refcount : 0;
}

void imb_cachelimit_evict(void *data)
{
  ImBuf *ibuf = static_cast<ImBuf *>(data);
  IMB_rect_free(ibuf);
  IMB_rect_float_free(ibuf);
  IMB_zbuf_free(ibuf);
  IMB_zbuf_float_free(ibuf);
  IMB_encoded_free(ibuf);
  ibuf->encoded_size = 0;
  ibuf->encoded_capacity = 0;
  /* The limiter frees the handle itself once the destructor returns. */
  ibuf->cache_handle = nullptr;
}

/* IMB_imbuf_release: the ImBuf goes away, so the limiter must forget it without evicting. */
void imb_cachelimit_forget(ImBuf *ibuf)
{
  MEM_cache_limiter_unmanage(cache_handle(ibuf));
  ibuf->cache_handle = nullptr;
}

void IMB_cachelimit_shutdown(void)
{
  if (!imb_limiter) {
    return;
  }
  /* The handles die with the limiter: ImBufs that keep pointing at them would hand freed
   * memory to the limiter when they are released later. */
  for (MEM_CacheLimitHandle *handle : imb_limiter->queue) {
    static_cast<ImBuf *>(handle->element->data)->cache_handle = nullptr;
  }
  MEM_cache_limiter_delete(imb_limiter);
  imb_limiter = nullptr;
}

/* Tile cache. */

ImTileCache imb_tilecache = {};
static std::mutex imb_tilecache_mutex;
static std::condition_variable imb_tilecache_unused;

void imb_tilecache_lock(void)
{
  imb_tilecache_mutex.lock();
}

void imb_tilecache_unlock(void)
{
  imb_tilecache_mutex.unlock();
}

unsigned int imb_tilecache_key_hash(const void *key)
{
  const ImTileCacheTile *tile = static_cast<const ImTileCacheTile *>(key);
  const uint32_t address = uint32_t(uintptr_t(tile->ibuf));
  return address * 769u + uint32_t(tile->row) * 97u + uint32_t(tile->column) * 53u;
}

int imb_tilecache_key_compare(const void *a, const void *b)
{
  const ImTileCacheTile *ta = static_cast<const ImTileCacheTile *>(a);
  const ImTileCacheTile *tb = static_cast<const ImTileCacheTile *>(b);
  return !(ta->ibuf == tb->ibuf && ta->column == tb->column && ta->row == tb->row);
}

static bool imb_thread_cache_init(ImTileCacheThread *cache)
{
  std::memset(cache, 0, sizeof(*cache));
  cache->tile_hash = QVI_ghash_create(imb_tilecache_key_hash, imb_tilecache_key_compare,
                                      "imb_thread_cache_init gh");
  if (!cache->tile_hash) {
    return false;
  }
  for (int i = 0; i < IMB_TILECACHE_THREAD_SPARES; i++) {
    void *spare = QVI_memarena_take(imb_tilecache.arena, sizeof(ImTileCacheThreadTile));
    if (!spare) {
      return false;
    }
    QVI_list_push_back(&cache->spares, spare);
  }
  return true;
}

/* Frees what the record holds; the caller holds the lock or is the only thread. */
static void imb_tilecache_free_record(void)
{
  ImTileCache &cache = imb_tilecache;
  for (ImTileCacheTile *tile = static_cast<ImTileCacheTile *>(cache.tiles.first); tile;
       tile = tile->next) {
    ImBuf *ibuf = tile->ibuf;
    if (ibuf && ibuf->tiles && tile->column < ibuf->tile_cols && tile->row < ibuf->tile_rows) {
      unsigned int *&block = ibuf->tiles[tile->column + tile->row * ibuf->tile_cols];
      if (block) {
        MEM_free_block(block);
        block = nullptr;
        const size_t bytes = size_t(ibuf->tile_width) * size_t(ibuf->tile_height) * 4;
        cache.memory_used -= bytes < cache.memory_used ? bytes : cache.memory_used;
      }
    }
  }
  for (int i = 0; i < cache.thread_count; i++) {
    QVI_ghash_delete(cache.thread[i].tile_hash, nullptr, nullptr);
  }
  QVI_ghash_delete(cache.tile_hash, nullptr, nullptr);
  QVI_memarena_delete(cache.arena);
  std::memset(&cache, 0, sizeof(cache));
}

void IMB_tilecache_exit(void)
{
  std::lock_guard<std::mutex> lock(imb_tilecache_mutex);
  imb_tilecache_free_record();
}

void IMB_tilecache_params(int threads, int megabytes)
{
  const int count = threads + 1;
  const size_t limit = size_t(megabytes < 0 ? 0 : megabytes) << 20;
  std::lock_guard<std::mutex> lock(imb_tilecache_mutex);
  ImTileCache &cache = imb_tilecache;
  if (count == cache.thread_count && limit == cache.memory_limit && cache.tile_hash) {
    return;
  }
  imb_tilecache_free_record();
  if (count < 1 || count > IMB_TILECACHE_THREADS) {
    std::fprintf(stderr, "IMB_tilecache_params: %d threads, at most %d\n", threads,
                 IMB_TILECACHE_THREADS - 1);
    return;
  }
  cache.tile_hash =
      QVI_ghash_create(imb_tilecache_key_hash, imb_tilecache_key_compare, "tile_cache_params gh");
  cache.arena = QVI_memarena_create(16384, "ImTileCache arena");
  if (!cache.tile_hash || !cache.arena) {
    imb_tilecache_free_record();
    return;
  }
  QVI_memarena_zeroed_on(cache.arena);
  cache.memory_limit = limit;
  cache.thread_count = count;
  for (int i = 0; i < count; i++) {
    if (!imb_thread_cache_init(&cache.thread[i])) {
      cache.thread_count = i + 1;
      imb_tilecache_free_record();
      return;
    }
  }
}

void IMB_tilecache_forget_tile(ImBuf *ibuf, int column, int row)
{
  if (!ibuf) {
    return;
  }
  std::unique_lock<std::mutex> lock(imb_tilecache_mutex);
  ImTileCache &cache = imb_tilecache;
  if (!cache.tile_hash) {
    return;
  }
  ImTileCacheTile key = {};
  key.ibuf = ibuf;
  key.column = column;
  key.row = row;
  ImTileCacheTile *tile = static_cast<ImTileCacheTile *>(QVI_ghash_lookup(cache.tile_hash, &key));
  if (!tile) {
    return;
  }
  imb_tilecache_unused.wait(lock, [tile] { return tile->users == 0; });
  QVI_ghash_remove(cache.tile_hash, tile, nullptr, nullptr);
  QVI_list_unlink(&cache.tiles, tile);
  QVI_list_push_back(&cache.spares, tile);
}

void imb_tilecache_tile_unuse(ImTileCacheTile *tile)
{
  {
    std::lock_guard<std::mutex> lock(imb_tilecache_mutex);
    if (tile->users > 0) {
      tile->users--;
    }
  }
  imb_tilecache_unused.notify_all();
}

void imb_tilecache_init(void)
{
  {
    std::lock_guard<std::mutex> lock(imb_tilecache_mutex);
    imb_tilecache_free_record();
  }
  IMB_tilecache_params(0, 0);
}
