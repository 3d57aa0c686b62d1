/* The preview's scopes on small frames of known colours, and the preview's sizes. */
#include "ED_sequencer.h"

#include "IMB_imbuf.h"

#include "scene_types.h"
#include "space_editors_types.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// Fills an opaque RGBA frame, four bytes to a pixel. The caller has to release it, which the tests
// do by passing it through Released.
ImBuf *byte_frame(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  auto *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < w * h; i++, p += 4) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
  }
  return ibuf;
}

// Every fourth value is alpha and stays 1.0, while the colour channels take v unclamped. A v of
// 3.0 therefore makes an overbright frame.
ImBuf *float_frame(int w, int h, float v)
{
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_FLOAT_PIXELS);
  for (int i = 0; i < w * h * 4; i++) {
    ibuf->float_pixels[i] = (i % 4 == 3) ? 1.0f : v;
  }
  return ibuf;
}

// The cast comes before the offset, so the step is four bytes per pixel: (2, 1) in a frame 5 wide
// starts at byte 28. Nothing checks the range, so x and y must lie inside the frame.
const unsigned char *px(const ImBuf *ibuf, int x, int y)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * (x + y * ibuf->width);
}

// Collects frames and releases them when the test's scope ends. A failed ASSERT returns early from
// the test, and the destructor covers that path too. A frame passed in must not be released
// elsewhere.
struct Released {
  std::vector<ImBuf *> list;
  ImBuf *operator()(ImBuf *ibuf)
  {
    list.push_back(ibuf);
    return ibuf;
  }
  ~Released()
  {
    for (ImBuf *ibuf : list) {
      IMB_imbuf_release(ibuf);
    }
  }
};

} // namespace

TEST(SequencerScopes, RepeatedHitsRunUpTheBrightnessTable)
{
  Released keep;
  // The entry at index n - 1 is the brightness after n hits on one pixel. The frame is two pixels
  // wide and has as many rows as hits wanted, so each column puts that many black pixels on the
  // same spot. The steps shrink until the fifth and sixth hits both give 254.
  const int expected[] = {84, 204, 243, 252, 254, 254};
  for (int rows = 1; rows <= 6; rows++) {
    /* Black lands on rows 1 and 2; column 2 (the frame's second pixel) is inside the border. */
    ImBuf *frame = keep(byte_frame(2, rows, 0, 0, 0));
    ImBuf *wave = keep(seqed_scope_luma_waveform(frame));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(px(wave, 2, 2)[0], expected[rows - 1]) << rows << " hits";
    EXPECT_EQ(px(wave, 2, 2)[2], expected[rows - 1]) << rows << " hits";
  }
}

TEST(SequencerScopes, OneColourGivesATwoPixelLumaLine)
{
  Released keep;
  ImBuf *frame = keep(byte_frame(20, 7, 100, 100, 100));
  ImBuf *wave = keep(seqed_scope_luma_waveform(frame));
  // The scope is 3 pixels larger than its content each way: 20 + 3 = 23 and 512 + 3 = 515.
  ASSERT_EQ(wave->width, 23);
  ASSERT_EQ(wave->height, 515);
  // 512 * 100 / 255 is 200.8, cut to 200, so the line covers rows 201 and 202.
  const int line = 1 + int(512.0f * 100.0f / 255.0f);
  for (int x = 2; x < wave->width - 2; x++) {
    for (int y = 2; y < wave->height - 2; y++) {
      // Green alone decides whether a pixel is lit. The level lines are checked below through red,
      // and they must not show up in this channel. The loops start at 2 to stay clear of the
      // border.
      const bool lit = px(wave, x, y)[1] != 0;
      const bool on_line = x <= 20 && (y == line || y == line + 1);
      ASSERT_EQ(lit, on_line) << x << ", " << y;
    }
  }
  // 0.7 * 515 is cut to row 360, well away from the luma line at 201.
  EXPECT_EQ(px(wave, 5, int(0.7f * 515))[0], 255) << "level line";
}

TEST(SequencerScopes, HistogramsOfWhiteAndOverbrightFloats)
{
  Released keep;
  ImBuf *white = keep(byte_frame(5, 5, 255, 255, 255));
  ImBuf *hist = keep(seqed_scope_histogram(white));
  ASSERT_EQ(hist->width, 515);
  ASSERT_EQ(hist->height, 128);
  // A set holds each column once, however many of its rows are lit.
  std::set<int> columns;
  for (int x = 2; x < hist->width - 2; x++) {
    for (int y = 2; y < hist->height - 2; y++) {
      if (px(hist, x, y)[0] || px(hist, x, y)[1] || px(hist, x, y)[2]) {
        columns.insert(x);
        // The AND of the three bytes is 255 only if all three are 255, so a tinted bar fails.
        EXPECT_EQ(px(hist, x, y)[0] & px(hist, x, y)[1] & px(hist, x, y)[2], 255) << "white";
      }
    }
  }
  EXPECT_EQ(columns, (std::set<int>{511, 512}));
  // 128 * 0.9 is 115.2, so row 115 is the last lit one and row 116 is dark.
  EXPECT_EQ(px(hist, 511, 115)[0], 255) << "the bar is 90% high";
  EXPECT_EQ(px(hist, 511, 116)[0], 0);

  /* Floats above 1.25 count in the top bin: column 512. */
  ImBuf *bright = keep(float_frame(4, 4, 3.0f));
  hist = keep(seqed_scope_histogram(bright));
  // White bytes lit columns 511 and 512, but the overbright floats must light 512 and leave 511
  // dark.
  EXPECT_EQ(px(hist, 512, 20)[0], 255);
  EXPECT_EQ(px(hist, 511, 20)[0], 0);
  EXPECT_EQ(px(hist, 85, 120)[1], 255) << "the marker of 0";
  EXPECT_EQ(px(hist, 426, 127)[1], 255) << "the marker of 1";
}

TEST(SequencerScopes, ZebraAtFullMarksOnlyTheMaximum)
{
  Released keep;
  ImBuf *frame = keep(byte_frame(16, 16, 255, 254, 0));
  auto *p = reinterpret_cast<unsigned char *>(frame->byte_pixels);
  // The first 16 * 8 = 128 pixels are rows 0 to 7, which lie at the bottom because row 0 is the
  // lowest.
  for (int i = 0; i < 16 * 8; i++) {
    p[4 * i] = 254; /* the lower half has no channel at 255 */
  }
  ImBuf *zebra = keep(seqed_scope_zebra(frame, 100));
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      // Bit 8 of x + y gives diagonal bands 8 pixels wide. At y = 8, x = 0 the sum is 8 and the
      // pixel is striped, while at x = 8 it is 16 and the pixel is not. Striped pixels come out
      // inverted: 255 becomes 0 and 254 becomes 1.
      const bool stripe = y >= 8 && ((x + y) & 8);
      ASSERT_EQ(px(zebra, x, y)[0], stripe ? 0 : px(frame, x, y)[0]) << x << ", " << y;
      ASSERT_EQ(px(zebra, x, y)[1], stripe ? 1 : 254);
    }
  }

  ImBuf *floats = keep(float_frame(16, 16, 0.999f));
  // Both pixels read below lie on a band, since 8 and 9 both have bit 8 set, so the value alone
  // tells them apart. 0.999 is shown as 255 in the result, so the limit has to be tested on the
  // float and not on the rounded byte.
  floats->float_pixels[4 * (8 + 0 * 16)] = 1.0f;
  zebra = keep(seqed_scope_zebra(floats, 100));
  EXPECT_EQ(px(zebra, 8, 0)[0], 0) << "1.0 is marked and comes out black";
  EXPECT_EQ(px(zebra, 9, 0)[0], 255) << "0.999 is not marked";
}

TEST(SequencerScopes, VectorscopeAndParadeShapes)
{
  Released keep;
  ImBuf *grey = keep(byte_frame(6, 6, 128, 128, 128));
  ImBuf *scope = keep(seqed_scope_vectorscope(grey));
  ASSERT_EQ(scope->width, 515);
  /* Grey sits at the centre, where the black marker (drawn red) covers it. */
  float u, v;
  seqed_scope_rgb_to_uv(0.5f, 0.5f, 0.5f, &u, &v);
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // The centre is at 512 * 0.5 + 1 = 257 in both directions.
  const unsigned char *centre = px(scope, int(512 * 0.5f + 1), int(512 * 0.5f + 1));
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);

  ImBuf *orange = keep(byte_frame(9, 2, 200, 100, 0));
  ImBuf *parade = keep(seqed_scope_rgb_parade(orange));
  ASSERT_EQ(parade->width, 12);
  // In whole numbers red lands on 1 + 401 = 402 and green on 1 + 200 = 201. The frame is 9 wide,
  // so each channel has three columns; column 2 falls in the red third and column 5 in the green
  // one.
  const int red_row = 1 + 512 * 200 / 255, green_row = 1 + 512 * 100 / 255;
  EXPECT_NE(px(parade, 2, red_row)[0], 0) << "red in the first third";
  EXPECT_EQ(px(parade, 2, red_row)[1], 0) << "only its own channel";
  EXPECT_NE(px(parade, 5, green_row)[1], 0) << "green in the second third";
  EXPECT_EQ(px(parade, 5, green_row)[0], 0);
  EXPECT_EQ(px(parade, 2, green_row)[1], 0);
}

TEST(SequencerPreview, ProxySizeKeepsTheOnScreenSize)
{
  Scene scene = {};
  scene.r.xsch = 200;
  scene.r.ysch = 100;
  scene.r.size = 50;
  scene.r.xasp = scene.r.yasp = 1.0f;
  SpaceSeq space = {};
  space.mainb = SEQ_DRAW_IMG_IMBUF;
  int w, h, proxy;
  float vx, vy, vx100, vy100;
  // The fetched width is the full 200 although the scene is at 50%, because an explicit percentage
  // takes the place of the scene's own. The view size from this call is the reference for the
  // half-size fetch below.
  space.render_size = 100;
  ASSERT_TRUE(seqed_preview_sizes(&scene, &space, &w, &h, &vx100, &vy100, &proxy));
  EXPECT_EQ(w, 200);
  space.render_size = 50;
  ASSERT_TRUE(seqed_preview_sizes(&scene, &space, &w, &h, &vx, &vy, &proxy));
  EXPECT_EQ(w, 100) << "half the pixels are fetched";
  EXPECT_EQ(h, 50);
  EXPECT_FLOAT_EQ(vx, vx100);
  EXPECT_FLOAT_EQ(vy, vy100);

  // 0 stands for the scene's size: 50% of 200 is 100 pixels, while proxy stays at 100.
  space.render_size = 0;
  ASSERT_TRUE(seqed_preview_sizes(&scene, &space, &w, &h, &vx, &vy, &proxy));
  EXPECT_EQ(proxy, 100) << "scene size fetches at the scene's percentage without proxies";
  EXPECT_EQ(w, 100);
  space.mainb = SEQ_DRAW_IMG_HISTOGRAM;
  space.render_size = 50;
  ASSERT_TRUE(seqed_preview_sizes(&scene, &space, &w, &h, &vx, &vy, &proxy));
  EXPECT_FLOAT_EQ(vx, 100.0f) << "scopes are not corrected";
  // With -1 the function returns false, and the output values are not read after that.
  space.render_size = -1;
  EXPECT_FALSE(seqed_preview_sizes(&scene, &space, &w, &h, &vx, &vy, &proxy));
}
