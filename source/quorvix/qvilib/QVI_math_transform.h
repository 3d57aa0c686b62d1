#pragma once

/* Whole transform matrices: composing a 4x4 from location, rotation and size, moving and turning
 * a matrix along its own axes, interpolating two matrices, and the OpenGL-style projection
 * matrices with the camera lens conversion. Matrices are the row layout of QVI_math_matrix.h (a
 * point is a row vector, rows 0-2 axes, row 3 translation).
 *
 * Nothing allocates, nothing keeps state: every function is thread-safe. */

#include "QVI_math_rotation.h"

/* m = size, then the XYZ rotation eul, then the move to loc: row i is rotation row i times size[i],
 * row 3 is (loc, 1). */
void QVI_m4_from_loc_euler_size(float m[4][4], const float loc[3], const float eul[3],
                                const float size[3]);
/* The same with Euler angles in a rotation order (1-6, see QVI_math_rotation.h). */
void QVI_m4_from_loc_euler_order_size(float m[4][4], const float loc[3], const float eul[3],
                                      const float size[3], short order);
/* The same with a quaternion (need not be unit length; see QVI_quat_to_m3). */
void QVI_m4_from_loc_quat_size(float m[4][4], const float loc[3], const float quat[4],
                               const float size[3]);
/* Moves row 3 along the matrix's own scaled axes by (x, y, z). */
void QVI_m4_translate(float m[4][4], float x, float y, float z);
/* m = R.m, R the turn by angle about the unit axis 'X', 'Y' or 'Z'; any other character (lower
 * case included) leaves m unchanged. */
void QVI_m4_rotate_axis(float m[4][4], char axis, float angle);
/* Rotation (slerp) and axis lengths (lerp) of a and b interpolated apart; shear and mirroring are
 * not reproduced. out may be a or b. */
void QVI_m3_interpolate(float out[3][3], const float a[3][3], const float b[3][3], float t);
/* The same plus location (row 3, lerp); projective terms are lost. out may be a or b. */
void QVI_m4_interpolate(float out[4][4], const float a[4][4], const float b[4][4], float t);
/* glOrtho in row layout; m is left unchanged when any of the three ranges is empty. */
void QVI_m4_ortho_projection(float m[4][4], float left, float right, float bottom, float top,
                             float near_clip, float far_clip);
/* glFrustum in row layout; m is left unchanged when any of the three ranges is empty. */
void QVI_m4_frustum_projection(float m[4][4], float left, float right, float bottom, float top,
                               float near_clip, float far_clip);
/* Field of view (radians) of a lens in mm for the 32 mm film width: 2 atan(16 / lens). */
float QVI_lens_to_angle(float lens);
/* Inverse of QVI_lens_to_angle: 16 / tan(angle / 2). */
float QVI_angle_to_lens(float angle);
