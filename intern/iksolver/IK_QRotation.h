/* Rotation helpers shared by the segment kinds. Matrices are row-major and act on column
 * vectors; axes are 0 = X, 1 = Y, 2 = Z. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

MT_Mat3 IK_axis_rotation(int axis, double angle);
MT_Mat3 IK_axis_rotation(int axis, double sine, double cosine);
/* Angle about axis of the X-Y-Z Euler decomposition of m. */
double IK_euler_component(const MT_Mat3 &m, int axis);
/* Angle of m's twist about Y. */
double IK_twist(const MT_Mat3 &m);
MT_Mat3 IK_remove_twist(const MT_Mat3 &m);
/* (x, twist, z): x and z are the negated swing quaternion components that carry Y onto m's
 * second column. */
MT_Vector3 IK_swing_twist_split(const MT_Mat3 &m);
/* Rotation of the swing quaternion (x, 0, z, -sqrt(1 - x^2 - z^2)). */
MT_Mat3 IK_swing_matrix(double x, double z);
/* Axis times angle. */
MT_Vector3 IK_rotation_vector(const MT_Mat3 &m);
MT_Vector3 IK_matrix_column(const MT_Mat3 &m, int k);
MT_Vector3 IK_normalized_or_zero(const MT_Vector3 &v);
/* For unit vectors; rounded to single precision. */
double IK_angle_between(const MT_Vector3 &a, const MT_Vector3 &b);
