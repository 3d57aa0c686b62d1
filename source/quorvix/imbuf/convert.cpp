#include "IMB_convert.h"

#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"
#include "QVI_rand.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

unsigned char IMB_unit_float_to_byte(float v)
{
  /* v x 255 + 0.5 is at least 255 for every v above 254.5 / 255 and at most 0.5 for every v at
   * or below 0, so clamping it gives the rule without branches; NaN fails both comparisons and
   * becomes 0. */
  float t = v * 255.0f + 0.5f;
  t = t > 0.0f ? t : 0.0f;
  t = t < 255.0f ? t : 255.0f;
  return (unsigned char)t;
}

static unsigned char imb_linear_to_srgb_byte_exact(float v)
{
  return IMB_unit_float_to_byte(QVI_color_linear_to_srgb(v));
}

/* Linear float to sRGB byte without a power per value. The composed mapping is a monotone step
 * function of the input, so it is fixed by the 255 smallest inputs that reach each byte
 * (found once by bisection over the float bit patterns with the exact formula). A bucket of the
 * top 16 bits of the input (sign, exponent, 7 mantissa bits: 1/128 of an octave) rises by less
 * than one byte step over its width anywhere on the curve, so the byte at the bucket's start
 * plus at most one threshold comparison gives the exact result. */
namespace
{
struct SrgbByteTable {
  /* first_bits[k]: bit pattern of the smallest input giving byte k (k >= 1); positive floats
   * order like their patterns. first_bits[256] ends the comparisons. */
  uint32_t first_bits[257];
  unsigned char bucket_start[0x3F81];

  SrgbByteTable()
  {
    first_bits[0] = 0;
    for (int k = 1; k < 256; k++) {
      uint32_t lo = 1, hi = 0x3F800000u; /* the byte at 1.0 is 255 */
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        float v;
        std::memcpy(&v, &mid, 4);
        if (imb_linear_to_srgb_byte_exact(v) >= k) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      first_bits[k] = lo;
    }
    first_bits[256] = 0xFFFFFFFFu;
    for (uint32_t b = 0; b < 0x3F81; b++) {
      const uint32_t bits = b << 16;
      float v;
      std::memcpy(&v, &bits, 4);
      bucket_start[b] = imb_linear_to_srgb_byte_exact(v);
    }
  }

  unsigned char lookup(float v) const
  {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    /* Negative values and NaN give 0; everything from the input of byte 255 on gives 255. */
    bits = (int32_t(bits) < 0 || bits > 0x7F800000u) ? 0 : bits;
    bits = bits < first_bits[255] ? bits : first_bits[255];
    unsigned int k = bucket_start[bits >> 16];
    k += bits >= first_bits[k + 1] ? 1 : 0;
    return (unsigned char)k;
  }
};

struct SrgbToLinearTable {
  float value[256];
  SrgbToLinearTable()
  {
    for (int i = 0; i < 256; i++) {
      value[i] = QVI_color_srgb_to_linear(float(i) * (1.0f / 255.0f));
    }
  }
};
} // namespace

static const SrgbByteTable &imb_srgb_byte_table()
{
  static const SrgbByteTable table;
  return table;
}

static const SrgbToLinearTable &imb_srgb_to_linear_table()
{
  static const SrgbToLinearTable table;
  return table;
}

void IMB_float_pixels_to_bytes_srgb(const float *rectf, unsigned char *rect, size_t count)
{
  const SrgbByteTable &table = imb_srgb_byte_table();
  for (size_t i = 0; i < count; i++, rectf += 4, rect += 4) {
    rect[0] = table.lookup(rectf[0]);
    rect[1] = table.lookup(rectf[1]);
    rect[2] = table.lookup(rectf[2]);
    rect[3] = IMB_unit_float_to_byte(rectf[3]);
  }
}

/* Dither noise: each thread its own generator, seeded differently per thread, so threads
 * converting at once neither race on one state nor repeat each other's noise. */
static float imb_dither_random()
{
  static std::atomic<unsigned int> next_seed{1};
  thread_local RNG rng = {0};
  thread_local bool seeded = false;
  if (!seeded) {
    QVI_rng_seed_hashed(&rng, next_seed.fetch_add(1, std::memory_order_relaxed));
    seeded = true;
  }
  return QVI_rng_float(&rng);
}

static size_t imb_pixels(const ImBuf *ibuf)
{
  return size_t(ibuf->width > 0 ? ibuf->width : 0) * size_t(ibuf->height > 0 ? ibuf->height : 0);
}

void IMB_float_to_byte_rect(ImBuf *ibuf)
{
  if (!ibuf || !ibuf->float_pixels) {
    return;
  }
  if (!ibuf->byte_pixels && !imb_addrectImBuf(ibuf)) {
    return;
  }
  const size_t count = imb_pixels(ibuf);
  const int channels = ibuf->channel_count;
  const int profile = ibuf->colour_profile;
  const float dither = ibuf->dither_amount / 255.0f;
  const float *from = ibuf->float_pixels;
  unsigned char *to = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);

  if (channels == 1) {
    for (size_t i = 0; i < count; i++, to += 4) {
      const unsigned char v = IMB_unit_float_to_byte(from[i]);
      to[0] = to[1] = to[2] = to[3] = v;
    }
    return;
  }
  if (profile == 1) {
    if (channels == 4 && dither == 0.0f) {
      IMB_float_pixels_to_bytes_srgb(from, to, count);
      return;
    }
    if (channels == 4) {
      for (size_t i = 0; i < count; i++, from += 4, to += 4) {
        const float d = (imb_dither_random() - 0.5f) * dither;
        for (int c = 0; c < 3; c++) {
          to[c] = IMB_unit_float_to_byte(QVI_color_linear_to_srgb(from[c]) + d);
        }
        to[3] = IMB_unit_float_to_byte(from[3] + d);
      }
      return;
    }
    if (channels == 3) {
      const SrgbByteTable &table = imb_srgb_byte_table();
      for (size_t i = 0; i < count; i++, from += 3, to += 4) {
        to[0] = table.lookup(from[0]);
        to[1] = table.lookup(from[1]);
        to[2] = table.lookup(from[2]);
        to[3] = 255;
      }
    }
    return;
  }
  if (profile != 0 && profile != 2) {
    return;
  }
  if (channels == 3) {
    for (size_t i = 0; i < count; i++, from += 3, to += 4) {
      to[0] = IMB_unit_float_to_byte(from[0]);
      to[1] = IMB_unit_float_to_byte(from[1]);
      to[2] = IMB_unit_float_to_byte(from[2]);
      to[3] = 255;
    }
    return;
  }
  /* Four values a pixel need four floats a pixel: two-channel arrays are left alone, wider ones
   * give their first four. */
  if (channels < 4) {
    return;
  }
  for (size_t i = 0; i < count; i++, from += channels, to += 4) {
    const float d = dither != 0.0f ? (imb_dither_random() - 0.5f) * dither : 0.0f;
    for (int c = 0; c < 4; c++) {
      to[c] = IMB_unit_float_to_byte(from[c] + d);
    }
  }
}

void IMB_byte_to_float_rect(ImBuf *ibuf)
{
  if (!ibuf || !ibuf->byte_pixels) {
    return;
  }
  if (!ibuf->float_pixels && !imb_addrectfloatImBuf(ibuf)) {
    return;
  }
  /* An owner's float array of another width keeps its stride; it gets the first channels. */
  const int stride = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
  const int written = stride < 4 ? stride : 4;
  const size_t count = imb_pixels(ibuf);
  const unsigned char *from = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  float *to = ibuf->float_pixels;
  const float *linear = imb_srgb_to_linear_table().value;
  const bool curve = ibuf->colour_profile != 0;
  for (size_t i = 0; i < count; i++, from += 4, to += stride) {
    float px[4];
    for (int c = 0; c < 3; c++) {
      px[c] = curve ? linear[from[c]] : float(from[c]) * (1.0f / 255.0f);
    }
    px[3] = float(from[3]) * (1.0f / 255.0f);
    for (int c = 0; c < written; c++) {
      to[c] = px[c];
    }
  }
}

void IMB_premultiply_bytes(unsigned int *rect, int planes, int width, int height)
{
  if (!rect || width <= 0 || height <= 0) {
    return;
  }
  unsigned char *px = reinterpret_cast<unsigned char *>(rect);
  const size_t count = size_t(width) * size_t(height);
  if (planes == 24) {
    for (size_t i = 0; i < count; i++) {
      px[4 * i + 3] = 255;
    }
    return;
  }
  for (size_t i = 0; i < count; i++, px += 4) {
    const unsigned int a = px[3];
    px[0] = (unsigned char)((px[0] * a) >> 8);
    px[1] = (unsigned char)((px[1] * a) >> 8);
    px[2] = (unsigned char)((px[2] * a) >> 8);
  }
}

void IMB_premultiply_floats(float *rectf, int planes, int width, int height)
{
  if (!rectf || width <= 0 || height <= 0) {
    return;
  }
  const size_t count = size_t(width) * size_t(height);
  if (planes == 24) {
    for (size_t i = 0; i < count; i++) {
      rectf[4 * i + 3] = 1.0f;
    }
    return;
  }
  for (size_t i = 0; i < count; i++, rectf += 4) {
    rectf[0] *= rectf[3];
    rectf[1] *= rectf[3];
    rectf[2] *= rectf[3];
  }
}

void IMB_premultiply_pixels(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  IMB_premultiply_bytes(ibuf->byte_pixels, ibuf->planes, ibuf->width, ibuf->height);
  /* Four floats a pixel are read; arrays of other widths are not premultiplied. */
  if (ibuf->channel_count == 4) {
    IMB_premultiply_floats(ibuf->float_pixels, ibuf->planes, ibuf->width, ibuf->height);
  }
}

void IMB_rgba_abgr_swap(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  const size_t count = imb_pixels(ibuf);
  if (ibuf->byte_pixels) {
    unsigned int *px = ibuf->byte_pixels;
    for (size_t i = 0; i < count; i++) {
      px[i] = __builtin_bswap32(px[i]);
    }
  }
  if (ibuf->float_pixels && ibuf->channel_count == 4) {
    float *px = ibuf->float_pixels;
    for (size_t i = 0; i < count; i++, px += 4) {
      float t = px[0];
      px[0] = px[3];
      px[3] = t;
      t = px[1];
      px[1] = px[2];
      px[2] = t;
    }
  }
}

/* Swaps rows i and height - 1 - i of an array of rows of row_bytes each. */
static bool imb_flip_rows(void *pixels, size_t row_bytes, int height, const char *tag)
{
  void *line = MEM_alloc_block(row_bytes ? row_bytes : 1, tag);
  if (!line) {
    return false;
  }
  unsigned char *base = static_cast<unsigned char *>(pixels);
  for (int i = 0; i < height / 2; i++) {
    unsigned char *top = base + size_t(height - 1 - i) * row_bytes;
    unsigned char *bottom = base + size_t(i) * row_bytes;
    std::memcpy(line, bottom, row_bytes);
    std::memcpy(bottom, top, row_bytes);
    std::memcpy(top, line, row_bytes);
  }
  MEM_free_block(line);
  return true;
}

int IMB_flip_vertical(ImBuf *ibuf)
{
  if (!ibuf || ibuf->width <= 0 || ibuf->height <= 0) {
    return ibuf ? 1 : 0;
  }
  if (ibuf->byte_pixels &&
      !imb_flip_rows(ibuf->byte_pixels, size_t(ibuf->width) * 4, ibuf->height, "linebuf")) {
    return 0;
  }
  const int channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
  if (ibuf->float_pixels &&
      !imb_flip_rows(ibuf->float_pixels, size_t(ibuf->width) * size_t(channels) * sizeof(float),
                     ibuf->height, "linebuff")) {
    return 0;
  }
  return 1;
}

void IMB_flip_horizontal(ImBuf *ibuf)
{
  if (!ibuf || ibuf->width <= 1 || ibuf->height <= 0) {
    return;
  }
  const int width = ibuf->width;
  for (int y = 0; y < ibuf->height; y++) {
    if (ibuf->byte_pixels) {
      unsigned int *row = ibuf->byte_pixels + size_t(y) * size_t(width);
      for (int a = 0, b = width - 1; a < b; a++, b--) {
        const unsigned int t = row[a];
        row[a] = row[b];
        row[b] = t;
      }
    }
    if (ibuf->float_pixels) {
      const int ch = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
      float *row = ibuf->float_pixels + size_t(y) * size_t(width) * size_t(ch);
      for (int a = 0, b = width - 1; a < b; a++, b--) {
        for (int c = 0; c < ch; c++) {
          const float t = row[a * ch + c];
          row[a * ch + c] = row[b * ch + c];
          row[b * ch + c] = t;
        }
      }
    }
  }
}

/* The fields are alternate rows, row 0 in the first. Separated, the first field fills rows
 * 0 .. h/2 - 1 and the second the h/2 rows above; a last odd row stays where it was. */
void de_interlace(ImBuf *ibuf)
{
  if (!ibuf || (ibuf->kind_flags & IMBUF_FIELDS)) {
    return;
  }
  const int half = ibuf->height / 2;
  if (ibuf->byte_pixels && half > 0 && ibuf->width > 0) {
    const size_t row = size_t(ibuf->width);
    unsigned int *scratch =
        static_cast<unsigned int *>(MEM_alloc_block(row * 4 * size_t(half) * 2, "de_interlace"));
    if (!scratch) {
      return;
    }
    for (int y = 0; y < half; y++) {
      std::memcpy(scratch + size_t(y) * row, ibuf->byte_pixels + size_t(2 * y) * row, row * 4);
      std::memcpy(scratch + size_t(half + y) * row, ibuf->byte_pixels + size_t(2 * y + 1) * row,
                  row * 4);
    }
    std::memcpy(ibuf->byte_pixels, scratch, row * 4 * size_t(half) * 2);
    MEM_free_block(scratch);
  }
  ibuf->kind_flags |= IMBUF_FIELDS;
  ibuf->height = short(half);
}

void interlace(ImBuf *ibuf)
{
  /* Doubling the height of a picture that holds one field would run past its arrays. */
  if (!ibuf || !(ibuf->kind_flags & IMBUF_FIELDS)) {
    return;
  }
  const int half = ibuf->height;
  if (ibuf->byte_pixels && half > 0 && ibuf->width > 0) {
    const size_t row = size_t(ibuf->width);
    unsigned int *scratch =
        static_cast<unsigned int *>(MEM_alloc_block(row * 4 * size_t(half) * 2, "interlace"));
    if (!scratch) {
      return;
    }
    std::memcpy(scratch, ibuf->byte_pixels, row * 4 * size_t(half) * 2);
    for (int y = 0; y < half; y++) {
      std::memcpy(ibuf->byte_pixels + size_t(2 * y) * row, scratch + size_t(y) * row, row * 4);
      std::memcpy(ibuf->byte_pixels + size_t(2 * y + 1) * row, scratch + size_t(half + y) * row,
                  row * 4);
    }
    MEM_free_block(scratch);
  }
  ibuf->kind_flags &= ~IMBUF_FIELDS;
  ibuf->height = short(half * 2);
}
