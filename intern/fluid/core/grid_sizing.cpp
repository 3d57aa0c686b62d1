/*
 * Fits a requested grid to its domain and estimates the memory such a grid takes. The sizing
 * derives cubic cells from the extent, rounds each axis down to a multiple that the coarser levels
 * can halve, and moves the domain end to match, so the new sizes and the new end belong together.
 * The estimate is arithmetic on the resolution alone and shares no state with the sizing.
 */
#include "lbm_grid_sizing.h"

#include "scene/fluid_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void initGridSizes(int &sizeX, int &sizeY, int &sizeZ, const lbxVec3f &geoStart, lbxVec3f &geoEnd,
                   int maxRefine, int mode)
{
  /* The refinement setting's "automatic" is -1; never shift by it. */
  const int refine = maxRefine < 0 ? 0 : maxRefine;
  LBX_MSG("initGridSizes", DM_MSG, 10,
          "Called - size X:" << sizeX << " Y:" << sizeY << " Z:" << sizeZ);
  int sizes[3] = {sizeX, sizeY, sizeZ};
  const lbxVec3f extent = geoEnd - geoStart;
  int maxSize = std::max(sizes[0], std::max(sizes[1], sizes[2]));
  const float maxExtent = std::max(extent.x, std::max(extent.y, extent.z));
  // The largest size spread over the longest side gives the cell width. A zero size or extent
  // gives 0; the sizes are then only clamped and masked, and geoEnd stays as it was.
  const float cellSize = maxSize > 0 ? maxExtent / float(maxSize) : 0.0f;
  LBX_MSG("initGridSizes", DM_MSG, 10,
          "Start:" << geoStart.x << "," << geoStart.y << "," << geoStart.z << " End:" << geoEnd.x
                   << "," << geoEnd.y << "," << geoEnd.z << " maxS:" << maxSize
                   << " maxG:" << maxExtent << " cs:" << cellSize);
  if (cellSize > 0.0f && std::isfinite(cellSize)) {
    for (int k = 0; k < 3; k++) {
      sizes[k] = int(extent[k] / cellSize + 0.5f);
    }
  }
  const int maskBits = refine + (mode == 1 ? 2 : 0);
  const int mask = (1 << maskBits) - 1;
  const int minSize = 4 << refine;
  LBX_MSG("initGridSizes", DM_MSG, 10,
          "Size X:" << sizes[0] << ", maskBits:" << maskBits << ",minSize:" << minSize);
  for (int k = 0; k < 3; k++) {
    if (sizes[k] < minSize) {
      sizes[k] = minSize;
    }
    // The mask cannot clear a size to zero, because minSize is itself a multiple of the mask step.
    // With extent 1 x 0.5 x 0.5, size 100, refine 2 and mode 0, the sizes 100, 50, 50 become 100,
    // 48, 48, and geoEnd.y ends 0.48 above the start.
    sizes[k] &= ~mask;
    if (cellSize > 0.0f && std::isfinite(cellSize)) {
      geoEnd[k] = geoStart[k] + float(sizes[k]) * cellSize;
    }
  }
  sizeX = sizes[0];
  sizeY = sizes[1];
  sizeZ = sizes[2];
  LBX_MSG("initGridSizes", DM_MSG, 10,
          "MPTeffMLtest, curr size:" << sizeX << "," << sizeY << "," << sizeZ);
}

double calculateMemreqEstimate(int resX, int resY, int resZ, int refine, float farField,
                               double *r_total, double *r_finest, std::string *r_text)
{
  double rx = resX, ry = resY, rz = resZ;
  double cells = rx * ry * rz;
  double bytes = 2.0 * (cells + 4.0) * 4.0;
  LBX_MSG("calculateMemreqEstimate", DM_MSG, 10,
          "res:" << resX << "," << resY << "," << resZ << " rcellSize:" << cells
                 << " mc:" << bytes);
  // The finest level counts one array of 22 values per cell plus two extra xy slices; the loop
  // below counts two full arrays for each coarser level.
  const double finest = (22.0 * cells + 2.0 * 22.0 * rx * ry + 4.0) * 4.0;
  bytes += finest;
  LBX_MSG("calculateMemreqEstimate", DM_MSG, 10, " w-comp, mc:" << bytes);
  if (r_finest) {
    *r_finest = finest;
  }
  for (int i = 0; i < refine; i++) {
    rx /= 2.0;
    ry /= 2.0;
    rz /= 2.0;
    const double coarse = rx * ry * rz;
    bytes += 2.0 * (coarse + 4.0) * 4.0 + 2.0 * (22.0 * coarse + 4.0) * 4.0;
    LBX_MSG("calculateMemreqEstimate", DM_MSG, 10, "refine " << i << ", mc:" << bytes);
  }
  bytes += (double(resX) + 2.0) * (double(resY) + 2.0) * (double(resZ) + 2.0) *
           (farField > 0.0f ? 16.0 : 4.0);
  LBX_MSG("calculateMemreqEstimate", DM_MSG, 10, "iso, mc:" << bytes);

  static const char *const units[] = {"", "KB", "MB", "GB", "TB"};
  double value = bytes;
  int unit = 0;
  // r_total gets the value in the unit named by r_text, while the return value stays in bytes: 100
  // x 100 x 100 without refinement or far field is 102004880 bytes, shown as 97.28 MB.
  while (value > 1024.0 && unit < 4) {
    value /= 1024.0;
    unit++;
  }
  if (r_total) {
    *r_total = value;
  }
  if (r_text) {
    char text[64];
    if (bytes >= 1048576.0) {
      std::snprintf(text, sizeof(text), "%.2f %s", std::ceil(value * 100.0) / 100.0, units[unit]);
    }
    else {
      std::snprintf(text, sizeof(text), "%.0f %s", std::ceil(value), units[unit]);
    }
    *r_text = text;
  }
  return bytes;
}
