/* The compositor Time node: the default curve over its frame range, clamped outside it, and 0
 * for an empty range. */
#include <gtest/gtest.h>

#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "node_types.h"
#include "scene_types.h"

TEST_F(NodeTest, CompositeTimeMapsTheFrameRangeThroughItsCurve)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_TIME, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  ASSERT_NE(node->storage, nullptr) << "a curve mapping";
  EXPECT_EQ(node->custom1, 1);
  EXPECT_EQ(node->custom2, 250);
  struct Case {
    short start, end;
    int cfra;
    float fac;
  };
  const Case cases[] = {
      {1, 250, 1, 0.0f},   {1, 250, 250, 1.0f}, {1, 11, 6, 0.5f},
      {1, 11, -20, 0.0f},  {1, 11, 40, 1.0f},   {10, 10, 10, 0.0f},
      {20, 10, 15, 0.0f},
  };
  for (const Case &c : cases) {
    node->custom1 = c.start;
    node->custom2 = c.end;
    RenderData rd = {};
    rd.cfra = c.cfra;
    bNodeStack s_out = {};
    s_out.vec[0] = -1.0f;
    bNodeStack *out[] = {&s_out, nullptr};
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    EXPECT_NEAR(s_out.vec[0], c.fac, 1e-4f) << c.start << ".." << c.end << " at " << c.cfra;
    EXPECT_EQ(s_out.data, nullptr) << "no buffer";
  }
}
