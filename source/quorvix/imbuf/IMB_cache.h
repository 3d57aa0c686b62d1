/* The image library's two caches. The memory cache keeps ImBufs whose pixels can be made again
 * (sequencer frames, above all) inside the program's memory limit: entries that are not held
 * lose their pixels, least recently used first, when memory use passes the limiter's maximum.
 * The tile cache records the loaded tiles of tiled pictures per (ImBuf, column, row) with one
 * table per worker thread and one for the main thread.
 *
 * The memory cache takes no lock: one thread at a time. The tile cache has a mutex of its own.
 * Every call accepts a null ImBuf and does nothing then. */
#pragma once

struct ImBuf;

/* Enters ibuf (unless it is cached already), then frees the pixels of least recently used,
 * unheld entries while memory use exceeds the limit; ibuf itself is kept. */
void IMB_cachelimit_add(ImBuf *ibuf);
/* Makes a cached ibuf the most recently used. */
void IMB_cachelimit_touch(ImBuf *ibuf);
/* A held entry keeps its pixels; hold and release pair up. */
void IMB_cachelimit_hold(ImBuf *ibuf);
void IMB_cachelimit_release(ImBuf *ibuf);
/* The hold count, 0 for an ImBuf that is not cached. */
int IMB_cachelimit_holds(const ImBuf *ibuf);
/* The limiter's destructor: frees every pixel array, z buffer and the encoded data of ibuf and
 * leaves it uncached; the record, its metadata and tiles stay with its owner. */
void imb_cachelimit_evict(void *ibuf);
/* Drops the limiter; cached ImBufs keep their pixels and are no longer cached. */
void IMB_cachelimit_shutdown(void);

/* Rebuilds the tile cache for threads worker threads (plus the main thread) and a limit of
 * megabytes; nothing happens when both equal the current ones. */
void IMB_tilecache_params(int threads, int megabytes);
/* Frees the tile cache with the pixels of every tile it holds. */
void IMB_tilecache_exit(void);
/* Withdraws the tile (column, row) of ibuf, waiting until no thread uses it; a tile that is not
 * cached is ignored. Its pixels stay for the caller to free. */
void IMB_tilecache_forget_tile(ImBuf *ibuf, int column, int row);
