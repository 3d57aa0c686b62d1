/* Fixed halving and doubling into new ImBufs, the [1 2 1] line filters, the 3 x 3 smoothing,
 * growing colour into transparent pixels, and the mipmap pyramid built from them. */
#include "IMB_scale.h"

#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Float arrays must have exactly four channels, because the loops that follow step four floats a
// pixel. A picture with usable bytes beside a float array of another width is refused as a whole.
static bool imb_has_pixels(const ImBuf *ibuf)
{
  return ibuf && (ibuf->byte_pixels || ibuf->float_pixels) &&
         (!ibuf->float_pixels || ibuf->channel_count == 4);
}

/* A new ImBuf of the source's planes with the pixel kinds the source has. */
static ImBuf *imb_new_like(const ImBuf *ibuf, int width, int height)
{
  // The copying loops test only the new picture's arrays before they read the source's, so a kind
  // may be requested here only if the source has it.
  unsigned int flags = 0;
  if (ibuf->byte_pixels) {
    flags |= IMBUF_BYTE_PIXELS;
  }
  if (ibuf->float_pixels) {
    flags |= IMBUF_FLOAT_PIXELS;
  }
  return IMB_imbuf_create(width, height, ibuf->planes, flags);
}

static const unsigned char *imb_bytes(const ImBuf *ibuf)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
}

static unsigned char *imb_bytes(ImBuf *ibuf)
{
  return reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
}

/* Averages pixel pairs a step apart (1 for columns, a row for rows) into out_w x out_h pixels. */
static void imb_half_pairs(const ImBuf *ibuf, ImBuf *out, size_t pair_step, bool along_x)
{
  const size_t w = size_t(ibuf->width);
  for (int y = 0; y < out->height; y++) {
    for (int x = 0; x < out->width; x++) {
      // Index of the first pixel of a pair. With w = 5 along x, output x = 1 of row 0 reads pixels
      // 2 and 3, and the odd column 4 is dropped; along y, output (3, 1) reads 13 and 18, which
      // are rows 2 and 3.
      const size_t s = along_x ? size_t(y) * w + 2 * size_t(x) : 2 * size_t(y) * w + size_t(x);
      const size_t d = size_t(y) * size_t(out->width) + size_t(x);
      if (out->byte_pixels) {
        const unsigned char *a = imb_bytes(ibuf) + 4 * s;
        const unsigned char *b = a + 4 * pair_step;
        for (int c = 0; c < 4; c++) {
          // The sum is formed as int and cannot wrap; the shift rounds down, so 255 and 254 give
          // 254.
          imb_bytes(out)[4 * d + c] = (unsigned char)((a[c] + b[c]) >> 1);
        }
      }
      if (out->float_pixels) {
        const float *a = ibuf->float_pixels + 4 * s;
        const float *b = a + 4 * pair_step;
        for (int c = 0; c < 4; c++) {
          out->float_pixels[4 * d + c] = (a[c] + b[c]) * 0.5f;
        }
      }
    }
  }
}

ImBuf *half_x(const ImBuf *ibuf)
{
  if (!imb_has_pixels(ibuf)) {
    return nullptr;
  }
  // Halving a single column would give width 0. The duplicate keeps the result a separate ImBuf in
  // this case too.
  if (ibuf->width <= 1) {
    return IMB_imbuf_duplicate(ibuf);
  }
  ImBuf *out = imb_new_like(ibuf, ibuf->width / 2, ibuf->height);
  if (out) {
    imb_half_pairs(ibuf, out, 1, true);
  }
  return out;
}

ImBuf *half_y(const ImBuf *ibuf)
{
  if (!imb_has_pixels(ibuf)) {
    return nullptr;
  }
  if (ibuf->height <= 1) {
    return IMB_imbuf_duplicate(ibuf);
  }
  ImBuf *out = imb_new_like(ibuf, ibuf->width, ibuf->height / 2);
  if (out) {
    imb_half_pairs(ibuf, out, size_t(ibuf->width), false);
  }
  return out;
}

// Averages 2 x 2 blocks. A picture one pixel wide or high is halved along its other axis only, and
// a 1 x 1 picture passes through half_y and comes back as a duplicate, so a side of 1 never
// shrinks to 0.
ImBuf *onehalf(const ImBuf *ibuf)
{
  if (!imb_has_pixels(ibuf)) {
    return nullptr;
  }
  if (ibuf->width <= 1) {
    return half_y(ibuf);
  }
  if (ibuf->height <= 1) {
    return half_x(ibuf);
  }
  ImBuf *out = imb_new_like(ibuf, ibuf->width / 2, ibuf->height / 2);
  if (!out) {
    return nullptr;
  }
  const size_t w = size_t(ibuf->width);
  for (int y = 0; y < out->height; y++) {
    for (int x = 0; x < out->width; x++) {
      // First pixel of the 2 x 2 block, with q one source row further on. An odd last column or
      // row is not read: 5 x 3 gives 2 x 1.
      const size_t s = 2 * size_t(y) * w + 2 * size_t(x);
      const size_t d = size_t(y) * size_t(out->width) + size_t(x);
      if (out->byte_pixels) {
        const unsigned char *p = imb_bytes(ibuf) + 4 * s;
        const unsigned char *q = p + 4 * w;
        for (int c = 0; c < 4; c++) {
          imb_bytes(out)[4 * d + c] = (unsigned char)((p[c] + p[4 + c] + q[c] + q[4 + c]) >> 2);
        }
      }
      if (out->float_pixels) {
        const float *p = ibuf->float_pixels + 4 * s;
        const float *q = p + 4 * w;
        for (int c = 0; c < 4; c++) {
          out->float_pixels[4 * d + c] = (p[c] + p[4 + c] + q[c] + q[4 + c]) * 0.25f;
        }
      }
    }
  }
  return out;
}

ImBuf *double_fast_x(const ImBuf *ibuf)
{
  if (!imb_has_pixels(ibuf)) {
    return nullptr;
  }
  ImBuf *out = imb_new_like(ibuf, 2 * ibuf->width, ibuf->height);
  if (!out) {
    return nullptr;
  }
  const size_t count = size_t(ibuf->width) * size_t(ibuf->height);
  for (size_t i = 0; i < count; i++) {
    if (out->byte_pixels) {
      // One flat index is enough because output rows are exactly twice as long. With width 3,
      // source pixel 4 (column 1, row 1) goes to 8 and 9, columns 2 and 3 of output row 1.
      out->byte_pixels[2 * i] = out->byte_pixels[2 * i + 1] = ibuf->byte_pixels[i];
    }
    if (out->float_pixels) {
      std::memcpy(out->float_pixels + 8 * i, ibuf->float_pixels + 4 * i, 4 * sizeof(float));
      std::memcpy(out->float_pixels + 8 * i + 4, ibuf->float_pixels + 4 * i, 4 * sizeof(float));
    }
  }
  return out;
}

ImBuf *double_fast_y(const ImBuf *ibuf)
{
  if (!imb_has_pixels(ibuf)) {
    return nullptr;
  }
  ImBuf *out = imb_new_like(ibuf, ibuf->width, 2 * ibuf->height);
  if (!out) {
    return nullptr;
  }
  const size_t w = size_t(ibuf->width);
  for (int y = 0; y < ibuf->height; y++) {
    for (int copy = 0; copy < 2; copy++) {
      const size_t d = (2 * size_t(y) + size_t(copy)) * w;
      if (out->byte_pixels) {
        std::memcpy(out->byte_pixels + d, ibuf->byte_pixels + size_t(y) * w, w * 4);
      }
      if (out->float_pixels) {
        std::memcpy(out->float_pixels + 4 * d, ibuf->float_pixels + 4 * size_t(y) * w,
                    w * 4 * sizeof(float));
      }
    }
  }
  return out;
}

ImBuf *double_x(const ImBuf *ibuf)
{
  ImBuf *out = double_fast_x(ibuf);
  // The filter softens the step between doubled pixels: floats 0 0 100 100 become 0 25 75 100. It
  // accepts null, so a failed doubling needs no check here.
  IMB_filter_rows(out);
  return out;
}

ImBuf *double_y(const ImBuf *ibuf)
{
  // Bytes are required here, so a picture with floats alone gives null; floats that accompany
  // bytes are doubled and filtered with them.
  if (!ibuf || !ibuf->byte_pixels) {
    return nullptr;
  }
  ImBuf *out = double_fast_y(ibuf);
  IMB_filter_columns(out);
  return out;
}

/* [1 2 1] / 4 along n samples s apart; each end repeats itself as its missing neighbour. The
 * byte version carries the remainder of each division into the next sample. */
static void filter_line_bytes(unsigned char *p, int n, size_t s)
{
  if (n < 2) {
    return;
  }
  // Starting at 2 rounds the first sample to nearest, and the carry keeps the line's total from
  // drifting down. Bytes 0 0 1 stay 0 0 1, where plain truncation would give 0 0 0. The largest
  // sum, 4 x 255 + 3, still shifts down to 255.
  unsigned int rem = 2;
  // The line is filtered in place, so prev and cur keep the unfiltered values of samples that are
  // already overwritten or about to be.
  unsigned int prev = p[0], cur = p[0];
  for (int i = 0; i < n - 1; i++) {
    const unsigned int next = p[size_t(i + 1) * s];
    const unsigned int t = prev + 2 * cur + next + rem;
    p[size_t(i) * s] = (unsigned char)(t >> 2);
    rem = t & 3;
    prev = cur;
    cur = next;
  }
  // The last sample also stands in for its missing successor, hence the weight 3.
  p[size_t(n - 1) * s] = (unsigned char)((prev + 3 * cur + rem) >> 2);
}

static void filter_line_floats(float *p, int n, size_t s)
{
  if (n < 2) {
    return;
  }
  float prev = p[0], cur = p[0];
  for (int i = 0; i < n - 1; i++) {
    const float next = p[size_t(i + 1) * s];
    p[size_t(i) * s] = (prev + 2.0f * cur + next) * 0.25f;
    prev = cur;
    cur = next;
  }
  p[size_t(n - 1) * s] = (prev + 3.0f * cur) * 0.25f;
}

static void imb_filter_lines(ImBuf *ibuf, bool rows)
{
  if (!imb_has_pixels(ibuf) || ibuf->width <= 0 || ibuf->height <= 0) {
    return;
  }
  // With 24 planes or fewer the fourth channel is left untouched.
  const int channels = ibuf->planes > 24 ? 4 : 3;
  const size_t w = size_t(ibuf->width);
  const int lines = rows ? ibuf->height : ibuf->width;
  const int length = rows ? ibuf->width : ibuf->height;
  // Steps count array elements, not bytes, so they serve both pixel kinds. With w = 5, channel 1
  // of column 2 is read at 9, 29, 49 and so on.
  const size_t step = rows ? 4 : 4 * w;
  for (int line = 0; line < lines; line++) {
    const size_t start = rows ? 4 * size_t(line) * w : 4 * size_t(line);
    for (int c = 0; c < channels; c++) {
      if (ibuf->byte_pixels) {
        filter_line_bytes(imb_bytes(ibuf) + start + size_t(c), length, step);
      }
      if (ibuf->float_pixels) {
        filter_line_floats(ibuf->float_pixels + start + size_t(c), length, step);
      }
    }
  }
}

void IMB_filter_rows(ImBuf *ibuf)
{
  imb_filter_lines(ibuf, true);
}

void IMB_filter_columns(ImBuf *ibuf)
{
  imb_filter_lines(ibuf, false);
}

/* Weights 1 2 1 / 2 4 2 / 1 2 1 (sum 16): the separable binomial low-pass, edges clamped. */
void IMB_filter_3x3(ImBuf *dbuf, const ImBuf *sbuf)
{
  // Only bytes are filtered, and both pictures must have the same size; otherwise the destination
  // stays as it was.
  if (!dbuf || !sbuf || !dbuf->byte_pixels || !sbuf->byte_pixels || dbuf->width != sbuf->width ||
      dbuf->height != sbuf->height || sbuf->width <= 0 || sbuf->height <= 0) {
    return;
  }
  const int w = sbuf->width, h = sbuf->height;
  const unsigned char *src = imb_bytes(sbuf);
  unsigned char *copy = nullptr;
  // Filtering in place would read neighbours that are already smoothed, so a shared array is read
  // from a copy.
  if (dbuf->byte_pixels == sbuf->byte_pixels) {
    copy = static_cast<unsigned char *>(MEM_duplicate_block(sbuf->byte_pixels));
    if (!copy) {
      return;
    }
    src = copy;
  }
  unsigned char *dst = imb_bytes(dbuf);
  static const int weight[3] = {1, 2, 1};
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int sum[4] = {0, 0, 0, 0};
      for (int dy = -1; dy <= 1; dy++) {
        // Clamping repeats the edge pixels, so the weights sum to 16 everywhere. A corner pixel
        // counts itself with 3 x 3 = 9 of the 16.
        const int yy = std::clamp(y + dy, 0, h - 1);
        for (int dx = -1; dx <= 1; dx++) {
          const int xx = std::clamp(x + dx, 0, w - 1);
          const int k = weight[dy + 1] * weight[dx + 1];
          const unsigned char *p = src + 4 * (size_t(yy) * size_t(w) + size_t(xx));
          for (int c = 0; c < 4; c++) {
            sum[c] += k * p[c];
          }
        }
      }
      unsigned char *o = dst + 4 * (size_t(y) * size_t(w) + size_t(x));
      for (int c = 0; c < 4; c++) {
        o[c] = (unsigned char)(sum[c] >> 4);
      }
    }
  }
  if (copy) {
    MEM_free_block(copy);
  }
}

/* Growing colour: a target (masked, or transparent without a mask) takes the weighted mean of
 * its non-transparent neighbours read from a copy made before the pass; rows beyond the edges
 * repeat the edge row, and the first and last columns lack the neighbours outside. */
template <typename T>
static void imb_extend(T *pixels, const T *copy, int w, int h, const char *mask)
{
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      // Only the mask value 1 selects a pixel. A mask can select an opaque pixel too, whose colour
      // is then replaced.
      const bool target = mask ? mask[i] == 1 : copy[4 * i + 3] == T(0);
      if (!target) {
        continue;
      }
      double sum[4] = {0, 0, 0, 0};
      int total = 0;
      for (int dy = -1; dy <= 1; dy++) {
        const int yy = std::clamp(y + dy, 0, h - 1);
        for (int dx = -1; dx <= 1; dx++) {
          const int xx = x + dx;
          if ((dx == 0 && dy == 0) || xx < 0 || xx >= w) {
            continue;
          }
          const T *p = copy + 4 * (size_t(yy) * size_t(w) + size_t(xx));
          // Transparent neighbours carry no colour to spread. Since this tests the copy, pixels
          // filled during this pass do not count and colour grows by one pixel a call.
          if (p[3] == T(0)) {
            continue;
          }
          // Straight neighbours count twice as much as diagonal ones: 200 beside the target and 50
          // diagonal to it give (400 + 50) / 3 = 150.
          const int weight = (dx == 0 || dy == 0) ? 2 : 1;
          for (int c = 0; c < 4; c++) {
            sum[c] += double(weight) * double(p[c]);
          }
          total += weight;
        }
      }
      // Without a coloured neighbour the pixel keeps its value, which also avoids dividing by
      // zero.
      if (total == 0) {
        continue;
      }
      // Alpha is averaged as well. The contributing alphas are all non-zero, so a filled byte
      // pixel has at least alpha 1 and can act as a source in the next call.
      for (int c = 0; c < 4; c++) {
        if constexpr (std::is_integral_v<T>) {
          pixels[4 * i + c] = T(int(sum[c]) / total);
        } else {
          pixels[4 * i + c] = T(sum[c] / double(total));
        }
      }
    }
  }
}

void IMB_filter_extend(ImBuf *ibuf, const char *mask)
{
  if (!imb_has_pixels(ibuf) || ibuf->width <= 0 || ibuf->height <= 0) {
    return;
  }
  // Floats take precedence: if both kinds exist, the byte array is not changed.
  if (ibuf->float_pixels) {
    float *copy = static_cast<float *>(MEM_duplicate_block(ibuf->float_pixels));
    if (copy) {
      imb_extend(ibuf->float_pixels, copy, ibuf->width, ibuf->height, mask);
      MEM_free_block(copy);
    }
    return;
  }
  unsigned char *copy = static_cast<unsigned char *>(MEM_duplicate_block(ibuf->byte_pixels));
  if (copy) {
    imb_extend(imb_bytes(ibuf), copy, ibuf->width, ibuf->height, mask);
    MEM_free_block(copy);
  }
}

void IMB_mipmaps_make(ImBuf *ibuf, int use_filter)
{
  if (!ibuf) {
    return;
  }
  // The loop below overwrites the level pointers, so earlier levels have to go first. This also
  // happens when the call then returns for lack of bytes to filter.
  IMB_mipmaps_free(ibuf);
  if (use_filter && !ibuf->byte_pixels) {
    return;
  }
  // The count includes the base picture, so level n sits in mip_levels[n - 1]. An 8 x 4 base gives
  // 4 x 2, 2 x 1 and 1 x 1, and a count of 4 if the level limit allows it.
  ibuf->mip_count = 1;
  const ImBuf *source = ibuf;
  for (int level = 1; level <= IMBUF_MIPMAP_LEVELS; level++) {
    ImBuf *next = nullptr;
    if (use_filter) {
      // Smoothing goes into a scratch picture so that the source, which may be the base or a
      // stored level, stays unfiltered. Filtered levels therefore hold bytes only.
      ImBuf *scratch = IMB_imbuf_create(source->width, source->height, 32, IMBUF_BYTE_PIXELS);
      if (!scratch) {
        break;
      }
      IMB_filter_3x3(scratch, source);
      next = onehalf(scratch);
      IMB_imbuf_release(scratch);
    } else {
      next = onehalf(source);
    }
    // A failure ends the pyramid early; the levels stored so far stay valid and mip_count covers
    // just those.
    if (!next) {
      break;
    }
    ibuf->mip_levels[level - 1] = next;
    ibuf->mip_count = level + 1;
    next->mip_level = level;
    // Halving a 1 x 1 picture returns a duplicate, so without this stop the remaining levels would
    // fill with copies.
    if (next->width <= 1 && next->height <= 1) {
      break;
    }
    source = next;
  }
}
