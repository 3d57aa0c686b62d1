/* Node trees in documents: the contents writer shared by materials, textures, scenes and node
 * groups, their direct linking (restoring the pointers inside a tree) and library linking. */
#include "datablock_io.h"
#include "session_io.h"
#include "writefile_intern.h"

#include "QVO_format.h"

#include "MEM_guardedalloc.h"
#include "QKE_node_type.h"
#include "QVI_listbase.h"

#include "colortools_types.h"
#include "image_types.h"
#include "node_types.h"

#include <unordered_set>

/* Node types whose storage is a curve mapping, by tree kind. */
static bool qvo_node_storage_is_curves(int tree_type, int node_type)
{
  // A node type number only has meaning together with the tree kind: 208 is a curve node in a
  // compositing tree but not in a shader tree. Writer and reader both ask this function, so a type
  // added here changes how its storage is written as well as how it is read.
  switch (tree_type) {
    case NTREE_SHADER:
      return node_type == 110 || node_type == 111;
    case NTREE_COMPOSIT:
      return node_type == 208 || node_type == 209 || node_type == 214 || node_type == 261;
    case NTREE_TEXTURE:
      return node_type == 410 || node_type == 413;
  }
  return false;
}

static bool qvo_node_storage_is_image_user(int tree_type, int node_type)
{
  // Used only on reading, to pick the storage records whose ok field has to be set again.
  return tree_type == NTREE_COMPOSIT && (node_type == 220 || node_type == 201 || node_type == 240);
}

// Writes what hangs below the tree; the bNodeTree record itself must already have been written by
// the caller. All node records come first, then each node's storage and sockets, then the links.
void qvo_write_nodetree_contents(WriteData *wd, const bNodeTree *ntree)
{
  qvo_write_animdata(wd, ntree->adt);
  for (const bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bNode", 1, node);
  }
  for (const bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    // Dynamic nodes get their node and socket records, but their storage is left out.
    if (node->storage && node->type != NODE_DYNAMIC) {
      // A curve mapping owns further data, so it needs its own writer instead of a single struct
      // record.
      if (qvo_node_storage_is_curves(ntree->type, node->type)) {
        qvo_write_curvemapping(wd, static_cast<const CurveMapping *>(node->storage));
      }
      else if (node->typeinfo && node->typeinfo->storagename[0]) {
        qvo_write_struct(wd, QVO_CODE_DATA, node->typeinfo->storagename, 1, node->storage);
      }
      else {
        /* A type this program does not describe yet: its record is kept byte for byte. */
        qvo_write_raw(wd, QVO_CODE_DATA, MEM_block_length(node->storage), node->storage);
      }
    }
    for (const bNodeSocket *sock = static_cast<bNodeSocket *>(node->inputs.first); sock;
         sock = sock->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bNodeSocket", 1, sock);
    }
    for (const bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first); sock;
         sock = sock->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bNodeSocket", 1, sock);
    }
  }
  for (const bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link;
       link = link->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bNodeLink", 1, link);
  }
}

void qvo_write_embedded_nodetree(WriteData *wd, const bNodeTree *ntree)
{
  if (ntree) {
    // An embedded tree belongs to another data block, so it goes out under the plain data code,
    // not as a block with the node tree's ID code.
    qvo_write_struct(wd, QVO_CODE_DATA, "bNodeTree", 1, ntree);
    qvo_write_nodetree_contents(wd, ntree);
  }
}

static void qvo_write_nodetrees(WriteData *wd, ListBase *list)
{
  for (bNodeTree *ntree = static_cast<bNodeTree *>(list->first); ntree;
       ntree = static_cast<bNodeTree *>(ntree->id.next)) {
    if (!qvo_writer_selects(wd, &ntree->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_NT), "bNodeTree", 1, ntree);
    qvo_write_nodetree_contents(wd, ntree);
    qvo_write_id_properties_of(wd, &ntree->id);
  }
}

// Compares addresses only and never follows item, so item may be an address that is not in the
// list. The list itself must already be relinked.
template <typename T> static bool qvo_list_holds(const ListBase &list, const T *item)
{
  for (const T *at = static_cast<const T *>(list.first); at; at = at->next) {
    if (at == item) {
      return true;
    }
  }
  return false;
}

static void qvo_restore_sockets(FileData *fd, ListBase *list, bool inputs)
{
  qvo_relink_list(fd, list, "bNodeSocket");
  for (bNodeSocket *sock = static_cast<bNodeSocket *>(list->first); sock; sock = sock->next) {
    const bNodeSocket stored = qvo_take_pointers(fd, "bNodeSocket", sock);
    // Taking the pointers also cleared the list links just rebuilt, and the loop steps through
    // next, so both are put back at once.
    sock->next = stored.next;
    sock->prev = stored.prev;
    qvo_terminate(sock->name);
    if (inputs) {
      // Only inputs keep a link; on outputs the field stays cleared. The links are restored after
      // all sockets, so the field is handed to the data map here and checked against the surviving
      // links at the end of the tree's restore.
      sock->link = stored.link;
      qvo_relink_shared(fd, reinterpret_cast<void **>(&sock->link), "bNodeLink", 1);
    }
  }
}

/* Everything but the ID header, which the caller handles. */
static void qvo_restore_nodetree_contents(FileData *fd, bNodeTree *ntree, const bNodeTree &stored)
{
  // The execution state of the stored tree does not carry over.
  ntree->init = 0;
  ntree->stacksize = 0;
  ntree->adt = stored.adt;
  qvo_restore_animdata(fd, &ntree->adt);
  ntree->gpd = stored.gpd; /* library linking */
  ntree->nodes = stored.nodes;
  qvo_relink_list(fd, &ntree->nodes, "bNode");
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    const bNode sn = qvo_take_pointers(fd, "bNode", node);
    node->next = sn.next;
    node->prev = sn.prev;
    qvo_terminate(node->name);
    node->id = sn.id; /* library linking */
    node->lasty = 0;
    if (node->type == NODE_DYNAMIC) {
      node->custom1 = 2;
    }
    // Must make the same choice as the writer: curve storage is rebuilt together with the data it
    // owns, anything else is taken as one record.
    if (qvo_node_storage_is_curves(ntree->type, node->type)) {
      CurveMapping *cumap = static_cast<CurveMapping *>(sn.storage);
      qvo_restore_curvemapping(fd, &cumap);
      node->storage = cumap;
    }
    else {
      size_t length = 0;
      node->storage = qvo_new_data_record(fd, sn.storage, &length);
      // The record is fetched without a struct name, so its length is checked first; setting ok in
      // a record shorter than an ImageUser would write past its end.
      if (node->storage && qvo_node_storage_is_image_user(ntree->type, node->type) &&
          length >= sizeof(ImageUser)) {
        static_cast<ImageUser *>(node->storage)->ok = 1;
      }
    }
    node->inputs = sn.inputs;
    node->outputs = sn.outputs;
    qvo_restore_sockets(fd, &node->inputs, true);
    qvo_restore_sockets(fd, &node->outputs, false);
    node->preview = static_cast<bNodePreview *>(qvo_new_image_address(fd, sn.preview));
  }
  ntree->links = stored.links;
  qvo_relink_list(fd, &ntree->links, "bNodeLink");
  bNodeLink *next;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = next) {
    next = link->next;
    const bNodeLink sl = qvo_take_pointers(fd, "bNodeLink", link);
    link->next = sl.next;
    link->prev = sl.prev;
    link->fromnode = sl.fromnode;
    link->tonode = sl.tonode;
    link->fromsock = sl.fromsock;
    link->tosock = sl.tosock;
    // Many links can name the same node or socket, so these fields are looked up as shared
    // addresses and do not claim the records, which the tree's lists already own.
    qvo_relink_shared(fd, reinterpret_cast<void **>(&link->fromnode), "bNode", 1);
    qvo_relink_shared(fd, reinterpret_cast<void **>(&link->tonode), "bNode", 1);
    qvo_relink_shared(fd, reinterpret_cast<void **>(&link->fromsock), "bNodeSocket", 1);
    qvo_relink_shared(fd, reinterpret_cast<void **>(&link->tosock), "bNodeSocket", 1);
  }
  /* A link must join an output of its from-node to an input of its to-node of this tree; any
   * other is dropped so that the engine never follows it. */
  std::unordered_set<const void *> nodes, outputs, inputs;
  // Collects the addresses that really belong to this tree, so that a link's ends can be tested
  // before they are followed.
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    nodes.insert(node);
    for (bNodeSocket *sock = static_cast<bNodeSocket *>(node->inputs.first); sock;
         sock = sock->next) {
      inputs.insert(sock);
    }
    for (bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first); sock;
         sock = sock->next) {
      outputs.insert(sock);
    }
  }
  std::unordered_set<const void *> kept;
  for (bNodeLink *link = static_cast<bNodeLink *>(ntree->links.first); link; link = next) {
    next = link->next;
    // The order of the tests matters. The set lookups prove that both nodes are live members of
    // this tree before their socket lists are read. The list tests then tie each socket to its own
    // node: a link from node A that names an output of node B passes the sets but fails here.
    const bool sound = nodes.count(link->fromnode) && nodes.count(link->tonode) &&
                       outputs.count(link->fromsock) && inputs.count(link->tosock) &&
                       qvo_list_holds(link->fromnode->outputs, link->fromsock) &&
                       qvo_list_holds(link->tonode->inputs, link->tosock);
    if (sound) {
      kept.insert(link);
    }
    else {
      QVI_list_unlink(&ntree->links, link);
      /* Its node and socket fields were handed to the data map, which nulls unclaimed ones when
       * the block is done: they must not be written once the link is gone. */
      qvo_relink_shared_forget(fd, link, sizeof(*link));
      MEM_free_block(link);
    }
  }
  // Runs after the links are settled: an input that still names a link outside the kept set would
  // point at freed memory or at a link of no use to this tree. The address is only compared, not
  // followed.
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    for (bNodeSocket *sock = static_cast<bNodeSocket *>(node->inputs.first); sock;
         sock = sock->next) {
      if (sock->link && !kept.count(sock->link)) {
        sock->link = nullptr;
      }
    }
  }
}

// Returns null when the owner has no tree or its record cannot be found. Only the name of the
// embedded ID header is tidied; its pointers stay cleared, unlike those of a standalone tree.
bNodeTree *qvo_restore_embedded_nodetree(FileData *fd, const void *old)
{
  bNodeTree *ntree = static_cast<bNodeTree *>(qvo_new_struct_address(fd, old, "bNodeTree", 1));
  if (ntree) {
    const bNodeTree stored = qvo_take_pointers(fd, "bNodeTree", ntree);
    qvo_terminate(ntree->id.name);
    qvo_restore_nodetree_contents(fd, ntree, stored);
  }
  return ntree;
}

static void qvo_restore_nodetree_block(FileData *fd, Main * /*main*/, ID *id)
{
  bNodeTree *ntree = reinterpret_cast<bNodeTree *>(id);
  const bNodeTree stored = qvo_take_pointers(fd, "bNodeTree", ntree);
  // A standalone tree is a data block of its own, so its ID header gets its stored pointers back
  // before the shared restore runs.
  ntree->id = stored.id;
  qvo_restore_nodetree_contents(fd, ntree, stored);
}

// Serves both kinds of tree. The owner is the data block the references are resolved for: the tree
// itself when standalone, otherwise the block that embeds it. A null tree is accepted, so owners
// need not test first.
void qvo_resolve_nodetree(FileData *fd, const ID *owner, bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  qvo_resolve_animdata(fd, owner, ntree->adt);
  qvo_resolve_id(fd, owner, &ntree->gpd, ID_GD, 1);
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    // The type code is 0 where the other calls name one, because a node's id is not tied to a
    // single kind of data block.
    qvo_resolve_id(fd, owner, &node->id, 0, 1);
  }
}

static void qvo_resolve_nodetree_block(FileData *fd, Main * /*main*/, ID *id)
{
  qvo_resolve_nodetree(fd, id, reinterpret_cast<bNodeTree *>(id));
}

void qvo_register_nodetree_io(void)
{
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_NT)) {
    *slot = qvo_write_nodetrees;
  }
  // Direct linking has to come before library linking, which walks the node list that the first
  // step rebuilt.
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_NT)) {
    slots->direct_link = qvo_restore_nodetree_block;
    slots->lib_link = qvo_resolve_nodetree_block;
  }
}
