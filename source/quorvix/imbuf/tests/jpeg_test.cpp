/*
 * Checks the library's JPEG reading and writing against sources that do not share its code:
 * libjpeg called directly, the djpeg program and pixel values worked out by hand. The saving tests
 * build an image, set its file_type, save it to a scratch directory and then examine the file,
 * either through a second load or by reading its header fields. The loading tests instead start
 * from files made without the library's saver, or from saved bytes that were cut or altered. Tests
 * share helpers but no state, and each releases the images it makes or loads.
 */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <jpeglib.h>
#include <string>
#include <vector>

using namespace imb_test;

namespace
{
/* What a JPEG file stores, read with libjpeg directly: the first component's sampling, the
 * first quantisation table, the component count and the comment markers. */
struct JpegFacts {
  // Stays false when the file could not be read or was empty, so tests assert it before trusting
  // the other fields.
  bool ok = false;
  int width = 0, height = 0, components = 0;
  int h_samp = 0, v_samp = 0;
  // Holds 64 entries when the file defines table 0, and is empty otherwise.
  std::vector<int> quant;
  // Each string has the marker's full stored length, so a zero byte at the end of a comment counts
  // and shows up in comparisons.
  std::vector<std::string> comments;
};

// Stops after the header, because the sampling factors, tables and comments before the first scan
// are all known by then; no pixel is decoded. The standard error manager ends the process on a
// fatal libjpeg error, so this is for files expected to be well formed, not for the damaged ones.
JpegFacts jpeg_facts(const std::string &path)
{
  JpegFacts facts;
  const Bytes bytes = read_file(path);
  if (bytes.empty()) {
    return facts;
  }
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager has to be in place before the create call, which can already report errors
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
  // Must come before jpeg_read_header: libjpeg discards comments unless told beforehand to keep
  // them. The limit of 0xFFFF is more than a marker can carry, so no comment is cut short.
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  facts.ok = true;
  facts.width = int(cinfo.image_width);
  facts.height = int(cinfo.image_height);
  facts.components = cinfo.num_components;
  facts.h_samp = cinfo.comp_info[0].h_samp_factor;
  facts.v_samp = cinfo.comp_info[0].v_samp_factor;
  if (cinfo.quant_tbl_ptrs[0]) {
    facts.quant.assign(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + 64);
  }
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    facts.comments.emplace_back(reinterpret_cast<const char *>(m->data), m->data_length);
  }
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

/* The luminance table libjpeg makes for a quality (baseline tables forced). */
std::vector<int> quant_for_quality(int quality)
{
  // No destination is set and no compression is started: setting the defaults is enough to
  // allocate the tables, and setting the quality then scales them. Forcing baseline keeps entries
  // within 1 to 255, so quality 100 gives a table of ones.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // jpeg_set_defaults derives its settings from the input colour space, so this has to be assigned
  // first.
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  std::vector<int> q(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + 64);
  jpeg_destroy_compress(&cinfo);
  return q;
}

/* A foreign JPEG (no program marker) of flat grey, with the given comments. */
Bytes foreign_jpeg(int h_samp, int v_samp, const std::vector<std::string> &comments)
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the output itself and may replace it as it grows, so out
  // and size are meaningful only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  // The defaults leave both chroma components at 1 x 1, so the first component's factors alone
  // decide the subsampling: 2 x 1 halves the chroma horizontally, and 1 x 1 keeps it whole. They
  // must be changed after the defaults and before compression starts.
  cinfo.comp_info[0].h_samp_factor = h_samp;
  cinfo.comp_info[0].v_samp_factor = v_samp;
  jpeg_start_compress(&cinfo, TRUE);
  for (const std::string &c : comments) {
    // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline. The
    // length is the text's own, so no closing zero byte is stored.
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(c.data()),
                      (unsigned int)c.size());
  }
  std::vector<unsigned char> row(16 * 3, 128);
  while (cinfo.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor does not free the memory destination's buffer; it belongs to the
  // caller and is released once its bytes have been copied.
  std::free(out);
  return bytes;
}

// Red rises with x, green with y, and blue follows their sum, so the channels differ from each
// other. The fourth byte is a constant 200, which becomes a real component when planes is 32. The
// caller releases the image.
ImBuf *gradient(int width, int height, int planes)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, (unsigned char)planes, IMBUF_BYTE_PIXELS);
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++, p += 4) {
      // Scaled so that the last column reaches 255: at width 32, x = 1 gives 255 / 31 = 8 and x =
      // 31 gives 255. A width of one divides by 1 instead of 0.
      p[0] = (unsigned char)(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = (unsigned char)(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = (unsigned char)((x + y) & 0xFF);
      p[3] = 200;
    }
  }
  return ibuf;
}

std::string metadata(const ImBuf *ibuf, const char *key)
{
  // The text "(none)" stands for a missing key, which lets a test check absence with the same
  // string comparison as a value.
  char value[1024];
  return IMB_metadata_get(ibuf, key, value, sizeof(value)) ? value : "(none)";
}

/* djpeg's decoding of a file with the float DCT: the samples of a PPM or PGM, rows top first. */
Bytes djpeg_float(const std::string &path, int *components, int *width, int *height)
{
  // The quotes hold a path with spaces together for the shell; a path containing a single quote
  // would break the command.
  const std::string cmd = "djpeg -dct float -pnm '" + path + "' 2>/dev/null";
  FILE *pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    return {};
  }
  char magic[3] = {};
  int maxval = 0;
  // A maximum of 255 means one byte per sample, which the size computed below relies on.
  if (std::fscanf(pipe, "%2s %d %d %d", magic, width, height, &maxval) != 4 || maxval != 255) {
    pclose(pipe);
    return {};
  }
  // Exactly one whitespace byte separates the header from the samples. Leaving it unread would
  // shift every sample by one.
  std::fgetc(pipe);
  *components = std::strcmp(magic, "P6") == 0 ? 3 : 1;
  Bytes bytes(size_t(*width) * size_t(*height) * size_t(*components));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), pipe);
  pclose(pipe);
  // A short read counts as failure, so an empty result is the one sign of trouble callers need to
  // test.
  return got == bytes.size() ? bytes : Bytes();
}
} // namespace

TEST(JpegLoad, GoPicturesEqualDjpegWithTheFloatDct)
{
  std::string why;
  const std::string dir = go_image_testdata(&why);
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int compared = 0;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    /* CMYK has the program's own conversion rule, unlike djpeg's. */
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".jpeg") != 0 ||
        name.find("cmyk") != std::string::npos) {
      continue;
    }
    SCOPED_TRACE(name);
    int components = 0, width = 0, height = 0;
    const Bytes ref = djpeg_float(dir + "/" + name, &components, &width, &height);
    ASSERT_FALSE(ref.empty()) << "djpeg could not decode it";
    // Captured only to keep the loader's messages out of the test output; the text is not
    // examined.
    testing::internal::CaptureStderr();
    ImBuf *ibuf = IMB_imbuf_load_file((dir + "/" + name).c_str(), IMBUF_BYTE_PIXELS);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(ibuf, nullptr);
    ASSERT_EQ(ibuf->width, width);
    ASSERT_EQ(ibuf->height, height);
    EXPECT_EQ(ibuf->planes, 8 * components);
    EXPECT_EQ(ibuf->colour_profile, 2);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    int differing = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        // The library stores the bottom row first while djpeg writes the top row first, so with a
        // height of 4, y = 0 is compared with stored row 3.
        const unsigned char *got = p + 4 * (size_t(height - 1 - y) * width + x);
        const unsigned char *want = ref.data() + size_t(components) * (size_t(y) * width + x);
        for (int c = 0; c < 3; c++) {
          // A grey reference has one sample per pixel, and all three loaded channels must equal
          // it. Counting mismatches gives one failure per picture instead of one per sample.
          differing += got[c] != want[components == 3 ? c : 0];
        }
        differing += got[3] != 255;
      }
    }
    EXPECT_EQ(differing, 0);
    IMB_imbuf_release(ibuf);
    compared++;
  }
  closedir(d);
  // Keeps the test from passing when the directory holds few or no usable pictures.
  EXPECT_GT(compared, 10);
}

TEST(JpegLoad, ForeignSamplingGivesTheVariant)
{
  struct Case {
    const char *file;
    int h, v;
    int file_type;
  };
  const Case cases[] = {
      {"video-001.q50.444.jpeg", 1, 1, IMBUF_FTYPE_JPG | 0x300},
      {"video-001.q50.422.jpeg", 2, 1, IMBUF_FTYPE_JPG | 0x100},
      {"video-001.q50.420.jpeg", 2, 2, IMBUF_FTYPE_JPG},
  };
  std::string why;
  const std::string dir = go_image_testdata(&why);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = foreign_jpeg(c.h, c.v, {});
    // IMBUF_TEST reads the header without decoding, so the variant must come from the sampling
    // factors alone and byte_pixels stays null.
    ImBuf *made = ibImageFromMemory(bytes.data(), bytes.size(), IMBUF_TEST);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->file_type, c.file_type);
    EXPECT_EQ(made->byte_pixels, nullptr);
    IMB_imbuf_release(made);
    if (dir.empty()) {
      continue;
    }
    ImBuf *go = IMB_imbuf_load_file((dir + "/" + c.file).c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->file_type, c.file_type);
    IMB_imbuf_release(go);
  }
  // The skip comes after the loop so that the generated pictures are still checked when the Go
  // files are absent.
  if (dir.empty()) {
    GTEST_SKIP() << why;
  }
}

TEST(JpegSave, VideoQualityTravelsInTheMarkerAndSavesAgainTheSame)
{
  ScratchDir dir;
  ImBuf *ibuf = gradient(32, 16, 24);
  ibuf->file_type = IMBUF_FTYPE_JPG | 0x100 | 85;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("a.jpg").c_str(), 0), 1);
  IMB_imbuf_release(ibuf);

  ImBuf *back = IMB_imbuf_load_file(dir.file("a.jpg").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->file_type, IMBUF_FTYPE_JPG | 0x100 | 85);
  ASSERT_EQ(IMB_imbuf_save_file(back, dir.file("b.jpg").c_str(), 0), 1);
  IMB_imbuf_release(back);
  // The second file is the one examined: its settings can only have come from what loading the
  // first one recovered, since file_type is not set again.
  const JpegFacts facts = jpeg_facts(dir.file("b.jpg"));
  ASSERT_TRUE(facts.ok);
  EXPECT_EQ(facts.h_samp, 2);
  EXPECT_EQ(facts.v_samp, 1);
  EXPECT_EQ(facts.quant, quant_for_quality(85));
}

TEST(JpegSave, VariantsQualityAndPlanes)
{
  struct Case {
    const char *name;
    int planes;
    int file_type;
    int quality; /* the table the file must hold */
    int components, h_samp, v_samp;
  };
  // The low byte of file_type is the quality. Zero selects the variant's own default (75, 90 or
  // 100 here), and values above 100 are held at 100, as 101, 200 and 255 show. The planes decide
  // the component count: 8, 24 and 32 give 1, 3 and 4.
  const Case cases[] = {
      {"standard default", 24, IMBUF_FTYPE_JPG, 75, 3, 2, 2},
      {"video default", 24, IMBUF_FTYPE_JPG | 0x100, 90, 3, 2, 1},
      {"maximum default", 24, IMBUF_FTYPE_JPG | 0x300, 100, 3, 1, 1},
      {"quality 101", 24, IMBUF_FTYPE_JPG | 0x300 | 101, 100, 3, 1, 1},
      {"quality 200", 24, IMBUF_FTYPE_JPG | 0x100 | 200, 100, 3, 2, 1},
      {"quality 255", 24, IMBUF_FTYPE_JPG | 255, 100, 3, 2, 2},
      {"quality 40", 24, IMBUF_FTYPE_JPG | 40, 40, 3, 2, 2},
      {"an unknown variant saves as video", 24, IMBUF_FTYPE_JPG | 0x400 | 60, 60, 3, 2, 1},
      {"grey", 8, IMBUF_FTYPE_JPG | 0x300 | 90, 90, 1, 1, 1},
      {"four components", 32, IMBUF_FTYPE_JPG | 0x300 | 90, 90, 4, 1, 1},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImBuf *ibuf = gradient(24, 8, c.planes);
    ibuf->file_type = c.file_type;
    const std::string path = dir.file("v.jpg");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    IMB_imbuf_release(ibuf);
    const JpegFacts facts = jpeg_facts(path);
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.components, c.components);
    EXPECT_EQ(facts.h_samp, c.h_samp);
    EXPECT_EQ(facts.v_samp, c.v_samp);
    EXPECT_EQ(facts.quant, quant_for_quality(c.quality));
  }
}

TEST(JpegSave, GreySavesTheRedChannelAndFourComponentsLoadThroughTheCmykRule)
{
  ScratchDir dir;
  ImBuf *grey = IMB_imbuf_create(16, 16, 8, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 256; i++) {
    // Red is the lowest byte. The channels differ widely on purpose: a weighted luminance would
    // come to about 0.299 * 90 + 0.587 * 255 = 177, so reading back 90 proves that red alone was
    // saved.
    grey->byte_pixels[i] = 0xFF000000u | 0x00FF00u | 90u; /* red 90, green 255 */
  }
  grey->file_type = IMBUF_FTYPE_JPG | 0x300 | 100;
  ASSERT_EQ(IMB_imbuf_save_file(grey, dir.file("g.jpg").c_str(), 0), 1);
  IMB_imbuf_release(grey);
  ImBuf *g = IMB_imbuf_load_file(dir.file("g.jpg").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->planes, 8);
  const unsigned char *gp = reinterpret_cast<const unsigned char *>(g->byte_pixels);
  EXPECT_NEAR(gp[0], 90, 1);
  EXPECT_NEAR(gp[1], 90, 1);
  EXPECT_EQ(gp[3], 255);
  IMB_imbuf_release(g);

  /* Stored c, m, y, k = 250, 100, 30, 200: e = 55, so R, G, B = 195, 45, 0 and alpha 200. */
  ImBuf *four = IMB_imbuf_create(16, 16, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 256; i++) {
    four->byte_pixels[i] = 250u | (100u << 8) | (30u << 16) | (200u << 24);
  }
  four->file_type = IMBUF_FTYPE_JPG | 0x300 | 100;
  ASSERT_EQ(IMB_imbuf_save_file(four, dir.file("c.jpg").c_str(), 0), 1);
  IMB_imbuf_release(four);
  ImBuf *c = IMB_imbuf_load_file(dir.file("c.jpg").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->planes, 32);
  const unsigned char *cp = reinterpret_cast<const unsigned char *>(c->byte_pixels);
  // The rule subtracts e = 255 - k = 55 from each ink: 250 - 55 = 195 and 100 - 55 = 45, while 30
  // - 55 is negative and becomes 0. The tolerance is 2 rather than 1 because the coding errors of
  // two components can add up.
  EXPECT_NEAR(cp[0], 195, 2);
  EXPECT_NEAR(cp[1], 45, 2);
  EXPECT_NEAR(cp[2], 0, 2);
  EXPECT_NEAR(cp[3], 200, 2);
  IMB_imbuf_release(c);
}

TEST(JpegMetadata, EntriesTravelAsCommentsSplitAtTheFirstTwoColons)
{
  ScratchDir dir;
  ImBuf *ibuf = gradient(8, 8, 24);
  ibuf->file_type = IMBUF_FTYPE_JPG | 90;
  // The value itself contains colons, so splitting at more than the first two would cut it.
  IMB_metadata_add(ibuf, "Time", "00:01:02.50");
  IMB_metadata_add(ibuf, "None", "plain text");
  IMB_metadata_add(ibuf, "Note", std::string(600, 'x').c_str()); /* does not fit 530 bytes */
  testing::internal::CaptureStderr();
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("m.jpg").c_str(), 0), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  IMB_imbuf_release(ibuf);
  EXPECT_NE(err.find("\"Note\" does not fit a 530-byte comment"), std::string::npos) << err;

  const JpegFacts facts = jpeg_facts(dir.file("m.jpg"));
  ASSERT_EQ(facts.comments.size(), 2u);
  // The text has 24 characters; a length of 25 takes in the literal's closing zero, which the
  // saver stores as part of the comment. An entry under "None" is written as its bare text,
  // without program name or key.
  EXPECT_EQ(facts.comments[0], std::string("Quorvix:Time:00:01:02.50", 25));
  EXPECT_EQ(facts.comments[1], std::string("plain text", 11));

  ImBuf *back = IMB_imbuf_load_file(dir.file("m.jpg").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->kind_flags & IMBUF_METADATA);
  EXPECT_EQ(metadata(back, "Time"), "00:01:02.50");
  EXPECT_EQ(metadata(back, "None"), "plain text");
  EXPECT_EQ(metadata(back, "Note"), "(none)");
  IMB_imbuf_release(back);
}

TEST(JpegMetadata, ForeignCommentsLoadUnderNone)
{
  /* Neither comment ends with a zero byte: the text ends at the marker's length. */
  const Bytes bytes = foreign_jpeg(2, 2, {"made: elsewhere", "Quorvix-without-colons", "Quorvix:k:v"});
  ImBuf *ibuf = ibImageFromMemory(bytes.data(), bytes.size(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(metadata(ibuf, "None"), "made: elsewhere");
  EXPECT_EQ(metadata(ibuf, "k"), "v");
  int entries = 0;
  for (ImMetaData *m = ibuf->meta_list; m; m = m->next) {
    entries++;
  }
  // Three comments give two entries, "None" and "k": the one that starts with the program's name
  // but has no colons neither adds an entry nor replaces the text under "None".
  EXPECT_EQ(entries, 2);
  IMB_imbuf_release(ibuf);
}

TEST(JpegSave, FieldsWriteTheEvenAndOddRowsToTwoFiles)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(32, 480, 24, IMBUF_BYTE_PIXELS);
  for (int y = 0; y < 480; y++) {
    // Each field is one flat value, so a row that landed in the wrong file would show as a clear
    // change of brightness.
    const unsigned int v = (y % 2) ? 220u : 30u;
    for (int x = 0; x < 32; x++) {
      ibuf->byte_pixels[y * 32 + x] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
  }
  ibuf->file_type = IMBUF_FTYPE_JPG | 0x200 | 95;
  const std::string path = dir.file("f.jpg");
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  // Each file holds 240 rows, yet the caller's image must come back from the save with its full
  // height.
  EXPECT_EQ(ibuf->height, 480);
  IMB_imbuf_release(ibuf);
  EXPECT_FALSE(path_exists(path));
  const int expected[2] = {30, 220};
  for (int parity = 0; parity < 2; parity++) {
    ImBuf *field = IMB_imbuf_load_file((path + (parity ? ".jf1" : ".jf0")).c_str(),
                                       IMBUF_BYTE_PIXELS);
    ASSERT_NE(field, nullptr) << parity;
    EXPECT_EQ(field->width, 32);
    EXPECT_EQ(field->height, 240);
    /* Each field is coded as video but its marker keeps the source's fields word. */
    EXPECT_EQ(field->file_type, IMBUF_FTYPE_JPG | 0x200 | 95);
    const JpegFacts facts = jpeg_facts(path + (parity ? ".jf1" : ".jf0"));
    EXPECT_EQ(facts.h_samp, 2);
    EXPECT_EQ(facts.v_samp, 1);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(field->byte_pixels);
    EXPECT_NEAR(p[0], expected[parity], 2);
    // The last pixel of the 32 x 240 field, which together with the first covers both ends of the
    // file.
    EXPECT_NEAR(p[4 * (32 * 240 - 1)], expected[parity], 2);
    IMB_imbuf_release(field);
  }
}

TEST(JpegLoad, BrokenDataFailsWithoutEndingTheProgram)
{
  ImBuf *ibuf = gradient(40, 24, 24);
  ibuf->file_type = IMBUF_FTYPE_JPG | 90;
  ScratchDir dir;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("t.jpg").c_str(), 0), 1);
  IMB_imbuf_release(ibuf);
  const Bytes whole = read_file(dir.file("t.jpg"));

  /* A cut file is completed by an end marker as far as libjpeg is concerned. */
  for (size_t n : {size_t(2), size_t(20), whole.size() / 2, whole.size() - 2}) {
    testing::internal::CaptureStderr();
    ImBuf *cut = ibImageFromMemory(whole.data(), n, IMBUF_BYTE_PIXELS);
    testing::internal::GetCapturedStderr();
    // Either outcome is accepted for a cut file, refusal or a picture, but a picture must have the
    // full width and allocated pixels.
    if (cut) {
      EXPECT_EQ(cut->width, 40) << n;
      EXPECT_NE(cut->byte_pixels, nullptr) << n;
    }
    IMB_imbuf_release(cut);
  }
  /* A corrupt frame header is a libjpeg error: no image and libjpeg's message. */
  Bytes bad = whole;
  // Looks for the baseline frame header after the two-byte start marker. From the 0xFF come marker
  // (2), length (2), precision (1), height (2) and width (2), which puts the component count at
  // offset 9; the loop bound keeps that write inside the data.
  for (size_t i = 2; i + 9 < bad.size(); i++) {
    if (bad[i] == 0xFF && bad[i + 1] == 0xC0) {
      bad[i + 9] = 0; /* components */
      break;
    }
  }
  testing::internal::CaptureStderr();
  ImBuf *broken = ibImageFromMemory(bad.data(), bad.size(), IMBUF_BYTE_PIXELS);
  const std::string err = testing::internal::GetCapturedStderr();
  // Reaching this line is part of the test: libjpeg's default handler would have ended the process
  // on this error, so the loader has to turn it into a null result.
  EXPECT_EQ(broken, nullptr);
  EXPECT_FALSE(err.empty());
  IMB_imbuf_release(broken);
}

TEST(JpegSave, UnwritablePathFailsWithTheReason)
{
  ImBuf *ibuf = gradient(8, 8, 24);
  ibuf->file_type = IMBUF_FTYPE_JPG;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, "/nonexistent-dir/x.jpg", 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // The message must carry both the path and the system's reason, so the failure can be understood
  // from the output alone.
  EXPECT_NE(err.find("/nonexistent-dir/x.jpg: No such file or directory"), std::string::npos);
  IMB_imbuf_release(ibuf);
}
