#include "MEM_CacheLimiter.h"

#include <cstdint>
#include <new>

/* Signed so that the budget compares the way callers that store it in preferences
 * expect; the totals are widened to 64 bits before the comparison. */
static int mem_cache_maximum = 0;

void MEM_cache_limiter_set_maximum(int bytes)
{
  mem_cache_maximum = bytes;
}

int MEM_cache_limiter_get_maximum(void)
{
  return mem_cache_maximum;
}

MEM_CacheLimit *MEM_cache_limiter_create(MEM_CacheLimitDestructor destructor)
{
  MEM_CacheLimit *limiter = new (std::nothrow) MEM_CacheLimit{};
  if (limiter == nullptr) {
    return nullptr;
  }
  limiter->destructor = destructor;
  return limiter;
}

void MEM_cache_limiter_delete(MEM_CacheLimit *limiter)
{
  if (limiter == nullptr) {
    return;
  }
  for (MEM_CacheLimitElement *element : limiter->elements) {
    /* The data belongs to the cache; clearing it first keeps any later destroy
     * step from reaching the destructor. */
    element->data = nullptr;
    delete element;
  }
  for (MEM_CacheLimitHandle *handle : limiter->queue) {
    delete handle;
  }
  delete limiter;
}

MEM_CacheLimitHandle *MEM_cache_limiter_insert(MEM_CacheLimit *limiter, void *data)
{
  if (limiter == nullptr) {
    return nullptr;
  }
  MEM_CacheLimitElement *element = new (std::nothrow) MEM_CacheLimitElement{data, limiter, {}};
  MEM_CacheLimitHandle *handle = new (std::nothrow) MEM_CacheLimitHandle{0, element, {}, nullptr};
  if (element == nullptr || handle == nullptr) {
    delete element;
    delete handle;
    return nullptr;
  }

  /* List nodes come from the guarded allocator, which can fail; nothing may be left
   * half inserted, and no exception may leave this module. */
  try {
    element->position = limiter->elements.insert(limiter->elements.end(), element);
  } catch (const std::bad_alloc &) {
    delete element;
    delete handle;
    return nullptr;
  }
  try {
    handle->position = limiter->queue.insert(limiter->queue.end(), handle);
  } catch (const std::bad_alloc &) {
    limiter->elements.erase(element->position);
    delete element;
    delete handle;
    return nullptr;
  }
  handle->queue = &limiter->queue;
  return handle;
}

void MEM_cache_limiter_touch(MEM_CacheLimitHandle *handle)
{
  if (handle == nullptr) {
    return;
  }
  /* Relinking the node keeps the iterator valid and cannot fail for lack of memory. */
  handle->queue->splice(handle->queue->end(), *handle->queue, handle->position);
}

void MEM_cache_limiter_ref(MEM_CacheLimitHandle *handle)
{
  if (handle == nullptr) {
    return;
  }
  handle->refcount++;
}

static void mem_cache_free_element(MEM_CacheLimitElement *element)
{
  element->limiter->elements.erase(element->position);
  delete element;
}

void MEM_cache_limiter_unmanage(MEM_CacheLimitHandle *handle)
{
  if (handle == nullptr) {
    return;
  }
  /* Nothing reads the element record of an unmanaged item, so it goes now rather
   * than piling up until the limiter is deleted. */
  if (handle->element != nullptr) {
    mem_cache_free_element(handle->element);
    handle->element = nullptr;
  }
  handle->queue->erase(handle->position);
  delete handle;
}

/* Returns false when the handle is referenced and therefore kept. */
static bool mem_cache_destroy_if_possible(MEM_CacheLimit *limiter, MEM_CacheLimitHandle *handle)
{
  MEM_CacheLimitElement *element = handle->element;
  if (element != nullptr && handle->refcount != 0) {
    return false;
  }
  if (element != nullptr) {
    if (element->data != nullptr && limiter->destructor != nullptr) {
      limiter->destructor(element->data);
    }
    mem_cache_free_element(element);
  }
  handle->element = nullptr;
  handle->queue->erase(handle->position);
  delete handle;
  return true;
}

void MEM_cache_limiter_enforce_limits(MEM_CacheLimit *limiter)
{
  if (limiter == nullptr) {
    return;
  }
  const int64_t maximum = mem_cache_maximum;
  /* Read once: the pass does not re-measure after each destruction, so once over
   * budget every unreferenced item goes. Mapped blocks count in both totals. */
  const int64_t mem_in_use = int64_t(MEM_bytes_in_use());
  const int64_t mmap_in_use = int64_t(MEM_mapped_bytes_in_use());

  if (maximum == 0) {
    return;
  }

  MEM_CacheLimitQueue::iterator it = limiter->queue.begin();
  while (it != limiter->queue.end() && mem_in_use + mmap_in_use > maximum) {
    /* Step first: destroying the current handle erases its node. */
    MEM_CacheLimitHandle *handle = *it;
    ++it;
    mem_cache_destroy_if_possible(limiter, handle);
  }
}
