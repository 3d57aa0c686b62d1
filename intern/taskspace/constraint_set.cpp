/*
 * Holds the state shared by constraints that link two poses through six coordinates, and the
 * iteration that makes those coordinates reproduce an external pose. Each pass of
 * closeKinematicLoop takes the Jacobian and internal pose of the current coordinates, corrects the
 * coordinates and calls updateJacobian, which must also have run before the first pass.
 * followExternalPose accepts whatever a few passes give, while startFromPose reports whether the
 * loop closed. Single control settings enter through setControlValue, which packs them into a
 * group for applyControlValues.
 */
#include <cmath>
#include <cstring>

#include "KINE_joint.h"
#include "KINE_pose_helpers.h"
#include "Taskspace_ConstraintSet.h"
#include "Taskspace_Solver.h"

namespace Taskspace {

namespace {
constexpr int LoopSvdIterations = 150;
}

void Matrix6::setZero() { std::memset(m, 0, sizeof(m)); }

void Matrix6::setIdentity()
{
  setZero();
  for (int i = 0; i < 6; i++) {
    // Row i, column i sits at 6 * i + i, so i = 2 sets element 14.
    m[i * 7] = 1.0;
  }
}

ConstraintSet::ConstraintSet() { resetState(0); }

ConstraintSet::ConstraintSet(unsigned nc, double accuracy, unsigned maxIterations)
    : accuracy(accuracy), maxIterations(maxIterations)
{
  resetState(nc);
}

ConstraintSet::~ConstraintSet() = default;

void ConstraintSet::resetState(unsigned nc)
{
  constraintCount = nc;
  frameJacobian.setIdentity();
  leftVectors.setIdentity();
  rightVectors.setIdentity();
  scaledLeft.setZero();
  frameJacobianInverse.setZero();
  outputJacobian.resize(int(nc), 6);
  outputJacobian.setZero();
  constraintWeights.resize(int(nc));
  constraintWeights.fill(1.0);
  constraintVelocities.resize(int(nc));
  constraintVelocities.setZero();
  for (int i = 0; i < 6; i++) {
    coordinates[i] = coordinateVelocities[i] = singularValues[i] = work[i] = 0.0;
  }
  poseError = KINE::zeroMotion();
}

void ConstraintSet::rebuild(unsigned nc, double acc, unsigned iterations)
{
  resetState(nc);
  accuracy = acc;
  maxIterations = iterations;
}

void ConstraintSet::followExternalPose(const KINE::Pose &pose, const StepStamp &stamp)
{
  // Integrating the last velocities first starts the iteration closer to the new pose, so a few
  // corrections can be enough.
  for (int i = 0; i < 6; i++) {
    coordinates[i] += stamp.timeStep * coordinateVelocities[i];
  }
  externalPose = pose;
  updateJacobian();
  for (int attempt = 0; attempt < 5; attempt++) {
    if (closeKinematicLoop()) {
      break;
    }
  }
}

bool ConstraintSet::startFromPose(const KINE::Pose &pose)
{
  externalPose = pose;
  updateJacobian();
  for (unsigned attempt = 0; attempt < maxIterations; attempt++) {
    if (closeKinematicLoop()) {
      return true;
    }
  }
  return false;
}

bool ConstraintSet::closeKinematicLoop()
{
  if (singularValueDecomposition6(frameJacobian.m, leftVectors.m, singularValues, rightVectors.m,
                                  LoopSvdIterations) != 0)
  {
    return false;
  }
  const KINE::Rot3 &R = internalPose.M;
  poseError.vel = externalPose.p - internalPose.p;
  // The relative rotation is found in the internal frame, then turned by R so that it uses the
  // same axes as the translation error.
  poseError.rot = KINE::rotate(
      R, KINE::getRotationVector(KINE::multiplyRotation(KINE::transposeRotation(R),
                                                        externalPose.M)));
  poseError = KINE::movedTo(poseError, -internalPose.p);
  for (int i = 0; i < 6; i++) {
    for (int c = 0; c < 6; c++) {
      // Singular values below accuracy are dropped instead of inverted, so a nearly singular
      // direction gets no correction rather than a huge one. With accuracy 1e-6, a value of 1e-9
      // contributes 0 and not a factor of 1e9.
      scaledLeft(i, c) = accuracy > singularValues[i] ? 0.0 : leftVectors(c, i) / singularValues[i];
    }
  }
  for (int c = 0; c < 6; c++) {
    for (int r = 0; r < 6; r++) {
      double sum = 0.0;
      for (int k = 0; k < 6; k++) {
        sum += rightVectors(r, k) * scaledLeft(k, c);
      }
      frameJacobianInverse(r, c) = sum;
    }
  }
  for (int r = 0; r < 6; r++) {
    double sum = 0.0;
    for (int k = 0; k < 6; k++) {
      sum += frameJacobianInverse(r, k) * poseError[k];
    }
    coordinates[r] += sum;
  }
  updateJacobian();
  // This is the identity when both poses agree. It is taken after the update, so the result
  // describes the corrected coordinates.
  const KINE::Pose F = composePose(KINE::inversePose(internalPose), externalPose);
  return KINE::equalWithin(F.p.x, 0.0, accuracy) && KINE::equalWithin(F.p.y, 0.0, accuracy) &&
         KINE::equalWithin(F.p.z, 0.0, accuracy) &&
         KINE::equalRotation(F.M, KINE::Rot3{}, accuracy);
}

double ConstraintSet::limitTimeStep(double &timeStep) { return limitStepFrom(0, timeStep); }

double ConstraintSet::limitStepFrom(int first, double &timeStep) const
{
  double m = 0.0;
  for (int i = first; i < 6; i++) {
    m = std::fmax(m, std::fabs(coordinateVelocities[i]));
  }
  // The fastest coordinate decides. With a maximum of 0.1 and a speed of 2, a step of 0.1 becomes
  // 0.05. Zero velocities make the product 0, so a positive maximum never leads to a division by
  // zero.
  if (m * timeStep > maxCoordinateStep) {
    timeStep = maxCoordinateStep / m;
  }
  return timeStep;
}

bool ConstraintSet::setControlCallback(ConstraintCallback function, void *data)
{
  controlCallback = function;
  controlCallbackData = data;
  return true;
}

void ConstraintSet::setCoordinateVelocities(const double velocities[6])
{
  for (int i = 0; i < 6; i++) {
    coordinateVelocities[i] = velocities[i];
  }
}

bool ConstraintSet::setControlValue(int id, int action, double value, double timeStep)
{
  ConstraintValue single{id, action, 0.0, 0.0, 0.0, 0.0};
  // The id serves as group id and value id at once. The count stays 0 for tolerance, feedback and
  // weight, which belong to the whole group, so no axis value is visited for them.
  ConstraintValueGroup group{id, 0, uint16_t(action), 0.0, 0.0, 0.0, &single};
  switch (action) {
    case SET_TARGET:
      single.target = value;
      group.count = 1;
      break;
    case SET_TARGET_VELOCITY:
      single.targetVelocity = value;
      group.count = 1;
      break;
    case SET_TOLERANCE:
      group.tolerance = value;
      break;
    case SET_FEEDBACK:
      group.feedback = value;
      break;
    case SET_WEIGHT:
      group.weight = value;
      break;
    case 0:
      return true;
    default:
      break;
  }
  return applyControlValues(&group, 1, timeStep);
}

}  // namespace Taskspace
