/* The adaptive time step. After every step the largest lattice speed plus gravity is compared
 * with the speed the parametrizer allows: well above it (or five times in a row above it) the
 * step shrinks by 0.8, well below it the step grows by 1/0.8, within 5 % nothing changes, and
 * after a change the step may not grow again for 4 sizeZ calls. A change reparametrises every
 * level and rescales the cells to the new step; when even the smallest step is too large the
 * fastest cells are clamped to the allowed speed instead. */
#include "lbm_fsgr_solver.h"

#include "collision.h"
#include "les_helpers.h"
#include "scene/fluid_messages.h"
#include "scene/parametrizer.h"
#include "scene/particle_tracer.h"

#include <cmath>

namespace {

// Both the rescaling loop and the clamping loop test a cell against this mask. A cell with none of
// these bits keeps its values, except that moving boundary cells get a branch of their own in the
// rescaling.
constexpr CellFlagType rescaledCells = cCFFluid | cCFInter | cCFGrFromCoarse | cCFGrFromFine |
                                       cCFGrNorm;
/* The single-precision factor, used in double precision. */
constexpr double stepFactor = double(0.8f);

}  // namespace

// Runs in three stages: pick a new step from the speed, rescale all levels if that step is
// accepted, then clamp fast cells if the step had to be held at its minimum. The last two can
// happen in one call: with a minimum of 0.001 and a step of 0.0011, 0.8 gives 0.00088, which is
// raised to 0.001. That is still a 9 % change, so the cells are rescaled first and the clamp works
// on the rescaled values.
void LbmFsgrSolver::adaptTimestep()
{
  if (mFatalError) {
    return;
  }
  // Saved now because the levels hold only the new values once initLevelOmegas has run, while the
  // rescaling needs the ratio of new to old on each level.
  LbmFloat oldOmega[MAX_LEV], oldStep[MAX_LEV];
  for (int L = 0; L <= mMaxRefine; L++) {
    oldOmega[L] = mLevel[L].omega;
    oldStep[L] = mLevel[L].timeStep;
  }
  LevelData &finest = mLevel[mMaxRefine];
  const float S = float(mpParametrizer->getTadapMaxSpeed());
  const float g = norm(lbxVec3f(finest.gravity[0], finest.gravity[1], finest.gravity[2]));
  // Gravity is added to the measured maximum as the speed the fastest cell could reach in the next
  // step.
  const float V = float(double(g) + mpParametrizer->mMaxSpeed);
  const double dt = mpParametrizer->getTimestep();
  const double minDt = mpParametrizer->getMinTimestep(), maxDt = mpParametrizer->getMaxTimestep();
  // With S = 0.1 a speed above 0.125 is fast and one below 0.08 lets the step grow; anything
  // between leaves it alone.
  const bool fast = double(V) > double(S) / stepFactor;

  // One call that is not fast restarts the count, so the test below needs six fast calls in a row.
  // A speed above 1/3 shrinks the step at once, whatever the count.
  mFastStepCount = fast ? mFastStepCount + 1 : 0;
  double newDt = dt;
  if (mFastStepCount > 5 || double(V) > 1.0 / 3.0) {
    newDt = dt * stepFactor;
  }
  else if (double(V) < stepFactor * double(S)) {
    newDt = dt / stepFactor;
  }
  const double proposedDt = newDt;
  bool clampVelocities = false;
  if (newDt > maxDt) {
    newDt = maxDt;
  }
  if (newDt < minDt) {
    newDt = minDt;
    // Raising the step back to the minimum leaves the flow too fast for it, so the velocities have
    // to give way. When the step already is the minimum, diff is 0 and the clamp is all that
    // happens.
    clampVelocities = fast;
  }
  const double diff = std::fabs(newDt - dt);
  if (!mQuiet) {
    LBX_MSG("LbmFsgrSolver::TAdp", DM_MSG, 10,
            "new" << newDt << " max" << maxDt << " min" << minDt << " diff" << diff
                  << " simt:" << mSimulationTime << " minsteps:" << mSimulationTime / mMaxTimestep
                  << " maxsteps:" << mSimulationTime / mMinTimestep << " olddt"
                  << oldStep[mMaxRefine] << " redlock" << mTimestepLock << "\n");
  }

  bool change = false;
  // The threshold also drops small moves caused by the limits: from 0.0098 towards a maximum of
  // 0.01 is about 2 % and is ignored.
  if (minDt <= newDt && newDt <= maxDt && diff > double(0.05f) * dt) {
    // The lock holds back growth only; a smaller step is accepted at any time.
    if (newDt > double(oldStep[mMaxRefine]) && mTimestepLock) {
      if (debugLevel >= 1) {
        messageOutputFunc("", DM_DIRECT, "D", 0);
      }
    }
    else {
      change = true;
      mpParametrizer->setDesiredTimestep(newDt);
      if (!mQuiet) {
        LBX_MSG("LbmFsgrSolver::TAdp", DM_NOTIFY, 10, "\n\n\n\n" << "\n");
        LBX_MSG("LbmFsgrSolver::TAdp", DM_NOTIFY, 10,
                "Timestep changing: new=" << newDt << " old=" << dt
                                          << " maxSpeed:" << mpParametrizer->mMaxSpeed
                                          << " next:" << V << " step:" << mStepCount << "\n");
      }
    }
  }
  // Counted down before a change sets the lock again, so a new lock keeps its full length: with
  // sizeZ = 64 the next 256 calls cannot enlarge the step.
  if (mTimestepLock > 0) {
    mTimestepLock--;
  }
  // A lattice velocity is a distance in cells per step, so it shrinks with the step: at 0.8 a
  // velocity of 0.1 becomes 0.08.
  const float scale = float(newDt / dt);

  if (change) {
    mFastStepCount = 0;
    mTimestepLock = 4 * finest.sizeZ;
    mTimestepChanges++;
    // Has to follow setDesiredTimestep and precede initLevelOmegas and the getTimestep call below,
    // which work with the recalculated parameters.
    mpParametrizer->calculateAllMissingValues(mSimulationTime, mQuiet != 0);
    recalculateObjectSpeeds();
    mLastOmega = 1e10f;
    mLastGravity = lbxVec3f(1e10f);
    initLevelOmegas();
    const float nowDt = float(mpParametrizer->getTimestep());
    mMinTimestep = nowDt < mMinTimestep ? nowDt : mMinTimestep;
    mMaxTimestep = nowDt > mMaxTimestep ? nowDt : mMaxTimestep;
    if (mpParticleTracer) {
      for (ParticleObject &p : mpParticleTracer->mParts) {
        p.mVel = p.mVel * scale;
      }
    }

    /* An empty domain has no mean density; the gas one stands in. */
    const LbmFloat rhoAvg = mCurrentVolume > 0.0f ? mCurrentMass / mCurrentVolume : 1.0f;
    // These sums only feed the report at the end of the branch; nothing in the solver state is
    // corrected from them.
    LbmFloat massOld = 0.0f, massNew = 0.0f, volumeOld = 0.0f, volumeNew = 0.0f;
    for (int L = mMaxRefine; L >= 0; L--) {
      LevelData &lev = mLevel[L];
      if (!mQuiet) {
        LBX_MSG("LbmFsgrSolver::TAdp", DM_NOTIFY, 10,
                "Level: " << L << " Timestep chlevel: "
                          << " scaleFac=" << lev.timeStep * oldOmega[L] / oldStep[L]
                          << " newDt=" << lev.timeStep << " newOmega=" << lev.omega << "\n");
      }
      // Refreshes valueFlux, which weights the coarse cells in the sums below. The finest level
      // has no finer neighbour and uses a weight of 1.
      if (L < mMaxRefine) {
        coarseCalculateFluxareas(L);
      }
      const int set = lev.currentSet;
      for (int z = 1; z < lev.sizeZ - 1; z++) {
        for (int y = 1; y < lev.sizeY - 1; y++) {
          for (int x = 1; x < lev.sizeX - 1; x++) {
            const CellFlagType f = lev.flag(set, x, y, z);
            LbmFloat *c = lev.cell(set, x, y, z);
            // Tested before the mask, so a moving boundary cell is scaled linearly and is never
            // split into equilibrium and remainder.
            if (f & cCFBndInMotion) {
              for (int l = 0; l < dfCount; l++) {
                c[l] *= scale;
              }
              continue;
            }
            if (!(f & rescaledCells)) {
              continue;
            }
            LbmFloat rho, ux, uy, uz;
            cellMoments(c, rho, ux, uy, uz);
            // Only the deviation from the mean is scaled: with a mean of 1 and a factor of 0.8, a
            // density of 1.05 becomes 1.04.
            const LbmFloat rhoNew = rhoAvg + scale * (rho - rhoAvg);
            LbmFloat e[dfCount], eNew[dfCount];
            bool zeroEquilibrium = false;
            for (int l = 0; l < dfCount; l++) {
              e[l] = equilibriumDf(l, rho, ux, uy, uz);
              eNew[l] = equilibriumDf(l, rhoNew, scale * ux, scale * uy, scale * uz);
              zeroEquilibrium = zeroEquilibrium || e[l] == 0.0f;
            }
            const LbmFloat oldMass = c[valueMass], oldFill = c[valueFill];
            /* A cell without density has nothing to rescale (and e_l is no divisor). */
            if (!zeroEquilibrium) {
              // The stress norm is taken from the old values and serves both relaxation rates, so
              // fac reflects the change of step and omega alone. For a step ratio of 0.8, an old
              // omega of 1.5 and a new one of 1.6, fac is 0.8 * 1.5 / 1.6 = 0.75. The
              // non-equilibrium part is scaled by that and by eNew / e.
              const LbmFloat Q = lesStressNorm(c, e);
              const LbmFloat omegaNew = lesOmega(lev.omega, lev.smagoConst, Q);
              const LbmFloat omegaOld = lesOmega(oldOmega[L], lev.smagoConst, Q);
              const LbmFloat fac = (lev.timeStep / omegaNew) / (oldStep[L] / omegaOld);
              for (int l = 0; l < dfCount; l++) {
                c[l] = eNew[l] + fac * (c[l] - e[l]) * eNew[l] / e[l];
              }
              // Mass follows the density so that the fill stays mass / rho: 0.525 at density 1.05
              // becomes 0.52 at 1.04, a fill of 0.5 both times.
              if (f & cCFInter) {
                c[valueMass] = c[valueMass] / rho * rhoNew;
                c[valueFill] = c[valueMass] / rhoNew;
              }
            }
            if (f & cCFInter) {
              massOld += oldMass;
              massNew += c[valueMass];
              volumeOld += oldFill;
              volumeNew += c[valueFill];
            }
            else if ((f & cCFFluid) && !(f & (cCFGrFromFine | cCFGrFromCoarse))) {
              const LbmFloat w = L == mMaxRefine ? 1.0f : c[valueFlux] * lev.volumeFactor;
              massOld += w * rho;
              massNew += w * (zeroEquilibrium ? rho : rhoNew);
              volumeOld += w;
              volumeNew += w;
            }
          }
        }
      }
    }
    if (mQuiet) {
      LBX_MSG("\nLbmOptSolver::step", DM_MSG, 10,
              "Timestep changed by " << newDt / oldStep[mMaxRefine] << " newDt:" << newDt
                                     << ", oldDt:" << oldStep[mMaxRefine]
                                     << " newOmega:" << finest.omega
                                     << " gStar:" << mpParametrizer->getCurrentGStar()
                                     << ", step:" << mStepCount << "\n");
    }
    else {
      LBX_MSG("LbmFsgrSolver::step", DM_MSG, 10,
              "REINIT DONE " << mStepCount << " no" << mTimestepChanges << " maxdt"
                             << mMaxTimestep << " mindt" << mMinTimestep << " currdt"
                             << finest.timeStep << "\n");
      LBX_MSG("LbmFsgrSolver::step", DM_MSG, 10,
              "REINIT DONE  masst:" << massNew << "," << massOld << " org:" << mCurrentMass
                                    << "; "
                                    << " volt:" << volumeNew << "," << volumeOld
                                    << " org:" << mCurrentVolume << "\n");
    }
  }

  if (!clampVelocities) {
    return;
  }
  LBX_MSG("adaptTimestep", DM_ERROR, 1,
          "Warning - performing Brute-Force rescale... (sim:" << mName << " step:" << mStepCount
                                                              << " newdt=" << proposedDt
                                                              << " mindt=" << minDt << ") "
                                                              << "\n");
  for (int L = mMaxRefine; L >= 0; L--) {
    LevelData &lev = mLevel[L];
    int count = 0;
    for (int set = 0; set < 2; set++) {
      if (L == mMaxRefine && set != lev.currentSet) {
        continue;
      }
      for (int z = 1; z < lev.sizeZ - 1; z++) {
        for (int y = 1; y < lev.sizeY - 1; y++) {
          for (int x = 1; x < lev.sizeX - 1; x++) {
            if (!(lev.flag(set, x, y, z) & rescaledCells)) {
              continue;
            }
            LbmFloat *c = lev.cell(set, x, y, z);
            LbmFloat rho, ux, uy, uz;
            cellMoments(c, rho, ux, uy, uz);
            const LbmFloat usqr = ux * ux + uy * uy + uz * uz;
            // Written as a negation so that a cell whose speed is not a number is skipped too. A
            // cell that passes has a positive usqr, so the division below is defined.
            if (!(usqr > S * S)) {
              continue;
            }
            const LbmFloat k = S / std::sqrt(usqr);
            // The cell becomes the pure equilibrium at speed S, which drops its non-equilibrium
            // part. Density is kept and direction too: a speed of 0.2 with S = 0.1 gives k = 0.5.
            // Mass and fill are not touched.
            for (int l = 0; l < dfCount; l++) {
              c[l] = equilibriumDf(l, rho, k * ux, k * uy, k * uz);
            }
            count++;
            if (debugLevel >= 1) {
              messageOutputFunc("", DM_DIRECT, "B", 0);
            }
          }
        }
      }
    }
    LBX_MSG("adaptTimestep", DM_MSG, 1,
            "Brute force rescale done. level:" << L << " rescs:" << count << "\n");
  }
}
