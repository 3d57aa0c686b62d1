/* The blur family on small buffers: pass-through cases, radius limits, the break request,
 * Vector Blur's input checks and the Filter kernels' borders. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <algorithm>

#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"

namespace {

// Repeatable values from 0 to 1 in steps of 0.1: pixel (1, 1) channel 1 gives 25 % 11 = 3, so 0.3.
// A step along x, y or c moves the remainder by 7, 2 or 5, so direct neighbours differ and a
// shifted pixel or swapped channel shows.
float ramp(int x, int y, int c)
{
  return float((x * 7 + y * 13 + c * 5) % 11) / 10.0f;
}

}  // namespace

struct BlurTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
  // Casts the storage without a check, so it may be called only for CMP_NODE_BLUR nodes.
  NodeBlurData *blur_data(bNode *node) { return static_cast<NodeBlurData *>(node->storage); }
};

TEST_F(BlurTest, SizeAtMostAThousandthSharesTheImage)
{
  bNode *node = add(CMP_NODE_BLUR);
  blur_data(node)->sizex = blur_data(node)->sizey = 3;
  const float sizes[] = {0.001f, 0.0f, -2.0f};
  for (float size : sizes) {
    SCOPED_TRACE(size);
    NodeRun run({{test_buf(8, 6, CBUF_RGBA, ramp)}, {nullptr, {size}}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(run.result()->rect, run.input(0)->rect);
    EXPECT_EQ(blur_data(node)->image_in_width, 8);
    EXPECT_EQ(blur_data(node)->image_in_height, 6);
  }
}

TEST_F(BlurTest, FastGaussIgnoresSize)
{
  bNode *node = add(CMP_NODE_BLUR);
  // Filter type 7 has to blur even at a Size of 0, where the type a new node starts with hands the
  // image on.
  blur_data(node)->filtertype = 7;
  blur_data(node)->sizex = blur_data(node)->sizey = 6;
  NodeRun run({{test_buf(16, 16, CBUF_VALUE, [](int x, int y, int) {
                 return x == 8 && y == 8 ? 1.0f : 0.0f;
               })},
               {nullptr, {0.0f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  EXPECT_NE(run.result()->rect, run.input(0)->rect);
  EXPECT_LT(test_px(run.result(), 8, 8)[0], 0.5f);
  EXPECT_GT(test_px(run.result(), 9, 8)[0], 0.0f);
}

/* One bright pixel spread by the box filter: radius 1 when sizex is 0, half the width when the
 * size is larger than the image allows. */
TEST_F(BlurTest, RadiusIsAtLeastOneAndAtMostHalfTheImage)
{
  struct Case {
    const char *name;
    short sizex;
    int width;
    int expect_radius;
  };
  // Half of the width 9 is 4, which caps the 50; 0 is raised to 1, and 2 lies between and is used
  // as given.
  const Case cases[] = {{"size 0", 0, 9, 1}, {"size 2", 2, 9, 2}, {"size 50", 50, 9, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(CMP_NODE_BLUR);
    blur_data(node)->sizex = c.sizex;
    blur_data(node)->sizey = 0;
    const int mid = c.width / 2;
    NodeRun run({{test_buf(c.width, 1, CBUF_VALUE,
                           [mid](int x, int, int) { return x == mid ? 1.0f : 0.0f; })},
                 {nullptr, {1.0f}}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int x = 0; x < c.width; x++) {
      /* the taps inside the image share the weight */
      const int r = c.expect_radius;
      // For radius 4 the middle x = 4 has 4 + 4 + 1 = 9 taps and gets 1 / 9, while x = 0 has 0 + 4
      // + 1 = 5 and gets 1 / 5.
      const int taps = std::min(r, x) + std::min(r, c.width - 1 - x) + 1;
      const float expect = std::abs(x - mid) <= r ? 1.0f / float(taps) : 0.0f;
      EXPECT_NEAR(test_px(run.result(), x, 0)[0], expect, 1e-6f) << "x " << x;
    }
  }
}

// At a corner 3 of the 5 taps remain in each direction; without renormalising, the corner would
// drop to 9 / 25 of its value. Each channel has its own constant, so mixed channels show too.
TEST_F(BlurTest, BordersRenormaliseTheClippedTaps)
{
  bNode *node = add(CMP_NODE_BLUR);
  blur_data(node)->sizex = blur_data(node)->sizey = 2;
  /* a constant image stays constant up to the borders */
  NodeRun run({{test_buf(7, 5, CBUF_RGBA, [](int, int, int c) { return 0.25f * float(c + 1); })},
               {nullptr, {1.0f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  for (int y = 0; y < 5; y++) {
    for (int x = 0; x < 7; x++) {
      for (int c = 0; c < 4; c++) {
        EXPECT_NEAR(test_px(run.result(), x, y)[c], 0.25f * float(c + 1), 1e-6f);
      }
    }
  }
}

/* A side of one pixel cuts the radius to 0 there: that pass must keep the values (the shape
 * at 0 / 0 would give NaN or 0 weights). */
TEST_F(BlurTest, OnePixelSideIsLeftAsItIs)
{
  const int shapes[] = {0, 5, 6};
  for (int shape : shapes) {
    SCOPED_TRACE(shape);
    bNode *node = add(CMP_NODE_BLUR);
    blur_data(node)->filtertype = short(shape);
    // The radius is first raised to 1 and then cut to half the width, 1 / 2 = 0; the height of 6
    // cuts sizey from 4 to 3.
    blur_data(node)->sizex = 0;
    blur_data(node)->sizey = 4;
    NodeRun run({{test_buf(1, 6, CBUF_VALUE, [](int, int y, int) { return float(y % 2); })},
                 {nullptr, {1.0f}}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int y = 1; y < 5; y++) {
      // Rows alternate between 0 and 1, so a vertical mix lies strictly between. A horizontal pass
      // with zero weights would give 0, and NaN fails both comparisons.
      const float v = test_px(run.result(), 0, y)[0];
      EXPECT_TRUE(v > 0.0f && v < 1.0f) << "column blurred, y " << y << ": " << v;
    }
  }
}

// The fractions are turned into pixels and written back to the storage: 0.25 * 20 = 5 and 0.5 * 10
// = 5. With the sides swapped sizey would become 10.
TEST_F(BlurTest, RelativeSizesFollowTheImage)
{
  bNode *node = add(CMP_NODE_BLUR);
  NodeBlurData *nbd = blur_data(node);
  nbd->relative = 1;
  nbd->percentx = 0.25f;
  nbd->percenty = 0.5f;
  NodeRun run({{test_buf(20, 10, CBUF_RGBA, ramp)}, {nullptr, {1.0f}}}, 1);
  run.exec(node);
  EXPECT_EQ(nbd->sizex, 5);
  EXPECT_EQ(nbd->sizey, 5);
}

TEST_F(BlurTest, BreakRequestDiscardsTheResult)
{
  bNode *node = add(CMP_NODE_BLUR);
  blur_data(node)->sizex = blur_data(node)->sizey = 2;
  node->exec = 2;
  NodeRun run({{test_buf(8, 8, CBUF_RGBA, ramp)}, {nullptr, {1.0f}}}, 1);
  run.exec(node);
  EXPECT_EQ(run.result(), nullptr);
}

TEST_F(BlurTest, BokehRingConservesAConstantInside)
{
  bNode *node = add(CMP_NODE_BLUR);
  NodeBlurData *nbd = blur_data(node);
  nbd->bokeh = 1;
  nbd->sizex = nbd->sizey = 3;
  NodeRun run({{test_buf(15, 15, CBUF_RGBA, [](int, int, int) { return 0.5f; })},
               {nullptr, {1.0f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  /* away from the borders every pixel gathers the whole normalised kernel */
  for (int y = 3; y < 12; y++) {
    // A radius of 3 reaches columns 0 and 14 from 3 and 11, the outermost places where the kernel
    // lies inside the 15 pixels. Nearer the border this test expects nothing.
    for (int x = 3; x < 12; x++) {
      EXPECT_NEAR(test_px(run.result(), x, y)[0], 0.5f, 1e-5f) << x << "," << y;
    }
  }
}

TEST_F(BlurTest, SizeImageOfZeroKeepsPixelsAndOfOneBlurs)
{
  bNode *node = add(CMP_NODE_BLUR);
  blur_data(node)->sizex = blur_data(node)->sizey = 3;
  auto spike = [](int x, int y, int) { return x == 6 && y == 6 ? 1.0f : 0.0f; };
  {
    NodeRun run({{test_buf(13, 13, CBUF_RGBA, spike)},
                 {test_buf(13, 13, CBUF_VALUE, [](int, int, int) { return 0.0f; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(test_px(run.result(), 6, 6)[0], 1.0f);
    EXPECT_EQ(test_px(run.result(), 7, 6)[0], 0.0f);
  }
  {
    NodeRun run({{test_buf(13, 13, CBUF_RGBA, spike)},
                 {test_buf(13, 13, CBUF_VALUE, [](int, int, int) { return 5.0f; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    /* clamped to 1: a 7 x 7 box */
    EXPECT_NEAR(test_px(run.result(), 6, 6)[0], 1.0f / 49.0f, 1e-6f);
    // (9, 9) is 3 away in both directions, the far corner of the 7 x 7 box, and has to weigh as
    // much as the centre.
    EXPECT_NEAR(test_px(run.result(), 9, 9)[0], 1.0f / 49.0f, 1e-6f);
  }
  {
    NodeRun run({{test_buf(13, 13, CBUF_RGBA, spike)},
                 {test_buf(5, 5, CBUF_VALUE, [](int, int, int) { return 1.0f; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(test_px(run.result(), 6, 6)[0], 0.0f) << "a size image of another size: zeros";
  }
}

/* Iteration counts of 0 hand back the image unchanged in a buffer of its own. */
TEST_F(BlurTest, ZeroIterationsReturnTheImage)
{
  struct Case {
    const char *name;
    int type;
    void (*setup)(bNode *);
    bool mask;
  };
  // Bilateral and directional keep the iteration count a new node starts with, which has to be 0
  // for this test. Directional is given a distance so that the unchanged image is due to the count
  // and not to a missing shift. Dilate/erode takes its steps from custom2 and works on a single
  // channel mask.
  const Case cases[] = {
      {"bilateral", CMP_NODE_BILATERALBLUR, [](bNode *) {}, false},
      {"directional", CMP_NODE_DBLUR,
       [](bNode *n) { static_cast<NodeDBlurData *>(n->storage)->distance = 0.3f; }, false},
      {"dilate/erode", CMP_NODE_DILATEERODE, [](bNode *n) { n->custom2 = 0; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(c.type);
    c.setup(node);
    const int type = c.mask ? CBUF_VALUE : CBUF_RGBA;
    NodeRun run({{test_buf(6, 5, type, ramp)}, {}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_NE(run.result()->rect, run.input(0)->rect);
    for (size_t a = 0; a < compbuf_float_count(run.input(0)); a++) {
      EXPECT_EQ(run.result()->rect[a], run.input(0)->rect[a]) << a;
    }
  }
}

TEST_F(BlurTest, BilateralSmoothsFlatAreasAndKeepsEdges)
{
  bNode *node = add(CMP_NODE_BILATERALBLUR);
  // A new node iterates 0 times and would return the image unchanged, so the count must be set for
  // any smoothing.
  static_cast<NodeBilateralBlurData *>(node->storage)->iter = 2;
  /* a left half at 0.2 and a right half at 0.8 with one noisy pixel on the left */
  NodeRun run({{test_buf(10, 5, CBUF_RGBA,
                         [](int x, int y, int) {
                           return x == 2 && y == 2 ? 0.3f : x < 5 ? 0.2f : 0.8f;
                         })},
               {}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  // The noise differs from its surroundings by 0.1 and is averaged away, while the halves differ
  // by 0.6 and hardly mix: the limits let columns 4 and 5 move towards each other by less than
  // 0.05.
  EXPECT_LT(test_px(run.result(), 2, 2)[0], 0.29f);
  EXPECT_GT(test_px(run.result(), 5, 2)[0], 0.75f) << "the edge stays";
  EXPECT_LT(test_px(run.result(), 4, 2)[0], 0.25f);
}

TEST_F(BlurTest, BilateralDeterminatorGuidesAndStaysItsLinks)
{
  /* a flat image under a determinator with an edge between columns 2 and 3, in each buffer
   * type the determinator may come in */
  for (const int type : {CBUF_RGBA, CBUF_VALUE}) {
    SCOPED_TRACE(type);
    bNode *node = add(CMP_NODE_BILATERALBLUR);
    auto edge = [](int x, int, int) { return x < 3 ? 0.0f : 1.0f; };
    NodeRun run({{test_buf(6, 3, CBUF_RGBA, [](int x, int, int) { return x < 3 ? 0.2f : 0.4f; })},
                 {test_buf(6, 3, type, edge)}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    /* across the determinator's edge little is mixed */
    EXPECT_LT(test_px(run.result(), 2, 1)[0], 0.22f);
    EXPECT_GT(test_px(run.result(), 3, 1)[0], 0.38f);
    const CompBuf *det = run.input(1);
    ASSERT_EQ(det->type, type);
    EXPECT_EQ(test_px(run.input(1), 5, 2)[0], 1.0f);
  }
}

TEST_F(BlurTest, DirectionalShiftMovesTowardsTheOffset)
{
  bNode *node = add(CMP_NODE_DBLUR);
  NodeDBlurData *nd = static_cast<NodeDBlurData *>(node->storage);
  nd->iter = 1;
  /* one iteration moves half of D x distance: 2 pixels along x on a 4 x 3 diagonal of 5 */
  nd->distance = 0.8f;
  NodeRun run({{test_buf(4, 3, CBUF_RGBA, [](int x, int, int) { return float(x); })}, {}}, 1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  /* (x + sample at x + 2) / 2, zero past the right border */
  EXPECT_NEAR(test_px(run.result(), 0, 1)[0], 1.0f, 1e-5f);
  EXPECT_NEAR(test_px(run.result(), 1, 1)[0], 2.0f, 1e-5f);
  // The sample at column 5 counts as 0 and the sum is still halved, (3 + 0) / 2 = 1.5: unlike in
  // BordersRenormaliseTheClippedTaps, the weights are not shared out again at the border.
  EXPECT_NEAR(test_px(run.result(), 3, 1)[0], 1.5f, 1e-5f);
}

TEST_F(BlurTest, DilateAndErodeTakeNeighbourhoodExtremes)
{
  struct Case {
    short steps;
    float at_spike, one_away, three_away;
  };
  // (5, 5) is a diagonal neighbour, so its 1 after one step shows a square window and not a cross.
  // Two steps reach 2 pixels, still short of (7, 4), which is 3 away. Eroding by one step removes
  // the lone spike, as each window over it holds a 0.
  const Case cases[] = {{1, 1.0f, 1.0f, 0.0f}, {2, 1.0f, 1.0f, 0.0f}, {-1, 0.0f, 0.0f, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.steps);
    bNode *node = add(CMP_NODE_DILATEERODE);
    node->custom2 = c.steps;
    NodeRun run({{test_buf(9, 9, CBUF_VALUE,
                           [](int x, int y, int) { return x == 4 && y == 4 ? 1.0f : 0.0f; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(test_px(run.result(), 4, 4)[0], c.at_spike);
    EXPECT_EQ(test_px(run.result(), 5, 5)[0], c.one_away);
    EXPECT_EQ(test_px(run.result(), 7, 4)[0], c.three_away);
  }
  bNode *node = add(CMP_NODE_DILATEERODE);
  NodeRun none({{nullptr, {0.7f, 0.7f, 0.7f, 0.7f}}}, 1);
  // The stack value starts at 0.5, so the 0 below has to be written by the node; the input's
  // unlinked 0.7 is not passed on either.
  none.outs[0].vec[0] = 0.5f;
  none.exec(node);
  EXPECT_EQ(none.result(), nullptr);
  EXPECT_EQ(none.outs[0].vec[0], 0.0f);
}

/* The one-pass window must equal the steps it stands for: n repeated 3x3 extremes clamped at
 * the borders, on sizes that are no multiple of the vectors, with windows past the image. */
TEST_F(BlurTest, DilateErodeEqualsRepeatedThreeByThreeSteps)
{
  const int w = 37, h = 23;
  auto value = [](int x, int y, int) { return float((x * 7919 + y * 104729) % 97) / 97.0f; };
  // 30 steps reach past the height of 23 from any row and 40 past both sides, so the window has to
  // be cut at both borders at once.
  for (const short steps : {1, 2, 4, 8, 9, 13, 30, -1, -5, -12, -40}) {
    SCOPED_TRACE(steps);
    std::vector<float> want(size_t(w) * h), next(want.size());
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        want[size_t(y) * w + x] = value(x, y, 0);
      }
    }
    // Each pass reads want and writes next, then the two are swapped. Written in place, an extreme
    // would travel several pixels within one pass.
    for (int i = 0; i < std::abs(steps); i++) {
      for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
          float e = want[size_t(y) * w + x];
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              const int xx = x + dx, yy = y + dy;
              // Neighbours outside are left out, not read as 0, which would make eroding eat in
              // from the borders.
              if (xx >= 0 && xx < w && yy >= 0 && yy < h) {
                const float v = want[size_t(yy) * w + xx];
                e = steps > 0 ? std::max(e, v) : std::min(e, v);
              }
            }
          }
          next[size_t(y) * w + x] = e;
        }
      }
      want.swap(next);
    }
    bNode *node = add(CMP_NODE_DILATEERODE);
    node->custom2 = steps;
    NodeRun run({{test_buf(w, h, CBUF_VALUE, value)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        // Extremes only pick values that are already there, so nothing is rounded and the
        // comparison can be exact. The mismatches are counted to get one message instead of up to
        // 37 * 23 = 851.
        wrong += test_px(run.result(), x, y)[0] != want[size_t(y) * w + x];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(BlurTest, VectorBlurChecksItsInputs)
{
  struct Case {
    const char *name;
    int speed_type, speed_w, z_type, z_w;
    const char *text;
  };
  // Each row breaks one condition and keeps the rest right, so its message names the check that
  // stopped the node. The table lists speed before z, while the node takes z as input 1 and speed
  // as input 2.
  const Case cases[] = {
      {"speed size", CBUF_RGBA, 5, CBUF_VALUE, 4, "ERROR: cannot do different sized vecbuf yet\n"},
      {"speed channels", CBUF_VECTOR3, 4, CBUF_VALUE, 4, "ERROR: input should be vecbuf\n"},
      {"z channels", CBUF_RGBA, 4, CBUF_RGBA, 4, "ERROR: input should be zbuf\n"},
      {"z size", CBUF_RGBA, 4, CBUF_VALUE, 3, "ERROR: cannot do different sized zbuf yet\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(CMP_NODE_VECBLUR);
    NodeRun run({{test_buf(4, 4, CBUF_RGBA, ramp)},
                 {test_buf(c.z_w, 4, c.z_type, [](int, int, int) { return 1.0f; })},
                 {test_buf(c.speed_w, 4, c.speed_type, [](int, int, int) { return 0.0f; })}},
                1);
    testing::internal::CaptureStdout();
    run.exec(node);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    EXPECT_EQ(run.result(), nullptr);
  }
}

TEST_F(BlurTest, VectorBlurWithoutMotionKeepsTheImage)
{
  bNode *node = add(CMP_NODE_VECBLUR);
  NodeRun run({{test_buf(6, 6, CBUF_RGBA, ramp)},
               {test_buf(6, 6, CBUF_VALUE, [](int, int, int) { return 1.0f; })},
               {test_buf(6, 6, CBUF_RGBA, [](int, int, int) { return 0.0f; })}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  for (size_t a = 0; a < compbuf_float_count(run.input(0)); a++) {
    EXPECT_NEAR(run.result()->rect[a], run.input(0)->rect[a], 1e-6f) << a;
  }
}

TEST_F(BlurTest, VectorBlurSmearsAlongTheSpeed)
{
  bNode *node = add(CMP_NODE_VECBLUR);
  /* a vertical edge moving 3 pixels along x per frame, rows alike */
  auto edge = [](int x, int, int c) { return c == 3 ? 1.0f : (x < 8 ? 1.0f : 0.0f); };
  // Channels 0 and 2 carry 3 and channels 1 and 3 carry 0, so both pairs of the speed point along
  // x.
  NodeRun run({{test_buf(16, 6, CBUF_RGBA, edge)},
               {test_buf(16, 6, CBUF_VALUE, [](int, int, int) { return 1.0f; })},
               {test_buf(16, 6, CBUF_RGBA, [](int, int, int c) { return c % 2 == 0 ? 3.0f : 0.0f; })}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  float changed = 0.0f;
  // The edge lies between columns 7 and 8. Only the largest change near it counts, so neither the
  // side nor the shape of the smear is fixed. Column 1, checked below, is out of reach of a motion
  // of 3.
  for (int x = 6; x < 10; x++) {
    changed = std::max(changed, std::fabs(test_px(run.result(), x, 3)[0] - edge(x, 3, 0)));
  }
  EXPECT_GT(changed, 0.05f) << "the edge is smeared";
  EXPECT_NEAR(test_px(run.result(), 1, 3)[0], 1.0f, 1e-4f) << "far from the edge";
}

TEST_F(BlurTest, FilterBordersByKernelKindAndChannels)
{
  bNode *node = add(CMP_NODE_FILTER);
  struct Case {
    const char *name;
    short kernel;
    int type;
    bool first_column_kept; /* false: stays 0 */
  };
  // Kernel 3 leaves the border at 0 in a value buffer but copies the input there in RGBA; kernels
  // 0 and 1 copy it for the value and three-channel buffers tried here.
  const Case cases[] = {
      {"sobel value", 3, CBUF_VALUE, false},
      {"sobel rgba", 3, CBUF_RGBA, true},
      {"soften value", 0, CBUF_VALUE, true},
      {"sharpen vector", 1, CBUF_VECTOR3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    node->custom1 = c.kernel;
    NodeRun run({{nullptr, {1.0f}}, {test_buf(5, 4, c.type, ramp)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int y = 0; y < 4; y++) {
      for (int x : {0, 4}) {
        const float expect = c.first_column_kept ? test_px(run.input(1), x, y)[0] : 0.0f;
        EXPECT_EQ(test_px(run.result(), x, y)[0], expect) << x << "," << y;
      }
    }
  }
  /* edge kernels write nothing into three-channel buffers */
  node->custom1 = 4;
  NodeRun vec3({{nullptr, {1.0f}}, {test_buf(5, 4, CBUF_VECTOR3, ramp)}}, 1);
  vec3.exec(node);
  ASSERT_NE(vec3.result(), nullptr);
  for (size_t a = 0; a < compbuf_float_count(vec3.result()); a++) {
    EXPECT_EQ(vec3.result()->rect[a], 0.0f);
  }
}

TEST_F(BlurTest, FilterFacMixesWithTheInput)
{
  bNode *node = add(CMP_NODE_FILTER);
  node->custom1 = 2; /* LAPLACE: 0 on a constant image */
  NodeRun run({{nullptr, {0.25f}}, {test_buf(4, 3, CBUF_RGBA, [](int, int, int) { return 0.8f; })}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  // The filtered value is 0, so (1 - 0.25) * 0.8 + 0.25 * 0 = 0.6 remains. The second check takes
  // a border row and the alpha, which are mixed the same way.
  EXPECT_NEAR(test_px(run.result(), 1, 1)[0], 0.75f * 0.8f, 1e-6f);
  EXPECT_NEAR(test_px(run.result(), 1, 0)[3], 0.75f * 0.8f, 1e-6f) << "every channel";
}

TEST_F(BlurTest, UnusedOutputsAndMissingImagesMakeNothing)
{
  const int types[] = {CMP_NODE_BLUR, CMP_NODE_BILATERALBLUR, CMP_NODE_DBLUR, CMP_NODE_FILTER,
                       CMP_NODE_VECBLUR};
  for (int type : types) {
    SCOPED_TRACE(type);
    bNode *node = add(type);
    const int image = type == CMP_NODE_FILTER ? 1 : 0;
    {
      NodeRun run({{}, {}, {}}, 1, 1);
      // In this run the image is there and the output unused; in the next one the output is used
      // and the image is missing. The slot depends on the node type, so it is filled after the run
      // is built.
      run.ins[image].data = test_buf(4, 4, CBUF_RGBA, ramp);
      run.exec(node);
      EXPECT_EQ(run.result(), nullptr);
    }
    {
      NodeRun run({{}, {nullptr, {1.0f}}, {}}, 1);
      run.exec(node);
      EXPECT_EQ(run.result(), nullptr);
    }
  }
}

/* The AVX2 builds of the inner passes give the same values as the generic ones. */
TEST_F(BlurTest, ProcessorBuildsAgree)
{
  struct Case {
    const char *name;
    int type;
    int buf_type;
    void (*setup)(bNode *);
  };
  // 9 and 4 give the two passes different radii. The 53 x 37 image leaves a rest after whole
  // vectors of 8 floats, 53 = 6 * 8 + 5 for a value row, so the handling of the rest is compared
  // too.
  const Case cases[] = {
      {"gauss blur", CMP_NODE_BLUR, CBUF_RGBA,
       [](bNode *n) {
         NodeBlurData *nbd = static_cast<NodeBlurData *>(n->storage);
         nbd->filtertype = 5;
         nbd->sizex = 9;
         nbd->sizey = 4;
       }},
      {"erode", CMP_NODE_DILATEERODE, CBUF_VALUE, [](bNode *n) { n->custom2 = -2; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(c.type);
    c.setup(node);
    CompBuf *results[2];
    NodeRun *runs[2];
    for (int avx2 = 0; avx2 < 2; avx2++) {
      // A global switch picks the build, so it is set before each run and put back to true
      // afterwards for the tests that follow.
      compbuf_filters_use_avx2 = avx2 == 1;
      runs[avx2] = new NodeRun({{test_buf(53, 37, c.buf_type, ramp)}, {nullptr, {1.0f}}}, 1);
      runs[avx2]->exec(node);
      results[avx2] = runs[avx2]->result();
      ASSERT_NE(results[avx2], nullptr);
    }
    compbuf_filters_use_avx2 = true;
    for (size_t a = 0; a < compbuf_float_count(results[0]); a++) {
      // Equal, not near: both builds have to round alike, so a change in the order of sums in one
      // needs the same in the other.
      EXPECT_EQ(results[0]->rect[a], results[1]->rect[a]) << a;
    }
    delete runs[0];
    delete runs[1];
  }
}

/* Stored values outside their ranges: a shape past the table reads as the nearest one in it
 * (no black picture), and Bilateral sigmas of 0 keep the weights finite. */
TEST_F(BlurTest, StoredValuesOutOfRangeStayFinite)
{
  bNode *blur = add(CMP_NODE_BLUR);
  blur_data(blur)->filtertype = 40;
  blur_data(blur)->sizex = blur_data(blur)->sizey = 2;
  NodeRun run({{test_buf(8, 8, CBUF_RGBA, [](int, int, int) { return 0.5f; })}, {nullptr, {1.0f}}},
              1);
  run.exec(blur);
  EXPECT_EQ(blur_data(blur)->filtertype, 40) << "the storage keeps its value";
  ASSERT_NE(run.result(), nullptr);
  EXPECT_NEAR(test_px(run.result(), 4, 4)[0], 0.5f, 1e-3f);
  bNode *bilateral = add(CMP_NODE_BILATERALBLUR);
  NodeBilateralBlurData *nbbd = static_cast<NodeBilateralBlurData *>(bilateral->storage);
  // With 0 iterations the image would come back untouched and the sigmas would never be used.
  nbbd->iter = 1;
  // Dividing by a sigma of 0 would turn the weight of a pixel against itself into 0 / 0, a NaN
  // that would then spread through the sum.
  nbbd->sigma_color = nbbd->sigma_space = 0.0f;
  NodeRun flat({{test_buf(5, 5, CBUF_RGBA, ramp)}, {}}, 1);
  flat.exec(bilateral);
  ASSERT_NE(flat.result(), nullptr);
  for (size_t a = 0; a < compbuf_float_count(flat.result()); a++) {
    EXPECT_TRUE(std::isfinite(flat.result()->rect[a])) << a;
  }
}
