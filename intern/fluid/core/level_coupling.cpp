/* Which cell of a finer level may stand in for its coarser parent. Next to the finest level only
 * plain fluid away from no-slip walls qualifies (cCFNoBndFluid); between two coarser levels a
 * regular cell (cCFGrNorm). Neither may be an interface cell, nor one that is itself filled from
 * finer cells or lies over the border of an even finer level. */
#include "lbm_fsgr_solver.h"

bool LbmFsgrSolver::suitableFinerFlag(int level, CellFlagType fineFlag) const
{
  const CellFlagType required = level + 1 == mMaxRefine ? cCFNoBndFluid : cCFGrNorm;
  return (fineFlag & required) && !(fineFlag & (cCFGrFineSource | cCFGrFromFine | cCFInter));
}

bool LbmFsgrSolver::suitableFinerCounterpart(int level, int x, int y, int z) const
{
  const LevelData &fine = mLevel[level + 1];
  return suitableFinerFlag(level, fine.flag(fine.currentSet, 2 * x, 2 * y, 2 * z));
}
