/* Conversion of a fluid run's physical description (viscosity, domain size, gravity, frame
 * duration, allowed compressibility) into lattice units: cell size, time step, relaxation,
 * lattice gravity and velocities, steps per frame and the limits of the adaptive time step. */
#pragma once

#include "guarded_new.h"
#include "key_channel.h"
#include "vector3.h"

#include <cstdint>

class lbxAttrList;

/* Bits of mSeenValues. */
enum {
  /* Each name owns one bit, so several can be combined into one mask, like the one reportMissing
     takes. The highest, 1 << 20, still fits the 32-bit mSeenValues; a new value needs a bit of its
     own. */
  PARAM_RELAXTIME = 1 << 0,
  PARAM_REYNOLDS = 1 << 1,
  PARAM_VISCOSITY = 1 << 2,
  PARAM_SOUNDSPEED = 1 << 3,
  PARAM_DOMAINSIZE = 1 << 4,
  PARAM_GRAVITY = 1 << 5,
  PARAM_TIMELENGTH = 1 << 6,
  PARAM_STEPTIME = 1 << 7,
  PARAM_SIZE = 1 << 8,
  PARAM_TIMEFACTOR = 1 << 9,
  PARAM_ANIFRAMES = 1 << 10,
  PARAM_ANIFRAMETIME = 1 << 11,
  PARAM_ANISTART = 1 << 12,
  PARAM_SURFACETENSION = 1 << 13,
  PARAM_DENSITY = 1 << 14,
  PARAM_CELLSIZE = 1 << 15,
  PARAM_GSTAR = 1 << 16,
  PARAM_MAXSPEED = 1 << 17,
  PARAM_SIMMAXSPEED = 1 << 18,
  PARAM_FLUIDVOLHEIGHT = 1 << 19,
  PARAM_NORMALIZEDGSTAR = 1 << 20,
};

/* Inputs go in through the setters, most of which also mark a bit in mSeenValues;
   calculateAllMissingValues then has to run before the derived values are read. The getters do no
   work of their own beyond returning members, so until that call they give the initialisers below,
   such as a maximum time step of -1. */
class Parametrizer {
 public:
  Parametrizer() = default;
  LBX_GUARDED_NEW("Parametrizer")

  void setViscosity(double v)
  {
    /* Replaces the whole channel with one constant value, so of setViscosity and
       initViscosityChannel the later call wins. Gravity and frame time work the same way. */
    mcViscosity = lbxChannelDouble(v);
    seen(PARAM_VISCOSITY);
  }
  void initViscosityChannel(const lbxChannelDouble::ValueList &values,
                            const lbxChannelDouble::TimeList &times)
  {
    mcViscosity = lbxChannelDouble(values, times);
    seen(PARAM_VISCOSITY);
  }
  void setGravity(double x, double y, double z)
  {
    mcGravity = lbxChannelVec3d(lbxVec3d(x, y, z));
    seen(PARAM_GRAVITY);
  }
  void initGravityChannel(const lbxChannelVec3d::ValueList &values,
                          const lbxChannelVec3d::TimeList &times)
  {
    mcGravity = lbxChannelVec3d(values, times);
    seen(PARAM_GRAVITY);
  }
  void setAniFrameTime(double t)
  {
    mcAniFrameTime = lbxChannelDouble(t);
    seen(PARAM_ANIFRAMETIME);
  }
  void initAniFrameTimeChannel(const lbxChannelDouble::ValueList &values,
                               const lbxChannelDouble::TimeList &times)
  {
    mcAniFrameTime = lbxChannelDouble(values, times);
    seen(PARAM_ANIFRAMETIME);
  }
  void setSize(int x, int y, int z)
  {
    mSizex = x;
    mSizey = y;
    mSizez = z;
    seen(PARAM_SIZE);
  }
  void setDomainSize(double s)
  {
    mDomainSize = s;
    seen(PARAM_DOMAINSIZE);
  }
  void setAniStart(double t)
  {
    mAniStart = t;
    seen(PARAM_ANISTART);
  }
  void setNormalizedGStar(double g)
  {
    mNormalizedGStar = g;
    seen(PARAM_NORMALIZEDGSTAR);
  }
  /* No bit is marked here, so mSeenValues cannot tell a chosen level count from the initial 1. */
  void setTadapLevels(int levels) { mTadapLevels = levels; }
  void setFluidVolumeHeight(double h)
  {
    mFluidVolumeHeight = h;
    seen(PARAM_FLUIDVOLHEIGHT);
  }
  /* Not the same field as the one setMaxSpeed fills: this one marks a bit and is what
     getSimulationMaxSpeed returns. */
  void setSimulationMaxSpeed(double v)
  {
    mSimulationMaxSpeed = v;
    seen(PARAM_SIMMAXSPEED);
  }
  /* The largest speed the geometry initialisation and the steps measured; stored only. */
  void setMaxSpeed(double v) { mMaxSpeed = v; }
  void setDesiredTimestep(double dt) { mDesiredTimestep = dt; }
  void setAttrList(lbxAttrList *attrs) { mpAttrs = attrs; }
  void setCurrentFrame(int frame) { mFrameNum = frame; }

  double getTimestep() const { return mTimestep; }
  double getMaxTimestep() const { return mMaxTimestep; }
  double getMinTimestep() const { return mMinTimestep; }
  double getTadapMaxSpeed() const { return mTadapMaxSpeed; }
  double getAniStart() const { return mAniStart; }
  double getSimulationMaxSpeed() const { return mSimulationMaxSpeed; }
  /* Measured along z only: 50 cells give 0.02. mSizez must not be 0, and the casts keep the
     division from being done in integers. */
  double getNormalizedCellSize() const { return 1.0 / double(mSizez); }
  double getCellSize() const { return mCellSize; }
  int getCurrentFrame() const { return mFrameNum; }

  /* False when a required value is missing; the time step is then left as it was. */
  bool calculateAllMissingValues(double time, bool silent);
  double calculateLatticeViscosity(double time) const;
  double calculateOmega(double time) const;
  lbxVec3d calculateGravity(double time) const;
  /* Dividing by the cell size gives cells per time unit, and the time step turns that into cells
     per step. With the initial 0.01 and 0.0001, a speed of 1 becomes 100 and then 0.01. The result
     holds only for the current mTimestep; after a change of step, stored lattice velocities need
     rescaling. */
  lbxVec3d calculateLatticeVelocity(const lbxVec3d &v) const
  {
    return (v / mCellSize) * mTimestep;
  }
  /* A height of 0, the initial value, counts as not given and returns mGStar undivided, which also
     avoids a division by zero. With mGStar 0.0001 and a height of 0.5 the result is 0.0002. */
  double getCurrentGStar() const
  {
    return mFluidVolumeHeight > 0.0 ? mGStar / mFluidVolumeHeight : mGStar;
  }
  /* A negative duration is reported and counts as 0. */
  double frameDurationAt(int frame) const;
  /* Steps of that frame; 1 with a fatal message for a missing or absurd frame time. */
  int calculateAniStepsPerFrame(int frame) const;
  void parseAttrList();

  lbxChannelDouble mcViscosity = lbxChannelDouble(8.94e-7);
  double mSoundSpeed = 1500.0;
  double mDomainSize = 0.1;
  double mCellSize = 0.01;
  lbxChannelVec3d mcGravity = lbxChannelVec3d(lbxVec3d(0.0));
  double mTimestep = 0.0001;
  /* This and the next two start at -1, which no real time step can be, so an unset value can be
     recognised. */
  double mDesiredTimestep = -1.0;
  double mMaxTimestep = -1.0;
  double mMinTimestep = -1.0;
  int mSizex = 50, mSizey = 50, mSizez = 50;
  double mTimeFactor = 1.0;
  lbxChannelDouble mcAniFrameTime = lbxChannelDouble(0.0001);
  double mTimeStepScale = 1.0;
  double mAniStart = 0.0;
  double mDensity = 1000.0;
  double mGStar = 0.0001;
  double mNormalizedGStar = 0.0;
  double mFluidVolumeHeight = 0.0;
  double mSimulationMaxSpeed = 0.0;
  double mTadapMaxOmega = 2.0;
  double mTadapMaxSpeed = 0.1;
  int mTadapLevels = 1;
  int mFrameNum = 0;
  /* Bits are only added by seen(), never taken back. A set bit says that the setter ran, not that
     its value makes sense. */
  uint32_t mSeenValues = 0;
  /* Borrowed: the class has no destructor that would delete it, so the list has to outlive its use
     here. */
  lbxAttrList *mpAttrs = nullptr;
  double mMaxSpeed = 0.0;

 private:
  void seen(uint32_t bit) { mSeenValues |= bit; }
  void reportMissing(bool silent, uint32_t required) const;
};
