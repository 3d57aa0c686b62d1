/* From the empty lattice of the memory stage to the start state (initializeSolverGrids), and
 * from there to the first step and surface (initializeSolverPostin). */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/iso_surface.h"
#include "scene/parametrizer.h"

#include <cmath>

// The order matters: initGeometryFlags fetches the object list that the wall id is taken from and
// sweeps the inner cells, then the wall loops fill the outermost layer, and the mass is summed
// after surface cells and standing fluid are in place.
bool LbmFsgrSolver::initializeSolverGrids()
{
  const char *from = "LbmFsgrSolver::initialize";
  LBX_MSG(from, DM_MSG, 10, "Boundary init...");
  initGeometryFlags();
  mLastMovingObstacleTime = -1.0f;

  CellFlagType wall;
  const std::string bound(mDomainBound.begin(), mDomainBound.end());
  // The text is searched for "free" before "part"; anything else, an empty text included, gives
  // no-slip walls.
  if (bound.find("free") != std::string::npos) {
    wall = cCFBnd | cCFBndFreeSlip;
    LBX_MSG(from, DM_MSG, 10, "Domain Boundary Type: FreeSlip, value:" << mDomainBound);
  } else if (bound.find("part") != std::string::npos) {
    wall = cCFBnd | cCFBndPartSlip;
    LBX_MSG(from, DM_MSG, 10,
            "Domain Boundary Type: PartSlip (" << mDomainPartSlipValue
                                               << "), value:" << mDomainBound);
  } else {
    wall = cCFBnd | cCFBndNoSlip;
    LBX_MSG(from, DM_MSG, 10, "Domain Boundary Type: NoSlip, value:" << mDomainBound);
  }
  const CellFlagType objects = mpGeoObjects ? CellFlagType(mpGeoObjects->size()) : 0;
  // The walls get an id one past the last object: with 3 objects (ids 0 to 2) they carry 3 in the
  // bits from 24 up.
  wall |= objects << 24;

  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  for (int z = 0; z < lev.sizeZ; z++) {
    for (int x = 0; x < lev.sizeX; x++) {
      initEmptyCell(F, x, 0, z, wall, 0.0f, 0.0f);
      initEmptyCell(F, x, lev.sizeY - 1, z, wall, 0.0f, 0.0f);
    }
  }
  for (int z = 0; z < lev.sizeZ; z++) {
    for (int y = 0; y < lev.sizeY; y++) {
      initEmptyCell(F, 0, y, z, wall, 0.0f, 0.0f);
      initEmptyCell(F, lev.sizeX - 1, y, z, wall, 0.0f, 0.0f);
    }
  }
  for (int y = 0; y < lev.sizeY; y++) {
    for (int x = 0; x < lev.sizeX; x++) {
      initEmptyCell(F, x, y, 0, wall, 0.0f, 0.0f);
      initEmptyCell(F, x, y, lev.sizeZ - 1, wall, 0.0f, 0.0f);
    }
  }

  initSurfaceCells();
  initStandingFluid();

  float mass = 0.0f;
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        const CellFlagType f = lev.flag(lev.currentSet, x, y, z);
        const LbmFloat *cell = lev.cell(lev.currentSet, x, y, z);
        // A fluid cell's mass is the sum of its distributions, while an interface cell is partly
        // filled and keeps its mass in valueMass. Other cells add nothing.
        if (f & cCFFluid) {
          for (int l = 0; l < dfCount; l++) {
            mass += cell[l];
          }
        } else if (f & cCFInter) {
          mass += cell[valueMass];
        }
      }
    }
  }
  mCurrentMass = mCurrentVolume = mass;
  // n is the number of cells per unit length. With a cell size of 0.01, n is 100 and a mass of
  // 1000000 is logged as 1000.
  const double n = 1.0 / mpParametrizer->getNormalizedCellSize();
  LBX_MSG(from, DM_MSG, 3,
          "Initial Mass:" << mass << " normalized:" << double(mass) * 1000.0 / (n * n * n));
  mInitialMass = 0.0f;
  return true;
}

// Copies the words alone; the distributions of the two sets stay as they are.
static void copy_flags_to_other_set(LevelData &lev)
{
  const size_t count = size_t(lev.sizeX) * size_t(lev.sizeY) * size_t(lev.sizeZ);
  for (size_t i = 0; i < count; i++) {
    lev.flags[lev.otherSet][i] = lev.flags[lev.currentSet][i];
  }
}

bool LbmFsgrSolver::initializeSolverPostin()
{
  const char *from = "LbmFsgrSolver::initialize";
  const unsigned int start = currentTimeMs();
  // Goes from the second finest level to the coarsest, so each level is restricted from a finer
  // one that has had its turn. The second round lets the refinement see what the first restriction
  // left. With mMaxRefine 0 the loop does not run.
  for (int L = mMaxRefine - 1; L >= 0; L--) {
    LBX_MSG(from, DM_MSG, 8, "Coarsening level " << L);
    performRefinement(L);
    coarseRestrictFromFine(L);
    performRefinement(L);
    coarseRestrictFromFine(L);
  }
  if (!mQuiet) {
    LBX_MSG(from, DM_MSG, 10,
            "FSGR init done (" << currentTimeMs() - start << "), changes:" << mNumRefinementChanges);
  }
  mNumRefinementChanges = 0;

  for (int l = 0; l < dirCount; l++) {
    // The weight halves with each nonzero component: 1/8 at rest, 1/16 for faces, 1/32 for edges,
    // 1/64 for corners. Over the 27 directions that is 1/8 + 6/16 + 12/32 + 8/64 = 1.
    const int nonZero = (dfVecX[l] != 0) + (dfVecY[l] != 0) + (dfVecZ[l] != 0);
    fluxAreaWeights[l] = LbmFloat(0.125 * std::pow(0.5, nonZero));
  }

  // The first step starts with the same words in both sets of each level.
  for (int i = 0; i <= mMaxRefine; i++) {
    copy_flags_to_other_set(mLevel[i]);
  }
  stepMain();

  mpIso->mpIsoParts = mpParticleTracer;
  mpIso->mPartSize = mPartDropMassSub;
  LBX_MSG(from, DM_MSG, 9,
          "Iso Settings, subdivs=" << mpIso->getSubdivs() << ", partsize=" << mPartDropMassSub);
  prepareVisualization();
  // Repeated after the step, so that both sets agree again when the init ends.
  for (int i = 0; i <= mMaxRefine; i++) {
    copy_flags_to_other_set(mLevel[i]);
  }
  LBX_MSG(from, DM_MSG, 10,
          "SurfaceGen: SmsOrg(" << mSmoothSurface << "," << mSmoothNormals << "," << mIsoSubdivs
                                << "), Iso(" << mpIso->mSmoothSurface << ","
                                << mpIso->mSmoothNormals << "," << mpIso->getSubdivs() << ") ");
  LBX_MSG(from, DM_MSG, 10, "Init done ... ");
  mInitialised = 1;
  initCpdata();
  if (mKernelCutoff < 0) {
    mKernelCutoff = 0;
  }
  initParticles();
  return true;
}
