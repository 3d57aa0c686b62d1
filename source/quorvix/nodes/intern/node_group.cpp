/* Node groups: exposed sockets, the group's own type, grouping and ungrouping. */
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "material_types.h"
#include "node_intern.h"
#include "scene_types.h"
#include "texture_types.h"

// Turns selected nodes of a tree into a reusable group and back, and keeps the nodes that use a
// group in step with it. Marking decides which inner sockets are exposed and numbers them; the
// group's own type lists them as templates, and a group node's socket refers to its inner one
// through to_index and tosock. Grouping reattaches outside links by these numbers, while
// ungrouping works on a copy. The type is rebuilt before its users are verified.
const bNodeType *node_group_static_type(void);

// A socket is internal if it is hidden, linked inside the group or, for outputs, unavailable; the
// rest are exposed. Exposed sockets keep a number they already have; with cur_index at 4, two new
// ones get 5 and 6. An internal socket that is exposed again gets a new number.
static void node_group_mark_intern(bNodeTree *ngroup)
{
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      sock->intern = (sock->flag & SOCK_HIDDEN) ? 1 : 0;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      sock->intern = (sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL)) ? 1 : 0;
    }
  }
  for (bNodeLink *link : node_list<bNodeLink>(ngroup->links)) {
    if (link->fromsock) {
      link->fromsock->intern = 1;
    }
    if (link->tosock) {
      link->tosock->intern = 1;
    }
  }
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (sock->intern == 0) {
        sock->link = nullptr;
        if (sock->own_index == 0) {
          sock->own_index = ++ngroup->cur_index;
        }
      }
      else {
        sock->own_index = 0;
      }
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      if (sock->intern == 0) {
        if (sock->own_index == 0) {
          sock->own_index = ++ngroup->cur_index;
        }
      }
      else {
        sock->own_index = 0;
      }
    }
  }
}

// Does not reset the two pointers, so a caller has to overwrite them or free the record right
// after.
static void node_group_templates_free(bNodeType *ntype)
{
  if (ntype->inputs) {
    MEM_free_block(ntype->inputs);
  }
  if (ntype->outputs) {
    MEM_free_block(ntype->outputs);
  }
}

void QKE_node_group_type_free(bNodeTree *ngroup)
{
  if (ngroup->owntype) {
    node_group_templates_free(ngroup->owntype);
    MEM_free_block(ngroup->owntype);
    ngroup->owntype = nullptr;
  }
}

/* Templates for the exposed sockets of one side, in node order; at most NODE_MAXSOCKETS. The
 * call arrays hold NODE_MAXSOCKETS entries, so further exposed sockets stay internal. */
static bNodeSocketType *node_group_side_templates(bNodeTree *ngroup, bool outputs, int count)
{
  if (count == 0) {
    return nullptr;
  }
  bNodeSocketType *templates =
      MEM_calloc_array<bNodeSocketType>(size_t(count) + 1, "bNodeSocketType");
  if (!templates) {
    return nullptr;
  }
  int at = 0;
  bool reported = false;
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    const bNodeSocketType *own = node->typeinfo ? (outputs ? node->typeinfo->outputs
                                                           : node->typeinfo->inputs)
                                                : nullptr;
    // Sockets and the node type's templates are walked in step, and own_ended stops reading at the
    // closing entry. With two templates and three exposed sockets, the third finds -1 at position
    // 2 and becomes internal.
    int position = 0;
    bool own_ended = own == nullptr;
    for (bNodeSocket *sock : node_list<bNodeSocket>(outputs ? node->outputs : node->inputs)) {
      const bNodeSocketType *st = nullptr;
      if (!own_ended) {
        st = own + position;
        if (st->type == -1) {
          own_ended = true;
          st = nullptr;
        }
      }
      position++;
      if (sock->intern) {
        continue;
      }
      if (!st) {
        if (!reported) {
          std::printf("group verification error %s\n", ngroup->id.name);
          reported = true;
        }
        sock->intern = 1;
        sock->own_index = 0;
        continue;
      }
      if (at >= count) {
        sock->intern = 1;
        sock->own_index = 0;
        continue;
      }
      templates[at] = *st;
      // Ties the template to this very socket, so the type has to be rebuilt when inner sockets
      // come or go.
      templates[at].internsock = sock;
      templates[at].own_index = sock->own_index;
      templates[at].sock = nullptr;
      at++;
    }
  }
  templates[at].type = -1;
  return templates;
}

// Marks the sockets, counts the exposed ones and replaces the templates. A group node inside the
// group stops it after marking, and the earlier type stays in place.
void QKE_node_group_make_type(bNodeTree *ngroup)
{
  node_group_mark_intern(ngroup);
  int totin = 0, totout = 0;
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    if (node->type == NODE_GROUP) {
      std::printf("group in group, not supported yet\n");
      return;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      totin += sock->intern == 0;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      totout += sock->intern == 0;
    }
  }
  if (totin > NODE_MAXSOCKETS) {
    totin = NODE_MAXSOCKETS;
  }
  if (totout > NODE_MAXSOCKETS) {
    totout = NODE_MAXSOCKETS;
  }
  /* The record itself is kept: group nodes of other trees point at it until they are
   * verified again, so only its templates are replaced. */
  bNodeType *ntype = ngroup->owntype;
  if (ntype) {
    node_group_templates_free(ntype);
  }
  else {
    ntype = static_cast<bNodeType *>(MEM_alloc_block(sizeof(bNodeType), "group type"));
    if (!ntype) {
      return;
    }
  }
  // This also brings in the static type's template pointers. Both are replaced just below, so the
  // group does not free arrays it does not own.
  std::memcpy(ntype, node_group_static_type(), sizeof(bNodeType));
  ngroup->owntype = ntype;
  ntype->inputs = node_group_side_templates(ngroup, false, totin);
  ntype->outputs = node_group_side_templates(ngroup, true, totout);
}

// Gives a copied tree its own type. Sockets have to be copied first, while new_sock still leads
// from a source socket to its copy; without new_sock the old pointer stays.
void node_group_type_duplicate(bNodeTree *target, const bNodeTree *source)
{
  bNodeType *ntype = static_cast<bNodeType *>(MEM_duplicate_block(source->owntype));
  target->owntype = ntype;
  if (!ntype) {
    return;
  }
  ntype->inputs = static_cast<bNodeSocketType *>(MEM_duplicate_block(source->owntype->inputs));
  ntype->outputs = static_cast<bNodeSocketType *>(MEM_duplicate_block(source->owntype->outputs));
  /* The copy's templates name the copy's sockets. */
  for (bNodeSocketType *templates : {ntype->inputs, ntype->outputs}) {
    if (!templates) {
      continue;
    }
    for (bNodeSocketType *st = templates; st->type != -1; st++) {
      if (st->internsock && st->internsock->new_sock) {
        st->internsock = st->internsock->new_sock;
      }
    }
  }
}

// Returns the group node that replaces the selected nodes. An empty selection, a selected group
// node or a node caught in between gives null before anything has moved.
bNode *QKE_node_group_make(Main *main, bNodeTree *ntree)
{
  if (!ntree->nodes.first) {
    return nullptr;
  }
  float min[2] = {1e30f, 1e30f}, max[2] = {-1e30f, -1e30f};
  int selected = 0;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->flag & NODE_SELECT) {
      if (node->type == NODE_GROUP) {
        return nullptr;
      }
      selected++;
      min[0] = std::min(min[0], node->locx);
      min[1] = std::min(min[1], node->locy);
      max[0] = std::max(max[0], node->locx);
      max[1] = std::max(max[1], node->locy);
    }
    node->done = 0;
  }
  if (selected == 0) {
    return nullptr;
  }
  // Bit 1 marks a node fed by a selected one, bit 2 a node feeding one. With A and C selected in A
  // -> B -> C, B gets 3: the group would be both source and reader of B, so grouping is refused.
  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    if (link->fromnode->flag & NODE_SELECT) {
      link->tonode->done |= 1;
    }
    if (link->tonode->flag & NODE_SELECT) {
      link->fromnode->done |= 2;
    }
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (!(node->flag & NODE_SELECT) && node->done == 3) {
      return nullptr;
    }
  }
  bNodeTree *ngroup = reinterpret_cast<bNodeTree *>(
      QKE_id_create_in_list(&main->node_groups, ID_NT, "NodeGroup"));
  if (!ngroup) {
    return nullptr;
  }
  ngroup->type = ntree->type;
  ngroup->alltypes = ntree->alltypes;
  ngroup->init |= NTREE_TYPE_INIT;
  const float cx = 0.5f * (min[0] + max[0]), cy = 0.5f * (min[1] + max[1]);

  bNode *next;
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = next) {
    next = node->next;
    if (!(node->flag & NODE_SELECT)) {
      continue;
    }
    QVI_list_unlink(&ntree->nodes, node);
    QVI_list_push_back(&ngroup->nodes, node);
    // Positions become relative to the centre, and ungrouping adds the group node's position back:
    // x 100 and 300 have their centre at 200 and turn into -100 and 100.
    node->locx -= cx;
    node->locy -= cy;
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      sock->own_index = 0;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      sock->own_index = 0;
    }
  }
  bNodeLink *nextlink;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = nextlink) {
    nextlink = link->next;
    // The moved nodes still carry NODE_SELECT. These links have to move before the type is made,
    // since links in the group decide which sockets are internal.
    if ((link->fromnode->flag & NODE_SELECT) && (link->tonode->flag & NODE_SELECT)) {
      QVI_list_unlink(&ntree->links, link);
      QVI_list_push_back(&ngroup->links, link);
    }
  }
  QKE_node_group_make_type(ngroup);

  bNode *gnode = QKE_node_add(ntree, NODE_GROUP, ngroup, nullptr);
  if (!gnode) {
    return nullptr;
  }
  gnode->locx = cx;
  gnode->locy = cy;

  /* Links between the group and the rest of the tree now end at the group node. */
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = nextlink) {
    nextlink = link->next;
    // Links with both ends inside have moved already, so at most one of the two is true here.
    const bool from_in = QVI_list_index_of(&ngroup->nodes, link->fromnode) >= 0;
    const bool to_in = QVI_list_index_of(&ngroup->nodes, link->tonode) >= 0;
    if (!from_in && !to_in) {
      continue;
    }
    bNodeSocket *found = nullptr;
    ListBase *side = to_in ? &gnode->inputs : &gnode->outputs;
    bNodeSocket *internal = to_in ? link->tosock : link->fromsock;
    for (bNodeSocket *sock : node_list<bNodeSocket>(*side)) {
      // Number 0 means internal and is not matched. An output that feeds both a selected and an
      // unselected node is linked inside the group, thus internal, and its outside link is
      // removed.
      if (internal->own_index != 0 && sock->to_index == internal->own_index) {
        found = sock;
        break;
      }
    }
    if (!found) {
      std::printf("Removed link, cannot mix internal and external sockets in group\n");
      QKE_node_link_remove(ntree, link);
      continue;
    }
    if (to_in) {
      link->tonode = gnode;
      link->tosock = found;
    }
    else {
      link->fromnode = gnode;
      link->fromsock = found;
    }
  }
  /* The group node's inputs start from the values of the sockets they expose. */
  for (bNodeSocket *sock : node_list<bNodeSocket>(gnode->inputs)) {
    if (sock->tosock) {
      std::memcpy(sock->ns.vec, sock->tosock->ns.vec, sizeof(sock->ns.vec));
    }
  }
  QKE_node_tree_solve_order(ntree);
  return gnode;
}

// Puts a copy of the group's nodes in place of the group node, so the group itself stays for its
// other users. Returns 0 if there is no group or the copy fails.
int QKE_node_group_ungroup(Main *main, bNodeTree *ntree, bNode *gnode)
{
  bNodeTree *wgroup = reinterpret_cast<bNodeTree *>(gnode->id);
  if (!wgroup) {
    return 0;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    node->new_node = nullptr;
  }
  bNodeTree *ngroup = QKE_node_tree_copy(wgroup, 0);
  if (!ngroup) {
    return 0;
  }
  bNode *next;
  for (bNode *node = static_cast<bNode *>(ngroup->nodes.first); node; node = next) {
    next = node->next;
    QVI_list_unlink(&ngroup->nodes, node);
    QVI_list_push_back(&ntree->nodes, node);
    node->locx += gnode->locx;
    node->locy += gnode->locy;
    node->flag |= NODE_SELECT;
  }
  // Nodes and links now belong to ntree, so freeing the emptied copy later leaves them alone.
  QVI_list_move_all_to_tail(&ntree->links, &ngroup->links);

  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    const bool into = link->tonode == gnode;
    const bool from = link->fromnode == gnode;
    if (!into && !from) {
      continue;
    }
    // The group node's socket names a socket of wgroup, not of the copy. Its node and position are
    // looked up there, and the same position in new_node gives the new end of the link.
    bNodeSocket *internal = into ? link->tosock->tosock : link->fromsock->tosock;
    bNode *owner = nullptr;
    int index = -1;
    if (!internal || !QKE_node_find_of_socket(wgroup, internal, &owner, &index)) {
      std::printf(into ? "wrong stuff!\n" : "1 wrong stuff!\n");
      continue;
    }
    if (!owner->new_node) {
      std::printf(into ? "wrong stuff too!\n" : "1 wrong stuff too!\n");
      continue;
    }
    if (into) {
      link->tonode = owner->new_node;
      link->tosock = static_cast<bNodeSocket *>(QVI_list_link_at(&owner->new_node->inputs, index));
    }
    else {
      link->fromnode = owner->new_node;
      link->fromsock =
          static_cast<bNodeSocket *>(QVI_list_link_at(&owner->new_node->outputs, index));
    }
  }
  QKE_node_tree_free(ngroup);
  // The block itself is still there after its contents are freed. If the copy is registered in
  // main, it has to leave that list as well.
  if (QVI_list_index_of(&main->node_groups, ngroup) >= 0) {
    QKE_id_free_from_list(&main->node_groups, &ngroup->id);
  }
  else {
    MEM_free_block(ngroup);
  }
  QKE_node_free(ntree, gnode);
  QKE_node_tree_solve_order(ntree);
  QKE_node_tree_solve_order(ntree);
  return 1;
}

// Calls fn once per tree that uses the group, even if it holds several such nodes. The scan is
// over before fn runs, so fn may change that tree's nodes.
template <typename Fn> static void node_group_foreach_user(Main *main, bNodeTree *ngroup, Fn fn)
{
  auto scan = [&](bNodeTree *tree) {
    if (!tree) {
      return;
    }
    bool any = false;
    for (bNode *node : node_list<bNode>(tree->nodes)) {
      if (node->id == &ngroup->id) {
        any = true;
      }
    }
    if (any) {
      fn(tree);
    }
  };
  if (ngroup->type == NTREE_SHADER) {
    for (Material *ma : node_list<Material>(main->materials)) {
      scan(ma->nodetree);
    }
  }
  else if (ngroup->type == NTREE_COMPOSIT) {
    for (Scene *sce : node_list<Scene>(main->scenes)) {
      scan(sce->nodetree);
    }
  }
  else if (ngroup->type == NTREE_TEXTURE) {
    for (Tex *tex : node_list<Tex>(main->textures)) {
      scan(tex->nodetree);
    }
  }
}

// Call it after sockets inside a group changed. The type comes first because the users' socket
// lists are matched against its templates.
void QKE_node_group_verify_users(Main *main, bNodeTree *ngroup)
{
  QKE_node_group_make_type(ngroup);
  node_group_foreach_user(main, ngroup, [&](bNodeTree *tree) {
    QKE_node_tree_init_types(tree);
    for (bNode *node : node_list<bNode>(tree->nodes)) {
      if (node->id == &ngroup->id && node->typeinfo) {
        QKE_node_verify_socket_list(tree, &node->inputs, node->typeinfo->inputs);
        QKE_node_verify_socket_list(tree, &node->outputs, node->typeinfo->outputs);
      }
    }
  });
}

// Marks the inner sockets that an outside link reaches through a group node. Flags are cleared
// first, so old marks go and use in one tree is enough.
void QKE_node_group_socket_use_flags(Main *main, bNodeTree *ngroup)
{
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      sock->flag &= ~SOCK_IN_USE;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      sock->flag &= ~SOCK_IN_USE;
    }
  }
  node_group_foreach_user(main, ngroup, [&](bNodeTree *tree) {
    for (bNode *node : node_list<bNode>(tree->nodes)) {
      if (node->id != &ngroup->id) {
        continue;
      }
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
        if (sock->link && sock->tosock) {
          sock->tosock->flag |= SOCK_IN_USE;
        }
      }
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        // Sorting fills the link pointer only for inputs, so outputs are checked by counting
        // links.
        if (sock->tosock && QKE_node_socket_link_count(tree, sock) > 0) {
          sock->tosock->flag |= SOCK_IN_USE;
        }
      }
    }
  });
}
