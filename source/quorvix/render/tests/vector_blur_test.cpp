/*
 * Runs the vector blur pass over small synthetic images and calls its helpers for minimum speed,
 * corner vectors, mask smoothing and curve points on hand-made arrays. The image tests fill a
 * Scene2D, in some cases stamp a moving block into it, run the accumulation and compare the output
 * with the input or with expected channels. Red belongs to the block and blue to the background,
 * so one pixel tells whether the blur carried the block's colour there.
 */
#include "RE_vector_blur.h"
#include "vector_blur_intern.h"

#include "node_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

NodeBlurData blur_settings(int samples, float fac)
{
  NodeBlurData nbd{};
  nbd.samples = short(samples);
  nbd.fac = fac;
  return nbd;
}

/* A w x h image: background colour and depth, a block of pixels [x0, x1) x [y0, y1) with its own
 * colour, depth and speed. */
struct Scene2D {
  int w, h;
  std::vector<float> in, out, speed, depth;
  // The output starts at -1, which no input colour holds, so a pixel the pass fails to write shows
  // up in a comparison.
  Scene2D(int w_, int h_) : w(w_), h(h_), in(size_t(w_ * h_) * 4), out(size_t(w_ * h_) * 4, -1.0f),
                            speed(size_t(w_ * h_) * 4), depth(size_t(w_ * h_), 1.0f)
  {
    for (size_t i = 0; i < size_t(w * h); i++) {
      in[4 * i + 2] = 1.0f;
      in[4 * i + 3] = 1.0f;
    }
  }
  void block(int x0, int x1, int y0, int y1, float z, float vx, float vy)
  {
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) {
        const size_t p = size_t(y * w + x);
        in[4 * p + 0] = 1.0f;
        in[4 * p + 2] = 0.0f;
        depth[p] = z;
        // A pixel has two speed vectors of two floats each; the block gives both the same value,
        // so it moves uniformly.
        speed[4 * p + 0] = speed[4 * p + 2] = vx;
        speed[4 * p + 1] = speed[4 * p + 3] = vy;
      }
    }
  }
  void run(const NodeBlurData &nbd)
  {
    vector_blur_accumulate(&nbd, w, h, out.data(), in.data(), speed.data(), depth.data());
  }
  const float *pixel(const std::vector<float> &buf, int x, int y) const
  {
    return &buf[4 * size_t(y * w + x)];
  }
};

TEST(VectorBlur, UnsetSpeedIsZeroedWithOneMessage)
{
  Scene2D s(4, 4);
  // Entry 5 is the second component of pixel 1 and entry 9 that of pixel 2: two bad pixels, yet
  // the message must appear once.
  s.speed[5] = RE_SPEED_UNSET;
  s.speed[9] = RE_SPEED_UNSET;
  testing::internal::CaptureStdout();
  s.run(blur_settings(1, 1.0f));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Found uninitialized speed in vector buffer... fixed.\n");
  EXPECT_EQ(s.speed[5], 0.0f);
  EXPECT_EQ(s.speed[9], 0.0f);
}

TEST(VectorBlur, OneSampleLeavesTheImage)
{
  Scene2D s(8, 8);
  s.block(2, 5, 2, 5, 0.5f, 2.0f, 1.0f);
  s.run(blur_settings(1, 1.0f));
  EXPECT_EQ(s.out, s.in);
}

TEST(VectorBlur, MovingBlockSmearsInFrontOfStaticDepthOnly)
{
  struct Case {
    float block_depth;
    int x, y;       /* a pixel beside the block */
    bool reddened; /* gets some of the block's red */
  };
  /* Pixel (7, 4) lies in the smoothed mask, (9, 4) outside it where the static depth 1 holds. */
  const Case cases[] = {
      {0.5f, 7, 4, true}, {0.5f, 0, 0, false}, {5.0f, 9, 4, false}, {0.5f, 9, 4, true}};
  for (const Case &c : cases) {
    Scene2D s(12, 9);
    // The block covers x 4 to 6 and y 3 to 5 and moves along x only, so row 0 stays blue. At depth
    // 5 it lies behind the static depth 1 and must not reach (9, 4); at depth 0.5 it does.
    s.block(4, 7, 3, 6, c.block_depth, 8.0f, 0.0f);
    s.run(blur_settings(16, 1.0f));
    const float *px = s.pixel(s.out, c.x, c.y);
    if (c.reddened) {
      EXPECT_GT(px[0], 0.0f) << c.x << "," << c.y;
    }
    else {
      EXPECT_EQ(px[0], 0.0f) << c.x << "," << c.y;
      EXPECT_EQ(px[2], 1.0f);
    }
  }
}

TEST(VectorBlur, MinimumSpeedShortensOrDropsVectors)
{
  struct Case {
    float in[2], out[2];
  };
  const Case cases[] = {
      {{3, 4}, {0, 0}}, {{6, 8}, {3, 4}}, {{0, 0}, {0, 0}}, {{-6, 8}, {-3, 4}}, {{5, 0}, {0, 0}}};
  // The minimum comes off the length while the direction stays: (6, 8) has length 10, loses 5 and
  // becomes (3, 4). A length of exactly 5 gives zero, and a zero vector must stay zero.
  for (const Case &c : cases) {
    const float src[4] = {c.in[0], c.in[1], c.in[0], c.in[1]};
    float dst[4] = {-1, -1, -1, -1};
    vector_speed_minimum_apply(dst, src, 1, 5.0f);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(dst[i], c.out[i & 1], 1e-5f) << c.in[0] << "," << c.in[1];
    }
  }
}

TEST(VectorBlur, CornerTakesSmallestNonZeroVectorLimitedToMaxSpeed)
{
  struct Case {
    float p00[2], p11[2]; /* previous vectors of pixels (0,0) and (1,1) of a 3x3 image */
    float maxspeed;
    float corner[2]; /* corner (1,1) */
  };
  const Case cases[] = {
      {{0, 0}, {30, 40}, 10.0f, {6, 8}},
      {{0, 0}, {30, 40}, 0.0f, {30, 40}},
      {{2, 0}, {30, 40}, 0.0f, {2, 0}},
      {{0, 0}, {0, 0}, 10.0f, {0, 0}},
  };
  for (const Case &c : cases) {
    std::vector<float> speed(9 * 4, 0.0f);
    speed[0] = c.p00[0];
    speed[1] = c.p00[1];
    speed[4 * 4 + 0] = c.p11[0];
    speed[4 * 4 + 1] = c.p11[1];
    // A 3x3 image has 4x4 corners, and corner (1, 1) touches pixels (0, 0) to (1, 1). Zero vectors
    // don't count as smallest; (30, 40) of length 50 is cut to (6, 8) by a limit of 10, while a
    // limit of 0 cuts nothing.
    std::vector<float> grid(16 * 4, -1.0f);
    vector_corner_speeds_compute(grid.data(), speed.data(), 3, 3, c.maxspeed);
    const float *corner = &grid[4 * (1 * 4 + 1)];
    EXPECT_NEAR(corner[0], c.corner[0], 1e-4f);
    EXPECT_NEAR(corner[1], c.corner[1], 1e-4f);
    EXPECT_EQ(corner[2], 0.0f);
    /* Border corners lose the component across the border. */
    EXPECT_EQ(grid[4 * (0 * 4 + 1) + 1], 0.0f);
  }
}

TEST(VectorBlur, LoneMovingPixelIsTaggedAndItsNeighboursMarked)
{
  const int w = 5, h = 5;
  std::vector<unsigned char> mask(size_t(w * h), 0);
  mask[2 * w + 2] = 255;
  vector_mask_antialias(w, h, mask.data());
  EXPECT_EQ(mask[2 * w + 2], 128);
  // Only the four direct neighbours get the mark 1; the diagonal one stays 0.
  for (int p : {1 * w + 2, 3 * w + 2, 2 * w + 1, 2 * w + 3}) {
    EXPECT_EQ(mask[size_t(p)], 1);
  }
  EXPECT_EQ(mask[1 * w + 1], 0);
}

TEST(VectorBlur, CurvePointMixesBothSpeeds)
{
  const float a[2] = {2, 4}, b[2] = {6, -2};
  float out[2];
  curve_point_2d(1.0f, 0.0f, 0.0f, a, b, out);
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  // The second weight scales half the difference b - a: (6 - 2) / 2 = 2 and (-2 - 4) / 2 = -3. The
  // third scales -b.
  curve_point_2d(0.0f, 1.0f, 0.0f, a, b, out);
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  EXPECT_FLOAT_EQ(out[1], -3.0f);
  curve_point_2d(0.0f, 0.0f, 1.0f, a, b, out);
  EXPECT_FLOAT_EQ(out[0], -6.0f);
}

} // namespace
