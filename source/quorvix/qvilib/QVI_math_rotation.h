#pragma once

/* Rotations: quaternions (float[4] as w, x, y, z), axis-angle pairs (float[3] axis, float angle)
 * and Euler angles (float[3] about X, Y, Z) in six rotation orders, with their conversions to and
 * from the row-layout matrices of QVI_math_matrix.h (row i of a rotation matrix is the image of
 * axis i). A rotation by a about the unit axis n is the quaternion (cos(a/2), n sin(a/2)).
 *
 * Nothing allocates, nothing keeps state: every function is thread-safe. Outputs may not overlap
 * inputs unless the line says so. Inverse trigonometry of rounded values is clamped, so no
 * routine here turns a slightly non-unit input into NaN. */

#include "QVI_math_matrix.h"

/* ---- Quaternions ---- */

void QVI_quat_identity(float q[4]);
void QVI_quat_copy(float dst[4], const float src[4]);
/* Hamilton product q = a (x) b; q may be a or b. */
void QVI_quat_mul(float q[4], const float a[4], const float b[4]);
/* v = vector part of q (x) (0, v) (x) conj(q); scales by |q|^2 when q is not unit length. */
void QVI_quat_rotate_v3(const float q[4], float v[3]);
void QVI_quat_conjugate(float q[4]);
float QVI_quat_dot(const float a[4], const float b[4]);
/* Every component times f. */
void QVI_quat_scale(float q[4], float f);
/* q = a + b t; q may be a or b. */
void QVI_quat_add_scaled(float q[4], const float a[4], const float b[4], float t);
/* q = a (x) (-b.w, b.x, b.y, b.z): for a unit b, the rotation of a (x) inverse(b) (negated). q may
 * be a or b. */
void QVI_quat_difference(float q[4], const float a[4], const float b[4]);
/* q divided by its length; a quaternion of length 0 becomes (0, 1, 0, 0). */
void QVI_quat_normalize(float q[4]);
/* Conjugate over squared length; a zero quaternion is left unchanged. */
void QVI_quat_invert(float q[4]);
/* Spherical interpolation a (t = 0) to b (t = 1) along the shorter arc; q may be a or b. */
void QVI_quat_slerp(float q[4], const float a[4], const float b[4], float t);
/* Rotation matrix of q (q need not be unit length); the 4x4 is otherwise identity. */
void QVI_quat_to_m3(float m[3][3], const float q[4]);
void QVI_quat_to_m4(float m[4][4], const float q[4]);
/* Unit quaternion of a rotation matrix (rows are normalised on a copy first). */
void QVI_m3_to_quat(float q[4], const float m[3][3]);
void QVI_m4_to_quat(float q[4], const float m[4][4]);
/* Quaternion of a rotation matrix aligned through its Z axis first, then its X axis. */
void QVI_m3_to_quat_by_axes(float q[4], const float m[3][3]);
/* Rotation turning object axis `axis` (0-2: X, Y, Z onto -dir; 3-5: X, Y, Z onto dir) onto dir
 * and axis `up` (0-2) as far up as possible. A zero dir or an axis outside 0-5 gives the identity;
 * an up outside 0-2 adds no twist. */
void QVI_quat_from_direction(float q[4], const float dir[3], short axis, short up);
/* Rotation mapping Z onto the triangle's normal and X onto the direction p1 -> p2. */
void QVI_quat_from_triangle(float q[4], const float p1[3], const float p2[3], const float p3[3]);
/* Rotation turning unit a onto unit b; equal vectors give the identity. Opposite vectors have no
 * unique axis: the result is then a half turn about an axis perpendicular to a. */
void QVI_quat_between_v3(float q[4], const float a[3], const float b[3]);

/* ---- Axis-angle ---- */

/* q = (cos(angle/2), n sin(angle/2)), n the normalised axis; a zero axis gives
 * (cos(angle/2), 0, 0, 0). */
void QVI_axis_angle_to_quat(float q[4], const float axis[3], float angle);
/* Axis and angle (in [0, 2 pi]) of a unit quaternion. Below an angle of about 0.001 the axis is
 * the raw vector part (zero for the identity). A w past +-1 from rounding is clamped, never NaN. */
void QVI_quat_to_axis_angle(float axis[3], float *angle, const float q[4]);
/* Rotation matrix about the normalised axis; a zero axis gives cos(angle) times identity. */
void QVI_axis_angle_to_m3(float m[3][3], const float axis[3], float angle);
void QVI_axis_angle_to_m4(float m[4][4], const float axis[3], float angle);
/* The same with an axis the caller guarantees to be unit length (not normalised here). */
void QVI_unit_axis_angle_to_m3(float m[3][3], const float axis[3], float angle);
void QVI_m3_to_axis_angle(float axis[3], float *angle, const float m[3][3]);
void QVI_m4_to_axis_angle(float axis[3], float *angle, const float m[4][4]);

/* ---- Euler angles ----
 * Orders 1-6 are XYZ, XZY, YXZ, YZX, ZXY, ZYX; below 1 means XYZ, and so (for safety) does any
 * value above 6. The routines without "order" in their name use XYZ. */

#define QVI_EULER_XYZ 1
#define QVI_EULER_XZY 2
#define QVI_EULER_YXZ 3
#define QVI_EULER_YZX 4
#define QVI_EULER_ZXY 5
#define QVI_EULER_ZYX 6

/* Per order 1-6: first axis i, second j, third k, parity (1 for an odd permutation of X, Y, Z). */
extern const short QVI_rotation_order_table[6][4];

void QVI_euler_to_m3(float m[3][3], const float eul[3]);
void QVI_euler_to_m4(float m[4][4], const float eul[3]);
void QVI_euler_to_quat(float q[4], const float eul[3]);
void QVI_euler_order_to_m3(float m[3][3], const float eul[3], short order);
void QVI_euler_order_to_m4(float m[4][4], const float eul[3], short order);
void QVI_euler_order_to_quat(float q[4], const float eul[3], short order);
void QVI_euler_order_to_axis_angle(float axis[3], float *angle, const float eul[3], short order);
/* Angles of a rotation matrix whose rows the caller has normalised. */
void QVI_m3_to_euler_order(float eul[3], short order, const float m[3][3]);
/* The upper-left 3x3 with rows normalised, then QVI_m3_to_euler_order. */
void QVI_m4_to_euler_order(float eul[3], short order, const float m[4][4]);
/* Both Euler solutions of m (normalised rows); equal in gimbal lock. */
void QVI_m3_to_euler_order_pair(float eul1[3], float eul2[3], const float m[3][3], short order);
/* Of the two solutions the one nearest to old (each first moved by whole turns towards old). */
void QVI_m3_to_euler_order_nearest(float eul[3], const float old[3], short order,
                                   const float m[3][3]);
void QVI_quat_to_euler_order(float eul[3], short order, const float q[4]);
void QVI_axis_angle_to_euler_order(float eul[3], short order, const float axis[3], float angle);
void QVI_m3_to_euler_pair(float eul1[3], float eul2[3], const float m[3][3]);
/* The XYZ solution with the smaller sum of absolute angles. */
void QVI_m3_to_euler(float eul[3], const float m[3][3]);
void QVI_m4_to_euler(float eul[3], const float m[4][4]);
void QVI_quat_to_euler(float eul[3], const float q[4]);
void QVI_m3_to_euler_nearest(float eul[3], const float old[3], const float m[3][3]);
/* Shifts eul by whole turns towards old so animated angles stay continuous; an angle that is not
 * finite is left as it is. */
void QVI_euler_make_compatible(float eul[3], const float old[3]);
/* eul turned by angle about the axis 'X', 'Y' or (any other character) 'Z'. */
void QVI_euler_rotate(float eul[3], char axis, float angle);
void QVI_euler_order_rotate(float eul[3], short order, char axis, float angle);
/* The three gimbal axes of eul in the given order, as the rows of gmat. */
void QVI_euler_order_gimbal_axes(float gmat[3][3], const float eul[3], short order);
