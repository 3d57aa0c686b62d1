/*
 * Writes and samples single lattice cells. The two init methods fill the distributions of the
 * current set, from rest or from a velocity, then share finish_cell for the remaining values and
 * set the flag in both sets. interpolateCellValues supplies a density and velocity from the
 * neighbours, in the form initVelocityCell takes.
 */
#include "lbm_fsgr_solver.h"

void LbmFsgrSolver::setFlag(int level, int x, int y, int z, int set, CellFlagType flag)
{
  mLevel[level].flag(set, x, y, z) = flag;
}

// Unlike setFlag, keeps the bits of persistentFlagMask that the cell already has and replaces the
// rest.
void LbmFsgrSolver::changeFlag(int level, int x, int y, int z, int set, CellFlagType flag)
{
  CellFlagType &word = mLevel[level].flag(set, x, y, z);
  word = flag | (word & persistentFlagMask);
}

// The density must not be zero, as the fill is mass divided by it.
static void finish_cell(LbmFloat *cell, LbmFloat rho, LbmFloat mass)
{
  cell[valueMass] = mass;
  cell[valueFill] = mass / rho;
  cell[valueFlux] = 9.5f;
}

void LbmFsgrSolver::initEmptyCell(int level, int x, int y, int z, CellFlagType flag,
                                  LbmFloat rho, LbmFloat mass)
{
  LevelData &lev = mLevel[level];
  LbmFloat *cell = lev.cell(lev.currentSet, x, y, z);
  for (int l = 0; l < dfCount; l++) {
    cell[l] = rho * restEquilibrium[l];
  }
  finish_cell(cell, rho, mass);
  changeFlag(level, x, y, z, lev.currentSet, flag);
  changeFlag(level, x, y, z, lev.otherSet, flag);
}

void LbmFsgrSolver::initVelocityCell(int level, int x, int y, int z, CellFlagType flag,
                                     LbmFloat rho, LbmFloat mass, const lbxVec3f &vel)
{
  LevelData &lev = mLevel[level];
  LbmFloat *cell = lev.cell(lev.currentSet, x, y, z);
  for (int l = 0; l < dfCount; l++) {
    cell[l] = equilibriumDf(l, rho, vel.x, vel.y, vel.z);
  }
  finish_cell(cell, rho, mass);
  changeFlag(level, x, y, z, lev.currentSet, flag);
  changeFlag(level, x, y, z, lev.otherSet, flag);
}

// Neighbours are read without a bounds check, so the cell must not lie on the outer layer.
void LbmFsgrSolver::interpolateCellValues(int level, int x, int y, int z, int set,
                                          LbmFloat &r_rho, lbxVec3f &r_vel) const
{
  const LevelData &lev = mLevel[level];
  LbmFloat rho = 0.0f;
  lbxVec3f vel;
  int count = 0;
  for (int d = 1; d < dfCount; d++) {
    const int nx = x + dfVecX[d], ny = y + dfVecY[d], nz = z + dfVecZ[d];
    const CellFlagType nf = lev.flag(set, nx, ny, nz);
    if ((nf & (cCFFluid | cCFInter)) && !(nf & cCFNoInterpolSrc)) {
      const LbmFloat *cell = lev.cell(set, nx, ny, nz);
      for (int l = 0; l < dfCount; l++) {
        rho += cell[l];
        vel += lbxVec3f(dfDvecX[l], dfDvecY[l], dfDvecZ[l]) * cell[l];
      }
      count++;
    }
  }
  // Without a usable neighbour the result is density 1 at rest, which also avoids a division by
  // zero.
  if (count == 0) {
    r_rho = 1.0f;
    r_vel = lbxVec3f();
    return;
  }
  r_rho = rho / LbmFloat(count);
  r_vel = vel / LbmFloat(count);
}
