/* Colour adjustment nodes on small buffers and on constants: pass-through cases, the initial
 * storage, factor handling and the Bright/Contrast gain. */
#include <gtest/gtest.h>

#include <cmath>

#include "QKE_colortools.h"
#include "QKE_curve.h"
#include "QKE_fcurve.h"
#include "colortools_types.h"
#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"

namespace {

// Each test adds one colour node, runs it on tiny buffers or plain constants and checks the
// output. The helper below supplies four fixed pixels, and row y starts two pixels further on, so
// a 2x2 buffer holds all four. The fixture installs the curve hooks before a test body runs,
// because the curve tests build tables through them, and puts the old ones back afterwards.
// NodeRun carries the input sockets in order and executes the node. A result buffer is then read
// through result(), while a run on constants is read from outs[0].vec.
float colours(int x, int y, int c)
{
  static const float px[4][4] = {{0.2f, 0.5f, 0.9f, 1.0f},
                                 {0.7f, 0.1f, 0.3f, 0.5f},
                                 {0.0f, 0.0f, 0.0f, 1.0f},
                                 {1.0f, 0.6f, 0.6f, 0.25f}};
  return px[(x + 2 * y) % 4][c];
}

}  // namespace

/* Curve tables are sampled from Bezier segments, as the program installs them. */
struct ColorTest : NodeTest {
  // The hooks are global, so the earlier set is kept here for the length of one test and no later
  // test inherits the Bezier functions.
  QKE_CurveHooks saved_ = {};
  void SetUp() override
  {
    // The base fixture is set up first and torn down last, so the hooks change only while it is
    // active.
    NodeTest::SetUp();
    saved_ = QKE_curve_hooks;
    QKE_curve_hooks.bezier_forward_differences = QKE_bezier_forward_differences;
    QKE_curve_hooks.bezier_correct_segment = QKE_bezier_correct_segment;
  }
  void TearDown() override
  {
    QKE_curve_hooks = saved_;
    NodeTest::TearDown();
  }
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
};

// Sockets are Fac, image, black level and white level. Fac carries both a buffer of 0 and a
// constant, so the result shows which one the node used.
TEST_F(ColorTest, RgbCurvesWithFacConstantOneIgnoresALinkedFac)
{
  bNode *node = add(CMP_NODE_CURVE_RGB);
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  /* red curve turned upside down */
  QKE_curvemap_reset(&cumap->cm[0], &cumap->clipr, 0);
  // With the end points swapped in height the curve is out = 1 - in. Editing the points does not
  // touch the sampled table, so it has to be rebuilt before the node runs.
  cumap->cm[0].curve[0].y = 1.0f;
  cumap->cm[0].curve[1].y = 0.0f;
  QKE_curvemap_make_table(&cumap->cm[0], &cumap->clipr);
  const float white[4] = {1, 1, 1, 1};
  for (float fac_value : {1.0f, 0.5f}) {
    SCOPED_TRACE(fac_value);
    NodeRun run({{test_buf(1, 1, CBUF_VALUE, [](int, int, int) { return 0.0f; }), {fac_value}},
                 {test_buf(2, 1, CBUF_RGBA, colours)},
                 {nullptr, {0, 0, 0, 1}},
                 {nullptr, {white[0], white[1], white[2], white[3]}}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    // Pixel 0 has red 0.2. Constant 1 gives the full curve, 0.8, although the buffer says 0.
    // Constant 0.5 lets the buffer decide, and its 0 leaves 0.2.
    const float red = test_px(run.input(1), 0, 0)[0];
    /* the linked Fac of 0 is read only when the constant is not 1 */
    const float expect = fac_value == 1.0f ? 1.0f - red : red;
    EXPECT_NEAR(test_px(run.result(), 0, 0)[0], expect, 1e-3f);
    // Pixel 1 has alpha 0.5, compared exactly because the curves must not touch alpha.
    EXPECT_EQ(test_px(run.result(), 1, 0)[3], 0.5f);
  }
}

// Levels of 0.5 and 0.6 would move 0.3 far out of range, to (0.3 - 0.5) / 0.1 = -2, if they were
// applied. The untouched initial curves and an unchanged 0.3 show that they are not.
TEST_F(ColorTest, RgbCurvesOnConstantsIgnoreLevels)
{
  bNode *node = add(CMP_NODE_CURVE_RGB);
  NodeRun run({{nullptr, {1.0f}}, {nullptr, {0.3f, 0.6f, 0.9f, 0.4f}}, {nullptr, {0.5f, 0.5f, 0.5f, 1}},
               {nullptr, {0.6f, 0.6f, 0.6f, 1}}},
              1);
  run.exec(node);
  // Without an input buffer no output buffer is made; the colour arrives in the output socket's
  // vec.
  EXPECT_EQ(run.result(), nullptr);
  EXPECT_NEAR(run.outs[0].vec[0], 0.3f, 1e-4f);
  EXPECT_NEAR(run.outs[0].vec[2], 0.9f, 1e-4f);
  EXPECT_EQ(run.outs[0].vec[3], 0.4f);
}

/* The combined curve acts once on constants, also while a run has folded it into the colour
 * curves' tables. */
TEST_F(ColorTest, RgbCurvesApplyTheCombinedCurveOnceToConstants)
{
  struct Row {
    const char *name;
    bool in_a_run;
  };
  const Row rows[] = {{"outside a run", false}, {"during a run", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new node for each row keeps the inverted curve and the folded tables of one row out of the
    // next.
    bNode *node = add(CMP_NODE_CURVE_RGB);
    CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
    /* combined curve turned upside down */
    QKE_curvemap_reset(&cumap->cm[3], &cumap->clipr, 0);
    // An inverted curve tells one application from both none and two: 0.2 becomes 0.8 once, but 1
    // - (1 - 0.2) brings it back to 0.2.
    cumap->cm[3].curve[0].y = 1.0f;
    cumap->cm[3].curve[1].y = 0.0f;
    QKE_curvemap_make_table(&cumap->cm[3], &cumap->clipr);
    if (row.in_a_run) {
      QKE_curvemapping_premultiply(cumap, 0); /* as a run's begin does */
    }
    NodeRun run({{nullptr, {1.0f}}, {nullptr, {0.2f, 0.6f, 0.9f, 0.4f}}, {nullptr, {0, 0, 0, 1}},
                 {nullptr, {1, 1, 1, 1}}},
                1);
    run.exec(node);
    // The folding is undone only after exec, so the node sees the tables in the state that the row
    // describes.
    QKE_curvemapping_premultiply(cumap, 1);
    EXPECT_NEAR(run.outs[0].vec[0], 0.8f, 1e-3f);
    EXPECT_NEAR(run.outs[0].vec[1], 0.4f, 1e-3f);
    EXPECT_NEAR(run.outs[0].vec[2], 0.1f, 1e-3f);
    EXPECT_EQ(run.outs[0].vec[3], 0.4f);
  }
}

// Equal input and output must hold for a partial factor too, since mixing a colour with itself
// gives that colour at 0.6 as well as at 1.
TEST_F(ColorTest, FlatHueCorrectCurvesChangeNothing)
{
  bNode *node = add(CMP_NODE_HUECORRECT);
  const CurveMapping *cumap = static_cast<const CurveMapping *>(node->storage);
  EXPECT_EQ(cumap->preset, 4);
  EXPECT_EQ(cumap->cur, 1);
  for (float fac : {1.0f, 0.6f}) {
    NodeRun run({{nullptr, {fac}}, {test_buf(4, 1, CBUF_RGBA, colours)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    // The loop covers every float of the buffer, so alpha is compared along with the colours.
    for (size_t a = 0; a < compbuf_float_count(run.input(1)); a++) {
      EXPECT_NEAR(run.result()->rect[a], run.input(1)->rect[a], 1e-5f) << a;
    }
  }
}

/* Fac 0 without a Fac buffer hands on the image itself. */
TEST_F(ColorTest, ZeroFacSharesTheImage)
{
  // Both types take Fac as socket 0 and the image as socket 1, which lets one run layout serve
  // them.
  for (int type : {CMP_NODE_HUECORRECT, CMP_NODE_COLORBALANCE}) {
    SCOPED_TRACE(type);
    bNode *node = add(type);
    NodeRun run({{nullptr, {0.0f}}, {test_buf(3, 2, CBUF_RGBA, colours)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    // This compares the rect pointers, not the pixels: a copy with equal values would fail.
    EXPECT_EQ(run.result()->rect, run.input(1)->rect);
  }
}

// A fresh node is tested in both modes. The same stored values are neutral for lift/gamma/gain but
// add 1 in the other mode, so red 0.2 becomes 1.2 and red 1.0 becomes 2.0 with no upper clamp.
TEST_F(ColorTest, ColorBalanceInitialStorage)
{
  struct Case {
    const char *name;
    short mode;
    float add;
  };
  /* Offset/Power/Slope reads offset from lift (initially 1): every colour gains 1 */
  const Case cases[] = {{"lift/gamma/gain", 0, 0.0f}, {"offset/power/slope", 1, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(CMP_NODE_COLORBALANCE);
    node->custom1 = c.mode;
    NodeRun run({{nullptr, {1.0f}}, {test_buf(4, 1, CBUF_RGBA, colours)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int x = 0; x < 4; x++) {
      for (int ch = 0; ch < 3; ch++) {
        EXPECT_NEAR(test_px(run.result(), x, 0)[ch], test_px(run.input(1), x, 0)[ch] + c.add,
                    1e-6f);
      }
      // The added 1 applies to the three colours only; alpha has to come through exactly.
      EXPECT_EQ(test_px(run.result(), x, 0)[3], test_px(run.input(1), x, 0)[3]);
    }
  }
}

// Only the red settings are changed, so only rect[0] is checked. Both modes read the same three
// values: lift also acts as offset, gain as slope, and gamma 2 gives a square root.
TEST_F(ColorTest, ColorBalanceFormulas)
{
  bNode *node = add(CMP_NODE_COLORBALANCE);
  NodeColorBalance *n = static_cast<NodeColorBalance *>(node->storage);
  n->lift[0] = 0.5f;
  n->gamma[0] = 2.0f;
  n->gain[0] = 2.0f;
  struct Case {
    short mode;
    float fac, in, expect;
  };
  const Case cases[] = {
      /* (0.2 + (0.5 - 1) * 0.8) * 2 < 0: 0 */
      {0, 1.0f, 0.2f, 0.0f},
      /* (0.8 - 0.5 * 0.2) * 2 = 1.4, root 2 */
      {0, 1.0f, 0.8f, std::sqrt(1.4f)},
      /* sqrt(0.2 * 2 + 0.5) */
      {1, 1.0f, 0.2f, std::sqrt(0.9f)},
      {1, 0.5f, 0.2f, 0.5f * 0.2f + 0.5f * std::sqrt(0.9f)},
  };
  for (const Case &c : cases) {
    node->custom1 = c.mode;
    NodeRun run({{nullptr, {c.fac}},
                 {test_buf(1, 1, CBUF_RGBA, [&c](int, int, int) { return c.in; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    // The last row mixes half of the input with half of the result: 0.1 + 0.5 * 0.9487 is about
    // 0.574.
    EXPECT_NEAR(run.result()->rect[0], c.expect, 1e-5f) << c.mode << " " << c.in;
  }
}

// The initial settings must return the input bit for bit at any tested factor; 16 floats are four
// pixels of four channels.
TEST_F(ColorTest, HueSaturationValue)
{
  bNode *node = add(CMP_NODE_HUE_SAT);
  NodeHueSat *nhs = static_cast<NodeHueSat *>(node->storage);
  for (float fac : {0.0f, 0.4f, 1.0f}) {
    NodeRun run({{nullptr, {fac}}, {test_buf(4, 1, CBUF_RGBA, colours)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (size_t a = 0; a < 16; a++) {
      EXPECT_EQ(run.result()->rect[a], run.input(1)->rect[a]) << "initial, fac " << fac;
    }
  }
  /* half a turn of hue: red becomes cyan; value doubles without clamping */
  nhs->hue = 1.0f;
  nhs->val = 2.0f;
  // Constant input: 0.8 red turns to cyan with green and blue at 0.8 * 2 = 1.6, above 1, and alpha
  // stays 0.5.
  NodeRun run({{nullptr, {1.0f}}, {nullptr, {0.8f, 0.0f, 0.0f, 0.5f}}}, 1);
  run.exec(node);
  EXPECT_NEAR(run.outs[0].vec[0], 0.0f, 1e-6f);
  EXPECT_NEAR(run.outs[0].vec[1], 1.6f, 1e-5f);
  EXPECT_NEAR(run.outs[0].vec[2], 1.6f, 1e-5f);
  EXPECT_EQ(run.outs[0].vec[3], 0.5f);
}

// In custom1, bit 1 inverts the colours and bit 2 inverts alpha; a new node has only the colour
// bit set.
TEST_F(ColorTest, InvertBitsAndPassThrough)
{
  bNode *node = add(CMP_NODE_INVERT);
  EXPECT_EQ(node->custom1, 1);
  struct Case {
    short bits;
    float fac;
    float expect[4];
  };
  const float in[4] = {0.2f, 0.5f, 0.9f, 0.25f};
  // With bits 3 and factor 0.5 each channel is the mean of v and 1 - v, which is 0.5 whatever v
  // was. That is why the last row is flat, alpha included.
  const Case cases[] = {
      {1, 1.0f, {0.8f, 0.5f, 0.1f, 0.25f}},
      {2, 1.0f, {0.2f, 0.5f, 0.9f, 0.75f}},
      {3, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case &c : cases) {
    node->custom1 = c.bits;
    NodeRun run({{nullptr, {c.fac}}, {test_pixel(in)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int ch = 0; ch < 4; ch++) {
      EXPECT_NEAR(run.result()->rect[ch], c.expect[ch], 1e-6f) << c.bits << " " << ch;
    }
  }
  /* both bits clear: the only buffer, even a Fac buffer, is handed on */
  node->custom1 = 0;
  // The image socket is left empty here, so the pass-through has to find the buffer on socket 0.
  // The pointers are compared, as the buffer is shared and not copied.
  NodeRun run({{test_buf(2, 2, CBUF_VALUE, [](int, int, int) { return 0.3f; })}, {}}, 1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  EXPECT_EQ(run.result()->rect, run.input(0)->rect);
}

// Gamma 2 would turn -0.5 into 0.25 if negatives were raised to the power. Only 0.25 changes, to
// 0.0625, and alpha 0.7 does not become 0.49.
TEST_F(ColorTest, GammaLeavesZeroAndNegativeChannels)
{
  bNode *node = add(CMP_NODE_GAMMA);
  const float in[4] = {-0.5f, 0.0f, 0.25f, 0.7f};
  NodeRun run({{test_pixel(in)}, {nullptr, {2.0f}}}, 1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  EXPECT_EQ(run.result()->rect[0], -0.5f);
  EXPECT_EQ(run.result()->rect[1], 0.0f);
  EXPECT_NEAR(run.result()->rect[2], 0.0625f, 1e-7f);
  EXPECT_EQ(run.result()->rect[3], 0.7f);
}

// The socket values are cut to whole numbers in custom1 and custom2 before the formula uses them.
// Keeping the fractions of 20.7 and 10.9 would give about 0.732 in place of 0.722, well outside
// the tolerance.
TEST_F(ColorTest, BrightContrastTruncatesAndStaysFinite)
{
  bNode *node = add(CMP_NODE_BRIGHTCONTRAST);
  struct Case {
    const char *name;
    float bright, contrast;
    short custom1, custom2;
    float in, expect;
  };
  /* c = 10: d = 0.05, a = 1 / 0.9; x = 0.5, b = 0.2: a (0.5 + 0.15) */
  const Case cases[] = {
      {"contrast 10.9 acts as 10", 20.7f, 10.9f, 20, 10, 0.5f, 0.65f / 0.9f},
      {"negative contrast", 0.0f, -50.0f, 0, -50, 0.5f, 1.5f * (0.5f + 0.25f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const float px[4] = {c.in, c.in, c.in, 0.3f};
    NodeRun run({{test_pixel(px)}, {nullptr, {c.bright}}, {nullptr, {c.contrast}}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(node->custom1, c.custom1);
    EXPECT_EQ(node->custom2, c.custom2);
    EXPECT_NEAR(run.result()->rect[0], c.expect, 1e-5f);
    EXPECT_EQ(run.result()->rect[3], 0.3f);
  }
  // At contrast 100, d is 0.5 and 1 - 2 d is 0, so the plain inverse would be infinite; 250 lies
  // past that point. Only finiteness is checked, not a particular colour.
  for (float contrast : {100.0f, 250.0f}) {
    SCOPED_TRACE(contrast);
    const float px[4] = {0.9f, 0.0f, -3.0f, 1.0f};
    NodeRun run({{test_pixel(px)}, {nullptr, {100.0f}}, {nullptr, {contrast}}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int ch = 0; ch < 4; ch++) {
      EXPECT_TRUE(std::isfinite(run.result()->rect[ch])) << ch;
    }
  }
}

TEST_F(ColorTest, UnusedOutputMakesNothing)
{
  const int types[] = {CMP_NODE_CURVE_RGB, CMP_NODE_HUECORRECT, CMP_NODE_COLORBALANCE,
                       CMP_NODE_HUE_SAT,   CMP_NODE_INVERT,     CMP_NODE_GAMMA,
                       CMP_NODE_BRIGHTCONTRAST};
  for (int type : types) {
    SCOPED_TRACE(type);
    bNode *node = add(type);
    // Image buffers sit on the first two sockets because some of these nodes take the image first
    // and others after Fac. No node can skip its work for lack of input, so an empty result comes
    // from the unused output.
    NodeRun run({{test_buf(2, 2, CBUF_RGBA, colours), {1.0f}},
                 {test_buf(2, 2, CBUF_RGBA, colours), {1.0f}},
                 {nullptr, {1.0f}},
                 {nullptr, {1.0f}}},
                1, 1);
    run.exec(node);
    EXPECT_EQ(run.result(), nullptr);
  }
}
