/* Control particles in time: slices, interpolation, placement, velocities, kernel volume. */
#include "control_particles.h"

#include "scene/fluid_messages.h"

#include <cmath>

void ControlParticle::reset()
{
  // The constructor runs this too, so size and influence start at 1, not at the 0 of their member
  // initialisers.
  pos = lbxVec3f(0.0f);
  size = 1.0f;
  influence = 1.0f;
  rotaxis = lbxVec3f(0.0f, 1.0f, 0.0f);
  vel = lbxVec3f(0.0f);
  density = 0.0f;
  densityWeight = 0.0f;
  avgVel = lbxVec3f(0.0f);
  avgVelAcc = lbxVec3f(0.0f);
  avgVelWeight = 0.0f;
}

float ControlParticles::firstSliceTime() const
{
  return mTimeSlices.empty() ? -1000.0f : mTimeSlices.front().time;
}

float ControlParticles::lastSliceTime() const
{
  return mTimeSlices.empty() ? -1000.0f : mTimeSlices.back().time;
}

// A particle counts once per slice: 100 particles in 3 slices give 300.
int ControlParticles::totalParticleCount() const
{
  int count = 0;
  for (const CpTimeSlice &slice : mTimeSlices) {
    count += int(slice.particles.size());
  }
  return count;
}

void ControlParticles::setVelocityInfluence(float v, float dt)
{
  // Compounding makes the effect over a given time independent of the step length: v = 0.5 with dt
  // = 0.02 gives 1 - 0.5^2 = 0.75, as two steps of 0.01 do. v must not exceed 1, because a
  // negative base with a fractional exponent gives NaN.
  mVelocityInfluence = 1.0f - std::pow(1.0f - v, dt / 0.01f);
}

/* Only the animated values; the bookkeeping of the target stays. */
static void placeParticle(ControlParticle &to, const ControlParticle &from)
{
  to.pos = from.pos;
  to.size = from.size;
  to.influence = from.influence;
  to.rotaxis = from.rotaxis;
  to.vel = from.vel;
}

void ControlParticles::particlesAtTime(double t, ControlParticleList &out) const
{
  if (mTimeSlices.empty()) {
    return;
  }
  const ControlParticleList &first = mTimeSlices.front().particles;
  // The first slice sets the particle count. A change of size replaces every entry and so drops
  // the density and velocity sums gathered so far.
  if (out.size() != first.size()) {
    out.assign(first.size(), ControlParticle());
  }
  // Mode 1 overrides only the position: a circle of radius 30 about (50, 50) in the plane z = 0,
  // with neighbours 0.33 radians apart.
  if (mDebugInit == 1) {
    for (size_t i = 0; i < first.size(); i++) {
      placeParticle(out[i], first[i]);
      const double a = 10.0 * t - double(0.33f) * double(i) + 3.1415926536 - 0.1;
      out[i].pos = lbxVec3f(float(30.0 * std::cos(a) + 50.0), float(50.0 - 30.0 * std::sin(a)),
                            0.0f);
    }
    return;
  }
  // Mode 2 winds the particles around an axis along y, with a radius that grows with height: at t
  // = 0 the first has c = -20, s = 0.4 and radius 8.
  if (mDebugInit == 2) {
    double c = 30.0 * t + 30.0 - 50.0;
    for (size_t i = 0; i < first.size(); i++) {
      placeParticle(out[i], first[i]);
      const double s = (c + 100.0) / 200.0;
      const double b = 3.1415926536 - (double(0.33f) * double(i) + 10.0 * t) - 0.1;
      out[i].pos = lbxVec3f(float(20.0 * s * std::cos(b) + 50.0), float(c),
                            float(-20.0 * s * std::sin(b)));
      c += 0.25;
    }
    return;
  }
  if (t <= double(mTimeSlices.front().time) || mTimeSlices.size() == 1) {
    for (size_t i = 0; i < first.size(); i++) {
      placeParticle(out[i], first[i]);
    }
    return;
  }
  for (size_t k = 0; k + 1 < mTimeSlices.size(); k++) {
    const CpTimeSlice &a = mTimeSlices[k], &b = mTimeSlices[k + 1];
    // The interval is half open, so a time on a slice belongs to the pair that starts there. Two
    // slices with equal times never match, which keeps the divisor below above zero. Slices at 1
    // and 3 with t = 1.5 give u = 0.25.
    if (double(a.time) <= t && t < double(b.time)) {
      const float u = float((t - double(a.time)) / double(b.time - a.time));
      for (size_t i = 0; i < out.size() && i < a.particles.size() && i < b.particles.size();
           i++) {
        const ControlParticle &pa = a.particles[i], &pb = b.particles[i];
        out[i].pos = pa.pos * (1.0f - u) + pb.pos * u;
        out[i].rotaxis = pa.rotaxis * (1.0f - u) + pb.rotaxis * u;
        out[i].influence = pa.influence * (1.0f - u) + pb.influence * u;
        out[i].size = pa.size * (1.0f - u) + pb.size * u;
        out[i].vel = lbxVec3f(0.0f);
      }
      return;
    }
  }
  // From the last slice's time onwards its particles hold still; nothing is extrapolated.
  const ControlParticleList &last = mTimeSlices.back().particles;
  for (size_t i = 0; i < out.size() && i < last.size(); i++) {
    placeParticle(out[i], last[i]);
  }
}

void ControlParticles::evaluateAtTime(double t, double dt)
{
  mEvalTime = float(t);
  if (mTimeSlices.empty()) {
    return;
  }
  particlesAtTime(t, mCurrentParts);
  // Written as a negation so that NaN leaves here as well as zero and negative steps, before the
  // division by dt.
  if (!(dt > 0.0)) {
    return;
  }
  mEvalDt = float(dt);
  ControlParticleList before;
  particlesAtTime(t - dt, before);
  const float inv = float(1.0 / dt);
  for (size_t i = 0; i < mCurrentParts.size() && i < before.size(); i++) {
    ControlParticle &p = mCurrentParts[i];
    for (int k = 0; k < 3; k++) {
      p.pos[k] = mScale[k] * p.pos[k] + mOffset[k];
      // The earlier position uses the previous scale and offset, so an animated placement adds to
      // the velocity: an offset growing by 0.1 in dt = 0.01 gives 10 even for a particle at rest
      // in its slices.
      const float earlier = mPrevScale[k] * before[i].pos[k] + mPrevOffset[k];
      p.vel[k] = (p.pos[k] - earlier) * inv;
    }
  }
}

void ControlParticles::prepareControl(double t, double dt, const ControlParticles *motion)
{
  LBX_MSG("ControlParticle::prepareControl", DM_MSG, 5,
          " simtime=" << t << " dt=" << dt << " " << "\n");
  // This loop must precede evaluateAtTime, which overwrites the sizes that the gathered densities
  // belong to and may rebuild the list.
  for (size_t i = 0; i < mCurrentParts.size(); i++) {
    ControlParticle &p = mCurrentParts[i];
    if (mAttractInfluence < 0.0f) {
      p.densityWeight = 1.0f;
      p.density = 1.0f;
    }
    else {
      // With mKernelVolume = 4 and size 1, a density of 3 leaves a weight of 0.25, and a density
      // of 5 gives -0.25, clamped to 0 below. calculateKernelWeight has to run beforehand, since
      // mKernelVolume starts at -1.
      p.densityWeight = 1.0f - p.density / (mKernelVolume * p.size * p.size * p.size);
      if (i < 10) {
        LBX_MSG("ControlParticle::prepareControl", DM_MSG, 9,
                "kernelDebug i=" << i << " densWei=" << p.densityWeight << " 1/kw"
                                 << (1.0f / mKernelVolume) << " cpdensity=" << p.density
                                 << "\n");
      }
      p.densityWeight = std::fmin(std::fmax(p.densityWeight, 0.0f), 1.0f);
      p.density = 0.0f;
    }
    // A particle that gathered no weight keeps its older mean velocity, and the division by zero
    // is avoided.
    if (p.avgVelWeight > 0.0f) {
      p.avgVel = p.avgVelAcc * (1.0f / p.avgVelWeight);
      p.avgVelAcc = lbxVec3f(0.0f);
      p.avgVelWeight = 0.0f;
    }
  }

  evaluateAtTime(t, dt);

  // Only the first particle of the motion set counts, and it shifts this whole set. It is read as
  // it stands, so the caller must have evaluated the motion set already.
  if (motion && !motion->mCurrentParts.empty()) {
    const ControlParticle &m = motion->mCurrentParts.front();
    for (ControlParticle &p : mCurrentParts) {
      p.pos += m.pos;
      p.vel += m.vel;
      p.size *= m.size;
      p.influence = p.size * m.influence;
    }
  }

  // A radius of 0 means unset and is derived from mAttRadius. This comes before the comparisons,
  // where a mMindRadius of 0 would pull mAttRadius down to 0.
  if (mVelRadius == 0.0f) {
    mVelRadius = mAttRadius;
  }
  if (mMindRadius == 0.0f) {
    mMindRadius = mAttRadius;
  }
  if (mMaxdRadius == 0.0f) {
    mMaxdRadius = 2.0f * mAttRadius;
  }
  if (mAttRadius < mVelRadius) {
    mVelRadius = mAttRadius;
  }
  if (mMindRadius < mAttRadius) {
    mAttRadius = mMindRadius;
  }
  if (mMaxdRadius < mMindRadius) {
    mMindRadius = mMaxdRadius;
  }
}

void ControlParticles::calculateKernelWeight()
{
  const char *from = "ControlParticles::calculateKernelWeight";
  const float r = 0.75f * mAttRadius;
  const float volume = float((4.0 / 3.0) * double(3.1415927f) * double(r * r * r));
  // The result is the number of spacing cubes that fit the volume of a sphere of 0.75 mAttRadius:
  // radius 4 and spacing 2 give r = 3, volume 113.1 and 113.1 / 8 = 14.1.
  const float norm = 1.0f / (mKernelSpacing * mKernelSpacing * mKernelSpacing);
  LBX_MSG(from, DM_MSG, 7,
          "kw" << volume << ", norm" << norm << ", w*n=" << (norm * volume) << ", rad" << r
               << ", sp" << mKernelSpacing << "  " << "\n");
  mKernelVolume = norm * volume;
  LBX_MSG(from, DM_MSG, 7,
          "influence f=" << mAttRadius << " t=" << mVortexInfluence << " a=" << mAttractInfluence
                         << " v=" << mVelocityInfluence << " kweight=" << mKernelVolume << "\n");
  // A zero mAttRadius ends up here; 1 keeps the division in prepareControl defined.
  if (mKernelVolume <= 0.0f) {
    LBX_MSG(from, DM_ERROR, 1, "invalid kernel! " << mKernelVolume << ", resetting" << "\n");
    mKernelVolume = 1.0f;
  }
}

void ControlParticles::reverseSlices()
{
  if (mTimeSlices.empty()) {
    return;
  }
  // Times count back from the last slice, so the result starts at 0: 0.1, 0.2, 0.4 become 0.3,
  // 0.2, 0, and the swaps restore the rising order that particlesAtTime searches.
  const float last = mTimeSlices.back().time;
  for (CpTimeSlice &slice : mTimeSlices) {
    slice.time = last - slice.time;
  }
  const size_t n = mTimeSlices.size();
  for (size_t i = 0; i < n / 2; i++) {
    std::swap(mTimeSlices[i], mTimeSlices[n - 1 - i]);
  }
}
