/* The fluid part of the fine step alone: fluid cells stream and collide under gravity while
 * interface cells keep their values and no flag changes, so the fluid settles before the first
 * real step without its surface moving. Sweep order and set exchange are those of the fine
 * step, which the shared storage of the finest level's two sets requires. */
#include "lbm_fsgr_solver.h"

#include "collision.h"
#include "control_data.h"

void LbmFsgrSolver::preRelaxationStep()
{
  LevelData &lev = mLevel[mMaxRefine];
  const int cur = lev.currentSet, oth = lev.otherSet;
  const CellFlagType *srcFlags = lev.flags[cur];
  int flagOff[dfCount];
  for (int l = 0; l < dfCount; l++) {
    flagOff[l] = dfVecX[l] + dfVecY[l] * lev.strideY + dfVecZ[l] * lev.strideZ;
  }
  const LbmFloat nu = lev.viscosity, cs2 = lev.smagoConstSqr;
  CpCellForces *control = controlRecords(mMaxRefine);
  for (int zi = 1; zi < lev.sizeZ - 1; zi++) {
    const int z = cur == 0 ? zi : lev.sizeZ - 1 - zi;
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        const int n = lev.index(x, y, z);
        const CellFlagType f = srcFlags[n];
        const LbmFloat *src = lev.cells[cur] + size_t(cellValueCount) * size_t(n);
        LbmFloat *dst = lev.cells[oth] + size_t(cellValueCount) * size_t(n);
        if (f & (cCFEmpty | cCFBnd)) {
          continue;
        }
        if (f & cCFInter) {
          for (int v = 0; v < cellValueCount; v++) {
            dst[v] = src[v];
          }
          continue;
        }
        LbmFloat m[dfCount];
        m[0] = src[0];
        if (f & cCFNoBndFluid) {
          for (int l = 1; l < dfCount; l++) {
            m[l] = src[-cellValueCount * flagOff[l] + l];
          }
        } else {
          CellFlagType nbf[dfCount];
          for (int l = 0; l < dfCount; l++) {
            nbf[l] = srcFlags[n + flagOff[l]];
          }
          for (int l = 1; l < dfCount; l++) {
            m[l] = pullWithWalls(lev, src, srcFlags + n, nbf, l);
          }
        }
        LbmFloat rho, ux, uy, uz;
        cellMoments(m, rho, ux, uy, uz);
        LbmFloat gf = 1.0f;
        if (control) {
          applyControlForces(*mpControl, control[n], ux, uy, uz, gf);
        }
        ux += gf * lev.gravity[0];
        uy += gf * lev.gravity[1];
        uz += gf * lev.gravity[2];
        const LbmFloat fill = src[valueFill], mass = src[valueMass], flux = src[valueFlux];
        collideLes(m, rho, ux, uy, uz, nu, cs2, dst);
        dst[valueFill] = fill;
        dst[valueMass] = mass;
        dst[valueFlux] = flux;
      }
    }
  }
  lev.otherSet = lev.currentSet;
  lev.currentSet ^= 1;
}
