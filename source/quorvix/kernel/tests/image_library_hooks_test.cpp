/*
 * Checks that the table of image library functions is filled without an installing call, and that
 * its functions do real work. The second test saves two pixels as a PNG, then loads them from the
 * path and from memory; PNG is lossless, so the eight bytes must come back unchanged.
 */
#include "QKE_image_hooks.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

/* The kernel reads files and movies through these slots without anyone installing them. */
TEST(ImageLibraryHooks, PointAtTheImageLibraryFromTheStart)
{
  const QKE_ImageLibraryHooks &hooks = QKE_image_library_hooks;
  EXPECT_NE(hooks.load_file, nullptr);
  EXPECT_NE(hooks.load_memory, nullptr);
  EXPECT_NE(hooks.save_file, nullptr);
}

TEST(ImageLibraryHooks, SaveAndLoadRoundTripThroughTheSlots)
{
  char dir[] = "/tmp/qv_kernel_imlib_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/two.png";
  const QKE_ImageLibraryHooks &hooks = QKE_image_library_hooks;

  ImBuf *ibuf = IMB_imbuf_create(2, 1, 32, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  const unsigned char px[8] = {10, 20, 30, 255, 200, 100, 50, 255};
  std::memcpy(ibuf->byte_pixels, px, sizeof(px));
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(hooks.save_file(ibuf, path.c_str(), IMBUF_BYTE_PIXELS), 1);
  IMB_imbuf_release(ibuf);

  ImBuf *loaded = hooks.load_file(path.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->width, 2);
  EXPECT_EQ(std::memcmp(loaded->byte_pixels, px, sizeof(px)), 0);
  IMB_byte_to_float_rect(loaded);
  ASSERT_NE(loaded->float_pixels, nullptr);
  const float srgb = 200.0f / 255.0f;
  // Float 4 is the red of the second pixel. Its byte 200 is 0.784 as sRGB and about 0.578 as
  // linear light, so a plain division by 255 would fail here.
  EXPECT_NEAR(loaded->float_pixels[4], std::pow((srgb + 0.055f) / 1.055f, 2.4f), 1e-3f)
      << "the library's conversion: sRGB bytes to linear floats";
  IMB_imbuf_release(loaded);

  std::vector<unsigned char> bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      bytes.push_back(static_cast<unsigned char>(c));
    }
    std::fclose(f);
  }
  // The same file now comes from a byte array, so both loaders must agree on the pixels.
  ImBuf *from_memory = hooks.load_memory(bytes.data(), bytes.size(), IMBUF_BYTE_PIXELS, "two");
  ASSERT_NE(from_memory, nullptr);
  EXPECT_EQ(std::memcmp(from_memory->byte_pixels, px, sizeof(px)), 0);
  IMB_imbuf_release(from_memory);

  // The file has to go first, because rmdir removes an empty folder only.
  std::remove(path.c_str());
  rmdir(dir);
}
