/*
 * Eases an orientation toward a new one by averaging Euler angles. Both rotations are copied into
 * float arrays, reduced to three angles, blended angle by angle the shorter way round, and the
 * result is turned back into a matrix. A larger weight keeps it nearer the old rotation; weight 0
 * gives the new one.
 */
#include "DV_EulerSmoothing.h"

#include <cmath>

namespace
{

/* m holds the rotation's columns as its rows. */
void euler_of(const float m[3][3], float angles[3])
{
  const float cy = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  // When cy is near zero the middle angle is about 90 degrees either way and the other two turn
  // about the same axis. The else branch then puts the whole turn in the first angle and fixes the
  // third at 0.
  if (cy > 1.9073486e-6f) {
    angles[0] = std::atan2(m[1][2], m[2][2]);
    angles[1] = std::atan2(-m[0][2], cy);
    angles[2] = std::atan2(m[0][1], m[0][0]);
  }
  else {
    angles[0] = std::atan2(-m[2][1], m[1][1]);
    angles[1] = std::atan2(-m[0][2], cy);
    angles[2] = 0.0f;
  }
}

void matrix_of(const float angles[3], float m[3][3])
{
  const float ci = std::cos(angles[0]), cj = std::cos(angles[1]), ch = std::cos(angles[2]);
  const float si = std::sin(angles[0]), sj = std::sin(angles[1]), sh = std::sin(angles[2]);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  m[0][0] = cj * ch;
  m[0][1] = cj * sh;
  m[0][2] = -sj;
  m[1][0] = sj * sc - cs;
  m[1][1] = sj * ss + cc;
  m[1][2] = cj * si;
  m[2][0] = sj * cc + ss;
  m[2][1] = sj * cs - sc;
  m[2][2] = cj * ci;
}

void columns_of(const MT_Mat3 &r, float m[3][3])
{
  for (int column = 0; column < 3; column++) {
    for (int row = 0; row < 3; row++) {
      m[column][row] = float(r[row][column]);
    }
  }
}

} // namespace

MT_Mat3 DV_EaseOrientation(const MT_Mat3 &old_rotation, const MT_Mat3 &new_rotation, int weight)
{
  float m_old[3][3], m_new[3][3];
  columns_of(old_rotation, m_old);
  columns_of(new_rotation, m_new);
  float a_old[3], a_new[3], a[3];
  euler_of(m_old, a_old);
  euler_of(m_new, a_new);
  const float pi = float(M_PI);
  for (int i = 0; i < 3; i++) {
    // Without this step the blend could go the long way round: old 170 and new -170 degrees differ
    // by 340, so new becomes 190, and weight 1 gives 180 instead of 0.
    if (std::fabs(a_new[i] - a_old[i]) > pi) {
      a_new[i] += a_new[i] < a_old[i] ? 2.0f * pi : -2.0f * pi;
    }
    a[i] = (float(weight) * a_old[i] + a_new[i]) / float(weight + 1);
  }
  float m[3][3];
  matrix_of(a, m);
  MT_Mat3 result;
  for (int column = 0; column < 3; column++) {
    for (int row = 0; row < 3; row++) {
      result[row][column] = m[column][row];
    }
  }
  return result;
}
