/* Distort nodes on small buffers: Translate's floor, Crop's limits, Flip, Scale's sizes,
 * sharing and failure fallback, Rotate's pixels and offsets, Map UV and Displace. */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "scene_types.h"

namespace {

// Gives each channel of each pixel its own value while x stays below 10, so a check can tell which
// input pixel was read: (3, 2) in channel 1 is 23.01. On wider images values repeat, as (10, 0)
// and (0, 1) both give 10.
float ramp(int x, int y, int c)
{
  return float(x + 10 * y) + 0.01f * float(c);
}

}  // namespace

struct DistortTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
};

// Negative offsets tell floor from truncation: -2.2 must become -3 and -0.5 must become -1, where
// a cast to int would give -2 and 0. The pixels are shared with the input, so only the offsets
// differ.
TEST_F(DistortTest, TranslateFloorsTheOffsets)
{
  bNode *node = add(CMP_NODE_TRANSLATE);
  struct Case {
    float x, y;
    int ox, oy;
  };
  const Case cases[] = {{2.7f, -2.2f, 2, -3}, {0.0f, 0.99f, 0, 0}, {-0.5f, 3.0f, -1, 3}};
  for (const Case &c : cases) {
    NodeRun run({{test_buf(3, 3, CBUF_VALUE, ramp)}, {nullptr, {c.x}}, {nullptr, {c.y}}}, 1);
    // A non-zero start shows that the translation is added to the offset the input already has: 1
    // + 2 = 3 in the first case.
    run.input(0)->offset_x = 1;
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(run.result()->rect, run.input(0)->rect);
    EXPECT_EQ(run.result()->type, CBUF_VALUE);
    EXPECT_EQ(run.result()->offset_x, 1 + c.ox) << c.x;
    EXPECT_EQ(run.result()->offset_y, c.oy) << c.y;
  }
}

// Both limits belong to the region, so x from 5 to 10 gives 6 columns and y from 0 to 2 gives 3
// rows. The node writes a clamped limit back to its storage (150 becomes 99 on 100 columns), but
// swapped corners stay as the user set them: x1 is still 10.
TEST_F(DistortTest, CropLimitsAndRegion)
{
  bNode *node = add(CMP_NODE_CROP);
  NodeTwoXYs *xy = static_cast<NodeTwoXYs *>(node->storage);
  struct Case {
    const char *name;
    short x1, x2, y1, y2;
    short crop_size;
    short stored_x1;
    int width, height, first_x; /* of the output */
  };
  const Case cases[] = {
      {"swapped corners, cropped size", 10, 5, 0, 2, 1, 10, 6, 3, 5},
      {"x1 past the width is stored as 99", 150, 98, 0, 0, 1, 99, 2, 1, 98},
      {"kept size", 10, 5, 0, 2, 0, 10, 100, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    *xy = {c.x1, c.x2, c.y1, c.y2};
    node->custom1 = c.crop_size;
    NodeRun run({{test_buf(100, 4, CBUF_RGBA, ramp)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(xy->x1, c.stored_x1);
    EXPECT_EQ(run.result()->width, c.width);
    if (c.crop_size) {
      EXPECT_EQ(run.result()->height, c.height);
      EXPECT_EQ(test_px(run.result(), 0, 0)[0], ramp(c.first_x, 0, 0));
    }
    else {
      /* columns 5 to 10 of rows 0 to 2 kept in place, the rest zero */
      EXPECT_EQ(test_px(run.result(), 5, 1)[0], ramp(5, 1, 0));
      EXPECT_EQ(test_px(run.result(), 10, 2)[0], ramp(10, 2, 0));
      EXPECT_EQ(test_px(run.result(), 4, 1)[0], 0.0f);
      EXPECT_EQ(test_px(run.result(), 11, 1)[0], 0.0f);
      EXPECT_EQ(test_px(run.result(), 5, 3)[0], 0.0f);
    }
  }
}

// The corner alone identifies the flip, because the four corners of the ramp differ: 3 for axis 0,
// 20 for axis 1, 23 for axis 2, and 0 if nothing was flipped.
TEST_F(DistortTest, FlipAxes)
{
  bNode *node = add(CMP_NODE_FLIP);
  struct Case {
    short axis;
    int from_x, from_y; /* of the output's pixel (0, 0) on a 4 x 3 image */
  };
  const Case cases[] = {{0, 3, 0}, {1, 0, 2}, {2, 3, 2}};
  for (const Case &c : cases) {
    node->custom1 = c.axis;
    NodeRun run({{test_buf(4, 3, CBUF_VECTOR3, ramp)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int ch = 0; ch < 3; ch++) {
      EXPECT_EQ(test_px(run.result(), 0, 0)[ch], ramp(c.from_x, c.from_y, ch)) << c.axis;
    }
  }
  /* one row flipped along y is itself */
  node->custom1 = 1;
  // With height 1 the mirrored row is 1 - 1 - 0 = 0, the row itself.
  NodeRun row({{test_buf(5, 1, CBUF_VALUE, ramp)}}, 1);
  row.exec(node);
  for (int x = 0; x < 5; x++) {
    EXPECT_EQ(test_px(row.result(), x, 0)[0], ramp(x, 0, 0));
  }
}

TEST_F(DistortTest, ScaleSizes)
{
  bNode *node = add(CMP_NODE_SCALE);
  struct Case {
    const char *name;
    short space;
    float x, y;
    short scene_size;
    int w, h;
  };
  const Case cases[] = {
      {"relative half of 3 x 3", 0, 0.5f, 0.5f, 100, 1, 1},
      {"absolute 0", 1, 0.0f, 0.0f, 100, 1, 1},
      {"absolute", 1, 7.9f, 2.0f, 100, 7, 2},
      {"relative double", 0, 2.0f, 1.5f, 100, 6, 4},
      {"scene size 200%", 2, 0.0f, 0.0f, 200, 6, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    node->custom1 = c.space;
    RenderData rd = {};
    rd.size = c.scene_size;
    NodeRun run({{test_buf(3, 3, CBUF_RGBA, ramp)}, {nullptr, {c.x}}, {nullptr, {c.y}}}, 1);
    run.input(0)->offset_x = 3;
    run.exec(node, &rd);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(run.result()->width, c.w);
    EXPECT_EQ(run.result()->height, c.h);
    // The offset grows with the image: going from width 3 to 6 moves an offset of 3 to 6.
    EXPECT_EQ(run.result()->offset_x, int(float(c.w) / 3.0f * 3.0f));
  }
}

// Relies on a new Scale node starting in relative mode, since custom1 is not set here.
TEST_F(DistortTest, ScaleRelativeOneSharesTheInput)
{
  bNode *node = add(CMP_NODE_SCALE);
  NodeRun run({{test_buf(4, 2, CBUF_VALUE, ramp)}, {nullptr, {1.0f}}, {nullptr, {1.0f}}}, 1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  EXPECT_EQ(run.result()->rect, run.input(0)->rect);
  EXPECT_EQ(run.result()->type, CBUF_VALUE) << "the input's own buffer, not the conversion";
}

#if !defined(__SANITIZE_ADDRESS__)
/* In a child: under an address-space limit the 12000 x 12000 block cannot be had, and the
 * unscaled image must come back with the message. */
static void scale_under_memory_limit(bNode *node)
{
  // The limit is 2147483648 bytes, while 12000 * 12000 pixels of 4 floats need 2304000000, so the
  // request fails however little the process has mapped. It cannot simply be lifted again for
  // later tests, hence the child process.
  rlimit limit = {size_t(1) << 31, size_t(1) << 31};
  setrlimit(RLIMIT_AS, &limit);
  NodeRun run({{test_buf(8, 8, CBUF_RGBA, ramp)}, {nullptr, {12000.0f}}, {nullptr, {12000.0f}}},
              1);
  testing::internal::CaptureStdout();
  run.exec(node);
  const std::string text = testing::internal::GetCapturedStdout();
  const bool ok = run.result() && run.result()->width == 8 &&
                  run.result()->rect != run.input(0)->rect &&
                  text == "Scaling to 12000x12000 failed\n";
  // EXPECT_EXIT matches its pattern against stderr, so the verdict, or the unexpected text, goes
  // there. _exit then ends the child without running the parent's exit handlers.
  std::fprintf(stderr, "%s", ok ? "fallback taken" : text.c_str());
  _exit(ok ? 0 : 1);
}

// AddressSanitizer reserves far more address space than the limit allows, which is why this test
// is compiled out under it.
TEST_F(DistortTest, ScaleFallsBackWhenTheBlockCannotBeAllocated)
{
  bNode *node = add(CMP_NODE_SCALE);
  node->custom1 = 1;
  // Text still buffered in stdout would be inherited by the forked child and could be written a
  // second time when the child flushes.
  std::fflush(stdout);
  EXPECT_EXIT(scale_under_memory_limit(node), testing::ExitedWithCode(0), "fallback taken");
}
#endif

TEST_F(DistortTest, RotateTurnsPixelsAndOffsets)
{
  bNode *node = add(CMP_NODE_ROTATE);
  EXPECT_EQ(node->custom1, 1);
  // Without interpolation each output pixel is one input pixel, so the ramp can be compared
  // directly.
  node->custom1 = 0; /* nearest */
  NodeRun run({{test_buf(5, 5, CBUF_RGBA, ramp)}, {nullptr, {90.0f}}}, 1);
  run.input(0)->offset_x = 10;
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  // The offset turns with the image: (10, 0) rotated by 90 degrees is (0, 10).
  EXPECT_EQ(run.result()->offset_x, 0);
  EXPECT_EQ(run.result()->offset_y, 10);
  /* output (x, y) about the centre reads the input at (c + y, c - x): the top row becomes a
   * column */
  for (int y = 0; y < 5; y++) {
    // For y = 3 the pixel (0, 3) lies at (-2, 1) from the centre (2, 2) and so reads the input at
    // (3, 4), which is 43.
    EXPECT_NEAR(test_px(run.result(), 0, y)[0], ramp(y, 4, 0), 1e-3f) << y;
  }
}

TEST_F(DistortTest, MapUvSamplesAndMasks)
{
  bNode *node = add(CMP_NODE_MAP_UV);
  const int n = 6;
  /* identity coordinates with a hole in the mask at (2, 2) */
  NodeRun run({{test_buf(n, n, CBUF_RGBA, [](int x, int, int c) { return c == 3 ? 1.0f : float(x) / 5.0f; })},
               {test_buf(n, n, CBUF_VECTOR3,
                         [](int x, int y, int c) {
                           if (c == 2) {
                             return x == 2 && y == 2 ? 0.0f : 1.0f;
                           }
                           // Coordinates point at pixel centres: column 3 of 6 is 3.5 / 6 = 0.583.
                           // Without the half they would fall on the edges between pixels.
                           return (float(c == 0 ? x : y) + 0.5f) / float(n);
                         })}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  EXPECT_EQ(test_px(run.result(), 0, 3)[0], 0.0f) << "border";
  // The input's alpha is 1 everywhere, so a zero here can only come from the mask channel.
  EXPECT_EQ(test_px(run.result(), 2, 2)[3], 0.0f) << "masked out";
  EXPECT_GT(test_px(run.result(), 3, 3)[3], 0.0f);
  // Neighbouring columns differ by 0.2, so a tolerance of 0.15 allows for filtering but not for a
  // value taken wholly from the next column.
  EXPECT_NEAR(test_px(run.result(), 3, 3)[0], 0.6f, 0.15f);
}

// The scales of 10 must have no effect, since they multiply zero vectors. The tolerance of 0.05 is
// a quarter of the step between columns.
TEST_F(DistortTest, DisplaceWithoutVectorsKeepsTheImage)
{
  bNode *node = add(CMP_NODE_DISPLACE);
  NodeRun run({{test_buf(6, 6, CBUF_RGBA, [](int x, int, int) { return float(x) / 5.0f; })},
               {test_buf(6, 6, CBUF_VECTOR3, [](int, int, int) { return 0.0f; })},
               {nullptr, {10.0f}},
               {nullptr, {10.0f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  for (int x = 0; x < 6; x++) {
    EXPECT_NEAR(test_px(run.result(), x, 3)[0], float(x) / 5.0f, 0.05f) << x;
  }
}
