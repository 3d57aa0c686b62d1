/* Procedural 3-D noise: ten lattice and cellular bases, their hard (folded) forms, octave sums,
 * Worley distances under seven metrics, cell noise, the five Musgrave fractals and distorted
 * noise. Everything here is pure: fixed tables, no state, no allocation, so every function is
 * thread-safe. Coordinates that are NaN, infinite or beyond the 32-bit lattice never meet an
 * undefined conversion; their values are meaningless but harmless. */
#pragma once

/* Noise bases. Any number not listed (9 to 13, above 14, negative) acts as the first. */
enum {
  QVI_NOISE_QUORVIX_ORIGINAL = 0,
  QVI_NOISE_ORIGINAL_PERLIN = 1,
  QVI_NOISE_IMPROVED_PERLIN = 2,
  QVI_NOISE_VORONOI_F1 = 3,
  QVI_NOISE_VORONOI_F2 = 4,
  QVI_NOISE_VORONOI_F3 = 5,
  QVI_NOISE_VORONOI_F4 = 6,
  QVI_NOISE_VORONOI_F2_F1 = 7,
  QVI_NOISE_VORONOI_CRACKLE = 8,
  QVI_NOISE_CELL_NOISE = 14,
};

/* Distance metrics of QVI_voronoi. Any number not listed acts as the first. */
enum {
  QVI_NOISE_DISTANCE = 0,
  QVI_NOISE_DISTANCE_SQUARED = 1,
  QVI_NOISE_MANHATTAN = 2,
  QVI_NOISE_CHEBYCHEV = 3,
  QVI_NOISE_MINKOVSKY_HALF = 4,
  QVI_NOISE_MINKOVSKY_FOUR = 5,
  QVI_NOISE_MINKOVSKY = 6,
};

/* A permutation of 0..255 stored twice (entry i + 256 equals entry i). Also hashes RNG seeds. */
extern const unsigned char QVI_noise_hash[512];
/* 256 unit gradient vectors, x y z after each other. */
extern const float QVI_noise_gradients[768];
/* 256 Worley feature points in [0, 1)^3, x y z after each other. */
extern const float QVI_noise_cell_points[768];

/* The system's own noise at ((x+1)/size, (y+1)/size, (z+1)/size), in [0, 1]; 0 for size 0. */
float QVI_hnoise(float noisesize, float x, float y, float z);
/* Original Perlin noise at (x/size, y/size, z/size), about -1..1; 0 for size 0. */
float QVI_hnoisep(float noisesize, float x, float y, float z);
/* QVI_hnoise plus nr octaves of halving size, weights 1/2^i, normalised; 0 for size 0. */
float QVI_turbulence(float noisesize, float x, float y, float z, int nr);
/* As QVI_turbulence with every term folded to |2v - 1|. */
float QVI_turbulence1(float noisesize, float x, float y, float z, int nr);

/* One unsigned basis value (about 0..1) at the coordinates times 1/size (size 0: unscaled);
 * hard folds it to |2v - 1|. */
float QVI_noise_generic(float noisesize, float x, float y, float z, int hard, int noisebasis);
/* Octaves 0..oct of the unsigned basis at doubling frequency and halving weight, normalised so
 * 0 octaves gives the single basis value. A negative oct counts as 0. */
float QVI_turbulence_generic(float noisesize, float x, float y, float z, int oct, int hard,
                             int noisebasis);

/* The four nearest feature distances (ascending, into da) and their points (pa, 4 x 3 floats)
 * among the 27 cells around (x, y, z); me is the exponent of QVI_NOISE_MINKOVSKY. */
void QVI_voronoi(float x, float y, float z, float da[4], float pa[12], float me, int dtype);
/* Cell noise in [0, 1): constant inside each unit cube. */
float QVI_cell_noise(float x, float y, float z);
/* The feature point (coordinates in [0, 1)) of the unit cube holding (x, y, z). */
void QVI_cell_noise_vector(float x, float y, float z, float ca[3]);

/* Musgrave fractals over the signed basis (about -1..1). H is the fractal increment, octaves
 * may be fractional (the fraction adds part of one more octave, except in the ridged form). */
float QVI_noise_musgrave_fbm(float x, float y, float z, float H, float lacunarity, float octaves,
                             int noisebasis);
float QVI_noise_musgrave_multifractal(float x, float y, float z, float H, float lacunarity,
                                      float octaves, int noisebasis);
float QVI_noise_musgrave_hetero_terrain(float x, float y, float z, float H, float lacunarity,
                                        float octaves, float offset, int noisebasis);
float QVI_noise_musgrave_hybrid_multifractal(float x, float y, float z, float H, float lacunarity,
                                             float octaves, float offset, float gain,
                                             int noisebasis);
float QVI_noise_musgrave_ridged_multifractal(float x, float y, float z, float H, float lacunarity,
                                             float octaves, float offset, float gain,
                                             int noisebasis);
/* The signed noisebasis2 at the point displaced by distortion times a vector of noisebasis1. */
float QVI_noise_variable_lacunarity(float x, float y, float z, float distortion, int noisebasis1,
                                    int noisebasis2);

/* The names texture plug-ins link against; each forwards to the QVI_ function of that name. */
extern "C" {
float hnoise(float noisesize, float x, float y, float z);
float hnoisep(float noisesize, float x, float y, float z);
float turbulence(float noisesize, float x, float y, float z, int nr);
float turbulence1(float noisesize, float x, float y, float z, int nr);
}
