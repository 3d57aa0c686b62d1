/*
 * Checks inversion and products of 4x4 matrices, and in smaller tests the flat 4x4 matrix,
 * quaternion interpolation, the two-component vector and the pointer hash. Matrices are compared
 * element by element through one local helper, with tolerance 0 where the arithmetic is exact and
 * a small one where rounding enters. The type assertions at the top fail at compile time, before a
 * test can run.
 */
#include "MT_Mat4.h"
#include "MT_Matrix4x4.h"
#include "MT_Quaternion.h"
#include "MT_Vector2.h"
#include "MT_hash.h"

#include "mt_testing.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// A virtual function in MT_Matrix4x4 would add a table pointer to the object and fail this check.
static_assert(std::is_standard_layout_v<MT_Matrix4x4> && !std::is_polymorphic_v<MT_Matrix4x4>);
static_assert(std::is_standard_layout_v<MT_Vector2>);

static MT_Mat4 identity4()
{
  return MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The limit eps applies to each element separately, not to a sum over them. With eps 0 the values
// must compare equal, which still lets 0.0 match -0.0.
static bool mat_near(const MT_Mat4 &a, const MT_Mat4 &b, double eps)
{
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      if (std::fabs(a[r][c] - b[r][c]) > eps) {
        return false;
      }
    }
  }
  return true;
}

TEST(MTMat4, InvertGivesTheInverseWhenPivotsAreNonZero)
{
  struct Case {
    const char *name;
    MT_Mat4 m;
  };
  const Case cases[] = {
      {"identity", identity4()},
      {"scale and translate", MT_Mat4(2, 0, 0, 3, 0, 4, 0, -1, 0, 0, 0.5, 7, 0, 0, 0, 1)},
      {"dense", MT_Mat4(4, 1, 2, 0.5, 1, 5, 0.3, 1, 2, 0.3, 6, 2, 0.5, 1, 2, 7)},
  };
  for (const Case &c : cases) {
    MT_Mat4 inv = c.m;
    inv.invert();
    // Both orders are checked, with the untouched c.m as the other factor.
    EXPECT_TRUE(mat_near(c.m * inv, identity4(), 1e-12)) << c.name;
    EXPECT_TRUE(mat_near(inv * c.m, identity4(), 1e-12)) << c.name;
  }
  MT_Mat4 id = identity4();
  id.invert();
  // Exact, because every pivot is 1 and every sum is 0, so nothing rounds.
  EXPECT_TRUE(mat_near(id, identity4(), 0.0));
}

TEST(MTMat4, InvertMeetingZeroPivotLeavesMatrixUnchanged)
{
  // The first matrix swaps two axes and has an inverse, yet its first pivot is 0. In the second,
  // a[1][1] becomes 2 - 1 * 2 = 0 after the working copy has been altered, which shows that the
  // matrix itself is not written early.
  const MT_Mat4 cases[] = {
      /* element (0, 0) zero */
      MT_Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      /* a later pivot vanishes: rows 0 and 1 equal */
      MT_Mat4(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1),
  };
  for (const MT_Mat4 &m : cases) {
    MT_Mat4 copy = m;
    copy.invert();
    EXPECT_TRUE(mat_near(copy, m, 0.0));
  }
}

TEST(MTMat4, ProductsFollowRowTimesColumn)
{
  const MT_Mat4 a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const MT_Mat4 b(1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1);
  const MT_Mat4 ab = a * b;
  // Row 0 of a is (1, 2, 0, 0) and column 3 of b is (0, 5, 0, 1), giving 2 * 5 = 10: b's
  // translation passes through a's shear.
  EXPECT_EQ(ab[0][3], 10.0);
  EXPECT_EQ(ab[0][1], 2.0);
  MT_Mat4 inplace = a;
  inplace *= b;
  EXPECT_TRUE(mat_near(inplace, ab, 0.0));
  /* b * a keeps row 0 free of b's translation */
  EXPECT_FALSE(mat_near(b * a, ab, 0.0));
  // Each result is a row sum of ab, as v is all ones: 1 + 2 + 10 = 13 and 1 + 5 = 6.
  const MT_Vector4 v = ab * MT_Vector4(1, 1, 1, 1);
  EXPECT_TRUE(MT_Vec4Near(v, MT_Vector4(13, 6, 1, 1), 0));
}

TEST(MTMatrix4x4, IdentitySetAndCopy)
{
  MT_Matrix4x4 m;
  m.setIdentity();
  // The diagonal of a flat 4x4 array lies at multiples of 5, whether rows or columns come first.
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(m.m[i], (i == 0 || i == 5 || i == 10 || i == 15) ? 1.0 : 0.0) << i;
  }
  // Element 7 is 0 in the identity, so finding 2.5 in n shows that the copy took m's current
  // values.
  m.setElement(7, 2.5);
  MT_Matrix4x4 n;
  n.copyFrom(m);
  EXPECT_EQ(n.m[7], 2.5);
  EXPECT_EQ(n.m[15], 1.0);
}

TEST(MTQuaternion, SlerpEndsAndShorterArc)
{
  const double h = std::sqrt(0.5);
  const MT_Quaternion a(0, 0, 0, 1), b(0, 0, h, h), nb(0, 0, -h, -h);
  struct Case {
    const char *name;
    MT_Quaternion from, to;
    double t;
    MT_Quaternion expect;
  };
  // b is a quarter turn about z, stored with half its angle, so half way has the half angle pi /
  // 8. The target nb is the same rotation as b with all signs flipped; the shorter arc from a ends
  // at b.
  const Case cases[] = {
      {"t 0 gives this", a, b, 0.0, a},
      {"t 1 gives other", a, b, 1.0, b},
      {"negative dot gives the negated other", a, nb, 1.0, b},
      {"half way", a, b, 0.5, MT_Quaternion(0, 0, std::sin(M_PI / 8), std::cos(M_PI / 8))},
      /* nearly equal: linear weights, no division by a tiny sine */
      {"nearly equal", a, MT_Quaternion(0, 0, 1e-4, 1), 0.5, MT_Quaternion(0, 0, 5e-5, 1)},
  };
  for (const Case &c : cases) {
    // Signs count in this comparison: a result of -q would fail although it is the same rotation.
    EXPECT_TRUE(MT_Vec4Near(c.from.slerp(c.to, c.t), c.expect, 1e-12)) << c.name;
  }
}

TEST(MTVector2, ScaleLengthAndFuzzyEquality)
{
  MT_Vector2 v{3, 4};
  EXPECT_EQ(v.length(), 5.0);
  v.scale(2);
  EXPECT_EQ(v.x, 6.0);
  EXPECT_EQ(v.y, 8.0);
  // The limit lies between these two differences, so this form is much stricter than the
  // MT_Vector3 one, which accepts a difference of 1e-6.
  EXPECT_TRUE(MT_fuzzy_equal(MT_Vector2{1, 2}, MT_Vector2{1 + 1e-11, 2}));
  EXPECT_FALSE(MT_fuzzy_equal(MT_Vector2{1, 2}, MT_Vector2{1 + 1e-9, 2}));
}

TEST(MTHash, PointerXorShift4)
{
  // 0x1230 shifted right by 4 is 0x123, and the exclusive or of both is 0x1313.
  EXPECT_EQ(hash_pointer_xor_shift4(reinterpret_cast<const void *>(uintptr_t(0x1230))),
            uint32_t(0x1230 ^ 0x123));
  EXPECT_EQ(hash_pointer_xor_shift4(nullptr), 0u);
}
