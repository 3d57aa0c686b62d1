/* Coarse cells that the finer level holds (cCFGrFromFine) take their values from it before each
 * coarse step: a smoothed average of the 27 finer cells around the counterpart, its
 * non-equilibrium part rescaled to the coarse relaxation (the inverse of the interpolation). The
 * same sweep marks the coarse fluid cells over the finer level's border. */
#include "lbm_fsgr_solver.h"

#include "les_helpers.h"
#include "scene/fluid_messages.h"

void LbmFsgrSolver::coarseRestrictFromFine(int level)
{
  if (level < 0 || level + 1 > mMaxRefine) {
    return;
  }
  LevelData &lev = mLevel[level];
  const LevelData &fine = mLevel[level + 1];
  CellFlagType *flags = lev.flags[lev.currentSet];
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        CellFlagType &f = flags[lev.index(x, y, z)];
        if (!(f & cCFFluid)) {
          continue;
        }
        if (f & cCFGrFromFine) {
          mNumInterpolatedCells++;
          restrictCellFromFine(level, x, y, z, fine.currentSet, lev.currentSet);
          mNumUsedCells++;
        }
        else if (fine.flag(fine.currentSet, 2 * x, 2 * y, 2 * z) & cCFGrFromCoarse) {
          f |= cCFGrFineSource;
        }
        else {
          f &= ~cCFGrFineSource;
        }
      }
    }
  }
  if (!mQuiet) {
    LBX_MSG("coarseRestrictFromFine", DM_ERROR, 1,
            " from l" << (level + 1) << ",s" << fine.currentSet << " to l" << level << ",s"
                      << lev.currentSet << "\n");
  }
}

void LbmFsgrSolver::restrictCellFromFine(int level, int x, int y, int z, int fineSet,
                                         int coarseSet)
{
  LevelData &lev = mLevel[level];
  const LevelData &fine = mLevel[level + 1];
  LbmFloat g[dfCount] = {};
  for (int d = 0; d < dirCount; d++) {
    const LbmFloat w = smoothingWeights[d];
    const LbmFloat *src = fine.cell(fineSet, 2 * x + dfVecX[d], 2 * y + dfVecY[d],
                                    2 * z + dfVecZ[d]);
    for (int l = 0; l < dfCount; l++) {
      g[l] += w * src[l];
    }
  }
  rescaleBetweenLevels(g, lev, fine, lev.cell(coarseSet, x, y, z));
}
