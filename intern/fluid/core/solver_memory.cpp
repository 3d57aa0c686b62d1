/* The first initialisation stage: fit the grid under the memory limit, fill and allocate the
 * level records, relax the levels, prepare the surfaces and set every cell empty.
 *
 * The finest level keeps its two sets in one array, set 0 two z-slices after set 1, so that the
 * step streams from one into the other in place; the limit applies to that array alone. */
#include "lbm_fsgr_solver.h"

#include "lbm_grid_sizing.h"
#include "scene/fluid_messages.h"
#include "scene/iso_surface.h"
#include "scene/parametrizer.h"

#include "MEM_guardedalloc.h"

#include <cmath>

/* 1100 MB for the finest level's cell array. */
static constexpr double finest_array_limit = 1153433600.0;

// Runs in a fixed order: the grid size is settled first, then the parametrizer computes its values
// for that size, then the levels are allocated and relaxed, and only then are the surfaces and
// cells set up. On failure it returns false and leaves blocks already stored in the levels for the
// destructor to free.
bool LbmFsgrSolver::initializeSolverMemory()
{
  const char *from = "LbmFsgrSolver::initialize";
  LBX_MSG(from, DM_MSG, 1, "Init start... " << mInitialised << " " << this);

  /* The owner hands over its parametrizer before this stage; without one no lattice units. */
  if (!mpParametrizer) {
    LBX_FATAL(from, "Fatal: failed to init parameters! Aborting...");
    return false;
  }
  if (mCppfStage > 0) {
    // Scales the members themselves: with a stage of 2, a size of 64 becomes 128. This has to come
    // before the fit below, so that the memory limit sees the enlarged grid.
    mSizeX *= mCppfStage;
    mSizeY *= mCppfStage;
    mSizeZ *= mCppfStage;
  }
  // -1 asks for everything: 127 sets the lowest seven bits.
  if (mFsSurfGenSetting == -1) {
    mFsSurfGenSetting = 127;
  }

  // Each retry scales these starting sizes and not the previous attempt, so rounding down does not
  // build up over the rounds.
  const int orgSx = mSizeX, orgSy = mSizeY, orgSz = mSizeZ;
  double factor = 1.0;
  int fits = 0;
  std::string memText;
  while (true) {
    // Called again in every round, because the sizes and the domain extent it works on must belong
    // to the grid that is finally allocated.
    initGridSizes(mSizeX, mSizeY, mSizeZ, mGeoStart, mGeoEnd, mMaxRefine, 0);
    double memTotal = 0.0, memFinest = 0.0;
    calculateMemreqEstimate(mSizeX, mSizeY, mSizeZ, mMaxRefine, mFarFieldSize, &memTotal,
                            &memFinest, &memText);
    fits++;
    if (memFinest <= finest_array_limit) {
      break;
    }
    // The factor runs through 0.9, 0.81, 0.729, so a side of 200 is tried as 180, 162 and 145.
    // Each round cuts the cell count to roughly 73 percent.
    factor *= 0.9;
    mSizeX = int(double(orgSx) * factor);
    mSizeY = int(double(orgSy) * factor);
    mSizeZ = int(double(orgSz) * factor);
    LBX_MSG(from, DM_WARNING, 3,
            "initGridSizes: memory limit exceeded " << memText << "/" << "2GB" << ", "
                                                    << "retrying: " << " [" << mSizeX << " "
                                                    << mSizeY << " " << mSizeZ << "] "
                                                    << " org:" << " [" << orgSx << " " << orgSy
                                                    << " " << orgSz << "] ");
  }
  // Has to wait for the final x size. A preview of 50 on a grid 200 cells wide gives 0.25, so a
  // side of 100 cells gets 25 preview cells.
  mPreviewScale = float(mOutputSurfacePreview) / float(mSizeX);
  LBX_MSG(from, DM_MSG, 2,
          "initGridSizes: Final domain size X:" << mSizeX << " Y:" << mSizeY << " Z:" << mSizeZ
                                                << ", Domain: "
                                                << vectorText(mGeoStart.x, mGeoStart.y, mGeoStart.z)
                                                << ":" << vectorText(mGeoEnd.x, mGeoEnd.y, mGeoEnd.z)
                                                << ", PointerSize: " << 4 << ", IntSize: " << 4
                                                << ", est. Mem.Req.: " << memText);
  // The parametrizer may still hold the size from the attributes, so it is told the fitted one
  // before it computes anything from it.
  mpParametrizer->setSize(mSizeX, mSizeY, mSizeZ);
  // The first round always counts, so a value above 1 means the grid was shrunk at least once.
  if (fits > 1) {
    LBX_MSG(from, DM_ERROR, 1, "Warning!!!!!!!!!!!!!!! Original gridsize changed.........");
  }
  LBX_MSG(from, DM_MSG, 10,
          "Definitions: LBM_EPSILON=" << LBM_EPSILON << " FSGR_STRICT_DEBUG=" << FSGR_STRICT_DEBUG
                                      << " OPT3D=" << OPT3D << " COMPRESSGRIDS=" << COMPRESSGRIDS
                                      << " MASS_INVALID=" << MASS_INVALID
                                      << " FSGR_LISTTRICK=" << FSGR_LISTTRICK
                                      << " FSGR_LISTTTHRESHEMPTY=" << FSGR_LISTTTHRESHEMPTY
                                      << " FSGR_LISTTTHRESHFULL=" << FSGR_LISTTTHRESHFULL
                                      << " FSGR_MAGICNR=" << FSGR_MAGICNR
                                      << " USE_LES=" << USE_LES << " ");

  mpParametrizer->setSimulationMaxSpeed(0.0);
  if (mFVHeight != 0.0f) {
    mpParametrizer->setFluidVolumeHeight(mFVHeight);
  }
  // Counts levels, one more than the highest level index. Forcing can only raise it: with
  // mMaxRefine 1 a forced level of 3 gives 4, while a forced level of 1 changes nothing.
  int tadapLevels = mMaxRefine + 1;
  if (mForceTadapRefine > mMaxRefine) {
    tadapLevels = mForceTadapRefine + 1;
    LBX_MSG(from, DM_MSG, 6, "Forcing a t-adap refine level of " << mForceTadapRefine);
  }
  mpParametrizer->setTadapLevels(tadapLevels);
  if (!mpParametrizer->calculateAllMissingValues(mSimulationTime, false)) {
    LBX_FATAL(from, "Fatal: failed to init parameters! Aborting...");
    return false;
  }

  for (int i = 0; i <= mMaxRefine; i++) {
    LevelData &lev = mLevel[i];
    lev.id = i;
    lev.cellWidth = lev.cellSizeParam = lev.omega = 0.0f;
    lev.timeStep = 1.0f;
    lev.gravity[0] = lev.gravity[1] = lev.gravity[2] = 0.0f;
    // All pointers are null before the first allocation, so after a failure further down the
    // destructor finds either null or a block it may free.
    lev.cells[0] = lev.cells[1] = nullptr;
    lev.flags[0] = lev.flags[1] = nullptr;
  }
  LevelData &fine = mLevel[mMaxRefine];
  fine.sizeX = mSizeX;
  fine.sizeY = mSizeY;
  fine.sizeZ = mSizeZ;
  for (int i = mMaxRefine - 1; i >= 0; i--) {
    // Integer halving: a level with an odd side of 25 has a coarser one of 12.
    mLevel[i].sizeX = mLevel[i + 1].sizeX / 2;
    mLevel[i].sizeY = mLevel[i + 1].sizeY / 2;
    mLevel[i].sizeZ = mLevel[i + 1].sizeZ / 2;
  }
  fine.cellWidth = (mGeoEnd.x - mGeoStart.x) / float(mSizeX);
  fine.cellSizeParam = float(mpParametrizer->getCellSize());
  fine.volumeFactor = 1.0f;

  const size_t slice = size_t(mSizeX) * size_t(mSizeY);
  const size_t fineCells = slice * size_t(mSizeZ);
  // Room for the whole grid plus two extra z-slices. A grid of 64 x 64 x 64 takes 66 slices of
  // 4096 cells instead of the 128 that two separate sets would need.
  LbmFloat *shared = MEM_calloc_array<LbmFloat>(
      cellValueCount * fineCells + 2 * cellValueCount * slice + 4, "LbmFsgrSolver finest cells");
  if (!shared) {
    LBX_FATAL(from, "Fatal: Couldnt allocate memory (1)! Aborting...");
    return false;
  }
  fine.cells[1] = shared;
  // Slice z of set 1 occupies the memory of slice z - 2 of set 0. Going from set 0 to set 1 the
  // sweep must therefore climb in z, and going back it must descend, so that a slice is
  // overwritten only after the last read that needs it.
  fine.cells[0] = shared + 2 * cellValueCount * slice;
  // Flags are not shared: each set has its own array, so the old flags stay readable throughout a
  // step.
  fine.flags[0] = MEM_calloc_array<CellFlagType>(fineCells + 4, "LbmFsgrSolver flags");
  fine.flags[1] = MEM_calloc_array<CellFlagType>(fineCells + 4, "LbmFsgrSolver flags");
  if (!fine.flags[0] || !fine.flags[1]) {
    LBX_FATAL(from, "Fatal: Couldnt allocate memory (2)! Aborting...");
    MEM_free_block(shared);
    // Cleared because the block was just freed here and the destructor would otherwise free it
    // again. A flag array that did get allocated stays in the level for the destructor.
    fine.cells[0] = fine.cells[1] = nullptr;
    return false;
  }
  for (int i = mMaxRefine - 1; i >= 0; i--) {
    LevelData &lev = mLevel[i];
    // Two finer cells fit along each side of a coarse one, so the widths double and the volume
    // grows by 8 per level: 1, 8, 64.
    lev.cellWidth = 2.0f * mLevel[i + 1].cellWidth;
    lev.cellSizeParam = 2.0f * mLevel[i + 1].cellSizeParam;
    lev.volumeFactor = 8.0f * mLevel[i + 1].volumeFactor;
    const size_t count = size_t(lev.sizeX) * size_t(lev.sizeY) * size_t(lev.sizeZ);
    for (int s = 0; s < 2; s++) {
      lev.flags[s] = MEM_calloc_array<CellFlagType>(count + 4, "LbmFsgrSolver flags");
      // Coarse levels get a separate array for each set, with no overlap, so the destructor frees
      // both of them.
      lev.cells[s] = MEM_calloc_array<LbmFloat>(cellValueCount * count + 4,
                                                "LbmFsgrSolver coarse cells");
      if (!lev.flags[s] || !lev.cells[s]) {
        LBX_FATAL(from, "Fatal: Couldnt allocate memory (2)! Aborting...");
        return false;
      }
    }
  }
  for (int i = 0; i <= mMaxRefine; i++) {
    LevelData &lev = mLevel[i];
    // Steps in the flat arrays to the next y and z neighbour. They are taken from the final sizes,
    // and the neighbour offsets of the sweeps are built from them.
    lev.strideY = lev.sizeX;
    lev.strideZ = lev.sizeX * lev.sizeY;
    lev.cellCount = lev.strideZ * lev.sizeZ;
    lev.mass = lev.volume = 0.0f;
    // The current set also decides the sweep direction on the finest level, so starting with set 0
    // makes the first sweep climb in z.
    lev.currentSet = 0;
    lev.otherSet = 1;
    lev.stepCount = 0;
  }

  // Comes after the loop that zeroed omega and gravity, and after the parametrizer has computed
  // its values; both are needed for the results to last.
  initLevelOmegas();
  mMinTimestep = mMaxTimestep = float(mpParametrizer->getTimestep());

  mpIso->mIsoValue = mIsoValue;
  // A value outside 0 to 50 is replaced by 1, not moved to the nearer bound.
  if (mSmoothSurface < 0.0f || mSmoothSurface > 50.0f) {
    mSmoothSurface = 1.0f;
  }
  if (mSmoothNormals < 0.0f || mSmoothNormals > 50.0f) {
    mSmoothNormals = 1.0f;
  }
  // The attribute is given in units of half a fine cell, so the smoothing distance follows the
  // grid when the fit has made its cells wider.
  mpIso->mSmoothSurface = fine.cellWidth * 0.5f * mSmoothSurface;
  mpIso->mSmoothNormals = fine.cellWidth * 0.5f * mSmoothNormals;

  // Weights of the 27 cells around a point. Method 1 falls off linearly to 0 at the corners: 1.732
  // for the centre, 0.732 across a face, 0.318 across an edge. Method 2 squares that, method 3
  // keeps the centre alone, and other values weight all cells equally.
  float weightSum = 0.0f;
  for (int a = -1; a <= 1; a++) {
    for (int b = -1; b <= 1; b++) {
      for (int c = -1; c <= 1; c++) {
        const float len = std::sqrt(float(a * a + b * b + c * c));
        float w = 1.0f;
        switch (mIsoWeightMethod) {
          case 1: w = std::sqrt(3.0f) - len; break;
          case 2: w = (std::sqrt(3.0f) - len) * (std::sqrt(3.0f) - len); break;
          case 3: w = (a == 0 && b == 0 && c == 0) ? 1.0f : 0.0f; break;
          default: break;
        }
        // Maps the offsets -1 to 1 onto 0 to 26, with the centre cell at 13.
        mIsoWeight[9 * (a + 1) + 3 * (b + 1) + (c + 1)] = w;
        weightSum += w;
      }
    }
  }
  for (float &w : mIsoWeight) {
    // After this the weights add up to 1, so with equal weights each cell counts 1/27.
    w /= weightSum;
  }

  mpIso->mStart = mGeoStart;
  mpIso->mEnd = mGeoEnd;
  const int isoX = mSizeX + 2, isoY = mSizeY + 2, isoZ = mSizeZ + 2;
  LBX_MSG(from, DM_MSG, 1,
          "iso " << vectorText(mGeoStart.x, mGeoStart.y, mGeoStart.z) << " SETISO "
                 << vectorText(mGeoEnd.x, mGeoEnd.y, mGeoEnd.z) << "MPT: geo "
                 << " grid:" << isoX << "," << isoY << "," << isoZ << ",iso:" << mIsoValue);
  // A far field above 1 overrides the requested subdivisions with 1. mIsoSubdivs itself keeps its
  // value.
  if (mFarFieldSize > 1.0f) {
    LBX_MSG(from, DM_WARNING, 1, "Warning - resetting isosubdivs, using fulledge!");
    mpIso->setUseFulledgeArrays(true);
    mpIso->setSubdivs(1);
  }
  else {
    mpIso->setSubdivs(mIsoSubdivs);
  }
  if (!mpIso->initializeIsosurface(isoX, isoY, isoZ, mGeoEnd - mGeoStart)) {
    LBX_FATAL(from, "Fatal: Couldnt allocate memory (1)! Aborting...");
    return false;
  }

  clearFinestLevel();

  // Covers every level including the outermost layer of cells, so no flag word is left undefined
  // in either set. mAllCellsFluid decides whether the grid starts as fluid or as gas.
  for (int i = 0; i <= mMaxRefine; i++) {
    LevelData &lev = mLevel[i];
    for (int z = 0; z < lev.sizeZ; z++) {
      for (int y = 0; y < lev.sizeY; y++) {
        for (int x = 0; x < lev.sizeX; x++) {
          lev.flag(0, x, y, z) = 0;
          lev.flag(1, x, y, z) = 0;
          if (mAllCellsFluid) {
            initEmptyCell(i, x, y, z, cCFFluid, 1.0f, 1.0f);
          }
          else {
            initEmptyCell(i, x, y, z, cCFEmpty, -1.0f, -1.0f);
          }
        }
      }
    }
  }

  if (mOutputSurfacePreview) {
    mpPreviewSurface = new IsoSurface(mIsoValue);
    if (!mpPreviewSurface) {
      LBX_FATAL(from, "Fatal: Couldnt allocate memory (1)! Aborting...");
      return false;
    }
    mpPreviewSurface->mStart = mGeoStart;
    mpPreviewSurface->mEnd = mGeoEnd;
    mpPreviewSurface->mName = "preview";
    // The same scale applies to all three axes, which keeps the proportions of the domain. The
    // fraction is dropped, and the surface gets two more points per axis, like the main one.
    const int px = int(float(mSizeX) * mPreviewScale), py = int(float(mSizeY) * mPreviewScale),
              pz = int(float(mSizeZ) * mPreviewScale);
    if (!mpPreviewSurface->initializeIsosurface(px + 2, py + 2, pz + 2, mGeoEnd - mGeoStart)) {
      LBX_FATAL(from, "Fatal: Couldnt allocate memory (1)! Aborting...");
      return false;
    }
    LBX_MSG(from, DM_MSG, 10, "Preview with sizes " << px << "," << py << "," << pz << " enabled");
  }

  // reinitFlags adds to this value and spreads it over the interface, so it must be zero before
  // the first step.
  mMassCorrection = 0.0f;
  mNumUpdatedCells = 0;
  return true;
}
