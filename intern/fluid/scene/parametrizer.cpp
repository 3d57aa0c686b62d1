/*
 * Turns physical settings into the step size, relaxation and gravity of a lattice fluid solver.
 * parseAttrList reads the attributes and marks those present in mSeenValues;
 * calculateAllMissingValues then checks these marks and derives the cell size, g star and time
 * step. The conversion methods depend on mCellSize and mTimestep, so their results are meaningful
 * only after that call has succeeded. Unusable input is mostly reported and replaced by a
 * fallback, while missing required input makes the derivation return false.
 */
#include "parametrizer.h"

#include "attribute_list.h"
#include "fluid_messages.h"

#include <cmath>

// Indexed by bit number in mSeenValues, so the order must follow the PARAM_ flags, and the loops
// to bit 20 must match the 21 names.
static const char *const seen_names[] = {
    "RelaxTime",      "Reynolds",   "Viscosity",   "SoundSpeed",   "DomainSize",
    "GravityForce",   "TimeLength", "Timestep",    "Size",         "TimeFactor",
    "AniFrames",      "AniFrameTime", "AniStart",  "SurfaceTension", "Density",
    "CellSize",       "GStar",      "MaxSpeed",    "SimMaxSpeed",  "FluidVolHeight",
    "NormalizedGStar",
};

// Scales viscosity by step / cell size squared: 0.02 with a step of 0.01 and cells of 0.1 gives
// 0.02. Missing input is only reported; the calculation goes on with the current fields.
double Parametrizer::calculateLatticeViscosity(double time) const
{
  if (!(mSeenValues & PARAM_VISCOSITY) || !(mSeenValues & PARAM_STEPTIME)) {
    LBX_MSG("Parametrizer::calculateLatticeViscosity", DM_ERROR, 1, " Missing arguments!"
                                                                        << "\n");
  }
  return mcViscosity.valueAt(time) * mTimestep / (mCellSize * mCellSize);
}

// The inverse of the relaxation time 3 * nu + 0.5. A lattice viscosity of 0.02 gives 1 / 0.56,
// about 1.79, and zero viscosity gives the limit 2.
double Parametrizer::calculateOmega(double time) const
{
  return 1.0 / ((6.0 * calculateLatticeViscosity(time) + 1.0) * 0.5);
}

lbxVec3d Parametrizer::calculateGravity(double time) const
{
  return mcGravity.valueAt(time) * (mTimestep * mTimestep / mCellSize);
}

double Parametrizer::frameDurationAt(int frame) const
{
  const double d = mcAniFrameTime.valueAt(double(frame));
  if (d < 0.0) {
    LBX_MSG("Parametrizer::setFrameNum", DM_ERROR, 1,
            "Invalid frame time:" << d << " at frame " << frame << ", resetting to " << 0
                                  << "\n");
    return 0.0;
  }
  return d;
}

// Whole solver steps within one frame, rounded down: a frame of 0.045 with a step of 0.01 gives 4.
// A frame time of zero gives 0 steps, while the error paths return 1.
int Parametrizer::calculateAniStepsPerFrame(int frame) const
{
  const char *from = "Parametrizer::calculateAniStepsPerFrame";
  if (!(mSeenValues & PARAM_ANIFRAMETIME)) {
    LBX_FATAL(from, "Missing ani frame time argument!");
    return 1;
  }
  const double q = frameDurationAt(frame) / mTimestep;
  /* a quotient beyond the int range (a step of 0 gives infinity) is as absurd as a large one */
  const int n = std::isfinite(q) && std::fabs(q) < 2147483647.0 ? int(q) : -1;
  // The unsigned cast turns a negative count into a huge one, so one comparison rejects both ends
  // of the range.
  if (unsigned(n) <= 1000000u) {
    return n;
  }
  LBX_FATAL(from, "Invalid step-time (=" << n << ") <> ani-frame-time (" << mTimestep
                                         << ") settings, aborting...");
  return 1;
}

void Parametrizer::reportMissing(bool silent, uint32_t required) const
{
  LBX_MSG("Parametrizer::calculateAllMissingValues ", DM_ERROR, 1, " invalid configuration!"
                                                                       << "\n");
  if (!silent) {
    LBX_MSG("Parametrizer::calculateAllMissingValues ", DM_WARNING, 1, " values seen:"
                                                                           << "\n");
    for (int bit = 0; bit <= 20; bit++) {
      if (mSeenValues & (1u << bit)) {
        LBX_MSG("  ", DM_NOTIFY, 1, seen_names[bit] << "\n");
      }
    }
    LBX_MSG("Parametrizer::calculateAllMissingValues ", DM_WARNING, 1,
            "values checked but missing:"
                << "\n");
  }
  // Size and normalised g star are listed even when not in required; the latter can stand in for a
  // missing g star.
  const uint32_t report = required | PARAM_SIZE | PARAM_NORMALIZEDGSTAR;
  for (int bit = 0; bit <= 20; bit++) {
    if ((report & (1u << bit)) && !(mSeenValues & (1u << bit))) {
      LBX_MSG("  ", DM_IMPORTANT, 1, seen_names[bit] << "\n");
    }
  }
}

// The order matters: cell size first, then g star, then the step that needs both. With silent set,
// errors are still reported and only the progress messages are dropped.
bool Parametrizer::calculateAllMissingValues(double time, bool silent)
{
  const char *from = "Parametrizer::calculateAllMissingValues";
  const bool talk = !silent;
  if (!(mSeenValues & PARAM_SIZE)) {
    LBX_MSG(from, DM_ERROR, 1, " Missing size argument!" << "\n");
    return false;
  }
  if (!(mSeenValues & PARAM_DOMAINSIZE)) {
    LBX_MSG(from, DM_ERROR, 1, " Missing domain size argument!" << "\n");
    return false;
  }
  mCellSize = mDomainSize * (1.0 / double(mSizez));
  if (talk) {
    LBX_MSG(from, DM_MSG, 10,
            " max domain resolution=" << mSizez << " cells , cellsize=" << mCellSize << "\n");
  }
  // A normalised g star overrides one given directly. It is divided by the z resolution, so 0.005
  // on 50 cells gives 0.0001, and it marks g star as seen before the check of required values
  // below.
  if (mSeenValues & PARAM_NORMALIZEDGSTAR) {
    if (mNormalizedGStar <= 1e-6) {
      LBX_MSG(from, DM_ERROR, 1,
              "Invalid NormGstar: " << mNormalizedGStar << "... resetting to " << 0.005 << "\n");
      mNormalizedGStar = 0.005;
    }
    mGStar = mNormalizedGStar / mSizez;
    LBX_MSG("Warning", DM_ERROR, 1, "Used z-dir for gstar!" << "\n");
    if (talk) {
      LBX_MSG(from, DM_MSG, 1,
              " g star set to " << mGStar << " from normalizedGStar=" << mNormalizedGStar
                                << "\n");
    }
    seen(PARAM_GSTAR);
  }
  uint32_t required = PARAM_VISCOSITY | PARAM_GSTAR;
  if (mSeenValues & PARAM_SURFACETENSION) {
    required |= PARAM_DENSITY;
  }
  if ((mSeenValues & required) != required) {
    reportMissing(silent, required);
    return false;
  }

  double gstar = getCurrentGStar();
  if (gstar <= 1e-6) {
    LBX_MSG(from, DM_ERROR, 1,
            "Invalid Gstar: " << gstar << " (set to " << mGStar << ") ... resetting to "
                              << 0.0005 << "\n");
    mGStar = 0.0005;
    // Read again because the reset changes mGStar, while the step below works with the value from
    // getCurrentGStar.
    gstar = getCurrentGStar();
  }
  if (mFluidVolumeHeight > 0.0) {
    LBX_MSG(from, DM_MSG, 10,
            " height" << mFluidVolumeHeight << " resGStar = " << gstar << "\n");
  }
  if (talk) {
    LBX_MSG(from, DM_MSG, 10, " g star = " << gstar << "\n");
  }

  double dt;
  const double g = mcGravity.valueAt(time).length();
  if ((mSeenValues & PARAM_GRAVITY) && g > 0.0) {
    // Picks the step at which gravity in lattice units equals g star times the scale. Cells of
    // 0.1, g star 0.005, scale 1 and gravity 10 give about 0.00707, and 10 * 0.00005 / 0.1 is
    // 0.005 again. Without gravity the duration of frame 0 is used.
    dt = std::sqrt(mCellSize * gstar * mTimeStepScale / g);
  }
  else {
    dt = frameDurationAt(0);
  }
  if (talk) {
    LBX_MSG(from, DM_MSG, 10, " targeted step time = " << dt << "\n");
  }
  double step = dt;
  // A desired step replaces the derived one for a single call and is then reset to -1.
  if (mDesiredTimestep > 0.0) {
    step = mDesiredTimestep;
    if (talk) {
      LBX_MSG(from, DM_MSG, 10, " desired step time = " << step << "\n");
    }
    mDesiredTimestep = -1.0;
  }

  if (mMinTimestep < 0.0 || mMaxTimestep < 0.0) {
    double tau = 1.0 / mTadapMaxOmega;
    // Each coarser level doubles the distance of the relaxation time from 0.5. An omega of 1.6
    // gives 0.625, and with three levels this becomes 0.75 and then 1.0.
    for (int i = 0; i < mTadapLevels - 1; i++) {
      tau = (tau - 0.5) * 2.0 + 0.5;
    }
    if (talk) {
      LBX_MSG(from, DM_MSG, 1,
              " maxOmega=" << 1.0 / tau << " minRelaxTime=" << tau << " levels=" << mTadapLevels
                           << "\n");
    }
    const double nu = mcViscosity.valueAt(time);
    // Solves the relaxation formula for the step that yields tau; zero viscosity gives a minimum
    // step of 0 instead of a division by zero.
    const double m = nu > 0.0 ? (2.0 * tau - 1.0) / 6.0 * mCellSize * mCellSize / nu : 0.0;
    if (talk) {
      LBX_MSG(from, DM_MSG, 1, " min delta t = " << m << " , range = " << dt / m << "\n");
    }
    mMaxTimestep = dt;
    mMinTimestep = m;
  }

  // Has to be stored and marked before calculateOmega, which reads mTimestep and reports an
  // unmarked step as missing.
  mTimestep = step;
  seen(PARAM_STEPTIME);
  if (talk) {
    LBX_MSG(from, DM_MSG, 1, " omega = " << calculateOmega(0.0) << ", delt=" << mTimestep << "\n");
  }
  if ((mSeenValues & PARAM_GRAVITY) && talk) {
    const lbxVec3d gv = mcGravity.valueAt(time);
    LBX_MSG(from, DM_MSG, 1,
            " gravity force = "
                << " [" << gv.x << "," << gv.y << "," << gv.z << "] "
                << ", scaled with " << mTimestep * mTimestep / mCellSize << " to "
                << lbxVec3f(calculateGravity(time)) << "\n");
  }
  if (!(mSeenValues & PARAM_ANIFRAMETIME)) {
    LBX_FATAL(from, " Warning no ani frame time given!");
    // Falls back to a frame as long as one solver step.
    setAniFrameTime(mTimestep);
  }
  if (talk && debugLevel >= 1) {
    const int steps = calculateAniStepsPerFrame(mFrameNum);
    LBX_MSG(from, DM_MSG, 1, " ani frame steps = " << steps << " for frame " << mFrameNum << "\n");
  }
  if (mSeenValues & PARAM_ANISTART) {
    const int k = int(mAniStart / mTimestep);
    if (k > 0 && talk) {
      LBX_MSG(from, DM_MSG, 1, " ani start steps = " << k << " " << "\n");
    }
  }
  return true;
}

// Attributes that are absent leave their fields at the current values and their marks unset.
void Parametrizer::parseAttrList()
{
  const char *from = "Parametrizer::parseAttrList";
  if (!mpAttrs) {
    LBX_FATAL(from, "mpAttrs pointer not initialized!");
    return;
  }
  const lbxAttrList &a = *mpAttrs;
  const char *src = "Parametrizer";
  (void)a.readString("p_setup", "", src, "mSetupType", false);
  if (a.exists("p_viscosity")) {
    mcViscosity = a.readDoubleChannel("p_viscosity", 0.0, "src", "dst", false);
    seen(PARAM_VISCOSITY);
  }
  // Passes the field's own value as the default. A flag of 0 means that the attribute has no mark.
  auto real = [&](const char *name, double &field, const char *target, uint32_t flag) {
    field = a.readFloat(name, field, src, target, false);
    if (flag && a.exists(name)) {
      seen(flag);
    }
  };
  real("p_soundspeed", mSoundSpeed, "mSoundSpeed", PARAM_SOUNDSPEED);
  real("p_domainsize", mDomainSize, "mDomainSize", PARAM_DOMAINSIZE);
  // Only the value is repaired here. If the attribute was absent its mark stays unset, and
  // calculateAllMissingValues still refuses to continue.
  if (mDomainSize <= 0.0) {
    LBX_MSG(from, DM_ERROR, 1,
            "Invalid real world domain size:" << mDomainSize << ", resetting to 0.1"
                                              << "\n");
    mDomainSize = 0.1;
  }
  if (a.exists("p_gravity")) {
    mcGravity = a.readDoubleVectorChannel("p_gravity", lbxVec3d(0.0), "src", "dst", false);
    seen(PARAM_GRAVITY);
  }
  real("p_steptime", mTimestep, "mTimestep", PARAM_STEPTIME);
  real("p_timefactor", mTimeFactor, "mTimeFactor", PARAM_TIMEFACTOR);
  if (a.exists("p_aniframetime")) {
    mcAniFrameTime = a.readDoubleChannel("p_aniframetime", 0.0, "src", "dst", false);
    seen(PARAM_ANIFRAMETIME);
  }
  real("p_timestepscale", mTimeStepScale, "mTimeStepScale", 0);
  real("p_anistart", mAniStart, "mAniStart", PARAM_ANISTART);
  if (mAniStart < 0.0) {
    LBX_MSG(from, DM_ERROR, 1, "Invalid start time:" << mAniStart << ", resetting to 0.0"
                                                     << "\n");
    mAniStart = 0.0;
  }
  real("p_density", mDensity, "mDensity", PARAM_DENSITY);
  (void)a.readFloat("p_cellsize", 0.0, src, "cellSize", false);
  real("p_gstar", mGStar, "mGStar", PARAM_GSTAR);
  real("p_normgstar", mNormalizedGStar, "mNormalizedGStar", PARAM_NORMALIZEDGSTAR);
  real("p_tadapmaxomega", mTadapMaxOmega, "mTadapMaxOmega", 0);
  real("p_tadapmaxspeed", mTadapMaxSpeed, "mTadapMaxSpeed", 0);
}
