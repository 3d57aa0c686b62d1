/* What the scene, render and tool settings definitions need of modules built after this layer,
 * as named hook slots the program fills at start-up. An empty slot leaves the step out (noted
 * at each slot). Main thread only. */
#pragma once

struct EditMesh;
struct KeyingSet;
struct ListBase;
struct Scene;
struct bNodeTree;

struct RNA_SceneHooks {
  /* Screens: the scene's statistics text, counted first when the scene holds none. Unset: "". */
  const char *(*stats_text)(Scene *scene);
  /* Animation kernel: a new keying set appended to list under a unique name. Unset: none. */
  KeyingSet *(*keyingset_create)(ListBase *list, const char *name, short flag,
                                 short keyingflag);
  /* Animation editors: the list of built-in keying sets. Unset: there are none. */
  ListBase *(*builtin_keyingsets)(void);
  /* Node editing: the default compositing tree (Composite output fed by a Render Layers input)
   * when the scene has none; the program builds it over the node library. Unset: no tree. */
  void (*compositing_tree_default)(Scene *scene);
  /* Node library: the outputs of the tree's Render Layers and Image nodes brought in line with
   * the passes the layers deliver. Unset: the outputs stay. */
  void (*composite_outputs_sync)(bNodeTree *tree, Scene *scene);
  /* Mesh editing: when the edit mesh's select mode differs from mode, it takes mode and its
   * selection is re-derived for it. Unset: the edit mesh keeps its mode. */
  void (*editmesh_selectmode_apply)(EditMesh *em, int mode);
};

extern RNA_SceneHooks RNA_scene_hooks;
