/*
 * Writes multilayer OpenEXR files through the IMB_exr handle interface and reads them back, in
 * part with the OpenEXR library itself so that the writer is not judged only by its own reader.
 * Loading from memory leaves a handle in the ImBuf's owner_data, and converting that handle
 * reports layers and passes through the two collecting callbacks. The other way in opens a file by
 * path and fills buffers that the caller sets for each channel. Every handle has to be freed, and
 * two tests end by checking that none is left open.
 */
#include "IMB_exr.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStringAttribute.h>
#include <ImfTiledInputFile.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <vector>

using namespace imb_test;

namespace
{
// A pass as the callback received it. The rect is the reader's own buffer and not a copy, so
// whoever collects it must release it with MEM_free_block.
struct LoadedPass {
  std::string layer, name, letters;
  int channels;
  float *rect;
};

struct Collected {
  std::vector<std::string> layers;
  std::vector<LoadedPass> passes;
};

// The returned pointer comes back as the layer argument of collect_pass. It points into the vector
// and may go stale once another layer is pushed, so a layer's passes have to be reported before
// the next layer.
void *collect_layer(void *base, const char *name)
{
  Collected *c = static_cast<Collected *>(base);
  c->layers.push_back(name);
  return &c->layers.back();
}

// Copies the layer's name at once, so the stored pass no longer depends on the pointer from
// collect_layer.
void collect_pass(void *base, void *layer, const char *name, float *rect, int channels,
                  const char *letters)
{
  Collected *c = static_cast<Collected *>(base);
  c->passes.push_back({*static_cast<std::string *>(layer), name, letters, channels, rect});
}

// Lists the names with the OpenEXR library directly. Its channel list is sorted by name, so the
// order of writing is not visible here.
std::vector<std::string> file_channels(const std::string &path)
{
  std::vector<std::string> names;
  Imf::InputFile file(path.c_str());
  for (auto i = file.header().channels().begin(); i != file.header().channels().end(); ++i) {
    names.push_back(i.name());
  }
  return names;
}

/* Writes a scanline multilayer file of the channels, each filled with value(channel, pixel). */
void write_multilayer(const std::string &path, const std::vector<std::pair<const char *, const char *>> &names,
                      int width, int height, std::vector<std::vector<float>> *planes)
{
  void *handle = IMB_exr_handle_new();
  // All planes get their full size before any is added, because the handle receives pointers into
  // them that must stay valid until the pixels are written.
  planes->assign(names.size(), std::vector<float>(size_t(width) * height));
  for (size_t c = 0; c < names.size(); c++) {
    for (size_t i = 0; i < (*planes)[c].size(); i++) {
      (*planes)[c][i] = float(c) * 100.0f + float(i);
    }
    IMB_exr_channel_add(handle, names[c].first, names[c].second, 1, width, (*planes)[c].data());
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test would go on and
  // fail at its first read.
  ASSERT_EQ(IMB_exr_write_open(handle, path.c_str(), width, height, 2), 1);
  IMB_exr_write_pixels(handle);
  IMB_exr_handle_free(handle);
}
} // namespace

TEST(ExrMultilayer, ChannelNamesJoinAndSplitLayerPassAndLetter)
{
  ScratchDir dir;
  const std::string path = dir.file("ml.exr");
  std::vector<std::vector<float>> planes;
  const std::string long_layer(25, 'L');
  // Vector is added as Z, X, Y and AO as V, U, so the letter order checked below cannot simply be
  // the order of adding. Each value is 100 times the channel's position plus the pixel index,
  // which tells where any float came from.
  write_multilayer(path,
                   {{"Composite", "Combined.R"},
                    {"Composite", "Combined.G"},
                    {"Composite", "Combined.B"},
                    {"Composite", "Combined.A"},
                    {long_layer.c_str(), "Depth.Z"},
                    {"Composite", "Vector.Z"},
                    {"Composite", "Vector.X"},
                    {"Composite", "Vector.Y"},
                    {"Composite", "AO.V"},
                    {"Composite", "AO.U"},
                    {nullptr, "R"}},
                   4, 3, &planes);
  const std::vector<std::string> names = file_channels(path);
  // The layer name of 25 letters is expected to be cut to 18, while the pass and the channel
  // letter survive whole.
  const std::string cut = std::string(18, 'L') + ".Depth.Z";
  EXPECT_NE(std::find(names.begin(), names.end(), "Composite.Combined.R"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), cut), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "R"), names.end());

  Imf::InputFile check(path.c_str());
  const auto *marker = check.header().findTypedAttribute<Imf::StringAttribute>("QuorvixMultiChannel");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->value(), "Quorvix V2.43 and newer");
  EXPECT_EQ(check.header().compression(), Imf::ZIP_COMPRESSION);

  const Bytes bytes = read_file(path);
  testing::internal::CaptureStdout();
  ImBuf *ibuf = ibImageFromMemory(bytes.data(), bytes.size(), IMBUF_MULTILAYER);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_OPENEXR);
  // A multilayer load hands out no picture of its own: the pixels stay with the handle until they
  // are converted to layers.
  EXPECT_EQ(ibuf->float_pixels, nullptr);
  ASSERT_NE(ibuf->owner_data, nullptr);
  /* The plain channel belongs to no pass, so nothing points at it. */
  EXPECT_NE(out.find("multilayer read: name too short: R\n"), std::string::npos) << out;
  EXPECT_NE(out.find("warning, channel with no rect set R\n"), std::string::npos) << out;

  Collected got;
  // The conversion passes the buffers on to the collector, so freeing the handle next does not
  // take them away. The pointer is then cleared so that the ImBuf does not keep a freed handle.
  IMB_exr_multilayer_to_layers(ibuf->owner_data, &got, collect_layer, collect_pass);
  IMB_exr_handle_free(ibuf->owner_data);
  ibuf->owner_data = nullptr;
  IMB_imbuf_release(ibuf);

  /* The layer list follows the file's sorted channel order; "Combined" leads its layer. */
  ASSERT_EQ(got.layers.size(), 2u);
  EXPECT_EQ(got.layers[0], "Composite");
  EXPECT_EQ(got.layers[1], std::string(18, 'L'));
  // Ten channels make four passes: Combined, Vector, AO and Depth. The plain R belongs to none.
  ASSERT_EQ(got.passes.size(), 4u);
  EXPECT_EQ(got.passes[0].name, "Combined");
  EXPECT_EQ(got.passes[0].letters, "RGBA");
  EXPECT_EQ(got.passes[0].channels, 4);
  // Only the first pass has a fixed place here; the others are recognised by name, so their order
  // is left open.
  for (const LoadedPass &p : got.passes) {
    SCOPED_TRACE(p.name);
    if (p.name == "AO") {
      EXPECT_EQ(p.letters, "UV"); /* the order found: sorted U before V */
    }
    if (p.name == "Vector") {
      EXPECT_EQ(p.letters, "XYZ");
      /* X was the 7th channel added: its values come back in slot 0. */
      EXPECT_FLOAT_EQ(p.rect[0], 600.0f);
      // Channels are interleaved, so 3 * 5 + 1 is the second letter, Y, of pixel 5. Y was added at
      // position 7, which gives 705.
      EXPECT_FLOAT_EQ(p.rect[3 * 5 + 1], 700.0f + 5.0f);
      EXPECT_FLOAT_EQ(p.rect[2], 500.0f);
    }
    if (p.name == "Combined") {
      // Pixel 7 starts at 4 * 7: R was channel 0 and gives 7, A was channel 3 and gives 307. The
      // file itself lists A, B, G, R, so the reader has put them back in colour order.
      EXPECT_FLOAT_EQ(p.rect[4 * 7 + 0], 7.0f);
      EXPECT_FLOAT_EQ(p.rect[4 * 7 + 3], 307.0f);
    }
    if (p.name == "Depth") {
      EXPECT_EQ(p.layer, std::string(18, 'L'));
      EXPECT_EQ(p.letters, "Z");
      EXPECT_FLOAT_EQ(p.rect[11], 411.0f);
    }
    /* Handed over: the handle is gone and the buffers are the caller's. */
    MEM_free_block(p.rect);
  }
  EXPECT_EQ(IMB_exr_handles_open(), 0);
}

TEST(ExrMultilayer, SplittingRefusesMalformedNamesAndCrowdedPasses)
{
  // The message is the expected complaint, or null when the names must split without one. The
  // handle flag tells whether a handle is still attached after loading.
  struct Case {
    std::vector<const char *> channels;
    const char *message;
    bool handle;
  };
  // A single bad name is only reported and the handle stays, but an eighth channel in one pass
  // gives up the whole set of layers. The ImBuf itself is returned in every case.
  const Case cases[] = {
      {{"Lay.Pass.R", "Lay.PassR"}, "multilayer read: name has no Channel: Lay.PassR\n", true},
      {{"Lay.Pass.R", "L..R"}, "multilayer read: should not happen: L..R\n", true},
      {{"L.P.A", "L.P.B", "L.P.C", "L.P.D", "L.P.E", "L.P.F", "L.P.G", "L.P.H"},
       "error, too many channels in one pass: L.P.H\n", false},
      {{"L.LongPassName.R", "L.LongPassName.G"}, nullptr, true},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.channels.back());
    std::vector<std::pair<const char *, const char *>> names;
    for (const char *n : c.channels) {
      // Without a layer the name is written as it stands, which lets the test put malformed names
      // into a file.
      names.push_back({nullptr, n});
    }
    std::vector<std::vector<float>> planes;
    write_multilayer(dir.file("s.exr"), names, 2, 2, &planes);
    const Bytes bytes = read_file(dir.file("s.exr"));
    testing::internal::CaptureStdout();
    ImBuf *ibuf = ibImageFromMemory(bytes.data(), bytes.size(), IMBUF_MULTILAYER);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(ibuf, nullptr);
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    EXPECT_EQ(ibuf->owner_data != nullptr, c.handle);
    if (ibuf->owner_data && !c.message) {
      Collected got;
      IMB_exr_multilayer_to_layers(ibuf->owner_data, &got, collect_layer, collect_pass);
      // Both channels are cut in the same way, so they still meet in one pass: LongPassName loses
      // its last four letters, because 8 characters and the 2 of ".R" make 10.
      ASSERT_EQ(got.passes.size(), 1u);
      /* The pass part is taken at most 10 characters long with its ".X". */
      EXPECT_EQ(got.passes[0].name, "LongPass");
      for (const LoadedPass &p : got.passes) {
        MEM_free_block(p.rect);
      }
    }
    // In the cases with a message the layers were never converted, so the buffers still belong to
    // the handle and go with it.
    IMB_exr_handle_free(ibuf->owner_data);
    IMB_imbuf_release(ibuf);
  }
  EXPECT_EQ(IMB_exr_handles_open(), 0);
}

TEST(ExrMultilayer, FreeingBeforeHandOverFreesThePasses)
{
  ScratchDir dir;
  std::vector<std::vector<float>> planes;
  write_multilayer(dir.file("f.exr"), {{"L", "P.R"}, {"L", "P.G"}, {"L", "P.B"}}, 3, 3, &planes);
  const Bytes bytes = read_file(dir.file("f.exr"));
  // Counted after the file has been written and read, so any difference at the end comes from the
  // load alone.
  const size_t blocks = MEM_blocks_in_use();
  ImBuf *ibuf = ibImageFromMemory(bytes.data(), bytes.size(), IMBUF_MULTILAYER);
  ASSERT_NE(ibuf, nullptr);
  IMB_exr_handle_free(ibuf->owner_data);
  IMB_imbuf_release(ibuf);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);

  testing::internal::CaptureStdout();
  void *empty = IMB_exr_handle_new();
  Collected got;
  IMB_exr_multilayer_to_layers(empty, &got, collect_layer, collect_pass);
  // Writing through a handle that was never opened must do nothing and print nothing: the
  // comparison below allows only the line from the conversion.
  IMB_exr_write_pixels(empty);
  IMB_exr_handle_free(empty);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot convert multilayer, no layers in handle\n");
}

TEST(ExrMultilayer, ReadByPathFillsTheChannelsSet)
{
  ScratchDir dir;
  const std::string path = dir.file("r.exr");
  std::vector<std::vector<float>> planes;
  write_multilayer(path, {{"RL", "Combined.R"}, {"RL", "Combined.G"}}, 5, 4, &planes);

  void *handle = IMB_exr_handle_new();
  int width = 0, height = 0;
  ASSERT_EQ(IMB_exr_read_open(handle, path.c_str(), &width, &height), 1);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 4);
  // No value in the file is negative, so a -1 left in the buffer would show a pixel that was not
  // read.
  std::vector<float> red(20, -1.0f), green(20, -1.0f);
  IMB_exrtile_set_channel(handle, "RL", "Combined.R", 1, 5, red.data());
  testing::internal::CaptureStdout();
  // An unknown channel is reported but does not spoil the handle: the read after it still fills
  // red. Combined.G is in the file without a buffer, so it gets a warning and is skipped.
  IMB_exrtile_set_channel(handle, "RL", "Missing.R", 1, 5, green.data());
  IMB_exr_read_pixels(handle);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("IMB_exrtile_set_channel error RL.Missing.R\n"), std::string::npos);
  EXPECT_NE(out.find("warning, channel with no rect set RL.Combined.G\n"), std::string::npos);
  EXPECT_EQ(red, planes[0]);
  IMB_exr_handle_free(handle);

  /* Not an OpenEXR file, too small, or missing: not opened. */
  write_file(dir.file("small.exr"), Bytes(32, 0x76));
  write_file(dir.file("other.exr"), Bytes(100, 0x20));
  for (const char *name : {"small.exr", "other.exr", "missing.exr"}) {
    void *h = IMB_exr_handle_new();
    EXPECT_EQ(IMB_exr_read_open(h, dir.file(name).c_str(), &width, &height), 0) << name;
    // A handle outlives a failed open and still has to be freed.
    IMB_exr_handle_free(h);
  }
}

/* A multilayer file past the load budget is refused with one line naming it, unless the caller
 * already holds a picture of its size. */
TEST(ExrMultilayer, ReadOpenKeepsTheLoadBudget)
{
  ScratchDir dir;
  const std::string path = dir.file("wide.exr");
  std::vector<std::vector<float>> planes;
  // 1001 x 1000 is 1001000 pixels, just 1000 above a limit of one megapixel.
  write_multilayer(path, {{"RL", "Combined.R"}}, 1001, 1000, &planes);
  int megapixels = 1;
  // The global now points at a local variable, so it must be reset before the test returns. For
  // that reason the checks below are EXPECTs, which do not leave the function early as an ASSERT
  // would.
  IMB_userdef_pixel_limit = &megapixels;

  struct Row {
    int held_width, held_height, opened;
  };
  // The held size must match exactly. 1000 x 1000 is too small, but 1001 x 1001 is refused too
  // although it is larger; only 1001 x 1000 opens. A width of 0 selects the plain open, which
  // knows no held picture.
  for (const Row &row : {Row{0, 0, 0}, Row{1000, 1000, 0}, Row{1001, 1001, 0}, Row{1001, 1000, 1}}) {
    void *handle = IMB_exr_handle_new();
    int width = 0, height = 0;
    testing::internal::CaptureStderr();
    const int opened = row.held_width == 0 ? IMB_exr_read_open(handle, path.c_str(), &width, &height)
                                           : IMB_exr_read_open_held(handle, path.c_str(), row.held_width,
                                                                    row.held_height, &width, &height);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, row.opened) << row.held_width << " x " << row.held_height;
    if (row.opened) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(width, 1001);
      EXPECT_EQ(height, 1000);
    } else {
      EXPECT_EQ(err, path + ": OpenEXR multilayer picture of 1001 x 1000 pixels is above the load "
                            "budget of 1000000 pixels (the Image Pixel Limit preference raises it)\n");
    }
    IMB_exr_handle_free(handle);
  }

  /* Within a raised budget the file opens without a held size. */
  megapixels = 2;
  void *handle = IMB_exr_handle_new();
  int width = 0, height = 0;
  EXPECT_EQ(IMB_exr_read_open(handle, path.c_str(), &width, &height), 1);
  IMB_exr_handle_free(handle);
  IMB_userdef_pixel_limit = nullptr;
}

TEST(ExrMultilayer, TilesWrittenToADescriptorReadBack)
{
  ScratchDir dir;
  const std::string path = dir.file("tiles.exr");
  // Ten by six pixels in tiles of four make three columns and two rows, with the right column and
  // the top or bottom remainder only two pixels wide or high, so partial tiles are covered as
  // well.
  const int width = 10, height = 6, tile = 4;
  std::vector<float> whole(size_t(width) * height);
  for (size_t i = 0; i < whole.size(); i++) {
    whole[i] = float(i) * 0.5f;
  }
  void *handle = IMB_exr_handle_new();
  // The channel is declared without a buffer, since none exists yet; it only has to be known
  // before the file is opened and its header is written.
  IMB_exr_channel_add(handle, "RL", "Combined.R", 0, 0, nullptr);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(IMB_exrtile_write_open_fd(handle, fd, 0, width, height, tile, tile), 1);
  /* Each tile from a buffer of its own, as the renderer's parts hand them over. */
  for (int ty = 0; ty < height; ty += tile) {
    for (int tx = 0; tx < width; tx += tile) {
      std::vector<float> part(size_t(tile) * tile, 0.0f);
      // The extra limits stop at the picture's edge; the rest of a partial tile stays zero and
      // must not appear in the file.
      for (int y = 0; y < tile && ty + y < height; y++) {
        for (int x = 0; x < tile && tx + x < width; x++) {
          part[size_t(y) * tile + x] = whole[size_t(ty + y) * width + tx + x];
        }
      }
      // The buffer lives for one round of the loop, so it is set again for each tile and written
      // before it goes out of scope. The row stride is the tile's width here, while the reader
      // below uses the picture's.
      IMB_exrtile_set_channel(handle, "RL", "Combined.R", 1, tile, part.data());
      IMB_exrtile_write_tile(handle, tx, ty, 0);
    }
  }
  IMB_exr_handle_free(handle);

  Imf::TiledInputFile check(path.c_str());
  EXPECT_EQ(check.header().compression(), Imf::RLE_COMPRESSION);
  // Tiles are stored in the order they arrive, which suits a renderer that finishes them out of
  // order.
  EXPECT_EQ(check.header().lineOrder(), Imf::RANDOM_Y);
  EXPECT_EQ(check.tileXSize(), unsigned(tile));
  EXPECT_EQ(check.header().findTypedAttribute<Imf::StringAttribute>("QuorvixMultiChannel")->value(),
            "Quorvix V2.43");

  void *reader = IMB_exr_handle_new();
  int w = 0, h = 0;
  ASSERT_EQ(IMB_exr_read_open(reader, path.c_str(), &w, &h), 1);
  std::vector<float> back(whole.size(), -1.0f);
  IMB_exrtile_set_channel(reader, "RL", "Combined.R", 1, width, back.data());
  IMB_exr_read_pixels(reader);
  IMB_exr_handle_free(reader);
  // Multiples of 0.5 this small are exact in half and full floats, so the comparison needs no
  // tolerance.
  EXPECT_EQ(back, whole);

  /* A descriptor that cannot take a file is closed by the handle, and the open fails. */
  void *bad = IMB_exr_handle_new();
  IMB_exr_channel_add(bad, "RL", "Combined.R", 0, 0, nullptr);
  // A read-only descriptor cannot be written to, which makes the open fail. The text on standard
  // error is collected only to keep it out of the log.
  const int ro = open(path.c_str(), O_RDONLY);
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_exrtile_write_open_fd(bad, ro, 0, width, height, tile, tile), 0);
  testing::internal::GetCapturedStderr();
  IMB_exr_handle_free(bad);
  // fcntl gives -1 for a closed descriptor. Nothing may open a file between the free and this
  // check, because the system could hand out the same number again.
  EXPECT_EQ(fcntl(ro, F_GETFD), -1);
}
