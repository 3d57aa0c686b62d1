/* The physics kernel's fills of the data-access definitions' slots: the point-cache ones work
 * on the cache identifiers of the object alone (no scene, no dupli objects); the particle and
 * smoke-record ones are the kernel's own. */
#include "RNA_physics_services.h"

#include "HOOK_registry.h"
#include "QKE_ptcache.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache_bake.h"
#include "QKE_smoke.h"

#include "listbase_types.h"
#include "physics_types.h"

#include "QKE_physics_rna_fills.h"

namespace {

/* The object's cache identifiers, freed on leaving scope. */
struct ObjectCacheIds {
  ListBase ids = {nullptr, nullptr};

  // Collection happens here and freeing in the destructor, so each early return in the functions
  // below still frees the list.
  explicit ObjectCacheIds(Object *ob) { QKE_ptcache_collect_ids(&ids, ob, nullptr, 0); }
  ~ObjectCacheIds() { QKE_ptcache_free_ids(&ids); }
  ObjectCacheIds(const ObjectCacheIds &) = delete;
  ObjectCacheIds &operator=(const ObjectCacheIds &) = delete;

  // Linear search by cache address; null when the object has no such cache, which callers must
  // test before passing the result on.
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

// The return value can exceed max, which tells the caller that the array was too short: five
// caches with max 4 fill four entries and return 5. Entries beyond the returned count are left
// untouched.
static int physics_cache_simulations(Object *ob, RNA_CacheSimulation *r_sims, int max)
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

// The slot receives only an object and a cache, while the kernel call needs an identifier. The
// list is therefore rebuilt on each call and searched; an unknown cache makes the call do nothing.
static void physics_cache_compose_info(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_refresh_info(pid);
  }
}

static void physics_cache_switch_storage(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_switch_storage(pid);
  }
}

static void physics_cache_scan_external(Object *ob, PointCache *cache)
{
  ObjectCacheIds ids(ob);
  if (PTCacheID *pid = ids.find(cache)) {
    QKE_ptcache_scan_external(pid);
  }
}

// The four cache slots take the file-local wrappers above, since those turn an object and cache
// pair into an identifier first. The other six take kernel functions directly.
void QKE_physics_rna_hooks_install(void)
{
  HOOK_SET(RNA_physics_hooks, cache_simulations, physics_cache_simulations);
  HOOK_SET(RNA_physics_hooks, cache_compose_info, physics_cache_compose_info);
  HOOK_SET(RNA_physics_hooks, cache_switch_storage, physics_cache_switch_storage);
  HOOK_SET(RNA_physics_hooks, cache_scan_external, physics_cache_scan_external);
  HOOK_SET(RNA_physics_hooks, smoke_settings_free, QKE_smoke_modifier_free_settings);
  HOOK_SET(RNA_physics_hooks, smoke_settings_create, QKE_smoke_modifier_create_settings);
  HOOK_SET(RNA_physics_hooks, particle_current, QKE_particlesystem_current);
  HOOK_SET(RNA_physics_hooks, particle_match_boid_records, QKE_particlesystem_match_boid_records);
  HOOK_SET(RNA_physics_hooks, particle_is_edited, QKE_particle_hair_edited);
  HOOK_SET(RNA_physics_hooks, particle_path_caches_drop, QKE_particle_free_path_cache);
}
