/* Interface normal from the fill values around a cell, the share of one direction in the mass
 * a filled or emptied cell hands on, the fill value after that hand-over, and the clearing of
 * the finest level. */
#include "lbm_fsgr_solver.h"

/* Fluid and interface cells give their stored fill, obstacles count as full, gas as empty. */
static inline LbmFloat neighbour_fill(const LbmFloat *cell, CellFlagType flag)
{
  if (flag & (cCFFluid | cCFInter)) {
    return cell[valueFill];
  }
  return (flag & cCFBnd) ? 1.0f : 0.0f;
}

void LbmFsgrSolver::fillNormal(const LbmFloat *cell, const CellFlagType *flag,
                               lbxVec3f &r_normal) const
{
  const LevelData &lev = mLevel[mMaxRefine];
  const int strides[3] = {1, lev.strideY, lev.strideZ};
  for (int k = 0; k < 3; k++) {
    const int s = strides[k];
    const LbmFloat below = neighbour_fill(cell - cellValueCount * s, flag[-s]);
    const LbmFloat above = neighbour_fill(cell + cellValueCount * s, flag[s]);
    r_normal[k] = 0.5f * (below - above);
  }
}

LbmFloat LbmFsgrSolver::normalMassWeight(int filled, int x, int y, int z, int set, int l) const
{
  const LevelData &lev = mLevel[mMaxRefine];
  lbxVec3f n;
  fillNormal(lev.cell(set, x, y, z), &lev.flag(set, x, y, z), n);
  const float d = dot(n, normalizedDir[l]);
  if (filled) {
    return d >= 1e-05 ? d : 0.0f;
  }
  return d <= -1e-05 ? -d : 0.0f;
}

void LbmFsgrSolver::recomputeFill(int level, int x, int y, int z, int set)
{
  LbmFloat *cell = mLevel[level].cell(set, x, y, z);
  LbmFloat rho = 0.0f;
  for (int l = 0; l < dfCount; l++) {
    rho += cell[l];
  }
  cell[valueFill] = cell[valueMass] / rho;
  cell[valueFlux] = 19.0f * 0.5f;
}

void LbmFsgrSolver::clearFinestLevel()
{
  LevelData &lev = mLevel[mMaxRefine];
  /* Two passes, each clearing the current set and swapping: with the finest level's two sets
   * sharing one array, together they cover all of it. */
  for (int pass = 0; pass < 2; pass++) {
    for (int zi = 0; zi < lev.sizeZ; zi++) {
      const int z = lev.currentSet == 0 ? zi : lev.sizeZ - 1 - zi;
      for (int y = 0; y < lev.sizeY; y++) {
        for (int x = 0; x < lev.sizeX; x++) {
          LbmFloat *cell = lev.cell(lev.currentSet, x, y, z);
          for (int v = 0; v < cellValueCount; v++) {
            cell[v] = 0.0f;
          }
          lev.flag(lev.currentSet, x, y, z) = 0;
          lev.flag(lev.otherSet, x, y, z) = 0;
        }
      }
    }
    std::swap(lev.currentSet, lev.otherSet);
  }
}
