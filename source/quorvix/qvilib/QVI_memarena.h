/* Bump allocator: pieces are cut from large guarded buffers and all released
 * at once when the arena is deleted, so freeing many small records costs a
 * constant number of allocator calls per buffer.
 *
 * No locking: an arena belongs to one thread at a time. */
#pragma once

#include <cstddef>

struct MemoryArena;

/* An empty arena (no buffer yet) cutting pieces aligned to 8 bytes from
 * buffers of bufsize bytes named name (which must outlive the arena); null when
 * memory runs out. Free with QVI_memarena_delete. */
MemoryArena *QVI_memarena_create(size_t bufsize, const char *name);
/* Buffers allocated from now on are zero-filled, or not. */
void QVI_memarena_zeroed_on(MemoryArena *ma);
void QVI_memarena_zeroed_off(MemoryArena *ma);
/* size bytes aligned to 8, valid until the arena is deleted; a request larger
 * than a buffer gets a buffer of its own. Null when memory runs out or size is
 * too large to round up; may be null for size 0 on an arena with no buffer. */
void *QVI_memarena_take(MemoryArena *ma, size_t size);
/* Frees every buffer and the arena. Null is ignored. */
void QVI_memarena_delete(MemoryArena *ma);
