/* A cell of a finer level from the next coarser one: trilinear in space over the coarse cells
 * around it, then the non-equilibrium part rescaled by the ratio of the two levels' relaxation
 * times and time steps, so that the stress it carries means the same on the finer lattice. */
#include "lbm_fsgr_solver.h"

#include "les_helpers.h"

void LbmFsgrSolver::interpolateCellFromCoarse(int level, int x, int y, int z, int set,
                                              LbmFloat t, CellFlagType flag)
{
  LevelData &lev = mLevel[level];
  const LevelData &coarse = mLevel[level - 1];
  lev.flag(set, x, y, z) = flag;
  mNumInterpolatedCells++;

  const int ox = x & 1, oy = y & 1, oz = z & 1;
  const int odd = ox + oy + oz;
  const LbmFloat w = 1.0f / LbmFloat(1 << odd);
  /* The all-even cell sits on its parent and takes its newest state alone. */
  const bool split = odd > 0 && t != 0.0f;
  LbmFloat g[dfCount] = {};
  for (int dz = 0; dz <= oz; dz++) {
    for (int dy = 0; dy <= oy; dy++) {
      for (int dx = 0; dx <= ox; dx++) {
        const int cx = x / 2 + dx, cy = y / 2 + dy, cz = z / 2 + dz;
        const LbmFloat *cur = coarse.cell(coarse.currentSet, cx, cy, cz);
        if (!split) {
          for (int l = 0; l < dfCount; l++) {
            g[l] += w * cur[l];
          }
          continue;
        }
        const LbmFloat *old = coarse.cell(coarse.otherSet, cx, cy, cz);
        for (int l = 0; l < dfCount; l++) {
          g[l] += (1.0f - t) * w * cur[l] + t * w * old[l];
        }
      }
    }
  }

  rescaleBetweenLevels(g, lev, coarse, lev.cell(set, x, y, z));
}
