/*
 * Checks the three-component vector and the point type: normalising, axis choice, fuzzy
 * comparison, products, arithmetic, distances and conversion from and to arrays. Cases with
 * several inputs sit in tables whose row names are added to a failure message. Tolerance 0 marks
 * results that must be exact, and 1e-15 allows for the rounding of a division by the length.
 */
#include "MT_Point3.h"
#include "MT_Vector3.h"

#include "mt_testing.h"

#include <type_traits>

/* Only the destructor is virtual; the tuple base stays a plain aggregate of doubles. */
static_assert(std::has_virtual_destructor_v<MT_Vector3>);
static_assert(!std::is_polymorphic_v<MT_Tuple3>);
// Rules out padding and hidden pointers, so an array of tuples is one unbroken run of doubles.
static_assert(sizeof(MT_Tuple3) == 3 * sizeof(double));

// The difference of two points is a vector, while a point moved by a vector stays a point. The
// operands sit inside decltype and are never evaluated, so their unset components are not read.
static_assert(std::is_same_v<decltype(MT_Point3() - MT_Point3()), MT_Vector3>);
static_assert(std::is_same_v<decltype(MT_Point3() + MT_Vector3()), MT_Point3>);
static_assert(std::is_same_v<decltype(MT_Point3() - MT_Vector3()), MT_Point3>);
static_assert(std::is_same_v<decltype(MT_Point3().lerp(MT_Point3(), 0.5)), MT_Point3>);

TEST(MTVector3, NormalizedSafeFallsBackUnderLengthThreshold)
{
  struct Row {
    const char *name;
    MT_Vector3 in;
    MT_Vector3 expected;
  };
  // The first rows lie on both sides of the threshold: length 1e-11 falls back to the x axis,
  // while 2e-10 is still divided by its length.
  const Row rows[] = {
      {"zero", {0, 0, 0}, {1, 0, 0}},
      {"length 1e-11", {1e-11, 0, 0}, {1, 0, 0}},
      /* Squared length 4e-20 is far under 1e-10; the threshold is on the length itself. */
      {"length 2e-10 is kept", {0, 2e-10, 0}, {0, 1, 0}},
      {"3-4-5", {0, 3, 4}, {0, 0.6, 0.8}},
      {"negative", {0, 0, -7}, {0, 0, -1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Division multiplies by the rounded inverse, so 3 * (1 / 5) need not equal 0.6 in the last
    // bit.
    EXPECT_TRUE(MT_VecNear(row.in.normalized_safe(), row.expected, 1e-15));
  }
}

TEST(MTVector3, ClosestAxisPrefersLowerIndexOnTies)
{
  struct Row {
    const char *name;
    MT_Vector3 in;
    int expected;
  };
  // Ties depend on the >= comparisons. For (1, -3, 3) the magnitudes are 1, 3, 3: 1 >= 3 fails,
  // then 3 >= 3 picks index 1. For (-6, 1, 6), 6 >= 1 and 6 >= 6 pick index 0.
  const Row rows[] = {
      {"x ties with -y", {2, -2, 1}, 0}, {"-y ties with z", {1, -3, 3}, 1},
      {"all equal", {1, 1, 1}, 0},       {"negative z largest", {0.5, 1, -5}, 2},
      {"y largest", {0, 4, 3}, 1},       {"x ties with z", {-6, 1, 6}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.in.closest_axis(), row.expected);
  }
}

TEST(MTVector3, FuzzyTestsUseSquaredLength)
{
  struct Row {
    const char *name;
    MT_Vector3 a, b;
    bool equal;
  };
  // The squares of all three differences are added before the test: the spread row gives 3 *
  // 2.5e-11 = 7.5e-11, still under the limit, while a single 1e-4 gives 1e-8 and is over it.
  const Row rows[] = {
      {"difference 1e-6 (squared 1e-12)", {1, 0, 0}, {1 + 1e-6, 0, 0}, true},
      {"difference 1e-4 (squared 1e-8)", {1, 0, 0}, {1 + 1e-4, 0, 0}, false},
      {"spread over axes", {0, 0, 0}, {5e-6, 5e-6, 5e-6}, true},
      {"identical", {3, -2, 1}, {3, -2, 1}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MT_fuzzy_equal(row.a, row.b), row.equal);
    EXPECT_EQ((row.a - row.b).is_fuzzy_zero(), row.equal);
  }
}

TEST(MTVector3, ScalarFuzzyZero)
{
  // The scalar limit applies to the magnitude, as the negative values show, and lies between 1e-21
  // and 1e-19. It is far smaller than the limit for squared lengths.
  EXPECT_TRUE(MT_fuzzy_zero(0.0));
  EXPECT_TRUE(MT_fuzzy_zero(1e-21));
  EXPECT_TRUE(MT_fuzzy_zero(-1e-21));
  EXPECT_FALSE(MT_fuzzy_zero(1e-19));
  EXPECT_FALSE(MT_fuzzy_zero(-1e-19));
}

TEST(MTVector3, CrossAndTripleFollowRightHandRule)
{
  const MT_Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  EXPECT_TRUE(MT_VecNear(x.cross(y), z, 0));
  EXPECT_TRUE(MT_VecNear(y.cross(z), x, 0));
  EXPECT_TRUE(MT_VecNear(z.cross(x), y, 0));
  // Swapping the operands flips the sign. Negating z also yields -0.0 in x and y, which compares
  // equal to 0.0.
  EXPECT_TRUE(MT_VecNear(y.cross(x), -z, 0));
  EXPECT_EQ(MT_triple(x, y, z), 1.0);
  // x cross z is -y, and y dotted with that is -1: exchanging two arguments turns the sign of the
  // volume.
  EXPECT_EQ(MT_triple(y, x, z), -1.0);

  /* (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) */
  const MT_Vector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_TRUE(MT_VecNear(a.cross(b), MT_Vector3(-3, 6, -3), 0));
  // The cross product is perpendicular to its operands: 1 * -3 + 2 * 6 + 3 * -3 = 0.
  EXPECT_EQ(a.dot(a.cross(b)), 0.0);
  EXPECT_EQ(MT_dot(a, b), 32.0);
  /* Volume spanned by a, b and (0, 0, 1) = (a x b) . (0, 0, 1) by cyclic symmetry. */
  EXPECT_EQ(MT_triple(MT_Vector3(0, 0, 1), a, b), -3.0);
}

TEST(MTVector3, Arithmetic)
{
  const MT_Vector3 a(1, 2, 3), b(4, -6, 0.5);
  EXPECT_TRUE(MT_VecNear(a + b, MT_Vector3(5, -4, 3.5), 0));
  EXPECT_TRUE(MT_VecNear(a - b, MT_Vector3(-3, 8, 2.5), 0));
  // A vector on the right selects the component-wise product, (1 * 4, 2 * -6, 3 * 0.5), not the
  // dot product.
  EXPECT_TRUE(MT_VecNear(a * b, MT_Vector3(4, -12, 1.5), 0));
  EXPECT_TRUE(MT_VecNear(a * 2.0, MT_Vector3(2, 4, 6), 0));
  EXPECT_TRUE(MT_VecNear(2.0 * a, MT_Vector3(2, 4, 6), 0));
  EXPECT_TRUE(MT_VecNear(a / 4.0, MT_Vector3(0.25, 0.5, 0.75), 0));
  EXPECT_TRUE(MT_VecNear(b.absolute(), MT_Vector3(4, 6, 0.5), 0));

  MT_Vector3 c = a;
  c += b;
  c -= a;
  // Exact, since all values are small multiples of one half and none of the sums rounds.
  EXPECT_TRUE(MT_VecNear(c, b, 0));
  c *= 2.0;
  c /= 4.0;
  // Times 2 and then a quarter halves b = (4, -6, 0.5). The scale that follows uses one factor per
  // axis: (2 * 1, -3 * -1, 0.25 * 4).
  EXPECT_TRUE(MT_VecNear(c, MT_Vector3(2, -3, 0.25), 0));
  c.scale(1, -1, 4);
  EXPECT_TRUE(MT_VecNear(c, MT_Vector3(2, 3, 1), 0));

  EXPECT_EQ(a.length2(), 14.0);
  MT_Vector3 n(0, -3, 4);
  n.normalize();
  EXPECT_TRUE(MT_VecNear(n, MT_Vector3(0, -0.6, 0.8), 1e-15));
  // Length 2 has the exact inverse 0.5, so no tolerance is needed, unlike the length of 5 above.
  EXPECT_TRUE(MT_VecNear(MT_Vector3(2, 0, 0).normalized(), MT_Vector3(1, 0, 0), 0));
}

TEST(MTVector3, DistancesAndPoints)
{
  const MT_Point3 p(1, 2, 3), q(4, 6, 3);
  // The difference is (3, 4, 0), so the length is 5 and its square 25.
  EXPECT_EQ(p.distance(q), 5.0);
  EXPECT_EQ(p.distance2(q), 25.0);
  EXPECT_TRUE(MT_VecNear(q - p, MT_Vector3(3, 4, 0), 0));
  EXPECT_TRUE(MT_VecNear(p + MT_Vector3(1, 1, 1), MT_Vector3(2, 3, 4), 0));
  EXPECT_TRUE(MT_VecNear(p - MT_Vector3(1, 1, 1), MT_Vector3(0, 1, 2), 0));
  EXPECT_TRUE(MT_VecNear(p.lerp(q, 0.0), p, 0));
  EXPECT_TRUE(MT_VecNear(p.lerp(q, 1.0), q, 0));
  // A quarter of the way from p to q: 1 + 0.25 * 3 = 1.75 and 2 + 0.25 * 4 = 3.
  EXPECT_TRUE(MT_VecNear(p.lerp(q, 0.25), MT_Vector3(1.75, 3, 3), 0));
  // The parameter is not clamped: -1 steps back by the whole difference, to (1 - 3, 2 - 4, 3).
  EXPECT_TRUE(MT_VecNear(p.lerp(q, -1.0), MT_Vector3(-2, -2, 3), 0));
}

TEST(MTVector3, ArrayConversions)
{
  // These floats are exact in binary, so widening them to double matches the literals with
  // tolerance 0.
  const float f[3] = {0.5f, -1.25f, 3.0f};
  const double d[3] = {0.1, 0.2, 0.3};
  EXPECT_TRUE(MT_VecNear(MT_Vector3(f), MT_Vector3(0.5, -1.25, 3), 0));
  EXPECT_TRUE(MT_VecNear(MT_Point3(d), MT_Vector3(0.1, 0.2, 0.3), 0));
  float out[3];
  MT_Vector3(0.1, 2, -3).getValue(out);
  // getValue rounds the double 0.1 to float. The expected value must be 0.1f, since a float
  // widened for comparison with the double 0.1 would differ.
  EXPECT_EQ(out[0], 0.1f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], -3.0f);
}
