#include "QVI_mempool.h"

#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

/* A free element reuses its first word as the free-list link. */
struct qvi_FreeNode {
  qvi_FreeNode *next;
};

static void *qvi_pool_alloc(const QVI_Mempool *pool, size_t len, const char *name)
{
  return pool->use_sysmalloc ? std::malloc(len) : MEM_alloc_block(len, name);
}

static void qvi_pool_free(const QVI_Mempool *pool, void *block)
{
  if (pool->use_sysmalloc) {
    std::free(block);
  } else {
    MEM_free_block(block);
  }
}

static void qvi_chunk_append(ListBase *list, QVI_MempoolChunk *chunk)
{
  chunk->next = nullptr;
  chunk->prev = static_cast<QVI_MempoolChunk *>(list->last);
  if (chunk->prev) {
    chunk->prev->next = chunk;
  } else {
    list->first = chunk;
  }
  list->last = chunk;
}

/* Links a chunk's elements in address order; the last one links to tail. */
static void qvi_chunk_thread(const QVI_Mempool *pool, QVI_MempoolChunk *chunk, qvi_FreeNode *tail)
{
  char *data = static_cast<char *>(chunk->data);
  char *last = data + (pool->pchunk - 1) * pool->esize;
  for (char *elem = data; elem < last; elem += pool->esize) {
    reinterpret_cast<qvi_FreeNode *>(elem)->next =
        reinterpret_cast<qvi_FreeNode *>(elem + pool->esize);
  }
  reinterpret_cast<qvi_FreeNode *>(last)->next = tail;
}

/* A new chunk appended to the list, its elements not yet threaded. */
static QVI_MempoolChunk *qvi_chunk_add(QVI_Mempool *pool, const char *data_name)
{
  QVI_MempoolChunk *chunk = static_cast<QVI_MempoolChunk *>(
      qvi_pool_alloc(pool, sizeof(QVI_MempoolChunk), "QVI_Mempool Chunk"));
  if (chunk == nullptr) {
    return nullptr;
  }
  chunk->data = qvi_pool_alloc(pool, pool->csize, data_name);
  if (chunk->data == nullptr) {
    qvi_pool_free(pool, chunk);
    return nullptr;
  }
  qvi_chunk_append(&pool->chunks, chunk);
  return chunk;
}

static void qvi_chunk_free(const QVI_Mempool *pool, QVI_MempoolChunk *chunk)
{
  qvi_pool_free(pool, chunk->data);
  qvi_pool_free(pool, chunk);
}

/* Creation: round the element size up so every element can hold an aligned
 * free-list link, allocate (totelem / pchunk) + 1 chunks, and thread them all
 * into one free list: each chunk's last element links to the next chunk's
 * first, the very last one to null. */
QVI_Mempool *QVI_mempool_create(size_t esize, size_t totelem, size_t pchunk, bool use_sysmalloc)
{
  if (pchunk == 0) {
    return nullptr;
  }
  constexpr size_t link_size = sizeof(void *);
  if (esize < link_size) {
    esize = link_size;
  }
  if (esize > SIZE_MAX - (link_size - 1)) {
    return nullptr;
  }
  esize = (esize + link_size - 1) & ~(link_size - 1);
  if (pchunk > SIZE_MAX / esize) {
    return nullptr;
  }

  const size_t maxchunks = totelem / pchunk + 1;
  if (maxchunks > SIZE_MAX / pchunk) {
    return nullptr;
  }

  QVI_Mempool *pool = static_cast<QVI_Mempool *>(
      use_sysmalloc ? std::malloc(sizeof(QVI_Mempool))
                    : MEM_alloc_block(sizeof(QVI_Mempool), "memory pool"));
  if (pool == nullptr) {
    return nullptr;
  }
  pool->chunks.first = pool->chunks.last = nullptr;
  pool->esize = esize;
  pool->csize = esize * pchunk;
  pool->pchunk = pchunk;
  pool->free = nullptr;
  pool->totalloc = 0;
  pool->totused = 0;
  pool->use_sysmalloc = use_sysmalloc;

  QVI_MempoolChunk *prev = nullptr;
  for (size_t i = 0; i < maxchunks; i++) {
    QVI_MempoolChunk *chunk = qvi_chunk_add(pool, "QVI Mempool Chunk Data");
    if (chunk == nullptr) {
      QVI_mempool_destroy(pool);
      return nullptr;
    }
    if (prev) {
      qvi_chunk_thread(pool, prev, static_cast<qvi_FreeNode *>(chunk->data));
    }
    prev = chunk;
  }
  qvi_chunk_thread(pool, prev, nullptr);
  pool->free = static_cast<QVI_MempoolChunk *>(pool->chunks.first)->data;
  pool->totalloc = maxchunks * pchunk;
  return pool;
}

void *QVI_mempool_get(QVI_Mempool *pool)
{
  if (pool->free == nullptr) {
    QVI_MempoolChunk *chunk = qvi_chunk_add(pool, "QVI_Mempool Chunk Data");
    if (chunk == nullptr) {
      return nullptr;
    }
    qvi_chunk_thread(pool, chunk, nullptr);
    pool->free = chunk->data;
    pool->totalloc += pool->pchunk;
  }
  qvi_FreeNode *elem = static_cast<qvi_FreeNode *>(pool->free);
  pool->free = elem->next;
  pool->totused++;
  return elem;
}

void *QVI_mempool_get_zeroed(QVI_Mempool *pool)
{
  void *elem = QVI_mempool_get(pool);
  if (elem) {
    std::memset(elem, 0, pool->esize);
  }
  return elem;
}

/* Giving back the last element in use frees every chunk but the first and
 * rebuilds the free list from that chunk in address order, so a pool reused
 * for many short-lived sets does not keep its peak size. */
void QVI_mempool_put(QVI_Mempool *pool, void *element)
{
  if (element == nullptr || pool->totused == 0) {
    return;
  }
  qvi_FreeNode *node = static_cast<qvi_FreeNode *>(element);
  node->next = static_cast<qvi_FreeNode *>(pool->free);
  pool->free = node;
  pool->totused--;
  if (pool->totused != 0) {
    return;
  }

  QVI_MempoolChunk *first = static_cast<QVI_MempoolChunk *>(pool->chunks.first);
  QVI_MempoolChunk *chunk = first->next;
  while (chunk) {
    QVI_MempoolChunk *next = chunk->next;
    qvi_chunk_free(pool, chunk);
    chunk = next;
  }
  first->next = nullptr;
  pool->chunks.last = first;
  pool->totalloc = pool->pchunk;
  qvi_chunk_thread(pool, first, nullptr);
  pool->free = first->data;
}

void QVI_mempool_destroy(QVI_Mempool *pool)
{
  if (pool == nullptr) {
    return;
  }
  QVI_MempoolChunk *chunk = static_cast<QVI_MempoolChunk *>(pool->chunks.first);
  while (chunk) {
    QVI_MempoolChunk *next = chunk->next;
    qvi_chunk_free(pool, chunk);
    chunk = next;
  }
  if (pool->use_sysmalloc) {
    std::free(pool);
  } else {
    MEM_free_block(pool);
  }
}
