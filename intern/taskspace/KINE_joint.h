/* Joints (zero to three values) and segments (a joint followed by a fixed tip transform). */
#pragma once

#include "KINE_types.h"

namespace KINE {

enum JointKind {
  RotateX = 0,
  RotateY = 1,
  RotateZ = 2,
  TranslateX = 3,
  TranslateY = 4,
  TranslateZ = 5,
  Spherical = 6,
  Swing = 7,
  Fixed = 8,
};

class Joint {
public:
  Joint(int kind = Fixed, double scale = 1.0, double offset = 0.0, double inertia = 0.0,
        double damping = 0.0, double stiffness = 0.0)
      : kind(kind), scale(scale), offset(offset), inertia(inertia), damping(damping),
        stiffness(stiffness)
  {
  }
  virtual ~Joint() = default;

  int dofCount() const;
  /* values points at the joint's first value. */
  Pose poseAt(const double *values) const;
  Motion unitMotion(double velocity, int dof) const;

  int kind;
  double scale;
  double offset;
  double inertia;
  double damping;
  double stiffness;
};

class Segment {
public:
  Segment(const Joint &joint = Joint(), const Pose &tip = IdentityPose,
          const Inertia6 &inertia = Inertia6{})
      : joint(joint), inertia(inertia), tip(tip)
  {
  }
  virtual ~Segment() = default;

  Pose tipPose(const double *values) const;
  Motion jointMotion(const Pose &frame, double velocity, int dof) const;

  Joint joint;
  Inertia6 inertia;
  Pose tip;
};

Motion movedTo(const Motion &m, const Vec3 &v);
Motion rotatedBy(const Motion &m, const Rot3 &R);
Motion rotatedBack(const Motion &m, const Rot3 &R);
/* Advances pose by motion (in the pose's own axes) over 1 / frequency. */
void integrateMotion(Pose &pose, const Motion &motion, double frequency);

}  // namespace KINE
