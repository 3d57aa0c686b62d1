/* Euler angles (x, y, z) in radians, as the engine reads them everywhere: Rz(z) x Ry(y) x Rx(x),
 * and back. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

#include <cmath>

inline MT_Mat3 DV_EulerMatrix(const MT_Vector3 &angles)
{
  const double cx = std::cos(angles[0]), sx = std::sin(angles[0]);
  const double cy = std::cos(angles[1]), sy = std::sin(angles[1]);
  const double cz = std::cos(angles[2]), sz = std::sin(angles[2]);
  return MT_Mat3(cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz, cy * sz,
                 sx * sy * sz + cx * cz, cx * sy * sz - sx * cz, -sy, sx * cy, cx * cy);
}

/* A row of exactly +-1 in the first column picks the gimbal-lock branch (z = 0). */
inline MT_Vector3 DV_EulerAngles(const MT_Mat3 &m)
{
  double x, y, z;
  if (m[2][0] == 1.0 || m[2][0] == -1.0) {
    z = 0.0;
    y = m[2][0] == 1.0 ? -1.5707963267948966 : 1.5707963267948966;
    x = std::atan2(m[0][1], m[0][2]);
  }
  else {
    y = -std::asin(m[2][0]);
    const double cy = std::cos(y);
    x = std::atan2(m[2][1] / cy, m[2][2] / cy);
    z = std::atan2(m[1][0] / cy, m[0][0] / cy);
  }
  return MT_Vector3(x, y, z);
}
