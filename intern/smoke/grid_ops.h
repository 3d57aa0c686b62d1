/* Operations on float grids in smoke_cell_index order, shared by the solver and the
 * turbulence. Each takes the resolution and a range of z slabs [z0, z1). */
#pragma once

/* Face conditions. */
void grid_zero_faces_x(float *grid, const int res[3], int z0, int z1);
void grid_zero_faces_y(float *grid, const int res[3], int z0, int z1);
void grid_zero_faces_z(float *grid, const int res[3], int z0, int z1);
void grid_zero_faces(float *grid, const int res[3], int z0, int z1);
void grid_copy_faces_x(float *grid, const int res[3], int z0, int z1);
void grid_copy_faces_y(float *grid, const int res[3], int z0, int z1);
void grid_copy_faces_z(float *grid, const int res[3], int z0, int z1);
/* Faces take the value two cells inside; then negative values in the two outermost layers of
 * the high side become 0 (flow may leave there, not come in). */
void grid_open_faces_x(float *grid, const int res[3], int z0, int z1);
void grid_open_faces_y(float *grid, const int res[3], int z0, int z1);
void grid_open_faces_z(float *grid, const int res[3], int z0, int z1);

/* Trilinear samples; the point is clamped to [0.5, r - 1.5] on each axis. */
float grid_sample_trilinear(const float *grid, const float p[3], const int res[3]);
float grid_sample_trilinear_bytes(const unsigned char *grid, const float p[3], const int res[3]);
void grid_sample_trilinear3(const float *gx, const float *gy, const float *gz, const float p[3],
                            const int res[3], float out[3]);

/* Semi-Lagrangian advection of src into dst by dt0 cells per unit velocity. */
void grid_advect_back(float dt0, const float *vx, const float *vy, const float *vz,
                      const float *src, float *dst, const int res[3], int z0, int z1);
/* MacCormack correction of `forward` (the grid_advect_back result of `old`) into dst, with
 * extrema clamping and the first-order fallback near the faces and obstacles (none allowed). */
void grid_advect_maccormack(float dt0, const float *vx, const float *vy, const float *vz,
                            const float *old, float *dst, const float *forward, float *scratch,
                            const int res[3], const unsigned char *obstacles, int z0, int z1);
void grid_clamp_extrema(float dt0, const float *vx, const float *vy, const float *vz,
                        const float *old, float *dst, const int res[3], int z0, int z1);
void grid_clamp_outside_rays(float dt0, const float *vx, const float *vy, const float *vz,
                             float *dst, const int res[3], const unsigned char *obstacles,
                             const float *forward, int z0, int z1);
