/* A solver fixture for the smoke tests: default buoyancy bound, grids indexed by cell. */
#pragma once

#include <memory>

#include "FLUID_3D.h"
#include "smoke_API.h"

struct SmokeSolver {
  float alpha = -0.001f, beta = 0.1f;
  std::unique_ptr<FLUID_3D> fluid;

  SmokeSolver(int rx, int ry, int rz)
  {
    const int res[3] = {rx, ry, rz};
    const float p0[3] = {0.0f, 0.0f, 0.0f};
    fluid.reset(smoke_solver_new(res, p0, 0.1f));
    fluid->bindBuoyancy(&alpha, &beta);
  }
  FLUID_3D *operator->() const { return fluid.get(); }
  int at(int x, int y, int z) const
  {
    return smoke_cell_index(x, fluid->resX, y, fluid->resY, z);
  }
  /* Every interior cell free, every face cell free too (no walls). */
  void clear_obstacles() const
  {
    for (int i = 0; i < fluid->cellCount; i++) {
      fluid->obstacles[i] = 0;
    }
  }
};
