/*
 * Combines, copies and fills rectangles of pixels, for 8-bit and float images alike. A combine
 * first clips the rectangle against both images, then goes row by row, handling the byte plane and
 * the float plane independently, each only if both images have it. Plain copies and the byte mix
 * run inline, while the other modes go through the per-pixel functions with the source's alpha as
 * the factor. The fills write a colour directly: one over the whole image, the other blended over
 * an area of raw arrays.
 */
#include "IMB_rect.h"

#include "IMB_convert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

/* 8-bit arithmetic: a value times f is (value x f) / 255, full is 255. */

static int imb_sum_rgb(const unsigned char *p)
{
  return p[0] + p[1] + p[2];
}

// Blends s2 over s1 by factor, 0 to 255. A factor of 0 returns s1 untouched, alpha included; other
// values are clamped, so a negative one still goes through the blend with a weight of 0.
unsigned int IMB_combine_pixel_bytes(unsigned int s1, unsigned int s2, int factor, int mode)
{
  if (factor == 0) {
    return s1;
  }
  if (factor < 0) {
    factor = 0;
  } else if (factor > 255) {
    factor = 255;
  }
  const int f = factor;
  unsigned char a[4], b[4], r[4];
  std::memcpy(a, &s1, 4);
  std::memcpy(b, &s2, 4);
  std::memcpy(r, a, 4);
  // Alpha accumulates instead of being mixed: 200 with a second alpha of 128 at f 128 gives 200 +
  // 64 = 264, held at 255.
  const int added_alpha = std::min(255, a[3] + (b[3] * f) / 255);

  auto mix = [&]() {
    for (int c = 0; c < 3; c++) {
      // Truncated, not rounded: a 100, b 200 and f 128 give (25600 + 12700) / 255 = 150.
      r[c] = (unsigned char)((f * b[c] + (255 - f) * a[c]) / 255);
    }
  };
  switch (mode) {
  case IMB_BLEND_MIX:
    mix();
    break;
  case IMB_BLEND_ADD:
    for (int c = 0; c < 3; c++) {
      r[c] = (unsigned char)std::min(255, a[c] + (b[c] * f) / 255);
    }
    break;
  case IMB_BLEND_SUB:
    for (int c = 0; c < 3; c++) {
      r[c] = (unsigned char)std::max(0, a[c] - (b[c] * f) / 255);
    }
    break;
  case IMB_BLEND_MUL:
    for (int c = 0; c < 3; c++) {
      // The product is scaled back to 8 bits before it is weighted, so it truncates twice: a 200,
      // b 100, f 128 give 78 for the product, then (9984 + 25400) / 255 = 138.
      r[c] = (unsigned char)((f * ((a[c] * b[c]) / 255) + a[c] * (255 - f)) / 255);
    }
    break;
  case IMB_BLEND_LIGHTEN:
    // The brighter pixel is chosen as a whole by its RGB sum, not channel by channel; on a tie it
    // mixes, as darken does.
    if (imb_sum_rgb(b) >= imb_sum_rgb(a)) {
      mix();
    }
    break;
  case IMB_BLEND_DARKEN:
    if (imb_sum_rgb(a) >= imb_sum_rgb(b)) {
      mix();
    }
    break;
  case IMB_BLEND_ERASE_ALPHA:
    r[3] = (unsigned char)std::max(0, a[3] - (b[3] * f) / 255);
    break;
  default:
    break;
  }
  // An unknown mode also lands here: it keeps s1's colour but still gains alpha.
  if (mode != IMB_BLEND_ERASE_ALPHA) {
    r[3] = (unsigned char)added_alpha;
  }
  unsigned int out;
  std::memcpy(&out, r, 4);
  return out;
}

// The float counterpart, with full at 1.0. Unlike the byte version it does not clamp factor, so a
// factor above 1 extrapolates in the mix.
void IMB_combine_pixel_floats(float result[4], const float s1[4], const float s2[4], float factor,
                              int mode)
{
  const float f = factor;
  // Results gather in a local copy and are written last, so result may be the same array as s1 or
  // s2; IMB_rect_combine relies on this.
  float r[4] = {s1[0], s1[1], s1[2], s1[3]};
  if (f == 0.0f) {
    std::memcpy(result, r, sizeof(r));
    return;
  }
  const float added_alpha = std::min(1.0f, s1[3] + s2[3] * f);
  auto mix = [&]() {
    for (int c = 0; c < 3; c++) {
      r[c] = s1[c] * (1.0f - f) + s2[c] * f;
    }
  };
  switch (mode) {
  case IMB_BLEND_MIX:
    mix();
    break;
  case IMB_BLEND_ADD:
    for (int c = 0; c < 3; c++) {
      r[c] = std::min(1.0f, s1[c] + s2[c] * f);
    }
    break;
  case IMB_BLEND_SUB:
    for (int c = 0; c < 3; c++) {
      r[c] = std::max(0.0f, s1[c] - s2[c] * f);
    }
    break;
  case IMB_BLEND_MUL:
    for (int c = 0; c < 3; c++) {
      r[c] = s1[c] * (1.0f - f) + (s1[c] * s2[c]) * f;
    }
    break;
  case IMB_BLEND_LIGHTEN:
    if (s2[0] + s2[1] + s2[2] >= s1[0] + s1[1] + s1[2]) {
      mix();
    }
    break;
  case IMB_BLEND_DARKEN:
    if (s1[0] + s1[1] + s1[2] >= s2[0] + s2[1] + s2[2]) {
      mix();
    }
    break;
  case IMB_BLEND_ERASE_ALPHA:
    r[3] = std::max(0.0f, s1[3] - s2[3] * f);
    break;
  default:
    break;
  }
  if (mode != IMB_BLEND_ERASE_ALPHA) {
    r[3] = added_alpha;
  }
  std::memcpy(result, r, sizeof(r));
}

void IMB_rect_clip(const ImBuf *dbuf, const ImBuf *sbuf, int *destx, int *desty, int *srcx,
                   int *srcy, int *width, int *height)
{
  if (!dbuf) {
    return;
  }
  /* In 64 bits: offsets may be any int (a strip's offset is), and moving one corner by the
   * other's overshoot must not overflow. */
  long long dx = *destx, dy = *desty, sx = *srcx, sy = *srcy, w = *width, h = *height;
  // Cutting the left edge moves the source along by the same amount: destx -3, srcx 0, width 10
  // become 0, 3 and 7.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  // Runs after the destination step because that step may already have brought sx up to 0 or more.
  // What is still negative pushes the destination to the right.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  // The far edges only shorten the rectangle, and must be measured from the corners as already
  // moved. Without an sbuf the destination alone limits it.
  w = std::min(w, dbuf->width - dx);
  h = std::min(h, dbuf->height - dy);
  if (sbuf) {
    w = std::min(w, sbuf->width - sx);
    h = std::min(h, sbuf->height - sy);
  }
  // Both become 0 together, so an empty result on one axis reads as empty on either.
  if (w <= 0 || h <= 0) {
    w = 0;
    h = 0;
  }
  const auto to_int = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  *destx = to_int(dx);
  *desty = to_int(dy);
  *srcx = to_int(sx);
  *srcy = to_int(sy);
  *width = to_int(w);
  *height = to_int(h);
}

void IMB_rect_combine(ImBuf *dbuf, const ImBuf *sbuf, int destx, int desty, int srcx, int srcy,
                      int width, int height, int mode)
{
  if (!dbuf) {
    return;
  }
  // After this every row and column index below lies inside both images, so the loops need no
  // bounds checks.
  IMB_rect_clip(dbuf, sbuf, &destx, &desty, &srcx, &srcy, &width, &height);
  if (width == 0 || height == 0 || !sbuf) {
    return;
  }
  if (sbuf->channel_count != 4 || dbuf->channel_count != 4) {
    return;
  }
  const bool bytes = dbuf->byte_pixels && sbuf->byte_pixels;
  const bool floats = dbuf->float_pixels && sbuf->float_pixels;
  for (int y = 0; y < height; y++) {
    const size_t d = size_t(desty + y) * size_t(dbuf->width) + size_t(destx);
    const size_t s = size_t(srcy + y) * size_t(sbuf->width) + size_t(srcx);
    if (bytes) {
      unsigned int *dr = dbuf->byte_pixels + d;
      const unsigned int *sr = sbuf->byte_pixels + s;
      if (mode == IMB_BLEND_COPY) {
        std::memmove(dr, sr, size_t(width) * 4);
      } else if (mode == IMB_BLEND_COPY_RGB || mode == IMB_BLEND_COPY_ALPHA) {
        // keep selects the destination's bits. Alpha is taken as the top byte of the word, which
        // is the pixel's byte 3 on a little-endian machine.
        const unsigned int keep = mode == IMB_BLEND_COPY_RGB ? 0xFF000000u : 0x00FFFFFFu;
        for (int x = 0; x < width; x++) {
          dr[x] = (dr[x] & keep) | (sr[x] & ~keep);
        }
      } else if (mode == IMB_BLEND_MIX) {
        /* The painting mode, inline: IMB_combine_pixel_bytes's mix with the source's alpha. */
        for (int x = 0; x < width; x++) {
          const unsigned int f = sr[x] >> 24;
          // Matches the early return for factor 0 in IMB_combine_pixel_bytes: a fully transparent
          // source pixel changes nothing.
          if (f == 0) {
            continue;
          }
          const unsigned int a = dr[x], b = sr[x];
          unsigned int out = 0;
          for (int c = 0; c < 24; c += 8) {
            const unsigned int ac = (a >> c) & 0xFFu, bc = (b >> c) & 0xFFu;
            out |= ((f * bc + (255u - f) * ac) / 255u) << c;
          }
          // The source alpha is both the value and the factor, hence f x f: an alpha of 128 adds
          // 16384 / 255 = 64.
          const unsigned int alpha = std::min(255u, (a >> 24) + (f * f) / 255u);
          dr[x] = out | (alpha << 24);
        }
      } else {
        for (int x = 0; x < width; x++) {
          dr[x] = IMB_combine_pixel_bytes(dr[x], sr[x], int(sr[x] >> 24), mode);
        }
      }
    }
    if (floats) {
      float *dr = dbuf->float_pixels + 4 * d;
      const float *sr = sbuf->float_pixels + 4 * s;
      if (mode == IMB_BLEND_COPY) {
        std::memmove(dr, sr, size_t(width) * 4 * sizeof(float));
      } else if (mode == IMB_BLEND_COPY_RGB) {
        for (int x = 0; x < width; x++) {
          std::memcpy(dr + 4 * x, sr + 4 * x, 3 * sizeof(float));
        }
      } else if (mode == IMB_BLEND_COPY_ALPHA) {
        for (int x = 0; x < width; x++) {
          dr[4 * x + 3] = sr[4 * x + 3];
        }
      } else {
        for (int x = 0; x < width; x++) {
          // The destination pixel is passed as both the result and the first operand.
          IMB_combine_pixel_floats(dr + 4 * x, dr + 4 * x, sr + 4 * x, sr[4 * x + 3], mode);
        }
      }
    }
  }
}

void IMB_rect_region_copy(ImBuf *dbuf, const ImBuf *sbuf, int destx, int desty, int srcx, int srcy,
                          int width, int height)
{
  IMB_rect_combine(dbuf, sbuf, destx, desty, srcx, srcy, width, height, IMB_BLEND_COPY);
}

/* component x 255 truncated, its low byte; out-of-range and NaN components are first bounded so
 * the conversion to an integer is defined. */
static unsigned char imb_fill_byte(float c)
{
  // Values outside 0 to 1 wrap instead of saturating: 1.5 gives 382, whose low byte is 126, and
  // -0.1 gives -25, which becomes 231.
  float v = c * 255.0f;
  // Written as a negated comparison so that NaN takes this branch too and ends as 0.
  if (!(v > -2.0e9f)) {
    v = 0.0f;
  } else if (v > 2.0e9f) {
    v = 2.0e9f;
  }
  return (unsigned char)(unsigned int)(long long)v;
}

void IMB_rect_fill(ImBuf *ibuf, const float color[4])
{
  if (!ibuf || !color) {
    return;
  }
  const size_t count =
      size_t(ibuf->width > 0 ? ibuf->width : 0) * size_t(ibuf->height > 0 ? ibuf->height : 0);
  if (ibuf->byte_pixels) {
    const unsigned char px[4] = {imb_fill_byte(color[0]), imb_fill_byte(color[1]),
                                 imb_fill_byte(color[2]), imb_fill_byte(color[3])};
    unsigned int word;
    std::memcpy(&word, px, 4);
    for (size_t i = 0; i < count; i++) {
      ibuf->byte_pixels[i] = word;
    }
  }
  if (ibuf->float_pixels) {
    // A channel count of 0 is treated as 4. Pixels with fewer channels receive only the first ones
    // of the colour, and channels beyond the fourth are left as they were.
    const int stride = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
    const int n = stride < 4 ? stride : 4;
    for (size_t i = 0; i < count; i++) {
      std::memcpy(ibuf->float_pixels + i * size_t(stride), color, size_t(n) * sizeof(float));
    }
  }
}

// Saturates where imb_fill_byte wraps; NaN and negative values give 0.
static unsigned char imb_unit_to_byte_truncated(float v)
{
  v *= 255.0f;
  if (!(v > 0.0f)) {
    return 0;
  }
  return v >= 255.0f ? 255 : (unsigned char)v;
}

// Fills x1 to x2 and y1 to y2, the upper ends excluded, with color[3] as opacity. Only the three
// colour channels are written, so the alpha already in the arrays stays. An opacity of 0 does
// nothing. The float array is taken to have 4 channels.
void IMB_rect_fill_area(unsigned int *rect, float *rectf, int width, int height,
                        const float color[4], int x1, int y1, int x2, int y2)
{
  if ((!rect && !rectf) || !color || color[3] == 0.0f || width <= 0 || height <= 0) {
    return;
  }
  x1 = std::clamp(x1, 0, width);
  x2 = std::clamp(x2, 0, width);
  y1 = std::clamp(y1, 0, height);
  y2 = std::clamp(y2, 0, height);
  // The corners may come in any order; they are sorted after clamping, and an area squeezed to
  // nothing is dropped just below.
  if (x1 > x2) {
    std::swap(x1, x2);
  }
  if (y1 > y2) {
    std::swap(y1, y2);
  }
  if (x1 == x2 || y1 == y2) {
    return;
  }
  const float a = color[3];
  const float keep = 1.0f - a;
  for (int y = y1; y < y2; y++) {
    if (rect) {
      unsigned char *p = reinterpret_cast<unsigned char *>(rect + size_t(y) * size_t(width));
      for (int x = x1; x < x2; x++) {
        unsigned char *px = p + 4 * x;
        for (int c = 0; c < 3; c++) {
          // At full opacity the old pixel plays no part. Otherwise the blend runs on the 0 to 1
          // scale: colour 1.0 at opacity 0.5 over 100 gives 127.5 + 50 = 177.5, stored as 177.
          px[c] = a == 1.0f ? IMB_unit_float_to_byte(color[c])
                            : imb_unit_to_byte_truncated(color[c] * a + px[c] * keep / 255.0f);
        }
      }
    }
    if (rectf) {
      float *p = rectf + 4 * size_t(y) * size_t(width);
      for (int x = x1; x < x2; x++) {
        float *px = p + 4 * x;
        for (int c = 0; c < 3; c++) {
          px[c] = a == 1.0f ? color[c] : color[c] * a + px[c] * keep;
        }
      }
    }
  }
}
