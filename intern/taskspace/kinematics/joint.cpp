/*
 * Turns joint values into poses and joint velocities into motions, and supplies the motion
 * arithmetic that the kinematic solvers build on. A joint yields its own pose and unit motion; a
 * segment then appends its fixed tip to the pose, or turns and shifts the motion into a given
 * frame. integrateMotion goes the other way and advances a pose by a motion over one time step.
 */
#include <cmath>

#include "KINE_joint.h"
#include "KINE_pose_helpers.h"

namespace KINE {

int Joint::dofCount() const
{
  switch (kind) {
    case Spherical:
      return 3;
    case Swing:
      return 2;
    case Fixed:
      return 0;
    default:
      return 1;
  }
}

namespace {

// Builds cos·I + (1-cos)·aaᵀ + sin·[a]× from a vector whose length is the angle. The argument is
// taken by value because normalize overwrites it with the unit axis; a vector shorter than 1e-10
// becomes the x axis with a near-zero angle, so the result is practically identity.
Rot3 rotationVectorMatrix(Vec3 r)
{
  const double t = normalize(r, 1e-10);
  const double c = std::cos(t), s = std::sin(t), k = 1.0 - c;
  const double x = r.x, y = r.y, z = r.z;
  Rot3 M;
  M(0, 0) = c + k * x * x;
  M(0, 1) = k * x * y - s * z;
  M(0, 2) = k * x * z + s * y;
  M(1, 0) = k * x * y + s * z;
  M(1, 1) = c + k * y * y;
  M(1, 2) = k * y * z - s * x;
  M(2, 0) = k * x * z - s * y;
  M(2, 1) = k * y * z + s * x;
  M(2, 2) = c + k * z * z;
  return M;
}

}  // namespace

// Reads as many entries of values as dofCount reports, so a Fixed joint reads none and returns the
// default pose.
Pose Joint::poseAt(const double *values) const
{
  Pose pose;
  switch (kind) {
    case RotateX:
      pose.M = rotationAboutX(scale * values[0] + offset);
      break;
    case RotateY:
      pose.M = rotationAboutY(scale * values[0] + offset);
      break;
    case RotateZ:
      pose.M = rotationAboutZ(scale * values[0] + offset);
      break;
    case TranslateX:
      pose.p.x = scale * values[0] + offset;
      break;
    case TranslateY:
      pose.p.y = scale * values[0] + offset;
      break;
    case TranslateZ:
      pose.p.z = scale * values[0] + offset;
      break;
    case Spherical:
      pose.M = rotationVectorMatrix(Vec3{values[0], values[1], values[2]});
      break;
    case Swing:
      // The two swing values are the x and z parts of the rotation vector; y stays zero, which
      // getXZRotation relies on to recover them.
      pose.M = rotationVectorMatrix(Vec3{values[0], 0.0, values[1]});
      break;
    default:
      break;
  }
  return pose;
}

Motion Joint::unitMotion(double velocity, int dof) const
{
  const double k = scale * velocity;
  Motion m;
  switch (kind) {
    case RotateX:
      m.rot.x = k;
      break;
    case RotateY:
      m.rot.y = k;
      break;
    case RotateZ:
      m.rot.z = k;
      break;
    case TranslateX:
      m.vel.x = k;
      break;
    case TranslateY:
      m.vel.y = k;
      break;
    case TranslateZ:
      m.vel.z = k;
      break;
    case Spherical:
      if (dof >= 0 && dof < 3) {
        (&m.rot.x)[dof] = k;
      }
      break;
    case Swing:
      if (dof == 0) {
        m.rot.x = k;
      }
      else if (dof == 1) {
        m.rot.z = k;
      }
      break;
    default:
      break;
  }
  return m;
}

Pose Segment::tipPose(const double *values) const
{
  return composePose(joint.poseAt(values), tip);
}

Motion Segment::jointMotion(const Pose &frame, double velocity, int dof) const
{
  // Rotation comes first because frame.p is given in the outer axes, and movedTo needs both
  // vectors in the same axes.
  return movedTo(rotatedBy(joint.unitMotion(velocity, dof), frame.M), frame.p);
}

// A motion turning at 1 about z, moved by (1, 0, 0), gains velocity (0, 1, 0).
Motion movedTo(const Motion &m, const Vec3 &v) { return Motion{m.vel + cross(m.rot, v), m.rot}; }

Motion rotatedBy(const Motion &m, const Rot3 &R)
{
  return Motion{rotate(R, m.vel), rotate(R, m.rot)};
}

Motion rotatedBack(const Motion &m, const Rot3 &R)
{
  return Motion{rotateBack(R, m.vel), rotateBack(R, m.rot)};
}

// The motion is in the pose's own axes, hence the step is composed on the right. The frequency is
// the inverse of the time step and must not be zero: a turning rate of 2 at frequency 4 rotates by
// 0.5 rad.
void integrateMotion(Pose &pose, const Motion &motion, double frequency)
{
  const double n = norm(motion.rot) / frequency;
  if (n < Epsilon) {
    pose.p = pose.p + rotate(pose.M, motion.vel / frequency);
    return;
  }
  const Pose step = makePose(fromAxisAngle(motion.rot, n), motion.vel / frequency);
  pose = composePose(pose, step);
}

}  // namespace KINE
