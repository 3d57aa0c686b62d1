/* The tile cache's records, shared with the image library's own files and tests. */
#pragma once

#include "listbase_types.h"

#include <cstddef>

struct GHash;
struct ImBuf;
struct MemoryArena;

/* IMB_imbuf_release: withdraws ibuf from the memory cache without running its destructor. */
void imb_cachelimit_forget(ImBuf *ibuf);
/* Empties the tile cache and sets its default parameters (IMB_library_init). */
void imb_tilecache_init(void);

struct ImTileCacheTile {
  ImTileCacheTile *next, *prev;
  ImBuf *ibuf;
  int column, row;
  int users; /* non-zero while a thread reads the tile's pixels; guarded by the cache's lock */
};

/* A thread's view of a global tile record. */
struct ImTileCacheThreadTile {
  ImTileCacheThreadTile *next, *prev;
  ImTileCacheTile *global;
};

struct ImTileCacheThread {
  ListBase tiles;
  ListBase spares;
  GHash *tile_hash;
};

#define IMB_TILECACHE_THREADS 65
#define IMB_TILECACHE_THREAD_SPARES 100

struct ImTileCache {
  ListBase tiles; /* in use order */
  ListBase spares;
  GHash *tile_hash;
  MemoryArena *arena;
  size_t memory_used;
  size_t memory_limit;
  ImTileCacheThread thread[IMB_TILECACHE_THREADS];
  int thread_count;
};

/* The process-wide record; guard it with imb_tilecache_lock / unlock. */
extern ImTileCache imb_tilecache;
void imb_tilecache_lock(void);
void imb_tilecache_unlock(void);
/* Hash and equality of the (ImBuf, column, row) key of a tile record. */
unsigned int imb_tilecache_key_hash(const void *tile);
int imb_tilecache_key_compare(const void *a, const void *b);
/* Ends a thread's use of a tile's pixels and wakes a thread waiting to withdraw it. Takes the
 * lock. */
void imb_tilecache_tile_unuse(ImTileCacheTile *tile);
