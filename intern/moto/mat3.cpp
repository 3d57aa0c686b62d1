#include "MT_Mat3.h"

#include <cmath>

/* The adjugate's columns are the cross products of row pairs: row i of M dotted with
 * column j of the adjugate is det(M) for i = j and 0 otherwise. */
MT_Mat3 MT_Mat3::inverse() const
{
  const MT_Vector3 c0 = m_el[1].cross(m_el[2]);
  const MT_Vector3 c1 = m_el[2].cross(m_el[0]);
  const MT_Vector3 c2 = m_el[0].cross(m_el[1]);
  const double s = 1.0 / m_el[0].dot(c0);
  MT_Mat3 inv;
  for (int r = 0; r < 3; r++) {
    inv.m_el[r].setValue(c0[r] * s, c1[r] * s, c2[r] * s);
  }
  return inv;
}

MT_Mat3 &MT_Mat3::operator*=(const MT_Mat3 &m)
{
  *this = *this * m;
  return *this;
}

void MT_Mat3::scale(double x, double y, double z)
{
  for (int r = 0; r < 3; r++) {
    m_el[r].scale(x, y, z);
  }
}

void MT_Mat3::set_rotation(const MT_Quaternion &q)
{
  const double s = 2.0 / q.length2();
  const double xs = q[0] * s, ys = q[1] * s, zs = q[2] * s;
  const double wx = q[3] * xs, wy = q[3] * ys, wz = q[3] * zs;
  const double xx = q[0] * xs, xy = q[0] * ys, xz = q[0] * zs;
  const double yy = q[1] * ys, yz = q[1] * zs, zz = q[2] * zs;
  m_el[0].setValue(1.0 - (yy + zz), xy - wz, xz + wy);
  m_el[1].setValue(xy + wz, 1.0 - (xx + zz), yz - wx);
  m_el[2].setValue(xz - wy, yz + wx, 1.0 - (xx + yy));
}

/* Shoemake, "Animating rotation with quaternion curves", SIGGRAPH 1985: with a positive
 * trace w is the largest component and safe to divide by; otherwise start from the largest
 * diagonal element so the square root stays well away from zero. */
MT_Quaternion MT_Mat3::get_rotation() const
{
  const MT_Mat3 &m = *this;
  double q[4];
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0) {
    double s = std::sqrt(trace + 1.0);
    q[3] = s * 0.5;
    s = 0.5 / s;
    q[0] = (m[2][1] - m[1][2]) * s;
    q[1] = (m[0][2] - m[2][0]) * s;
    q[2] = (m[1][0] - m[0][1]) * s;
  } else {
    static const int next[3] = {1, 2, 0};
    int i = m[0][0] < m[1][1] ? 1 : 0;
    if (m[i][i] < m[2][2]) {
      i = 2;
    }
    const int j = next[i];
    const int k = next[j];
    double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    q[i] = s * 0.5;
    s = 0.5 / s;
    q[3] = (m[k][j] - m[j][k]) * s;
    q[j] = (m[j][i] + m[i][j]) * s;
    q[k] = (m[k][i] + m[i][k]) * s;
  }
  return MT_Quaternion(q);
}

void MT_Mat3::get_gl_columns(float *m) const
{
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      m[4 * c + r] = float(m_el[r][c]);
    }
    m[4 * c + 3] = 0.0f;
  }
}

void MT_Mat3::get_gl_doubles(double *m) const
{
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      m[4 * c + r] = m_el[r][c];
    }
    m[4 * c + 3] = 0.0;
  }
}
