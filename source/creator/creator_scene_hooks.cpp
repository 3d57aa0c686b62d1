/* The scene, render, tool settings and node definitions' calls into the screens, the animation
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
#include "QKE_depsgraph.h"
#include "QKE_main.h"
#include "RNA_node_services.h"
#include "RNA_scene_services.h"
#include "WM_notifier_api.h"

#include "material_types.h"
#include "node_types.h"
#include "texture_types.h"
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

/* Whether tree is changed or holds it through group nodes; groups nest a few levels at most. */
static bool creator_tree_uses(const bNodeTree *tree, const bNodeTree *changed, int depth = 0)
{
  if (tree == changed) {
    return true;
  }
  if (!tree || depth > 32) {
    return false;
  }
  for (const bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->type == NODE_GROUP && node->id &&
        creator_tree_uses(reinterpret_cast<const bNodeTree *>(node->id), changed, depth + 1)) {
      return true;
    }
  }
  return false;
}

/* Until the node editor offers its own: the owners of trees that are or hold the changed tree
 * are tagged and told; a compositing tree re-runs the node and the groups that lead to it; a
 * texture tree's texture nodes are checked for reference cycles again. */
static void creator_node_tree_changed(Main *main, bNodeTree *tree, bNode *node)
{
  if (!main || !tree) {
    return;
  }
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    if (ma->use_nodes && ma->nodetree && creator_tree_uses(ma->nodetree, tree)) {
      DAG_tag_id_and_flush(&ma->id, 0);
      WM_notifier_add_global(0x061e0000u, ma);
    }
  }
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    if (!sce->use_nodes || !sce->nodetree || !creator_tree_uses(sce->nodetree, tree)) {
      continue;
    }
    if (node) {
      node->need_exec = 1;
    }
    for (bNode *gnode = static_cast<bNode *>(sce->nodetree->nodes.first); gnode;
         gnode = gnode->next) {
      if (gnode->type == NODE_GROUP && gnode->id &&
          creator_tree_uses(reinterpret_cast<bNodeTree *>(gnode->id), tree)) {
        gnode->need_exec = 1;
      }
    }
    WM_notifier_add_global(0x04050000u, sce);
  }
  for (Tex *tex = static_cast<Tex *>(main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    if (tex->use_nodes && tex->nodetree && creator_tree_uses(tex->nodetree, tree)) {
      DAG_tag_id_and_flush(&tex->id, 0);
      WM_notifier_add_global(0x07050000u, tex);
    }
  }
  if (tree->type == NTREE_TEXTURE) {
    QKE_node_texture_check_cycles(tree);
  }
}

void creator_scene_hooks_install(void)
{
  HOOK_SET(RNA_node_editor_hooks, tree_changed, creator_node_tree_changed);
  HOOK_SET(RNA_scene_hooks, stats_text, ED_scene_stats_text);
  HOOK_SET(RNA_scene_hooks, keyingset_create, QKE_keyingset_create);
  HOOK_SET(RNA_scene_hooks, editmesh_selectmode_apply, creator_editmesh_selectmode_apply);
  HOOK_SET(RNA_scene_hooks, compositing_tree_default, creator_compositing_tree_default);
  HOOK_SET(RNA_scene_hooks, composite_outputs_sync, QKE_node_tree_force_hidden_passes);
}
