/*
 * Defines the scene hook table, which starts out empty, and lists its slots by name between the
 * table macros.
 */
#include "RNA_scene_services.h"

#include "HOOK_registry.h"

RNA_SceneHooks RNA_scene_hooks = {};
HOOK_TABLE_BEGIN(RNA_SceneHooks, RNA_scene_hooks)
  HOOK_SLOT(stats_text)
  HOOK_SLOT(keyingset_create)
  HOOK_SLOT(builtin_keyingsets)
  HOOK_SLOT(compositing_tree_default)
  HOOK_SLOT(composite_outputs_sync)
  HOOK_SLOT(editmesh_selectmode_apply)
HOOK_TABLE_END(RNA_scene_hooks)
