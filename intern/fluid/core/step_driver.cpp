/* One solver step: level parameters, moving obstacles and control, the levels that are due
 * from the coarsest to the finest (level L steps when bit maxRefine - L of n XOR (n - 1) is
 * set, n the step count, so the finest steps every time and each coarser one half as often),
 * then the mass, speed and cell figures, particles, the time adaptation and the reports. */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/parametrizer.h"
#include "scene/particle_tracer.h"

#include <cmath>

// Runs one solver step and keeps its statistics. stepMain clears the per-step figures, lets the
// due levels step and sums their mass and volume; fineAdvance does the finest level's share, which
// includes moving the simulation time on and exchanging the two cell sets. Particles and time
// adaptation follow once all levels are done, so they see the new set and the new time. Three time
// stamps split the cost: t0 to t1 covers the grid work, t0 to t2 the whole step.
void LbmFsgrSolver::stepMain()
{
  const unsigned int t0 = currentTimeMs();
  initLevelOmegas();
  mNumUsedCells = 0;
  mNumInterpolatedCells = 0;
  mNumInvIfCells = 0;
  if (!mQuiet) {
    LBX_MSG("LbmFsgrSolver::step", DM_MSG, 10,
            mName << " cnt:" << mStepCount << " t:" << mSimulationTime << "\n");
  }
  mMxv = lbxVec3f();
  // Cleared before the levels run, because fineAdvance derives the speed it reports to the
  // parametrizer from this value.
  mMaxUsqr = 0.0f;

  initMovingObstacles(false);
  handleCpdata();

  mCurrentMass = mMassCorrection;
  mCurrentVolume = 0.0f;
  const int n = mStepCount;
  // With mMaxRefine = 2, n = 6 gives mask 3, so levels 1 and 2 step; n = 5 gives 1, the finest
  // alone; n = 0 gives all bits, so every level takes part in the very first step.
  const int mask = n ^ (n - 1);
  int stepped = 0;
  for (int L = 0; L <= mMaxRefine; L++) {
    if (mask & (1 << (mMaxRefine - L))) {
      if (L == mMaxRefine) {
        fineAdvance();
      } else {
        performRefinement(L);
        coarseRestrictFromFine(L);
        coarseAdvance(L);
      }
      stepped++;
    }
    // Levels that were not due are counted too, with the figures they still hold; otherwise the
    // total would jump from step to step.
    mCurrentMass += mLevel[L].mass;
    mCurrentVolume += mLevel[L].volume;
  }
  mStepCount++;

  const unsigned int t1 = currentTimeMs();
  mNumUsedCells += mNumInterpolatedCells;
  mAvgNumUsedCells += mNumUsedCells;
  double mlsups = double(mNumUsedCells) / (double(t1 - t0) / 1000.0) / 1000000.0;
  mMLSUPS = float(mlsups);
  // A step shorter than the clock's resolution divides by zero, giving infinity, or NaN without
  // cells. The negated comparison catches both and marks the speed as unknown with -1.
  if (!(mlsups <= 10000.0)) {
    mMLSUPS = -1.0f;
  }
  mNumInvIfTotal += mNumInvIfCells;

  if (!mQuiet) {
    LBX_MSG("LbmFsgrSolver::step", DM_MSG, 10,
            mName << " cnt:" << mStepCount << " t:" << mSimulationTime << " cur-mlsups:" << mMLSUPS
                  << " totcls:" << mNumUsedCells
                  << " avgcls:" << mAvgNumUsedCells / int64_t(mStepCount)
                  << " intd:" << mNumInterpolatedCells << " invif:" << mNumInvIfCells
                  << " invift:" << mNumInvIfTotal << " fsgrcs:" << mNumRefinementChanges
                  << " filled:" << mNumFilledCells << ", emptied:" << mNumEmptiedCells << " mMxv:"
                  << " [" << mMxv.x << "," << mMxv.y << "," << mMxv.z << "] "
                  << ", tscnts:" << mTimestepChanges << " probs:" << mProblemCount
                  << " simt:" << mSimulationTime << " took:" << formatDuration(t1 - t0) << " for '"
                  << mName << "' "
                  << "\n");
  } else if (debugLevel >= 1) {
    messageOutputFunc("", DM_DIRECT, ".", 0);
  }

  if (mStepCount == 1) {
    mMaxNoCells = mMinNoCells = mNumUsedCells;
  } else {
    if (mNumUsedCells > mMaxNoCells) {
      mMaxNoCells = mNumUsedCells;
    }
    if (mNumUsedCells < mMinNoCells) {
      mMinNoCells = mNumUsedCells;
    }
  }

  if (mMaxRefine > 0) {
    // The reference mass is taken at the first step in which all levels moved. Afterwards the
    // figure is nudged by 0.1 percent towards it: 998 against 1000 becomes 998.998. The sum is
    // rebuilt from mMassCorrection in the next step, so the nudges do not pile up.
    if (mInitialMass > 0.0f) {
      if (mInitialMass > mCurrentMass) {
        mCurrentMass *= 1.001f;
      } else if (mInitialMass < mCurrentMass) {
        mCurrentMass *= 0.999f;
      }
    } else if (stepped == mMaxRefine + 1) {
      mInitialMass = mCurrentMass;
      LBX_MSG("MDTDD", DM_NOTIFY, 2, "Second Initial Mass Init: " << mInitialMass << "\n");
    }
  }

  advanceParticles();
  if (mpParticleTracer) {
    mpParticleTracer->checkDumpTextPositions(double(mSimulationTime));
    mpParticleTracer->updateTrailHistory(mSimulationTime);
  }
  if (mTimeAdap) {
    adaptTimestep();
  }

  const unsigned int t2 = currentTimeMs();
  double speed = double(mNumUsedCells) / (double(t2 - t0) / 1000.0) / 1000000.0;
  // Steps taken before initialisation is complete stay out of the average, as do those too short
  // to be timed.
  if (mInitialised) {
    if (!(speed <= 10000.0)) {
      speed = -1.0;
    } else {
      mSumMLSUPS += speed;
      mCountMLSUPS += 1.0;
    }
  }
  LBX_MSG("LbmFsgrSolver::stepMain", DM_MSG, 3,
          "mmpid:" << processIndex << " step:" << mStepCount << " dccd=" << mCurrentMass
                   << " effMLSUPS=(" << speed << ",avg:" << mSumMLSUPS / mCountMLSUPS << "), "
                   << " took totst:" << formatDuration(t2 - t0) << "\n");
  debugFlush("");
}

void LbmFsgrSolver::fineAdvance()
{
  const int F = mMaxRefine;
  LevelData &lev = mLevel[F];
  fineCollideStream(F);
  mSimulationTime += float(mpParametrizer->getTimestep());
  mpParametrizer->setMaxSpeed(std::sqrt(mMaxUsqr / 1.5f));
  if (!mQuiet) {
    LBX_MSG("fineAdvance", DM_NOTIFY, 3,
            " stepped from " << lev.currentSet << " to " << lev.otherSet << " step" << lev.stepCount
                             << "\n");
  }
  // The set just written becomes the current one: 0 and 1 trade places. This has to come before
  // reinitFlags, which must convert the filled and emptied cells in the new set, not in the one
  // that was the source.
  lev.otherSet = lev.currentSet;
  lev.currentSet ^= 1;
  lev.stepCount++;
  reinitFlags(lev.currentSet);
  if (!mQuiet) {
    LBX_MSG("fineAdvance", DM_NOTIFY, 3, " flags reinit on set " << lev.currentSet << "\n");
  }
}
