/*
 * Checks the BMP saver and loader through small pictures built byte by byte, so that the expected
 * pixels can be worked out by hand. The helpers write a header to which a test appends pixel
 * bytes, and the result goes to the loader from memory. The save tests go through a scratch file,
 * whose raw bytes are checked before it is loaded back. Refusal is tested at two levels, the
 * header check and the loader, since a file can pass the first and fail the second. The last test
 * compares real files with a reference decoder and is skipped when their folders are not found.
 */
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
// Stores v lowest byte first, as BMP does: 54 becomes 36 00 00 00 in hex. The four bytes must
// already exist in b, as nothing is grown here.
void put32(Bytes &b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    b[at + i] = (unsigned char)(v >> (8 * i));
  }
}

/* A file header (unless bare) and a 40-byte info header; the pixel bytes are appended. */
Bytes bmp_header(int width, int height, int bits, bool bare = false, uint32_t compression = 0,
                 uint32_t colours_used = 0)
{
  // Offset of the info header. A bare picture starts with it directly, so its fields all sit 14
  // bytes earlier.
  const size_t at = bare ? 0 : 14;
  Bytes b(at + 40, 0);
  if (!bare) {
    b[0] = 'B';
    b[1] = 'M';
    // Offset of the pixels from the start of the file: 14 + 40 = 54.
    put32(b, 10, 54);
  }
  put32(b, at, 40);
  put32(b, at + 4, uint32_t(width));
  // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE.
  put32(b, at + 8, uint32_t(height));
  b[at + 12] = 1;
  b[at + 14] = (unsigned char)bits;
  put32(b, at + 16, compression);
  put32(b, at + 32, colours_used);
  return b;
}

// The caller owns the returned ImBuf and must release it; null means that the bytes were refused.
ImBuf *load(const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  return ibImageFromMemory(bytes.data(), bytes.size(), flags);
}

// Points to the four bytes of pixel i, in the order R, G, B, A.
const unsigned char *px(const ImBuf *ibuf, int i)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * i;
}
} // namespace

TEST(BmpSave, RowsArePaddedToFourBytes)
{
  // A row takes 3 bytes per pixel, rounded up to a multiple of 4: width 3 gives 9, so 12; width 5
  // gives 15, so 16; width 4 gives 12 and needs no padding.
  struct Row {
    int width;
    size_t row_bytes;
  } rows[] = {{3, 12}, {4, 12}, {1, 4}, {5, 16}};
  ScratchDir dir;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.width);
    ImBuf *ibuf = IMB_imbuf_create(row.width, 2, 32, IMBUF_BYTE_PIXELS);
    for (int i = 0; i < row.width * 2; i++) {
      ibuf->byte_pixels[i] = 0x80302010u; /* R 0x10, G 0x20, B 0x30, A 0x80 */
    }
    ibuf->file_type = IMBUF_FTYPE_BMP;
    const std::string path = dir.file("out.bmp");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    IMB_imbuf_release(ibuf);
    const Bytes file = read_file(path);
    ASSERT_EQ(file.size(), 54 + 2 * row.row_bytes);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(file[34] | (file[35] << 8), int(file.size()));
    // The file stores blue first and drops alpha, so 0x80302010 is written as 30 20 10.
    EXPECT_EQ(file[54], 0x30);
    EXPECT_EQ(file[55], 0x20);
    EXPECT_EQ(file[56], 0x10);
    // Width 3 has padding at bytes 9 to 11, width 5 only at byte 15, and for width 4 the loop does
    // not run.
    for (size_t pad = 3 * size_t(row.width); pad < row.row_bytes; pad++) {
      EXPECT_EQ(file[54 + pad], 0);
    }

    /* Loads back opaque: a saved file never carries alpha. */
    ImBuf *back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->planes, 24);
    EXPECT_EQ(back->byte_pixels[0], 0xFF302010u);
    // The last pixel lies in the second stored row, so a reader that did not skip the padding
    // would get zeros in it.
    EXPECT_EQ(back->byte_pixels[2 * row.width - 1], 0xFF302010u);
    IMB_imbuf_release(back);
  }
}

TEST(BmpSave, UnwritablePathFails)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 24, IMBUF_BYTE_PIXELS);
  ibuf->file_type = IMBUF_FTYPE_BMP;
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, "/nonexistent-folder/out.bmp", 0), 0);
  IMB_imbuf_release(ibuf);
}

TEST(BmpLoad, DecodesEachBitCount)
{
  /* 2x2 pictures; the file's first row is the bottom one. */
  Bytes b16 = bmp_header(2, 2, 16);
  // Four little-endian words with 5 bits per colour: 0x7FFF white, 0x7C00 red, 0x03E0 green,
  // 0x001F blue. Two pixels fill 4 bytes, so the rows need no padding.
  for (unsigned char c : {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}) {
    b16.push_back(c);
  }
  ImBuf *ibuf = load(b16);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 16);
  EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_BMP);
  // A full 5-bit value is shifted up and not stretched: 31 << 3 = 248, not 255.
  const unsigned char expect16[4][4] = {
      {248, 248, 248, 255}, {248, 0, 0, 255}, {0, 248, 0, 255}, {0, 0, 248, 255}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(std::memcmp(px(ibuf, i), expect16[i], 4), 0) << i;
  }
  IMB_imbuf_release(ibuf);

  // No file header here: the loader must also take a picture that starts with the info header. Its
  // rows are 3 bytes of colour and 1 of padding.
  Bytes b24 = bmp_header(1, 2, 24, true);
  for (unsigned char c : {1, 2, 3, 0, 4, 5, 6, 0}) {
    b24.push_back(c);
  }
  ibuf = load(b24);
  ASSERT_NE(ibuf, nullptr);
  // The bytes 1, 2, 3 are B, G, R. Red is the lowest byte of the pixel, hence 0x010203 below an
  // opaque alpha.
  EXPECT_EQ(ibuf->byte_pixels[0], 0xFF010203u);
  EXPECT_EQ(ibuf->byte_pixels[1], 0xFF040506u);
  IMB_imbuf_release(ibuf);

  Bytes b32 = bmp_header(1, 1, 32);
  for (unsigned char c : {1, 2, 3, 9}) {
    b32.push_back(c);
  }
  ibuf = load(b32);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 32);
  // With 32 bits the fourth byte, 9, is kept as alpha.
  EXPECT_EQ(ibuf->byte_pixels[0], 0x09010203u);
  IMB_imbuf_release(ibuf);
}

TEST(BmpLoad, NegativeHeightIsTopDown)
{
  // The first stored row is the top one here, while row 0 of an ImBuf is the bottom one. The
  // stored 1s therefore end up in pixel 1, and the height comes back positive.
  Bytes b = bmp_header(1, -2, 32);
  for (unsigned char c : {1, 1, 1, 1, 2, 2, 2, 2}) {
    b.push_back(c);
  }
  ImBuf *ibuf = load(b);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->height, 2);
  EXPECT_EQ(ibuf->byte_pixels[0], 0x02020202u);
  EXPECT_EQ(ibuf->byte_pixels[1], 0x01010101u);
  IMB_imbuf_release(ibuf);
}

TEST(BmpLoad, TestLoadHasNoPixels)
{
  Bytes b = bmp_header(3, 5, 24);
  // Rows of 3 pixels take 9 bytes, padded to 12, so the picture data is complete and the null
  // pixels below come from the flag alone.
  b.resize(b.size() + 5 * 12);
  ImBuf *ibuf = load(b, IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 3);
  EXPECT_EQ(ibuf->height, 5);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(BmpLoad, RefusesWhatItDoesNotDecode)
{
  struct Row {
    const char *name;
    Bytes bytes;
    bool passes_test; /* the recogniser looks at the header only */
  } rows[] = {
      {"8-bit palette", bmp_header(2, 2, 8), false},
      {"a colour table", bmp_header(2, 2, 24, false, 0, 16), false},
      {"run-length compressed", bmp_header(2, 2, 24, false, 1), false},
      {"bit fields", bmp_header(2, 2, 32, false, 3), false},
      {"zero width", bmp_header(0, 2, 24), true},
      {"width above 32767", bmp_header(32768, 1, 24), true},
      {"height below -32767", bmp_header(1, -32768, 24), true},
      {"rows missing", bmp_header(4, 4, 24), true},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    // This makes every buffer 66 bytes long. The 4x4 picture needs 4 * 12 = 48 bytes of pixels and
    // gets 12, which is why it passes the header check but not the loader.
    row.bytes.resize(row.bytes.size() + 12); /* one row of pixels */
    EXPECT_EQ(imb_bmp_header_check(row.bytes.data()), row.passes_test ? 1 : 0);
    EXPECT_EQ(imb_loadbmp(row.bytes.data(), row.bytes.size(), IMBUF_BYTE_PIXELS), nullptr);
  }
  // The signature is right but the header is cut off. The header check takes no length, so only
  // the loader, which is given the size, is run on this.
  const Bytes short_file = {'B', 'M', 0, 0};
  EXPECT_EQ(imb_loadbmp(short_file.data(), short_file.size(), IMBUF_BYTE_PIXELS), nullptr);
}

TEST(BmpLoad, CountsOf16OrMoreAreClaimedAndThoseNotDecodedRefusedWithAMessage)
{
  for (const int bits : {17, 48, 64}) {
    SCOPED_TRACE(bits);
    Bytes bytes = bmp_header(2, 2, bits);
    // 64 bytes are more than the 2 * 16 that a 2x2 picture needs at 64 bits, so too little data
    // cannot be the cause of the refusal.
    bytes.resize(bytes.size() + 64);
    EXPECT_EQ(imb_bmp_header_check(bytes.data()), 1) << "no other format takes the file";
    EXPECT_EQ(imb_is_a_bmp(bytes.data()), 1);
    // Capturing must start before the load. The whole text is compared, so further output on
    // stderr would fail the test too.
    testing::internal::CaptureStderr();
    EXPECT_EQ(imb_loadbmp(bytes.data(), bytes.size(), IMBUF_BYTE_PIXELS), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "imb_loadbmp: " + std::to_string(bits) +
                  " bits per pixel are not read (only 16, 24 and 32)\n");
  }
}

TEST(BmpLoad, RealFilesMatchTheReferenceDecoder)
{
  std::string why;
  const std::string sdl = package_root("libsdl2-image-tests", &why);
  const std::string go = x_image_testdata(&why);
  const std::string tigers = tigers_dir(&why);
  if (sdl.empty() || go.empty() || tigers.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string sdl_dir = sdl + "/usr/libexec/installed-tests/SDL2_image/";
  struct Row {
    std::string path;
    bool accepted;
  } rows[] = {
      {sdl_dir + "sample.bmp", true},            /* 124-byte header, 24 bits */
      {go + "/video-001.bmp", true},             /* 24 bits */
      {go + "/yellow_rose-small.bmp", true},     /* top-down, 32 bits */
      {sdl_dir + "palette.bmp", false},          /* 8-bit palette */
      {go + "/colormap.bmp", false},             /* 8-bit palette */
      {sdl_dir + "svg.bmp", false},              /* 108-byte header, bit fields */
      {go + "/yellow_rose-small-v5.bmp", false}, /* bit fields */
      {tigers + "/Tigers.bmp", false},           /* 1 bit */
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    const Bytes file = read_file(row.path);
    ASSERT_FALSE(file.empty());
    ImBuf *ibuf = imb_loadbmp(file.data(), file.size(), IMBUF_BYTE_PIXELS);
    if (!row.accepted) {
      // A refused file gives no ImBuf, so there is nothing to release.
      EXPECT_EQ(ibuf, nullptr);
      continue;
    }
    ASSERT_NE(ibuf, nullptr);
    int width = 0, height = 0;
    const Bytes ref = reference_rgba(row.path, &width, &height);
    ASSERT_FALSE(ref.empty());
    // The sizes are asserted first, so pixels are compared only between pictures of equal
    // dimensions.
    ASSERT_EQ(ibuf->width, width);
    ASSERT_EQ(ibuf->height, height);
    EXPECT_EQ(reference_mismatches(ibuf, ref), 0u);
    IMB_imbuf_release(ibuf);
  }
}
