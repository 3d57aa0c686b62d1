/*
 * Checks the conversions between float and byte pixels, and the transforms that rewrite a picture
 * in place, against values worked out by hand. The rounding rule for a single value comes first,
 * since the later expected bytes build on it. The ImBuf tests then create a small picture, fill
 * its buffers, set the profile, dither or planes on the struct itself, convert and compare. The
 * state left by one call is often the input of the next, so the order of calls inside a test
 * matters.
 */
#include "IMB_convert.h"

#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

// Pixels are stored as one 32-bit word each, so a channel is reached by viewing them as bytes:
// channel c of pixel i is at 4 * i + c.
static unsigned char *bytes_of(ImBuf *ibuf)
{
  return reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
}

// The expected bytes follow from v * 255 + 0.5 cut to an integer: 0.5 gives 128, 0.998 gives
// 254.99 and so 254, 0.99804 gives 255.0002 and so 255. Values outside 0 to 1 are clamped, and NaN
// becomes 0.
TEST(ByteRule, RoundsAndClampsAtTheEnds)
{
  struct Row {
    const char *name;
    float v;
    int expected;
  } rows[] = {
      {"negative", -0.1f, 0},
      {"zero", 0.0f, 0},
      {"just below a half step", 0.5f / 255.0f - 1e-6f, 0},
      {"half step", 0.5f / 255.0f + 1e-6f, 1},
      {"middle", 0.5f, 128},
      {"0.998 rounds normally", 0.998f, 254},
      {"0.99804 gives 255", 0.99804f, 255},
      {"above one", 7.0f, 255},
      {"NaN", std::nanf(""), 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IMB_unit_float_to_byte(row.v), row.expected);
  }
}

/* The table-driven sRGB conversion must equal the curve followed by the byte rule for every
 * input; this walks every 97th float bit pattern from 0 to beyond 1, plus the exact steps. */
TEST(FloatToByte, SrgbTableEqualsTheCurve)
{
  std::vector<float> px;
  // Bit patterns of positive floats rise with their values, so counting integers walks the floats
  // in order. 0x3F900000 is 1.125, which takes the walk past the clamp at 1.
  for (uint32_t bits = 0; bits < 0x3F900000u; bits += 97) {
    float v;
    std::memcpy(&v, &bits, 4);
    px.push_back(v);
  }
  px.push_back(-1.0f);
  px.push_back(0.0031308f);
  px.push_back(1.0f);
  // The converter takes a count of whole pixels; without the padding, size() / 4 would drop the
  // last few values and their output bytes would stay 0.
  while (px.size() % 4) {
    px.push_back(0.5f);
  }
  std::vector<unsigned char> out(px.size());
  IMB_float_pixels_to_bytes_srgb(px.data(), out.data(), px.size() / 4);
  size_t mismatches = 0;
  for (size_t i = 0; i < px.size(); i++) {
    // Every fourth value lands in the alpha channel, which is coverage and not colour, so it gets
    // the byte rule without the curve.
    const unsigned char expected = (i % 4 == 3)
                                       ? IMB_unit_float_to_byte(px[i])
                                       : IMB_unit_float_to_byte(QVI_color_linear_to_srgb(px[i]));
    // The counter rises on every mismatch, but only the first five are printed, so a broken table
    // does not flood the log with millions of lines.
    if (out[i] != expected && mismatches++ < 5) {
      ADD_FAILURE() << "input " << px[i] << " gave " << int(out[i]) << ", expected "
                    << int(expected);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(FloatToByte, ProfilesAndChannelCounts)
{
  struct Row {
    const char *name;
    int profile, channels;
    float dither;
    float in[4];
    int expected[4]; /* -1: the byte is not written */
  } rows[] = {
      {"linear 4 channels through the curve",
       1,
       4,
       0,
       {0.5f, 0.0f, 1.0f, 0.5f},
       {188, 0, 255, 128}},
      {"linear 3 channels: alpha 255, dither ignored",
       1,
       3,
       50.0f,
       {0.5f, 0.0f, 1.0f, 0},
       {188, 0, 255, 255}},
      {"sRGB 4 channels without a curve", 2, 4, 0, {0.5f, 0.25f, 1.0f, 0.0f}, {128, 64, 255, 0}},
      {"none, 3 channels", 0, 3, 0, {0.5f, 0.25f, 1.0f, 0}, {128, 64, 255, 255}},
      {"one channel into all four", 1, 1, 50.0f, {0.5f, 0, 0, 0}, {128, 128, 128, 128}},
      {"unknown profile converts nothing", 3, 4, 0, {0.5f, 0.5f, 0.5f, 0.5f}, {-1, -1, -1, -1}},
      {"linear 2 channels converts nothing", 1, 2, 0, {0.5f, 0.5f, 0, 0}, {-1, -1, -1, -1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_FLOAT_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    std::memcpy(ibuf->float_pixels, row.in, sizeof(row.in));
    ibuf->channel_count = row.channels;
    ibuf->colour_profile = short(row.profile);
    ibuf->dither_amount = row.dither;
    // The byte buffer is added before the conversion so that it can be filled with 0x5A. No row
    // expects that value (90), so a byte still holding it was not written.
    ASSERT_TRUE(imb_addrectImBuf(ibuf));
    std::memset(ibuf->byte_pixels, 0x5A, 4);
    IMB_float_to_byte_rect(ibuf);
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(bytes_of(ibuf)[c], row.expected[c] < 0 ? 0x5A : row.expected[c]) << "channel " << c;
    }
    IMB_imbuf_release(ibuf);
  }
}

TEST(FloatToByte, DitherAddsOneOffsetToAllFourChannels)
{
  const int n = 4096;
  ImBuf *ibuf = IMB_imbuf_create(n, 1, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < n; i++) {
    float *p = ibuf->float_pixels + 4 * i;
    p[0] = p[1] = p[2] = p[3] = 0.5f;
  }
  ibuf->colour_profile = 2;
  ibuf->dither_amount = 8.0f; /* offsets within +-4 steps */
  IMB_float_to_byte_rect(ibuf);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  int lowest = 255, highest = 0;
  for (int i = 0; i < n; i++) {
    const unsigned char *p = bytes_of(ibuf) + 4 * i;
    EXPECT_EQ(p[0], p[3]);
    EXPECT_EQ(p[1], p[3]);
    lowest = std::min(lowest, int(p[0]));
    highest = std::max(highest, int(p[0]));
  }
  // 0.5 is 127.5 steps; with an offset of -4 to +4 it becomes 123.5 to 131.5, which rounds to 124
  // to 132.
  EXPECT_GE(lowest, 124);
  EXPECT_LE(highest, 132);
  // Without dither every pixel would be 128 and both of these would fail, so they prove that the
  // offsets really spread in both directions.
  EXPECT_LT(lowest, 127);
  EXPECT_GT(highest, 129);
  IMB_imbuf_release(ibuf);
}

/* Each thread dithers its own picture; the generators are per thread, so this is free of data
 * races (the sanitizer build would report one). */
TEST(FloatToByte, DitherFromSeveralThreads)
{
  std::vector<ImBuf *> bufs;
  for (int t = 0; t < 4; t++) {
    ImBuf *ibuf = IMB_imbuf_create(256, 16, 32, IMBUF_FLOAT_PIXELS | IMBUF_BYTE_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    std::fill(ibuf->float_pixels, ibuf->float_pixels + 256 * 16 * 4, 0.25f);
    ibuf->colour_profile = 1;
    ibuf->dither_amount = 2.0f;
    bufs.push_back(ibuf);
  }
  // Threads start only once all pictures exist: a failed ASSERT in the loop above returns from the
  // test, and destroying a thread that was not joined would end the whole program.
  std::vector<std::thread> threads;
  for (ImBuf *ibuf : bufs) {
    threads.emplace_back([ibuf] { IMB_float_to_byte_rect(ibuf); });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  for (ImBuf *ibuf : bufs) {
    // Linear 0.25 is about 0.537 on the sRGB curve, or 137 steps; a dither of 2 moves it by at
    // most one step before rounding.
    EXPECT_NEAR(bytes_of(ibuf)[0], 137, 2);
    IMB_imbuf_release(ibuf);
  }
}

TEST(ByteToFloat, ProfileTwoLinearisesAndDoesNotReEncode)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  const unsigned char px[4] = {128, 255, 0, 128};
  std::memcpy(ibuf->byte_pixels, px, 4);
  ibuf->colour_profile = 2;
  IMB_byte_to_float_rect(ibuf);
  ASSERT_NE(ibuf->float_pixels, nullptr);
  EXPECT_NEAR(ibuf->float_pixels[0], 0.2158605f, 1e-6f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[1], 1.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[2], 0.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[3], 128.0f * (1.0f / 255.0f));
  /* Back to bytes without re-encoding: the colour darkens. */
  IMB_float_to_byte_rect(ibuf);
  // 128 was linearised to 0.21586, and 0.21586 * 255 is 55.04. Alpha passed both ways without a
  // curve and returns as 128.
  EXPECT_EQ(bytes_of(ibuf)[0], 55);
  EXPECT_EQ(bytes_of(ibuf)[3], 128);

  ibuf->colour_profile = 0;
  // The conversion above overwrote the bytes with the darkened colour, so the input is put back
  // before the profile 0 case, which only scales by 1/255.
  std::memcpy(ibuf->byte_pixels, px, 4);
  IMB_byte_to_float_rect(ibuf);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 128.0f * (1.0f / 255.0f));
  IMB_imbuf_release(ibuf);
}

TEST(Premultiply, BytesUseTheDivisor256AndOpaque24Planes)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  const unsigned char px[4] = {255, 128, 0, 255};
  std::memcpy(ibuf->byte_pixels, px, 4);
  const float fpx[4] = {0.5f, 1.0f, 0.25f, 0.5f};
  std::memcpy(ibuf->float_pixels, fpx, sizeof(fpx));
  IMB_premultiply_pixels(ibuf);
  // 255 * 255 / 256 is 254 and 128 * 255 / 256 is 127: with this divisor even an opaque pixel
  // loses a step, while the floats are multiplied exactly.
  EXPECT_EQ(bytes_of(ibuf)[0], 254);
  EXPECT_EQ(bytes_of(ibuf)[1], 127);
  EXPECT_EQ(bytes_of(ibuf)[2], 0);
  EXPECT_EQ(bytes_of(ibuf)[3], 255);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 0.25f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[1], 0.5f);

  const unsigned char translucent[4] = {200, 100, 50, 7};
  std::memcpy(ibuf->byte_pixels, translucent, 4);
  // With 24 planes the stored alpha does not count: the colour keeps its 200, where multiplying by
  // alpha 7 would leave 5, and alpha becomes opaque in both buffers.
  ibuf->planes = 24;
  IMB_premultiply_pixels(ibuf);
  EXPECT_EQ(bytes_of(ibuf)[0], 200);
  EXPECT_EQ(bytes_of(ibuf)[3], 255);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[3], 1.0f);
  IMB_imbuf_release(ibuf);
}

TEST(InPlaceTransforms, SwapAndFlips)
{
  ImBuf *ibuf = IMB_imbuf_create(3, 3, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < 9; i++) {
    // Each pixel gets its own value: the lowest byte is 0x01 plus 0x10 per pixel, up to 0x81, so
    // nothing carries into the next byte. In the floats the tens give the pixel and the units the
    // channel.
    ibuf->byte_pixels[i] = 0x04030201u + unsigned(i) * 0x10u;
    for (int c = 0; c < 4; c++) {
      ibuf->float_pixels[4 * i + c] = float(10 * i + c);
    }
  }
  IMB_rgba_abgr_swap(ibuf);
  EXPECT_EQ(ibuf->byte_pixels[0], 0x01020304u);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 3.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[2], 1.0f);
  // Swapping twice restores the channel order, so the flips below can be compared with the
  // original fill.
  IMB_rgba_abgr_swap(ibuf);

  ASSERT_TRUE(IMB_flip_vertical(ibuf));
  EXPECT_EQ(ibuf->byte_pixels[0], 0x04030201u + 6 * 0x10u);
  EXPECT_EQ(ibuf->byte_pixels[4], 0x04030201u + 4 * 0x10u); /* the middle row stays */
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 60.0f);

  IMB_flip_horizontal(ibuf);
  // This acts on the result of the vertical flip, whose first row holds pixels 6, 7, 8; mirrored,
  // they read 8, 7, 6. Channels inside a pixel keep their order, hence 83 in slot 3.
  EXPECT_EQ(ibuf->byte_pixels[0], 0x04030201u + 8 * 0x10u);
  EXPECT_EQ(ibuf->byte_pixels[1], 0x04030201u + 7 * 0x10u);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 80.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[3], 83.0f);
  IMB_imbuf_release(ibuf);

  // In a picture one pixel wide there is nothing to mirror, and the rows must not trade places
  // either.
  ImBuf *column = IMB_imbuf_create(1, 2, 32, IMBUF_BYTE_PIXELS);
  column->byte_pixels[0] = 1;
  column->byte_pixels[1] = 2;
  IMB_flip_horizontal(column);
  EXPECT_EQ(column->byte_pixels[0], 1u);
  EXPECT_EQ(column->byte_pixels[1], 2u);
  IMB_imbuf_release(column);
}

TEST(Fields, DeInterlaceSeparatesAndInterlaceRestores)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 5, 32, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  for (int y = 0; y < 5; y++) {
    ibuf->byte_pixels[2 * y] = ibuf->byte_pixels[2 * y + 1] = unsigned(y);
  }
  de_interlace(ibuf);
  // Five rows make two whole pairs, so each field is 2 rows high: rows 0 and 2 come first, then 1
  // and 3. The unpaired row 4 stays where it was.
  EXPECT_EQ(ibuf->height, 2);
  EXPECT_TRUE(ibuf->kind_flags & IMBUF_FIELDS);
  const unsigned int separated[5] = {0, 2, 1, 3, 4};
  for (int y = 0; y < 5; y++) {
    EXPECT_EQ(ibuf->byte_pixels[2 * y], separated[y]) << "row " << y;
  }
  // The field flag is already set, so a second call must not halve the height again.
  de_interlace(ibuf);
  EXPECT_EQ(ibuf->height, 2);

  interlace(ibuf);
  // The height is twice the field height, so the odd fifth row is not regained. Its pixels are
  // still in the buffer, which is why the loop may read all five rows.
  EXPECT_EQ(ibuf->height, 4);
  EXPECT_FALSE(ibuf->kind_flags & IMBUF_FIELDS);
  for (int y = 0; y < 5; y++) {
    EXPECT_EQ(ibuf->byte_pixels[2 * y + 1], unsigned(y)) << "row " << y;
  }
  /* Without separated fields there is nothing to interleave: the height stays. */
  interlace(ibuf);
  EXPECT_EQ(ibuf->height, 4);
  IMB_imbuf_release(ibuf);
}
