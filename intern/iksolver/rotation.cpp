/*
 * Builds 3x3 rotations and takes them apart for the segment and pole code, with y as the twist
 * axis and x and z as the swing axes. A rotation is read as swing times twist, so the twist acts
 * first. IK_swing_twist_split gives the swing as negated quaternion components, and
 * IK_swing_matrix turns that same form back into a matrix.
 */
#include "IK_QRotation.h"

#include <cmath>

MT_Mat3 IK_axis_rotation(int axis, double s, double c)
{
  if (axis == 0) {
    return MT_Mat3(1, 0, 0, 0, c, -s, 0, s, c);
  }
  if (axis == 1) {
    return MT_Mat3(c, 0, s, 0, 1, 0, -s, 0, c);
  }
  return MT_Mat3(c, -s, 0, s, c, 0, 0, 0, 1);
}

MT_Mat3 IK_axis_rotation(int axis, double angle)
{
  return IK_axis_rotation(axis, std::sin(angle), std::cos(angle));
}

double IK_euler_component(const MT_Mat3 &m, int axis)
{
  const double d = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  if (d > 1.6e-9) {
    if (axis == 0) {
      return -std::atan2(m[1][2], m[2][2]);
    }
    if (axis == 1) {
      return std::atan2(-m[0][2], d);
    }
    return -std::atan2(m[0][1], m[0][0]);
  }
  // Row 0 lies along z here, so the x and z turns share one line: z is taken as 0 and x gets the
  // whole angle.
  if (axis == 0) {
    return -std::atan2(-m[2][1], m[1][1]);
  }
  if (axis == 1) {
    return std::atan2(-m[0][2], d);
  }
  return 0.0;
}

double IK_twist(const MT_Mat3 &m)
{
  // Twice atan2(y, w) of the quaternion, both scaled by 4w: a quarter turn about y gives 2
  // atan2(2, 2), or 90 degrees.
  return 2.0 * std::atan2(m[0][2] - m[2][0], 1.0 + m[0][0] + m[1][1] + m[2][2]);
}

MT_Mat3 IK_remove_twist(const MT_Mat3 &m)
{
  return m * IK_axis_rotation(1, IK_twist(m)).transposed();
}

MT_Vector3 IK_swing_twist_split(const MT_Mat3 &m)
{
  const double c2 = 2.0 * (1.0 + m[1][1]);
  // A half-turn swing has no w to divide by, so it is reported as one about z.
  if (std::fabs(c2) < 1e-10) {
    return MT_Vector3(0.0, IK_twist(m), 1.0);
  }
  const double c = std::sqrt(c2);
  return MT_Vector3(-m[2][1] / c, IK_twist(m), m[0][1] / c);
}

MT_Mat3 IK_swing_matrix(double x, double z)
{
  const double r2 = x * x + z * z;
  // Negative to match the negated x and z: 60 degrees about x arrives as x = -0.5 and gets w =
  // -0.866.
  const double w = r2 >= 1.0 ? 0.0 : -std::sqrt(1.0 - r2);
  const double y = 0.0;
  const double d = x * x + z * z + w * w;
  const double s = d > 0.0 ? 2.0 / d : 0.0;
  const double xs = x * s, ys = y * s, zs = z * s;
  const double wx = w * xs, wy = w * ys, wz = w * zs;
  const double xx = x * xs, xy = x * ys, xz = x * zs;
  const double yy = y * ys, yz = y * zs, zz = z * zs;
  return MT_Mat3(1.0 - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0 - (xx + zz), yz - wx, xz - wy,
                 yz + wx, 1.0 - (xx + yy));
}

MT_Vector3 IK_rotation_vector(const MT_Mat3 &m)
{
  MT_Vector3 v(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]);
  const double a = (m[0][0] + m[1][1] + m[2][2] - 1.0) / 2.0;
  const double angle = a <= -1.0 ? M_PI : (a >= 1.0 ? 0.0 : std::acos(a));
  const double len = v.length();
  if (len >= 1e-10) {
    v *= angle / len;
  }
  return v;
}

MT_Vector3 IK_matrix_column(const MT_Mat3 &m, int k)
{
  return MT_Vector3(m[0][k], m[1][k], m[2][k]);
}

MT_Vector3 IK_normalized_or_zero(const MT_Vector3 &v)
{
  const double len = v.length();
  if (len < 1e-10) {
    return MT_Vector3(0.0, 0.0, 0.0);
  }
  return v / len;
}

double IK_angle_between(const MT_Vector3 &a, const MT_Vector3 &b)
{
  // Both vectors must have unit length, as the dot product is used directly as the cosine.
  const double d = a.dot(b);
  if (d <= -1.0) {
    return double(float(M_PI));
  }
  if (d >= 1.0) {
    return 0.0;
  }
  return double(float(std::acos(d)));
}
