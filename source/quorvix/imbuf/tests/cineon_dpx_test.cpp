/*
 * Tests loading and saving of DPX and Cineon film files with 10-bit samples. Loader tests build a
 * DPX file in memory whose samples share one code, so a single float tells how that code was
 * converted. The save test writes one float ImBuf in both formats, checks header fields in the raw
 * bytes and loads the file back. Conversion parameters are checked on an opened file, and the last
 * test compares with files made by outside tools, when these can be run.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/cineon_dpx.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace imb_test;

namespace
{
// Stores v highest byte first: 1920 becomes 00 00 07 80 in hex. The four bytes must already exist
// in b.
void put32(Bytes &b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    b[at + i] = (unsigned char)(v >> (24 - 8 * i));
  }
}

/* A 3-channel DPX file of width x height whose every sample is code. */
Bytes dpx_file(int width, int height, int transfer, unsigned code, int descriptor = 50)
{
  // Three samples go into a 32-bit word, and the count is rounded up over the whole picture, not
  // per line: 2x2 gives 14 / 3 = 4 words, and a zero width gives none.
  const size_t words = (size_t(width) * size_t(height) * 3 + 2) / 3;
  Bytes b(1920 + 4 * words, 0);
  std::memcpy(b.data(), "SDPX", 4);
  put32(b, 4, 1920);
  put32(b, 16, uint32_t(b.size()));
  // The low byte of a two-byte field, as is b[805] below; the high bytes stay 0 from the
  // constructor.
  b[771] = 1;
  put32(b, 772, uint32_t(width));
  put32(b, 776, uint32_t(height));
  b[800] = (unsigned char)descriptor;
  b[801] = (unsigned char)transfer;
  b[803] = 10;
  b[805] = 1;
  for (size_t w = 0; w < words; w++) {
    // The samples take bits 22 to 31, 12 to 21 and 2 to 11, leaving the two lowest bits 0. Code
    // 1023 gives 0xFFFFFFFC.
    put32(b, 1920 + 4 * w, code << 22 | code << 12 | code << 2);
  }
  return b;
}

// Returns the red value of pixel 0, or -1 if the file is refused. No expected colour in the tests
// is negative, so the two cannot be confused.
float first_red(const Bytes &file)
{
  ImBuf *ibuf = imb_loaddpx(file.data(), file.size(), 0);
  if (!ibuf) {
    return -1.0f;
  }
  const float v = ibuf->float_pixels[0];
  IMB_imbuf_release(ibuf);
  return v;
}
} // namespace

TEST(DpxLoad, TransferCharacteristics)
{
  // Linear codes are widened to 16 bits by a shift of 6, so 1023 gives 65472 / 65535, slightly
  // below 1. Log codes are clamped to 0 up to the black point 95 and to 1 from the white point 685
  // on.
  struct Row {
    const char *name;
    int transfer;
    unsigned code;
    float value; /* -1: no image */
  } rows[] = {
      {"linear 1023", 2, 1023, 65472.0f / 65535.0f},
      {"linear 0", 1, 0, 0.0f},
      {"log at the white point", 3, 685, 1.0f},
      {"log above the white point", 3, 1000, 1.0f},
      {"log at the black point", 3, 95, 0.0f},
      {"log below the black point", 3, 20, 0.0f},
      {"printing density read linear", 5, 512, float(512 << 6) / 65535.0f},
      {"user defined", 0, 512, -1.0f},
      {"above 12", 13, 512, -1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(first_red(dpx_file(2, 2, row.transfer, row.code)), row.value);
  }
  /* Between the points the log table rises. */
  const float mid = first_red(dpx_file(1, 1, 3, 400));
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
}

TEST(DpxLoad, Refusals)
{
  // Only the signature is reversed and the other fields stay as they were, so the signature alone
  // must cause the refusal.
  Bytes swapped = dpx_file(2, 2, 2, 1);
  std::memcpy(swapped.data(), "XPDS", 4);
  EXPECT_FALSE(imb_is_dpx(swapped.data()));
  EXPECT_EQ(imb_loaddpx(swapped.data(), swapped.size(), 0), nullptr);

  Bytes short_data = dpx_file(4, 4, 2, 1);
  // 4x4 pixels need 16 words, or 64 bytes; 60 are left, while the size in the header still counts
  // the full 64.
  short_data.resize(short_data.size() - 4);
  Bytes cut = dpx_file(1, 1, 2, 1);
  // The cut falls after the picture fields, which end near byte 805, but inside the 1920-byte
  // header. Readable fields must not be enough.
  cut.resize(1000);
  struct Row {
    const char *name;
    Bytes bytes;
  } rows[] = {
      {"one channel", dpx_file(2, 2, 2, 1, 6)},
      {"data shorter than implied", short_data},
      {"header cut", cut},
      {"zero width", dpx_file(0, 2, 2, 1)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(imb_loaddpx(row.bytes.data(), row.bytes.size(), IMBUF_BYTE_PIXELS), nullptr);
  }
  Bytes depth = dpx_file(1, 1, 2, 1);
  // Replaces the bit depth of 10 in a file that is otherwise accepted.
  depth[803] = 12;
  EXPECT_EQ(imb_loaddpx(depth.data(), depth.size(), 0), nullptr);

  const Bytes small = dpx_file(3, 2, 2, 1);
  ImBuf *ibuf = imb_loaddpx(small.data(), small.size(), IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 3);
  EXPECT_EQ(ibuf->float_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(FilmSave, RoundTripAndSizeField)
{
  ScratchDir dir;
  /* 5 x 3 pixels: 45 samples, so DPX lines share words and the last word is partly filled. */
  ImBuf *ibuf = IMB_imbuf_create(5, 3, 32, IMBUF_FLOAT_PIXELS);
  // Red rises from 0 to 1 in 14 steps; green and blue lie outside that range, to show that saving
  // clamps at both ends.
  for (int i = 0; i < 15; i++) {
    ibuf->float_pixels[4 * i + 0] = float(i) / 14.0f;
    ibuf->float_pixels[4 * i + 1] = 1.5f; /* saves as 1023 */
    ibuf->float_pixels[4 * i + 2] = -1.0f;
    ibuf->float_pixels[4 * i + 3] = 1.0f;
  }
  for (int type : {IMBUF_FTYPE_DPX, IMBUF_FTYPE_CINEON}) {
    SCOPED_TRACE(type);
    // The file type picks the format written, so the same pixels serve both rounds.
    ibuf->file_type = type;
    const std::string path = dir.file(type == IMBUF_FTYPE_DPX ? "out.dpx" : "out.cin");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    const Bytes file = read_file(path);
    const size_t size_at = type == IMBUF_FTYPE_DPX ? 16 : 20;
    ASSERT_GT(file.size(), size_at + 4);
    // The first bytes are widened to uint32_t before shifting, as an unsigned char would become a
    // signed int and a shift by 24 could reach its sign bit.
    const uint32_t field = uint32_t(file[size_at]) << 24 | uint32_t(file[size_at + 1]) << 16 |
                           uint32_t(file[size_at + 2]) << 8 | file[size_at + 3];
    EXPECT_EQ(field, file.size());
    const char *stored = reinterpret_cast<const char *>(&file[type == IMBUF_FTYPE_DPX ? 36 : 32]);
    EXPECT_STREQ(stored, type == IMBUF_FTYPE_DPX ? "out.dpx" : "out.cin")
        << "the header names the file saved, not the temporary one it was written as";
    if (type == IMBUF_FTYPE_DPX) {
      EXPECT_EQ(file[801], 2);
      EXPECT_EQ(file[800], 50);
    }
    ImBuf *back = IMB_imbuf_load_file(path.c_str(), 0);
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 15; i++) {
      // Saving cuts off and does not round: for i = 7, 0.5 * 65535 gives 32767, shifted right by 6
      // is 511, which loads as 32704 / 65535, about 0.499.
      const unsigned code = unsigned(ibuf->float_pixels[4 * i] * 65535.0f) >> 6;
      EXPECT_FLOAT_EQ(back->float_pixels[4 * i], float(code << 6) / 65535.0f) << i;
      EXPECT_FLOAT_EQ(back->float_pixels[4 * i + 1], 65472.0f / 65535.0f);
      EXPECT_EQ(back->float_pixels[4 * i + 2], 0.0f);
    }
    IMB_imbuf_release(back);
  }
  IMB_imbuf_release(ibuf);
}

TEST(FilmParams, RangeChecks)
{
  // Parameters are set on an open film file, so a valid 1x1 picture is opened just to have one.
  const Bytes file = dpx_file(1, 1, 2, 0);
  FilmImageFile *f = film_open_from_memory(FILM_DPX, file.data(), file.size());
  ASSERT_NE(f, nullptr);
  struct Row {
    // A result of 0 means accepted. The refused rows have a gamma too small or too large, a black
    // point below 0 or above the white point, or a white point beyond the 10-bit maximum of 1023.
    float gamma;
    int black, white;
    int result;
  } rows[] = {{1.7f, 95, 685, 0}, {0.001f, 95, 685, 1}, {100.0f, 95, 685, 1},
              {1.0f, -1, 685, 1}, {1.0f, 700, 685, 1},  {1.0f, 95, 1024, 1}};
  for (const Row &row : rows) {
    // Starting from the defaults keeps one row's values out of the next.
    FilmConversionParams p = film_default_params();
    p.gamma = row.gamma;
    p.black_point = row.black;
    p.white_point = row.white;
    EXPECT_EQ(film_set_params(f, &p), row.result) << row.gamma << " " << row.black;
  }
  // Only the first row was accepted, so its gamma must still be there after five refusals.
  EXPECT_FLOAT_EQ(f->params.gamma, 1.7f);
  film_close(f);
}

TEST(DpxLoad, FileOfTheReferenceWriter)
{
  ScratchDir dir;
  const std::string dpx = dir.file("ref.dpx"), exr = dir.file("ref.exr");
  // Writes a linear 10-bit DPX, then converts it to a float EXR that serves as the reference. The
  // added alpha of 1 lets the comparison below cover four channels.
  const std::string make =
      "oiiotool -pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 "
      "7x5 3 -d uint10 --attrib oiio:Endian big --attrib dpx:Transfer Linear -o '" +
      dpx + "' >/dev/null 2>&1 && oiiotool '" + dpx + "' --ch R,G,B,A=1.0 -d float -o '" + exr +
      "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    GTEST_SKIP() << "oiiotool (openimageio-tools) could not write a DPX file";
  }
  ImBuf *ibuf = IMB_imbuf_load_file(dpx.c_str(), 0);
  ImBuf *ref = IMB_imbuf_load_file(exr.c_str(), 0);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ibuf->width, 7);
  ASSERT_EQ(ibuf->height, 5);
  /* The reference reads code / 1023, this library (code << 6) / 65535. */
  size_t far = 0;
  for (size_t i = 0; i < size_t(7 * 5 * 4); i++) {
    // The two scales differ most at code 1023: 1 against 65472 / 65535, a gap of about 0.00096,
    // which is just within 1 / 1023, about 0.00098. An error of a whole code at the bright end
    // would exceed it.
    far += std::fabs(ibuf->float_pixels[i] - ref->float_pixels[i]) > 1.0f / 1023.0f;
  }
  EXPECT_EQ(far, 0u);
  IMB_imbuf_release(ibuf);
  IMB_imbuf_release(ref);

  /* ImageMagick writes transfer 0 (user defined), which is refused. */
  const std::string im = dir.file("im.dpx");
  const std::string cmd = std::string(QV_IMBUF_CONVERT) +
                          " -size 7x5 gradient:red-blue -depth 10 '" + im + "' >/dev/null 2>&1";
  // If the tool cannot run, this part is passed over without marking the test as skipped.
  if (std::system(cmd.c_str()) == 0) {
    const Bytes file = read_file(im);
    // Guards the read of byte 801 below.
    ASSERT_GT(file.size(), 802u);
    EXPECT_EQ(file[801], 0);
    EXPECT_EQ(imb_loaddpx(file.data(), file.size(), 0), nullptr);
  }
}
