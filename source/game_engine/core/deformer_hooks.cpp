/*
 * Holds the table of deformer callbacks, which starts out zeroed, and registers its slots by name.
 */
#include "QGE_deformer_hooks.h"

#include "HOOK_registry.h"

QGE_DeformerHooks QGE_deformer_hooks = {};
HOOK_TABLE_BEGIN(QGE_DeformerHooks, QGE_deformer_hooks)
  HOOK_SLOT(has_compatible_modifier)
  HOOK_SLOT(modifier_deformer)
  HOOK_SLOT(shape_deformer)
  HOOK_SLOT(skin_deformer)
  HOOK_SLOT(mesh_deformer)
HOOK_TABLE_END(QGE_deformer_hooks)
