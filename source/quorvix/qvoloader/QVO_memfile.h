/* Undo memory files: one undo step's document held in memory as a list of chunks. A chunk whose
 * size and bytes equal the chunk at the same position of the previous step shares that step's
 * buffer instead of holding a copy, so a step costs only what changed.
 *
 * The comparison cursor is one program-wide value: one document write at a time, on the main
 * thread. */
#pragma once

#include "listbase_types.h"

#include <cstddef>

struct MemFileChunk {
  struct MemFileChunk *next, *prev;
  char *buffer; /* the chunk's bytes */
  int shared;   /* 0: this chunk owns buffer; 1: an older step's chunk at this position owns it */
  int size;     /* bytes in buffer */
};

struct MemFile {
  ListBase chunks; /* MemFileChunk, in document order; together they are the document */
  /* Bytes of the buffers this memory file allocated itself when it was written. A size_t, not
   * 32 bits: several steps of a large document pass 2 GB. */
  size_t size;
};

/* Three uses. previous given: the cursor moves to previous's first chunk (a write begins; the
 * other arguments are ignored). Neither given: the cursor is cleared (a write with no previous
 * step). current given: appends a chunk of the length bytes, sharing the cursor chunk's buffer
 * when it has the same size and bytes, and advances the cursor. Returns 1, or 0 when memory ran
 * out (nothing appended) or length is negative. Main thread only. */
int QVO_memfile_add_chunk(MemFile *previous, MemFile *current, const void *bytes, int length);
/* Frees the chunks and the buffers the memory file owns; size becomes 0. The MemFile record
 * itself belongs to the caller. Null: nothing. */
void QVO_memfile_free(MemFile *memfile);
/* first is the step directly before second: every buffer second shares with first becomes
 * second's own, then first is freed as by QVO_memfile_free. Sizes are not changed. Either
 * null: nothing. */
void QVO_memfile_merge(MemFile *first, MemFile *second);
