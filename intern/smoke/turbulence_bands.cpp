/* The turbulence's energy band split (clamped wavelet filters over whole grids) and the
 * texture-coordinate derivatives of its Jacobian. */
#include "WTURBULENCE.h"

#include <cfloat>
#include <cmath>

#include "smoke_API.h"
#include "wavelet_noise.h"

namespace {

/* Calls f(first index, stride, length) for every line of the grid along axis. */
template <typename F> void for_lines(const int res[3], int axis, F f)
{
  // The callback gets the index of the line's first cell, whose coordinate along axis is 0; cell k
  // of the line then lies at start + k * stride.
  const int rx = res[0], ry = res[1], rz = res[2];
  const int stride[3] = {1, rx, rx * ry};
  // a and b are the two axes across the line: 1 and 2 for x, 0 and 2 for y, 0 and 1 for z.
  const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
  for (int j = 0; j < res[b]; j++) {
    for (int i = 0; i < res[a]; i++) {
      int c[3] = {0, 0, 0};
      c[a] = i;
      c[b] = j;
      f(smoke_cell_index(c[0], rx, c[1], ry, c[2]), stride[axis], res[axis]);
    }
  }
  (void)rz;
}

inline int clampi(int v, int lo, int hi)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

// Writes n / 2 values at the start of each line and leaves the rest of the line as it was. The
// buffers must differ, because later outputs still read samples that earlier ones would have
// overwritten.
void downsample(float *to, const float *from, const int res[3], int axis)
{
  for_lines(res, axis, [&](int start, int s, int n) {
    for (int i = 0; i < n / 2; i++) {
      float sum = 0.0f;
      for (int k = 0; k < 32; k++) {
        // Taps beyond either end repeat the end sample: for i = 0 the taps ask for -16 to 15, and
        // the negative ones all read sample 0.
        sum += WAVELET_DOWN_COEFFS[k] * from[start + clampi(2 * i - 16 + k, 0, n - 1) * s];
      }
      to[start + i * s] = sum;
    }
  });
}

void upsample(float *to, const float *from, const int res[3], int axis)
{
  for_lines(res, axis, [&](int start, int s, int n) {
    // Only the first n / 2 samples are input. With n = 8 last is 3, so output 7 blends samples 3
    // and 4, and 4 is read as 3.
    const int last = n / 2 - 1;
    auto in = [&](int j) { return from[start + (j > last ? last : j) * s]; };
    for (int i = 0; i < n; i++) {
      to[start + i * s] = (i & 1) ? 0.25f * in((i - 1) / 2) + 0.75f * in((i + 1) / 2)
                                  : 0.75f * in(i / 2) + 0.25f * in(i / 2 + 1);
    }
  });
}

/* The smallest in magnitude of the left, right and central differences that exist. */
float min_difference(const float *f, int i, int stride, int coord, int r)
{
  // Cells are 1 / r apart in texture units, so multiplying by r gives a derivative: on 8 cells 8 *
  // (4/8 - 3/8) = 1 for unwarped coordinates.
  const float rf = float(r);
  const float c = f[i];
  // Cells next to a face skip the difference towards it, since the step fills faces with copies of
  // their inner neighbours and that difference would be 0. With r = 8, coordinates 2 to 5 see all
  // three differences.
  const bool hasR = coord < r - 2;
  if (coord <= 1) {
    return hasR ? rf * (f[i + stride] - c) : FLT_MAX;
  }
  const float dL = rf * (c - f[i - stride]);
  if (coord >= r - 2) {
    return dL;
  }
  const float dR = rf * (f[i + stride] - c);
  const float dC = 0.5f * rf * (f[i + stride] - f[i - stride]);
  const float m = std::fabs(dC) < std::fabs(dR) ? dC : dR;
  // The sign survives, as only the comparison uses magnitudes: left 0.5 and right -2 give central
  // -0.75, and 0.5 is returned.
  return std::fabs(dL) <= std::fabs(m) ? dL : m;
}

} // namespace

void wavelet_downsample_clamped_x(float *to, const float *from, const int res[3])
{
  downsample(to, from, res, 0);
}
void wavelet_downsample_clamped_y(float *to, const float *from, const int res[3])
{
  downsample(to, from, res, 1);
}
void wavelet_downsample_clamped_z(float *to, const float *from, const int res[3])
{
  downsample(to, from, res, 2);
}
void wavelet_upsample_clamped_x(float *to, const float *from, const int res[3])
{
  upsample(to, from, res, 0);
}
void wavelet_upsample_clamped_y(float *to, const float *from, const int res[3])
{
  upsample(to, from, res, 1);
}
void wavelet_upsample_clamped_z(float *to, const float *from, const int res[3])
{
  upsample(to, from, res, 2);
}

float tc_min_dx(const float *field, const WTURBULENCE &wt, int x, int y, int z)
{
  const int i = smoke_cell_index(x, wt.xResSm, y, wt.yResSm, z);
  return min_difference(field, i, 1, x, wt.xResSm);
}
// A y neighbour is one row of xResSm cells away; the z version steps by a whole slab.
float tc_min_dy(const float *field, const WTURBULENCE &wt, int x, int y, int z)
{
  const int i = smoke_cell_index(x, wt.xResSm, y, wt.yResSm, z);
  return min_difference(field, i, wt.xResSm, y, wt.yResSm);
}
float tc_min_dz(const float *field, const WTURBULENCE &wt, int x, int y, int z)
{
  const int i = smoke_cell_index(x, wt.xResSm, y, wt.yResSm, z);
  return min_difference(field, i, wt.slabSizeSm, z, wt.zResSm);
}
