/* The Defocus node on small buffers: pass-through cases, the Z size check, radii from a value
 * and from depth, conservation of a flat image by the disk and polygon scatters, and the
 * threshold that keeps blur off in-focus pixels. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QKE_global.h"
#include "composite_node_run.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"

struct DefocusTest : NodeTest {
  short saved_background = 0;
  void SetUp() override
  {
    NodeTest::SetUp();
    saved_background = QKE_globals.background;
    QKE_globals.background = 1; /* no progress lines */
  }
  void TearDown() override
  {
    QKE_globals.background = saved_background;
    NodeTest::TearDown();
  }
  bNode *add()
  {
    return QKE_node_add(tree(NTREE_COMPOSIT), CMP_NODE_DEFOCUS, nullptr, nullptr);
  }
  NodeDefocus *data(bNode *node) { return static_cast<NodeDefocus *>(node->storage); }
  /* Runs node, swallowing its console lines; returns them. */
  std::string run(bNode *node, NodeRun &r)
  {
    testing::internal::CaptureStdout();
    r.exec(node);
    return testing::internal::GetCapturedStdout();
  }
};

static float checker(int x, int y, int c)
{
  return c == 3 ? 1.0f : float((x / 2 + y / 2) % 2);
}

TEST_F(DefocusTest, PassThroughCases)
{
  bNode *node = add();
  /* fstop 128 with real depth: perfect focus */
  data(node)->no_zbuf = 0;
  NodeRun focus({{test_buf(6, 6, CBUF_RGBA, checker)},
                 {test_buf(6, 6, CBUF_VALUE, [](int, int, int) { return 2.0f; })}},
                1);
  run(node, focus);
  ASSERT_NE(focus.result(), nullptr);
  EXPECT_EQ(focus.result()->rect, focus.input(0)->rect);
  /* a three-channel image is handed on as it is */
  data(node)->no_zbuf = 1;
  NodeRun vec3({{test_buf(4, 4, CBUF_VECTOR3, checker)}, {nullptr, {3.0f}}}, 1);
  run(node, vec3);
  ASSERT_NE(vec3.result(), nullptr);
  EXPECT_EQ(vec3.result()->rect, vec3.input(0)->rect);
}

TEST_F(DefocusTest, DepthOfAnotherSizeIsRefused)
{
  bNode *node = add();
  NodeRun r({{test_buf(6, 6, CBUF_RGBA, checker)},
             {test_buf(5, 6, CBUF_VALUE, [](int, int, int) { return 1.0f; })}},
            1);
  EXPECT_EQ(run(node, r), "Z input must be same size as image !\n");
  EXPECT_EQ(r.result(), nullptr);
}

/* A flat image stays flat under every shape and mode: weights and colours are spread alike. */
TEST_F(DefocusTest, FlatImageStaysFlat)
{
  struct Case {
    const char *name;
    char bktype, preview;
  };
  const Case cases[] = {{"disk", 0, 0}, {"hexagon", 6, 0}, {"triangle", 3, 0},
                        {"disk samples", 0, 1}, {"pentagon samples", 5, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add();
    data(node)->bktype = c.bktype;
    data(node)->preview = c.preview;
    data(node)->bthresh = 0.0f; /* every radius is above 0: no pixel held back */
    NodeRun r({{test_buf(12, 10, CBUF_RGBA, [](int, int, int ch) { return ch == 3 ? 1.0f : 0.4f; })},
               {nullptr, {2.5f}}},
              1);
    EXPECT_EQ(run(node, r), "Done\n");
    ASSERT_NE(r.result(), nullptr);
    for (size_t a = 0; a < compbuf_float_count(r.result()); a++) {
      ASSERT_NEAR(r.result()->rect[a], a % 4 == 3 ? 1.0f : 0.4f, 1e-4f) << a;
    }
  }
}

TEST_F(DefocusTest, DiskBlurSpreadsAPoint)
{
  bNode *node = add();
  data(node)->preview = 0;
  NodeRun r({{test_buf(15, 15, CBUF_VALUE, [](int x, int y, int) { return x == 7 && y == 7 ? 1.0f : 0.0f; })},
             {nullptr, {3.0f}}},
            1);
  run(node, r);
  ASSERT_NE(r.result(), nullptr);
  EXPECT_LT(test_px(r.result(), 7, 7)[0], 1.0f);
  EXPECT_GT(test_px(r.result(), 9, 7)[0], 0.0f);
  EXPECT_EQ(test_px(r.result(), 12, 7)[0], 0.0f) << "outside the radius";
  /* the smallest radius contributes only to itself */
  NodeRun tiny({{test_buf(5, 5, CBUF_VALUE, [](int x, int, int) { return float(x); })},
                {nullptr, {0.0f}}},
               1);
  run(node, tiny);
  ASSERT_NE(tiny.result(), nullptr);
  for (int x = 0; x < 5; x++) {
    EXPECT_NEAR(test_px(tiny.result(), x, 2)[0], float(x), 1e-5f);
  }
}

TEST_F(DefocusTest, ZeroDepthKeepsItsColourAndThresholdHoldsBlurOff)
{
  bNode *node = add();
  data(node)->no_zbuf = 0;
  data(node)->fstop = 2.0f;
  data(node)->preview = 0;
  data(node)->bthresh = 0.0f;
  /* the left half at depth 0 keeps its own colour and receives nothing from the blurred right
   * half */
  NodeRun r({{test_buf(12, 6, CBUF_RGBA, [](int x, int, int c) { return c == 3 ? 1.0f : (x < 6 ? 0.1f : 0.9f); })},
             {test_buf(12, 6, CBUF_VALUE, [](int x, int, int) { return x < 6 ? 0.0f : 0.3f; })}},
            1);
  run(node, r);
  ASSERT_NE(r.result(), nullptr);
  for (int x = 0; x < 6; x++) {
    EXPECT_EQ(test_px(r.result(), x, 3)[0], 0.1f) << x;
  }
  EXPECT_NEAR(test_px(r.result(), 9, 3)[0], 0.9f, 1e-4f);
}

TEST_F(DefocusTest, BreakRequestDiscardsTheResult)
{
  bNode *node = add();
  node->exec = 2;
  NodeRun r({{test_buf(6, 6, CBUF_RGBA, checker)}, {nullptr, {2.0f}}}, 1);
  run(node, r);
  EXPECT_EQ(r.result(), nullptr);
}
