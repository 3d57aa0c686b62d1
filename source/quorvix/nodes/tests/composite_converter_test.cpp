/* Converter nodes on small buffers and constants: Math operations, Separate and Combine,
 * Alpha Convert, ID Mask, Set Alpha, ColorRamp and RGB to BW. */
#include <gtest/gtest.h>

#include <cmath>

#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "scene_types.h"

// Small inputs go through converter nodes and the values that come out are compared with
// hand-worked ones. The fixture only adds nodes to a compositing tree; a NodeRun then holds the
// sockets for one exec. Math and Separate YCbCrA are run on constants, read from outs[].vec, as
// well as on buffers, read through result(), since both routes must agree. The round-trip test
// feeds the outputs of one node into the next.
struct ConverterTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
};

TEST_F(ConverterTest, MathOperationsOnConstantsAndBuffers)
{
  bNode *node = add(CMP_NODE_MATH);
  struct Case {
    const char *name;
    short op;
    float a, b, expect;
  };
  // Inputs outside an operation's domain expect 0 rather than infinity or NaN, and a negative base
  // gives 0 even for the exponent 2. The round rows match adding 0.5 and dropping the fraction:
  // 2.5 gives 3, and -1.7 gives -1.2 and then -1.
  const Case cases[] = {
      {"divide by 0", 3, 5.0f, 0.0f, 0.0f},   {"divide", 3, 5.0f, 2.0f, 2.5f},
      {"power of a negative", 10, -2.0f, 2.0f, 0.0f}, {"power", 10, 2.0f, 3.0f, 8.0f},
      {"round -1.7", 14, -1.7f, 0.0f, -1.0f},  {"round 2.5", 14, 2.5f, 0.0f, 3.0f},
      {"arcsine outside", 7, 1.5f, 0.0f, 0.0f}, {"logarithm of 0", 11, 0.0f, 2.0f, 0.0f},
      {"logarithm", 11, 8.0f, 2.0f, 3.0f},     {"less than", 15, 1.0f, 2.0f, 1.0f},
      {"greater than", 16, 1.0f, 2.0f, 0.0f},  {"minimum", 12, 1.0f, -2.0f, -2.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    node->custom1 = c.op;
    NodeRun constants({{nullptr, {c.a}}, {nullptr, {c.b}}}, 1);
    constants.exec(node);
    EXPECT_NEAR(constants.outs[0].vec[0], c.expect, 1e-5f);
    NodeRun buffers({{test_buf(2, 1, CBUF_VALUE, [&c](int, int, int) { return c.a; })},
                     {nullptr, {c.b}}},
                    1);
    buffers.exec(node);
    ASSERT_NE(buffers.result(), nullptr);
    // The second pixel is read, so a loop that stopped after the first would be noticed.
    EXPECT_NEAR(buffers.result()->rect[1], c.expect, 1e-5f);
  }
  /* only the second input has a buffer: its size */
  node->custom1 = 0;
  NodeRun second({{nullptr, {1.0f}}, {test_buf(3, 2, CBUF_VALUE, [](int, int, int) { return 1.0f; })}},
                 1);
  second.exec(node);
  ASSERT_NE(second.result(), nullptr);
  EXPECT_EQ(second.result()->width, 3);
  // Operation 0 adds, 1 + 1 = 2, and index 5 is the last pixel of the 3x2 result.
  EXPECT_EQ(second.result()->rect[5], 2.0f);
  /* an unknown operation leaves the constant alone */
  node->custom1 = 40;
  NodeRun unknown({{nullptr, {1.0f}}, {nullptr, {1.0f}}}, 1);
  // The 7 is a marker that no sum of the inputs gives, so finding it again proves that nothing was
  // written.
  unknown.outs[0].vec[0] = 7.0f;
  unknown.exec(node);
  EXPECT_EQ(unknown.outs[0].vec[0], 7.0f);
}

TEST_F(ConverterTest, SeparateYCbCrAOfBlack)
{
  bNode *node = add(CMP_NODE_SEPYCCA);
  const float black[4] = {0, 0, 0, 0.5f};
  // Black is not 0 in this encoding: luma starts at 16 and both colour differences are centred on
  // 128, out of 255. Alpha is passed through unscaled.
  const float expect[4] = {16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.5f};
  NodeRun constants({{nullptr, {0, 0, 0, 0.5f}}}, 4);
  constants.exec(node);
  NodeRun buffers({{test_pixel(black)}}, 4);
  buffers.exec(node);
  for (int c = 0; c < 4; c++) {
    EXPECT_NEAR(constants.outs[c].vec[0], expect[c], 1e-5f) << c;
    ASSERT_NE(buffers.result(c), nullptr);
    EXPECT_NEAR(buffers.result(c)->rect[0], expect[c], 1e-5f) << c;
  }
}

TEST_F(ConverterTest, SeparateThenCombineRoundTrips)
{
  const int pairs[][2] = {{CMP_NODE_SEPRGBA, CMP_NODE_COMBRGBA},
                          {CMP_NODE_SEPHSVA, CMP_NODE_COMBHSVA},
                          {CMP_NODE_SEPYUVA, CMP_NODE_COMBYUVA},
                          {CMP_NODE_SEPYCCA, CMP_NODE_COMBYCCA}};
  const float px[4] = {0.7f, 0.2f, 0.4f, 0.6f};
  for (const auto &p : pairs) {
    SCOPED_TRACE(p[0]);
    bNode *sep = add(p[0]), *comb = add(p[1]);
    NodeRun split({{test_pixel(px)}}, 4);
    split.exec(sep);
    // The second run gets copies, so the two runs do not hold the same buffers.
    NodeRun join({{compbuf_duplicate(split.result(0))},
                  {compbuf_duplicate(split.result(1))},
                  {compbuf_duplicate(split.result(2))},
                  {compbuf_duplicate(split.result(3))}},
                 1);
    join.exec(comb);
    ASSERT_NE(join.result(), nullptr);
    for (int c = 0; c < 4; c++) {
      // The tolerance is wider than in the other tests because it has to absorb the error of a
      // conversion there and back.
      EXPECT_NEAR(join.result()->rect[c], px[c], 2e-3f) << c;
    }
  }
  /* unconnected Combine YUVA: black, alpha 1 */
  bNode *comb = add(CMP_NODE_COMBYUVA);
  NodeRun none({{nullptr, {0}}, {nullptr, {0}}, {nullptr, {0}}, {nullptr, {1}}}, 1);
  none.exec(comb);
  EXPECT_NEAR(none.outs[0].vec[0], 0.0f, 1e-6f);
  EXPECT_EQ(none.outs[0].vec[3], 1.0f);
}

TEST_F(ConverterTest, AlphaConvertBothWays)
{
  bNode *node = add(CMP_NODE_PREMULKEY);
  struct Case {
    short mapping;
    float in[4], expect[4];
  };
  // Mapping 1 divides the colour by alpha, 0.25 / 0.5 = 0.5, and mapping 0 multiplies, 0.5 * 0.5 =
  // 0.25. With an alpha of 0.000001 the division would give 500000 in red, so the colour becomes 0
  // instead. Alpha itself is kept in each row.
  const Case cases[] = {
      {1, {0.5f, 0.25f, 0.0f, 0.5f}, {1.0f, 0.5f, 0.0f, 0.5f}},
      {1, {0.5f, 0.25f, 0.1f, 0.000001f}, {0.0f, 0.0f, 0.0f, 0.000001f}},
      {0, {1.0f, 0.5f, 0.2f, 0.5f}, {0.5f, 0.25f, 0.1f, 0.5f}},
  };
  for (const Case &c : cases) {
    node->custom1 = c.mapping;
    NodeRun run({{test_pixel(c.in)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int ch = 0; ch < 4; ch++) {
      EXPECT_NEAR(run.result()->rect[ch], c.expect[ch], 1e-6f) << c.mapping << " " << ch;
    }
  }
}

TEST_F(ConverterTest, IdMask)
{
  bNode *node = add(CMP_NODE_ID_MASK);
  node->custom1 = 3;
  // Every float equals the wanted index 3, so the missing result is due to the buffer type and not
  // to a failed match.
  NodeRun rgba({{test_buf(3, 3, CBUF_RGBA, [](int, int, int) { return 3.0f; })}}, 1);
  rgba.exec(node);
  EXPECT_EQ(rgba.result(), nullptr) << "only an index pass";
  // The index changes between columns 3 and 4. Full sample mode must give a hard 1 and 0 there,
  // while the smoothed run may differ only near the seam, so columns 0 and 7 stay exact.
  auto ids = [](int x, int, int) { return x < 4 ? 3.0f : 1.0f; };
  RenderData rd = {};
  rd.scemode = R_FULL_SAMPLE;
  NodeRun hard({{test_buf(8, 4, CBUF_VALUE, ids)}}, 1);
  hard.exec(node, &rd);
  ASSERT_NE(hard.result(), nullptr);
  EXPECT_EQ(test_px(hard.result(), 3, 1)[0], 1.0f);
  EXPECT_EQ(test_px(hard.result(), 4, 1)[0], 0.0f);
  NodeRun soft({{test_buf(8, 4, CBUF_VALUE, ids)}}, 1);
  soft.exec(node);
  ASSERT_NE(soft.result(), nullptr);
  EXPECT_EQ(test_px(soft.result(), 0, 1)[0], 1.0f);
  EXPECT_EQ(test_px(soft.result(), 7, 1)[0], 0.0f);
  const float edge = test_px(soft.result(), 3, 1)[0];
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(edge, 1.0f) << "the seam is smoothed";
}

TEST_F(ConverterTest, SetAlphaRampAndGrey)
{
  bNode *set = add(CMP_NODE_SETALPHA);
  const float px[4] = {0.2f, 0.4f, 0.6f, 0.3f};
  NodeRun opaque({{test_pixel(px)}, {nullptr, {1.0f}}}, 1);
  opaque.exec(set);
  ASSERT_NE(opaque.result(), nullptr);
  EXPECT_EQ(opaque.result()->rect[3], 1.0f);
  EXPECT_EQ(opaque.result()->rect[1], 0.4f);
  // The new alpha replaces the old one; multiplying would give 0.3 * 0.5 = 0.15.
  NodeRun half({{test_pixel(px)}, {nullptr, {0.5f}}}, 1);
  half.exec(set);
  EXPECT_EQ(half.result()->rect[3], 0.5f);

  bNode *ramp = add(CMP_NODE_VALTORGB);
  ASSERT_NE(ramp->storage, nullptr);
  // The two pixels hold 0 and 1, the ends of the band. Output 0 is the colour and output 1 its
  // alpha alone, so index 4 below is the red of the second pixel.
  NodeRun band({{test_buf(2, 1, CBUF_VALUE, [](int x, int, int) { return float(x); })}}, 2);
  band.exec(ramp);
  ASSERT_NE(band.result(0), nullptr);
  ASSERT_NE(band.result(1), nullptr);
  /* the initial band runs from transparent black to opaque white */
  EXPECT_NEAR(band.result(0)->rect[4], 1.0f, 1e-5f);
  EXPECT_NEAR(band.result(1)->rect[0], band.result(0)->rect[3], 1e-6f);

  bNode *bw = add(CMP_NODE_RGBTOBW);
  NodeRun grey({{nullptr, {1.0f, 0.0f, 0.0f, 1.0f}}}, 1);
  grey.exec(bw);
  // Pure red leaves only the red weight of the grey sum, 0.35.
  EXPECT_NEAR(grey.outs[0].vec[0], 0.35f, 1e-6f);
}
