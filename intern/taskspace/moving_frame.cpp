/*
 * Drives a frame whose target pose comes from a callback, presenting its movement as six
 * coordinate velocities. In a step, computeCoordinateVelocities restores the cached pose, asks for
 * the next one and derives the velocity between them; advanceState then moves the pose and stores
 * it in the cache. The frame Jacobian depends on the position, so it is refreshed after pose
 * changes.
 */
#include <cstring>

#include "KINE_joint.h"
#include "Taskspace_Object.h"

namespace Taskspace {

MovingFrame::MovingFrame(const KINE::Pose &pose)
{
  internalPose = pose;
  nextPose = pose;
  allocateSpaces(6, 1);
  frameJacobians[0].setIdentity();
}

bool MovingFrame::setPoseCallback(PoseCallback function, void *data)
{
  poseCallback = function;
  poseCallbackData = data;
  return true;
}

// Fills in p × ω, the velocity at the reference origin caused by turning about a frame at p. The
// identity part set in the constructor does not change, so only these six elements are written.
void MovingFrame::updateJacobian()
{
  const KINE::Vec3 &p = internalPose.p;
  KINE::Matrix &J = frameJacobians[0];
  J(1, 3) = p.z;
  J(2, 3) = -p.y;
  J(0, 4) = -p.z;
  J(2, 4) = p.x;
  J(0, 5) = p.y;
  J(1, 5) = -p.x;
  updated = true;
}

void MovingFrame::attachCache(Cache *c)
{
  cache = c;
  cacheChannel = -1;
  if (cache != nullptr) {
    cacheChannel = cache->addChannel(this, "pose", sizeof(KINE::Pose));
  }
}

void MovingFrame::storeInCache(const StepStamp &stamp)
{
  if ((stamp.flags & substep) || !(stamp.flags & Taskspace::cache) || cacheChannel < 0 ||
      cache == nullptr)
  {
    return;
  }
  // Twelve doubles are read from p.x on: three for the position and nine for the rotation, which
  // must follow it directly in the pose.
  cache->addCacheVectorIfDifferent(this, cacheChannel, stamp.cacheTime, &internalPose.p.x, 12,
                                   KINE::Epsilon);
  cachedTime = stamp.cacheTime;
}

bool MovingFrame::restoreFromCache(uint32_t time)
{
  if (cacheChannel < 0 || cache == nullptr) {
    return true;
  }
  const void *item = cache->getPreviousCacheItem(this, cacheChannel, &time);
  if (item == nullptr) {
    return false;
  }
  // The pose in memory already belongs to this time, so copying is skipped.
  if (time == cachedTime) {
    return true;
  }
  std::memcpy(&internalPose, item, sizeof(KINE::Pose));
  cachedTime = time;
  updateJacobian();
  return true;
}

void MovingFrame::computeCoordinateVelocities(const StepStamp &stamp)
{
  if (stamp.flags & substep) {
    return;
  }
  bool interpolating = (stamp.flags & interpolate) != 0;
  if (!(stamp.flags & reiterate)) {
    const bool found = restoreFromCache(stamp.cacheTime);
    if (poseCallback != nullptr) {
      poseCallback(stamp, internalPose, nextPose, poseCallbackData);
    }
    // Without a cached starting pose there is nothing to interpolate from, so the frame jumps to
    // the target with zero velocity.
    interpolating = interpolating && found;
  }
  if (interpolating) {
    const double dt = stamp.timeStep;
    const KINE::Rot3 &R = internalPose.M;
    velocity.vel = (nextPose.p - internalPose.p) / dt;
    const KINE::Vec3 r =
        KINE::getRotationVector(KINE::multiplyRotation(KINE::transposeRotation(R), nextPose.M));
    // The rotation vector is relative to the current axes and is turned into the outer ones, to
    // match vel.
    velocity.rot = KINE::rotate(R, r / dt);
    for (int i = 0; i < 6; i++) {
      coordinateVelocities[i] = velocity[i];
    }
    return;
  }
  if (stamp.flags & reiterate) {
    return;
  }
  internalPose = nextPose;
  velocity = KINE::zeroMotion();
  coordinateVelocities.setZero();
  updateJacobian();
}

void MovingFrame::advanceState(const StepStamp &stamp)
{
  if (stamp.flags & interpolate) {
    if (stamp.flags & substep) {
      // integrateMotion expects the motion in the pose's own axes, while velocity is kept in the
      // outer ones.
      KINE::integrateMotion(internalPose, KINE::rotatedBack(velocity, internalPose.M),
                            1.0 / stamp.timeStep);
    }
    else {
      // The final step takes the target itself, so errors from the substeps do not accumulate.
      internalPose = nextPose;
    }
    updateJacobian();
  }
  storeInCache(stamp);
}

}  // namespace Taskspace
