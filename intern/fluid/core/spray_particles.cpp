/* Spray: a fast, strongly sheared interface cell throws off a drop, whose volume leaves the
 * cell's mass. The simple model weighs the stress alone; the physical one also the speed in
 * world units and the distance from the middle of the domain, and it stirs the surface of cells
 * near the top of the domain. */
#include "lbm_fsgr_solver.h"

#include "particle_kinds.h"
#include "scene/particle_tracer.h"

#include <cmath>
#include <cstdlib>

// Decides by chance whether one interface cell sheds a drop, and books the outcome in dst, the
// particle tracer and r_mass. After the early exits comes a random test against the stress Q, then
// the drop size is fitted to the cell's mass, and last the particle is launched. The physical
// model may change dst even when no drop results, whereas r_mass falls only once the particle has
// been added.
void LbmFsgrSolver::sprayDrop(const LevelData &lev, int x, int y, int z, CellFlagType f,
                              CellFlagType nf, LbmFloat &r_mass, const LbmFloat u[3], LbmFloat Q,
                              const lbxVec3f &normal, LbmFloat *dst)
{
  // Written as !(x > 0), the two number tests turn away NaN as well as zero and negative values.
  if (!mInitialised || ((f | nf) & (cCFNoNbEmpty | cCFNoDelete)) || !(r_mass > 0.0f) ||
      !(mPartGenProb > 0.0f))
  {
    return;
  }
  const bool inside = 1 <= x && x <= mSizeX - 1 && 1 <= y && y <= mSizeY - 1 && 1 <= z &&
                      z <= mSizeZ - 1;
  const float r0 = particleRandom();
  // On a 64-cell cube with Q = 0.02 and mPartGenProb = 1, p is 192 * 0.02 * 0.1665, about 0.64.
  const float p = float(mSizeX + mSizeY + mSizeZ) * Q * mPartGenProb * 0.5f * 0.333f;
  const float usqr = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  bool wanted = false;
  if (!mPartUsePhysModel) {
    wanted = inside && r0 < p && Q > 0.012f;
  }
  else {
    const float toWorld = lev.cellSizeParam / lev.timeStep;
    const float V = std::sqrt(usqr) * toWorld;
    const int cx = lev.sizeX / 2 - (mKernelCutoff + 2);
    const int cy = lev.sizeY / 2 - (mKernelCutoff + 2);
    const float fx = std::max(1.0f - std::fabs(float(x - cx)) / float(cx), 0.0f);
    const float fy = std::max(1.0f - std::fabs(float(y - cy)) / float(cy), 0.0f);
    wanted = inside && r0 < V * p * fx * fy && Q > 0.0095f && V > 1.5f;
    const int top = mSizeZ - mSizeZ / 4;
    // Needs no drop when z is above top. For mSizeZ = 64, top is 48, and a cell at z = 56 stirs
    // with 8 / 16 = 0.5 added to u[2].
    if ((wanted && Q < 0.01f) || z > top) {
      const float wz = z > top ? u[2] + float(z - top) / float(mSizeZ / 4) : u[2];
      for (int l = 1; l < dfCount; l++) {
        const float r = particleRandom();
        if (0.05f * r > 0.025f) {
          dst[l] += 0.05f * r * dfLength[l] *
                    -(dfDvecX[l] * u[0] + dfDvecY[l] * u[1] + dfDvecZ[l] * wz);
        }
      }
    }
  }
  // Speeds below about 0.008 shed nothing, but any stirring of dst has already happened.
  if (1.5f * usqr < 0.0001f) {
    wanted = false;
  }

  float t = mPartUsePhysModel ? 1.0f + 9.0f * particleRandom() : 1.0f + 4.0f * particleRandom();
  const auto volumeOf = [this](float size) {
    const float radius = size * mPartDropMassSub;
    return 4.1887902048f * radius * radius * radius;
  };
  float volume = volumeOf(t);
  // Shrinks the drop until the cell can pay for it: with mPartDropMassSub = 0.1 and r_mass = 0.05,
  // t = 3 falls to about 2.2, a volume of 0.045. A t that reaches 1 is rejected below, so r_mass
  // cannot become negative.
  while (volume > r_mass && t > 1.0f) {
    t -= 0.2f;
    volume = volumeOf(t);
  }
  if (!wanted || !(t > 1.0f) || !mpParticleTracer) {
    return;
  }
  lbxVec3f n = normal;
  normalize(n);
  const float s = std::sqrt(usqr);
  const float jx = 0.05f * particleRandom() - 0.025f;
  const float jy = 0.05f * particleRandom() - 0.025f;
  const float jz = 0.05f * particleRandom() - 0.025f;
  const float ax = particleRandom() - 0.5f;
  const float ay = particleRandom() - 0.5f;
  const float az = particleRandom() - 0.5f;
  mpParticleTracer->addParticle(float(x) + 0.5f + jx - 0.4f * n.x,
                                float(y) + 0.5f + jy - 0.4f * n.y,
                                float(z) + 0.5f + jz - 0.4f * n.z);
  ParticleObject &drop = mpParticleTracer->lastParticle();
  drop.mVel = lbxVec3f(u[0], u[1], u[2]) * 0.9f + n * (0.1f * (s + 0.01f)) +
              lbxVec3f(ax, ay, az) * (0.1f * (s + 0.05f));
  drop.mSize = t;
  drop.mStatus = cPtDrop | cPtInDomain;
  r_mass -= volume;
}
