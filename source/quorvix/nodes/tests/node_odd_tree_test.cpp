/* Trees of odd shape run to the end in each kind of tree: a group holding a group node of
 * itself (as a stored file or a script setting the group node's tree may leave it), and a node
 * linked into itself. */
#include <cstring>
#include <string>

#include "RE_shading.h"
#include "RE_texture.h"
#include "node_test_fixture.h"
#include "node_type_codes.h"
#include "node_types.h"
#include "scene_types.h"

class OddTreeTest : public NodeTest {
 protected:
  /* The outer tree comes first in the list so that it is freed before the group its group
   * node's type belongs to. */
  bNodeTree *outer_with_self_holding_group(int kind, int inner_type, bNode **r_gnode)
  {
    bNodeTree *outer = tree(kind);
    bNodeTree *group = tree(kind);
    std::strcpy(group->id.name, "NTSelf");
    EXPECT_NE(QKE_node_add(group, inner_type, nullptr, nullptr), nullptr);
    QKE_node_group_make_type(group);
    bNode *nested = QKE_node_add(group, NODE_GROUP, group, nullptr);
    EXPECT_NE(nested, nullptr);
    bNode *gnode = QKE_node_add(outer, NODE_GROUP, group, nullptr);
    EXPECT_NE(gnode, nullptr);
    /* opened, as an editor leaves them, so previews look into them */
    nested->flag |= NODE_GROUP_EDIT;
    gnode->flag |= NODE_GROUP_EDIT;
    QKE_node_tree_solve_order(group);
    QKE_node_tree_solve_order(outer);
    *r_gnode = gnode;
    return outer;
  }
};

TEST_F(OddTreeTest, GroupHoldingItselfRunsInEachKindOfTree)
{
  /* a time node in the group makes the group node follow the frame; without one the nested
   * group node is looked at too */
  const struct {
    int kind, inner_type, time_dependent;
  } cases[] = {
      {NTREE_SHADER, SH_NODE_VALUE, 0},
      {NTREE_COMPOSIT, CMP_NODE_TIME, 1},
      {NTREE_COMPOSIT, CMP_NODE_VALUE, 0},
      {NTREE_TEXTURE, TEX_NODE_CURVE_TIME, 1},
      {NTREE_TEXTURE, TEX_NODE_CHECKER, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.inner_type);
    bNode *gnode = nullptr;
    bNodeTree *outer = outer_with_self_holding_group(c.kind, c.inner_type, &gnode);
    ASSERT_NE(gnode, nullptr);
    bNodeTree *group = reinterpret_cast<bNodeTree *>(gnode->id);
    QKE_node_tree_preview_init(outer, 8, 8);

    /* the group's own nodes get one stack slot each, after the outer tree's */
    const int size = QKE_node_tree_begin_exec(outer);
    int group_outputs = 0;
    for (bNode *node = static_cast<bNode *>(group->nodes.first); node; node = node->next) {
      group_outputs += QVI_list_count(&node->outputs);
    }
    EXPECT_EQ(size, QVI_list_count(&gnode->outputs) + group_outputs);
    QKE_node_tree_end_exec(outer);

    if (c.kind == NTREE_SHADER) {
      ShadingPoint shi;
      std::memset(&shi, 0, sizeof(shi));
      ShadingOutput shr;
      QKE_node_shader_execute(outer, &shi, &shr);
      QKE_node_tree_end_exec(outer);
    }
    else if (c.kind == NTREE_COMPOSIT) {
      RenderData rd = {};
      rd.threads = 1;
      rd.cfra = 1;
      QKE_node_tree_composite_execute(outer, &rd, 1);
      EXPECT_EQ(QKE_node_tree_tag_time_dependent(outer), c.time_dependent);
    }
    else {
      EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(outer), c.time_dependent);
      TextureSampleResult res = {};
      float co[3] = {}, dx[3] = {}, dy[3] = {};
      QKE_node_texture_execute(outer, &res, co, dx, dy, 0, 0, nullptr, 0, 1, 0, nullptr,
                               nullptr);
      QKE_node_tree_end_exec(outer);
    }
  }
}

TEST_F(OddTreeTest, NodeLinkedIntoItselfIsACycleAndDoesNotRun)
{
  /* a texture node feeding itself would call its own delegate without end */
  const struct {
    int kind, type, output;
  } cases[] = {
      {NTREE_SHADER, SH_NODE_MATH, SH_NODE_OUTPUT},
      {NTREE_COMPOSIT, CMP_NODE_MATH, CMP_NODE_COMPOSITE},
      {NTREE_TEXTURE, TEX_NODE_MATH, TEX_NODE_OUTPUT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    bNodeTree *t = tree(c.kind);
    bNode *math = QKE_node_add(t, c.type, nullptr, nullptr);
    bNode *output = QKE_node_add(t, c.output, nullptr, nullptr);
    ASSERT_TRUE(math && output);
    link(t, math, 0, output, 0);
    bNodeLink *self = link(t, math, 0, math, 0);
    QKE_node_tree_solve_order(t);
    EXPECT_FALSE(QKE_node_link_is_valid(self));
    if (c.kind == NTREE_COMPOSIT) {
      RenderData rd = {};
      rd.threads = 1;
      rd.cfra = 1;
      QKE_node_tag_changed(t, math);
      testing::internal::CaptureStdout();
      QKE_node_tree_composite_execute(t, &rd, 0);
      EXPECT_NE(testing::internal::GetCapturedStdout().find("Math skipped, cyclic dependency"),
                std::string::npos);
      continue;
    }
    QKE_node_tree_begin_exec(t);
    EXPECT_EQ(math->need_exec, 0);
    if (c.kind == NTREE_SHADER) {
      ShadingPoint shi;
      std::memset(&shi, 0, sizeof(shi));
      ShadingOutput shr;
      QKE_node_shader_execute(t, &shi, &shr);
    }
    else {
      TextureSampleResult res = {};
      float co[3] = {}, dx[3] = {}, dy[3] = {};
      QKE_node_texture_execute(t, &res, co, dx, dy, 0, 0, nullptr, 0, 1, 0, nullptr, nullptr);
    }
    QKE_node_tree_end_exec(t);
  }
}

TEST_F(OddTreeTest, MapValueNodesInACycleEndTheirWalk)
{
  /* whether Map Value makes a value follows what feeds it; around a cycle (its one input taken
   * by the cycle's link) that walk ends */
  for (const int length : {1, 2, 3}) {
    SCOPED_TRACE(length);
    bNodeTree *t = tree(NTREE_COMPOSIT);
    bNode *maps[3] = {};
    for (int a = 0; a < length; a++) {
      maps[a] = QKE_node_add(t, CMP_NODE_MAP_VALUE, nullptr, nullptr);
      ASSERT_NE(maps[a], nullptr);
    }
    bNode *composite = QKE_node_add(t, CMP_NODE_COMPOSITE, nullptr, nullptr);
    for (int a = 0; a < length; a++) {
      link(t, maps[a], 0, maps[(a + 1) % length], 0);
    }
    link(t, maps[length - 1], 0, composite, 0);
    QKE_node_tree_solve_order(t);
    RenderData rd = {};
    rd.threads = 2;
    rd.cfra = 1;
    for (bNode *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
      QKE_node_tag_changed(t, node);
    }
    QKE_node_tree_composite_execute(t, &rd, 0);
    EXPECT_EQ(t->stack, nullptr); /* the run came to its end */
  }
}
