#pragma once

/* Single-precision 3x3 and 4x4 matrices as plain float[3][3] / float[4][4] arrays, stored row
 * after row (m[i][j] is row i, column j).
 *
 * Rows are axes: rows 0-2 are the images of the X, Y and Z unit axes, row 3 is the translation and
 * column 3 of rows 0-2 holds the projective terms. A point is a row vector multiplied from the
 * left: p'[j] = p[0] m[0][j] + p[1] m[1][j] + p[2] m[2][j] + m[3][j]. Below, X.Y is the array
 * product ((X.Y)[i][j] = sum_k X[i][k] Y[k][j]); transforming by X.Y transforms by X, then by Y.
 *
 * Nothing allocates, nothing keeps state: every function is thread-safe. Outputs may not overlap
 * inputs unless the line says so. */

#include "QVI_math_vector.h"

/* ---- Setting and copying ---- */

void QVI_m3_zero(float m[3][3]);
void QVI_m4_zero(float m[4][4]);
void QVI_m3_identity(float m[3][3]);
void QVI_m4_identity(float m[4][4]);
void QVI_m3_copy(float dst[3][3], const float src[3][3]);
void QVI_m4_copy(float dst[4][4], const float src[4][4]);
/* dst = the upper-left 3x3 of src. */
void QVI_m3_from_m4(float dst[3][3], const float src[4][4]);
/* dst = src in the upper-left 3x3 of an otherwise identity 4x4. */
void QVI_m4_from_m3(float dst[4][4], const float src[3][3]);
/* Exchanges the contents of a and b. */
void QVI_m4_swap(float a[4][4], float b[4][4]);
/* s on the diagonal (the 4x4 keeps m[3][3] = 1), 0 elsewhere. */
void QVI_m3_scalar(float m[3][3], float s);
void QVI_m4_scalar(float m[4][4], float s);
/* Diagonal (size.x, size.y, size.z) (and 1 for the 4x4). */
void QVI_m3_from_scale(float m[3][3], const float size[3]);
void QVI_m4_from_scale(float m[4][4], const float size[3]);

/* ---- Products (the 3x3 of a 4x4 is its upper-left 3x3) ---- */

/* dst = a.b; dst may be a or b. Inline: it is the hot path of every transform chain. Each result
 * row is a weighted sum of b's rows, which the compiler turns into 4-wide vector code. */
inline void QVI_m4_mul(float dst[4][4], const float a[4][4], const float b[4][4])
{
  float r[4][4];
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
  }
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      dst[i][j] = r[i][j];
    }
  }
}
/* dst = b.a, the opposite order of QVI_m4_mul (transforms by b, then by a); dst may be a or b. */
void QVI_m3_mul(float dst[3][3], const float a[3][3], const float b[3][3]);
/* 3x3 of dst = b . (3x3 of a); the rest of dst is untouched. dst must not be a. */
void QVI_m4_mul_m4m3(float dst[4][4], const float a[4][4], const float b[3][3]);
/* dst = a . (3x3 of b). dst must not be a. */
void QVI_m3_mul_m3m4(float dst[3][3], const float a[3][3], const float b[4][4]);
/* 3x3 of dst = (3x3 of b) . a; the rest of dst is untouched. dst must not be b. */
void QVI_m4_mul_m3_part(float dst[4][4], const float a[3][3], const float b[4][4]);
/* dst = m1.m2. ... .mn, the list ending at the first null; dst is untouched when m1 or m2 is null.
 * A vector transformed by the result is transformed by m1 first. dst may be any of the inputs. */
void QVI_m3_mul_chain(float dst[3][3], const float m1[3][3], const float m2[3][3],
                      const float m3[3][3] = nullptr, const float m4[3][3] = nullptr,
                      const float m5[3][3] = nullptr, const float m6[3][3] = nullptr,
                      const float m7[3][3] = nullptr, const float m8[3][3] = nullptr);
/* dst = mn. ... .m2.m1 (note: the reverse of the 3x3 chain, so mn transforms first); same null
 * and aliasing rules as QVI_m3_mul_chain. */
void QVI_m4_mul_chain(float dst[4][4], const float m1[4][4], const float m2[4][4],
                      const float m3[4][4] = nullptr, const float m4[4][4] = nullptr,
                      const float m5[4][4] = nullptr, const float m6[4][4] = nullptr,
                      const float m7[4][4] = nullptr, const float m8[4][4] = nullptr);

/* ---- Transforming vectors (in place unless an output is named) ---- */

/* out = p transformed as a point; out may be p. Inline, and computed 4-wide (the fourth lane is
 * thrown away) so that it becomes one vector multiply-add per row. */
inline void QVI_m4_transform_point_to(float out[3], const float m[4][4], const float p[3])
{
  const float x = p[0], y = p[1], z = p[2];
  float r[4];
  for (int j = 0; j < 4; j++) {
    r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
  }
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}
/* p transformed as a point (with translation). */
inline void QVI_m4_transform_point(const float m[4][4], float p[3])
{
  QVI_m4_transform_point_to(p, m, p);
}
/* v transformed by the upper-left 3x3 (no translation). */
void QVI_m4_transform_direction(const float m[4][4], float v[3]);
/* p transformed as a point and divided by its w; a w of 0 gives infinities (IEEE). */
void QVI_m4_transform_point_projective(const float m[4][4], float p[3]);
/* out[j] = sum_i v[i] m[i][j]; out may be v. */
void QVI_m4_transform_v4_to(float out[4], const float m[4][4], const float v[4]);
void QVI_m4_transform_v4(const float m[4][4], float v[4]);
/* out[j] = sum_i v[i] m[i][j]; out must not be v. */
void QVI_m3_transform_v3_to(float out[3], const float m[3][3], const float v[3]);
void QVI_m3_transform_v3(const float m[3][3], float v[3]);
/* The same in place on a double vector, the sums formed in double. */
void QVI_m3_transform_v3_double(const float m[3][3], double v[3]);

/* ---- Scaling and sums ---- */

/* Every element times f. */
void QVI_m3_scale(float m[3][3], float f);
void QVI_m4_scale(float m[4][4], float f);
/* The upper-left 3x3 times f; translation and column 3 unchanged. */
void QVI_m4_scale_axes(float m[4][4], float f);
/* dst = a + b element by element; dst may be a or b. */
void QVI_m3_add(float dst[3][3], const float a[3][3], const float b[3][3]);
void QVI_m4_add(float dst[4][4], const float a[4][4], const float b[4][4]);

/* ---- Inverse, adjugate, determinant, transpose ---- */

/* Gauss-Jordan inverse with partial pivoting. Returns 1, or 0 for a singular m (a pivot exactly 0),
 * in which case inv holds a partial result the caller must not use. inv may be m. Inline:
 * QVI_math_matrix_invert.h. */
inline int QVI_m4_invert(float inv[4][4], const float m[4][4]);
/* Inverts m in place; m is overwritten with the (partial) result even when 0 is returned. */
int QVI_m4_invert_self(float m[4][4]);
/* Adjugate over determinant. Returns 1, or 0 for a zero determinant with inv = the unscaled
 * adjugate. inv may be m. */
int QVI_m3_invert(float inv[3][3], const float m[3][3]);
int QVI_m3_invert_self(float m[3][3]);
/* Adjugate: m.dst = det(m) times identity. dst may be m. */
void QVI_m3_adjoint(float dst[3][3], const float m[3][3]);
void QVI_m4_adjoint(float dst[4][4], const float m[4][4]);
/* a d - b c. */
float QVI_det2(float a, float b, float c, float d);
/* Determinant of the 3x3 with columns (a1, a2, a3), (b1, b2, b3), (c1, c2, c3). */
float QVI_det3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2,
               float c3);
float QVI_m4_determinant(const float m[4][4]);
/* Transposed in place. */
void QVI_m3_transpose(float m[3][3]);
void QVI_m4_transpose(float m[4][4]);

/* ---- Axes ---- */

/* Each row normalised (a row not above the normalising guard becomes zero). */
void QVI_m3_normalize_axes(float m[3][3]);
/* Rows 0-2: xyz normalised and m[i][3] divided by the same length; a row too short gets a zero xyz
 * and keeps m[i][3]. Row 3 untouched. */
void QVI_m4_normalize_axes(float m[4][4]);
/* size[i] = length of the xyz of row i. */
void QVI_m3_axis_lengths(float size[3], const float m[3][3]);
void QVI_m4_axis_lengths(float size[3], const float m[4][4]);
/* Length of (1, 1, 1)/sqrt(3) under the (upper-left) 3x3: 1 for a rotation, |s| for a scale s. */
float QVI_m3_mean_scale(const float m[3][3]);
float QVI_m4_mean_scale(const float m[4][4]);
/* Makes rows 0-2 orthogonal keeping row `axis` (0, 1 or 2) in direction and every row's length;
 * any other axis value leaves m unchanged. */
void QVI_m4_orthogonalize(float m[4][4], int axis);
/* 1 when rows 0-2 are pairwise orthogonal within 1.5 FLT_EPSILON (lengths are not tested). */
int QVI_m4_is_orthogonal(const float m[4][4]);
/* 1 when the (upper-left) 3x3 mirrors (dot(row0 x row1, row2) < 0). */
int QVI_m3_is_negative(const float m[3][3]);
int QVI_m4_is_negative(const float m[4][4]);

#include "QVI_math_matrix_invert.h"
