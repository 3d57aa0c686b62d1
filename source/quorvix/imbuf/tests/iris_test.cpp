#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace imb_test;

namespace
{
Bytes iris_header(int storage, int bpc, int width, int height, int channels)
{
  Bytes b(512, 0);
  put_be16(b, 0, 474);
  b[2] = (unsigned char)storage;
  b[3] = (unsigned char)bpc;
  put_be16(b, 4, 3);
  put_be16(b, 6, unsigned(width));
  put_be16(b, 8, unsigned(height));
  put_be16(b, 10, unsigned(channels));
  return b;
}

ImBuf *load(const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  return longimagedata(bytes.data(), bytes.size(), flags);
}

const unsigned char *px(const ImBuf *ibuf, int i)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * i;
}
} // namespace

TEST(IrisRows, RunLengthCoding)
{
  struct Row {
    const char *name;
    Bytes samples;
    Bytes coded;
  } rows[] = {
      {"300 equal samples", Bytes(300, 7), {126, 7, 126, 7, 48, 7, 0}},
      {"literal then run", {1, 2, 3, 3, 3}, {0x82, 1, 2, 3, 3, 0}},
      {"two samples", {1, 2}, {1, 1, 1, 2, 0}},
      {"one sample", {9}, {1, 9, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Bytes out(size_t(1.05 * double(row.samples.size()) + 10), 0xEE);
    const size_t len = iris_compressrow(row.samples.data(), out.data(), row.samples.size());
    out.resize(len);
    EXPECT_EQ(out, row.coded);
  }
  /* The worst case, all literals, fits the row buffer. */
  Bytes ramp(1000);
  for (size_t i = 0; i < ramp.size(); i++) {
    ramp[i] = (unsigned char)(i % 2 ? i : 255 - i);
  }
  Bytes out(size_t(1.05 * 1000 + 10));
  EXPECT_LE(iris_compressrow(ramp.data(), out.data(), ramp.size()), out.size());
}

TEST(IrisLoad, HeaderErrors)
{
  Bytes swapped = iris_header(0, 1, 1, 1, 1);
  swapped[0] = 0xDA;
  swapped[1] = 0x01;
  swapped.push_back(0);
  EXPECT_TRUE(imb_is_a_iris(swapped.data()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(swapped), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "longimagedata: bad magic number in image file\n");

  Bytes three_bytes = iris_header(0, 3, 1, 1, 1);
  three_bytes.resize(600);
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(three_bytes), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "longimagedata: image must have 1 or 2 byte per pix chan\n");
}

TEST(IrisLoad, RefusesTablesAndRowsOutsideTheData)
{
  struct Row {
    const char *name;
    Bytes bytes;
  } rows[] = {
      {"verbatim rows missing", iris_header(0, 1, 4, 4, 3)},
      {"tables missing", iris_header(1, 1, 4, 4, 3)},
      {"zero width", iris_header(0, 1, 0, 4, 1)},
      {"header cut", Bytes{0x01, 0xDA, 0, 1}},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.bytes.resize(row.bytes.size() + 8);
    EXPECT_EQ(load(row.bytes), nullptr);
  }
  /* One row whose offset + length passes the end. */
  Bytes b = iris_header(1, 1, 2, 1, 1);
  b.resize(520);
  put_be32(b, 512, 520);
  put_be32(b, 516, 1);
  EXPECT_EQ(load(b), nullptr);
}

TEST(IrisLoad, RowsStopAtTheWidth)
{
  /* A run of 100 into a 2-pixel row and a literal of 5: both stop at 2 samples. */
  Bytes b = iris_header(1, 1, 2, 2, 1);
  b.resize(512 + 16);
  const Bytes row0 = {100, 42, 0};
  const Bytes row1 = {0x85, 1, 2, 3, 4, 5, 0};
  put_be32(b, 512, uint32_t(b.size()));
  put_be32(b, 516, uint32_t(b.size() + row0.size()));
  put_be32(b, 520, uint32_t(row0.size()));
  put_be32(b, 524, uint32_t(row1.size()));
  b.insert(b.end(), row0.begin(), row0.end());
  b.insert(b.end(), row1.begin(), row1.end());
  ImBuf *ibuf = load(b);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->byte_pixels[0], 0xFF2A2A2Au);
  EXPECT_EQ(ibuf->byte_pixels[1], 0xFF2A2A2Au);
  EXPECT_EQ(ibuf->byte_pixels[2], 0xFF010101u);
  EXPECT_EQ(ibuf->byte_pixels[3], 0xFF020202u);
  IMB_imbuf_release(ibuf);
}

TEST(IrisLoad, ChannelCountsAndDepths)
{
  /* Verbatim 1x1 pictures: grey, grey + alpha, RGB. */
  struct Row {
    int channels;
    Bytes samples;
    uint32_t pixel;
  } rows[] = {
      {1, {0x40}, 0xFF404040u},
      {2, {0x40, 0x80}, 0x80404040u},
      {3, {1, 2, 3}, 0xFF030201u},
      {4, {1, 2, 3, 4}, 0x04030201u},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.channels);
    Bytes b = iris_header(0, 1, 1, 1, row.channels);
    b.insert(b.end(), row.samples.begin(), row.samples.end());
    ImBuf *ibuf = load(b);
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(ibuf->planes, 8 * row.channels);
    EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_IRIS);
    EXPECT_EQ(ibuf->byte_pixels[0], row.pixel);
    IMB_imbuf_release(ibuf);
  }

  /* 16 bits, RGBA verbatim: floats of sample / 65535, bytes on request. */
  Bytes b = iris_header(0, 2, 1, 1, 4);
  for (unsigned char c : {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00}) {
    b.push_back(c);
  }
  ImBuf *ibuf = load(b, 0);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->float_pixels, nullptr);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 1.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[1], 32768.0f / 65535.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[2], 0.0f);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[3], 16384.0f / 65535.0f);
  IMB_imbuf_release(ibuf);
  ibuf = load(b, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  EXPECT_EQ(px(ibuf, 0)[0], 255);
  IMB_imbuf_release(ibuf);

  ibuf = load(iris_header(1, 1, 7, 5, 3), IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 7);
  EXPECT_EQ(ibuf->planes, 24);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(IrisSave, ChannelsDepthAndZ)
{
  ScratchDir dir;
  const std::string path = dir.file("out.rgb");

  ImBuf *ibuf = IMB_imbuf_create(3, 2, 32, IMBUF_BYTE_PIXELS | IMBUF_INT_Z);
  for (int i = 0; i < 6; i++) {
    ibuf->byte_pixels[i] = 0x80000000u | unsigned(i * 0x010203);
    ibuf->z_int[i] = int(0x81020304u + unsigned(i) * 0x01000001u);
  }
  ibuf->file_type = IMBUF_FTYPE_IRIS;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), IMBUF_INT_Z), 1);
  Bytes file = read_file(path);
  ASSERT_GE(file.size(), 512u);
  EXPECT_EQ((file[4] << 8) | file[5], 3);
  EXPECT_EQ((file[10] << 8) | file[11], 8);
  ImBuf *back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->z_int, nullptr);
  EXPECT_EQ(back->planes, 32);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(back->byte_pixels[i], ibuf->byte_pixels[i]) << i;
    EXPECT_EQ(back->z_int[i], ibuf->z_int[i]) << i;
  }
  IMB_imbuf_release(back);

  /* Without the flag the z buffer stays out. */
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  file = read_file(path);
  EXPECT_EQ((file[10] << 8) | file[11], 4);
  IMB_imbuf_release(ibuf);

  /* 24 planes: 3 channels; 8 planes: one channel holding the grey value. */
  ibuf = IMB_imbuf_create(2, 1, 8, IMBUF_BYTE_PIXELS);
  ibuf->byte_pixels[0] = 0xFF646464u;
  ibuf->byte_pixels[1] = 0xFFFFFFFFu;
  ibuf->file_type = IMBUF_FTYPE_IRIS;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  file = read_file(path);
  EXPECT_EQ((file[4] << 8) | file[5], 2);
  EXPECT_EQ((file[10] << 8) | file[11], 1);
  back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->byte_pixels[0], 0xFF646464u);
  EXPECT_EQ(back->byte_pixels[1], 0xFFFFFFFFu);
  IMB_imbuf_release(back);
  ibuf->planes = 24;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  file = read_file(path);
  EXPECT_EQ((file[10] << 8) | file[11], 3);

  /* The Iris word must be exact: with the JPEG bit the picture is saved as JPEG. */
  ibuf->file_type = IMBUF_FTYPE_IRIS | IMBUF_FTYPE_JPG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  file = read_file(path);
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);

  EXPECT_EQ(imb_saveiris(ibuf, "/nonexistent-folder/out.rgb", 0), 0);
  IMB_imbuf_release(ibuf);
}

TEST(IrisLoad, RealFilesMatchTheReferenceDecoder)
{
  std::string why;
  const std::string root = package_root("crrcsim-data", &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string dir = root + "/usr/share/games/crrcsim/textures/";
  /* Verbatim grey, RGB and RGBA; run-length RGB and RGBA. */
  for (const char *name : {"clouds.bw", "flexifly_xlm.rgb", "grass.rgb", "log.rgb", "clouds.rgb",
                           "populus_nigra_L.rgb"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + name;
    const Bytes file = read_file(path);
    ASSERT_FALSE(file.empty());
    ImBuf *ibuf = load(file);
    ASSERT_NE(ibuf, nullptr);
    int width = 0, height = 0;
    const Bytes ref = reference_rgba("sgi:" + path, &width, &height);
    ASSERT_FALSE(ref.empty());
    ASSERT_EQ(ibuf->width, width);
    ASSERT_EQ(ibuf->height, height);
    EXPECT_EQ(reference_mismatches(ibuf, ref), 0u);
    IMB_imbuf_release(ibuf);
  }
  /* Not an Iris file despite its name. */
  const Bytes terrain = read_file(dir + "terrain.bw");
  EXPECT_EQ(load(terrain), nullptr);
}
