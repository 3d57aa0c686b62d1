/* Conversion of the cells the fine step found filled or emptied, on the newest set S.
 *
 * 1. a filled cell becomes fluid; gas around it becomes interface, so fluid never meets gas;
 * 2. an emptied cell next to a filled one stays interface;
 * 3. the other emptied cells become gas, and fluid around them interface;
 * 4. their surplus (filled) or remaining mass (emptied) goes to their interface neighbours,
 *    weighted along the interface normal, or to mMassCorrection when they have none;
 * 5. every interface cell touched gets its share of the correction, fresh neighbourhood bits
 *    and its fill value. */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"

namespace
{

/* The weights of one converted cell; -100 marks a direction without an interface neighbour. */
struct MassWeights {
  // Adds up the weights of the interface neighbours only. It is the divisor when the mass is
  // split, as long as it is positive.
  LbmFloat sum;
  // Indexed by lattice direction. Entry 0, the cell itself, always holds the marker, so a cell
  // never hands mass to itself.
  LbmFloat weight[dfCount];
  // Number of interface neighbours, kept as a float because it is the divisor for an even split
  // when the weights do not add up to a positive sum.
  LbmFloat count;
};

// Compared for exact equality later, so it must be assigned unchanged and must stay outside the
// values a real weight can take.
constexpr LbmFloat no_neighbour = -100.0f;

} // namespace

// Adds only the dfCount distributions. The fill, mass and flux values stored in the same cell
// record must not enter the sum.
static LbmFloat cell_density(const LbmFloat *cell)
{
  LbmFloat rho = 0.0f;
  for (int l = 0; l < dfCount; l++) {
    rho += cell[l];
  }
  return rho;
}

// Works from mListFull and mListEmpty and leaves both empty. The order matters: filled cells go
// first so that their cCFNoDelete marks can rescue emptied neighbours, and weights are taken only
// once the flags in S have settled.
void LbmFsgrSolver::reinitFlags(int set)
{
  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  const int S = set, O = set ^ 1;
  auto inner = [&](int x, int y, int z) {
    return x >= 1 && y >= 1 && z >= 1 && x <= lev.sizeX - 2 && y <= lev.sizeY - 2 &&
           z <= lev.sizeZ - 2;
  };

  for (const lbmCellEntry &c : mListFull) {
    for (int l = 1; l < dfCount; l++) {
      const int x = c.x + dfVecX[l], y = c.y + dfVecY[l], z = c.z + dfVecZ[l];
      if (!inner(x, y, z)) {
        continue;
      }
      // The flag changes at once, so a second filled cell that shares this neighbour finds
      // interface here and does not initialise it again.
      if (lev.flag(S, x, y, z) & cCFEmpty) {
        mListNewInter.push_back({x, y, z, 0});
        LbmFloat rho;
        lbxVec3f vel;
        interpolateCellValues(F, x, y, z, S, rho, vel);
        LbmFloat *cell = lev.cell(S, x, y, z);
        for (int k = 0; k < dfCount; k++) {
          cell[k] = equilibriumDf(k, rho, vel.x, vel.y, vel.z);
        }
        // The new interface cell starts without mass. What it holds comes from the surplus handed
        // on below and from its share of the correction.
        cell[valueMass] = 0.0f;
        cell[valueFill] = 0.0f;
        changeFlag(F, x, y, z, S, cCFInter | cCFNoInterpolSrc);
      }
      if (lev.flag(S, x, y, z) & cCFInter) {
        // This mark is what the next pass looks for: an emptied cell carrying it touches a filled
        // cell and must not turn into gas.
        lev.flag(S, x, y, z) |= cCFNoDelete;
        mListNewInter.push_back({x, y, z, 0});
      }
    }
    changeFlag(F, c.x, c.y, c.z, S, cCFFluid);
  }

  const CellFlagType kept = cCFInter | cCFNoDelete;
  // Removal overwrites the entry with the last one and shortens the list. The index then stays
  // put, because the entry moved into this slot has not been tested yet.
  for (size_t i = 0; i < mListEmpty.size();) {
    const lbmCellEntry &c = mListEmpty[i];
    if ((lev.flag(S, c.x, c.y, c.z) & kept) == kept) {
      mListNewInter.push_back(c);
      mListEmpty[i] = mListEmpty.back();
      mListEmpty.pop_back();
      continue;
    }
    i++;
  }

  for (const lbmCellEntry &c : mListEmpty) {
    if ((lev.flag(S, c.x, c.y, c.z) & kept) == kept) {
      LBX_MSG("A", DM_ERROR, 1,
              " ARGHARGRAG "
                  << "\n");
    }
    for (int l = 1; l < dfCount; l++) {
      const int x = c.x + dfVecX[l], y = c.y + dfVecY[l], z = c.z + dfVecZ[l];
      if (lev.flag(S, x, y, z) & cCFFluid) {
        changeFlag(F, x, y, z, S, cCFInter);
        LbmFloat *cell = lev.cell(S, x, y, z);
        // A former fluid cell is completely full, so its mass equals its density and its fill is
        // 1.
        cell[valueMass] = cell_density(cell);
        cell[valueFill] = 1.0f;
        mListNewInter.push_back({x, y, z, 0});
      }
      if (lev.flag(S, x, y, z) & cCFInter) {
        mListNewInter.push_back({x, y, z, 0});
      }
    }
    changeFlag(F, c.x, c.y, c.z, S, cCFEmpty);
  }

  const size_t fullCount = mListFull.size();
  // One record for each converted cell, filled cells first and emptied ones from fullCount on. All
  // weights are computed before any mass moves, so none depends on mass already handed on.
  std::vector<MassWeights, MEM_Allocator<MassWeights>> weights(fullCount + mListEmpty.size());
  auto fill_weights = [&](const lbmCellEntry &c, int filled, MassWeights &w) {
    w.sum = 0.0f;
    w.count = 0.0f;
    w.weight[0] = no_neighbour;
    for (int l = 1; l < dfCount; l++) {
      if (lev.flag(S, c.x + dfVecX[l], c.y + dfVecY[l], c.z + dfVecZ[l]) & cCFInter) {
        w.count += 1.0f;
        // Bit 0 of the entry's flag asks for equal weights instead of weights along the normal.
        w.weight[l] = (c.flag & 1) ? 1.0f : normalMassWeight(filled, c.x, c.y, c.z, S, l);
        w.sum += w.weight[l];
      } else {
        w.weight[l] = no_neighbour;
      }
    }
  };
  for (size_t i = 0; i < fullCount; i++) {
    fill_weights(mListFull[i], 1, weights[i]);
  }
  for (size_t i = 0; i < mListEmpty.size(); i++) {
    fill_weights(mListEmpty[i], 0, weights[fullCount + i]);
  }
  auto hand_on = [&](const lbmCellEntry &c, const MassWeights &w, LbmFloat excess) {
    if (w.count == 0.0f) {
      mMassCorrection += excess;
      return;
    }
    for (int l = 1; l < dfCount; l++) {
      if (w.weight[l] == no_neighbour) {
        continue;
      }
      LbmFloat *nb = lev.cell(S, c.x + dfVecX[l], c.y + dfVecY[l], c.z + dfVecZ[l]);
      // With an excess of 0.06 and weights 1 and 2 the sum is 3, so the neighbours get 0.02 and
      // 0.04. Without a positive sum each of the count neighbours gets the same part.
      nb[valueMass] += w.sum > 0.0f ? excess * w.weight[l] / w.sum : excess / w.count;
    }
  };
  for (size_t i = 0; i < fullCount; i++) {
    const lbmCellEntry &c = mListFull[i];
    LbmFloat *cell = lev.cell(S, c.x, c.y, c.z);
    const LbmFloat rho = cell_density(cell);
    // A cell with mass 1.03 and density 1.0 passes on 0.03 and keeps 1.0. The excess has to be
    // read before the mass is overwritten.
    hand_on(c, weights[i], cell[valueMass] - rho);
    cell[valueMass] = rho;
    cell[valueFill] = 1.0f;
  }
  for (size_t i = 0; i < mListEmpty.size(); i++) {
    const lbmCellEntry &c = mListEmpty[i];
    LbmFloat *cell = lev.cell(S, c.x, c.y, c.z);
    hand_on(c, weights[fullCount + i], cell[valueMass]);
    cell[valueMass] = 0.0f;
    cell[valueFill] = 0.0f;
  }
  for (const lbmCellEntry &c : mListEmpty) {
    changeFlag(F, c.x, c.y, c.z, O, cCFEmpty);
  }

  int interfaceEntries = 0;
  // Entries are counted, not distinct cells. A cell listed twice also receives two shares, so
  // duplicates do not change the total handed out.
  for (const lbmCellEntry &c : mListNewInter) {
    if (lev.flag(S, c.x, c.y, c.z) & cCFInter) {
      interfaceEntries++;
    }
  }
  const LbmFloat share = interfaceEntries > 0 ? mMassCorrection / LbmFloat(interfaceEntries) : 0.0f;
  for (const lbmCellEntry &c : mListNewInter) {
    CellFlagType &word = lev.flag(S, c.x, c.y, c.z);
    if (!inner(c.x, c.y, c.z) || !(word & cCFInter)) {
      continue;
    }
    lev.cell(S, c.x, c.y, c.z)[valueMass] += share;
    CellFlagType nbUnion = 0;
    for (int l = 1; l < dfCount; l++) {
      nbUnion |= lev.flag(S, c.x + dfVecX[l], c.y + dfVecY[l], c.z + dfVecZ[l]);
    }
    if (!(nbUnion & cCFBndNoSlip)) {
      word |= cCFNoBndFluid;
    }
    if (!(nbUnion & cCFFluid)) {
      word |= cCFNoNbFluid;
    }
    if (!(nbUnion & cCFEmpty)) {
      word |= cCFNoNbEmpty;
    }
    // A cell that was not interface in the other set has only just become so, and is marked
    // against deletion.
    if (!(lev.flag(O, c.x, c.y, c.z) & cCFInter)) {
      word |= cCFNoDelete;
    }
  }
  // Needs its own pass: a cell listed more than once is still gaining shares in the loop above,
  // and the fill must follow from its final mass.
  for (const lbmCellEntry &c : mListNewInter) {
    if (lev.flag(S, c.x, c.y, c.z) & cCFInter) {
      recomputeFill(F, c.x, c.y, c.z, S);
    }
  }
  // With no entry at all the correction is kept, and a later call can still distribute it.
  if (!mListNewInter.empty()) {
    mMassCorrection = 0.0f;
  }
  mListFull.clear();
  mListEmpty.clear();
  mListNewInter.clear();
}
