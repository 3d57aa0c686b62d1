/* The simulation caches of one object (soft body, particle systems, cloth, smoke), for the
 * point-cache definitions. */
#pragma once

struct ListBase;
struct Object;
struct PointCache;

/* One simulation of an object: its current cache, where the pointer to that cache is stored, and
 * the list of all its caches. */
struct QKE_CacheSimulation {
  PointCache *cache;
  PointCache **slot;
  ListBase *list;
};

/* Fills at most max simulations of ob, in the kernel's order; returns how many ob has. */
int QKE_ptcache_object_simulations(Object *ob, QKE_CacheSimulation *r_sims, int max);
/* The following act on the simulation of ob whose current cache is cache; none when no
 * simulation has it. Recomposes the cache's status text. */
void QKE_ptcache_object_compose_info(Object *ob, PointCache *cache);
/* Moves the frames between memory and disk to match the cache's disk flag. */
void QKE_ptcache_object_switch_storage(Object *ob, PointCache *cache);
/* Reads the frame range and point count of an external cache from its files. */
void QKE_ptcache_object_scan_external(Object *ob, PointCache *cache);
