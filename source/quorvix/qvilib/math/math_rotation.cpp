#include "QVI_math_rotation.h"

#include "QVI_math_geom.h"

#include <cfloat>

/* ---- Quaternions ---- */

void QVI_quat_identity(float q[4])
{
  q[0] = 1.0f;
  q[1] = q[2] = q[3] = 0.0f;
}

void QVI_quat_copy(float dst[4], const float src[4])
{
  QVI_v4_copy(dst, src);
}

void QVI_quat_mul(float q[4], const float a[4], const float b[4])
{
  const float w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  const float x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  const float y = a[0] * b[2] + a[2] * b[0] + a[3] * b[1] - a[1] * b[3];
  const float z = a[0] * b[3] + a[3] * b[0] + a[1] * b[2] - a[2] * b[1];
  q[0] = w;
  q[1] = x;
  q[2] = y;
  q[3] = z;
}

void QVI_quat_rotate_v3(const float q[4], float v[3])
{
  const float conj[4] = {q[0], -q[1], -q[2], -q[3]};
  float t[4] = {0.0f, v[0], v[1], v[2]};
  QVI_quat_mul(t, q, t);
  QVI_quat_mul(t, t, conj);
  v[0] = t[1];
  v[1] = t[2];
  v[2] = t[3];
}

void QVI_quat_conjugate(float q[4])
{
  q[1] = -q[1];
  q[2] = -q[2];
  q[3] = -q[3];
}

float QVI_quat_dot(const float a[4], const float b[4])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

void QVI_quat_scale(float q[4], float f)
{
  QVI_v4_scale(q, q, f);
}

void QVI_quat_add_scaled(float q[4], const float a[4], const float b[4], float t)
{
  for (int i = 0; i < 4; i++) {
    q[i] = a[i] + b[i] * t;
  }
}

void QVI_quat_difference(float q[4], const float a[4], const float b[4])
{
  /* A negated copy instead of flipping b in place, so b stays const and q may alias it. */
  const float nb[4] = {-b[0], b[1], b[2], b[3]};
  QVI_quat_mul(q, a, nb);
}

void QVI_quat_normalize(float q[4])
{
  const float len = sqrtf(QVI_quat_dot(q, q));
  if (len != 0.0f) {
    for (int i = 0; i < 4; i++) {
      q[i] /= len;
    }
    return;
  }
  q[0] = q[2] = q[3] = 0.0f;
  q[1] = 1.0f;
}

void QVI_quat_invert(float q[4])
{
  const float d = QVI_quat_dot(q, q);
  if (d == 0.0f) {
    return;
  }
  QVI_quat_conjugate(q);
  QVI_quat_scale(q, 1.0f / d);
}

/* Shoemake's slerp (SIGGRAPH 1985). Close to a zero angle the sine weights lose precision, so
 * linear weights take over below 1 - cos = 1e-4. */
void QVI_quat_slerp(float q[4], const float a[4], const float b[4], float t)
{
  float c = QVI_quat_dot(a, b);
  float sa[4];
  if (c < 0.0f) {
    c = -c;
    QVI_v4_negate(sa, a);
  } else {
    QVI_v4_copy(sa, a);
  }

  float f1, f2;
  if (1.0f - c > 0.0001f) {
    const float o = QVI_safe_acos(c);
    const float s = sinf(o);
    f1 = sinf((1.0f - t) * o) / s;
    f2 = sinf(t * o) / s;
  } else {
    f1 = 1.0f - t;
    f2 = t;
  }
  for (int i = 0; i < 4; i++) {
    q[i] = sa[i] * f1 + b[i] * f2;
  }
}

/* Scaling by sqrt(2) turns each product of two components into the doubled term the matrix
 * needs. Works for any length of q, which is why 1 - ... and not w^2 + ... forms the diagonal. */
void QVI_quat_to_m3(float m[3][3], const float q[4])
{
  const double q0 = M_SQRT2 * double(q[0]);
  const double q1 = M_SQRT2 * double(q[1]);
  const double q2 = M_SQRT2 * double(q[2]);
  const double q3 = M_SQRT2 * double(q[3]);

  const double qda = q0 * q1, qdb = q0 * q2, qdc = q0 * q3;
  const double qaa = q1 * q1, qab = q1 * q2, qac = q1 * q3;
  const double qbb = q2 * q2, qbc = q2 * q3, qcc = q3 * q3;

  m[0][0] = float(1.0 - qbb - qcc);
  m[0][1] = float(qdc + qab);
  m[0][2] = float(-qdb + qac);
  m[1][0] = float(-qdc + qab);
  m[1][1] = float(1.0 - qaa - qcc);
  m[1][2] = float(qda + qbc);
  m[2][0] = float(qdb + qac);
  m[2][1] = float(-qda + qbc);
  m[2][2] = float(1.0 - qaa - qbb);
}

void QVI_quat_to_m4(float m[4][4], const float q[4])
{
  float r[3][3];
  QVI_quat_to_m3(r, q);
  QVI_m4_from_m3(m, r);
}

/* Matrix to quaternion (Shepperd, J. Guidance and Control 1(3), 1978):
 * 1. Normalise the rows of a copy.
 * 2. With a trace well above -1, w comes from the trace and x, y, z from the skew part.
 * 3. Otherwise the largest diagonal element picks the largest vector component, which is
 *    computed first and the rest divided by it, so no small divisor is ever used.
 * 4. Normalise the result. Strict comparisons pass ties to the later branch. */
void QVI_m3_to_quat(float q[4], const float m_in[3][3])
{
  float m[3][3];
  QVI_m3_copy(m, m_in);
  QVI_m3_normalize_axes(m);

  const double t = 0.25 * (1.0 + double(m[0][0]) + double(m[1][1]) + double(m[2][2]));
  if (t > double(FLT_EPSILON)) {
    double s = sqrt(t);
    q[0] = float(s);
    s = 1.0 / (4.0 * s);
    q[1] = float(double(m[1][2] - m[2][1]) * s);
    q[2] = float(double(m[2][0] - m[0][2]) * s);
    q[3] = float(double(m[0][1] - m[1][0]) * s);
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float s = 2.0f * sqrtf(1.0f + m[0][0] - m[1][1] - m[2][2]);
    q[1] = 0.25f * s;
    s = 1.0f / s;
    q[0] = (m[1][2] - m[2][1]) * s;
    q[2] = (m[1][0] + m[0][1]) * s;
    q[3] = (m[2][0] + m[0][2]) * s;
  } else if (m[1][1] > m[2][2]) {
    float s = 2.0f * sqrtf(1.0f + m[1][1] - m[0][0] - m[2][2]);
    q[2] = 0.25f * s;
    s = 1.0f / s;
    q[0] = (m[2][0] - m[0][2]) * s;
    q[1] = (m[1][0] + m[0][1]) * s;
    q[3] = (m[2][1] + m[1][2]) * s;
  } else {
    float s = 2.0f * sqrtf(1.0f + m[2][2] - m[0][0] - m[1][1]);
    q[3] = 0.25f * s;
    s = 1.0f / s;
    q[0] = (m[0][1] - m[1][0]) * s;
    q[1] = (m[2][0] + m[0][2]) * s;
    q[2] = (m[2][1] + m[1][2]) * s;
  }
  QVI_quat_normalize(q);
}

void QVI_m4_to_quat(float q[4], const float m[4][4])
{
  float r[3][3];
  QVI_m3_from_m4(r, m);
  QVI_m3_to_quat(q, r);
}

/* A twist about Z, q2 = (cos b, 0, 0, sin b), that carries the X axis onto the direction (x, y). */
static void qvi_quat_twist_z(float q2[4], float x, float y)
{
  const float b = float(0.5 * atan2(double(y), double(x)));
  q2[0] = cosf(b);
  q2[1] = q2[2] = 0.0f;
  q2[3] = sinf(b);
}

/* 1. q1 turns the matrix's Z axis onto global Z, about the axis Z x (global Z).
 * 2. The X axis, brought back by the inverse of q1, then lies in the XY plane, and a twist about Z
 *    aligns it. */
void QVI_m3_to_quat_by_axes(float q[4], const float m_in[3][3])
{
  float m[3][3];
  QVI_m3_copy(m, m_in);
  QVI_m3_normalize_axes(m);

  float n[3] = {m[2][1], -m[2][0], 0.0f};
  QVI_v3_normalize(n);
  const float a = 0.5f * QVI_safe_acos(m[2][2]);
  const float ca = cosf(a), sa = sinf(a);
  const float q1[4] = {ca, -n[0] * sa, -n[1] * sa, -n[2] * sa};

  float r[3][3], ri[3][3];
  QVI_quat_to_m3(r, q1);
  QVI_m3_invert(ri, r);
  QVI_m3_transform_v3(ri, m[0]);

  float q2[4];
  qvi_quat_twist_z(q2, m[0][0], m[0][1]);
  QVI_quat_mul(q, q1, q2);
}

/* 1. q1 turns Z onto the normal n, about the axis (n.y, -n.x, 0) (X when n is along Z).
 * 2. The edge p1 -> p2, brought back by the inverse of q1, lies in the XY plane; a twist about Z
 *    turns X onto it. */
void QVI_quat_from_triangle(float q[4], const float p1[3], const float p2[3], const float p3[3])
{
  float n[3];
  QVI_v3_tri_normal(n, p1, p2, p3);

  float v[3] = {n[1], -n[0], 0.0f};
  QVI_v3_normalize(v);
  if (v[0] == 0.0f && v[1] == 0.0f) {
    v[0] = 1.0f;
  }
  const float a = -0.5f * QVI_safe_acos(n[2]);
  const float ca = cosf(a), sa = sinf(a);
  const float q1[4] = {ca, v[0] * sa, v[1] * sa, 0.0f};

  float r[3][3], ri[3][3];
  QVI_quat_to_m3(r, q1);
  QVI_m3_invert(ri, r);
  float e[3];
  QVI_v3_sub(e, p2, p1);
  QVI_m3_transform_v3(ri, e);
  e[2] = 0.0f;
  QVI_v3_normalize(e);

  float q2[4];
  qvi_quat_twist_z(q2, e[0], e[1]);
  QVI_quat_mul(q, q1, q2);
}

/* 1. d is dir, or -dir for the axes 0-2.
 * 2. A swing about (object axis x d) by the angle between them turns the axis onto d.
 * 3. A twist about d then brings the up axis as high as it can go: its angle comes from where the
 *    swing put the global Z axis (row 2 of the swing's matrix). */
void QVI_quat_from_direction(float q[4], const float dir[3], short axis, short up)
{
  QVI_quat_identity(q);
  if (axis < 0 || axis > 5) {
    return;
  }

  float d[3];
  if (axis < 3) {
    QVI_v3_negate(d, dir);
  } else {
    QVI_v3_copy(d, dir);
    axis = short(axis - 3);
  }

  const float len = QVI_v3_length(d);
  if (len == 0.0f) {
    return;
  }

  float r[3];
  float c;
  if (axis == 0) {
    r[0] = 0.0f;
    r[1] = -d[2];
    r[2] = d[1];
    if (fabsf(d[2]) + fabsf(d[1]) < 0.0001f) {
      r[1] = 1.0f;
    }
    c = d[0];
  } else if (axis == 1) {
    r[0] = d[2];
    r[1] = 0.0f;
    r[2] = -d[0];
    if (fabsf(d[2]) + fabsf(d[0]) < 0.0001f) {
      r[2] = 1.0f;
    }
    c = d[1];
  } else {
    r[0] = -d[1];
    r[1] = d[0];
    r[2] = 0.0f;
    if (fabsf(d[1]) + fabsf(d[0]) < 0.0001f) {
      r[0] = 1.0f;
    }
    c = d[2];
  }

  QVI_v3_normalize(r);
  const float a = 0.5f * QVI_safe_acos(c / len);
  const float sa = sinf(a);
  q[0] = cosf(a);
  q[1] = r[0] * sa;
  q[2] = r[1] * sa;
  q[3] = r[2] * sa;

  if (up == axis || up < 0 || up > 2) {
    return;
  }

  float m[3][3];
  QVI_quat_to_m3(m, q);
  const float *f = m[2];
  float b;
  if (axis == 0) {
    b = (up == 1) ? 0.5f * atan2f(f[2], f[1]) : -0.5f * atan2f(f[1], f[2]);
  } else if (axis == 1) {
    b = (up == 0) ? -0.5f * atan2f(f[2], f[0]) : 0.5f * atan2f(f[0], f[2]);
  } else {
    b = (up == 0) ? 0.5f * atan2f(-f[1], -f[0]) : -0.5f * atan2f(-f[0], -f[1]);
  }

  const float sb = sinf(b) / len;
  const float q2[4] = {cosf(b), d[0] * sb, d[1] * sb, d[2] * sb};
  QVI_quat_mul(q, q2, q);
}

void QVI_quat_between_v3(float q[4], const float a[3], const float b[3])
{
  float axis[3];
  QVI_v3_cross(axis, a, b);
  if (QVI_v3_len_sq(axis) <= QVI_NORMALIZE_EPSILON && QVI_v3_dot(a, b) < 0.0f) {
    /* Opposite vectors: every axis perpendicular to a turns it onto b; take a fixed one so the
     * result is a half turn, not the non-rotation (cos(pi/2), 0, 0, 0). */
    float other[3];
    QVI_v3_ortho_basis(axis, other, a);
  }
  QVI_axis_angle_to_quat(q, axis, QVI_v3_angle_unit(a, b));
}

/* ---- Axis-angle ---- */

void QVI_axis_angle_to_quat(float q[4], const float axis[3], float angle)
{
  float n[3];
  QVI_v3_normalize_to(n, axis);
  const float h = angle / 2.0f;
  const float s = sinf(h);
  q[0] = cosf(h);
  q[1] = n[0] * s;
  q[2] = n[1] * s;
  q[3] = n[2] * s;
}

void QVI_quat_to_axis_angle(float axis[3], float *angle, const float q[4])
{
  /* Clamped: a unit quaternion's w may round past 1, and plain acos would give NaN. */
  const float h = QVI_safe_acos(q[0]);
  float s = sinf(h);
  *angle = 2.0f * h;
  if (fabsf(s) < 0.0005f) {
    s = 1.0f;
  }
  axis[0] = q[1] / s;
  axis[1] = q[2] / s;
  axis[2] = q[3] / s;
}

void QVI_axis_angle_to_m3(float m[3][3], const float axis[3], float angle)
{
  float n[3];
  QVI_v3_normalize_to(n, axis);
  const float x = n[0], y = n[1], z = n[2];
  const float c = float(cos(double(angle)));
  const float s = float(sin(double(angle)));
  const float t = 1.0f - c;

  m[0][0] = c + x * x * t;
  m[0][1] = x * y * t + z * s;
  m[0][2] = x * z * t - y * s;
  m[1][0] = x * y * t - z * s;
  m[1][1] = c + y * y * t;
  m[1][2] = y * z * t + x * s;
  m[2][0] = x * z * t + y * s;
  m[2][1] = y * z * t - x * s;
  m[2][2] = c + z * z * t;
}

void QVI_axis_angle_to_m4(float m[4][4], const float axis[3], float angle)
{
  float r[3][3];
  QVI_axis_angle_to_m3(r, axis, angle);
  QVI_m4_from_m3(m, r);
}

void QVI_unit_axis_angle_to_m3(float m[3][3], const float axis[3], float angle)
{
  const float x = axis[0], y = axis[1], z = axis[2];
  const float c = float(cos(double(angle)));
  const float s = float(sin(double(angle)));
  const float t = 1.0f - c;
  const float xx = x * x, yy = y * y, zz = z * z;

  m[0][0] = xx + (1.0f - xx) * c;
  m[0][1] = x * y * t + z * s;
  m[0][2] = x * z * t - y * s;
  m[1][0] = x * y * t - z * s;
  m[1][1] = yy + (1.0f - yy) * c;
  m[1][2] = y * z * t + x * s;
  m[2][0] = x * z * t + y * s;
  m[2][1] = y * z * t - x * s;
  m[2][2] = zz + (1.0f - zz) * c;
}

void QVI_m3_to_axis_angle(float axis[3], float *angle, const float m[3][3])
{
  float q[4];
  QVI_m3_to_quat(q, m);
  QVI_quat_to_axis_angle(axis, angle, q);
}

void QVI_m4_to_axis_angle(float axis[3], float *angle, const float m[4][4])
{
  float q[4];
  QVI_m4_to_quat(q, m);
  QVI_quat_to_axis_angle(axis, angle, q);
}
