/* The pixel budget of loads: small legal files claiming 32767 x 32767 pixels are refused with one
 * line naming the file and the size, before their pixels are allocated; the preference lowers and
 * raises the budget for every reader. */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/cineon_dpx.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace imb_test;

namespace
{

void put_le32(Bytes &b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    b[at + i] = (unsigned char)(v >> (8 * i));
  }
}

uint32_t crc32_of(const unsigned char *data, size_t n)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    crc ^= data[i];
    for (int k = 0; k < 8; k++) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

/* A small picture written by the library's own saver, as bytes. */
Bytes saved(int (*save)(ImBuf *, const char *, int), const ScratchDir &dir, const char *name,
            int width = 16, int height = 16)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, 24, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < width * height; i++) {
    ibuf->byte_pixels[i] = 0xFF000000u | unsigned(i * 2654435761u >> 8);
  }
  const std::string path = dir.file(name);
  EXPECT_TRUE(save(ibuf, path.c_str(), 0));
  IMB_imbuf_release(ibuf);
  return read_file(path);
}

Bytes jpeg_claiming(Bytes jpeg, unsigned width, unsigned height)
{
  for (size_t i = 2; i + 9 < jpeg.size(); i++) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      put_be16(jpeg, i + 5, height);
      put_be16(jpeg, i + 7, width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
  return jpeg;
}

Bytes png_claiming(Bytes png, uint32_t width, uint32_t height)
{
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  put_be32(png, 29, crc32_of(png.data() + 12, 17));
  return png;
}

/* The first directory's width and length entries of a little-endian TIFF, with the rows per
 * strip that keep its strips as many as the claim needs (so the file stays consistent). */
Bytes tiff_claiming(Bytes tiff, uint32_t width, uint32_t height)
{
  auto u16 = [&](size_t at) { return unsigned(tiff[at] | tiff[at + 1] << 8); };
  auto u32 = [&](size_t at) {
    return uint32_t(tiff[at]) | uint32_t(tiff[at + 1]) << 8 | uint32_t(tiff[at + 2]) << 16 |
           uint32_t(tiff[at + 3]) << 24;
  };
  EXPECT_EQ(tiff[0], 'I');
  const size_t ifd = u32(4);
  const unsigned entries = u16(ifd);
  uint32_t strips = 1;
  for (unsigned e = 0; e < entries; e++) {
    if (u16(ifd + 2 + 12 * e) == 273) {
      strips = u32(ifd + 2 + 12 * e + 4);
    }
  }
  for (unsigned e = 0; e < entries; e++) {
    const size_t at = ifd + 2 + 12 * e;
    const unsigned tag = u16(at), type = u16(at + 2);
    if (tag != 256 && tag != 257 && tag != 278) {
      continue;
    }
    const uint32_t value = tag == 256 ? width : tag == 257 ? height : (height + strips - 1) / strips;
    for (int i = 0; i < (type == 3 ? 2 : 4); i++) {
      tiff[at + 8 + i] = (unsigned char)(value >> (8 * i));
    }
  }
  return tiff;
}

/* A run-length Iris header alone: 512 bytes claiming width x height of 3 channels. */
Bytes iris_claiming(unsigned width, unsigned height)
{
  Bytes b(512, 0);
  put_be16(b, 0, 474);
  b[2] = 1; /* run-length */
  b[3] = 1; /* a byte per channel */
  put_be16(b, 4, 3);
  put_be16(b, 6, width);
  put_be16(b, 8, height);
  put_be16(b, 10, 3);
  return b;
}

/* A BMP's info header (behind the 14-byte file header) made to claim width x height. */
Bytes bmp_claiming(Bytes bmp, uint32_t width, uint32_t height)
{
  put_le32(bmp, 18, width);
  put_le32(bmp, 22, height);
  return bmp;
}

/* A Radiance header alone, claiming width x height run-length scanlines. */
Bytes hdr_claiming(unsigned width, unsigned height)
{
  const std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) +
                           " +X " + std::to_string(width) + "\n";
  return Bytes(text.begin(), text.end());
}

/* A single-part scanline OpenEXR file whose data window grows to width x height from its corner:
 * the header walked attribute by attribute, compressed 16 lines a block, with a consistent line
 * offset table whose entries all point at one empty block (never decoded). */
Bytes exr_claiming(const Bytes &exr, uint32_t width, uint32_t height)
{
  Bytes out(exr.begin(), exr.begin() + 8);
  size_t at = 8;
  while (at < exr.size() && exr[at] != 0) {
    const size_t name_end = size_t(std::find(exr.begin() + at, exr.end(), 0) - exr.begin());
    const size_t type_end = size_t(std::find(exr.begin() + name_end + 1, exr.end(), 0) -
                                   exr.begin());
    const std::string name(exr.begin() + at, exr.begin() + name_end);
    const size_t value_at = type_end + 5;
    const size_t value_size = size_t(exr[type_end + 1]) | size_t(exr[type_end + 2]) << 8;
    out.insert(out.end(), exr.begin() + at, exr.begin() + value_at + value_size);
    const size_t value = out.size() - value_size;
    if (name == "dataWindow") {
      put_le32(out, value + 8, width - 1);
      put_le32(out, value + 12, height - 1);
    }
    else if (name == "compression") {
      out[value] = 3; /* ZIP */
    }
    at = value_at + value_size;
  }
  out.push_back(0);
  const size_t blocks = (height + 15) / 16;
  const uint64_t block_at = out.size() + 8 * blocks;
  for (size_t i = 0; i < blocks; i++) {
    for (int k = 0; k < 8; k++) {
      out.push_back((unsigned char)(block_at >> (8 * k)));
    }
  }
  out.resize(out.size() + 8, 0); /* line 0, no bytes */
  return out;
}

/* A DXT1 texture of width x height (multiples of 4) with data_bytes of blocks. */
Bytes dds_dxt1(uint32_t width, uint32_t height, size_t data_bytes)
{
  Bytes b(128 + data_bytes, 0x55);
  std::fill(b.begin(), b.begin() + 128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  put_le32(b, 4, 124);
  put_le32(b, 8, 0x1007); /* caps, height, width, pixel format */
  put_le32(b, 12, height);
  put_le32(b, 16, width);
  put_le32(b, 76, 32);
  put_le32(b, 80, 0x4); /* a FourCC */
  std::memcpy(b.data() + 84, "DXT1", 4);
  put_le32(b, 108, 0x1000);
  return b;
}

/* The preference, in megapixels, for the scope of a test. */
struct PixelLimit {
  int megapixels;
  explicit PixelLimit(int mp) : megapixels(mp) { IMB_userdef_pixel_limit = &megapixels; }
  ~PixelLimit() { IMB_userdef_pixel_limit = nullptr; }
};

size_t max_resident_bytes()
{
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return size_t(usage.ru_maxrss) * 1024;
}

} // namespace

class LoadBudget : public testing::Test
{
 protected:
  void SetUp() override
  {
    if (!imb_tiff_library_available()) {
      libtiff_init();
    }
  }
  ScratchDir dir;
};

/* Claims the pixel budget refuses outright, and claims the file's own length refuses first (its
 * pixels must be there); either way one line names the file and nothing near the claim is held. */
TEST_F(LoadBudget, SmallFilesClaimingHugePicturesAreRefusedByName)
{
  const struct {
    const char *name;
    Bytes bytes;
    const char *message;
    bool probe_reads; /* a type probe reads the header alone */
  } rows[] = {
      {"claims.jpg", jpeg_claiming(saved(imb_savejpeg, dir, "a.jpg"), 32767, 32767),
       "JPEG picture of 32767 x 32767 pixels is above the load budget of 134217728 pixels", true},
      {"claims.png", png_claiming(saved(imb_savepng, dir, "a.png"), 32767, 32767),
       "PNG picture of 32767 x 32767 pixels is above the load budget of 134217728 pixels", true},
      {"claims.tif", tiff_claiming(saved(imb_savetiff, dir, "a.tif"), 32767, 20000),
       "TIFF picture of 32767 x 20000 pixels is above the load budget of 134217728 pixels", true},
      {"claims.rgb", iris_claiming(32767, 32767),
       "Iris picture of 32767 x 32767 pixels is above the load budget of 134217728 pixels", true},
      {"claims.hdr", hdr_claiming(32767, 32767),
       "Radiance picture of 32767 x 32767 pixels is above the load budget of 134217728 pixels",
       true},
      {"claims.exr", exr_claiming(saved(imb_save_openexr, dir, "a.exr"), 32767, 32767),
       "OpenEXR picture of 32767 x 32767 pixels is above the load budget of 134217728 pixels",
       true},
      {"claims.bmp", bmp_claiming(saved(imb_savebmp, dir, "a.bmp"), 32767, 32767),
       "BMP: the 822-byte file is shorter than its 32767 rows", false},
      {"claims.dds", dds_dxt1(32764, 32764, 64), "DDS: the 32764 x 32764 picture needs", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const HostileLoad load = load_hostile_file(dir, row.name, row.bytes);
    EXPECT_TRUE(refused_once_by_name(load));
    EXPECT_NE(load.messages.find(row.message), std::string::npos) << load.messages;
    EXPECT_LT(load.peak_bytes, size_t(16) << 20);
    const HostileLoad probe = load_hostile_file(dir, row.name, row.bytes, IMBUF_TEST);
    EXPECT_EQ(probe.loaded, row.probe_reads);
  }
  /* Neither the guarded allocator nor a library's own got near the claims. */
  EXPECT_LT(max_resident_bytes(), size_t(512) << 20);
}

TEST_F(LoadBudget, ThePreferenceSetsTheBudgetOfEveryReader)
{
  constexpr int width = 1200, height = 1000;
  const struct {
    const char *name;
    Bytes bytes;
    const char *kind;
  } rows[] = {
      {"wide.jpg", saved(imb_savejpeg, dir, "w.jpg", width, height), "JPEG"},
      {"wide.png", saved(imb_savepng, dir, "w.png", width, height), "PNG"},
      {"wide.tif", saved(imb_savetiff, dir, "w.tif", width, height), "TIFF"},
      {"wide.rgb", saved(imb_saveiris, dir, "w.rgb", width, height), "Iris"},
      {"wide.bmp", saved(imb_savebmp, dir, "w.bmp", width, height), "BMP"},
      {"wide.tga", saved(imb_savetarga, dir, "w.tga", width, height), "Targa"},
      {"wide.hdr", saved(imb_savehdr, dir, "w.hdr", width, height), "Radiance"},
      {"wide.cin", saved(imb_savecineon, dir, "w.cin", width, height), "Cineon"},
      {"wide.dpx", saved(imb_savedpx, dir, "w.dpx", width, height), "DPX"},
      {"wide.exr", saved(imb_save_openexr, dir, "w.exr", width, height), "OpenEXR"},
      {"wide.dds", dds_dxt1(width, height, (width / 4) * (height / 4) * 8), "DDS"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    PixelLimit limit(1);
    EXPECT_EQ(IMB_load_pixel_budget(), size_t(1000000));
    const HostileLoad refused = load_hostile_file(dir, row.name, row.bytes);
    EXPECT_TRUE(refused_once_by_name(refused));
    EXPECT_NE(refused.messages.find(std::string(row.kind) + " picture of 1200 x 1000 pixels is "
                                    "above the load budget of 1000000 pixels (the Image Pixel "
                                    "Limit preference raises it)"),
              std::string::npos)
        << refused.messages;
    /* The file's bytes are held while it is read, its pixels never were. */
    EXPECT_LT(refused.peak_bytes, row.bytes.size() + (size_t(1) << 20));

    limit.megapixels = 2;
    const HostileLoad loaded = load_hostile_file(dir, row.name, row.bytes);
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.width, width);
    EXPECT_EQ(loaded.height, height);
    EXPECT_EQ(loaded.messages, "");
  }
  PixelLimit limit(0);
  EXPECT_EQ(IMB_load_pixel_budget(), IMB_DEFAULT_PIXEL_BUDGET);
}

TEST_F(LoadBudget, BytesWithoutAFileAreRefusedUnderTheNameTheyStandFor)
{
  const Bytes png = saved(imb_savepng, dir, "w.png", 1200, 1000);
  PixelLimit limit(1);
  const std::string refusal =
      ": PNG picture of 1200 x 1000 pixels is above the load budget of 1000000 pixels (the Image "
      "Pixel Limit preference raises it)\n";
  const struct {
    const char *name;
    std::string message;
  } rows[] = {
      {"//tex/w.png (packed)", "//tex/w.png (packed)" + refusal},
      {nullptr, "picture in memory" + refusal},
  };
  for (const auto &row : rows) {
    testing::internal::CaptureStderr();
    ImBuf *ibuf =
        IMB_imbuf_load_memory_named(png.data(), png.size(), IMBUF_BYTE_PIXELS, row.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
    EXPECT_EQ(ibuf, nullptr);
    IMB_imbuf_release(ibuf);
  }
}
