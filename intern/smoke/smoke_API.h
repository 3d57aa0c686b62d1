/* Flat interface of the smoke solver: everything outside the library reaches the grid solver
 * only through these functions, with plain pointers.
 *
 * Grids are flat arrays with x fastest (smoke_cell_index). Float grids hold 32-bit floats, the
 * obstacle grid one byte per cell (0 free, nonzero solid). The solver swaps its current and
 * previous grids during a step, so returned grid addresses are valid only until the next step:
 * callers ask again after every step. Single-threaded; one solver is used by one thread. */
#pragma once

struct FLUID_3D;
struct WTURBULENCE;

/* Index of the cell (x, y, z) in a grid of rx by ry by any number of slabs. */
inline int smoke_cell_index(int x, int rx, int y, int ry, int z)
{
  return x + rx * (y + ry * z);
}

/* New grid solver of res[0] x res[1] x res[2] cells with the domain corner p0 and a fixed time
 * step. Null, with one line on stderr, when an axis has fewer than 3 cells or the grids do not
 * fit in memory (the size is computed in 64 bits before anything is allocated). */
FLUID_3D *smoke_solver_new(const int res[3], const float p0[3], float dt);
/* Frees the solver and its grids; null does nothing. */
void smoke_solver_delete(FLUID_3D *fluid);
/* The solver keeps both addresses and reads them at every step; they must outlive it. */
void smoke_solver_bind_buoyancy(FLUID_3D *fluid, const float *alpha, const float *beta);
/* One simulation step; buoyancy must be bound first. */
void smoke_solver_step(FLUID_3D *fluid);
/* Fades the current density and heat over `speed` frames (speed >= 1), linearly or, with
 * `logarithmic` set, by a constant factor. The previous-step grids are not touched. */
void smoke_solver_dissolve(FLUID_3D *fluid, int speed, int logarithmic);

float *smoke_solver_density(FLUID_3D *fluid);
float *smoke_solver_heat(FLUID_3D *fluid);
float *smoke_solver_velocity_x(FLUID_3D *fluid);
float *smoke_solver_velocity_y(FLUID_3D *fluid);
float *smoke_solver_velocity_z(FLUID_3D *fluid);
/* Forces the sources write before a step; the step clears them. */
float *smoke_solver_force_x(FLUID_3D *fluid);
float *smoke_solver_force_y(FLUID_3D *fluid);
float *smoke_solver_force_z(FLUID_3D *fluid);
unsigned char *smoke_solver_obstacles(FLUID_3D *fluid);

/* The grids the point cache stores, in its order: density, previous density, heat, previous
 * heat, velocity x, y, z, previous velocity x, y, z, obstacles. */
void smoke_solver_arrays(FLUID_3D *fluid, float **density, float **density_prev, float **heat,
                         float **heat_prev, float **vx, float **vy, float **vz, float **vx_prev,
                         float **vy_prev, float **vz_prev, unsigned char **obstacles);

/* New wavelet turbulence over a solver of res cells, `amplification` times finer; null for
 * amplification 0 (nothing allocated) and, with one line on stderr, when its grids do not fit.
 * Noise methods other than 2 and 4 share the process's tile "noise.wavelets" in the current
 * folder, generating and saving it when it is missing or unusable. */
WTURBULENCE *smoke_upres_new(const int res[3], int amplification, int noise);
/* Null does nothing. */
void smoke_upres_delete(WTURBULENCE *wt);
/* The turbulence reads *strength at every step; it must outlive it. */
void smoke_upres_bind_strength(WTURBULENCE *wt, const float *strength);
/* One step driven by the solver's current velocity and obstacles. */
void smoke_upres_step(WTURBULENCE *wt, FLUID_3D *fluid);
/* Fades the fine density as smoke_solver_dissolve fades the density. */
void smoke_upres_dissolve(WTURBULENCE *wt, int speed, int logarithmic);
/* Null for no turbulence. */
float *smoke_upres_density(WTURBULENCE *wt);
/* Writes the fine resolution; leaves res untouched for no turbulence. */
void smoke_upres_resolution(WTURBULENCE *wt, int res[3]);
/* The grids the point cache stores: fine density, previous fine density and the texture
 * coordinates u, v, w (solver resolution). Nothing is written for no turbulence. */
void smoke_upres_arrays(WTURBULENCE *wt, float **density, float **density_prev, float **tcu,
                        float **tcv, float **tcw);
