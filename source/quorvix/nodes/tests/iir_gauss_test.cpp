/* The recursive Gaussian: thresholds of sigma, constants staying constant, directions and
 * channels. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "node_compbuf.h"

namespace {

// Fills a new buffer with a repeatable uneven pattern in 0 to 1. Since 7919 % 101 is 41, the
// floats start 0, 0.41, 0.82, 0.22, and neighbouring floats always differ, so a blur has something
// to change. The caller releases the buffer.
CompBuf *ramp(int w, int h, int type)
{
  CompBuf *buf = compbuf_new(w, h, type, true);
  const size_t n = compbuf_float_count(buf);
  for (size_t a = 0; a < n; a++) {
    buf->rect[a] = float((a * 7919) % 101) / 100.0f;
  }
  return buf;
}

// Takes a copy, because the filter works in place and the tests compare before with after.
std::vector<float> pixels(const CompBuf *buf)
{
  return std::vector<float>(buf->rect, buf->rect + compbuf_float_count(buf));
}

}  // namespace

TEST(IIRGauss, SigmaThresholdsAndQ)
{
  EXPECT_NEAR(IIR_gauss_q(0.5f), 0.046425, 1e-7);
  EXPECT_NEAR(IIR_gauss_q(3.556f), 2.5091, 1e-6);
  // From 3.556 on, q follows a straight line: for sigma 10 it is 0.9804 * 6.444 + 2.5091, about
  // 8.8268. At 3.556 itself the line gives the 2.5091 checked above.
  EXPECT_NEAR(IIR_gauss_q(10.0f), 0.9804 * (10.0 - 3.556) + 2.5091, 1e-6);

  CompBuf *buf = ramp(9, 7, CBUF_VALUE);
  const std::vector<float> before = pixels(buf);
  // A sigma just under 0.5 must leave every value bit for bit as it was, while 0.5 itself already
  // filters.
  IIR_gauss(buf, 0.49f, 0, 3);
  EXPECT_EQ(pixels(buf), before);
  IIR_gauss(buf, 0.5f, 0, 3);
  EXPECT_NE(pixels(buf), before);
  compbuf_release(buf);
}

TEST(IIRGauss, ConstantStaysConstant)
{
  // The smallest sigma that filters, one on each side of the 3.556 switch or on it, and one far
  // wider than the five rows. A wrong gain or a wrong edge start would pull values away from 0.7,
  // most visibly near the borders.
  const float sigmas[] = {0.5f, 3.0f, 3.556f, 30.0f};
  for (float sigma : sigmas) {
    CompBuf *buf = compbuf_new(40, 5, CBUF_VALUE, true);
    for (int a = 0; a < 200; a++) {
      buf->rect[a] = 0.7f;
    }
    IIR_gauss(buf, sigma, 0, 3);
    for (int a = 0; a < 200; a++) {
      ASSERT_NEAR(buf->rect[a], 0.7f, 1e-5f) << "sigma " << sigma << " at " << a;
    }
    compbuf_release(buf);
  }
}

TEST(IIRGauss, DirectionsAndChannels)
{
  struct Case {
    int directions;
    bool rows, cols;
  };
  // Bit 1 selects rows and bit 2 columns; 0 and 7 are expected to run both, as 3 does.
  const Case cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, true, true},
                        {7, true, true}};
  for (const Case &c : cases) {
    /* one bright pixel in the middle of a 9 x 9 value buffer */
    CompBuf *buf = compbuf_new(9, 9, CBUF_VALUE, true);
    // Pixels are stored row by row, so x 4, y 4 is index 40; the neighbours read below are 41 in
    // the same row and 49 in the same column.
    buf->rect[4 + 9 * 4] = 1.0f;
    IIR_gauss(buf, 1.5f, 0, c.directions);
    EXPECT_EQ(buf->rect[5 + 9 * 4] > 0.0f, c.rows) << c.directions; /* its row neighbour */
    EXPECT_EQ(buf->rect[4 + 9 * 5] > 0.0f, c.cols) << c.directions; /* its column neighbour */
    compbuf_release(buf);
  }
  CompBuf *rgba = ramp(8, 8, CBUF_RGBA);
  const std::vector<float> before = pixels(rgba);
  IIR_gauss(rgba, 2.0f, 3, 3);
  const std::vector<float> after = pixels(rgba);
  bool alpha_changed = false;
  for (size_t a = 0; a < before.size(); a++) {
    // Channels are interleaved, so alpha is each fourth float; filtering channel 3 must leave the
    // other three exactly equal.
    if (a % 4 != 3) {
      ASSERT_EQ(after[a], before[a]) << a;
    }
    else {
      alpha_changed |= after[a] != before[a];
    }
  }
  EXPECT_TRUE(alpha_changed);
  compbuf_release(rgba);
}

TEST(IIRGauss, ShortLinesStayUnchanged)
{
  CompBuf *buf = ramp(2, 6, CBUF_VALUE);
  const std::vector<float> before = pixels(buf);
  IIR_gauss(buf, 2.0f, 0, 1); /* rows of two samples */
  EXPECT_EQ(pixels(buf), before);
  // The same buffer has columns of six samples, which are long enough to be filtered.
  IIR_gauss(buf, 2.0f, 0, 2);
  EXPECT_NE(pixels(buf), before);
  compbuf_release(buf);
}

/* Rows go through a transposing gather and columns through a strided one, in strips of many
 * lines with a remainder one line at a time: a row pass must equal the column pass of the
 * transposed picture, value for value. */
TEST(IIRGauss, RowsEqualColumnsOfTheTranspose)
{
  struct Case {
    int w, h, type, channel;
  };
  const Case cases[] = {{37, 21, CBUF_VALUE, 0}, {16, 40, CBUF_VALUE, 0},
                        {100, 17, CBUF_RGBA, 2}, {5, 3, CBUF_VECTOR3, 1}};
  for (const Case &c : cases) {
    CompBuf *a = ramp(c.w, c.h, c.type);
    CompBuf *t = compbuf_new(c.h, c.w, c.type, true);
    const int ch = compbuf_channels(c.type);
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        for (int k = 0; k < ch; k++) {
          // Swaps x and y but keeps a pixel's channels together. In the 37 x 21 case the pixel at
          // x 2, y 1 moves from index 39 to 1 + 2 * 21 = 43.
          t->rect[ch * (y + x * c.h) + k] = a->rect[ch * (x + y * c.w) + k];
        }
      }
    }
    IIR_gauss(a, 4.0f, c.channel, 1);
    IIR_gauss(t, 4.0f, c.channel, 2);
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        // Compares all channels, so a pass that touched a channel it was not given would show up
        // too.
        for (int k = 0; k < ch; k++) {
          ASSERT_EQ(a->rect[ch * (x + y * c.w) + k], t->rect[ch * (y + x * c.h) + k])
              << c.w << "x" << c.h << " at " << x << "," << y << " channel " << k;
        }
      }
    }
    compbuf_release(t);
    compbuf_release(a);
  }
}
