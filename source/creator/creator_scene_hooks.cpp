/* The scene, render and tool settings definitions' calls into the screens, the animation
 * kernel, mesh editing and the node library. */
#include "creator_intern.h"

#include "ED_mesh.h"
#include "ED_scene_stats.h"
#include "EM_editmesh.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_node.h"
#include "QVI_editmesh_types.h"
#include "RNA_scene_services.h"

#include "node_types.h"
#include "scene_types.h"

#define CMP_NODE_R_LAYERS 221
#define CMP_NODE_COMPOSITE 222

static void creator_editmesh_selectmode_apply(EditMesh *em, int mode)
{
  if (em->selectmode != mode) {
    em->selectmode = short(mode);
    EM_selectmode_apply(em);
  }
}

/* Until the node editor offers its own: a Composite output fed by a Render Layers input of
 * the scene, side by side. */
static void creator_compositing_tree_default(Scene *scene)
{
  if (scene->nodetree) {
    return;
  }
  bNodeTree *tree = QKE_node_tree_add(NTREE_COMPOSIT);
  if (!tree) {
    return;
  }
  bNode *out = QKE_node_add(tree, CMP_NODE_COMPOSITE, nullptr, nullptr);
  bNode *in = QKE_node_add(tree, CMP_NODE_R_LAYERS, nullptr, nullptr);
  if (!out || !in) {
    QKE_node_tree_free(tree);
    MEM_free_block(tree);
    return;
  }
  in->id = &scene->id;
  out->locx = 300.0f;
  out->locy = 400.0f;
  in->locx = 10.0f;
  in->locy = 400.0f;
  if (in->outputs.first && out->inputs.first) {
    QKE_node_link_add(tree, in, static_cast<bNodeSocket *>(in->outputs.first), out,
                      static_cast<bNodeSocket *>(out->inputs.first));
  }
  QKE_node_tree_solve_order(tree);
  scene->nodetree = tree;
}

void creator_scene_hooks_install(void)
{
  HOOK_SET(RNA_scene_hooks, stats_text, ED_scene_stats_text);
  HOOK_SET(RNA_scene_hooks, keyingset_create, QKE_keyingset_create);
  HOOK_SET(RNA_scene_hooks, editmesh_selectmode_apply, creator_editmesh_selectmode_apply);
  HOOK_SET(RNA_scene_hooks, compositing_tree_default, creator_compositing_tree_default);
  HOOK_SET(RNA_scene_hooks, composite_outputs_sync, QKE_node_tree_force_hidden_passes);
}
