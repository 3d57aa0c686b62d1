/* The speed preparation steps of vector blur. */
#pragma once

#include <cstddef>

/* dst gets each of the two vectors per pixel of src shortened by minspeed, zero when at most
 * minspeed long. */
void vector_speed_minimum_apply(float *dst, const float *src, size_t pixels, float minspeed);
/* grid ((width + 1) x (height + 1) corners, 4 floats each) gets per corner the smallest non-zero
 * previous and next vector of the pixels around it, limited to maxspeed when above 0. */
void vector_corner_speeds_compute(float *grid, const float *speed, int width, int height,
                                  float maxspeed);
