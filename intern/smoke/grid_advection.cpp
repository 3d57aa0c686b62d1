/* Advection of smoke grids: a first-order semi-Lagrangian trace, and MacCormack's correction
 * (trace the result back again, add half the error) with two safeguards against the overshoot
 * of the correction: values are clamped to the extrema of the cells around the back-traced
 * point, and cells whose traces come near the faces or touch an obstacle keep the first-order
 * value. Velocities are in cells per unit time; dt0 converts them to cells per step. */
#include "grid_ops.h"

#include "smoke_API.h"

namespace {

// Weights with suffix 0 belong to the lower cell index, those with suffix 1 to the upper one; s
// goes with x, t with y, u with z. The contents depend only on the point and the resolution, so
// one set serves several grids of the same size.
struct Corners {
  int i0, i1, j0, j1, k0, k1;
  float s0, s1, t0, t1, u0, u1;
};

inline float clamp_coord(float v, int r)
{
  // With r = 8 the range is [0.5, 6.5]: the lower index is at most 6 and the upper at most 7, the
  // last cell. An axis needs at least two cells for this to hold.
  const float lo = 0.5f, hi = float(r) - 1.5f;
  return v < lo ? lo : (v > hi ? hi : v);
}

/* The eight cells around a point; the clamp keeps them inside the grid. */
inline Corners corners_at(float px, float py, float pz, const int res[3])
{
  Corners c;
  px = clamp_coord(px, res[0]);
  py = clamp_coord(py, res[1]);
  pz = clamp_coord(pz, res[2]);
  // Truncation equals rounding down here, because the clamp leaves no coordinate below 0.5.
  c.i0 = int(px);
  c.j0 = int(py);
  c.k0 = int(pz);
  c.i1 = c.i0 + 1;
  c.j1 = c.j0 + 1;
  c.k1 = c.k0 + 1;
  // The fraction is the weight of the upper cell: px = 2.25 gives i0 = 2, s1 = 0.25 and s0 = 0.75.
  c.s1 = px - float(c.i0);
  c.s0 = 1.0f - c.s1;
  c.t1 = py - float(c.j0);
  c.t0 = 1.0f - c.t1;
  c.u1 = pz - float(c.k0);
  c.u0 = 1.0f - c.u1;
  return c;
}

template <typename T> inline float interpolate(const T *g, const Corners &c, const int res[3])
{
  const int rx = res[0], ry = res[1];
  // Byte grids are converted without scaling, so their samples stay in 0 to 255.
  auto at = [&](int i, int j, int k) { return float(g[smoke_cell_index(i, rx, j, ry, k)]); };
  return c.u0 * (c.s0 * (c.t0 * at(c.i0, c.j0, c.k0) + c.t1 * at(c.i0, c.j1, c.k0)) +
                 c.s1 * (c.t0 * at(c.i1, c.j0, c.k0) + c.t1 * at(c.i1, c.j1, c.k0))) +
         c.u1 * (c.s0 * (c.t0 * at(c.i0, c.j0, c.k1) + c.t1 * at(c.i0, c.j1, c.k1)) +
                 c.s1 * (c.t0 * at(c.i1, c.j0, c.k1) + c.t1 * at(c.i1, c.j1, c.k1)));
}

/* Calls f(x, y, z, index) for every interior cell of the range, x fastest. */
template <typename F> void for_interior(const int res[3], int z0, int z1, F f)
{
  const int rx = res[0], ry = res[1], rz = res[2];
  // Clipping the z range here lets callers pass any split of the grid: with rz = 8, the ranges [0,
  // 4) and [4, 8) visit slabs 1 to 3 and 4 to 6.
  const int zb = z0 < 1 ? 1 : z0;
  const int ze = z1 > rz - 1 ? rz - 1 : z1;
  for (int z = zb; z < ze; z++) {
    for (int y = 1; y < ry - 1; y++) {
      int i = smoke_cell_index(1, rx, y, ry, z);
      for (int x = 1; x < rx - 1; x++, i++) {
        f(x, y, z, i);
      }
    }
  }
}

} // namespace

float grid_sample_trilinear(const float *grid, const float p[3], const int res[3])
{
  return interpolate(grid, corners_at(p[0], p[1], p[2], res), res);
}

float grid_sample_trilinear_bytes(const unsigned char *grid, const float p[3], const int res[3])
{
  return interpolate(grid, corners_at(p[0], p[1], p[2], res), res);
}

void grid_sample_trilinear3(const float *gx, const float *gy, const float *gz, const float p[3],
                            const int res[3], float out[3])
{
  const Corners c = corners_at(p[0], p[1], p[2], res);
  out[0] = interpolate(gx, c, res);
  out[1] = interpolate(gy, c, res);
  out[2] = interpolate(gz, c, res);
}

// Each cell pulls its value from the point its content came from. That point may lie outside [z0,
// z1), so src must be filled over the whole grid and must not be dst. Face cells are traced too:
// at x = 0 with zero velocity the clamp moves the sample to 0.5, the mean of cells 0 and 1.
void grid_advect_back(float dt0, const float *vx, const float *vy, const float *vz,
                      const float *src, float *dst, const int res[3], int z0, int z1)
{
  const int rx = res[0], ry = res[1];
  for (int z = z0; z < z1; z++) {
    for (int y = 0; y < ry; y++) {
      int i = smoke_cell_index(0, rx, y, ry, z);
      for (int x = 0; x < rx; x++, i++) {
        const float px = float(x) - dt0 * vx[i];
        const float py = float(y) - dt0 * vy[i];
        const float pz = float(z) - dt0 * vz[i];
        dst[i] = interpolate(src, corners_at(px, py, pz, res), res);
      }
    }
  }
}

// Repeats the trace of grid_advect_back with the same dt0 and velocities, so the limits come from
// the very cells that the first-order value was blended from.
void grid_clamp_extrema(float dt0, const float *vx, const float *vy, const float *vz,
                        const float *old, float *dst, const int res[3], int z0, int z1)
{
  const int rx = res[0], ry = res[1];
  for_interior(res, z0, z1, [&](int x, int y, int z, int i) {
    const Corners c = corners_at(float(x) - dt0 * vx[i], float(y) - dt0 * vy[i],
                                 float(z) - dt0 * vz[i], res);
    const float v[8] = {
        old[smoke_cell_index(c.i0, rx, c.j0, ry, c.k0)],
        old[smoke_cell_index(c.i1, rx, c.j0, ry, c.k0)],
        old[smoke_cell_index(c.i0, rx, c.j1, ry, c.k0)],
        old[smoke_cell_index(c.i1, rx, c.j1, ry, c.k0)],
        old[smoke_cell_index(c.i0, rx, c.j0, ry, c.k1)],
        old[smoke_cell_index(c.i1, rx, c.j0, ry, c.k1)],
        old[smoke_cell_index(c.i0, rx, c.j1, ry, c.k1)],
        old[smoke_cell_index(c.i1, rx, c.j1, ry, c.k1)],
    };
    float lo = v[0], hi = v[0];
    for (int k = 1; k < 8; k++) {
      lo = v[k] < lo ? v[k] : lo;
      hi = v[k] > hi ? v[k] : hi;
    }
    // With extrema 0.2 and 0.9, a corrected value of 1.1 becomes 0.9 and one of 0.1 becomes 0.2.
    float d = dst[i] < hi ? dst[i] : hi;
    dst[i] = d > lo ? d : lo;
  });
}

void grid_clamp_outside_rays(float dt0, const float *vx, const float *vy, const float *vz,
                             float *dst, const int res[3], const unsigned char *obstacles,
                             const float *forward, int z0, int z1)
{
  const int rx = res[0], ry = res[1];
  // The point must lie in [1, res - 2] on each axis, otherwise the upper neighbours would index
  // past the grid.
  auto touches_obstacle = [&](const float p[3]) {
    const int i0 = int(p[0]), j0 = int(p[1]), k0 = int(p[2]);
    for (int k = k0; k <= k0 + 1; k++) {
      for (int j = j0; j <= j0 + 1; j++) {
        for (int ii = i0; ii <= i0 + 1; ii++) {
          if (obstacles[smoke_cell_index(ii, rx, j, ry, k)]) {
            return true;
          }
        }
      }
    }
    return false;
  };
  for_interior(res, z0, z1, [&](int x, int y, int z, int i) {
    const float pos[3] = {float(x), float(y), float(z)};
    const float vel[3] = {vx[i], vy[i], vz[i]};
    float back[3], ahead[3];
    bool outside = false;
    for (int a = 0; a < 3; a++) {
      // These points are not clamped as in corners_at, so a trace that leaves the grid can be
      // recognised. Both directions count, because the correction combines a backward and a
      // forward trace.
      back[a] = pos[a] - dt0 * vel[a];
      ahead[a] = pos[a] + dt0 * vel[a];
      const float hi = float(res[a] - 2);
      if (back[a] < 1.0f || back[a] > hi || ahead[a] < 1.0f || ahead[a] > hi) {
        outside = true;
      }
    }
    // The order of the tests matters: outside points never reach the obstacle lookup, and a null
    // obstacles pointer skips it.
    if (outside || (obstacles && (touches_obstacle(ahead) || touches_obstacle(back)))) {
      dst[i] = forward[i];
    }
  });
}

// Needs forward finished over the whole grid, since the second trace samples it beyond [z0, z1).
// scratch receives that trace and must be separate from forward, old and dst.
void grid_advect_maccormack(float dt0, const float *vx, const float *vy, const float *vz,
                            const float *old, float *dst, const float *forward, float *scratch,
                            const int res[3], const unsigned char *obstacles, int z0, int z1)
{
  // The negated step carries the first-order result back to the start; without any error scratch
  // would equal old.
  grid_advect_back(-dt0, vx, vy, vz, forward, scratch, res, z0, z1);
  const int slab = res[0] * res[1];
  for (int i = z0 * slab; i < z1 * slab; i++) {
    // With old 1.0, scratch 0.8 and forward 0.9, half the error of 0.2 is added and dst becomes
    // 1.0.
    dst[i] = forward[i] + 0.5f * (old[i] - scratch[i]);
  }
  // An edge cell such as (0, 0, z) ends with the value of (1, 1, z): the y copy reads (0, 1, z),
  // which the x copy has just filled.
  grid_copy_faces_x(dst, res, z0, z1);
  grid_copy_faces_y(dst, res, z0, z1);
  grid_copy_faces_z(dst, res, z0, z1);
  grid_clamp_extrema(dt0, vx, vy, vz, old, dst, res, z0, z1);
  grid_clamp_outside_rays(dt0, vx, vy, vz, dst, res, obstacles, forward, z0, z1);
}
