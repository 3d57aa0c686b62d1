/* The local copy a background compositing job runs on: made from the editor's tree with its
 * cached buffers, its finished previews handed back during the job, and its results, viewer
 * images and buffers moved back at the end. Main thread only. */
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "anim_types.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_intern.h"
#include "node_types.h"

namespace {

constexpr short NODE_READY = 2, NODE_SKIPPED = 16;

bool is_viewer(const bNode *node)
{
  return node->type == CMP_NODE_VIEWER || node->type == CMP_NODE_SPLITVIEWER;
}

/* The local node's source, when it is still a node of the tree. */
bNode *source_node(bNodeTree *ntree, bNode *lnode)
{
  bNode *node = lnode->new_node;
  return node && QVI_list_index_of(&ntree->nodes, node) >= 0 ? node : nullptr;
}

void preview_move(bNode *lnode, bNode *node)
{
  if (lnode->preview && lnode->preview->rect) {
    QKE_node_preview_free(node);
    node->preview = lnode->preview;
    lnode->preview = nullptr;
  }
}

}  // namespace

bNodeTree *QKE_node_tree_localize(bNodeTree *ntree)
{
  if (!ntree) {
    return nullptr;
  }
  /* The action stays shared: set aside while the animation data is copied. */
  bAction *action = nullptr, *tmpact = nullptr;
  if (ntree->adt) {
    action = ntree->adt->action;
    tmpact = ntree->adt->tmpact;
    ntree->adt->action = ntree->adt->tmpact = nullptr;
  }
  const bool in_main = node_tree_in_main(ntree);
  bNodeTree *ltree = QKE_node_tree_copy(ntree, 0);
  if (ntree->adt) {
    ntree->adt->action = action;
    ntree->adt->tmpact = tmpact;
  }
  if (!ltree) {
    return nullptr;
  }
  if (in_main) {
    /* a job's copy is nobody's data block; the copy was sorted in among the groups */
    QKE_id_unlink_from_list(&G_node_main()->node_groups, &ltree->id);
  }
  if (ltree->adt) {
    ltree->adt->action = action;
    ltree->adt->tmpact = tmpact;
    QKE_id_user_increment(reinterpret_cast<ID *>(action));
    QKE_id_user_increment(reinterpret_cast<ID *>(tmpact));
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    bNode *lnode = node->new_node;
    node->need_exec = 0;
    if (!lnode) {
      continue;
    }
    lnode->new_node = node;
    if (is_viewer(node) && node->id) {
      Image *copy = nullptr;
      if (node->flag & NODE_DO_OUTPUT) {
        copy = QKE_image_copy(reinterpret_cast<Image *>(node->id));
      }
      lnode->id = copy ? &copy->id : nullptr;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      bNodeSocket *lsock = sock->new_sock;
      if (!lsock) {
        continue;
      }
      lsock->ns.data = sock->ns.data;
      compbuf_set_source_node(static_cast<CompBuf *>(lsock->ns.data), lnode);
      sock->ns.data = nullptr;
      lsock->new_sock = sock;
    }
  }
  return ltree;
}

void QKE_node_tree_local_sync(bNodeTree *localtree, bNodeTree *ntree)
{
  if (!localtree || !ntree) {
    return;
  }
  for (bNode *lnode : node_list<bNode>(localtree->nodes)) {
    const short exec = __atomic_load_n(&lnode->exec, __ATOMIC_ACQUIRE);
    if (!(exec & NODE_READY) || (exec & NODE_SKIPPED)) {
      continue;
    }
    if (bNode *node = source_node(ntree, lnode)) {
      preview_move(lnode, node);
    }
  }
}

void QKE_node_tree_local_merge(bNodeTree *localtree, bNodeTree *ntree)
{
  if (!localtree) {
    return;
  }
  for (bNode *lnode : node_list<bNode>(localtree->nodes)) {
    bNode *node = ntree ? source_node(ntree, lnode) : nullptr;
    if (!node) {
      continue;
    }
    preview_move(lnode, node);
    if (is_viewer(lnode) && lnode->id && (lnode->flag & NODE_DO_OUTPUT)) {
      /* the source keeps its image; the local one is freed by the merge */
      if (node->id) {
        QKE_image_merge(reinterpret_cast<Image *>(node->id),
                        reinterpret_cast<Image *>(lnode->id));
        lnode->id = nullptr;
      }
    }
    for (bNodeSocket *lsock : node_list<bNodeSocket>(lnode->outputs)) {
      bNodeSocket *sock = lsock->new_sock;
      if (!sock || QVI_list_index_of(&node->outputs, sock) < 0) {
        continue;
      }
      if (sock->ns.data != lsock->ns.data) {
        compbuf_release(static_cast<CompBuf *>(sock->ns.data));
      }
      sock->ns.data = lsock->ns.data;
      compbuf_set_source_node(static_cast<CompBuf *>(sock->ns.data), node);
      lsock->ns.data = nullptr;
    }
  }
  /* Viewer images the merge did not take are the local tree's own copies. */
  for (bNode *lnode : node_list<bNode>(localtree->nodes)) {
    if (is_viewer(lnode) && lnode->id) {
      QKE_id_free_from_list(QKE_main_list_of_idcode(QKE_globals.main, ID_IM), lnode->id);
      lnode->id = nullptr;
    }
  }
  IDP_free_property(localtree->id.properties);
  localtree->id.properties = nullptr;
  QKE_node_tree_free(localtree);
  MEM_free_block(localtree);
}
