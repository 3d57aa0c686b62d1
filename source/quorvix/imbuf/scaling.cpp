/* Scaling in place: the area-weighted box filter (shrinking), linear interpolation (enlarging)
 * and nearest-neighbour stepping in 16.16 fixed point.
 *
 * Along x every row repeats the same sequence of weights, and along y every column does; the
 * vertical passes therefore run a whole row of values through each step at once, which gives the
 * same arithmetic per value as a column-by-column walk while reading memory in order. */
#include "IMB_scale.h"

#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>

static bool imb_scalable(const ImBuf *ibuf)
{
  /* The passes read and write 4 floats a pixel; other float layouts are not scaled. */
  return ibuf && (ibuf->byte_pixels || ibuf->float_pixels) &&
         (!ibuf->float_pixels || ibuf->channel_count == 4) && ibuf->width > 0 && ibuf->height > 0;
}

// Rounds to nearest and saturates; the negated test sends NaN to 0.
static unsigned char imb_round_byte(float v)
{
  v += 0.5f;
  if (!(v > 0.0f)) {
    return 0;
  }
  return v >= 255.0f ? 255 : (unsigned char)v;
}

// Does no rounding of its own: scaleup_line has already added the half through its bias.
static unsigned char imb_trunc_byte(float v)
{
  if (!(v > 0.0f)) {
    return 0;
  }
  return v >= 255.0f ? 255 : (unsigned char)v;
}

/* The new arrays of one pass; both or none (a failure frees what was made). */
struct ScaleArrays {
  // Plain pointers with no destructor: after a successful alloc, each path has to hand them over
  // with install or free them.
  unsigned char *bytes = nullptr;
  float *floats = nullptr;

  // A plane the image lacks stays null and is not a failure, so the passes test the pointers to
  // see which planes to scale.
  bool alloc(const ImBuf *ibuf, size_t pixels, const char *tag, const char *tag_f)
  {
    if (ibuf->byte_pixels) {
      bytes = static_cast<unsigned char *>(MEM_alloc_block_mapped(pixels * 4, tag));
      if (!bytes) {
        return false;
      }
    }
    if (ibuf->float_pixels) {
      floats = static_cast<float *>(MEM_alloc_block_mapped(pixels * 4 * sizeof(float), tag_f));
      if (!floats) {
        if (bytes) {
          MEM_free_block(bytes);
          bytes = nullptr;
        }
        return false;
      }
    }
    return true;
  }

  // Frees the old pixels, so it has to come after the last read of the source. The flags are set
  // after those frees, so the new arrays end up marked as owned. The size is stored as short, so
  // both values must fit one.
  void install(ImBuf *ibuf, int width, int height)
  {
    if (bytes) {
      IMB_rect_free(ibuf);
      ibuf->byte_pixels = reinterpret_cast<unsigned int *>(bytes);
      ibuf->owned_flags |= IMBUF_BYTE_PIXELS;
      ibuf->kind_flags |= IMBUF_BYTE_PIXELS;
    }
    if (floats) {
      IMB_rect_float_free(ibuf);
      ibuf->float_pixels = floats;
      ibuf->owned_flags |= IMBUF_FLOAT_PIXELS;
      ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
    }
    ibuf->width = short(width);
    ibuf->height = short(height);
  }
};

/* Box filter along a row of n source pixels into nx (< n) output pixels, 4 channels. The weights
 * follow add = (n - 0.001) / nx: whole source pixels are summed, the partial ones at both ends
 * weighted by the fraction that falls inside. */
template <typename T, typename Store>
static void scaledown_line(const T *src, int n, int nx, float add, Store store)
{
  float val[4] = {0, 0, 0, 0};
  float sample = 0.0f;
  int k = 0;
  for (int x = 0; x < nx; x++) {
    float nval[4];
    for (int c = 0; c < 4; c++) {
      // sample is 0 or negative here: minus the part of the last pixel not yet used. For 4 pixels
      // into 2, add is 1.9995; the first output takes p0 + 0.9995 p1, so the second starts with
      // the remaining 0.0005 p1.
      nval[c] = -val[c] * sample;
    }
    sample += add;
    while (sample >= 1.0f) {
      sample -= 1.0f;
      // The index is held at the last pixel, so rounding in sample cannot carry the read past the
      // row.
      const T *p = src + 4 * std::min(k, n - 1);
      k++;
      for (int c = 0; c < 4; c++) {
        nval[c] += float(p[c]);
      }
    }
    const T *p = src + 4 * std::min(k, n - 1);
    k++;
    for (int c = 0; c < 4; c++) {
      val[c] = float(p[c]);
    }
    float out[4];
    for (int c = 0; c < 4; c++) {
      // Dividing by add normalises, since the weights of one output sum to it. In that example the
      // second output has 0.0005 + 1 + 0.999 = 1.9995.
      out[c] = (nval[c] + sample * val[c]) / add;
    }
    store(x, out);
    // Turns the used fraction of the split pixel into minus the unused one, for the start of the
    // next output.
    sample -= 1.0f;
  }
}

ImBuf *scaledownx(ImBuf *ibuf, int nx)
{
  // Handles shrinking only: with nx below the width add stays above 1, so adding it brings sample
  // back above 0 and each output finishes the pixel it inherited.
  if (!imb_scalable(ibuf) || nx <= 0 || nx >= ibuf->width) {
    return ibuf;
  }
  const int w = ibuf->width, h = ibuf->height;
  ScaleArrays out;
  // Out of memory leaves the image at its old size; the returned pointer is the same either way,
  // so only the size tells.
  if (!out.alloc(ibuf, size_t(nx) * size_t(h), "scaledownx", "scaledownxf")) {
    return ibuf;
  }
  // Stopping 0.001 short of the full width makes the last output end inside the last pixel instead
  // of on its far edge.
  const float add = (float(w) - 0.001f) / float(nx);
  for (int y = 0; y < h; y++) {
    if (out.bytes) {
      const unsigned char *src =
          reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + size_t(y) * w * 4;
      unsigned char *dst = out.bytes + size_t(y) * nx * 4;
      scaledown_line(src, w, nx, add, [dst](int x, const float *v) {
        for (int c = 0; c < 4; c++) {
          dst[4 * x + c] = imb_round_byte(v[c]);
        }
      });
    }
    if (out.floats) {
      const float *src = ibuf->float_pixels + size_t(y) * w * 4;
      float *dst = out.floats + size_t(y) * nx * 4;
      scaledown_line(src, w, nx, add, [dst](int x, const float *v) {
        std::memcpy(dst + 4 * x, v, 4 * sizeof(float));
      });
    }
  }
  out.install(ibuf, nx, h);
  return ibuf;
}

/* The vertical box filter, a whole row of count values per step. */
template <typename T, typename Store>
static void scaledown_columns(const T *src, size_t count, int n, int ny, float add, float *val,
                              float *nval, Store store)
{
  // The scratch rows are reused for the byte and the float plane, so each run has to start from
  // zero.
  std::fill(val, val + count, 0.0f);
  float sample = 0.0f;
  int k = 0;
  for (int y = 0; y < ny; y++) {
    for (size_t i = 0; i < count; i++) {
      nval[i] = -val[i] * sample;
    }
    sample += add;
    while (sample >= 1.0f) {
      sample -= 1.0f;
      const T *row = src + size_t(std::min(k, n - 1)) * count;
      k++;
      for (size_t i = 0; i < count; i++) {
        nval[i] += float(row[i]);
      }
    }
    const T *row = src + size_t(std::min(k, n - 1)) * count;
    k++;
    for (size_t i = 0; i < count; i++) {
      // val keeps the raw row for the next step's remainder, while nval becomes the finished
      // output row.
      val[i] = float(row[i]);
      nval[i] = (nval[i] + sample * val[i]) / add;
    }
    store(y, nval);
    sample -= 1.0f;
  }
}

ImBuf *scaledowny(ImBuf *ibuf, int ny)
{
  if (!imb_scalable(ibuf) || ny <= 0 || ny >= ibuf->height) {
    return ibuf;
  }
  const int w = ibuf->width, h = ibuf->height;
  const size_t count = size_t(w) * 4;
  ScaleArrays out;
  if (!out.alloc(ibuf, size_t(w) * size_t(ny), "scaledowny", "scaldownyf")) {
    return ibuf;
  }
  // Two rows of floats: the first half is val, the second nval.
  float *scratch = static_cast<float *>(MEM_alloc_block(count * 2 * sizeof(float), "scaledowny"));
  if (!scratch) {
    MEM_free_block(out.bytes);
    MEM_free_block(out.floats);
    return ibuf;
  }
  const float add = (float(h) - 0.001f) / float(ny);
  if (out.bytes) {
    unsigned char *dst = out.bytes;
    scaledown_columns(reinterpret_cast<const unsigned char *>(ibuf->byte_pixels), count, h, ny, add,
                      scratch, scratch + count, [dst, count](int y, const float *v) {
                        unsigned char *row = dst + size_t(y) * count;
                        for (size_t i = 0; i < count; i++) {
                          row[i] = imb_round_byte(v[i]);
                        }
                      });
  }
  if (out.floats) {
    float *dst = out.floats;
    scaledown_columns(ibuf->float_pixels, count, h, ny, add, scratch, scratch + count,
                      [dst, count](int y, const float *v) {
                        std::memcpy(dst + size_t(y) * count, v, count * sizeof(float));
                      });
  }
  MEM_free_block(scratch);
  out.install(ibuf, w, ny);
  return ibuf;
}

/* Linear interpolation along n source values spaced apart into nx (> n) outputs, add =
 * (n - 1.001) / (nx - 1); bytes round by carrying + 0.5 in the running value. Written for one
 * value position at a time, so it serves rows (one pixel's channel) and columns alike. */
template <typename T, typename Store>
static void scaleup_line(const T *src, size_t stride, int n, int nx, float add, float bias,
                         Store store)
{
  // The bias goes into the running value but not into nval or diff, so it shifts the result
  // without changing the slope.
  float val = float(src[0]) + bias;
  // With a single source value both ends are that value, diff is 0 and the output is constant.
  float nval = float(src[n > 1 ? stride : 0]);
  float diff = nval - float(src[0]);
  float sample = 0.0f;
  int k = 1;
  for (int x = 0; x < nx; x++) {
    // One step at most is needed, as add stays below 1 when enlarging. At the end, k is held at
    // the last source value.
    if (sample >= 1.0f) {
      sample -= 1.0f;
      val = nval + bias;
      k++;
      const float next = float(src[size_t(std::min(k, n - 1)) * stride]);
      diff = next - nval;
      nval = next;
    }
    store(x, val + sample * diff);
    sample += add;
  }
}

ImBuf *scaleupx(ImBuf *ibuf, int nx)
{
  if (!imb_scalable(ibuf) || nx <= ibuf->width) {
    return ibuf;
  }
  const int w = ibuf->width, h = ibuf->height;
  ScaleArrays out;
  if (!out.alloc(ibuf, size_t(nx) * size_t(h), "scaleupx", "scaleupxf")) {
    return ibuf;
  }
  // Puts the last output just short of the last source pixel. For 3 pixels into 5, add is 1.999 /
  // 4 = 0.49975 and the positions run 0, 0.49975, 0.9995, 1.49925, 1.999.
  const float add = (float(w) - 1.001f) / float(nx - 1);
  for (int y = 0; y < h; y++) {
    // Each channel is a line of its own, 4 values apart in both source and destination.
    for (int c = 0; c < 4; c++) {
      if (out.bytes) {
        const unsigned char *src =
            reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + size_t(y) * w * 4 + c;
        unsigned char *dst = out.bytes + size_t(y) * nx * 4 + c;
        scaleup_line(src, 4, w, nx, add, 0.5f,
                     [dst](int x, float v) { dst[4 * x] = imb_trunc_byte(v); });
      }
      if (out.floats) {
        const float *src = ibuf->float_pixels + size_t(y) * w * 4 + c;
        float *dst = out.floats + size_t(y) * nx * 4 + c;
        scaleup_line(src, 4, w, nx, add, 0.0f, [dst](int x, float v) { dst[4 * x] = v; });
      }
    }
  }
  out.install(ibuf, nx, h);
  return ibuf;
}

ImBuf *scaleupy(ImBuf *ibuf, int ny)
{
  if (!imb_scalable(ibuf) || ny <= ibuf->height) {
    return ibuf;
  }
  const int w = ibuf->width, h = ibuf->height;
  const size_t count = size_t(w) * 4;
  ScaleArrays out;
  if (!out.alloc(ibuf, size_t(w) * size_t(ny), "scaleupy", "scaleupyf")) {
    return ibuf;
  }
  const float add = (float(h) - 1.001f) / float(ny - 1);
  // Each of the w x 4 value positions is walked down the image separately, with a row's length as
  // the stride.
  for (size_t i = 0; i < count; i++) {
    if (out.bytes) {
      const unsigned char *src = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + i;
      unsigned char *dst = out.bytes + i;
      scaleup_line(src, count, h, ny, add, 0.5f,
                   [dst, count](int y, float v) { dst[size_t(y) * count] = imb_trunc_byte(v); });
    }
    if (out.floats) {
      const float *src = ibuf->float_pixels + i;
      float *dst = out.floats + i;
      scaleup_line(src, count, h, ny, add, 0.0f,
                   [dst, count](int y, float v) { dst[size_t(y) * count] = v; });
    }
  }
  out.install(ibuf, w, ny);
  return ibuf;
}

/* 16.16 steps from the first to the last source pixel, starting half a pixel in. */
static int imb_fixed_step(int from, int to)
{
  // The added 0.5 rounds the step. From 4 pixels to 2 it is 3 x 65536, so the positions 0.5 and
  // 3.5 pick pixels 0 and 3. A single output has no step and takes the first pixel.
  return to > 1 ? int(double(from - 1) * 65536.0 / double(to - 1) + 0.5) : 0;
}

template <typename T>
static void imb_nearest(const T *src, int w, int h, T *dst, int nx, int ny, int per_pixel)
{
  const int stepx = imb_fixed_step(w, nx), stepy = imb_fixed_step(h, ny);
  int ypos = 0x8000;
  for (int y = 0; y < ny; y++, ypos += stepy) {
    // The shift drops the 16 fraction bits. The limit keeps an accumulated rounding error in the
    // step from reaching beyond the last row.
    const T *row = src + size_t(std::min(ypos >> 16, h - 1)) * size_t(w) * per_pixel;
    int xpos = 0x8000;
    for (int x = 0; x < nx; x++, xpos += stepx) {
      const T *p = row + size_t(std::min(xpos >> 16, w - 1)) * per_pixel;
      std::memcpy(dst, p, sizeof(T) * size_t(per_pixel));
      dst += per_pixel;
    }
  }
}

// Reads the old size from ibuf and does not change it, so it must run before the pixels are scaled
// and install stores the new size. Depths are picked by nearest pixel, which never invents a value
// between two surfaces.
void IMB_zbuf_scale(int nx, int ny, ImBuf *ibuf)
{
  if (!ibuf || !ibuf->z_int || nx <= 0 || ny <= 0 || ibuf->width <= 0 || ibuf->height <= 0) {
    return;
  }
  int *z = static_cast<int *>(MEM_alloc_block_mapped(size_t(nx) * size_t(ny) * 4, "z rect"));
  if (!z) {
    return;
  }
  imb_nearest(ibuf->z_int, ibuf->width, ibuf->height, z, nx, ny, 1);
  IMB_zbuf_free(ibuf);
  ibuf->z_int = z;
  ibuf->owned_flags |= IMBUF_INT_Z;
  ibuf->kind_flags |= IMBUF_INT_Z;
}

ImBuf *IMB_imbuf_scale(ImBuf *ibuf, int nx, int ny)
{
  if (!imb_scalable(ibuf) || (nx == ibuf->width && ny == ibuf->height)) {
    return ibuf;
  }
  /* 0 keeps that axis for the z buffer as for the pixels. */
  IMB_zbuf_scale(nx ? nx : ibuf->width, ny ? ny : ibuf->height, ibuf);
  // The shrinking passes go first, so the enlarging ones have less to process: 400 x 100 to 200 x
  // 300 passes through 200 x 100. Each test reads the size as the pass before left it.
  if (nx && nx < ibuf->width) {
    scaledownx(ibuf, nx);
  }
  if (ny && ny < ibuf->height) {
    scaledowny(ibuf, ny);
  }
  // A target of 0 needs no test of its own here, as it can never exceed the width.
  if (nx > ibuf->width) {
    scaleupx(ibuf, nx);
  }
  if (ny > ibuf->height) {
    scaleupy(ibuf, ny);
  }
  return ibuf;
}

ImBuf *IMB_imbuf_scale_fast(ImBuf *ibuf, int nx, int ny)
{
  if (!ibuf) {
    return nullptr;
  }
  // Both sizes must be positive; 0 does not mean keeping an axis, as it does in IMB_imbuf_scale.
  if (!imb_scalable(ibuf) || nx <= 0 || ny <= 0 || (nx == ibuf->width && ny == ibuf->height)) {
    return ibuf;
  }
  ScaleArrays out;
  if (!out.alloc(ibuf, size_t(nx) * size_t(ny), "scalefastimbuf", "scalefastimbuf f")) {
    return ibuf;
  }
  if (out.bytes) {
    // A byte pixel moves as one whole word, hence 1 value per pixel; a float pixel below moves as
    // 4.
    imb_nearest(ibuf->byte_pixels, ibuf->width, ibuf->height,
                reinterpret_cast<unsigned int *>(out.bytes), nx, ny, 1);
  }
  if (out.floats) {
    imb_nearest(ibuf->float_pixels, ibuf->width, ibuf->height, out.floats, nx, ny, 4);
  }
  // Has to come before install, which overwrites the old width and height that the z buffer is
  // still stored in.
  IMB_zbuf_scale(nx, ny, ibuf);
  out.install(ibuf, nx, ny);
  return ibuf;
}
