#include "QVI_math_rotation.h"

#include <cfloat>

/* Euler angles in six rotation orders, after Shoemake, "Euler Angle Conversion", Graphics Gems IV
 * (1994): one formula serves every order by naming the axes i, j, k; the odd permutations run the
 * even formula on negated angles. */

const short QVI_rotation_order_table[6][4] = {
    {0, 1, 2, 0}, /* XYZ */
    {0, 2, 1, 1}, /* XZY */
    {1, 0, 2, 1}, /* YXZ */
    {1, 2, 0, 0}, /* YZX */
    {2, 0, 1, 0}, /* ZXY */
    {2, 1, 0, 1}, /* ZYX */
};

/* Orders outside 1-6 fall back to XYZ so a bad stored value can never index past the table. */
static const short *qvi_order(short order)
{
  if (order < 1 || order > 6) {
    order = 1;
  }
  return QVI_rotation_order_table[order - 1];
}

/* ---- Angles to matrix and quaternion ---- */

void QVI_euler_order_to_m3(float m[3][3], const float eul[3], short order)
{
  const short *r = qvi_order(order);
  const int i = r[0], j = r[1], k = r[2];

  double ti = eul[i], tj = eul[j], th = eul[k];
  if (r[3]) {
    ti = -ti;
    tj = -tj;
    th = -th;
  }
  const double ci = cos(ti), cj = cos(tj), ch = cos(th);
  const double si = sin(ti), sj = sin(tj), sh = sin(th);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

  m[i][i] = float(cj * ch);
  m[j][i] = float(sj * sc - cs);
  m[k][i] = float(sj * cc + ss);
  m[i][j] = float(cj * sh);
  m[j][j] = float(sj * ss + cc);
  m[k][j] = float(sj * cs - sc);
  m[i][k] = float(-sj);
  m[j][k] = float(cj * si);
  m[k][k] = float(cj * ci);
}

void QVI_euler_order_to_m4(float m[4][4], const float eul[3], short order)
{
  float r[3][3];
  QVI_euler_order_to_m3(r, eul, order);
  QVI_m4_from_m3(m, r);
}

void QVI_euler_order_to_quat(float q[4], const float eul[3], short order)
{
  const short *r = qvi_order(order);
  const int i = r[0], j = r[1], k = r[2];

  /* Half angles in float, trigonometry in double. */
  const float ti = eul[i] / 2.0f, th = eul[k] / 2.0f;
  float tj = eul[j] / 2.0f;
  if (r[3]) {
    tj = -tj;
  }
  const double ci = cos(double(ti)), cj = cos(double(tj)), ch = cos(double(th));
  const double si = sin(double(ti)), sj = sin(double(tj)), sh = sin(double(th));
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

  float a[3];
  a[i] = float(cj * sc - sj * cs);
  a[j] = float(cj * ss + sj * cc);
  a[k] = float(cj * cs - sj * sc);

  q[0] = float(cj * cc + sj * ss);
  q[1] = a[0];
  q[2] = a[1];
  q[3] = a[2];
  if (r[3]) {
    q[j + 1] = -q[j + 1];
  }
}

void QVI_euler_order_to_axis_angle(float axis[3], float *angle, const float eul[3], short order)
{
  float q[4];
  QVI_euler_order_to_quat(q, eul, order);
  QVI_quat_to_axis_angle(axis, angle, q);
}

void QVI_euler_to_m3(float m[3][3], const float eul[3])
{
  QVI_euler_order_to_m3(m, eul, QVI_EULER_XYZ);
}

void QVI_euler_to_m4(float m[4][4], const float eul[3])
{
  QVI_euler_order_to_m4(m, eul, QVI_EULER_XYZ);
}

void QVI_euler_to_quat(float q[4], const float eul[3])
{
  QVI_euler_order_to_quat(q, eul, QVI_EULER_XYZ);
}

/* ---- Matrix to angles ----
 * cy is |cos| of the middle angle. Above 16 FLT_EPSILON both outer angles follow from their own
 * row and column; below it the middle axis is (nearly) +-90 degrees, the outer two rotate about
 * the same axis (gimbal lock) and the third is set to 0 with the first taking the whole turn. */

static void qvi_m3_to_euler_solutions(float eul1[3], float eul2[3], const float m[3][3],
                                      short order)
{
  const short *r = qvi_order(order);
  const int i = r[0], j = r[1], k = r[2];

  const float cy = sqrtf(m[i][i] * m[i][i] + m[i][j] * m[i][j]);
  if (cy > 16.0f * FLT_EPSILON) {
    eul1[i] = atan2f(m[j][k], m[k][k]);
    eul1[j] = atan2f(-m[i][k], cy);
    eul1[k] = atan2f(m[i][j], m[i][i]);
    if (eul2) {
      eul2[i] = atan2f(-m[j][k], -m[k][k]);
      eul2[j] = atan2f(-m[i][k], -cy);
      eul2[k] = atan2f(-m[i][j], -m[i][i]);
    }
  } else {
    eul1[i] = atan2f(-m[k][j], m[j][j]);
    eul1[j] = atan2f(-m[i][k], cy);
    eul1[k] = 0.0f;
    if (eul2) {
      QVI_v3_copy(eul2, eul1);
    }
  }

  if (r[3]) {
    QVI_v3_negate(eul1, eul1);
    if (eul2) {
      QVI_v3_negate(eul2, eul2);
    }
  }
}

void QVI_m3_to_euler_order(float eul[3], short order, const float m[3][3])
{
  qvi_m3_to_euler_solutions(eul, nullptr, m, order);
}

void QVI_m4_to_euler_order(float eul[3], short order, const float m[4][4])
{
  float r[3][3];
  QVI_m3_from_m4(r, m);
  QVI_m3_normalize_axes(r);
  QVI_m3_to_euler_order(eul, order, r);
}

void QVI_m3_to_euler_order_pair(float eul1[3], float eul2[3], const float m[3][3], short order)
{
  float r[3][3];
  QVI_m3_copy(r, m);
  QVI_m3_normalize_axes(r);
  qvi_m3_to_euler_solutions(eul1, eul2, r, order);
}

static float qvi_abs_sum(const float e[3])
{
  return fabsf(e[0]) + fabsf(e[1]) + fabsf(e[2]);
}

static float qvi_abs_diff_sum(const float e[3], const float old[3])
{
  return fabsf(e[0] - old[0]) + fabsf(e[1] - old[1]) + fabsf(e[2] - old[2]);
}

void QVI_m3_to_euler_order_nearest(float eul[3], const float old[3], short order,
                                   const float m[3][3])
{
  float e1[3], e2[3];
  QVI_m3_to_euler_order_pair(e1, e2, m, order);
  QVI_euler_make_compatible(e1, old);
  QVI_euler_make_compatible(e2, old);
  QVI_v3_copy(eul, (qvi_abs_diff_sum(e2, old) < qvi_abs_diff_sum(e1, old)) ? e2 : e1);
}

void QVI_quat_to_euler_order(float eul[3], short order, const float q[4])
{
  float m[3][3];
  QVI_quat_to_m3(m, q);
  QVI_m3_to_euler_order(eul, order, m);
}

void QVI_axis_angle_to_euler_order(float eul[3], short order, const float axis[3], float angle)
{
  float q[4];
  QVI_axis_angle_to_quat(q, axis, angle);
  QVI_quat_to_euler_order(eul, order, q);
}

void QVI_m3_to_euler_pair(float eul1[3], float eul2[3], const float m[3][3])
{
  QVI_m3_to_euler_order_pair(eul1, eul2, m, QVI_EULER_XYZ);
}

void QVI_m3_to_euler(float eul[3], const float m[3][3])
{
  float e1[3], e2[3];
  QVI_m3_to_euler_pair(e1, e2, m);
  QVI_v3_copy(eul, (qvi_abs_sum(e1) > qvi_abs_sum(e2)) ? e2 : e1);
}

void QVI_m4_to_euler(float eul[3], const float m[4][4])
{
  float r[3][3];
  QVI_m3_from_m4(r, m);
  QVI_m3_normalize_axes(r);
  QVI_m3_to_euler(eul, r);
}

void QVI_quat_to_euler(float eul[3], const float q[4])
{
  float m[3][3];
  QVI_quat_to_m3(m, q);
  QVI_m3_to_euler(eul, m);
}

void QVI_m3_to_euler_nearest(float eul[3], const float old[3], const float m[3][3])
{
  QVI_m3_to_euler_order_nearest(eul, old, QVI_EULER_XYZ, m);
}

/* ---- Continuity ----
 * 1. Each angle is moved by whole turns until it is within 5.1 of its old value.
 * 2. One axis still far off (> 3.2) while the other two are close (< 1.6) is taken as wrapped
 *    and gets one more turn; all tests use the differences of step 1.
 * A difference beyond 64 turns is reduced in one step first, and the turn loop is capped, so huge
 * angles (where a float step of 2 pi no longer changes the value) cannot hang the caller. */

constexpr float QVI_TWO_PI_F = 6.2831855f;

static float qvi_euler_axis_towards(float *e, float old)
{
  float d = *e - old;
  if (!std::isfinite(d)) {
    return 0.0f;
  }
  if (fabsf(d) > 64.0f * QVI_TWO_PI_F) {
    const double turns = trunc(double(d) / double(QVI_TWO_PI_F));
    *e = float(double(*e) - turns * double(QVI_TWO_PI_F));
    d = *e - old;
  }
  for (int n = 0; fabsf(d) > 5.1f && n < 128; n++) {
    *e += (d > 0.0f) ? -QVI_TWO_PI_F : QVI_TWO_PI_F;
    d = *e - old;
  }
  return d;
}

void QVI_euler_make_compatible(float eul[3], const float old[3])
{
  float d[3];
  for (int a = 0; a < 3; a++) {
    d[a] = qvi_euler_axis_towards(&eul[a], old[a]);
  }

  for (int a = 0; a < 3; a++) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    if (fabsf(d[a]) > 3.2f && fabsf(d[b]) < 1.6f && fabsf(d[c]) < 1.6f) {
      eul[a] += (d[a] > 0.0f) ? -QVI_TWO_PI_F : QVI_TWO_PI_F;
    }
  }
}

/* ---- Turning and gimbal axes ---- */

static int qvi_axis_index(char letter)
{
  if (letter == 'X') {
    return 0;
  }
  if (letter == 'Y') {
    return 1;
  }
  return 2;
}

/* t = M1.M2 with M1 the turn and M2 the current rotation. */
static void qvi_euler_turned_matrix(float t[3][3], const float eul[3], short order, char letter,
                                    float angle)
{
  float r[3] = {0.0f, 0.0f, 0.0f};
  r[qvi_axis_index(letter)] = angle;
  float m1[3][3], m2[3][3];
  QVI_euler_order_to_m3(m1, r, order);
  QVI_euler_order_to_m3(m2, eul, order);
  QVI_m3_mul(t, m2, m1);
}

void QVI_euler_order_rotate(float eul[3], short order, char axis, float angle)
{
  float t[3][3];
  qvi_euler_turned_matrix(t, eul, order, axis, angle);
  QVI_m3_to_euler_order(eul, order, t);
}

void QVI_euler_rotate(float eul[3], char axis, float angle)
{
  float t[3][3];
  qvi_euler_turned_matrix(t, eul, QVI_EULER_XYZ, axis, angle);
  QVI_m3_to_euler(eul, t);
}

/* The first axis turns with the whole rotation, the second with all but the first angle, and the
 * third stays a world axis. */
void QVI_euler_order_gimbal_axes(float gmat[3][3], const float eul[3], short order)
{
  const short *r = qvi_order(order);
  const int i = r[0], j = r[1], k = r[2];

  float m[3][3];
  QVI_euler_order_to_m3(m, eul, order);
  QVI_v3_copy(gmat[i], m[i]);

  float e[3];
  QVI_v3_copy(e, eul);
  e[i] = 0.0f;
  QVI_euler_order_to_m3(m, e, order);
  QVI_v3_copy(gmat[j], m[j]);

  QVI_v3_zero(gmat[k]);
  gmat[k][k] = 1.0f;
}
