/* One collide-and-stream step of the finest level.
 *
 * Steps per inner cell, from currentSet into otherSet:
 * 1. cells filled from the coarser level, inflow gas, outflow fluid and gas or obstacle cells
 *    have their own short treatments;
 * 2. fluid cells pull their values from the neighbours, with the wall rules only when an
 *    obstacle is next to them, collide and take gravity;
 * 3. interface cells go through the free-surface update (interface_cells.cpp).
 * The two sets of the finest level share one array, set 0 two slices after set 1, so z runs
 * upwards from set 0 and downwards from set 1: a target slice only ever overlays source slices
 * that the sweep has left behind. */
#include "lbm_fsgr_solver.h"

#include "collision.h"
#include "control_data.h"

/* The 18 neighbour flags of a cell and their union, read once. */
template <int... L>
static inline CellFlagType neighbourFlags(const CellFlagType *flag, const int *flagOff,
                                          CellFlagType *nbf, std::integer_sequence<int, L...>)
{
  nbf[0] = flag[0];
  ((nbf[L] = L ? flag[flagOff[L]] : flag[0]), ...);
  return ((L ? nbf[L] : CellFlagType(0)) | ...);
}

/* Value l of the neighbour at x - c_l, for every direction but the rest one. */
template <int... L>
static inline void pullValues(const LbmFloat *src, const int *cellOff, LbmFloat *m,
                              std::integer_sequence<int, L...>)
{
  ((m[L] = L ? src[-cellOff[L] + L] : src[0]), ...);
}

lbxVec3f LbmFsgrSolver::objectVelocity(CellFlagType flag) const
{
  /* A cell whose index has no entry (more objects than fit) moves with nothing. */
  const size_t index = size_t(objectIndexOf(flag));
  return index < mObjectVelocities.size() ? mObjectVelocities[index] : lbxVec3f();
}

LbmFloat LbmFsgrSolver::objectPartslip(CellFlagType flag) const
{
  const size_t index = size_t(objectIndexOf(flag));
  return index < mObjectPartslips.size() ? mObjectPartslips[index] : 0.0f;
}

LbmFloat LbmFsgrSolver::pullWithWalls(const LevelData &lev, const LbmFloat *src,
                                      const CellFlagType *flag, const CellFlagType *nbf,
                                      int l) const
{
  const int inv = dfInverse[l];
  const CellFlagType sflag = nbf[inv];
  const int cellOff = cellValueCount * (dfVecX[l] + dfVecY[l] * lev.strideY +
                                        dfVecZ[l] * lev.strideZ);
  if (!(sflag & cCFBnd)) {
    return src[-cellOff + l];
  }
  LbmFloat wall = 0.0f;
  if ((sflag & cCFBndInMotion) && !(nbf[l] & cCFBnd)) {
    wall = src[-cellOff + l];
  }
  const LbmFloat bounce = src[inv] + wall;
  if (l <= dB || (sflag & cCFBndNoSlip)) {
    return bounce;
  }
  /* A diagonal against a slip wall: mirror it from whichever of the two axis steps is open. */
  const int comp[3] = {dfVecX[l], dfVecY[l], dfVecZ[l]};
  const int strides[3] = {1, lev.strideY, lev.strideZ};
  const int *mirror[3] = {mirrorKeepX, mirrorKeepY, mirrorKeepZ};
  int a = -1, b = -1;
  for (int k = 0; k < 3; k++) {
    if (comp[k] != 0) {
      (a < 0 ? a : b) = k;
    }
  }
  const int stepA = comp[a] * strides[a], stepB = comp[b] * strides[b];
  const bool openA = (flag[-stepA] & (cCFFluid | cCFInter)) != 0;
  const bool openB = (flag[-stepB] & (cCFFluid | cCFInter)) != 0;
  LbmFloat v = bounce;
  if (openA && !openB) {
    v = src[-cellValueCount * stepA + mirror[a][l]];
  }
  else if (openB && !openA) {
    v = src[-cellValueCount * stepB + mirror[b][l]];
  }
  if (sflag & cCFBndPartSlip) {
    const LbmFloat p = objectPartslip(sflag);
    v = (1.0f - p) * v + p * bounce;
  }
  return v;
}

void LbmFsgrSolver::fineCollideStream(int level)
{
  LevelData &lev = mLevel[level];
  const int cur = lev.currentSet, oth = lev.otherSet;
  const CellFlagType *srcFlags = lev.flags[cur];
  CellFlagType *dstFlags = lev.flags[oth];
  int flagOff[dfCount], cellOff[dfCount];
  for (int l = 0; l < dfCount; l++) {
    flagOff[l] = dfVecX[l] + dfVecY[l] * lev.strideY + dfVecZ[l] * lev.strideZ;
    cellOff[l] = cellValueCount * flagOff[l];
  }
  const LbmFloat nu = lev.viscosity, cs2 = lev.smagoConstSqr;
  const LbmFloat gx = lev.gravity[0], gy = lev.gravity[1], gz = lev.gravity[2];
  LbmFloat massSum = 0.0f, volumeSum = 0.0f;
  int used = 0, filled = 0, emptied = 0;
  /* Kept apart from the members so that the target writes cannot alias them. */
  LbmFloat maxUsqr = mMaxUsqr;
  lbxVec3f mxv = mMxv;
  CpCellForces *control = controlRecords(level);

  for (int zi = 1; zi < lev.sizeZ - 1; zi++) {
    const int z = cur == 0 ? zi : lev.sizeZ - 1 - zi;
    for (int y = 1; y < lev.sizeY - 1; y++) {
      int n = lev.index(1, y, z);
      const LbmFloat *src = lev.cells[cur] + size_t(cellValueCount) * size_t(n);
      LbmFloat *dst = lev.cells[oth] + size_t(cellValueCount) * size_t(n);
      for (int x = 1; x < lev.sizeX - 1;
           x++, n++, src += cellValueCount, dst += cellValueCount) {
        const CellFlagType f = srcFlags[n];

        if (f & cCFGrFromCoarse) {
          /* Filled from the coarser level; until levels are coupled its values carry over. */
          for (int l = 0; l < dfCount; l++) {
            dst[l] = src[l];
          }
          if (!(mStepCount & 1)) {
            used++;
          }
          continue;
        }
        if ((f & cCFMbndInflow) && !(f & (cCFFluid | cCFInter))) {
          const lbxVec3f U = objectVelocity(f);
          for (int l = 0; l < dfCount; l++) {
            dst[l] = equilibriumDf(l, 1.0f, U.x, U.y, U.z);
          }
          dst[valueFill] = 1.0f;
          dst[valueMass] = 1.0f;
          dst[valueFlux] = 9.5f;
          dstFlags[n] = cCFInter | (dstFlags[n] & persistentFlagMask);
          used++;
          massSum += 1.0f;
          volumeSum += 1.0f;
          mInitialMass += 1.0f;
          continue;
        }
        if ((f & cCFMbndOutflow) && (f & cCFFluid)) {
          LbmFloat rho = 0.0f;
          for (int l = 0; l < dfCount; l++) {
            rho += src[l];
          }
          mInitialMass -= rho;
          dst[valueFill] = 0.0f;
          dst[valueMass] = 0.0f;
          dst[valueFlux] = 9.5f;
          dstFlags[n] = cCFInter | (dstFlags[n] & persistentFlagMask);
          mListEmpty.push_back({x, y, z, 0});
          emptied++;
          continue;
        }
        if (f & (cCFUnused | cCFEmpty | cCFBnd)) {
          dstFlags[n] = f;
          continue;
        }

        used++;
        CellFlagType nbf[dfCount];
        const CellFlagType nbUnion = neighbourFlags(srcFlags + n, flagOff, nbf,
                                                    std::make_integer_sequence<int, dfCount>());
        if (!(f & cCFFluid)) {
          interfaceCellStep(lev, x, y, z, n, src, dst, f, nbf, nbUnion, massSum, volumeSum,
                            filled, emptied);
          continue;
        }

        LbmFloat ux, uy, uz, rho;
        if (f & cCFMbndInflow) {
          rho = 0.0f;
          for (int l = 0; l < dfCount; l++) {
            rho += src[l];
          }
          const lbxVec3f U = objectVelocity(f);
          ux = U.x;
          uy = U.y;
          uz = U.z;
          for (int l = 0; l < dfCount; l++) {
            dst[l] = equilibriumDf(l, rho, ux, uy, uz);
          }
        }
        else {
          LbmFloat m[dfCount];
          m[0] = src[0];
          if (!(nbUnion & cCFBnd)) {
            pullValues(src, cellOff, m, std::make_integer_sequence<int, dfCount>());
          }
          else {
            for (int l = 1; l < dfCount; l++) {
              m[l] = pullWithWalls(lev, src, srcFlags + n, nbf, l);
            }
          }
          cellMoments(m, rho, ux, uy, uz);
          LbmFloat gf = 1.0f;
          if (control) {
            applyControlForces(*mpControl, control[n], ux, uy, uz, gf);
          }
          ux += gf * gx;
          uy += gf * gy;
          uz += gf * gz;
          collideLes(m, rho, ux, uy, uz, nu, cs2, dst);
        }
        dst[valueFill] = 1.0f;
        dstFlags[n] = f;
        massSum += rho;
        volumeSum += 1.0f;
        const LbmFloat q = 1.5f * (ux * ux + uy * uy + uz * uz);
        if (q > maxUsqr) {
          maxUsqr = q;
          mxv = lbxVec3f(ux, uy, uz);
        }
      }
    }
  }
  /* Interface cells note their speeds directly; the fluid cells' maximum joins them here. */
  if (maxUsqr > mMaxUsqr) {
    mMaxUsqr = maxUsqr;
    mMxv = mxv;
  }

  lev.mass = massSum;
  lev.volume = volumeSum;
  mNumFilledCells = filled;
  mNumEmptiedCells = emptied;
  mNumUsedCells = used;
}
