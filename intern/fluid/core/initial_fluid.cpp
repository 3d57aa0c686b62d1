/* The fluid of the finest level before its first step.
 *
 * initSurfaceCells wraps every fluid region in interface cells, turns enclosed interface cells
 * into fluid and removes interface cells that touch gas but not both fluid and interface, then
 * optionally smooths the interface masses. initStandingFluid marks fluid cells away from
 * obstacles and gives a resting body of fluid its hydrostatic density before a few
 * prerelaxations. */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"

#include <cmath>

// Converts cells in place in the finest level's current set, so later cells of a sweep already see
// the earlier conversions. The sweeps that read neighbours handle only cells one layer inside the
// border, which keeps each neighbour index within the grid.
void LbmFsgrSolver::initSurfaceCells()
{
  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  const int cur = lev.currentSet;

  for (int z = 1; z <= lev.sizeZ - 2; z++) {
    for (int y = 1; y <= lev.sizeY - 2; y++) {
      for (int x = 1; x <= lev.sizeX - 2; x++) {
        if (!(lev.flag(cur, x, y, z) & cCFFluid)) {
          continue;
        }
        for (int l = 1; l < dfCount; l++) {
          const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
          if (lev.flag(cur, nx, ny, nz) & cCFEmpty) {
            LbmFloat rho;
            lbxVec3f vel;
            // Density and velocity are interpolated for the gas cell before it is set up as an
            // interface cell with mass 0.45.
            interpolateCellValues(F, nx, ny, nz, cur, rho, vel);
            initVelocityCell(F, nx, ny, nz, cCFInter, rho, 0.45f, vel);
          }
        }
      }
    }
  }

  for (int z = 1; z <= lev.sizeZ - 2; z++) {
    for (int y = 1; y <= lev.sizeY - 2; y++) {
      for (int x = 1; x <= lev.sizeX - 2; x++) {
        if (!(lev.flag(cur, x, y, z) & cCFInter)) {
          continue;
        }
        bool emptyNb = false;
        // The union tells whether a kind of neighbour occurs at all, which is enough to decide
        // between keeping the cell, filling it and emptying it.
        CellFlagType nbUnion = 0;
        for (int l = 1; l < dfCount; l++) {
          const CellFlagType nf = lev.flag(cur, x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l]);
          emptyNb = emptyNb || (nf & cCFEmpty);
          nbUnion |= nf;
        }
        if (!emptyNb) {
          LbmFloat rho;
          lbxVec3f vel;
          interpolateCellValues(F, x, y, z, cur, rho, vel);
          initVelocityCell(F, x, y, z, cCFFluid, rho, 1.0f, vel);
        } else if (!(nbUnion & cCFFluid) || !(nbUnion & cCFInter)) {
          initEmptyCell(F, x, y, z, cCFEmpty, 1.0f, 0.0f);
        }
      }
    }
  }

  for (int i = 0; i <= mMaxRefine; i++) {
    LevelData &l = mLevel[i];
    // The finest level's set index also addresses the coarser levels, which relies on the sets of
    // all levels being in step.
    const int set = lev.currentSet;
    for (int z = 0; z < l.sizeZ; z++) {
      for (int y = 0; y < l.sizeY; y++) {
        for (int x = 0; x < l.sizeX; x++) {
          if (l.flag(set, x, y, z) & (cCFBnd | cCFEmpty)) {
            l.cell(set, x, y, z)[valueFill] = 0.0f;
          }
        }
      }
    }
  }

  if (mInitSurfaceSmoothing > 0) {
    LBX_MSG("LbmFsgrSolver::initSurfaceCells", DM_MSG, 10, "Surface Smoothing init");
  }
  for (int s = 0; s < mInitSurfaceSmoothing; s++) {
    LBX_MSG("LbmFsgrSolver::initSurfaceCells", DM_MSG, 10,
            "Performing " << s << " smoothing timestep ");
    const int src = lev.currentSet, dst = lev.otherSet;
    /* The two sets share one array: every cell the sweep does not smooth is carried over as
     * well, in the sweep's z order, so that no target slice overwrites an unread source one. */
    for (int zi = 0; zi < lev.sizeZ; zi++) {
      // Since each pass swaps the sets, successive passes run through z in opposite directions.
      const int z = src == 0 ? zi : lev.sizeZ - 1 - zi;
      for (int y = 0; y < lev.sizeY; y++) {
        for (int x = 0; x < lev.sizeX; x++) {
          const LbmFloat *from = lev.cell(src, x, y, z);
          const bool inner = x >= 1 && y >= 1 && z >= 1 && x <= lev.sizeX - 2 &&
                             y <= lev.sizeY - 2 && z <= lev.sizeZ - 2;
          LbmFloat smoothed = 0.0f;
          const bool smooth = inner && (lev.flag(src, x, y, z) & cCFInter);
          if (smooth) {
            for (int l = 0; l < dirCount; l++) {
              const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
              const CellFlagType nf = lev.flag(src, nx, ny, nz);
              if (nf & cCFFluid) {
                smoothed += 1.0f;
              } else if (nf & cCFInter) {
                smoothed += lev.cell(src, nx, ny, nz)[valueMass];
              }
            }
            // The divisor is fixed, so gas and obstacle neighbours count as zero. On a flat
            // surface with 9 fluid cells, 9 interface cells of mass 0.45 (the cell itself
            // included) and 9 gas cells, the result is (9 + 4.05) / 27 = 0.483.
            smoothed /= 27.0f;
          }
          LbmFloat *to = lev.cell(dst, x, y, z);
          for (int v = 0; v < cellValueCount; v++) {
            to[v] = from[v];
          }
          // Has to follow the copy, which would otherwise put the old mass and fill back.
          if (smooth) {
            to[valueMass] = smoothed;
            to[valueFill] = smoothed;
          }
        }
      }
    }
    // The smoothed set becomes the current one, so the next pass builds on this result.
    lev.otherSet = lev.currentSet;
    lev.currentSet = 1 - lev.currentSet;
  }
}

void LbmFsgrSolver::initStandingFluid()
{
  const char *from = "Standing fluid preinit";
  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  const LbmFloat *g = lev.gravity;
  const LbmFloat ax = std::fabs(g[0]), ay = std::fabs(g[1]), az = std::fabs(g[2]);
  // The axis with the strongest gravity component is taken. A tie that includes y goes to y, and a
  // tie between x and z goes to x.
  int axis = 1;
  if (ax > ay && ax >= az) {
    axis = 0;
  } else if (az > ay && az > ax) {
    axis = 2;
  }
  const int sizes[3] = {lev.sizeX, lev.sizeY, lev.sizeZ};
  const bool reversed = g[axis] > 0.0f;
  int begin[3] = {0, 0, 0}, end[3] = {sizes[0], sizes[1], sizes[2]};

  /* The scan runs from the floor the gravity points to; the first gas, interface or moving
   * obstacle cell gives the fluid height. */
  int height = 0;
  int cut = -1;
  // Turns a scan index into a lattice coordinate. With gravity towards the high end of the axis,
  // index 0 is the last layer: for size 50, index 3 is coordinate 46.
  auto position = [&](int k, int i) { return (k == axis && reversed) ? sizes[k] - 1 - i : i; };
  for (int i2 = 0; i2 < sizes[2] && cut < 0; i2++) {
    for (int i1 = 0; i1 < sizes[1] && cut < 0; i1++) {
      for (int i0 = 0; i0 < sizes[0] && cut < 0; i0++) {
        const int p[3] = {position(0, i0), position(1, i1), position(2, i2)};
        if (lev.flag(lev.currentSet, p[0], p[1], p[2]) & (cCFInter | cCFEmpty | cCFBndInMotion)) {
          const int i[3] = {i0, i1, i2};
          cut = i[axis];
          // A first hit in layer 0 or 1 leaves the height at 0, as does a scan without any hit,
          // and then neither the gradient nor the prerelaxations run.
          if (cut > 1) {
            height = cut;
          }
        }
      }
    }
  }
  if (cut >= 0) {
    // The end is exclusive, so the layer of the hit still belongs to the range.
    end[axis] = cut + 1;
  }

  // Only the gradient and the prerelaxations are skipped; the flag sweep below still runs.
  if (mDisableStandingFluidInit) {
    LBX_MSG(from, DM_NOTIFY, 2,
            "Should be performed - but skipped due to mDisableStandingFluidInit flag set!");
    height = 0;
  }

  for (int z = 0; z < lev.sizeZ; z++) {
    for (int y = 0; y < lev.sizeY; y++) {
      for (int x = 0; x < lev.sizeX; x++) {
        CellFlagType &word = lev.flag(lev.currentSet, x, y, z);
        if (word & cCFFluid) {
          CellFlagType nbUnion = 0;
          for (int l = 1; l < dfCount; l++) {
            const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
            if (nx >= 0 && ny >= 0 && nz >= 0 && nx < lev.sizeX && ny < lev.sizeY &&
                nz < lev.sizeZ) {
              nbUnion |= lev.flag(lev.currentSet, nx, ny, nz);
            }
          }
          // Changing flags during the sweep does no harm here: only cCFNoBndFluid is altered,
          // while the neighbour test reads cCFBnd.
          if (nbUnion & cCFBnd) {
            word &= ~cCFNoBndFluid;
          } else {
            word |= cCFNoBndFluid;
          }
        }
        // Runs for each cell, fluid or not, so both sets hold the same flags when the sweep ends.
        lev.flag(lev.otherSet, x, y, z) = word;
      }
    }
  }

  if (height == 0) {
    return;
  }
  const unsigned int start = currentTimeMs();
  const LbmFloat ga = g[axis], omega = lev.omega;
  for (int i2 = begin[2]; i2 < end[2]; i2++) {
    for (int i1 = begin[1]; i1 < end[1]; i1++) {
      for (int i0 = begin[0]; i0 < end[0]; i0++) {
        const int p[3] = {position(0, i0), position(1, i1), position(2, i2)};
        const CellFlagType word = lev.flag(lev.currentSet, p[0], p[1], p[2]);
        if (word & (cCFInter | cCFEmpty)) {
          continue;
        }
        // The density falls linearly with the coordinate. For gravity -0.001 along the axis, omega
        // 1.5 and height 10, it is 1 + 10 * 0.001 * 3 * 1.5 = 1.045 at coordinate 0 and 1 at
        // coordinate 10.
        const LbmFloat rho = 1.0f - (LbmFloat(height) - LbmFloat(p[axis])) * ga * 3.0f * omega;
        if (word & cCFFluid) {
          LbmFloat *cell = lev.cell(lev.currentSet, p[0], p[1], p[2]);
          for (int l = 0; l < dfCount; l++) {
            cell[l] *= rho;
          }
          // The mass takes the same factor as the distribution values, so that it keeps matching
          // the density they add up to.
          cell[valueMass] *= rho;
        }
      }
    }
  }
  LBX_MSG(from, DM_MSG, 8,
          "Density gradient inited (max-rho:" << (1.0f - LbmFloat(height) * ga * 3.0f * omega)
                                              << ", h:" << height << ") ");
  // Integer division: height 10 gives 2 prerelaxations, and heights 2 and 3 give none.
  const int count = height / 4;
  LBX_MSG(from, DM_MSG, 10, "Performing " << count << " prerelaxations ");
  for (int i = 0; i < count; i++) {
    preRelaxationStep();
  }
  LBX_MSG(from, DM_MSG, 9,
          "Performing " << count << " prerelaxations done, " << formatDuration(currentTimeMs() - start));
}
