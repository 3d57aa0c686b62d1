/* Control forces on the lattice: every update the particles of all control sets are turned into
 * one force record per cell of every level, through precomputed influence cubes of one
 * reference particle added at each particle's cell; between updates only cells that have
 * become fluid take over the values of their neighbours. */
#include "lbm_fsgr_solver.h"

#include "control_data.h"

#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/parametrizer.h"

#include <algorithm>
#include <cmath>

// Adds the effect of particle p on one cell to f: a pull along the line to the particle, and a
// velocity target. handleCpdata calls it on a reference particle to fill the influence cube, so
// the additions to p.density and the average-velocity sums land in that local particle and are
// discarded.
void ControlParticles::attractVelocityInfluence(ControlParticle &p, const lbxVec3f &cellPos,
                                                const lbxVec3f &cellVel, CpCellForces &f,
                                                float factor) const
{
  const lbxVec3f d = p.pos - cellPos;
  const float ra = mAttRadius * p.size, rv = mVelRadius * p.size;
  const float dsq = normSquare(d);
  // Beyond the attraction radius nothing is added, so the velocity part below reaches no further
  // than this radius even if mVelRadius is larger.
  if (dsq > ra * ra) {
    return;
  }
  // The tiny weight marks the cell as reached even where k is 0, as on the rim. The
  // maximum-distance code tests attWeight against exactly zero and so leaves such cells alone.
  f.attWeight += 0.000001f;
  f.maxdDistance = 0.0f;
  const float dl = std::sqrt(dsq);
  const float o = dl / ra;
  const lbxVec3f n = dl > 0.0f ? d * (1.0f / dl) : lbxVec3f(0.0f);
  float k = 0.0f;
  // The weight is flat over the inner half of the radius and then falls linearly to zero: o = 0.3
  // gives 1, o = 0.75 gives 0.5, o = 1 gives 0.
  if (o < 0.5f) {
    k = 1.0f;
  }
  else if (o < 1.0f) {
    k = 2.0f * (1.0f - o);
  }
  // n points from the cell to the particle, so a positive influence pulls and a negative one
  // pushes. Just the sign is used here; the size comes in later as A in scaleCellForces.
  const float sign = mAttractInfluence > 0.0f ? 1.0f : -1.0f;
  p.density += k * factor;
  f.attForce += n * (sign * p.influence * p.densityWeight);
  f.attWeight += k * p.densityWeight * p.influence;
  if (dsq > rv * rv) {
    return;
  }
  // The velocity weight falls linearly from 1 at the particle to 0 at the attraction radius, not
  // at mVelRadius, which merely cuts it off. With ra = 4 and rv = 2 it is still 0.5 at the cut.
  const float q = 1.0f - o;
  const float e = p.influence * q;
  if (e > 0.0f) {
    f.velForce += p.vel * e;
    f.velWeight += e;
    p.avgVelWeight += q;
    p.avgVelAcc += cellVel;
  }
}

// Records the particle in f if it is nearer than the one already there and lies in the shell
// between the minimum and maximum radius. An attracted cell, with a nonzero attWeight, is left as
// it is.
void ControlParticles::maxdInfluence(const ControlParticle &p, const lbxVec3f &cellPos,
                                     CpCellForces &f) const
{
  const lbxVec3f d = p.pos - cellPos;
  const float dsq = normSquare(d);
  if (f.attWeight != 0.0f || p.influence <= 0.5f || dsq > f.maxdDistance * f.maxdDistance) {
    return;
  }
  const float dl = std::sqrt(dsq);
  const float ri = mMindRadius * p.size, ro = mMaxdRadius * p.size;
  if (dl < ri || dl > ro) {
    return;
  }
  f.maxdDistance = dl;
  // maxdForce points to the particle with length t, which grows across the shell: radii 1 and 3
  // with a distance of 2 give t = 0.5.
  const float t = (dl - ri) / (ro - ri);
  f.maxdForce = dl > 0.0f ? d * (t / dl) : lbxVec3f(0.0f);
}

// Turns the sums gathered from the particles into the values the kernels read. It must run once
// per record after the last set has been added, since a second run would scale the forces again. A
// and M are multiplied by mEvalDt, V is not.
void ControlParticles::scaleCellForces(CpCellForces *records, int count, float A, float V,
                                       float M) const
{
  const float dt = mEvalDt;
  const float As = A * dt, Ms = M * dt;
  for (int i = 0; i < count; i++) {
    CpCellForces &f = records[i];
    // The original weight is kept because f.attWeight may be zeroed just below, while the
    // maximum-distance test must still see that the cell was reached by attraction.
    const float a = f.attWeight;
    if (a != 0.0f && As != 0.0f) {
      // A weight above 1 turns the summed force into a mean, a smaller one fades it: weight 4
      // multiplies the force by As / 4, weight 0.5 by As / 2. attWeight itself stays unscaled, as
      // applyControlForces lowers gravity by it.
      f.attForce *= As * (std::fabs(a) > 1.0f ? 1.0f / a : a);
    }
    else {
      f.attWeight = 0.0f;
      f.attForce = lbxVec3f(0.0f);
    }
    // With a positive Ms, a cell that no particle reached keeps cpNoDistance here, and that value
    // is how fillNewControlCells later recognises it.
    if (a == 0.0f && Ms > 0.0f && f.maxdDistance > 0.0f) {
      f.maxdForce *= Ms;
    }
    else {
      f.maxdDistance = 0.0f;
      f.maxdForce = lbxVec3f(0.0f);
    }
    if (f.velWeight > 0.0f) {
      // The sums become weighted means, so the division has to come before velWeight is replaced
      // by the blend factor. A summed weight of 2.5 with V = 0.4 ends as 0.4, a sum of 0.5 as 0.2.
      f.velForce *= 1.0f / f.velWeight;
      f.avgVelocity *= 1.0f / f.velWeight;
      f.velWeight = std::clamp(std::min(f.velWeight, 1.0f) * V, 0.0f, 1.0f);
    }
    else {
      f.velWeight = 0.0f;
      // In a maximum-distance cell velForce holds the velocity of the nearest particle, which
      // applyControlForces blends towards, so it must survive although velWeight is zero.
      if (f.maxdDistance == 0.0f) {
        f.velForce = lbxVec3f(0.0f);
      }
      f.compavWeight = 0.0f;
      f.avgVelocity = lbxVec3f(0.0f);
    }
  }
}

/* Sum of df_l c_l over the moving directions, not divided by the density. */
static lbxVec3f latticeVelocity(const LbmFloat *cell)
{
  lbxVec3f u(0.0f);
  for (int l = 1; l < dfCount; l++) {
    u += lbxVec3f(dfDvecX[l], dfDvecY[l], dfDvecZ[l]) * cell[l];
  }
  return u;
}

/* Cells that became fluid since the last update take the mean of their reached neighbours. */
static void fillNewControlCells(const LevelData &lev, CpCellForcesArray &records)
{
  const int set = lev.currentSet;
  for (int z = 0; z < lev.sizeZ; z++) {
    for (int y = 0; y < lev.sizeY; y++) {
      for (int x = 0; x < lev.sizeX; x++) {
        CpCellForces &f = records[size_t(lev.index(x, y, z))];
        // cpNoDistance means that neither a particle nor an earlier fill has reached the record;
        // attracted cells hold 0 after scaling and are skipped.
        if (!(lev.flag(set, x, y, z) & (cCFFluid | cCFInter)) || f.maxdDistance != cpNoDistance) {
          continue;
        }
        int count = 0;
        float distance = 0.0f, velWeight = 0.0f;
        lbxVec3f maxdForce(0.0f), velForce(0.0f);
        for (int dz = -1; dz <= 1; dz++) {
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              const int nx = x + dx, ny = y + dy, nz = z + dz;
              if ((dx == 0 && dy == 0 && dz == 0) || nx < 0 || ny < 0 || nz < 0 ||
                  nx >= lev.sizeX || ny >= lev.sizeY || nz >= lev.sizeZ) {
                continue;
              }
              // The sweep writes in place, so a cell filled a moment ago counts as a reached
              // neighbour for cells later in the scan, and values can spread several cells in one
              // call.
              const CpCellForces &nb = records[size_t(lev.index(nx, ny, nz))];
              if (nb.maxdDistance == cpNoDistance) {
                continue;
              }
              count++;
              distance += nb.maxdDistance;
              maxdForce += nb.maxdForce;
              velWeight += nb.velWeight;
              velForce += nb.velForce;
            }
          }
        }
        if (count > 0) {
          // A plain mean over the reached neighbours. The attraction fields are not taken over, so
          // a filled cell gets no pull until the next full update.
          const float inv = 1.0f / float(count);
          f.maxdDistance = distance * inv;
          f.maxdForce = maxdForce * inv;
          f.velWeight = velWeight * inv;
          f.velForce = velForce * inv;
        }
      }
    }
  }
}

/* Cell indices of p and the box of offsets -R .. R-1 around it, cut to the level. */
struct ControlBox {
  // lo is inclusive and hi exclusive. With R = 2, c = 1 and a size of 8 the range is 0 to 2; for a
  // particle far outside, lo is not below hi and the loops do not run.
  int c[3], lo[3], hi[3];
  ControlBox(const lbxVec3f &pos, const lbxVec3f &start, const lbxVec3f &h, int R,
             const LevelData &lev)
  {
    const int size[3] = {lev.sizeX, lev.sizeY, lev.sizeZ};
    for (int a = 0; a < 3; a++) {
      /* far outside the level the box is empty, without overflowing the cast */
      c[a] = int(std::clamp((pos[a] - start[a]) / h[a], -1e6f, 1e6f));
      lo[a] = std::max(c[a] - R, 0);
      hi[a] = std::min(c[a] + R, size[a]);
    }
  }
};

// Null means that no control forces apply on this level. Otherwise the pointer leads into storage
// owned by mpControl and becomes invalid when initCpdata allocates the records anew.
CpCellForces *LbmFsgrSolver::controlRecords(int level) const
{
  if (!(mControlStrength > 0.0f) || !mpControl ||
      mpControl->mCpForces.size() <= size_t(level) || mpControl->mCpForces[size_t(level)].empty()) {
    return nullptr;
  }
  return mpControl->mCpForces[size_t(level)].data();
}

// Needs the sets and records made by initCpdata. A full update samples the channels, adds
// attraction and velocity on every level, and then, level by level, adds the maximum-distance part
// and scales. The maximum-distance part must follow because it skips cells that attraction has
// reached.
void LbmFsgrSolver::handleCpdata()
{
  if (!mpControl || !(mControlStrength > 0.0f) || mpControl->mCons.empty()) {
    return;
  }
  LbmControlData &control = *mpControl;
  if (control.mCpForces.size() < size_t(mMaxRefine + 1)) {
    return;
  }
  const unsigned int t0 = currentTimeMs();
  const int interval = control.mCpUpdateInterval;
  // With an interval of 8, steps 0, 8 and 16 rebuild the records, steps 1 to 7 leave them as they
  // are, and steps 9 to 15 just fill new cells. An interval below 1 rebuilds on each call.
  if (interval >= 1 && mStepCount % interval != 0) {
    if (mStepCount <= interval) {
      return;
    }
    for (int L = 0; L <= mMaxRefine; L++) {
      fillNewControlCells(mLevel[L], control.mCpForces[size_t(L)]);
    }
    return;
  }

  // The passes below add to the records, so old values must go first. If all strengths turn out
  // zero, the records stay in this reset state and exert no force.
  for (CpCellForcesArray &records : control.mCpForces) {
    std::fill(records.begin(), records.end(), CpCellForces());
  }

  const double t = mSimulationTime;
  const double dt = mLevel[mMaxRefine].timeStep;
  for (CpControlSet *cset : control.mCons) {
    ControlParticles &cp = *cset->mControlParts;
    cp.mAttRadius = cset->mcRadiusAtt.get(t);
    cp.mVelRadius = cset->mcRadiusVel.get(t);
    cp.mAttractInfluence = cset->mcForceAtt.get(t);
    cp.mMaxdInfluence = cset->mcForceMaxd.get(t);
    cp.mMindRadius = cset->mcRadiusMind.get(t);
    cp.mMaxdRadius = cset->mcRadiusMaxd.get(t);
    cp.calculateKernelWeight();
    cp.mOffset = cset->mcCpOffset.get(t);
    cp.mScale = cset->mcCpScale.get(t);
    cp.setVelocityInfluence(cset->mcForceVel.get(t), float(dt));
    cp.mPrevOffset = cset->mcCpOffset.get(t - dt);
    cp.mPrevScale = cset->mcCpScale.get(t - dt);
  }

  const ControlParticles &first = *control.mCons[0]->mControlParts;
  // The largest strength of any set scales the whole record later, because the contributions of
  // the sets can no longer be told apart once they are summed.
  float A = std::fabs(first.mAttractInfluence), V = first.mVelocityInfluence,
        M = first.mMaxdInfluence;
  for (const CpControlSet *cset : control.mCons) {
    A = std::max(A, std::fabs(cset->mControlParts->mAttractInfluence));
    V = std::max(V, cset->mControlParts->mVelocityInfluence);
    M = std::max(M, cset->mControlParts->mMaxdInfluence);
  }
  if (A == 0.0f && V == 0.0f && M == 0.0f) {
    LBX_MSG("ControlData::initControl", DM_MSG, 4, "Skipped, all zero..." << "\n");
    return;
  }

  const char *radii = "ControlData::initControl";
  // Smallest useful radius, one and a half cells of the coarsest level. The first nonzero radius
  // in the order attraction, velocity, maximum distance decides; if it is too small, it and those
  // after it grow by one factor, which keeps their ratios. With m = 0.15, radii of 0.05 and 0.03
  // become 0.15 and 0.09. The channels are sampled afresh in each full update, so the growth does
  // not build up.
  const float m = 1.5f * mLevel[0].cellWidth;
  const double P = mpParametrizer->getTimestep();
  for (CpControlSet *cset : control.mCons) {
    ControlParticles &cp = *cset->mControlParts;
    if (cp.mAttRadius > 0.0f && cp.mAttRadius < m) {
      const float fac = m / cp.mAttRadius;
      cp.mAttRadius *= fac;
      cp.mVelRadius *= fac;
      cp.mMaxdRadius *= fac;
      cp.mMindRadius *= fac;
      LBX_MSG(radii, DM_MSG, 7, "Modified radii att, fac=" << fac << "\n");
      LBX_MSG(radii, DM_MSG, 5,
              "Modified radii: att=" << cp.mAttRadius << ", vel=" << cp.mVelRadius
                                     << ", maxd=" << cp.mMaxdRadius
                                     << ", mind=" << cp.mMindRadius << "\n");
    }
    else if (cp.mVelRadius > 0.0f && cp.mVelRadius < m) {
      const float fac = m / cp.mVelRadius;
      cp.mVelRadius *= fac;
      cp.mMaxdRadius *= fac;
      cp.mMindRadius *= fac;
      LBX_MSG(radii, DM_MSG, 7, "Modified radii vel, fac=" << fac << "\n");
    }
    else if (cp.mMaxdRadius > 0.0f && cp.mMaxdRadius < m) {
      const float fac = m / cp.mMaxdRadius;
      cp.mMaxdRadius *= fac;
      cp.mMindRadius *= fac;
      LBX_MSG(radii, DM_MSG, 7, "Modified radii maxd, fac=" << fac << "\n");
    }
    // The particles are prepared for a time one update interval ahead. The motion particles come
    // first because the control particles take them as input.
    const double T = double(mSimulationTime) + P * double(interval);
    cset->mMotionParts->prepareControl(T, P, nullptr);
    cp.prepareControl(T, P, cset->mMotionParts);
  }

  int checks = 0, infs = 0;
  for (int L = 0; L <= mMaxRefine; L++) {
    const LevelData &lev = mLevel[L];
    CpCellForcesArray &records = control.mCpForces[size_t(L)];
    // Size of a cell in finest cells, and the ratio of the widths: with mMaxRefine = 2, level 0
    // gets 64 and 4, the finest level 1 and 1.
    const float levVolume = float(1 << (3 * (mMaxRefine - L)));
    const float levForceScale = float(1 << (mMaxRefine - L));
    LBX_MSG("LbmFsgrSolver::handleCpdata", DM_ERROR, 1,
            "levVolume=" << levVolume << " levForceScale=" << levForceScale << "\n");
    const lbxVec3f h = (mGeoEnd - mGeoStart) /
                       lbxVec3f(float(lev.sizeX), float(lev.sizeY), float(lev.sizeZ));
    // Converts a world velocity to cells per time step of this level.
    const float g = lev.timeStep / lev.cellWidth;
    const int set = lev.currentSet;
    for (size_t c = 0; c < control.mCons.size(); c++) {
      ControlParticles &cp = *control.mCons[c]->mControlParts;
      if (!(mSimulationTime >= cp.firstSliceTime() &&
            mLastMovingObstacleTime <= cp.lastSliceTime())) {
        continue;
      }
      // Cube half-width in cells, at least 2 unless a third of the level's width is less. A radius
      // of 0.25 with cells of 0.1 gives R = 3, a side of 7 and 343 entries.
      const int R = std::min(std::max(int(cp.mAttRadius / h.x) + 1, 2), lev.sizeX / 3);
      const int side = 2 * R + 1;
      control.mCpKernelGrid.assign(size_t(side) * size_t(side) * size_t(side), CpCellForces());
      ControlParticle ref;
      ref.density = ref.densityWeight = 0.5f;
      // The reference particle sits exactly on entry (R, R, R). Its offsets serve for every
      // particle of the set, so a particle's position inside its own cell has no effect on the
      // weights.
      ref.pos = mGeoStart + lbxVec3f(float(R)) * h;
      for (int k = 0; k < side; k++) {
        for (int j = 0; j < side; j++) {
          for (int i = 0; i < side; i++) {
            CpCellForces &e = control.mCpKernelGrid[size_t(i + j * side + k * side * side)];
            e.reset();
            cp.attractVelocityInfluence(ref, mGeoStart + lbxVec3f(float(i), float(j), float(k)) * h,
                                        lbxVec3f(0.0f), e, 1.0f);
            // For attraction this cancels the reference densityWeight of 0.5, so that the
            // particle's own densityWeight can be multiplied in below.
            e.attWeight *= 2.0f;
            e.attForce *= 2.0f;
            e.velWeight *= 2.0f;
            e.velForce *= 2.0f;
          }
        }
      }
      for (ControlParticle &p : cp.mCurrentParts) {
        if (!(p.influence > 0.0f)) {
          continue;
        }
        infs++;
        const ControlBox box(p.pos, mGeoStart, h, R, lev);
        for (int z = box.lo[2]; z < box.hi[2]; z++) {
          for (int y = box.lo[1]; y < box.hi[1]; y++) {
            for (int x = box.lo[0]; x < box.hi[0]; x++) {
              const CpCellForces &e =
                  control.mCpKernelGrid[size_t((x - box.c[0] + R) + (y - box.c[1] + R) * side +
                                               (z - box.c[2] + R) * side * side)];
              CpCellForces &f = records[size_t(lev.index(x, y, z))];
              const CellFlagType flag = lev.flag(set, x, y, z);
              // Density is gathered on the finest level alone, and before the fluid test, because
              // cells without fluid have to lower it: an empty cell takes off 0.5, other cells
              // that are neither fluid nor unused 0.2.
              if (L == mMaxRefine) {
                if (flag & (cCFUnused | cCFFluid)) {
                  p.density += levVolume * e.attWeight;
                }
                else {
                  p.density -= levVolume * ((flag & cCFEmpty) ? 0.5f : 0.2f);
                }
              }
              if (!(flag & (cCFFluid | cCFInter))) {
                continue;
              }
              checks++;
              if (e.attWeight == 0.0f && e.velWeight == 0.0f) {
                continue;
              }
              f.attWeight += 0.000001f;
              if (e.attWeight > 0.0f) {
                f.attWeight += e.attWeight * p.densityWeight * p.influence;
                f.attForce += e.attForce * (levForceScale * p.densityWeight * p.influence);
                // Collects the fluid velocity around the particle, weighted by volume so that a
                // coarse cell counts as much as the fine cells it covers.
                p.avgVelWeight += levVolume * e.attWeight;
                p.avgVelAcc += latticeVelocity(lev.cell(set, x, y, z)) *
                               (levVolume * e.attWeight);
              }
              if (e.velWeight > 0.0f) {
                // A high densityWeight weakens the velocity force: a weight of 1 leaves a quarter
                // of it, a weight of 0 the full amount.
                const float w = e.velWeight * p.influence * (1.0f - 0.75f * p.densityWeight);
                // p.vel is a world velocity and needs g, whereas avgVel is added without
                // conversion. Both carry the same weight as velWeight, which scaleCellForces
                // divides out again.
                f.velForce += p.vel * (levVolume * w * g);
                f.velWeight += levVolume * w;
                f.avgVelocity += p.avgVel * (levVolume * w);
                f.compavWeight += levVolume * w;
              }
            }
          }
        }
      }
      LBX_MSG("LbmFsgrSolver::handleCpdata", DM_MSG, 9,
              "Force cpgrid " << c << " generated checks:" << checks << " infs:" << infs
                              << "\n");
    }
  }

  for (int L = 0; L <= mMaxRefine; L++) {
    const LevelData &lev = mLevel[L];
    CpCellForcesArray &records = control.mCpForces[size_t(L)];
    const lbxVec3f h = (mGeoEnd - mGeoStart) /
                       lbxVec3f(float(lev.sizeX), float(lev.sizeY), float(lev.sizeZ));
    const float g = lev.timeStep / lev.cellWidth;
    const int set = lev.currentSet;
    for (size_t c = 0; c < control.mCons.size(); c++) {
      const ControlParticles &cp = *control.mCons[c]->mControlParts;
      const int R = std::min(std::max(int(cp.mMaxdRadius / h.x) + 1, 2), lev.sizeX / 2);
      const int side = 2 * R + 1;
      control.mCpMaxdGrid.assign(size_t(side) * size_t(side) * size_t(side), CpCellForces());
      ControlParticle ref;
      ref.density = ref.densityWeight = 0.5f;
      ref.pos = mGeoStart + lbxVec3f(float(R)) * h;
      for (int k = 0; k < side; k++) {
        for (int j = 0; j < side; j++) {
          for (int i = 0; i < side; i++) {
            CpCellForces &e = control.mCpMaxdGrid[size_t(i + j * side + k * side * side)];
            e.reset();
            cp.maxdInfluence(ref, mGeoStart + lbxVec3f(float(i), float(j), float(k)) * h, e);
          }
        }
      }
      if (cp.mMaxdInfluence > 0.0f) {
        for (const ControlParticle &p : cp.mCurrentParts) {
          if (!(p.influence > 0.0f)) {
            continue;
          }
          const ControlBox box(p.pos, mGeoStart, h, R, lev);
          for (int z = box.lo[2]; z < box.hi[2]; z++) {
            for (int y = box.lo[1]; y < box.hi[1]; y++) {
              for (int x = box.lo[0]; x < box.hi[0]; x++) {
                if (!(lev.flag(set, x, y, z) & (cCFFluid | cCFInter))) {
                  continue;
                }
                checks++;
                CpCellForces &f = records[size_t(lev.index(x, y, z))];
                if (f.attWeight != 0.0f) {
                  continue;
                }
                const CpCellForces &e =
                    control.mCpMaxdGrid[size_t((x - box.c[0] + R) + (y - box.c[1] + R) * side +
                                               (z - box.c[2] + R) * side * side)];
                // The nearest particle replaces the others instead of being summed with them; at
                // equal distance the earlier one stays. velForce is free for its velocity here, as
                // a cell without attWeight has received no velocity force.
                if (e.maxdDistance < f.maxdDistance) {
                  f.maxdDistance = e.maxdDistance;
                  f.maxdForce = e.maxdForce;
                  f.velForce = p.vel * g;
                }
              }
            }
          }
        }
      }
      LBX_MSG("ControlData::initControl", DM_MSG, 9,
              "Maxd cpgrid " << c << " generated checks:" << checks << " infs:" << infs
                             << "\n");
    }
    // Runs after the last set of this level. The count leaves out the four spare records that
    // initCpdata puts at the end.
    first.scaleCellForces(records.data(), lev.sizeX * lev.sizeY * lev.sizeZ, A, V, M);
  }

  LBX_MSG("ControlData::handleCpdata", DM_MSG, 8,
          "Time for cpgrid generation:" << formatDuration(currentTimeMs() - t0)
                                        << ", checks:" << checks << " infs:" << infs << " "
                                        << "\n");
}
