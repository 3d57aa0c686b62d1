/* The node-type lists of the three tree kinds, type resolution and socket verification. */
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "colortools_types.h"
#include "image_types.h"
#include "material_types.h"
#include "node_intern.h"
#include "scene_types.h"
#include "texture_types.h"

// Keeps the node types of each tree kind in a list and ties the nodes of a tree to the records in
// it. A tree holds only a copy of the list head in alltypes, and its nodes point straight at the
// records, so the records must outlive the trees that use them. Loading resolves typeinfo first,
// because the later checks of storage length and sockets both read it. Group trees go before the
// trees of materials, scenes and textures, whose group nodes borrow their type from the group tree
// they point to.
static ListBase node_all_composit = {nullptr, nullptr};
static ListBase node_all_shaders = {nullptr, nullptr};
static ListBase node_all_textures = {nullptr, nullptr};
static ListBase node_no_types = {nullptr, nullptr};

Main *G_node_main(void)
{
  return QKE_globals.main;
}

// Compares pointers only, so a tree that belongs to no database, or a call made while there is no
// current Main, gives false.
bool node_tree_in_main(bNodeTree *ntree)
{
  Main *main = G_node_main();
  return main && QVI_list_index_of(&main->node_groups, ntree) >= 0;
}

bNodeType node_type_base(int type, const char *name, short nclass, short flag, float width,
                         float minwidth, float maxwidth, bNodeSocketType *inputs,
                         bNodeSocketType *outputs, const char *storagename, bNodeExecFn exec)
{
  // Value initialisation leaves the id, the list links and the callbacks not set below at null.
  // The null id matters: ordinary types are looked up by number together with a null id.
  bNodeType ntype = {};
  ntype.type = type;
  ntype.name = name;
  ntype.nclass = nclass;
  ntype.flag = flag;
  ntype.width = width;
  ntype.minwidth = minwidth;
  ntype.maxwidth = maxwidth;
  ntype.inputs = inputs;
  ntype.outputs = outputs;
  QVI_str_copy_bounded(ntype.storagename, storagename ? storagename : "",
                       sizeof(ntype.storagename));
  ntype.execfunc = exec;
  return ntype;
}

// Filled by a function call during static initialisation, so static initialisers in other source
// files cannot count on its contents.
static const bNodeType node_group_typeinfo = node_type_base(
    NODE_GROUP, "Group", NODE_CLASS_GROUP, NODE_OPTIONS, 120.0f, 60.0f, 200.0f, nullptr, nullptr,
    "", nullptr);

const bNodeType *node_group_static_type(void)
{
  return &node_group_typeinfo;
}

ListBase *QKE_node_type_list(int tree_type)
{
  switch (tree_type) {
    case NTREE_SHADER:
      return &node_all_shaders;
    case NTREE_COMPOSIT:
      return &node_all_composit;
    case NTREE_TEXTURE:
      return &node_all_textures;
  }
  return nullptr;
}

// The pair of number and id identifies a type. Registering the same pair twice keeps the first
// record, while several NODE_DYNAMIC types can coexist as long as their ids differ.
void QKE_node_type_register(ListBase *typelist, const bNodeType *ntype)
{
  for (bNodeType *found : node_list<bNodeType>(*typelist)) {
    if (found->type == ntype->type && found->id == ntype->id) {
      return;
    }
  }
  bNodeType *copy = static_cast<bNodeType *>(MEM_alloc_block(sizeof(bNodeType), "node type"));
  if (!copy) {
    return;
  }
  // A shallow copy: the name and the socket template arrays stay shared with the caller's record
  // and have to live as long as the list entry.
  std::memcpy(copy, ntype, sizeof(bNodeType));
  copy->next = copy->prev = nullptr;
  QVI_list_push_back(typelist, copy);
}

// Script types own their name, both template arrays and each socket name in them, unlike types
// whose strings are literals. The arrays end at the entry with type -1, so the names must be freed
// before the array that holds them.
static void node_script_type_free(bNodeType *ntype)
{
  for (bNodeSocketType *templates : {ntype->inputs, ntype->outputs}) {
    if (!templates) {
      continue;
    }
    for (bNodeSocketType *st = templates; st->type != -1; st++) {
      MEM_free_block(const_cast<char *>(st->name));
    }
    MEM_free_block(templates);
  }
  MEM_free_block(const_cast<char *>(ntype->name));
}

void QKE_node_types_remove_script(ListBase *typelist)
{
  bNodeType *next;
  for (bNodeType *ntype = static_cast<bNodeType *>(typelist->first); ntype; ntype = next) {
    // Read the successor now, since the record may be freed below.
    next = ntype->next;
    // The generic NODE_DYNAMIC type has a null id and stays in the list; it is the fallback for
    // script nodes without a type of their own.
    if (ntype->type == NODE_DYNAMIC && ntype->id) {
      QVI_list_unlink(typelist, ntype);
      node_script_type_free(ntype);
      MEM_free_block(ntype);
    }
  }
}

void QKE_node_system_init(void)
{
  // One filled list is enough to count as initialised, which makes repeated calls harmless.
  if (node_all_shaders.first || node_all_composit.first || node_all_textures.first) {
    return;
  }
  QKE_node_composite_register_types(&node_all_composit);
  QKE_node_shader_register_types(&node_all_shaders);
  QKE_node_texture_register_types(&node_all_textures);
}

void QKE_node_system_free(void)
{
  // Must come before the lists are freed: QVI_list_free_links releases the records only, and the
  // heap names and templates of script types would be lost with them.
  QKE_node_types_remove_script(&node_all_shaders);
  QVI_list_free_links(&node_all_composit);
  QVI_list_free_links(&node_all_shaders);
  QVI_list_free_links(&node_all_textures);
}

static bNodeType *node_type_lookup(bNodeTree *ntree, int type, ID *id)
{
  for (bNodeType *nt : node_list<bNodeType>(ntree->alltypes)) {
    if (nt->type == type && nt->id == id) {
      return nt;
    }
  }
  return nullptr;
}

// Resolves typeinfo anew for each node and deletes the nodes that end up without a type, so
// pointers to nodes held across this call may be stale afterwards.
void QKE_node_tree_init_types(bNodeTree *ntree)
{
  ListBase *list = QKE_node_type_list(ntree->type);
  if (list) {
    // Copies the head, not the records. Later additions at the end of a non-empty list are still
    // reached through the next pointers.
    ntree->alltypes = *list;
  }
  else {
    ntree->alltypes = node_no_types;
    std::printf("Error: no type definitions for nodes\n");
  }
  bNode *next;
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = next) {
    next = node->next;
    node->typeinfo = nullptr;
    if (node->type == NODE_DYNAMIC) {
      /* Script node types are never registered here: such nodes are removed below and no
       * script runs. A matching type added later by a scripting layer is still found. */
      bNodeType *found = nullptr;
      if (node->id) {
        found = node_type_lookup(ntree, NODE_DYNAMIC, node->id);
        if (found) {
          node->custom1 = 16;
        }
        else {
          // No type is registered for this particular script, so the generic one with a null id
          // stands in.
          found = node_type_lookup(ntree, NODE_DYNAMIC, nullptr);
          if (found) {
            node->storage = ntree;
          }
        }
      }
      else {
        found = node_type_lookup(ntree, NODE_DYNAMIC, nullptr);
      }
      node->typeinfo = found;
      if (found) {
        node_call_init(ntree, node, found);
      }
    }
    else if (node->type == NODE_GROUP) {
      if (node->id && QKE_id_code(node->id) == ID_NT) {
        // Borrowed from the group tree. If that tree has no owntype yet, the node is removed
        // below, so group types have to be built before the trees that use them are resolved.
        node->typeinfo = reinterpret_cast<bNodeTree *>(node->id)->owntype;
      }
    }
    else {
      node->typeinfo = node_type_lookup(ntree, node->type, nullptr);
    }
    if (!node->typeinfo) {
      std::printf("Error: Node type %s doesn't exist anymore, removed\n", node->name);
      /* The node's storage can no longer be freed through its type. */
      if (node->type != NODE_DYNAMIC && node->storage) {
        // Script nodes are kept out because their storage can be the tree pointer assigned above,
        // which is not a block of their own.
        MEM_free_block(node->storage);
      }
      node->storage = nullptr;
      // Also removes the links at both ends of the node, so none is left pointing at freed
      // sockets.
      QKE_node_free(ntree, node);
    }
  }
  ntree->init |= NTREE_TYPE_INIT;
}

// With a null list the socket is returned unattached and the caller has to place it;
// QKE_node_verify_socket_list relies on this to set the order itself.
bNodeSocket *QKE_node_socket_make(ListBase *lb, const bNodeSocketType *stype)
{
  bNodeSocket *sock = MEM_calloc_struct<bNodeSocket>("sock");
  if (!sock) {
    return nullptr;
  }
  QVI_str_copy_bounded(sock->name, stype->name, sizeof(sock->name));
  sock->type = short(stype->type);
  // Templates write 0 for no limit. A SOCK entry carries 1 and keeps it, while SOCKN and OSOCK
  // entries carry 0 and become NODE_LINK_LIMIT_UNLIMITED.
  sock->limit = short(stype->limit == 0 ? NODE_LINK_LIMIT_UNLIMITED : stype->limit);
  sock->ns.vec[0] = stype->val1;
  sock->ns.vec[1] = stype->val2;
  sock->ns.vec[2] = stype->val3;
  sock->ns.vec[3] = stype->val4;
  sock->ns.min = stype->min;
  sock->ns.max = stype->max;
  sock->tosock = stype->internsock;
  sock->to_index = stype->own_index;
  if (lb) {
    QVI_list_push_back(lb, sock);
  }
  return sock;
}

// Appends without looking at what is there, so the node's socket lists should be empty. Each array
// ends at the entry with type -1.
void QKE_node_sockets_from_type(bNode *node, const bNodeType *ntype)
{
  if (ntype->inputs) {
    for (const bNodeSocketType *st = ntype->inputs; st->type != -1; st++) {
      QKE_node_socket_make(&node->inputs, st);
    }
  }
  if (ntype->outputs) {
    for (const bNodeSocketType *st = ntype->outputs; st->type != -1; st++) {
      QKE_node_socket_make(&node->outputs, st);
    }
  }
}

static void node_socket_remove(bNodeTree *ntree, ListBase *lb, bNodeSocket *sock)
{
  bNodeLink *next;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = next) {
    next = link->next;
    if (link->fromsock == sock || link->tosock == sock) {
      QKE_node_link_remove(ntree, link);
    }
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    for (bNodeSocket *input : node_list<bNodeSocket>(node->inputs)) {
      // The link is read through the input itself, so this also reaches an input whose link is not
      // in the tree's list.
      if (input->link && input->link->fromsock == sock) {
        input->link = nullptr;
      }
    }
  }
  QVI_list_unlink_free(lb, sock);
}

// Makes the socket list agree with the templates in content and order while keeping the sockets,
// and so the links and values, that still fit. A null template array means the type has no sockets
// on this side, and all of them go.
void QKE_node_verify_socket_list(bNodeTree *ntree, ListBase *lb, bNodeSocketType *stype)
{
  if (!stype) {
    bNodeSocket *next;
    for (bNodeSocket *sock = static_cast<bNodeSocket *>(lb->first); sock; sock = next) {
      next = sock->next;
      node_socket_remove(ntree, lb, sock);
    }
    return;
  }
  for (bNodeSocketType *st = stype; st->type != -1; st++) {
    bNodeSocket *match = nullptr;
    for (bNodeSocket *sock : node_list<bNodeSocket>(*lb)) {
      // Both parts must agree, so a renamed template or one with another index gets a new socket,
      // and the old one is removed with its links.
      if (sock->to_index == st->own_index && std::strncmp(sock->name, st->name, 32) == 0) {
        match = sock;
        break;
      }
    }
    if (match) {
      /* A retyped socket keeps its four stored floats. */
      match->type = short(st->type);
      match->limit = short(st->limit == 0 ? NODE_LINK_LIMIT_UNLIMITED : st->limit);
      match->ns.min = st->min;
      match->ns.max = st->max;
      match->tosock = st->internsock;
      // Taking the match out of the list keeps a second template with the same name and index from
      // claiming it, and leaves only unwanted sockets behind.
      QVI_list_unlink(lb, match);
    }
    else {
      match = QKE_node_socket_make(nullptr, st);
    }
    // The template array is shared by the nodes of this type, so its sock field is scratch space
    // for this call and is cleared again below.
    st->sock = match;
  }
  bNodeSocket *next;
  // What remains matched no template.
  for (bNodeSocket *sock = static_cast<bNodeSocket *>(lb->first); sock; sock = next) {
    next = sock->next;
    node_socket_remove(ntree, lb, sock);
  }
  // Appending in template order restores the order the type defines. For templates A, B, C and
  // stored sockets C, A, X, the result is the old A, a new B and the old C. An entry whose
  // allocation failed is skipped.
  for (bNodeSocketType *st = stype; st->type != -1; st++) {
    if (st->sock) {
      QVI_list_push_back(lb, st->sock);
      st->sock = nullptr;
    }
  }
}

bool node_type_keeps_stored_sockets(const bNodeType *ntype);

/* Bytes a type's storage record must hold; 0 for names this table does not know. */
static size_t node_storage_size(const char *storagename)
{
  static const struct {
    const char *name;
    size_t size;
  } sizes[] = {{"NodeGeometry", sizeof(NodeGeometry)}, {"TexMapping", sizeof(TexMapping)},
               {"ColorBand", sizeof(ColorBand)},       {"Tex", sizeof(Tex)},
               {"ImageUser", sizeof(ImageUser)},       {"TexNodeOutput", sizeof(TexNodeOutput)},
               {"CurveMapping", sizeof(CurveMapping)}};
  for (const auto &row : sizes) {
    if (std::strcmp(row.name, storagename) == 0) {
      return row.size;
    }
  }
  return 0;
}

/* A loaded storage record too short for its type is replaced by a fresh one, so that nodes
 * never read past a record a document cut short. */
static void node_storage_verify(bNodeTree *ntree, bNode *node)
{
  const bNodeType *ntype = node->typeinfo;
  if (!node->storage || !ntype->storagename[0]) {
    return;
  }
  const size_t needed = node_storage_size(ntype->storagename);
  // Storage names missing from the size table give 0 and are left alone, as no length can be
  // demanded of them.
  if (needed == 0 || MEM_block_length(node->storage) >= needed) {
    return;
  }
  std::printf("Node %s: stored settings too short, reset\n", node->name);
  MEM_free_block(node->storage);
  // Cleared before the init callback, which then starts from a node without storage; a type with
  // no callback leaves it null.
  node->storage = nullptr;
  node_call_init(ntree, node, ntype);
}

void QKE_node_tree_verify_types(bNodeTree *ntree)
{
  QKE_node_tree_init_types(ntree);
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->typeinfo) {
      node_storage_verify(ntree, node);
    }
    if (node->typeinfo && !node_type_keeps_stored_sockets(node->typeinfo)) {
      QKE_node_verify_socket_list(ntree, &node->inputs, node->typeinfo->inputs);
      QKE_node_verify_socket_list(ntree, &node->outputs, node->typeinfo->outputs);
    }
  }
}

/* Loaded trees are verified, then sorted so that levels and input links match the file. */
static void node_tree_load_verify(bNodeTree *ntree)
{
  QKE_node_tree_verify_types(ntree);
  QKE_node_tree_solve_order(ntree);
}

void QKE_node_verify_all_trees(Main *main)
{
  // Two passes over the groups: the second resolves them again once each has been through
  // QKE_node_group_make_type, so group nodes inside groups see the records that call left.
  for (bNodeTree *ntree : node_list<bNodeTree>(main->node_groups)) {
    QKE_node_tree_verify_types(ntree);
    QKE_node_group_make_type(ntree);
  }
  for (bNodeTree *ntree : node_list<bNodeTree>(main->node_groups)) {
    node_tree_load_verify(ntree);
  }
  for (Material *ma : node_list<Material>(main->materials)) {
    if (ma->nodetree) {
      node_tree_load_verify(ma->nodetree);
    }
  }
  for (Scene *sce : node_list<Scene>(main->scenes)) {
    if (sce->nodetree) {
      node_tree_load_verify(sce->nodetree);
    }
  }
  for (Tex *tex : node_list<Tex>(main->textures)) {
    if (tex->nodetree) {
      node_tree_load_verify(tex->nodetree);
    }
  }
}

void QKE_node_storage_free_curves(bNode *node)
{
  QKE_curvemapping_destroy(static_cast<CurveMapping *>(node->storage));
  node->storage = nullptr;
}

void QKE_node_storage_free_standard(bNode *node)
{
  MEM_free_block(node->storage);
  node->storage = nullptr;
}

// Replaces the pointer that QKE_node_copy took over byte for byte, so that the two nodes do not
// free the same curves.
void QKE_node_storage_copy_curves(bNode *orig, bNode *target)
{
  target->storage = QKE_curvemapping_duplicate(static_cast<CurveMapping *>(orig->storage));
}

// Duplicates the block only; pointers stored inside it still lead to the same data in both nodes.
void QKE_node_storage_copy_standard(bNode *orig, bNode *target)
{
  target->storage = MEM_duplicate_block(orig->storage);
}
