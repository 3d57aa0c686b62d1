/* A ray-cast car as scripts drive it: wheels linked to the motion states of game objects.
 * Setters and getters with a wheel index outside the wheels change and report nothing. */
#pragma once

#include "GuardedAllocation.h"

/* Abstract interface for building a car wheel by wheel and then steering, driving, braking and
   tuning it through wheel indices, with its constraint id linking it to the physics environment
   that holds it. */
class PHY_IMotionState;

class PHY_IVehicle
{
public:
  GUARDED_CLASS_ALLOC("PHY_IVehicle")

  virtual ~PHY_IVehicle() {}

  virtual void addWheel(PHY_IMotionState *motionState, const float connectionPoint[3],
                        const float downDirection[3], const float axleDirection[3],
                        float suspensionRestLength, float wheelRadius, bool hasSteering) = 0;
  virtual int getNumWheels() const = 0;
  /* Results come back through the references, which an index outside the wheels leaves alone, so
     set them beforehand. */
  virtual void getWheelPosition(int wheelIndex, float &posX, float &posY, float &posZ) const = 0;
  virtual void getWheelOrientationQuaternion(int wheelIndex, float &quatX, float &quatY,
                                             float &quatZ, float &quatW) const = 0;
  virtual float getWheelRotation(int wheelIndex) const = 0;
  virtual int getConstraintId() const = 0;
  virtual int getConstraintType() const = 0;
  virtual void setSteeringValue(float steering, int wheelIndex) = 0;
  /* Acts on one wheel, so driving an axle takes a call for each of its wheels. */
  virtual void applyEngineForce(float force, int wheelIndex) = 0;
  virtual void applyBraking(float braking, int wheelIndex) = 0;
  virtual void setTyreFriction(float friction, int wheelIndex) = 0;
  virtual void setSuspensionStiffness(float suspensionStiffness, int wheelIndex) = 0;
  virtual void setSuspensionDamping(float suspensionStiffness, int wheelIndex) = 0;
  virtual void setSuspensionCompression(float suspensionStiffness, int wheelIndex) = 0;
  virtual void setRollInfluence(float rollInfluence, int wheelIndex) = 0;
  /* Takes axis numbers, 0 to 2 for x, y and z: 0, 2, 1 means x right, z up and y forward. */
  virtual void setCoordinateSystem(int rightIndex, int upIndex, int forwardIndex) = 0;
};
