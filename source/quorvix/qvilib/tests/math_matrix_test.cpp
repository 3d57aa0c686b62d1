/*
 * Checks the 4x4 and 3x3 float matrix routines: products, vector transforms, inverses, axis
 * measurements and setters. Vectors are rows multiplied from the left, so row i of a matrix is the
 * image of axis i and row 3 of a 4x4 holds the translation. The two product functions take their
 * factors in opposite orders, and the expected values in later tests rest on that convention.
 * Several tests walk a table of named rows and run one shared set of checks. A tolerance of 0
 * marks results that must agree exactly; the small non-zero ones allow for rounding.
 */
#include "QVI_math_matrix.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using qvi_test::floats_near;
using qvi_test::m3_near;
using qvi_test::m4_near;

namespace
{

/* Fixtures: a scale, a translation, and a 30-degree turn about Z with a move. */
const float kScale2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
// Row 3 is the translation: the origin, taken as (0, 0, 0, 1), picks out that row and lands on (1,
// 2, 3).
const float kMove123[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
// Cosine and sine of 30 degrees, shared so that expected values can be written as products such as
// 2 * kC.
const float kC = 0.8660254f, kS = 0.5f;
// The rows of the turn have unit length and are at right angles, so the inverse of the 3x3 part is
// its transpose and its mean scale is 1. Later tests rely on both.
const float kTurnMove[4][4] = {{kC, kS, 0, 0}, {-kS, kC, 0, 0}, {0, 0, 1, 0}, {4, -5, 6, 1}};
const float kIdentity4[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
const float kIdentity3[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/* Two 3x3 matrices that do not commute: a shear and a quarter turn with a Z scale. */
const float kShear3[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, 1}};
// The order of the factors shows in row 0: turn . shear has (0, 1, 0) there, shear . turn has (-2,
// 1, 0).
const float kTurn3[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}};

/* A general matrix with a non-zero determinant and no zero elements. */
const float kGeneral4[4][4] = {{2, -1, 0.5f, 3}, {1, 4, -2, 1}, {0.5f, 1, 3, -1}, {1, 2, 1, 5}};

// Lets a table row pass three loose coordinates to a routine that takes an array. The translation
// row applies, as for any point.
void transformed(float out[3], const float m[4][4], float x, float y, float z)
{
  const float p[3] = {x, y, z};
  QVI_m4_transform_point_to(out, m, p);
}

} // namespace

TEST(MathMatrixProduct, OrderConventions)
{
  /* m4_mul(d, a, b) = a.b: transforming by d is transforming by a, then by b. */
  float st[4][4], ts[4][4], p[3];
  // Scale first, then move: unit X becomes (2, 0, 0) and then (3, 2, 3).
  QVI_m4_mul(st, kScale2, kMove123);
  // Move first, then scale: unit X becomes (2, 2, 3) and then (4, 4, 6). The translation is
  // doubled too, which tells this order from the one above.
  QVI_m4_mul(ts, kMove123, kScale2);

  struct Row {
    const char *name;
    // Points at the matrix instead of holding a copy, so st and ts must be filled and stay alive
    // while the table is in use.
    const float (*m)[4];
    float in[3];
    float expected[3];
  };
  const Row rows[] = {
      {"scale then move: origin", st, {0, 0, 0}, {1, 2, 3}},
      {"scale then move: unit X", st, {1, 0, 0}, {3, 2, 3}},
      {"move then scale: origin", ts, {0, 0, 0}, {2, 4, 6}},
      {"move then scale: unit X", ts, {1, 0, 0}, {4, 4, 6}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    transformed(p, row.m, row.in[0], row.in[1], row.in[2]);
    EXPECT_TRUE(floats_near(p, row.expected, 3, 1e-6f));
  }

  /* m3_mul(d, a, b) = b.a, the other way round. */
  float d3[3][3];
  // Worked by hand as turn . shear: row 1 of the turn is (-1, 0, 0), which gives minus row 0 of
  // the shear, (-1, -2, 0).
  const float turn_shear[3][3] = {{0, 1, 0}, {-1, -2, 0}, {0, 0, 2}};
  QVI_m3_mul(d3, kShear3, kTurn3);
  // The elements are small whole numbers that floats hold exactly, so no tolerance is needed.
  EXPECT_TRUE(m3_near(d3, turn_shear, 0.0f));
}

TEST(MathMatrixProduct, AliasingAndMixedForms)
{
  float ref[4][4], d[4][4];
  // The references use separate outputs; the aliased calls below must give the same numbers.
  QVI_m4_mul(ref, kGeneral4, kTurnMove);

  float ref3[3][3], d3[3][3];
  QVI_m3_mul(ref3, kShear3, kTurn3);

  struct Row {
    const char *name;
    // One signature serves both sizes. Each lambda writes one of the two outputs and leaves the
    // other parameter unnamed.
    void (*run)(float out4[4][4], float out3[3][3]);
    // Selects the output the row has written. The other may still be uninitialised or hold an
    // earlier row's result, so it must not be compared.
    bool is3;
  };
  const Row rows[] = {
      {"m4 dst is a",
       [](float o[4][4], float(*)[3]) {
         QVI_m4_copy(o, kGeneral4);
         // The output overlaps the left factor. A routine that stored elements while still reading
         // that factor would use already changed values later in the same product.
         QVI_m4_mul(o, o, kTurnMove);
       },
       false},
      {"m4 dst is b",
       [](float o[4][4], float(*)[3]) {
         QVI_m4_copy(o, kTurnMove);
         // Here the output overlaps the right factor, whose rows are needed for each row of the
         // result, so early writes would do damage in a different place than in the case above.
         QVI_m4_mul(o, kGeneral4, o);
       },
       false},
      {"m3 dst is a",
       [](float(*)[4], float o[3][3]) {
         QVI_m3_copy(o, kShear3);
         QVI_m3_mul(o, o, kTurn3);
       },
       true},
      {"m3 dst is b",
       [](float(*)[4], float o[3][3]) {
         QVI_m3_copy(o, kTurn3);
         QVI_m3_mul(o, kShear3, o);
       },
       true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.run(d, d3);
    if (row.is3) {
      EXPECT_TRUE(m3_near(d3, ref3, 0.0f));
    } else {
      EXPECT_TRUE(m4_near(d, ref, 0.0f));
    }
  }

  /* Mixed forms: a 4x4 stands for its upper-left 3x3. */
  float g3[3][3], tm3[3][3], expect3[3][3];
  QVI_m3_from_m4(g3, kGeneral4);
  QVI_m3_from_m4(tm3, kTurnMove);

  float out4[4][4];
  // Prefilled with known values, so that the parts outside the upper-left 3x3 can be checked for
  // stray writes: column 3 starts as 0, 0, 0, 1 and row 3 as (1, 2, 3, 1).
  QVI_m4_copy(out4, kMove123);
  QVI_m4_mul_m4m3(out4, kGeneral4, kTurn3); /* b . (3x3 of a) = m3_mul(a3, b) */
  QVI_m3_mul(expect3, g3, kTurn3);
  float got3[3][3];
  QVI_m3_from_m4(got3, out4);
  EXPECT_TRUE(m3_near(got3, expect3, 1e-6f));
  EXPECT_TRUE(floats_near(out4[3], kMove123[3], 4, 0.0f)); /* the rest is untouched */
  // A full product would show here: row 0 of kTurn3 picks row 1 of kGeneral4, whose last element
  // is 1, not 0.
  EXPECT_EQ(out4[0][3], 0.0f);

  QVI_m3_mul_m3m4(got3, kShear3, kTurnMove); /* a . (3x3 of b) */
  // m3_mul puts its second argument on the left, so this is shear . turn, the same order as the
  // mixed call, whose arguments read left to right.
  QVI_m3_mul(expect3, tm3, kShear3);
  EXPECT_TRUE(m3_near(got3, expect3, 1e-6f));

  // Refilled because the earlier mixed product has overwritten the 3x3 part, and the row 3 check
  // below needs a known start.
  QVI_m4_copy(out4, kMove123);
  QVI_m4_mul_m3_part(out4, kShear3, kTurnMove); /* (3x3 of b) . a */
  QVI_m3_mul(expect3, kShear3, tm3);
  QVI_m3_from_m4(got3, out4);
  EXPECT_TRUE(m3_near(got3, expect3, 1e-6f));
  EXPECT_TRUE(floats_near(out4[3], kMove123[3], 4, 0.0f));
}

TEST(MathMatrixProduct, Chains)
{
  float d4[4][4], e4[4][4], t4[4][4];

  /* 4x4: dst = m3.m2.m1, so m3 transforms first. */
  QVI_m4_mul_chain(d4, kScale2, kMove123, kTurnMove);
  QVI_m4_mul(t4, kMove123, kScale2);
  // Built from the right: t4 is move . scale, and the turn goes on its left, giving turn . move .
  // scale.
  QVI_m4_mul(e4, kTurnMove, t4);
  EXPECT_TRUE(m4_near(d4, e4, 1e-6f));

  /* The list ends at the first null; dst may be an input. */
  QVI_m4_copy(d4, kScale2);
  // kTurnMove stands after the null, so it must not count: the expected result is t4, the product
  // of the first two matrices alone. The first input is also the output here.
  QVI_m4_mul_chain(d4, d4, kMove123, nullptr, kTurnMove);
  EXPECT_TRUE(m4_near(d4, t4, 0.0f));

  /* m1 or m2 null leaves dst unchanged. */
  QVI_m4_copy(d4, kGeneral4);
  // The matrix after the null is present on purpose: it must not be taken as the missing second
  // factor.
  QVI_m4_mul_chain(d4, kScale2, nullptr, kMove123);
  EXPECT_TRUE(m4_near(d4, kGeneral4, 0.0f));

  /* 3x3: dst = m1.m2.m3, so m1 transforms first. */
  float d3[3][3], e3[3][3], t3[3][3];
  // Unequal scales make the place in the chain visible: on the right this triples column 1, on the
  // left it would triple row 1.
  const float diag[3][3] = {{1, 0, 0}, {0, 3, 0}, {0, 0, 1}};
  QVI_m3_mul_chain(d3, kShear3, kTurn3, diag);
  QVI_m3_mul(t3, kTurn3, kShear3); /* shear . turn */
  QVI_m3_mul(e3, diag, t3);        /* (shear . turn) . diag */
  EXPECT_TRUE(m3_near(d3, e3, 0.0f));
  // The output starts as the identity, so an unchanged output can be told from a copy of kShear3.
  QVI_m3_copy(d3, kIdentity3);
  QVI_m3_mul_chain(d3, nullptr, kShear3);
  EXPECT_TRUE(m3_near(d3, kIdentity3, 0.0f));
}

TEST(MathMatrixTransform, VectorForms)
{
  /* A projective matrix: w = z + 1. */
  static const float proj[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {2, 0, 0, 1}};
  struct Row {
    const char *name;
    void (*run)(float v[4]);
    // Rows that list three numbers get 0 as the fourth, by the rules of aggregate initialisation.
    float in[4];
    float expected[4];
    // How many elements are compared: 3 for the forms that work on three coordinates, 4 where w is
    // part of the result.
    int n;
  };
  const Row rows[] = {
      {"point moves",
       [](float v[4]) { QVI_m4_transform_point(kTurnMove, v); },
       {2, 0, 0},
       {4 + 2 * kC, -5 + 2 * kS, 6},
       3},
      {"direction ignores translation",
       [](float v[4]) { QVI_m4_transform_direction(kTurnMove, v); },
       {0, 2, 1},
       {-2 * kS, 2 * kC, 1},
       3},
      {"point_to in place",
       [](float v[4]) { QVI_m4_transform_point_to(v, kMove123, v); },
       {1, 1, 1},
       {2, 3, 4},
       3},
      {"projective divides by w",
       [](float v[4]) { QVI_m4_transform_point_projective(proj, v); },
       {1, 2, 3},
       {0.75f, 0.5f, 0.75f},
       3},
      {"v4 with w 0 is a direction",
       [](float v[4]) { QVI_m4_transform_v4(kMove123, v); },
       {1, 2, 3, 0},
       {1, 2, 3, 0},
       4},
      {"v4 with w 2 moves twice",
       [](float v[4]) { QVI_m4_transform_v4(kMove123, v); },
       {1, 2, 3, 2},
       {3, 6, 9, 2},
       4},
      {"v4_to in place",
       [](float v[4]) { QVI_m4_transform_v4_to(v, kScale2, v); },
       {1, 2, 3, 1},
       {2, 4, 6, 1},
       4},
      {"m3 rows are axes",
       [](float v[4]) { QVI_m3_transform_v3(kShear3, v); },
       {1, 1, 1},
       {1, 3, 1},
       3},
      {"m3 to separate output",
       [](float v[4]) {
         // The input is copied out first, so the source and destination of this call do not
         // overlap; the in-place rows above cover the other case.
         const float in[3] = {v[0], v[1], v[2]};
         QVI_m3_transform_v3_to(v, kTurn3, in);
       },
       {1, 0, 1},
       {0, 1, 2},
       3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float v[4];
    memcpy(v, row.in, sizeof(v));
    row.run(v);
    EXPECT_TRUE(floats_near(v, row.expected, row.n, 1e-6f));
  }

  /* The double form keeps digits a float would lose. */
  double d[3] = {1.0 + 1e-12, 0, 0};
  QVI_m3_transform_v3_double(kIdentity3, d);
  // Exact equality is fair here: the identity multiplies by 1 and adds zeros, neither of which
  // rounds.
  EXPECT_EQ(d[0], 1.0 + 1e-12);
}

TEST(MathMatrixInvert, GaussJordanCases)
{
  // Element [0][0] is 0 although the matrix is invertible, so the inverse succeeds only if a lower
  // row is brought up as the pivot; row 2 holds the 1 of column 0.
  const float permutation[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  // Singular, but column 0 still offers a pivot, so elimination gets under way before the zero row
  // leaves a column without one.
  const float zero_row[4][4] = {{1, 2, 3, 0}, {0, 0, 0, 0}, {4, 5, 6, 0}, {0, 0, 0, 1}};
  // Fails at once: no row has a non-zero element in column 0.
  const float zero_col[4][4] = {{0, 2, 3, 0}, {0, 1, 0, 0}, {0, 5, 6, 0}, {0, 0, 0, 1}};
  // Powers of two, so each reciprocal is an exact float.
  const float diag[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, 1}};
  const float diag_inv[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {0, 0, 0, 1}};
  /* The inverse of a turn and move: the transposed turn, then the turn-back of the negated move. */
  const float turn_move_inv[4][4] = {{kC, -kS, 0, 0},
                                     {kS, kC, 0, 0},
                                     {0, 0, 1, 0},
                                     {-(4 * kC - 5 * kS), -(-4 * kS - 5 * kC), -6, 1}};

  struct Row {
    const char *name;
    const float (*m)[4];
    int ok;
    const float (*expected)[4]; /* null: only check m.inv = identity */
  };
  const Row rows[] = {
      {"first pivot zero (permutation)", permutation, 1, nullptr},
      {"zero row", zero_row, 0, nullptr},
      {"zero column", zero_col, 0, nullptr},
      {"diagonal", diag, 1, diag_inv},
      {"turn and move", kTurnMove, 1, turn_move_inv},
      {"general", kGeneral4, 1, nullptr},
      {"identity", kIdentity4, 1, kIdentity4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float inv[4][4];
    // Fatal on a mismatch: the checks below choose their path by row.ok, which would mean nothing
    // if the call had returned the other value.
    ASSERT_EQ(QVI_m4_invert(inv, row.m), row.ok);
    float self[4][4];
    QVI_m4_copy(self, row.m);
    EXPECT_EQ(QVI_m4_invert_self(self), row.ok);
    // The in-place form must give the same elements as the two-matrix form, with no tolerance.
    EXPECT_TRUE(m4_near(self, inv, 0.0f)); /* written back even when singular */
    // A singular matrix has no inverse, so the product check would be meaningless.
    if (!row.ok) {
      continue;
    }
    float prod[4][4];
    QVI_m4_mul(prod, row.m, inv);
    // Twice the tolerance used for the hand-worked inverses, since the product adds its own
    // rounding to that of the inverse.
    EXPECT_TRUE(m4_near(prod, kIdentity4, 2e-6f));
    if (row.expected) {
      EXPECT_TRUE(m4_near(inv, row.expected, 1e-6f));
    }
  }
}

/* The element-wise Gauss-Jordan loops the vector form replaced: the reference it must match bit
 * for bit, partial results of singular matrices included. */
static int scalar_m4_invert(float inv[4][4], const float m[4][4])
{
  float t[4][4], b[4][4];
  std::memcpy(t, m, sizeof(t));
  QVI_m4_identity(b);
  int result = 1;
  for (int i = 0; i < 4; i++) {
    // The search covers row i and those below it; the rows above already hold the pivots of
    // earlier columns.
    int r = i;
    float best = std::fabs(t[i][i]);
    for (int k = i + 1; k < 4; k++) {
      const float v = std::fabs(t[k][i]);
      // Strictly greater, so on a tie the upper row stays. With 2 and -2 in the column the first
      // one met is the pivot, and another choice would change the rounding.
      if (v > best) {
        best = v;
        r = k;
      }
    }
    // The pivot row waits in pt and pb while row i moves down into its old place; it goes into row
    // i afterwards, once it has been scaled.
    float pt[4], pb[4];
    std::memcpy(pt, t[r], sizeof(pt));
    std::memcpy(pb, b[r], sizeof(pb));
    std::memcpy(t[r], t[i], sizeof(pt));
    std::memcpy(b[r], b[i], sizeof(pb));
    // Saved before the division loop, which turns pt[i] into 1 on its way and would leave later
    // elements divided by the wrong number.
    const float pivot = pt[i];
    if (pivot == 0.0f) {
      // The exchange is finished even though the matrix is singular, with the pivot row unscaled.
      // The partial result is part of what is compared, so stopping earlier would change it.
      std::memcpy(t[i], pt, sizeof(pt));
      std::memcpy(b[i], pb, sizeof(pb));
      result = 0;
      break;
    }
    for (int j = 0; j < 4; j++) {
      // Each element is divided by the pivot. Multiplying by a rounded reciprocal could differ in
      // the last bit.
      pt[j] /= pivot;
      pb[j] /= pivot;
    }
    std::memcpy(t[i], pt, sizeof(pt));
    std::memcpy(b[i], pb, sizeof(pb));
    for (int k = 0; k < 4; k++) {
      // The pivot row must be skipped: taking it from itself would clear it.
      if (k == i) {
        continue;
      }
      // Read before the inner loop, because the step j == i brings t[k][i] to zero and the
      // remaining columns still need the old factor.
      const float f = t[k][i];
      for (int j = 0; j < 4; j++) {
        t[k][j] -= f * pt[j];
        b[k][j] -= f * pb[j];
      }
    }
  }
  // Reached on failure as well, so the caller gets the partial b along with a result of 0.
  std::memcpy(inv, b, sizeof(b));
  return result;
}

TEST(MathMatrixInvert, VectorFormMatchesTheElementWiseLoopsBitForBit)
{
  // A fixed seed makes runs with the same standard library repeat, so the matrix number in a
  // failure message leads back to the same values.
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int n = 0; n < 20000; n++) {
    float m[4][4];
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        // Kinds 0 and 4 keep these values, kinds 1 and 3 build on them, and kind 2 replaces them.
        m[i][j] = u(rng);
      }
    }
    const int kind = n % 5;
    if (kind == 1) {
      /* Near-singular: one row a combination of two others, off by rounding or a tiny step. */
      const int dst = pick(rng), a = (dst + 1) % 4, c = (dst + 2) % 4;
      // n % 5 and n % 2 vary independently: n = 1 gets the tiny step and n = 6 gets none.
      const float step = (n % 2) ? 1e-7f : 0.0f;
      for (int j = 0; j < 4; j++) {
        m[dst][j] = 0.5f * m[a][j] - 2.0f * m[c][j] + step * float(j);
      }
    } else if (kind == 2) {
      /* Zeros and repeated magnitudes, so pivot ties and exact zero pivots occur. */
      for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
          // Yields -1, 0, 1 or 2, a range small enough for equal magnitudes and zeros to be
          // common.
          m[i][j] = float(pick(rng) - 1);
        }
      }
    } else if (kind == 3) {
      /* Widely spread magnitudes. */
      for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
          // The exponents are -18, -6, 6 and 18, so factors within one matrix can differ by as
          // much as 2 to the 36th.
          m[i][j] *= std::ldexp(1.0f, pick(rng) * 12 - 18);
        }
      }
    }
    float expected[4][4], actual[4][4];
    const int expected_ok = scalar_m4_invert(expected, m);
    const int actual_ok = QVI_m4_invert(actual, m);
    ASSERT_EQ(actual_ok, expected_ok) << "matrix " << n;
    // Comparing bytes is stricter than comparing floats: it tells 0 from -0, which == would
    // accept.
    ASSERT_EQ(std::memcmp(actual, expected, sizeof(expected)), 0) << "matrix " << n;
  }
}

TEST(MathMatrixInvert, AdjugateAndDeterminants)
{
  /* 3x3 inverse: adjugate over determinant; a zero determinant leaves the adjugate unscaled. */
  float inv3[3][3], prod3[3][3];
  const float m3[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}; /* det = 25 */
  // Fatal if it fails, because inv3 is the reference for the product and in-place checks that
  // follow.
  ASSERT_EQ(QVI_m3_invert(inv3, m3), 1);
  QVI_m3_mul(prod3, inv3, m3); /* m3 . inv3 */
  EXPECT_TRUE(m3_near(prod3, kIdentity3, 1e-6f));

  float zero3[3][3];
  QVI_m3_zero(zero3);
  // Filled with 9 so that an element left unwritten would show against the expected zeros.
  float out3[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  EXPECT_EQ(QVI_m3_invert(out3, zero3), 0);
  EXPECT_TRUE(m3_near(out3, zero3, 0.0f));

  // The rows are dependent, yet some 2x2 minors are not zero, so the adjugate is non-zero. That
  // separates an unscaled adjugate from an output that was merely cleared.
  const float rank2[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}; /* row 1 = 2 row 0 */
  float adj[3][3];
  QVI_m3_adjoint(adj, rank2);
  EXPECT_EQ(QVI_m3_invert(out3, rank2), 0);
  EXPECT_TRUE(m3_near(out3, adj, 0.0f));

  float self3[3][3];
  QVI_m3_copy(self3, m3);
  EXPECT_EQ(QVI_m3_invert_self(self3), 1);
  EXPECT_TRUE(m3_near(self3, inv3, 0.0f));

  /* m . adj(m) = det(m) I, for both sizes. */
  QVI_m3_adjoint(adj, m3);
  // The second argument goes on the left, so this is m3 . adj, expected to be 25 on the diagonal
  // and 0 elsewhere.
  QVI_m3_mul(prod3, adj, m3);
  float det3_i[3][3];
  QVI_m3_scalar(det3_i, 25.0f);
  EXPECT_TRUE(m3_near(prod3, det3_i, 1e-5f));

  float adj4[4][4], prod4[4][4], det4_i[4][4];
  const float det4 = QVI_m4_determinant(kGeneral4);
  QVI_m4_adjoint(adj4, kGeneral4);
  QVI_m4_mul(prod4, kGeneral4, adj4);
  QVI_m4_scalar(det4_i, det4);
  // QVI_m4_scalar sets the last diagonal element to 1, while the identity being tested needs the
  // determinant there as well.
  det4_i[3][3] = det4;
  // The diagonal is 148, where neighbouring floats are about 1.5e-5 apart, hence the wider
  // tolerance.
  EXPECT_TRUE(m4_near(prod4, det4_i, 1e-3f));

  struct Row {
    const char *name;
    float m[4][4];
    float det;
  };
  // For the general matrix the minors along row 0 are 73, 20.5, -7 and 5, so the determinant is 2
  // * 73 + 20.5 - 3.5 - 15 = 148. In the projective row the upper-left 3x3 alone would give 1; the
  // -1 comes from column 3.
  const Row rows[] = {
      {"diagonal", {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}, 120},
      {"two rows exchanged", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, -1},
      {"lower triangular", {{2, 0, 0, 0}, {7, 3, 0, 0}, {1, 8, -1, 0}, {4, 5, 6, 2}}, -12},
      {"projective column", {{1, 0, 0, 2}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}, -1},
      {"general (cofactor expansion by hand)",
       {{2, -1, 0.5f, 3}, {1, 4, -2, 1}, {0.5f, 1, 3, -1}, {1, 2, 1, 5}},
       148.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(QVI_m4_determinant(row.m), row.det);
  }
  EXPECT_FLOAT_EQ(QVI_det2(1, 2, 3, 4), -2.0f);
  // These are the columns of m3 in turn; a matrix and its transpose have the same determinant, so
  // 25 is expected again.
  EXPECT_FLOAT_EQ(QVI_det3(2, 1, 0, 0, 3, 1, 1, 0, 4), 25.0f);
}

TEST(MathMatrixAxes, NormalizeMeasureOrthogonalize)
{
  /* m4_normalize_axes divides column 3 by the row length; a short row keeps its column 3. */
  float m[4][4] = {{3, 0, 4, 10}, {0, 0, 0, 5}, {0, 1e-20f, 0, 7}, {8, 8, 8, 8}};
  QVI_m4_normalize_axes(m);
  const float expect_norm[4][4] = {{0.6f, 0, 0.8f, 2}, {0, 0, 0, 5}, {0, 0, 0, 7}, {8, 8, 8, 8}};
  EXPECT_TRUE(m4_near(m, expect_norm, 1e-6f));

  float m3[3][3] = {{0, 0, 2}, {0, 0, 0}, {1, 1, 0}};
  QVI_m3_normalize_axes(m3);
  const float expect_norm3[3][3] = {{0, 0, 1}, {0, 0, 0}, {0.70710678f, 0.70710678f, 0}};
  EXPECT_TRUE(m3_near(m3, expect_norm3, 1e-6f));

  float size[3];
  // The 9 in column 3 and the translation row must not enter the lengths: row 0 measures 5 from
  // (0, 3, 4). The -1 in row 2 measures 1, since a length has no sign.
  const float stretched[4][4] = {{0, 3, 4, 9}, {2, 0, 0, 0}, {0, 0, -1, 0}, {5, 5, 5, 1}};
  QVI_m4_axis_lengths(size, stretched);
  const float expect_size[3] = {5, 2, 1};
  EXPECT_TRUE(floats_near(size, expect_size, 3, 1e-6f));
  QVI_m3_axis_lengths(size, kTurn3);
  const float expect_size3[3] = {1, 1, 2};
  EXPECT_TRUE(floats_near(size, expect_size3, 3, 0.0f));

  /* Mean scale: a rotation gives 1, a uniform scale s gives |s|. */
  float neg_scale[3][3];
  QVI_m3_scalar(neg_scale, -2.0f);
  EXPECT_NEAR(QVI_m3_mean_scale(neg_scale), 2.0f, 1e-6f);
  EXPECT_NEAR(QVI_m4_mean_scale(kTurnMove), 1.0f, 1e-6f);
  EXPECT_NEAR(QVI_m4_mean_scale(kScale2), 2.0f, 1e-6f);

  /* Orthogonality: lengths are not tested, shear is. */
  const float diag234[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
  EXPECT_EQ(QVI_m4_is_orthogonal(diag234), 1);
  // The first two rows have a dot product of 0.001, so this also sets an upper limit on how loose
  // the test for right angles may be.
  const float sheared[4][4] = {{1, 0, 0, 0}, {0.001f, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_EQ(QVI_m4_is_orthogonal(sheared), 0);

  const float mirror3[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  EXPECT_EQ(QVI_m3_is_negative(mirror3), 1);
  EXPECT_EQ(QVI_m3_is_negative(kTurn3), 0);
  // The upper-left 3x3 has determinant -1, but the whole matrix has +1, because the corner is -1
  // as well. A check by the 4x4 determinant would give the wrong answer here.
  const float mirror4[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}};
  EXPECT_EQ(QVI_m4_is_negative(mirror4), 1); /* m[3][3] plays no part */
  EXPECT_EQ(QVI_m4_is_negative(kTurnMove), 0);
}

TEST(MathMatrixAxes, OrthogonalizeKeepsAxisAndLengths)
{
  struct Row {
    const char *name;
    float m[4][4];
    // The row whose direction must survive; the other two may be turned to reach right angles.
    int axis;
    // False where the table gives no matrix; the general checks on lengths, angles and handedness
    // still apply to such a row.
    bool has_expected;
    float expected[3][3];
  };
  const Row rows[] = {
      {"all rows X, axis 0: third branch",
       {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}},
       0,
       true,
       {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {"all rows Y, axis 1: third branch",
       {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}},
       1,
       false,
       {}},
      {"all rows Z, axis 2: third branch",
       {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
       2,
       false,
       {}},
      {"sheared, axis 0",
       {{2, 0, 0, 0}, {0.5f, 3, 0, 0}, {0.2f, 0.1f, 1, 0}, {0, 0, 0, 1}},
       0,
       false,
       {}},
      {"sheared, axis 1",
       {{2, 0.3f, 0, 0}, {0.5f, 3, 0, 0}, {0.2f, 0.1f, 1, 0}, {0, 0, 0, 1}},
       1,
       false,
       {}},
      {"sheared, axis 2",
       {{2, 0.3f, 0, 0}, {0.5f, 3, 0, 0}, {0.2f, 0.1f, 1, 0}, {0, 0, 0, 1}},
       2,
       false,
       {}},
      {"rows X and Y equal, axis 0: second branch",
       {{0.6f, 0.8f, 0, 0}, {0.6f, 0.8f, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}},
       0,
       false,
       {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float m[4][4];
    QVI_m4_copy(m, row.m);
    float old_len[3], new_len[3], old_dir[3];
    // Measured on the table's matrix rather than on m, which the call below changes in place.
    QVI_m4_axis_lengths(old_len, row.m);
    QVI_v3_normalize_to(old_dir, row.m[row.axis]);

    QVI_m4_orthogonalize(m, row.axis);

    QVI_m4_axis_lengths(new_len, m);
    // Lengths must survive even when the rows start out parallel and new directions have to be
    // found for two of them.
    EXPECT_TRUE(floats_near(new_len, old_len, 3, 1e-5f));
    float dir[3];
    QVI_v3_normalize_to(dir, m[row.axis]);
    EXPECT_TRUE(floats_near(dir, old_dir, 3, 1e-6f));
    EXPECT_EQ(QVI_m4_is_orthogonal(m), 1) << qvi_test::format_floats(&m[0][0], 16);
    float unit[4][4];
    QVI_m4_copy(unit, m);
    // Unit axes bring the determinant to +1 or -1, so its value shows the handedness and no longer
    // the size. The zeros in column 3 and the 1 in the corner keep row 3 out of it.
    QVI_m4_normalize_axes(unit);
    EXPECT_NEAR(QVI_m4_determinant(unit), 1.0f, 1e-5f); /* right-handed */
    EXPECT_TRUE(floats_near(m[3], row.m[3], 4, 0.0f));
    if (row.has_expected) {
      float got[3][3];
      QVI_m3_from_m4(got, m);
      EXPECT_TRUE(m3_near(got, row.expected, 1e-6f));
    }
  }

  /* An axis outside 0-2 leaves the matrix alone. */
  float m[4][4];
  QVI_m4_copy(m, kGeneral4);
  QVI_m4_orthogonalize(m, 3);
  EXPECT_TRUE(m4_near(m, kGeneral4, 0.0f));
}

TEST(MathMatrixSet, FillCopyScaleTranspose)
{
  // Both are reused without being cleared, so a setter that skipped an element would leave a value
  // from the step before, such as a 5 on the diagonal.
  float m4[4][4], m3[3][3];
  const float size[3] = {2, 3, 4};

  QVI_m4_from_scale(m4, size);
  const float e_scale4[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
  EXPECT_TRUE(m4_near(m4, e_scale4, 0.0f));
  QVI_m3_from_scale(m3, size);
  const float e_scale3[3][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
  EXPECT_TRUE(m3_near(m3, e_scale3, 0.0f));

  QVI_m4_scalar(m4, 5);
  const float e_scalar4[4][4] = {{5, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 1}};
  EXPECT_TRUE(m4_near(m4, e_scalar4, 0.0f));

  QVI_m4_from_m3(m4, kShear3);
  const float e_from3[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_TRUE(m4_near(m4, e_from3, 0.0f));
  QVI_m3_from_m4(m3, kTurnMove);
  const float e_from4[3][3] = {{kC, kS, 0}, {-kS, kC, 0}, {0, 0, 1}};
  EXPECT_TRUE(m3_near(m3, e_from4, 0.0f));

  float a[4][4], b[4][4];
  QVI_m4_copy(a, kGeneral4);
  QVI_m4_copy(b, kMove123);
  QVI_m4_swap(a, b);
  EXPECT_TRUE(m4_near(a, kMove123, 0.0f));
  EXPECT_TRUE(m4_near(b, kGeneral4, 0.0f));

  // a holds the move after the swap, so the translation goes from row 3 to column 3.
  QVI_m4_transpose(a);
  const float e_t[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  EXPECT_TRUE(m4_near(a, e_t, 0.0f));
  QVI_m3_copy(m3, kShear3);
  QVI_m3_transpose(m3);
  const float e_t3[3][3] = {{1, 0, 0}, {2, 1, 0}, {0, 0, 1}};
  EXPECT_TRUE(m3_near(m3, e_t3, 0.0f));

  QVI_m4_copy(a, kMove123);
  // Scales the three axis rows and leaves the translation row as it was, unlike the plain scale
  // below.
  QVI_m4_scale_axes(a, 3);
  const float e_axes[4][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {1, 2, 3, 1}};
  EXPECT_TRUE(m4_near(a, e_axes, 0.0f));
  QVI_m4_scale(a, 2);
  // By now a has 6 on the diagonal and (2, 4, 6, 2) in row 3: the plain scale covers the
  // translation and the corner too. Adding the move gives 7 and (3, 6, 9, 3). The output is also
  // an input.
  QVI_m4_add(a, a, kMove123);
  const float e_sum[4][4] = {{7, 0, 0, 0}, {0, 7, 0, 0}, {0, 0, 7, 0}, {3, 6, 9, 3}};
  EXPECT_TRUE(m4_near(a, e_sum, 0.0f));
  QVI_m3_copy(m3, kShear3);
  QVI_m3_scale(m3, -1);
  // Row 0 is -(1, 2, 0) + (0, 1, 0) = (-1, -1, 0).
  QVI_m3_add(m3, m3, kTurn3);
  const float e_sum3[3][3] = {{-1, -1, 0}, {-1, -1, 0}, {0, 0, 1}};
  EXPECT_TRUE(m3_near(m3, e_sum3, 0.0f));
}
