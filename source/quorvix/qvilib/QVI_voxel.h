/* Sampling a regular 3-D grid of floats (voxel-data textures, volumes). The value of cell
 * (i, j, k) is data[i + res[0] * (j + res[1] * k)]; positions are in the unit cube, and every
 * sample index is clamped to the grid, so positions outside it repeat the border cells.
 * All return 0 for a null grid or a resolution below 1 on any axis. Thread-safe. */
#pragma once

/* The value of the cell holding the position. */
float QVI_voxel_sample_nearest(const float *data, const int res[3], const float co[3]);
/* Trilinear between the eight nearest cell centres. */
float QVI_voxel_sample_trilinear(const float *data, const int res[3], const float co[3]);
/* Quadratic B-spline over the 3 x 3 x 3 cells around the position. */
float QVI_voxel_sample_triquadratic(const float *data, const int res[3], const float co[3]);
/* Over the 4 x 4 x 4 cells around the position: uniform cubic B-spline weights when bspline is
 * non-zero (smooth, not interpolating), else Catmull-Rom (interpolating). */
float QVI_voxel_sample_tricubic(const float *data, const int res[3], const float co[3],
                                int bspline);
