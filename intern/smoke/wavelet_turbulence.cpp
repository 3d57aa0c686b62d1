/* The turbulence object and its step:
 *   1. carry the texture coordinates with the solver's flow;
 *   2. measure the kinetic energy and keep its high-frequency band;
 *   3. per coarse cell, invert the texture Jacobian and, where the mapping is not too
 *      distorted, add octaves of warped curl noise scaled by the band's energy to the
 *      interpolated solver velocity on every fine cell of the block;
 *   4. advect the fine density with that velocity in enough substeps to stay stable;
 *   5. reset the texture coordinates where they became too distorted. */
#include "WTURBULENCE.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "MEM_guardedalloc.h"
#include "grid_ops.h"
#include "linear_algebra3.h"
#include "smoke_API.h"
#include "wavelet_noise.h"

/* 2^(-5/6): the amplitude ratio of successive octaves of a Kolmogorov spectrum. */
static const float OCTAVE_FALLOFF = 0.56123f;

// Works out the memory of the grids, with 0 meaning that no turbulence can be built: amplification
// off, an empty axis or too many cells. The constructor relies on that answer before it allocates.
size_t WTURBULENCE::gridBytes(const int res[3], int amplify)
{
  if (amplify <= 0) {
    return 0;
  }
  uint64_t small = 1, big = 1;
  for (int a = 0; a < 3; a++) {
    if (res[a] <= 0) {
      return 0;
    }
    small *= uint64_t(res[a]);
    big *= uint64_t(res[a]) * uint64_t(amplify);
    // Fine cells are indexed with int, so their number must fit one. A 128^3 domain passes at
    // amplification 10 with 2,097,152,000 cells and is refused at 11.
    if (big > uint64_t(INT32_MAX)) {
      return 0;
    }
  }
  /* Two fine densities and five fine temporaries; four texture and four temporary coarse
   * grids. */
  const uint64_t bytes = (7 * big + 8 * small) * sizeof(float);
  // The sum is made in 64 bits and may not fit where size_t is narrower.
  return bytes > uint64_t(SIZE_MAX) ? 0 : size_t(bytes);
}

// Sets allocated_ on its last line only, once the grids and the noise tile are in place; each
// early return leaves it untouched, and the destructor frees whatever was obtained.
WTURBULENCE::WTURBULENCE(int xSm, int ySm, int zSm, int amplify, int noiseType)
{
  amplification = amplify;
  // Log2 rounded to nearest, because each octave doubles the frequency: 6 gives 2.58 + 0.5, cut to
  // 3.
  octaves = int(float(std::log(float(amplify))) / float(std::log(2.0f)) + 0.5f);
  resSm[0] = xResSm = xSm;
  resSm[1] = yResSm = ySm;
  resSm[2] = zResSm = zSm;
  for (int a = 0; a < 3; a++) {
    resBig[a] = resSm[a] * amplify;
    invResBig[a] = 1.0f / float(resBig[a]);
    invResSm[a] = 1.0f / float(resSm[a]);
  }
  xResBig = resBig[0];
  yResBig = resBig[1];
  zResBig = resBig[2];
  slabSizeSm = xSm * ySm;
  totalCellsSm = slabSizeSm * zSm;
  // Tested before the fine cell counts are formed, since those products might not fit an int.
  if (gridBytes(resSm, amplify) == 0) {
    return;
  }
  slabSizeBig = xResBig * yResBig;
  totalCellsBig = slabSizeBig * zResBig;

  densityBig = MEM_calloc_array<float>(size_t(totalCellsBig), "turbulence density");
  densityBigPrev = MEM_calloc_array<float>(size_t(totalCellsBig), "turbulence density");
  texU = MEM_calloc_array<float>(size_t(totalCellsSm), "turbulence texture u");
  texV = MEM_calloc_array<float>(size_t(totalCellsSm), "turbulence texture v");
  texW = MEM_calloc_array<float>(size_t(totalCellsSm), "turbulence texture w");
  texScratch = MEM_calloc_array<float>(size_t(totalCellsSm), "turbulence texture scratch");
  if (!densityBig || !densityBigPrev || !texU || !texV || !texW || !texScratch) {
    return;
  }
  renewTextureCoordinates(nullptr, nullptr);
  initNoise(noiseType);
  allocated_ = noiseTile != nullptr;
}

WTURBULENCE::~WTURBULENCE()
{
  // Steps swap these pointers among the members, but each grid stays held by exactly one of them,
  // so freeing by member frees each once.
  for (float *g : {densityBig, densityBigPrev, texU, texV, texW, texScratch}) {
    if (g) {
      MEM_free_block(g);
    }
  }
  // A shared tile only gives up its hold, as other objects may still read it; a silent tile
  // belongs to this object alone and is freed here.
  if (sharedTile_) {
    noise_tile_release(noiseTile);
  }
  else if (noiseTile) {
    MEM_free_block(const_cast<float *>(noiseTile));
  }
}

void WTURBULENCE::initNoise(int noiseType)
{
  /* Methods 2 and 4 name noise kinds that were never implemented; they get a silent tile. */
  if (noiseType == 2 || noiseType == 4) {
    noiseTile = MEM_calloc_array<float>(NOISE_TILE_CELLS, "turbulence silent tile");
    return;
  }
  noiseTile = noise_tile_acquire("noise.wavelets");
  // Set only when the acquire succeeded, so the destructor releases exactly what was acquired.
  sharedTile_ = noiseTile != nullptr;
}

void WTURBULENCE::renewTextureCoordinates(const float *eigMin, const float *eigMax)
{
  /* Without eigenvalues (construction) every cell is set, faces included. */
  const bool all = eigMin == nullptr;
  // During a step the faces are left alone, because the next carry overwrites them with their
  // inner neighbours before reading.
  const int lo = all ? 0 : 1;
  for (int z = lo; z < zResSm - lo; z++) {
    for (int y = lo; y < yResSm - lo; y++) {
      for (int x = lo; x < xResSm - lo; x++) {
        const int i = smoke_cell_index(x, xResSm, y, yResSm, z);
        // The test of all comes first so that null arrays are never read. A cell with a singular
        // Jacobian still has both values at 0 from the allocation, so eigMin < 0.5 resets it as
        // well.
        if (all || eigMax[i] > 2.0f || eigMin[i] < 0.5f) {
          texU[i] = float(x) * invResSm[0];
          texV[i] = float(y) * invResSm[1];
          texW[i] = float(z) * invResSm[2];
        }
      }
    }
  }
}

void WTURBULENCE::carryTextureCoordinates(float dt0, const float *xvel, const float *yvel,
                                          const float *zvel, float *fineA, float *fineB)
{
  // Pointers to the members, so that the swap exchanges the grids themselves.
  for (float **tex : {&texU, &texV, &texW}) {
    // The old coordinates become the source in texScratch, and the member receives the result. The
    // buffers rotate through the three rounds, so no address stays tied to one coordinate.
    std::swap(*tex, texScratch);
    // The faces are filled before the advection, so samples taken near the border see inner
    // values.
    grid_copy_faces_x(texScratch, resSm, 0, zResSm);
    grid_copy_faces_y(texScratch, resSm, 0, zResSm);
    grid_copy_faces_z(texScratch, resSm, 0, zResSm);
    // The first pass leaves its estimate in fineA for the MacCormack pass. The borrowed fine grids
    // are large enough, since an amplification of at least 1 makes them no smaller than the coarse
    // ones.
    grid_advect_back(dt0, xvel, yvel, zvel, texScratch, fineA, resSm, 0, zResSm);
    grid_advect_maccormack(dt0, xvel, yvel, zvel, texScratch, *tex, fineA, fineB, resSm, nullptr,
                           0, zResSm);
  }
}

void WTURBULENCE::measureEnergy(float *energy, const float *xvel, const float *yvel,
                                const float *zvel, const unsigned char *obstacles) const
{
  for (int i = 0; i < totalCellsSm; i++) {
    energy[i] = 0.5f * (xvel[i] * xvel[i] + yvel[i] * yvel[i] + zvel[i] * zvel[i]);
  }
  grid_copy_faces_x(energy, resSm, 0, zResSm);
  grid_copy_faces_y(energy, resSm, 0, zResSm);
  grid_copy_faces_z(energy, resSm, 0, zResSm);
  // Obstacles are cleared after the face copies, so a face cell inside an obstacle ends at 0 and
  // not at its neighbour's energy.
  for (int i = 0; i < totalCellsSm; i++) {
    if (obstacles[i]) {
      energy[i] = 0.0f;
    }
  }
}

void WTURBULENCE::splitEnergyBands(const float *energy, float *high,
                                   const unsigned char *obstacles)
{
  // The filters cannot work in place, so the six passes alternate between high and texScratch.
  // Each halving leaves old values in the upper part of a line, but the matching upsample reads
  // only the lower part, so they never reach the result. What texScratch held before is lost, so
  // the carry must be finished.
  wavelet_downsample_clamped_x(high, energy, resSm);
  wavelet_downsample_clamped_y(texScratch, high, resSm);
  wavelet_downsample_clamped_z(high, texScratch, resSm);
  wavelet_upsample_clamped_z(texScratch, high, resSm);
  wavelet_upsample_clamped_y(high, texScratch, resSm);
  wavelet_upsample_clamped_x(texScratch, high, resSm);
  for (int z = 0; z < zResSm; z++) {
    for (int y = 0; y < yResSm; y++) {
      for (int x = 0; x < xResSm; x++) {
        const int i = smoke_cell_index(x, xResSm, y, yResSm, z);
        const bool face = x == 0 || y == 0 || z == 0 || x == xResSm - 1 || y == yResSm - 1 ||
                          z == zResSm - 1;
        // What the smoothing removed is the high band. It may be negative, which is why advance
        // takes its magnitude.
        high[i] = face ? 0.0f : energy[i] - texScratch[i];
      }
    }
  }
  for (int i = 0; i < totalCellsSm; i++) {
    if (obstacles[i]) {
      high[i] = 0.0f;
    }
  }
  grid_open_faces_x(high, resSm, 0, zResSm);
  grid_open_faces_y(high, resSm, 0, zResSm);
  grid_open_faces_z(high, resSm, 0, zResSm);
}

void WTURBULENCE::curlNoiseWarped(const float q[3], const float V1[3], const float V2[3],
                                  const float V3[3], float out[3]) const
{
  /* Three decorrelated noise fields from one tile: offsets of half the tile. */
  float g[3][3];
  for (int k = 0; k < 3; k++) {
    float p[3] = {q[0], q[1], q[2]};
    // Field k is shifted along axis k; the lookup wraps at 128, so a point near the end of the
    // tile is no special case.
    p[k] += 64.0f;
    g[k][0] = wavelet_noise_dx(noiseTile, p);
    g[k][1] = wavelet_noise_dy(noiseTile, p);
    g[k][2] = wavelet_noise_dz(noiseTile, p);
  }
  auto dot = [](const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // dot(g[k], Vj) is the slope of field k along warped axis j, and the differences form the curl.
  // With identity vectors out[0] is the y slope of field 2 minus the z slope of field 1.
  out[0] = dot(g[2], V2) - dot(g[1], V3);
  out[1] = dot(g[0], V3) - dot(g[2], V1);
  out[2] = dot(g[1], V1) - dot(g[0], V2);
}

int WTURBULENCE::substepCount(float vmax, float dtBig)
{
  /* At most five fine cells per substep keep the MacCormack correction stable. */
  int n = int(float(vmax * dtBig) / 5.0);
  // At least one, as the caller divides by the result and must advect even in still flow.
  n = n < 1 ? 1 : n;
  // The cap limits the number of advection passes; beyond 125 cells of travel a substep covers
  // more than five cells.
  return n > 25 ? 25 : n;
}

void WTURBULENCE::advance(float dt0, const float *xvel, const float *yvel, const float *zvel,
                          const unsigned char *obstacles)
{
  const int a = amplification;
  // The same speed crosses amplification times as many fine cells in a step.
  const float dtBig = dt0 * float(a);
  const size_t nBig = size_t(totalCellsBig), nSm = size_t(totalCellsSm);
  float *bigU = MEM_calloc_array<float>(nBig, "turbulence velocity u");
  float *bigV = MEM_calloc_array<float>(nBig, "turbulence velocity v");
  float *bigW = MEM_calloc_array<float>(nBig, "turbulence velocity w");
  float *fineA = MEM_calloc_array<float>(nBig, "turbulence scratch");
  float *fineB = MEM_calloc_array<float>(nBig, "turbulence scratch");
  float *energy = MEM_calloc_array<float>(nSm, "turbulence energy");
  float *high = MEM_calloc_array<float>(nSm, "turbulence energy band");
  float *eigMin = MEM_calloc_array<float>(nSm, "turbulence eigen min");
  float *eigMax = MEM_calloc_array<float>(nSm, "turbulence eigen max");
  // One table serves both the null check and the release. These pointers are never swapped with
  // members, so it stays valid to the end of the step.
  float *temps[] = {bigU, bigV, bigW, fineA, fineB, energy, high, eigMin, eigMax};
  auto free_temps = [&]() {
    for (float *g : temps) {
      if (g) {
        MEM_free_block(g);
      }
    }
  };
  // Checked before any member changes: on failure the density, the texture coordinates and the
  // step count stay as they were.
  for (float *g : temps) {
    if (!g) {
      free_temps();
      std::fprintf(stderr, "smoke: not enough memory for a turbulence step of %d x %d x %d cells\n",
                   xResBig, yResBig, zResBig);
      return;
    }
  }
  std::memset(texScratch, 0, nSm * sizeof(float));

  // The carry comes first, because the Jacobian below is taken from the moved coordinates and the
  // band split reuses texScratch.
  carryTextureCoordinates(dt0, xvel, yvel, zvel, fineA, fineB);
  measureEnergy(energy, xvel, yvel, zvel, obstacles);
  splitEnergyBands(energy, high, obstacles);

  const float strength = *strengthRef;
  const float invA = 1.0f / float(a);
  float maxVel2 = 0.0f;
  for (int z = 0; z < zResSm; z++) {
    for (int y = 0; y < yResSm; y++) {
      for (int x = 0; x < xResSm; x++) {
        const int i = smoke_cell_index(x, xResSm, y, yResSm, z);
        float M[9];
        for (int c = 0; c < 3; c++) {
          const float *tex = c == 0 ? texU : (c == 1 ? texV : texW);
          // Row by direction of the derivative, column by coordinate; unwarped coordinates give
          // the identity.
          M[c] = tc_min_dx(tex, *this, x, y, z);
          M[3 + c] = tc_min_dy(tex, *this, x, y, z);
          M[6 + c] = tc_min_dz(tex, *this, x, y, z);
        }
        float V[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const LU3 lu = lu3_decompose(M);
        // Where the matrix cannot be inverted, the moduli stay 0. The cell then fails the
        // undistorted test, gets no noise, and has its coordinates reset at the end if it is not
        // on a face.
        if (lu3_is_nonsingular(lu)) {
          for (int k = 0; k < 3; k++) {
            const float unit[3] = {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f,
                                   k == 2 ? 1.0f : 0.0f};
            // Solving for the three unit vectors yields the inverse one column at a time.
            lu3_solve(lu, V[k], unit);
          }
          float moduli[3];
          eig3_moduli(M, moduli);
          eigMax[i] = std::fmax(moduli[0], std::fmax(moduli[1], moduli[2]));
          eigMin[i] = std::fmin(moduli[0], std::fmin(moduli[1], moduli[2]));
        }
        const bool undistorted = eigMax[i] < 2.0f && eigMin[i] > 0.5f;

        /* The outermost fine layer of the domain is never written. */
        const int x0 = a * x + (x == 0 ? 1 : 0), x1 = a * x + a - (x == xResSm - 1 ? 1 : 0);
        const int y0 = a * y + (y == 0 ? 1 : 0), y1 = a * y + a - (y == yResSm - 1 ? 1 : 0);
        const int z0 = a * z + (z == 0 ? 1 : 0), z1 = a * z + a - (z == zResSm - 1 ? 1 : 0);
        for (int Z = z0; Z < z1; Z++) {
          for (int Y = y0; Y < y1; Y++) {
            for (int X = x0; X < x1; X++) {
              const float p[3] = {float(X) * invA, float(Y) * invA, float(Z) * invA};
              float vel[3], tc[3];
              grid_sample_trilinear3(xvel, yvel, zvel, p, resSm, vel);
              grid_sample_trilinear3(texU, texV, texW, p, resSm, tc);
              // Texture coordinates run from 0 to 1, so this brings them back to coarse cells, the
              // unit in which the tile is looked up.
              float q[3] = {tc[0] * float(xResSm), tc[1] * float(yResSm), tc[2] * float(zResSm)};
              const float e = grid_sample_trilinear(high, p, resSm);
              // sqrt(2 |e|) is the speed that carries energy e. With e = 0.08 it is 0.4, and a
              // strength of 2 gives m = 0.5 * 0.4 * 2 * 0.56123, about 0.224.
              float m = 0.5f * std::sqrt(2.0f * std::fabs(e)) * strength * OCTAVE_FALLOFF;
              if (undistorted && m > cullThreshold) {
                for (int o = 0; o < octaves; o++) {
                  float curl[3];
                  // The curl is taken before q doubles, so the first octave uses the unscaled
                  // position. Each further octave has twice the frequency and 0.56 of the
                  // amplitude: 0.224, then 0.126.
                  curlNoiseWarped(q, V[0], V[1], V[2], curl);
                  for (int c = 0; c < 3; c++) {
                    vel[c] += m * curl[c];
                    q[c] *= 2.0f;
                  }
                  m *= OCTAVE_FALLOFF;
                }
              }
              const int fi = smoke_cell_index(X, xResBig, Y, yResBig, Z);
              bigU[fi] = vel[0];
              bigV[fi] = vel[1];
              bigW[fi] = vel[2];
              // Squared speeds are compared to need a single root at the end. The maximum includes
              // cells that the obstacle test then zeroes, which can only raise the substep count.
              maxVel2 = std::fmax(maxVel2, vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
              if (grid_sample_trilinear_bytes(obstacles, p, resSm) > 0.95f) {
                bigU[fi] = bigV[fi] = bigW[fi] = 0.0f;
              }
            }
          }
        }
      }
    }
  }

  // The current density becomes the source; the loop reads densityBigPrev and writes densityBig.
  std::swap(densityBig, densityBigPrev);
  const int substeps = substepCount(std::sqrt(maxVel2), dtBig);
  const float dtSub = dtBig / float(substeps);
  grid_zero_faces_x(bigU, resBig, 0, zResBig);
  grid_zero_faces_y(bigV, resBig, 0, zResBig);
  grid_zero_faces_z(bigW, resBig, 0, zResBig);
  for (int s = 0; s < substeps; s++) {
    grid_advect_back(dtSub, bigU, bigV, bigW, densityBigPrev, fineA, resBig, 0, zResBig);
    grid_advect_maccormack(dtSub, bigU, bigV, bigW, densityBigPrev, densityBig, fineA, fineB,
                           resBig, nullptr, 0, zResBig);
    // No swap after the last substep, so that the newest density ends in densityBig.
    if (s < substeps - 1) {
      std::swap(densityBig, densityBigPrev);
    }
  }
  grid_zero_faces(densityBig, resBig, 0, zResBig);
  // Left to the end, because the noise above needed the coordinates that these moduli were
  // measured on, and done before the moduli are freed.
  renewTextureCoordinates(eigMin, eigMax);
  free_temps();
  // Counts completed steps only; a step that ran out of memory returned earlier.
  stepCountBig++;
}
