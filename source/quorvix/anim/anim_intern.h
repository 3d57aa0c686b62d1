/* Shared inside the animation kernel: the debug flag test and small helpers. */
#pragma once

#include "QKE_global.h"

#include <climits>
#include <cmath>

#define ANIM_FLT_EPSILON 1.1920929e-7f

inline bool anim_debug()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

inline bool anim_is_zero(float value)
{
  return std::fabs(value) < ANIM_FLT_EPSILON;
}

/* A value written to a whole-number, boolean or enum property: truncated toward zero and held
 * inside int's range, since a float past it has no int (a driver may give any float); NaN is 0. */
inline int anim_value_to_int(float value)
{
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 2147483648.0f) {
    return INT_MAX;
  }
  if (value < -2147483648.0f) {
    return INT_MIN;
  }
  return int(std::trunc(value));
}

/* The name of a data block without its two-letter code. */
#define ANIM_ID_NAME(id) ((id)->name + 2)

struct FCurve;
/* Keyframe evaluation by the walk over every segment, without the key search. */
float fcurve_keys_value_at_walk(const FCurve *fcu, float t);
/* The roots in [-1e-10, 1.000001] of a Bezier segment's x polynomial (x values q0..q3) minus x,
 * by the cubic formula, in the formula's order; returns their count (at most 3). */
int bezier_solve_time(float x, float q0, float q1, float q2, float q3, float roots[3]);
/* The root evaluation uses, the first of those (found without the formula where the polynomial
 * rises over the segment); false when there is none. */
bool bezier_solve_time_first(float x, float q0, float q1, float q2, float q3, float *r_root);

/* Fills the curve-path slots of the geometry kernel's and the kernel's hook tables. */
void QKE_curve_path_hooks_install(void);
