/* Construction of the free-surface solver: its defaults and shared lattice tables, its own
 * attributes, the relaxation of each grid level, and its destruction. */
#include "lbm_fsgr_solver.h"

#include "control_data.h"

#include "scene/attribute_list.h"
#include "scene/fluid_messages.h"
#include "scene/iso_surface.h"
#include "scene/parametrizer.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <new>

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, instead of throwing.
void *LbmFsgrSolver::operator new(size_t size) noexcept
{
  return MEM_alloc_block(size, "LbmFsgrSolver");
}
void LbmFsgrSolver::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

// Returns either a solver that has its surface object or null. Failure can show up in two ways: a
// null block from the class's own operator new, or std::bad_alloc thrown while the constructor
// runs. In the second case the language itself returns the block through operator delete.
LbmSolverInterface *createLbmSolver()
{
  LbmFsgrSolver *solver = nullptr;
  try {
    solver = new LbmFsgrSolver();
  }
  catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (solver && !solver->mpIso) {
    delete solver;
    return nullptr;
  }
  return solver;
}

// Builds only the helper objects and the lattice tables. The grid arrays come later, in
// initializeSolverMemory, once the attributes have fixed the size and the number of levels.
LbmFsgrSolver::LbmFsgrSolver()
{
  mpControl = new LbmControlData();
  mpIso = new IsoSurface(mIsoValue);

  for (int l = 0; l < dfCount; l++) {
    // The equilibrium for density 1 and zero velocity, which together with the fill and mass of 1
    // below describes a full cell at rest.
    restEquilibrium[l] = equilibriumDf(l, 1.0f, 0.0f, 0.0f, 0.0f);
  }
  restEquilibrium[valueFill] = 1.0f;
  restEquilibrium[valueMass] = 1.0f;
  restEquilibrium[valueFlux] = 9.5f;

  const LbmFloat *vec[3] = {dfDvecX, dfDvecY, dfDvecZ};
  // Clears every entry first, because the loops below start at direction 1 and leave the entry of
  // the rest direction at zero.
  for (int r = 0; r < 3; r++) {
    for (int l = 0; l < dirCount; l++) {
      stressWeightDiag[r][l] = 0.0f;
      stressWeightOffdiag[r][l] = 0.0f;
    }
  }
  // Advances only after a pair with a != b, so the rows are filled in the order yx, zx, zy.
  int offdiag_row = 0;
  for (int a = 0; a < 3; a++) {
    for (int b = 0; b <= a; b++) {
      for (int l = 1; l < dfCount; l++) {
        if (a == b) {
          stressWeightDiag[a][l] = vec[a][l] * vec[b][l];
        }
        else {
          stressWeightOffdiag[offdiag_row][l] = vec[a][l] * vec[b][l];
        }
      }
      if (a != b) {
        offdiag_row++;
      }
    }
  }

  // The rest direction has no length to normalise by, so it gets a default vector and the loop
  // starts at 1.
  normalizedDir[0] = lbxVec3f();
  for (int l = 1; l < dfCount; l++) {
    const int inv = dfInverse[l];
    lbxVec3f d(dfDvecX[inv], dfDvecY[inv], dfDvecZ[inv]);
    normalize(d);
    // The inverse direction is normalised and then negated, which points it along l again: an
    // inverse of (-1, 0, 0) gives (1, 0, 0).
    normalizedDir[l] = d * -1.0f;
  }

  const double d = std::sqrt(6.0);
  double sum = 0.0;
  for (int l = 0; l < dfCount; l++) {
    const float r = norm(lbxVec3f(dfDvecX[l], dfDvecY[l], dfDvecZ[l]));
    // A Gaussian lowered by its value at distance sqrt(6). Before scaling, the centre gets about
    // 0.9975, a neighbour at distance 1 about 0.3654 and one at distance sqrt(2) about 0.1329.
    smoothingWeights[l] = LbmFloat(std::exp(-double(r) * r) - std::exp(-d * d));
    sum += smoothingWeights[l];
  }
  for (int l = 0; l < dirCount; l++) {
    // Dividing by the sum makes the weights add up to 1, so smoothing a constant field leaves it
    // unchanged.
    smoothingWeights[l] = LbmFloat(smoothingWeights[l] / sum);
  }
}

LbmFsgrSolver::~LbmFsgrSolver()
{
  if (mInitialised) {
    LBX_MSG("LbmFsgrSolver::~LbmFsgrSolver", DM_MSG, 5,
            " Avg. MLSUPS:" << (mCountMLSUPS > 0 ? mSumMLSUPS / mCountMLSUPS : 0.0));
    if (!mQuiet) {
      LBX_MSG("LbmFsgrSolver::~LbmFsgrSolver", DM_MSG, 10, "Deleted...");
    }
  }
  else {
    LBX_MSG("LbmFsgrSolver::LbmFsgrSolver", DM_MSG, 0, "not inited...");
  }
  /* Whatever the set-up allocated is freed, also after a failed set-up. */
  if (mLevel[mMaxRefine].cells[1]) {
    MEM_free_block(mLevel[mMaxRefine].cells[1]);
  }
  for (int i = 0; i <= mMaxRefine; i++) {
    for (int s = 0; s < 2; s++) {
      if (i != mMaxRefine && mLevel[i].cells[s]) {
        MEM_free_block(mLevel[i].cells[s]);
      }
      if (mLevel[i].flags[s]) {
        MEM_free_block(mLevel[i].flags[s]);
      }
      mLevel[i].cells[s] = nullptr;
      mLevel[i].flags[s] = nullptr;
    }
  }
  delete mpIso;
  delete mpPreviewSurface;
  delete mpControl;
}

// Reads the base class's attributes first, since mFarFieldSize is needed further down. Most values
// are passed in as their own defaults, so an attribute that is not given leaves the member as it
// was. It has to run before the memory stage, which sizes the levels from mMaxRefine.
void LbmFsgrSolver::parseStdAttrList()
{
  parseAttrList();
  if (!mpSifAttrs) {
    return;
  }
  const lbxAttrList &a = *mpSifAttrs;
  const char *sim = "SimulationLbm", *cls = "LbmFsgrSolver";
  mpIso->mMaterialName = a.readString("material_surf", "default", sim, "mpIso->material", false);
  mOutputSurfacePreview = a.readInt("surfacepreview", mOutputSurfacePreview, sim, "mOutputSurfacePreview", false);
  mTimeAdap = a.readInt("timeadap", mTimeAdap, sim, "mTimeAdap", false);
  const std::string bound = a.readString("domainbound", std::string(mDomainBound.begin(), mDomainBound.end()), sim, "mDomainBound", false);
  setDomainBound(bound);
  mDomainPartSlipValue = float(a.readFloat("domainpartslip", mDomainPartSlipValue, sim, "mDomainPartSlipValue", false));
  mIsoWeightMethod = a.readInt("isoweightmethod", mIsoWeightMethod, sim, "mIsoWeightMethod", false);
  mInitSurfaceSmoothing = a.readInt("initsurfsmooth", mInitSurfaceSmoothing, sim, "mInitSurfaceSmoothing", false);
  mSmoothSurface = float(a.readFloat("smoothsurface", mSmoothSurface, sim, "mSmoothSurface", false));
  mSmoothNormals = float(a.readFloat("smoothnormals", mSmoothNormals, sim, "mSmoothNormals", false));
  mFsSurfGenSetting = a.readInt("fssurfgen", mFsSurfGenSetting, sim, "mFsSurfGenSetting", false);
  mMaxRefine = a.readInt("maxrefine", mRefinementRequested, cls, "mMaxRefine", false);
  // The level count indexes mLevel, so the value is held within 0 and MAX_LEV - 1.
  mMaxRefine = mMaxRefine < 0 ? 0 : (mMaxRefine > MAX_LEV - 1 ? MAX_LEV - 1 : mMaxRefine);
  mDisableStandingFluidInit = a.readInt("disable_stfluidinit", mDisableStandingFluidInit, cls, "mDisableStandingFluidInit", false);
  mInit2dYZ = a.readInt("init2dyz", mInit2dYZ, cls, "mInit2dYZ", false);
  mForceTadapRefine = a.readInt("forcetadaprefine", mForceTadapRefine, cls, "mForceTadapRefine", false);
  mFVHeight = float(a.readFloat("fvolheight", mFVHeight, cls, "mFVHeight", false));
  mFArea = float(a.readFloat("fvolarea", mFArea, cls, "mFArea", false));
  const float starttimeskip = float(a.readFloat("forcestarttimeskip", 0.0, cls, "starttimeskip", false));
  // Added to the current time rather than replacing it, so each parse moves the clock by this
  // amount.
  mSimulationTime += starttimeskip;
  if (starttimeskip > 0.0f) {
    LBX_MSG("LbmFsgrSolver::parseStdAttrList", DM_NOTIFY, 1,
            "Used starttimeskip=" << starttimeskip << ", t=" << mSimulationTime);
  }
  if (mpControl) {
    mpControl->parseAttrList(mpSifAttrs);
  }
  mUseFarField = mFarFieldSize >= 2.0f ? 1 : 0;
  mInitialCsmago = float(a.readFloat("csmago", mInitialCsmago, sim, "mInitialCsmago", false));
  (void)a.readFloat("csmago_coarse", 0.0, sim, "mInitialCsmagoCoarse", false);
}

// Derives relaxation, time step, viscosity and gravity for the finest level from the parametrizer,
// then passes them down level by level, each coarser one from the next finer. The parametrizer
// must already have its values.
void LbmFsgrSolver::initLevelOmegas()
{
  const double time = mSimulationTime;
  mOmega = float(mpParametrizer->calculateOmega(time));
  mGravity = lbxVec3f(mpParametrizer->calculateGravity(time));
  if (mInit2dYZ) {
    std::swap(mGravity.y, mGravity.z);
  }
  // An exact match with the values of the last completed call means the levels are up to date and
  // are left alone.
  if (mOmega == mLastOmega && norm(mGravity - mLastGravity) == 0.0f) {
    return;
  }
  if (mInitialCsmago <= 0.0f) {
    LBX_FATAL("LbmFsgrSolver::initLevelOmegas",
              "Csmago-LES = 0 not supported for optimized 3D version...");
    return;
  }
  float fineCsmago = mInitialCsmago, coarseCsmago = mInitialCsmago;
  // Refined grids need a minimum constant. With one coarse level a request of 0.02 becomes 0.026
  // on the fine and 0.029 on the coarse grid, while 0.03 is used unchanged on both.
  if (mMaxRefine == 1 && mInitialCsmago < 0.026f) {
    fineCsmago = 0.026f;
    coarseCsmago = 0.029f;
  }
  if (mMaxRefine > 1 && mInitialCsmago < 0.028f) {
    fineCsmago = 0.028f;
    coarseCsmago = 0.032f;
  }

  LevelData &fine = mLevel[mMaxRefine];
  fine.omega = mOmega;
  fine.timeStep = LbmFloat(mpParametrizer->getTimestep());
  fine.smagoConst = fineCsmago;
  fine.smagoConstSqr = fineCsmago * fineCsmago;
  // The lattice viscosity that belongs to omega: 1.6 gives (1.25 - 1) / 6, about 0.0417.
  fine.viscosity = (2.0f / fine.omega - 1.0f) / 6.0f;
  for (int i = mMaxRefine - 1; i >= 0; i--) {
    LevelData &lev = mLevel[i];
    // Doubling both cell width and time step halves the lattice viscosity. From a finer omega of
    // 1.6 this yields 1 / 0.5625, about 1.778, and a viscosity of about 0.0208.
    lev.omega = 1.0f / ((1.0f / mLevel[i + 1].omega - 0.5f) * 0.5f + 0.5f);
    lev.timeStep = 2.0f * mLevel[i + 1].timeStep;
    lev.smagoConst = coarseCsmago;
    lev.smagoConstSqr = coarseCsmago * coarseCsmago;
    lev.viscosity = (2.0f / lev.omega - 1.0f) / 6.0f;
  }

  for (int k = 0; k < 3; k++) {
    // Stored divided by omega because the step adds it to the velocity before the collision, which
    // relaxes the cell only partly towards that velocity.
    fine.gravity[k] = mGravity[k] / fine.omega;
  }
  for (int i = mMaxRefine - 1; i >= 0; i--) {
    for (int k = 0; k < 3; k++) {
      // Multiplying by the finer omega undoes its division, the factor 2 accounts for the longer
      // step and wider cell, and the level's own omega is divided in again. A lattice gravity of
      // -0.001 on the finer level thus stands for -0.002 here.
      mLevel[i].gravity[k] = mLevel[i + 1].gravity[k] * mLevel[i + 1].omega * 2.0f /
                             mLevel[i].omega;
    }
  }

  mLastOmega = mOmega;
  mLastGravity = mGravity;
  // Both members are only working values of this method. They are computed afresh at the top of
  // the next call, and the comparison there uses mLastOmega and mLastGravity.
  mOmega = -100.0f;
  mGravity = lbxVec3f(-100.0f);

  for (int i = 0; i <= mMaxRefine; i++) {
    const LevelData &lev = mLevel[i];
    if (!mQuiet) {
      LBX_MSG("LbmFsgrSolver", DM_ERROR, 1,
              "Level init " << i << " - sizes:" << lev.sizeX << "," << lev.sizeY << ","
                            << lev.sizeZ << " offs:" << lev.strideY << "," << lev.strideZ << ","
                            << lev.cellCount << " omega:" << lev.omega << " grav:"
                            << vectorText(lev.gravity[0], lev.gravity[1], lev.gravity[2])
                            << " cmsagp:" << lev.smagoConst << " ss" << lev.timeStep << " ns"
                            << lev.cellWidth << " cs" << lev.cellSizeParam);
    }
    else if (!mInitialised) {
      LBX_MSG("LbmFsgrSolver", DM_MSG, 5,
              "Level init " << i << " - sizes:" << lev.sizeX << "," << lev.sizeY << ","
                            << lev.sizeZ << " omega:" << lev.omega << " grav:"
                            << vectorText(lev.gravity[0], lev.gravity[1], lev.gravity[2]));
    }
  }
}
