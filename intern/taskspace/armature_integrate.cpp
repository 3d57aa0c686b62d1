/*
 * Integrates the solved joint velocities over one time step and stops joints at their limits.
 * applyJointLocks walks the joints in order and writes to nextJointValues, leaving jointValues
 * alone, so the same step can be repeated. A joint that would pass its limit is marked locked and
 * reported through the callback, and a true result tells the caller to solve again with that joint
 * held. The marks last across these repeated calls until computeControlOutput clears them.
 */
#include <cmath>

#include "Taskspace_Armature.h"

namespace Taskspace {

namespace {

/* Rotation of a rotation vector. */
KINE::Rot3 rotationOf(double x, double y, double z)
{
  KINE::Vec3 axis{x, y, z};
  // normalize returns the length the vector had, which is the rotation angle.
  const double angle = KINE::normalize(axis, 1e-10);
  return KINE::fromAxisAngle(axis, angle);
}

/* Swing limit; true when (x, z) was clamped. */
bool clampSwing(const Armature::JointInfo &xi, const Armature::JointInfo &zi, double &x,
                double &z)
{
  bool clamped = false;
  if (xi.limited && zi.limited) {
    const double sx = x > 0.0 ? 1.0 : -1.0, lx = x > 0.0 ? xi.upperLimit : -xi.lowerLimit;
    const double sz = z > 0.0 ? 1.0 : -1.0, lz = z > 0.0 ? zi.upperLimit : -zi.lowerLimit;
    // A limit near zero would make the division below blow up, so both axes are then clamped
    // separately.
    if (lx < KINE::Epsilon || lz < KINE::Epsilon) {
      if (std::fabs(x) > lx) {
        x = sx * lx;
        clamped = true;
      }
      if (std::fabs(z) > lz) {
        z = sz * lz;
        clamped = true;
      }
    }
    else {
      // With both axes limited, the bound is an ellipse whose half-axes are the limits on the side
      // of the current signs. Limits 1.0 and 0.5 with x = 0.8, z = 0.4 give r = 1.131, and both
      // shrink to 0.707 and 0.354, keeping their direction.
      const double ax = std::fabs(x) / lx, az = std::fabs(z) / lz;
      const double r = std::sqrt(ax * ax + az * az);
      if (r > 1.0) {
        x = sx * std::fabs(x) / r;
        z = sz * std::fabs(z) / r;
        clamped = true;
      }
    }
    return clamped;
  }
  auto clampOne = [&](const Armature::JointInfo &info, double &v) {
    if (!info.limited) {
      return;
    }
    if (v > info.upperLimit) {
      v = info.upperLimit;
      clamped = true;
    }
    else if (v < info.lowerLimit) {
      v = info.lowerLimit;
      clamped = true;
    }
  };
  clampOne(xi, x);
  clampOne(zi, z);
  return clamped;
}

}  // namespace

bool Armature::applyJointLocks(const StepStamp &stamp, JointLockCallback &lock)
{
  if (!finalized) {
    return false;
  }
  const double dt = stamp.timeStep;
  KINE::JointValues &q = jointValues, &qNext = nextJointValues, &v = jointVelocityValues;
  // The copy is also what computeControlOutput later reports as the current velocity.
  for (unsigned i = 0; i < jointValueCount && int(i) < jointVelocities.size(); i++) {
    v(i) = jointVelocities[int(i)];
  }
  bool anyLimited = false;
  unsigned freeJoints = 0;
  unsigned i = 0;
  bool stopped = false;
  while (i < jointValueCount) {
    JointInfo &info = jointInfo[i];
    const unsigned n = info.valueCount;
    if (n == 0) {
      i++;
      continue;
    }
    // Locked on an earlier pass of this step: nextJointValues already holds its result. The mark
    // sits on the joint's first record.
    if (info.locked) {
      i += n;
      continue;
    }
    if (info.kind == KINE::Spherical) {
      // Rotation vectors cannot simply be added, so the step is composed as a rotation on the
      // right of the current one. Spherical joints have no limits here.
      const KINE::Rot3 R = KINE::multiplyRotation(rotationOf(q(i), q(i + 1), q(i + 2)),
                                                  rotationOf(dt * v(i), dt * v(i + 1),
                                                             dt * v(i + 2)));
      const KINE::Vec3 w = KINE::getRotationVector(R);
      qNext(i) = w.x;
      qNext(i + 1) = w.y;
      qNext(i + 2) = w.z;
      freeJoints++;
      i += n;
      continue;
    }
    if (info.kind == KINE::Swing) {
      const KINE::Rot3 Rc = rotationOf(q(i), 0.0, q(i + 1));
      double x, z;
      KINE::getXZRotation(KINE::multiplyRotation(Rc, rotationOf(dt * v(i), 0.0, dt * v(i + 1))),
                          x, z);
      const bool clamped = clampSwing(jointInfo[i], jointInfo[i + 1], x, z);
      qNext(i) = x;
      qNext(i + 1) = z;
      if (!clamped) {
        freeJoints++;
        i += n;
        continue;
      }
      info.locked = 1;
      anyLimited = true;
      const double dx = qNext(i) - q(i), dz = qNext(i + 1) - q(i + 1);
      // A squared move under 1e-12 means the joint already rests at its limit: hold it still and
      // go on to the next joint.
      if (dx * dx + dz * dz < 1e-12) {
        lock.lockJoint(i, 2);
        i += n;
        continue;
      }
      double u[2];
      // The rotation from the current to the clamped swing, divided by dt, is the velocity that
      // ends exactly on the limit.
      KINE::getXZRotation(KINE::multiplyRotation(KINE::transposeRotation(Rc),
                                                 rotationOf(qNext(i), 0.0, qNext(i + 1))),
                          u[0], u[1]);
      u[0] /= dt;
      u[1] /= dt;
      lock.lockJointAtVelocity(i, 2, u);
      stopped = true;
      break;
    }
    bool clamped = false;
    for (unsigned j = i; j < i + n; j++) {
      qNext(j) = q(j) + v(j) * dt;
      const JointInfo &vi = jointInfo[j];
      if (!vi.limited) {
        continue;
      }
      if (qNext(j) > vi.upperLimit) {
        qNext(j) = vi.upperLimit;
        clamped = true;
      }
      else if (qNext(j) < vi.lowerLimit) {
        qNext(j) = vi.lowerLimit;
        clamped = true;
      }
    }
    if (!clamped) {
      freeJoints++;
      i += n;
      continue;
    }
    // One clamped value locks the whole joint. With q = 0.9, v = 2, dt = 0.1 and an upper limit of
    // 1.0, the move shrinks from 0.2 to 0.1 and the joint is locked at velocity 1.0.
    info.locked = 1;
    anyLimited = true;
    double sq = 0.0;
    for (unsigned j = i; j < i + n; j++) {
      v(j) = qNext(j) - q(j);
      sq += v(j) * v(j);
    }
    if (sq < 1e-12) {
      lock.lockJoint(i, n);
      i += n;
      continue;
    }
    for (unsigned j = i; j < i + n; j++) {
      v(j) /= dt;
    }
    lock.lockJointAtVelocity(i, n, v.address(i));
    stopped = true;
    break;
  }
  if (stopped) {
    /* Joints after the stop integrate on the next call, once the scene has solved again. */
    for (unsigned j = i; j < jointValueCount;) {
      // Records with valueCount 0 still advance by one, or the loop would not end.
      const unsigned n = jointInfo[j].valueCount ? jointInfo[j].valueCount : 1;
      if (!jointInfo[j].locked) {
        freeJoints++;
      }
      j += n;
    }
  }
  // Another solve makes sense only if a joint was newly stopped and some other joint can still
  // take up the motion.
  return anyLimited && freeJoints > 0;
}

}  // namespace Taskspace
