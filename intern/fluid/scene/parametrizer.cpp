#include "parametrizer.h"

#include "fluid_messages.h"

double Parametrizer::calculateOmega(double /*time*/) const
{
  const double nu = mViscosity * mTimestep / (mCellSize * mCellSize);
  return 2.0 / (6.0 * nu + 1.0);
}

lbxVec3d Parametrizer::calculateGravity(double time) const
{
  return mcGravity.get(time) * (mTimestep * mTimestep / mCellSize);
}

bool Parametrizer::calculateAllMissingValues(double /*time*/, bool quiet)
{
  if (mDesiredTimestep > 0.0) {
    mTimestep = mDesiredTimestep;
    mDesiredTimestep = -1.0;
  }
  if (mCellSize <= 0.0 || mTimestep <= 0.0) {
    if (!quiet) {
      LBX_MSG("Parametrizer::calculateAllMissingValues", DM_ERROR, 1,
              "invalid cell size " << mCellSize << " or time step " << mTimestep);
    }
    return false;
  }
  if (mMinTimestep < 0.0 || mMaxTimestep < 0.0) {
    mMinTimestep = mTimestep;
    mMaxTimestep = mTimestep;
  }
  return true;
}
