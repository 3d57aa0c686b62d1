/* A node editor area without windows: the space in its area and main region, the scene of the
 * edit fixture, the node types registered and the editor's operators defined; trees are built
 * with the node library. */
#pragma once

#include "node_intern.h"

#include "edit_context_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include <vector>

#include "node_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

class NodeEditorTest : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QKE_node_system_init();
    QKE_node_hooks_install();
    node_operatortypes_register();
    snode.spacetype = SPACE_NODE;
    area.spacetype = SPACE_NODE;
    QVI_list_push_back(&area.spacedata, &snode);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = 512;
    region.v2d.cur = {0, 512, 0, 512};
    region.v2d.mask = {0, 511, 0, 511};
    CTX_set_window_manager(C, &wm);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    QVI_list_free_links(&wm.queue);
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    CTX_set_window_manager(C, nullptr);
    /* Users before the groups whose types their nodes point at. */
    for (auto it = trees.rbegin(); it != trees.rend(); ++it) {
      QKE_node_tree_free(*it);
      MEM_free_block(*it);
    }
    EditContextFixture::TearDown();
    QKE_node_system_free();
  }
  /* A free-standing tree the fixture frees. */
  bNodeTree *tree(int kind)
  {
    bNodeTree *t = QKE_node_tree_add(kind);
    trees.push_back(t);
    return t;
  }
  /* The editor shows t as its owner's tree, nothing open. */
  void show(bNodeTree *t, int kind)
  {
    snode.treetype = kind;
    snode.id = &scene->id;
    snode.nodetree = snode.edittree = t;
  }
  bNode *add(bNodeTree *t, int type, float x = 0, float y = 0)
  {
    bNode *node = QKE_node_add(t, type, nullptr, nullptr);
    EXPECT_NE(node, nullptr) << type;
    if (node) {
      node->locx = x;
      node->locy = y;
    }
    return node;
  }
  static bNodeSocket *in(bNode *node, int i)
  {
    return static_cast<bNodeSocket *>(QVI_list_link_at(&node->inputs, i));
  }
  static bNodeSocket *out(bNode *node, int i)
  {
    return static_cast<bNodeSocket *>(QVI_list_link_at(&node->outputs, i));
  }
  bool queued(unsigned code, void *ref)
  {
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      if (WM_notifier_code(note) == code && note->reference == ref) {
        return true;
      }
    }
    return false;
  }
  /* Lays the edited tree out as the draw does, without button blocks. */
  void layout()
  {
    node_tree_layout(C, snode.edittree);
  }
  SpaceNode snode = {};
  ScrArea area = {};
  ARegion region = {};
  std::vector<bNodeTree *> trees;
};
