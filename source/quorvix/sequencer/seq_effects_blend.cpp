/* The two-input kernels of the compositing effects (cross, add, subtract, multiply, alpha over
 * and under, over drop) in byte and float forms, and their execute callbacks.
 *
 * Rows go in pairs: the first row of each pair weighs with fac, the second with facf (the second
 * video field); an odd last row uses fac. Byte kernels use F = (int)(256 x factor). The simple
 * per-row loops over restrict pointers are what lets the compiler vectorise them. */

#include "SEQ_effects.h"

#include "seq_effects_intern.h"

#include "IMB_imbuf_types.h"

#include <algorithm>
#include <cstdint>

using byte = unsigned char;

// Truncates: 0.5 gives 128, 1.0 gives 256, and anything from 0 up to 1/256 gives 0. Full strength
// is 256 rather than 255 so that a shift by 8 divides it out exactly.
static inline int seq_byte_factor(float fac)
{
  return int(256.0f * fac);
}

/* Calls row(y, factor) for every row with its field's factor. */
template<typename Row> static inline void seq_rows(float fac, float facf, int height, Row row)
{
  for (int y = 0; y < height; y++) {
    row(y, (y & 1) ? facf : fac);
  }
}

/* Calls op(F, bytes, a row, b row, out row) for every row, F its field's byte factor. */
template<typename RowOp>
static inline void seq_byte_rows(float fac, float facf, int width, int height, const byte *a,
                                 const byte *b, byte *out, RowOp op)
{
  // Widened to size_t before multiplying, so the row offsets y * n do not overflow int on large
  // images.
  const size_t n = size_t(width) * 4;
  seq_rows(fac, facf, height, [&](int y, float f) {
    // The kernels passed in declare their rows restrict, so out must not overlap a or b.
    // alpha_over_byte, which has to work in place, goes through seq_rows directly instead.
    op(seq_byte_factor(f), int(n), a + y * n, b + y * n, out + y * n);
  });
}

void cross_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
                byte *out)
{
  seq_byte_rows(fac, facf, width, height, a, b, out,
                [](int factor, int n, const byte *__restrict ra, const byte *__restrict rb,
                   byte *__restrict ro) {
    // The weights add up to 256, so the result stays within a byte for factors in 0..1. With fac
    // 0.25, F is 64 and G 192: a = 100 and b = 200 give (19200 + 12800) >> 8 = 125.
    const int F = factor, G = 256 - F;
    for (int i = 0; i < n; i++) {
      ro[i] = byte((G * ra[i] + F * rb[i]) >> 8);
    }
  });
}

void add_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
              byte *out)
{
  seq_byte_rows(fac, facf, width, height, a, b, out,
                [](int factor, int n, const byte *__restrict ra, const byte *__restrict rb,
                   byte *__restrict ro) {
    /* 16-bit lanes: F x b is at most 256 x 255. */
    const uint16_t F = uint16_t(factor);
    if (F == 256) {
      /* (256 x b) >> 8 is b: a saturating byte add, in byte lanes. */
      for (int i = 0; i < n; i++) {
        // A sum that wrapped is smaller than either operand: 200 + 100 is stored as 44, and 44 <
        // 200 selects 255.
        const byte sum = byte(ra[i] + rb[i]);
        ro[i] = sum < ra[i] ? byte(255) : sum;
      }
      return;
    }
    for (int i = 0; i < n; i++) {
      // With F = 128, a = 200 and b = 100 the scaled b is 50 and the sum 250. The sum reaches at
      // most 510, so it fits 16 bits and is clamped only when narrowed to a byte.
      const uint16_t sum = uint16_t(ra[i] + uint16_t(uint16_t(F * rb[i]) >> 8));
      ro[i] = byte(sum > 255 ? 255 : sum);
    }
  });
}

void subtract_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
                   byte *out)
{
  seq_byte_rows(fac, facf, width, height, a, b, out,
                [](int factor, int n, const byte *__restrict ra, const byte *__restrict rb,
                   byte *__restrict ro) {
    const uint16_t F = uint16_t(factor);
    if (F == 256) {
      for (int i = 0; i < n; i++) {
        // Comparing before subtracting gives 0 where the byte would otherwise wrap round.
        ro[i] = ra[i] > rb[i] ? byte(ra[i] - rb[i]) : byte(0);
      }
      return;
    }
    for (int i = 0; i < n; i++) {
      // With F = 128, b = 60 takes 30 from a, so a = 100 leaves 70; b = 250 takes 125 and leaves
      // 0.
      const uint16_t taken = uint16_t(uint16_t(F * rb[i]) >> 8);
      ro[i] = byte(ra[i] > taken ? ra[i] - taken : 0);
    }
  });
}

void mul_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
              byte *out)
{
  seq_byte_rows(fac, facf, width, height, a, b, out,
                [](int factor, int n, const byte *__restrict ra, const byte *__restrict rb,
                   byte *__restrict ro) {
    // Kept as int, unlike in add and subtract: the product below goes down to 256 * 255 * -256,
    // about -16.7 million, far outside 16 bits.
    const int F = factor;
    for (int i = 0; i < n; i++) {
      /* Arithmetic shift: rounds towards minus infinity, as the product is never above 0. */
      ro[i] = byte(ra[i] + ((F * ra[i] * (rb[i] - 256)) >> 16));
    }
  });
}

void alpha_over_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
                     byte *out)
{
  seq_rows(fac, facf, height, [&](int y, float f) {
    const int F = seq_byte_factor(f);
    /* Not restrict: the over drop lays input 1 over its shadow in place (b is out). */
    const byte *ra = a + size_t(y) * width * 4;
    const byte *rb = b + size_t(y) * width * 4;
    byte *ro = out + size_t(y) * width * 4;
    if (F == 0) {
      // When called in place the row already holds b, so there is nothing to copy.
      if (ro != rb) {
        std::copy(rb, rb + size_t(width) * 4, ro);
      }
      return;
    }
    for (int x = 0; x < width; x++, ra += 4, rb += 4, ro += 4) {
      // What input 1 leaves of input 2. A full factor with alpha 255 gives M = 1, not 0, as 256 *
      // 255 >> 8 is 255. M depends on input 1 alone, so writing the output alpha in place cannot
      // disturb the weight.
      const int M = 256 - ((F * ra[3]) >> 8);
      if (M == 0) {
        ro[0] = ra[0], ro[1] = ra[1], ro[2] = ra[2], ro[3] = ra[3];
        continue;
      }
      for (int c = 0; c < 4; c++) {
        // Input 1 is weighed by F and not by its alpha, so its colour counts as already multiplied
        // by alpha. The sum can then pass 255: a = 200 with alpha 128 over b = 200 at F = 256
        // gives (51200 + 25600) >> 8 = 300, hence the clamp.
        ro[c] = byte(std::min(255, (F * ra[c] + M * rb[c]) >> 8));
      }
    }
  });
}

void alpha_under_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
                      byte *out)
{
  seq_rows(fac, facf, height, [&](int y, float f) {
    const int F = seq_byte_factor(f);
    const byte *ra = a + size_t(y) * width * 4;
    const byte *rb = b + size_t(y) * width * 4;
    byte *ro = out + size_t(y) * width * 4;
    for (int x = 0; x < width; x++, ra += 4, rb += 4, ro += 4) {
      // The alpha of input 2, which stays in front here; input 1 only fills what that alpha leaves
      // open.
      const int A = rb[3];
      const byte *pick = nullptr;
      int G = 0;
      if (A == 0 && F == 256) {
        pick = ra;
      }
      else if (A == 255) {
        pick = rb;
      }
      else {
        // With A = 128 and F = 256, G is 128, so b = 100 and a = 200 give (12800 + 25600) >> 8 =
        // 150. A zero factor makes G 0, and the pixel of input 2 is copied whole, whatever its
        // alpha.
        G = ((256 - A) * F) >> 8;
        if (G == 0) {
          pick = rb;
        }
      }
      for (int c = 0; c < 4; c++) {
        ro[c] = pick ? pick[c] : byte((A * rb[c] + G * ra[c]) >> 8);
      }
    }
  });
}

void drop_byte(float fac, float facf, int width, int height, const byte *a, const byte *b,
               byte *out)
{
  const size_t row = size_t(width) * 4;
  // The last 8 rows get no shadow and are copied at the end. Stopping there also keeps the read at
  // row y + 2 inside the image, and an image of 8 rows or fewer is copied whole.
  const int shadowed = std::max(height - 8, 0);
  for (int y = 0; y < shadowed; y++) {
    const int factor = int(70.0f * ((y & 1) ? facf : fac));
    const byte *rb = b + y * row;
    const byte *ra = a + (y + 2) * row;
    byte *ro = out + y * row;
    // The first 8 pixels of a row have no source pixel 8 to the left, so they are copied from
    // input 2.
    const int lead = std::min(width, 8);
    std::copy(rb, rb + size_t(lead) * 4, ro);
    for (int x = lead; x < width; x++) {
      // The shadow is the alpha of input 1, shifted by 8 pixels and 2 rows. At fac 1 and alpha 255
      // it takes (70 * 255) >> 8 = 69 from each of the four channels, stopping at 0.
      const int t = (factor * ra[(x - 8) * 4 + 3]) >> 8;
      for (int c = 0; c < 4; c++) {
        ro[x * 4 + c] = byte(std::max(0, rb[x * 4 + c] - t));
      }
    }
  }
  std::copy(b + shadowed * row, b + size_t(height) * row, out + shadowed * row);
}

/* Float forms. */

template<typename Op>
static void seq_float_rows(float fac, float facf, int width, int height, const float *a,
                           const float *b, float *out, Op op)
{
  const int n = width * 4;
  seq_rows(fac, facf, height, [&](int y, float f) {
    const float *ra = a + size_t(y) * n;
    const float *rb = b + size_t(y) * n;
    float *ro = out + size_t(y) * n;
    for (int i = 0; i < n; i++) {
      // Nothing is clamped in the kernels that come through here, so results may leave 0..1:
      // adding 0.6 to 0.8 at full factor gives 1.4, where the byte form would stop at 255.
      ro[i] = op(f, ra[i], rb[i]);
    }
  });
}

void cross_float(float fac, float facf, int width, int height, const float *a, const float *b,
                 float *out)
{
  seq_float_rows(fac, facf, width, height, a, b, out,
                 [](float f, float x, float y) { return (1.0f - f) * x + f * y; });
}

void add_float(float fac, float facf, int width, int height, const float *a, const float *b,
               float *out)
{
  seq_float_rows(fac, facf, width, height, a, b, out,
                 [](float f, float x, float y) { return x + f * y; });
}

void subtract_float(float fac, float facf, int width, int height, const float *a, const float *b,
                    float *out)
{
  seq_float_rows(fac, facf, width, height, a, b, out,
                 [](float f, float x, float y) { return x - f * y; });
}

void mul_float(float fac, float facf, int width, int height, const float *a, const float *b,
               float *out)
{
  seq_float_rows(fac, facf, width, height, a, b, out,
                 [](float f, float x, float y) { return x + f * x * (y - 1.0f); });
}

void alpha_over_float(float fac, float facf, int width, int height, const float *a,
                      const float *b, float *out)
{
  seq_rows(fac, facf, height, [&](int y, float f) {
    const float *ra = a + size_t(y) * width * 4;
    const float *rb = b + size_t(y) * width * 4;
    float *ro = out + size_t(y) * width * 4;
    for (int x = 0; x < width; x++, ra += 4, rb += 4, ro += 4) {
      const float M = 1.0f - f * ra[3];
      for (int c = 0; c < 4; c++) {
        // Input 1 is copied once M is 0 or below, so an alpha above 1 cannot give input 2 a
        // negative weight. Unlike the byte form there is no upper clamp. Each channel of b is read
        // before the same channel of out is written, which lets both be one buffer.
        ro[c] = f <= 0.0f ? rb[c] : M <= 0.0f ? ra[c] : f * ra[c] + M * rb[c];
      }
    }
  });
}

void alpha_under_float(float fac, float facf, int width, int height, const float *a,
                       const float *b, float *out)
{
  seq_rows(fac, facf, height, [&](int y, float f) {
    const float *ra = a + size_t(y) * width * 4;
    const float *rb = b + size_t(y) * width * 4;
    float *ro = out + size_t(y) * width * 4;
    for (int x = 0; x < width; x++, ra += 4, rb += 4, ro += 4) {
      const float A = rb[3];
      const float G = f * (1.0f - A);
      for (int c = 0; c < 4; c++) {
        // The order of the tests matters: a fully transparent b with a full factor shows a, and
        // only then does a zero G keep b. In between, A = 0.5 and f = 1 give G = 0.5, so b = 0.4
        // and a = 0.8 mix to 0.2 + 0.4 = 0.6.
        if (A <= 0.0f && f >= 1.0f) {
          ro[c] = ra[c];
        }
        else if (A >= 1.0f || G == 0.0f) {
          ro[c] = rb[c];
        }
        else {
          ro[c] = A * rb[c] + G * ra[c];
        }
      }
    }
  });
}

void drop_float(float fac, float facf, int width, int height, const float *a, const float *b,
                float *out)
{
  const size_t row = size_t(width) * 4;
  // Same offsets and uncovered borders as drop_byte: 8 rows at the end and 8 pixels at the start
  // of each row come straight from input 2.
  const int shadowed = std::max(height - 8, 0);
  for (int y = 0; y < shadowed; y++) {
    const float factor = 70.0f * ((y & 1) ? facf : fac);
    const float *rb = b + y * row;
    const float *ra = a + (y + 2) * row;
    float *ro = out + y * row;
    const int lead = std::min(width, 8);
    std::copy(rb, rb + size_t(lead) * 4, ro);
    for (int x = lead; x < width; x++) {
      const float t = factor * ra[(x - 8) * 4 + 3];
      for (int c = 0; c < 4; c++) {
        ro[x * 4 + c] = std::max(0.0f, rb[x * 4 + c] - t);
      }
    }
  }
  std::copy(b + shadowed * row, b + size_t(height) * row, out + shadowed * row);
}

/* Execute callbacks: float pixels when the output has them, else bytes. */

using seq_byte_kernel = void (*)(float, float, int, int, const byte *, const byte *, byte *);
using seq_float_kernel = void (*)(float, float, int, int, const float *, const float *, float *);

// Runs the kernel that matches the output's pixel format. The kernels index all three images with
// this width and height at four channels per pixel, so each buffer must be at least that large.
// When an image or a matching buffer is missing, the output keeps its old contents.
static void seq_execute_with(seq_byte_kernel on_bytes, seq_float_kernel on_floats, float fac,
                             float facf, int width, int height, ImBuf *in1, ImBuf *in2,
                             ImBuf *out)
{
  if (!in1 || !in2 || !out || width <= 0 || height <= 0) {
    return;
  }
  // The output alone picks the format. A float output with a byte-only input is left as it is;
  // there is no conversion and no fall back to the byte kernel.
  if (out->float_pixels) {
    if (in1->float_pixels && in2->float_pixels) {
      on_floats(fac, facf, width, height, in1->float_pixels, in2->float_pixels,
                out->float_pixels);
    }
    return;
  }
  if (out->byte_pixels && in1->byte_pixels && in2->byte_pixels) {
    // Kernels work on single channels; viewing the pixels through unsigned char is allowed
    // whatever their declared type.
    on_bytes(fac, facf, width, height, reinterpret_cast<const byte *>(in1->byte_pixels),
             reinterpret_cast<const byte *>(in2->byte_pixels),
             reinterpret_cast<byte *>(out->byte_pixels));
  }
}

// Gives every two-input effect the one signature the table expects. The scene, strip, frame,
// render size and third input have no name here, because these kernels depend only on factors,
// size and pixels.
#define SEQ_DEFINE_EXECUTE(name, on_bytes, on_floats) \
  void name(Scene *, Sequence *, int, float fac, float facf, int width, int height, int, \
            ImBuf *in1, ImBuf *in2, ImBuf *, ImBuf *out) \
  { \
    seq_execute_with(on_bytes, on_floats, fac, facf, width, height, in1, in2, out); \
  }

SEQ_DEFINE_EXECUTE(cross_execute, cross_byte, cross_float)
SEQ_DEFINE_EXECUTE(add_execute, add_byte, add_float)
SEQ_DEFINE_EXECUTE(subtract_execute, subtract_byte, subtract_float)
SEQ_DEFINE_EXECUTE(mul_execute, mul_byte, mul_float)
SEQ_DEFINE_EXECUTE(alpha_over_execute, alpha_over_byte, alpha_over_float)
SEQ_DEFINE_EXECUTE(alpha_under_execute, alpha_under_byte, alpha_under_float)

static void gamma_cross_byte_fields(float fac, float, int width, int height, const byte *a,
                                    const byte *b, byte *out)
{
  // Adapts a kernel with a single factor to the common signature. facf is dropped, so the rows of
  // both fields blend with fac.
  gamma_cross_byte(fac, width, height, a, b, out);
}

static void gamma_cross_float_fields(float fac, float, int width, int height, const float *a,
                                     const float *b, float *out)
{
  // As in the byte form, only fac reaches the kernel.
  gamma_cross_float(fac, width, height, a, b, out);
}

SEQ_DEFINE_EXECUTE(gamma_cross_execute, gamma_cross_byte_fields, gamma_cross_float_fields)

/* The shadow goes into the output first, then input 1 is laid over it in place: each output
 * pixel is read once before it is written. */
static void over_drop_byte(float fac, float facf, int width, int height, const byte *a,
                           const byte *b, byte *out)
{
  // This pass overwrites out while input 1 is still needed for the next one, so out must not share
  // memory with a.
  drop_byte(fac, facf, width, height, a, b, out);
  alpha_over_byte(fac, facf, width, height, a, out, out);
}

static void over_drop_float(float fac, float facf, int width, int height, const float *a,
                            const float *b, float *out)
{
  drop_float(fac, facf, width, height, a, b, out);
  // Here out is both input 2 and the destination. Where input 1 is transparent, the shadowed
  // background just written shows through.
  alpha_over_float(fac, facf, width, height, a, out, out);
}

SEQ_DEFINE_EXECUTE(over_drop_execute, over_drop_byte, over_drop_float)
