/* Lookups in classic and deep shadow buffers: the filtered test shading makes per lamp and the
 * hard stepping of a spot halo's view ray through the buffer. */

#include "shadow_buffers.h"

#include "RE_render_types.h"
#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"
#include "shadow_irregular.h"
#include "transp_shade.h"

#include "QVI_math_matrix.h"

#include "material_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/* Depth just past the near clip: points there are lit. */
static const int64_t shb_near_depth = -2147483136;
// Ceiling for depths along a halo ray. It stays below shb_halo_empty, so a texel holding the empty
// value still compares as beyond a ray clamped to this depth.
static const int shb_halo_far = 2147479552;
static const int shb_halo_empty = 2147483136;

/* Truncation toward zero, saturated so that points far outside the buffer stay defined. */
static inline int trunc_int(float f)
{
  // Written as a negated comparison so that NaN lands here too instead of reaching the int cast,
  // which is undefined for it.
  if (!(f > -1.0e9f)) {
    return -1000000000;
  }
  if (f > 1.0e9f) {
    return 1000000000;
  }
  return int(f);
}

// Takes co through persmat and the perspective divide. x and y come out in texels, so with size
// 1024 a divided x of 0.5 gives 768; depth keeps its -1 to 1 range and nothing is clamped here.
static void shadow_buffer_project(const ShadowBuffer *shb, const float co[3], float *x, float *y,
                                  float *depth)
{
  float h[4] = {co[0], co[1], co[2], 1.0f};
  QVI_m4_transform_v4(shb->persmat, h);
  const float s = 0.5f * float(shb->size);
  *x = s * (1.0f + h[0] / h[3]);
  *y = s * (1.0f + h[1] / h[3]);
  *depth = h[2] / h[3];
}

// Samples must ascend in z. The scan finds the first sample at or behind the biased depth and
// blends visibility linearly from the one before it; past the last sample its visibility holds,
// and an empty list is fully lit. band tells how far the unbiased z has passed the found sample,
// as a fraction of bias.
float deep_visibility_read(const DeepShadowSample *samples, int count, int z, int bias,
                           float *band)
{
  *band = 0.0f;
  if (count <= 0) {
    return 1.0f;
  }
  // 64-bit, since z minus bias can drop below the int range near the front of the buffer.
  const int64_t zb = int64_t(z) - bias;
  int i = 0;
  while (i < count && zb > samples[i].z) {
    i++;
  }
  if (i == count) {
    return samples[count - 1].visibility;
  }
  const DeepShadowSample &s = samples[i];
  // True only when bias alone keeps the point in front of the sample, so bias is positive here and
  // band falls in 0 to 1. Sample at 1000, z 1040, bias 100: the biased depth is 940 and band is
  // 0.4.
  if (z > s.z) {
    *band = float(int64_t(z) - s.z) / float(bias);
  }
  // Must follow the band computation: a point in front of the first sample is lit, yet the caller
  // still needs band to fade it.
  if (i == 0) {
    return 1.0f;
  }
  const DeepShadowSample &p = samples[i - 1];
  const float t = (float(zb) - float(p.z)) / (float(s.z) - float(p.z));
  return t * s.visibility + (1.0f - t) * p.visibility;
}

static float deep_buffer_read(const ShadowBuffer *shb, const ShadowSampleBuffer *ssb, int bias,
                              int x, int y, int z)
{
  if (int64_t(z) < shb_near_depth + bias) {
    return 1.0f;
  }
  const size_t p = size_t(y) * size_t(shb->size) + size_t(x);
  const int count = ssb->deep_counts[p];
  if (count == 0) {
    return 1.0f;
  }
  float band;
  const float v = deep_visibility_read(ssb->deep_samples[p], count, z, bias, &band);
  // Inside the band the biased result fades into the unbiased one, which avoids a hard edge where
  // the bias runs out. With band 0.4, v 1 and w 0.2 the result is 0.84 + 0.16 * 0.2 = 0.872.
  if (band != 0.0f) {
    float unused;
    const float w = deep_visibility_read(ssb->deep_samples[p], count, z, 0, &unused);
    return (1.0f - band * band) * v + band * band * w;
  }
  return v;
}

static float shadow_buffer_read(const ShadowBuffer *shb, const ShadowSampleBuffer *ssb, int bias,
                                int x, int y, int z)
{
  // Points off the buffer take the depth of the nearest edge texel, unlike the halo read, which
  // treats them as dark.
  x = std::clamp(x, 0, shb->size - 1);
  y = std::clamp(y, 0, shb->size - 1);
  if (ssb->deep_samples) {
    return deep_buffer_read(shb, ssb, bias, x, y, z);
  }
  const int zs = shadow_tile_read(ssb, shb->size, x, y);
  if (zs > z) {
    return 1.0f;
  }
  if (int64_t(z) < shb_near_depth + bias) {
    return 1.0f;
  }
  if (int64_t(zs) < int64_t(z) - bias) {
    return 0.0f;
  }
  if (bias == 0) {
    /* zs == z: on the caster itself, and no band to be inside of. */
    return 1.0f;
  }
  // The caster lies at most bias in front of the point, so t runs from 0 to 1 and light falls
  // smoothly to 0. With bias 100 and a caster 50 in front, t is 0.5 and the light 0.75.
  const float t = float(int64_t(z) - zs) / float(bias);
  return 1.0f - t * t;
}

/* The tile word under (x, y) when the tile is of constant depth; false otherwise. */
static bool tile_constant(const ShadowBuffer *shb, const ShadowSampleBuffer *ssb, int x, int y,
                          intptr_t *word)
{
  if (ssb->deep_samples) {
    return false;
  }
  x = std::clamp(x, 0, shb->size - 1);
  y = std::clamp(y, 0, shb->size - 1);
  const int t = (y / SHB_TILE) * (shb->size / SHB_TILE) + x / SHB_TILE;
  if (ssb->tilekinds[t] != 0) {
    return false;
  }
  *word = ssb->ztiles[t];
  return true;
}

// Looks at the four corners of the filter area only, so the area has to be small; a wide one could
// span a differing tile between its corners.
static bool shadow_tile_is_constant(const ShadowBuffer *shb, const ShadowSampleBuffer *ssb,
                                    float x, float y, float xres, float yres)
{
  intptr_t first;
  if (!tile_constant(shb, ssb, trunc_int(x), trunc_int(y), &first)) {
    return false;
  }
  const float corners[3][2] = {{x + xres, y}, {x, y + yres}, {x + xres, y + yres}};
  for (const float *c : corners) {
    intptr_t word;
    if (!tile_constant(shb, ssb, trunc_int(c[0]), trunc_int(c[1]), &word) || word != first) {
      return false;
    }
  }
  return true;
}

// Returns the lit fraction, 0 to 1, averaged over the sample buffers. Points beyond the far end
// are dark and points before the near end lit; those two exits also keep the depth within int
// range for the conversion that follows.
float shadow_buffer_test(const RenderSession *re, const ShadowBuffer *shb, const float co[3],
                         const float dxco[3], const float dyco[3], float inp, float mat_bias)
{
  const ShadowSampleBuffer *first = static_cast<const ShadowSampleBuffer *>(shb->buffers.first);
  if (!first) {
    return 1.0f;
  }
  if (inp <= 0.0f) {
    return 0.0f;
  }
  float x, y, depth;
  shadow_buffer_project(shb, co, &x, &y, &depth);
  if (depth >= 1.0f) {
    return 0.0f;
  }
  if (depth <= -1.0f) {
    return 1.0f;
  }
  const int z = int(double(depth) * 2147483648.0);
  const int n = shadow_buffer_samples(re, shb);
  const int taps = n * n;
  const float b = mat_bias != 0.0f ? float(shb->bias) * mat_bias : float(shb->bias);
  // Bias grows as inp falls: for b = 1000 it is 500 at inp 1, 1250 at 0.5 and nears 1500 towards
  // 0.
  const int bias = trunc_int((1.5f - inp * inp) * b);
  const float totbuf = float(shb->totbuf);

  if (taps == 1) {
    float sum = 0.0f;
    for (const ShadowSampleBuffer *ssb = first; ssb; ssb = ssb->next) {
      sum += shadow_buffer_read(shb, ssb, bias, trunc_int(x), trunc_int(y), z);
    }
    return sum / totbuf;
  }

  float co2[3], xx, yy, dd;
  for (int i = 0; i < 3; i++) {
    co2[i] = co[i] + dxco[i];
  }
  shadow_buffer_project(shb, co2, &xx, &yy, &dd);
  // How far the projection moves for one dxco step; with dy below it gives the filter its
  // footprint in texels.
  const float dx[2] = {x - xx, y - yy};
  for (int i = 0; i < 3; i++) {
    co2[i] = co[i] + dyco[i];
  }
  shadow_buffer_project(shb, co2, &xx, &yy, &dd);
  const float dy[2] = {x - xx, y - yy};
  float xres = shb->soft * (std::fabs(dx[0]) + std::fabs(dy[0]));
  float yres = shb->soft * (std::fabs(dx[1]) + std::fabs(dy[1]));
  // At least one texel wide. soft 3 with shifts of 0.5 and 0.25 gives 2.25, and x then moves back
  // by half of that to the low corner.
  xres = std::max(xres, 1.0f);
  yres = std::max(yres, 1.0f);
  x -= 0.5f * xres;
  y -= 0.5f * yres;

  if (xres < 16.0f && yres < 16.0f && shadow_tile_is_constant(shb, first, x, y, xres, yres)) {
    // One read replaces all taps because they would meet the same depth; only the first sample
    // buffer is consulted.
    return shadow_buffer_read(shb, first, bias, trunc_int(x), trunc_int(y), z);
  }
  float sum = 0.0f;
  for (const ShadowSampleBuffer *ssb = first; ssb; ssb = ssb->next) {
    for (int i = 0; i < taps; i++) {
      const float *j = shb->jitter + 2 * i;
      // x and y are the low corner by now, so a jitter of 0 hits the filter's centre. Dividing by
      // totbuf alone relies on the weights summing to 1.
      sum += shb->weights[i] * shadow_buffer_read(shb, ssb, bias,
                                                  trunc_int(x + xres * (j[0] + 0.5f)),
                                                  trunc_int(y + yres * (j[1] + 0.5f)), z);
    }
  }
  return sum / totbuf;
}

/* A hard test: 0 outside the buffer, 1 where nothing was rendered or the caster lies beyond. */
static float shadow_buffer_read_halo(const ShadowBuffer *shb, const ShadowSampleBuffer *ssb,
                                     int x, int y, int z)
{
  if (x < 0 || y < 0 || x >= shb->size || y >= shb->size) {
    return 0.0f;
  }
  if (ssb->deep_samples) {
    float band;
    const size_t p = size_t(y) * size_t(shb->size) + size_t(x);
    return deep_visibility_read(ssb->deep_samples[p], ssb->deep_counts[p], z, 0, &band);
  }
  const int zs = shadow_tile_read(ssb, shb->size, x, y);
  if (zs >= shb_halo_empty || zs > z) {
    return 1.0f;
  }
  return 0.0f;
}

// Walks the segment from p1 to p2 texel by texel and returns the mean light of the steps. Points
// go through winmat, not persmat, after their z is divided by halo_z_factor.
float shadow_buffer_halo(const RenderLamp *lar, const float p1[3], const float p2[3])
{
  const ShadowBuffer *shb = lar->shadow_buffer;
  if (!shb) {
    return 1.0f;
  }
  const float s = 0.5f * float(shb->size);
  float ends[2][3];
  for (int e = 0; e < 2; e++) {
    const float *p = e ? p2 : p1;
    float h[4] = {p[0], p[1], p[2] / lar->halo_z_factor, 1.0f};
    QVI_m4_transform_v4(shb->winmat, h);
    ends[e][0] = s * (1.0f + h[0] / h[3]);
    ends[e][1] = s * (1.0f + h[1] / h[3]);
    ends[e][2] = h[2] / h[3];
  }
  const float x1 = ends[0][0], y1 = ends[0][1], z1 = ends[0][2];
  const float x2 = ends[1][0], y2 = ends[1][1], z2 = ends[1][2];
  const float step = float(shb->shadhalostep);
  int xs = trunc_int(x1), ys = trunc_int(y1);

  float lx, dlx = 0.0f, ly, dly = 0.0f;
  int xstep = 0, ystep = 0;
  if (x1 == x2) {
    lx = 1.0f;
  }
  else if (x2 > x1) {
    // lx is the fraction of the segment at which it next crosses a texel border in x, dlx the gap
    // between later crossings. From x 2.25 to 6.25 with step 1, lx is 0.75 / 4 = 0.1875 and dlx
    // 0.25. An axis without movement keeps 1, the segment's end.
    lx = (x1 - float(xs) - 1.0f) / (x1 - x2);
    dlx = -step / (x1 - x2);
    xstep = shb->shadhalostep;
  }
  else {
    lx = (x1 - float(xs)) / (x1 - x2);
    dlx = step / (x1 - x2);
    xstep = -shb->shadhalostep;
  }
  if (y1 == y2) {
    ly = 1.0f;
  }
  else if (y2 > y1) {
    ly = (y1 - float(ys) - 1.0f) / (y1 - y2);
    dly = -step / (y1 - y2);
    ystep = shb->shadhalostep;
  }
  else {
    ly = (y1 - float(ys)) / (y1 - y2);
    dly = step / (y1 - y2);
    ystep = -shb->shadhalostep;
  }

  float lambda = 0.0f, light = 0.0f;
  int count = 0;
  while (true) {
    const float lambda_old = lambda;
    // The nearer crossing is taken first, and both at once on a tie. The step comes before the
    // read, so the starting texel itself is not sampled.
    if (lx == ly) {
      lx += dlx;
      xs += xstep;
      ly += dly;
      ys += ystep;
    }
    else if (lx < ly) {
      lx += dlx;
      xs += xstep;
    }
    else {
      ly += dly;
      ys += ystep;
    }
    lambda = std::min(lx, ly);
    // The equality test ends the loop when the increments no longer advance lambda, as with a halo
    // step of 0.
    if (lambda == lambda_old || lambda >= 1.0f) {
      break;
    }
    const float z = z1 + lambda * (z2 - z1);
    count += shb->totbuf;
    if (z <= -1.0f) {
      light += 1.0f;
      continue;
    }
    // z is above -1 here, and the scale sits below the int limit, so the cast cannot overflow.
    const int zi = z >= 1.0f ? shb_halo_far : int(float(shb_halo_far) * z);
    for (const ShadowSampleBuffer *ssb = static_cast<const ShadowSampleBuffer *>(
             shb->buffers.first);
         ssb; ssb = ssb->next) {
      light += shadow_buffer_read_halo(shb, ssb, xs, ys, zi);
    }
  }
  // A segment too short for a single counted step returns 0.
  return count ? light / float(count) : 0.0f;
}

// The lamp must have a shadow buffer, as the test reads it unchecked. Without a material the bias
// factor is 0, which leaves the buffer's own bias unscaled.
float lamp_shadow_buffer_test(RenderLamp *lar, ShadingPoint *shi, float inp)
{
  const float mat_bias = shi->material ? shi->material->lbias : 0.0f;
  return shadow_buffer_test(render_active, lar->shadow_buffer, shi->co, shi->dco_dx,
                            shi->dco_dy, inp, mat_bias);
}
