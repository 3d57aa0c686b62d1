/*
 * Defines RNA_render_hooks and lists its slots, for engine types, render results, progress and
 * image reading, between the hook-table macros.
 */
#include "RNA_render_services.h"

#include "HOOK_registry.h"

RNA_RenderHooks RNA_render_hooks = {};
HOOK_TABLE_BEGIN(RNA_RenderHooks, RNA_render_hooks)
  HOOK_SLOT(engine_types)
  HOOK_SLOT(result_begin)
  HOOK_SLOT(result_update)
  HOOK_SLOT(result_end)
  HOOK_SLOT(break_test)
  HOOK_SLOT(stats_update)
  HOOK_SLOT(layer_rect_from_file)
  HOOK_SLOT(result_read_exr_layers)
HOOK_TABLE_END(RNA_render_hooks)
