/* A fixture with the three type lists filled, and helpers that build trees by socket index. */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "MEM_guardedalloc.h"

#include "QKE_node.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

/* Brackets a test with the setup and release of the node system and keeps the trees the test
   makes. A tree made through tree() belongs to the fixture, so a test must not free it itself.
   TearDown frees the contents of a tree, then its block, in creation order and before the type
   lists go. */
class NodeTest : public testing::Test {
 protected:
  void SetUp() override { QKE_node_system_init(); }
  void TearDown() override
  {
    for (bNodeTree *tree : trees_) {
      QKE_node_tree_free(tree);
      MEM_free_block(tree);
    }
    QKE_node_system_free();
  }
  bNodeTree *tree(int type)
  {
    bNodeTree *t = QKE_node_tree_add(type);
    trees_.push_back(t);
    return t;
  }
  static bNodeSocket *in(bNode *node, int index)
  {
    return static_cast<bNodeSocket *>(QVI_list_link_at(&node->inputs, index));
  }
  static bNodeSocket *out(bNode *node, int index)
  {
    return static_cast<bNodeSocket *>(QVI_list_link_at(&node->outputs, index));
  }
  static bNodeLink *link(bNodeTree *t, bNode *from, int from_index, bNode *to, int to_index)
  {
    return QKE_node_link_add(t, from, out(from, from_index), to, in(to, to_index));
  }

  std::vector<bNodeTree *> trees_;
};
