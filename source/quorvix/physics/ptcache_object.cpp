/* An object's simulation caches, through the cache identifiers of the object alone (no scene, no
 * dupli objects). */
#include "QKE_ptcache_object.h"

#include "QKE_ptcache.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache_bake.h"
#include "QKE_smoke.h"

#include "listbase_types.h"
#include "physics_types.h"


namespace {

/* The object's cache identifiers, freed on leaving scope. */
struct ObjectCacheIds {
  // Both ends start null so that the collector called in the constructor appends to an empty list.
  ListBase ids = {nullptr, nullptr};

  explicit ObjectCacheIds(Object *ob) { QKE_ptcache_collect_ids(&ids, ob, nullptr, 0); }
  ~ObjectCacheIds() { QKE_ptcache_free_ids(&ids); }
  // Two copies would hold the same list and both destructors would free it, so copying is ruled
  // out.
  ObjectCacheIds(const ObjectCacheIds &) = delete;
  ObjectCacheIds &operator=(const ObjectCacheIds &) = delete;

  // Matches by the cache's address, not its contents. The identifier belongs to this list, so it
  // must not be used after the ObjectCacheIds leaves scope.
  PTCacheID *find(const PointCache *cache) const
  {
    for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
      if (pid->cache == cache) {
        return pid;
      }
    }
    return nullptr;
  }
};

}  // namespace

// Counting goes on past max, so the result is the total and not the number stored: with three
// caches and max 2, two entries are written and 3 is returned.
int QKE_ptcache_object_simulations(Object *ob, QKE_CacheSimulation *r_sims, int max)
{
  ObjectCacheIds ids(ob);
  int count = 0;
  for (PTCacheID *pid = static_cast<PTCacheID *>(ids.ids.first); pid; pid = pid->next) {
    if (count < max) {
      r_sims[count] = {pid->cache, pid->cache_slot, pid->cache_list};
    }
    count++;
  }
  return count;
}

void QKE_ptcache_object_compose_info(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  // A cache that is not among this object's identifiers is ignored without a report.
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_refresh_info(pid);
  }
}

void QKE_ptcache_object_switch_storage(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_switch_storage(pid);
  }
}

void QKE_ptcache_object_scan_external(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_scan_external(pid);
  }
}
