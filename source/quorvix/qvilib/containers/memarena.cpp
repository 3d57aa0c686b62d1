#include "QVI_memarena.h"

#include "QVI_linklist.h"

#include "MEM_guardedalloc.h"

#include <cstdint>

struct MemoryArena {
  unsigned char *curbuf; /* next free byte of the newest buffer */
  size_t bufsize;
  size_t cursize; /* bytes left after curbuf */
  const char *name;
  int use_calloc;
  int align;
  LinkNode *bufs; /* every buffer, newest first */
};

MemoryArena *QVI_memarena_create(size_t bufsize, const char *name)
{
  MemoryArena *ma = MEM_calloc_struct<MemoryArena>("memarena");
  if (ma == nullptr) {
    return nullptr;
  }
  ma->bufsize = bufsize;
  ma->name = name;
  ma->align = 8;
  return ma;
}

void QVI_memarena_zeroed_on(MemoryArena *ma)
{
  ma->use_calloc = 1;
}

void QVI_memarena_zeroed_off(MemoryArena *ma)
{
  ma->use_calloc = 0;
}

/* Taking:
 * 1. round the size up to the alignment;
 * 2. when it does not fit in what is left, open a new buffer: the arena's
 *    buffer size, or size + alignment for a request too large for that; the
 *    rest of the old buffer is never used again;
 * 3. align the position in the new buffer, then cut the piece. */
void *QVI_memarena_take(MemoryArena *ma, size_t size)
{
  const size_t align = size_t(ma->align);
  if (size > SIZE_MAX - 2 * align) {
    return nullptr;
  }
  size = (size + align - 1) & ~(align - 1);

  if (size > ma->cursize) {
    /* size > bufsize - align + 1, written so a tiny bufsize cannot wrap. */
    const size_t len =
        (size + align - 1 > ma->bufsize) ? ((size + align) & ~(align - 1)) : ma->bufsize;
    LinkNode *node = MEM_calloc_struct<LinkNode>("nlink");
    if (node == nullptr) {
      return nullptr;
    }
    unsigned char *buffer = static_cast<unsigned char *>(
        ma->use_calloc ? MEM_alloc_block_zeroed(len, ma->name) : MEM_alloc_block(len, ma->name));
    if (buffer == nullptr) {
      MEM_free_block(node);
      return nullptr;
    }
    node->value = buffer;
    node->next = ma->bufs;
    ma->bufs = node;
    ma->curbuf = buffer;
    ma->cursize = len;

    const size_t skip = (align - uintptr_t(buffer) % align) % align;
    ma->curbuf += skip;
    ma->cursize -= skip;
  }

  void *piece = ma->curbuf;
  ma->curbuf += size;
  ma->cursize -= size;
  return piece;
}

void QVI_memarena_delete(MemoryArena *ma)
{
  if (ma == nullptr) {
    return;
  }
  LinkNode *node = ma->bufs;
  while (node) {
    LinkNode *next = node->next;
    MEM_free_block(node->value);
    MEM_free_block(node);
    node = next;
  }
  MEM_free_block(ma);
}
