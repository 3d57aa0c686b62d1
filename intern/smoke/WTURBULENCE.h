/* Wavelet turbulence (Kim, Thuerey, James and Gross 2008): a density grid `amplification`
 * times finer than the solver's, moved by the solver's velocity interpolated to the fine grid
 * plus curl noise scaled by the velocity's high-frequency energy. The noise is looked up through
 * texture coordinates advected with the flow, reset where they become too distorted. */
#pragma once

#include <cstddef>

struct WTURBULENCE {
public:
  /* allocated() tells whether the grids could be had. */
  WTURBULENCE(int xResSm, int yResSm, int zResSm, int amplify, int noiseType);
  virtual ~WTURBULENCE();

  bool allocated() const { return allocated_; }
  void bindStrength(const float *strength) { strengthRef = strength; }
  /* One step driven by the solver's current velocity (cells of the solver per unit time)
   * and obstacles; dt0 is the solver's step in its cells. */
  void advance(float dt0, const float *xvel, const float *yvel, const float *zvel,
               const unsigned char *obstacles);

  /* Stages of advance(), for tests. */
  void carryTextureCoordinates(float dt0, const float *xvel, const float *yvel, const float *zvel,
                               float *fineA, float *fineB);
  void measureEnergy(float *energy, const float *xvel, const float *yvel, const float *zvel,
                     const unsigned char *obstacles) const;
  void splitEnergyBands(const float *energy, float *high, const unsigned char *obstacles);
  void renewTextureCoordinates(const float *eigMin, const float *eigMax);
  void curlNoiseWarped(const float q[3], const float V1[3], const float V2[3], const float V3[3],
                       float out[3]) const;
  static int substepCount(float vmax, float dtBig);
  /* Bytes the turbulence of a solver resolution needs, the step's temporaries included, or
   * 0 when its cells cannot be indexed or counted. */
  static size_t gridBytes(const int resSm[3], int amplify);

  const float *strengthRef = nullptr;
  int amplification = 0;
  int octaves = 0;
  float cullThreshold = 0.001f;
  int resBig[3] = {0, 0, 0};
  int xResBig = 0, yResBig = 0, zResBig = 0;
  float invResBig[3] = {0, 0, 0};
  int totalCellsBig = 0, slabSizeBig = 0;
  int resSm[3] = {0, 0, 0};
  int xResSm = 0, yResSm = 0, zResSm = 0;
  float invResSm[3] = {0, 0, 0};
  int totalCellsSm = 0, slabSizeSm = 0;
  float *densityBig = nullptr, *densityBigPrev = nullptr;
  float *texU = nullptr, *texV = nullptr, *texW = nullptr;
  float *texScratch = nullptr;
  const float *noiseTile = nullptr;
  int stepCountBig = 0;

private:
  bool allocated_ = false;
  bool sharedTile_ = false;
  void initNoise(int noiseType);
};

/* One-sided or central difference of a texture coordinate, whichever is smallest. */
float tc_min_dx(const float *field, const WTURBULENCE &wt, int x, int y, int z);
float tc_min_dy(const float *field, const WTURBULENCE &wt, int x, int y, int z);
float tc_min_dz(const float *field, const WTURBULENCE &wt, int x, int y, int z);

/* Band split filters over every line of a grid along an axis, clamped at the ends. */
void wavelet_downsample_clamped_x(float *to, const float *from, const int res[3]);
void wavelet_downsample_clamped_y(float *to, const float *from, const int res[3]);
void wavelet_downsample_clamped_z(float *to, const float *from, const int res[3]);
void wavelet_upsample_clamped_x(float *to, const float *from, const int res[3]);
void wavelet_upsample_clamped_y(float *to, const float *from, const int res[3]);
void wavelet_upsample_clamped_z(float *to, const float *from, const int res[3]);
