/* Lens Distortion, Tonemap and Glare on small buffers: identities, the clamped factors, the
 * projector's shift, tonemap curves, the glare's black-glare mix and streak directions. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "composite_node_run.h"
#include "composite_nodes.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"

namespace {

// Repeatable values from 0 to 1 in steps of 0.1, for example (7 + 13 + 5) % 11 = 3, so 0.3 at (1,
// 1) in channel 1. Neighbouring pixels and the four channels of a pixel always differ, so a
// shifted or swapped read shows up.
float ramp(int x, int y, int c)
{
  return float((x * 7 + y * 13 + c * 5) % 11) / 10.0f;
}

}  // namespace

// Each test takes a node from add() with its default settings, changes its storage where needed,
// and passes it to a NodeRun, which holds the input buffers and the result.
struct LensGlareTest : NodeTest {
  bNode *add(int type) { return QKE_node_add(tree(NTREE_COMPOSIT), type, nullptr, nullptr); }
};

TEST_F(LensGlareTest, LensFactorsAreClamped)
{
  struct Case {
    float distort, dispersion, kr, kg, kb;
  };
  // Green takes the distortion itself, red adds a quarter of the dispersion and blue subtracts it.
  // Row three: 0.9 + 0.25 = 1.15 is cut to 1, and blue is 0.65. Row two stops at -0.999 rather
  // than -1. In row four dispersion 3 counts as 1, giving 0.2 + 0.25 = 0.45.
  const Case cases[] = {
      {0.0f, 1.0f, 0.25f, 0.0f, -0.25f},
      {-1.0f, 0.0f, -0.999f, -0.999f, -0.999f},
      {0.9f, 1.0f, 1.0f, 0.9f, 0.65f},
      {0.2f, 3.0f, 0.45f, 0.2f, -0.05f},
  };
  for (const Case &c : cases) {
    float k[4];
    cmp_lensdist_factors(c.distort, c.dispersion, k);
    EXPECT_FLOAT_EQ(k[0], c.kr) << c.distort << " " << c.dispersion;
    EXPECT_FLOAT_EQ(k[1], c.kg);
    EXPECT_FLOAT_EQ(k[2], c.kb);
  }
}

TEST_F(LensGlareTest, NoDistortionReturnsTheImageWithAlphaZero)
{
  bNode *node = add(CMP_NODE_LENSDIST);
  for (short jit : {0, 1}) {
    static_cast<NodeLensDist *>(node->storage)->jit = jit;
    NodeRun run({{test_buf(7, 5, CBUF_RGBA, ramp)}, {nullptr, {0.0f}}, {nullptr, {0.0f}}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int y = 0; y < 5; y++) {
      for (int x = 0; x < 7; x++) {
        const float *p = test_px(run.result(), x, y), *q = test_px(run.input(0), x, y);
        // With jit on the colours are not compared; only the result's existence and its alpha are
        // checked.
        if (!jit) {
          for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(p[c], q[c], 1e-5f) << x << "," << y << " channel " << c;
          }
        }
        // The input alpha comes from the ramp and is mostly above zero (0.4 at the origin), so a
        // plain copy of the image would fail here.
        EXPECT_EQ(p[3], 0.0f);
      }
    }
  }
}

TEST_F(LensGlareTest, ProjectorShiftsRedAndBlueUnblurred)
{
  bNode *node = add(CMP_NODE_LENSDIST);
  static_cast<NodeLensDist *>(node->storage)->proj = 1;
  /* colour channels hold their column number: a blur would bend the ramp at the ends */
  NodeRun run({{test_buf(12, 2, CBUF_RGBA, [](int x, int, int) { return float(x); })},
               {nullptr, {0.0f}},
               {nullptr, {0.5f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  // Dispersion 0.5 moves red and blue by 2.5 columns. Columns 3 to 8 keep both reads inside the
  // 12-column image, from 3 - 2.5 = 0.5 up to 8 + 2.5 = 10.5, so border handling plays no part.
  for (int x = 3; x < 9; x++) {
    const float *p = test_px(run.result(), x, 1);
    EXPECT_NEAR(p[0], float(x) + 2.5f, 1e-5f) << x;
    EXPECT_EQ(p[1], float(x));
    EXPECT_NEAR(p[2], float(x) - 2.5f, 1e-5f) << x;
    EXPECT_EQ(p[3], 0.0f);
  }
}

TEST_F(LensGlareTest, BarrelDistortionPullsTheBorderInwards)
{
  bNode *node = add(CMP_NODE_LENSDIST);
  // An odd side puts pixel (10, 10) exactly in the centre, and since each pixel holds its column
  // number, a result value tells which column was sampled.
  NodeRun run({{test_buf(21, 21, CBUF_RGBA, [](int x, int, int) { return float(x); })},
               {nullptr, {0.3f}},
               {nullptr, {0.0f}}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  /* the centre stays, the right border samples from further in */
  EXPECT_NEAR(test_px(run.result(), 10, 10)[1], 10.0f, 1e-4f);
  const float right = test_px(run.result(), 20, 10)[1];
  EXPECT_LT(right, 20.0f);
  EXPECT_GT(right, 10.0f);
}

TEST_F(LensGlareTest, TonemapCurves)
{
  bNode *node = add(CMP_NODE_TONEMAP);
  NodeTonemap *ntm = static_cast<NodeTonemap *>(node->storage);
  EXPECT_EQ(ntm->type, 1);
  EXPECT_FLOAT_EQ(ntm->key, 0.18f);
  struct Case {
    const char *name;
    int type;
    float gamma;
    float expect;
  };
  /* grey 1: log-average luminance 1.00001, al just under 0.18, 0.18 / 1.18 */
  const Case cases[] = {{"Rh Simple", 0, 1.0f, 0.15254f}, {"gamma 0 is exponent 1", 0, 0.0f, 0.15254f},
                        {"gamma 2", 0, 0.5f, 0.15254f * 0.15254f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The node starts with type 1, so each case has to select the simple curve itself.
    ntm->type = c.type;
    ntm->gamma = c.gamma;
    NodeRun run({{test_buf(3, 3, CBUF_RGBA, [](int, int, int) { return 1.0f; })}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_NEAR(run.result()->rect[0], c.expect, 2e-5f);
    EXPECT_EQ(run.result()->rect[3], 1.0f);
  }
}

TEST_F(LensGlareTest, PhotoreceptorPrintsTheEstimatedContrastAndStaysFinite)
{
  // The type stays at its default of 1, the photoreceptor curve, and the contrast is left for the
  // node to estimate.
  bNode *node = add(CMP_NODE_TONEMAP);
  /* black pixels adapted per pixel to black would be 0 / 0 */
  NodeRun run({{test_buf(4, 4, CBUF_RGBA,
                         [](int x, int y, int c) { return c == 3 ? 1.0f : float((x + y) % 3); })}},
              1);
  // Capture has to start before the node runs, and reading the captured text also ends it, so the
  // second run below needs its own capture.
  testing::internal::CaptureStdout();
  run.exec(node);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("tonemap node, M: ", 0), 0u) << printed;
  EXPECT_EQ(printed.back(), '\n');
  ASSERT_NE(run.result(), nullptr);
  for (size_t a = 0; a < compbuf_float_count(run.result()); a++) {
    EXPECT_TRUE(std::isfinite(run.result()->rect[a])) << a;
  }
  EXPECT_EQ(test_px(run.result(), 0, 0)[0], 0.0f);
  // The input here is (1 + 1) % 3 = 2, so a result below 1 shows that the curve compresses bright
  // values.
  const float bright = test_px(run.result(), 1, 1)[0];
  EXPECT_GT(bright, 0.0f);
  EXPECT_LT(bright, 1.0f);
  /* a contrast set by hand prints nothing */
  static_cast<NodeTonemap *>(node->storage)->m = 0.5f;
  NodeRun quiet({{test_buf(2, 2, CBUF_RGBA, ramp)}}, 1);
  testing::internal::CaptureStdout();
  quiet.exec(node);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

/* With nothing above the threshold the glare is black; mix 0 gives (d + 0.5 (0 - d)) x 2. */
TEST_F(LensGlareTest, BlackGlareReturnsTheClampedInput)
{
  for (char type : {1, 2, 3}) {
    SCOPED_TRACE(int(type));
    bNode *node = add(CMP_NODE_GLARE);
    NodeGlare *ng = static_cast<NodeGlare *>(node->storage);
    ng->type = type;
    ng->size = 6;
    // The input never exceeds 1, so no pixel passes and the glare stays black.
    ng->threshold = 100.0f;
    // Green is negative everywhere to exercise the clamp, while the other channels carry the ramp
    // and must come back unchanged.
    NodeRun run({{test_buf(9, 7, CBUF_RGBA,
                           [](int x, int y, int c) { return c == 1 ? -0.5f : ramp(x, y, c); })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (int y = 0; y < 7; y++) {
      for (int x = 0; x < 9; x++) {
        const float *p = test_px(run.result(), x, y), *q = test_px(run.input(0), x, y);
        EXPECT_NEAR(p[0], q[0], 1e-6f);
        EXPECT_EQ(p[1], 0.0f) << "negative channels clamp";
        EXPECT_NEAR(p[2], q[2], 1e-6f);
        EXPECT_EQ(p[3], q[3]);
      }
    }
  }
}

// Type, streak count and angle are left as the node creates them, so a change of those defaults
// also fails this test.
TEST_F(LensGlareTest, FourStreaksRunAlongTheAxes)
{
  bNode *node = add(CMP_NODE_GLARE);
  NodeGlare *ng = static_cast<NodeGlare *>(node->storage);
  ng->quality = 0;
  ng->mix = 1.0f; /* the glare alone */
  ng->threshold = 0.5f;
  // The lambda below captures nothing and can read c only because it is a const int with a
  // constant initialiser. The odd side puts the bright pixel in the exact centre.
  const int n = 33, c = 16;
  NodeRun run({{test_buf(n, n, CBUF_RGBA,
                         [](int x, int y, int ch) {
                           return ch == 3 ? 1.0f : (x == c && y == c ? 10.0f : 0.0f);
                         })}},
              1);
  run.exec(node);
  ASSERT_NE(run.result(), nullptr);
  for (int d = 2; d <= 6; d += 2) {
    SCOPED_TRACE(d);
    const float axes[4] = {test_px(run.result(), c + d, c)[0], test_px(run.result(), c, c + d)[0],
                           test_px(run.result(), c - d, c)[0], test_px(run.result(), c, c - d)[0]};
    for (float v : axes) {
      EXPECT_GT(v, 0.0f);
    }
    // An exact zero is expected: the pixel was black in the input, and mix 1 shows only the glare,
    // which must not leak off the axes.
    EXPECT_EQ(test_px(run.result(), c + d, c + d)[0], 0.0f) << "nothing on the diagonal";
  }
}

/* Out-of-range stored settings are clamped: no division by zero or by 6 - 6. */
TEST_F(LensGlareTest, GlareClampsStoredSettings)
{
  struct Case {
    const char *name;
    char type, iter, angle, quality;
  };
  // Values follow the order type, iter, angle, quality, so the first row is type 2 with angle 0.
  const Case cases[] = {{"angle 0", 2, 3, 0, 0},
                        {"iter 9", 2, 9, 4, 0},
                        {"ghosts iter 9", 3, 9, 4, 0},
                        {"quality 7", 2, 3, 4, 7},
                        {"star", 0, 7, 1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bNode *node = add(CMP_NODE_GLARE);
    NodeGlare *ng = static_cast<NodeGlare *>(node->storage);
    ng->type = c.type;
    ng->iter = c.iter;
    ng->angle = c.angle;
    ng->quality = c.quality;
    // Low enough for much of the ramp to pass, so the glare is computed from real light rather
    // than from a black buffer.
    ng->threshold = 0.2f;
    NodeRun run({{test_buf(10, 10, CBUF_RGBA, ramp)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    for (size_t a = 0; a < compbuf_float_count(run.result()); a++) {
      // Stops at the first bad value instead of reporting up to 400 of them.
      ASSERT_TRUE(std::isfinite(run.result()->rect[a])) << a;
    }
  }
}

/* Low quality works on a quarter-size box-downscaled copy: 10 x 10 gives 2 x 2 and 11 x 11
 * gives 3 x 3. A simple star with fade 0 leaves the bright pass as it is (t1 + t2 = twice the
 * copy) and mix 1 shows it alone, sampled at (x / 4, y / 4): the right half bright from
 * column 5 makes copy columns 0, 0.75 (and 0.75 in the third column of the 3 x 3 copy). */
TEST_F(LensGlareTest, LowQualityWorksOnAQuarterSizeCopy)
{
  struct Case {
    int side;
    float at4, at8;
  };
  // Copy column 1 covers columns 4 to 7, three of them bright, so x = 4 reads 2 x 0.75 = 1.5. At x
  // = 8 the read falls on copy column 2: a side of 10 has none and gives 0, a side of 11 has one
  // covering columns 8 to 10 and gives 1.5.
  const Case cases[] = {{10, 1.5f, 0.0f}, {11, 1.5f, 1.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    bNode *node = add(CMP_NODE_GLARE);
    NodeGlare *ng = static_cast<NodeGlare *>(node->storage);
    ng->type = 0;
    ng->quality = 2;
    ng->fade = 0.0f;
    ng->mix = 1.0f;
    ng->threshold = 0.0f;
    NodeRun run({{test_buf(c.side, c.side, CBUF_RGBA,
                           [](int x, int, int ch) { return ch == 3 || x >= 5 ? 1.0f : 0.0f; })}},
                1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    // The result keeps the input's size although the glare was made on the small copy.
    EXPECT_EQ(run.result()->width, c.side);
    // Only row 0 is read: the copy row under it covers four full rows, so coverage in y does not
    // change the expected numbers.
    EXPECT_NEAR(test_px(run.result(), 0, 0)[0], 0.0f, 1e-6f);
    EXPECT_NEAR(test_px(run.result(), 4, 0)[0], c.at4, 1e-6f);
    EXPECT_NEAR(test_px(run.result(), 8, 0)[0], c.at8, 1e-6f);
  }
}

TEST_F(LensGlareTest, UnusedOutputMakesNothing)
{
  for (int type : {CMP_NODE_LENSDIST, CMP_NODE_TONEMAP, CMP_NODE_GLARE}) {
    SCOPED_TRACE(type);
    bNode *node = add(type);
    // Here the image is present but the output is unused; the second run reverses that, with the
    // output wanted and no image given. Three inputs are supplied because Lens Distortion takes
    // two factors after its image.
    NodeRun run({{test_buf(4, 4, CBUF_RGBA, ramp)}, {}, {}}, 1, 1);
    run.exec(node);
    EXPECT_EQ(run.result(), nullptr);
    NodeRun none({{}, {}, {}}, 1);
    none.exec(node);
    EXPECT_EQ(none.result(), nullptr);
  }
}
