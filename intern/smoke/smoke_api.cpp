/* The flat functions over the grid solver. */
#include "smoke_API.h"

#include <cstdio>

#include "FLUID_3D.h"
#include "WTURBULENCE.h"

// The flatness check comes before gridBytes, so the size is worked out only for axes of at least 3
// cells. The caller owns the result and frees it with smoke_solver_delete.
FLUID_3D *smoke_solver_new(const int res[3], const float p0[3], float dt)
{
  if (res[0] < 3 || res[1] < 3 || res[2] < 3) {
    std::fprintf(stderr, "smoke: a domain of %d x %d x %d cells is too flat to simulate\n", res[0],
                 res[1], res[2]);
    return nullptr;
  }
  const size_t bytes = FLUID_3D::gridBytes(res);
  // A size of 0 means the grids do not fit, and the constructor is then not run. The test below
  // also catches grids that could not be allocated inside the constructor; one delete serves both
  // cases because deleting null does nothing.
  FLUID_3D *fluid = bytes ? new FLUID_3D(res, p0, dt) : nullptr;
  if (!fluid || !fluid->allocated()) {
    delete fluid;
    // The product starts from a double, so it cannot overflow an int: 4096 x 4096 x 4096 is about
    // 6.9e10 cells. Each cell counts 4 bytes per float grid plus 1 byte for the obstacles.
    std::fprintf(stderr, "smoke: not enough memory for a domain of %d x %d x %d cells (%.0f MB)\n",
                 res[0], res[1], res[2],
                 double(res[0]) * res[1] * res[2] * (FLUID_3D::kFloatGrids * 4 + 1) / 1048576.0);
    return nullptr;
  }
  return fluid;
}

void smoke_solver_delete(FLUID_3D *fluid)
{
  delete fluid;
}

void smoke_solver_bind_buoyancy(FLUID_3D *fluid, const float *alpha, const float *beta)
{
  fluid->bindBuoyancy(alpha, beta);
}

void smoke_solver_step(FLUID_3D *fluid)
{
  fluid->advance();
}

// Shared by the coarse and the fine density. With d = 0.2 a density of 1.0 drops to 0.8 in both
// modes; the next call gives 0.6 linearly but 0.64 logarithmically. A linear step can pass zero,
// as 0.1 - 0.2 does, hence the clamp.
static void dissolve_density(float *density, int cells, float d, int logarithmic)
{
  for (int i = 0; i < cells; i++) {
    density[i] = logarithmic ? density[i] * (1.0f - d) : density[i] - d;
    if (density[i] < 0.0f) {
      density[i] = 0.0f;
    }
  }
}

void smoke_solver_dissolve(FLUID_3D *fluid, int speed, int logarithmic)
{
  const float d = 1.0f / float(speed);
  dissolve_density(fluid->density, fluid->cellCount, d, logarithmic);
  float *heat = fluid->heat;
  for (int i = 0; i < fluid->cellCount; i++) {
    if (logarithmic) {
      heat[i] *= 1.0f - d;
    }
    else if (heat[i] > -d && heat[i] < d) {
      heat[i] = 0.0f;
    }
    else {
      heat[i] += heat[i] > 0.0f ? -d : d;
    }
  }
}

float *smoke_solver_density(FLUID_3D *fluid)
{
  return fluid->density;
}
float *smoke_solver_heat(FLUID_3D *fluid)
{
  return fluid->heat;
}
float *smoke_solver_velocity_x(FLUID_3D *fluid)
{
  return fluid->velX;
}
float *smoke_solver_velocity_y(FLUID_3D *fluid)
{
  return fluid->velY;
}
float *smoke_solver_velocity_z(FLUID_3D *fluid)
{
  return fluid->velZ;
}
float *smoke_solver_force_x(FLUID_3D *fluid)
{
  return fluid->forceX;
}
float *smoke_solver_force_y(FLUID_3D *fluid)
{
  return fluid->forceY;
}
float *smoke_solver_force_z(FLUID_3D *fluid)
{
  return fluid->forceZ;
}
unsigned char *smoke_solver_obstacles(FLUID_3D *fluid)
{
  return fluid->obstacles;
}

void smoke_solver_arrays(FLUID_3D *fluid, float **density, float **density_prev, float **heat,
                         float **heat_prev, float **vx, float **vy, float **vz, float **vx_prev,
                         float **vy_prev, float **vz_prev, unsigned char **obstacles)
{
  *density = fluid->density;
  *density_prev = fluid->densityPrev;
  *heat = fluid->heat;
  *heat_prev = fluid->heatPrev;
  *vx = fluid->velX;
  *vy = fluid->velY;
  *vz = fluid->velZ;
  *vx_prev = fluid->velPrevX;
  *vy_prev = fluid->velPrevY;
  *vz_prev = fluid->velPrevZ;
  *obstacles = fluid->obstacles;
}

WTURBULENCE *smoke_upres_new(const int res[3], int amplification, int noise)
{
  // This null comes without a message, unlike the one for grids that do not fit.
  if (amplification <= 0) {
    return nullptr;
  }
  WTURBULENCE *wt = WTURBULENCE::gridBytes(res, amplification)
                        ? new WTURBULENCE(res[0], res[1], res[2], amplification, noise)
                        : nullptr;
  if (!wt || !wt->allocated()) {
    delete wt;
    std::fprintf(stderr,
                 "smoke: not enough memory for the high resolution of %d x %d x %d cells "
                 "amplified %d times\n",
                 res[0], res[1], res[2], amplification);
    return nullptr;
  }
  return wt;
}

void smoke_upres_delete(WTURBULENCE *wt)
{
  delete wt;
}

void smoke_upres_bind_strength(WTURBULENCE *wt, const float *strength)
{
  wt->bindStrength(strength);
}

void smoke_upres_step(WTURBULENCE *wt, FLUID_3D *fluid)
{
  // Dividing by the cell size turns the time step into cells per unit of velocity: a step of 0.1
  // with cells of 1/7 gives 0.7. The grid addresses are read afresh on each call because the
  // solver swaps its grids.
  wt->advance(fluid->timeStep / fluid->cellSize, fluid->velX, fluid->velY, fluid->velZ,
              fluid->obstacles);
}

void smoke_upres_dissolve(WTURBULENCE *wt, int speed, int logarithmic)
{
  // The previous fine density keeps its values. Unlike the getters below, this needs a turbulence
  // that is not null.
  dissolve_density(wt->densityBig, wt->totalCellsBig, 1.0f / float(speed), logarithmic);
}

float *smoke_upres_density(WTURBULENCE *wt)
{
  return wt ? wt->densityBig : nullptr;
}

void smoke_upres_resolution(WTURBULENCE *wt, int res[3])
{
  if (wt) {
    res[0] = wt->xResBig;
    res[1] = wt->yResBig;
    res[2] = wt->zResBig;
  }
}

void smoke_upres_arrays(WTURBULENCE *wt, float **density, float **density_prev, float **tcu,
                        float **tcv, float **tcw)
{
  if (!wt) {
    return;
  }
  *density = wt->densityBig;
  *density_prev = wt->densityBigPrev;
  *tcu = wt->texU;
  *tcv = wt->texV;
  *tcw = wt->texW;
}
