/*
 * Checks writing and reading of Radiance HDR data, both as single rows and as whole images. Row
 * tests send float pixels to a temporary file and read the raw bytes back; load tests mostly build
 * header and pixel bytes in memory and hand them to the loader. A stored pixel is three mantissas
 * m with a shared exponent e, decoded as (m + 0.5) x 2^(e - 136). Loaded images hold four floats a
 * pixel, bottom row first. The last test needs an external converter and skips without it.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace imb_test;

namespace
{
Bytes hdr_file(const std::string &resolution, const Bytes &pixels)
{
  // The empty line ends the header, so the resolution line must come straight after it and the
  // pixel data straight after that line.
  const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + "\n";
  Bytes b(head.begin(), head.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

ImBuf *load(const Bytes &bytes, int flags = IMBUF_FLOAT_PIXELS)
{
  return imb_loadhdr(bytes.data(), bytes.size(), flags);
}

/* The pixel bytes of one row of width equal pixels written by the row encoder. */
Bytes encoded_row(int width, const float rgb[3])
{
  std::vector<float> row(size_t(width) * 3);
  for (int x = 0; x < width; x++) {
    std::memcpy(&row[size_t(x) * 3], rgb, sizeof(float) * 3);
  }
  char templ[] = "/tmp/qv_hdr_row_XXXXXX";
  const int fd = mkstemp(templ);
  FILE *file = fdopen(fd, "w+b");
  EXPECT_EQ(fwritecolrs(file, width, 3, nullptr, row.data()), 0);
  std::fclose(file);
  const Bytes bytes = read_file(templ);
  unlink(templ);
  return bytes;
}
} // namespace

TEST(HdrSave, FlatOrRunLengthByWidth)
{
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  struct Row {
    int width;
    // Widths 8 to 32767 are run-length coded; 7 and 32768 sit just outside the limits and give
    // four plain bytes a pixel.
    bool run_length;
  } rows[] = {{7, false}, {8, true}, {32767, true}, {32768, false}, {1, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.width);
    const Bytes bytes = encoded_row(row.width, grey);
    if (!row.run_length) {
      EXPECT_EQ(bytes.size(), size_t(row.width) * 4);
      continue;
    }
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 2);
    // The width follows the two marker bytes with its high byte first: 8 is 0, 8 and 32767 is 127,
    // 255.
    EXPECT_EQ((bytes[2] << 8) | bytes[3], row.width);
    /* Four components of equal bytes: runs of at most 127. */
    EXPECT_EQ(bytes.size(), 4 + 4 * 2 * size_t((row.width + 126) / 127));
    /* Decodes back to the width. */
    std::vector<unsigned char> scan(size_t(row.width) * 4);
    EXPECT_EQ(freadcolrs(bytes.data(), bytes.data() + bytes.size(), scan.data(), row.width),
              bytes.data() + bytes.size());
    EXPECT_EQ(scan[4 * (row.width - 1) + 3], 128);
  }
}

TEST(HdrSave, PacketsOfMixedRows)
{
  /* One component: 2 equal bytes before a run make a short run; others before it a literal. */
  struct Row {
    const char *name;
    std::vector<unsigned char> reds;
    // Expected bytes: a code above 128 repeats the next byte code - 128 times, and a smaller one
    // is followed by that many literal bytes. 130, 9 means two 9s; 2, 1, 2 means the two bytes 1
    // and 2.
    Bytes packets;
  } rows[] = {
      {"short run then run", {9, 9, 5, 5, 5, 5, 1, 2}, {130, 9, 132, 5, 2, 1, 2}},
      {"literal then run", {1, 2, 3, 4, 4, 4, 4, 4}, {3, 1, 2, 3, 133, 4}},
      {"all different", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<float> pixels;
    for (unsigned char r : row.reds) {
      /* Green 1.0 fixes the exponent at 129, so red's mantissa is r. */
      pixels.insert(pixels.end(), {float(r) / 128.0f, 1.0f, 0.0f});
    }
    char templ[] = "/tmp/qv_hdr_row_XXXXXX";
    FILE *file = fdopen(mkstemp(templ), "w+b");
    ASSERT_EQ(fwritecolrs(file, 8, 3, nullptr, pixels.data()), 0);
    std::fclose(file);
    const Bytes bytes = read_file(templ);
    unlink(templ);
    ASSERT_GE(bytes.size(), 4 + row.packets.size());
    // Components are stored one after another, so red's packets begin right after the four marker
    // bytes; what follows them belongs to the other components and is not compared.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 4 + long(row.packets.size())), row.packets);
  }
}

TEST(HdrSave, RoundTripKeepsRowOrderAndBytePath)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(9, 3, 32, IMBUF_BYTE_PIXELS);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < 9 * 3; i++) {
    bytes[4 * i + 0] = (unsigned char)(i / 9 == 0 ? 255 : 0); /* bottom row red */
    bytes[4 * i + 1] = (unsigned char)(i / 9 == 2 ? 255 : 0); /* top row green */
    bytes[4 * i + 2] = 51;
    bytes[4 * i + 3] = 255;
  }
  ibuf->file_type = IMBUF_FTYPE_RADHDR;
  const std::string path = dir.file("out.hdr");
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  IMB_imbuf_release(ibuf);

  const Bytes file = read_file(path);
  const std::string text(file.begin(), file.end());
  EXPECT_EQ(text.rfind("#?RADIANCE\n# Created with Quorvix\nEXPOSURE=", 0), 0u);
  EXPECT_NE(text.find("\n\n-Y 3 +X 9\n"), std::string::npos);

  ImBuf *back = IMB_imbuf_load_file(path.c_str(), 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->file_type, IMBUF_FTYPE_RADHDR);
  EXPECT_EQ(back->colour_profile, 1);
  const float *bottom = back->float_pixels;
  const float *top = back->float_pixels + 2 * 9 * 4;
  // With 1.0 as the largest channel the step is 1/128, so 1.0 returns as 128.5/128, about 1.004,
  // and 0 as 0.5/128; the tolerance has to cover that half step.
  EXPECT_NEAR(bottom[0], 1.0f, 0.01f);
  EXPECT_NEAR(bottom[1], 0.0f, 0.01f);
  EXPECT_NEAR(bottom[2], 0.2f, 0.01f);
  EXPECT_NEAR(top[0], 0.0f, 0.01f);
  EXPECT_NEAR(top[1], 1.0f, 0.01f);
  EXPECT_EQ(top[3], 1.0f);
  IMB_imbuf_release(back);
}

TEST(HdrLoad, OrientationAndExponentZero)
{
  /* Flat scanlines of one pixel: first (129, 0, 0, 129), then exponent 0 with mantissas. */
  const Bytes pixels = {128, 0, 0, 129, 200, 200, 200, 0};
  for (const char *y_word : {"-Y", "+Y"}) {
    SCOPED_TRACE(y_word);
    ImBuf *ibuf = load(hdr_file(std::string(y_word) + " 2 +X 1", pixels));
    ASSERT_NE(ibuf, nullptr);
    // With -Y the first scanline in the data is the top row, which lies at index 1 in memory, four
    // floats in; with +Y it is the bottom row at index 0.
    const bool top_first = y_word[0] == '-';
    const float *first = ibuf->float_pixels + (top_first ? 4 : 0);
    const float *second = ibuf->float_pixels + (top_first ? 0 : 4);
    // Exponent 129 gives a step of 2^-7, so mantissa 128 becomes 128.5/128 and mantissa 0 becomes
    // 0.5/128.
    EXPECT_FLOAT_EQ(first[0], 128.5f / 128.0f);
    EXPECT_FLOAT_EQ(first[1], 0.5f / 128.0f);
    // Exponent 0 means black whatever the mantissas are: the 200s leave no trace, and the half
    // step is not added either.
    EXPECT_EQ(second[0], 0.0f);
    EXPECT_EQ(second[1], 0.0f);
    EXPECT_EQ(second[2], 0.0f);
    EXPECT_EQ(second[3], 1.0f);
    IMB_imbuf_release(ibuf);
  }
}

TEST(HdrLoad, OldStyleRepeats)
{
  /* Width 8 without the new-style marker: a pixel, a repeat of 7. */
  const Bytes pixels = {10, 20, 30, 130, 1, 1, 1, 7};
  ImBuf *ibuf = load(hdr_file("-Y 1 +X 8", pixels));
  ASSERT_NE(ibuf, nullptr);
  // Exponent 130 gives a step of 1/64. The eighth pixel's blue must equal that of the first,
  // because 1, 1, 1, 7 repeats the pixel before it seven times.
  EXPECT_FLOAT_EQ(ibuf->float_pixels[7 * 4 + 2], 30.5f / 64.0f);
  IMB_imbuf_release(ibuf);
}

TEST(HdrLoad, MalformedDataIsRefused)
{
  struct Row {
    const char *name;
    Bytes bytes;
    // False for input refused at the header stage, where the result is null without the decode
    // message; true for faults found while reading scanlines.
    bool decode_error;
  } rows[] = {
      {"no #?", Bytes{'\n', '\n', '-', 'Y', ' ', '1', ' ', '+', 'X', ' ', '1', '\n', 0, 0, 0, 0},
       false},
      {"no blank line", Bytes{'#', '?', '\n', '-', 'Y', ' ', '1', '\n'}, false},
      {"unreadable resolution", hdr_file("-Y one +X 1", {0, 0, 0, 0}), false},
      {"resolution line without its end", Bytes{'#', '?', '\n', '\n', '-', 'Y', ' ', '1'}, false},
      {"width above 32767", hdr_file("-Y 1 +X 32768", {}), false},
      {"zero height", hdr_file("-Y 0 +X 1", {}), false},
      {"repeat at x 0", hdr_file("-Y 1 +X 2", {1, 1, 1, 2, 0, 0, 0, 0}), true},
      {"repeat past the width", hdr_file("-Y 1 +X 2", {5, 5, 5, 5, 1, 1, 1, 2}), true},
      {"new-style width mismatch", hdr_file("-Y 1 +X 8", {2, 2, 0, 9}), true},
      {"run past the width", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 137, 1}), true},
      {"literal past the width", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       true},
      {"data ends in a scanline", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 136, 1, 136}), true},
      {"flat data too short", hdr_file("-Y 2 +X 1", {1, 2, 3, 4}), true},
  };
  // Some of the numbers: 137 asks for a run of 9 in a row of 8; 136, 1 fills red and the next 136
  // lacks its value; two flat one-pixel rows need 8 bytes where 4 are given.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(row.bytes), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("HDR decode error\n") != std::string::npos, row.decode_error) << err;
  }
  /* The "#?" search stays inside the data: a guard block holds it just past the end. */
  char *guarded = static_cast<char *>(MEM_alloc_block(4, "hdr guard"));
  // The size passed below is 2, so the data is just "ab" and the matching bytes lie outside it.
  std::memcpy(guarded, "ab#?", 4);
  EXPECT_EQ(imb_loadhdr(reinterpret_cast<unsigned char *>(guarded), 2, 0), nullptr);
  MEM_free_block(guarded);
}

TEST(HdrLoad, TestLoadAndBytePixels)
{
  const Bytes file = hdr_file("-Y 1 +X 1", {128, 128, 128, 129});
  // A test load reports the file type but leaves the float pixels null.
  ImBuf *ibuf = load(file, IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->float_pixels, nullptr);
  EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_RADHDR);
  IMB_imbuf_release(ibuf);
  ibuf = load(file, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  ASSERT_NE(ibuf->float_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(HdrLoad, RealFileMatchesTheReferenceDecoder)
{
  std::string why;
  const std::string dir = tigers_dir(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string path = dir + "/Tigers.hdr";
  ScratchDir scratch;
  const std::string ref_path = scratch.file("ref.exr");
  const std::string cmd =
      "oiiotool '" + path + "' --ch R,G,B,A=1.0 -d float -o '" + ref_path + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    GTEST_SKIP() << "oiiotool (openimageio-tools) could not convert " << path;
  }
  ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), 0);
  ImBuf *ref = IMB_imbuf_load_file(ref_path.c_str(), 0);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ibuf->width, ref->width);
  ASSERT_EQ(ibuf->height, ref->height);
  ASSERT_NE(ref->float_pixels, nullptr);
  /* The reference decodes a mantissa m as m x f, this library as (m + 0.5) x f, f being the
   * exponent's step: f follows from the largest channel, whose mantissa is 128 to 255. */
  size_t far = 0;
  const size_t n = size_t(ibuf->width) * size_t(ibuf->height) * 4;
  for (size_t i = 0; i < n; i += 4) {
    const float *a = ibuf->float_pixels + i, *b = ref->float_pixels + i;
    const float largest = std::fmax(b[0], std::fmax(b[1], b[2]));
    int e = 0;
    // frexp returns e with largest in [2^(e-1), 2^e), so dividing by 2^(e-8) gives a mantissa from
    // 128 up to below 256. For 1.0, e is 1 and f is 1/128.
    std::frexp(largest, &e);
    const float f = largest > 0.0f ? std::ldexp(1.0f, e - 8) : 0.0f;
    for (int c = 0; c < 3; c++) {
      // Adding f keeps the tolerance above zero for a channel that is 0 in a coloured pixel; for a
      // black pixel f is 0 and the match must be exact.
      if (std::fabs(a[c] - (b[c] + 0.5f * f)) > 1e-6f * (b[c] + f)) {
        far++;
      }
    }
    if (a[3] != 1.0f) {
      far++;
    }
  }
  EXPECT_EQ(far, 0u);
  IMB_imbuf_release(ibuf);
  IMB_imbuf_release(ref);
}
