/* Undo memory files.
 *
 * Sharing is positional: the k-th chunk of a new step is compared only with the k-th chunk of
 * the previous step. The writer keeps positions aligned by flushing at fixed points and by
 * cutting large arrays into fixed pieces; the cursor walks the previous step's chunks in step
 * with the chunks being appended. */

#include "QVO_memfile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstring>

/* The previous step's chunk that the next appended chunk is compared with. */
static MemFileChunk *qvo_memfile_cursor = nullptr;

int QVO_memfile_add_chunk(MemFile *previous, MemFile *current, const void *bytes, int length)
{
  if (previous) {
    qvo_memfile_cursor = static_cast<MemFileChunk *>(previous->chunks.first);
    return 1;
  }
  if (!current) {
    qvo_memfile_cursor = nullptr;
    return 1;
  }
  if (length < 0 || (length > 0 && !bytes)) {
    return 0;
  }

  MemFileChunk *chunk = MEM_calloc_struct<MemFileChunk>("MemFileChunk");
  if (!chunk) {
    return 0;
  }
  chunk->size = length;

  MemFileChunk *cursor = qvo_memfile_cursor;
  if (cursor) {
    if (cursor->size == length && std::memcmp(cursor->buffer, bytes, size_t(length)) == 0) {
      chunk->buffer = cursor->buffer;
      chunk->shared = 1;
    }
    qvo_memfile_cursor = cursor->next;
  }

  if (!chunk->buffer) {
    chunk->buffer = static_cast<char *>(MEM_alloc_block(size_t(length), "Chunk buffer"));
    if (!chunk->buffer && length > 0) {
      MEM_free_block(chunk);
      return 0;
    }
    if (length > 0) {
      std::memcpy(chunk->buffer, bytes, size_t(length));
    }
    current->size += size_t(length);
  }
  QVI_list_push_back(&current->chunks, chunk);
  return 1;
}

void QVO_memfile_free(MemFile *memfile)
{
  if (!memfile) {
    return;
  }
  while (MemFileChunk *chunk = static_cast<MemFileChunk *>(memfile->chunks.first)) {
    /* A cursor left inside a freed step must never be compared against. */
    if (chunk == qvo_memfile_cursor) {
      qvo_memfile_cursor = nullptr;
    }
    if (!chunk->shared && chunk->buffer) {
      MEM_free_block(chunk->buffer);
    }
    QVI_list_unlink(&memfile->chunks, chunk);
    MEM_free_block(chunk);
  }
  memfile->size = 0;
}

/* Merging: walk both lists in step. A chunk of second that uses the very buffer first's chunk
 * owns takes the ownership over, and first's chunk becomes the sharer, so freeing first keeps
 * it. Checking the buffer and first's ownership (not only second's shared flag) keeps a buffer
 * that belongs to a yet older step from being claimed twice. */
void QVO_memfile_merge(MemFile *first, MemFile *second)
{
  if (!first || !second) {
    return;
  }
  MemFileChunk *fc = static_cast<MemFileChunk *>(first->chunks.first);
  MemFileChunk *sc = static_cast<MemFileChunk *>(second->chunks.first);
  while (fc && sc) {
    if (sc->shared && !fc->shared && sc->buffer == fc->buffer) {
      sc->shared = 0;
      fc->shared = 1;
    }
    fc = fc->next;
    sc = sc->next;
  }
  QVO_memfile_free(first);
}
