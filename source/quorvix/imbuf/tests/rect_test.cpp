/*
 * Checks rectangle clipping, blending of pixels and rectangles, filling and sampling. Pixels are
 * packed four bytes to a word, red first in memory: word builds them and channel takes a byte back
 * out. Images are indexed row by row as y x width + x, with four floats a pixel beside the bytes.
 * Expected values are mostly literals, but one test takes them from the per-pixel combine, to hold
 * the rectangle loop to the same results.
 */
#include "IMB_rect.h"

#include "IMB_imbuf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

static unsigned int word(int r, int g, int b, int a)
{
  const unsigned char p[4] = {(unsigned char)r, (unsigned char)g, (unsigned char)b,
                              (unsigned char)a};
  unsigned int w;
  std::memcpy(&w, p, 4);
  return w;
}

static int channel(unsigned int w, int c)
{
  // Taking the bits from 8 x c upwards as byte c matches word on a little-endian machine, where
  // red is the low byte.
  return int((w >> (8 * c)) & 0xFF);
}

TEST(RectClip, NegativeOffsetsAndEdges)
{
  ImBuf *dbuf = IMB_imbuf_create(8, 8, 32, 0);
  ImBuf *sbuf = IMB_imbuf_create(20, 4, 32, 0);
  struct Row {
    const char *name;
    const ImBuf *src;
    int in[6]; /* destx, desty, srcx, srcy, width, height */
    // Same order as in. Cutting one corner moves the other by the same amount and shortens the
    // size: destination x -3 with width 10 becomes x 0, source x 3, width 7.
    int out[6];
  } rows[] = {
      {"destination x -3, width 10", nullptr, {-3, 0, 0, 0, 10, 2}, {0, 0, 3, 0, 7, 2}},
      {"source x -2 moves the destination", sbuf, {1, 0, -2, 0, 5, 2}, {3, 0, 0, 0, 3, 2}},
      {"limited by the source height", sbuf, {0, 0, 0, 2, 4, 9}, {0, 0, 0, 2, 4, 2}},
      {"outside gives 0 x 0", sbuf, {9, 0, 0, 0, 4, 4}, {9, 0, 0, 0, 0, 0}},
      /* A strip's offset may be any int: moving the other corner must not overflow. */
      {"destination x at the int minimum", nullptr, {INT_MIN, 0, 0, 0, 10, 2},
       {0, 0, INT_MAX, 0, 0, 0}},
      {"source x at the int minimum", sbuf, {1, 0, INT_MIN, 0, 5, 2}, {INT_MAX, 0, 0, 0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int v[6];
    std::memcpy(v, row.in, sizeof(v));
    // At INT_MIN the shift needed is 2^31, one more than an int holds, so the moved corner is
    // expected at INT_MAX with a size of 0 x 0.
    IMB_rect_clip(dbuf, row.src, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(v[i], row.out[i]) << "value " << i;
    }
  }
  IMB_imbuf_release(dbuf);
  IMB_imbuf_release(sbuf);
}

TEST(CombinePixel, ModesOnBytes)
{
  struct Row {
    const char *name;
    unsigned int s1, s2;
    int factor, mode;
    // Byte results are cut, not rounded: the mix at 128 gives green 100 x 127 / 255 = 49.8, so 49,
    // and the product 200 x 128 / 255 = 100.4 gives 100. Add stops at 255, as in 200 + 100.
    int expected[4];
  } rows[] = {
      {"add saturates",
       word(200, 0, 0, 10),
       word(100, 0, 0, 10),
       255,
       IMB_BLEND_ADD,
       {255, 0, 0, 20}},
      {"subtract stops at 0",
       word(50, 9, 0, 0),
       word(100, 0, 0, 0),
       255,
       IMB_BLEND_SUB,
       {0, 9, 0, 0}},
      {"mix halves", word(0, 100, 0, 0), word(255, 0, 0, 0), 128, IMB_BLEND_MIX, {128, 49, 0, 0}},
      {"multiply", word(200, 0, 0, 0), word(128, 0, 0, 0), 255, IMB_BLEND_MUL, {100, 0, 0, 0}},
      {"lighten with equal sums mixes",
       word(100, 0, 0, 0),
       word(0, 100, 0, 0),
       255,
       IMB_BLEND_LIGHTEN,
       {0, 100, 0, 0}},
      {"darken keeps the darker s1",
       word(10, 0, 0, 0),
       word(50, 0, 0, 0),
       255,
       IMB_BLEND_DARKEN,
       {10, 0, 0, 0}},
      {"erase alpha 200 - 255 x 128 / 255",
       word(1, 2, 3, 200),
       word(9, 9, 9, 255),
       128,
       IMB_BLEND_ERASE_ALPHA,
       {1, 2, 3, 72}},
      {"add alpha",
       word(1, 2, 3, 200),
       word(9, 9, 9, 100),
       255,
       IMB_BLEND_ADD_ALPHA,
       {1, 2, 3, 255}},
      {"factor 0 leaves s1, alpha too",
       word(1, 2, 3, 4),
       word(9, 9, 9, 9),
       0,
       IMB_BLEND_ADD,
       {1, 2, 3, 4}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The two alpha modes keep the colour of s1 and change its alpha alone. Lightening 100 against
    // 100 has no lighter side, so it mixes, and at factor 255 the mix is s2.
    const unsigned int out = IMB_combine_pixel_bytes(row.s1, row.s2, row.factor, row.mode);
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(channel(out, c), row.expected[c]) << "channel " << c;
    }
  }
}

TEST(CombinePixel, FloatsMayWriteIntoS1)
{
  float s1[4] = {0.2f, 0.5f, 1.0f, 0.5f};
  const float s2[4] = {1.0f, 0.0f, 0.0f, 0.75f};
  IMB_combine_pixel_floats(s1, s1, s2, 0.5f, IMB_BLEND_MIX);
  EXPECT_FLOAT_EQ(s1[0], 0.6f);
  EXPECT_FLOAT_EQ(s1[2], 0.5f);
  // Alpha goes from 0.5 to 0.875, while an even mix of 0.5 and 0.75 would give 0.625.
  EXPECT_FLOAT_EQ(s1[3], 0.875f);
  IMB_combine_pixel_floats(s1, s1, s2, 1.0f, IMB_BLEND_ERASE_ALPHA);
  EXPECT_FLOAT_EQ(s1[3], 0.125f);
}

TEST(RectCombine, CopiesAndBlendsTheClippedRectangle)
{
  ImBuf *dbuf = IMB_imbuf_create(3, 2, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  ImBuf *sbuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  for (int i = 0; i < 6; i++) {
    dbuf->byte_pixels[i] = word(10, 10, 10, 10);
  }
  for (int i = 0; i < 4; i++) {
    sbuf->byte_pixels[i] = word(200, 100, 50, 255);
  }
  std::fill(dbuf->float_pixels, dbuf->float_pixels + 24, 0.0f);
  std::fill(sbuf->float_pixels, sbuf->float_pixels + 16, 1.0f);

  // Placed at (2, 1) in a 3 x 2 image, the 5 x 5 request shrinks to one pixel, index 1 x 3 + 2 =
  // 5; its left neighbour 4 must stay as it was.
  IMB_rect_region_copy(dbuf, sbuf, 2, 1, 0, 0, 5, 5);
  EXPECT_EQ(dbuf->byte_pixels[5], word(200, 100, 50, 255));
  EXPECT_EQ(dbuf->byte_pixels[4], word(10, 10, 10, 10));
  EXPECT_FLOAT_EQ(dbuf->float_pixels[4 * 5], 1.0f);
  EXPECT_FLOAT_EQ(dbuf->float_pixels[4 * 4], 0.0f);

  // The next three calls take one pixel each, so a mode's effect on colour and alpha can be read
  // off separately: alpha alone, colour alone, then a sum in which alpha 10 + 255 stops at 255.
  IMB_rect_combine(dbuf, sbuf, 0, 0, 0, 0, 1, 1, IMB_BLEND_COPY_ALPHA);
  EXPECT_EQ(dbuf->byte_pixels[0], word(10, 10, 10, 255));
  IMB_rect_combine(dbuf, sbuf, 1, 0, 0, 0, 1, 1, IMB_BLEND_COPY_RGB);
  EXPECT_EQ(dbuf->byte_pixels[1], word(200, 100, 50, 10));
  IMB_rect_combine(dbuf, sbuf, 2, 0, 0, 0, 1, 1, IMB_BLEND_ADD);
  EXPECT_EQ(dbuf->byte_pixels[2], word(210, 110, 60, 255));

  /* A 3-channel float source changes nothing. */
  sbuf->channel_count = 3;
  const unsigned int before = dbuf->byte_pixels[3];
  IMB_rect_region_copy(dbuf, sbuf, 0, 1, 0, 0, 1, 1);
  EXPECT_EQ(dbuf->byte_pixels[3], before);
  IMB_imbuf_release(dbuf);
  IMB_imbuf_release(sbuf);
}

TEST(RectCombine, MixOfARectangleEqualsTheMixOfItsPixels)
{
  /* Mixing rectangles has its own loop: it must give what the per-pixel combine gives, for
   * every source alpha (0 leaves the pixel) over varied destinations. */
  ImBuf *dbuf = IMB_imbuf_create(256, 2, 32, IMBUF_BYTE_PIXELS);
  ImBuf *sbuf = IMB_imbuf_create(256, 2, 32, IMBUF_BYTE_PIXELS);
  std::vector<unsigned int> expected(512);
  for (int i = 0; i < 512; i++) {
    // a is the column and also the source alpha, so both rows go through 0 to 255. The & 255 keeps
    // the products in byte range: 44 x 7 = 308 becomes 52.
    const int a = i % 256, k = i / 256;
    dbuf->byte_pixels[i] = word(a, 255 - a, (a * 7) & 255, k ? 255 - a : a / 2);
    sbuf->byte_pixels[i] = word((a * 13) & 255, k ? 0 : 255, a / 3, a);
    // The factor is the source alpha, which the rectangle mix applies by itself. This must run
    // before the rectangle call, since that overwrites the destinations read here.
    expected[i] = IMB_combine_pixel_bytes(dbuf->byte_pixels[i], sbuf->byte_pixels[i], a,
                                          IMB_BLEND_MIX);
  }
  IMB_rect_combine(dbuf, sbuf, 0, 0, 0, 0, 256, 2, IMB_BLEND_MIX);
  for (int i = 0; i < 512; i++) {
    EXPECT_EQ(dbuf->byte_pixels[i], expected[i]) << i;
  }
  IMB_imbuf_release(dbuf);
  IMB_imbuf_release(sbuf);
}

TEST(RectFill, WholeAndArea)
{
  ImBuf *ibuf = IMB_imbuf_create(4, 2, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  IMB_rect_fill(ibuf, grey);
  EXPECT_EQ(ibuf->byte_pixels[7], word(127, 127, 127, 255));
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 7], 0.5f);

  const float clear_red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  IMB_rect_fill_area(ibuf->byte_pixels, ibuf->float_pixels, 4, 2, clear_red, 0, 0, 4, 2);
  EXPECT_EQ(ibuf->byte_pixels[0], word(127, 127, 127, 255)) << "alpha 0 changes nothing";

  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  // The corners come in reversed and partly outside the image: x 9 to 2 becomes columns 2 and 3,
  // and y 1 to -5 leaves row 0, the upper bound being excluded.
  IMB_rect_fill_area(ibuf->byte_pixels, ibuf->float_pixels, 4, 2, red, 9, 1, 2, -5);
  EXPECT_EQ(ibuf->byte_pixels[1], word(127, 127, 127, 255)) << "column 1 is outside";
  EXPECT_EQ(ibuf->byte_pixels[2], word(255, 0, 0, 255));
  EXPECT_EQ(ibuf->byte_pixels[3], word(255, 0, 0, 255));
  EXPECT_EQ(ibuf->byte_pixels[6], word(127, 127, 127, 255)) << "row 1 is outside";
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 2 + 0], 1.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 2 + 1], 0.0f);

  const float half_blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
  IMB_rect_fill_area(ibuf->byte_pixels, nullptr, 4, 2, half_blue, 0, 0, 1, 1);
  // Blended over the grey by alpha 0.5: 127 / 2 = 63.5 gives 63, and 127.5 + 63.5 = 191. Alpha was
  // full and stays so.
  EXPECT_EQ(ibuf->byte_pixels[0], word(63, 63, 191, 255));
  IMB_imbuf_release(ibuf);
}

TEST(Sample, BilinearWrapNearestBicubic)
{
  ImBuf *two = IMB_imbuf_create(2, 1, 32, IMBUF_BYTE_PIXELS);
  two->byte_pixels[0] = word(100, 0, 0, 255);
  two->byte_pixels[1] = word(200, 0, 0, 255);
  unsigned char out[4] = {1, 1, 1, 1};
  // Half of the sample lies left of the image and adds nothing: 100 / 2 = 50, and alpha 127.5 is
  // rounded to 128.
  IMB_sample_bilinear(two, out, nullptr, -0.5f, 0.0f);
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[3], 128);
  std::memset(out, 1, 4);
  IMB_sample_bilinear(two, out, nullptr, -1.5f, 0.0f);
  EXPECT_EQ(out[0], 1) << "outside: nothing written";
  IMB_sample_nearest(two, out, nullptr, -0.5f, 0.0f);
  EXPECT_EQ(out[0], 100);
  IMB_imbuf_release(two);

  ImBuf *four = IMB_imbuf_create(4, 1, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 4; i++) {
    four->byte_pixels[i] = word(10 * (i + 1), 0, 0, 255);
  }
  IMB_sample_bilinear_wrap(four, out, nullptr, -0.5f, 0.0f);
  EXPECT_EQ(out[0], 25) << "half the last and half the first";
  IMB_imbuf_release(four);

  ImBuf *flat = IMB_imbuf_create(8, 8, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  for (int i = 0; i < 64; i++) {
    flat->byte_pixels[i] = word(200, 200, 200, 200);
    for (int c = 0; c < 4; c++) {
      flat->float_pixels[4 * i + c] = 0.5f;
    }
  }
  float fout[4];
  // Away from the edges the weights add up to one, so a flat image keeps its value.
  IMB_sample_bicubic(flat, out, fout, 4.3f, 3.6f);
  EXPECT_NEAR(out[0], 200, 1);
  EXPECT_NEAR(fout[0], 0.5f, 1e-5f);
  IMB_sample_bicubic(flat, out, fout, 0.0f, 0.0f);
  EXPECT_LT(out[0], 190) << "missing samples at a corner darken";

  ImBuf *target = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  std::memset(target->byte_pixels, 0, 16);
  IMB_sample_nearest_to(flat, target, 1.0f, 1.0f, 1, 1);
  EXPECT_EQ(target->byte_pixels[3], word(200, 200, 200, 200));
  IMB_sample_nearest_to(flat, target, 1.0f, 1.0f, 2, 0); /* outside the target */
  IMB_imbuf_release(target);
  IMB_imbuf_release(flat);
}
