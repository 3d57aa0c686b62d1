/* The pixel budget of loads: small legal files claiming 32767 x 32767 pixels are refused with one
 * line naming the file and the size, before their pixels are allocated; the preference raises
 * the budget. */
#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "formats/formats_intern.h"
#include "imbuf_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace imb_test;

namespace
{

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

} // namespace

TEST(LoadBudget, SmallFilesClaimingHugePicturesAreRefusedByName)
{
  if (!imb_tiff_library_available()) {
    libtiff_init();
  }
  ScratchDir dir;
  const struct {
    const char *name;
    Bytes bytes;
    const char *size;
  } rows[] = {
      {"claims.jpg", jpeg_claiming(saved(imb_savejpeg, dir, "a.jpg"), 32767, 32767),
       "JPEG picture of 32767 x 32767 pixels"},
      {"claims.png", png_claiming(saved(imb_savepng, dir, "a.png"), 32767, 32767),
       "PNG picture of 32767 x 32767 pixels"},
      {"claims.tif", tiff_claiming(saved(imb_savetiff, dir, "a.tif"), 32767, 20000),
       "TIFF picture of 32767 x 20000 pixels"},
      {"claims.rgb", iris_claiming(32767, 32767), "Iris picture of 32767 x 32767 pixels"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const HostileLoad load = load_hostile_file(dir, row.name, row.bytes);
    EXPECT_TRUE(refused_once_by_name(load));
    EXPECT_NE(load.messages.find(row.size), std::string::npos) << load.messages;
    EXPECT_NE(load.messages.find("budget of 134217728 pixels"), std::string::npos);
    EXPECT_LT(load.peak_bytes, size_t(16) << 20);
    /* A type probe allocates no pixels and is not refused. */
    const HostileLoad probe = load_hostile_file(dir, row.name, row.bytes, IMBUF_TEST);
    EXPECT_TRUE(probe.loaded);
  }
}

TEST(LoadBudget, ThePreferenceRaisesAndLowersTheBudget)
{
  ScratchDir dir;
  const Bytes png = saved(imb_savepng, dir, "wide.png", 1500, 1000);
  int megapixels = 1;
  IMB_userdef_pixel_limit = &megapixels;
  EXPECT_EQ(IMB_load_pixel_budget(), size_t(1000000));
  const HostileLoad refused = load_hostile_file(dir, "wide.png", png);
  EXPECT_TRUE(refused_once_by_name(refused));
  EXPECT_NE(refused.messages.find("PNG picture of 1500 x 1000 pixels is above the load budget of "
                                  "1000000 pixels"),
            std::string::npos)
      << refused.messages;
  megapixels = 2;
  const HostileLoad loaded = load_hostile_file(dir, "wide.png", png);
  EXPECT_TRUE(loaded.loaded);
  EXPECT_EQ(loaded.messages, "");
  megapixels = 0; /* the default */
  EXPECT_EQ(IMB_load_pixel_budget(), IMB_DEFAULT_PIXEL_BUDGET);
  IMB_userdef_pixel_limit = nullptr;
}
