/*
 * Checks four-component arithmetic, and that quaternions keep their own type through it and count
 * the scalar part in their length. The inputs are small values that binary floating point holds
 * exactly, so the comparisons use tolerance 0.
 */
#include "MT_Quaternion.h"
#include "MT_Vector4.h"

#include "mt_testing.h"

#include <type_traits>

static_assert(std::has_virtual_destructor_v<MT_Quaternion>);
// The tuple must stay free of virtual functions; the table pointer comes in with the classes
// derived from it.
static_assert(!std::is_polymorphic_v<MT_Tuple4>);
/* Arithmetic on quaternions stays quaternion-typed. */
static_assert(std::is_same_v<decltype(MT_Quaternion() + MT_Quaternion()), MT_Quaternion>);
static_assert(std::is_same_v<decltype(2.0 * MT_Quaternion()), MT_Quaternion>);
// An operator that returned MT_Vector4 & would fail here, and chained expressions would lose the
// quaternion type.
static_assert(std::is_same_v<decltype(MT_Quaternion() /= 2.0), MT_Quaternion &>);

TEST(MTVector4, ComponentWiseArithmeticOverFourComponents)
{
  const MT_Vector4 a(1, 2, 3, 4), b(-1, 0.5, 2, 8);
  EXPECT_TRUE(MT_Vec4Near(a + b, MT_Vector4(0, 2.5, 5, 12), 0));
  EXPECT_TRUE(MT_Vec4Near(a - b, MT_Vector4(2, 1.5, 1, -4), 0));
  EXPECT_TRUE(MT_Vec4Near(a * 0.5, MT_Vector4(0.5, 1, 1.5, 2), 0));
  EXPECT_TRUE(MT_Vec4Near(3.0 * a, MT_Vector4(3, 6, 9, 12), 0));
  // The sum is 38; without the fourth product it would be 6.
  EXPECT_EQ(MT_dot(a, b), -1 + 1 + 6 + 32.0);
  MT_Vector4 c = a;
  c /= 4.0;
  EXPECT_TRUE(MT_Vec4Near(c, MT_Vector4(0.25, 0.5, 0.75, 1), 0));
}

TEST(MTQuaternion, LengthIncludesScalarPart)
{
  const MT_Quaternion q(1, 2, 3, 4);
  // 1 + 4 + 9 + 16 = 30; a length over x, y and z alone would give 14.
  EXPECT_EQ(q.length2(), 30.0);
  EXPECT_EQ(MT_Quaternion(0, 0, 0, 2).length2(), 4.0);
  MT_Quaternion h = q * 2.0;
  // Dividing by 2 multiplies by exactly 0.5, so the round trip restores q without rounding.
  h /= 2.0;
  EXPECT_TRUE(MT_Vec4Near(h, q, 0));
  EXPECT_TRUE(MT_Vec4Near(q - q, MT_Vector4(0, 0, 0, 0), 0));
  /* w is the scalar part and comes last. */
  EXPECT_EQ(q.w(), 4.0);
  EXPECT_EQ(q.x(), 1.0);
}
