/* A free-surface solver over the unit box with a box of water in its corner, set up as the
 * reference runs do: the lattice gravity given through g*, the viscosity from the relaxation. */

#pragma once

#include "lbm_fsgr_solver.h"
#include "scene/attribute_list.h"
#include "scene/geometry_scene.h"
#include "scene/parametrizer.h"
#include "scene/sim_globals.h"
#include "../intern/fluid/tests/geometry_object_double.h"

#include <cmath>

struct WaterBox {
  lbxAttrList attrs;
  Parametrizer param;
  lbxSimGlobals globals;
  lbxScene scene{&globals, false};
  GeometryObjectDouble water;
  LbmFsgrSolver *solver = static_cast<LbmFsgrSolver *>(createLbmSolver());
  bool ready = false;

  /* size cells a side on the finest level; water fills [0, water_max]; csmago < 0 keeps the
   * solver's own Smagorinsky constant. */
  WaterBox(int size, double lattice_gravity, float omega, const lbxVec3f &water_max,
           int max_refine, float csmago)
  {
    const double dx = 1.0 / size;
    const double dt = std::sqrt(lattice_gravity * dx / 9.81);
    param.setDomainSize(1.0);
    param.setAniFrameTime(0.01);
    param.setViscosity((2.0 / omega - 1.0) / 6.0 * dx * dx / dt);
    param.setGravity(0.0, 0.0, -9.81);
    param.setNormalizedGStar(lattice_gravity * size);
    water.mGeoInitType = FGI_FLUID;
    water.boxMin = lbxVec3f(0.0f);
    water.boxMax = water_max;
    scene.addGeoObject(&water);
    scene.buildScene(0.0, false);
    globals.mpSimulationScene = &scene;
    solver->mpSifAttrs = &attrs;
    solver->mpParametrizer = &param;
    solver->mpGlobals = &globals;
    solver->parseStdAttrList();
    solver->mMaxRefine = max_refine;
    solver->mTimeAdap = 0;
    if (csmago >= 0.0f) {
      solver->mInitialCsmago = csmago;
    }
    solver->mSizeX = solver->mSizeY = solver->mSizeZ = size;
    solver->mGeoStart = lbxVec3f(0.0f);
    solver->mGeoEnd = lbxVec3f(1.0f);
    ready = solver->initializeSolverMemory() && solver->initializeSolverGrids() &&
            solver->initializeSolverPostin();
  }
  ~WaterBox() { delete solver; }
  WaterBox(const WaterBox &) = delete;
  WaterBox &operator=(const WaterBox &) = delete;
};
