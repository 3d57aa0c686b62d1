/*
 * Blends, measures and builds directions from small float vectors, and fills gaps in sparse
 * arrays. The angle functions reduce their input to unit vectors and end in the two angle_unit
 * functions, which hold the accurate formula, so results are radians from 0 to pi. Most results go
 * to a caller-supplied out array.
 */
#include "QVI_math_vector.h"

void QVI_v2_lerp(float out[2], const float a[2], const float b[2], float t)
{
  const float s = 1.0f - t;
  out[0] = a[0] * s + b[0] * t;
  out[1] = a[1] * s + b[1] * t;
}

// t is not clamped, so values outside 0..1 extrapolate. Weighting both ends, rather than adding t
// * (b - a) to a, makes t = 1 return b exactly for finite input. out may be a or b, as each
// component depends only on its own index.
void QVI_v3_lerp(float out[3], const float a[3], const float b[3], float t)
{
  const float s = 1.0f - t;
  out[0] = a[0] * s + b[0] * t;
  out[1] = a[1] * s + b[1] * t;
  out[2] = a[2] * s + b[2] * t;
}

void QVI_v4_lerp(float out[4], const float a[4], const float b[4], float t)
{
  const float s = 1.0f - t;
  out[0] = a[0] * s + b[0] * t;
  out[1] = a[1] * s + b[1] * t;
  out[2] = a[2] * s + b[2] * t;
  out[3] = a[3] * s + b[3] * t;
}

void QVI_v2_interp3(float out[2], const float p1[2], const float p2[2], const float p3[2],
                    const float w[3])
{
  out[0] = p1[0] * w[0] + p2[0] * w[1] + p3[0] * w[2];
  out[1] = p1[1] * w[0] + p2[1] * w[1] + p3[1] * w[2];
}

// The weights are used as given; they must sum to 1 for the result to lie in the plane of the
// three points.
void QVI_v3_interp3(float out[3], const float p1[3], const float p2[3], const float p3[3],
                    const float w[3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = p1[i] * w[0] + p2[i] * w[1] + p3[i] * w[2];
  }
}

void QVI_v3_interp4(float out[3], const float p1[3], const float p2[3], const float p3[3],
                    const float p4[3], const float w[4])
{
  for (int i = 0; i < 3; i++) {
    out[i] = p1[i] * w[0] + p2[i] * w[1] + p3[i] * w[2] + p4[i] * w[3];
  }
}

void QVI_v3_midpoint(float out[3], const float a[3], const float b[3])
{
  out[0] = (a[0] + b[0]) * 0.5f;
  out[1] = (a[1] + b[1]) * 0.5f;
  out[2] = (a[2] + b[2]) * 0.5f;
}

/* Angles between unit vectors.
 * acos(dot) loses half its digits near 0 and pi, where the dot is close to +-1. The chord a - b
 * (or a + b towards pi) has length 2 sin(angle / 2), so asin of half of it stays accurate there. */

float QVI_v3_angle_unit(const float a[3], const float b[3])
{
  float d[3];
  // Switching at a right angle keeps the vector being measured no longer than sqrt(2), so asin
  // gets at most about 0.71, away from its steep end at 1. Opposite vectors sum to zero and return
  // pi.
  if (QVI_v3_dot(a, b) < 0.0f) {
    QVI_v3_add(d, a, b);
    return QVI_PI_F - 2.0f * QVI_safe_asin(QVI_v3_length(d) / 2.0f);
  }
  QVI_v3_sub(d, a, b);
  return 2.0f * QVI_safe_asin(QVI_v3_length(d) / 2.0f);
}

float QVI_v2_angle_unit(const float a[2], const float b[2])
{
  float d[2];
  if (QVI_v2_dot(a, b) < 0.0f) {
    QVI_v2_add(d, a, b);
    return QVI_PI_F - 2.0f * QVI_safe_asin(QVI_v2_length(d) / 2.0f);
  }
  QVI_v2_sub(d, a, b);
  return 2.0f * QVI_safe_asin(QVI_v2_length(d) / 2.0f);
}

float QVI_v3_angle(const float a[3], const float b[3])
{
  float ua[3], ub[3];
  QVI_v3_normalize_to(ua, a);
  QVI_v3_normalize_to(ub, b);
  return QVI_v3_angle_unit(ua, ub);
}

float QVI_v2_angle(const float a[2], const float b[2])
{
  float ua[2], ub[2];
  QVI_v2_normalize_to(ua, a);
  QVI_v2_normalize_to(ub, b);
  return QVI_v2_angle_unit(ua, ub);
}

// Angle at the corner p2. Both edges point into p2; reversing the two together leaves the angle
// between them unchanged, so no subtraction from pi is needed as in the polygon functions.
float QVI_v3_angle_at(const float p1[3], const float p2[3], const float p3[3])
{
  float e1[3], e2[3];
  QVI_v3_sub(e1, p2, p1);
  QVI_v3_sub(e2, p2, p3);
  QVI_v3_normalize(e1);
  QVI_v3_normalize(e2);
  return QVI_v3_angle_unit(e1, e2);
}

/* The edge directions run around the polygon, so the angle between two consecutive edges is the
 * exterior angle; pi minus it is the interior one. */
void QVI_v3_tri_angles(float angles[3], const float p1[3], const float p2[3], const float p3[3])
{
  float e1[3], e2[3], e3[3];
  QVI_v3_sub(e1, p3, p1);
  QVI_v3_sub(e2, p1, p2);
  QVI_v3_sub(e3, p2, p3);
  QVI_v3_normalize(e1);
  QVI_v3_normalize(e2);
  QVI_v3_normalize(e3);

  angles[0] = float(QVI_PI_D - double(QVI_v3_angle_unit(e1, e2)));
  angles[1] = float(QVI_PI_D - double(QVI_v3_angle_unit(e2, e3)));
  /* The remainder, so the three sum to pi exactly as far as float allows. */
  angles[2] = float(QVI_PI_D - double(angles[0] + angles[1]));
}

// angles[i] belongs to the (i+1)th point. The fourth angle is measured, not taken as a remainder,
// because the corners of a non-planar quad do not sum to 2 pi. A reflex corner yields the angle
// below pi: 270 degrees reads as 90.
void QVI_v3_quad_angles(float angles[4], const float p1[3], const float p2[3], const float p3[3],
                        const float p4[3])
{
  float e1[3], e2[3], e3[3], e4[3];
  QVI_v3_sub(e1, p4, p1);
  QVI_v3_sub(e2, p1, p2);
  QVI_v3_sub(e3, p2, p3);
  QVI_v3_sub(e4, p3, p4);
  QVI_v3_normalize(e1);
  QVI_v3_normalize(e2);
  QVI_v3_normalize(e3);
  QVI_v3_normalize(e4);

  angles[0] = float(QVI_PI_D - double(QVI_v3_angle_unit(e1, e2)));
  angles[1] = float(QVI_PI_D - double(QVI_v3_angle_unit(e2, e3)));
  angles[2] = float(QVI_PI_D - double(QVI_v3_angle_unit(e3, e4)));
  angles[3] = float(QVI_PI_D - double(QVI_v3_angle_unit(e4, e1)));
}

void QVI_v3_project_onto(float out[3], const float a[3], const float b[3])
{
  /* A zero b has no direction to project onto: nothing of a lies along it. */
  const float len_sq = QVI_v3_dot(b, b);
  if (len_sq == 0.0f) {
    QVI_v3_zero(out);
    return;
  }
  // Dividing by the squared length lets b have any length: a = (2, 3, 0) on b = (4, 0, 0) gives 8
  // / 16 = 0.5 and so (2, 0, 0).
  QVI_v3_scale(out, b, QVI_v3_dot(a, b) / len_sq);
}

// Gives the mean direction of travel through p2, not the line that splits the corner. For (0,0,0),
// (1,0,0), (1,1,0) the steps are +X and +Y, so out is about (0.71, 0.71, 0). A path that doubles
// back sums to zero before the last normalize.
void QVI_v3_bisect(float out[3], const float p1[3], const float p2[3], const float p3[3])
{
  float d1[3], d2[3];
  QVI_v3_sub(d1, p2, p1);
  QVI_v3_sub(d2, p3, p2);
  QVI_v3_normalize(d1);
  QVI_v3_normalize(d2);
  QVI_v3_add(out, d1, d2);
  QVI_v3_normalize(out);
}

// n must be unit length, but its sign does not matter. a = (1, -1, 0) with n = (0, 1, 0) gives f =
// -2 and (1, 1, 0).
void QVI_v3_reflect(float out[3], const float a[3], const float n[3])
{
  const float f = 2.0f * QVI_v3_dot(a, n);
  out[0] = a[0] - n[0] * f;
  out[1] = a[1] - n[1] * f;
  out[2] = a[2] - n[2] * f;
}

// For unit n, makes a and b unit length with a x b = n. n = (1, 0, 0) gives a = (0, -1, 0) and b =
// (0, 0, -1). n is still read after a is written, so the arrays must not overlap.
void QVI_v3_ortho_basis(float a[3], float b[3], const float n[3])
{
  const float f = sqrtf(n[0] * n[0] + n[1] * n[1]);

  if (f < 1e-35f) {
    /* n is along Z: any pair in the XY plane, flipped with n to keep the frame's handedness. */
    a[0] = (n[2] < 0.0f) ? -1.0f : 1.0f;
    a[1] = a[2] = 0.0f;
    b[0] = b[2] = 0.0f;
    b[1] = 1.0f;
    return;
  }
  a[0] = n[1] / f;
  a[1] = -n[0] / f;
  a[2] = 0.0f;
  b[0] = -n[2] * a[1];
  b[1] = n[2] * a[0];
  b[2] = n[0] * a[1] - n[1] * a[0];
}

// Grows an existing box, so the caller seeds min and max first. The two tests are independent
// because the first point put into an inverted box has to set both.
void QVI_v3_minmax(float min[3], float max[3], const float p[3])
{
  for (int i = 0; i < 3; i++) {
    if (p[i] < min[i]) {
      min[i] = p[i];
    }
    if (p[i] > max[i]) {
      max[i] = p[i];
    }
  }
}

// Fills entries equal to invalid in place: linear between known neighbours, constant beyond the
// ends. With invalid = -1, {-1, 2, -1, -1, 8, -1} becomes {2, 2, 4, 6, 8, 8}. Returns 0 and
// changes nothing if no entry is known or count is 0.
int QVI_interp_sparse_array(float *array, int count, float invalid)
{
  int first = 0;
  while (first < count && array[first] == invalid) {
    first++;
  }
  if (first == count) {
    return 0;
  }
  for (int i = 0; i < first; i++) {
    array[i] = array[first];
  }
  int prev = first;
  for (int i = first + 1; i < count; i++) {
    if (array[i] == invalid) {
      continue;
    }
    // Writes only behind i, so a filled value that happens to equal invalid is not tested again.
    for (int k = prev + 1; k < i; k++) {
      const float t = float(k - prev) / float(i - prev);
      array[k] = array[prev] + t * (array[i] - array[prev]);
    }
    prev = i;
  }
  for (int i = prev + 1; i < count; i++) {
    array[i] = array[prev];
  }
  return 1;
}
