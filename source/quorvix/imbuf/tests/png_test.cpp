/*
 * Tests PNG reading and writing through the ImBuf calls. The suite tests compare loaded pictures
 * with text dumps parsed by parse_sng, or check that invalid files are refused with a message, and
 * skip themselves when the suite's folder is not found. The remaining tests encode small pictures,
 * to memory or to a ScratchDir, then reload, cut or patch the result. The helpers flip rows where
 * needed, because an ImBuf stores the bottom row first while the dumps and PNG files start at the
 * top.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <zlib.h>

using namespace imb_test;

namespace
{
/* The pixels an .sng dump gives, as the PNG loader keeps them: 8 bits a sample (16-bit samples
 * by their high byte), grey into R, G, B, palette entries with their tRNS alpha; the tRNS of
 * grey and RGB pictures is not turned into alpha. */
struct SngPicture {
  int width = 0, height = 0, depth = 0;
  std::string using_;
  std::vector<std::array<int, 3>> palette;
  // May be shorter than the palette; entries past its end are opaque.
  std::vector<int> palette_alpha;
  int planes = 0;
  Bytes rgba; /* rows top first */
};

// Returns the text between the braces of a named section, or an empty string when the section is
// absent. The name must follow a line break, so the same word inside other text does not match.
// The section ends at the first closing brace, so this suits only sections without nested braces.
std::string block(const std::string &text, const std::string &name)
{
  const size_t at = text.find("\n" + name + " {");
  if (at == std::string::npos) {
    return "";
  }
  const size_t open = text.find('{', at);
  const size_t close = text.find('}', open);
  return text.substr(open + 1, close - open - 1);
}

// Reads the integer after "name:", so "bitdepth: 4;" gives 4: atoi skips the space and stops at
// the semicolon. A missing field gives 0.
int field(const std::string &ihdr, const std::string &name)
{
  const size_t at = ihdr.find(name + ":");
  return at == std::string::npos ? 0 : std::atoi(ihdr.c_str() + at + name.size() + 1);
}

// Expands a dump into four bytes a pixel, top row first. Returns false when a pixel names a
// palette entry that does not exist or when the dump holds fewer rows than its header states, so a
// half-read dump is not used as the reference.
bool parse_sng(const std::string &path, SngPicture *pic)
{
  const Bytes raw = read_file(path);
  const std::string text(raw.begin(), raw.end());
  const std::string ihdr = block(text, "IHDR");
  pic->width = field(ihdr, "width");
  pic->height = field(ihdr, "height");
  pic->depth = field(ihdr, "bitdepth");
  const size_t using_at = ihdr.find("using ");
  // Takes the words between "using " and the semicolon, for example "color alpha"; they select the
  // sample count below, and a kind not listed there counts as one sample.
  pic->using_ = ihdr.substr(using_at + 6, ihdr.find(';', using_at) - using_at - 6);

  std::istringstream plte(block(text, "PLTE"));
  std::string entry;
  while (std::getline(plte, entry)) {
    std::array<int, 3> c{};
    /* Each line is "(r, g, b)  # rgb = (0x.., ...)": the part before the comment counts. */
    if (std::sscanf(entry.c_str(), " (%d,%d,%d)", &c[0], &c[1], &c[2]) == 3) {
      pic->palette.push_back(c);
    }
  }
  const bool palette = pic->using_ == "color palette";
  if (palette) {
    std::istringstream trns(block(text, "tRNS"));
    int a;
    while (trns >> a) {
      pic->palette_alpha.push_back(a);
    }
  }

  const std::string image = block(text, "IMAGE");
  std::istringstream lines(image);
  std::string line;
  std::getline(lines, line); /* "pixels hex" */
  // Skips forward to the line naming the pixel format. The first line read is only what follows
  // the opening brace, so the heading usually comes later; rows start on the line after it.
  while (line.find("pixels") == std::string::npos && std::getline(lines, line)) {
  }
  int samples = 1;
  if (pic->using_ == "grayscale alpha") {
    samples = 2;
  } else if (pic->using_ == "color") {
    samples = 3;
  } else if (pic->using_ == "color alpha") {
    samples = 4;
  }
  // A palette picture counts as 32 planes only if it has transparency entries. The others get 8
  // bits a sample even when the file has 16, so colour with alpha is 32.
  pic->planes = palette ? (pic->palette_alpha.empty() ? 24 : 32) : 8 * samples;
  int rows = 0;
  while (std::getline(lines, line) && rows < pic->height) {
    std::string hex;
    for (char ch : line) {
      if (std::isxdigit((unsigned char)ch)) {
        hex += ch;
      }
    }
    if (hex.empty()) {
      continue;
    }
    std::vector<int> nibbles;
    for (char ch : hex) {
      nibbles.push_back(std::stoi(std::string(1, ch), nullptr, 16));
    }
    // Reads count bits from a row, most significant first, across the hex digits. With depth 2 and
    // the digits 1B (0001 1011), pixel 3 starts at bit 6: that is digit B, whose last two bits
    // give index 3.
    auto bits_at = [&](size_t bit, int count) {
      int v = 0;
      for (int i = 0; i < count; i++, bit++) {
        v = (v << 1) | ((nibbles[bit / 4] >> (3 - bit % 4)) & 1);
      }
      return v;
    };
    for (int x = 0; x < pic->width; x++) {
      int px[4] = {0, 0, 0, 255};
      if (palette) {
        const int index = bits_at(size_t(x) * size_t(pic->depth), pic->depth);
        if (index >= int(pic->palette.size())) {
          return false;
        }
        for (int c = 0; c < 3; c++) {
          px[c] = pic->palette[index][c];
        }
        if (index < int(pic->palette_alpha.size())) {
          px[3] = pic->palette_alpha[index];
        }
      } else {
        const int bytes_per_sample = pic->depth / 8;
        int s[4];
        for (int k = 0; k < samples; k++) {
          // The offset steps by whole samples, but only the first 8 bits are taken. For 16-bit
          // RGB, green of pixel 2 is sample 7 and starts at bit 7 * 16 = 112.
          s[k] = bits_at((size_t(x) * samples + k) * bytes_per_sample * 8, 8); /* high byte */
        }
        if (samples <= 2) {
          px[0] = px[1] = px[2] = s[0];
          if (samples == 2) {
            px[3] = s[1];
          }
        } else {
          for (int k = 0; k < samples; k++) {
            px[k] = s[k];
          }
        }
      }
      for (int c = 0; c < 4; c++) {
        pic->rgba.push_back((unsigned char)px[c]);
      }
    }
    rows++;
  }
  return rows == pic->height;
}

// Lists matching names in sorted order, since readdir promises none. A name must be longer than
// the suffix, which also keeps the subtraction below from wrapping. A folder that cannot be opened
// gives an empty list, so callers check for a minimum count.
std::vector<std::string> files_with_suffix(const std::string &dir, const std::string &suffix,
                                           const std::string &prefix = "")
{
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(name);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ImBuf *load(const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  return ibImageFromMemory(bytes.data(), bytes.size(), flags);
}

const unsigned char *pixel(const ImBuf *ibuf, int x, int row_from_top)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) +
         4 * (size_t(ibuf->height - 1 - row_from_top) * size_t(ibuf->width) + size_t(x));
}
} // namespace

TEST(PngSuite, EveryFileEqualsItsSngPixels)
{
  std::string why;
  const std::string dir = pngsuite_dir(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const std::vector<std::string> names = files_with_suffix(dir, ".png");
  // Without a minimum, an empty folder would run no comparisons and still pass.
  ASSERT_GE(names.size(), 30u);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    SngPicture pic;
    const std::string base = name.substr(0, name.size() - 4);
    ASSERT_TRUE(parse_sng(dir + "/" + base + ".sng", &pic));
    ImBuf *ibuf = IMB_imbuf_load_file((dir + "/" + name).c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(ibuf->width, pic.width);
    EXPECT_EQ(ibuf->height, pic.height);
    /* Planes follow the file's colour type (basn4a08's dump was made from an RGBA copy). */
    const Bytes file = read_file(dir + "/" + name);
    // Indexed by the PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA; 1 and 5
    // are not used by the format. Only the palette case depends on the picture, through its
    // transparency entries. The type is byte 25: 8 of signature, 8 of chunk length and name, 8 of
    // size and 1 of bit depth precede it.
    const int planes_of_type[7] = {8, 0, 24, pic.planes, 16, 0, 32};
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(ibuf->planes, planes_of_type[file[25] % 7]);
    EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_PNG);
    EXPECT_EQ(ibuf->colour_profile, 2);
    int wrong = 0;
    // Stops after three wrong pixels so that one badly decoded file does not flood the log.
    for (int y = 0; y < pic.height && wrong < 3; y++) {
      for (int x = 0; x < pic.width && wrong < 3; x++) {
        const unsigned char *got = pixel(ibuf, x, y);
        const unsigned char *want = &pic.rgba[4 * (size_t(y) * pic.width + x)];
        if (std::memcmp(got, want, 4) != 0) {
          wrong++;
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got[0]) << " " << int(got[1])
                        << " " << int(got[2]) << " " << int(got[3]) << ", the dump says "
                        << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << " "
                        << int(want[3]);
        }
      }
    }
    IMB_imbuf_release(ibuf);
  }
}

TEST(PngSuite, HeaderOnlyLoadHasSizeAndPlanes)
{
  std::string why;
  const std::string dir = pngsuite_dir(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  ImBuf *ibuf = IMB_imbuf_test_file((dir + "/basn6a16.png").c_str(), 0);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 32);
  // The file has four 16-bit samples a pixel, yet planes is 32: it describes the 8-bit form the
  // loader keeps, even when no pixels are read.
  EXPECT_EQ(ibuf->planes, 32);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  IMB_imbuf_release(ibuf);
}

TEST(PngSuite, InvalidFilesGiveNoneOrAWholePicture)
{
  std::string why;
  const std::string dir = pngsuite_dir(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string testdata = dir + "/..";
  const std::vector<std::string> names = files_with_suffix(testdata, ".png", "invalid-");
  ASSERT_GE(names.size(), 4u);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    ImBuf *ibuf = IMB_imbuf_load_file((testdata + "/" + name).c_str(), IMBUF_BYTE_PIXELS);
    const std::string err = testing::internal::GetCapturedStderr();
    if (name == "invalid-trunc.png") {
      EXPECT_EQ(ibuf, nullptr);
      EXPECT_NE(err.find("Reached EOF while decoding PNG\n"), std::string::npos) << err;
    }
    // Either outcome is accepted for the other files, because how strictly a damaged file is
    // treated is left to the decoder; what matters is a usable picture or a refusal that prints
    // its reason.
    if (ibuf) {
      /* A whole picture: every pixel present (the loader fills all rows or gives none). */
      EXPECT_NE(ibuf->byte_pixels, nullptr);
      EXPECT_GT(ibuf->width, 0);
      IMB_imbuf_release(ibuf);
    } else {
      EXPECT_TRUE(err.find("libpng error: ") != std::string::npos ||
                  err.find("Reached EOF while decoding PNG\n") != std::string::npos)
          << "no message for a refused file: " << err;
    }
  }
}

/* Truncating a good file at every length gives the EOF message and no picture, never a crash. */
TEST(PngLoad, EveryTruncationOfAFileIsRefused)
{
  ImBuf *ibuf = IMB_imbuf_create(5, 3, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 15; i++) {
    ibuf->byte_pixels[i] = 0x80402010u * unsigned(i + 1);
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED));
  // Copied before the release, as the encoded buffer belongs to the picture.
  const Bytes whole(ibuf->encoded_data, ibuf->encoded_data + ibuf->encoded_size);
  IMB_imbuf_release(ibuf);
  // Cuts begin after the 8-byte signature, so the data is still recognised as PNG, and stop before
  // the closing IEND chunk, which takes 12 bytes. A 100-byte file would be cut at 8 through 87
  // bytes, so some data before IEND is missing each time.
  for (size_t n = 8; n + 12 < whole.size(); n++) {
    testing::internal::CaptureStderr();
    ImBuf *cut = ibImageFromMemory(whole.data(), n, IMBUF_BYTE_PIXELS);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cut, nullptr) << n << " bytes";
    EXPECT_NE(err.find("Reached EOF while decoding PNG\n"), std::string::npos) << n << " bytes";
    IMB_imbuf_release(cut);
  }
}

TEST(PngSave, ChannelLayoutsRoundTrip)
{
  struct Row {
    const char *name;
    int planes;
    int expected_planes;
    unsigned char expect[4]; /* of input pixel (10, 20, 30, 40) */
  } rows[] = {
      {"8 planes: greyscale from red", 8, 8, {10, 10, 10, 255}},
      {"24 planes: RGB", 24, 24, {10, 20, 30, 255}},
      {"32 planes: RGBA", 32, 32, {10, 20, 30, 40}},
  };
  ScratchDir dir;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(3, 2, (unsigned char)row.planes, IMBUF_BYTE_PIXELS);
    const unsigned char px[4] = {10, 20, 30, 40};
    for (int i = 0; i < 6; i++) {
      std::memcpy(ibuf->byte_pixels + i, px, 4);
    }
    // Pixel 5 is x 2 in the second row from the bottom, the top right of this 3 x 2 picture. One
    // odd corner reveals a flip in either direction, which a single flat colour would hide.
    ibuf->byte_pixels[5] = 0xFFFFFFFFu; /* top right */
    ibuf->file_type = IMBUF_FTYPE_PNG;
    const std::string path = dir.file("out.png");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    IMB_imbuf_release(ibuf);

    ImBuf *back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->planes, row.expected_planes);
    EXPECT_EQ(std::memcmp(back->byte_pixels, row.expect, 4), 0);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(back->byte_pixels)[20], 255);
    IMB_imbuf_release(back);

    /* ImageMagick reads the same top-right corner. */
    int w = 0, h = 0;
    const Bytes ref = reference_rgba(path, &w, &h);
    ASSERT_EQ(ref.size(), 24u);
    // The reference is top row first: byte 8 is red of the third pixel in the top row, the white
    // corner, and byte 12 starts the bottom row. This catches a flip that saving and loading both
    // make and so cancel out in the round trip above.
    EXPECT_EQ(ref[8], 255);
    EXPECT_EQ(ref[12], row.expect[0]);
  }
}

TEST(PngSave, SixteenPlanesAreRefused)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 16, IMBUF_BYTE_PIXELS);
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ScratchDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, dir.file("x.png").c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "imb_savepng: unsupported bytes per pixel: 2\n");
  // The refusal must not leave an empty or partial file behind.
  EXPECT_FALSE(path_exists(dir.file("x.png")));
  IMB_imbuf_release(ibuf);
}

TEST(PngSave, MetadataTravelsAsTextChunksInOrder)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 24, IMBUF_BYTE_PIXELS);
  std::memset(ibuf->byte_pixels, 0, 16);
  ibuf->file_type = IMBUF_FTYPE_PNG;
  IMB_metadata_add(ibuf, "Date", "2026/12/27");
  IMB_metadata_add(ibuf, "Camera", "Camera.001");
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED), 1);
  ASSERT_GT(ibuf->encoded_size, 0u);
  EXPECT_LE(ibuf->encoded_size, ibuf->encoded_capacity);

  // Only the first encoded_size bytes are PNG data; the buffer's capacity may be larger.
  const Bytes file(ibuf->encoded_data, ibuf->encoded_data + ibuf->encoded_size);
  const std::string text(file.begin(), file.end());
  // A chunk's type is followed directly by its keyword, so the joined text finds the chunk and not
  // a stray use of the word.
  const size_t date = text.find("tEXtDate");
  const size_t camera = text.find("tEXtCamera");
  EXPECT_NE(date, std::string::npos);
  EXPECT_NE(camera, std::string::npos);
  EXPECT_LT(date, camera);
  /* The stream ends exactly with the IEND chunk. */
  EXPECT_EQ(text.compare(text.size() - 8, 4, "IEND"), 0);
  IMB_imbuf_release(ibuf);

  ImBuf *back = load(file, IMBUF_BYTE_PIXELS | IMBUF_METADATA);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->kind_flags & IMBUF_METADATA);
  char value[64];
  ASSERT_TRUE(IMB_metadata_get(back, "Camera", value, sizeof(value)));
  EXPECT_STREQ(value, "Camera.001");
  ASSERT_NE(back->meta_list, nullptr);
  EXPECT_STREQ(back->meta_list->key, "Date");
  ASSERT_NE(back->meta_list->next, nullptr);
  EXPECT_STREQ(back->meta_list->next->key, "Camera");
  IMB_imbuf_release(back);

  // Without IMBUF_METADATA the same bytes load with no list, so callers who want the text have to
  // ask for it.
  ImBuf *plain = load(file);
  EXPECT_EQ(plain->meta_list, nullptr);
  IMB_imbuf_release(plain);
}

TEST(PngSave, UnwritablePathFailsWithTheReason)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 24, IMBUF_BYTE_PIXELS);
  ibuf->file_type = IMBUF_FTYPE_PNG;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, "/nonexistent-folder/x.png", 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/nonexistent-folder/x.png: No such file or directory"), std::string::npos)
      << err;
  IMB_imbuf_release(ibuf);
}

TEST(PngLoad, OversizedHeaderIsRefusedBeforeAllocating)
{
  /* A valid-looking header claiming 40000 x 2 pixels. */
  ImBuf *ibuf = IMB_imbuf_create(4, 2, 24, IMBUF_BYTE_PIXELS);
  std::memset(ibuf->byte_pixels, 0, 32);
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED));
  Bytes file(ibuf->encoded_data, ibuf->encoded_data + ibuf->encoded_size);
  IMB_imbuf_release(ibuf);
  // The width is big-endian in bytes 16 to 19: 0x9C40 is 40000.
  file[16] = 0;
  file[17] = 0;
  file[18] = 0x9C; /* width 40000 */
  file[19] = 0x40;
  // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
  // at 29 with the high byte first. It has to be renewed, or the header would be refused for a bad
  // checksum before its width was judged.
  const uLong crc = crc32(0, file.data() + 12, 17);
  for (int i = 0; i < 4; i++) {
    file[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
  }
  // Counted after the source picture is released, so an equal count at the end shows that the
  // refused load left no block behind.
  const size_t blocks = MEM_blocks_in_use();
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(file), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("exceeds user limit"), std::string::npos) << err;
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}
