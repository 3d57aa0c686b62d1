/* Compositor buffers and pixel processors: conversion, sharing, centred reads, processors
 * aligning inputs of other sizes, muted pass-through and box downscaling. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sys/resource.h>

#include "MEM_guardedalloc.h"
#include "node_compbuf.h"
#include "node_test_fixture.h"
#include "node_types.h"

namespace {

// Gives a buffer whose floats come from value(x, y, c), called once for each channel of each
// pixel. The pixels are written without a null check, so the size has to be one compbuf_new
// accepts. The caller owns the buffer and releases it with compbuf_release.
CompBuf *filled(int w, int h, int type, float (*value)(int x, int y, int c))
{
  CompBuf *buf = compbuf_new(w, h, type, true);
  const int chan = compbuf_channels(type);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      for (int c = 0; c < chan; c++) {
        buf->rect[chan * (x + y * w) + c] = value(x, y, c);
      }
    }
  }
  return buf;
}

}  // namespace

TEST(CompBuf, PixelConversionTable)
{
  struct Case {
    int from, to;
    float in[4];
    float expect[4];
    int n;
  };
  // Colour to value weighs red by 0.35 and green by 0.45, a plain average serves two channels, and
  // three channels are summed at 0.333333 each: 3 * 0.999999 = 2.999997. Going up to RGBA, missing
  // colour is 0 and missing alpha is 1, except that a single value is repeated over all three
  // colours.
  const Case cases[] = {
      {CBUF_RGBA, CBUF_VALUE, {1, 0, 0, 1}, {0.35f}, 1},
      {CBUF_RGBA, CBUF_VALUE, {0, 1, 0, 1}, {0.45f}, 1},
      {CBUF_VECTOR3, CBUF_VALUE, {3, 3, 3}, {2.999997f}, 1},
      {CBUF_VECTOR2, CBUF_VALUE, {1, 2}, {1.5f}, 1},
      {CBUF_VALUE, CBUF_RGBA, {0.25f}, {0.25f, 0.25f, 0.25f, 1}, 4},
      {CBUF_VECTOR2, CBUF_RGBA, {1, 2}, {1, 2, 0, 1}, 4},
      {CBUF_VECTOR3, CBUF_RGBA, {1, 2, 3}, {1, 2, 3, 1}, 4},
      {CBUF_RGBA, CBUF_VECTOR3, {1, 2, 3, 4}, {1, 2, 3}, 3},
      {CBUF_VALUE, CBUF_VECTOR2, {7}, {7, 7}, 2},
  };
  for (const Case &c : cases) {
    // No expected value is -9, so a channel that pixel_convert leaves unwritten fails the
    // comparison instead of passing by chance.
    float out[4] = {-9, -9, -9, -9};
    pixel_convert(out, c.in, c.to, c.from);
    for (int i = 0; i < c.n; i++) {
      EXPECT_FLOAT_EQ(out[i], c.expect[i]) << c.from << "->" << c.to << " channel " << i;
    }
  }
  float out = 0;
  const float three[3] = {3, 3, 3};
  pixel_convert(&out, three, CBUF_VALUE, CBUF_VECTOR3);
  EXPECT_NE(out, 3.0f); /* the single-precision 0.333333, not an exact third */
}

// A conversion to the buffer's own type hands back the same pointer, so a caller has to compare
// the pointers before releasing the result, or it would release its input twice.
TEST(CompBuf, ConvertToOwnTypeReturnsTheSameRecord)
{
  CompBuf *buf = compbuf_new(3, 2, CBUF_RGBA, true);
  EXPECT_EQ(compbuf_convert(buf, CBUF_RGBA), buf);
  EXPECT_EQ(compbuf_convert(nullptr, CBUF_VALUE), nullptr);
  buf->rect[0] = 1;
  buf->rect[3] = 1;
  buf->offset_x = 4;
  // Only red and alpha were set: the 0.35 below shows that alpha has no weight and that fresh
  // pixels start at 0.
  CompBuf *value = compbuf_convert(buf, CBUF_VALUE);
  ASSERT_NE(value, buf);
  EXPECT_FLOAT_EQ(value->rect[0], 0.35f);
  EXPECT_EQ(value->offset_x, 4);
  compbuf_release(value);
  compbuf_release(buf);
}

TEST(CompBuf, SizesOutsideTheImageRangeAreRefused)
{
  const int sides[][2] = {{0, 4}, {4, 0}, {-1, 4}, {32768, 1}, {1, 40000}};
  for (const auto &s : sides) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(compbuf_new(s[0], s[1], CBUF_RGBA, true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  }
  // The limit lies between 32767, accepted here, and 32768, refused above. Half of a height of 1
  // rounds down to 0, which code dividing by half the height has to expect.
  CompBuf *edge = compbuf_new(32767, 1, CBUF_VALUE, true);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->half_height, 0);
  compbuf_release(edge);
}

/* Pixels that cannot be had give no buffer at all, and a copy or a conversion of a buffer then
 * gives none either (a record without pixels was handed on and written through). The address
 * space is capped for the test so the allocation really fails. */
TEST(CompBuf, FailedPixelAllocationGivesNoBuffer)
{
#if defined(QV_WITH_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#else
  CompBuf *small = compbuf_new(8, 8, CBUF_RGBA, true);
  ASSERT_NE(small, nullptr);
  const size_t before = MEM_blocks_in_use();
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
  rlimit capped = old_limit;
  capped.rlim_cur = rlim_t(8) << 30; /* 8 GB: a 30000 x 30000 RGBA buffer needs 14.4 */
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  testing::internal::CaptureStderr();
  CompBuf *huge = compbuf_new(30000, 30000, CBUF_RGBA, true);
  CompBuf *big_copy = nullptr, *big_converted = nullptr;
  CompBuf *big = compbuf_new(30000, 30000, CBUF_RGBA, false);
  if (big) {
    big_converted = compbuf_convert(big, CBUF_VECTOR3); /* 10.8 GB */
    big->rect = small->rect; /* a record of that size, its pixels borrowed */
    // The borrowed block holds 8 x 8 pixels while the record claims 30000 x 30000, so the copy
    // must give up at its own allocation, before it reads any pixel.
    big_copy = compbuf_duplicate(big);
    big->rect = nullptr;
    compbuf_release(big);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // The cap is lifted before the results are checked, since a failing expectation allocates for
  // its message. Only the soft limit was lowered, so an ordinary process may raise it again.
  setrlimit(RLIMIT_AS, &old_limit);
  EXPECT_EQ(huge, nullptr);
  EXPECT_EQ(big_copy, nullptr);
  EXPECT_EQ(big_converted, nullptr);
  EXPECT_NE(err.find("compositor buffer 30000 x 30000: out of memory"), std::string::npos) << err;
  EXPECT_EQ(MEM_blocks_in_use(), before);
  compbuf_release(small);
#endif
}

// Shared records form a list with one owner of the pixels. Releasing the owner passes ownership to
// a neighbour, releasing another member only unlinks it, and the last release frees the pixels.
// Here second owns them from the first release on, and third leaves without changing that.
TEST(CompBuf, ShareChainHandsPixelsOnUntilTheLastRelease)
{
  const size_t before = MEM_blocks_in_use();
  CompBuf *owner = compbuf_new(4, 4, CBUF_RGBA, true);
  owner->rect[5] = 0.75f;
  CompBuf *second = compbuf_share(owner);
  CompBuf *third = compbuf_share(owner); /* appended after second */
  EXPECT_EQ(owner->next_shared, second);
  EXPECT_EQ(second->next_shared, third);
  EXPECT_EQ(third->prev_shared, second);
  EXPECT_EQ(second->owns_rect, 0);
  compbuf_release(owner);
  EXPECT_EQ(second->owns_rect, 1); /* no previous member: the next one inherits */
  EXPECT_FLOAT_EQ(third->rect[5], 0.75f);
  compbuf_release(third);
  EXPECT_EQ(second->owns_rect, 1);
  EXPECT_FLOAT_EQ(second->rect[5], 0.75f);
  compbuf_release(second);
  EXPECT_EQ(MEM_blocks_in_use(), before);
}

TEST(CompBuf, CentredReadsHonourOffsetsAndBounds)
{
  CompBuf *buf = filled(20, 3, CBUF_VALUE, [](int x, int, int) { return float(x); });
  // Outside reads give 0 and only a missing buffer gives def; with 9 in def a mix-up of the two
  // shows.
  float def[4] = {9, 9, 9, 9};
  buf->offset_x = 10;
  /* centred x 5 with offset 10 is centred column -5, column -5 + 10 = 5 */
  EXPECT_FLOAT_EQ(*compbuf_pixel_at(buf, def, 5, 0, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(*compbuf_pixel_at(buf, def, -1, 0, 1, 1), 0.0f);  /* x' = -11: outside */
  EXPECT_FLOAT_EQ(*compbuf_pixel_at(buf, def, 19, 0, 1, 1), 19.0f); /* x' = 9: last column */
  EXPECT_FLOAT_EQ(*compbuf_pixel_at(buf, def, 20, 0, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(*compbuf_pixel_at(buf, def, 0, 2, 1, 1), 0.0f); /* y beyond half height */
  EXPECT_EQ(compbuf_pixel_at(nullptr, def, 0, 0, 1, 1), def);
  compbuf_release(buf);
}

TEST(CompBuf, RegionCropResizeAndChannelExtraction)
{
  float rect[4 * 3 * 4];
  for (int i = 0; i < 48; i++) {
    rect[i] = float(i);
  }
  const rcti region = {1, 10, 1, 3}; /* xmax clipped to the width of 3 */
  CompBuf *crop = compbuf_from_rect_region(&region, rect, 3, 4, CBUF_RGBA);
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->width, 2);
  EXPECT_EQ(crop->height, 2);
  // Each source float holds its own index, so the crop must start with 16, pixel (1, 1), and its
  // second row, float 8 of the crop, with 28, pixel (1, 2).
  EXPECT_FLOAT_EQ(crop->rect[0], rect[4 * (1 + 1 * 3)]);
  EXPECT_FLOAT_EQ(crop->rect[8], rect[4 * (1 + 2 * 3)]);
  const rcti empty = {2, 2, 0, 4};
  EXPECT_EQ(compbuf_from_rect_region(&empty, rect, 3, 4, CBUF_RGBA), nullptr);

  CompBuf *alpha = compbuf_channel_to_value(crop, 7); /* out of range: alpha */
  EXPECT_FLOAT_EQ(alpha->rect[1], crop->rect[7]);
  compbuf_release(alpha);

  CompBuf *big = compbuf_resize_nearest(crop, 5, 1);
  ASSERT_NE(big, nullptr);
  EXPECT_FLOAT_EQ(big->rect[0], crop->rect[0]);
  EXPECT_FLOAT_EQ(big->rect[4 * 4], crop->rect[4]);
  compbuf_release(big);
  compbuf_release(crop);
}

TEST(CompBuf, GammaAndPremultiply)
{
  CompBuf *buf = compbuf_new(1, 1, CBUF_RGBA, true);
  const float px[4] = {0.5f, -1.0f, 0.25f, 0.5f};
  std::copy(px, px + 4, buf->rect);
  compbuf_gamma_apply(buf, false);
  EXPECT_FLOAT_EQ(buf->rect[0], 0.25f);
  EXPECT_FLOAT_EQ(buf->rect[1], 0.0f);
  compbuf_gamma_apply(buf, true);
  EXPECT_FLOAT_EQ(buf->rect[0], 0.5f);
  compbuf_premultiply(buf, false);
  EXPECT_FLOAT_EQ(buf->rect[0], 0.25f);
  EXPECT_FLOAT_EQ(buf->rect[3], 0.5f);
  compbuf_premultiply(buf, true);
  EXPECT_FLOAT_EQ(buf->rect[0], 0.5f);
  buf->rect[3] = 0.0f;
  // Dividing by an alpha of 0 would give infinity; the colour becomes 0 instead.
  compbuf_premultiply(buf, true);
  EXPECT_FLOAT_EQ(buf->rect[0], 0.0f);
  compbuf_release(buf);
}

TEST_F(NodeTest, PreviewSizesKeepTheProportions)
{
  // The longer side becomes 140 and the other follows in proportion, 50 * 140 / 100 = 70; smaller
  // buffers are scaled up as well.
  const int sizes[][4] = {{100, 50, 140, 70}, {50, 100, 70, 140}, {30, 30, 140, 140}};
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, 202, nullptr, nullptr);
  for (const auto &s : sizes) {
    QKE_node_preview_init(node, 10, 10);
    CompBuf *buf = compbuf_new(s[0], s[1], CBUF_VALUE, true);
    node_preview_update(nullptr, node, buf);
    EXPECT_EQ(node->preview->xsize, s[2]);
    EXPECT_EQ(node->preview->ysize, s[3]);
    compbuf_release(buf);
  }
}

TEST_F(NodeTest, MutedNodePassesItsInputToTheFirstUsedMatchingOutput)
{
  bNode node = {};
  bNodeSocket in_sock = {}, out_a = {}, out_b = {}, out_v = {};
  in_sock.type = SOCK_RGBA;
  out_a.type = SOCK_RGBA;
  out_b.type = SOCK_RGBA;
  out_v.type = SOCK_VALUE;
  QVI_list_push_back(&node.inputs, &in_sock);
  QVI_list_push_back(&node.outputs, &out_v);
  QVI_list_push_back(&node.outputs, &out_a);
  QVI_list_push_back(&node.outputs, &out_b);
  bNodeStack sin = {}, sv = {}, sa = {}, sb = {};
  sin.data = compbuf_new(2, 2, CBUF_RGBA, true);
  // All outputs count as used, so sb stays empty because the input is passed on once, not because
  // nobody reads it.
  sv.hasoutput = sa.hasoutput = sb.hasoutput = 1;
  bNodeStack *ins[] = {&sin, nullptr};
  bNodeStack *outs[] = {&sv, &sa, &sb, nullptr};
  node_pass_on_muted(&node, ins, outs);
  EXPECT_EQ(sv.data, nullptr); /* no value input to pass */
  ASSERT_NE(sa.data, nullptr);
  EXPECT_EQ(static_cast<CompBuf *>(sa.data)->rect, static_cast<CompBuf *>(sin.data)->rect);
  EXPECT_EQ(sb.data, nullptr);
  // The output shares the input's pixels in a record of its own, so both are released; after the
  // first release sa's record owns the pixels.
  compbuf_release(static_cast<CompBuf *>(sin.data));
  compbuf_release(static_cast<CompBuf *>(sa.data));
}

/* --- Processors ------------------------------------------------------------------------ */

TEST(PixelProcess, SmallInputSitsAtTheCentreOfALargerOutput)
{
  CompBuf *out = compbuf_new(10, 10, CBUF_RGBA, true);
  CompBuf *in = filled(4, 4, CBUF_RGBA, [](int, int, int) { return 1.0f; });
  float def[4] = {0.5f, 0.5f, 0.5f, 1};
  process_pixels_1(nullptr, out, in, def, pixel_copy_rgba, CBUF_RGBA);
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 10; x++) {
      // Centres are aligned: half of 10 is 5 and half of 4 is 2, so input column 0 lands on 5 - 2
      // = 3 and column 3 on 6. Around it the output is 0, not the 0.5 of def, which serves only a
      // missing input.
      const bool inside = x >= 3 && x <= 6 && y >= 3 && y <= 6;
      EXPECT_FLOAT_EQ(out->rect[4 * (x + 10 * y)], inside ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  /* An offset of 2 moves the input toward larger x. */
  in->offset_x = 2;
  process_pixels_1(nullptr, out, in, def, pixel_copy_rgba, CBUF_RGBA);
  // Columns 3 to 6 move to 5 to 8. Pixel (4, 5) held 1 after the first run, so the 0 shows that
  // the processor also writes where the input does not reach.
  EXPECT_FLOAT_EQ(out->rect[4 * (4 + 10 * 5)], 0.0f);
  EXPECT_FLOAT_EQ(out->rect[4 * (5 + 10 * 5)], 1.0f);
  EXPECT_FLOAT_EQ(out->rect[4 * (8 + 10 * 5)], 1.0f);
  EXPECT_FLOAT_EQ(out->rect[4 * (9 + 10 * 5)], 0.0f);
  /* Unconnected: the default pixel everywhere. */
  process_pixels_1(nullptr, out, nullptr, def, pixel_copy_rgba, CBUF_RGBA);
  EXPECT_FLOAT_EQ(out->rect[0], 0.5f);
  EXPECT_FLOAT_EQ(out->rect[4 * 99 + 3], 1.0f);
  compbuf_release(in);
  compbuf_release(out);
}

TEST(PixelProcess, ValueInputArrivesAsOpaqueRGBAAndConversionsAreReleased)
{
  const size_t before = MEM_blocks_in_use();
  CompBuf *out = compbuf_new(2, 2, CBUF_RGBA, true);
  CompBuf *val = filled(2, 2, CBUF_VALUE, [](int, int, int) { return 0.3f; });
  float def[4] = {0, 0, 0, 0};
  // The same value buffer feeds both inputs: the first is read through a temporary RGBA
  // conversion, the second as a value that becomes the alpha, hence 0.3 in both channels.
  process_pixels_2(nullptr, out, val, def, val, def, pixel_copy_rgb_alpha, CBUF_RGBA,
                   CBUF_VALUE);
  EXPECT_FLOAT_EQ(out->rect[0], 0.3f);
  EXPECT_FLOAT_EQ(out->rect[3], 0.3f);
  process_pixels_1(nullptr, out, val, def, pixel_copy_rgba, CBUF_RGBA);
  EXPECT_FLOAT_EQ(out->rect[3], 1.0f);
  compbuf_release(val);
  compbuf_release(out);
  EXPECT_EQ(MEM_blocks_in_use(), before);
}

// Writes the coordinates it is called with into red and green, so the test can read off where the
// processor sampled.
static void proc_uv(CompBuf *, float *out, float u, float v)
{
  out[0] = u;
  out[1] = v;
  out[2] = 0;
  out[3] = 1;
}

TEST(PixelProcess, ProceduralInputSamplesIntoAScratchPixel)
{
  CompBuf *out = compbuf_new(4, 1, CBUF_RGBA, true); /* half height 0: divided by 1 */
  CompBuf *proc = compbuf_new(4, 1, CBUF_RGBA, false);
  proc->procedural = proc_uv;
  float def[4] = {7, 7, 7, 7};
  process_pixels_1(nullptr, out, proc, def, pixel_copy_rgba, CBUF_RGBA);
  // u is the centred column over half the width: column 0 gives (0 - 2) / 2 = -1, column 3 gives
  // (3 - 2) / 2 = 0.5.
  EXPECT_FLOAT_EQ(out->rect[0], -1.0f);
  EXPECT_FLOAT_EQ(out->rect[4 * 3], 0.5f);
  EXPECT_FALSE(std::isnan(out->rect[1]));
  EXPECT_FLOAT_EQ(def[0], 7.0f); /* the socket value is never written */
  compbuf_release(proc);
  compbuf_release(out);
}

TEST(PixelProcess, BilinearSamplingAndWrap)
{
  CompBuf *buf = filled(2, 2, CBUF_RGBA, [](int x, int y, int) { return float(1 + x + 2 * y); });
  float px[4];
  compbuf_sample_bilinear(buf, -0.5f, 0.0f, px); /* first column mixed with zero */
  EXPECT_FLOAT_EQ(px[0], 0.5f);
  compbuf_sample_bilinear(buf, 0.5f, 0.5f, px);
  EXPECT_FLOAT_EQ(px[3], 2.5f);
  compbuf_sample_bilinear(buf, 5.0f, 0.0f, px);
  EXPECT_FLOAT_EQ(px[0], 0.0f);
  compbuf_sample_bilinear_wrap(buf, 1.5f, 0.0f, px); /* columns 1 and 0 */
  EXPECT_FLOAT_EQ(px[0], 1.5f);
  compbuf_sample_bilinear_wrap(buf, -0.5f, 0.0f, px);
  EXPECT_FLOAT_EQ(px[0], 1.5f);
  float one = -1;
  // Channel 9 does not exist and must not be read past the pixel; since all channels of (1, 1)
  // hold 4, any valid one passes.
  compbuf_sample_bilinear_channel(buf, 1.0f, 1.0f, 9, &one);
  EXPECT_FLOAT_EQ(one, 4.0f);
  compbuf_read_pixel(buf, 2, 0, px);
  EXPECT_FLOAT_EQ(px[0], 0.0f);
  const float w[4] = {9, 9, 9, 9};
  compbuf_write_pixel(buf, -1, 0, w);
  compbuf_write_pixel(buf, 1, 1, w);
  compbuf_read_pixel(buf, 1, 1, px);
  EXPECT_FLOAT_EQ(px[2], 9.0f);
  compbuf_release(buf);
}

TEST(PixelProcess, BoxDownscaleSizesAndPartialBoxes)
{
  struct Case {
    int side, factor, expect;
  };
  // 10 / 4 = 2.5 gives 2 and loses the leftover columns, 11 / 4 = 2.75 gives 3 with a last box
  // only 3 sources wide.
  const Case cases[] = {{10, 4, 2}, {11, 4, 3}, {8, 1, 8}};
  for (const Case &c : cases) {
    CompBuf *buf = filled(c.side, c.side, CBUF_RGBA, [](int, int, int) { return 1.0f; });
    // Factor 1 must also give a record of its own, as both are released below.
    CompBuf *small = compbuf_downscale_box(buf, c.factor);
    EXPECT_EQ(small->width, c.expect) << c.side << "/" << c.factor;
    EXPECT_EQ(small->height, c.expect);
    if (c.side == 11) {
      const float *corner = small->rect + 4 * (2 + 2 * 3); /* 3 x 3 sources */
      // A partial box is still divided by the full 4 * 4 = 16, so the 3 x 3 corner gives 9 / 16
      // and fades towards the border.
      EXPECT_FLOAT_EQ(corner[0], 9.0f / 16.0f);
      EXPECT_FLOAT_EQ(small->rect[4 * 2], 12.0f / 16.0f); /* 3 x 4 sources */
      EXPECT_FLOAT_EQ(small->rect[0], 1.0f);
      EXPECT_FLOAT_EQ(small->rect[3], 0.0f);
    }
    compbuf_release(small);
    compbuf_release(buf);
  }
}
