#include "QVI_math_matrix.h"

#include <cfloat>
#include <cstring>

/* ---- Setting and copying ---- */

void QVI_m3_zero(float m[3][3])
{
  memset(m, 0, sizeof(float[3][3]));
}

void QVI_m4_zero(float m[4][4])
{
  memset(m, 0, sizeof(float[4][4]));
}

void QVI_m3_identity(float m[3][3])
{
  QVI_m3_scalar(m, 1.0f);
}

void QVI_m4_identity(float m[4][4])
{
  QVI_m4_scalar(m, 1.0f);
}

void QVI_m3_copy(float dst[3][3], const float src[3][3])
{
  memcpy(dst, src, sizeof(float[3][3]));
}

void QVI_m4_copy(float dst[4][4], const float src[4][4])
{
  memcpy(dst, src, sizeof(float[4][4]));
}

void QVI_m3_from_m4(float dst[3][3], const float src[4][4])
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(dst[i], src[i]);
  }
}

void QVI_m4_from_m3(float dst[4][4], const float src[3][3])
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(dst[i], src[i]);
    dst[i][3] = 0.0f;
  }
  dst[3][0] = dst[3][1] = dst[3][2] = 0.0f;
  dst[3][3] = 1.0f;
}

void QVI_m4_swap(float a[4][4], float b[4][4])
{
  float t[4][4];
  QVI_m4_copy(t, a);
  QVI_m4_copy(a, b);
  QVI_m4_copy(b, t);
}

void QVI_m3_scalar(float m[3][3], float s)
{
  QVI_m3_zero(m);
  m[0][0] = m[1][1] = m[2][2] = s;
}

void QVI_m4_scalar(float m[4][4], float s)
{
  QVI_m4_zero(m);
  m[0][0] = m[1][1] = m[2][2] = s;
  m[3][3] = 1.0f;
}

void QVI_m3_from_scale(float m[3][3], const float size[3])
{
  QVI_m3_zero(m);
  m[0][0] = size[0];
  m[1][1] = size[1];
  m[2][2] = size[2];
}

void QVI_m4_from_scale(float m[4][4], const float size[3])
{
  QVI_m4_zero(m);
  m[0][0] = size[0];
  m[1][1] = size[1];
  m[2][2] = size[2];
  m[3][3] = 1.0f;
}

/* ---- Products (QVI_m4_mul is inline in the header) ---- */

void QVI_m3_mul(float dst[3][3], const float a[3][3], const float b[3][3])
{
  float r[3][3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    }
  }
  memcpy(dst, r, sizeof(r));
}

void QVI_m4_mul_m4m3(float dst[4][4], const float a[4][4], const float b[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      dst[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    }
  }
}

void QVI_m3_mul_m3m4(float dst[3][3], const float a[3][3], const float b[4][4])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      dst[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
}

void QVI_m4_mul_m3_part(float dst[4][4], const float a[3][3], const float b[4][4])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      dst[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    }
  }
}

/* The chains multiply into a running temporary and copy the result out last, so that dst may
 * also appear among the inputs. */

void QVI_m3_mul_chain(float dst[3][3], const float m1[3][3], const float m2[3][3],
                      const float m3[3][3], const float m4[3][3], const float m5[3][3],
                      const float m6[3][3], const float m7[3][3], const float m8[3][3])
{
  if (m1 == nullptr || m2 == nullptr) {
    return;
  }
  const float(*rest[6])[3] = {m3, m4, m5, m6, m7, m8};
  float r[3][3];
  QVI_m3_mul(r, m2, m1);
  for (const float(*m)[3] : rest) {
    if (m == nullptr) {
      break;
    }
    QVI_m3_mul(r, m, r);
  }
  QVI_m3_copy(dst, r);
}

void QVI_m4_mul_chain(float dst[4][4], const float m1[4][4], const float m2[4][4],
                      const float m3[4][4], const float m4[4][4], const float m5[4][4],
                      const float m6[4][4], const float m7[4][4], const float m8[4][4])
{
  if (m1 == nullptr || m2 == nullptr) {
    return;
  }
  const float(*rest[6])[4] = {m3, m4, m5, m6, m7, m8};
  float r[4][4];
  QVI_m4_mul(r, m2, m1);
  for (const float(*m)[4] : rest) {
    if (m == nullptr) {
      break;
    }
    QVI_m4_mul(r, m, r);
  }
  QVI_m4_copy(dst, r);
}

/* ---- Transforming vectors ---- */

void QVI_m4_transform_direction(const float m[4][4], float v[3])
{
  const float x = v[0], y = v[1], z = v[2];
  for (int j = 0; j < 3; j++) {
    v[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
  }
}

void QVI_m4_transform_point_projective(const float m[4][4], float p[3])
{
  const float w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
  QVI_m4_transform_point(m, p);
  p[0] /= w;
  p[1] /= w;
  p[2] /= w;
}

void QVI_m4_transform_v4_to(float out[4], const float m[4][4], const float v[4])
{
  const float x = v[0], y = v[1], z = v[2], w = v[3];
  for (int j = 0; j < 4; j++) {
    out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + w * m[3][j];
  }
}

void QVI_m4_transform_v4(const float m[4][4], float v[4])
{
  QVI_m4_transform_v4_to(v, m, v);
}

void QVI_m3_transform_v3_to(float out[3], const float m[3][3], const float v[3])
{
  for (int j = 0; j < 3; j++) {
    out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
  }
}

void QVI_m3_transform_v3(const float m[3][3], float v[3])
{
  const float t[3] = {v[0], v[1], v[2]};
  QVI_m3_transform_v3_to(v, m, t);
}

void QVI_m3_transform_v3_double(const float m[3][3], double v[3])
{
  const double x = v[0], y = v[1], z = v[2];
  for (int j = 0; j < 3; j++) {
    v[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
  }
}

/* ---- Scaling and sums ---- */

void QVI_m3_scale(float m[3][3], float f)
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_scale(m[i], m[i], f);
  }
}

void QVI_m4_scale(float m[4][4], float f)
{
  for (int i = 0; i < 4; i++) {
    QVI_v4_scale(m[i], m[i], f);
  }
}

void QVI_m4_scale_axes(float m[4][4], float f)
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_scale(m[i], m[i], f);
  }
}

void QVI_m3_add(float dst[3][3], const float a[3][3], const float b[3][3])
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_add(dst[i], a[i], b[i]);
  }
}

void QVI_m4_add(float dst[4][4], const float a[4][4], const float b[4][4])
{
  for (int i = 0; i < 4; i++) {
    QVI_v4_add(dst[i], a[i], b[i]);
  }
}

/* ---- Inverse ----
 * Gauss-Jordan elimination with partial pivoting:
 * 1. inv = identity, t = m.
 * 2. Per column i, take the row r >= i with the largest |t[r][i]| (the first of equal maxima) as
 *    the pivot and exchange rows r and i of t and inv.
 * 3. A pivot of exactly 0 means m is singular: stop with 0.
 * 4. Divide the pivot row by the pivot, then subtract multiples of it from every other row.
 * For speed the pivot choice is branch-free (random pivots would defeat branch prediction), the
 * exchange always runs (a no-op when r == i), and the pivot row is worked on in a local copy so
 * each row step is one 4-wide loop without aliasing. The arithmetic, and so every result bit,
 * is that of the plain algorithm. */

int QVI_m4_invert_self(float m[4][4])
{
  float t[4][4];
  const int result = QVI_m4_invert(t, m);
  QVI_m4_copy(m, t);
  return result;
}

int QVI_m3_invert(float inv[3][3], const float m[3][3])
{
  /* The determinant first, so that inv may be m. */
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
                    m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
  QVI_m3_adjoint(inv, m);
  const float f = (det == 0.0f) ? 1.0f : 1.0f / det;
  QVI_m3_scale(inv, f);
  return det != 0.0f;
}

int QVI_m3_invert_self(float m[3][3])
{
  float t[3][3];
  const int result = QVI_m3_invert(t, m);
  QVI_m3_copy(m, t);
  return result;
}

/* ---- Adjugate and determinants ---- */

void QVI_m3_adjoint(float dst[3][3], const float m[3][3])
{
  float r[3][3];
  r[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  r[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  r[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  r[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  r[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  r[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  r[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  r[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  r[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  QVI_m3_copy(dst, r);
}

float QVI_det2(float a, float b, float c, float d)
{
  return a * d - b * c;
}

float QVI_det3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2,
               float c3)
{
  return a1 * QVI_det2(b2, b3, c2, c3) - b1 * QVI_det2(a2, a3, c2, c3) +
         c1 * QVI_det2(a2, a3, b2, b3);
}

/* Determinant of m without row `row` and column `col`. */
static float qvi_m4_minor(const float m[4][4], int row, int col)
{
  int r[3], c[3];
  for (int i = 0, n = 0; i < 4; i++) {
    if (i != row) {
      r[n++] = i;
    }
  }
  for (int j = 0, n = 0; j < 4; j++) {
    if (j != col) {
      c[n++] = j;
    }
  }
  /* det3 takes its arguments column by column. */
  return QVI_det3(m[r[0]][c[0]], m[r[1]][c[0]], m[r[2]][c[0]], m[r[0]][c[1]], m[r[1]][c[1]],
                  m[r[2]][c[1]], m[r[0]][c[2]], m[r[1]][c[2]], m[r[2]][c[2]]);
}

void QVI_m4_adjoint(float dst[4][4], const float m[4][4])
{
  float r[4][4];
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      const float minor = qvi_m4_minor(m, j, i);
      r[i][j] = ((i + j) & 1) ? -minor : minor;
    }
  }
  QVI_m4_copy(dst, r);
}

float QVI_m4_determinant(const float m[4][4])
{
  return m[0][0] * qvi_m4_minor(m, 0, 0) - m[0][1] * qvi_m4_minor(m, 0, 1) +
         m[0][2] * qvi_m4_minor(m, 0, 2) - m[0][3] * qvi_m4_minor(m, 0, 3);
}

void QVI_m3_transpose(float m[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = i + 1; j < 3; j++) {
      const float t = m[i][j];
      m[i][j] = m[j][i];
      m[j][i] = t;
    }
  }
}

void QVI_m4_transpose(float m[4][4])
{
  for (int i = 0; i < 4; i++) {
    for (int j = i + 1; j < 4; j++) {
      const float t = m[i][j];
      m[i][j] = m[j][i];
      m[j][i] = t;
    }
  }
}

/* ---- Axes ---- */

void QVI_m3_normalize_axes(float m[3][3])
{
  for (int i = 0; i < 3; i++) {
    QVI_v3_normalize(m[i]);
  }
}

void QVI_m4_normalize_axes(float m[4][4])
{
  for (int i = 0; i < 3; i++) {
    const float len = QVI_v3_normalize(m[i]);
    if (len != 0.0f) {
      m[i][3] /= len;
    }
  }
}

void QVI_m3_axis_lengths(float size[3], const float m[3][3])
{
  for (int i = 0; i < 3; i++) {
    size[i] = QVI_v3_length(m[i]);
  }
}

void QVI_m4_axis_lengths(float size[3], const float m[4][4])
{
  for (int i = 0; i < 3; i++) {
    size[i] = QVI_v3_length(m[i]);
  }
}

float QVI_m3_mean_scale(const float m[3][3])
{
  float v[3] = {0.57735026f, 0.57735026f, 0.57735026f};
  QVI_m3_transform_v3(m, v);
  return QVI_v3_length(v);
}

float QVI_m4_mean_scale(const float m[4][4])
{
  float v[3] = {0.57735026f, 0.57735026f, 0.57735026f};
  QVI_m4_transform_direction(m, v);
  return QVI_v3_length(v);
}

/* r = unit(a x b). */
static void qvi_cross_unit(float r[3], const float a[3], const float b[3])
{
  float c[3];
  QVI_v3_cross(c, a, b);
  QVI_v3_normalize_to(r, c);
}

/* r = a x b with r allowed to be a or b. */
static void qvi_cross_to(float r[3], const float a[3], const float b[3])
{
  float c[3];
  QVI_v3_cross(c, a, b);
  QVI_v3_copy(r, c);
}

/* Rebuilds the two other axes from cross products with the kept one. The first test that passes
 * picks a second row not parallel to the kept one (the dot stays below 1); when both are parallel
 * a cyclic shift of the kept row's components serves as the helper. The dots may involve rows
 * that still carry their old length; the threshold of 1 is applied regardless. */
void QVI_m4_orthogonalize(float m[4][4], int axis)
{
  if (axis < 0 || axis > 2) {
    return;
  }
  float size[3];
  QVI_m4_axis_lengths(size, m);
  QVI_v3_normalize(m[axis]);

  float *r0 = m[0], *r1 = m[1], *r2 = m[2];
  switch (axis) {
  case 0:
    if (QVI_v3_dot(r0, r1) < 1.0f) {
      qvi_cross_unit(r2, r0, r1);
      qvi_cross_to(r1, r2, r0);
    } else if (QVI_v3_dot(r0, r2) < 1.0f) {
      qvi_cross_unit(r1, r2, r0);
      qvi_cross_to(r2, r0, r1);
    } else {
      const float v[3] = {r0[1], r0[2], r0[0]};
      qvi_cross_unit(r2, r0, v);
      qvi_cross_to(r1, r2, r0);
    }
    break;
  case 1:
    QVI_v3_normalize(r0);
    if (QVI_v3_dot(r1, r0) < 1.0f) {
      qvi_cross_unit(r2, r0, r1);
      qvi_cross_to(r0, r1, r2);
    } else if (QVI_v3_dot(r0, r2) < 1.0f) {
      qvi_cross_unit(r0, r1, r2);
      qvi_cross_to(r2, r0, r1);
    } else {
      const float v[3] = {r1[1], r1[2], r1[0]};
      qvi_cross_unit(r0, r1, v);
      qvi_cross_to(r2, r0, r1);
    }
    break;
  default:
    if (QVI_v3_dot(r2, r0) < 1.0f) {
      qvi_cross_unit(r1, r2, r0);
      qvi_cross_to(r0, r1, r2);
    } else if (QVI_v3_dot(r2, r1) < 1.0f) {
      qvi_cross_unit(r0, r1, r2);
      qvi_cross_to(r1, r2, r0);
    } else {
      const float v[3] = {r2[1], r2[2], r2[0]};
      qvi_cross_unit(r0, v, r2);
      qvi_cross_to(r1, r2, r0);
    }
    break;
  }

  for (int i = 0; i < 3; i++) {
    QVI_v3_scale(m[i], m[i], size[i]);
  }
}

int QVI_m4_is_orthogonal(const float m[4][4])
{
  const float eps = 1.5f * FLT_EPSILON;
  for (int i = 0; i < 3; i++) {
    for (int j = i + 1; j < 3; j++) {
      if (fabsf(QVI_v3_dot(m[i], m[j])) > eps) {
        return 0;
      }
    }
  }
  return 1;
}

int QVI_m3_is_negative(const float m[3][3])
{
  float c[3];
  QVI_v3_cross(c, m[0], m[1]);
  return QVI_v3_dot(c, m[2]) < 0.0f;
}

int QVI_m4_is_negative(const float m[4][4])
{
  float c[3];
  QVI_v3_cross(c, m[0], m[1]);
  return QVI_v3_dot(c, m[2]) < 0.0f;
}
