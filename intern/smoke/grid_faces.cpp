/* Face conditions of the smoke grids: zeroed (walls), copied from the adjacent inner layer
 * (free slip for scalars), or open (taken from two layers inside, outflow only). */
#include "grid_ops.h"

#include "smoke_API.h"

namespace {

/* Calls f(face cell, its inner neighbour at depth 1, at depth 2, high side) for both faces of
 * one axis. The z faces are visited only where the slabs z = 0 and z = rz - 1 lie in the range. */
template <typename F> void for_faces(const int res[3], int axis, int z0, int z1, F f)
{
  const int rx = res[0], ry = res[1], rz = res[2];
  if (axis == 2) {
    const int slab = rx * ry;
    for (int i = 0; i < slab; i++) {
      if (z0 <= 0 && 0 < z1) {
        f(i, i + slab, i + 2 * slab, false);
      }
      if (z0 <= rz - 1 && rz - 1 < z1) {
        const int top = i + (rz - 1) * slab;
        f(top, top - slab, top - 2 * slab, true);
      }
    }
    return;
  }
  const int s = axis == 0 ? 1 : rx;
  for (int z = z0; z < z1; z++) {
    const int lines = axis == 0 ? ry : rx;
    for (int l = 0; l < lines; l++) {
      const int low = axis == 0 ? smoke_cell_index(0, rx, l, ry, z) : smoke_cell_index(l, rx, 0, ry, z);
      const int high = low + (res[axis] - 1) * s;
      f(low, low + s, low + 2 * s, false);
      f(high, high - s, high - 2 * s, true);
    }
  }
}

void zero_faces(float *grid, const int res[3], int axis, int z0, int z1)
{
  for_faces(res, axis, z0, z1, [&](int i, int, int, bool) { grid[i] = 0.0f; });
}

void copy_faces(float *grid, const int res[3], int axis, int z0, int z1)
{
  for_faces(res, axis, z0, z1, [&](int i, int in1, int, bool) { grid[i] = grid[in1]; });
}

void open_faces(float *grid, const int res[3], int axis, int z0, int z1)
{
  for_faces(res, axis, z0, z1, [&](int i, int, int in2, bool) { grid[i] = grid[in2]; });
  for_faces(res, axis, z0, z1, [&](int i, int in1, int, bool high) {
    if (!high) {
      return;
    }
    if (grid[i] < 0.0f) {
      grid[i] = 0.0f;
    }
    if (grid[in1] < 0.0f) {
      grid[in1] = 0.0f;
    }
  });
}

} // namespace

void grid_zero_faces_x(float *grid, const int res[3], int z0, int z1)
{
  zero_faces(grid, res, 0, z0, z1);
}
void grid_zero_faces_y(float *grid, const int res[3], int z0, int z1)
{
  zero_faces(grid, res, 1, z0, z1);
}
void grid_zero_faces_z(float *grid, const int res[3], int z0, int z1)
{
  zero_faces(grid, res, 2, z0, z1);
}
void grid_zero_faces(float *grid, const int res[3], int z0, int z1)
{
  grid_zero_faces_x(grid, res, z0, z1);
  grid_zero_faces_y(grid, res, z0, z1);
  grid_zero_faces_z(grid, res, z0, z1);
}
void grid_copy_faces_x(float *grid, const int res[3], int z0, int z1)
{
  copy_faces(grid, res, 0, z0, z1);
}
void grid_copy_faces_y(float *grid, const int res[3], int z0, int z1)
{
  copy_faces(grid, res, 1, z0, z1);
}
void grid_copy_faces_z(float *grid, const int res[3], int z0, int z1)
{
  copy_faces(grid, res, 2, z0, z1);
}
void grid_open_faces_x(float *grid, const int res[3], int z0, int z1)
{
  open_faces(grid, res, 0, z0, z1);
}
void grid_open_faces_y(float *grid, const int res[3], int z0, int z1)
{
  open_faces(grid, res, 1, z0, z1);
}
void grid_open_faces_z(float *grid, const int res[3], int z0, int z1)
{
  open_faces(grid, res, 2, z0, z1);
}
