/*
 * Tests reading and writing TIFF through libtiff, including tiled textures with smaller levels.
 * Three sources of input are used: pictures from a test set compared with PNGs, files saved here
 * and inspected by tiff_facts() with libtiff itself, and small files assembled byte by byte by
 * hand_made_tiff(). The fixture makes sure the library is initialised before each test, as one
 * test switches it off for a while. Texture tests load a file with IMBUF_PREFER_TX, which gives
 * the lower levels as ImBufs without pixels, and then fetch tiles from the same bytes with
 * imb_loadtiletiff(). Tests that need outside pictures or the maketx tool skip when these are not
 * there.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <tiffio.h>
#include <vector>

using namespace imb_test;

namespace
{
// Initialises libtiff only when it is not available yet, since a second libtiff_init() prints a
// complaint that would disturb tests comparing stdout. The library stays loaded between tests.
class TiffTest : public testing::Test
{
protected:
  void SetUp() override
  {
    if (!imb_tiff_library_available()) {
      libtiff_init();
    }
  }
};

/* What a saved TIFF holds, read with libtiff directly. */
struct TiffFacts {
  // Stays false when libtiff cannot open the file. The other fields are then 0, so tests check
  // this one first or compare a size that cannot be 0.
  bool ok = false;
  uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, extra_count = 0;
  uint16_t extra = 0;
  uint32_t width = 0, height = 0;
  std::vector<unsigned char> strip;
};

// Reads the first directory and the first strip, decoded. Going to libtiff directly keeps a
// mistake shared by the project's own reader and writer from hiding itself.
TiffFacts tiff_facts(const std::string &path)
{
  TiffFacts f;
  TIFF *t = TIFFOpen(path.c_str(), "r");
  if (!t) {
    return f;
  }
  f.ok = true;
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &f.bits);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.height);
  uint16_t *extra = nullptr;
  // The array belongs to libtiff and ends with the handle, so its first value is copied before
  // TIFFClose(). The count decides whether there is a value to copy.
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &f.extra_count, &extra) && f.extra_count) {
    f.extra = extra[0];
  }
  f.strip.resize(size_t(TIFFStripSize(t)));
  TIFFReadEncodedStrip(t, 0, f.strip.data(), tmsize_t(f.strip.size()));
  TIFFClose(t);
  return f;
}

// Loads by path through the general loader, which has to recognise the format; tests that want the
// TIFF reader alone call imb_loadtiff().
ImBuf *load(const std::string &path, int flags = IMBUF_BYTE_PIXELS)
{
  return IMB_imbuf_load_file(path.c_str(), flags);
}

/* One directory entry of a hand-made little-endian TIFF: the value sits in the entry. */
struct TiffEntry {
  // Holds the four parts of an entry as they lie in the file, 2 + 2 + 4 + 4 = 12 bytes. When the
  // data is too long for the last four bytes, the value is the data's offset in the file instead.
  uint16_t tag, type;
  uint32_t count, value;
};

/* Where the strip of a hand-made TIFF starts: after the header and room for 16 entries. */
constexpr uint32_t hand_made_strip_at = 8 + 2 + 12 * 16 + 4;

/* A little-endian TIFF whose one directory holds the entries given, in that order (those with
 * tag 0 left out), followed by payload bytes of pixel data that start 10, 20, 30, 40. */
Bytes hand_made_tiff(const std::vector<TiffEntry> &entries, size_t payload = 4)
{
  std::vector<TiffEntry> kept;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
               [](const TiffEntry &e) { return e.tag != 0; });
  // Everything not written below stays zero, and the offset of a next directory, right after the
  // last entry, relies on this: zero ends the chain. The space in front of the strip is fixed at
  // 16 entries, so more than that would run into the pixels.
  Bytes b(hand_made_strip_at + std::max<size_t>(payload, 4), 0);
  const auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) {
      b[at + size_t(i)] = (unsigned char)(v >> (8 * i));
    }
  };
  // The header is "II" for little-endian, the number 42 and the offset 8 of the directory, which
  // follows at once.
  b[0] = b[1] = 'I';
  put(2, 42, 2);
  put(4, 8, 4);
  put(8, uint32_t(kept.size()), 2);
  for (size_t i = 0; i < kept.size(); i++) {
    // Entries start after the 8-byte header and the 2-byte count, 12 bytes apart: entry 2 is at
    // 34.
    const size_t at = 10 + 12 * i;
    put(at, kept[i].tag, 2);
    put(at + 2, kept[i].type, 2);
    put(at + 4, kept[i].count, 4);
    // A single short fills the first two bytes of the field. Anything else is written as four
    // bytes, which also serves two shorts packed into one value, or the text "abc" with its null
    // as 0x636261.
    put(at + 8, kept[i].value, kept[i].type == TIFF_SHORT && kept[i].count == 1 ? 2 : 4);
  }
  const unsigned char pixels[4] = {10, 20, 30, 40};
  std::memcpy(b.data() + hand_made_strip_at, pixels, 4);
  return b;
}

/* Tags no reader knows, one of them of a type that does not exist. */
const std::vector<TiffEntry> unknown_tags = {
    {65000, TIFF_ASCII, 4, 0x636261}, {65001, TIFF_LONG, 1, 7}, {65002, 99, 1, 7}};

/* A 2 x 2 8-bit grey picture in one strip (pixels 10, 20, 30, 40, top row first), with its
 * sample bits and where its strip starts. */
std::vector<TiffEntry> grey_entries(uint32_t bits = 8, uint32_t strip_at = hand_made_strip_at)
{
  // Entries are in ascending tag order, as the format requires. Tests also change them by
  // position, 0 for the width, 5 for the strip offsets, 7 for the rows a strip and 8 for the byte
  // counts, so the order must stay.
  return {
      {TIFFTAG_IMAGEWIDTH, TIFF_SHORT, 1, 2},       {TIFFTAG_IMAGELENGTH, TIFF_SHORT, 1, 2},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, bits}, {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, 1},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, 1},      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, strip_at},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1},  {TIFFTAG_ROWSPERSTRIP, TIFF_SHORT, 1, 2},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, 4},
  };
}
} // namespace

TEST_F(TiffTest, GoPicturesMatchTheirPngs)
{
  struct Case {
    const char *tiff, *png;
    // The largest difference allowed in a channel. The 16-bit picture gets 1, as its samples are
    // reduced to 8 bits and may round differently.
    int tolerance;
  };
  const Case cases[] = {
      {"video-001.tiff", "video-001.png", 0},
      {"video-001-uncompressed.tiff", "video-001.png", 0},
      {"video-001-strip-64.tiff", "video-001.png", 0},
      {"video-001-tile-64x64.tiff", "video-001.png", 0},
      {"video-001-16bit.tiff", "video-001.png", 1},
      {"blue-purple-pink.lzwcompressed.tiff", "blue-purple-pink.png", 0},
      {"bw-deflate.tiff", "bw-gopher.png", 0},
      {"bw-packbits.tiff", "bw-gopher.png", 0},
      {"bw-uncompressed.tiff", "bw-gopher.png", 0},
      {"bw-gopher_ccittGroup3.tiff", "bw-gopher.png", 0},
      {"bw-gopher_ccittGroup4.tiff", "bw-gopher.png", 0},
  };
  std::string why;
  const std::string dir = x_image_testdata(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tiff);
    ImBuf *tiff = load(dir + "/" + c.tiff);
    ImBuf *png = load(dir + "/" + c.png);
    ASSERT_NE(tiff, nullptr);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(tiff->file_type, IMBUF_FTYPE_TIFF);
    // The depth is 32 for all of these files, black-and-white ones included.
    EXPECT_EQ(tiff->planes, 32);
    ASSERT_EQ(tiff->width, png->width);
    ASSERT_EQ(tiff->height, png->height);
    const unsigned char *a = reinterpret_cast<const unsigned char *>(tiff->byte_pixels);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(png->byte_pixels);
    // Keeps the largest difference over all channels, alpha included, so a mismatch fails once
    // with its size instead of once a pixel.
    int worst = 0;
    for (size_t i = 0; i < size_t(tiff->width) * tiff->height * 4; i++) {
      worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    EXPECT_LE(worst, c.tolerance);
    IMB_imbuf_release(tiff);
    IMB_imbuf_release(png);
  }
}

TEST_F(TiffTest, ShortForeignAndBrokenDataAreRefused)
{
  const unsigned char two[2] = {'I', 'I'};
  testing::internal::CaptureStderr();
  EXPECT_EQ(imb_loadtiff(two, 2, IMBUF_BYTE_PIXELS), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "imb_loadtiff: size < IMB_TIFF_NCB\n");

  // The start of a JPEG file. Data of another format is refused without a word, since trying a
  // reader on it is not an error.
  const unsigned char jpeg[8] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(imb_loadtiff(jpeg, sizeof(jpeg), IMBUF_BYTE_PIXELS), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  /* A header whose first directory lies far past the end: seeks clamp, reads find nothing. */
  const unsigned char far[8] = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F};
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // The offset bytes read as 0x7FFFFFF0, in a file of 8 bytes. The messages are collected but not
  // compared.
  EXPECT_EQ(imb_loadtiff(far, sizeof(far), IMBUF_BYTE_PIXELS), nullptr);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();

  std::string why;
  const std::string dir = x_image_testdata(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const Bytes whole = read_file(dir + "/video-001.tiff");
  // Cuts the file at about 23 lengths spread over its size, starting with 4 bytes. Each cut may be
  // refused or give a picture, but a picture must come with its pixels.
  for (size_t n = 4; n < whole.size(); n += whole.size() / 23) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ImBuf *cut = imb_loadtiff(whole.data(), n, IMBUF_BYTE_PIXELS);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (cut) {
      EXPECT_NE(cut->byte_pixels, nullptr) << n;
    }
    IMB_imbuf_release(cut);
  }
}

TEST_F(TiffTest, SavedLayoutsFollowThePlanes)
{
  struct Case {
    const char *name;
    int planes;
    bool sixteen;
    uint16_t bits, samples, photometric, extra_count;
  };
  // Planes decide the samples: 8 gives one grey sample, 24 three and 32 four, the fourth declared
  // as an extra sample. The 16-bit rows keep the same layout with wider samples.
  const Case cases[] = {
      {"grey", 8, false, 8, 1, PHOTOMETRIC_MINISBLACK, 0},
      {"RGB", 24, false, 8, 3, PHOTOMETRIC_RGB, 0},
      {"RGBA", 32, false, 8, 4, PHOTOMETRIC_RGB, 1},
      {"16-bit RGBA", 32, true, 16, 4, PHOTOMETRIC_RGB, 1},
      {"16-bit RGB", 24, true, 16, 3, PHOTOMETRIC_RGB, 0},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImBuf *ibuf = IMB_imbuf_create(3, 2, (unsigned char)c.planes,
                                   IMBUF_BYTE_PIXELS | (c.sixteen ? IMBUF_FLOAT_PIXELS : 0));
    for (int i = 0; i < 6; i++) {
      // The low byte is red, so the red of pixel i is 0x10 + i and shows where in the file the
      // pixel went.
      ibuf->byte_pixels[i] = 0x40302010u + unsigned(i);
      for (int k = 0; k < 4; k++) {
        ibuf->float_pixels ? (void)(ibuf->float_pixels[i * 4 + k] = 0.25f * float(k)) : (void)0;
      }
    }
    // The 0x100 bit added to the file type asks for 16-bit samples, which are taken from the float
    // pixels.
    ibuf->file_type = IMBUF_FTYPE_TIFF | (c.sixteen ? 0x100 : 0);
    // Profile 2 stores the float values without a curve, as the 16-bit test below shows.
    ibuf->colour_profile = 2;
    const std::string path = dir.file("s.tif");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    const TiffFacts f = tiff_facts(path);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.samples, c.samples);
    EXPECT_EQ(f.photometric, c.photometric);
    EXPECT_EQ(f.compression, COMPRESSION_DEFLATE);
    EXPECT_EQ(f.extra_count, c.extra_count);
    if (c.extra_count) {
      // Associated alpha means colours already multiplied by alpha.
      EXPECT_EQ(f.extra, EXTRASAMPLE_ASSOCALPHA);
    }
    if (!c.sixteen) {
      /* The top row (pixels 3..5) comes first. */
      EXPECT_EQ(f.strip[0], 0x13);
      // The second row starts after three pixels, at byte 9 for RGB, and holds the ImBuf's bottom
      // row, whose first red is 0x10.
      EXPECT_EQ(f.strip[size_t(c.samples) * 3], 0x10);
      ImBuf *back = load(path);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->byte_pixels[0] & 0xFF, 0x10u);
      IMB_imbuf_release(back);
    }
    IMB_imbuf_release(ibuf);
  }

  // 16 planes are 2 bytes a pixel, a layout the writer has no TIFF form for; it names the number
  // in its message.
  ImBuf *two = IMB_imbuf_create(2, 2, 16, IMBUF_BYTE_PIXELS);
  two->file_type = IMBUF_FTYPE_TIFF;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(two, dir.file("two.tif").c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "imb_savetiff: unsupported number of bytes per pixel: 2\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(two, nullptr, IMBUF_ENCODED), 0);
  testing::internal::GetCapturedStderr();
  IMB_imbuf_release(two);
}

TEST_F(TiffTest, SixteenBitSamplesFromFloats)
{
  struct Case {
    float value;
    short profile;
    unsigned short expected;
  };
  // Values are clamped to 0 to 1, scaled by 65535 and rounded: 0.5 gives 32767.5 and so 32768,
  // while 0.99999237 gives about 65534.5 and so 65535. Under profile 1 the value goes through the
  // sRGB curve first: 0.7353570 * 65535 is about 48192.
  const Case cases[] = {
      {1.0f, 2, 65535},  {2.5f, 2, 65535}, {-0.5f, 2, 0},
      {0.0f, 1, 0},      {0.5f, 2, 32768}, {0.9999923706054688f, 2, 65535},
      {0.5f, 1, 48192}, /* sRGB-encoded: 0.7353570 */
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " profile " << c.profile);
    ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_FLOAT_PIXELS);
    for (int k = 0; k < 3; k++) {
      ibuf->float_pixels[k] = c.value;
    }
    ibuf->float_pixels[3] = 0.5f;
    ibuf->colour_profile = c.profile;
    ibuf->file_type = IMBUF_FTYPE_TIFF | 0x100;
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("f.tif").c_str(), 0), 1);
    IMB_imbuf_release(ibuf);
    const TiffFacts f = tiff_facts(dir.file("f.tif"));
    // One pixel of four 2-byte samples, which must be certain before 8 bytes are copied out.
    ASSERT_EQ(f.strip.size(), 8u);
    unsigned short s[4];
    std::memcpy(s, f.strip.data(), 8);
    EXPECT_NEAR(s[0], c.expected, 1);
    EXPECT_EQ(s[3], 32768); /* alpha is never curved */
  }
}

TEST_F(TiffTest, PlainTextureLevelsLoadTileByTile)
{
  ScratchDir dir;
  /* A 24 x 20 picture in 16 x 16 tiles: levels 24x20, 12x10, 6x5, 3x2, 1x1. */
  ImBuf *src = IMB_imbuf_create(24, 20, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 24 * 20; i++) {
    // Red grows with the column and green with the row (at most 230 and 228), so no two pixels are
    // alike and a misplaced row or tile shows.
    src->byte_pixels[i] = 0xFF000000u | unsigned((i % 24) * 10) | (unsigned((i / 24) * 12) << 8);
  }
  src->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(src, dir.file("in.png").c_str(), 0), 1);
  const std::string cmd = "maketx '" + dir.file("in.png") + "' -o '" + dir.file("t.tx") +
                          "' --tile 16 16 >/dev/null 2>&1";
  // maketx is an outside program. When it fails, the picture is released before GTEST_SKIP(),
  // which returns from the test.
  if (std::system(cmd.c_str()) != 0) {
    IMB_imbuf_release(src);
    GTEST_SKIP() << "maketx (openimageio-tools) is not available";
  }
  // A first load checks that the wish for premultiplied pixels is passed on to the levels, which
  // load their tiles later and need to know it then.
  ImBuf *premultiplied =
      load(dir.file("t.tx"), IMBUF_BYTE_PIXELS | IMBUF_PREFER_TX | IMBUF_PREMULTIPLY);
  ASSERT_NE(premultiplied, nullptr);
  ASSERT_NE(premultiplied->mip_levels[0], nullptr);
  EXPECT_TRUE(premultiplied->mip_levels[0]->kind_flags & IMBUF_PREMULTIPLY);
  IMB_imbuf_release(premultiplied);

  ImBuf *ibuf = load(dir.file("t.tx"), IMBUF_BYTE_PIXELS | IMBUF_PREFER_TX);
  ASSERT_NE(ibuf, nullptr);
  // The count includes the full-size level, while mip_levels starts with the one below it:
  // mip_levels[0] is level 1.
  EXPECT_EQ(ibuf->mip_count, 5);
  // 24 x 20 in tiles of 16 needs 2 x 2, with the right and upper ones partly filled.
  EXPECT_EQ(ibuf->tile_cols, 2);
  EXPECT_EQ(ibuf->tile_rows, 2);
  EXPECT_EQ(std::memcmp(ibuf->byte_pixels, src->byte_pixels, 24 * 20 * 4), 0);
  const int sizes[4][2] = {{12, 10}, {6, 5}, {3, 2}, {1, 1}};
  for (int l = 0; l < 4; l++) {
    const ImBuf *level = ibuf->mip_levels[l];
    ASSERT_NE(level, nullptr) << l;
    EXPECT_EQ(level->width, sizes[l][0]);
    EXPECT_EQ(level->height, sizes[l][1]);
    EXPECT_EQ(level->mip_level, l + 1);
    EXPECT_TRUE(level->kind_flags & IMBUF_PREFER_TX);
    EXPECT_EQ(level->tile_cols, 1);
    // Lower levels come with a table for tiles but no pixels; the tiles are fetched when asked
    // for.
    EXPECT_EQ(level->byte_pixels, nullptr);
    EXPECT_NE(level->tiles, nullptr);
  }
  EXPECT_EQ(ibuf->mip_levels[4], nullptr);

  /* Tile (1, 1) of the top level is the file's first tile row: ImBuf rows 4..19, bottom first. */
  const Bytes bytes = read_file(dir.file("t.tx"));
  std::vector<unsigned int> tile(16 * 16, 0);
  imb_loadtiletiff(ibuf, bytes.data(), bytes.size(), 1, 1, tile.data());
  // Tile (1, 1) covers columns 16 to 23, so its first value is row 4, column 16. The next check
  // takes row 19, column 23, which is row 15, column 7 of the tile.
  EXPECT_EQ(tile[0], src->byte_pixels[4 * 24 + 16]);
  EXPECT_EQ(tile[15 * 16 + 7], src->byte_pixels[19 * 24 + 23]);
  /* A level lower than a tile moves its rows to the start of the buffer. */
  ImBuf *level = ibuf->mip_levels[1];
  // The level is 6 x 5, so of the 16 rows in the buffer the first five are filled. Row 4 is the
  // last with pixels, and row 5 keeps the zero it was created with.
  std::vector<unsigned int> small(16 * 16, 0);
  imb_loadtiletiff(level, bytes.data(), bytes.size(), 0, 0, small.data());
  EXPECT_EQ(small[0] >> 24, 0xFFu);
  EXPECT_EQ(small[4 * 16] >> 24, 0xFFu);
  EXPECT_EQ(small[5 * 16], 0u);

  testing::internal::CaptureStdout();
  // The level number is changed to provoke two mismatches: level 9 does not exist in the file, and
  // level 3 is 3 x 2 there while this ImBuf says 6 x 5. The true number is put back before the
  // ImBufs are released.
  const int saved = level->mip_level;
  level->mip_level = 9;
  imb_loadtiletiff(level, bytes.data(), bytes.size(), 0, 0, small.data());
  level->mip_level = 3;
  imb_loadtiletiff(level, bytes.data(), bytes.size(), 0, 0, small.data());
  level->mip_level = saved;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("imb_loadtiff: could not find mipmap level 9\n"), std::string::npos) << out;
  EXPECT_NE(out.find("imb_loadtiff: mipmap level 3 has unexpected size 3x2 instead of 6x5\n"),
            std::string::npos)
      << out;
  IMB_imbuf_release(ibuf);
  IMB_imbuf_release(src);
}

TEST_F(TiffTest, WithoutTheLibraryNothingLoadsOrSaves)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 24, IMBUF_BYTE_PIXELS);
  ibuf->file_type = IMBUF_FTYPE_TIFF;
  // The file has to be saved while the library is still loaded, to have valid data for the refused
  // load and for the one at the end.
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("a.tif").c_str(), 0), 1);
  const Bytes bytes = read_file(dir.file("a.tif"));

  testing::internal::CaptureStdout();
  // The fixture has already initialised the library, so this second call just reports it.
  libtiff_init();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "libtiff_init: Attempted to load libtiff twice!\n");
  libtiff_exit();
  EXPECT_EQ(imb_loadtiff(bytes.data(), bytes.size(), IMBUF_BYTE_PIXELS), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, dir.file("b.tif").c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "imb_savetiff: no tiff library available.\n");
  // Initialising again after libtiff_exit() must bring loading back. IMBUF_TEST then gives the
  // size without pixels.
  libtiff_init();
  ImBuf *back = imb_loadtiff(bytes.data(), bytes.size(), IMBUF_TEST);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->byte_pixels, nullptr);
  IMB_imbuf_release(back);
  IMB_imbuf_release(ibuf);
}

TEST_F(TiffTest, ALevelWithImpossibleTilesEndsTheLevelsWithoutLeaking)
{
  ScratchDir dir;
  ImBuf *src = IMB_imbuf_create(32, 32, 32, IMBUF_BYTE_PIXELS);
  src->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(src, dir.file("in.png").c_str(), 0), 1);
  IMB_imbuf_release(src);
  const std::string cmd = "maketx '" + dir.file("in.png") + "' -o '" + dir.file("t.tx") +
                          "' --tile 16 16 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    GTEST_SKIP() << "maketx (openimageio-tools) is not available";
  }
  Bytes bytes = read_file(dir.file("t.tx"));
  // The offsets below are read and patched low byte first, so the file must be little-endian.
  ASSERT_EQ(bytes[0], 'I');
  // Reads n bytes as a little-endian number from the unpatched file, starting with the highest
  // byte.
  const auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) {
      v = (v << 8) | bytes[at + size_t(i)];
    }
    return v;
  };
  /* The second directory's tiles (TileWidth 322 and TileLength 323, short or long values) become
   * wider than a picture may be, or larger than the pixel budget allows one tile. */
  const size_t first = get(4, 4);
  // The offset of the next directory follows the 2-byte count and the 12-byte entries. A directory
  // at 8 with 20 entries has it at 8 + 2 + 240 = 250.
  const size_t second = get(first + 2 + 12 * get(first, 2), 4);
  ASSERT_NE(second, 0u);
  const struct {
    unsigned tile_width, tile_height;
    int megapixels;
    const char *message;
  } rows[] = {
      {62991, 16, 0, "imb_loadtiff: mipmap level 1 has tiles of 62991 x 16\n"},
      {1024, 1024, 1, "imb_loadtiff: mipmap level 1 has tiles of 1024 x 1024\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.message);
    Bytes patched = bytes;
    int tags = 0;
    for (uint32_t e = 0; e < get(second, 2); e++) {
      const size_t entry = second + 2 + 12 * e;
      const uint32_t tag = get(entry, 2);
      if (tag == TIFFTAG_TILEWIDTH || tag == TIFFTAG_TILELENGTH) {
        const unsigned v = tag == TIFFTAG_TILEWIDTH ? row.tile_width : row.tile_height;
        // The value starts 8 bytes into the entry. Writing its two low bytes suits a short and a
        // long alike: 62991 (0xF60F) becomes 0x0F, 0xF6.
        patched[entry + 8] = (unsigned char)v;
        patched[entry + 9] = (unsigned char)(v >> 8);
        tags++;
      }
    }
    // Both tags must have been found, or the file would not be damaged as the row intends.
    ASSERT_EQ(tags, 2);
    int megapixels = row.megapixels;
    // The limit is a global pointer to a variable of this loop round. It is set back to null
    // before the assertions, since a failing ASSERT returns and would leave it pointing at a dead
    // variable.
    IMB_userdef_pixel_limit = &megapixels;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ImBuf *ibuf =
        imb_loadtiff(patched.data(), patched.size(), IMBUF_BYTE_PIXELS | IMBUF_PREFER_TX);
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    IMB_userdef_pixel_limit = nullptr;
    ASSERT_NE(ibuf, nullptr);
    // The full-size level still loads, and the levels end before the damaged one.
    EXPECT_EQ(ibuf->mip_count, 1);
    EXPECT_EQ(ibuf->mip_levels[0], nullptr);
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
    IMB_imbuf_release(ibuf);
  }
}

/* libtiff's warnings and errors about a file are not printed as it finds them: a picture with
 * bad tags loads quietly, one it cannot read is refused with one line naming the file. */
TEST_F(TiffTest, BadTagsGiveAtMostOneLineNamingTheFile)
{
  std::vector<TiffEntry> odd_tags = grey_entries();
  odd_tags.insert(odd_tags.end(), unknown_tags.begin(), unknown_tags.end());
  std::vector<TiffEntry> unsorted = odd_tags;
  // Puts the height before the width, which breaks the ascending order of tags.
  std::swap(unsorted[0], unsorted[1]);
  std::vector<TiffEntry> no_width = odd_tags;
  // Tag 0 makes hand_made_tiff() leave the entry out, so this file has no width.
  no_width[0].tag = 0;
  /* One strip a row, two shorts each in the entry: the second row's strip is cut short. */
  std::vector<TiffEntry> second_row_cut = grey_entries();
  // Two offsets share one value, the first in the low half. Strips start at 206 and 209 and the
  // file ends at 210, so the second strip, 2 bytes long, has just one of them.
  second_row_cut[5] = {TIFFTAG_STRIPOFFSETS, TIFF_SHORT, 2,
                       hand_made_strip_at | (hand_made_strip_at + 3) << 16};
  second_row_cut[7].value = 1;
  second_row_cut[8] = {TIFFTAG_STRIPBYTECOUNTS, TIFF_SHORT, 2, 2 | 2 << 16};
  const struct {
    const char *name;
    Bytes bytes;
    bool loads;
    const char *reason; /* a piece of the one line, or null for no line */
  } rows[] = {
      {"unknown-tags.tif", hand_made_tiff(odd_tags), true, nullptr},
      {"unsorted-tags.tif", hand_made_tiff(unsorted), true, nullptr},
      {"no-width.tif", hand_made_tiff(no_width), false, "zero scanline size"},
      {"three-bit.tif", hand_made_tiff(grey_entries(3)), false, "3-bit"},
      {"strip-past-end.tif", hand_made_tiff(grey_entries(8, hand_made_strip_at + 2)), false,
       "got 2 bytes, expected 4"},
      {"second-row-cut.tif", hand_made_tiff(second_row_cut), true, "incomplete"},
  };
  ScratchDir dir;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    const HostileLoad load = load_hostile_file(dir, row.name, row.bytes);
    testing::internal::GetCapturedStdout();
    // Without a reason the picture must load and leave no message at all.
    if (!row.reason) {
      EXPECT_TRUE(load.loaded);
      EXPECT_EQ(load.messages, "");
      continue;
    }
    EXPECT_EQ(load.loaded, row.loads);
    // Finding the prefix at position 0 means the line starts with the file's path, so a user can
    // tell which of many files is meant.
    EXPECT_EQ(load.messages.rfind(load.path + ": TIFF: ", 0), 0u) << load.messages;
    EXPECT_EQ(std::count(load.messages.begin(), load.messages.end(), '\n'), 1) << load.messages;
    EXPECT_NE(load.messages.find(row.reason), std::string::npos) << load.messages;
  }
}

/* A tiled texture is opened again for every tile drawn: what libtiff says about its tags is not
 * said again per tile. */
TEST_F(TiffTest, TilesOfAFileWithOddTagsLoadQuietly)
{
  /* One 16 x 16 RGBA tile; the four bit counts follow it. */
  const uint32_t tile_bytes = 16 * 16 * 4, bits_at = hand_made_strip_at + tile_bytes;
  // The four bit counts take 8 bytes and do not fit in the entry, so that entry holds their
  // offset. With the three unknown tags there are 14 entries, within the room for 16.
  std::vector<TiffEntry> entries = {
      {TIFFTAG_IMAGEWIDTH, TIFF_SHORT, 1, 16},      {TIFFTAG_IMAGELENGTH, TIFF_SHORT, 1, 16},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 4, bits_at}, {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, 1},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, 2},      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 4},
      {TIFFTAG_TILEWIDTH, TIFF_SHORT, 1, 16},       {TIFFTAG_TILELENGTH, TIFF_SHORT, 1, 16},
      {TIFFTAG_TILEOFFSETS, TIFF_LONG, 1, hand_made_strip_at},
      {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, 1, tile_bytes},
      {TIFFTAG_EXTRASAMPLES, TIFF_SHORT, 1, EXTRASAMPLE_UNASSALPHA},
  };
  entries.insert(entries.end(), unknown_tags.begin(), unknown_tags.end());
  // The payload is the tile and 8 bytes more for the four bit counts behind it.
  Bytes bytes = hand_made_tiff(entries, tile_bytes + 8);
  // Fills the tile with opaque grey 100, replacing the four pixel bytes hand_made_tiff() put at
  // its start.
  for (uint32_t i = 0; i < tile_bytes; i++) {
    bytes[hand_made_strip_at + i] = (i % 4 == 3) ? 255 : 100;
  }
  for (uint32_t i = 0; i < 4; i++) {
    bytes[bits_at + 2 * i] = 8;
  }
  // Stands in for a level of a loaded texture: no pixels, but the tile size and tile counts that
  // imb_loadtiletiff() goes by. Its size must agree with the file's.
  ImBuf *level = IMB_imbuf_create(16, 16, 32, 0);
  level->tile_width = level->tile_height = 16;
  level->tile_cols = level->tile_rows = 1;
  std::vector<unsigned int> tile(16 * 16, 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  imb_loadtiletiff(level, bytes.data(), bytes.size(), 0, 0, tile.data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // 0x64 is the grey 100 and 0xFF the alpha. Without this check, a call that failed in silence
  // would pass the two above.
  EXPECT_EQ(tile[0], 0xFF646464u) << "the tile was read";
  IMB_imbuf_release(level);
}
