/* The slots of the lower modules that the node library fills at start-up. */
#include "GPU_material.h"
#include "HOOK_registry.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_scene.h"
#include "QKE_session.h"
#include "QKE_texture_hooks.h"
#include "QVI_listbase.h"
#include "RE_hooks.h"
#include "RE_texture.h"
#include "node_intern.h"
#include "readfile_intern.h"
#include "scene_types.h"
#include "RE_shading.h"
#include "texture_types.h"
#include "versioning.h"
#include "node_type_codes.h"

/* Groups inside a group never run, so only the tree's own groups are looked into (a group
 * holding itself would otherwise be looked into without end). */
static int node_texture_time_dependent(const bNodeTree *ntree, bool top)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    // A group node with a null id has no tree to look into and is passed over. The inner call
    // passes false for top, so the recursion goes one level down at most. The first time node
    // found at either depth settles the answer.
    if (node->type == TEX_NODE_CURVE_TIME ||
        (top && node->type == NODE_GROUP && node->id &&
         node_texture_time_dependent(reinterpret_cast<bNodeTree *>(node->id), false))) {
      return 1;
    }
  }
  return 0;
}

// A missing tree counts as not depending on time, so callers may pass null.
int QKE_node_tree_texture_tag_time_dependent(bNodeTree *ntree)
{
  return ntree ? node_texture_time_dependent(ntree, true) : 0;
}

// Tags only the time nodes that sit directly in a texture's own tree. Textures with node use
// switched off are skipped even if they still hold a tree.
void QKE_node_texture_trees_tag(Main *main)
{
  for (Tex *tex : node_list<Tex>(main->textures)) {
    if (!tex->use_nodes || !tex->nodetree) {
      continue;
    }
    for (bNode *node : node_list<bNode>(tex->nodetree->nodes)) {
      if (node->type == TEX_NODE_CURVE_TIME) {
        QKE_node_tag_changed(tex->nodetree, node);
      }
    }
  }
}

// Drops the pointers that other scenes' trees hold to this scene. The scene's own tree is skipped
// and keeps its references.
void QKE_node_tree_clear_scene_refs(Main *main, Scene *scene)
{
  if (!main || !scene) {
    return;
  }
  for (Scene *sce : node_list<Scene>(main->scenes)) {
    if (sce == scene || !sce->nodetree) {
      continue;
    }
    for (bNode *node : node_list<bNode>(sce->nodetree->nodes)) {
      // The node type is tested as well as the pointer, so a node of another type keeps its id.
      if (node->type == CMP_NODE_R_LAYERS && node->id == &scene->id) {
        node->id = nullptr;
      }
    }
  }
}

// Stops at the first non-zero result of fn and hands it back; 0 means that every node was visited.
// The id passed may be null. The next link is read after fn returns, so fn must not free the
// current node.
static int node_foreach_id(bNodeTree *ntree, QKE_NodeIDFn fn, void *user_data)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (int result = fn(user_data, node->id, node->type)) {
      return result;
    }
  }
  return 0;
}

static void node_group_free_as_id(ID *id)
{
  QKE_node_tree_free(reinterpret_cast<bNodeTree *>(id));
}

static ID *node_group_copy_as_id(ID *id)
{
  bNodeTree *copy = QKE_node_tree_copy(reinterpret_cast<bNodeTree *>(id), 0);
  // Null is passed on as null rather than taking the address of a member through it.
  return copy ? &copy->id : nullptr;
}

void QKE_node_hooks_install(void)
{
  HOOK_SET(RE_node_hooks, tag_render_layers, QKE_node_tree_tag_render);
  HOOK_SET(RE_node_hooks, composite_execute, QKE_node_tree_composite_execute);
  HOOK_SET(QKE_texture_hooks, node_get_active_id, QKE_node_get_active_id);

  HOOK_SET(QKE_material_hooks, ntree_begin_exec,
           [](bNodeTree *ntree) { QKE_node_tree_begin_exec(ntree); });
  HOOK_SET(QKE_material_hooks, ntree_end_exec, QKE_node_tree_end_exec);
  HOOK_SET(QKE_material_hooks, ntree_shader_texco_mode, QKE_node_shader_texco_needs);
  HOOK_SET(QKE_material_hooks, ntree_foreach_node_id, node_foreach_id);

  HOOK_SET(QKE_scene_hooks, nodetree_free, QKE_node_tree_free);
  // The slot takes only the tree, so the lambda supplies the second argument, fixed at 0.
  HOOK_SET(QKE_scene_hooks, nodetree_copy,
           [](bNodeTree *ntree) { return QKE_node_tree_copy(ntree, 0); });
  HOOK_SET(QKE_scene_hooks, ntree_composite_clear_scene, QKE_node_tree_clear_scene_refs);

  // The tree is reached through the shading point, so its material must be set before this slot is
  // called.
  HOOK_SET(RE_node_hooks, shader_tree_shade, [](ShadingPoint *shi, ShadingOutput *shr) {
    QKE_node_shader_execute(shi->material->nodetree, shi, shr);
  });
  // The lamp loop is handed over when the slot is called, not during this install.
  HOOK_SET(RE_node_hooks, material_loop_install,
           [] { QKE_node_shader_set_lamp_loop(shade_material_loop); });

  // Adapts the argument order and casts away const, because the execute function takes plain float
  // pointers.
  HOOK_SET(RE_texture_hooks, node_tree_evaluate,
           [](Tex *tex, const float co[3], const float dx[3], const float dy[3],
              int use_derivatives, TextureSampleResult *res, short thread, short which_output,
              int cfra, int preview, ShadingPoint *shi, const MTex *slot) {
             return QKE_node_texture_execute(
                 tex->nodetree, res, const_cast<float *>(co), const_cast<float *>(dx),
                 const_cast<float *>(dy), use_derivatives, thread, tex, which_output, cfra,
                 preview, shi, slot);
           });
  // Begin and end make the same null test, so a texture without a tree skips both halves of the
  // pair.
  HOOK_SET(RE_texture_hooks, node_tree_begin, [](Tex *tex) {
    if (tex->nodetree) {
      QKE_node_tree_begin_exec(tex->nodetree);
    }
  });
  HOOK_SET(RE_texture_hooks, node_tree_end, [](Tex *tex) {
    if (tex->nodetree) {
      QKE_node_tree_end_exec(tex->nodetree);
    }
  });

  HOOK_SET(QKE_session_hooks, node_types_free, QKE_node_system_free);

  HOOK_SET(QVO_read_hooks, verify_nodetrees, QKE_node_verify_all_trees);
  HOOK_SET(QVO_read_hooks, scene_node_previews,
           [](Scene *scene, void (*visit)(void **preview, void *user), void *user) {
             if (!scene->nodetree) {
               return;
             }
             for (bNode *node : node_list<bNode>(scene->nodetree->nodes)) {
               // The visitor gets the address of the preview pointer, so it can replace the
               // pointer in the node itself. That pointer may be null.
               visit(reinterpret_cast<void **>(&node->preview), user);
             }
           });

  HOOK_SET(GPU_node_tree_hooks, node_tree_add_gpu_nodes, QKE_node_tree_gpu_execute);

  // Only empty slots are filled, so handlers that are already registered win and a second install
  // changes nothing here.
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_NT)) {
    if (!ops->free) {
      ops->free = node_group_free_as_id;
    }
    if (!ops->copy) {
      ops->copy = node_group_copy_as_id;
    }
    if (!ops->make_local) {
      ops->make_local = [](ID *id) { QKE_node_tree_make_local(reinterpret_cast<bNodeTree *>(id)); };
    }
  }
}
