/* Windows bitmaps: uncompressed 16, 24 and 32 bits per pixel on reading, 24 bits on writing.
 * The info header follows a "BM" file header or stands alone; the pixel rows follow it. Rows are
 * stored bottom first unless the height is negative. */
#include "formats_intern.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Turns a bitmap held in memory into a picture with four bytes per pixel, and writes such a
// picture to disk. Recognition and loading share bmp_info_offset, bmp_parse_info and
// bmp_info_check, so a header that was claimed meets the same test again when it is loaded. The
// loader then checks depth, dimensions and length, in that order, before it allocates pixels. The
// saver builds its 54-byte header directly. Nothing is kept between calls.
constexpr int BMP_FILE_HEADER_LEN = 14;
// bmp_parse_info reads the first 36 bytes of the info header, so a block of this length covers
// every field it takes.
constexpr int BMP_INFO_HEADER_MIN = 40;

namespace
{
struct BmpInfo {
  uint32_t header_size;
  int32_t width, height;
  uint16_t planes, bit_count;
  uint32_t compression;
  uint32_t colours_used;
};
} // namespace

// Each byte is widened before the shift, so a top byte of 0x80 or more never lands in the sign bit
// of an int. The result does not depend on the host's byte order.
static uint32_t bmp_u32(const unsigned char *p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

static uint16_t bmp_u16(const unsigned char *p)
{
  return uint16_t(p[0] | (p[1] << 8));
}

// Reads two bytes, which the caller must have. The later offsets are counted from the result, 14
// or 0.
static size_t bmp_info_offset(const unsigned char *data)
{
  return (data[0] == 'B' && data[1] == 'M') ? BMP_FILE_HEADER_LEN : 0;
}

static BmpInfo bmp_parse_info(const unsigned char *p)
{
  BmpInfo info;
  info.header_size = bmp_u32(p);
  info.width = int32_t(bmp_u32(p + 4));
  // The sign carries the row order, so the unsigned word is turned back into a signed one:
  // 0xFFFFFFFE becomes -2, two rows stored top first.
  info.height = int32_t(bmp_u32(p + 8));
  info.planes = bmp_u16(p + 12);
  info.bit_count = bmp_u16(p + 14);
  info.compression = bmp_u32(p + 16);
  info.colours_used = bmp_u32(p + 32);
  return info;
}

/* Every count of 16 or more is claimed; the loader refuses, with a message, those it cannot
 * decode, so that no other format takes such a file. */
static bool bmp_info_check(const BmpInfo &info)
{
  return info.header_size >= BMP_INFO_HEADER_MIN && info.compression == 0 &&
         info.colours_used == 0 && info.bit_count >= 16;
}

// No length is passed in. After a "BM" prefix the parser reads as far as 14 + 36 bytes, so the
// buffer must hold at least 50.
int imb_bmp_header_check(const unsigned char *header)
{
  return header && bmp_info_check(bmp_parse_info(header + bmp_info_offset(header)));
}

int imb_is_a_bmp(const unsigned char *header)
{
  return imb_bmp_header_check(header);
}

ImBuf *imb_loadbmp(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 2) {
    return nullptr;
  }
  const size_t info_at = bmp_info_offset(data);
  // Must come before bmp_parse_info, which checks no lengths: a "BM" file needs 54 bytes, a bare
  // header 40.
  if (size < info_at + BMP_INFO_HEADER_MIN) {
    return nullptr;
  }
  const BmpInfo info = bmp_parse_info(data + info_at);
  if (!bmp_info_check(info)) {
    return nullptr;
  }
  if (info.bit_count != 16 && info.bit_count != 24 && info.bit_count != 32) {
    std::fprintf(stderr, "imb_loadbmp: %u bits per pixel are not read (only 16, 24 and 32)\n",
                 unsigned(info.bit_count));
    return nullptr;
  }
  const bool top_down = info.height < 0;
  const int64_t width = info.width;
  // Widened before the negation, because -2147483648 has no positive counterpart in 32 bits.
  const int64_t height = top_down ? -int64_t(info.height) : int64_t(info.height);
  if (width < 1 || width > IMB_LOAD_MAX_SIZE || height < 1 || height > IMB_LOAD_MAX_SIZE) {
    std::fprintf(stderr, "imb_loadbmp: a %lldx%lld picture is not read\n", (long long)width,
                 (long long)height);
    return nullptr;
  }
  const size_t bytes_pp = info.bit_count / 8;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a stride of
  // 16.
  const size_t stride = (size_t(width) * bytes_pp + 3) & ~size_t(3);
  const size_t pixels_at = info_at + size_t(info.header_size);
  // Testing pixels_at first keeps the subtraction from wrapping, and dividing avoids a large
  // product of stride and height. The last row must have its padding too.
  if (pixels_at > size || (size - pixels_at) / stride < size_t(height)) {
    imb_load_refuse("BMP: the %zu-byte file is shorter than its %lld rows", size,
                    (long long)height);
    return nullptr;
  }

  const bool test = (flags & IMBUF_TEST) != 0;
  // A test call allocates no pixels, so the size limit is not applied to it.
  if (!test && !imb_load_size_allowed("BMP", uint64_t(width), uint64_t(height))) {
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(int(width), int(height), (unsigned char)info.bit_count,
                                 test ? 0 : IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  ibuf->file_type = IMBUF_FTYPE_BMP;
  ibuf->colour_profile = 2;
  if (test) {
    return ibuf;
  }

  unsigned char *rect = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int64_t row = 0; row < height; row++) {
    const unsigned char *src = data + pixels_at + size_t(row) * stride;
    // Picture row 0 is the bottom one. Bottom-first files keep their row numbers, while the first
    // row of a top-down file of 10 goes to y = 9.
    const int64_t y = top_down ? height - 1 - row : row;
    unsigned char *dst = rect + size_t(y) * size_t(width) * 4;
    for (int64_t x = 0; x < width; x++, dst += 4) {
      switch (info.bit_count) {
      case 16: {
        // Five bits per channel with red highest; bit 15 is ignored. The shift by 3 maps 31 to
        // 248, so 0x7C00 becomes 248, 0, 0.
        const unsigned v = bmp_u16(src + 2 * x);
        dst[0] = (unsigned char)(((v >> 10) & 0x1F) << 3);
        dst[1] = (unsigned char)(((v >> 5) & 0x1F) << 3);
        dst[2] = (unsigned char)((v & 0x1F) << 3);
        dst[3] = 255;
        break;
      }
      case 24:
        dst[0] = src[3 * x + 2];
        dst[1] = src[3 * x + 1];
        dst[2] = src[3 * x];
        dst[3] = 255;
        break;
      default:
        dst[0] = src[4 * x + 2];
        dst[1] = src[4 * x + 1];
        dst[2] = src[4 * x];
        dst[3] = src[4 * x + 3];
        break;
      }
    }
  }
  return ibuf;
}

static void bmp_put_u32(unsigned char *p, uint32_t v)
{
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)((v >> 8) & 0xFF);
  p[2] = (unsigned char)((v >> 16) & 0xFF);
  p[3] = (unsigned char)(v >> 24);
}

int imb_savebmp(ImBuf *ibuf, const char *path, int /*flags*/)
{
  if (!ibuf) {
    return 0;
  }
  // Tested before the file is opened, since mode "wb" would empty an existing file.
  if (!ibuf->byte_pixels || !path) {
    std::fprintf(stderr, "imb_savebmp: %s: %s\n", path ? imb_save_target_name(path) : "(no path)",
                 path ? "the picture has no byte pixels" : "BMP is saved only to files");
    return 0;
  }
  const size_t width = size_t(ibuf->width > 0 ? ibuf->width : 0);
  const size_t height = size_t(ibuf->height > 0 ? ibuf->height : 0);
  // The outer remainder turns 4 into 0: 5 pixels make 15 bytes and 1 of padding, 4 pixels make 12
  // bytes and none.
  const size_t padding = (4 - (3 * width) % 4) % 4;

  unsigned char header[54] = {0};
  header[0] = 'B';
  header[1] = 'M';
  bmp_put_u32(header + 10, 54);
  bmp_put_u32(header + 14, 40);
  bmp_put_u32(header + 18, uint32_t(width));
  bmp_put_u32(header + 22, uint32_t(height));
  header[26] = 1;
  header[28] = 24;
  bmp_put_u32(header + 34, uint32_t(height * (3 * width + padding) + 54));

  FILE *file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "imb_savebmp: %s: %s\n", imb_save_target_name(path), std::strerror(errno));
    return 0;
  }
  bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
  const unsigned char *rect = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  unsigned char row_end[3] = {0, 0, 0};
  for (size_t y = 0; ok && y < height; y++) {
    const unsigned char *src = rect + y * width * 4;
    for (size_t x = 0; ok && x < width; x++, src += 4) {
      const unsigned char bgr[3] = {src[2], src[1], src[0]};
      ok = std::fwrite(bgr, 1, 3, file) == 3;
    }
    // Without padding fwrite is asked for 0 bytes and returns 0, which still counts as success.
    ok = ok && std::fwrite(row_end, 1, padding, file) == padding;
  }
  if (!ok) {
    std::fprintf(stderr, "imb_savebmp: %s: %s\n", imb_save_target_name(path), std::strerror(errno));
  }
  // Buffered bytes may reach the disk only now, so a failed close is a failed save. The file is
  // closed whatever ok holds; only a second message is suppressed.
  if (std::fclose(file) != 0 && ok) {
    std::fprintf(stderr, "imb_savebmp: %s: %s\n", imb_save_target_name(path), std::strerror(errno));
    ok = false;
  }
  return ok ? 1 : 0;
}
