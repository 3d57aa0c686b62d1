/*
 * Defines RNA_physics_hooks and lists its slots, for caches, smoke settings and particle state,
 * between the hook-table macros.
 */
#include "RNA_physics_services.h"

#include "HOOK_registry.h"

RNA_PhysicsHooks RNA_physics_hooks = {};
HOOK_TABLE_BEGIN(RNA_PhysicsHooks, RNA_physics_hooks)
  HOOK_SLOT(cache_simulations)
  HOOK_SLOT(cache_compose_info)
  HOOK_SLOT(cache_switch_storage)
  HOOK_SLOT(cache_scan_external)
  HOOK_SLOT(smoke_restart)
  HOOK_SLOT(smoke_settings_free)
  HOOK_SLOT(smoke_settings_create)
  HOOK_SLOT(particle_current)
  HOOK_SLOT(particle_match_boid_records)
  HOOK_SLOT(particle_is_edited)
  HOOK_SLOT(particle_path_caches_drop)
HOOK_TABLE_END(RNA_physics_hooks)
