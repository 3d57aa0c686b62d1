/*
 * Defines the two global tables behind the node and sequencer hooks, empty at start, and lists
 * their slots to the registry macros.
 */
#include "RE_hooks.h"
#include "HOOK_registry.h"

RE_NodeHooks RE_node_hooks = {};
HOOK_TABLE_BEGIN(RE_NodeHooks, RE_node_hooks)
  HOOK_SLOT(tag_render_layers)
  HOOK_SLOT(composite_execute)
  HOOK_SLOT(shader_tree_shade)
  HOOK_SLOT(material_loop_install)
  HOOK_TABLE_END(RE_node_hooks)
  RE_SequencerHooks RE_sequencer_hooks = {};
  HOOK_TABLE_BEGIN(RE_SequencerHooks, RE_sequencer_hooks)
  HOOK_SLOT(render_image)
  HOOK_SLOT(cache_free)
  HOOK_TABLE_END(RE_sequencer_hooks)
