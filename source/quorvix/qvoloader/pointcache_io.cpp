/* Point caches in documents: each simulation's list of caches with their memory frames, written
 * after the record that owns the list and restored with it; and the release of what a read
 * restored.
 *
 * A memory frame holds, per slot bit of data_types, an array of totpoint entries of the slot's
 * size. Restoring keeps a slot only when its array holds that many entries, and the frame's
 * index map only with entries that name a stored position, so the cache code never reads past
 * a frame. */

#include "object_io.h"
#include "session_io.h"

#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "MEM_guardedalloc.h"

#include "physics_types.h"

#include <algorithm>

/* Bytes of one entry of each data slot. */
static const size_t qvo_ptcache_slot_sizes[PTCACHE_DATA_SLOTS] = {
    PTCACHE_SIZE_INDEX,     PTCACHE_SIZE_LOCATION, PTCACHE_SIZE_VELOCITY, PTCACHE_SIZE_ROTATION,
    PTCACHE_SIZE_AVELOCITY, PTCACHE_SIZE_SIZE,     PTCACHE_SIZE_TIMES,    PTCACHE_SIZE_BOIDS,
};

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

void qvo_write_pointcaches(WriteData *wd, ListBase *ptcaches)
{
  for (PointCache *cache = static_cast<PointCache *>(ptcaches->first); cache; cache = cache->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "PointCache", 1, cache);
    if (cache->flag & PTCACHE_DISK_CACHE) {
      continue;
    }
    for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "PTCacheMem", 1, pm);
      if (pm->index_array) {
        qvo_write_raw(wd, QVO_CODE_DATA, MEM_block_length(pm->index_array), pm->index_array);
      }
      for (int slot = 0; slot < PTCACHE_DATA_SLOTS; slot++) {
        if ((pm->data_types & (1 << slot)) && pm->data[slot]) {
          qvo_write_raw(wd, QVO_CODE_DATA, MEM_block_length(pm->data[slot]), pm->data[slot]);
        }
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Restoring                                                               */

/* Entry p of the index map is 1 + the position point p has in the frame, or 0: an entry past
 * the frame's points would send the cache code past its arrays, so it reads as absent. */
static void qvo_restore_ptcache_index(FileData *fd, PTCacheMem *pm, const void *old)
{
  size_t length = 0;
  int *index = static_cast<int *>(qvo_new_data_record(fd, old, &length));
  if (!index) {
    return;
  }
  if (length < sizeof(int)) {
    MEM_free_block(index);
    return;
  }
  for (size_t p = 0; p < length / sizeof(int); p++) {
    if (index[p] < 0 || index[p] > pm->totpoint) {
      index[p] = 0;
    }
  }
  pm->index_array = index;
}

static void qvo_restore_ptcache_frame(FileData *fd, PTCacheMem *pm)
{
  const PTCacheMem stored = qvo_take_pointers(fd, "PTCacheMem", pm);
  pm->next = stored.next; /* relinked by the list */
  pm->prev = stored.prev;
  pm->totpoint = std::max(pm->totpoint, 0);
  if (stored.index_array) {
    qvo_restore_ptcache_index(fd, pm, stored.index_array);
  }
  int present = 0;
  for (int slot = 0; slot < PTCACHE_DATA_SLOTS; slot++) {
    if (!(pm->data_types & (1 << slot)) || !stored.data[slot]) {
      continue;
    }
    pm->data[slot] =
        qvo_new_array_address(fd, stored.data[slot], qvo_ptcache_slot_sizes[slot], pm->totpoint);
    if (pm->data[slot]) {
      present |= 1 << slot;
    }
  }
  /* A slot bit without its array would be read as present. */
  pm->data_types = present;
}

void qvo_restore_pointcache(FileData *fd, PointCache *cache)
{
  const PointCache stored = qvo_take_pointers(fd, "PointCache", cache);
  qvo_terminate(cache->name);
  qvo_terminate(cache->prev_name);
  qvo_terminate(cache->info);
  qvo_terminate(cache->path);
  if (!(cache->flag & PTCACHE_DISK_CACHE)) {
    cache->mem_cache = stored.mem_cache;
    qvo_relink_list(fd, &cache->mem_cache, "PTCacheMem");
    for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
      qvo_restore_ptcache_frame(fd, pm);
    }
  }
  cache->flag &= ~PTCACHE_SIMULATION_VALID;
  cache->simframe = 0;
}

/* The caches of the stored list, in order; *active becomes the one stored at old_active. The
 * walk stops at a cache that is missing or claimed before (a loop). */
static void qvo_relink_pointcaches(FileData *fd, ListBase *ptcaches, const void *old_active,
                                   PointCache **active)
{
  const void *old = ptcaches->first;
  ptcaches->first = ptcaches->last = nullptr;
  while (PointCache *cache =
             static_cast<PointCache *>(qvo_new_struct_address(fd, old, "PointCache", 1))) {
    const void *next = cache->next;
    if (old == old_active) {
      *active = cache;
    }
    qvo_restore_pointcache(fd, cache);
    cache->prev = static_cast<PointCache *>(ptcaches->last);
    if (cache->prev) {
      cache->prev->next = cache;
    } else {
      ptcaches->first = cache;
    }
    ptcaches->last = cache;
    old = next;
  }
}

void qvo_restore_pointcache_list(FileData *fd, ListBase *ptcaches, PointCache **ptcache)
{
  const void *old_active = *ptcache;
  *ptcache = nullptr;
  if (ptcaches->first) {
    qvo_relink_pointcaches(fd, ptcaches, old_active, ptcache);
    if (ptcaches->first) {
      /* A current cache outside the list would be freed by nobody, or twice. */
      if (!*ptcache) {
        *ptcache = static_cast<PointCache *>(ptcaches->first);
      }
      return;
    }
  }
  ptcaches->first = ptcaches->last = nullptr;
  /* Documents from before cache lists store the one cache alone. */
  PointCache *cache =
      static_cast<PointCache *>(qvo_new_struct_address(fd, old_active, "PointCache", 1));
  if (!cache) {
    return;
  }
  qvo_restore_pointcache(fd, cache);
  ptcaches->first = ptcaches->last = cache;
  *ptcache = cache;
}

/* ---------------------------------------------------------------------- */
/* Releasing                                                               */

void qvo_release_pointcaches(ListBase *ptcaches)
{
  while (PointCache *cache = static_cast<PointCache *>(ptcaches->first)) {
    ptcaches->first = cache->next;
    while (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first)) {
      cache->mem_cache.first = pm->next;
      if (pm->index_array) {
        MEM_free_block(pm->index_array);
      }
      for (void *data : pm->data) {
        if (data) {
          MEM_free_block(data);
        }
      }
      MEM_free_block(pm);
    }
    if (cache->edit && cache->free_edit) {
      cache->free_edit(cache->edit);
    }
    MEM_free_block(cache);
  }
  ptcaches->last = nullptr;
}
