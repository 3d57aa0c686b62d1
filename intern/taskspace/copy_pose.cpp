/*
 * Drives any chosen subset of three position and three rotation axes towards setpoints, with the
 * internal pose simply copied from the external one. In a step, computeControlOutput restores the
 * cached setpoints, lets the callback edit the groups, applies the edits and turns the remaining
 * error into constraint velocities; advanceState then moves the setpoints on and stores them.
 * Throughout, controlledAxes selects the axes, and rows, values and setpoints are packed without
 * gaps in axis order, position before rotation. Every loop over axes therefore keeps a second
 * index that advances on controlled axes only.
 */
#include <cmath>
#include <cstring>

#include "Taskspace_ConstraintSet.h"

namespace Taskspace {

namespace {

// Looks at the three low bits only, so rotation bits are shifted down by 3 first. For 0x2b the
// position count is 2 (x and y) and the rotation count is 2 (x and z).
unsigned axisCount(unsigned bits)
{
  return (bits & 1u) + ((bits >> 1) & 1u) + ((bits >> 2) & 1u);
}

void setupGroup(ConstraintValueGroup &g, int id, unsigned count, ConstraintValue *values)
{
  g = ConstraintValueGroup{id, uint16_t(count), 0, 1.0, 0.05, 20.0, values};
}

// The defaults equal those in setupGroup, so the group shown to a callback and the state in use
// agree from the start.
void setupState(SetpointState &s, int firstRow, unsigned count)
{
  std::memset(&s, 0, sizeof(s));
  s.firstRow = firstRow;
  s.count = int(count);
  s.weight = 1.0;
  s.feedback = 20.0;
  s.tolerance = 0.05;
}

}  // namespace

CopyPose::CopyPose(unsigned controlFlags, unsigned dynamicFlags, double armLength, double acc,
                   unsigned iterations)
{
  std::memset(positionValues, 0, sizeof(positionValues));
  std::memset(rotationValues, 0, sizeof(rotationValues));
  std::memset(groups, 0, sizeof(groups));
  std::memset(&rotationState, 0, sizeof(rotationState));
  std::memset(&positionState, 0, sizeof(positionState));
  maxError = armLength * 0.5;
  controlledAxes = controlFlags & 0x3fu;
  if (controlledAxes == 0) {
    return;
  }
  const unsigned p = axisCount(controlledAxes), r = axisCount(controlledAxes >> 3);
  // Has to come before the writes to outputJacobian and constraintWeights below, because it
  // resizes and refills both.
  rebuild(p + r, acc, iterations);
  dynamicAxes = dynamicFlags & controlledAxes;
  if (p > 0) {
    setupGroup(groups[groupCount++], 0, p, positionValues);
    setupState(positionState, 0, p);
    unsigned k = 0;
    for (int a = 0; a < 3; a++) {
      if (controlledAxes & (1u << a)) {
        positionValues[k].id = a + 1;
        outputJacobian(int(k), a) = 1.0;
        constraintWeights[int(k)] = 1.0;
        k++;
      }
    }
  }
  if (r > 0) {
    setupGroup(groups[groupCount++], 4, r, rotationValues);
    setupState(rotationState, int(p), r);
    unsigned k = 0;
    for (int a = 0; a < 3; a++) {
      // Rotation rows follow the p position rows. With axes 0x2b, rows 0 and 1 select columns 0
      // and 1, rows 2 and 3 select columns 3 and 5, and the rotation values get ids 5 and 7.
      if (controlledAxes & (8u << a)) {
        rotationValues[k].id = a + 5;
        outputJacobian(int(p + k), 3 + a) = 1.0;
        constraintWeights[int(p + k)] = 1.0;
        k++;
      }
    }
  }
  frameJacobian.setIdentity();
  const unsigned dp = axisCount(dynamicAxes), dr = axisCount(dynamicAxes >> 3);
  // Counted in doubles: three gains for each half that has a dynamic axis, plus a target and a
  // velocity per dynamic axis. All six axes dynamic give 9 + 9 = 18, the size of the local buffers
  // used for storing and restoring.
  cacheItemSize = (dp > 0 ? 2 * dp + 3 : 0) + (dr > 0 ? 2 * dr + 3 : 0);
}

void CopyPose::followExternalPose(const KINE::Pose &pose, const StepStamp & /*stamp*/)
{
  externalPose = pose;
  internalPose = pose;
  updateJacobian();
}

bool CopyPose::startFromPose(const KINE::Pose &pose)
{
  externalPose = pose;
  internalPose = pose;
  updateJacobian();
  return true;
}

double CopyPose::limitTimeStep(double &timeStep)
{
  /* Only the rotation coordinates limit the step of a copied pose. */
  return limitStepFrom(3, timeStep);
}

void CopyPose::attachCache(Cache *c)
{
  cache = c;
  // A negative channel makes storeInCache and restoreFromCache return early, so a null cache turns
  // caching off.
  cacheChannel = -1;
  if (cache != nullptr) {
    cacheChannel = cache->addChannel(this, "Xf", cacheItemSize * unsigned(sizeof(double)));
  }
}

void CopyPose::outputs(double y[6]) const
{
  const KINE::Vec3 r = KINE::getRotationVector(internalPose.M);
  y[0] = internalPose.p.x;
  y[1] = internalPose.p.y;
  y[2] = internalPose.p.z;
  y[3] = r.x;
  y[4] = r.y;
  y[5] = r.z;
}

void CopyPose::fillGroups()
{
  double y[6];
  outputs(y);
  auto fill = [&](ConstraintValueGroup &g, const SetpointState &s, unsigned axisBase,
                  ConstraintValue *values) {
    // Clearing the actions here and on each value below means that only what the callback marks
    // afterwards is applied.
    g.action = 0;
    unsigned k = 0;
    for (unsigned a = 0; a < 3; a++) {
      if (!(controlledAxes & (1u << (axisBase + a)))) {
        continue;
      }
      ConstraintValue &v = values[k];
      v.current = y[axisBase + a];
      v.currentVelocity = constraintVelocities[s.firstRow + int(k)];
      v.target = s.axes[k].target;
      v.targetVelocity = s.axes[k].targetVelocity;
      v.action = 0;
      k++;
    }
  };
  // Groups are packed too: without position axes the rotation group is at index 0.
  unsigned gi = 0;
  if (controlledAxes & 0x07u) {
    fill(groups[gi++], positionState, 0, positionValues);
  }
  if (controlledAxes & 0x38u) {
    fill(groups[gi], rotationState, 3, rotationValues);
  }
}

void CopyPose::computeControlOutput(const StepStamp &stamp)
{
  // Substeps and repeated iterations continue from the live setpoints; restoring there would throw
  // away the progress made within the step.
  const bool inner = (stamp.flags & (substep | reiterate)) != 0;
  const bool restored = inner ? true : restoreFromCache(stamp.cacheTime);
  if (controlCallback != nullptr && (substepCallbacks || !inner)) {
    fillGroups();
    if (controlCallback(stamp, groups, groupCount, controlCallbackData)) {
      // A time of 0 makes new targets take effect at once. Ramping over the step is used only when
      // interpolation is on and an earlier state was available to ramp from.
      applyControlValues(groups, groupCount,
                         restored && (stamp.flags & interpolate) ? stamp.timeStep : 0.0);
    }
  }
  double y[6];
  outputs(y);
  auto drive = [&](const SetpointState &s, unsigned axisBase, bool clampError) {
    double scale = 1.0;
    if (clampError) {
      double e = 0.0;
      unsigned k = 0;
      for (unsigned a = 0; a < 3; a++) {
        if (controlledAxes & (1u << (axisBase + a))) {
          const double d = s.axes[k++].target - y[axisBase + a];
          e += d * d;
        }
      }
      e = std::sqrt(e);
      // Scaling the whole vector limits its length but keeps its direction. With maxError 0.5 and
      // errors 0.6 and 0.8 the length is 1, so scale is 0.5, and a feedback of 20 gives velocities
      // 6 and 8.
      if (e > maxError) {
        scale = maxError / e;
      }
    }
    unsigned k = 0;
    for (unsigned a = 0; a < 3; a++) {
      if (controlledAxes & (1u << (axisBase + a))) {
        const AxisSetpoint &A = s.axes[k];
        constraintVelocities[s.firstRow + int(k)] =
            (A.target - y[axisBase + a]) * (scale * s.feedback) + A.targetVelocity;
        k++;
      }
    }
  };
  if (controlledAxes & 0x07u) {
    drive(positionState, 0, true);
  }
  if (controlledAxes & 0x38u) {
    drive(rotationState, 3, false);
  }
}

// Merges one group into the state of one half. Gains outside their accepted range are ignored
// without notice, though a weight of 0 is allowed. A weight reaches the rows of all controlled
// axes in the half, whichever id the group carries. Values are matched by id, not by position in
// the array, and v.target is rewritten in the caller's array.
void CopyPose::applyGroup(const ConstraintValueGroup &g, SetpointState &s, unsigned axisBase,
                          int idBase, double t)
{
  bool changed = false;
  if ((g.action & SET_WEIGHT) && g.weight >= 0.0) {
    s.weight = g.weight;
    changed = true;
  }
  if ((g.action & SET_TOLERANCE) && g.tolerance > 1e-6) {
    s.tolerance = g.tolerance;
    changed = true;
  }
  if ((g.action & SET_FEEDBACK) && g.feedback > 1e-6) {
    s.feedback = g.feedback;
    changed = true;
  }
  unsigned k = 0;
  for (unsigned a = 0; a < 3; a++) {
    if (!(controlledAxes & (1u << (axisBase + a)))) {
      continue;
    }
    const int row = s.firstRow + int(k);
    const int id = idBase + int(a);
    if (changed) {
      constraintWeights[row] = s.weight;
    }
    AxisSetpoint &A = s.axes[k];
    for (unsigned i = 0; i < g.count && g.values != nullptr; i++) {
      ConstraintValue &v = g.values[i];
      if (v.id != id) {
        continue;
      }
      const bool target = v.action & SET_TARGET, velocity = v.action & SET_TARGET_VELOCITY;
      if (!target && !velocity) {
        continue;
      }
      if (target && velocity) {
        // The requested target belongs to the end of the step, so the start is worked out
        // backwards. Target 1.0 with velocity 2 and t = 0.1 starts at 0.8, and the division below
        // gives 2 again.
        A.target = v.target - t * v.targetVelocity;
      }
      else if (velocity) {
        v.target = A.target + t * v.targetVelocity;
      }
      A.nextTarget = v.target;
      A.nextTargetVelocity = velocity ? v.targetVelocity : 0.0;
      // Ramps linearly so that the target is reached after t: from 0.2 to 0.5 in 0.1 needs a
      // velocity of 3. With t = 0 this would divide by zero, hence the direct assignment in the
      // other branch.
      if (t > 0.0) {
        A.targetVelocity = (v.target - A.target) / t;
      }
      else {
        A.target = v.target;
        A.targetVelocity = A.nextTargetVelocity;
      }
    }
    k++;
  }
}

bool CopyPose::applyControlValues(ConstraintValueGroup *gs, unsigned count, double timeStep)
{
  for (unsigned i = 0; i < count; i++) {
    const ConstraintValueGroup &g = gs[i];
    // Ids 0 to 3 address position and 4 to 7 rotation. Axis ids start at 1 and 5, so 0 and 4 match
    // no axis and can only carry group settings. Other ids, or a half without controlled axes, are
    // skipped and the result is still true.
    if (g.id >= 0 && g.id <= 3) {
      if (controlledAxes & 0x07u) {
        applyGroup(g, positionState, 0, 1, timeStep);
      }
    }
    else if (g.id >= 4 && g.id <= 7) {
      if (controlledAxes & 0x38u) {
        applyGroup(g, rotationState, 3, 5, timeStep);
      }
    }
  }
  return true;
}

void CopyPose::advanceState(const StepStamp &stamp)
{
  if (stamp.flags & interpolate) {
    auto advance = [&](SetpointState &s, unsigned axisBase) {
      unsigned k = 0;
      for (unsigned a = 0; a < 3; a++) {
        const unsigned bit = 1u << (axisBase + a);
        if (!(controlledAxes & bit)) {
          continue;
        }
        // The index moves on before the dynamic test, because fixed axes own a setpoint slot as
        // well.
        AxisSetpoint &A = s.axes[k++];
        if (!(dynamicAxes & bit)) {
          continue;
        }
        if (stamp.flags & substep) {
          A.target += stamp.timeStep * A.targetVelocity;
        }
        else {
          // A full step lands on the stored end value, so rounding from summed substeps does not
          // build up.
          A.target = A.nextTarget;
          A.targetVelocity = A.nextTargetVelocity;
        }
      }
    };
    advance(positionState, 0);
    advance(rotationState, 3);
  }
  // Stored after the advance, so the cached setpoints are those at the end of the step.
  storeInCache(stamp);
}

void CopyPose::storeInCache(const StepStamp &stamp)
{
  // The flag needs its namespace because the member cache hides it inside this class.
  if ((stamp.flags & substep) || !(stamp.flags & Taskspace::cache) || cache == nullptr ||
      cacheChannel < 0)
  {
    return;
  }
  double item[18];
  unsigned n = 0;
  // Writes weight, feedback and tolerance, then target and velocity for each dynamic axis.
  // restoreFromCache reads by position alone, so both must change together, along with
  // cacheItemSize.
  auto put = [&](const SetpointState &s, unsigned axisBase) {
    if (!(dynamicAxes & (7u << axisBase))) {
      return;
    }
    item[n++] = s.weight;
    item[n++] = s.feedback;
    item[n++] = s.tolerance;
    unsigned k = 0;
    for (unsigned a = 0; a < 3; a++) {
      const unsigned bit = 1u << (axisBase + a);
      if (!(controlledAxes & bit)) {
        continue;
      }
      if (dynamicAxes & bit) {
        item[n++] = s.axes[k].target;
        item[n++] = s.axes[k].targetVelocity;
      }
      k++;
    }
  };
  put(positionState, 0);
  put(rotationState, 3);
  cache->addCacheVectorIfDifferent(this, cacheChannel, stamp.cacheTime, n ? item : nullptr, n,
                                   KINE::Epsilon);
  cachedTime = stamp.cacheTime;
}

bool CopyPose::restoreFromCache(uint32_t time)
{
  if (cacheChannel < 0 || cache == nullptr) {
    return false;
  }
  // The time is passed by address, so the comparison and cachedTime below use whatever the lookup
  // leaves in it.
  const void *stored = cache->getPreviousCacheItem(this, cacheChannel, &time);
  if (stored == nullptr) {
    return false;
  }
  // The members already stand for this item, so copying it again is skipped.
  if (time == cachedTime) {
    return true;
  }
  /* Cache items are only 4-byte aligned. */
  double item[18];
  std::memcpy(item, stored, sizeof(double) * cacheItemSize);
  unsigned n = 0, gi = 0;
  auto get = [&](SetpointState &s, unsigned axisBase, ConstraintValueGroup *g,
                 ConstraintValue *values) {
    if (!(dynamicAxes & (7u << axisBase))) {
      return;
    }
    // The group copy is updated as well, since fillGroups refreshes values but not gains, and a
    // callback would otherwise see old ones.
    s.weight = g->weight = item[n++];
    s.feedback = g->feedback = item[n++];
    s.tolerance = g->tolerance = item[n++];
    unsigned k = 0;
    for (unsigned a = 0; a < 3; a++) {
      const unsigned bit = 1u << (axisBase + a);
      if (!(controlledAxes & bit)) {
        continue;
      }
      constraintWeights[s.firstRow + int(k)] = s.weight;
      if (dynamicAxes & bit) {
        values[k].target = s.axes[k].target = item[n++];
        values[k].targetVelocity = s.axes[k].targetVelocity = item[n++];
      }
      k++;
    }
  };
  ConstraintValueGroup *pg = (controlledAxes & 0x07u) ? &groups[gi++] : nullptr;
  ConstraintValueGroup *rg = (controlledAxes & 0x38u) ? &groups[gi] : nullptr;
  if (pg != nullptr) {
    get(positionState, 0, pg, positionValues);
  }
  if (rg != nullptr) {
    get(rotationState, 3, rg, rotationValues);
  }
  cachedTime = time;
  return true;
}

// Returns the object's own array, not a copy; the next fillGroups, here or in
// computeControlOutput, overwrites its values and clears its actions.
ConstraintValueGroup *CopyPose::controlValues(unsigned *countOut)
{
  fillGroups();
  if (countOut != nullptr) {
    *countOut = groupCount;
  }
  return groups;
}

}  // namespace Taskspace
