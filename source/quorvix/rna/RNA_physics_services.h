/* What the point-cache definitions need of the physics kernel, which sits above this layer, as
 * named hook slots it fills at start-up. Main thread only. */
#pragma once

struct ListBase;
struct Object;
struct ParticleSystem;
struct PointCache;
struct PTCacheEdit;
struct SmokeModifierData;

/* One simulation of an object (soft body, particle system, cloth, smoke): its current cache,
 * where the pointer to that cache is stored, and the list of all its caches. */
struct RNA_CacheSimulation {
  PointCache *cache;
  PointCache **slot;
  ListBase *list;
};

struct RNA_PhysicsHooks {
  /* Fills at most max simulations of ob, in the kernel's order; returns how many ob has.
   * Unset: no simulation is found. */
  int (*cache_simulations)(Object *ob, RNA_CacheSimulation *r_sims, int max);
  /* The following act on the simulation of ob whose current cache is cache; none when no
   * simulation has it. Recomposes the cache's status text. */
  void (*cache_compose_info)(Object *ob, PointCache *cache);
  /* Moves the frames between memory and disk to match the cache's disk flag. */
  void (*cache_switch_storage)(Object *ob, PointCache *cache);
  /* Reads the frame range and point count of an external cache from its files. */
  void (*cache_scan_external)(Object *ob, PointCache *cache);
  /* Smoke solver: restarts the simulation of the smoke modifier (a domain frees its solver
   * data and marks both caches outdated; flows and colliders drop their derived data). Unset:
   * the simulation goes on from its current state. */
  void (*smoke_restart)(SmokeModifierData *smd);
  /* Smoke settings records: freeing all of a modifier's, and creating those of its type with
   * their defaults. */
  void (*smoke_settings_free)(SmokeModifierData *smd);
  void (*smoke_settings_create)(SmokeModifierData *smd);
  /* The object's current particle system, or null. */
  ParticleSystem *(*particle_current)(Object *ob);
  /* After the system's settings changed: one boid record per particle for boid physics, none
   * for any other. */
  void (*particle_match_boid_records)(ParticleSystem *psys);
  /* Whether particle edit mode has changed the system's hair or cached paths. */
  int (*particle_is_edited)(ParticleSystem *psys);
  /* Frees the drawing path caches of psys and of edit (either may be null), so that they are
   * rebuilt with new display settings. */
  void (*particle_path_caches_drop)(ParticleSystem *psys, PTCacheEdit *edit);
};

extern RNA_PhysicsHooks RNA_physics_hooks;
