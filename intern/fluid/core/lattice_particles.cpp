/* Particles in the finest level: tracers seeded in the fluid at the start, and the step of every
 * kind - tracers and bubbles follow the fluid, drops fly through the gas under gravity and give
 * their mass back where they fall into the fluid, floats ride on the surface, new particles
 * become drops or floats. Positions are in cells of the finest level; the tracer holds the
 * particles and maps them into the world. */
#include "lbm_fsgr_solver.h"

#include "particle_kinds.h"
#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/parametrizer.h"
#include "scene/particle_tracer.h"

#include <cmath>
#include <cstdlib>

// Uniform in [0, 1) in steps of 1/32768; 1 itself is never returned. It draws from the shared
// std::rand sequence, so adding or reordering calls changes all later values.
float particleRandom()
{
  return float(std::rand() % 32768) / 32768.0f;
}

namespace {

/* A kind change keeps the state bits. */
void setKind(ParticleObject &p, int kind)
{
  // The low byte holds the kind and the byte above it the state bits, so kind must fit in the low
  // byte.
  p.mStatus = (p.mStatus & 0xFF00) | kind;
}

// Has to be checked before a flag or cell is looked up, as those accessors do no range check.
bool insideGrid(const LevelData &lev, int x, int y, int z)
{
  return x >= 0 && y >= 0 && z >= 0 && x < lev.sizeX && y < lev.sizeY && z < lev.sizeZ;
}

/* The momentum of a cell's moving directions. */
lbxVec3f cellMomentum(const LbmFloat *c)
{
  lbxVec3f u;
  // Direction 0 does not move and adds nothing. The equilibrium adds its velocity terms without a
  // density factor, so this sum is used directly as a velocity.
  for (int l = 1; l < dfCount; l++) {
    u.x += c[l] * dfDvecX[l];
    u.y += c[l] * dfDvecY[l];
    u.z += c[l] * dfDvecZ[l];
  }
  return u;
}

}  // namespace

// Maps the lattice into the world and seeds the tracers. It relies on cCFNoBndFluid, which
// initStandingFluid sets on fluid cells away from obstacles. Returns 0 without a tracer, and 1 if
// the tracer's particle count differs from the number added here.
int LbmFsgrSolver::initParticles()
{
  if (!mpParticleTracer) {
    return 0;
  }
  ParticleTracer &tracer = *mpParticleTracer;
  LevelData &lev = mLevel[mMaxRefine];
  const float h = 0.5f * lev.cellWidth;
  // Both ends shift by half a cell, so that whole lattice coordinates fall on cell centres.
  tracer.setWorldStart(mGeoStart + lbxVec3f(h));
  tracer.setWorldEnd(mGeoEnd + lbxVec3f(h));
  tracer.setLatticeStart(lbxVec3f(0.0f));
  tracer.setLatticeEnd(lbxVec3f(float(mSizeX), float(mSizeY), float(lev.sizeZ)));

  const int wanted = tracer.mNumInitialParts;
  int added = 0, tries = 0;
  // The limit ends the search in a domain with little or no suitable fluid: 1000 wanted particles
  // allow at most 100000 tries.
  while (added < wanted && tries < 100 * wanted) {
    tries++;
    // Keeps the rounded cell off the border layers: with size 64, x lies in [1, 62) and rounds to
    // 1 to 62.
    const float x = particleRandom() * float(mSizeX - 3) + 1.0f;
    const float y = particleRandom() * float(mSizeY - 3) + 1.0f;
    const float z = particleRandom() * float(lev.sizeZ - 3) + 1.0f;
    const CellFlagType f = lev.flag(lev.currentSet, int(x + 0.5f), int(y + 0.5f),
                                    int(z + 0.5f));
    if (!(f & (cCFUnused | cCFNoBndFluid))) {
      continue;
    }
    tracer.addParticle(x, y, z);
    ParticleObject &p = tracer.lastParticle();
    p.mStatus = cPtTracer | cPtInDomain;
    p.mSize = particleRandom() + 0.5f;
    added++;
  }
  LBX_MSG("LbmFsgrSolver::initParticles", DM_MSG, 10,
          "Added " << added << " particles, genProb:" << mPartGenProb << ", tries:" << tries);
  return added != tracer.particleCount() ? 1 : 0;
}

// Half the difference of the obstacle indicator along each axis, which points away from the
// obstacle: a wall only at x - 1 gives (0.5, 0, 0). It is not normalized, and it is zero where
// opposite sides are alike. Cells outside the grid count as free.
lbxVec3f LbmFsgrSolver::obstacleNormal(int x, int y, int z) const
{
  const LevelData &lev = mLevel[mMaxRefine];
  const auto b = [&](int i, int j, int k) {
    return insideGrid(lev, i, j, k) && (lev.flag(lev.currentSet, i, j, k) & cCFBnd) ? 1.0f : 0.0f;
  };
  return lbxVec3f(b(x - 1, y, z) - b(x + 1, y, z), b(x, y - 1, z) - b(x, y + 1, z),
                  b(x, y, z - 1) - b(x, y, z + 1)) *
         0.5f;
}

// In the border layers the normal points into the domain, with one component for each border
// touched, so an edge gives a diagonal such as (1, 1, 0). Inner cells use the obstacle gradient.
// The callers normalize the result.
lbxVec3f LbmFsgrSolver::obstacleNormalAtWall(int x, int y, int z) const
{
  const int size[3] = {mSizeX, mSizeY, mSizeZ};
  const int at[3] = {x, y, z};
  lbxVec3f n;
  bool border = false;
  for (int a = 0; a < 3; a++) {
    if (at[a] <= 0) {
      n[a] = 1.0f;
      border = true;
    }
    else if (at[a] >= size[a] - 1) {
      n[a] = -1.0f;
      border = true;
    }
  }
  return border ? n : obstacleNormal(x, y, z);
}

// Moves a particle back out of an obstacle, then lets it slide along the surface with reduced
// speed. It is marked as deleted if it leaves the grid or finds no free cell.
void LbmFsgrSolver::reflectFromObstacle(ParticleObject &p)
{
  const LevelData &lev = mLevel[mMaxRefine];
  const lbxVec3f g(lev.gravity[0], lev.gravity[1], lev.gravity[2]);
  if (normSquare(p.mVel) <= 0.0f) {
    p.mVel = g;
  }
  // Steps back by twice the velocity without its gravity part: velocity z -0.5 with gravity -0.01
  // moves the particle up by 0.98.
  p.mPos = p.mPos + (p.mVel - g) * -2.0f;
  const auto cellOf = [](const lbxVec3f &v, int c[3]) {
    c[0] = int(v.x);
    c[1] = int(v.y);
    c[2] = int(v.z);
  };
  const auto isObstacle = [&](const int c[3]) {
    return (lev.flag(lev.currentSet, c[0], c[1], c[2]) & cCFBnd) != 0;
  };
  int c[3];
  cellOf(p.mPos, c);
  // The grid test must precede the flag lookup, here and after each push below.
  if (!insideGrid(lev, c[0], c[1], c[2])) {
    p.mStatus |= cPtDeleted;
    return;
  }
  lbxVec3f n;
  if (!isObstacle(c)) {
    n = obstacleNormal(c[0], c[1], c[2]);
  }
  else {
    n = obstacleNormalAtWall(c[0], c[1], c[2]);
    normalize(n);
    bool free = false;
    for (int a = 1; a <= 5; a++) {
      // The pushes grow and add up, reaching 0.125, 0.375, 0.75, 1.25 and 1.875 cells from the
      // starting point along a unit normal.
      p.mPos = p.mPos + n * (0.125f * float(a));
      cellOf(p.mPos, c);
      if (!insideGrid(lev, c[0], c[1], c[2])) {
        p.mStatus |= cPtDeleted;
        return;
      }
      if (!isObstacle(c)) {
        free = true;
        break;
      }
    }
    if (!free) {
      p.mStatus |= cPtDeleted;
      return;
    }
  }
  normalize(n);
  // Removes the velocity along the normal and keeps 81% of the rest: (0.2, 0, -0.5) on a floor
  // with normal (0, 0, 1) becomes (0.162, 0, 0).
  p.mVel = (p.mVel - n * dot(p.mVel, n)) * (0.9f * 0.9f);
  p.mPos = p.mPos + p.mVel;
}

// Moves each live particle by one step of the finest level. The domain state is updated first,
// because the handling of each kind depends on it. Deletion only sets a bit, so the list keeps its
// length during the loop.
void LbmFsgrSolver::advanceParticles()
{
  if (!mpParticleTracer) {
    return;
  }
  const unsigned int start = currentTimeMs();
  ParticleTracer &tracer = *mpParticleTracer;
  LevelData &lev = mLevel[mMaxRefine];
  const int set = lev.currentSet;
  const int xs = mSizeX, ys = mSizeY, zs = mSizeZ, m = mKernelCutoff;
  const lbxVec3f g(lev.gravity[0], lev.gravity[1], lev.gravity[2]);
  const bool farField = mFarFieldSize > 1.2f;
  const float cs = float(mpParametrizer->getCellSize());
  const float dt = float(mpParametrizer->getTimestep());
  const lbxVec3d gravityWorld = mpParametrizer->mcGravity.get(double(mSimulationTime));
  const lbxVec3f G(float(gravityWorld.x), float(gravityWorld.y), float(gravityWorld.z));
  const auto flagAt = [&](int x, int y, int z) { return lev.flag(set, x, y, z); };

  // Runs at step counts 49, 99 and so on, before the loop, so that the list is not changed while
  // it is being walked.
  if (mStepCount % 50 == 49) {
    tracer.cleanup();
  }
  for (ParticleObject &p : tracer.mParts) {
    if (p.mStatus & cPtDeleted) {
      continue;
    }
    // A negative life time is a delayed start: -5 keeps the particle waiting until the simulation
    // time reaches 5. Its life time is then set so that the next addition makes it exactly 0.
    if (p.mLifeTime < 0.0f) {
      if (p.mLifeTime < -mSimulationTime) {
        continue;
      }
      p.mLifeTime = -lev.timeStep;
    }
    p.mLifeTime += lev.timeStep;

    const int i = int(p.mPos.x), j = int(p.mPos.y), k = int(p.mPos.z);
    // Only x and y are tested here; the kinds check z themselves, since a drop may be above the
    // band while a tracer may not.
    const bool inBand = m <= i && i <= xs - m - 1 && m <= j && j <= ys - m - 1;
    if (p.mStatus & cPtInDomain) {
      if (!inBand) {
        if (farField) {
          // Keeps the kind and replaces all state bits. Without a far field there is nowhere to
          // go, so the particle is deleted instead.
          p.mStatus = (p.mStatus & 0xFF) | cPtOutside;
        }
        else {
          p.mStatus |= cPtDeleted;
          continue;
        }
      }
    }
    else if (inBand) {
      p.mStatus = (p.mStatus & 0xFF) | cPtInDomain;
    }
    /* The cell of the particle exists only while it is in the grid. */
    const bool inGrid = insideGrid(lev, i, j, k);

    switch (p.mStatus & 0xFF) {
      case cPtDrop: {
        lbxVec3f v = p.mVel;
        if (!mPartUsePhysModel) {
          // Looks at the cell reached by one gravity step. Over an obstacle the drop slides with
          // 90% of its horizontal speed instead of falling.
          const int kb = int(p.mPos.z + g.z);
          if (kb >= 0 && kb < zs && insideGrid(lev, i, j, kb) && (flagAt(i, j, kb) & cCFBnd)) {
            v = lbxVec3f(0.9f * v.x, 0.9f * v.y, 0.0f);
          }
          else {
            v = v + g;
          }
        }
        else {
          // The model works in world units: cs / dt turns cells per step into a world speed, and w
          // is the air's motion relative to the drop, so the drag acts against the flight.
          const lbxVec3f U = v * (cs / dt);
          const lbxVec3f w = U * -1.0f;
          const float s = norm(w);
          const float r = p.mSize * 0.0005f;
          const float mass = 4188.7902048f * r * r * r;
          // Blends between the two radii: f is 1 at 0.0005 and 0 at 0.005.
          const float f = (0.005f - r) / (0.005f - 0.0005f);
          const float cd = s * (0.5f * f + 0.5f) / (7.0f * (1.0f - f) + 2.0f);
          const lbxVec3f F = G * mass + w * (0.5f * 1.2f * 3.1415927f * r * r * cd * s);
          // The first factor turns force into a change of world speed, the second turns that back
          // into cells per step.
          v = v + F * (dt / mass) * (dt / cs);
        }
        const lbxVec3f oldPos = p.mPos;
        p.mVel = v;
        p.mPos = p.mPos + v;
        if (!(p.mStatus & cPtInDomain) || k < m) {
          p.mStatus |= cPtDeleted;
        }
        // Drops above the band fly on without a cell lookup, and drops outside the grid must not
        // reach it. i, j and k still describe the position before this move.
        if (k > zs - m - 1 || !inGrid) {
          break;
        }
        const CellFlagType f = flagAt(i, j, k);
        if (f & cCFBnd) {
          reflectFromObstacle(p);
        }
        else if (f & (cCFInter | cCFEmpty)) {
        }
        else if (!(f & (cCFFluid | cCFUnused))) {
          p.mStatus |= cPtDeleted;
        }
        else {
          // In fluid the drop gives back the volume of a sphere with this radius.
          const float radius = p.mSize * mPartDropMassSub;
          const float dm = 4.1887902048f * radius * radius * radius;
          // Traces the path back beyond the old position to find the interface cell the drop came
          // through. If that cell is in the grid but is no interface, up to five cells above the
          // drop are searched. Without a target no mass is added, but the drop still becomes a
          // float.
          const int i2 = int(oldPos.x - 1.25f * v.x + 0.5f);
          const int j2 = int(oldPos.y - 1.25f * v.y + 0.5f);
          const int k2 = int(oldPos.z - 1.25f * v.z + 0.5f);
          LbmFloat *target = nullptr;
          if (insideGrid(lev, i2, j2, k2)) {
            if (flagAt(i2, j2, k2) & cCFInter) {
              target = lev.cell(set, i2, j2, k2);
            }
            else {
              for (int kk = k + 1; kk <= k + 5 && kk <= zs - 2; kk++) {
                if (flagAt(i, j, kk) & cCFInter) {
                  target = lev.cell(set, i, j, kk);
                  break;
                }
              }
            }
          }
          if (target) {
            target[valueMass] += dm;
            // Mass and fill grow by the same amount, which treats the cell's density as 1.
            target[valueFill] += dm;
          }
          p.mLifeTime = 0.0f;
          setKind(p, cPtFloat);
        }
        break;
      }
      // Only decides the kind and does not move the particle. In an interface cell it stays new
      // and is looked at again in the next step.
      case cPtNew: {
        if (!(p.mStatus & cPtInDomain) || k < m || k > zs - m - 1 || !inGrid) {
          p.mStatus |= cPtDeleted;
          break;
        }
        const CellFlagType f = flagAt(i, j, k);
        if (f & cCFInter) {
          break;
        }
        if (f & (cCFFluid | cCFUnused | cCFBnd)) {
          setKind(p, cPtFloat);
          p.mLifeTime = 0.0f;
        }
        else if (f & cCFEmpty) {
          setKind(p, cPtDrop);
          p.mLifeTime = 0.0f;
        }
        break;
      }
      case cPtFloat: {
        if (!(p.mStatus & cPtInDomain) || k < m || !inGrid) {
          p.mStatus |= cPtDeleted;
          break;
        }
        lbxVec3f sum;
        int n = 0;
        // Averages over the interface cells among this cell and the two below it; without any, the
        // velocity is zero.
        for (int kk = k; kk >= k - 2 && kk >= 1; kk--) {
          if (flagAt(i, j, kk) & cCFInter) {
            sum = sum + cellMomentum(lev.cell(set, i, j, kk));
            n++;
          }
        }
        // Horizontal motion follows the surface at half speed, vertical motion at full speed: two
        // cells with a summed x of 0.2 give 0.05.
        const float ux = n ? sum.x / float(2 * n) : 0.0f;
        const float uy = n ? sum.y / float(2 * n) : 0.0f;
        const float uz = n ? sum.z / float(n) : 0.0f;
        const CellFlagType f = flagAt(i, j, k);
        float vz = p.mVel.z;
        if (f & (cCFFluid | cCFUnused)) {
          // Below the surface the float gains speed against gravity each step and never sinks:
          // with gravity -0.01 it gets 0.01 faster.
          vz = std::max(p.mVel.z - g.z, 0.0f);
        }
        else if (f & cCFBnd) {
          p.mStatus |= cPtDeleted;
          break;
        }
        else if (f & cCFEmpty) {
          // Just above the surface a float falls back at twice gravity. With no fluid or interface
          // directly below, it is deleted; testing k first keeps k - 1 in the grid.
          if (k < 1 || !(flagAt(i, j, k - 1) & (cCFFluid | cCFInter))) {
            p.mStatus |= cPtDeleted;
            break;
          }
          vz = std::min(p.mVel.z + 2.0f * g.z, 0.0f);
        }
        else if (f & cCFInter) {
          vz = uz;
        }
        // A random offset of up to 0.003 per axis spreads floats that ride on the same cell.
        const float j1 = particleRandom() * 0.006f - 0.003f;
        const float j2 = particleRandom() * 0.006f - 0.003f;
        p.mVel = lbxVec3f(ux + j1, uy + j2, vz);
        p.mPos = p.mPos + p.mVel;
        break;
      }
      case cPtBubble:
      case cPtTracer: {
        const bool bubble = (p.mStatus & 0xFF) == cPtBubble;
        lbxVec3f u;
        if (!(p.mStatus & cPtInDomain) || k > zs - m - 1 || !inGrid) {
          p.mStatus |= cPtDeleted;
          break;
        }
        if (k >= m) {
          const CellFlagType f = flagAt(i, j, k);
          if (!(f & (cCFFluid | cCFUnused))) {
            // A bubble that has left the fluid becomes a float at once and is not moved in this
            // step.
            if (bubble) {
              p.mLifeTime = 0.0f;
              setKind(p, cPtFloat);
              break;
            }
          }
          else {
            int L = mMaxRefine, ci = i, cj = j, ck = k;
            // An unused cell is represented on a coarser level, so the search goes down one level
            // at a time and halves the indices: (40, 21, 9) becomes (20, 10, 4). Level 0 ends it.
            while (L > 0 && (mLevel[L].flag(mLevel[L].currentSet, ci, cj, ck) & cCFUnused)) {
              L--;
              ci /= 2;
              cj /= 2;
              ck /= 2;
            }
            const LevelData &at = mLevel[L];
            if (at.flag(at.currentSet, ci, cj, ck) & cCFFluid) {
              /* The set index is the finest level's, as the sets of all levels swap in step. */
              u = cellMomentum(at.cell(lev.currentSet, ci, cj, ck)) - g * (0.5f * lev.omega);
            }
          }
        }
        lbxVec3f velocity = p.mVel;
        if (bubble && farField && mPartUsePhysModel) {
          const float r = p.mSize * 0.0005f;
          const lbxVec3f w = u - p.mVel;
          const lbxVec3f Fd = w * (6.0f * 3.1415927f * r * 0.001f);
          // Keeps 99% of the bubble's own vertical speed, including a lift against gravity that
          // grows with its size, and takes 1% from the fluid.
          const float vz = 0.99f * (p.mVel.z - 0.1f * p.mSize * g.z) + (1.0f - 0.99f) * u.z;
          velocity = lbxVec3f(u.x + Fd.x, u.y + Fd.y, vz + Fd.z);
          p.mPos = p.mPos + velocity;
        }
        else if (bubble && farField) {
          const lbxVec3f w = (p.mVel + u - g) * 0.5f;
          p.mPos = p.mPos + w * 0.99f;
          velocity = w;
        }
        else if (!bubble) {
          const CellFlagType f = flagAt(i, j, k);
          if (f & (cCFFluid | cCFInter)) {
            p.mStatus &= ~cPtNotInFluid;
          }
          else {
            p.mStatus |= cPtNotInFluid;
          }
          // Here the tracer takes u as its velocity, with a random shift of up to 0.0125 per axis.
          // Tracers near obstacles, in gas or at an interface without fluid go to the branch
          // below.
          if (((f & cCFFluid) && (f & cCFNoBndFluid)) ||
              ((f & cCFInter) && !(f & cCFNoNbFluid)))
          {
            const float r1 = particleRandom() * 0.025f - 0.0125f;
            const float r2 = particleRandom() * 0.025f - 0.0125f;
            const float r3 = particleRandom() * 0.025f - 0.0125f;
            p.mPos = p.mPos + lbxVec3f(r3, r2, r1);
            velocity = u;
          }
          else {
            lbxVec3f q;
            const int at[3] = {i, j, k}, size[3] = {xs, ys, zs};
            bool border = false;
            for (int a = 0; a < 3; a++) {
              if (at[a] <= 0) {
                q[a] = -1.0f;
                border = true;
              }
              else if (at[a] >= size[a] - 1) {
                q[a] = 1.0f;
                border = true;
              }
            }
            // On the border q points outwards, so the shift by -0.1 q moves the tracer inwards.
            // Handling this case first ensures that the neighbours read in the other branch exist.
            if (border) {
              velocity = p.mVel + g;
            }
            else {
              const auto F = [&](int x, int y, int z) {
                const CellFlagType nf = flagAt(x, y, z);
                if (nf & cCFInter) {
                  return lev.cell(set, x, y, z)[valueFill];
                }
                return (nf & (cCFFluid | cCFUnused)) ? 1.0f : 0.0f;
              };
              // Points from fuller to emptier cells, so the shift below moves the tracer towards
              // the fluid: fill 1 at i - 1 and 0 at i + 1 give q.x = 0.5 and a move of -0.05.
              q = lbxVec3f(F(i - 1, j, k) - F(i + 1, j, k), F(i, j - 1, k) - F(i, j + 1, k),
                           F(i, j, k - 1) - F(i, j, k + 1)) *
                  0.5f;
              velocity = u;
            }
            p.mPos = p.mPos + q * -0.1f;
          }
        }
        p.mVel = velocity;
        p.mPos = p.mPos + velocity;
        break;
      }
      default:
        LBX_MSG("LbmFsgrSolver::advanceParticles", DM_ERROR, 1,
                "PIT pit invalid type!? " << (p.mStatus & 0xFF00));
        break;
    }
  }
  LBX_MSG("LbmFsgrSolver::advanceParticles", DM_MSG, 10,
          "Time for particle update:" << formatDuration(currentTimeMs() - start)
                                      << ", #particles:" << tracer.particleCount());
}
