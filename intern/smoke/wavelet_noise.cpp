/* Wavelet noise tile: generation, file format and the derivative lookups. */
#include "wavelet_noise.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "MEM_guardedalloc.h"

/* ---- MT19937 ---- */

void mt19937_seed(MT19937 *mt, uint32_t seed)
{
  mt->state[0] = seed;
  for (uint32_t i = 1; i < 624; i++) {
    const uint32_t prev = mt->state[i - 1];
    // The unsigned arithmetic is meant to wrap modulo 2^32.
    mt->state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  // Marks the state as used up, so the first draw reloads it.
  mt->next = 624;
}

void mt19937_reload(MT19937 *mt)
{
  uint32_t *s = mt->state;
  auto twist = [](uint32_t u, uint32_t v) {
    const uint32_t y = (u & 0x80000000u) | (v & 0x7fffffffu);
    return (y >> 1) ^ ((v & 1u) ? 0x9908b0dfu : 0u);
  };
  for (int i = 0; i < 624; i++) {
    // Works in place and must run upwards: from i = 227 on, (i + 397) % 624 reads words already
    // renewed in this pass, and the last word uses the new s[0].
    s[i] = s[(i + 397) % 624] ^ twist(s[i], s[(i + 1) % 624]);
  }
  mt->next = 0;
}

uint32_t mt19937_next(MT19937 *mt)
{
  if (mt->next >= 624) {
    mt19937_reload(mt);
  }
  uint32_t y = mt->state[mt->next++];
  // Tempering changes only the returned copy; the stored state stays as the recurrence needs it.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double mt19937_gaussian(MT19937 *mt, double mean, double deviation)
{
  // Two separate statements fix which draw becomes the radius and which the angle; inside one
  // expression the order would be up to the compiler.
  const double k1 = double(mt19937_next(mt));
  const double k2 = double(mt19937_next(mt));
  const double inv32 = 1.0 / 4294967296.0;
  // The added half keeps the logarithm's argument strictly between 0 and 1, even for the smallest
  // and largest draws, so the result is finite.
  const double r = std::sqrt(-2.0 * std::log(1.0 - (k1 + 0.5) * inv32));
  const double phi = 2.0 * M_PI * k2 * inv32;
  return mean + r * deviation * std::cos(phi);
}

/* ---- Filters ---- */

const float WAVELET_DOWN_COEFFS[32] = {
    0.000334f,  -0.001528f, 0.00041f,   0.003545f,  -0.000938f, -0.008233f, 0.002172f,
    0.01912f,   -0.00504f,  -0.044412f, 0.011655f,  0.103311f,  -0.025936f, -0.24378f,
    0.033979f,  0.65534f,   0.65534f,   0.033979f,  -0.24378f,  -0.025936f, 0.103311f,
    0.011655f,  -0.044412f, -0.00504f,  0.01912f,   0.002172f,  -0.008233f, -0.000938f,
    0.003546f,  0.00041f,   -0.001528f, 0.000334f,
};
// Indexed by i - 2j + 2: an even output takes 0.75 of sample i / 2 and 0.25 of the next, an odd
// one 0.25 and 0.75.
static const float UP_COEFFS[4] = {0.25f, 0.75f, 0.75f, 0.25f};

static inline int wrap(int i, int n)
{
  // The remainder in C++ takes the sign of i, so negative indices need n added: wrap(-16, 128) is
  // 112.
  const int m = i % n;
  return m < 0 ? m + n : m;
}

// The line is periodic: with n = 128 output 0 reads samples 112 to 127 and then 0 to 15. As
// outputs land where later inputs lie, to and from must be different buffers.
static void downsample(float *to, const float *from, int n, int stride)
{
  for (int i = 0; i < n / 2; i++) {
    float sum = 0.0f;
    for (int k = 0; k < 32; k++) {
      sum += WAVELET_DOWN_COEFFS[k] * from[wrap(2 * i - 16 + k, n) * stride];
    }
    to[i * stride] = sum;
  }
}

static void upsample(float *to, const float *from, int n, int stride)
{
  const int half = n / 2;
  for (int i = 0; i < n; i++) {
    float sum = 0.0f;
    // For i = 5 the samples are 2 and 3, weighted 0.25 and 0.75; for i = 127 they are 63 and 64,
    // and 64 wraps to 0.
    for (int j = i / 2; j <= i / 2 + 1; j++) {
      sum += UP_COEFFS[i - 2 * j + 2] * from[wrap(j, half) * stride];
    }
    to[i * stride] = sum;
  }
}

void wavelet_downsample_x(float *to, const float *from, int n)
{
  downsample(to, from, n, 1);
}
void wavelet_downsample_y(float *to, const float *from, int n)
{
  // The stride comes from the tile size and not from n, so the line must lie in a grid laid out as
  // a full tile.
  downsample(to, from, n, NOISE_TILE_SIZE);
}
void wavelet_downsample_z(float *to, const float *from, int n)
{
  downsample(to, from, n, NOISE_TILE_SIZE * NOISE_TILE_SIZE);
}
void wavelet_upsample_x(float *to, const float *from, int n)
{
  upsample(to, from, n, 1);
}
void wavelet_upsample_y(float *to, const float *from, int n)
{
  upsample(to, from, n, NOISE_TILE_SIZE);
}
void wavelet_upsample_z(float *to, const float *from, int n)
{
  upsample(to, from, n, NOISE_TILE_SIZE * NOISE_TILE_SIZE);
}

/* ---- The tile file ---- */

static const char TILE_MAGIC[] = "Noise Tile File rev. ";
static const char TILE_VERSION[] = "001";
/* Little-endian, four-byte floats. */
static const unsigned char TILE_PLATFORM[2] = {0x4C, 0x34};
// 21 bytes of magic, 3 of version and 2 of platform; the terminating zeros of the strings are not
// stored.
constexpr int TILE_HEADER = 26;

bool loadTile(const char *path, float *tile)
{
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::printf("loadTile: No noise tile '%s' found.\n", path);
    return false;
  }
  unsigned char header[TILE_HEADER];
  const size_t got = std::fread(header, 1, TILE_HEADER, f);
  // The length is tested first, so the comparisons never look at header bytes that were not read.
  if (got < TILE_HEADER || std::memcmp(header, TILE_MAGIC, 21) != 0 ||
      std::memcmp(header + 21, TILE_VERSION, 3) != 0 || header[24] != TILE_PLATFORM[0] ||
      header[25] != TILE_PLATFORM[1]) {
    std::printf("loadTile : Noise tile '%s' was generated on an incompatible platform.\n", path);
    std::fclose(f);
    return false;
  }
  // A short file leaves the tile partly filled and returns false; noise_tile_generate then
  // overwrites every cell.
  const size_t values = std::fread(tile, sizeof(float), NOISE_TILE_CELLS, f);
  std::fclose(f);
  std::printf("Noise tile file '%s' loaded.\n", path);
  if (values < size_t(NOISE_TILE_CELLS)) {
    std::printf("loadTile: Noise tile '%s' is wrong size %d.\n", path, int(values));
    return false;
  }
  return true;
}

void saveTile(const char *path, const float *tile)
{
  // The process id keeps two processes that save at once from writing into the same temporary. It
  // sits beside the target, so the rename stays within one folder.
  const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
  FILE *f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(TILE_MAGIC, 1, 21, f) == 21 && std::fwrite(TILE_VERSION, 1, 3, f) == 3 &&
         std::fwrite(TILE_PLATFORM, 1, 2, f) == 2 &&
         std::fwrite(tile, sizeof(float), NOISE_TILE_CELLS, f) == size_t(NOISE_TILE_CELLS);
    // The close comes first in the expression so that it happens even after a failed write. It
    // also flushes, so it can itself fail, for example on a full disk.
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) {
      std::remove(temp.c_str());
    }
  }
  if (!ok) {
    std::printf("saveTile: Noise tile '%s' could not be saved.\n", path);
    return;
  }
  std::printf("saveTile: Noise tile file '%s' saved.\n", path);
}

/* Generation: Gaussian white noise minus its down- and up-sampled copy leaves the band above
 * half the tile frequency; adding a copy shifted by an odd offset evens out the variance the
 * quadratic B-spline evaluation would otherwise show between cell centres and corners. */
void noise_tile_generate(const char *path, float *tile)
{
  // A complete file ends the work here; a missing, foreign or short one falls through to
  // generation.
  if (loadTile(path, tile)) {
    return;
  }
  const int n = NOISE_TILE_SIZE;
  std::printf("Generating new 3d noise tile size=%d^3 \n", n);
  std::fflush(stdout);
  MT19937 mt;
  // The fixed seed makes each generation draw the same sequence of numbers.
  mt19937_seed(&mt, 123456);
  float *noise = MEM_calloc_array<float>(NOISE_TILE_CELLS, "noise tile");
  float *t1 = MEM_calloc_array<float>(NOISE_TILE_CELLS, "noise tile band");
  float *t2 = MEM_calloc_array<float>(NOISE_TILE_CELLS, "noise tile band");
  if (!noise || !t1 || !t2) {
    // Any of the three may have failed, so free just those that were obtained.
    for (float *g : {noise, t1, t2}) {
      if (g) {
        MEM_free_block(g);
      }
    }
    std::fprintf(stderr, "smoke: not enough memory to generate the noise tile\n");
    // A zero tile has zero derivatives, so the turbulence adds no detail. It is not saved, which
    // leaves a later run free to generate the real one.
    std::memset(tile, 0, sizeof(float) * NOISE_TILE_CELLS);
    return;
  }
  for (int i = 0; i < NOISE_TILE_CELLS; i++) {
    noise[i] = float(mt19937_gaussian(&mt, 0.0, 1.0));
  }
  // Each pass halves a line into t1 and brings it back to full length in t2. The y and z passes
  // take t2 as input, so after the third t2 is smoothed along every axis.
  for (int z = 0; z < n; z++) {
    for (int y = 0; y < n; y++) {
      const int i = y * n + z * n * n;
      wavelet_downsample_x(&t1[i], &noise[i], n);
      wavelet_upsample_x(&t2[i], &t1[i], n);
    }
  }
  for (int z = 0; z < n; z++) {
    for (int x = 0; x < n; x++) {
      const int i = x + z * n * n;
      // Reading and writing t2 is fine here: the whole line has gone into t1 before the upsample
      // overwrites it.
      wavelet_downsample_y(&t1[i], &t2[i], n);
      wavelet_upsample_y(&t2[i], &t1[i], n);
    }
  }
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      const int i = x + y * n;
      wavelet_downsample_z(&t1[i], &t2[i], n);
      wavelet_upsample_z(&t2[i], &t1[i], n);
    }
  }
  for (int i = 0; i < NOISE_TILE_CELLS; i++) {
    noise[i] -= t2[i];
  }
  // 65 for a tile of 128.
  const int offset = n / 2 + 1;
  for (int a = 0; a < n; a++) {
    for (int b = 0; b < n; b++) {
      for (int c = 0; c < n; c++) {
        // Besides the shift, the copy exchanges x and z: a runs along z in t1 but along x in
        // noise. Cell x = 1, y = 0, z = 0 takes its value from x = 65, y = 65, z = 66. A second
        // grid is needed because noise must stay unchanged until all cells are read.
        t1[a * n * n + b * n + c] =
            noise[(a + offset) % n + ((b + offset) % n) * n + ((c + offset) % n) * n * n];
      }
    }
  }
  for (int i = 0; i < NOISE_TILE_CELLS; i++) {
    noise[i] += t1[i];
  }
  // The caller's tile is filled before the save, so a failed save costs only the file.
  std::memcpy(tile, noise, sizeof(float) * NOISE_TILE_CELLS);
  saveTile(path, noise);
  MEM_free_block(noise);
  MEM_free_block(t1);
  MEM_free_block(t2);
  std::printf("Generating new 3d noise done\n");
}

/* ---- The shared tile ---- */

static std::mutex shared_lock;
// The tile and its holder count change only while shared_lock is held.
static float *shared_tile = nullptr;
static int shared_users = 0;

const float *noise_tile_acquire(const char *path)
{
  // Held through loading and generation, so a second caller waits and then finds a filled tile.
  std::lock_guard<std::mutex> guard(shared_lock);
  if (!shared_tile) {
    shared_tile = MEM_calloc_array<float>(NOISE_TILE_CELLS, "shared noise tile");
    if (!shared_tile) {
      // The count has not been raised yet, so a null result needs no release.
      return nullptr;
    }
    noise_tile_generate(path, shared_tile);
  }
  shared_users++;
  return shared_tile;
}

void noise_tile_release(const float *tile)
{
  std::lock_guard<std::mutex> guard(shared_lock);
  // A null or foreign pointer must not lower the count, or the tile could be freed under a
  // remaining holder.
  if (!tile || tile != shared_tile) {
    return;
  }
  if (--shared_users == 0) {
    MEM_free_block(shared_tile);
    shared_tile = nullptr;
  }
}

/* ---- Lookups ---- */

namespace {

struct Weights {
  // The middle one of the three tile cells that the weights apply to.
  int c;
  float w[3]; /* B-spline weights at -1, 0, +1 */
  float d[3]; /* their derivatives */
};

inline Weights weights_at(float p)
{
  Weights k;
  const float mid = p - 0.5f;
  // For p = 5.25, mid is 4.75, c is 5 and t is 0.25, giving weights 0.03125, 0.6875 and 0.28125
  // and derivatives -0.25, -0.5 and 0.75. The weights sum to 1 and the derivatives to 0, so a
  // constant tile has no slope.
  k.c = int(std::ceil(mid));
  const float t = float(k.c) - mid;
  k.w[0] = t * t * 0.5f;
  k.w[2] = (1.0f - t) * (1.0f - t) * 0.5f;
  k.w[1] = 1.0f - k.w[0] - k.w[2];
  k.d[0] = -t;
  k.d[1] = 2.0f * t - 1.0f;
  k.d[2] = 1.0f - t;
  return k;
}

float noise_derivative(const float *tile, const float p[3], int axis)
{
  const Weights k[3] = {weights_at(p[0]), weights_at(p[1]), weights_at(p[2])};
  // Only the requested axis uses derivative weights; the other two interpolate, which makes the
  // product a partial derivative.
  const float *wx = axis == 0 ? k[0].d : k[0].w;
  const float *wy = axis == 1 ? k[1].d : k[1].w;
  const float *wz = axis == 2 ? k[2].d : k[2].w;
  const int m = NOISE_TILE_SIZE - 1;
  float sum = 0.0f;
  for (int dz = -1; dz <= 1; dz++) {
    // The mask wraps because the tile size is a power of two, and it handles negatives too: -1 &
    // 127 is 127.
    const int z = (k[2].c + dz) & m;
    for (int dy = -1; dy <= 1; dy++) {
      const int y = (k[1].c + dy) & m;
      const float wzy = wz[dz + 1] * wy[dy + 1];
      for (int dx = -1; dx <= 1; dx++) {
        const int x = (k[0].c + dx) & m;
        sum += wzy * wx[dx + 1] * tile[x + y * NOISE_TILE_SIZE + z * NOISE_TILE_SIZE * NOISE_TILE_SIZE];
      }
    }
  }
  return sum;
}

} // namespace

float wavelet_noise_dx(const float *tile, const float p[3])
{
  return noise_derivative(tile, p, 0);
}
float wavelet_noise_dy(const float *tile, const float p[3])
{
  return noise_derivative(tile, p, 1);
}
float wavelet_noise_dz(const float *tile, const float p[3])
{
  return noise_derivative(tile, p, 2);
}
