/* Trees, nodes, sockets and links: creation, copies, freeing, links, active nodes, names and
 * previews. */
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "material_types.h"
#include "node_intern.h"
#include "scene_types.h"
#include "texture_types.h"

// Builds, copies and takes apart node trees, and answers queries about their nodes and links.
// Nodes, sockets and links refer to each other by raw pointer, so removal goes from links to
// sockets to nodes, and copying leaves new_node and new_sock on the originals to lead to their
// copies. The link pointer of an input is derived data that QKE_node_link_add does not set; a tree
// copy ends by solving the order again. Composite trees also hold result buffers in their output
// sockets, which go out through this hook, and need_exec marks on nodes whose result is out of
// date.
void (*QKE_node_compbuf_release)(void *buffer) = nullptr;

// Each name opens with a two-character prefix, which is why names are taken from id.name + 2
// elsewhere in this code.
static const char *node_tree_default_name(int type)
{
  switch (type) {
    case NTREE_SHADER:
      return "NTShader Nodetree";
    case NTREE_COMPOSIT:
      return "NTCompositing Nodetree";
    case NTREE_TEXTURE:
      return "NTTexture Nodetree";
  }
  return "";
}

// The new tree is not put into any database list, so the caller owns it. An unknown kind still
// yields a tree, but one with an empty type list, to which no ordinary node can be added.
bNodeTree *QKE_node_tree_add(int type)
{
  bNodeTree *ntree = MEM_calloc_struct<bNodeTree>("new node tree");
  if (!ntree) {
    return nullptr;
  }
  ntree->type = type;
  QVI_str_copy_bounded(ntree->id.name, node_tree_default_name(type), sizeof(ntree->id.name));
  QKE_node_tree_init_types(ntree);
  return ntree;
}

// Needed after each naming, because QKE_node_find_by_name looks nodes up by name alone.
void QKE_node_unique_name(bNodeTree *ntree, bNode *node)
{
  QVI_list_make_unique_name(&ntree->nodes, node, "Node", '.', offsetof(bNode, name),
                            sizeof(node->name));
}

// Numbers from NODE_DYNAMIC_MENU upwards are not type numbers but positions among the script types
// in the list; group types come from the group tree and never from the list.
static bNodeType *node_type_find(bNodeTree *ntree, int type, bNodeTree *ngroup, ID *id)
{
  if (type >= NODE_DYNAMIC_MENU) {
    int index = type - NODE_DYNAMIC_MENU;
    for (bNodeType *nt : node_list<bNodeType>(ntree->alltypes)) {
      // The countdown runs only on script types, since the first test guards the decrement. For
      // NODE_DYNAMIC_MENU + 2 the index is 2, 1, 0 on the script types met, so the third is
      // returned.
      if (nt->type == NODE_DYNAMIC && index-- == 0) {
        return nt;
      }
    }
    return nullptr;
  }
  if (type == NODE_GROUP) {
    if (ngroup && QKE_id_code(&ngroup->id) == ID_NT) {
      return ngroup->owntype;
    }
    return nullptr;
  }
  for (bNodeType *nt : node_list<bNodeType>(ntree->alltypes)) {
    if (nt->type == type && nt->id == id) {
      return nt;
    }
  }
  return nullptr;
}

// The init callback receives only the node, so the tree reaches it through a global. The old value
// is put back rather than cleared, which keeps nested calls working.
void node_call_init(bNodeTree *ntree, bNode *node, const bNodeType *ntype)
{
  if (ntype->initfunc) {
    bNodeTree *previous = QKE_node_tex_current_tree;
    QKE_node_tex_current_tree = ntree;
    ntype->initfunc(node);
    QKE_node_tex_current_tree = previous;
  }
}

bNode *QKE_node_add(bNodeTree *ntree, int type, bNodeTree *ngroup, ID *id)
{
  if (!ntree) {
    return nullptr;
  }
  /* An unregistered type (or a group without a tree) has no number, flags or width to give;
   * nothing is added. */
  bNodeType *ntype = node_type_find(ntree, type, ngroup, id);
  if (!ntype) {
    return nullptr;
  }
  bNode *node = MEM_calloc_struct<bNode>("new node");
  if (!node) {
    return nullptr;
  }
  QVI_list_push_back(&ntree->nodes, node);
  node->typeinfo = ntype;
  if (type >= NODE_DYNAMIC_MENU) {
    // Keeps the menu number, as node->type below is set to the plain NODE_DYNAMIC of the record
    // found.
    node->custom2 = short(type);
  }
  if (ngroup) {
    QVI_str_copy_bounded(node->name, ngroup->id.name + 2, sizeof(node->name));
  }
  else if (type > NODE_DYNAMIC_MENU) {
    QVI_str_copy_bounded(node->name, id ? id->name + 2 : "", sizeof(node->name));
  }
  else {
    QVI_str_copy_bounded(node->name, ntype->name ? ntype->name : "", sizeof(node->name));
  }
  QKE_node_unique_name(ntree, node);
  // Taken from the record and not from the argument, which may be a menu position.
  node->type = short(ntype->type);
  node->flag = short(NODE_SELECT | ntype->flag);
  node->width = ntype->width;
  node->miniwidth = 42.0f;
  if (type == NODE_GROUP) {
    // A null ngroup cannot get here, as the type lookup has already failed for it. The group's
    // user count is left as it is.
    node->id = &ngroup->id;
  }
  // Runs before any socket exists, so an init callback can set up storage and options but must not
  // expect sockets.
  node_call_init(ntree, node, ntype);
  QKE_node_sockets_from_type(node, ntype);
  return node;
}

// Duplicates the list and then walks both in step, which works because the copy has the same
// length and order. Each original socket's new_sock is left pointing at its copy.
static void node_socket_list_copy(ListBase *dst, const ListBase *src, int internal, bool output)
{
  QVI_list_duplicate(dst, src);
  bNodeSocket *copy = static_cast<bNodeSocket *>(dst->first);
  for (bNodeSocket *sock = static_cast<bNodeSocket *>(src->first); sock;
       sock = sock->next, copy = copy->next) {
    sock->new_sock = copy;
    copy->new_sock = nullptr;
    // A copy inside the same tree must not share the own_index of its original, as that number
    // identifies a socket towards group templates.
    if (internal) {
      copy->own_index = 0;
    }
    if (output) {
      copy->stack_index = 0;
      // The buffer belongs to the original socket; keeping the pointer would have it released
      // twice.
      copy->ns.data = nullptr;
    }
    else {
      // Still the original's link here. It is filled in again when the tree order is solved.
      copy->link = nullptr;
    }
  }
}

// Copies the node byte for byte and then replaces what the original owns: list links, sockets,
// preview and storage. ntree is the tree that receives the copy and need not be the one that holds
// the original. Links are not copied; the caller rebuilds them through new_node.
bNode *QKE_node_copy(bNodeTree *ntree, bNode *node, int internal)
{
  bNode *nnode = static_cast<bNode *>(MEM_alloc_block(sizeof(bNode), "dupli node"));
  if (!nnode) {
    return nullptr;
  }
  std::memcpy(nnode, node, sizeof(bNode));
  nnode->next = nnode->prev = nullptr;
  QVI_list_push_back(&ntree->nodes, nnode);
  QKE_node_unique_name(ntree, nnode);
  node_socket_list_copy(&nnode->inputs, &node->inputs, internal, false);
  node_socket_list_copy(&nnode->outputs, &node->outputs, internal, true);
  nnode->preview = nullptr;
  nnode->new_node = nullptr;
  if (node->typeinfo && node->typeinfo->copystoragefunc) {
    bNodeTree *previous = QKE_node_tex_current_tree;
    QKE_node_tex_current_tree = ntree;
    // Until this call both nodes point to the same storage block.
    node->typeinfo->copystoragefunc(node, nnode);
    QKE_node_tex_current_tree = previous;
  }
  node->new_node = nnode;
  return nnode;
}

// Only records the connection. It does not check for duplicates or socket limits, nor set
// tosock->link, so callers do these things where they matter.
bNodeLink *QKE_node_link_add(bNodeTree *ntree, bNode *fromnode, bNodeSocket *fromsock,
                             bNode *tonode, bNodeSocket *tosock)
{
  bNodeLink *link = MEM_calloc_struct<bNodeLink>("link");
  if (!link) {
    return nullptr;
  }
  QVI_list_push_back(&ntree->links, link);
  link->fromnode = fromnode;
  link->fromsock = fromsock;
  link->tonode = tonode;
  link->tosock = tosock;
  return link;
}

void QKE_node_link_remove(bNodeTree *ntree, bNodeLink *link)
{
  QVI_list_unlink(&ntree->links, link);
  if (link->tosock) {
    // The input must not keep a pointer to the link that is freed next.
    link->tosock->link = nullptr;
  }
  MEM_free_block(link);
}

void QKE_node_socket_links_remove(bNodeTree *ntree, bNodeSocket *sock)
{
  bNodeLink *next;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = next) {
    next = link->next;
    if (link->fromsock == sock || link->tosock == sock) {
      QKE_node_link_remove(ntree, link);
    }
  }
}

// Accepts the two sockets in either order, so the caller need not know which one is the output.
bNodeLink *QKE_node_link_find(bNodeTree *ntree, bNodeSocket *a, bNodeSocket *b)
{
  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    if ((link->fromsock == a && link->tosock == b) || (link->fromsock == b && link->tosock == a)) {
      return link;
    }
  }
  return nullptr;
}

// Serves inputs and outputs alike: an output feeding three inputs gives 3, and each of those
// inputs gives 1 if nothing else is linked to it.
int QKE_node_socket_link_count(bNodeTree *ntree, bNodeSocket *sock)
{
  int count = 0;
  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    if (link->fromsock == sock || link->tosock == sock) {
      count++;
    }
  }
  return count;
}

bNode *QKE_node_find_by_name(bNodeTree *ntree, const char *name)
{
  return static_cast<bNode *>(QVI_list_find_name_at(&ntree->nodes, name, offsetof(bNode, name)));
}

// Returns 1 when found. The index counts within the inputs or within the outputs and does not tell
// which of the two it was. On failure r_node is null and r_index is left untouched; r_index may be
// null.
int QKE_node_find_of_socket(bNodeTree *ntree, bNodeSocket *sock, bNode **r_node, int *r_index)
{
  *r_node = nullptr;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    int index = QVI_list_index_of(&node->inputs, sock);
    if (index < 0) {
      index = QVI_list_index_of(&node->outputs, sock);
    }
    if (index >= 0) {
      *r_node = node;
      if (r_index) {
        *r_index = index;
      }
      return 1;
    }
  }
  return 0;
}

static void node_output_caches_free(bNode *node)
{
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
    if (sock->ns.data) {
      // The hook is null until someone sets it. The data pointer is cleared in either case, so a
      // later call finds nothing to release.
      if (QKE_node_compbuf_release) {
        QKE_node_compbuf_release(sock->ns.data);
      }
      sock->ns.data = nullptr;
    }
  }
}

static void node_unlink(bNodeTree *ntree, bNode *node)
{
  bNodeLink *next;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = next) {
    next = link->next;
    bool uses = false;
    if (link->fromnode == node) {
      uses = true;
      if (link->tonode) {
        // The node downstream loses an input and has to be computed again. Nodes upstream keep
        // their results, so they are not tagged.
        QKE_node_tag_changed(ntree, link->tonode);
      }
    }
    else if (link->tonode == node) {
      uses = true;
    }
    if (uses) {
      QKE_node_link_remove(ntree, link);
    }
  }
}

// The order matters: links go first because they point at the sockets, and output buffers are
// released while the sockets holding them still exist.
void QKE_node_free(bNodeTree *ntree, bNode *node)
{
  node_unlink(ntree, node);
  QVI_list_unlink(&ntree->nodes, node);
  if (ntree->type == NTREE_COMPOSIT) {
    node_output_caches_free(node);
  }
  QVI_list_free_links(&node->inputs);
  QVI_list_free_links(&node->outputs);
  QKE_node_preview_free(node);
  /* A group node's type is its group tree's own record, which that tree frees with itself and
   * may have freed already (groups are freed in list order); group types free no storage. */
  if (node->type != NODE_GROUP && node->typeinfo && node->typeinfo->freestoragefunc) {
    node->typeinfo->freestoragefunc(node);
  }
  MEM_free_block(node);
}

// Frees what the tree owns but not the bNodeTree block itself, which remains with the caller.
void QKE_node_tree_free(bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  QKE_node_tree_end_exec(ntree);
  if (ntree->adt) {
    QKE_animdata_release(&ntree->id);
  }
  // Dropping all links at once leaves the node loop no links to search for each node, and no
  // neighbours are tagged on the way.
  QVI_list_free_links(&ntree->links);
  bNode *next;
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = next) {
    next = node->next;
    QKE_node_free(ntree, node);
  }
  QKE_node_group_type_free(ntree);
}

// With internal_select set, the selected nodes are duplicated within the same tree; otherwise a
// separate tree with all nodes is returned. In both cases the links are rebuilt from the new_node
// pointers once the nodes exist.
bNodeTree *QKE_node_tree_copy(bNodeTree *ntree, int internal_select)
{
  if (!ntree) {
    return nullptr;
  }
  bNodeTree *newtree;
  if (internal_select) {
    newtree = ntree;
  }
  else {
    if (node_tree_in_main(ntree)) {
      newtree = reinterpret_cast<bNodeTree *>(QKE_id_copy_generic(&ntree->id));
    }
    else {
      newtree = static_cast<bNodeTree *>(MEM_duplicate_block(ntree));
      if (newtree) {
        // The raw duplicate shares these two pointers with the source. They are cleared so that
        // the next call can give the copy its own.
        newtree->id.properties = nullptr;
        newtree->adt = nullptr;
        QKE_id_copy_properties_and_animdata(&newtree->id, &ntree->id);
      }
    }
    if (!newtree) {
      return nullptr;
    }
    // The lists still lead to the source's nodes and links, so they are emptied before anything is
    // appended. The execution stacks and the group type likewise belong to the source.
    newtree->nodes.first = newtree->nodes.last = nullptr;
    newtree->links.first = newtree->links.last = nullptr;
    newtree->stack = nullptr;
    newtree->threadstack = nullptr;
    newtree->stacksize = 0;
    newtree->init &= ~NTREE_EXEC_INIT;
    newtree->owntype = nullptr;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    // Clears leftovers of earlier copies. The link pass takes a set new_node to mean that the node
    // was copied in this call.
    node->new_node = nullptr;
  }
  // When copying within one tree, new nodes land at the end of the list being walked. Stopping at
  // the old last node keeps copies from being copied in turn.
  bNode *last = static_cast<bNode *>(ntree->nodes.last);
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    if (!internal_select || (node->flag & NODE_SELECT)) {
      bNode *nnode = QKE_node_copy(newtree, node, internal_select);
      if (internal_select && nnode) {
        // The selection moves from the original to its copy, so what the user handles next is the
        // duplicate.
        node->flag &= ~(NODE_SELECT | NODE_ACTIVE);
        nnode->flag |= NODE_SELECT;
      }
    }
    if (node == last) {
      break;
    }
  }
  bNodeLink *lastlink = static_cast<bNodeLink *>(ntree->links.last);
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = link->next) {
    // Both ends must have been copied. If A feeds B and only B is selected, the copy of B starts
    // out with that input unlinked.
    if (link->fromnode && link->tonode && link->fromnode->new_node && link->tonode->new_node) {
      // Sockets correspond by position, since the copied lists keep their order: a link from the
      // third output goes to the third output of the new node.
      const int from_index = QVI_list_index_of(&link->fromnode->outputs, link->fromsock);
      const int to_index = QVI_list_index_of(&link->tonode->inputs, link->tosock);
      bNodeSocket *fromsock = static_cast<bNodeSocket *>(
          QVI_list_link_at(&link->fromnode->new_node->outputs, from_index));
      bNodeSocket *tosock = static_cast<bNodeSocket *>(
          QVI_list_link_at(&link->tonode->new_node->inputs, to_index));
      if (fromsock && tosock) {
        QKE_node_link_add(newtree, link->fromnode->new_node, fromsock, link->tonode->new_node,
                          tosock);
      }
    }
    if (link == lastlink) {
      break;
    }
  }
  if (!internal_select && ntree->owntype) {
    // Comes after the nodes are copied, when new_node and new_sock lead from the old tree into the
    // new one.
    node_group_type_duplicate(newtree, ntree);
  }
  // The copied inputs had their link pointers cleared, and the new links are not reflected in them
  // until the order is solved.
  QKE_node_tree_solve_order(newtree);
  return newtree;
}

// One node of the tree is active overall, and besides that one per kind of datablock. Activating a
// node that uses a material takes NODE_ACTIVE_ID from other material nodes but leaves it on a node
// that uses a texture.
void QKE_node_set_active(bNodeTree *ntree, bNode *node)
{
  for (bNode *other : node_list<bNode>(ntree->nodes)) {
    other->flag &= ~NODE_ACTIVE;
    if (node->id && other->id && QKE_id_code(node->id) == QKE_id_code(other->id)) {
      other->flag &= ~NODE_ACTIVE_ID;
    }
  }
  node->flag |= NODE_ACTIVE;
  if (node->id) {
    node->flag |= NODE_ACTIVE_ID;
  }
}

// Looks at the given tree only and does not follow an opened group, unlike QKE_node_get_active_id.
bNode *QKE_node_get_active(bNodeTree *ntree)
{
  if (!ntree) {
    return nullptr;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->flag & NODE_ACTIVE) {
      return node;
    }
  }
  return nullptr;
}

// Queries by datablock kind go to the group being edited, if there is one. Only one level is
// followed: a group opened inside that group is not entered.
static bNodeTree *node_active_search_tree(bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if ((node->flag & NODE_GROUP_EDIT) && node->id) {
      return reinterpret_cast<bNodeTree *>(node->id);
    }
  }
  return ntree;
}

bNode *QKE_node_get_active_id(bNodeTree *ntree, short idtype)
{
  if (!ntree) {
    return nullptr;
  }
  ntree = node_active_search_tree(ntree);
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->id && QKE_id_code(node->id) == idtype && (node->flag & NODE_ACTIVE_ID)) {
      return node;
    }
  }
  return nullptr;
}

// Marks the first node that uses id and clears the mark on all others of that kind. When no node
// uses it, or id is null, the kind ends up with no marked node and the result is 0.
int QKE_node_set_active_id(bNodeTree *ntree, short idtype, ID *id)
{
  if (!ntree) {
    return 0;
  }
  ntree = node_active_search_tree(ntree);
  int marked = 0;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->id && QKE_id_code(node->id) == idtype) {
      if (id && !marked && node->id == id) {
        node->flag |= NODE_ACTIVE_ID;
        marked = 1;
      }
      else {
        node->flag &= ~NODE_ACTIVE_ID;
      }
    }
  }
  return marked;
}

// Affects the given tree itself, not a group opened in it.
void QKE_node_clear_active_id(bNodeTree *ntree, short idtype)
{
  if (!ntree) {
    return;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->id && QKE_id_code(node->id) == idtype) {
      node->flag &= ~NODE_ACTIVE_ID;
    }
  }
}

// Rebuilds the flag from the links, clearing it everywhere first so that sockets whose link has
// gone do not keep it.
void QKE_node_tree_socket_use_flags(bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      sock->flag &= ~SOCK_IN_USE;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      sock->flag &= ~SOCK_IN_USE;
    }
  }
  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    if (link->fromsock) {
      link->fromsock->flag |= SOCK_IN_USE;
    }
    if (link->tosock) {
      link->tosock->flag |= SOCK_IN_USE;
    }
  }
}

// Other tree kinds do not use the mark, so the call does nothing for them.
void QKE_node_tag_changed(bNodeTree *ntree, bNode *node)
{
  if (ntree->type == NTREE_COMPOSIT) {
    node->need_exec = 1;
  }
}

void QKE_node_tag_id_changed(bNodeTree *ntree, ID *id)
{
  if (!ntree || ntree->type != NTREE_COMPOSIT) {
    return;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->id == id) {
      node->need_exec = 1;
    }
  }
}

// Leaves a cleared buffer of the requested size. A buffer of the same size is reused; another size
// replaces it. If a dimension is 0, only the preview record is made sure of and an existing buffer
// stays as it was.
void QKE_node_preview_init(bNode *node, int xsize, int ysize)
{
  if (!node->preview) {
    node->preview = MEM_calloc_struct<bNodePreview>("node preview");
    if (!node->preview) {
      return;
    }
  }
  if (xsize == 0 || ysize == 0) {
    return;
  }
  bNodePreview *preview = node->preview;
  if (preview->rect && (preview->xsize != xsize || preview->ysize != ysize)) {
    MEM_free_block(preview->rect);
    preview->rect = nullptr;
  }
  // Larger than what QKE_node_preview_set_pixel addresses: 10 by 5 gives (80 + 4) * 10 = 840
  // bytes, of which the pixels take the first 200.
  const size_t bytes = size_t(16 * ysize + 4) * size_t(xsize);
  if (!preview->rect) {
    preview->rect = static_cast<unsigned char *>(MEM_alloc_block_zeroed(bytes, "node preview rect"));
    preview->xsize = short(xsize);
    preview->ysize = short(ysize);
  }
  else {
    std::memset(preview->rect, 0, bytes);
  }
}

/* An opened group's nodes draw previews; a group opened inside it never runs, and a group
 * holding itself would be opened without end. */
static void node_tree_preview_init(bNodeTree *ntree, int xsize, int ysize, bool top)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->typeinfo && (node->typeinfo->flag & NODE_PREVIEW)) {
      QKE_node_preview_init(node, xsize, ysize);
    }
    if (top && node->type == NODE_GROUP && (node->flag & NODE_GROUP_EDIT) && node->id) {
      node_tree_preview_init(reinterpret_cast<bNodeTree *>(node->id), xsize, ysize, false);
    }
  }
}

void QKE_node_tree_preview_init(bNodeTree *ntree, int xsize, int ysize)
{
  if (ntree) {
    node_tree_preview_init(ntree, xsize, ysize, true);
  }
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 0.25 gives 64.25, cut to 64. The
// upper test sits half a step below 1, so the sum in the last line cannot go past 255.
static unsigned char node_preview_byte(float value)
{
  if (value <= 0.0f) {
    return 0;
  }
  if (value > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return static_cast<unsigned char>(value * 255.0f + 0.5f);
}

void QKE_node_preview_set_pixel(bNode *node, const float col[4], int x, int y)
{
  bNodePreview *preview = node->preview;
  if (!preview || !preview->rect) {
    return;
  }
  // Pixels outside the buffer are dropped silently, so callers may pass coordinates that miss the
  // preview.
  if (x < 0 || y < 0 || x >= preview->xsize || y >= preview->ysize) {
    return;
  }
  // Rows are stored one after another with four bytes per pixel; at width 10, pixel (3, 2) starts
  // at byte 4 * 23 = 92.
  unsigned char *pixel = preview->rect + 4 * (size_t(y) * preview->xsize + x);
  for (int c = 0; c < 4; c++) {
    pixel[c] = node_preview_byte(col[c]);
  }
}

void QKE_node_preview_free(bNode *node)
{
  if (node->preview) {
    if (node->preview->rect) {
      MEM_free_block(node->preview->rect);
    }
    MEM_free_block(node->preview);
    node->preview = nullptr;
  }
}

// Releases the result buffers but keeps the nodes and sockets, so the tree can be computed again.
void QKE_node_tree_free_caches(bNodeTree *ntree)
{
  if (!ntree || ntree->type != NTREE_COMPOSIT) {
    return;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    node_output_caches_free(node);
  }
}

/* Users of a group tree among the owners of its kind. */
static void node_group_users(Main *main, bNodeTree *ngroup, bool *r_lib, bool *r_local,
                             void (*visit)(bNode *, bNodeTree *copy, ID *owner), bNodeTree *copy)
{
  // Whether a use counts as linked or local depends on the datablock that owns the tree, not on
  // the node. The visitor is called for local uses only, once for each node.
  auto scan = [&](ID *owner, bNodeTree *tree) {
    if (!tree) {
      return;
    }
    for (bNode *node : node_list<bNode>(tree->nodes)) {
      if (node->id == &ngroup->id) {
        if (owner->lib) {
          *r_lib = true;
        }
        else {
          *r_local = true;
          if (visit) {
            visit(node, copy, owner);
          }
        }
      }
    }
  };
  // A group can only be used by trees of its own kind, so one owner list is enough. Group nodes
  // that sit inside other group trees are not counted.
  if (ngroup->type == NTREE_SHADER) {
    for (Material *ma : node_list<Material>(main->materials)) {
      scan(&ma->id, ma->nodetree);
    }
  }
  else if (ngroup->type == NTREE_COMPOSIT) {
    for (Scene *sce : node_list<Scene>(main->scenes)) {
      scan(&sce->id, sce->nodetree);
    }
  }
  else if (ngroup->type == NTREE_TEXTURE) {
    for (Tex *tex : node_list<Tex>(main->textures)) {
      scan(&tex->id, tex->nodetree);
    }
  }
}

static void node_tree_become_local(Main *main, bNodeTree *ntree)
{
  ntree->id.lib = nullptr;
  ntree->id.flag = 0;
  // The name has to be unique among the local node groups, which the tree now joins.
  QKE_id_assign_unique_name(&main->node_groups, &ntree->id, nullptr);
}

// Chooses by who uses the linked group: a single user or local users only convert it in place,
// linked users only leave it alone, and a mix splits it into the linked original and a local copy.
void QKE_node_tree_make_local(bNodeTree *ntree)
{
  Main *main = G_node_main();
  if (!ntree || !ntree->id.lib || !main) {
    return;
  }
  if (ntree->id.us == 1) {
    node_tree_become_local(main, ntree);
    return;
  }
  bool lib = false, local = false;
  node_group_users(main, ntree, &lib, &local, nullptr, nullptr);
  if (!local) {
    return;
  }
  if (!lib) {
    node_tree_become_local(main, ntree);
    return;
  }
  bNodeTree *copy = QKE_node_tree_copy(ntree, 0);
  if (!copy) {
    return;
  }
  // The visitor counts the users from zero as it moves them, whatever count the copy started with.
  copy->id.us = 0;
  bool l = false, o = false;
  node_group_users(
      main, ntree, &l, &o,
      [](bNode *node, bNodeTree *newtree, ID *) {
        node->id = &newtree->id;
        newtree->id.us++;
      },
      copy);
  // Each moved node takes one user away from the original: with 5 users, 2 of them local, the copy
  // ends at 2 and the original at 3.
  ntree->id.us = short(ntree->id.us - copy->id.us);
}
