/* The gamma cross: a cross-fade through a gamma of 2.0, the byte form through 16-bit tables and
 * the float form through piecewise-linear power tables over 400 steps, all built once. */

#include "SEQ_effects.h"

#include <cmath>
#include <mutex>

// Mixes two images in a power-curve domain instead of blending pixel values directly. The byte
// path squares each input through igam, mixes with 8-bit integer weights and takes the root
// through gam; the float path passes each input through gamma_correct_inverse, mixes, and applies
// gamma_correct. All tables sit in one static struct that seq_gamma_tables_ensure fills on first
// use, so code that reads seq_gamma has to call it first.
#define SEQ_GAMMA 2.0f
#define SEQ_GAMMA_STEPS 400

struct SeqGammaTables {
  unsigned short gam[65536]; /* 16-bit x^(1/2) of a 16-bit value */
  int igam[256];             /* (i + 1)^2 - 1: 8 bits to 16-bit linear */
  float grid[SEQ_GAMMA_STEPS + 1];
  float g[SEQ_GAMMA_STEPS + 1], g_slope[SEQ_GAMMA_STEPS + 1];
  float h[SEQ_GAMMA_STEPS + 1], h_slope[SEQ_GAMMA_STEPS + 1];
};

static SeqGammaTables seq_gamma;
static std::once_flag seq_gamma_once;

static void gamma_tables_build_byte(float gamma)
{
  for (int i = 0; i < 65536; i++) {
    // The factor 65535.99 lets the cast to int reach the top entry: i = 65535 gives 65535.99,
    // which truncates to 65535.
    seq_gamma.gam[i] = (unsigned short)(int(65535.99 * std::pow(i / 65535.0, 1.0 / gamma)));
  }
  for (int i = 0; i < 256; i++) {
    seq_gamma.igam[i] = (i + 1) * (i + 1) - 1;
  }
}

static void gamma_tables_build_float(float gamma)
{
  for (int i = 0; i <= SEQ_GAMMA_STEPS; i++) {
    // The last point is set to exactly 1 rather than computed, so rounding in 400 * (1 / 400)
    // cannot shift the end of the curve.
    const float x = i == SEQ_GAMMA_STEPS ? 1.0f : float(i) * (1.0f / SEQ_GAMMA_STEPS);
    seq_gamma.grid[i] = x;
    seq_gamma.g[i] = i == SEQ_GAMMA_STEPS ? 1.0f : std::pow(x, gamma);
    seq_gamma.h[i] = i == SEQ_GAMMA_STEPS ? 1.0f : std::pow(x, 1.0f / gamma);
  }
  for (int i = 0; i < SEQ_GAMMA_STEPS; i++) {
    // A slope is the rise divided by the step width 1/400. Entry 400 has no right neighbour and
    // stays 0; seq_gamma_table sends such inputs to std::pow instead.
    seq_gamma.g_slope[i] = SEQ_GAMMA_STEPS * (seq_gamma.g[i + 1] - seq_gamma.g[i]);
    seq_gamma.h_slope[i] = SEQ_GAMMA_STEPS * (seq_gamma.h[i + 1] - seq_gamma.h[i]);
  }
}

static void seq_gamma_tables_ensure()
{
  std::call_once(seq_gamma_once, [] {
    gamma_tables_build_byte(SEQ_GAMMA);
    gamma_tables_build_float(SEQ_GAMMA);
  });
}

static float seq_gamma_table(float x, const float *values, const float *slopes, float exponent)
{
  /* Compared before the conversion: a float pixel past the int range has no table index. */
  const float step = std::floor(SEQ_GAMMA_STEPS * x);
  if (step < 0.0f) {
    return -std::pow(std::fabs(x), exponent);
  }
  // Written as a negated comparison so that NaN also takes this branch and is never converted to
  // an index.
  if (!(step < float(SEQ_GAMMA_STEPS))) {
    return std::pow(x, exponent);
  }
  // Interpolates from the grid point below. Squaring 0.50125 uses i = 200: 0.25 + 0.00125 * 1.0025
  // = 0.251253.
  const int i = int(step);
  return values[i] + (x - seq_gamma.grid[i]) * slopes[i];
}

float gamma_correct(float x)
{
  seq_gamma_tables_ensure();
  return seq_gamma_table(x, seq_gamma.g, seq_gamma.g_slope, SEQ_GAMMA);
}

float gamma_correct_inverse(float x)
{
  seq_gamma_tables_ensure();
  return seq_gamma_table(x, seq_gamma.h, seq_gamma.h_slope, 1.0f / SEQ_GAMMA);
}

void gamma_cross_byte(float fac, int width, int height, const unsigned char *a,
                      const unsigned char *b, unsigned char *out)
{
  seq_gamma_tables_ensure();
  const int F = int(256.0f * fac), G = 256 - F;
  const size_t n = size_t(width) * size_t(height) * 4;
  for (size_t i = 0; i < n; i++) {
    // The weights add up to 256, so for fac in 0..1 the sum peaks at 256 * 65535 = 16776960, just
    // under 1 << 24. Mixing 0 and 255 at fac 0.5 gives 8388480, index 32767, root 46340 and byte
    // 181.
    const int col = G * seq_gamma.igam[a[i]] + F * seq_gamma.igam[b[i]];
    out[i] = col >= (1 << 24) ? 255 : (unsigned char)(seq_gamma.gam[col >> 8] >> 8);
  }
}

void gamma_cross_float(float fac, int width, int height, const float *a, const float *b,
                       float *out)
{
  const size_t n = size_t(width) * size_t(height) * 4;
  for (size_t i = 0; i < n; i++) {
    out[i] = gamma_correct((1.0f - fac) * gamma_correct_inverse(a[i]) +
                           fac * gamma_correct_inverse(b[i]));
  }
}
