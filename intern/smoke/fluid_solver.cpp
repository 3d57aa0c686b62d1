/* The grid solver's object and its step: face clearing, vorticity confinement, buoyancy,
 * force integration, projection and heat diffusion, advection, and a checkerboard velocity
 * smoothing on odd steps. Grids are exchanged by swapping addresses. */
#include "FLUID_3D.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "MEM_guardedalloc.h"
#include "grid_ops.h"
#include "smoke_API.h"

// Works in 64 bits and checks after each axis, so the running product is at most INT32_MAX before
// the next multiplication and cannot wrap. With 4-byte floats a cell takes 18 * 4 + 1 = 73 bytes,
// so 64 x 64 x 64 cells need 19136512. The constructor takes 0 as a sign to allocate nothing.
size_t FLUID_3D::gridBytes(const int resolution[3])
{
  uint64_t cells = 1;
  for (int a = 0; a < 3; a++) {
    if (resolution[a] <= 0) {
      return 0;
    }
    cells *= uint64_t(resolution[a]);
    if (cells > uint64_t(INT32_MAX)) {
      return 0; /* cell indices are ints */
    }
  }
  const uint64_t bytes = cells * (uint64_t(kFloatGrids) * sizeof(float) + 1);
  // Can only be true where size_t is narrower than 64 bits.
  if (bytes > uint64_t(SIZE_MAX)) {
    return 0;
  }
  return size_t(bytes);
}

FLUID_3D::FLUID_3D(const int resolution[3], const float p0[3], float dt)
{
  resX = res[0] = resolution[0];
  resY = res[1] = resolution[1];
  resZ = res[2] = resolution[2];
  resMax = resX > resY ? resX : resY;
  resMax = resMax > resZ ? resMax : resZ;
  slabCells = resX * resY;
  cellCount = slabCells * resZ;
  cellSize = 1.0f / float(resMax);
  for (int a = 0; a < 3; a++) {
    origin[a] = p0[a];
  }
  timeStep = dt;
  /* Confinement is weaker on coarse grids, where one cell already spans much of a vortex. */
  const float coarse = 64.0f / float(resMax);
  // With a longest side of 32 cells coarse is 2 and the strength 1; from 64 cells up the strength
  // stays at 2.
  vortStrength = 2.0f / (coarse > 1.0f ? coarse : 1.0f);

  if (gridBytes(resolution) == 0) {
    return;
  }
  const size_t n = size_t(cellCount);
  float **zeroed[] = {&density, &densityPrev, &heat,     &heatPrev, &velX,     &velY,
                      &velZ,    &velPrevX,    &velPrevY, &velPrevZ, &forceX,   &forceY,
                      &forceZ};
  // These grids hold indeterminate values until a stage of the step fills them, so no stage may
  // read them before that.
  float **scratch[] = {&velTempX, &velTempY, &velTempZ, &heatScratch, &densityScratch};
  // Ties the two lists to the count gridBytes() uses. A new grid also has to be added to the
  // destructor's list by hand.
  static_assert(std::size(zeroed) + std::size(scratch) == kFloatGrids);
  bool ok = true;
  for (float **g : zeroed) {
    *g = MEM_calloc_array<float>(n, "smoke grid");
    ok = ok && *g;
  }
  for (float **g : scratch) {
    *g = static_cast<float *>(MEM_alloc_block(n * sizeof(float), "smoke scratch grid"));
    ok = ok && *g;
  }
  obstacles = MEM_calloc_array<unsigned char>(n, "smoke obstacles");
  ok = ok && obstacles;
  // Grids that were obtained stay in their members for the destructor to free, and allocated()
  // remains false.
  if (!ok) {
    return;
  }
  allocated_ = true;

  /* The four side faces are walls; bottom and top stay open. */
  for (int z = 0; z < resZ; z++) {
    for (int x = 0; x < resX; x++) {
      obstacles[smoke_cell_index(x, resX, 0, resY, z)] = 1;
      obstacles[smoke_cell_index(x, resX, resY - 1, resY, z)] = 1;
    }
    for (int y = 0; y < resY; y++) {
      obstacles[smoke_cell_index(0, resX, y, resY, z)] = 1;
      obstacles[smoke_cell_index(resX - 1, resX, y, resY, z)] = 1;
    }
  }
}

// The step swaps addresses between members, so a block may end its life under another name than it
// was allocated for. Freeing whatever each member holds still releases every block once, provided
// swaps stay among the listed members. Null entries come from a construction that stopped early.
FLUID_3D::~FLUID_3D()
{
  float *grids[] = {density,  densityPrev, heat,     heatPrev, velX,        velY,
                    velZ,     velPrevX,    velPrevY, velPrevZ, forceX,      forceY,
                    forceZ,   velTempX,    velTempY, velTempZ, heatScratch, densityScratch};
  for (float *g : grids) {
    if (g) {
      MEM_free_block(g);
    }
  }
  if (obstacles) {
    MEM_free_block(obstacles);
  }
}

// Stores the addresses and not the values: applyBuoyancy() reads through them on every step, so
// changes by the caller take effect at the next one. Both must be bound before advance() and stay
// valid as long as steps are run.
void FLUID_3D::bindBuoyancy(const float *alpha, const float *beta)
{
  alphaRef = alpha;
  betaRef = beta;
}

// Forces are summed in the force grids and integrated into the velTemp grids, which a swap turns
// into the current velocity for projection. Advection then reads the Prev grids, leaves its first
// pass in vel and the scratch grids, and its corrected velocity in velTemp. Smoothing moves that
// into the force grids, and the last swap makes it current. Each stage depends on where the
// previous one left its result, so none can be reordered without changing the swaps.
void FLUID_3D::advance()
{
  const int z0 = 0, z1 = resZ;
  clearFaceVelocities();
  applyVorticityConfinement(z0, z1);
  applyBuoyancy(z0, z1);
  integrateForces(z0, z1);
  std::swap(velX, velTempX);
  std::swap(velY, velTempY);
  std::swap(velZ, velTempZ);
  projectVelocity();
  diffuseHeatImplicit();
  /* What advection reads: the projected velocity, the current density, the diffused heat. */
  std::swap(velX, velPrevX);
  std::swap(velY, velPrevY);
  std::swap(velZ, velPrevZ);
  std::swap(density, densityPrev);
  std::swap(heat, heatPrev);
  prepareAdvectionBoundaries();
  advectForward(z0, z1);
  advectCorrected(z0, z1);
  smoothVelocity(z0, z1);
  std::swap(velX, forceX);
  std::swap(velY, forceY);
  std::swap(velZ, forceZ);
  simTime += timeStep;
  stepCount++;
  // The force grids now hold the uncorrected advected velocity. Confinement and buoyancy add to
  // them with +=, so they must start the next step at zero.
  for (int i = 0; i < cellCount; i++) {
    forceX[i] = forceY[i] = forceZ[i] = 0.0f;
  }
}

// Density is cleared on the faces together with the velocity; heat is left alone here.
void FLUID_3D::clearFaceVelocities()
{
  for (float *g : {velX, velY, velZ, density}) {
    grid_zero_faces(g, res, 0, resZ);
  }
}

void FLUID_3D::applyBuoyancy(int z0, int z1)
{
  const float alpha = *alphaRef, beta = *betaRef;
  for (int i = z0 * slabCells; i < z1 * slabCells; i++) {
    // Acts along z only. With heat 1, ambient 0, beta 0.1, density 0.5 and alpha -0.2 the two
    // terms cancel: 0.1 - 0.1 = 0.
    forceZ[i] += (heat[i] - ambientHeat) * beta + alpha * density[i];
  }
}

void FLUID_3D::integrateForces(int z0, int z1)
{
  for (int i = z0 * slabCells; i < z1 * slabCells; i++) {
    velTempX[i] = velX[i] + timeStep * forceX[i];
    velTempY[i] = velY[i] + timeStep * forceY[i];
    velTempZ[i] = velZ[i] + timeStep * forceZ[i];
  }
}

/* Vorticity confinement (Fedkiw, Stam and Jensen 2001): the curl's magnitude is pushed back
 * towards the vortex centres the coarse grid's numerical diffusion smears out. Differences
 * are central, one-sided (the cell itself replacing a solid neighbour) next to obstacles. */
void FLUID_3D::applyVorticityConfinement(int z0, int z1)
{
  if (vortStrength <= 0.0f) {
    return;
  }
  const size_t n = size_t(cellCount);
  // The zero fill matters: the second pass reads curl lengths on the outermost layer, which the
  // first pass never writes.
  float *curlX = MEM_calloc_array<float>(n, "smoke curl x");
  float *curlY = MEM_calloc_array<float>(n, "smoke curl y");
  float *curlZ = MEM_calloc_array<float>(n, "smoke curl z");
  float *curlLen = MEM_calloc_array<float>(n, "smoke curl length");
  if (!curlX || !curlY || !curlZ || !curlLen) {
    for (float *g : {curlX, curlY, curlZ, curlLen}) {
      if (g) {
        MEM_free_block(g);
      }
    }
    // Without memory the step goes on, merely lacking confinement.
    return;
  }
  const int stride[3] = {1, resX, slabCells};
  const float full = 1.0f / cellSize, half = 0.5f / cellSize;
  /* Neighbours along an axis, solid ones replaced by the cell, and the difference factor. */
  auto neighbours = [&](int i, int axis, int &plus, int &minus) {
    plus = i + stride[axis];
    minus = i - stride[axis];
    bool onesided = false;
    if (obstacles[plus]) {
      plus = i;
      onesided = true;
    }
    if (obstacles[minus]) {
      minus = i;
      onesided = true;
    }
    // A central difference spans two cells and a one-sided one spans one. With cellSize 0.1 and
    // values 1, 2, 3 the centre gives (3 - 1) * 5 = 10, and with the upper neighbour solid (2 - 1)
    // * 10 = 10. Between two solid neighbours both indices are the cell itself and the difference
    // is 0.
    return onesided ? full : half;
  };
  // Stays one slab inside the grid, since neighbours() reads a full slab up and down.
  const int zb = z0 < 1 ? 1 : z0, ze = z1 > resZ - 1 ? resZ - 1 : z1;
  for (int z = zb; z < ze; z++) {
    for (int y = 1; y < resY - 1; y++) {
      int i = smoke_cell_index(1, resX, y, resY, z);
      for (int x = 1; x < resX - 1; x++, i++) {
        int xp, xm, yp, ym, zp, zm;
        const float fx = neighbours(i, 0, xp, xm);
        const float fy = neighbours(i, 1, yp, ym);
        const float fz = neighbours(i, 2, zp, zm);
        curlX[i] = fz * (velY[zm] - velY[zp]) + fy * (velZ[yp] - velZ[ym]);
        curlY[i] = fx * (velZ[xm] - velZ[xp]) + fz * (velX[zp] - velX[zm]);
        curlZ[i] = fx * (velY[xp] - velY[xm]) + fy * (velX[ym] - velX[yp]);
        curlLen[i] = std::sqrt(curlX[i] * curlX[i] + curlY[i] * curlY[i] + curlZ[i] * curlZ[i]);
      }
    }
  }
  const float s = vortStrength * cellSize;
  for (int z = zb; z < ze; z++) {
    for (int y = 1; y < resY - 1; y++) {
      int i = smoke_cell_index(1, resX, y, resY, z);
      for (int x = 1; x < resX - 1; x++, i++) {
        if (obstacles[i]) {
          continue;
        }
        int xp, xm, yp, ym, zp, zm;
        const float fx = neighbours(i, 0, xp, xm);
        const float fy = neighbours(i, 1, yp, ym);
        const float fz = neighbours(i, 2, zp, zm);
        float gx = fx * (curlLen[xp] - curlLen[xm]);
        float gy = fy * (curlLen[yp] - curlLen[ym]);
        float gz = fz * (curlLen[zp] - curlLen[zm]);
        const float len = std::sqrt(gx * gx + gy * gy + gz * gz);
        // A flat curl length has no direction to push in, and dividing by zero would spread NaN
        // through the velocity.
        if (len > 0.0f) {
          gx /= len;
          gy /= len;
          gz /= len;
          // Cross product of the unit gradient, which points to stronger vorticity, with the curl.
          forceX[i] += s * (gy * curlZ[i] - gz * curlY[i]);
          forceY[i] += s * (gz * curlX[i] - gx * curlZ[i]);
          forceZ[i] += s * (gx * curlY[i] - gy * curlX[i]);
        }
      }
    }
  }
  for (float *g : {curlX, curlY, curlZ, curlLen}) {
    MEM_free_block(g);
  }
}

void FLUID_3D::advectForward(int z0, int z1)
{
  // Turns a velocity into cells per step: with timeStep 0.1 and cellSize 1/64 it is 6.4, so a
  // velocity of 0.5 covers 3.2 cells.
  const float dt0 = timeStep / cellSize;
  for (int i = 0; i < cellCount; i++) {
    forceX[i] = 0.0f; /* the correction's scratch grid */
  }
  const float *u = velPrevX, *v = velPrevY, *w = velPrevZ;
  grid_advect_back(dt0, u, v, w, densityPrev, densityScratch, res, z0, z1);
  grid_advect_back(dt0, u, v, w, heatPrev, heatScratch, res, z0, z1);
  // The velocity carries itself, so the result goes to separate grids; the Prev grids must stay
  // intact for advectCorrected(), which reads them again.
  grid_advect_back(dt0, u, v, w, velPrevX, velX, res, z0, z1);
  grid_advect_back(dt0, u, v, w, velPrevY, velY, res, z0, z1);
  grid_advect_back(dt0, u, v, w, velPrevZ, velZ, res, z0, z1);
}

void FLUID_3D::advectCorrected(int z0, int z1)
{
  const float dt0 = timeStep / cellSize;
  const float *u = velPrevX, *v = velPrevY, *w = velPrevZ;
  const struct {
    const float *old;
    const float *forward;
    float *dst;
  } fields[] = {
      {densityPrev, densityScratch, density}, {heatPrev, heatScratch, heat},
      {velPrevX, velX, velTempX},             {velPrevY, velY, velTempY},
      {velPrevZ, velZ, velTempZ},
  };
  // All five fields borrow forceX in turn as working space, so they cannot run side by side
  // without a scratch grid each.
  for (const auto &f : fields) {
    grid_advect_maccormack(dt0, u, v, w, f.old, f.dst, f.forward, forceX, res, obstacles, z0, z1);
  }
  // The side walls let nothing through, while the z component is copied outwards because bottom
  // and top are open.
  grid_zero_faces_x(velTempX, res, z0, z1);
  grid_zero_faces_y(velTempY, res, z0, z1);
  grid_copy_faces_z(velTempZ, res, z0, z1);
  grid_zero_faces(density, res, z0, z1);
  grid_zero_faces(heat, res, z0, z1);
}

/* On odd steps a checkerboard half of the interior is blurred with its six neighbours,
 * alternating the half, which damps the grid-scale noise the collocated grid lets through. */
void FLUID_3D::smoothVelocity(int z0, int z1)
{
  // The copy runs on every step, even without blurring, because advance() takes the velocity from
  // the force grids. It also supplies the faces and the half that is not blurred.
  for (int i = z0 * slabCells; i < z1 * slabCells; i++) {
    forceX[i] = velTempX[i];
    forceY[i] = velTempY[i];
    forceZ[i] = velTempZ[i];
  }
  const int phase = stepCount % 4;
  if (phase != 1 && phase != 3) {
    return;
  }
  // stepCount rises only after this stage, so the first step has phase 0. Phase 1 blurs cells
  // whose x + y + z is odd, phase 3 the even ones.
  const int parity = phase == 1 ? 1 : 0;
  // The centre weight plus six side weights add up to one within rounding, so a uniform velocity
  // is preserved.
  const double centre = 0.10000002384185791, side = 0.149999996026357;
  const int zb = z0 < 1 ? 1 : z0, ze = z1 > resZ - 1 ? resZ - 1 : z1;
  for (int z = zb; z < ze; z++) {
    for (int y = 1; y < resY - 1; y++) {
      for (int x = 1; x < resX - 1; x++) {
        if (((x + y + z) & 1) != parity) {
          continue;
        }
        const int i = smoke_cell_index(x, resX, y, resY, z);
        // Reading velTemp while writing force keeps the result independent of the visiting order.
        const float *src[3] = {velTempX, velTempY, velTempZ};
        float *dst[3] = {forceX, forceY, forceZ};
        for (int c = 0; c < 3; c++) {
          const float *g = src[c];
          const float sum = g[i - 1] + g[i + 1] + g[i - resX] + g[i + resX] + g[i - slabCells] +
                            g[i + slabCells];
          dst[c][i] = float(centre * g[i] + side * sum);
        }
      }
    }
  }
}
