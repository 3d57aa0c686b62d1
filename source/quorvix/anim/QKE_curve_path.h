/* Curve paths: a curve object's first spline resampled into evenly spaced points, and the
 * position, direction, orientation, radius and weight at a parameter between 0 and 1. The table
 * is rebuilt by curve display building after the bevel lists. Main thread only. */
#pragma once

struct Object;

struct CurvePathPoint {
  float position[4]; /* x, y, z in the curve object's space, then the tilt */
  float rotation[4];
  float point_radius;
  float point_weight;
};

/* Run-time record held by a curve's path. */
struct Path {
  int point_count;
  CurvePathPoint *points;
  float total_length; /* of the bevel polyline, a closed spline's closing segment included */
};

/* Rebuilds the path of a curve object; other objects and null do nothing. */
void QKE_curve_path_build(Object *ob);
/* 1 with the sample at t; 0 without writing when ob is not a curve, has no path table or no
 * bevel points. rotation, radius and weight may be null. */
int QKE_curve_path_point_at(Object *ob, float t, float position[4], float direction[3],
                            float rotation[4], float *radius, float *weight);
void QKE_curve_path_free(Path *path);
/* index brought inside [low, high]: wrapped when cyclic, clamped otherwise. */
int curve_path_index_wrap(int low, int high, int index, int cyclic);
