/* What follows a node edit: the tree's owners are tagged and told, a node made active drags
 * the viewer and render-layer settings with it, and owners that start using nodes get their
 * first tree. */
#include "node_intern.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "MEM_guardedalloc.h"
#include "WM_notifier_api.h"

#include "image_types.h"
#include "material_types.h"
#include "node_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "texture_types.h"

#include <cstdio>

namespace
{

// A node flagged as open but without a group tree is passed over, so callers may use the id of the
// result untested. A null tree gives null.
bNode *group_edit_node(bNodeTree *tree)
{
  for (auto *node = static_cast<bNode *>(tree ? tree->nodes.first : nullptr); node;
       node = node->next) {
    if ((node->flag & NODE_GROUP_EDIT) && node->id) {
      return node;
    }
  }
  return nullptr;
}

// T must begin with its ID, as the list is walked by id.next and cast back. Owners with use_nodes
// off are skipped even if their tree holds the changed one.
template<typename T> void owners_changed(ListBase &list, bNodeTree *tree, bNode *node)
{
  for (auto *owner = static_cast<T *>(list.first); owner;
       owner = reinterpret_cast<T *>(owner->id.next)) {
    if (owner->nodetree && owner->use_nodes && node_tree_contains_tree(owner->nodetree, tree)) {
      ED_node_tree_owner_changed(&owner->id, node);
    }
  }
}

/* Output node first, the input made active and linked into it, then sorted. */
bNodeTree *default_tree(int kind, int out_type, int in_type, float y, ID *id)
{
  bNodeTree *tree = QKE_node_tree_add(kind);
  if (!tree) {
    return nullptr;
  }
  bNode *out = QKE_node_add(tree, out_type, nullptr, nullptr);
  bNode *in = QKE_node_add(tree, in_type, nullptr, nullptr);
  // One missing node type discards everything: the tree's contents are freed first, then its
  // block, and the owner is left with a null nodetree.
  if (!out || !in) {
    std::fprintf(stderr, "default node tree: node types %d and %d are not registered\n",
                 out_type, in_type);
    QKE_node_tree_free(tree);
    MEM_free_block(tree);
    return nullptr;
  }
  out->id = in->id = id;
  out->locx = 300.0f;
  out->locy = y;
  in->locx = 10.0f;
  in->locy = y;
  QKE_node_set_active(tree, in);
  // A link needs a socket on each side; without one the tree is still returned, unlinked.
  if (in->outputs.first && out->inputs.first) {
    QKE_node_link_add(tree, in, static_cast<bNodeSocket *>(in->outputs.first), out,
                      static_cast<bNodeSocket *>(out->inputs.first));
  }
  // Done last because the order depends on the links.
  QKE_node_tree_solve_order(tree);
  return tree;
}

// True makes the caller leave the existing tree alone; the message appears only in debug mode.
bool has_tree_already(bNodeTree *tree, const char *what)
{
  if (!tree) {
    return false;
  }
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("error in %s initialize\n", what);
  }
  return true;
}

} // namespace

// The kind of owner decides how a change spreads: materials and textures are tagged in the
// dependency graph, while compositing trees mark the nodes to run again. Each branch sends a note
// that node_area_listener answers with a refresh. node may be null, which skips only the tag on
// that node.
void ED_node_tree_owner_changed(ID *owner, bNode *node)
{
  bNodeTree *tree = nullptr, *edittree = nullptr;
  int kind = -1;
  if (!node_trees_of_owner(owner, &tree, &edittree, &kind) || !tree) {
    return;
  }
  if (kind == SNODE_TREE_SHADER) {
    DAG_tag_id_and_flush(owner, 0);
    WM_notifier_add_global(NOTIFY_MATERIAL | NDATA_SHADING, owner);
  }
  else if (kind == SNODE_TREE_COMPOSITING) {
    if (node) {
      QKE_node_tag_changed(edittree, node);
    }
    // The node tagged above may lie inside an open group. The outer tree has to learn of it too,
    // so the group's users there are tagged by its id.
    if (bNode *gnode = group_edit_node(tree)) {
      QKE_node_tag_id_changed(tree, gnode->id);
    }
    WM_notifier_add_global(NOTIFY_SCENE | NDATA_NODES, owner);
  }
  else if (kind == SNODE_TREE_TEXTURE) {
    DAG_tag_id_and_flush(owner, 0);
    WM_notifier_add_global(NOTIFY_TEXTURE | NDATA_NODES, owner);
  }
}

// Reaches users of the tree directly or through groups at any depth: editing a group that two
// materials use notifies both.
void ED_node_tree_changed_everywhere(Main *main, Scene * /*scene*/, bNodeTree *tree, bNode *node)
{
  if (!main || !tree) {
    return;
  }
  owners_changed<Material>(main->materials, tree, node);
  owners_changed<Tex>(main->textures, tree, node);
  // Scenes are walked here and not by owners_changed because they need the extra tag below.
  for (auto *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = reinterpret_cast<Scene *>(sce->id.next)) {
    if (sce->nodetree && sce->use_nodes && node_tree_contains_tree(sce->nodetree, tree)) {
      ED_node_tree_owner_changed(&sce->id, node);
      /* The group nodes holding a closed, changed group must run again too, else the
       * compositor keeps their old result. */
      if (tree != sce->nodetree) {
        QKE_node_tag_id_changed(sce->nodetree, &tree->id);
      }
    }
  }
  if (tree->type == NTREE_TEXTURE) {
    QKE_node_texture_check_cycles(tree);
  }
}

// Activation itself is common to all trees; what follows depends on the kind of tree. A group node
// gets only the activation.
void node_make_active(SpaceNode *snode, bNode *node)
{
  bNodeTree *tree = snode->edittree;
  if (!tree || !node) {
    return;
  }
  QKE_node_set_active(tree, node);
  if (node->type == NODE_GROUP) {
    return;
  }
  if (snode->treetype == SNODE_TREE_SHADER) {
    if (node->id && QKE_id_code(node->id) == ID_MA) {
      // A material node made active takes NODE_ACTIVE_ID from the texture nodes of this tree, so
      // none of them keeps it beside the material.
      for (auto *other = static_cast<bNode *>(tree->nodes.first); other; other = other->next) {
        if (other->id && QKE_id_code(other->id) == ID_TE) {
          other->flag &= ~NODE_ACTIVE_ID;
        }
      }
    }
  }
  else if (snode->treetype == SNODE_TREE_COMPOSITING) {
    if (node->type == CMP_NODE_VIEWER || node->type == CMP_NODE_SPLITVIEWER) {
      // Read before the loop, which clears the flag on this node as well.
      const bool was_output = node->flag & NODE_DO_OUTPUT;
      for (auto *other = static_cast<bNode *>(tree->nodes.first); other; other = other->next) {
        if (other->type == CMP_NODE_VIEWER || other->type == CMP_NODE_SPLITVIEWER) {
          other->flag &= ~NODE_DO_OUTPUT;
        }
      }
      node->flag |= NODE_DO_OUTPUT;
      // Clicking the viewer that is already the output tags nothing and so causes no needless
      // recalculation.
      if (!was_output) {
        QKE_node_tag_changed(tree, node);
        if (bNode *gnode = group_edit_node(snode->nodetree)) {
          QKE_node_tag_id_changed(snode->nodetree, gnode->id);
        }
        ED_node_tree_owner_changed(snode->id, node);
      }
      // The same type and name as in backimage_move_invoke, so the backdrop being dragged is the
      // image this viewer refers to.
      node->id = reinterpret_cast<ID *>(
          QKE_image_viewer_get_or_create(NODE_VIEWER_IMAGE_TYPE, "Viewer Node"));
    }
    else if (node->type == CMP_NODE_R_LAYERS) {
      auto *scene = reinterpret_cast<Scene *>(snode->id);
      if (scene && (!node->id || node->id == snode->id)) {
        node->custom1 = scene->r.actlay;
      }
    }
  }
}

void node_group_edit_verify(bNodeTree *tree)
{
  if (bNode *gnode = group_edit_node(tree)) {
    QKE_node_group_verify_users(QKE_globals.main, reinterpret_cast<bNodeTree *>(gnode->id));
  }
}

void ED_node_tree_create_default_shader(Material *ma)
{
  if (!ma || has_tree_already(ma->nodetree, "shader")) {
    return;
  }
  ma->nodetree = default_tree(NTREE_SHADER, SH_NODE_OUTPUT, SH_NODE_MATERIAL, 300.0f, nullptr);
}

void ED_node_tree_create_default_compositing(Scene *scene)
{
  if (!scene || has_tree_already(scene->nodetree, "composite")) {
    return;
  }
  // The scene becomes the id of both nodes, where the shader and texture trees pass null.
  scene->nodetree = default_tree(NTREE_COMPOSIT, CMP_NODE_COMPOSITE, CMP_NODE_R_LAYERS, 400.0f,
                                 &scene->id);
}

void ED_node_tree_create_default_texture(Tex *tex)
{
  if (!tex || has_tree_already(tex->nodetree, "texture")) {
    return;
  }
  tex->nodetree = default_tree(NTREE_TEXTURE, TEX_NODE_OUTPUT, TEX_NODE_CHECKER, 300.0f,
                               nullptr);
}
