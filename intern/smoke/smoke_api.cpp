/* The flat functions over the grid solver. */
#include "smoke_API.h"

#include <cstdio>

#include "FLUID_3D.h"

FLUID_3D *smoke_solver_new(const int res[3], const float p0[3], float dt)
{
  if (res[0] < 3 || res[1] < 3 || res[2] < 3) {
    std::fprintf(stderr, "smoke: a domain of %d x %d x %d cells is too flat to simulate\n", res[0],
                 res[1], res[2]);
    return nullptr;
  }
  const size_t bytes = FLUID_3D::gridBytes(res);
  FLUID_3D *fluid = bytes ? new FLUID_3D(res, p0, dt) : nullptr;
  if (!fluid || !fluid->allocated()) {
    delete fluid;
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

void smoke_solver_dissolve(FLUID_3D *fluid, int speed, int logarithmic)
{
  const float d = 1.0f / float(speed);
  float *density = fluid->density, *heat = fluid->heat;
  for (int i = 0; i < fluid->cellCount; i++) {
    if (logarithmic) {
      density[i] *= 1.0f - d;
      heat[i] *= 1.0f - d;
    }
    else {
      density[i] -= d;
      if (heat[i] > -d && heat[i] < d) {
        heat[i] = 0.0f;
      }
      else {
        heat[i] += heat[i] > 0.0f ? -d : d;
      }
    }
    if (density[i] < 0.0f) {
      density[i] = 0.0f;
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
