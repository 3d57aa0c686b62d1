/* The glow effect: the input's highlights above a threshold, boosted, blurred with a Gaussian
 * and added back onto the input. */

#include "seq_effects_intern.h"

#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "sequence_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Builds a glow in the output buffer in three stages: glow_highlights_* writes the boosted bright
// parts of the input, glow_blur_* smooths them in place, and glow_add_* puts the input back on top
// unless bNoComp is set. Input and output must be different buffers, because the last stage still
// needs the untouched input after the first has overwritten the output. glow_execute picks the
// byte or float chain from the buffers present, and fac acts by scaling the boost.
void glow_highlights_byte(const unsigned char *in, unsigned char *out, size_t pixels,
                          float threshold_fraction, float boost, float clamp)
{
  const int threshold = int(threshold_fraction * 765.0f);
  const float limit = 255.0f * clamp;
  for (size_t p = 0; p < pixels; p++, in += 4, out += 4) {
    // The excess of R + G + B over the threshold, which is scaled to the largest sum, 3 * 255 =
    // 765. It also multiplies the result: grey 200 with fraction 0.5 has excess 600 - 382 = 218,
    // so boost 0.5 gives 200 * 0.5 * 218 / 255, stored as 85. Alpha goes through the same formula.
    const int i = in[0] + in[1] + in[2] - threshold;
    for (int c = 0; c < 4; c++) {
      out[c] = i <= 0 ? 0 :
                        (unsigned char)int(std::min(limit, float(in[c]) * boost * float(i) / 255.0f));
    }
  }
}

void glow_highlights_float(const float *in, float *out, size_t pixels, float threshold_fraction,
                           float boost, float clamp)
{
  // Three channels of 0..1 sum to 3, hence the factor. Grey 0.8 with fraction 0.5 leaves an excess
  // of 0.9, and boost 0.5 turns it into 0.8 * 0.5 * 0.9 = 0.36.
  const float threshold = threshold_fraction * 3.0f;
  for (size_t p = 0; p < pixels; p++, in += 4, out += 4) {
    const float i = in[0] + in[1] + in[2] - threshold;
    for (int c = 0; c < 4; c++) {
      out[c] = i <= 0.0f ? 0.0f : std::min(clamp, in[c] * boost * i);
    }
  }
}

/* The 2n normalised weights of the blur, or null (n < 1 or no memory). */
static float *glow_blur_filter(float blur, int quality, int *r_n)
{
  // Half the window width in pixels, cut to a whole number: quality 3 and blur 2.5 give n = 10 and
  // 20 weights. Small blurs can give 0, and the image then stays unblurred.
  const int n = int(float(quality + 1) * blur);
  *r_n = n;
  if (n < 1) {
    return nullptr;
  }
  float *filter = MEM_calloc_array<float>(size_t(2 * n), "blurbitmapfilter");
  if (!filter) {
    return nullptr;
  }
  const float k = -1.0f / (6.28318f * blur * blur);
  float weight = 0.0f;
  // Slot n is the centre and each j fills the slots on both sides of it, which covers 1 to 2n - 1.
  for (int j = 0; j < n; j++) {
    weight = std::exp(k * float(j * j));
    filter[n - j] = weight;
    filter[n + j] = weight;
  }
  // The window has an even length, so slot 0 has no mirror partner; it repeats the outermost
  // weight, the one for j = n - 1.
  filter[0] = weight;
  float sum = 0.0f;
  for (int m = 0; m < 2 * n; m++) {
    sum += filter[m];
  }
  // With weights that sum to 1, an evenly coloured area keeps its brightness.
  for (int m = 0; m < 2 * n; m++) {
    filter[m] /= sum;
  }
  return filter;
}

/* One pass along rows (step 1) or columns (step width) of R, G and B. */
template<typename T>
static void glow_blur_pass(const T *src, T *dst, int width, int height, const float *filter, int n,
                           bool along_rows)
{
  const int lines = along_rows ? height : width;
  const int length = along_rows ? width : height;
  for (int line = 0; line < lines; line++) {
    for (int i = 0; i < length; i++) {
      float sum[3] = {0.0f, 0.0f, 0.0f};
      for (int m = 0; m < 2 * n; m++) {
        // Weight m = n falls on the pixel itself; the window runs from i - n to i + n - 1.
        const int at = i - n + m;
        // Samples beyond the edge are dropped without rescaling the remaining weights, so they
        // count as black and the glow fades towards the borders.
        if (at < 0 || at >= length) {
          continue;
        }
        const int x = along_rows ? at : line, y = along_rows ? line : at;
        const T *p = src + (size_t(y) * size_t(width) + size_t(x)) * 4;
        for (int c = 0; c < 3; c++) {
          sum[c] += filter[m] * float(p[c]);
        }
      }
      const int x = along_rows ? i : line, y = along_rows ? line : i;
      T *q = dst + (size_t(y) * size_t(width) + size_t(x)) * 4;
      for (int c = 0; c < 3; c++) {
        q[c] = T(sum[c]);
      }
    }
  }
}

template<typename T>
static void glow_blur(T *pixels, int width, int height, float blur, int quality)
{
  // Besides skipping needless work, this keeps a zero blur out of the division in
  // glow_blur_filter.
  if (blur <= 0.0f) {
    return;
  }
  int n;
  float *filter = glow_blur_filter(blur, quality, &n);
  if (!filter) {
    return;
  }
  const size_t count = size_t(width) * size_t(height) * 4;
  T *temp = MEM_calloc_array<T>(count, "blurbitmaptemp");
  if (temp) {
    std::memcpy(temp, pixels, count * sizeof(T));
    // The 2D blur is split into a row pass into temp and a column pass back, costing 4n samples
    // per pixel instead of 4n * n. A pass cannot run in place, since later pixels would read
    // already blurred neighbours. Alpha in pixels keeps its unblurred highlight value.
    glow_blur_pass(pixels, temp, width, height, filter, n, true);
    glow_blur_pass(temp, pixels, width, height, filter, n, false);
    MEM_free_block(temp);
  }
  MEM_free_block(filter);
}

void glow_blur_byte(unsigned char *pixels, int width, int height, float blur, int quality)
{
  glow_blur(pixels, width, height, blur, quality);
}

void glow_blur_float(float *pixels, int width, int height, float blur, int quality)
{
  glow_blur(pixels, width, height, blur, quality);
}

void glow_add_byte(const unsigned char *in, unsigned char *out, size_t pixels)
{
  for (size_t i = 0; i < pixels * 4; i++) {
    out[i] = (unsigned char)std::min(int(in[i]) + int(out[i]), 255);
  }
}

void glow_add_float(const float *in, float *out, size_t pixels)
{
  for (size_t i = 0; i < pixels * 4; i++) {
    // The cap applies to the sum, so input values above 1 also come out as 1 even where there is
    // no glow.
    out[i] = std::min(in[i] + out[i], 1.0f);
  }
}

void glow_byte(const GlowVars *glow, float fac, int width, int height, const unsigned char *in,
               unsigned char *out)
{
  const size_t pixels = size_t(width) * size_t(height);
  glow_highlights_byte(in, out, pixels, glow->fMini, glow->fBoost * fac, glow->fClamp);
  glow_blur_byte(out, width, height, glow->dDist, glow->dQuality);
  if (!glow->bNoComp) {
    glow_add_byte(in, out, pixels);
  }
}

void glow_float(const GlowVars *glow, float fac, int width, int height, const float *in,
                float *out)
{
  const size_t pixels = size_t(width) * size_t(height);
  glow_highlights_float(in, out, pixels, glow->fMini, glow->fBoost * fac, glow->fClamp);
  glow_blur_float(out, width, height, glow->dDist, glow->dQuality);
  if (!glow->bNoComp) {
    glow_add_float(in, out, pixels);
  }
}

void glow_execute(Scene *, Sequence *seq, int, float fac, float, int width, int height, int,
                  ImBuf *in1, ImBuf *, ImBuf *, ImBuf *out)
{
  const auto *glow = static_cast<const GlowVars *>(seq->effectdata);
  if (!glow || !in1 || !out || width <= 0 || height <= 0) {
    return;
  }
  // The formats must match: a float output with a byte-only input is left as it is, with no
  // conversion here.
  if (out->float_pixels && in1->float_pixels) {
    glow_float(glow, fac, width, height, in1->float_pixels, out->float_pixels);
  }
  else if (!out->float_pixels && out->byte_pixels && in1->byte_pixels) {
    glow_byte(glow, fac, width, height, reinterpret_cast<const unsigned char *>(in1->byte_pixels),
              reinterpret_cast<unsigned char *>(out->byte_pixels));
  }
}
