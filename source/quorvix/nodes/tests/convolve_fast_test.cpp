/* Fast Hartley convolution against a direct convolution on small pictures: a centre-pixel
 * kernel, unnormalised zero-sum channels, several blocks, and an image smaller than a block. */
#include <gtest/gtest.h>

#include <cmath>

#include "node_compbuf.h"

namespace {

CompBuf *picture(int w, int h)
{
  CompBuf *buf = compbuf_new(w, h, CBUF_RGBA, true);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      float *px = buf->rect + 4 * (x + y * w);
      px[0] = float((x * 13 + y * 7) % 17) / 16.0f;
      px[1] = 0.5f + 0.5f * std::sin(x * 0.3f + y * 0.11f);
      px[2] = (x + y) % 5 == 0 ? 1.0f : 0.0f;
      px[3] = 0.8f;
    }
  }
  return buf;
}

/* out(X, Y) = sum of image(X + kw/2 - i, Y + kh/2 - j) k(i, j), zero outside */
float direct(const CompBuf *img, const CompBuf *k, int X, int Y, int c)
{
  double sum = 0.0;
  for (int j = 0; j < k->height; j++) {
    for (int i = 0; i < k->width; i++) {
      const int x = X + k->width / 2 - i, y = Y + k->height / 2 - j;
      if (x >= 0 && y >= 0 && x < img->width && y < img->height) {
        sum += double(img->rect[4 * (x + y * img->width) + c]) *
               k->rect[4 * (i + j * k->width) + c];
      }
    }
  }
  return float(sum);
}

}  // namespace

TEST(ConvolveFast, CentrePixelKernelReturnsTheColours)
{
  struct Case {
    int w, h, kside;
  };
  const Case cases[] = {{10, 7, 8}, {40, 33, 8}, {5, 3, 16}, {9, 9, 1}};
  for (const Case &c : cases) {
    CompBuf *img = picture(c.w, c.h);
    CompBuf *out = compbuf_new(c.w, c.h, CBUF_RGBA, true);
    CompBuf *k = compbuf_new(c.kside, c.kside, CBUF_RGBA, true);
    float *centre = k->rect + 4 * (c.kside / 2 + (c.kside / 2) * c.kside);
    centre[0] = centre[1] = centre[2] = 3.0f; /* normalised to 1 */
    convolve_fast(out, img, k);
    for (int a = 0; a < c.w * c.h; a++) {
      for (int ch = 0; ch < 3; ch++) {
        ASSERT_NEAR(out->rect[4 * a + ch], img->rect[4 * a + ch], 1e-5f)
            << c.w << "x" << c.h << " kernel " << c.kside << " pixel " << a;
      }
      ASSERT_EQ(out->rect[4 * a + 3], 0.0f);
    }
    EXPECT_FLOAT_EQ(centre[0], 1.0f);
    compbuf_release(k);
    compbuf_release(out);
    compbuf_release(img);
  }
}

TEST(ConvolveFast, MatchesDirectConvolutionAndKeepsZeroSumChannels)
{
  CompBuf *img = picture(37, 29);
  CompBuf *k = compbuf_new(8, 8, CBUF_RGBA, true);
  for (int j = 0; j < 8; j++) {
    for (int i = 0; i < 8; i++) {
      float *px = k->rect + 4 * (i + j * 8);
      px[0] = std::exp(-0.1f * float((i - 4) * (i - 4) + (j - 3) * (j - 3)));
      px[1] = (i < 4 ? 1.0f : -1.0f) * float(j + 1) * 0.01f; /* sums to 0 */
      px[2] = float(i + j);
    }
  }
  CompBuf *normal = compbuf_duplicate(k);
  double sums[3] = {0, 0, 0};
  for (int a = 0; a < 64; a++) {
    for (int c = 0; c < 3; c++) {
      sums[c] += normal->rect[4 * a + c];
    }
  }
  for (int a = 0; a < 64; a++) {
    normal->rect[4 * a + 0] = float(normal->rect[4 * a + 0] / sums[0]);
    normal->rect[4 * a + 2] = float(normal->rect[4 * a + 2] / sums[2]);
  }
  convolve_fast(img, img, k); /* in place */
  CompBuf *fresh = picture(37, 29);
  for (int y = 0; y < 29; y++) {
    for (int x = 0; x < 37; x++) {
      for (int c = 0; c < 3; c++) {
        ASSERT_NEAR(img->rect[4 * (x + y * 37) + c], direct(fresh, normal, x, y, c), 1e-4f)
            << x << "," << y << " channel " << c;
      }
    }
  }
  EXPECT_FLOAT_EQ(k->rect[4 * 9 + 1], normal->rect[4 * 9 + 1]); /* green unnormalised */
  compbuf_release(fresh);
  compbuf_release(normal);
  compbuf_release(k);
  compbuf_release(img);
}

/* Kernels whose padded blocks are wider than one strip of transformed lines, and not square:
 * many strips, many blocks, rows and columns of different lengths. */
TEST(ConvolveFast, NonSquareKernelsOverManyBlocks)
{
  struct Case {
    int w, h, kw, kh;
  };
  const Case cases[] = {{150, 70, 20, 11}, {61, 90, 3, 33}, {33, 33, 17, 17}};
  for (const Case &c : cases) {
    CompBuf *img = picture(c.w, c.h);
    CompBuf *k = compbuf_new(c.kw, c.kh, CBUF_RGBA, true);
    for (int j = 0; j < c.kh; j++) {
      for (int i = 0; i < c.kw; i++) {
        float *px = k->rect + 4 * (i + j * c.kw);
        px[0] = 1.0f + float((i * 5 + j * 3) % 7);
        px[1] = std::exp(-0.05f * float((i - c.kw / 2) * (i - c.kw / 2) + j * j));
        px[2] = i == j ? 1.0f : 0.1f;
      }
    }
    CompBuf *out = compbuf_new(c.w, c.h, CBUF_RGBA, true);
    convolve_fast(out, img, k); /* normalises k in place: direct() then uses the same */
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        for (int ch = 0; ch < 3; ch++) {
          ASSERT_NEAR(out->rect[4 * (x + y * c.w) + ch], direct(img, k, x, y, ch), 1e-4f)
              << c.w << "x" << c.h << " kernel " << c.kw << "x" << c.kh << " at " << x << ","
              << y << " channel " << ch;
        }
      }
    }
    compbuf_release(out);
    compbuf_release(k);
    compbuf_release(img);
  }
}

/* The AVX2 and generic builds of the inner passes do the same operations lane for lane: the
 * same pictures come out of both, for the convolution and the Gaussian alike. */
TEST(ConvolveFast, GenericAndAvx2BuildsAgree)
{
  CompBuf *k1 = compbuf_new(20, 11, CBUF_RGBA, true), *k2 = compbuf_new(20, 11, CBUF_RGBA, true);
  for (size_t a = 0; a < compbuf_float_count(k1); a++) {
    k1->rect[a] = k2->rect[a] = float((a * 37) % 11) / 10.0f;
  }
  CompBuf *img = picture(150, 70);
  CompBuf *wide = compbuf_new(150, 70, CBUF_RGBA, true);
  CompBuf *generic = compbuf_new(150, 70, CBUF_RGBA, true);
  convolve_fast(wide, img, k1);
  compbuf_filters_use_avx2 = false;
  convolve_fast(generic, img, k2);
  compbuf_filters_use_avx2 = true;
  for (size_t a = 0; a < compbuf_float_count(img); a++) {
    ASSERT_EQ(wide->rect[a], generic->rect[a]) << "convolution, float " << a;
  }
  CompBuf *g1 = picture(77, 40), *g2 = picture(77, 40);
  IIR_gauss(g1, 5.0f, 1, 3);
  compbuf_filters_use_avx2 = false;
  IIR_gauss(g2, 5.0f, 1, 3);
  compbuf_filters_use_avx2 = true;
  for (size_t a = 0; a < compbuf_float_count(g1); a++) {
    ASSERT_EQ(g1->rect[a], g2->rect[a]) << "Gaussian, float " << a;
  }
  for (CompBuf *b : {k1, k2, img, wide, generic, g1, g2}) {
    compbuf_release(b);
  }
}
