/* Sampling at fractional positions: bicubic (cubic B-spline weights, not normalised at the
 * borders), bilinear with missing corners as 0 or wrapped around, and nearest. Float pixels are
 * sampled only from 4-channel arrays. */
#include "IMB_rect.h"

#include <cmath>
#include <cstring>

static bool imb_has_float4(const ImBuf *ibuf)
{
  return ibuf->float_pixels && ibuf->channel_count == 4;
}

// The cube of t, cut to 0 for negative t; the spline weight is assembled from shifted copies of
// this.
static float imb_p3(float t)
{
  return t > 0.0f ? t * t * t : 0.0f;
}

// Non-zero only between -2 and 2, and symmetric about 0. The weight is 4/6 at 0 and 1/6 at -1 and
// 1, so even a sample exactly on a pixel blends in its neighbours.
static float cubic_bspline_weight(float x)
{
  return (imb_p3(x + 2.0f) - 4.0f * imb_p3(x + 1.0f) + 6.0f * imb_p3(x) - 4.0f * imb_p3(x - 1.0f)) *
         0.16666667f;
}

void IMB_sample_bicubic(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                        float v)
{
  if (!ibuf) {
    return;
  }
  const float fi = std::floor(u), fj = std::floor(v);
  // The bound also keeps the conversions to int defined. The outputs are left untouched on this
  // path, so a caller has to set them beforehand if it reads them.
  if (!(std::fabs(fi) < 1.0e9f && std::fabs(fj) < 1.0e9f)) {
    return; /* far outside (or NaN): no sample lies inside */
  }
  const int i = int(fi), j = int(fj);
  const float a = u - fi, b = v - fj;
  float bytes[4] = {0, 0, 0, 0}, floats[4] = {0, 0, 0, 0};
  const unsigned char *rect = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  const float *rectf = imb_has_float4(ibuf) ? ibuf->float_pixels : nullptr;
  // Four columns by four rows, from one before the containing pixel to two after it, cover the
  // whole reach of the spline.
  for (int n = -1; n <= 2; n++) {
    const int x = i + n;
    // Pixels outside are dropped and their weight is not shared out. At u = 0 the missing column
    // takes 1/6, so an even 240 comes out at about 200.
    if (x < 0 || x >= ibuf->width) {
      continue;
    }
    const float wx = cubic_bspline_weight(float(n) - a);
    for (int m = -1; m <= 2; m++) {
      const int y = j + m;
      if (y < 0 || y >= ibuf->height) {
        continue;
      }
      // The offset has the opposite sign to the one for wx, which makes no difference because the
      // weight is symmetric.
      const float w = wx * cubic_bspline_weight(b - float(m));
      const size_t k = size_t(y) * size_t(ibuf->width) + size_t(x);
      for (int c = 0; c < 4; c++) {
        if (rect) {
          bytes[c] += w * float(rect[4 * k + c]);
        }
        if (rectf) {
          floats[c] += w * rectf[4 * k + c];
        }
      }
    }
  }
  // Bytes are truncated here, where the bilinear sampler rounds. An output whose source plane is
  // missing is still written, as 0.
  for (int c = 0; c < 4; c++) {
    if (out_bytes) {
      const float t = bytes[c];
      out_bytes[c] = t <= 0.0f ? 0 : t >= 255.0f ? 255 : (unsigned char)t;
    }
    if (out_floats) {
      out_floats[c] = floats[c];
    }
  }
}

/* Corner positions of a bilinear sample; false when the sample lies wholly outside. */
static bool imb_bilinear_corners(const ImBuf *ibuf, float u, float v, int *x1, int *x2, int *y1,
                                 int *y2)
{
  // On a whole coordinate floor and ceil agree, so both corners are the same pixel and the second
  // gets weight 0.
  const float fx1 = std::floor(u), fx2 = std::ceil(u), fy1 = std::floor(v), fy2 = std::ceil(v);
  // The negated comparisons reject NaN as well. What passes has x1 from -1 to width - 1 and x2
  // from 0 to width, likewise for y, so the int conversions are in range.
  if (!(fx2 >= 0.0f) || !(fx1 <= float(ibuf->width - 1)) || !(fy2 >= 0.0f) ||
      !(fy1 <= float(ibuf->height - 1))) {
    return false;
  }
  *x1 = int(fx1);
  *x2 = int(fx2);
  *y1 = int(fy1);
  *y2 = int(fy2);
  return true;
}

static void imb_bilinear_mix(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats,
                             const int xs[2], const int ys[2], bool inside[2][2], float a, float b)
{
  // The first index picks the column, the second the row. With a 0.25 and b 0.5 the weights are
  // 0.375, 0.375, 0.125 and 0.125, which add up to 1.
  const float w[2][2] = {{(1.0f - a) * (1.0f - b), (1.0f - a) * b}, {a * (1.0f - b), a * b}};
  const unsigned char *rect = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  const float *rectf = imb_has_float4(ibuf) ? ibuf->float_pixels : nullptr;
  float bytes[4] = {0, 0, 0, 0}, floats[4] = {0, 0, 0, 0};
  for (int p = 0; p < 2; p++) {
    for (int q = 0; q < 2; q++) {
      // An outside corner must be skipped before its index is formed, as a negative position would
      // turn into a huge size_t.
      if (!inside[p][q]) {
        continue;
      }
      const size_t k = size_t(ys[q]) * size_t(ibuf->width) + size_t(xs[p]);
      for (int c = 0; c < 4; c++) {
        if (rect) {
          bytes[c] += w[p][q] * float(rect[4 * k + c]);
        }
        if (rectf) {
          floats[c] += w[p][q] * rectf[4 * k + c];
        }
      }
    }
  }
  for (int c = 0; c < 4; c++) {
    // Unlike the bicubic sampler, this leaves an output alone when the source has no such plane.
    if (out_bytes && rect) {
      const float t = bytes[c] + 0.5f;
      out_bytes[c] = t >= 255.0f ? 255 : (unsigned char)t;
    }
    if (out_floats && rectf) {
      out_floats[c] = floats[c];
    }
  }
}

void IMB_sample_bilinear(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                         float v)
{
  int x1, x2, y1, y2;
  if (!ibuf || !imb_bilinear_corners(ibuf, u, v, &x1, &x2, &y1, &y2)) {
    return;
  }
  const int xs[2] = {x1, x2}, ys[2] = {y1, y2};
  bool inside[2][2];
  for (int p = 0; p < 2; p++) {
    for (int q = 0; q < 2; q++) {
      // Each corner is tested on its own, so a sample half a pixel off the left edge still takes
      // half its value from column 0.
      inside[p][q] = xs[p] >= 0 && xs[p] < ibuf->width && ys[q] >= 0 && ys[q] < ibuf->height;
    }
  }
  imb_bilinear_mix(ibuf, out_bytes, out_floats, xs, ys, inside, u - float(x1), v - float(y1));
}

void IMB_sample_bilinear_wrap(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats,
                              float u, float v)
{
  int x1, x2, y1, y2;
  if (!ibuf || !imb_bilinear_corners(ibuf, u, v, &x1, &x2, &y1, &y2)) {
    return;
  }
  // The fractions have to be taken before the corners wrap. With width 100, u = -0.25 gives x1 =
  // -1 and a = 0.75; only then does x1 become 99, next to x2 = 0.
  const float a = u - float(x1), b = v - float(y1);
  // One addition or subtraction is enough, because the corners lie at most one pixel outside.
  if (x1 < 0) {
    x1 += ibuf->width;
  }
  if (y1 < 0) {
    y1 += ibuf->height;
  }
  if (x2 >= ibuf->width) {
    x2 -= ibuf->width;
  }
  if (y2 >= ibuf->height) {
    y2 -= ibuf->height;
  }
  const int xs[2] = {x1, x2}, ys[2] = {y1, y2};
  bool inside[2][2] = {{true, true}, {true, true}};
  imb_bilinear_mix(ibuf, out_bytes, out_floats, xs, ys, inside, a, b);
}

void IMB_sample_nearest(const ImBuf *ibuf, unsigned char *out_bytes, float *out_floats, float u,
                        float v)
{
  // Phrased so that NaN fails the test, which also keeps the int conversions below defined.
  if (!ibuf || !(u > -1.0f && v > -1.0f && u < float(ibuf->width) && v < float(ibuf->height))) {
    return;
  }
  // Conversion drops the fraction: 2.9 reads column 2, and since it cuts towards zero, -0.4 still
  // reads column 0.
  const int x = int(u), y = int(v);
  if (x < 0 || y < 0 || x >= ibuf->width || y >= ibuf->height) {
    return;
  }
  const size_t k = size_t(y) * size_t(ibuf->width) + size_t(x);
  if (out_bytes && ibuf->byte_pixels) {
    std::memcpy(out_bytes, ibuf->byte_pixels + k, 4);
  }
  if (out_floats && imb_has_float4(ibuf)) {
    std::memcpy(out_floats, ibuf->float_pixels + 4 * k, 4 * sizeof(float));
  }
}

using ImSampler = void (*)(const ImBuf *, unsigned char *, float *, float, float);

// Shared front end of the three _to functions: u and v locate the sample in sbuf, x and y the
// pixel to write in dbuf. A target outside dbuf is ignored.
static void imb_sample_to(ImSampler sampler, const ImBuf *sbuf, ImBuf *dbuf, float u, float v,
                          int x, int y)
{
  if (!sbuf || !dbuf || (!sbuf->byte_pixels && !sbuf->float_pixels)) {
    return;
  }
  if (x < 0 || y < 0 || x >= dbuf->width || y >= dbuf->height) {
    return;
  }
  const size_t k = size_t(y) * size_t(dbuf->width) + size_t(x);
  // An output is offered only where both images have that plane; the samplers skip a null output.
  // This keeps the bicubic one from writing zeros for a plane that sbuf lacks.
  unsigned char *out_bytes = dbuf->byte_pixels && sbuf->byte_pixels
                                 ? reinterpret_cast<unsigned char *>(dbuf->byte_pixels + k)
                                 : nullptr;
  float *out_floats =
      imb_has_float4(dbuf) && sbuf->float_pixels ? dbuf->float_pixels + 4 * k : nullptr;
  sampler(sbuf, out_bytes, out_floats, u, v);
}

void IMB_sample_bicubic_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y)
{
  imb_sample_to(IMB_sample_bicubic, sbuf, dbuf, u, v, x, y);
}

void IMB_sample_bilinear_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y)
{
  imb_sample_to(IMB_sample_bilinear, sbuf, dbuf, u, v, x, y);
}

void IMB_sample_nearest_to(const ImBuf *sbuf, ImBuf *dbuf, float u, float v, int x, int y)
{
  imb_sample_to(IMB_sample_nearest, sbuf, dbuf, u, v, x, y);
}
