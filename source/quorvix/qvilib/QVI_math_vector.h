#pragma once

/* Small-vector arithmetic on plain float arrays of 2, 3 and 4 components.
 *
 * Conventions shared by all QVI_math_* headers:
 * - Outputs come first, inputs follow. The per-component inline operations below may write into
 *   one of their inputs (out == a is fine); routines that say otherwise (cross products and the
 *   out-of-line routines) need a separate output.
 * - Nothing allocates and nothing reports errors; degenerate input follows the guard each routine
 *   states, beyond that ordinary IEEE rules apply.
 * - Normalising zeroes a vector whose squared length is not above 1e-35 and then returns 0.
 * - Angles are radians. Every function is thread-safe (no shared state). */

#include <cmath>

/* The two values of pi in use; each routine says which one it takes. */
#define QVI_PI_F 3.1415927f
#define QVI_PI_D 3.141592653589793
#define QVI_NORMALIZE_EPSILON 1.0e-35f

/* acos clamped to [0, pi]: pi for x <= -1, 0 for x >= 1, never NaN for a rounded dot product. */
inline float QVI_safe_acos(float x)
{
  if (x <= -1.0f) {
    return QVI_PI_F;
  }
  if (x >= 1.0f) {
    return 0.0f;
  }
  return acosf(x);
}

/* asin clamped to [-pi/2, pi/2]: -pi/2 for x <= -1, pi/2 for x >= 1. */
inline float QVI_safe_asin(float x)
{
  if (x <= -1.0f) {
    return -0.5f * QVI_PI_F;
  }
  if (x >= 1.0f) {
    return 0.5f * QVI_PI_F;
  }
  return asinf(x);
}

/* ---- 2-vectors ---- */

inline void QVI_v2_zero(float v[2])
{
  v[0] = v[1] = 0.0f;
}
inline void QVI_v2_copy(float dst[2], const float src[2])
{
  dst[0] = src[0];
  dst[1] = src[1];
}
inline void QVI_v2_add(float out[2], const float a[2], const float b[2])
{
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
}
inline void QVI_v2_sub(float out[2], const float a[2], const float b[2])
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
}
inline void QVI_v2_scale(float out[2], const float a[2], float f)
{
  out[0] = a[0] * f;
  out[1] = a[1] * f;
}
/* Componentwise product. */
inline void QVI_v2_mul(float out[2], const float a[2], const float b[2])
{
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
}
inline void QVI_v2_negate(float out[2], const float a[2])
{
  out[0] = -a[0];
  out[1] = -a[1];
}
inline float QVI_v2_dot(const float a[2], const float b[2])
{
  return a[0] * b[0] + a[1] * b[1];
}
/* z of the 3-D cross product of (a, 0) and (b, 0): twice the signed area of the triangle 0, a, b.
 */
inline float QVI_v2_cross(const float a[2], const float b[2])
{
  return a[0] * b[1] - a[1] * b[0];
}
inline float QVI_v2_len_sq(const float a[2])
{
  return a[0] * a[0] + a[1] * a[1];
}
inline float QVI_v2_length(const float a[2])
{
  return sqrtf(QVI_v2_len_sq(a));
}
inline float QVI_v2_dist_sq(const float a[2], const float b[2])
{
  const float d[2] = {a[0] - b[0], a[1] - b[1]};
  return QVI_v2_len_sq(d);
}
inline float QVI_v2_dist(const float a[2], const float b[2])
{
  return sqrtf(QVI_v2_dist_sq(a, b));
}
/* Normalises v in place; returns the old length, or 0 with v zeroed at or below the guard. */
inline float QVI_v2_normalize(float v[2])
{
  float d = QVI_v2_len_sq(v);
  if (d > QVI_NORMALIZE_EPSILON) {
    d = sqrtf(d);
    const float f = 1.0f / d;
    v[0] *= f;
    v[1] *= f;
    return d;
  }
  v[0] = v[1] = 0.0f;
  return 0.0f;
}
/* out = a normalised (out may be a); returns a's length as QVI_v2_normalize does. */
inline float QVI_v2_normalize_to(float out[2], const float a[2])
{
  QVI_v2_copy(out, a);
  return QVI_v2_normalize(out);
}

/* ---- 3-vectors ---- */

inline void QVI_v3_zero(float v[3])
{
  v[0] = v[1] = v[2] = 0.0f;
}
inline void QVI_v3_copy(float dst[3], const float src[3])
{
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}
inline void QVI_v3_add(float out[3], const float a[3], const float b[3])
{
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}
inline void QVI_v3_sub(float out[3], const float a[3], const float b[3])
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
inline void QVI_v3_scale(float out[3], const float a[3], float f)
{
  out[0] = a[0] * f;
  out[1] = a[1] * f;
  out[2] = a[2] * f;
}
/* out = a + b f (multiply-add, the common step of weighted sums). */
inline void QVI_v3_madd(float out[3], const float a[3], const float b[3], float f)
{
  out[0] = a[0] + b[0] * f;
  out[1] = a[1] + b[1] * f;
  out[2] = a[2] + b[2] * f;
}
/* Componentwise product. */
inline void QVI_v3_mul(float out[3], const float a[3], const float b[3])
{
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  out[2] = a[2] * b[2];
}
inline void QVI_v3_negate(float out[3], const float a[3])
{
  out[0] = -a[0];
  out[1] = -a[1];
  out[2] = -a[2];
}
inline float QVI_v3_dot(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
/* out = a x b; out must not be a or b. */
inline void QVI_v3_cross(float out[3], const float a[3], const float b[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
inline bool QVI_v3_is_finite(const float v[3])
{
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
inline bool QVI_v3_array_is_finite(const float (*v)[3], int count)
{
  for (int i = 0; i < count; i++) {
    if (!QVI_v3_is_finite(v[i])) {
      return false;
    }
  }
  return true;
}
inline float QVI_v3_len_sq(const float a[3])
{
  return a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
}
/* Far coordinates (above ~1.8e19) overflow the squared length in float: those take the length in
 * double, so a vector of finite components has a finite length up to FLT_MAX. */
inline double QVI_v3_length_db(const float a[3])
{
  return sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
}
inline float QVI_v3_length(const float a[3])
{
  const float d = QVI_v3_len_sq(a);
  return std::isinf(d) ? float(QVI_v3_length_db(a)) : sqrtf(d);
}
inline float QVI_v3_dist_sq(const float a[3], const float b[3])
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return QVI_v3_len_sq(d);
}
inline float QVI_v3_dist(const float a[3], const float b[3])
{
  const float d = QVI_v3_dist_sq(a, b);
  if (!std::isinf(d)) {
    return sqrtf(d);
  }
  const double e[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
  return float(sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
}
/* Normalises v in place; returns the old length, or 0 with v zeroed when the squared length is
 * not above 1e-35. */
inline float QVI_v3_normalize(float v[3])
{
  float d = QVI_v3_len_sq(v);
  if (std::isinf(d)) {
    const double l = QVI_v3_length_db(v);
    if (std::isfinite(l)) {
      v[0] = float(v[0] / l);
      v[1] = float(v[1] / l);
      v[2] = float(v[2] / l);
      return float(l);
    }
  }
  if (d > QVI_NORMALIZE_EPSILON) {
    d = sqrtf(d);
    const float f = 1.0f / d;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
    return d;
  }
  v[0] = v[1] = v[2] = 0.0f;
  return 0.0f;
}
/* out = a normalised (out may be a); returns a's length as QVI_v3_normalize does. */
inline float QVI_v3_normalize_to(float out[3], const float a[3])
{
  QVI_v3_copy(out, a);
  return QVI_v3_normalize(out);
}

/* ---- 4-vectors ---- */

inline void QVI_v4_zero(float v[4])
{
  v[0] = v[1] = v[2] = v[3] = 0.0f;
}
inline void QVI_v4_copy(float dst[4], const float src[4])
{
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
  dst[3] = src[3];
}
inline void QVI_v4_add(float out[4], const float a[4], const float b[4])
{
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
  out[3] = a[3] + b[3];
}
inline void QVI_v4_sub(float out[4], const float a[4], const float b[4])
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
  out[3] = a[3] - b[3];
}
inline void QVI_v4_scale(float out[4], const float a[4], float f)
{
  out[0] = a[0] * f;
  out[1] = a[1] * f;
  out[2] = a[2] * f;
  out[3] = a[3] * f;
}
/* Componentwise product. */
inline void QVI_v4_mul(float out[4], const float a[4], const float b[4])
{
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  out[2] = a[2] * b[2];
  out[3] = a[3] * b[3];
}
inline void QVI_v4_negate(float out[4], const float a[4])
{
  out[0] = -a[0];
  out[1] = -a[1];
  out[2] = -a[2];
  out[3] = -a[3];
}
inline float QVI_v4_dot(const float a[4], const float b[4])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}
inline float QVI_v4_len_sq(const float a[4])
{
  return QVI_v4_dot(a, a);
}
inline float QVI_v4_length(const float a[4])
{
  return sqrtf(QVI_v4_len_sq(a));
}

/* ---- Routines (math_vector.cpp); outputs must not overlap inputs ---- */

/* out = a (1 - t) + b t. */
void QVI_v2_lerp(float out[2], const float a[2], const float b[2], float t);
void QVI_v3_lerp(float out[3], const float a[3], const float b[3], float t);
void QVI_v4_lerp(float out[4], const float a[4], const float b[4], float t);

/* out = p1 w[0] + p2 w[1] + p3 w[2] (+ p4 w[3]); weights are not normalised. */
void QVI_v2_interp3(float out[2], const float p1[2], const float p2[2], const float p3[2],
                    const float w[3]);
void QVI_v3_interp3(float out[3], const float p1[3], const float p2[3], const float p3[3],
                    const float w[3]);
void QVI_v3_interp4(float out[3], const float p1[3], const float p2[3], const float p3[3],
                    const float p4[3], const float w[4]);

/* out = (a + b) / 2. */
void QVI_v3_midpoint(float out[3], const float a[3], const float b[3]);

/* Angle in [0, pi] between unit vectors, from half-chord lengths (accurate near 0 and pi). */
float QVI_v3_angle_unit(const float a[3], const float b[3]);
float QVI_v2_angle_unit(const float a[2], const float b[2]);
/* Angle between any two vectors (normalised copies); a zero vector counts as zero, giving pi/3. */
float QVI_v3_angle(const float a[3], const float b[3]);
float QVI_v2_angle(const float a[2], const float b[2]);
/* Angle at the corner p2 of the path p1, p2, p3. */
float QVI_v3_angle_at(const float p1[3], const float p2[3], const float p3[3]);
/* Interior angles of a triangle (angles[i] at corner i; they always sum to pi). */
void QVI_v3_tri_angles(float angles[3], const float p1[3], const float p2[3], const float p3[3]);
/* Interior angles of a quad (angles[i] at corner i); a non-planar quad need not sum to 2 pi. */
void QVI_v3_quad_angles(float angles[4], const float p1[3], const float p2[3], const float p3[3],
                        const float p4[3]);

/* out = a projected onto b; zero for a zero b. */
void QVI_v3_project_onto(float out[3], const float a[3], const float b[3]);
/* Unit bisector direction at p2 of the path p1, p2, p3; zero for coincident points. */
void QVI_v3_bisect(float out[3], const float p1[3], const float p2[3], const float p3[3]);
/* out = a reflected at the plane of the unit normal n. */
void QVI_v3_reflect(float out[3], const float a[3], const float n[3]);
/* a and b such that a, b, n form an orthogonal basis; n must be unit length. */
void QVI_v3_ortho_basis(float a[3], float b[3], const float n[3]);
/* Grows the box min..max to hold p; start the box at +big / -big. */
void QVI_v3_minmax(float min[3], float max[3], const float p[3]);

/* Replaces the entries of array (count long) equal to invalid by linear interpolation between the
 * valid entries around them; entries before the first or after the last valid one take that
 * one's value. 0 (array untouched) when no entry is valid. */
int QVI_interp_sparse_array(float *array, int count, float invalid);
