/*
 * Checks the pictures the kernel can generate: a plain colour, a grey UV grid with coloured
 * crosses and a colour grid, and then the function that allocates a buffer and picks the fill from
 * a generator type. The fill tests pass in their own vectors of width * height * 4 components and
 * look at a few pixels whose values can be worked out by hand. Bytes and floats are separate
 * targets, and null leaves one of them out. Row 0 is the bottom row of the picture.
 */
#include "QKE_image.h"
#include "QKE_image_gen.h"

#include "IMB_imbuf.h"

#include <gtest/gtest.h>

#include <vector>

// Address of the four components of a pixel in a packed buffer: at width 256, pixel (40, 0) starts
// at byte 160 and pixel (0, 40) at byte 40960. Coordinates are not checked, and the pointer is
// valid just as long as the vector keeps its storage.
static const unsigned char *pixel(const std::vector<unsigned char> &rect, int width, int x, int y)
{
  return rect.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
}

// Half of 255 is 127.5 and a quarter is 63.75; the bytes must be 127 and 63, where rounding would
// give 128 and 64.
TEST(ImageGenerate, PlainColourTruncatesBytes)
{
  const float color[4] = {0.5f, 1.0f, 0.0f, 0.25f};
  // The start values 7 and -1 differ from the expected results, so a pixel the fill skipped would
  // show up.
  std::vector<unsigned char> rect(3 * 2 * 4, 7);
  std::vector<float> rectf(3 * 2 * 4, -1.0f);
  QKE_image_buffer_fill_color(rect.data(), rectf.data(), 3, 2, color);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(rect[4 * i + 0], 127);
    EXPECT_EQ(rect[4 * i + 1], 255);
    EXPECT_EQ(rect[4 * i + 2], 0);
    EXPECT_EQ(rect[4 * i + 3], 63);
    EXPECT_EQ(rectf[4 * i + 0], 0.5f);
    EXPECT_EQ(rectf[4 * i + 3], 0.25f);
  }
  const float bright[4] = {1.5f, -0.5f, 0.0f, 1.0f};
  QKE_image_buffer_fill_color(rect.data(), nullptr, 3, 2, bright);
  EXPECT_EQ(rect[0], 255) << "out-of-range components are clamped";
  EXPECT_EQ(rect[1], 0);
}

TEST(ImageGenerate, UvGridSquaresAndCrosses)
{
  // Cross centres at 16 and 48 fit squares of 32 pixels, so column 40 lies in the second square.
  const int size = 256;
  std::vector<unsigned char> rect(size_t(size) * size * 4, 0);
  QKE_image_buffer_fill_checker(rect.data(), nullptr, size, size);
  EXPECT_EQ(pixel(rect, size, 0, 0)[0], 150) << "light bottom-left square";
  EXPECT_EQ(pixel(rect, size, 40, 0)[0], 64) << "dark square to its right";
  EXPECT_EQ(pixel(rect, size, 0, 40)[0], 64) << "dark square above it";
  EXPECT_EQ(pixel(rect, size, 40, 40)[0], 150);
  EXPECT_EQ(pixel(rect, size, 5, 5)[3], 255);

  // The bytes are truncated here too: 0.9 * 255 = 229.5 gives 229 and 0.09 * 255 = 22.95 gives 22.
  const unsigned char *centre = pixel(rect, size, 16, 16);
  EXPECT_EQ(centre[0], 229) << "hue 0 at 0.9 saturation and value: (0.9, 0.09, 0.09)";
  EXPECT_EQ(centre[1], 22);
  EXPECT_EQ(centre[2], 22);
  EXPECT_EQ(pixel(rect, size, 19, 16)[0], 229) << "arm of the plus sign";
  EXPECT_EQ(pixel(rect, size, 20, 16)[0], 150) << "beyond the arm";
  EXPECT_EQ(pixel(rect, size, 17, 17)[0], 150) << "off the middle row and column";
  const unsigned char *next = pixel(rect, size, 48, 16);
  // Green and blue are equal at hue 0, so a difference between them can only come from another
  // hue.
  EXPECT_NE(next[1], next[2]) << "the next square's cross has another hue";
}

TEST(ImageGenerate, UvGridWritesOnlyFloatSquaresWhenBothAreGiven)
{
  const int size = 64;
  // The 9 is neither of the two greys, so finding it again proves that the squares were not
  // written to the bytes.
  std::vector<unsigned char> rect(size_t(size) * size * 4, 9);
  std::vector<float> rectf(size_t(size) * size * 4, 0.0f);
  QKE_image_buffer_fill_checker(rect.data(), rectf.data(), size, size);
  EXPECT_EQ(pixel(rect, size, 0, 0)[0], 9) << "the checker pass skips bytes";
  // The light square is 0.58 in floats but 150 in bytes, although 0.58 * 255 is about 148: neither
  // value can be derived from the other.
  EXPECT_FLOAT_EQ(rectf[0], 0.58f);
  EXPECT_EQ(pixel(rect, size, 16, 16)[0], 229) << "the crosses go into both";
  EXPECT_FLOAT_EQ(rectf[(16 * size + 16) * 4], 0.9f);
}

TEST(ImageGenerate, ColourGridHueStep)
{
  /* Column 2 and the columns compared share every checker tint and miss the grid lines, so
   * they differ only when a hue step lies between them. */
  struct Row {
    const char *name;
    int width;
    int same_hue; /* a column before the first step */
    int next_hue; /* a column just after it */
  };
  // The steps match an eighth of the width raised to a power of two: 12.5 goes to 16, 5 goes to 8,
  // and 64 stays.
  const Row rows[] = {
      {"width 100 steps by 16", 100, 10, 18},
      {"width 40 steps by 8", 40, 2, 10},
      {"width 512 steps by 64", 512, 26, 66},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int height = 8;
    std::vector<unsigned char> rect(size_t(row.width) * height * 4, 0);
    QKE_image_buffer_fill_color_grid(rect.data(), nullptr, row.width, height);
    const unsigned char *a = pixel(rect, row.width, 2, 1);
    const unsigned char *same = pixel(rect, row.width, row.same_hue, 1);
    const unsigned char *other = pixel(rect, row.width, row.next_hue, 1);
    EXPECT_EQ(a[0], same[0]);
    EXPECT_EQ(a[1], same[1]);
    EXPECT_EQ(a[2], same[2]);
    // One differing channel is enough, since a hue step need not move all three.
    EXPECT_TRUE(a[0] != other[0] || a[1] != other[1] || a[2] != other[2]);
    EXPECT_EQ(a[3], 255);
  }
}

TEST(ImageGenerate, ColourGridLinesAreBrighter)
{
  const int width = 64, height = 64;
  std::vector<float> rectf(size_t(width) * height * 4, 0.0f);
  QKE_image_buffer_fill_color_grid(nullptr, rectf.data(), width, height);
  /* Pixels (2, 33) and (2, 32) differ only by the line at y = 32: brightness differs by
   * 0.4 / 64 for one row. */
  const float on_line = rectf[(size_t(32) * width + 2) * 4 + 1];
  const float off_line = rectf[(size_t(34) * width + 2) * 4 + 1];
  EXPECT_GT(on_line, off_line + 0.2f);
  EXPECT_LE(on_line, 1.0f);
}

// The third argument chooses the storage: 0 gives bytes without floats, 1 gives floats without
// bytes. The test owns the buffers it gets and releases them; a negative width yields null, so
// nothing is left to release there.
TEST(ImageGenerate, BufferFollowsTheGeneratorType)
{
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  ImBuf *blank = QKE_image_buffer_generate(4, 4, 0, IMA_GENTYPE_BLANK, green);
  ASSERT_NE(blank, nullptr);
  const auto *bytes = reinterpret_cast<const unsigned char *>(blank->byte_pixels);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(blank->float_pixels, nullptr);
  EXPECT_STREQ(blank->file_name, "//Untitled");
  EXPECT_TRUE(blank->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  IMB_imbuf_release(blank);

  ImBuf *grid = QKE_image_buffer_generate(64, 64, 1, IMA_GENTYPE_GRID, green);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->byte_pixels, nullptr);
  EXPECT_FLOAT_EQ(grid->float_pixels[0], 0.58f);
  IMB_imbuf_release(grid);
  EXPECT_EQ(QKE_image_buffer_generate(-1, 4, 0, IMA_GENTYPE_GRID, green), nullptr);
}
