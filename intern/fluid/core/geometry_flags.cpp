/* Cell flags of the finest level from the scene's geometry.
 *
 * 1. the tree over the triangles, the surface points of objects that need them;
 * 2. a time step short enough for the fastest object, shortened once when it is not;
 * 3. object velocities and the static pass over the surface points;
 * 4. an obstacle sweep (obstacles, inflows, outflows), then a fluid sweep over the cells still
 *    empty. Each inside test also gives the distance to the next surface along +x, and the
 *    cells up to it share the tested cell's answer without a test of their own. */
#include "lbm_fsgr_solver.h"

#include "geometry_run_ahead.h"
#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/parametrizer.h"

/* The cell word an obstacle, inflow or outflow object writes; 0 for none. */
static CellFlagType obstacle_word(const lbxGeometryObject &obj, int index, LbmFloat &r_rho,
                                  LbmFloat &r_mass)
{
  const CellFlagType id = CellFlagType(index) << 24;
  r_rho = r_mass = 0.0f;
  switch (obj.getGeoInitType()) {
  case FGI_BNDFREE:
    return id | cCFBnd | cCFBndFreeSlip;
  case FGI_BNDPART:
    return id | cCFBnd | cCFBndPartSlip;
  case FGI_MBNDINFLOW:
    if (obj.getIsAnimated()) {
      return 0;
    }
    r_rho = r_mass = 1.0f;
    return id | cCFFluid | cCFMbndInflow;
  case FGI_MBNDOUTFLOW:
    if (obj.getIsAnimated()) {
      return 0;
    }
    return id | cCFEmpty | cCFMbndOutflow;
  default:
    return id | cCFBnd | cCFBndNoSlip;
  }
}

bool LbmFsgrSolver::initGeometryFlags()
{
  const char *from = "LbmFsgrSolver::initGeometryFlags";
  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  const float w = lev.cellWidth;
  const unsigned int start = currentTimeMs();
  LBX_MSG(from, DM_MSG, 3,
          "Performing geometry init (" << mGeoInitId << ") v" << vectorText(w, w, w) << "\n");
  initGeoTree();
  if (mAllCellsFluid) {
    freeGeoTree();
    return true;
  }
  const size_t objectCount = mpGeoObjects ? mpGeoObjects->size() : 0;

  for (size_t i = 0; i < objectCount; i++) {
    lbxGeometryObject *obj = (*mpGeoObjects)[i];
    const int type = obj->getGeoInitType();
    if ((((type & 0xDC0000) && obj->getIsAnimated()) || (obj->getVolumeInit() & 2)) &&
        !obj->hasMeshAnimation()) {
      LBX_MSG("LbmFsgrSolver::initMovingObstacles", DM_MSG, 9,
              " obj " << obj->getName() << " type " << type << " anim" << obj->getIsAnimated()
                      << " " << obj->getVolumeInit() << "\n");
      obj->initMovingPoints(mSimulationTime, w);
    }
  }

  const double dt = mpParametrizer->getTimestep();
  lbxVec3f vw = getGeoMaxMovementVelocity(mSimulationTime, dt);
  lbxVec3f vl = lbxVec3f(mpParametrizer->calculateLatticeVelocity(lbxVec3d(vw)));
  const lbxVec3f g(lev.gravity[0], lev.gravity[1], lev.gravity[2]);
  const float maxSpeed = norm(g) + norm(vl);
  mpParametrizer->setMaxSpeed(maxSpeed);
  LBX_MSG(from, DM_MSG, 5,
          "Maximum Velocity from geo init="
              << vectorText(vl.x, vl.y, vl.z) << " from mov. obj.=" << vectorText(vw.x, vw.y, vw.z)
              << " , allowed Max=" << mpParametrizer->mTadapMaxSpeed << "\n");
  if (float(mpParametrizer->mTadapMaxSpeed) < maxSpeed) {
    const float newdt = float(dt) * (float(mpParametrizer->mTadapMaxSpeed) / maxSpeed);
    LBX_MSG(from, DM_MSG, 5,
            "Performing reparametrization, newdt=" << newdt << " prevdt=" << dt << " "
                                                   << "\n");
    mpParametrizer->setDesiredTimestep(newdt);
    mpParametrizer->calculateAllMissingValues(mSimulationTime, mQuiet != 0);
    vw = getGeoMaxMovementVelocity(mSimulationTime, mpParametrizer->getTimestep());
    vl = lbxVec3f(mpParametrizer->calculateLatticeVelocity(lbxVec3d(vw)));
    LBX_MSG(from, DM_MSG, 5,
            "New maximum Velocity from geo init=" << vectorText(vl.x, vl.y, vl.z) << "\n");
  }

  recalculateObjectSpeeds();
  initMovingObstacles(true);

  /* An object index without a velocity entry (more objects than fit) moves with nothing. */
  auto velocity_of = [&](int i) {
    return size_t(i) < mObjectVelocities.size() ? mObjectVelocities[size_t(i)] : lbxVec3f();
  };
  auto sample_point = [&](int x, int y, int z) {
    return mGeoStart +
           lbxVec3f(w * 0.5f + float(x) * w, w * 0.5f + float(y) * w, w * 0.5f + float(z) * w);
  };
  int runOver = 0;
  for (int z = 1; z <= lev.sizeZ - 2; z++) {
    for (int y = 1; y <= lev.sizeY - 2; y++) {
      for (int x = 1; x <= lev.sizeX - 2; x++) {
        int id = -1;
        float d = -1.0f;
        const bool inside = isPointInsideGeometry(sample_point(x, y, z), 0xDC0000, id, d, 0);
        CellFlagType word = 0;
        LbmFloat rho = 0.0f, mass = 0.0f;
        if (inside && id >= 0 && size_t(id) < objectCount) {
          word = obstacle_word(*(*mpGeoObjects)[size_t(id)], id, rho, mass);
        }
        if (word) {
          initVelocityCell(F, x, y, z, word, rho, mass, velocity_of(id));
        }
        const int run = geometryRunAhead(d, w, w, x, lev.sizeX - 2);
        for (int k = 1; k <= run; k++) {
          if (word) {
            initVelocityCell(F, x + k, y, z, word, rho, mass, velocity_of(id));
          }
        }
        runOver += run;
        x += run;
      }
    }
  }

  for (int z = 1; z <= lev.sizeZ - 2; z++) {
    for (int y = 1; y <= lev.sizeY - 2; y++) {
      for (int x = 1; x <= lev.sizeX - 2; x++) {
        if (lev.flag(lev.currentSet, x, y, z) != cCFEmpty) {
          continue;
        }
        int id = -1;
        float d = -1.0f;
        const bool inside = isPointInsideGeometry(sample_point(x, y, z), FGI_FLUID, id, d, 0);
        if (inside) {
          initVelocityCell(F, x, y, z, cCFFluid, 1.0f, 1.0f, velocity_of(id));
        }
        const int run = geometryRunAhead(d, w, 0.0f, x, lev.sizeX - 2);
        for (int k = 1; k <= run; k++) {
          if (inside && lev.flag(lev.currentSet, x + k, y, z) == cCFEmpty) {
            initVelocityCell(F, x + k, y, z, cCFFluid, 1.0f, 1.0f, velocity_of(id));
          }
        }
        runOver += run;
        x += run;
      }
    }
  }

  for (int z = 1; z <= lev.sizeZ - 2; z++) {
    for (int y = 1; y <= lev.sizeY - 2; y++) {
      for (int x = 1; x <= lev.sizeX - 2; x++) {
        if (lev.flag(lev.currentSet, x, y, z) == cfINVALID) {
          lev.flag(lev.currentSet, x, y, z) = cCFEmpty;
          lev.flag(lev.otherSet, x, y, z) = cCFEmpty;
        }
      }
    }
  }

  freeGeoTree();
  LBX_MSG(from, DM_MSG, 10,
          "Geometry init done (" << formatDuration(currentTimeMs() - start) << "," << runOver << ") "
                                 << "\n");
  return true;
}
