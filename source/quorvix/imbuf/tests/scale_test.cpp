/*
 * Checks resizing, halving, doubling, smoothing and mipmaps on tiny images. grey_picture builds an
 * image from a list of levels, the code under test resizes or filters it, and red_channel turns
 * the result into a list to compare; one channel is enough there because the channels of such a
 * pixel start out equal. Scaling and the line filters change the image in place, while halving and
 * doubling return a new image, so both have to be released.
 */
#include "IMB_scale.h"

#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

/* A width x height picture of grey levels (R = G = B = A = value) and matching floats. */
static ImBuf *grey_picture(int width, int height, const std::vector<int> &values,
                           unsigned int flags = IMBUF_BYTE_PIXELS)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32, flags);
  // values needs at least width x height entries, each 0 to 255; with fewer, the index runs out of
  // range.
  for (int i = 0; i < width * height; i++) {
    const unsigned char v = (unsigned char)values[size_t(i)];
    if (ibuf->byte_pixels) {
      const unsigned char px[4] = {v, v, v, v};
      std::memcpy(ibuf->byte_pixels + i, px, 4);
    }
    if (ibuf->float_pixels) {
      for (int c = 0; c < 4; c++) {
        // Floats stay on the 0 to 255 scale, so byte and float results can be compared directly.
        ibuf->float_pixels[4 * i + c] = float(v);
      }
    }
  }
  return ibuf;
}

static std::vector<int> red_channel(const ImBuf *ibuf)
{
  std::vector<int> out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < ibuf->width * ibuf->height; i++) {
    out.push_back(p[4 * i]);
  }
  return out;
}

TEST(Scale, BoxFilterAndLinearEnlarging)
{
  struct Row {
    const char *name;
    int width, height;
    std::vector<int> in;
    int nx, ny;
    // Shrinking averages blocks: 10, 20, 30, 40 becomes 15, 35. Enlarging keeps the end pixels in
    // place and spreads the rest evenly: 0 and 100 become four pixels in steps of 33.3, rounded to
    // 0, 33, 67, 100.
    std::vector<int> out;
  } rows[] = {
      {"4 x 1 to 2", 4, 1, {10, 20, 30, 40}, 2, 1, {15, 35}},
      {"4 x 1 to 1", 4, 1, {10, 20, 30, 40}, 1, 1, {25}},
      {"2 x 1 to 4", 2, 1, {0, 100}, 4, 1, {0, 33, 67, 100}},
      {"1 x 4 to 1 x 2", 1, 4, {10, 20, 30, 40}, 1, 2, {15, 35}},
      {"1 x 2 to 1 x 4", 1, 2, {0, 100}, 1, 4, {0, 33, 67, 100}},
      {"a single pixel enlarged", 1, 1, {77}, 3, 1, {77, 77, 77}},
      {"0 keeps the axis", 2, 1, {0, 100}, 0, 1, {0, 100}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = grey_picture(row.width, row.height, row.in);
    IMB_imbuf_scale(ibuf, row.nx, row.ny);
    EXPECT_EQ(red_channel(ibuf), row.out);
    IMB_imbuf_release(ibuf);

    ImBuf *floats = grey_picture(row.width, row.height, row.in, IMBUF_FLOAT_PIXELS);
    IMB_imbuf_scale(floats, row.nx, row.ny);
    ASSERT_EQ(size_t(floats->width * floats->height), row.out.size());
    for (size_t i = 0; i < row.out.size(); i++) {
      EXPECT_NEAR(floats->float_pixels[4 * i], row.out[i], 0.6f) << "float " << i;
    }
    IMB_imbuf_release(floats);
  }
}

TEST(Scale, ShrinksBeforeEnlargingAndResizesTheIntegerZ)
{
  ImBuf *ibuf = grey_picture(4, 2, {10, 20, 30, 40, 50, 60, 70, 80});
  ASSERT_TRUE(addzbufImBuf(ibuf));
  for (int i = 0; i < 8; i++) {
    // With its own index stored as value, an entry tells afterwards which source pixel it came
    // from.
    ibuf->z_int[i] = i;
  }
  IMB_imbuf_scale(ibuf, 2, 3);
  EXPECT_EQ(ibuf->width, 2);
  EXPECT_EQ(ibuf->height, 3);
  /* Shrunk first: rows (15, 35) and (55, 75), then enlarged to three rows. */
  EXPECT_EQ(red_channel(ibuf), (std::vector<int>{15, 35, 35, 55, 55, 75}));
  ASSERT_NE(ibuf->z_int, nullptr);
  EXPECT_EQ(ibuf->z_int[0], 0);
  // 3 is the end of the first row and 7 the end of the second: z values are picked from the
  // source, not averaged like the colours.
  EXPECT_EQ(ibuf->z_int[1], 3);
  EXPECT_EQ(ibuf->z_int[5], 7);
  IMB_imbuf_release(ibuf);
}

TEST(Scale, FastTakesTheOuterColumns)
{
  std::vector<int> values;
  for (int i = 0; i < 16; i++) {
    values.push_back(i);
  }
  ImBuf *ibuf = grey_picture(4, 4, values, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  EXPECT_EQ(IMB_imbuf_scale_fast(ibuf, 2, 2), ibuf);
  EXPECT_EQ(red_channel(ibuf), (std::vector<int>{0, 3, 12, 15}));
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 3], 15.0f);
  IMB_imbuf_release(ibuf);
  EXPECT_EQ(IMB_imbuf_scale_fast(nullptr, 2, 2), nullptr);
}

TEST(Halving, PairsBlocksAndOddEdges)
{
  // The fifth pixel has no partner and is dropped; 250 is far enough from the others to show if it
  // leaked in.
  ImBuf *row = grey_picture(5, 1, {10, 20, 30, 40, 250});
  ImBuf *half = half_x(row);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(red_channel(half), (std::vector<int>{15, 35}));
  IMB_imbuf_release(half);
  half = onehalf(row); /* height 1: halves along x */
  EXPECT_EQ(red_channel(half), (std::vector<int>{15, 35}));
  IMB_imbuf_release(half);
  IMB_imbuf_release(row);

  // Two rows make one block, (0 + 4 + 8 + 12) / 4 = 6, and the odd third row of 99s is left out
  // here and in half_y.
  ImBuf *block = grey_picture(2, 3, {0, 4, 8, 12, 99, 99});
  half = onehalf(block);
  EXPECT_EQ(red_channel(half), (std::vector<int>{6}));
  IMB_imbuf_release(half);
  half = half_y(block);
  EXPECT_EQ(red_channel(half), (std::vector<int>{4, 8}));
  IMB_imbuf_release(half);
  IMB_imbuf_release(block);

  ImBuf *empty = IMB_imbuf_create(4, 4, 32, 0);
  EXPECT_EQ(onehalf(empty), nullptr);
  IMB_imbuf_release(empty);
}

TEST(Doubling, FastAndFiltered)
{
  ImBuf *ibuf = grey_picture(2, 1, {0, 200});
  ImBuf *wide = double_fast_x(ibuf);
  EXPECT_EQ(red_channel(wide), (std::vector<int>{0, 0, 200, 200}));
  IMB_imbuf_release(wide);
  wide = double_x(ibuf);
  // Inner pixels take three quarters of the nearer source pixel and one quarter of the farther:
  // 200 / 4 = 50 and 600 / 4 = 150.
  EXPECT_EQ(red_channel(wide), (std::vector<int>{0, 50, 150, 200}));
  IMB_imbuf_release(wide);
  ImBuf *tall = double_y(ibuf);
  EXPECT_EQ(tall->height, 2);
  EXPECT_EQ(red_channel(tall), (std::vector<int>{0, 200, 0, 200}));
  IMB_imbuf_release(tall);
  IMB_imbuf_release(ibuf);

  ImBuf *floats = grey_picture(1, 1, {5}, IMBUF_FLOAT_PIXELS);
  EXPECT_EQ(double_y(floats), nullptr) << "double_y needs byte pixels";
  wide = double_x(floats);
  ASSERT_NE(wide, nullptr);
  EXPECT_FLOAT_EQ(wide->float_pixels[4], 5.0f);
  IMB_imbuf_release(wide);
  IMB_imbuf_release(floats);
}

TEST(LineFilters, CarriedRemainderAndAlpha)
{
  ImBuf *ibuf = grey_picture(5, 1, {0, 0, 255, 0, 0}, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  IMB_filter_rows(ibuf);
  // The weights are 1/4, 1/2, 1/4. Rounded on their own, 63.75, 127.5 and 63.75 would make 64,
  // 128, 64, a sum of 256; the expected bytes add up to the original 255.
  EXPECT_EQ(red_channel(ibuf), (std::vector<int>{0, 64, 127, 64, 0}));
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 1], 63.75f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * 2], 127.5f);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(ibuf->byte_pixels)[4 * 1 + 3], 64)
      << "alpha is filtered above 24 planes";
  IMB_imbuf_release(ibuf);

  ImBuf *opaque = grey_picture(3, 1, {0, 255, 0});
  opaque->planes = 24;
  IMB_filter_rows(opaque);
  const unsigned char *p = reinterpret_cast<unsigned char *>(opaque->byte_pixels);
  EXPECT_EQ(p[0], 64);
  EXPECT_EQ(p[3], 0) << "alpha untouched at 24 planes";
  EXPECT_EQ(p[7], 255);
  IMB_imbuf_release(opaque);

  ImBuf *column = grey_picture(1, 3, {0, 255, 0});
  IMB_filter_columns(column);
  EXPECT_EQ(red_channel(column), (std::vector<int>{64, 127, 64}));
  IMB_imbuf_release(column);
}

TEST(Smoothing, ThreeByThreeAndExtend)
{
  ImBuf *src = grey_picture(3, 3, {0, 0, 0, 0, 160, 0, 0, 0, 0});
  ImBuf *dst = IMB_imbuf_create(3, 3, 32, IMBUF_BYTE_PIXELS);
  IMB_filter_3x3(dst, src);
  // Weights in sixteenths: corners 1, sides 2, middle 4, so 160 spreads as 10, 20 and 40.
  EXPECT_EQ(red_channel(dst), (std::vector<int>{10, 20, 10, 20, 40, 20, 10, 20, 10}));
  IMB_imbuf_release(dst);
  IMB_imbuf_release(src);

  /* The transparent middle takes its neighbours' weighted mean: beside 2, diagonal 1. */
  ImBuf *holes = IMB_imbuf_create(3, 3, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 9; i++) {
    const unsigned char v = (i % 2) ? 90 : 30; /* sides 90, corners 30 */
    const unsigned char px[4] = {v, v, v, 255};
    std::memcpy(holes->byte_pixels + i, px, 4);
  }
  // Alpha 0 marks the middle as the pixel to fill; with a null mask, alpha decides.
  std::memset(holes->byte_pixels + 4, 0, 4);
  IMB_filter_extend(holes, nullptr);
  const unsigned char *mid = reinterpret_cast<unsigned char *>(holes->byte_pixels + 4);
  EXPECT_EQ(mid[0], (4 * 2 * 90 + 4 * 30) / 12);
  EXPECT_EQ(mid[3], 255);
  /* A mask picks the targets instead of alpha. */
  char mask[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  // The corner is opaque, so going by alpha it would keep its 30; its neighbours of 90 pull it up.
  IMB_filter_extend(holes, mask);
  const unsigned char *corner = reinterpret_cast<unsigned char *>(holes->byte_pixels);
  /* Corner (0, 0): the row above the first is the first itself, so the corner and (1, 0) also
   * count as its upper neighbours. */
  EXPECT_GT(corner[0], 30);
  IMB_imbuf_release(holes);
}

TEST(Mipmaps, PyramidDownToOnePixel)
{
  std::vector<int> values(16, 100);
  for (int filter = 0; filter < 2; filter++) {
    SCOPED_TRACE(filter ? "filtered" : "plain");
    ImBuf *ibuf = grey_picture(8, 2, values, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
    IMB_mipmaps_make(ibuf, filter);
    // The count includes the base image: 8 x 2, then 4 x 1, 2 x 1 and 1 x 1. A side that has
    // reached 1 stays there while the other goes on halving.
    EXPECT_EQ(ibuf->mip_count, 4);
    const int sizes[3][2] = {{4, 1}, {2, 1}, {1, 1}};
    for (int i = 0; i < 3; i++) {
      ASSERT_NE(ibuf->mip_levels[i], nullptr);
      EXPECT_EQ(ibuf->mip_levels[i]->width, sizes[i][0]);
      EXPECT_EQ(ibuf->mip_levels[i]->height, sizes[i][1]);
      EXPECT_EQ(ibuf->mip_levels[i]->mip_level, i + 1);
      EXPECT_EQ(red_channel(ibuf->mip_levels[i])[0], 100);
      // Float levels come with the plain path alone; the filtered one makes byte levels.
      EXPECT_EQ(ibuf->mip_levels[i]->float_pixels != nullptr, filter == 0);
    }
    IMB_imbuf_release(ibuf); /* frees the levels */
  }
}
