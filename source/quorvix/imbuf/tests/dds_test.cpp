/*
 * Builds DDS files in memory, loads them and compares the pixels with values worked out by hand.
 * Most tests join a header from dds_header with raw block or pixel bytes and pass the result to
 * load. Refusals are checked by their exact text, so standard output and error are captured around
 * the call. The last two tests go through files: one writes short files to a scratch directory,
 * the other compares a real picture with a separate decoder.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace imb_test;

namespace
{
// Stores the value lowest byte first, as DDS files do. The buffer must already reach at + 4 bytes,
// since indexing does not grow it.
void put32(Bytes &b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    b[at + i] = (unsigned char)(v >> (8 * i));
  }
}

/* Header of a width x height picture; fourcc "" for masked pixels. */
Bytes dds_header(int width, int height, const char *fourcc, uint32_t bitcount = 0,
                 uint32_t rmask = 0, uint32_t gmask = 0, uint32_t bmask = 0, uint32_t amask = 0,
                 uint32_t caps2 = 0)
{
  // 4 bytes of magic and a 124-byte header; the fields not set below stay zero.
  Bytes b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  put32(b, 4, 124);
  put32(b, 8, 0x1007);
  // Height comes before width in the file, the reverse of this function's parameters.
  put32(b, 12, uint32_t(height));
  put32(b, 16, uint32_t(width));
  put32(b, 76, 32);
  if (*fourcc) {
    // The flag word at offset 80 says how the pixels are described: 0x4 for a FourCC, 0x40 for
    // colour masks. The bit 0x1 is added only with an alpha mask, so leaving amask at 0 describes
    // a picture without alpha.
    put32(b, 80, 0x4);
    std::memcpy(b.data() + 84, fourcc, 4);
  } else {
    put32(b, 80, 0x40 | (amask ? 0x1 : 0));
    put32(b, 88, bitcount);
    put32(b, 92, rmask);
    put32(b, 96, gmask);
    put32(b, 100, bmask);
    put32(b, 104, amask);
  }
  put32(b, 108, 0x1000);
  put32(b, 112, caps2);
  return b;
}

// One 4x4 block: two 5-6-5 colours and then sixteen 2-bit indices, all lowest byte first. Texel 0
// uses the lowest two bits, so 0xAAAAAAAA gives every texel index 2 and 0x4 gives index 1 to texel
// 1 alone.
Bytes dxt1_block(unsigned c0, unsigned c1, uint32_t indices)
{
  return {(unsigned char)c0,
          (unsigned char)(c0 >> 8),
          (unsigned char)c1,
          (unsigned char)(c1 >> 8),
          (unsigned char)indices,
          (unsigned char)(indices >> 8),
          (unsigned char)(indices >> 16),
          (unsigned char)(indices >> 24)};
}

/* A load from memory, as the format table starts one: a refusal is said once per load. */
ImBuf *load(const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  imb_load_refusal_clear();
  return imb_load_dds(bytes.data(), bytes.size(), flags);
}

// Counts pixels from the ImBuf's bottom row, while the file starts at the top; the file's first
// texel of a 4x4 picture is therefore pixel 12.
const unsigned char *px(const ImBuf *ibuf, int i)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * i;
}

// The first argument is a copy, so one header or block can be reused for several files.
Bytes cat(Bytes a, const Bytes &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
} // namespace

// The order of the two colours picks the palette. With c0 above c1, index 2 is two thirds of c0: 2
// * 255 / 3 is 170. Otherwise index 2 is the average, 255 / 2 cut to 127, and index 3 is black,
// whose transparency is dropped.
TEST(DdsLoad, Dxt1Palettes)
{
  struct Row {
    const char *name;
    unsigned c0, c1;
    uint32_t indices;
    unsigned char rgba[4];
  } rows[] = {
      {"two thirds", 0xFFFF, 0x0000, 0xAAAAAAAAu, {170, 170, 170, 255}},
      {"c0 exact", 0xF800, 0x001F, 0x00000000u, {255, 0, 0, 255}},
      {"transparent black", 0x0000, 0xFFFF, 0xFFFFFFFFu, {0, 0, 0, 255}},
      {"half", 0x0000, 0xFFFF, 0xAAAAAAAAu, {127, 127, 127, 255}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = load(cat(dds_header(4, 4, "DXT1"), dxt1_block(row.c0, row.c1, row.indices)));
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(ibuf->planes, 24); /* DXT1 has no alpha: 255 in the ImBuf */
    EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_DDS);
    // Each row repeats one index through the whole block, so any single pixel stands for all
    // sixteen.
    EXPECT_EQ(std::memcmp(px(ibuf, 0), row.rgba, 4), 0)
        << int(px(ibuf, 0)[0]) << " " << int(px(ibuf, 0)[3]);
    IMB_imbuf_release(ibuf);
  }
}

TEST(DdsLoad, BlockTexelOrderAndEdges)
{
  /* A 5x3 DXT5 picture: 2x1 blocks. Block 0's texel (1, 0) (index 1 = colour1, alpha index 1)
   * differs from the rest; only texels inside the picture are written. */
  Bytes alpha_block = {200, 100, 0x08, 0, 0, 0, 0, 0}; /* texel 1 takes alpha1 */
  // Alpha indices are 3 bits wide, so 0x08 in the alpha block gives index 1 to texel 1, just as
  // 0x4 does here with 2-bit indices.
  Bytes colour = dxt1_block(0xF800, 0x07E0, 0x4);      /* texel 1 takes colour1 */
  Bytes file = cat(cat(dds_header(5, 3, "DXT5"), alpha_block), colour);
  // Five pixels need two blocks across, so the same pair is appended again; in each pair the alpha
  // half comes before the colour half.
  file = cat(cat(file, alpha_block), colour);
  ImBuf *ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 32);
  /* File row 0 is the ImBuf's top row (2). */
  const unsigned char red200[4] = {255, 0, 0, 200}, green100[4] = {0, 255, 0, 100};
  EXPECT_EQ(std::memcmp(px(ibuf, 2 * 5 + 0), red200, 4), 0);
  EXPECT_EQ(std::memcmp(px(ibuf, 2 * 5 + 1), green100, 4), 0);
  // Pixel 4 of the top row is the first texel of the second block. The check after it reads the
  // bottom row, the file's third, which is texel 8 of the first block.
  EXPECT_EQ(std::memcmp(px(ibuf, 2 * 5 + 4), red200, 4), 0);
  EXPECT_EQ(std::memcmp(px(ibuf, 0), red200, 4), 0);
  IMB_imbuf_release(ibuf);
}

// With a0 above a1, index 2 is (6 * 70 + 0) / 7 = 60; with a0 not above a1, index 7 means 255.
// DXT3 stores 4 bits per texel, so 0xF becomes 255. In RXGB the alpha block's 70 ends up in red.
// ATI2 holds two channels near the middle, so the third, rebuilt to unit length, is almost 1.
TEST(DdsLoad, AlphaAndNormalBlocks)
{
  /* Interpolated alpha: 8-value and 6-value palettes. */
  struct Row {
    const char *name;
    const char *fourcc;
    Bytes block;
    unsigned char rgba[4];
  } rows[] = {
      {"DXT3 explicit alpha 0xF",
       "DXT3",
       cat({0x0F, 0, 0, 0, 0, 0, 0, 0}, dxt1_block(0xF800, 0, 0)),
       {255, 0, 0, 255}},
      {"DXT5 a0 > a1 index 2",
       "DXT5",
       cat({70, 0, 2, 0, 0, 0, 0, 0}, dxt1_block(0xF800, 0, 0)),
       {255, 0, 0, 60}},
      {"DXT5 a0 <= a1 index 7",
       "DXT5",
       cat({0, 10, 7, 0, 0, 0, 0, 0}, dxt1_block(0xF800, 0, 0)),
       {255, 0, 0, 255}},
      {"RXGB trades red and alpha",
       "RXGB",
       cat({70, 0, 0, 0, 0, 0, 0, 0}, dxt1_block(0xF800, 0, 0)),
       {70, 0, 0, 255}},
      {"ATI1 grey", "ATI1", {90, 0, 0, 0, 0, 0, 0, 0}, {90, 90, 90, 255}},
      {"ATI2 rebuilt normal",
       "ATI2",
       {128, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0},
       {128, 128, 254, 255}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = load(cat(dds_header(4, 4, row.fourcc), row.block));
    ASSERT_NE(ibuf, nullptr);
    const unsigned char *p = px(ibuf, 12); /* the file's first texel, in the top row */
    EXPECT_EQ(std::memcmp(p, row.rgba, 4), 0)
        << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
    IMB_imbuf_release(ibuf);
  }
}

TEST(DdsLoad, MaskedPixels)
{
  Bytes file = cat(dds_header(2, 1, "", 16, 0xF800, 0x07E0, 0x001F), {0x00, 0xF8, 0x1F, 0x00});
  ImBuf *ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 24);
  // Read as a word, red is the lowest byte and alpha the highest: 0xF800 gives 0xFF0000FF, and the
  // blue 0x001F gives 0xFFFF0000.
  EXPECT_EQ(ibuf->byte_pixels[0], 0xFF0000FFu);
  EXPECT_EQ(ibuf->byte_pixels[1], 0xFFFF0000u);
  IMB_imbuf_release(ibuf);

  /* 4-bit alpha repeats its bits: 0xA → 0xAA. */
  file = cat(dds_header(1, 1, "", 16, 0x0F00, 0x00F0, 0x000F, 0xF000), {0x21, 0xA3});
  ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 32);
  // The file's bytes form 0xA321: alpha A, red 3, green 2, blue 1. Each digit is doubled, and the
  // word lists them as alpha, blue, green, red.
  EXPECT_EQ(ibuf->byte_pixels[0], 0xAA112233u);
  IMB_imbuf_release(ibuf);

  /* Wider pixels than 32 bits were once decoded as a black picture. */
  testing::internal::CaptureStderr();
  // Five bytes are enough for one 40-bit pixel, so the refusal comes from the bitcount and not
  // from missing data.
  EXPECT_EQ(load(cat(dds_header(1, 1, "", 40, 0xFF, 0, 0), Bytes(5, 0))), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "picture in memory: DDS: bitcount too large\n");
}

TEST(DdsLoad, TestLoadsAndRefusals)
{
  const Bytes valid = cat(dds_header(4, 4, "DXT1"), dxt1_block(0, 0, 0));
  ImBuf *ibuf = load(valid, IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 4);
  EXPECT_EQ(ibuf->planes, 24);
  EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_DDS);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  IMB_imbuf_release(ibuf);

  Bytes invalid = valid;
  invalid[76] = 31; /* pixel-format size */
  // With IMBUF_TEST a refusal must be silent. The same bytes loaded normally print a line to
  // standard error and a dump of the header to standard output. Each capture has to be collected
  // before the next one starts, because gtest allows one per stream at a time.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(invalid, IMBUF_TEST), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(invalid), nullptr);
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "picture in memory: DDS: not valid; header follows\n");
  EXPECT_NE(dump.find("Flags: 0x00001007\n\tDDSD_CAPS\n\tDDSD_PIXELFORMAT\n"), std::string::npos);
  EXPECT_NE(dump.find("\tFourCC: 'DXT1'\n"), std::string::npos);

  // In the last argument of dds_header, 0x200 marks a cube map, 0x1C00 names three of its faces
  // and 0x200000 marks a volume. Data that does not start as a DDS file is refused without any
  // message, since it may be another format.
  struct Row {
    const char *name;
    Bytes bytes;
    const char *message;
  } rows[] = {
      {"three cube faces", cat(dds_header(4, 4, "DXT1", 0, 0, 0, 0, 0, 0x200 | 0x1C00), Bytes(8)),
       "picture in memory: DDS: format not supported\n"},
      {"a volume", cat(dds_header(4, 4, "DXT1", 0, 0, 0, 0, 0, 0x200000), Bytes(8)),
       "picture in memory: DDS: format not supported\n"},
      {"DX10", cat(dds_header(4, 4, "DX10"), Bytes(28)),
       "picture in memory: DDS: format not supported\n"},
      {"DX10 cut inside its extension", cat(dds_header(4, 4, "DX10"), Bytes(12)),
       "picture in memory: DDS: format not supported\n"},
      {"unknown FourCC", cat(dds_header(4, 4, "BC7U"), Bytes(16)),
       "picture in memory: DDS: format not supported\n"},
      {"width above 32767", cat(dds_header(32768, 4, "DXT1"), Bytes(8)),
       "picture in memory: DDS: dimensions too large\n"},
      {"not DDS", Bytes(200, 'D'), ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(row.bytes), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
  }

  /* All six faces: the first is read. */
  ibuf = load(cat(dds_header(4, 4, "DXT1", 0, 0, 0, 0, 0, 0x200 | 0xFC00), Bytes(48)));
  // 48 bytes are one 8-byte block for each of the six faces.
  EXPECT_NE(ibuf, nullptr);
  IMB_imbuf_release(ibuf);

  /* Fewer blocks than the picture needs: refused before its pixels are allocated. */
  testing::internal::CaptureStderr();
  // 8 x 4 pixels are two blocks of 8 bytes, and only one follows the header.
  EXPECT_EQ(load(cat(dds_header(8, 4, "DXT1"), dxt1_block(0xFFFF, 0xFFFF, 0))), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "picture in memory: DDS: the 8 x 4 picture needs 16 bytes of pixel data, the file "
            "holds 8\n");
}

/* Headers claiming far more than the 64 bytes behind them (or pixels of no bits, which read no
 * data for any size), and a header cut short: each file is refused with one line naming it,
 * without allocating the claimed picture. */
TEST(DdsLoad, ShortFilesAreRefusedByTheirClaims)
{
  // The largest claim is 8192 x 8192 blocks of 8 bytes, which is 536870912. Rows whose reason is
  // only a prefix leave the byte counts unchecked.
  ScratchDir dir;
  const struct {
    const char *name;
    Bytes bytes;
    const char *reason;
  } rows[] = {
      {"dxt1_32767.dds", cat(dds_header(32767, 32767, "DXT1"), Bytes(64, 0x55)),
       "DDS: the 32767 x 32767 picture needs 536870912 bytes of pixel data, the file holds 64"},
      {"dxt5_4096.dds", cat(dds_header(4096, 4096, "DXT5"), Bytes(64, 0x55)), "DDS: the "},
      {"rgba_2048.dds",
       cat(dds_header(2048, 2048, "", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), Bytes(64, 0x55)),
       "DDS: the "},
      {"zero_bits_8192.dds", cat(dds_header(8192, 8192, "", 0, 0xFF), Bytes(64, 0x55)),
       "DDS: a bitcount of 0 holds no pixels"},
      {"cut_header.dds",
       [] {
         Bytes b = dds_header(4, 4, "DXT1");
         b.resize(100);
         return b;
       }(),
       "DDS: the file ends at byte 100, inside its 128-byte header"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const HostileLoad load = load_hostile_file(dir, row.name, row.bytes);
    EXPECT_TRUE(refused_once_by_name(load));
    EXPECT_NE(load.messages.find(row.reason), std::string::npos) << load.messages;
    // One mebibyte is far below the smallest of the oversized claims, 16 MiB for 2048 x 2048
    // pixels of 32 bits, so allocating the picture before checking the length would show here.
    EXPECT_LT(load.peak_bytes, size_t(1) << 20);
  }
}

TEST(DdsLoad, RealFileMatchesTheReferenceDecoder)
{
  std::string why;
  const std::string dir = tigers_dir(&why);
  // The sample pictures are optional: an empty path skips the test and reports the reason instead
  // of failing.
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string path = dir + "/Tigers.dds"; /* DXT1 with mipmaps */
  const Bytes file = read_file(path);
  ImBuf *ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  int width = 0, height = 0;
  const Bytes ref = reference_rgba(path, &width, &height);
  ASSERT_FALSE(ref.empty());
  ASSERT_EQ(ibuf->width, width);
  ASSERT_EQ(ibuf->height, height);
  /* Block colours are rounded differently by the reference: within one level. */
  EXPECT_EQ(reference_mismatches(ibuf, ref, 1), 0u);
  IMB_imbuf_release(ibuf);
}
