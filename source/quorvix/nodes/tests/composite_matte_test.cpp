/* Keying nodes on one-pixel buffers: the mattes of each keyer, the Matte output, Color Spill,
 * and stored channel numbers outside their ranges. */
#include <gtest/gtest.h>

#include <cmath>

#include "QVI_math_color.h"
#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"

struct MatteTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
  NodeChroma *chroma(bNode *node) { return static_cast<NodeChroma *>(node->storage); }
  /* Runs node on one pixel (and a key colour); r_matte gets the Matte output. */
  void key(bNode *node, const float px[4], const float key_colour[4], float r[4],
           float *r_matte = nullptr)
  {
    StackIn key_in;
    if (key_colour) {
      std::copy(key_colour, key_colour + 4, key_in.vec);
    }
    NodeRun run({{test_pixel(px)}, key_in}, 2);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    std::copy(run.result()->rect, run.result()->rect + 4, r);
    if (r_matte) {
      ASSERT_NE(run.result(1), nullptr);
      *r_matte = run.result(1)->rect[0];
    }
  }
};

TEST_F(MatteTest, LuminanceKeySoftThreshold)
{
  bNode *node = add(CMP_NODE_LUMA_MATTE);
  chroma(node)->t1 = 0.8f;
  chroma(node)->t2 = 0.2f;
  struct Case {
    float grey, alpha, expect;
  };
  /* greys have Y = their value */
  const Case cases[] = {{0.5f, 0.8f, 0.5f}, {0.5f, 0.3f, 0.3f}, {0.9f, 0.7f, 0.7f}, {0.1f, 1.0f, 0.0f}};
  for (const Case &c : cases) {
    const float px[4] = {c.grey, c.grey, c.grey, c.alpha};
    float r[4], matte;
    key(node, px, nullptr, r, &matte);
    EXPECT_NEAR(r[3], c.expect, 1e-5f) << c.grey << " " << c.alpha;
    EXPECT_NEAR(matte, c.expect, 1e-5f);
    EXPECT_NEAR(r[0], c.grey, 1e-5f) << "colour comes back";
  }
}

TEST_F(MatteTest, ChannelKeyGreenAgainstTheOthers)
{
  bNode *node = add(CMP_NODE_CHANNEL_MATTE);
  EXPECT_EQ(node->custom2, 2);
  EXPECT_EQ(chroma(node)->algorithm, 1);
  const float green[4] = {0, 1, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
  float r[4];
  key(node, green, nullptr, r);
  EXPECT_EQ(r[3], 0.0f);
  key(node, grey, nullptr, r);
  EXPECT_EQ(r[3], 1.0f);
  /* every colour space keys pure green; stored channel numbers out of range are clamped */
  for (short space : {1, 2, 3, 4}) {
    for (short bad : {0, 9}) {
      node->custom1 = space;
      chroma(node)->channel = bad;
      chroma(node)->algorithm = 0;
      node->custom2 = bad;
      key(node, grey, nullptr, r);
      EXPECT_NEAR(r[3], 1.0f, 1e-5f) << space << " " << bad;
      EXPECT_NEAR(r[1], 0.5f, 2e-3f) << "space " << space << " converts back";
    }
  }
  node->custom1 = 1;
  node->custom2 = 40;
  chroma(node)->algorithm = 1;
  key(node, green, nullptr, r);
  EXPECT_TRUE(std::isfinite(r[3]));
}

TEST_F(MatteTest, DistanceAndDifferenceKeyFalloff)
{
  bNode *dist = add(CMP_NODE_DIST_MATTE);
  const float key_colour[4] = {0.5f, 0.5f, 0.5f, 1};
  struct Case {
    float d, expect;
  };
  const Case cases[] = {{0.15f, 0.5f}, {0.05f, 0.0f}, {0.3f, 1.0f}};
  for (const Case &c : cases) {
    const float px[4] = {0.5f + c.d, 0.5f, 0.5f, 1};
    float r[4];
    key(dist, px, key_colour, r);
    EXPECT_NEAR(r[3], c.expect, 1e-5f) << c.d;
  }
  bNode *diff = add(CMP_NODE_DIFF_MATTE);
  for (const Case &c : cases) {
    /* mean absolute difference over three channels */
    const float px[4] = {0.5f + 3 * c.d, 0.5f, 0.5f, 1};
    float r[4];
    key(diff, px, key_colour, r);
    EXPECT_NEAR(r[3], c.expect, 1e-5f) << c.d;
  }
}

TEST_F(MatteTest, ColorKeyInsideEveryTolerance)
{
  bNode *node = add(CMP_NODE_COLOR_MATTE);
  const float key_colour[4] = {0.2f, 0.8f, 0.3f, 1};
  const float near_key[4] = {0.21f, 0.8f, 0.3f, 1}, far[4] = {0.8f, 0.2f, 0.3f, 0.6f};
  float r[4];
  key(node, near_key, key_colour, r);
  EXPECT_EQ(r[3], 0.0f);
  EXPECT_NEAR(r[0], 0.21f, 1e-5f);
  key(node, far, key_colour, r);
  EXPECT_EQ(r[3], 0.6f);
}

TEST_F(MatteTest, ChromaKeyRemovesTheKeyColour)
{
  bNode *node = add(CMP_NODE_CHROMA_MATTE);
  const float key_colour[4] = {0.1f, 0.8f, 0.2f, 1};
  float r[4];
  /* the key colour itself: z = 0 and its whole chroma is removed (a grey result); what is left
   * of the chroma is rounding, so the matte is kfg or 0, below 1 either way */
  key(node, key_colour, key_colour, r);
  EXPECT_LT(r[3], 0.5f);
  EXPECT_NEAR(r[0], r[1], 1e-3f);
  EXPECT_NEAR(r[1], r[2], 1e-3f);
  /* a colour towards the key but outside the cutoff keeps a partial matte */
  const float near_key[4] = {0.3f, 0.7f, 0.3f, 1};
  key(node, near_key, key_colour, r);
  EXPECT_GT(r[3], 0.0f);
  EXPECT_LT(r[3], 1.0f);
  const float red[4] = {0.9f, 0.1f, 0.1f, 1};
  key(node, red, key_colour, r);
  EXPECT_EQ(r[3], 1.0f) << "away from the key direction nothing changes";
  EXPECT_NEAR(r[0], 0.9f, 2e-3f);
}

TEST_F(MatteTest, ColorSpillGreenSimple)
{
  bNode *node = add(CMP_NODE_COLOR_SPILL);
  EXPECT_EQ(node->custom1, 2);
  const float px[4] = {0.2f, 0.6f, 0.2f, 0.9f};
  NodeRun run({{test_pixel(px)}}, 1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  const float expect[4] = {0.2f, 0.2f, 0.2f, 0.9f};
  for (int c = 0; c < 4; c++) {
    EXPECT_NEAR(run.result()->rect[c], expect[c], 1e-6f) << c;
  }
  const NodeColorspill *ncs = static_cast<const NodeColorspill *>(node->storage);
  EXPECT_EQ(ncs->uspillg, 1.0f) << "the scales are stored";
  /* a limiting channel outside 0..2 is clamped, a spill channel outside 1..3 passes on */
  static_cast<NodeColorspill *>(node->storage)->limchan = 7;
  NodeRun clamped({{test_pixel(px)}}, 1);
  clamped.exec(node);
  ASSERT_NE(clamped.result(), nullptr);
  EXPECT_NEAR(clamped.result()->rect[1], 0.2f, 1e-6f) << "limited by blue, 0.2";
  node->custom1 = 5;
  NodeRun plain({{test_pixel(px)}}, 1);
  plain.exec(node);
  ASSERT_NE(plain.result(), nullptr);
  EXPECT_EQ(plain.result()->rect[1], 0.6f);
}

TEST_F(MatteTest, NothingWithoutALinkedImage)
{
  for (int type : {CMP_NODE_LUMA_MATTE, CMP_NODE_CHANNEL_MATTE, CMP_NODE_COLOR_SPILL}) {
    bNode *node = add(type);
    const float px[4] = {0.2f, 0.6f, 0.2f, 0.9f};
    NodeRun run({{test_pixel(px)}, {}}, 2);
    run.ins[0].hasinput = 0;
    run.exec(node);
    EXPECT_EQ(run.result(), nullptr) << type;
  }
}
