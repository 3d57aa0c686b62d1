/* The procedural texture types: each evaluator computes an intensity (some a colour and a bump
 * normal) from the coordinate alone with the foundation library's noise. Every evaluator but
 * NOISE is a pure function of the texture and the coordinate. */
#include "texture_evaluators.h"

#include "RE_texture.h"

#include "QKE_colorband.h"
#include "QVI_noise.h"
#include "QVI_rand.h"
#include "texture_types.h"

#include <cmath>

namespace
{

// Maps a phase in radians to 0..1 with a period of 2 pi: shape 1 is a saw, 2 a triangle, anything
// else a sine. The phases differ: at a = 0 the saw gives 0, the triangle 1 and the sine 0.5.
float wave_shape(int shape, float a)
{
  if (shape == 1) {
    const float b = 6.2831855f;
    float r = a - b * std::trunc(a / b);
    // Truncation rounds towards zero, so a negative phase leaves a negative remainder. For a =
    // -1.5708, r becomes 4.7124 and the result is 0.75, which keeps the saw continuous in
    // direction through zero.
    if (r < 0.0f) {
      r += b;
    }
    return r / b;
  }
  if (shape == 2) {
    const double t = double(a) * 0.15915493866300567;
    // Measures the distance from t to the nearest whole number, at most 0.5, and turns it into a
    // ramp. For a = pi / 2, t is about 0.25 and the result about 0.5; at a = pi it falls to 0.
    return float(1.0 - 2.0 * std::fabs(std::floor(t + 0.5) - t));
  }
  return 0.5f + 0.5f * std::sin(a);
}

int hard_of(const Tex *tex)
{
  return tex->noisetype != 0;
}

/* The value function of a type at one point, for the intensity and the bump samples. */
using ValueFn = float (*)(const Tex *tex, float x, float y, float z);

/* Fills res->normal from three extra samples of value at offset along each axis; intensity is
 * the un-adjusted value at co. */
int bump_normal(const Tex *tex, ValueFn value, const float co[3], float offset, float intensity,
                TextureSampleResult *res)
{
  // A caller that wants no bump passes a null normal, which saves three further evaluations of the
  // value function.
  if (res->normal == nullptr) {
    return 0;
  }
  // The normal first serves as the buffer for the three samples; texture_bump_from_samples then
  // replaces them in place with differences.
  float *n = res->normal;
  n[0] = value(tex, co[0] + offset, co[1], co[2]);
  n[1] = value(tex, co[0], co[1] + offset, co[2]);
  n[2] = value(tex, co[0], co[1], co[2] + offset);
  texture_bump_from_samples(tex, intensity, n);
  return TEX_SAMPLE_NORMAL;
}

float clouds_value(const Tex *tex, float x, float y, float z)
{
  return QVI_turbulence_generic(tex->noisesize, x, y, z, tex->noisedepth, hard_of(tex),
                                tex->noisebasis);
}

// The even types run stripes along x + y + z, the odd ones rings around the origin; types 2 and 3
// add noise scaled by turbul to the phase. Stripes repeat each time the sum grows by about 0.63,
// rings every 0.31 of radius.
float wood_value(const Tex *tex, float x, float y, float z)
{
  // For this type and marble, noisebasis2 selects the wave shape, and a value outside 0..2 falls
  // back to the sine. Distorted noise passes the same field on as a noise basis instead.
  const int shape = tex->noisebasis2 >= 0 && tex->noisebasis2 <= 2 ? tex->noisebasis2 : 0;
  const float s = x + y + z;
  const float r = std::sqrt(x * x + y * y + z * z);
  switch (tex->stype) {
    case 0:
      return wave_shape(shape, 10.0f * s);
    case 1:
      return wave_shape(shape, 20.0f * r);
    case 2:
      return wave_shape(shape, 10.0f * s + tex->turbul * QVI_noise_generic(tex->noisesize, x, y, z,
                                                                          hard_of(tex),
                                                                          tex->noisebasis));
    case 3:
      return wave_shape(shape, 20.0f * r + tex->turbul * QVI_noise_generic(tex->noisesize, x, y, z,
                                                                          hard_of(tex),
                                                                          tex->noisebasis));
    default:
      return 0.0f;
  }
}

float marble_value(const Tex *tex, float x, float y, float z)
{
  const int shape = tex->noisebasis2 >= 0 && tex->noisebasis2 <= 2 ? tex->noisebasis2 : 0;
  const float n = 5.0f * (x + y + z) +
                  tex->turbul * QVI_turbulence_generic(tex->noisesize, x, y, z, tex->noisedepth,
                                                       hard_of(tex), tex->noisebasis);
  const float v = wave_shape(shape, n);
  // The wave lies in 0..1, so the roots are defined and can only brighten, which narrows the dark
  // veins: 0.25 becomes 0.5 with one root and about 0.71 with two.
  if (tex->stype == 1) {
    return std::sqrt(v);
  }
  if (tex->stype == 2) {
    return std::sqrt(std::sqrt(v));
  }
  return v;
}

// The fractal parameters go in unchecked, and only the result is scaled by ns_outscale. An unknown
// stype leaves v at 0, so the texture is flat.
float musgrave_value(const Tex *tex, float x, float y, float z)
{
  float v = 0.0f;
  switch (tex->stype) {
    case 0:
      v = QVI_noise_musgrave_multifractal(x, y, z, tex->mg_H, tex->mg_lacunarity,
                                          tex->mg_octaves, tex->noisebasis);
      break;
    case 1:
      v = QVI_noise_musgrave_ridged_multifractal(x, y, z, tex->mg_H, tex->mg_lacunarity,
                                                 tex->mg_octaves, tex->mg_offset, tex->mg_gain,
                                                 tex->noisebasis);
      break;
    case 2:
      v = QVI_noise_musgrave_hybrid_multifractal(x, y, z, tex->mg_H, tex->mg_lacunarity,
                                                 tex->mg_octaves, tex->mg_offset, tex->mg_gain,
                                                 tex->noisebasis);
      break;
    case 3:
      v = QVI_noise_musgrave_fbm(x, y, z, tex->mg_H, tex->mg_lacunarity, tex->mg_octaves,
                                 tex->noisebasis);
      break;
    case 4:
      v = QVI_noise_musgrave_hetero_terrain(x, y, z, tex->mg_H, tex->mg_lacunarity,
                                            tex->mg_octaves, tex->mg_offset, tex->noisebasis);
      break;
    default:
      break;
  }
  return v * tex->ns_outscale;
}

// Normalises by the sum of absolute weights, so opposite weights do not cancel: weights -1 and 1
// give half of ns_outscale. All-zero weights yield 0 instead of a division by zero.
float voronoi_scale(const Tex *tex)
{
  const float s = std::fabs(tex->vn_w1) + std::fabs(tex->vn_w2) + std::fabs(tex->vn_w3) +
                  std::fabs(tex->vn_w4);
  return s != 0.0f ? tex->ns_outscale / s : 0.0f;
}

// The absolute value is taken after the weighted sum, which lets signed weights form differences.
// Weights -1, 1, 0, 0 with distances 0.2 and 0.5 give 0.3, scaled to 0.15 when ns_outscale is 1.
float voronoi_intensity(const Tex *tex, const float da[4])
{
  return voronoi_scale(tex) * std::fabs(tex->vn_w1 * da[0] + tex->vn_w2 * da[1] +
                                        tex->vn_w3 * da[2] + tex->vn_w4 * da[3]);
}

// Recomputes the distances for each bump sample; pa is filled by the call but not needed for the
// value.
float voronoi_value(const Tex *tex, float x, float y, float z)
{
  float da[4], pa[12];
  QVI_voronoi(x, y, z, da, pa, tex->vn_mexp, tex->vn_distm);
  return voronoi_intensity(tex, da);
}

float distorted_value(const Tex *tex, float x, float y, float z)
{
  return QVI_noise_variable_lacunarity(x, y, z, tex->dist_amount, tex->noisebasis,
                                       tex->noisebasis2);
}

int clouds_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  res->intensity = clouds_value(tex, co[0], co[1], co[2]);
  // The bump has to be taken before the brightness adjustment, since its three samples are
  // unadjusted values and are compared with this intensity.
  int flags = bump_normal(tex, clouds_value, co, tex->nabla, res->intensity, res);
  if (tex->stype == 1) {
    res->red = res->intensity;
    // Green and blue come from the same noise with the coordinates reordered, so the channels
    // differ without extra settings. Where x equals y, red and green coincide.
    res->green = clouds_value(tex, co[1], co[0], co[2]);
    res->blue = clouds_value(tex, co[1], co[2], co[0]);
    texture_brightness_contrast_rgb(tex, res);
    res->alpha = 1.0f;
    return flags | TEX_SAMPLE_COLOUR;
  }
  texture_brightness_contrast(tex, res);
  return flags;
}

/* The shared shape of WOOD, MARBLE, MUSGRAVE and DISTORTED_NOISE: value, bump, adjustment. */
int value_evaluate(const Tex *tex, ValueFn value, const float co[3], float offset,
                   TextureSampleResult *res)
{
  res->intensity = value(tex, co[0], co[1], co[2]);
  const int flags = bump_normal(tex, value, co, offset, res->intensity, res);
  texture_brightness_contrast(tex, res);
  return flags;
}

// Folds three waves into one another for up to ten steps and reads them as red, green and blue. It
// writes no normal.
int magic_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  const float x = co[0], y = co[1], z = co[2];
  const float t = tex->turbul / 5.0f;
  const int d = tex->noisedepth;
  float xp = std::sin(5.0f * (x + y + z));
  float yp = std::cos(5.0f * (-x + y - z));
  float zp = -std::cos(5.0f * (-x - y + z));
  if (d > 0) {
    xp *= t;
    yp *= t;
    zp *= t;
    // Each step reads values that earlier steps have already replaced, so the order of the cases
    // is part of the pattern. A depth above 10 adds nothing.
    for (int step = 1; step <= 10 && step <= d; step++) {
      switch (step) {
        case 1:
          yp = -std::cos(xp - yp + zp) * t;
          break;
        case 2:
          xp = std::cos(xp - yp - zp) * t;
          break;
        case 3:
          zp = std::sin(-xp - yp - zp) * t;
          break;
        case 4:
          xp = -std::cos(-xp + yp - zp) * t;
          break;
        case 5:
          yp = -std::sin(-xp + yp + zp) * t;
          break;
        case 6:
          yp = -std::cos(-xp + yp + zp) * t;
          break;
        case 7:
          xp = std::cos(xp + yp + zp) * t;
          break;
        case 8:
          zp = std::sin(xp + yp - zp) * t;
          break;
        case 9:
          xp = -std::cos(-xp - yp + zp) * t;
          break;
        case 10:
          yp = -std::sin(xp - yp + zp) * t;
          break;
      }
    }
  }
  // Cancels the factor t left by the steps and halves the range. With turbul 5, t is 1, a wave of
  // -1..1 becomes -0.5..0.5 and the channel below lands in 0..1. The test avoids dividing by zero
  // when turbul is 0.
  if (t != 0.0f) {
    xp /= 2.0f * t;
    yp /= 2.0f * t;
    zp /= 2.0f * t;
  }
  res->red = 0.5f - xp;
  res->green = 0.5f - yp;
  res->blue = 0.5f - zp;
  // The mean is taken before the channels are adjusted, so the intensity does not reflect
  // brightness or contrast.
  res->intensity = 0.3333f * (res->red + res->green + res->blue);
  texture_brightness_contrast_rgb(tex, res);
  res->alpha = 1.0f;
  return TEX_SAMPLE_COLOUR;
}

int blend_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  float x = co[0], y = co[1];
  // Swapping x and y turns the direction of the linear, eased and angular ramps; the default case
  // depends on distance alone and is unaffected.
  if (tex->flag & TEX_FLIPBLEND) {
    x = co[1];
    y = co[0];
  }
  float v;
  switch (tex->stype) {
    case 0:
      v = (x + 1.0f) / 2.0f;
      break;
    case 1: {
      const float t = (x + 1.0f) / 2.0f;
      // Without the clamp, the square would make the ramp rise again for x below -1.
      v = t < 0.0f ? 0.0f : t * t;
      break;
    }
    case 2: {
      const float t = (x + 1.0f) / 2.0f;
      v = t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : 3.0f * t * t - 2.0f * t * t * t);
      break;
    }
    case 3:
      v = (2.0f + x + y) / 4.0f;
      break;
    case 6:
      // Maps the angle around the origin to 0..1, with the seam on the negative x axis: (1, 0)
      // gives 0.5 and (0, 1) gives 0.75.
      v = float(std::atan2(double(y), double(x)) / 6.283185307179586 + 0.5);
      break;
    default: {
      // Falls from 1 at the origin to 0 at distance 1 and is clamped beyond. At distance 0.6 the
      // value is 0.4, and type 5 squares it to 0.16. The clamp must precede the square, or the
      // value would grow again outside.
      v = 1.0f - std::sqrt(x * x + y * y + co[2] * co[2]);
      if (v < 0.0f) {
        v = 0.0f;
      }
      if (tex->stype == 5) {
        v *= v;
      }
      break;
    }
  }
  res->intensity = v;
  texture_brightness_contrast(tex, res);
  return 0;
}

int stucci_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  const float x = co[0], y = co[1], z = co[2];
  const int hard = hard_of(tex);
  const float m = QVI_noise_generic(tex->noisesize, x, y, z, hard, tex->noisebasis);
  // The sample offset sets the grain of the bump. With turbul 5 it is 0.025; types 1 and 2 scale
  // it by the squared noise, so a noise of 0.4 reduces it to 0.004.
  float o = tex->turbul / 200.0f;
  if (tex->stype == 1 || tex->stype == 2) {
    o = m * m * o;
  }
  const float s1 = QVI_noise_generic(tex->noisesize, x + o, y, z, hard, tex->noisebasis);
  const float s2 = QVI_noise_generic(tex->noisesize, x, y + o, z, hard, tex->noisebasis);
  const float s3 = QVI_noise_generic(tex->noisesize, x, y, z + o, hard, tex->noisebasis);
  res->intensity = s3;
  int flags = 0;
  if (res->normal) {
    float *n = res->normal;
    n[0] = s1;
    n[1] = s2;
    n[2] = s3;
    texture_bump_from_samples(tex, res->intensity, n);
    // Type 2 inverts the relief. The normal is negated here and the intensity flipped afterwards,
    // because the bump needs the unflipped intensity to compare with its samples.
    if (tex->stype == 2) {
      n[0] = -n[0];
      n[1] = -n[1];
      n[2] = -n[2];
    }
    flags = TEX_SAMPLE_NORMAL;
  }
  if (tex->stype == 2) {
    res->intensity = 1.0f - res->intensity;
  }
  if (res->intensity < 0.0f) {
    res->intensity = 0.0f;
  }
  return flags;
}

int voronoi_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  float da[4], pa[12];
  QVI_voronoi(co[0], co[1], co[2], da, pa, tex->vn_mexp, tex->vn_distm);
  const float sc = voronoi_scale(tex);
  res->intensity = voronoi_intensity(tex, da);
  const bool colour = tex->vn_coltype != 0;
  if (colour) {
    const float aw[4] = {std::fabs(tex->vn_w1), std::fabs(tex->vn_w2), std::fabs(tex->vn_w3),
                         std::fabs(tex->vn_w4)};
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++) {
      float cell[3];
      QVI_cell_noise_vector(pa[3 * i], pa[3 * i + 1], pa[3 * i + 2], cell);
      for (int c = 0; c < 3; c++) {
        // Sums the cell colours of the four feature points by absolute weight; multiplying by sc
        // later divides by the weight total, so the plain colour type is a weighted mean times
        // ns_outscale.
        rgb[c] += aw[i] * cell[c];
      }
    }
    float f = sc;
    if (tex->vn_coltype >= 2) {
      // Darkens the colour where the first two distances are nearly equal, which draws lines
      // between cells. A gap of 0.03 gives 0.3, and from 0.1 upwards the factor stays 1.
      const float e = std::min(1.0f, 10.0f * (da[1] - da[0]));
      f = tex->vn_coltype == 2 ? e * sc : e * res->intensity;
    }
    res->red = rgb[0] * f;
    res->green = rgb[1] * f;
    res->blue = rgb[2] * f;
  }
  // Dividing nabla by noisesize makes the sampling step shrink as the noise size grows, so
  // noisesize must not be zero here.
  const int flags = bump_normal(tex, voronoi_value, co, tex->nabla / tex->noisesize,
                                res->intensity, res);
  if (colour) {
    texture_brightness_contrast_rgb(tex, res);
    res->alpha = 1.0f;
    return flags | TEX_SAMPLE_COLOUR;
  }
  texture_brightness_contrast(tex, res);
  return flags;
}

} // namespace

// Expects three offset samples in normal and overwrites them with intensity minus sample, so a
// value rising along an axis gives a negative component: 0.5 against a sample of 0.6 gives -0.1.
void texture_bump_from_samples(const Tex *tex, float intensity, float normal[3])
{
  float f0[4];
  // With a colour band, the visible brightness is what the band returns, so differences are taken
  // between band colours and averaged over the channels. If the band cannot be evaluated, the
  // plain differences below apply.
  if ((tex->flag & TEX_COLORBAND) && QKE_colorband_evaluate(tex->coba, intensity, f0)) {
    const float s0 = f0[0] + f0[1] + f0[2];
    for (int i = 0; i < 3; i++) {
      float fi[4];
      QKE_colorband_evaluate(tex->coba, normal[i], fi);
      normal[i] = 0.3333f * (s0 - (fi[0] + fi[1] + fi[2]));
    }
    return;
  }
  for (int i = 0; i < 3; i++) {
    normal[i] = intensity - normal[i];
  }
}

// Returns the TEX_SAMPLE flags of what was filled besides the intensity. A type not listed returns
// 0 and leaves res untouched; noise has its own entry point because it needs the thread number.
int texture_procedural_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  switch (tex->type) {
    case TEX_CLOUDS:
      return clouds_evaluate(tex, co, res);
    case TEX_WOOD:
      return value_evaluate(tex, wood_value, co, tex->nabla, res);
    case TEX_MARBLE:
      return value_evaluate(tex, marble_value, co, tex->nabla, res);
    case TEX_MAGIC:
      return magic_evaluate(tex, co, res);
    case TEX_BLEND:
      return blend_evaluate(tex, co, res);
    case TEX_STUCCI:
      return stucci_evaluate(tex, co, res);
    case TEX_MUSGRAVE:
      return value_evaluate(tex, musgrave_value, co, tex->nabla / tex->noisesize, res);
    case TEX_VORONOI:
      return voronoi_evaluate(tex, co, res);
    case TEX_DISTNOISE:
      return value_evaluate(tex, distorted_value, co, tex->nabla / tex->noisesize, res);
    default:
      return 0;
  }
}

int texture_noise_evaluate(const Tex *tex, TextureSampleResult *res, short thread)
{
  /* A thread's own generator keeps render threads from racing on one state; its float draw
   * carries 24 random bits, two of which each depth step consumes. */
  unsigned int r = unsigned(QVI_thread_rand_float(thread) * 16777216.0f);
  // Multiplies base-4 digits and divides by the largest possible product, so the result stays in
  // 0..1. Digits 3, 2 and 1 at depth 2 give 6 / 27, about 0.22. A single zero digit makes the
  // whole product zero, so greater depth means more black.
  float v = float(r % 4);
  float divisor = 3.0f;
  for (int i = 0; i < tex->noisedepth; i++) {
    r >>= 2;
    v *= float(r % 4);
    divisor *= 3.0f;
  }
  res->intensity = v / divisor;
  texture_brightness_contrast(tex, res);
  return 0;
}
