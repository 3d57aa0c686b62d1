/*
 * Checks the noise functions in two ways: against reference code written out here (Perlin's
 * improved noise and a brute-force Voronoi search), and through identities that tie one library
 * function to another, such as a turbulence rebuilt from single noise calls. The lookup tables are
 * tested first, since the references read the same tables and can only show that the arithmetic on
 * them agrees. QVI_noise_musgrave_fbm with one octave serves throughout as the way to read a basis
 * in its signed form, while QVI_noise_generic gives the unsigned or hard form. The shared sample
 * points and basis list are constant, so the tests can run in any order.
 */
#include "QVI_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{

/* Sample points away from the lattice, some negative. */
const float sample_points[][3] = {
    {0.3f, 0.7f, 0.1f},  {1.25f, -2.5f, 3.75f},  {-0.4f, -0.9f, -1.3f},
    {10.1f, 5.2f, 7.3f}, {-37.6f, 12.9f, 0.05f}, {123.456f, -78.9f, 0.5f},
};

// The values 9 to 13 are left out because they select no noise of their own:
// UnlistedBasesActAsTheOwnNoise checks that they give the same result as basis 0.
const int all_bases[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14};

} // namespace

TEST(NoiseTables, HashIsAPermutationStoredTwice)
{
  // Counts how often each byte value occurs. With 256 entries and 256 possible values, finding 256
  // counters equal to 1 proves that no value is missing or doubled.
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 256; i++) {
    seen[QVI_noise_hash[i]]++;
    // The second copy lets a lookup add a cell coordinate to a hash value without wrapping the sum
    // back below 256.
    EXPECT_EQ(QVI_noise_hash[i + 256], QVI_noise_hash[i]) << "entry " << i;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
  /* First row, as published with the stored renders. */
  const unsigned char first_row[16] = {162, 160, 25,  59, 248, 235, 170, 238,
                                       243, 28,  103, 40, 29,  237, 0,   222};
  EXPECT_TRUE(std::equal(first_row, first_row + 16, QVI_noise_hash));
}

TEST(NoiseTables, GradientsAreUnitAndPointsInUnitCube)
{
  for (int i = 0; i < 256; i++) {
    // Both tables hold three floats per entry, so entry i starts at 3 * i.
    const float *g = QVI_noise_gradients + 3 * i;
    EXPECT_NEAR(std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 1.0f, 1e-4f)
        << "gradient " << i;
    const float *p = QVI_noise_cell_points + 3 * i;
    for (int k = 0; k < 3; k++) {
      EXPECT_GE(p[k], 0.0f) << "point " << i;
      // The upper bound is strict: a point at exactly 1 would lie in the next cell instead of its
      // own.
      EXPECT_LT(p[k], 1.0f) << "point " << i;
    }
  }
  const float fixed_gradients[][3] = {{0.33783f, 0.715698f, -0.611206f},
                                      {-0.944031f, -0.326599f, -0.045624f},
                                      {-0.101074f, -0.416443f, -0.903503f}};
  const float fixed_points[][3] = {{0.536902f, 0.020915f, 0.501445f},
                                   {0.216316f, 0.517036f, 0.822466f},
                                   {0.965315f, 0.377313f, 0.678764f}};
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(QVI_noise_gradients[3 * i + k], fixed_gradients[i][k]);
      EXPECT_EQ(QVI_noise_cell_points[3 * i + k], fixed_points[i][k]);
    }
  }
  // The last triple starts at 3 * 255 = 765. Checking it as well as the first three entries shows
  // up a table whose values have shifted somewhere in between.
  EXPECT_EQ(QVI_noise_gradients[765], 0.966003f);
  EXPECT_EQ(QVI_noise_gradients[767], -0.082764f);
  EXPECT_EQ(QVI_noise_cell_points[765], 0.71387f);
  EXPECT_EQ(QVI_noise_cell_points[767], 0.951333f);
}

TEST(Noise, SizeZeroGivesZero)
{
  // These functions treat size 0 as a request for 0. QVI_noise_generic does not: later tests pass
  // it size 0 to sample the noise at the unscaled coordinates.
  EXPECT_EQ(hnoise(0.0f, 0.3f, 0.7f, 0.1f), 0.0f);
  EXPECT_EQ(QVI_hnoise(0.0f, 12.0f, -3.0f, 0.5f), 0.0f);
  EXPECT_EQ(turbulence(0.0f, 0.3f, 0.7f, 0.1f, 4), 0.0f);
  EXPECT_EQ(QVI_turbulence(0.0f, 0.3f, 0.7f, 0.1f, 0), 0.0f);
  EXPECT_EQ(hnoisep(0.0f, 0.3f, 0.7f, 0.1f), 0.0f);
}

TEST(Noise, PluginExportsAgreeWithLibraryNames)
{
  for (const auto &p : sample_points) {
    // Exact equality is meant here: both names have to run the same calculation, so even a
    // difference in rounding counts as an error.
    EXPECT_EQ(hnoise(2.0f, p[0], p[1], p[2]), QVI_hnoise(2.0f, p[0], p[1], p[2]));
    EXPECT_EQ(hnoisep(2.0f, p[0], p[1], p[2]), QVI_hnoisep(2.0f, p[0], p[1], p[2]));
    EXPECT_EQ(turbulence(2.0f, p[0], p[1], p[2], 3), QVI_turbulence(2.0f, p[0], p[1], p[2], 3));
    EXPECT_EQ(turbulence1(2.0f, p[0], p[1], p[2], 3), QVI_turbulence1(2.0f, p[0], p[1], p[2], 3));
  }
}

TEST(Noise, GradientBasesVanishOnTheLattice)
{
  /* Every corner gradient is dotted with a zero offset or weighted by zero at a lattice point,
   * so the signed value there is 0: unsigned 0.5, hard 0. */
  struct Row {
    const char *name;
    int basis;
  };
  const Row rows[] = {{"own", 0}, {"original Perlin", 1}, {"improved Perlin", 2}};
  const float lattice[][3] = {{0, 0, 0}, {3, -7, 12}, {-1, -1, -1}, {100, 200, -300}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &p : lattice) {
      /* Basis 0 adds 1 to the coordinates itself; feed it p - 1 to land on p. */
      const float shift = (row.basis == 0) ? 1.0f : 0.0f;
      const float x = p[0] - shift, y = p[1] - shift, z = p[2] - shift;
      // Size 0 keeps the coordinates as they are. The fifth argument selects the hard form, |2v -
      // 1|, which turns the unsigned 0.5 into 0.
      EXPECT_FLOAT_EQ(QVI_noise_generic(0.0f, x, y, z, 0, row.basis), 0.5f);
      EXPECT_NEAR(QVI_noise_generic(0.0f, x, y, z, 1, row.basis), 0.0f, 1e-6f);
    }
  }
  // No shift is needed here, because whole coordinates are still whole after 1 has been added to
  // them.
  EXPECT_FLOAT_EQ(QVI_hnoise(1.0f, 4.0f, 5.0f, 6.0f), 0.5f);
  EXPECT_NEAR(QVI_hnoisep(1.0f, 4.0f, 5.0f, 6.0f), 0.0f, 1e-6f);
}

namespace
{

/* Perlin's reference ImprovedNoise (SIGGRAPH 2002, the published Java code) over our
 * permutation, written as published: branches on the hash bits. */
double perlin_fade(double t)
{
  // The curve 6t^5 - 15t^4 + 10t^3 runs from 0 at t = 0 through 0.5 at t = 0.5 to 1 at t = 1, and
  // it is flat at both ends, so neighbouring cells join without a crease.
  return t * t * t * (t * (t * 6 - 15) + 10);
}
double perlin_lerp(double t, double a, double b)
{
  return a + t * (b - a);
}
double perlin_grad(int hash, double x, double y, double z)
{
  // The low four bits choose two of the three axes and a sign for each. For h = 14, u is y and v
  // is x; bit 0 is clear and bit 1 is set, so the result is y - x.
  const int h = hash & 15;
  const double u = h < 8 ? x : y;
  const double v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
  return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
double perlin_improved(double x, double y, double z)
{
  const unsigned char *p = QVI_noise_hash;
  // The mask also wraps negative cells into the table: a coordinate of -37.6 has floor -38, and
  // -38 & 255 is 218. Truncating instead of flooring would give -37 and the wrong cell.
  const int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255,
            Z = int(std::floor(z)) & 255;
  // From here on the coordinates are offsets within the cell, from 0 up to 1. The cell numbers
  // must be taken first, as this step discards them.
  x -= std::floor(x);
  y -= std::floor(y);
  z -= std::floor(z);
  const double u = perlin_fade(x), v = perlin_fade(y), w = perlin_fade(z);
  // None of these sums is masked. The largest is 255 + 255 = 510, and the + 1 lookups reach 511,
  // the last entry of the doubled table.
  const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
  const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
  // Each of the eight corners contributes its gradient dotted with the offset from that corner,
  // hence the x - 1, y - 1 and z - 1 on the far sides. The results are blended along x, then y,
  // then z.
  return perlin_lerp(
      w,
      perlin_lerp(
          v, perlin_lerp(u, perlin_grad(p[AA], x, y, z), perlin_grad(p[BA], x - 1, y, z)),
          perlin_lerp(u, perlin_grad(p[AB], x, y - 1, z), perlin_grad(p[BB], x - 1, y - 1, z))),
      perlin_lerp(v,
                  perlin_lerp(u, perlin_grad(p[AA + 1], x, y, z - 1),
                              perlin_grad(p[BA + 1], x - 1, y, z - 1)),
                  perlin_lerp(u, perlin_grad(p[AB + 1], x, y - 1, z - 1),
                              perlin_grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

} // namespace

TEST(Noise, ImprovedPerlinMatchesThePublishedAlgorithm)
{
  for (int i = 0; i < 3000; i++) {
    // The walk takes x from -50 to about 51 and y from 20 to about -37, so both change sign. The
    // factor i % 7 makes z jump between cells and puts every seventh sample on the plane z = 0.
    const float x = -50.0f + 0.0337f * float(i), y = 20.0f - 0.0191f * float(i),
                z = 0.0071f * float(i * (i % 7));
    const float signed_value = QVI_noise_musgrave_fbm(x, y, z, 1.0f, 2.0f, 1.0f, 2);
    // The reference works in double and the library returns float, so a small difference is
    // allowed. ASSERT stops at the first mismatch instead of reporting up to 3000 of them.
    ASSERT_NEAR(signed_value, perlin_improved(x, y, z), 2e-6) << x << " " << y << " " << z;
  }
}

TEST(Noise, UnsignedBasesStayInRange)
{
  for (int basis : all_bases) {
    SCOPED_TRACE(basis);
    for (int i = 0; i < 2000; i++) {
      const float x = -20.0f + 0.0371f * float(i), y = 0.013f * float(i),
                  z = 5.0f - 0.007f * float(i);
      const float v = QVI_noise_generic(1.0f, x, y, z, 0, basis);
      EXPECT_GE(v, 0.0f);
      // Bases 3 to 7 are held only to the lower bound.
      if (basis < 3 || basis == 8 || basis == 14) {
        EXPECT_LE(v, 1.0f); /* lattice noise, crackle and cell noise are bounded by 1 */
      }
    }
  }
}

TEST(Noise, UnlistedBasesActAsTheOwnNoise)
{
  // Covers the gap between 8 and 14, the value just above 14, one far above and one negative,
  // through both the unsigned and the signed entry point.
  for (int basis : {9, 10, 11, 12, 13, 15, 99, -1}) {
    SCOPED_TRACE(basis);
    for (const auto &p : sample_points) {
      EXPECT_EQ(QVI_noise_generic(1.5f, p[0], p[1], p[2], 0, basis),
                QVI_noise_generic(1.5f, p[0], p[1], p[2], 0, 0));
      EXPECT_EQ(QVI_noise_musgrave_fbm(p[0], p[1], p[2], 1.0f, 2.0f, 3.0f, basis),
                QVI_noise_musgrave_fbm(p[0], p[1], p[2], 1.0f, 2.0f, 3.0f, 0));
    }
  }
}

TEST(Noise, SignedFormIsTwiceUnsignedMinusOne)
{
  /* A one-octave fBm is the signed basis itself. The unsigned form of basis 0 is taken at the
   * coordinates plus 1 and the signed one at the coordinates themselves. */
  for (int basis : all_bases) {
    SCOPED_TRACE(basis);
    const float shift = (basis == 0) ? 1.0f : 0.0f;
    for (const auto &p : sample_points) {
      const float signed_value = QVI_noise_musgrave_fbm(p[0], p[1], p[2], 1.0f, 2.0f, 1.0f, basis);
      const float unsigned_value =
          QVI_noise_generic(0.0f, p[0] - shift, p[1] - shift, p[2] - shift, 0, basis);
      // Subtracting 1 and having it added again can change the last bits of a coordinate, so the
      // two values are compared with a tolerance.
      EXPECT_NEAR(signed_value, 2.0f * unsigned_value - 1.0f, 2e-6f);
    }
  }
}

TEST(Noise, SizeScalesTheCoordinates)
{
  for (const auto &p : sample_points) {
    /* Sizes that are powers of two divide and multiply exactly. */
    EXPECT_EQ(QVI_hnoise(0.5f, p[0], p[1], p[2]), QVI_noise_generic(0.5f, p[0], p[1], p[2], 0, 0));
    // QVI_hnoisep divides the coordinates by the size and returns basis 1 in its signed form, so
    // no 2v - 1 conversion is needed on either side.
    EXPECT_EQ(QVI_hnoisep(4.0f, p[0], p[1], p[2]),
              QVI_noise_musgrave_fbm(p[0] / 4.0f, p[1] / 4.0f, p[2] / 4.0f, 1.0f, 2.0f, 1.0f, 1));
  }
}

TEST(Noise, TurbulenceSumsHalvingOctaves)
{
  for (const auto &p : sample_points) {
    const float x = p[0], y = p[1], z = p[2];
    // Halving the size doubles the frequency, so sizes 2, 1 and 0.5 are octaves 0, 1 and 2 of the
    // turbulence.
    const float v0 = QVI_hnoise(2.0f, x, y, z), v1 = QVI_hnoise(1.0f, x, y, z),
                v2 = QVI_hnoise(0.5f, x, y, z);
    EXPECT_FLOAT_EQ(QVI_turbulence(2.0f, x, y, z, 0), v0);
    // The depth counts the octaves added to the first one: depth 2 sums three, and their weights 1
    // + 0.5 + 0.25 = 1.75 are divided out to stay in the range of a single call.
    EXPECT_FLOAT_EQ(QVI_turbulence(2.0f, x, y, z, 2), (v0 + 0.5f * v1 + 0.25f * v2) / 1.75f);
    // QVI_turbulence1 folds each octave before weighting it: 0.5 becomes 0, while 0 and 1 both
    // become 1. Folding the finished sum would give a different value.
    const auto fold = [](float v) { return std::fabs(2.0f * v - 1.0f); };
    EXPECT_FLOAT_EQ(QVI_turbulence1(2.0f, x, y, z, 2),
                    (fold(v0) + 0.5f * fold(v1) + 0.25f * fold(v2)) / 1.75f);
  }
}

TEST(Noise, GenericTurbulenceNormalisesOctaves)
{
  for (int basis : all_bases) {
    SCOPED_TRACE(basis);
    for (const auto &p : sample_points) {
      const float x = p[0], y = p[1], z = p[2];
      for (int hard = 0; hard <= 1; hard++) {
        const float v0 = QVI_noise_generic(1.0f, x, y, z, hard, basis);
        EXPECT_EQ(QVI_turbulence_generic(1.0f, x, y, z, 0, hard, basis), v0);
        // A negative octave count behaves like 0 and still yields the first octave.
        EXPECT_EQ(QVI_turbulence_generic(1.0f, x, y, z, -3, hard, basis), v0);
        /* Octave 1 doubles the frequency: size 0.5 (basis 0 adds its 1 before scaling). */
        const float v1 = QVI_noise_generic(0.5f, x, y, z, hard, basis);
        // The weights 1 + 0.5 add up to 1.5, and dividing by that is the factor 2 / 3.
        EXPECT_NEAR(QVI_turbulence_generic(1.0f, x, y, z, 1, hard, basis),
                    (v0 + 0.5f * v1) * 2.0f / 3.0f, 1e-6f);
      }
    }
  }
  /* Many octaves stay finite (no 2^octaves overflow). */
  EXPECT_TRUE(std::isfinite(QVI_turbulence_generic(1.0f, 0.3f, 0.2f, 0.1f, 140, 0, 14)));
}

TEST(Noise, CellNoiseWorkedByHand)
{
  /* n = floor(x) + 1301 floor(y) + 314159 floor(z); n ^= n << 13;
   * n = n (n n 15731 + 789221) + 1376312589 (mod 2^32); u = n / 2^32. */
  struct Row {
    const char *name;
    float x, y, z;
    double expected;
  };
  // In the row for cell x 1, n starts at 1, becomes 1 ^ 8192 = 8193, and the polynomial modulo
  // 2^32 leaves 1316808037. The row with negative coordinates tells floor from truncation: -0.5
  // and -0.01 belong to cell -1, not 0.
  const Row rows[] = {
      {"origin cell", 0.5f, 0.25f, 0.75f, 1376312589.0 / 4294967296.0},
      {"cell x 1", 1.9f, 0.0f, 0.999f, 1316808037.0 / 4294967296.0},
      {"cell -1 -1 -1", -0.5f, -0.01f, -1.0f, 15912941.0 / 4294967296.0},
      {"cell y 1", 0.0f, 1.5f, 0.0f, 4132735245.0 / 4294967296.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The fraction is exact in double, so the expected value is rounded just once, on conversion
    // to float, and can be compared exactly.
    EXPECT_EQ(QVI_cell_noise(row.x, row.y, row.z), float(row.expected));
  }
}

TEST(Noise, CellNoiseConstantPerCubeAndBelowOne)
{
  for (int cell = -50; cell < 50; cell++) {
    const float cx = float(cell), cy = float(cell * 7), cz = float(-cell * 3);
    const float u = QVI_cell_noise(cx, cy, cz);
    EXPECT_GE(u, 0.0f);
    // This bound does not follow from the formula alone: a hash close to 2^32 rounds up to 2^32 as
    // a float, and the quotient would then be 1.
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(QVI_cell_noise(cx + 0.999f, cy + 0.5f, cz + 0.25f), u);
    float v[3], w[3];
    // The vector form has to be constant per cube too. reference_voronoi depends on it when it
    // looks up a cell's feature point from the middle of the cell.
    QVI_cell_noise_vector(cx + 0.1f, cy + 0.2f, cz + 0.3f, v);
    QVI_cell_noise_vector(cx + 0.9f, cy + 0.8f, cz + 0.7f, w);
    EXPECT_EQ(v[0], w[0]);
    EXPECT_EQ(v[1], w[1]);
    EXPECT_EQ(v[2], w[2]);
  }
}

namespace
{

/* The four nearest of the 27 cells' feature points by brute force, with each metric written out
 * from its definition. */
float reference_metric(int metric, const float d[3], float e)
{
  // The metrics use the offsets without their signs. This matters for the fractional and general
  // powers, since the square root or a non-integer power of a negative number is NaN.
  const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  switch (metric) {
  case QVI_NOISE_DISTANCE_SQUARED:
    return ax * ax + ay * ay + az * az;
  case QVI_NOISE_MANHATTAN:
    return ax + ay + az;
  case QVI_NOISE_CHEBYCHEV:
    return std::max(ax, std::max(ay, az));
  // The exponent is 1/2, so the sum of the roots is squared at the end. An offset of (1, 1, 0)
  // gives (1 + 1)^2 = 4, against 2 for Manhattan.
  case QVI_NOISE_MINKOVSKY_HALF: {
    const float s = std::sqrt(ax) + std::sqrt(ay) + std::sqrt(az);
    return s * s;
  }
  case QVI_NOISE_MINKOVSKY_FOUR:
    return std::pow(std::pow(ax, 4.0f) + std::pow(ay, 4.0f) + std::pow(az, 4.0f), 0.25f);
  case QVI_NOISE_MINKOVSKY:
    return std::pow(std::pow(ax, e) + std::pow(ay, e) + std::pow(az, e), 1.0f / e);
  // Takes in QVI_NOISE_DISTANCE as well as unknown values such as the 42 used in the test table.
  default:
    return std::sqrt(ax * ax + ay * ay + az * az);
  }
}

std::vector<float> reference_voronoi(const float p[3], int metric, float e)
{
  std::vector<float> dists;
  const int fx = int(std::floor(p[0])), fy = int(std::floor(p[1])), fz = int(std::floor(p[2]));
  for (int xx = fx - 1; xx <= fx + 1; xx++) {
    for (int yy = fy - 1; yy <= fy + 1; yy++) {
      for (int zz = fz - 1; zz <= fz + 1; zz++) {
        float c[3];
        // Looks the cell up at its middle, half a unit from every face, so that rounding cannot
        // select a neighbour. The result is an offset within the cell, and the cell's corner is
        // added to it below.
        QVI_cell_noise_vector(float(xx) + 0.5f, float(yy) + 0.5f, float(zz) + 0.5f, c);
        const float d[3] = {p[0] - (c[0] + float(xx)), p[1] - (c[1] + float(yy)),
                            p[2] - (c[2] + float(zz))};
        dists.push_back(reference_metric(metric, d, e));
      }
    }
  }
  // Sorting all 27 distances and keeping the first four needs no insertion logic that could share
  // a mistake with the library's search.
  std::sort(dists.begin(), dists.end());
  dists.resize(4);
  return dists;
}

} // namespace

TEST(Noise, VoronoiFindsTheFourNearestFeaturePoints)
{
  struct Row {
    const char *name;
    int metric;
    // The reference reads this only for QVI_NOISE_MINKOVSKY.
    float exponent;
  };
  const Row rows[] = {
      {"distance", QVI_NOISE_DISTANCE, 1.0f},
      {"distance squared", QVI_NOISE_DISTANCE_SQUARED, 1.0f},
      {"manhattan", QVI_NOISE_MANHATTAN, 1.0f},
      {"chebychev", QVI_NOISE_CHEBYCHEV, 1.0f},
      {"minkovsky half", QVI_NOISE_MINKOVSKY_HALF, 1.0f},
      {"minkovsky four", QVI_NOISE_MINKOVSKY_FOUR, 1.0f},
      {"minkovsky 3", QVI_NOISE_MINKOVSKY, 3.0f},
      {"unknown metric acts as distance", 42, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &p : sample_points) {
      // da receives four distances, nearest first, and pa the four matching points as consecutive
      // x, y, z triples.
      float da[4], pa[12];
      QVI_voronoi(p[0], p[1], p[2], da, pa, row.exponent, row.metric);
      const std::vector<float> expected = reference_voronoi(p, row.metric, row.exponent);
      for (int k = 0; k < 4; k++) {
        // The tolerance is absolute up to a distance of 1 and relative above it, because some
        // metrics give much larger values than others.
        EXPECT_NEAR(da[k], expected[size_t(k)], 1e-5f * std::max(1.0f, expected[size_t(k)]))
            << "F" << k + 1;
        /* Each reported point lies at the reported distance. */
        const float d[3] = {p[0] - pa[3 * k], p[1] - pa[3 * k + 1], p[2] - pa[3 * k + 2]};
        EXPECT_NEAR(reference_metric(row.metric, d, row.exponent), da[k],
                    1e-5f * std::max(1.0f, da[k]));
      }
    }
  }
}

TEST(Noise, VoronoiAtAFeaturePointHasZeroF1)
{
  for (int cell = -3; cell <= 3; cell++) {
    float c[3];
    const float base[3] = {float(cell), float(2 * cell), float(-cell)};
    QVI_cell_noise_vector(base[0] + 0.5f, base[1] + 0.5f, base[2] + 0.5f, c);
    // A query placed exactly on a feature point. pa must reproduce this sum bit for bit, otherwise
    // F1 would come out tiny instead of exactly 0.
    const float q[3] = {base[0] + c[0], base[1] + c[1], base[2] + c[2]};
    float da[4], pa[12];
    QVI_voronoi(q[0], q[1], q[2], da, pa, 1.0f, QVI_NOISE_DISTANCE);
    EXPECT_EQ(da[0], 0.0f);
    EXPECT_EQ(pa[0], q[0]);
    EXPECT_EQ(pa[1], q[1]);
    EXPECT_EQ(pa[2], q[2]);
    EXPECT_LE(da[0], da[1]);
    EXPECT_LE(da[1], da[2]);
    EXPECT_LE(da[2], da[3]);
    /* F1 as a basis is 0 there too; crackle is 10 (F2 - F1) capped at 1. */
    EXPECT_EQ(QVI_noise_generic(0.0f, q[0], q[1], q[2], 0, QVI_NOISE_VORONOI_F1), 0.0f);
    // With F1 at 0 the crackle value is just 10 times F2: an F2 of 0.05 gives 0.5, and anything
    // from 0.1 upwards gives 1.
    EXPECT_EQ(QVI_noise_generic(0.0f, q[0], q[1], q[2], 0, QVI_NOISE_VORONOI_CRACKLE),
              std::min(1.0f, 10.0f * da[1]));
  }
}

TEST(Noise, FractionalOctavesAddPartOfTheNextOctave)
{
  /* The fraction r of octaves adds r times the next octave's term: for the sums f(k + r) -
   * f(k) = r (f(k + 1) - f(k)); for the multifractal product the same holds for f / f(k) - 1.
   * The hybrid form weights whole octaves by a running weight; a large gain saturates it at 1,
   * which the fractional term leaves out. The ridged form ignores the fraction. */
  using Fractal = std::function<float(const float *, float)>;
  struct Row {
    const char *name;
    Fractal f;
    // The whole octave count from which the half step is taken.
    int k;
    bool product;
  };
  const Row rows[] = {
      {"fBm",
       [](const float *p, float o) {
         return QVI_noise_musgrave_fbm(p[0], p[1], p[2], 0.8f, 2.1f, o, 2);
       },
       2, false},
      {"hetero terrain",
       [](const float *p, float o) {
         return QVI_noise_musgrave_hetero_terrain(p[0], p[1], p[2], 0.8f, 2.1f, o, 0.7f, 1);
       },
       2, false},
      {"hybrid multifractal",
       [](const float *p, float o) {
         return QVI_noise_musgrave_hybrid_multifractal(p[0], p[1], p[2], 0.8f, 2.1f, o, 2.0f,
                                                       1000.0f, 0);
       },
       1, false},
      {"multifractal",
       [](const float *p, float o) {
         return QVI_noise_musgrave_multifractal(p[0], p[1], p[2], 0.8f, 2.1f, o, 3);
       },
       2, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &p : sample_points) {
      const float whole = row.f(p, float(row.k));
      const float half = row.f(p, float(row.k) + 0.5f);
      const float next = row.f(p, float(row.k) + 1.0f);
      // Both branches check that the half step lies midway: with whole 2 and next 3, half must be
      // 2.5. Dividing by whole makes the check relative, which suits a product whose scale varies
      // from point to point.
      if (row.product) {
        EXPECT_NEAR(half / whole - 1.0f, 0.5f * (next / whole - 1.0f), 1e-5f);
      } else {
        EXPECT_NEAR(half - whole, 0.5f * (next - whole), 1e-5f * std::max(1.0f, std::fabs(next)));
      }
    }
  }
  for (const auto &p : sample_points) {
    EXPECT_EQ(
        QVI_noise_musgrave_ridged_multifractal(p[0], p[1], p[2], 1.0f, 2.0f, 2.5f, 1.0f, 2.0f, 0),
        QVI_noise_musgrave_ridged_multifractal(p[0], p[1], p[2], 1.0f, 2.0f, 2.0f, 1.0f, 2.0f, 0));
  }
}

TEST(Noise, VariableLacunarityWithoutDistortionIsTheSecondBasis)
{
  for (const auto &p : sample_points) {
    // With distortion 0 the first basis, 3, must leave no trace in the result.
    EXPECT_EQ(QVI_noise_variable_lacunarity(p[0], p[1], p[2], 0.0f, 3, 2),
              QVI_noise_musgrave_fbm(p[0], p[1], p[2], 1.0f, 2.0f, 1.0f, 2));
    /* A distortion moves the lookup by the first basis sampled at three offsets. */
    const float d = 0.75f;
    // Signed samples are used so that the lookup can move either way along each axis. The three
    // offsets +13.5, 0 and -13.5 drive x, y and z in that order.
    const float r[3] = {
        QVI_noise_musgrave_fbm(p[0] + 13.5f, p[1] + 13.5f, p[2] + 13.5f, 1, 2, 1, 1),
        QVI_noise_musgrave_fbm(p[0], p[1], p[2], 1, 2, 1, 1),
        QVI_noise_musgrave_fbm(p[0] - 13.5f, p[1] - 13.5f, p[2] - 13.5f, 1, 2, 1, 1)};
    EXPECT_EQ(
        QVI_noise_variable_lacunarity(p[0], p[1], p[2], d, 1, 0),
        QVI_noise_musgrave_fbm(p[0] + r[0] * d, p[1] + r[1] * d, p[2] + r[2] * d, 1, 2, 1, 0));
  }
}

TEST(Noise, ExtremeCoordinatesAreSafe)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Most of these do not fit in a 32-bit int, and casting such a float directly is undefined
  // behaviour. 2147483648 is the first value too large, while -2147483648 is the last one that
  // still fits.
  const float huge[][3] = {{3e9f, -3e9f, 1e30f}, {-1e38f, 2147483648.0f, -2147483648.0f}};
  for (int basis : all_bases) {
    SCOPED_TRACE(basis);
    for (const auto &p : huge) {
      EXPECT_TRUE(std::isfinite(QVI_noise_generic(0.0f, p[0], p[1], p[2], 0, basis)));
    }
    /* Meaningless but harmless: no trap, no out-of-table read (the sanitizer build checks). */
    QVI_noise_generic(0.0f, inf, -inf, nan, 0, basis);
    QVI_noise_musgrave_fbm(nan, 1.0f, inf, 1.0f, 2.0f, 4.0f, basis);
  }
  const float u = QVI_cell_noise(3e9f, -1e20f, 7e10f);
  EXPECT_GE(u, 0.0f);
  EXPECT_LT(u, 1.0f);

  float da[4], pa[12];
  // Every comparison with NaN is false, so a search that keeps the smaller distance may accept no
  // cell at all. The points must hold defined values even then.
  QVI_voronoi(nan, 0.0f, 0.0f, da, pa, 1.0f, 0);
  for (float v : pa) {
    EXPECT_EQ(v, 0.0f); /* never left uninitialised */
  }
  /* A NaN octave count runs no whole octave. */
  EXPECT_TRUE(std::isnan(QVI_noise_musgrave_fbm(0.3f, 0.2f, 0.1f, 1.0f, 2.0f, nan, 0)));
}
