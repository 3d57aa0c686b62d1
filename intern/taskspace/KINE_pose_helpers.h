/* Rotation and pose helpers shared with the animation kernel's Taskspace glue. */
#pragma once

#include "KINE_types.h"

KINE::Rot3 rotationAboutX(double angle);
KINE::Rot3 rotationAboutY(double angle);
KINE::Rot3 rotationAboutZ(double angle);
void identityRotation(KINE::Rot3 &rotation);
KINE::Pose makePose(const KINE::Rot3 &rotation, const KINE::Vec3 &position);
/* a composed with b. */
KINE::Pose composePose(const KINE::Pose &a, const KINE::Pose &b);
KINE::Pose &copyPose(KINE::Pose &destination, const KINE::Pose &source);
KINE::Inertia6 zeroInertia();
