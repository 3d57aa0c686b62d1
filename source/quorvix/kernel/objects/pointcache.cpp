/*
 * Creates a point cache with default frame settings and appends it to the caller's list, or
 * returns null without a list or memory.
 */
#include "QKE_pointcache.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "physics_types.h"

PointCache *QKE_ptcache_create(ListBase *ptcaches)
{
  if (!ptcaches) {
    return nullptr;
  }
  PointCache *cache = MEM_calloc_struct<PointCache>("PointCache");
  if (!cache) {
    return nullptr;
  }
  cache->startframe = 1;
  cache->endframe = 250;
  cache->step = 10;
  cache->index = -1;
  QVI_list_push_back(ptcaches, cache);
  return cache;
}
