/*
 * Defines the shared RNA_node_editor_hooks object and lists tree_changed as its hook slot.
 */
#include "RNA_node_services.h"

#include "HOOK_registry.h"

RNA_NodeEditorHooks RNA_node_editor_hooks = {};
HOOK_TABLE_BEGIN(RNA_NodeEditorHooks, RNA_node_editor_hooks)
  HOOK_SLOT(tree_changed)
HOOK_TABLE_END(RNA_node_editor_hooks)
