#include "QVI_noise.h"

#include <cmath>
#include <cstdint>

/* Short names for the tables; the formulas below read like the papers they come from. */
static constexpr const unsigned char *H = QVI_noise_hash;
static inline const float *qvi_grad(int k)
{
  return QVI_noise_gradients + 3 * (k & 255);
}
static inline const float *qvi_cell_point(int k)
{
  return QVI_noise_cell_points + 3 * (k & 255);
}

/* ---- Lattice coordinates ----
 * A float is split into its integer lattice cell and the offset inside it. Inside the 32-bit range
 * this is a truncating conversion; outside it (huge, infinite or NaN input) the float is already an
 * integer or meaningless, so the cell wraps modulo 2^32 like the integer arithmetic that follows,
 * and no conversion is ever undefined. */

static int qvi_wrap_to_int(double f)
{
  if (!std::isfinite(f)) {
    return 0;
  }
  double m = std::fmod(f, 4294967296.0);
  if (m < 0.0) {
    m += 4294967296.0;
  }
  return int(uint32_t(m));
}

static inline int qvi_floor_int(float f)
{
  if (f >= -2147483648.0f && f < 2147483648.0f) {
    const int i = int(f);
    return i - int(f < float(i));
  }
  return qvi_wrap_to_int(std::floor(double(f)));
}

static inline int qvi_trunc_int(float f)
{
  if (f > -2147483648.0f && f < 2147483648.0f) {
    return int(f);
  }
  return qvi_wrap_to_int(std::trunc(double(f)));
}

/* floor(f) as a float; exact because every float past 2^23 is an integer already. */
static inline float qvi_floorf(float f)
{
  if (f > -8388608.0f && f < 8388608.0f) {
    const float t = float(int(f));
    return (f < t) ? t - 1.0f : t;
  }
  return std::floor(f);
}

static inline float qvi_truncf(float f)
{
  if (f > -8388608.0f && f < 8388608.0f) {
    return float(int(f));
  }
  return std::trunc(f);
}

/* ---- The system's own gradient noise (basis 0) ----
 * Gradients from the hashed corner, weighted per axis by the cubic 1 - 3t^2 + 2|t|^3, summed
 * around 0.5 and clamped to [0, 1]. */
static float qvi_noise_own(float x, float y, float z)
{
  const float fx = qvi_floorf(x), fy = qvi_floorf(y), fz = qvi_floorf(z);
  const float ox = x - fx, oy = y - fy, oz = z - fz;
  const float jx = ox - 1.0f, jy = oy - 1.0f, jz = oz - 1.0f;
  /* Unsigned, so the cell after the last int wraps instead of overflowing. */
  const unsigned ix = unsigned(qvi_floor_int(x)), iy = unsigned(qvi_floor_int(y)),
                 iz = unsigned(qvi_floor_int(z));

  const float cn1 = 1.0f - 3.0f * ox * ox + 2.0f * ox * ox * ox;
  const float cn2 = 1.0f - 3.0f * oy * oy + 2.0f * oy * oy * oy;
  const float cn3 = 1.0f - 3.0f * oz * oz + 2.0f * oz * oz * oz;
  const float cn4 = 1.0f - 3.0f * jx * jx - 2.0f * jx * jx * jx;
  const float cn5 = 1.0f - 3.0f * jy * jy - 2.0f * jy * jy * jy;
  const float cn6 = 1.0f - 3.0f * jz * jz - 2.0f * jz * jz * jz;

  const int b00 = H[H[ix & 255u] + (iy & 255u)];
  const int b10 = H[H[(ix + 1u) & 255u] + (iy & 255u)];
  const int b01 = H[H[ix & 255u] + ((iy + 1u) & 255u)];
  const int b11 = H[H[(ix + 1u) & 255u] + ((iy + 1u) & 255u)];
  const int b20 = int(iz & 255u), b21 = int((iz + 1u) & 255u);

  float n = 0.5f;
  const float *h;
  h = qvi_grad(H[b20 + b00]);
  n += (cn1 * cn2 * cn3) * (h[0] * ox + h[1] * oy + h[2] * oz);
  h = qvi_grad(H[b21 + b00]);
  n += (cn1 * cn2 * cn6) * (h[0] * ox + h[1] * oy + h[2] * jz);
  h = qvi_grad(H[b20 + b01]);
  n += (cn1 * cn5 * cn3) * (h[0] * ox + h[1] * jy + h[2] * oz);
  h = qvi_grad(H[b21 + b01]);
  n += (cn1 * cn5 * cn6) * (h[0] * ox + h[1] * jy + h[2] * jz);
  h = qvi_grad(H[b20 + b10]);
  n += (cn4 * cn2 * cn3) * (h[0] * jx + h[1] * oy + h[2] * oz);
  h = qvi_grad(H[b21 + b10]);
  n += (cn4 * cn2 * cn6) * (h[0] * jx + h[1] * oy + h[2] * jz);
  h = qvi_grad(H[b20 + b11]);
  n += (cn4 * cn5 * cn3) * (h[0] * jx + h[1] * jy + h[2] * oz);
  h = qvi_grad(H[b21 + b11]);
  n += (cn4 * cn5 * cn6) * (h[0] * jx + h[1] * jy + h[2] * jz);

  if (n < 0.0f) {
    n = 0.0f;
  } else if (n > 1.0f) {
    n = 1.0f;
  }
  return n;
}

/* ---- Original Perlin noise (basis 1) ----
 * Perlin, "An image synthesizer", SIGGRAPH 1985: coordinates offset by 10000 so that the truncated
 * lattice split of moderate negative input behaves as a floor, s-curve 3t^2 - 2t^3, trilinear
 * blend of the eight corner gradients, scaled by 1.5 to about -1..1. */
static inline float qvi_lerp(float t, float a, float b)
{
  return a + t * (b - a);
}

static float qvi_noise_perlin_original(float x, float y, float z)
{
  const float tx = x + 10000.0f, ty = y + 10000.0f, tz = z + 10000.0f;
  const int bx0 = qvi_trunc_int(tx) & 255, bx1 = (bx0 + 1) & 255;
  const int by0 = qvi_trunc_int(ty) & 255, by1 = (by0 + 1) & 255;
  const int bz0 = qvi_trunc_int(tz) & 255, bz1 = (bz0 + 1) & 255;
  const float rx0 = tx - qvi_truncf(tx), rx1 = rx0 - 1.0f;
  const float ry0 = ty - qvi_truncf(ty), ry1 = ry0 - 1.0f;
  const float rz0 = tz - qvi_truncf(tz), rz1 = rz0 - 1.0f;

  const int i = H[bx0], j = H[bx1];
  const int b00 = H[i + by0], b10 = H[j + by0], b01 = H[i + by1], b11 = H[j + by1];

  const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
  const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
  const float sz = rz0 * rz0 * (3.0f - 2.0f * rz0);

  const float *q;
  float u, v;
  q = qvi_grad(b00 + bz0);
  u = rx0 * q[0] + ry0 * q[1] + rz0 * q[2];
  q = qvi_grad(b10 + bz0);
  v = rx1 * q[0] + ry0 * q[1] + rz0 * q[2];
  const float a0 = qvi_lerp(sx, u, v);
  q = qvi_grad(b01 + bz0);
  u = rx0 * q[0] + ry1 * q[1] + rz0 * q[2];
  q = qvi_grad(b11 + bz0);
  v = rx1 * q[0] + ry1 * q[1] + rz0 * q[2];
  const float b0 = qvi_lerp(sx, u, v);
  const float c = qvi_lerp(sy, a0, b0);

  q = qvi_grad(b00 + bz1);
  u = rx0 * q[0] + ry0 * q[1] + rz1 * q[2];
  q = qvi_grad(b10 + bz1);
  v = rx1 * q[0] + ry0 * q[1] + rz1 * q[2];
  const float a1 = qvi_lerp(sx, u, v);
  q = qvi_grad(b01 + bz1);
  u = rx0 * q[0] + ry1 * q[1] + rz1 * q[2];
  q = qvi_grad(b11 + bz1);
  v = rx1 * q[0] + ry1 * q[1] + rz1 * q[2];
  const float b1 = qvi_lerp(sx, u, v);
  const float d = qvi_lerp(sy, a1, b1);

  return 1.5f * qvi_lerp(sz, c, d);
}

/* ---- Improved Perlin noise (basis 2) ----
 * Perlin, "Improving noise", SIGGRAPH 2002: quintic fade and the twelve cube-edge gradients picked
 * by the low four hash bits, over our 512-entry permutation. */
static inline float qvi_fade(float t)
{
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

/* With h = hash & 15: u = x when h < 8, else y; v = y when h < 4, x when h is 12 or 14, else z;
 * the result is (h & 1 ? -u : u) + (h & 2 ? -v : v). That is the dot product of (x, y, z) with
 * the cube-edge vector below, whose components are 0 and +-1, so for finite input the value is
 * the same (up to the sign of a zero). A lookup instead of branches, since the hash bits are
 * random and branches on them mispredict half the time. */
static const float qvi_improved_grads[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
};

static inline float qvi_improved_grad(int hash, float x, float y, float z)
{
  const float *g = qvi_improved_grads[hash & 15];
  return g[0] * x + g[1] * y + g[2] * z;
}

static float qvi_noise_perlin_improved(float x, float y, float z)
{
  const int X = qvi_floor_int(x) & 255, Y = qvi_floor_int(y) & 255, Z = qvi_floor_int(z) & 255;
  x -= qvi_floorf(x);
  y -= qvi_floorf(y);
  z -= qvi_floorf(z);
  const float u = qvi_fade(x), v = qvi_fade(y), w = qvi_fade(z);
  const int A = H[X] + Y, AA = H[A] + Z, AB = H[A + 1] + Z;
  const int B = H[X + 1] + Y, BA = H[B] + Z, BB = H[B + 1] + Z;

  const float x1 = x - 1.0f, y1 = y - 1.0f, z1 = z - 1.0f;
  return qvi_lerp(
      w,
      qvi_lerp(
          v, qvi_lerp(u, qvi_improved_grad(H[AA], x, y, z), qvi_improved_grad(H[BA], x1, y, z)),
          qvi_lerp(u, qvi_improved_grad(H[AB], x, y1, z), qvi_improved_grad(H[BB], x1, y1, z))),
      qvi_lerp(v,
               qvi_lerp(u, qvi_improved_grad(H[AA + 1], x, y, z1),
                        qvi_improved_grad(H[BA + 1], x1, y, z1)),
               qvi_lerp(u, qvi_improved_grad(H[AB + 1], x, y1, z1),
                        qvi_improved_grad(H[BB + 1], x1, y1, z1))));
}

/* ---- Worley cellular noise ----
 * Worley, "A cellular texture basis function", SIGGRAPH 1996: one feature point per unit cell,
 * the 27 cells around the sample searched in x-outer, z-inner order, the four nearest kept sorted
 * (a tie keeps the earlier point first). The metric is a template argument so that the inner loop
 * carries no switch. */
template <int Metric> static inline float qvi_metric(float dx, float dy, float dz, float e)
{
  switch (Metric) {
  case QVI_NOISE_DISTANCE_SQUARED:
    return dx * dx + dy * dy + dz * dz;
  case QVI_NOISE_MANHATTAN:
    return std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
  case QVI_NOISE_CHEBYCHEV: {
    const float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    const float t = (ax > ay) ? ax : ay;
    return (az > t) ? az : t;
  }
  case QVI_NOISE_MINKOVSKY_HALF: {
    const float d = std::sqrt(std::fabs(dx)) + std::sqrt(std::fabs(dy)) + std::sqrt(std::fabs(dz));
    return d * d;
  }
  case QVI_NOISE_MINKOVSKY_FOUR: {
    const float x2 = dx * dx, y2 = dy * dy, z2 = dz * dz;
    return std::sqrt(std::sqrt(x2 * x2 + y2 * y2 + z2 * z2));
  }
  case QVI_NOISE_MINKOVSKY:
    return std::pow(std::pow(std::fabs(dx), e) + std::pow(std::fabs(dy), e) +
                        std::pow(std::fabs(dz), e),
                    1.0f / e);
  default:
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

/* The table entry that picks the feature point of cell (x, y, z); unsigned sums wrap like the
 * 8-bit masks expect, for any cell. */
static inline int qvi_cell_hash(unsigned x, unsigned y, unsigned z)
{
  return H[(H[(H[z & 255u] + y) & 255u] + x) & 255u];
}

template <int Metric, bool WithPoints>
static void qvi_voronoi_search(float x, float y, float z, float da[4], float pa[12], float me)
{
  const int xi = qvi_floor_int(x), yi = qvi_floor_int(y), zi = qvi_floor_int(z);
  da[0] = da[1] = da[2] = da[3] = 1e10f;
  if (WithPoints) {
    /* Only NaN distances (NaN input, a degenerate exponent) leave slots unfilled; they then
     * read as the origin, not as garbage. */
    for (int i = 0; i < 12; i++) {
      pa[i] = 0.0f;
    }
  }
  /* 64-bit cell coordinates: the neighbours of the outermost int cells still exist. */
  for (int64_t xx = int64_t(xi) - 1; xx <= int64_t(xi) + 1; xx++) {
    for (int64_t yy = int64_t(yi) - 1; yy <= int64_t(yi) + 1; yy++) {
      for (int64_t zz = int64_t(zi) - 1; zz <= int64_t(zi) + 1; zz++) {
        const float *p = qvi_cell_point(qvi_cell_hash(unsigned(xx), unsigned(yy), unsigned(zz)));
        const float cx = p[0] + float(xx), cy = p[1] + float(yy), cz = p[2] + float(zz);
        const float d = qvi_metric<Metric>(x - cx, y - cy, z - cz, me);
        if (!(d < da[3])) {
          continue;
        }
        /* Slot k takes d when d is below da[k]; the slots behind it move down one. */
        int k = 3;
        while (k > 0 && d < da[k - 1]) {
          da[k] = da[k - 1];
          if (WithPoints) {
            pa[3 * k] = pa[3 * k - 3];
            pa[3 * k + 1] = pa[3 * k - 2];
            pa[3 * k + 2] = pa[3 * k - 1];
          }
          k--;
        }
        da[k] = d;
        if (WithPoints) {
          pa[3 * k] = cx;
          pa[3 * k + 1] = cy;
          pa[3 * k + 2] = cz;
        }
      }
    }
  }
}

void QVI_voronoi(float x, float y, float z, float da[4], float pa[12], float me, int dtype)
{
  switch (dtype) {
  case QVI_NOISE_DISTANCE_SQUARED:
    qvi_voronoi_search<QVI_NOISE_DISTANCE_SQUARED, true>(x, y, z, da, pa, me);
    return;
  case QVI_NOISE_MANHATTAN:
    qvi_voronoi_search<QVI_NOISE_MANHATTAN, true>(x, y, z, da, pa, me);
    return;
  case QVI_NOISE_CHEBYCHEV:
    qvi_voronoi_search<QVI_NOISE_CHEBYCHEV, true>(x, y, z, da, pa, me);
    return;
  case QVI_NOISE_MINKOVSKY_HALF:
    qvi_voronoi_search<QVI_NOISE_MINKOVSKY_HALF, true>(x, y, z, da, pa, me);
    return;
  case QVI_NOISE_MINKOVSKY_FOUR:
    qvi_voronoi_search<QVI_NOISE_MINKOVSKY_FOUR, true>(x, y, z, da, pa, me);
    return;
  case QVI_NOISE_MINKOVSKY:
    qvi_voronoi_search<QVI_NOISE_MINKOVSKY, true>(x, y, z, da, pa, me);
    return;
  default:
    qvi_voronoi_search<QVI_NOISE_DISTANCE, true>(x, y, z, da, pa, me);
    return;
  }
}

/* The Voronoi bases: actual distance, exponent 1; the points are not needed. */
static inline void qvi_voronoi_distances(float x, float y, float z, float da[4])
{
  qvi_voronoi_search<QVI_NOISE_DISTANCE, false>(x, y, z, da, nullptr, 1.0f);
}

/* Distance to the nth nearest feature point, n from 0. */
template<int N> static float qvi_voronoi_fn(float x, float y, float z)
{
  float da[4];
  qvi_voronoi_distances(x, y, z, da);
  return da[N];
}
static float qvi_voronoi_f1f2(float x, float y, float z)
{
  float da[4];
  qvi_voronoi_distances(x, y, z, da);
  return da[1] - da[0];
}
static float qvi_voronoi_crackle(float x, float y, float z)
{
  const float t = 10.0f * qvi_voronoi_f1f2(x, y, z);
  return (t > 1.0f) ? 1.0f : t;
}

/* ---- Cell noise ----
 * The integer hash of Perlin's 1989 course notes (a quadratic in n over 32-bit wrapping
 * arithmetic). Unsigned arithmetic gives the same bits as the wrapping signed form without
 * undefined overflow. */
float QVI_cell_noise(float x, float y, float z)
{
  const uint32_t xi = uint32_t(qvi_floor_int(x));
  const uint32_t yi = uint32_t(qvi_floor_int(y));
  const uint32_t zi = uint32_t(qvi_floor_int(z));
  uint32_t n = xi + yi * 1301u + zi * 314159u;
  n ^= (n << 13);
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  /* Hashes within 2^-25 of 1 would round to 1.0f; the range promised is [0, 1). */
  const float u = float(double(n) * (1.0 / 4294967296.0));
  return (u < 1.0f) ? u : 0x1.fffffep-1f;
}

void QVI_cell_noise_vector(float x, float y, float z, float ca[3])
{
  const int xi = qvi_floor_int(x), yi = qvi_floor_int(y), zi = qvi_floor_int(z);
  const float *p = qvi_cell_point(qvi_cell_hash(unsigned(xi), unsigned(yi), unsigned(zi)));
  ca[0] = p[0];
  ca[1] = p[1];
  ca[2] = p[2];
}

/* ---- Basis selection ---- */

typedef float (*QVINoiseFunc)(float x, float y, float z);

static float qvi_perlin_original_unsigned(float x, float y, float z)
{
  return 0.5f * qvi_noise_perlin_original(x, y, z) + 0.5f;
}
static float qvi_perlin_improved_unsigned(float x, float y, float z)
{
  return 0.5f * qvi_noise_perlin_improved(x, y, z) + 0.5f;
}

/* Unsigned form of a basis; *offset_by_one says the caller adds 1 to the coordinates first. */
static QVINoiseFunc qvi_basis_unsigned(int noisebasis, bool *offset_by_one)
{
  *offset_by_one = false;
  switch (noisebasis) {
  case QVI_NOISE_ORIGINAL_PERLIN:
    return qvi_perlin_original_unsigned;
  case QVI_NOISE_IMPROVED_PERLIN:
    return qvi_perlin_improved_unsigned;
  case QVI_NOISE_VORONOI_F1:
    return qvi_voronoi_fn<0>;
  case QVI_NOISE_VORONOI_F2:
    return qvi_voronoi_fn<1>;
  case QVI_NOISE_VORONOI_F3:
    return qvi_voronoi_fn<2>;
  case QVI_NOISE_VORONOI_F4:
    return qvi_voronoi_fn<3>;
  case QVI_NOISE_VORONOI_F2_F1:
    return qvi_voronoi_f1f2;
  case QVI_NOISE_VORONOI_CRACKLE:
    return qvi_voronoi_crackle;
  case QVI_NOISE_CELL_NOISE:
    return QVI_cell_noise;
  default:
    *offset_by_one = true;
    return qvi_noise_own;
  }
}

static float qvi_own_signed(float x, float y, float z)
{
  return 2.0f * qvi_noise_own(x, y, z) - 1.0f;
}
static float qvi_voronoi_f1_signed(float x, float y, float z)
{
  return 2.0f * qvi_voronoi_fn<0>(x, y, z) - 1.0f;
}
static float qvi_voronoi_f2_signed(float x, float y, float z)
{
  return 2.0f * qvi_voronoi_fn<1>(x, y, z) - 1.0f;
}
static float qvi_voronoi_f3_signed(float x, float y, float z)
{
  return 2.0f * qvi_voronoi_fn<2>(x, y, z) - 1.0f;
}
static float qvi_voronoi_f4_signed(float x, float y, float z)
{
  return 2.0f * qvi_voronoi_fn<3>(x, y, z) - 1.0f;
}
static float qvi_voronoi_f1f2_signed(float x, float y, float z)
{
  return 2.0f * qvi_voronoi_f1f2(x, y, z) - 1.0f;
}
static float qvi_voronoi_crackle_signed(float x, float y, float z)
{
  const float t = 10.0f * qvi_voronoi_f1f2(x, y, z);
  return (t > 1.0f) ? 1.0f : 2.0f * t - 1.0f;
}
static float qvi_cell_noise_signed(float x, float y, float z)
{
  return 2.0f * QVI_cell_noise(x, y, z) - 1.0f;
}

/* Signed form of a basis (about -1..1), as the fractals use it; no coordinate offset. */
static QVINoiseFunc qvi_basis_signed(int noisebasis)
{
  switch (noisebasis) {
  case QVI_NOISE_ORIGINAL_PERLIN:
    return qvi_noise_perlin_original;
  case QVI_NOISE_IMPROVED_PERLIN:
    return qvi_noise_perlin_improved;
  case QVI_NOISE_VORONOI_F1:
    return qvi_voronoi_f1_signed;
  case QVI_NOISE_VORONOI_F2:
    return qvi_voronoi_f2_signed;
  case QVI_NOISE_VORONOI_F3:
    return qvi_voronoi_f3_signed;
  case QVI_NOISE_VORONOI_F4:
    return qvi_voronoi_f4_signed;
  case QVI_NOISE_VORONOI_F2_F1:
    return qvi_voronoi_f1f2_signed;
  case QVI_NOISE_VORONOI_CRACKLE:
    return qvi_voronoi_crackle_signed;
  case QVI_NOISE_CELL_NOISE:
    return qvi_cell_noise_signed;
  default:
    return qvi_own_signed;
  }
}

/* ---- Plug-in noise ---- */

float QVI_hnoise(float noisesize, float x, float y, float z)
{
  if (noisesize == 0.0f) {
    return 0.0f;
  }
  return qvi_noise_own((x + 1.0f) / noisesize, (y + 1.0f) / noisesize, (z + 1.0f) / noisesize);
}

float QVI_hnoisep(float noisesize, float x, float y, float z)
{
  /* Dividing by 0 would sample at infinity, which has no meaningful value. */
  if (noisesize == 0.0f) {
    return 0.0f;
  }
  return qvi_noise_perlin_original(x / noisesize, y / noisesize, z / noisesize);
}

float QVI_turbulence(float noisesize, float x, float y, float z, int nr)
{
  float s = QVI_hnoise(noisesize, x, y, z);
  float div = 1.0f;
  float amp = 1.0f;
  for (int i = 1; i <= nr; i++) {
    amp *= 0.5f;
    s += amp * QVI_hnoise(noisesize * amp, x, y, z);
    div += amp;
  }
  return s / div;
}

float QVI_turbulence1(float noisesize, float x, float y, float z, int nr)
{
  float s = std::fabs(2.0f * QVI_hnoise(noisesize, x, y, z) - 1.0f);
  float div = 1.0f;
  float amp = 1.0f;
  for (int i = 1; i <= nr; i++) {
    amp *= 0.5f;
    s += amp * std::fabs(2.0f * QVI_hnoise(noisesize * amp, x, y, z) - 1.0f);
    div += amp;
  }
  return s / div;
}

extern "C" float hnoise(float noisesize, float x, float y, float z)
{
  return QVI_hnoise(noisesize, x, y, z);
}
extern "C" float hnoisep(float noisesize, float x, float y, float z)
{
  return QVI_hnoisep(noisesize, x, y, z);
}
extern "C" float turbulence(float noisesize, float x, float y, float z, int nr)
{
  return QVI_turbulence(noisesize, x, y, z, nr);
}
extern "C" float turbulence1(float noisesize, float x, float y, float z, int nr)
{
  return QVI_turbulence1(noisesize, x, y, z, nr);
}

/* ---- Generic noise and turbulence ---- */

float QVI_noise_generic(float noisesize, float x, float y, float z, int hard, int noisebasis)
{
  bool offset_by_one;
  const QVINoiseFunc noisefunc = qvi_basis_unsigned(noisebasis, &offset_by_one);
  if (offset_by_one) {
    x += 1.0f;
    y += 1.0f;
    z += 1.0f;
  }
  if (noisesize != 0.0f) {
    noisesize = 1.0f / noisesize;
    x *= noisesize;
    y *= noisesize;
    z *= noisesize;
  }
  const float v = noisefunc(x, y, z);
  return hard ? std::fabs(2.0f * v - 1.0f) : v;
}

float QVI_turbulence_generic(float noisesize, float x, float y, float z, int oct, int hard,
                             int noisebasis)
{
  bool offset_by_one;
  const QVINoiseFunc noisefunc = qvi_basis_unsigned(noisebasis, &offset_by_one);
  if (offset_by_one) {
    x += 1.0f;
    y += 1.0f;
    z += 1.0f;
  }
  if (noisesize != 0.0f) {
    noisesize = 1.0f / noisesize;
    x *= noisesize;
    y *= noisesize;
    z *= noisesize;
  }
  if (oct < 0) {
    oct = 0;
  }
  float sum = 0.0f, amp = 1.0f, fscale = 1.0f;
  for (int i = 0; i <= oct; i++, amp *= 0.5f, fscale *= 2.0f) {
    float t = noisefunc(fscale * x, fscale * y, fscale * z);
    if (hard) {
      t = std::fabs(2.0f * t - 1.0f);
    }
    sum += t * amp;
  }
  /* 2^oct / (2^(oct+1) - 1) written so that it cannot overflow for many octaves. */
  return sum / (2.0f - std::ldexp(1.0f, -oct));
}

/* ---- Musgrave fractals ----
 * Musgrave, in Ebert et al., "Texturing and Modeling: A Procedural Approach", chapter 16.
 * Octaves are a float; k whole octaves run, and the fraction r adds part of one more. */

/* Whole octaves of a float count, clamped so that no conversion is undefined. */
static inline int qvi_octaves_whole(float octaves)
{
  if (!(octaves > 0.0f)) {
    return 0;
  }
  if (octaves >= 2147483647.0f) {
    return 2147483647;
  }
  return int(octaves);
}

float QVI_noise_musgrave_fbm(float x, float y, float z, float fractal_h, float lacunarity,
                             float octaves, int noisebasis)
{
  const QVINoiseFunc noisefunc = qvi_basis_signed(noisebasis);
  const float pw_hl = std::pow(lacunarity, -fractal_h);
  const int k = qvi_octaves_whole(octaves);
  float value = 0.0f, pwr = 1.0f;
  for (int i = 0; i < k; i++) {
    value += noisefunc(x, y, z) * pwr;
    pwr *= pw_hl;
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
  }
  const float rmd = octaves - std::floor(octaves);
  if (rmd != 0.0f) {
    value += rmd * noisefunc(x, y, z) * pwr;
  }
  return value;
}

float QVI_noise_musgrave_multifractal(float x, float y, float z, float fractal_h, float lacunarity,
                                      float octaves, int noisebasis)
{
  const QVINoiseFunc noisefunc = qvi_basis_signed(noisebasis);
  const float pw_hl = std::pow(lacunarity, -fractal_h);
  const int k = qvi_octaves_whole(octaves);
  float value = 1.0f, pwr = 1.0f;
  for (int i = 0; i < k; i++) {
    value *= (pwr * noisefunc(x, y, z) + 1.0f);
    pwr *= pw_hl;
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
  }
  const float rmd = octaves - std::floor(octaves);
  if (rmd != 0.0f) {
    value *= (rmd * noisefunc(x, y, z) * pwr + 1.0f);
  }
  return value;
}

float QVI_noise_musgrave_hetero_terrain(float x, float y, float z, float fractal_h,
                                        float lacunarity, float octaves, float offset,
                                        int noisebasis)
{
  const QVINoiseFunc noisefunc = qvi_basis_signed(noisebasis);
  const float pw_hl = std::pow(lacunarity, -fractal_h);
  const int k = qvi_octaves_whole(octaves);
  /* The first octave is unscaled so that sea level stays at offset. */
  float value = offset + noisefunc(x, y, z);
  x *= lacunarity;
  y *= lacunarity;
  z *= lacunarity;
  float pwr = pw_hl;
  for (int i = 1; i < k; i++) {
    value += (noisefunc(x, y, z) + offset) * pwr * value;
    pwr *= pw_hl;
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
  }
  const float rmd = octaves - std::floor(octaves);
  if (rmd != 0.0f) {
    value += rmd * ((noisefunc(x, y, z) + offset) * pwr) * value;
  }
  return value;
}

float QVI_noise_musgrave_hybrid_multifractal(float x, float y, float z, float fractal_h,
                                             float lacunarity, float octaves, float offset,
                                             float gain, int noisebasis)
{
  const QVINoiseFunc noisefunc = qvi_basis_signed(noisebasis);
  const float pw_hl = std::pow(lacunarity, -fractal_h);
  const int k = qvi_octaves_whole(octaves);
  float result = noisefunc(x, y, z) + offset;
  float weight = gain * result;
  x *= lacunarity;
  y *= lacunarity;
  z *= lacunarity;
  float pwr = pw_hl;
  for (int i = 1; weight > 0.001f && i < k; i++) {
    if (weight > 1.0f) {
      weight = 1.0f;
    }
    const float signal = (noisefunc(x, y, z) + offset) * pwr;
    pwr *= pw_hl;
    result += weight * signal;
    weight *= gain * signal;
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
  }
  const float rmd = octaves - std::floor(octaves);
  if (rmd != 0.0f) {
    result += rmd * ((noisefunc(x, y, z) + offset) * pwr);
  }
  return result;
}

float QVI_noise_musgrave_ridged_multifractal(float x, float y, float z, float fractal_h,
                                             float lacunarity, float octaves, float offset,
                                             float gain, int noisebasis)
{
  const QVINoiseFunc noisefunc = qvi_basis_signed(noisebasis);
  const float pw_hl = std::pow(lacunarity, -fractal_h);
  const int k = qvi_octaves_whole(octaves);
  float signal = offset - std::fabs(noisefunc(x, y, z));
  signal *= signal;
  float result = signal;
  float pwr = pw_hl;
  for (int i = 1; i < k; i++) {
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
    float weight = signal * gain;
    if (weight > 1.0f) {
      weight = 1.0f;
    } else if (weight < 0.0f) {
      weight = 0.0f;
    }
    signal = offset - std::fabs(noisefunc(x, y, z));
    signal *= signal;
    signal *= weight;
    result += signal * pwr;
    pwr *= pw_hl;
  }
  return result;
}

/* Ebert et al., ch. 16 "distorted noise": a vector of basis 1, sampled at three offset points so
 * its components are uncorrelated, displaces the lookup of basis 2. */
float QVI_noise_variable_lacunarity(float x, float y, float z, float distortion, int noisebasis1,
                                    int noisebasis2)
{
  const QVINoiseFunc noisefunc1 = qvi_basis_signed(noisebasis1);
  const QVINoiseFunc noisefunc2 = qvi_basis_signed(noisebasis2);
  const float rx = noisefunc1(x + 13.5f, y + 13.5f, z + 13.5f) * distortion;
  const float ry = noisefunc1(x, y, z) * distortion;
  const float rz = noisefunc1(x - 13.5f, y - 13.5f, z - 13.5f) * distortion;
  return noisefunc2(x + rx, y + ry, z + rz);
}
