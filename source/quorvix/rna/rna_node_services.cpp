#include "RNA_node_services.h"

#include "HOOK_registry.h"

RNA_NodeHooks RNA_node_hooks = {};
HOOK_TABLE_BEGIN(RNA_NodeHooks, RNA_node_hooks)
  HOOK_SLOT(group_tree_refresh)
HOOK_TABLE_END(RNA_node_hooks)

RNA_NodeEditorHooks RNA_node_editor_hooks = {};
HOOK_TABLE_BEGIN(RNA_NodeEditorHooks, RNA_node_editor_hooks)
  HOOK_SLOT(tree_changed)
HOOK_TABLE_END(RNA_node_editor_hooks)
