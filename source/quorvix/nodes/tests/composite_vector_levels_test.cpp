/* Vector and value nodes (Normal, Normalize, Map Value, Vector Curves) and the Levels node's
 * measurements and histogram. */
#include <gtest/gtest.h>

#include <cmath>

#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "texture_types.h"

// Runs each node through NodeRun, which feeds constants or buffers in and releases the buffers on
// its stacks when it goes out of scope. Results are read from the output stack's vec when the node
// yields a constant and from result() when it yields a buffer. Several tests change the node's
// settings between runs, so the order of their steps matters.
struct VectorLevelsTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
};

TEST_F(VectorLevelsTest, NormalDotProduct)
{
  bNode *node = add(CMP_NODE_NORMAL);
  NodeRun constant({{nullptr, {0.0f, 0.6f, 0.8f, 0.0f}}}, 2);
  constant.exec(node);
  EXPECT_EQ(constant.outs[0].vec[2], 1.0f);
  // The default normal is (0, 0, 1) and the dot product is negated: -(0.8 * 1) = -0.8.
  EXPECT_NEAR(constant.outs[1].vec[0], -0.8f, 1e-6f);
  NodeRun buffer({{test_buf(2, 1, CBUF_VECTOR3, [](int x, int, int c) { return c == 2 ? float(x) : 0.0f; })}},
                 2);
  buffer.exec(node);
  EXPECT_EQ(buffer.result(0), nullptr);
  ASSERT_NE(buffer.result(1), nullptr);
  EXPECT_NEAR(buffer.result(1)->rect[1], -1.0f, 1e-6f);
  // The last argument is a bit mask: 2 sets bit 1, marking output 1 unused, so no buffer may be
  // made for it even though the input is one.
  NodeRun unused({{test_buf(2, 1, CBUF_VECTOR3, [](int, int, int) { return 1.0f; })}}, 2, 2);
  unused.exec(node);
  EXPECT_EQ(unused.result(1), nullptr);
}

TEST_F(VectorLevelsTest, NormalizeStretchesAndIgnoresMarkers)
{
  bNode *node = add(CMP_NODE_NORMALIZE);
  struct Case {
    const char *name;
    float values[4], expect[4];
  };
  // In the first case 20000 is beyond the limits and does not count towards the range, which is 2
  // to 4. So 3 becomes (3 - 2) / 2 = 0.5, and 20000 is clamped to 1.
  const Case cases[] = {
      {"range", {2.0f, 4.0f, 3.0f, 20000.0f}, {0.0f, 1.0f, 0.5f, 1.0f}},
      {"constant image unchanged", {0.7f, 0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f, 0.7f}},
      /* min 10001 and max -10001: a negative scale that clamps every value to an end */
      {"all beyond the limits", {-20000.0f, 20000.0f, 30000.0f, -30000.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NodeRun run({{test_buf(4, 1, CBUF_VALUE, [&c](int x, int, int) { return c.values[x]; })}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int x = 0; x < 4; x++) {
      EXPECT_NEAR(run.result()->rect[x], c.expect[x], 1e-6f) << x;
    }
  }
}

TEST_F(VectorLevelsTest, MapValueClampsUpperLast)
{
  bNode *node = add(CMP_NODE_MAP_VALUE);
  TexMapping *map = static_cast<TexMapping *>(node->storage);
  ASSERT_NE(map, nullptr);
  map->loc[0] = 1.0f;
  map->size[0] = 2.0f;
  NodeRun plain({{nullptr, {0.5f}}}, 1);
  plain.exec(node);
  // The offset comes before the size: (0.5 + 1) * 2 = 3, where the other order would give 2.
  EXPECT_FLOAT_EQ(plain.outs[0].vec[0], 3.0f);
  map->flag = 3;
  map->min[0] = 5.0f;
  map->max[0] = 4.0f;
  NodeRun clamped({{test_buf(2, 1, CBUF_VALUE, [](int, int, int) { return 0.5f; })}}, 1);
  clamped.exec(node);
  ASSERT_NE(clamped.result(), nullptr);
  // The mapped 3 is first raised to the minimum 5, then lowered to the maximum 4. Clamping in the
  // other order would end at 5.
  EXPECT_EQ(clamped.result()->rect[0], 4.0f) << "min above max ends at max";
}

TEST_F(VectorLevelsTest, VectorCurvesMakeOnlyAConstant)
{
  bNode *node = add(CMP_NODE_CURVE_VEC);
  NodeRun run({{test_buf(2, 1, CBUF_VECTOR3, [](int, int, int) { return 0.3f; }), {0.1f, 0.2f, 0.3f, 0.4f}}}, 1);
  // A marker value that shows whether the node touches the fourth component.
  run.outs[0].vec[3] = 9.0f;
  run.exec(node);
  EXPECT_EQ(run.result(), nullptr);
  EXPECT_EQ(run.outs[0].vec[3], 9.0f) << "the fourth component is not written";
}

TEST_F(VectorLevelsTest, LevelsMeanDeviationAndBins)
{
  bNode *node = add(CMP_NODE_LEVELS);
  EXPECT_EQ(node->custom1, 1);
  node->custom1 = 2; /* RED */
  // The node needs a preview to draw its histogram into; the last part of this test reads it.
  QKE_node_preview_init(node, 0, 0);
  struct Case {
    const char *name;
    float reds[4], alphas[4];
    float mean, deviation;
  };
  // The deviation divides by the counted pixels minus one. For the four pixels the squared
  // differences from 0.25 sum to 0.05, divided by 3. With one counted pixel that divisor would be
  // 0, and the expected deviation is 0.
  const Case cases[] = {
      {"four pixels", {0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1, 1}, 0.25f, std::sqrt(0.05f / 3.0f)},
      {"transparent ones do not count", {0.1f, 0.9f, 0.3f, 0.9f}, {1, 0, 1, 0}, 0.2f,
       std::sqrt(0.02f)},
      {"one counted pixel", {0.6f, 0.1f, 0.1f, 0.1f}, {1, 0, 0, 0}, 0.6f, 0.0f},
      {"none counted", {0.6f, 0.1f, 0.1f, 0.1f}, {0, 0, 0, 0}, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NodeRun run({{test_buf(4, 1, CBUF_RGBA,
                           [&c](int x, int, int ch) { return ch == 3 ? c.alphas[x] : c.reds[x]; })}},
                2);
    run.exec(node);
    EXPECT_NEAR(run.outs[0].vec[0], c.mean, 1e-6f);
    EXPECT_NEAR(run.outs[1].vec[0], c.deviation, 1e-6f);
    EXPECT_TRUE(std::isfinite(run.outs[1].vec[0]));
  }
  /* values below 0 go into bin 0: the first preview column is one full red bar, the next ones
   * grey */
  NodeRun negative({{test_buf(3, 1, CBUF_RGBA, [](int, int, int ch) { return ch == 3 ? 1.0f : -0.4f; })}},
                   2);
  negative.exec(node);
  ASSERT_NE(node->preview, nullptr);
  ASSERT_NE(node->preview->rect, nullptr);
  const unsigned char *bottom = node->preview->rect;
  EXPECT_EQ(bottom[0], 255);
  EXPECT_EQ(bottom[1], 0);
  // Four bytes per pixel, so this is the red byte of column 10 in the first row, away from the bar
  // in column 0.
  EXPECT_EQ(bottom[4 * 10 + 0], 204) << "grey";
}
