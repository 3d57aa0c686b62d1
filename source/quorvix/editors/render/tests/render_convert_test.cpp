/* The conversion of render rows into the displayed bytes and the statistics line. */
#include "ED_render.h"
#include "render_intern.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_render_result.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(RenderConvert, ChannelBytes)
{
  struct Row {
    float value;
    int expected;
  };
  // 0.5 scales to 127.5 and rounds up to 128. The two values near 0.998 lie on either side of the
  // last rounding step: times 255 they give about 254.499996 and 254.50002. Values outside 0 to 1
  // are clamped.
  const Row rows[] = {
      {-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {0.9980392f, 254}, {0.9980393f, 255}, {1.5f, 255},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(int(render_channel_to_byte(row.value)), row.expected);
  }
}

/* A 4 x 4 result of constant grey into a 4 x 4 buffer. */
class RenderRectFixture : public ::testing::Test
{
protected:
  RenderResult rr{};
  RenderLayer layer{};
  // Sixteen pixels of four floats each. The layer keeps a raw pointer into this vector, so it must
  // not be resized after SetUp.
  std::vector<float> pixels = std::vector<float>(4 * 4 * 4, 0.5f);
  ImBuf *ibuf = nullptr;
  void SetUp() override
  {
    rr.resolution_x = rr.resolution_y = 4;
    layer.rect = pixels.data();
    // The layer is a member of the fixture and the list's only element, so it serves as both first
    // and last.
    rr.layers.first = rr.layers.last = &layer;
    rr.shown_layer = &layer;
    ibuf = IMB_imbuf_create(4, 4, 32, IMBUF_BYTE_PIXELS);
    // Cleared bytes let an untouched pixel be told apart from a converted one, which holds 128.
    std::memset(ibuf->byte_pixels, 0, 4 * 4 * 4);
  }
  void TearDown() override
  {
    IMB_imbuf_release(ibuf);
  }
  // Looks at the first channel only and expects exactly 128, the byte for 0.5 without colour
  // management. It cannot count pixels that went through the sRGB conversion.
  int converted_pixels()
  {
    int n = 0;
    for (int i = 0; i < 16; i++) {
      n += reinterpret_cast<unsigned char *>(ibuf->byte_pixels)[4 * i] == 128;
    }
    return n;
  }
};

TEST_F(RenderRectFixture, NarrowUpdatesWaitForTheNext)
{
  struct Row {
    const char *name;
    rcti rect;
    int converted;
    int ymin_after;
  };
  // Rectangles are given as xmin, xmax, ymin, ymax with the maxima excluded, so the two-row case
  // covers 3 x 2 = 6 pixels. A converted update moves ymin up to its ymax, here 2; a skipped one
  // leaves ymin alone.
  const Row rows[] = {
      {"one row", {0, 3, 1, 2}, 0, 1},
      {"one column", {0, 1, 0, 3}, 0, 0},
      {"two rows", {0, 3, 0, 2}, 6, 2},
      {"reaching the height", {0, 3, 0, 4}, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::memset(ibuf->byte_pixels, 0, 4 * 4 * 4);
    rcti rect = row.rect;
    render_result_rect_to_imbuf(nullptr, &rr, ibuf, &rect);
    EXPECT_EQ(converted_pixels(), row.converted);
    EXPECT_EQ(rect.ymin, row.ymin_after);
  }
  /* A skipped row is covered by the next update, which starts where the last one ended. */
  rcti rect = {0, 3, 1, 2};
  render_result_rect_to_imbuf(nullptr, &rr, ibuf, &rect);
  // The skipped call left ymin at 1, so raising ymax to 3 makes two rows of three pixels, the 6
  // expected below.
  rect.ymax = 3;
  render_result_rect_to_imbuf(nullptr, &rr, ibuf, &rect);
  EXPECT_EQ(converted_pixels(), 6);
}

TEST_F(RenderRectFixture, WholeResultAndColourManagement)
{
  // A null rectangle converts the whole result, and a null scene means no colour management, so
  // each of the 16 pixels holds 128.
  render_result_rect_to_imbuf(nullptr, &rr, ibuf, nullptr);
  EXPECT_EQ(converted_pixels(), 16);
  Scene scene{};
  scene.r.color_mgt_flag = R_COLOR_MANAGEMENT;
  render_result_rect_to_imbuf(&scene, &rr, ibuf, nullptr);
  const auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  // Linear 0.5 becomes about 188 in sRGB, well above the 128 of an unconverted channel.
  EXPECT_GT(int(bytes[0]), 180) << "sRGB of linear 0.5";
  EXPECT_EQ(int(bytes[3]), 128) << "alpha is not converted";
}

TEST(RenderStats, LinePrefixes)
{
  struct Row {
    const char *name;
    int lay;
    int scemode;
    const char *prefix;
  };
  // The first row sets the single-layer flag as well as a high layer bit, so it also checks that
  // the local view prefix wins and that only one prefix is written.
  const Row rows[] = {
      {"local view", 0x01000001, R_SINGLE_LAYER, "Localview | Fra:3  Ve:8 Fa:6 "},
      {"single layer", 1, R_SINGLE_LAYER, "Single Layer | Fra:3  Ve:8 Fa:6 "},
      {"plain", 1, 0, "Fra:3  Ve:8 Fa:6 La:"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene{};
    scene.lay = row.lay;
    scene.r.scemode = row.scemode;
    scene.r.cfra = 3;
    RenderStatsInfo stats{};
    stats.vertex_count = 8;
    stats.face_count = 6;
    char text[512];
    render_stats_text_build(&scene, &stats, text, sizeof(text));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that ignores the rest of the line.
    EXPECT_EQ(std::string(text).rfind(row.prefix, 0), 0u) << text;
  }
}

TEST(RenderStats, LongInfoStaysWithinTheText)
{
  Scene scene{};
  RenderStatsInfo stats{};
  // 700 characters cannot fit in the 512-byte buffer; the text must be cut to at most 511 so that
  // the terminator still has room.
  std::string info(700, 'x');
  stats.info_text = info.c_str();
  char text[512];
  render_stats_text_build(&scene, &stats, text, sizeof(text));
  EXPECT_LE(std::strlen(text), 511u);
}

/* The render's thread writes the statistics line while the interface draws it, each holding the
 * result's lock as they do in the program. */
TEST(RenderStats, LineWrittenWhileTheInterfaceReadsIt)
{
  RenderSession *re = RE_render_acquire_named("stats line");
  re->result = MEM_calloc_struct<RenderResult>("stats line result");
  Scene scene{};
  scene.lay = 1;
  std::atomic<bool> done{false};
  std::thread render([&] {
    for (int frame = 1; frame <= 200; frame++) {
      scene.r.cfra = frame;
      RenderStatsInfo stats{};
      stats.face_count = frame;
      render_result_info_text_set(re, &scene, &stats);
    }
    done = true;
  });
  size_t longest = 0;
  // If the writer finishes first, the loop may not run at all; longest then stays 0 and the length
  // check still passes.
  while (!done) {
    if (RenderResult *rr = RE_result_acquire_read(re)) {
      if (rr->info_text) {
        longest = std::max(longest, std::strlen(rr->info_text));
      }
    }
    // The release is paired with each acquire, even one that returned no result, so it stands
    // outside the if.
    RE_result_release(re);
  }
  // The thread uses re and scene by reference, so it has to end before they go away. After the
  // join, the result can also be read without the lock, and it holds the line of the last frame,
  // 200.
  render.join();
  ASSERT_NE(re->result->info_text, nullptr);
  EXPECT_EQ(std::string(re->result->info_text).rfind("Fra:200 ", 0), 0u) << re->result->info_text;
  EXPECT_LT(longest, size_t(512));
  RE_render_free(re);
}
