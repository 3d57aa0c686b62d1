/*
 * Defines RNA_particle_edit_hooks and lists its single slot between the hook-table macros.
 */
#include "RNA_particle_edit_services.h"

#include "HOOK_registry.h"

RNA_ParticleEditHooks RNA_particle_edit_hooks = {};
HOOK_TABLE_BEGIN(RNA_ParticleEditHooks, RNA_particle_edit_hooks)
  HOOK_SLOT(edit_of_object)
HOOK_TABLE_END(RNA_particle_edit_hooks)
