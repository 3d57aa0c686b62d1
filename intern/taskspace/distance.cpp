/*
 * Controls the distance between the origin and a target point, using a six joint chain whose third
 * coordinate is that distance. Because the coordinates follow directly from a pose, closing the
 * loop needs no iteration. Each step restores cached state, takes callback requests, computes one
 * constraint velocity, then advances and stores the target. Whenever the coordinates change,
 * updateJacobian has to run so that the internal pose and Jacobian match them.
 */
#include <cmath>
#include <cstring>

#include "KINE_pose_helpers.h"
#include "Taskspace_ConstraintSet.h"

namespace Taskspace {

namespace {

constexpr double MinTarget = 1e-6;

// Keeps requested distances above zero, even when a velocity would carry the target through the
// origin.
double atLeastMin(double v) { return v < MinTarget ? MinTarget : v; }

}  // namespace

Distance::Distance(double armLength, double acc, unsigned iterations)
    : ConstraintSet(1, acc, iterations), chainJacobian(6)
{
  // The joint order fixes the meaning of the coordinates and must match coordinatesFromPose: two
  // rotations aim the Y axis, the translation runs along it, and the last three set the remaining
  // orientation.
  const int kinds[6] = {KINE::RotateZ, KINE::RotateX, KINE::TranslateY,
                        KINE::RotateZ, KINE::RotateY, KINE::RotateX};
  for (int kind : kinds) {
    chain.appendSegment(KINE::Segment(KINE::Joint(kind), KINE::IdentityPose, zeroInertia()));
  }
  poseSolver = std::make_unique<KINE::ChainFkSolverPos_recursive>(chain);
  jacobianSolver = std::make_unique<KINE::ChainJacobianSolver>(chain);
  chainValues.resize(6);
  // The single output row picks coordinate 2, the translation.
  outputJacobian(0, 2) = 1.0;
  constraintWeights[0] = 1.0;
  value = ConstraintValue{1, 0, 0.0, 0.0, 0.0, 0.0};
  group = ConstraintValueGroup{1, 1, 0, 1.0, 0.05, 20.0, &value};
  maxError = armLength * 0.5;
}

Distance::~Distance() = default;

void Distance::updateJacobian()
{
  for (unsigned i = 0; i < 6; i++) {
    chainValues(i) = coordinates[i];
  }
  poseSolver->computePose(chainValues, internalPose, -1);
  jacobianSolver->computeJacobian(chainValues, chainJacobian);
  // Depends on the pose computed just above: shifting by the negated position refers the Jacobian
  // to the base origin instead of the chain's end.
  KINE::moveReferencePoint(chainJacobian, -internalPose.p, chainJacobian);
  for (int j = 0; j < 6; j++) {
    for (int i = 0; i < 6; i++) {
      frameJacobian(i, j) = chainJacobian(i, unsigned(j));
    }
  }
}

void Distance::coordinatesFromPose(const KINE::Pose &pose)
{
  const KINE::Vec3 &p = pose.p;
  const double b = KINE::norm(p);
  KINE::Rot3 R0;
  // A vector this short has no usable direction, and dividing by b could fail, so the aiming
  // angles are set to 0 and R0 keeps its default.
  if (b < 1e-6) {
    coordinates[0] = coordinates[1] = 0.0;
  }
  else {
    const KINE::Vec3 d = p / b;
    // Along the Z axis the first angle has no effect on the direction, so it is fixed at 0 and the
    // second carries the sign.
    if (std::fabs(d.z) > 1.0 - 1e-6) {
      coordinates[0] = 0.0;
      coordinates[1] = d.z >= 0.0 ? M_PI / 2 : -M_PI / 2;
    }
    else {
      // Solves for the angles that turn the Y axis onto d. Position (3, 0, 4) gives b = 5 and d =
      // (0.6, 0, 0.8), so the angles are about -1.571 and 0.927.
      coordinates[0] = -std::atan2(d.x, d.y);
      coordinates[1] = std::atan2(d.z, std::sqrt(d.y * d.y + d.x * d.x));
    }
    R0 = KINE::fromRPY(coordinates[1], 0.0, coordinates[0]);
  }
  coordinates[2] = b;
  double roll, pitch, yaw;
  // Taking out the aiming rotation leaves what the last three joints must supply. Their Z, Y, X
  // order matches yaw, pitch, roll.
  KINE::getRPY(KINE::multiplyRotation(KINE::transposeRotation(R0), pose.M), roll, pitch, yaw);
  coordinates[3] = yaw;
  coordinates[4] = pitch;
  coordinates[5] = roll;
}

bool Distance::startFromPose(const KINE::Pose &pose)
{
  externalPose = pose;
  coordinatesFromPose(externalPose);
  updateJacobian();
  return true;
}

// Recomputes the coordinates only when the poses differ by more than accuracy. The result is
// always true, so a caller that retries until success stops after one call.
bool Distance::closeKinematicLoop()
{
  const KINE::Pose F = composePose(KINE::inversePose(internalPose), externalPose);
  const bool closed =
      KINE::equalWithin(F.p.x, 0.0, accuracy) && KINE::equalWithin(F.p.y, 0.0, accuracy) &&
      KINE::equalWithin(F.p.z, 0.0, accuracy) && KINE::equalRotation(F.M, KINE::Rot3{}, accuracy);
  if (!closed) {
    coordinatesFromPose(externalPose);
    updateJacobian();
  }
  return true;
}

void Distance::attachCache(Cache *c)
{
  cache = c;
  cacheChannel = -1;
  if (cache != nullptr) {
    cacheChannel = cache->addChannel(this, "Xf", 11 * sizeof(double));
    // Gives the cache an initial entry at time 0, so a later restore has a starting state to find.
    storeState(0);
  }
}

void Distance::fillValue()
{
  value.current = coordinates[2];
  value.currentVelocity = constraintVelocities[0];
  value.target = target;
  value.targetVelocity = targetVelocity;
  value.action = 0;
  group.action = 0;
}

void Distance::computeControlOutput(const StepStamp &stamp)
{
  const bool inner = (stamp.flags & (substep | reiterate)) != 0;
  const bool restored = inner ? true : restoreFromCache(stamp.cacheTime);
  if (controlCallback != nullptr && (substepCallbacks || !inner)) {
    fillValue();
    if (controlCallback(stamp, &group, 1, controlCallbackData)) {
      applyControlValues(&group, 1, stamp.timeStep);
    }
  }
  // Without a restored state or interpolation there is nothing to ramp from, so the target jumps
  // to its end value. This follows the callback so that a request made in this step counts too.
  if (!restored || !(stamp.flags & interpolate)) {
    target = nextTarget;
    targetVelocity = nextTargetVelocity;
  }
  double e = target - coordinates[2];
  // Limits the correction in both directions. With maxError 0.5, an error of 0.8 and a feedback of
  // 20, the velocity is 10 plus targetVelocity.
  if (e > maxError) {
    e = maxError;
  }
  else if (e < -maxError) {
    e = -maxError;
  }
  constraintVelocities[0] = e * feedback + targetVelocity;
}

bool Distance::applyControlValues(ConstraintValueGroup *groups, unsigned groupCount, double t)
{
  bool changed = false;
  for (unsigned gi = 0; gi < groupCount; gi++) {
    ConstraintValueGroup &g = groups[gi];
    if (g.id != 1) {
      continue;
    }
    if ((g.action & SET_WEIGHT) && g.weight >= 0.0) {
      weight = g.weight;
      changed = true;
    }
    if ((g.action & SET_TOLERANCE) && g.tolerance > 1e-6) {
      tolerance = g.tolerance;
      changed = true;
    }
    if ((g.action & SET_FEEDBACK) && g.feedback > 1e-6) {
      feedback = g.feedback;
      changed = true;
    }
    for (unsigned i = 0; i < g.count && g.values != nullptr; i++) {
      ConstraintValue &v = g.values[i];
      if (v.id != 1) {
        continue;
      }
      const bool setTarget = v.action & SET_TARGET, setVelocity = v.action & SET_TARGET_VELOCITY;
      if (!setTarget && !setVelocity) {
        continue;
      }
      if (setTarget && setVelocity) {
        v.target = atLeastMin(v.target);
        target = atLeastMin(v.target - t * v.targetVelocity);
      }
      else if (setVelocity) {
        // From target 0.3 with velocity -5 and t = 0.1 the sum is -0.2, which is raised to 1e-6.
        // The ramp velocity below then becomes about -3, reaching the floor just as the step ends.
        v.target = atLeastMin(t * v.targetVelocity + target);
      }
      else {
        v.target = atLeastMin(v.target);
      }
      nextTarget = v.target;
      nextTargetVelocity = setVelocity ? v.targetVelocity : 0.0;
      if (t > 0.0) {
        targetVelocity = (v.target - target) / t;
      }
      else {
        target = v.target;
        targetVelocity = nextTargetVelocity;
      }
    }
  }
  if (changed) {
    constraintWeights[0] = weight;
  }
  return true;
}

void Distance::advanceState(const StepStamp &stamp)
{
  if (stamp.flags & interpolate) {
    if (stamp.flags & substep) {
      // The floor is applied again because this sum can also fall below the minimum.
      target = atLeastMin(target + targetVelocity * stamp.timeStep);
    }
    else {
      target = nextTarget;
      targetVelocity = nextTargetVelocity;
    }
  }
  storeInCache(stamp);
}

void Distance::storeInCache(const StepStamp &stamp)
{
  if (!(stamp.flags & substep) && (stamp.flags & Taskspace::cache) && cache != nullptr) {
    storeState(stamp.cacheTime);
  }
}

void Distance::storeState(uint32_t time)
{
  if (cacheChannel < 0 || cache == nullptr) {
    return;
  }
  // No source data is passed; the returned memory is filled here with five control values and then
  // six coordinates, 11 doubles in all. restoreFromCache relies on this order.
  void *item = cache->addCacheItem(this, cacheChannel, time, nullptr, 11 * 8);
  if (item != nullptr) {
    const double head[5] = {feedback, tolerance, target, targetVelocity, weight};
    std::memcpy(item, head, sizeof(head));
    std::memcpy(static_cast<char *>(item) + sizeof(head), coordinates, sizeof(coordinates));
  }
  cachedTime = time;
}

bool Distance::restoreFromCache(uint32_t time)
{
  if (cacheChannel < 0 || cache == nullptr) {
    // Having no cache counts as restored, which keeps interpolation working in
    // computeControlOutput.
    return true;
  }
  const void *stored = cache->getPreviousCacheItem(this, cacheChannel, &time);
  if (stored == nullptr) {
    return false;
  }
  if (time == cachedTime) {
    return true;
  }
  /* Cache items are only 4-byte aligned. */
  double item[11];
  std::memcpy(item, stored, sizeof(item));
  // The gains are mirrored into the group because fillValue does not refresh them; it does refresh
  // the target and velocity.
  group.feedback = feedback = item[0];
  group.tolerance = tolerance = item[1];
  target = item[2];
  targetVelocity = item[3];
  group.weight = weight = item[4];
  std::memcpy(coordinates, item + 5, sizeof(coordinates));
  cachedTime = time;
  constraintWeights[0] = weight;
  // The coordinates were just replaced, so the internal pose and Jacobian would otherwise belong
  // to the old ones.
  updateJacobian();
  return true;
}

// The returned group is a member of this object, and the next fillValue overwrites its value and
// clears its actions.
ConstraintValueGroup *Distance::controlValues(unsigned *countOut)
{
  fillValue();
  if (countOut != nullptr) {
    *countOut = 1;
  }
  return &group;
}

}  // namespace Taskspace
