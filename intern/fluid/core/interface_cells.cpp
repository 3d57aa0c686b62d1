/* Interface cells of the fine step: neighbourhood bits, mass exchange with the neighbours,
 * reconstruction of the values the gas side cannot deliver, collision, and the filled and
 * emptied decisions. Filled and emptied cells only go on the lists here; their conversion
 * follows after the step. */
#include "lbm_fsgr_solver.h"

#include "collision.h"
#include "control_data.h"

// Advances one interface cell from src to dst. The order matters: the mass exchange uses the
// values as they streamed in, and only then are the gas side's values rebuilt for the collision. f
// holds the flags from before the step, nf those written for the next one.
void LbmFsgrSolver::interfaceCellStep(LevelData &lev, int x, int y, int z, int n,
                                      const LbmFloat *src, LbmFloat *dst, CellFlagType f,
                                      const CellFlagType *nbf, CellFlagType nbUnion,
                                      LbmFloat &r_mass, LbmFloat &r_volume, int &r_filled,
                                      int &r_emptied)
{
  const CellFlagType *srcFlags = lev.flags[lev.currentSet];
  // These bits describe one step only, so they are dropped here; three of them are set again from
  // the present neighbours.
  CellFlagType nf = f & ~(cCFNoBndFluid | cCFNoDelete | cCFNoInterpolSrc | cCFNoNbFluid |
                          cCFNoNbEmpty);
  if (!(nbUnion & cCFBndNoSlip)) {
    nf |= cCFNoBndFluid;
  }
  LbmFloat m[dfCount];
  m[0] = src[0];
  for (int l = 1; l < dfCount; l++) {
    m[l] = pullWithWalls(lev, src, srcFlags + n, nbf, l);
  }
  if (!(nbUnion & cCFFluid)) {
    nf |= cCFNoNbFluid;
    mNumInvIfCells++;
  }
  if (!(nbUnion & cCFEmpty)) {
    nf |= cCFNoNbEmpty;
    mNumInvIfCells++;
  }

  LbmFloat M = src[valueMass];
  // A negative fill counts as zero when the exchange is weighted, while the mass itself stays
  // unclamped.
  const LbmFloat phi = src[valueFill] < 0.0f ? 0.0f : src[valueFill];
  const bool equilibriumReset = !(f & cCFNoBndFluid) && (f & cCFNoNbFluid) &&
                                (nbUnion & cCFBndNoSlip);

  bool rebuild[dfCount] = {};
  const CellFlagType sideBits = cCFNoNbFluid | cCFNoNbEmpty;
  for (int l = 1; l < dfCount; l++) {
    const CellFlagType g = nbf[l];
    const int inv = dfInverse[l];
    const LbmFloat *nb = src + cellValueCount * (dfVecX[l] + dfVecY[l] * lev.strideY +
                                                 dfVecZ[l] * lev.strideZ);
    LbmFloat dM = 0.0f;
    if (g & (cCFBnd | cCFFluid)) {
      // m[inv] comes in from the neighbour in direction l and src[l] goes out to it, so the
      // difference is the mass gained.
      dM = m[inv] - src[l];
    }
    else if (g & cCFInter) {
      LbmFloat r = 1.0f;
      const bool byDirection = (f & cCFNoBndFluid) && (g & cCFNoBndFluid);
      if (byDirection) {
        // The ratio weights the exchange by the two cells' flux sums. Seen from the neighbour it
        // is 1 / r, so gain and loss swap and the pair's exchange can balance.
        r = nb[valueFlux] / src[valueFlux];
      }
      dM = m[inv] / r - r * src[l];
      if (byDirection) {
        const CellFlagType fb = f & sideBits, gb = g & sideBits;
        // One-sided exchange drives leftover interface cells to a decision. A cell without fluid
        // neighbours only gives mass and one without gas neighbours only receives it; two cells
        // with the same bits exchange both ways.
        if (fb == 0 && gb == cCFNoNbFluid) {
          dM = m[inv] / r;
        }
        else if (fb == 0 && gb == cCFNoNbEmpty) {
          dM = -r * src[l];
        }
        else if (fb == cCFNoNbFluid && (gb == 0 || gb == cCFNoNbEmpty)) {
          dM = -r * src[l];
        }
        else if (fb == cCFNoNbEmpty && (gb == 0 || gb == cCFNoNbFluid)) {
          dM = m[inv] / r;
        }
      }
      const LbmFloat phiY = nb[valueFill] < 0.0f ? 0.0f : nb[valueFill];
      // The exchange scales with the mean fill: fills of 0.4 and 0.6 let half of it through.
      dM *= (phiY + phi) * 0.5f;
    }
    else {
      rebuild[l] = true;
    }
    M += dM;
  }

  lbxVec3f normal;
  fillNormal(src, srcFlags + n, normal);
  if (std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z) > LBM_EPSILON) {
    for (int l = 1; l < dfCount; l++) {
      // Values arriving from the side the normal points to are rebuilt too, even if the neighbour
      // there is not gas.
      if (dfDvecX[l] * normal.x + dfDvecY[l] * normal.y + dfDvecZ[l] * normal.z > LBM_EPSILON) {
        rebuild[l] = true;
      }
    }
  }
  LbmFloat rhoOwn, uox, uoy, uoz;
  cellMoments(src, rhoOwn, uox, uoy, uoz);
  const LbmFloat qo = 1.5f * (uox * uox + uoy * uoy + uoz * uoz);
  for (int l = 1; l < dfCount; l++) {
    if (rebuild[l]) {
      const int inv = dfInverse[l];
      // Uses density 1 for the gas and the cell's velocity before the step. At rest with src[l] =
      // 1/18 this gives 1/18 + 1/18 - 1/18 = 1/18.
      m[inv] = equilibriumDf(l, 1.0f, uox, uoy, uoz) + equilibriumDf(inv, 1.0f, uox, uoy, uoz) -
               src[l];
    }
  }

  LbmFloat rho = 1.0f;
  if (f & cCFMbndInflow) {
    if (phi < 0.5f) {
      // The added mass is also booked in mInitialMass, so that the reference total grows with the
      // inflow.
      M += 0.25f;
      mInitialMass += 0.25f;
    }
    const lbxVec3f U = objectVelocity(f);
    for (int l = 0; l < dfCount; l++) {
      dst[l] = equilibriumDf(l, 1.0f, U.x, U.y, U.z);
    }
  }
  else if (equilibriumReset) {
    LbmFloat ux, uy, uz;
    cellMoments(m, rho, ux, uy, uz);
    for (int l = 0; l < dfCount; l++) {
      dst[l] = equilibriumDf(l, rho, ux, uy, uz);
    }
  }
  else if (qo > 0.09f) {
    /* Too fast for the lattice: back to rest. */
    for (int l = 0; l < dfCount; l++) {
      dst[l] = dfLength[l];
    }
  }
  else {
    LbmFloat ux, uy, uz;
    cellMoments(m, rho, ux, uy, uz);
    LbmFloat gf = 1.0f;
    if (CpCellForces *control = controlRecords(mMaxRefine)) {
      applyControlForces(*mpControl, control[n], ux, uy, uz, gf);
    }
    // Gravity is scaled by the cell's mass, so a nearly empty cell is hardly accelerated.
    ux += gf * M * lev.gravity[0];
    uy += gf * M * lev.gravity[1];
    uz += gf * M * lev.gravity[2];
    collideLes(m, rho, ux, uy, uz, lev.viscosity, lev.smagoConstSqr, dst);
    const LbmFloat q = 1.5f * (ux * ux + uy * uy + uz * uz);
    if (q > mMaxUsqr) {
      mMaxUsqr = q;
      mMxv = lbxVec3f(ux, uy, uz);
    }
  }

  // The margin lets the mass overshoot slightly before a conversion: at density 1 a cell fills at
  // 1.025 and empties at -0.025.
  bool isFilled = M >= (1.0f + FSGR_MAGICNR) * rho;
  bool isEmptied = M <= -FSGR_MAGICNR * rho;
  if (f & cCFMbndOutflow) {
    mInitialMass -= M;
    M = 0.0f;
    isEmptied = true;
    isFilled = false;
  }
  // The neighbour bit must be present both before and after the step, so a cell that has only just
  // lost its gas or fluid neighbours is not converted early.
  if (FSGR_LISTTRICK && (nf & cCFNoBndFluid)) {
    if (!isFilled && (f & cCFNoNbEmpty) && (nf & cCFNoNbEmpty) &&
        (M > FSGR_LISTTTHRESHFULL * rho || !(nbUnion & cCFInter))) {
      isFilled = true;
    }
    if (!isEmptied && (f & cCFNoNbFluid) && (nf & cCFNoNbFluid) &&
        (M < FSGR_LISTTTHRESHEMPTY * rho || !(nbUnion & cCFInter))) {
      isEmptied = true;
    }
  }
  const int nearNoSlip = (nf & cCFNoBndFluid) ? 0 : 1;
  if (isFilled) {
    mListFull.push_back({x, y, z, nearNoSlip});
    r_filled++;
  }
  else if (isEmptied) {
    mListEmpty.push_back({x, y, z, nearNoSlip});
    r_emptied++;
  }

  dst[valueFill] = M / rho;
  // Away from no-slip walls the weights of all non-gas neighbours are added, up to 9.5 + 2/3.
  // Other cells keep 9.5, which the exchange never compares by ratio.
  LbmFloat flux = 19.0f * 0.5f;
  if (nf & cCFNoBndFluid) {
    for (int l = 1; l < dfCount; l++) {
      if (nbf[l] & (cCFBnd | cCFFluid | cCFInter)) {
        flux += dfLength[l];
      }
    }
  }
  dst[valueFlux] = flux;
  dst[valueMass] = M;
  // The new flags go to the other set, leaving the current ones unchanged for cells still to be
  // processed.
  lev.flags[lev.otherSet][n] = nf;
  r_mass += M;
  r_volume += M / rho;
}
