/*
 * Exercises font slots, measuring, the default-font calls and drawing into memory buffers, all
 * without setting up a GL context. The fixture starts the font library before a test and ends it
 * afterwards, so slots count from 0 again and tests can expect exact numbers. Results are read
 * through the public calls or from the record qvf_font_get returns, and load failures by their
 * exact text on standard output. The UTF-8 and hash helpers need no slot, so their tests do
 * without the fixture.
 */
#include "QVF_api.h"

#include "qvf_intern.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

class FontTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(QVF_library_init(11, 72), 0); }
  void TearDown() override { QVF_library_exit(); }
  static int load(const char *name)
  {
    return QVF_font_load_from_memory(name, QVF_builtin_font_data(), QVF_builtin_font_size());
  }
};

TEST_F(FontTest, SlotsFillInOrderAndTheSixteenthFontIsRefused)
{
  EXPECT_EQ(load("default"), 0);
  // The same name shares slot 0; the new_slot call makes another slot even for a name in use. With
  // 0 taken, i from 1 to 14 brings the table to 15 fonts, and the next load finds no room.
  EXPECT_EQ(load("default"), 0);
  for (int i = 1; i < 15; i++) {
    EXPECT_EQ(QVF_font_load_from_memory_new_slot("default", QVF_builtin_font_data(),
                                                 QVF_builtin_font_size()),
              i);
  }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load("sixteenth"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Too many fonts!!!\n");
  EXPECT_EQ(qvf_font_get(15), nullptr);
  EXPECT_EQ(QVF_font_find("default"), 0);
}

TEST_F(FontTest, LoadFailuresReportAndGiveMinusOne)
{
  // Two folder names of 120 characters and the slash between them make 241, so the path is over
  // the limit whatever the temporary folder is.
  const std::string long_dir =
      std::string(::testing::TempDir()) + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  std::filesystem::create_directories(long_dir);
  const std::string long_path = long_dir + "/DejaVuSans.ttf";
  std::FILE *f = std::fopen(long_path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The file holds valid font data, which leaves the length of its path as the reason for the load
  // to fail.
  std::fwrite(QVF_builtin_font_data(), 1, size_t(QVF_builtin_font_size()), f);
  std::fclose(f);
  ASSERT_GT(long_path.size(), 240u);

  const unsigned char not_a_font[16] = {};
  struct Case {
    const char *what;
    std::string name;
    bool memory;
    std::string message;
  };
  // /dev/null exists but reads as empty, so it passes the search for the file and fails in the
  // font loader, which has a different message.
  const std::vector<Case> cases = {
      {"missing file", "/nonexistent/font.ttf", false, "Can't find font: /nonexistent/font.ttf\n"},
      {"path over 240 characters", long_path, false, "Can't find font: " + long_path + "\n"},
      {"not a font file", "/dev/null", false, "Can't load font: /dev/null\n"},
      {"memory that is no font", "junk", true, "Can't load font: junk from memory!!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStdout();
    const int slot = c.memory ? QVF_font_load_from_memory(c.name.c_str(), not_a_font, 16)
                              : QVF_font_load(c.name.c_str());
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
  }
  std::filesystem::remove_all(std::string(::testing::TempDir()) + "/" + std::string(120, 'd'));
}

TEST_F(FontTest, FileFontKeepsItsPath)
{
  const char *path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << path << " is missing (fonts-dejavu-core)";
  }
  const int slot = QVF_font_load(path);
  ASSERT_EQ(slot, 0);
  EXPECT_STREQ(qvf_font_get(slot)->file_name, path);
  EXPECT_EQ(QVF_font_load(path), slot);
}

TEST_F(FontTest, PenPositionMovesOffHalfPixels)
{
  const int slot = load("default");
  struct Case {
    float in, out;
  };
  // Fractions close to one half are pushed 0.1 away from it: 10.45 goes down to 10.35, 10.5 up to
  // 10.6, while 10.4 and 10.6 stay. The fraction counts from the floor, so -3.55 is -4 plus 0.45
  // and goes down to -3.65.
  for (const Case c :
       {Case{10.45f, 10.35f}, {10.5f, 10.6f}, {10.4f, 10.4f}, {10.6f, 10.6f}, {-3.55f, -3.65f}}) {
    QVF_pen_position_set(slot, c.in, c.in, 7.0f);
    const QVF_Font *font = qvf_font_get(slot);
    EXPECT_NEAR(font->pen_pos[0], c.out, 1e-5f) << c.in;
    EXPECT_NEAR(font->pen_pos[1], c.out, 1e-5f) << c.in;
    EXPECT_EQ(font->pen_pos[2], 7.0f);
  }
  // The push grows with the aspect: 0.1 times 2 turns 10.45 into 10.25.
  QVF_aspect_set(slot, 2.0f);
  QVF_pen_position_set(slot, 10.45f, 0.0f, 0.0f);
  EXPECT_NEAR(qvf_font_get(slot)->pen_pos[0], 10.25f, 1e-5f);
}

TEST(FontUtf8, DecodesLeniently)
{
  struct Case {
    const char *text;
    std::vector<unsigned int> codes;
  };
  // C3 A9 joins to (3 << 6) | 0x29 = 0xE9. E9 before a plain z lacks its continuation bytes and
  // stands for code 0xE9 itself, as a stray 80 does for 0x80; the index then moves by one byte, so
  // the letter after it is kept.
  const Case cases[] = {
      {"a\xC3\xA9", {'a', 0xE9}},      {"\xE9z", {0xE9, 'z'}}, {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}}, {"\x80x", {0x80, 'x'}}, {"", {}},
  };
  for (const Case &c : cases) {
    std::vector<unsigned int> got;
    int i = 0;
    while (unsigned int code = qvf_utf8_decode_next(c.text, &i)) {
      got.push_back(code);
    }
    EXPECT_EQ(got, c.codes) << c.text;
  }
}

TEST_F(FontTest, MeasuringNeedsASizeAndScalesWithAspect)
{
  const int slot = load("default");
  float w = -1.0f, h = -1.0f;
  QVF_text_bounds(slot, "Hello", &w, &h);
  EXPECT_EQ(w, -1.0f) << "no size set: outputs untouched";
  EXPECT_EQ(QVF_text_width(slot, "Hello"), 0.0f);
  EXPECT_EQ(QVF_text_width(3, "Hello"), 0.0f);

  QVF_size_set(slot, 11, 72);
  EXPECT_EQ(QVF_text_width(slot, ""), 0.0f);
  const float width = QVF_text_width(slot, "Hello");
  const float height = QVF_text_height(slot, "Hello");
  EXPECT_GT(width, 20.0f);
  EXPECT_LT(width, 40.0f);
  EXPECT_GT(height, 6.0f);
  EXPECT_GT(QVF_space_advance(slot), 0.0f);

  QVF_aspect_set(slot, 2.0f);
  EXPECT_FLOAT_EQ(QVF_text_width(slot, "Hello"), 2.0f * width);
  EXPECT_FLOAT_EQ(QVF_space_advance(slot), QVF_space_advance(slot));

  QVF_size_set(slot, 22, 72);
  // Back to aspect 1, or the widths below would carry the factor 2.
  QVF_aspect_set(slot, 1.0f);
  EXPECT_GT(QVF_text_width(slot, "Hello"), 1.8f * width);
  QVF_size_set(slot, 11, 72);
  EXPECT_EQ(QVF_text_width(slot, "Hello"), width) << "the 11-point cache is kept";
}

TEST_F(FontTest, DefaultFontOptionsWaitForTheFirstLookup)
{
  const int slot = load("default");
  // A loaded font named default is not enough for these setters: until a default-font text call
  // has looked the slot up, they change nothing. The height call below does that lookup, and the
  // same enable call then takes effect.
  QVF_option_enable_default_font(QVF_CLIPPING);
  QVF_rotation_set_default_font(45.0f);
  EXPECT_EQ(qvf_font_get(slot)->options, 0);
  EXPECT_EQ(qvf_font_get(slot)->rotation_angle, 0.0f);

  EXPECT_GT(QVF_text_height_default_font("Ag"), 0.0f);
  QVF_option_enable_default_font(QVF_CLIPPING);
  EXPECT_EQ(qvf_font_get(slot)->options, QVF_CLIPPING);
}

TEST_F(FontTest, DefaultFontMissingIsReported)
{
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QVF_text_height_default_font("Ag"), 0.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Can't found default font!!\n");
}

/* Byte and float targets exactly the size they say, so writes past an edge are caught. */
TEST_F(FontTest, BufferDrawCutsGlyphsAtTheRightEdge)
{
  const int slot = load("default");
  QVF_size_set(slot, 20, 72);
  // At 72 dpi, 20 points are 20 pixels to the em, so four M run past 30 columns and one of them
  // crosses the edge.
  const unsigned width = 30, height = 24;
  unsigned char *bytes =
      static_cast<unsigned char *>(MEM_alloc_block_zeroed(width * height * 4, "test bytes"));
  float *floats = static_cast<float *>(
      MEM_alloc_block_zeroed(width * height * 3 * sizeof(float), "test floats"));
  QVF_buffer_set(slot, nullptr, bytes, width, height, 4);
  QVF_buffer_color_set(slot, 1.0f, 0.5f, 0.25f, 1.0f);
  QVF_pen_position_set(slot, 2.0f, 5.0f, 0.0f);
  QVF_text_draw_to_buffer(slot, "MMMM");

  int right_column_inked = 0, inked = 0;
  for (unsigned y = 0; y < height; y++) {
    for (unsigned x = 0; x < width; x++) {
      const unsigned char *p = bytes + 4 * (y * width + x);
      if (p[0]) {
        inked++;
        EXPECT_EQ(p[3], 0) << "alpha is never written";
        if (x == width - 1) {
          right_column_inked++;
        }
      }
      // At full coverage the colour is cut to a byte, not rounded: 0.5 * 255 = 127.5 gives 127 and
      // 0.25 * 255 = 63.75 gives 63.
      if (p[0] == 255) {
        EXPECT_EQ(p[1], 127);
        EXPECT_EQ(p[2], 63);
      }
    }
  }
  EXPECT_GT(inked, 50);
  EXPECT_GT(right_column_inked, 0) << "the glyph that crosses the edge is drawn up to it";

  /* Rows count upward: the baseline at row 5 leaves the rows below it empty for "M". */
  for (unsigned x = 0; x < width; x++) {
    EXPECT_EQ(bytes[4 * (2 * width + x)], 0);
  }

  QVF_buffer_set(slot, floats, nullptr, width, height, 3);
  // Starting three pixels left of the buffer drops the M whole; unlike at the right edge, no part
  // of it is drawn.
  QVF_pen_position_set(slot, -3.0f, 5.0f, 0.0f);
  QVF_text_draw_to_buffer(slot, "M");
  float sum = 0.0f;
  for (unsigned i = 0; i < width * height * 3; i++) {
    sum += floats[i];
  }
  EXPECT_EQ(sum, 0.0f) << "a glyph starting left of the buffer is skipped";
  QVF_pen_position_set(slot, 1.0f, 5.0f, 0.0f);
  QVF_text_draw_to_buffer(slot, "M");
  float peak = 0.0f;
  // Steps by the three channels to read red alone, which peaks at 1.0 because the text colour set
  // above still applies.
  for (unsigned i = 0; i < width * height * 3; i += 3) {
    peak = std::max(peak, floats[i]);
  }
  EXPECT_EQ(peak, 1.0f);
  MEM_free_block(bytes);
  MEM_free_block(floats);
}

TEST(FontHash, BucketsAndPowersOfTwo)
{
  // The extremes 0 and 0xFFFFFFFF must also give a valid bucket.
  for (unsigned code : {0u, 32u, 65u, 0xE9u, 0x1F600u, 0xFFFFFFFFu}) {
    EXPECT_LT(qvf_glyph_bucket(code), unsigned(QVF_HASH_BUCKETS));
  }
  EXPECT_NE(qvf_glyph_bucket('a'), qvf_glyph_bucket('b'));
  struct Case {
    unsigned in, out;
  };
  for (const Case c : {Case{1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}}) {
    EXPECT_EQ(qvf_power_of_two_at_least(c.in), c.out) << c.in;
  }
}

} // namespace
