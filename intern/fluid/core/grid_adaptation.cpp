/* Adaptation of the region that level + 1 refines, one coarse cell at a time:
 * 1. from-fine cells over unsuitable finer cells are given up to the finer level;
 * 2. the border of this level's own refined region follows its regular cells;
 * 3. the finer level grows under given-up cells;
 * 4. from-fine cells over nothing but suitable finer cells come back onto this level and the
 *    finer cells under them are no longer computed (their interface mass goes to the mass
 *    correction);
 * 5. given-up cells over a suitable counterpart are filled from the finer level again.
 * Passes 1 and 2 read the words of otherSet and write currentSet; the others work in
 * currentSet, so each pass sees what the ones before changed. */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"

namespace {

bool inside(const LevelData &lev, int x, int y, int z)
{
  return x >= 0 && y >= 0 && z >= 0 && x < lev.sizeX && y < lev.sizeY && z < lev.sizeZ;
}

/* Whether any of the 26 neighbours (inside the grid) has one of bits in set. */
bool anyNeighbour(const LevelData &lev, int set, int x, int y, int z, CellFlagType bits)
{
  for (int l = 1; l < dirCount; l++) {
    const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
    if (inside(lev, nx, ny, nz) && (lev.flag(set, nx, ny, nz) & bits)) {
      return true;
    }
  }
  return false;
}

/* Whether every one of the 26 neighbours has one of bits in set; one outside the grid has
 * none. */
bool allNeighbours(const LevelData &lev, int set, int x, int y, int z, CellFlagType bits)
{
  for (int l = 1; l < dirCount; l++) {
    const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
    if (!inside(lev, nx, ny, nz) || !(lev.flag(set, nx, ny, nz) & bits)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns 1 when something changed, and 0 when nothing did or there is no finer level to work
// with. Passes 1 and 2 need valid flags in otherSet on entry. The sweeps leave out the outermost
// layer, so the direct neighbours of a swept cell need no bounds test.
int LbmFsgrSolver::performRefinement(int level)
{
  if (level < 0 || level + 1 > mMaxRefine) {
    return 0;
  }
  const int L = level;
  LevelData &lev = mLevel[L];
  LevelData &fine = mLevel[L + 1];
  const int src = lev.otherSet, dst = lev.currentSet, fset = fine.currentSet;
  int changes = 0;
  const auto changed = [&]() {
    changes++;
    mNumRefinementChanges++;
  };

  /* Pass 1. */
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        // Reading src and writing dst keeps the result independent of the sweep order. Cells
        // emptied here are from-fine in src and those turned into from-fine below are not, so the
        // two writes never hit the same cell.
        if (!(lev.flag(src, x, y, z) & cCFGrFromFine) || suitableFinerCounterpart(L, x, y, z)) {
          continue;
        }
        lev.flag(dst, x, y, z) = cCFEmpty;
        changed();
        // The fluid neighbours become the new from-fine ring, so that the emptied cell does not
        // touch regular cells directly.
        for (int l = 1; l < dirCount; l++) {
          const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
          const CellFlagType nf = lev.flag(src, nx, ny, nz);
          if ((nf & cCFFluid) && !(nf & cCFGrFromFine)) {
            lev.flag(dst, nx, ny, nz) = cCFGrFromFine | cCFGrCoarseInited | cCFFluid;
          }
        }
      }
    }
  }

  /* Pass 2. */
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        if (!(lev.flag(src, x, y, z) & cCFGrFromCoarse)) {
          continue;
        }
        // A border cell belongs between regular and unused cells. Without an unused neighbour it
        // becomes regular, without a regular one unused; when both are missing the second write
        // wins.
        if (!anyNeighbour(lev, src, x, y, z, cCFUnused)) {
          lev.flag(dst, x, y, z) = cCFGrNorm | cCFFluid;
          changed();
        }
        if (!anyNeighbour(lev, src, x, y, z, cCFGrNorm)) {
          lev.flag(dst, x, y, z) = cCFUnused;
          changed();
        }
        // Coarse cell (x, y, z) coincides with fine cell (2x, 2y, 2z), so coarse 5 lies on fine
        // 10. If that fine cell takes its values from this level, this cell has to be computed,
        // whatever the two tests above decided.
        if (!(fine.flag(fset, 2 * x, 2 * y, 2 * z) & cCFGrFromCoarse)) {
          continue;
        }
        lev.flag(dst, x, y, z) = cCFGrNorm | cCFFluid;
        if (L > 0) {
          LevelData &coarser = mLevel[L - 1];
          coarser.flag(coarser.currentSet, x / 2, y / 2, z / 2) &= ~cCFGrFineSource;
          changed();
        }
        // Moves the border outwards around the cell just made regular. Regular neighbours that
        // touch the unused area become border; unused ones are interpolated from level L - 1. The
        // 0.0f takes the coarser level's current set alone, without blending in the other one.
        for (int l = 1; l < dirCount; l++) {
          const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
          const CellFlagType nf = lev.flag(src, nx, ny, nz);
          if ((nf & cCFGrNorm) && anyNeighbour(lev, src, nx, ny, nz, cCFUnused)) {
            lev.flag(dst, nx, ny, nz) = cCFGrFromCoarse | cCFFluid;
          }
          else if (nf & cCFUnused) {
            interpolateCellFromCoarse(L, nx, ny, nz, dst, 0.0f, cCFGrFromCoarse | cCFFluid);
            changed();
          }
        }
      }
    }
  }

  /* Pass 3. */
  const CellFlagType W = L + 1 < mMaxRefine ? cCFGrNorm | cCFFluid : cCFFluid;
  // W is the word of a regular cell on the finer level. With mMaxRefine 2, level 0 writes
  // cCFGrNorm | cCFFluid and level 1 plain cCFFluid.
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        const int cx = 2 * x, cy = 2 * y, cz = 2 * z;
        // Here the coarse cell would take its values from the fine one and the fine one from the
        // coarse level. Making the fine cell regular breaks that circle.
        if (!(lev.flag(dst, x, y, z) & cCFGrFromFine) ||
            !(fine.flag(fset, cx, cy, cz) & cCFGrFromCoarse))
        {
          continue;
        }
        fine.flag(fset, cx, cy, cz) = W;
        changed();
        // Border neighbours keep their state and just change their word; unused ones get a state
        // interpolated from this level. Fine index 11, for example, averages coarse 5 and 6 with
        // weight 1/2 each along its axis.
        for (int l = 1; l < dirCount; l++) {
          const int mx = cx + dfVecX[l], my = cy + dfVecY[l], mz = cz + dfVecZ[l];
          CellFlagType &mf = fine.flag(fset, mx, my, mz);
          if (mf & cCFGrFromCoarse) {
            mf = W;
          }
          else if (mf & cCFUnused) {
            interpolateCellFromCoarse(L + 1, mx, my, mz, fset, 0.0f, W);
            changed();
          }
        }
        // Needs the complete set of regular cells from the loop above: unused cells next to one
        // become border, so that it has no unused neighbour to read from. They can lie two cells
        // from the centre, hence the bounds test.
        for (int l = 1; l < dirCount; l++) {
          const int mx = cx + dfVecX[l], my = cy + dfVecY[l], mz = cz + dfVecZ[l];
          const CellFlagType mf = fine.flag(fset, mx, my, mz);
          if (!(mf & cCFFluid) || (mf & cCFGrFromCoarse)) {
            continue;
          }
          for (int k = 1; k < dirCount; k++) {
            const int kx = mx + dfVecX[k], ky = my + dfVecY[k], kz = mz + dfVecZ[k];
            if (inside(fine, kx, ky, kz) && (fine.flag(fset, kx, ky, kz) & cCFUnused)) {
              interpolateCellFromCoarse(L + 1, kx, ky, kz, fset, 0.0f,
                                        cCFGrFromCoarse | cCFFluid);
              changed();
            }
          }
        }
      }
    }
  }
  if (!mQuiet) {
    LBX_MSG("performRefinement", DM_ERROR, 1,
            " for l" << L << " done (" << (changes > 0 ? 1 : 0) << ") " << "\n");
  }

  /* Pass 4. */
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        if (!(lev.flag(dst, x, y, z) & cCFGrFromFine)) {
          continue;
        }
        bool takeBack = true;
        // Starts at direction 0, so the fine cell at the coarse cell's own place has to be
        // suitable as well as its 26 neighbours.
        for (int l = 0; l < dirCount && takeBack; l++) {
          takeBack = suitableFinerFlag(
              L, fine.flag(fset, 2 * x + dfVecX[l], 2 * y + dfVecY[l], 2 * z + dfVecZ[l]));
        }
        if (!takeBack || !allNeighbours(lev, dst, x, y, z, cCFFluid)) {
          continue;
        }
        lev.flag(dst, x, y, z) = cCFGrNorm | cCFFluid;
        changed();
        // Directions 19 to 26 are the eight cube corners. From x = 5 with dx = 1 the fine cell is
        // 11, midway between coarse 5 and 6. It can go once the eight coarse cells around it, this
        // one and the seven in around, are border or regular.
        for (int corner = 19; corner < dirCount; corner++) {
          const int dx = dfVecX[corner], dy = dfVecY[corner], dz = dfVecZ[corner];
          const int around[7][3] = {{dx, 0, 0},  {0, dy, 0},  {0, 0, dz},  {dx, dy, 0},
                                    {dx, 0, dz}, {0, dy, dz}, {dx, dy, dz}};
          bool covered = true;
          for (const auto &a : around) {
            covered = covered && (lev.flag(dst, x + a[0], y + a[1], z + a[2]) &
                                  (cCFGrFromCoarse | cCFGrNorm));
          }
          if (!covered) {
            continue;
          }
          changed();
          const int px = 2 * x + dx, py = 2 * y + dy, pz = 2 * z + dz;
          // Both sets are marked, so that no older word for this cell survives in otherSet.
          fine.flag(fset, px, py, pz) = cCFUnused;
          fine.flag(fine.otherSet, px, py, pz) = cCFUnused;
          for (int l = 1; l < dirCount; l++) {
            const int mx = px + dfVecX[l], my = py + dfVecY[l], mz = pz + dfVecZ[l];
            CellFlagType &mf = fine.flag(fset, mx, my, mz);
            // mf is a reference, so after the first write the second test sees the new word. An
            // interface cell's mass is saved before its word is overwritten, as a border cell no
            // longer accounts for it.
            if (mf & cCFFluid) {
              mf = cCFGrFromCoarse | cCFFluid;
            }
            if (mf & cCFInter) {
              mMassCorrection += fine.cell(fset, mx, my, mz)[valueMass];
              mf = cCFGrFromCoarse | cCFFluid;
            }
          }
          // A cell surrounded by nothing but border and unused cells feeds no regular fine cell
          // any more. Cells released earlier in this loop count as unused for later ones. A cell
          // at the grid's edge stays, because allNeighbours fails for a neighbour outside.
          for (int l = 1; l < dirCount; l++) {
            const int mx = px + dfVecX[l], my = py + dfVecY[l], mz = pz + dfVecZ[l];
            if (fine.flag(fset, mx, my, mz) & cCFUnused) {
              continue;
            }
            if (allNeighbours(fine, fset, mx, my, mz, cCFGrFromCoarse | cCFUnused)) {
              fine.flag(fset, mx, my, mz) = cCFUnused;
              fine.flag(fine.otherSet, mx, my, mz) = cCFUnused;
              changed();
            }
          }
        }
      }
    }
  }

  /* Pass 5. */
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        // Comes last so that it judges the finer level after passes 3 and 4 changed it. Just the
        // word is set here; initializeSolverPostin calls coarseRestrictFromFine right after.
        if ((lev.flag(dst, x, y, z) & cCFEmpty) && suitableFinerCounterpart(L, x, y, z)) {
          lev.flag(dst, x, y, z) = cCFGrFromFine | cCFFluid;
          changed();
        }
      }
    }
  }
  if (!mQuiet) {
    LBX_MSG("adaptGrid", DM_ERROR, 1, " for l" << L << " done " << "\n");
  }
  return changes > 0 ? 1 : 0;
}
