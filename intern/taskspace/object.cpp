/*
 * Allocates the state shared by controlled and uncontrolled objects and hands out their Jacobians
 * by index. Each Jacobian list ends with one extra zero matrix, which answers for indices out of
 * range.
 */
#include <cmath>

#include "Taskspace_Object.h"

namespace Taskspace {

Object::~Object() = default;
ControlledObject::JointLockCallback::~JointLockCallback() = default;

void ControlledObject::allocateSpaces(unsigned nq, unsigned nc, unsigned nee)
{
  jointCount = nq;
  constraintCount = nc;
  endEffectorCount = nee;
  if (nq > 0) {
    jointWeights.resize(int(nq), int(nq));
    // Identity weights and unit constraint weights make joints and constraints count equally until
    // changed.
    jointWeights.setIdentity();
    jointVelocities.resize(int(nq));
    jointVelocities.setZero();
  }
  if (nc > 0) {
    constraintWeights.resize(int(nc));
    constraintWeights.fill(1.0);
    constraintVelocities.resize(int(nc));
    constraintVelocities.setZero();
  }
  if (nq > 0 && nc > 0) {
    constraintJacobian.resize(int(nc), int(nq));
    constraintJacobian.setZero();
  }
  endEffectorJacobians.clear();
  if (nq > 0) {
    KINE::Matrix zero(6, int(nq));
    zero.setZero();
    endEffectorJacobians.assign(size_t(nee) + 1, zero);
  }
}

void ControlledObject::setJointVelocities(const KINE::Vector &velocities)
{
  jointVelocities = velocities;
}

// Shortens the step so that the fastest joint moves by at most maxJointStep. With a top speed of
// 4, a step of 0.1 and a limit of 0.2, it becomes 0.05. It never lengthens the step.
double ControlledObject::limitTimeStep(double &timeStep)
{
  double m = 0.0;
  for (int i = 0; i < jointVelocities.size(); i++) {
    m = std::fmax(m, std::fabs(jointVelocities[i]));
  }
  if (m * timeStep > maxJointStep) {
    timeStep = maxJointStep / m;
  }
  return timeStep;
}

// Needs at least one joint, since allocateSpaces leaves the list empty otherwise.
const KINE::Matrix &ControlledObject::endEffectorJacobian(unsigned index)
{
  return endEffectorJacobians[index < endEffectorCount ? index : endEffectorCount];
}

void UncontrolledObject::allocateSpaces(unsigned nu, unsigned nf)
{
  ownCoordinateCount = nu;
  frameCount = nf;
  if (nu > 0) {
    coordinateVelocities.resize(int(nu));
    coordinateVelocities.setZero();
  }
  frameJacobians.clear();
  if (nu > 0) {
    KINE::Matrix zero(6, int(nu));
    zero.setZero();
    frameJacobians.assign(size_t(nf) + 1, zero);
  }
}

const KINE::Matrix &UncontrolledObject::frameJacobian(unsigned index)
{
  return frameJacobians[index < frameCount ? index : frameCount];
}

WorldObject World;

}  // namespace Taskspace
