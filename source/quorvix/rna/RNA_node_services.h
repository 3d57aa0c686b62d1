/* What the node tree, node, colour ramp and curve definitions need of the node library and the
 * node editor, which sit above this layer, as named hook slots they fill at start-up. Main
 * thread only. */
#pragma once

struct Main;
struct bNode;
struct bNodeTree;

struct RNA_NodeEditorHooks {
  /* Node editing: after node of tree changed, tags and notifies every material, texture and
   * scene whose tree is or holds (through groups) tree. Unset: nothing is tagged. */
  void (*tree_changed)(Main *main, bNodeTree *tree, bNode *node);
};

extern RNA_NodeEditorHooks RNA_node_editor_hooks;
