/*
 * Checks the tolerant geometry predicates on small inputs that can be worked out by hand, from the
 * sign of a single number up to planes, segments, circles and boxes. Much of it probes the
 * tolerance itself: a value just inside counts as equal, on the plane or touching, and one just
 * outside does not. The tests share no state, so their order does not matter. The table-driven
 * ones print the failing input, which tells one row from the next.
 */
#include "BOP_BBox.h"
#include "BOP_MathUtils.h"
#include "BOP_Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

// Keeps the plane plain data: giving it a virtual function would stop the build here.
static_assert(std::is_standard_layout_v<BOP_Plane> && !std::is_polymorphic_v<BOP_Plane>);

TEST(BOPPredicates, TolerantSignOfZero)
{
  struct Case {
    double x;
    int expect;
  };
  // The limit is 2^-30, about 9.3132e-10, and a value exactly on it already counts as nonzero. So
  // 9.3e-10 gives 0 while 9.32e-10 gives 1. NaN is expected to give 0 as well, so a zero result
  // does not prove the input was a number.
  const Case cases[] = {
      {9.3e-10, 0},
      {9.32e-10, 1},
      {-9.313225746154785e-10, -1},
      {std::ldexp(1.0, -30), 1},
      {-9.3e-10, 0},
      {0.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(BOP_comp0(c.x), c.expect) << c.x;
    EXPECT_EQ(BOP_fuzzyZero(c.x), c.expect == 0) << c.x;
  }
}

TEST(BOPPredicates, ComparisonRelativeToMagnitude)
{
  struct Case {
    double a, b;
    int expect;
  };
  // The allowed difference grows with the operands. At 2^20 a gap of 2^-11 is 2^-31 of the value
  // and still counts, while 2^-12 is 2^-32 of it and does not.
  const Case cases[] = {
      {1.0, 1.0 + std::ldexp(1.0, -40), 0},
      {1e12, 1e12 + 1e-3, 0},
      {0.0, 1e-9, -1},
      {1e-9, 0.0, 1},
      {1.0, 2.0, -1},
      {3.0, 3.0, 0},
      /* absolute difference under 2^-30 even between small magnitudes */
      {0.0, 1e-10, 0},
      /* the edges of both limits, the absolute one and the one relative to the larger value */
      {0.0, std::ldexp(1.0, -31), -1},
      {0.0, std::ldexp(1.0, -32), 0},
      {1.0, 1.0 + std::ldexp(1.0, -31), -1},
      {1.0, 1.0 + std::ldexp(1.0, -32), 0},
      {std::ldexp(1.0, 20) + std::ldexp(1.0, -11), std::ldexp(1.0, 20), 1},
      {std::ldexp(1.0, 20) + std::ldexp(1.0, -12), std::ldexp(1.0, 20), 0},
      {-std::ldexp(1.0, 20), -std::ldexp(1.0, 20) - std::ldexp(1.0, -11), 1},
      {-1e300, 1e300, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(BOP_comp(c.a, c.b), c.expect) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(BOP_comparePoints(MT_Point3(1, 2, 3), MT_Point3(1, 2, 3 + 1e-12)), 0);
  // The first coordinate that differs decides: x ties, y has 2 < 3, and the larger z of the first
  // point is not considered.
  EXPECT_EQ(BOP_comparePoints(MT_Point3(1, 2, 3), MT_Point3(1, 3, 0)), -1);
  EXPECT_EQ(BOP_comparePoints(MT_Point3(2, 0, 0), MT_Point3(1, 3, 0)), 1);
}

TEST(BOPPredicates, PlanesAndPointClassification)
{
  const BOP_Plane def;
  EXPECT_EQ(def.a, 1.0);
  EXPECT_EQ(def.d, 0.0);
  /* counter-clockwise seen from +z: normal +z */
  const BOP_Plane p = BOP_Plane::fromPoints(MT_Point3(0, 0, 1), MT_Point3(1, 0, 1),
                                            MT_Point3(0, 1, 1));
  EXPECT_DOUBLE_EQ(p.c, 1.0);
  // The plane equation is ax + by + cz + d = 0, so z = 1 has c = 1 and d = -1.
  EXPECT_DOUBLE_EQ(p.d, -1.0);
  EXPECT_EQ(BOP_classifyPoint(MT_Point3(0, 0, 2), p), 1);
  EXPECT_EQ(BOP_classifyPoint(MT_Point3(0, 0, 0), p), -1);
  // An offset of 5e-10 is below 2^-30, so the point counts as on the plane from either side.
  EXPECT_EQ(BOP_classifyPoint(MT_Point3(5, 5, 1 + 5e-10), p), 0);
  EXPECT_TRUE(BOP_pointOnPlane(MT_Point3(5, 5, 1 - 5e-10), p));
  const BOP_Plane n = p.negated();
  EXPECT_EQ(BOP_classifyPoint(MT_Point3(0, 0, 2), n), -1);
  EXPECT_LT(BOP_normalDot(p, n.normal()), 0.0);
  /* a vanishing normal falls back to the x axis */
  const BOP_Plane z = BOP_Plane::fromNormalPoint(MT_Vector3(0, 0, 1e-12), MT_Point3(3, 0, 0));
  EXPECT_EQ(z.a, 1.0);
  // The offset is taken with the fallback normal, -(1 * 3) = -3, so the plane still passes through
  // the given point.
  EXPECT_EQ(z.d, -3.0);
}

TEST(BOPPredicates, SegmentMeetsPlane)
{
  const BOP_Plane p(0, 0, 1, -1);
  // The plane is z = 1 and the segment climbs from z = 0 to 4, so the hit lies a quarter of the
  // way along.
  const MT_Point3 hit = BOP_intersectPlane(p, MT_Point3(2, 3, 0), MT_Point3(2, 3, 4));
  EXPECT_DOUBLE_EQ(hit[2], 1.0);
  EXPECT_DOUBLE_EQ(hit[0], 2.0);
  /* parallel: the origin */
  const MT_Point3 par = BOP_intersectPlane(p, MT_Point3(2, 3, 0), MT_Point3(5, 7, 0));
  EXPECT_EQ(par[0], 0.0);
  EXPECT_EQ(par[1], 0.0);
  EXPECT_EQ(par[2], 0.0);
}

TEST(BOPPredicates, CollinearBetweenConvex)
{
  const MT_Point3 a(0, 0, 0), b(1, 1, 0), c(2, 2, 0), off(2, 2.1, 0);
  EXPECT_TRUE(BOP_collinear(a, b, c));
  EXPECT_FALSE(BOP_collinear(a, b, off));
  // Two equal points leave no direction to differ from, so a repeated point counts as collinear
  // wherever the third one lies.
  EXPECT_TRUE(BOP_collinear(a, a, off));
  EXPECT_TRUE(BOP_collinear(a, off, off));
  // The point being tested comes first, followed by the two ends.
  EXPECT_TRUE(BOP_between(b, a, c));
  EXPECT_FALSE(BOP_between(c, a, b));
  EXPECT_FALSE(BOP_between(off, a, c));

  // Corners go around the quad in order. In the dart, (0.3, 0.3) lies on q1's side of the diagonal
  // q2-q4, as 0.3 + 0.3 < 1, which makes that corner reflex.
  const MT_Point3 q1(0, 0, 0), q2(1, 0, 0), q3(1, 1, 0), q4(0, 1, 0);
  EXPECT_TRUE(BOP_convex(q1, q2, q3, q4));
  /* dart: p3 pulled inside */
  EXPECT_FALSE(BOP_convex(q1, q2, MT_Point3(0.3, 0.3, 0), q4));
}

TEST(BOPPredicates, CircumcentreAndInCircle)
{
  const MT_Point3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
  // For a right triangle the centre is the middle of the longest side, here (1, 1), with radius
  // sqrt(2), about 1.414.
  const auto centre = BOP_circumcentre(a, b, c);
  ASSERT_TRUE(centre.has_value());
  EXPECT_NEAR((*centre)[0], 1.0, 1e-12);
  EXPECT_NEAR((*centre)[1], 1.0, 1e-12);
  /* the same triangle in the yz and xz planes takes the other coordinate planes */
  const auto yz = BOP_circumcentre(MT_Point3(0, 0, 0), MT_Point3(0, 2, 0), MT_Point3(0, 0, 2));
  ASSERT_TRUE(yz.has_value());
  EXPECT_NEAR((*yz)[1], 1.0, 1e-12);
  EXPECT_NEAR((*yz)[2], 1.0, 1e-12);
  const auto xz = BOP_circumcentre(MT_Point3(0, 0, 0), MT_Point3(2, 0, 0), MT_Point3(0, 0, 2));
  ASSERT_TRUE(xz.has_value());
  EXPECT_NEAR((*xz)[0], 1.0, 1e-12);
  EXPECT_NEAR((*xz)[2], 1.0, 1e-12);

  EXPECT_TRUE(BOP_inCircle(a, b, c, MT_Point3(1, 1.2, 0)));
  EXPECT_TRUE(BOP_inCircle(a, b, c, MT_Point3(2, 2, 0)));  /* on the circle */
  // (3, 3) is about 2.83 from the centre, twice the radius.
  EXPECT_FALSE(BOP_inCircle(a, b, c, MT_Point3(3, 3, 0)));
  /* collinear corners have no circle: inside */
  EXPECT_FALSE(BOP_circumcentre(a, MT_Point3(1, 0, 0), b).has_value());
  EXPECT_TRUE(BOP_inCircle(a, MT_Point3(1, 0, 0), b, MT_Point3(50, 50, 0)));

  // One of the last two points inside is enough; here (1, 1) is the centre itself.
  EXPECT_TRUE(BOP_inCircleEither(a, b, c, MT_Point3(3, 3, 0), MT_Point3(1, 1, 0)));
  EXPECT_FALSE(BOP_inCircleEither(a, b, c, MT_Point3(3, 3, 0), MT_Point3(-2, -2, 0)));
}

TEST(BOPPredicates, BoxesTouchingWithinToleranceIntersect)
{
  const BOP_BBox a(MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0));
  EXPECT_EQ(a.maxX, 1.0);
  EXPECT_EQ(a.minZ, 0.0);
  struct Case {
    double shift;
    bool expect;
  };
  // The first box ends at x = 1, so the shifts give an overlap, an exact touch, a gap within
  // tolerance and a gap of 0.01.
  const Case cases[] = {{0.5, true}, {1.0, true}, {1.0 + 1e-12, true}, {1.01, false}};
  for (const Case &c : cases) {
    const BOP_BBox b(MT_Point3(c.shift, 0, 0), MT_Point3(c.shift + 1, 0, 0),
                     MT_Point3(c.shift, 1, 0));
    EXPECT_EQ(a.intersect(b), c.expect) << c.shift;
    // Asked both ways round, since the answer must not depend on which box is the receiver.
    EXPECT_EQ(b.intersect(a), c.expect) << c.shift;
  }
}
