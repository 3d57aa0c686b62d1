/* The periodic wavelet-noise tile the turbulence draws its detail from (Cook and DeRose,
 * "Wavelet Noise", 2005): band-limited Gaussian noise on a 128^3 tile, kept in a file so that
 * every run uses the same tile. */
#pragma once

#include <cstdint>

constexpr int NOISE_TILE_SIZE = 128;
constexpr int NOISE_TILE_CELLS = NOISE_TILE_SIZE * NOISE_TILE_SIZE * NOISE_TILE_SIZE;

/* MT19937 (Matsumoto and Nishimura 1998). */
struct MT19937 {
  uint32_t state[624];
  int next;
};
void mt19937_seed(MT19937 *mt, uint32_t seed);
void mt19937_reload(MT19937 *mt);
uint32_t mt19937_next(MT19937 *mt);
/* A normal deviate from two outputs (Box-Muller, cosine branch). */
double mt19937_gaussian(MT19937 *mt, double mean, double deviation);

/* Periodic filters over one line of n samples at the stride of their axis (1, 128, 16384):
 * n/2 outputs from n, and n outputs from n/2. */
void wavelet_downsample_x(float *to, const float *from, int n);
void wavelet_downsample_y(float *to, const float *from, int n);
void wavelet_downsample_z(float *to, const float *from, int n);
void wavelet_upsample_x(float *to, const float *from, int n);
void wavelet_upsample_y(float *to, const float *from, int n);
void wavelet_upsample_z(float *to, const float *from, int n);
/* The 32-tap analysis filter, shared with the turbulence's clamped band split. */
extern const float WAVELET_DOWN_COEFFS[32];

/* Fills tile (NOISE_TILE_CELLS floats) from the file at path, or generates it (printing
 * progress on stdout) and saves it there. */
void noise_tile_generate(const char *path, float *tile);
/* True when the file held a complete tile of this format; messages on stdout otherwise. */
bool loadTile(const char *path, float *tile);
/* Writes through a temporary name renamed into place, so a reader never sees half a file. */
void saveTile(const char *path, const float *tile);

/* The process's tile for path, loaded or generated on the first acquire and shared read-only
 * by every holder; the last release frees it. Null when memory runs out. Thread-safe. */
const float *noise_tile_acquire(const char *path);
void noise_tile_release(const float *tile);

/* Partial derivatives of the noise at a point given in tile cells (quadratic B-splines). */
float wavelet_noise_dx(const float *tile, const float p[3]);
float wavelet_noise_dy(const float *tile, const float p[3]);
float wavelet_noise_dz(const float *tile, const float p[3]);
