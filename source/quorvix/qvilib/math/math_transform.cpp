/*
 * Builds 4x4 transforms, moves and turns them in place, blends between two of them and sets up
 * projections. Points are row vectors, so rows 0 to 2 hold the axes and row 3 the location. The
 * loc/size builders first reduce their rotation to a 3x3 and then share one helper, which keeps
 * the order scale, rotate, move the same for them, and the 4x4 blend ends in the quaternion
 * builder too.
 */
#include "QVI_math_transform.h"

/* Row i of S.R is row i of R scaled by size[i]: the point is scaled first, then rotated. */
static void qvi_m4_from_loc_rot_size(float m[4][4], const float loc[3], const float rot[3][3],
                                     const float size[3])
{
  float s[3][3], t[3][3];
  QVI_m3_from_scale(s, size);
  QVI_m3_mul(t, rot, s);
  QVI_m4_from_m3(m, t);
  QVI_v3_copy(m[3], loc);
}

void QVI_m4_from_loc_euler_size(float m[4][4], const float loc[3], const float eul[3],
                                const float size[3])
{
  float r[3][3];
  QVI_euler_to_m3(r, eul);
  qvi_m4_from_loc_rot_size(m, loc, r, size);
}

void QVI_m4_from_loc_euler_order_size(float m[4][4], const float loc[3], const float eul[3],
                                      const float size[3], short order)
{
  float r[3][3];
  QVI_euler_order_to_m3(r, eul, order);
  qvi_m4_from_loc_rot_size(m, loc, r, size);
}

void QVI_m4_from_loc_quat_size(float m[4][4], const float loc[3], const float quat[4],
                               const float size[3])
{
  float r[3][3];
  QVI_quat_to_m3(r, quat);
  qvi_m4_from_loc_rot_size(m, loc, r, size);
}

// Moves along the matrix's own axes: row 3 gains x, y and z multiples of rows 0 to 2, so axis
// scale applies. With row 0 = (2, 0, 0), x = 3 shifts the location by 6.
void QVI_m4_translate(float m[4][4], float x, float y, float z)
{
  for (int j = 0; j < 3; j++) {
    m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
  }
}

/* Replaces rows a and b by (c a + s b) and (c b - s a). */
static void qvi_rotate_rows(float ra[4], float rb[4], float c, float s)
{
  for (int j = 0; j < 4; j++) {
    const float a = ra[j], b = rb[j];
    ra[j] = c * a + s * b;
    rb[j] = c * b - s * a;
  }
}

// Angle is in radians. Row 3 is left alone, so the turn is about the matrix's own origin; an axis
// other than 'X', 'Y' or 'Z' changes nothing.
void QVI_m4_rotate_axis(float m[4][4], char axis, float angle)
{
  const float c = float(cos(double(angle)));
  const float s = float(sin(double(angle)));
  switch (axis) {
  case 'X':
    qvi_rotate_rows(m[1], m[2], c, s);
    break;
  case 'Y':
    /* Z x X = Y: the pair runs from row 2 to row 0. */
    qvi_rotate_rows(m[2], m[0], c, s);
    break;
  case 'Z':
    qvi_rotate_rows(m[0], m[1], c, s);
    break;
  default:
    break;
  }
}

// Rotation and scale are blended apart, since mixing the matrix elements directly would shrink the
// axes midway through a turn. Shear does not survive the split. out is written last, from locals,
// so it may be a or b.
void QVI_m3_interpolate(float out[3][3], const float a[3][3], const float b[3][3], float t)
{
  float qa[4], qb[4], q[4];
  float sa[3], sb[3], s[3];
  QVI_m3_to_quat(qa, a);
  QVI_m3_to_quat(qb, b);
  QVI_m3_axis_lengths(sa, a);
  QVI_m3_axis_lengths(sb, b);

  QVI_quat_slerp(q, qa, qb, t);
  QVI_v3_lerp(s, sa, sb, t);

  float r[3][3], sm[3][3];
  QVI_quat_to_m3(r, q);
  QVI_m3_from_scale(sm, s);
  QVI_m3_mul(out, r, sm);
}

void QVI_m4_interpolate(float out[4][4], const float a[4][4], const float b[4][4], float t)
{
  float qa[4], qb[4], q[4];
  float sa[3], sb[3], s[3];
  float loc[3];
  QVI_m4_to_quat(qa, a);
  QVI_m4_to_quat(qb, b);
  QVI_m4_axis_lengths(sa, a);
  QVI_m4_axis_lengths(sb, b);

  QVI_quat_slerp(q, qa, qb, t);
  QVI_v3_lerp(s, sa, sb, t);
  QVI_v3_lerp(loc, a[3], b[3], t);

  QVI_m4_from_loc_quat_size(out, loc, q, s);
}

void QVI_m4_ortho_projection(float m[4][4], float left, float right, float bottom, float top,
                             float near_clip, float far_clip)
{
  const float dx = right - left, dy = top - bottom, dz = far_clip - near_clip;
  // A flat volume leaves m as it was, so the caller needs a valid matrix in it beforehand.
  if (dx == 0.0f || dy == 0.0f || dz == 0.0f) {
    return;
  }
  QVI_m4_identity(m);
  // Maps left..right to -1..1: for 0..4 the scale is 0.5 and the shift -1, so x = 4 gives 1.
  m[0][0] = 2.0f / dx;
  m[3][0] = -(right + left) / dx;
  m[1][1] = 2.0f / dy;
  m[3][1] = -(top + bottom) / dy;
  m[2][2] = -2.0f / dz;
  m[3][2] = -(far_clip + near_clip) / dz;
}

void QVI_m4_frustum_projection(float m[4][4], float left, float right, float bottom, float top,
                               float near_clip, float far_clip)
{
  const float dx = right - left, dy = top - bottom, dz = far_clip - near_clip;
  if (dx == 0.0f || dy == 0.0f || dz == 0.0f) {
    return;
  }
  QVI_m4_zero(m);
  m[0][0] = 2.0f * near_clip / dx;
  m[1][1] = 2.0f * near_clip / dy;
  m[2][0] = (right + left) / dx;
  m[2][1] = (top + bottom) / dy;
  m[2][2] = -(far_clip + near_clip) / dz;
  // Puts -z into w, so the later divide by w shrinks distant points. With near 1 and far 3, z = -3
  // gives depth 6 - 3 = 3 and w = 3, hence 1; z = -1 gives -1.
  m[2][3] = -1.0f;
  m[3][2] = -2.0f * near_clip * far_clip / dz;
}

float QVI_lens_to_angle(float lens)
{
  return 2.0f * atanf(16.0f / lens);
}

// Inverse of QVI_lens_to_angle: a lens of 16 gives pi / 2, and pi / 2 gives 16 again.
float QVI_angle_to_lens(float angle)
{
  return 16.0f / tanf(angle / 2.0f);
}
