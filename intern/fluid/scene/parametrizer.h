/* Conversion of physical values into lattice units: the fields and conversions the solver core
 * reads; how the scene derives them from its settings comes with the scene. */
#pragma once

#include "key_channel.h"
#include "vector3.h"

/* Bits of the mask of values that are set. */
enum {
  PARAM_SIZE = 0x100,
  PARAM_MAXSPEED = 0x20000,
  PARAM_SIMMAXSPEED = 0x40000,
  PARAM_NORMALIZEDGSTAR = 0x80000,
};

class Parametrizer {
 public:
  double mTimestep = 0.01;
  double mMinTimestep = -1.0, mMaxTimestep = -1.0;
  double mDesiredTimestep = -1.0;
  double mMaxSpeed = 0.0;
  double mTadapMaxSpeed = 0.1;
  /* World edge length of a finest cell. */
  double mCellSize = 0.01;
  /* Physical viscosity in m^2/s. */
  double mViscosity = 1e-6;
  lbxChannelVec3d mcGravity = lbxChannelVec3d(lbxVec3d(0.0, 0.0, -9.81));
  lbxChannelFloat mcFrameTime = lbxChannelFloat(0.05f);
  double mGStar = 0.0, mNormalizedGStar = 0.0;
  double mSimMaxSpeed = 0.0;
  double mFluidHeight = 0.0;
  int mSizeX = 0, mSizeY = 0, mSizeZ = 0;
  int mTadapLevels = 1;
  int mSeenValues = 0;

  double getTimestep() const { return mTimestep; }
  void setSize(int x, int y, int z)
  {
    mSizeX = x;
    mSizeY = y;
    mSizeZ = z;
    mSeenValues |= PARAM_SIZE;
  }
  int getSizeZ() const { return mSizeZ; }
  void setMaxSpeed(double v)
  {
    mMaxSpeed = v;
    mSeenValues |= PARAM_MAXSPEED;
  }
  void setSimulationMaxSpeed(double v)
  {
    mSimMaxSpeed = v;
    mSeenValues |= PARAM_SIMMAXSPEED;
  }
  void setFluidHeight(double h)
  {
    mFluidHeight = h;
    mSeenValues |= PARAM_NORMALIZEDGSTAR;
  }
  void setTadapLevels(int levels) { mTadapLevels = levels; }
  double getCellSize() const { return mCellSize; }

  /* 2 / (6 nu + 1) of the lattice viscosity nu at that time. */
  double calculateOmega(double time) const;
  /* Gravity at that time times timestep^2 / cell size. */
  lbxVec3d calculateGravity(double time) const;
  lbxVec3d toLatticeVelocity(const lbxVec3d &world) const
  {
    return world * (mTimestep / mCellSize);
  }
  double getGStar() const { return mNormalizedGStar > 0.0 ? mGStar / mNormalizedGStar : mGStar; }
  /* Takes over a desired time step and fills the bounds while unset; false when no lattice
   * follows from the values (a cell size or time step of 0 or less). */
  bool calculateAllMissingValues(double time, bool quiet);
};
