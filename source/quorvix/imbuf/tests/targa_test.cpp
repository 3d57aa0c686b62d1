/*
 * Checks the Targa writer and reader against exact bytes rather than against each other alone. The
 * save tests fill an ImBuf by hand, pass it through save(), compare what follows the 18-byte
 * header with expected packets, and load the bytes back. The load tests go the other way:
 * targa_header() makes a header, the test appends id, map and pixel bytes in file order, and
 * load() decodes them from memory. Pixel index 0 is the left end of the bottom row, so a file
 * stored top row first comes back flipped. Diagnostics are part of the contract, so several tests
 * capture stderr and compare the message.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imb_test;

namespace
{
// Fills the header with its 16-bit fields low byte first: a height of 8192 (0x2000) becomes the
// bytes 0x00, 0x20. Bytes not set here, such as the map's first index and the picture's origin,
// stay 0. No check is made on the arguments, which is what lets tests build headers the loader
// must refuse.
Bytes targa_header(int image_type, int width, int height, int pixel_bits, int descriptor = 0,
                   int map_length = 0, int map_bits = 0, int id_length = 0)
{
  Bytes h(18, 0);
  h[0] = (unsigned char)id_length;
  // The colour map flag follows from the map length, so a caller gets a mapped header just by
  // giving a number of entries.
  h[1] = map_length ? 1 : 0;
  h[2] = (unsigned char)image_type;
  h[5] = (unsigned char)(map_length & 0xFF);
  h[6] = (unsigned char)(map_length >> 8);
  h[7] = (unsigned char)map_bits;
  h[12] = (unsigned char)(width & 0xFF);
  h[13] = (unsigned char)(width >> 8);
  h[14] = (unsigned char)(height & 0xFF);
  h[15] = (unsigned char)(height >> 8);
  h[16] = (unsigned char)pixel_bits;
  h[17] = (unsigned char)descriptor;
  return h;
}

// Goes through the general in-memory loader, so format detection is exercised too. The caller
// releases the result, which is null when the data is refused.
ImBuf *load(const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  return ibImageFromMemory(bytes.data(), bytes.size(), flags);
}

// Gives pixel i as bytes in the order R, G, B, A. On a little-endian machine that is the 32-bit
// value read from its low end: 0x80112233 is R 0x33, G 0x22, B 0x11, A 0x80.
const unsigned char *px(const ImBuf *ibuf, int i)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * i;
}

/* Saves ibuf as Targa and returns the file's bytes. */
Bytes save(ImBuf *ibuf, const ScratchDir &dir)
{
  const std::string path = dir.file("out.tga");
  // A failed save yields no bytes, so the size check in the calling test fails before anything
  // indexes into the file.
  if (!IMB_imbuf_save_file(ibuf, path.c_str(), 0)) {
    return {};
  }
  return read_file(path);
}
} // namespace

TEST(TargaSave, RunsSplitAt128Pixels)
{
  // In a packet header the high bit marks a run and the low seven bits hold the count less one.
  // 0xFF is therefore a run of 128, the longest possible, 0x81 a run of 2, and 0x00 a literal of
  // one pixel.
  struct Row {
    const char *name;
    int width;
    Bytes packet_headers; /* of the one row */
  } rows[] = {
      {"130 equal pixels: runs of 128 and 2", 130, {0xFF, 0x81}},
      {"129 equal pixels: a run of 128 and a literal", 129, {0xFF, 0x00}},
      {"one pixel: a literal", 1, {0x00}},
      {"131 equal pixels: runs of 128 and 3", 131, {0xFF, 0x82}},
  };
  ScratchDir dir;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(row.width, 1, 32, IMBUF_BYTE_PIXELS);
    for (int x = 0; x < row.width; x++) {
      ibuf->byte_pixels[x] = 0x80112233u;
    }
    const Bytes file = save(ibuf, dir);
    // Runs and one-pixel literals both take a header byte and one 4-byte pixel, so 130 pixels need
    // 18 + 2 * 5 = 28 bytes. It has to be an ASSERT, as the loop below indexes by packet.
    ASSERT_EQ(file.size(), 18 + row.packet_headers.size() * 5);
    // Type 10 is run-length true colour. The descriptor 8 gives the number of alpha bits, with the
    // top-first bit 0x20 left clear.
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 8);
    for (size_t p = 0; p < row.packet_headers.size(); p++) {
      EXPECT_EQ(file[18 + 5 * p], row.packet_headers[p]) << "packet " << p;
      /* B, G, R, A */
      const Bytes pixel(file.begin() + 19 + 5 * p, file.begin() + 23 + 5 * p);
      EXPECT_EQ(pixel, (Bytes{0x11, 0x22, 0x33, 0x80}));
    }
    ImBuf *back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->byte_pixels, ibuf->byte_pixels, size_t(row.width) * 4), 0);
    IMB_imbuf_release(back);
    IMB_imbuf_release(ibuf);
  }
}

// Covers how packets are cut within and between rows. Row 0 ends in a literal of one pixel and row
// 1 starts with another; they stay two packets instead of one literal of 2, so a packet does not
// cross a row end.
TEST(TargaSave, LiteralsRunsAndAlphaDifferences)
{
  ScratchDir dir;
  /* A B C C C D, and two pixels differing only in alpha saved at 24 planes. */
  ImBuf *ibuf = IMB_imbuf_create(6, 2, 24, IMBUF_BYTE_PIXELS);
  // Small values set the red byte alone, so pixel 3 is written as 0, 0, 3 in B, G, R order.
  const unsigned int row0[6] = {1, 2, 3, 3, 3, 4};
  std::memcpy(ibuf->byte_pixels, row0, sizeof(row0));
  // The first two pixels share their colour but not their alpha. Runs are found on the whole
  // 32-bit value, so the run starts at the second pixel, even though the written bytes of all four
  // would be equal.
  const unsigned int row1[6] = {0x01000005, 0x02000005, 0x02000005, 0x02000005, 9, 9};
  std::memcpy(ibuf->byte_pixels + 6, row1, sizeof(row1));
  const Bytes file = save(ibuf, dir);
  /* Row 0: a literal of 2 (A B) ends before the three Cs, a run of 3, a literal of 1 (D); pixels
   * as B, G, R. Row 1: the first pixel differs from the next only in alpha. */
  const Bytes expected_row0 = {0x01, 0, 0, 1, 0, 0, 2, 0x82, 0, 0, 3, 0x00, 0, 0, 4};
  /* Row 1: a literal of 1 (the first pixel differs from the next only in alpha, which 24 planes
   * do not write), a run of 3, a literal of the last 2. */
  const Bytes expected_row1 = {0x00, 0, 0, 5, 0x82, 0, 0, 5, 0x01, 0, 0, 9, 0, 0, 9};
  // Both rows take 15 bytes, 48 with the header. The sizes must match before the iterator
  // arithmetic below is valid, and together the two comparisons cover all the packet data.
  ASSERT_EQ(file.size(), 18 + expected_row0.size() + expected_row1.size());
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 18 + long(expected_row0.size())),
            expected_row0);
  EXPECT_EQ(Bytes(file.end() - long(expected_row1.size()), file.end()), expected_row1);
  ImBuf *back = load(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->planes, 24);
  for (int i = 0; i < 12; i++) {
    /* Alpha is not written at 24 planes. */
    EXPECT_EQ(std::memcmp(px(back, i), px(ibuf, i), 3), 0) << "pixel " << i;
  }
  IMB_imbuf_release(back);
  IMB_imbuf_release(ibuf);
}

TEST(TargaSave, GreyAndRawVariants)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(2, 1, 8, IMBUF_BYTE_PIXELS);
  // At 8 planes the writer takes the grey from the red byte: 0x40 here and 0xC0 in the next pixel.
  // Loading spreads it over R, G and B and sets alpha to 255.
  ibuf->byte_pixels[0] = 0xFF000040u;
  ibuf->byte_pixels[1] = 0xFF0000C0u;
  Bytes file = save(ibuf, dir);
  ASSERT_GT(file.size(), 18u);
  // Type 11 is run-length grey. The file type is still the one the ImBuf was created with, which
  // saves run-length packets.
  EXPECT_EQ(file[2], 11);
  EXPECT_EQ(file[16], 8);
  ImBuf *back = load(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(px(back, 0)[0], 0x40);
  EXPECT_EQ(px(back, 0)[1], 0x40);
  EXPECT_EQ(px(back, 1)[2], 0xC0);
  EXPECT_EQ(px(back, 1)[3], 255);
  IMB_imbuf_release(back);

  // The raw variant writes type 3, plain grey, with one byte a pixel and no packet headers: 18 + 2
  // bytes in all.
  ibuf->file_type = IMBUF_FTYPE_RAWTGA;
  file = save(ibuf, dir);
  EXPECT_EQ(file, (Bytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0, 0x40, 0xC0}));
  IMB_imbuf_release(ibuf);
}

TEST(TargaSave, WithoutAPathOrBytesFailsWithAMessage)
{
  // Flags of 0 create the ImBuf without byte pixels, which is the first failure tested.
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  ScratchDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, dir.file("x.tga").c_str(), 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no byte pixels"), std::string::npos);
  // Pixels must exist for the second case, otherwise the save would stop at the missing pixels
  // again and not reach the check for a path.
  ASSERT_TRUE(imb_addrectImBuf(ibuf));
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("only to files"), std::string::npos);
  IMB_imbuf_release(ibuf);
}

TEST(TargaLoad, SixteenBitPixels)
{
  Bytes file = targa_header(2, 3, 1, 16);
  // Each value holds five bits a channel, blue lowest and red highest. 0x7FFF is white and 0x001F
  // full blue. Bit 10 alone is the lowest step of red, 1 of 31, which becomes 8 of 255.
  for (unsigned v : {0x7FFFu, 0x001Fu, 0x8000u | (1u << 10)}) {
    file.push_back((unsigned char)(v & 0xFF));
    file.push_back((unsigned char)(v >> 8));
  }
  ImBuf *ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 24);
  EXPECT_EQ(Bytes(px(ibuf, 0), px(ibuf, 0) + 4), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(Bytes(px(ibuf, 1), px(ibuf, 1) + 4), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(Bytes(px(ibuf, 2), px(ibuf, 2) + 4), (Bytes{8, 0, 0, 255})) << "bit 15 ignored";
  IMB_imbuf_release(ibuf);
}

// A packet that claims more pixels than the picture has left is dropped whole, and what was
// decoded before it is kept. After the run of 3 one pixel remains, so a run of 2 is too long by 1,
// the number in the message.
TEST(TargaLoad, PacketOnePixelTooLong)
{
  /* 2 x 2 pixels: a run of 3, then a run of 2 where one pixel is missing. */
  Bytes file = targa_header(10, 2, 2, 24);
  for (unsigned char b : {0x82, 10, 20, 30, 0x81, 40, 50, 60}) {
    file.push_back(b);
  }
  testing::internal::CaptureStderr();
  ImBuf *ibuf = load(file);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "decodetarga: count would overwrite 1 pixels\n");
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(Bytes(px(ibuf, i), px(ibuf, i) + 4), (Bytes{30, 20, 10, 255})) << i;
  }
  // Zero includes the alpha byte. A decoded 24-bit pixel would have alpha 255, so 0 shows that
  // nothing was written there.
  EXPECT_EQ(ibuf->byte_pixels[3], 0u) << "the packet is not stored";
  IMB_imbuf_release(ibuf);
}

TEST(TargaLoad, TruncatedDataZeroesTheMissingPixels)
{
  // The written field is the number of whole pixels stored before the data ended. The message
  // gives the rest as a share of the 4 pixels: 1 written means 3 of 4, or 75.0%, missing.
  struct Row {
    const char *name;
    Bytes file;
    const char *message;
    int written;
  } rows[] = {
      {"raw, 1 of 4 pixels and a stray byte",
       [] {
         Bytes f = targa_header(2, 2, 2, 24);
         f.insert(f.end(), {1, 2, 3, 4});
         return f;
       }(),
       "decodetarga: incomplete file, 75.0% missing\n", 1},
      {"run-length, the data ends before a header",
       [] {
         Bytes f = targa_header(10, 2, 2, 24);
         // 0x81 repeats one pixel twice and then the data stops where the next packet header would
         // be, so 2 of 4 pixels are missing.
         f.insert(f.end(), {0x81, 1, 2, 3});
         return f;
       }(),
       "decodetarga: incomplete file, 50.0% missing\n", 2},
      {"run-length literal cut inside a pixel",
       [] {
         Bytes f = targa_header(10, 2, 2, 32);
         // The header 0x03 promises 4 pixels of 4 bytes, but 6 bytes follow. One whole pixel is
         // kept and the 2 bytes of the next are discarded.
         f.insert(f.end(), {0x03, 1, 2, 3, 4, 5, 6});
         return f;
       }(),
       "decodetarga: incomplete file, 75.0% missing\n", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    ImBuf *ibuf = load(row.file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
    ASSERT_NE(ibuf, nullptr);
    EXPECT_NE(ibuf->byte_pixels[0], 0u);
    for (int i = row.written; i < 4; i++) {
      EXPECT_EQ(ibuf->byte_pixels[i], 0u) << "pixel " << i;
    }
    IMB_imbuf_release(ibuf);
  }
}

TEST(TargaLoad, ColourMapAndGrey)
{
  /* 8-bit indices into a 24-bit map of 3 entries: entry 0 becomes transparent. */
  Bytes file = targa_header(1, 3, 1, 8, 0, 3, 24, 2);
  // The order of these inserts is the file's layout: the id field, then the map, then the indices.
  // The id length of 2 in the header makes the loader skip these two bytes before reading the map.
  file.insert(file.end(), {'i', 'd'});
  file.insert(file.end(), {0, 0, 255, 0, 255, 0, 255, 0, 0}); /* B, G, R each */
  file.insert(file.end(), {0, 1, 2});
  ImBuf *ibuf = load(file);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 24) << "the colours of the map, not the bits of its indices";
  // Map entry 0 keeps its colour, B, G, R of 0, 0, 255 turned into red, and loses just its alpha.
  EXPECT_EQ(Bytes(px(ibuf, 0), px(ibuf, 0) + 4), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(Bytes(px(ibuf, 1), px(ibuf, 1) + 4), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(Bytes(px(ibuf, 2), px(ibuf, 2) + 4), (Bytes{0, 0, 255, 255}));
  IMB_imbuf_release(ibuf);

  /* A map or id field running past the data is refused, not read. */
  Bytes short_map(file.begin(), file.begin() + 18 + 2 + 5);
  testing::internal::CaptureStderr();
  // The cut leaves 5 of the map's 9 bytes (3 entries of 3 bytes) after the header and id field.
  EXPECT_EQ(load(short_map), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("colour map"), std::string::npos);
  // The header promises an id field of 200 bytes, while the data ends right after the header.
  Bytes long_id = targa_header(2, 1, 1, 24, 0, 0, 0, 200);
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(long_id), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("id field"), std::string::npos);

  /* Top-first grey run-length rows are flipped. */
  Bytes grey = targa_header(11, 1, 2, 8, 0x20);
  // Two literals of one pixel: 7 is the file's first row, hence the top one. With index 0 at the
  // bottom, 9 is expected first.
  grey.insert(grey.end(), {0x00, 7, 0x00, 9});
  ibuf = load(grey);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(Bytes(px(ibuf, 0), px(ibuf, 0) + 4), (Bytes{9, 9, 9, 255}));
  EXPECT_EQ(Bytes(px(ibuf, 1), px(ibuf, 1) + 4), (Bytes{7, 7, 7, 255}));
  IMB_imbuf_release(ibuf);

  // IMBUF_TEST reads the facts in the header without decoding, so there is a size and a depth but
  // no pixel buffer.
  ibuf = load(grey, IMBUF_TEST);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->planes, 8);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(TargaLoad, HeaderChecks)
{
  // A header with acceptable fields, needed for the last row, where losing one of its 18 bytes is
  // the sole defect.
  const Bytes good = targa_header(2, 1, 1, 24);
  struct Row {
    const char *name;
    Bytes file;
  } rows[] = {
      {"image type 4", targa_header(4, 1, 1, 24)},
      {"width 0", targa_header(2, 0, 1, 24)},
      {"height 8192", targa_header(2, 1, 8192, 24)},
      {"pixel size 33", targa_header(2, 1, 1, 33)},
      {"map entries of 40 bits", targa_header(1, 1, 1, 8, 0, 2, 40)},
      {"17 bytes", Bytes(good.begin(), good.begin() + 17)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(row.file), nullptr);
    // The wording is not compared, but the capture must be ended in each round, since gtest allows
    // one stderr capture at a time.
    testing::internal::GetCapturedStderr();
  }
}

TEST(TargaLoad, TigersEqualTheReferenceDecoder)
{
  std::string why;
  const std::string dir = tigers_dir(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string path = dir + "/Tigers.tga";
  int w = 0, h = 0;
  const Bytes ref = reference_rgba(path, &w, &h);
  ASSERT_FALSE(ref.empty()) << "ImageMagick could not decode " << path;
  ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_EQ(ibuf->width, w);
  ASSERT_EQ(ibuf->height, h);
  int wrong = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // The reference has its top row first and the ImBuf its bottom row first, so y is mirrored:
      // with h = 10, reference row 0 is compared with ImBuf row 9.
      const unsigned char *got = px(ibuf, (h - 1 - y) * w + x);
      const unsigned char *want = &ref[4 * (size_t(y) * w + x)];
      // The counter goes up for a differing pixel only, because && stops at a match. The first
      // three differences are printed and the rest just counted. Alpha is not compared.
      if (std::memcmp(got, want, 3) != 0 && wrong++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1])
                      << " " << int(got[2]) << " vs " << int(want[0]) << " " << int(want[1]) << " "
                      << int(want[2]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  /* The file is colour-mapped: saved again as it loaded, as Targa or PNG, its colours stay
   * (they used to be written as the grey of their red). */
  EXPECT_EQ(ibuf->planes, 24);
  ScratchDir scratch;
  for (const int file_type : {IMBUF_FTYPE_TGA, IMBUF_FTYPE_PNG}) {
    SCOPED_TRACE(file_type);
    const std::string out = scratch.file(file_type == IMBUF_FTYPE_PNG ? "tigers.png" : "tigers.tga");
    // The file type selects the writer, so one loaded picture is saved in both formats without
    // touching its pixels.
    ibuf->file_type = file_type;
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, out.c_str(), 0), 1);
    ImBuf *back = IMB_imbuf_load_file(out.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(back, nullptr);
    size_t differ = 0;
    for (int i = 0; i < w * h; i++) {
      differ += std::memcmp(px(back, i), px(ibuf, i), 3) != 0;
    }
    EXPECT_EQ(differ, 0u);
    IMB_imbuf_release(back);
  }
  IMB_imbuf_release(ibuf);
}
