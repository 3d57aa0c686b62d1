/*
 * Checks the vector, rotation, pose and joint value helpers against results worked out by hand,
 * with most weight on the edge cases: overflow, zero length, half turns, gimbal lock and refused
 * sizes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "KINE_types.h"

using namespace KINE;

TEST(KineValues, LengthsAndNormalize)
{
  struct Case {
    // Squaring 1e300 overflows a double, so the last case fails if the length is taken as a plain
    // root of summed squares.
    double x, y, expect;
  } cases[] = {{5, 0, 5}, {0, 0, 0}, {3, -4, 5}, {1e300, 1e300, 1e300 * std::sqrt(2.0)}};
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(norm2(c.x, c.y), c.expect) << c.x << " " << c.y;
  }
  EXPECT_DOUBLE_EQ(norm(Vec3{1e300, 0, 1e300}), 1e300 * std::sqrt(2.0));
  Vec3 zero{};
  // normalize returns the length from before the call. A zero vector reports 0 and becomes the x
  // axis, so the caller still gets a unit vector.
  EXPECT_EQ(normalize(zero, Epsilon), 0.0);
  EXPECT_EQ(zero.x, 1.0);
  EXPECT_EQ(zero.y, 0.0);
  EXPECT_EQ(zero.z, 0.0);
  Vec3 v{0, 3, 4};
  EXPECT_DOUBLE_EQ(normalize(v, Epsilon), 5.0);
  EXPECT_DOUBLE_EQ(v.y, 0.6);
}

TEST(KineValues, EqualWithinIsStrict)
{
  // 0.25 and 1.25 are exact in binary, so the difference is exactly the tolerance and must not
  // count as equal, in either order.
  const double tol = 0.25;
  EXPECT_FALSE(equalWithin(1.0, 1.0 + tol, tol));
  EXPECT_FALSE(equalWithin(1.0 + tol, 1.0, tol));
  EXPECT_TRUE(equalWithin(1.0, 1.0 + tol / 2, tol));
}

TEST(KineValues, RotationVectors)
{
  // At a half turn the matrix is symmetric, so its antisymmetric part no longer gives the axis,
  // and both signs of the axis describe the same rotation. The cases pin the positive one.
  struct Case {
    const char *what;
    Rot3 M;
    Vec3 expect;
  } cases[] = {
      {"identity", Rot3{}, {0, 0, 0}},
      {"half turn about y", rotationAboutY(M_PI), {0, M_PI, 0}},
      {"half turn about x", rotationAboutX(M_PI), {M_PI, 0, 0}},
      {"half turn about z", rotationAboutZ(M_PI), {0, 0, M_PI}},
      {"0.7 about z", rotationAboutZ(0.7), {0, 0, 0.7}},
  };
  for (const Case &c : cases) {
    const Vec3 r = getRotationVector(c.M);
    EXPECT_NEAR(r.x, c.expect.x, 1e-12) << c.what;
    EXPECT_NEAR(r.y, c.expect.y, 1e-12) << c.what;
    EXPECT_NEAR(r.z, c.expect.z, 1e-12) << c.what;
  }
}

TEST(KineValues, SwingOfXZRotations)
{
  // Rotations about x or z alone have no y part, so the angle must come back whole in one output
  // and zero in the other.
  struct Case {
    Vec3 axis;
    double angle, x, z;
  } cases[] = {{{1, 0, 0}, 0.3, 0.3, 0}, {{0, 0, 1}, -0.2, 0, -0.2}, {{1, 0, 0}, 0, 0, 0}};
  for (const Case &c : cases) {
    double x, z;
    getXZRotation(fromAxisAngle(c.axis, c.angle), x, z);
    EXPECT_NEAR(x, c.x, 1e-12) << c.angle;
    EXPECT_NEAR(z, c.z, 1e-12) << c.angle;
  }
}

TEST(KineValues, RollPitchYaw)
{
  double roll, pitch, yaw;
  // At a pitch of 90 degrees roll and yaw turn about the same line and cannot be told apart;
  // getRPY is expected to settle this with yaw 0.
  const Rot3 gimbal = fromRPY(0.4, M_PI / 2, 0.0);
  ASSERT_NEAR(gimbal(2, 0), -1.0, 1e-15);
  getRPY(gimbal, roll, pitch, yaw);
  EXPECT_DOUBLE_EQ(pitch, M_PI / 2);
  EXPECT_EQ(yaw, 0.0);
  getRPY(fromRPY(0.1, -0.2, 0.3), roll, pitch, yaw);
  EXPECT_NEAR(roll, 0.1, 1e-12);
  EXPECT_NEAR(pitch, -0.2, 1e-12);
  EXPECT_NEAR(yaw, 0.3, 1e-12);
  EXPECT_TRUE(equalRotation(fromRPY(0, 0, 0.5), rotationAboutZ(0.5), 1e-15));
}

TEST(KineValues, PosesAndMotions)
{
  const Pose T = makePose(rotationAboutZ(0.3), Vec3{1, 2, 3});
  const Pose I = composePose(T, inversePose(T));
  EXPECT_TRUE(equalRotation(I.M, Rot3{}, 1e-12));
  EXPECT_NEAR(norm(I.p), 0.0, 1e-12);
  // Motion columns have six rows, linear part first and rotation last, so five rows are refused
  // with -1.
  Matrix m(5, 2);
  m.setZero();
  EXPECT_EQ(transformMotionColumns(T, m), -1);
  Matrix j(6, 1);
  j.setZero();
  j(5, 0) = 1.0; /* unit rotation about z at the origin */
  EXPECT_EQ(transformMotionColumns(makePose(Rot3{}, Vec3{1, 0, 0}), j), 0);
  // The linear part gains p x w: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). The rotation rows stay as
  // they were.
  EXPECT_DOUBLE_EQ(j(1, 0), -1.0);
  EXPECT_DOUBLE_EQ(j(5, 0), 1.0);
}

TEST(KineValues, JointValuesRefuseHugeSizes)
{
  JointValues values;
  EXPECT_FALSE(values.resize(1u << 29));
  EXPECT_EQ(values.size(), 0u);
  ASSERT_TRUE(values.resize(4));
  EXPECT_EQ(values(3), 0.0);
  // A constructor cannot return false, so a size of 0 is how the refusal shows.
  JointValues huge(1u << 29);
  EXPECT_EQ(huge.size(), 0u);
}
