/* Curve mappings (up to four transfer curves through control points, evaluated through a
 * 257-entry table), the image editor's scopes, and float-to-byte pixel converters.
 *
 * A mapping belongs to its caller; evaluating may build missing tables, so a mapping shared
 * between threads must be initialised first (QKE_curvemapping_initialize). Tables are sampled
 * from Bezier segments through QKE_curve_hooks; while those are empty no table is built and
 * evaluation returns its input. Allocations are guarded. */
#pragma once

#include "colortools_types.h"

struct ImBuf;

/* The geometry and animation kernels' Bezier helpers. */
struct QKE_CurveHooks {
  /* Writes the coordinate of the cubic with control values q0..q3 at n + 1 equally spaced
   * parameters 0..1 (both ends), each stride bytes after the previous. */
  void (*bezier_forward_differences)(float q0, float q1, float q2, float q3, float *out, int n,
                                     int stride);
  /* Shortens the handles h1 (of p1) and h2 (of p2) so that their x extents do not overlap. */
  void (*bezier_correct_segment)(float p1[2], float h1[2], float h2[2], float p2[2]);
};

extern QKE_CurveHooks QKE_curve_hooks;


/* A mapping with tot curves (at most 4) from (minx, miny) to (maxx, maxy), clipping on. */
CurveMapping *QKE_curvemapping_new(int tot, float minx, float miny, float maxx, float maxy);
/* Frees the mapping with its points and tables; null: nothing. */
void QKE_curvemapping_destroy(CurveMapping *cumap);
/* A deep copy; null for null or on no memory. */
CurveMapping *QKE_curvemapping_duplicate(const CurveMapping *cumap);
/* Stores the levels given (either may be null) and recomputes bwmul. */
void QKE_curvemapping_set_levels(CurveMapping *cumap, const float black[3], const float white[3]);

/* Replaces the points by preset 0..4 (other presets keep the count with zero points) and drops
 * the table. */
void QKE_curvemap_reset(CurveMap *cuma, const rctf *clipr, int preset);
/* Inserts a selected point in x order; the old points are deselected. */
void QKE_curvemap_insert(CurveMap *cuma, float x, float y);
/* Removes the points with any of flag's bits, never the first or the last. */
void QKE_curvemap_remove_flagged(CurveMap *cuma, short flag);
/* Sets (vector 1) or clears the vector-handle bit of the selected points. */
void QKE_curvemap_set_handle_type(CurveMap *cuma, int vector);
/* After an edit of the current curve: clip the selection back inside clipr, sort, remove one
 * pair of doubles when asked, rebuild the table. */
void QKE_curvemapping_changed(CurveMapping *cumap, int remove_doubles);
/* Rebuilds the curve's table over clipr widened to its points. */
void QKE_curvemap_make_table(CurveMap *cuma, const rctf *clipr);
/* The curve at x through its table (x unchanged without one). */
float QKE_curvemap_evaluate(const CurveMap *cuma, float x);
/* Curve number cur (0..3) at x, building its table when missing; x unchanged without one. */
float QKE_curvemapping_evaluate(CurveMapping *cumap, int cur, float x);
/* out[i] = curve i (in[i]). */
void QKE_curvemapping_evaluate_3(CurveMapping *cumap, float out[3], const float in[3]);
/* out[i] = curve i (curve 3 (in[i])). */
void QKE_curvemapping_evaluate_rgb(CurveMapping *cumap, float out[3], const float in[3]);
/* out[i] = curve i ((in[i] - black[i]) * bwmul[i]); the tables must exist. */
void QKE_curvemapping_evaluate_levels_rgb(const CurveMapping *cumap, float out[3],
                                          const float in[3]);
/* Builds every missing table. */
void QKE_curvemapping_initialize(CurveMapping *cumap);
/* *array = new guarded 257 x 4 floats ("CurveMapping"): per sample the table values of curves
 * 0..3, zero where a curve has no table; *size = 257. The caller frees it. */
void QKE_curvemapping_table_rgba(const CurveMapping *cumap, float **array, int *size);
/* Composes curve 3 into the tables of curves 0..2 (restore 0), or puts the plain tables back
 * (restore 1). Callers always restore after use. */
void QKE_curvemapping_premultiply(CurveMapping *cumap, int restore);
/* Shows the mapping in the buffer's byte pixels, computed from its float pixels (which stay
 * unchanged). Nothing for null. */
void QKE_curvemapping_apply_to_buffer(CurveMapping *cumap, ImBuf *ibuf);

/* (y2 - y1) x (x2 - x1) consecutive RGBA float pixels to bytes (no row stride): 0 at or below 0,
 * 255 above 254.5 / 255, else rounded. The sRGB variant encodes R, G, B first. */
void QKE_float_rect_to_bytes_srgb(const float *rectf, unsigned char *rect, int x1, int x2, int y1,
                                  int y2);
void QKE_float_rect_to_bytes(const float *rectf, unsigned char *rect, int x1, int x2, int y1,
                             int y2);

/* Scopes. */

/* Defaults: accuracy 30 %, heights 100, alphas 0.3, RGB histogram, not up to date. */
void QKE_scopes_init(Scopes *scopes);
/* Recomputes histogram, waveform and vectorscope of a 3- or 4-channel buffer unless up to
 * date; use_color_management encodes float pixels to sRGB first. */
void QKE_scopes_update(Scopes *scopes, const ImBuf *ibuf, int use_color_management);
/* Frees the point arrays. */
void QKE_scopes_free(Scopes *scopes);
