/* Cache limiter: keeps caches of large, re-creatable data (image buffers,
 * sequencer frames) within one process-wide memory budget.
 *
 * A cache inserts each item and keeps the returned handle. It touches the
 * handle on every use, raises the handle's reference count while it works on
 * the item, and asks for the budget to be enforced. Enforcement destroys
 * unreferenced items through the cache's destructor, least recently inserted or
 * touched first, while the guarded allocator's totals exceed the maximum.
 *
 * No lock of its own: one thread per limiter. List nodes are guarded blocks,
 * whose allocator is serialised while worker threads exist. */
#pragma once

#include "MEM_Allocator.h"

#include <list>

struct MEM_CacheLimit;
struct MEM_CacheLimitElement;
struct MEM_CacheLimitHandle;

/* Receives the data pointer of an item being destroyed. It must not call back
 * into the limiter that destroys the item. */
using MEM_CacheLimitDestructor = void (*)(void *data);

using MEM_CacheLimitQueue =
    std::list<MEM_CacheLimitHandle *, MEM_Allocator<MEM_CacheLimitHandle *>>;
using MEM_CacheLimitElementList =
    std::list<MEM_CacheLimitElement *, MEM_Allocator<MEM_CacheLimitElement *>>;

struct MEM_CacheLimitElement {
  void *data;
  MEM_CacheLimit *limiter;
  MEM_CacheLimitElementList::iterator position;
};

struct MEM_CacheLimitHandle {
  /* Holders raise it with MEM_cache_limiter_ref and lower it directly by one when
   * done; a handle whose count is not 0 is never destroyed. */
  int refcount;
  MEM_CacheLimitElement *element;
  MEM_CacheLimitQueue::iterator position;
  MEM_CacheLimitQueue *queue;
};

struct MEM_CacheLimit {
  MEM_CacheLimitDestructor destructor;
  MEM_CacheLimitQueue queue; /* front: least recently inserted or touched */
  MEM_CacheLimitElementList elements;
};

/* Process-wide budget in bytes shared by all limiters; 0 means no limit. */
void MEM_cache_limiter_set_maximum(int bytes);
int MEM_cache_limiter_get_maximum(void);

/* New empty limiter; null when it cannot be allocated. A null destructor makes
 * enforcement drop items without calling anything. Free with MEM_cache_limiter_delete. */
MEM_CacheLimit *MEM_cache_limiter_create(MEM_CacheLimitDestructor destructor);
/* Frees the limiter, its records and handles; calls the destructor for no item, the
 * cached data stays with the caller. Every handle of it becomes invalid. Null is ignored. */
void MEM_cache_limiter_delete(MEM_CacheLimit *limiter);

/* Manages data with reference count 0 at the end of the use queue; null when out of
 * memory or for a null limiter (data is then not managed). */
MEM_CacheLimitHandle *MEM_cache_limiter_insert(MEM_CacheLimit *limiter, void *data);
/* Marks the item as just used (moves it to the end of the queue). Null is ignored. */
void MEM_cache_limiter_touch(MEM_CacheLimitHandle *handle);
/* Adds one to the reference count. Null is ignored. */
void MEM_cache_limiter_ref(MEM_CacheLimitHandle *handle);
/* Stops managing the item without calling the destructor; the handle is freed and
 * must be dropped. Null is ignored. */
void MEM_cache_limiter_unmanage(MEM_CacheLimitHandle *handle);
/* When the allocator's bytes in use plus its mapped bytes (read once, before the
 * pass) exceed a non-zero maximum, destroys every unreferenced item, front of the
 * queue first. Handles of destroyed items are freed. Null is ignored. */
void MEM_cache_limiter_enforce_limits(MEM_CacheLimit *limiter);
