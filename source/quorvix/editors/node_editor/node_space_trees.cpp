/* Which tree a node editor shows: chosen anew from the context on every draw and refresh, so
 * switching object, slot, world, brush or scene needs no notice to the editor. */
#include "node_intern.h"

#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_node.h"
#include "QKE_paint.h"

#include "brush_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <vector>

namespace
{

// Null stands for an index out of range as well as for an empty slot. The range is tested first
// because mtex[active] would otherwise read outside the array.
Tex *slot_texture(MTex *const *mtex, int count, int active)
{
  if (active < 0 || active >= count || !mtex[active]) {
    return nullptr;
  }
  return mtex[active]->tex;
}

template<typename T> Tex *active_texture(T *owner)
{
  if (!owner) {
    return nullptr;
  }
  // The count comes from the owner's own array, so owner types may differ in their number of
  // slots. mtex must be a true array: sizeof a pointer would give a wrong count.
  constexpr int count = int(sizeof(owner->mtex) / sizeof(owner->mtex[0]));
  return slot_texture(owner->mtex, count, owner->texact);
}

// The id code picks the cast, which relies on ID being the first member of each struct. A new kind
// of owner has to be added both here and in node_trees_of_owner.
bNodeTree *tree_of(ID *id)
{
  if (!id) {
    return nullptr;
  }
  switch (QKE_id_code(id)) {
    case ID_MA:
      return reinterpret_cast<Material *>(id)->nodetree;
    case ID_SC:
      return reinterpret_cast<Scene *>(id)->nodetree;
    case ID_TE:
      return reinterpret_cast<Tex *>(id)->nodetree;
    default:
      return nullptr;
  }
}

// Searches depth first through group nodes. The whole search shares walked, so a group reached by
// two paths is scanned once and groups that hold each other end the recursion. Answering false for
// a tree already met loses nothing, since its nodes have been or are still being searched.
bool contains(bNodeTree *tree, bNodeTree *wanted, std::vector<bNodeTree *> &walked)
{
  if (tree == wanted) {
    return true;
  }
  for (bNodeTree *seen : walked) {
    if (seen == tree) {
      return false;
    }
  }
  walked.push_back(tree);
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->type == NODE_GROUP && node->id &&
        contains(reinterpret_cast<bNodeTree *>(node->id), wanted, walked)) {
      return true;
    }
  }
  return false;
}

} // namespace

// A tree counts as containing itself, so a search for users of a tree also finds its direct owner.
bool node_tree_contains_tree(bNodeTree *tree, bNodeTree *wanted)
{
  if (!tree || !wanted) {
    return false;
  }
  std::vector<bNodeTree *> walked;
  return contains(tree, wanted, walked);
}

// Gives the open group's tree, or the tree itself if none is open. It also writes: surplus and
// recursive NODE_GROUP_EDIT flags are cleared on the way, so a mere query can change nodes.
bNodeTree *node_tree_edited(bNodeTree *tree)
{
  if (!tree) {
    return nullptr;
  }
  bNodeTree *edited = tree;
  bool found = false;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (!(node->flag & NODE_GROUP_EDIT)) {
      continue;
    }
    if (found) {
      /* Groups open one level deep; a document with two open keeps the first. */
      node->flag &= ~NODE_GROUP_EDIT;
      continue;
    }
    found = true;
    auto *group = reinterpret_cast<bNodeTree *>(node->id);
    if (!group) {
      continue;
    }
    if (node_tree_contains_tree(group, tree)) {
      /* A group that holds the tree it sits in can't be opened without endless recursion. */
      node->flag &= ~NODE_GROUP_EDIT;
      continue;
    }
    edited = group;
  }
  return edited;
}

// True says that the owner is of a known kind, not that it has a tree: *r_tree may be null. On
// false the outputs are untouched, so callers set them beforehand. r_edittree and r_kind may be
// null.
bool node_trees_of_owner(ID *owner, bNodeTree **r_tree, bNodeTree **r_edittree, int *r_kind)
{
  if (!owner) {
    return false;
  }
  int kind;
  switch (QKE_id_code(owner)) {
    case ID_MA:
      kind = SNODE_TREE_SHADER;
      break;
    case ID_SC:
      kind = SNODE_TREE_COMPOSITING;
      break;
    case ID_TE:
      kind = SNODE_TREE_TEXTURE;
      break;
    default:
      return false;
  }
  bNodeTree *tree = tree_of(owner);
  *r_tree = tree;
  if (r_edittree) {
    *r_edittree = node_tree_edited(tree);
  }
  if (r_kind) {
    *r_kind = kind;
  }
  return true;
}

void node_space_resolve_trees(SpaceNode *snode, Scene *scene)
{
  // Cleared first so that nothing from the former context survives when a branch below finds no
  // object, material or texture.
  snode->id = snode->from = nullptr;
  snode->nodetree = snode->edittree = nullptr;
  if (!scene) {
    return;
  }
  Object *ob = scene->basact ? scene->basact->object : nullptr;

  if (snode->treetype == SNODE_TREE_SHADER) {
    if (ob) {
      if (Material *ma = QKE_object_material_get(ob, ob->actcol)) {
        snode->from = &ob->id;
        snode->id = &ma->id;
      }
    }
  }
  else if (snode->treetype == SNODE_TREE_COMPOSITING) {
    snode->id = &scene->id;
    if (scene->nodetree) {
      QKE_node_tree_force_hidden_passes(scene->nodetree, scene);
    }
  }
  else if (snode->treetype == SNODE_TREE_TEXTURE) {
    Tex *tx = nullptr;
    if (snode->texfrom == SNODE_TEX_WORLD) {
      // from can be set while no texture is found; id then stays null, and both trees with it.
      snode->from = reinterpret_cast<ID *>(scene->world);
      tx = active_texture(scene->world);
    }
    else if (snode->texfrom == SNODE_TEX_OBJECT) {
      if (ob) {
        if (ob->type == OB_LAMP) {
          auto *la = static_cast<Lamp *>(ob->data);
          snode->from = reinterpret_cast<ID *>(la);
          tx = active_texture(la);
        }
        else {
          Material *ma = QKE_object_material_get(ob, ob->actcol);
          snode->from = reinterpret_cast<ID *>(ma);
          tx = active_texture(ma);
        }
      }
    }
    else {
      ToolSettings *ts = scene->toolsettings;
      Paint *paint = nullptr;
      if (ts) {
        // Sculpt mode with sculpt settings present uses the sculpt brush. Other cases use the
        // image paint settings, which are embedded in ToolSettings and need no null test.
        paint = (ob && (ob->mode & OB_MODE_SCULPT) && ts->sculpt) ? &ts->sculpt->paint
                                                                   : &ts->imapaint.paint;
      }
      if (Brush *brush = paint ? QKE_paint_active_brush(paint) : nullptr) {
        snode->from = &brush->id;
        tx = brush->mtex.tex;
      }
    }
    snode->id = reinterpret_cast<ID *>(tx);
  }

  if (snode->id) {
    snode->nodetree = tree_of(snode->id);
  }
  snode->edittree = node_tree_edited(snode->nodetree);
}
