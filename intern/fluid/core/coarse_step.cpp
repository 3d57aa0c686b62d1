/* One step of a coarse level. It holds no free surface and no obstacles: regular fluid cells
 * stream and collide, from-fine cells carry their restricted values over, from-coarse cells are
 * interpolated from the next coarser level. Mass and volume count each cell by its flux area,
 * the share of it that the finer level does not already hold. */
#include "lbm_fsgr_solver.h"

#include "collision.h"
#include "control_data.h"
#include "scene/fluid_messages.h"

void LbmFsgrSolver::coarseCalculateFluxareas(int level)
{
  LevelData &lev = mLevel[level];
  const LevelData &fine = mLevel[level + 1];
  const int cur = lev.currentSet, fineSet = fine.currentSet;
  const CellFlagType leftToOthers = cCFGrFromCoarse | cCFUnused | cCFEmpty;
  for (int z = 0; z < lev.sizeZ; z++) {
    for (int y = 0; y < lev.sizeY; y++) {
      for (int x = 0; x < lev.sizeX; x++) {
        if (!(lev.flag(cur, x, y, z) & cCFFluid)) {
          continue;
        }
        const int fx = 2 * x, fy = 2 * y, fz = 2 * z;
        LbmFloat area = 1.0f;
        if (fx >= fine.sizeX || fy >= fine.sizeY || fz >= fine.sizeZ) {
          /* No finer counterpart: all of the cell is this level's. */
        }
        else if (const CellFlagType F = fine.flag(fineSet, fx, fy, fz); !(F & cCFGrFromCoarse)) {
          area = (F & (cCFUnused | cCFEmpty)) ? 1.0f : 0.0f;
        }
        else {
          area = fluxAreaWeights[0];
          for (int l = 1; l < dirCount; l++) {
            const int nx = fx + dfVecX[l], ny = fy + dfVecY[l], nz = fz + dfVecZ[l];
            /* On the outer layer the neighbourhood reaches past the finer grid. */
            if (nx < 0 || ny < 0 || nz < 0 || nx >= fine.sizeX || ny >= fine.sizeY ||
                nz >= fine.sizeZ) {
              continue;
            }
            if (fine.flag(fineSet, nx, ny, nz) & leftToOthers) {
              area += fluxAreaWeights[l];
            }
          }
        }
        lev.cell(cur, x, y, z)[valueFlux] = area;
      }
    }
  }
  if (!mQuiet) {
    LBX_MSG("coarseCalculateFluxareas", DM_MSG, 7, "level " << level << " calculated" << "\n");
  }
}

void LbmFsgrSolver::coarseAdvance(int level)
{
  coarseCalculateFluxareas(level);
  LevelData &lev = mLevel[level];
  const int cur = lev.currentSet, oth = lev.otherSet;
  const CellFlagType *srcFlags = lev.flags[cur];
  CellFlagType *dstFlags = lev.flags[oth];
  int flagOff[dfCount];
  for (int l = 0; l < dfCount; l++) {
    flagOff[l] = dfVecX[l] + dfVecY[l] * lev.strideY + dfVecZ[l] * lev.strideZ;
  }
  const LbmFloat nu = lev.viscosity, cs2 = lev.smagoConstSqr;
  const LbmFloat gx = lev.gravity[0], gy = lev.gravity[1], gz = lev.gravity[2];
  LbmFloat massSum = 0.0f, volumeSum = 0.0f;
  CpCellForces *control = controlRecords(level);
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      int n = lev.index(1, y, z);
      for (int x = 1; x < lev.sizeX - 1; x++, n++) {
        CellFlagType S = srcFlags[n];
        if (S & cCFGrFromCoarse) {
          bool nextToUnused = false;
          for (int l = 1; l < dfCount; l++) {
            nextToUnused = nextToUnused || (srcFlags[n + flagOff[l]] & cCFUnused);
          }
          if (!nextToUnused) {
            /* The cell has left the border of the refined region. */
            S = cCFGrNorm | cCFFluid;
          }
        }
        dstFlags[n] = S & ~cCFGrCoarseInited;
        LbmFloat *dst = lev.cells[oth] + size_t(cellValueCount) * size_t(n);
        const LbmFloat *src = lev.cells[cur] + size_t(cellValueCount) * size_t(n);
        if (S & cCFGrFromCoarse) {
          interpolateCellFromCoarse(level, x, y, z, oth, 0.0f, cCFGrFromCoarse | cCFFluid);
          mNumUsedCells++;
          continue;
        }
        if (!(S & cCFFluid)) {
          continue;
        }
        if (S & cCFGrFromFine) {
          for (int l = 0; l < dfCount; l++) {
            dst[l] = src[l];
          }
          continue;
        }
        LbmFloat m[dfCount];
        for (int l = 0; l < dfCount; l++) {
          m[l] = src[-cellValueCount * flagOff[l] + l];
        }
        LbmFloat rho, ux, uy, uz;
        cellMoments(m, rho, ux, uy, uz);
        LbmFloat gf = 1.0f;
        if (control) {
          applyControlForces(*mpControl, control[n], ux, uy, uz, gf);
        }
        ux += gf * gx;
        uy += gf * gy;
        uz += gf * gz;
        collideLes(m, rho, ux, uy, uz, nu, cs2, dst);
        dstFlags[n] |= cCFNoBndFluid;
        volumeSum += src[valueFlux];
        massSum += rho * src[valueFlux];
        mNumUsedCells++;
      }
    }
  }
  if (!mQuiet) {
    LBX_MSG("coarseAdvance", DM_ERROR, 1,
            "level " << level << " stepped from " << cur << " to " << oth << "\n");
  }
  lev.mass = lev.volumeFactor * massSum;
  lev.volume = lev.volumeFactor * volumeSum;
  lev.stepCount++;
  lev.otherSet = cur;
  lev.currentSet = cur ^ 1;
}
