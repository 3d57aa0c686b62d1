/*
 * Tests OpenEXR reading and writing through the ImBuf calls, using the OpenEXR library itself as
 * the independent second party. Load tests write a file with the library from a simple formula,
 * load it as an ImBuf and compare pixels with the same formula; save tests go the other way and
 * inspect the saved header with the library. The later tests damage files on purpose and check
 * that each refusal gives no image and a message on stderr. Files live in a ScratchDir, and stderr
 * capture has to start before the call whose message is checked.
 */
#include "IMB_formats.h"

#include "IMB_exr.h"
#include "IMB_imbuf.h"
#include "formats/openexr_intern.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfFrameBuffer.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfPreviewImage.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <half.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace imb_test;

namespace
{
/* A generated file: the named float or half channels over a data window, each pixel's value
 * given by value(channel, x, y) with x, y relative to the window's corner (y = 0 the top row). */
struct GeneratedExr {
  // A name's position here is the channel number passed to value(), so the order of this list
  // decides which numbers a test expects from R, G, B, A or Z.
  std::vector<std::string> channels;
  Imf::PixelType type = Imf::FLOAT;
  Imf::Compression compression = Imf::NO_COMPRESSION;
  int xmin = 0, ymin = 0, width = 4, height = 3;
  // Adds the string attribute by which the loader tells a multilayer file; the channel names alone
  // do not set it.
  bool multilayer_marker = false;
};

// The steps are multiples of 1/16, so the sizes used here give numbers that both float and half
// hold exactly, and only a lossy codec can change them. Channel 2 at (3, 1) is 0.375 + 0.1875 +
// 0.25 = 0.8125.
float value(int channel, int x, int y)
{
  return 0.125f * float(channel + 1) + 0.0625f * float(x) + 0.25f * float(y);
}

void write_exr(const std::string &path, const GeneratedExr &g)
{
  Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(g.width - 1, g.height - 1)),
                     Imath::Box2i(Imath::V2i(g.xmin, g.ymin),
                                  Imath::V2i(g.xmin + g.width - 1, g.ymin + g.height - 1)));
  header.compression() = g.compression;
  if (g.multilayer_marker) {
    header.insert("QuorvixMultiChannel", Imf::StringAttribute("test"));
  }
  const size_t count = size_t(g.width) * size_t(g.height);
  std::vector<std::vector<float>> floats(g.channels.size(), std::vector<float>(count));
  std::vector<std::vector<half>> halves(g.channels.size(), std::vector<half>(count));
  Imf::FrameBuffer frame;
  for (size_t c = 0; c < g.channels.size(); c++) {
    header.channels().insert(g.channels[c], Imf::Channel(g.type));
    for (int y = 0; y < g.height; y++) {
      for (int x = 0; x < g.width; x++) {
        floats[c][size_t(y) * g.width + x] = value(int(c), x, y);
        halves[c][size_t(y) * g.width + x] = half(value(int(c), x, y));
      }
    }
    const size_t el = g.type == Imf::FLOAT ? sizeof(float) : sizeof(half);
    char *data = g.type == Imf::FLOAT ? reinterpret_cast<char *>(floats[c].data()) :
                                        reinterpret_cast<char *>(halves[c].data());
    // OpenEXR finds a pixel at base + x * xStride + y * yStride with absolute window coordinates,
    // so the base is moved back to make the window's corner land on data[0]. With xmin -7, ymin 11
    // and width 6 that is 59 elements back, and the corner's own offset, -7 + 11 * 6 = 59, cancels
    // it.
    char *base = data - (g.xmin + g.ymin * g.width) * el;
    frame.insert(g.channels[c], Imf::Slice(g.type, base, el, el * g.width));
  }
  Imf::OutputFile file(path.c_str(), header);
  file.setFrameBuffer(frame);
  file.writePixels(g.height);
}

struct ExrFacts {
  std::vector<std::string> channels;
  Imf::Compression compression = Imf::NO_COMPRESSION;
  Imf::PixelType type = Imf::FLOAT;
  std::string attribute;
};

// Reads the header without touching pixels. The library lists channels sorted by name, hence
// expectations such as A, B, G, R. The type reported is that of the last channel, which is enough
// where the channels share one type. A missing attribute gives "(none)", and no request leaves the
// string empty.
ExrFacts exr_facts(const std::string &path, const char *attribute = nullptr)
{
  ExrFacts facts;
  Imf::InputFile file(path.c_str());
  for (auto i = file.header().channels().begin(); i != file.header().channels().end(); ++i) {
    facts.channels.push_back(i.name());
    facts.type = i.channel().type;
  }
  facts.compression = file.header().compression();
  if (attribute) {
    const auto *a = file.header().findTypedAttribute<Imf::StringAttribute>(attribute);
    facts.attribute = a ? a->value() : "(none)";
  }
  return facts;
}

/* The float at channel c of ImBuf pixel (x, y counted from the top). */
float pixel(const ImBuf *ibuf, int c, int x, int y_top)
{
  // ImBuf rows run bottom to top while value() counts from the top, so the row is flipped: with
  // height 18, top row 0 is buffer row 17. Loaded pixels take four floats whatever the file's
  // channels were.
  return ibuf->float_pixels[(size_t(ibuf->height - 1 - y_top) * ibuf->width + x) * 4 + c];
}
} // namespace

TEST(OpenExrLoad, EveryCodecHalfAndFloatWithAndWithoutAlpha)
{
  const Imf::Compression codecs[] = {Imf::NO_COMPRESSION,  Imf::RLE_COMPRESSION,
                                     Imf::ZIPS_COMPRESSION, Imf::ZIP_COMPRESSION,
                                     Imf::PIZ_COMPRESSION,  Imf::PXR24_COMPRESSION,
                                     Imf::B44_COMPRESSION,  Imf::B44A_COMPRESSION,
                                     Imf::DWAA_COMPRESSION, Imf::DWAB_COMPRESSION};
  ScratchDir dir;
  for (Imf::Compression codec : codecs) {
    for (Imf::PixelType type : {Imf::HALF, Imf::FLOAT}) {
      for (bool alpha : {false, true}) {
        SCOPED_TRACE(testing::Message() << "codec " << int(codec) << " type " << int(type)
                                        << (alpha ? " RGBA" : " RGB"));
        GeneratedExr g;
        g.channels = alpha ? std::vector<std::string>{"A", "B", "G", "R"} :
                             std::vector<std::string>{"B", "G", "R"};
        g.type = type;
        g.compression = codec;
        // 20 x 18 is larger than one 16-row ZIP chunk, and 18 is not a multiple of the 4 x 4
        // blocks B44 packs, so partial chunks and blocks are decoded too.
        g.width = 20;
        g.height = 18;
        const std::string path = dir.file("c.exr");
        write_exr(path, g);
        ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
        ASSERT_NE(ibuf, nullptr);
        EXPECT_EQ(ibuf->width, 20);
        EXPECT_EQ(ibuf->height, 18);
        EXPECT_EQ(ibuf->file_type, IMBUF_FTYPE_OPENEXR);
        EXPECT_EQ(ibuf->colour_profile, 1);
        ASSERT_NE(ibuf->float_pixels, nullptr);
        EXPECT_NE(ibuf->byte_pixels, nullptr);
        /* Lossy codecs of halves (B44, DWA) and Pxr24 of floats round; the others are exact. */
        const bool lossy = codec == Imf::PXR24_COMPRESSION || codec == Imf::B44_COMPRESSION ||
                           codec == Imf::B44A_COMPRESSION || codec == Imf::DWAA_COMPRESSION ||
                           codec == Imf::DWAB_COMPRESSION;
        const float tolerance = lossy ? 0.05f : 1e-6f;
        // Maps ImBuf order R, G, B to positions in the sorted channel list. With alpha the list is
        // A, B, G, R, so R is 3; without it R is 2 and B is 0. The loop below stops at three, and
        // alpha is checked separately because a file without it must load as 1.
        const int index_of[4] = {alpha ? 3 : 2, alpha ? 2 : 1, alpha ? 1 : 0, 0};
        for (int y = 0; y < 18; y += 5) {
          for (int x = 0; x < 20; x += 3) {
            for (int c = 0; c < 3; c++) {
              EXPECT_NEAR(pixel(ibuf, c, x, y), value(index_of[c], x, y), tolerance)
                  << x << "," << y << " channel " << c;
            }
            EXPECT_NEAR(pixel(ibuf, 3, x, y), alpha ? value(0, x, y) : 1.0f, tolerance);
          }
        }
        IMB_imbuf_release(ibuf);
      }
    }
  }
}

TEST(OpenExrLoad, WindowsAwayFromTheOriginAndPrefixedChannelNames)
{
  ScratchDir dir;
  GeneratedExr g;
  g.channels = {"RenderLayer.Combined.A", "RenderLayer.Combined.B", "RenderLayer.Combined.G",
                "RenderLayer.Combined.R", "Z"};
  g.xmin = -7;
  g.ymin = 11;
  g.width = 6;
  g.height = 5;
  write_exr(dir.file("w.exr"), g);
  ImBuf *ibuf = IMB_imbuf_load_file(dir.file("w.exr").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 6);
  EXPECT_EQ(ibuf->height, 5);
  for (int y = 0; y < 5; y++) {
    for (int x = 0; x < 6; x++) {
      EXPECT_FLOAT_EQ(pixel(ibuf, 0, x, y), value(3, x, y));
      EXPECT_FLOAT_EQ(pixel(ibuf, 1, x, y), value(2, x, y));
      EXPECT_FLOAT_EQ(pixel(ibuf, 2, x, y), value(1, x, y));
      EXPECT_FLOAT_EQ(pixel(ibuf, 3, x, y), value(0, x, y));
    }
  }
  ASSERT_NE(ibuf->z_float, nullptr);
  // Z is stored bottom row first like the colour. In this 5-row picture the file's top row is
  // buffer row 4, so the element is 4 * 6 + 2 = 26 and the expected depth is 0.625 + 0.125 = 0.75.
  EXPECT_FLOAT_EQ(ibuf->z_float[size_t(4) * 6 + 2], value(4, 2, 0));
  IMB_imbuf_release(ibuf);
}

// The same file is refused for a normal load and accepted for a type probe, which fills in the
// size but leaves the pixels and the owner data null. The message is compared whole, so an
// additional line on stderr would fail the test.
TEST(OpenExrLoad, MultilayerFilesNeedTheFlag)
{
  ScratchDir dir;
  GeneratedExr g;
  g.channels = {"L.Combined.R", "L.Combined.G", "L.Combined.B"};
  g.multilayer_marker = true;
  write_exr(dir.file("m.exr"), g);

  testing::internal::CaptureStderr();
  ImBuf *refused = IMB_imbuf_load_file(dir.file("m.exr").c_str(), IMBUF_BYTE_PIXELS);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(out, dir.file("m.exr") + ": Error: can't process EXR multilayer file\n");

  ImBuf *test = IMB_imbuf_load_file(dir.file("m.exr").c_str(), IMBUF_TEST);
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->width, 4);
  EXPECT_EQ(test->height, 3);
  EXPECT_EQ(test->float_pixels, nullptr);
  EXPECT_EQ(test->owner_data, nullptr);
  IMB_imbuf_release(test);
}

TEST(OpenExrSave, ChannelsCodecsAndPrecision)
{
  struct Case {
    const char *name;
    int planes;
    bool floats;
    int file_type;
    std::vector<std::string> channels;
    Imf::Compression compression;
    Imf::PixelType type;
  };
  // The low bits of file_type carry the codec number and 0x100 asks for halves: plain OPENEXR is
  // uncompressed float, and OPENEXR | 3 is PIZ. Number 6 has no codec of its own in this table and
  // comes out as ZIP. A picture with only byte pixels is written as half even without the 0x100
  // bit.
  const Case cases[] = {
      {"24 planes have no alpha", 24, true, IMBUF_FTYPE_OPENEXR, {"B", "G", "R"},
       Imf::NO_COMPRESSION, Imf::FLOAT},
      {"32 planes of 4 channels", 32, true, IMBUF_FTYPE_OPENEXR, {"A", "B", "G", "R"},
       Imf::NO_COMPRESSION, Imf::FLOAT},
      {"codec 1", 32, true, IMBUF_FTYPE_OPENEXR | 1, {"A", "B", "G", "R"},
       Imf::PXR24_COMPRESSION, Imf::FLOAT},
      {"codec 2", 32, true, IMBUF_FTYPE_OPENEXR | 2, {"A", "B", "G", "R"}, Imf::ZIP_COMPRESSION,
       Imf::FLOAT},
      {"codec 3", 32, true, IMBUF_FTYPE_OPENEXR | 3, {"A", "B", "G", "R"}, Imf::PIZ_COMPRESSION,
       Imf::FLOAT},
      {"codec 4", 32, true, IMBUF_FTYPE_OPENEXR | 4, {"A", "B", "G", "R"}, Imf::RLE_COMPRESSION,
       Imf::FLOAT},
      {"codec 6 is ZIP", 32, true, IMBUF_FTYPE_OPENEXR | 6, {"A", "B", "G", "R"},
       Imf::ZIP_COMPRESSION, Imf::FLOAT},
      {"half bit", 32, true, IMBUF_FTYPE_OPENEXR | 0x100, {"A", "B", "G", "R"},
       Imf::NO_COMPRESSION, Imf::HALF},
      {"bytes only save halves", 32, false, IMBUF_FTYPE_OPENEXR, {"A", "B", "G", "R"},
       Imf::NO_COMPRESSION, Imf::HALF},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImBuf *ibuf = IMB_imbuf_create(5, 4, (unsigned char)c.planes,
                                   c.floats ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS);
    for (int i = 0; i < 20; i++) {
      if (c.floats) {
        for (int k = 0; k < 4; k++) {
          ibuf->float_pixels[i * 4 + k] = value(k, i % 5, i / 5);
        }
      }
      else {
        ibuf->byte_pixels[i] = 0x80402010u;
      }
    }
    ibuf->file_type = c.file_type;
    IMB_metadata_add(ibuf, "Note", "stamped");
    const std::string path = dir.file("s.exr");
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
    const ExrFacts facts = exr_facts(path, "Note");
    EXPECT_EQ(facts.channels, c.channels);
    EXPECT_EQ(facts.compression, c.compression);
    EXPECT_EQ(facts.type, c.type);
    EXPECT_EQ(facts.attribute, "stamped");

    ImBuf *back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(back, nullptr);
    // Float data under a lossless codec has to return bit for bit, so the tolerance is zero.
    // Halves need slack because values such as 16 / 255 have no exact half form, and Pxr24 drops
    // low bits of each float.
    const float tolerance = c.type == Imf::HALF || c.compression == Imf::PXR24_COMPRESSION ?
                                2e-3f :
                                0.0f;
    for (int i = 0; i < 20; i++) {
      for (int k = 0; k < 4; k++) {
        // Bytes become floats by plain division, lowest byte first as red: 0x80402010 gives 16,
        // 32, 64 and 128 over 255. With 24 planes the alpha is not written, so it reads back as 1
        // whatever the source held.
        float want = c.floats ? value(k, i % 5, i / 5) :
                                float((0x80402010u >> (8 * k)) & 0xFF) / 255.0f;
        if (k == 3 && c.planes != 32) {
          want = 1.0f;
        }
        EXPECT_NEAR(back->float_pixels[i * 4 + k], want, tolerance) << i << " " << k;
      }
    }
    IMB_imbuf_release(back);
    IMB_imbuf_release(ibuf);
  }
}

TEST(OpenExrSave, FloatZAndFewerChannelsThanFour)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(3, 2, 32, IMBUF_FLOAT_Z);
  // One float a pixel instead of four, so the block below holds 3 * 2 = 6 floats and is indexed by
  // pixel alone. The count must match the block, since the saver relies on it to step through the
  // data.
  ibuf->channel_count = 1;
  ibuf->float_pixels = static_cast<float *>(MEM_alloc_block(sizeof(float) * 6, "test floats"));
  for (int i = 0; i < 6; i++) {
    ibuf->float_pixels[i] = 0.5f + 0.125f * float(i);
    ibuf->z_float[i] = 10.0f + float(i);
  }
  ibuf->file_type = IMBUF_FTYPE_OPENEXR;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("z.exr").c_str(), IMBUF_FLOAT_Z), 1);
  // The test allocated this block itself, so it frees it and clears the pointer before the
  // release; the picture must not be left pointing at freed memory.
  MEM_free_block(ibuf->float_pixels);
  ibuf->float_pixels = nullptr;
  IMB_imbuf_release(ibuf);

  const ExrFacts facts = exr_facts(dir.file("z.exr"));
  EXPECT_EQ(facts.channels, (std::vector<std::string>{"B", "G", "R", "Z"}));
  ImBuf *back = IMB_imbuf_load_file(dir.file("z.exr").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->z_float, nullptr);
  for (int i = 0; i < 6; i++) {
    /* One float a pixel: G and B repeat it. */
    EXPECT_FLOAT_EQ(back->float_pixels[i * 4 + 0], 0.5f + 0.125f * float(i));
    EXPECT_FLOAT_EQ(back->float_pixels[i * 4 + 2], 0.5f + 0.125f * float(i));
    EXPECT_FLOAT_EQ(back->z_float[i], 10.0f + float(i));
  }
  IMB_imbuf_release(back);
}

TEST(OpenExrSave, MemoryAndUnwritableTargetsFail)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_FLOAT_PIXELS);
  ibuf->file_type = IMBUF_FTYPE_OPENEXR;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "OpenEXR-save: Create EXR in memory CURRENTLY NOT SUPPORTED !\n");
  // After the refusal the buffer pointer is set although nothing was encoded. Callers have to go
  // by the return value or the size, not by the pointer.
  EXPECT_NE(ibuf->encoded_data, nullptr);
  EXPECT_EQ(ibuf->encoded_size, 0u);

  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, "/nonexistent-dir/x.exr", 0), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("OpenEXR-save: ERROR: "), std::string::npos);
  EXPECT_NE(out.find("/nonexistent-dir/x.exr"), std::string::npos);
  IMB_imbuf_release(ibuf);
}

TEST(OpenExrLoad, CutFilesGiveNoImage)
{
  ScratchDir dir;
  GeneratedExr g;
  g.channels = {"B", "G", "R"};
  g.compression = Imf::ZIP_COMPRESSION;
  g.width = 40;
  g.height = 33;
  write_exr(dir.file("t.exr"), g);
  const Bytes whole = read_file(dir.file("t.exr"));
  // Starts at 4 bytes, enough for the magic number that marks the data as OpenEXR, and steps by 37
  // to sample cuts in the header, the offset table and the pixel chunks. The 33 rows make three
  // ZIP chunks (16 + 16 + 1), so some cuts fall after complete chunks.
  for (size_t n = 4; n < whole.size(); n += 37) {
    testing::internal::CaptureStderr();
    ImBuf *cut = ibImageFromMemory(whole.data(), n, IMBUF_BYTE_PIXELS);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cut, nullptr) << n;
    EXPECT_FALSE(err.empty()) << n;
    IMB_imbuf_release(cut);
  }
}

/* A real file whose comments attribute then claims 2 GiB: the library would allocate and clear
 * that much before finding the file too short. Refused from the header walk, by the image
 * loader (also for a type probe) and by the multilayer reader, without the allocation. */
TEST(OpenExrLoad, AttributeLargerThanTheFileIsRefused)
{
  ScratchDir dir;
  GeneratedExr g;
  g.channels = {"B", "G", "R"};
  g.width = 2;
  g.height = 2;
  write_exr(dir.file("small.exr"), g);
  {
    /* Rewritten with a comment, which the generator does not add. */
    Imf::InputFile in(dir.file("small.exr").c_str());
    Imf::Header header = in.header();
    header.insert("comments", Imf::StringAttribute("hand made"));
    std::vector<float> pixels(4 * 3, 0.5f);
    Imf::FrameBuffer frame;
    for (int c = 0; c < 3; c++) {
      // The three channels are interleaved: a pixel is 3 floats and a row of two pixels is 6.
      // Channel 2 of the last pixel is element 2 + 3 + 6 = 11, the end of the 12 floats.
      frame.insert(g.channels[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(&pixels[c]),
                                             3 * sizeof(float), 6 * sizeof(float)));
    }
    // The output file is completed when this object is destroyed at the end of the block, so the
    // block must close before the file is read back below.
    Imf::OutputFile out(dir.file("commented.exr").c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(2);
  }
  Bytes bytes = read_file(dir.file("commented.exr"));
  // An attribute is stored as name, zero, type, zero, 32-bit size, value. The literal's own
  // terminator serves as the zero after the type, so sizeof(key) is 16 and the size field starts
  // right behind the match.
  const char key[] = "comments\0string";
  auto at = std::search(bytes.begin(), bytes.end(), key, key + sizeof(key));
  ASSERT_NE(at, bytes.end());
  const size_t size_at = size_t(at - bytes.begin()) + sizeof(key);
  for (int i = 0; i < 4; i++) {
    // The size is little-endian, so the low byte goes first. 0x7FFFFFF0 is 2147483632, still
    // positive as a signed number, so this exercises the too-large case rather than the negative
    // one, which has its own row below.
    bytes[size_at + i] = (unsigned char)(0x7FFFFFF0u >> (8 * i));
  }

  const HostileLoad load = load_hostile_file(dir, "claims_2GiB.exr", bytes);
  EXPECT_TRUE(refused_once_by_name(load));
  EXPECT_NE(load.messages.find("OpenEXR: attribute \"comments\" claims 2147483632 bytes"),
            std::string::npos)
      << load.messages;
  // A peak below 1 MiB shows that the claimed 2 GiB was never requested, which the refusal alone
  // would not prove.
  EXPECT_LT(load.peak_bytes, size_t(1) << 20);

  const HostileLoad probe = load_hostile_file(dir, "probe.exr", bytes, IMBUF_TEST);
  EXPECT_TRUE(refused_once_by_name(probe));

  // The multilayer reader has its own open call, so it is tested apart from the image loader. The
  // handle still has to be freed after a failed open.
  void *handle = IMB_exr_handle_new();
  int width = 0, height = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_exr_read_open(handle, load.path.c_str(), &width, &height), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(load.path + ": OpenEXR: attribute"),
            std::string::npos);
  IMB_exr_handle_free(handle);

  /* Names that run off the end, and a size field cut short. */
  const Bytes magic = {0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0};
  // These eight bytes come before the first attribute, which is why the first reason says "byte
  // 8". Each tail then breaks one stage of the walk: 40 letters with no zero, a type cut after two
  // letters, two of the four size bytes, and a size whose bits read as -1.
  const struct {
    const char *name;
    Bytes tail;
    const char *reason;
  } rows[] = {
      {"unterminated name", Bytes(40, 'a'), "attribute name at byte 8 is not terminated"},
      {"unterminated type", {'c', 0, 's', 't'}, "type of attribute \"c\" is not terminated"},
      {"size cut", {'c', 0, 's', 0, 1, 0}, "file ends inside the size of attribute \"c\""},
      {"negative size", {'c', 0, 's', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}, "claims -1 bytes"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file = magic;
    file.insert(file.end(), row.tail.begin(), row.tail.end());
    char why[160];
    const char *fault = openexr_header_fault(file.data(), file.size(), why, sizeof(why));
    ASSERT_NE(fault, nullptr);
    EXPECT_NE(std::string(fault).find(row.reason), std::string::npos) << fault;
  }
  const Bytes whole = read_file(dir.file("commented.exr"));
  char why[160];
  // The undamaged file must give null, otherwise a check that refused everything would pass the
  // rows above.
  EXPECT_EQ(openexr_header_fault(whole.data(), whole.size(), why, sizeof(why)), nullptr);
}

/* Files the library itself refuses once it reads them: a data window of a million rows over a
 * 2 x 2 file's few chunks, a preview and a string list claiming more than their attributes hold,
 * and a file cut inside its pixels. Each is refused with one line naming the file (the library's
 * reason after it), where the library's message alone named no file and the loader added a
 * second line. */
TEST(OpenExrLoad, LibraryRefusalsNameTheFileOnce)
{
  ScratchDir dir;
  {
    Imf::Header header(2, 2);
    header.compression() = Imf::ZIP_COMPRESSION;
    header.channels().insert("R", Imf::Channel(Imf::HALF));
    header.setPreviewImage(Imf::PreviewImage(2, 2));
    header.insert("notes", Imf::StringVectorAttribute({"abc"}));
    std::vector<half> pixels(4, half(0.5f));
    Imf::FrameBuffer frame;
    frame.insert("R", Imf::Slice(Imf::HALF, reinterpret_cast<char *>(pixels.data()),
                                 sizeof(half), 2 * sizeof(half)));
    Imf::OutputFile out(dir.file("small.exr").c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(2);
  }
  const Bytes whole = read_file(dir.file("small.exr"));
  /* The offset of an attribute's value (past its 32-bit size). */
  auto value_at = [&](const char *name, const char *type) {
    // Built as std::string so that the embedded zeros count towards the length; a C string would
    // end at the first one.
    const std::string key = std::string(name) + '\0' + type + '\0';
    auto at = std::search(whole.begin(), whole.end(), key.begin(), key.end());
    // EXPECT rather than ASSERT because this lambda returns a value, and the ASSERT macros return
    // nothing from the function they are in.
    EXPECT_NE(at, whole.end()) << name;
    return size_t(at - whole.begin()) + key.size() + 4;
  };
  // Works on a fresh copy, so each row has a single change. For dataWindow, +12 skips xMin, yMin
  // and xMax; yMax becomes 999999, and with yMin 0 the window claims 1000000 rows.
  auto patched = [&](size_t at, uint32_t value) {
    Bytes b = whole;
    for (int i = 0; i < 4; i++) {
      b[at + i] = (unsigned char)(value >> (8 * i));
    }
    return b;
  };
  /* A type probe reads the header alone, so the cut file passes it. */
  const struct {
    const char *name;
    Bytes bytes;
    bool probe_refused;
  } rows[] = {
      {"million_rows.exr", patched(value_at("dataWindow", "box2i") + 12, 999999), true},
      {"preview_30000.exr", patched(value_at("preview", "preview"), 30000), true},
      {"string_2GiB.exr", patched(value_at("notes", "stringvector"), 0x7FFFFFF0), true},
      {"cut.exr", Bytes(whole.begin(), whole.end() - 8), false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (int flags : {IMBUF_BYTE_PIXELS, IMBUF_TEST}) {
      if (flags == IMBUF_TEST && !row.probe_refused) {
        continue;
      }
      const HostileLoad load = load_hostile_file(dir, row.name, row.bytes, flags);
      EXPECT_TRUE(refused_once_by_name(load));
      // rfind with position 0 can match only at the start, so this requires the message to begin
      // with the file's path.
      EXPECT_EQ(load.messages.rfind(load.path + ": OpenEXR: ", 0), 0u) << load.messages;
    }
  }
}
