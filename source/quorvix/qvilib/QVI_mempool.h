/* Pool of fixed-size elements handed out from chunks. Taking and giving back
 * an element costs no allocator call except when a new chunk is needed. A pool
 * whose last element comes back frees all chunks but the first.
 *
 * No locking: a pool belongs to one thread at a time. */
#pragma once

#include "listbase_types.h"

#include <cstddef>

/* Fields are read-only outside the pool's own functions. */
struct QVI_Mempool {
  ListBase chunks; /* QVI_MempoolChunk records in allocation order */
  size_t esize;    /* element size in bytes */
  size_t csize;    /* chunk data size in bytes: pchunk * esize */
  size_t pchunk;   /* elements per chunk */
  void *free;      /* first free element; each free element's first word links the next */
  size_t totalloc; /* elements in all chunks */
  size_t totused;  /* elements handed out */
  bool use_sysmalloc;
};

/* One chunk: a Link-headed record owning pchunk elements of data. */
struct QVI_MempoolChunk {
  QVI_MempoolChunk *next, *prev;
  void *data;
};

/* A pool of elements of esize bytes, pchunk per chunk, with
 * (totelem / pchunk) + 1 chunks ready. esize is raised to at least
 * sizeof(void *) and to a multiple of it, since a free element holds the link
 * to the next. With use_sysmalloc the pool, its chunk records and its chunk
 * data come from the system heap and never show in the guarded block list.
 * Null when pchunk is 0, when the chunk count or size would overflow, or when
 * memory runs out. Destroy with QVI_mempool_destroy. */
QVI_Mempool *QVI_mempool_create(size_t esize, size_t totelem, size_t pchunk, bool use_sysmalloc);

/* One element, contents undefined; null only when a new chunk is needed and
 * memory runs out. */
void *QVI_mempool_get(QVI_Mempool *pool);
/* One element with every byte zero; null as for QVI_mempool_get. */
void *QVI_mempool_get_zeroed(QVI_Mempool *pool);
/* Gives back an element that this pool handed out; a null element, or one
 * given back while the pool counts none in use, is ignored. Giving back the
 * last element in use shrinks the pool to its first chunk. */
void QVI_mempool_put(QVI_Mempool *pool, void *element);
/* Frees every chunk and the pool; elements still in use die with it. Null is
 * ignored. */
void QVI_mempool_destroy(QVI_Mempool *pool);
