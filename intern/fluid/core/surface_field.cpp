/* The scalar field the surface generator triangulates, from the finest level's fill values.
 *
 * 1. every fluid or interface cell spreads its fill over its 3x3x3 neighbourhood with the
 *    surface weights; cells resting on an obstacle (seen along gravity) are lifted above the
 *    surface level so that the surface meets the obstacle instead of floating above it;
 * 2. optionally obstacle cells take the mean fill around them, closing the surface there;
 * 3. open sides of the domain copy their neighbouring layer, so the surface runs through them;
 * 4. the preview field samples the full one. */
#include "lbm_fsgr_solver.h"

#include "scene/iso_surface.h"

// Turns the flags and fill values of the finest level's current set into point values of mpIso,
// and samples those for the preview. down_direction picks the lattice direction with the largest
// dot product with gravity, which prepareVisualization uses to find cells resting on an obstacle.
// The passes build on each other: splats add up on a cleared field, the obstacle pass replaces or
// completes that sum, open sides copy the result, and the preview reads it last. The level is only
// read, so the call belongs after a finished step, when currentSet names the new set.
static int down_direction(const LbmFloat *g)
{
  // Remains the answer when gravity is zero, since only a dot product above 0 replaces it. On a
  // tie the lower index wins.
  int best = 6;
  LbmFloat bestDot = 0.0f;
  for (int l = 1; l < dfCount; l++) {
    const LbmFloat d = dfDvecX[l] * g[0] + dfDvecY[l] * g[1] + dfDvecZ[l] * g[2];
    if (d > bestDot) {
      bestDot = d;
      best = l;
    }
  }
  return best;
}

void LbmFsgrSolver::prepareVisualization()
{
  const LevelData &lev = mLevel[mMaxRefine];
  const int set = lev.currentSet;
  IsoSurface &iso = *mpIso;
  /* Cell (x, y, z) is field point (x + 1, y + 1, z + 1). */
  auto field = [&](int x, int y, int z) -> float & { return iso.valueAt(x + 1, y + 1, z + 1); };
  const int down = down_direction(lev.gravity);

  for (int z = 0; z < lev.sizeZ; z++) {
    for (int y = 0; y < lev.sizeY; y++) {
      for (int x = 0; x < lev.sizeX; x++) {
        field(x, y, z) = 0.0f;
      }
    }
  }

  const float iso105 = float(1.05 * mIsoValue), iso09 = float(0.9 * mIsoValue);
  // valueAt is one point ahead of the cell index, so dx = dy = dz = 1 is the cell's own point,
  // with weight index 1 + 3 + 9 = 13. Cells 1 to size - 2 therefore reach points 1 to size,
  // exactly the range cleared above; the outermost points 0 and size + 1 are not touched.
  auto splat = [&](int x, int y, int z, float v) {
    for (int dz = 0; dz < 3; dz++) {
      for (int dy = 0; dy < 3; dy++) {
        for (int dx = 0; dx < 3; dx++) {
          iso.valueAt(x + dx, y + dy, z + dz) += v * mIsoWeight[dx + 3 * dy + 9 * dz];
        }
      }
    }
  };
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        const CellFlagType f = lev.flag(set, x, y, z);
        if (f & cCFBnd) {
          continue;
        }
        // These cells count as full without a look at their neighbours, so they are never lifted
        // at an obstacle.
        if ((f & cCFUnused) || ((f & cCFFluid) && (f & cCFNoBndFluid))) {
          splat(x, y, z, 1.0f);
          continue;
        }
        if (!(f & (cCFEmpty | cCFFluid | cCFInter))) {
          continue;
        }
        int interfaces = 0;
        for (int l = 1; l < dfCount; l++) {
          if (lev.flag(set, x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l]) & cCFInter) {
            interfaces++;
          }
        }
        const bool below =
            (lev.flag(set, x + dfVecX[down], y + dfVecY[down], z + dfVecZ[down]) & cCFBnd) != 0;
        if (f & cCFEmpty) {
          if (below) {
            // An empty cell on an obstacle gets a value only next to the interface. With mIsoValue
            // = 0.5, seven or more interface neighbours add 0.525, just above the surface level,
            // and one to six add 0.45, just below it.
            if (interfaces >= 7) {
              field(x, y, z) += iso105;
            } else if (interfaces >= 1) {
              field(x, y, z) += iso09;
            }
          }
          continue;
        }
        float v = (f & (cCFFluid | cCFNoNbEmpty)) ? 1.0f : lev.cell(set, x, y, z)[valueFill];
        if (below) {
          v = v > iso105 ? v : iso105;
          // Makes the cell's own share come out at iso105, whatever its fill. With mIsoValue =
          // 0.5, a fill of 0.2 and a centre weight of 0.1, v rises to 0.525, this line adds 0.4725
          // and the splat the remaining 0.0525. Neighbouring splats come on top.
          field(x, y, z) += iso105 - v * mIsoWeight[13];
        }
        splat(x, y, z, v);
      }
    }
  }

  if (mFsSurfGenSetting & 0x40) {
    for (int z = 1; z < lev.sizeZ - 1; z++) {
      for (int y = 1; y < lev.sizeY - 1; y++) {
        for (int x = 1; x < lev.sizeX - 1; x++) {
          if (!(lev.flag(set, x, y, z) & cCFBnd)) {
            continue;
          }
          float sum = 0.0f;
          int count = 0;
          bool interface = false, fluid = false;
          for (int l = 1; l < dfCount; l++) {
            const int nx = x + dfVecX[l], ny = y + dfVecY[l], nz = z + dfVecZ[l];
            const CellFlagType nf = lev.flag(set, nx, ny, nz);
            if (nf & cCFInter) {
              sum += lev.cell(set, nx, ny, nz)[valueFill];
              count++;
              interface = true;
            } else if (nf & cCFFluid) {
              sum += 1.0f;
              count++;
              fluid = true;
            } else if (nf & cCFEmpty) {
              count++;
            }
          }
          // Obstacle neighbours are left out of the mean, while empty ones pull it down: fills of
          // 0.4, 1, 1 and one empty cell give 2.4 / 4 = 0.6. An interface neighbour guarantees
          // count > 0. Without interface or fluid the splatted value stays.
          if (interface) {
            field(x, y, z) = sum / float(count);
          } else if (fluid) {
            field(x, y, z) = 1.0f;
          }
        }
      }
    }
    // A second sweep, as it may only fill points that the splats and the first sweep left at zero.
    // They end just below the surface level, 0.475 for mIsoValue = 0.5, instead of dropping to 0
    // inside the obstacle.
    const float iso095 = float(0.95 * mIsoValue);
    for (int z = 1; z < lev.sizeZ - 1; z++) {
      for (int y = 1; y < lev.sizeY - 1; y++) {
        for (int x = 1; x < lev.sizeX - 1; x++) {
          if (!(lev.flag(set, x, y, z) & cCFBnd) || field(x, y, z) != 0.0f) {
            continue;
          }
          for (int l = 1; l < dfCount; l++) {
            if (lev.flag(set, x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l]) & cCFBnd) {
              field(x, y, z) = iso095;
              break;
            }
          }
        }
      }
    }
  }

  /* bit, axis, target layer, source layer */
  const int sx = lev.sizeX, sy = lev.sizeY, sz = lev.sizeZ;
  const int sides[6][4] = {{0x01, 0, 0, 1},           {0x04, 1, 0, 1}, {0x02, 0, sx - 1, sx - 2},
                           {0x08, 1, sy - 1, sy - 2}, {0x20, 2, 0, 1}, {0x10, 2, sz - 1, sz - 2}};
  // The x sides come first, then y, then z, and each copies a whole layer including its border.
  // Where two open sides meet, the later copy thus carries on the earlier one, and edges and
  // corners are filled as well.
  for (const auto &side : sides) {
    if (!(mFsSurfGenSetting & side[0])) {
      continue;
    }
    const int axis = side[1];
    const int na = axis == 0 ? sy : sx, nb = axis == 2 ? sy : sz;
    for (int b = 0; b < nb; b++) {
      for (int a = 0; a < na; a++) {
        if (axis == 0) {
          field(side[2], a, b) = field(side[3], a, b);
        } else if (axis == 1) {
          field(a, side[2], b) = field(a, side[3], b);
        } else {
          field(a, b, side[2]) = field(a, b, side[3]);
        }
      }
    }
  }

  if (!mOutputSurfacePreview || !mpPreviewSurface) {
    return;
  }
  IsoSurface &pre = *mpPreviewSurface;
  const int px = int(float(mSizeX) * mPreviewScale), py = int(float(mSizeY) * mPreviewScale),
            pz = int(float(mSizeZ) * mPreviewScale);
  if (px < 1 || py < 1 || pz < 1) {
    return;
  }
  const float rx = float(mSizeX) / float(px), ry = float(mSizeY) / float(py),
              rz = float(mSizeZ) / float(pz);
  for (int z = 0; z < pz - 1; z++) {
    for (int y = 0; y < py; y++) {
      for (int x = 0; x < px; x++) {
        // Takes a single value without averaging. With mSizeX = 64 and px = 19, rx is about 3.37,
        // so x = 18 reads cell 60, still within the field.
        pre.valueAt(x + 1, y + 1, z + 1) =
            field(int(float(x) * rx), int(float(y) * ry), int(float(z) * rz));
      }
    }
  }
  /* Field point i of the preview samples field point sample(i) of the full field; the outer
   * layers map onto the outer layers. */
  auto sample = [](int i, int previewSize, int fullSize, float ratio) {
    if (i <= 0) {
      return 0;
    }
    if (i >= previewSize + 1) {
      return fullSize + 1;
    }
    // Follows the same mapping as the inner loop, shifted by one point: for sizes 19 and 64, i =
    // 10 gives int(9 * 3.37) + 1 = 31, while 0 and 20 give the outer points 0 and 65.
    return int(float(i - 1) * ratio) + 1;
  };
  // The three loop pairs below overlap on edges and corners, but sample sends the outer indices to
  // the outer points each time, so they write the same values there.
  for (int k = 0; k < pz + 2; k++) {
    for (int j = 0; j < py + 2; j++) {
      const int J = sample(j, py, mSizeY, ry), K = sample(k, pz, mSizeZ, rz);
      pre.valueAt(0, j, k) = iso.valueAt(0, J, K);
      pre.valueAt(px + 1, j, k) = iso.valueAt(mSizeX + 1, J, K);
    }
  }
  for (int k = 0; k < pz + 2; k++) {
    for (int i = 0; i < px + 2; i++) {
      const int I = sample(i, px, mSizeX, rx), K = sample(k, pz, mSizeZ, rz);
      pre.valueAt(i, 0, k) = iso.valueAt(I, 0, K);
      pre.valueAt(i, py + 1, k) = iso.valueAt(I, mSizeY + 1, K);
    }
  }
  for (int j = 0; j < py + 2; j++) {
    for (int i = 0; i < px + 2; i++) {
      const int I = sample(i, px, mSizeX, rx), J = sample(j, py, mSizeY, ry);
      pre.valueAt(i, j, 0) = iso.valueAt(I, J, 0);
      pre.valueAt(i, j, pz + 1) = iso.valueAt(I, J, mSizeZ + 1);
    }
  }
  if (mFarFieldSize >= 1.2f) {
    for (int k = 0; k < pz + 2; k++) {
      for (int j = 0; j < py + 2; j++) {
        // The order matters: layer 1 takes over layer 2 before layer 0 takes over layer 1, and
        // likewise at the far end. The two outer layers end up equal to the third, replacing the
        // values sampled above.
        pre.valueAt(1, j, k) = pre.valueAt(2, j, k);
        pre.valueAt(0, j, k) = pre.valueAt(1, j, k);
        pre.valueAt(px, j, k) = pre.valueAt(px - 1, j, k);
        pre.valueAt(px + 1, j, k) = pre.valueAt(px, j, k);
      }
      for (int i = 0; i < px + 2; i++) {
        pre.valueAt(i, 1, k) = pre.valueAt(i, 2, k);
        pre.valueAt(i, 0, k) = pre.valueAt(i, 1, k);
        pre.valueAt(i, py, k) = pre.valueAt(i, py - 1, k);
        pre.valueAt(i, py + 1, k) = pre.valueAt(i, py, k);
      }
    }
    // Runs after all slices have their x and y layers, so the copied z layers already contain
    // those edges.
    for (int j = 0; j < py + 2; j++) {
      for (int i = 0; i < px + 2; i++) {
        pre.valueAt(i, j, 1) = pre.valueAt(i, j, 2);
        pre.valueAt(i, j, 0) = pre.valueAt(i, j, 1);
        pre.valueAt(i, j, pz) = pre.valueAt(i, j, pz - 1);
        pre.valueAt(i, j, pz + 1) = pre.valueAt(i, j, pz);
      }
    }
  }
}
