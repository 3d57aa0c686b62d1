/*
 * Checks how a sample mask and a colour are spread over a pixel and its eight neighbours, and how
 * two colours combine by alpha, against sums worked out by hand. The filter reads its weights from
 * the active session, so the fixture swaps in its own tables and puts the session back afterwards.
 * Weights start at zero, and each test sets those it needs through weigh() or directly. The alpha
 * tests need no session and stand outside the fixture.
 */
#include "RE_render_types.h"
#include "pixel_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

/* Sample tables whose low-byte table of neighbour k weighs mask bit k by weight[k]. */
struct PixelFilterTest : testing::Test {
  SampleTables tables;
  float low[9][256], high[9][256];
  RenderSession saved;

  void SetUp() override
  {
    // A byte copy of the whole session; TearDown writes it back, so the pointer to `tables` does
    // not outlive the fixture.
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(&tables, 0, sizeof(tables));
    std::memset(low, 0, sizeof(low));
    std::memset(high, 0, sizeof(high));
    for (int k = 0; k < 9; k++) {
      tables.filter_low[k] = low[k];
      tables.filter_high[k] = high[k];
    }
    render_active->sample_tables = &tables;
  }
  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
  }
  void weigh(int k, float w)
  {
    // Entry 0 stays zero because an empty mask has no samples to weigh. Every other low byte gets
    // the same weight, however many bits it has.
    for (int m = 1; m < 256; m++) {
      low[k][m] = w;
    }
  }
};

TEST_F(PixelFilterTest, SplatSpreadsByNeighbourNumber)
{
  std::vector<float> buf(5 * 5 * 4, 0.0f);
  const float col[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  float *centre = buf.data() + (2 * 5 + 2) * 4;

  /* No weights: nothing changes. */
  EXPECT_EQ(splat_mask_filter(0xFFFF, col, centre, 5), 1);
  for (float v : buf) {
    EXPECT_EQ(v, 0.0f);
  }

  /* Neighbour 4 is the pixel itself, 0 the upper right, 8 the lower left. */
  weigh(4, 0.5f);
  weigh(0, 0.25f);
  weigh(8, 0.125f);
  splat_mask_filter(0x1, col, centre, 5);
  // Channel 1 of the colour is 2, so weights 0.5, 0.25 and 0.125 give 1, 0.5 and 0.25.
  EXPECT_FLOAT_EQ(centre[1], 1.0f);
  EXPECT_FLOAT_EQ(buf[(3 * 5 + 3) * 4 + 1], 0.5f);
  EXPECT_FLOAT_EQ(buf[(1 * 5 + 1) * 4 + 1], 0.25f);
  int touched = 0;
  for (size_t i = 0; i < buf.size(); i += 4) {
    touched += buf[i] != 0.0f;
  }
  EXPECT_EQ(touched, 3);

  /* High-byte tables serve masks of sub-samples 8..15. */
  std::vector<float> one(3 * 3, 0.0f);
  high[4][1] = 2.0f;
  const float v = 1.0f;
  // Mask 0x100 has a low byte of 0 and a high byte of 1, hence the entry high[4][1].
  splat_mask_filter_channels(0x100, &v, one.data() + 4, 3, 1);
  EXPECT_FLOAT_EQ(one[4], 2.0f);
}

TEST_F(PixelFilterTest, Splat3x3MirrorsAtTheImageBorder)
{
  for (int k = 0; k < 9; k++) {
    weigh(k, 1.0f);
  }
  float filt[3][3];
  mask_filter_3x3(0x1, filt);
  std::vector<float> buf(4 * 4 * 4, 0.0f);
  const float col[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  splat_filter_3x3(filt, col, buf.data(), 4, 4, 0, 0);
  int touched = 0;
  float total = 0.0f;
  for (size_t i = 0; i < buf.size(); i += 4) {
    touched += buf[i] != 0.0f;
    total += buf[i];
  }
  EXPECT_EQ(touched, 4);
  EXPECT_FLOAT_EQ(total, 9.0f);
  // Weights that fall outside fold back onto the edge. Per axis the corner pixel collects two of
  // the three weights and its neighbour one, so the corner gets 2 * 2 = 4, the diagonal 1 * 1 = 1,
  // and the total stays 9.
  EXPECT_FLOAT_EQ(buf[0], 4.0f);
  EXPECT_FLOAT_EQ(buf[(1 * 4 + 1) * 4], 1.0f);

  /* The top right corner likewise. */
  std::fill(buf.begin(), buf.end(), 0.0f);
  splat_filter_3x3(filt, col, buf.data() + (3 * 4 + 3) * 4, 4, 4, 3, 3);
  EXPECT_FLOAT_EQ(buf[(3 * 4 + 3) * 4], 4.0f);
  EXPECT_FLOAT_EQ(buf[(2 * 4 + 2) * 4], 1.0f);
}

TEST(AlphaCompositingTest, OverUnderAndAdditive)
{
  float d[4] = {0.2f, 0.2f, 0.2f, 0.5f};
  const float s[4] = {0.4f, 0.0f, 0.2f, 0.5f};
  alpha_over(d, s);
  // 0.2 * (1 - 0.5) + 0.4 = 0.5, and for alpha 0.5 * 0.5 + 0.5 = 0.75.
  EXPECT_FLOAT_EQ(d[0], 0.5f);
  EXPECT_FLOAT_EQ(d[3], 0.75f);

  float opaque[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  alpha_under(opaque, s);
  EXPECT_FLOAT_EQ(opaque[0], 0.1f);
  EXPECT_FLOAT_EQ(opaque[3], 1.0f);

  float a[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  alpha_add_factor(a, s, 255);
  EXPECT_FLOAT_EQ(a[0], 0.9f);
  // The sum of the alphas would be 1.0; it is held at 0.9998.
  EXPECT_FLOAT_EQ(a[3], 0.9998f);

  float b[4] = {0.5f, 0.5f, 0.5f, 0.2f}, c[4] = {0.5f, 0.5f, 0.5f, 0.2f};
  // Factor 0 must match alpha_over exactly, just as 255 above adds the colours in full.
  alpha_add_factor(b, s, 0);
  alpha_over(c, s);
  for (int k = 0; k < 4; k++) {
    EXPECT_FLOAT_EQ(b[k], c[k]);
  }
}

} // namespace
