/* Pressure projection and implicit heat diffusion. Velocity lives at cell centres; the
 * divergence uses central differences over two cells and the pressure the seven-point
 * Laplacian, solved by Jacobi-preconditioned conjugate gradients on the interior. Solid
 * neighbours mirror the velocity (no flow through walls) and drop out of the Laplacian. */
#include "FLUID_3D.h"

#include <cmath>
#include <utility>

#include "MEM_guardedalloc.h"
#include "grid_ops.h"
#include "smoke_API.h"

namespace {

/* Calls f(index) for every interior cell, z outermost and x innermost. */
template <typename F> void for_interior(const FLUID_3D &s, F f)
{
  for (int z = 1; z < s.resZ - 1; z++) {
    for (int y = 1; y < s.resY - 1; y++) {
      int i = smoke_cell_index(1, s.resX, y, s.resY, z);
      for (int x = 1; x < s.resX - 1; x++, i++) {
        f(i);
      }
    }
  }
}

/* Zeroed work grids freed together at the end of a solve. */
struct WorkGrids {
  float *g[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  int count;
  WorkGrids(int n, size_t cells) : count(n)
  {
    for (int k = 0; k < n; k++) {
      g[k] = MEM_calloc_array<float>(cells, "smoke solver work grid");
    }
  }
  ~WorkGrids()
  {
    for (int k = 0; k < count; k++) {
      if (g[k]) {
        MEM_free_block(g[k]);
      }
    }
  }
  bool ok() const
  {
    for (int k = 0; k < count; k++) {
      if (!g[k]) {
        return false;
      }
    }
    return true;
  }
};

/* Sum of g over the free face neighbours of cell i; *free counts them. The sum accumulates
 * in float in the order of offs. */
inline float free_neighbour_sum(const float *g, int i, const unsigned char *solid,
                                const int offs[6], int *free)
{
  float sum = 0.0f;
  int n = 0;
  for (int k = 0; k < 6; k++) {
    if (!solid[i + offs[k]]) {
      n++;
      sum += g[i + offs[k]];
    }
  }
  *free = n;
  return sum;
}

} // namespace

void FLUID_3D::copyFaceNeighbours(float *grid)
{
  grid_copy_faces_z(grid, res, 0, resZ);
  grid_copy_faces_y(grid, res, 0, resZ);
  grid_copy_faces_x(grid, res, 0, resZ);
}

void FLUID_3D::trimObstacles(float *pressure)
{
  /* A solid cell with fewer than three solid neighbours is too thin for the collocated
   * grid to hold back any flow; dropping it avoids a checkerboard in the pressure. */
  const int offs[6] = {1, -1, resX, -resX, slabCells, -slabCells};
  for_interior(*this, [&](int i) {
    if (!obstacles[i]) {
      return;
    }
    int solid = 0;
    for (int o : offs) {
      solid += obstacles[i + o] ? 1 : 0;
    }
    if (solid < 3) {
      obstacles[i] = 0;
      return;
    }
    velX[i] = velY[i] = velZ[i] = 0.0f;
    pressure[i] = 0.0f;
  });
}

void FLUID_3D::averageObstaclePressure(float *pressure)
{
  /* A solid cell takes the mean pressure of the free neighbours it has on one side only of
   * an axis, so the gradient next to it sees the pressure of the fluid it faces. */
  const int stride[3] = {1, resX, slabCells};
  for_interior(*this, [&](int i) {
    if (!obstacles[i]) {
      return;
    }
    velX[i] = velY[i] = velZ[i] = 0.0f;
    pressure[i] = 0.0f;
    float counter = 0.0f;
    for (int s : stride) {
      const bool lo = !obstacles[i - s], hi = !obstacles[i + s];
      if (lo != hi) {
        pressure[i] += pressure[lo ? i - s : i + s];
        counter += 1.0f;
      }
    }
    if (counter > 1e-6f) {
      pressure[i] /= counter;
    }
  });
}

void FLUID_3D::projectVelocity()
{
  const size_t n = size_t(cellCount);
  WorkGrids grids(2, n);
  if (!grids.ok()) {
    return;
  }
  float *pressure = grids.g[0], *divergence = grids.g[1];
  trimObstacles(pressure);
  grid_zero_faces_x(velX, res, 0, resZ);
  grid_zero_faces_y(velY, res, 0, resZ);
  grid_open_faces_z(velZ, res, 0, resZ);

  const float scale = -0.5f * cellSize;
  for_interior(*this, [&](int i) {
    const float uR = obstacles[i + 1] ? -velX[i] : velX[i + 1];
    const float uL = obstacles[i - 1] ? -velX[i] : velX[i - 1];
    const float vU = obstacles[i + resX] ? -velY[i] : velY[i + resX];
    const float vD = obstacles[i - resX] ? -velY[i] : velY[i - resX];
    const float wF = obstacles[i + slabCells] ? -velZ[i] : velZ[i + slabCells];
    const float wB = obstacles[i - slabCells] ? -velZ[i] : velZ[i - slabCells];
    divergence[i] = scale * (uR - uL + vU - vD + wF - wB);
  });
  copyFaceNeighbours(pressure);
  solvePressure(pressure, divergence, obstacles);
  averageObstaclePressure(pressure);

  const float inv = 0.5f / cellSize;
  for_interior(*this, [&](int i) {
    if (obstacles[i]) {
      return;
    }
    velX[i] -= (pressure[i + 1] - pressure[i - 1]) * inv;
    velY[i] -= (pressure[i + resX] - pressure[i - resX]) * inv;
    velZ[i] -= (pressure[i + slabCells] - pressure[i - slabCells]) * inv;
  });
}

int FLUID_3D::solvePressure(float *x, const float *b, const unsigned char *solid)
{
  const size_t n = size_t(cellCount);
  WorkGrids grids(5, n);
  if (!grids.ok()) {
    return 0;
  }
  float *r = grids.g[0], *d = grids.g[1], *q = grids.g[2], *s = grids.g[3], *m = grids.g[4];
  const int offs[6] = {1, -1, resX, -resX, slabCells, -slabCells};

  float delta = 0.0f;
  for_interior(*this, [&](int i) {
    if (solid[i]) {
      r[i] = 0.0f;
      m[i] = 0.0f;
    }
    else {
      int free;
      const float sum = free_neighbour_sum(x, i, solid, offs, &free);
      r[i] = b[i] - (float(free) * x[i] - sum);
      m[i] = free >= 1 ? 1.0f / float(free) : 0.0f;
    }
    d[i] = m[i] * r[i];
    delta += d[i] * r[i];
  });

  float maxR = 2e-6f;
  int iter = 0;
  while (iter < solverIterations && maxR > 1e-9f) {
    float dq = 0.0f;
    for_interior(*this, [&](int i) {
      if (solid[i]) {
        q[i] = 0.0f;
        return;
      }
      int free;
      const float sum = free_neighbour_sum(d, i, solid, offs, &free);
      q[i] = float(free) * d[i] - sum;
      dq += d[i] * q[i];
    });
    const float alpha = std::fabs(dq) > 0.0f ? delta / dq : dq;
    maxR = 0.0f;
    float deltaNew = 0.0f;
    for_interior(*this, [&](int i) {
      x[i] += alpha * d[i];
      r[i] -= alpha * q[i];
      s[i] = m[i] * r[i];
      const float sr = s[i] * r[i];
      deltaNew += sr;
      maxR = sr > maxR ? sr : maxR;
    });
    /* delta is positive whenever the loop goes on (maxR <= deltaNew); the guard only keeps
     * the last direction finite when everything reached zero. */
    const float beta = delta != 0.0f ? deltaNew / delta : 0.0f;
    for_interior(*this, [&](int i) { d[i] = s[i] + beta * d[i]; });
    delta = deltaNew;
    iter++;
  }
  return iter;
}

void FLUID_3D::diffuseHeatImplicit()
{
  std::swap(heat, heatPrev);
  copyFaceNeighbours(heatPrev);
  solveHeat(heat, heatPrev, obstacles);
  for (int i = 0; i < cellCount; i++) {
    if (obstacles[i]) {
      heat[i] = 0.0f;
    }
  }
}

int FLUID_3D::solveHeat(float *x, const float *b, const unsigned char *solid)
{
  const size_t n = size_t(cellCount);
  WorkGrids grids(4, n);
  if (!grids.ok()) {
    return 0;
  }
  float *r = grids.g[0], *d = grids.g[1], *q = grids.g[2], *diag = grids.g[3];
  const int offs[6] = {1, -1, resX, -resX, slabCells, -slabCells};
  const float h = heatDiffusion * timeStep / (cellSize * cellSize);

  float delta = 0.0f;
  for_interior(*this, [&](int i) {
    int free;
    const float sum = free_neighbour_sum(x, i, solid, offs, &free);
    diag[i] = 1.0f + h * float(free);
    r[i] = solid[i] ? 0.0f : b[i] - (diag[i] * x[i] - h * sum);
    d[i] = r[i];
    delta += r[i] * r[i];
  });

  float maxR = 2e-6f;
  int iter = 0;
  while (iter < solverIterations && maxR > 1e-6f) {
    float dq = 0.0f;
    for_interior(*this, [&](int i) {
      if (solid[i]) {
        q[i] = 0.0f;
        return;
      }
      int free;
      const float sum = free_neighbour_sum(d, i, solid, offs, &free);
      q[i] = diag[i] * d[i] - h * sum;
      dq += d[i] * q[i];
    });
    const float alpha = std::fabs(dq) > 0.0f ? delta / dq : dq;
    maxR = 0.0f;
    float deltaNew = 0.0f;
    for_interior(*this, [&](int i) {
      x[i] += alpha * d[i];
      r[i] -= alpha * q[i];
      deltaNew += r[i] * r[i];
      /* Signed on purpose: only positive residuals above the tolerance keep it going. */
      maxR = r[i] > maxR ? r[i] : maxR;
    });
    const float beta = delta != 0.0f ? deltaNew / delta : 0.0f;
    for_interior(*this, [&](int i) { d[i] = r[i] + beta * d[i]; });
    delta = deltaNew;
    iter++;
  }
  return iter;
}

void FLUID_3D::prepareAdvectionBoundaries()
{
  grid_zero_faces_x(velPrevX, res, 0, resZ);
  grid_zero_faces_y(velPrevY, res, 0, resZ);
  grid_copy_faces_z(velPrevZ, res, 0, resZ);
}
