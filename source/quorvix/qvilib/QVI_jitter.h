/* Jitter tables: n well-spread sample positions in the unit square for antialiasing,
 * accumulation and soft shadows. A table is 2n floats, x y after each other. */
#pragma once

/* Fills table with n points in [-0.5, 0.5)^2, the same for the same n; returns 2n, or 0 (table
 * untouched) for n <= 0, for 2n beyond an int or when memory runs out. Reseeds the program-wide
 * random state, so call from the main thread. */
int QVI_jitter_init(float *table, int n);
/* One relaxation step pushing points apart within radius, on the wrapped unit square; work is
 * scratch space of 2n floats. Results wrap into [0, 1). */
void QVI_jitter_spread(float *table, float *work, int n, float radius);
/* One smoothing step, per axis, within radius; work as above. Results wrap into [0, 1). */
void QVI_jitter_smooth(float *table, float *work, int n, float radius);
