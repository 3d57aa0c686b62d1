/* The physics of scenes that run without Bullet: every call is accepted and nothing moves. */
#pragma once

#include "PHY_IPhysicsEnvironment.h"

class DummyPhysicsEnvironment : public PHY_IPhysicsEnvironment
{
public:
  void startFrame() override {}
  void finishFrame() override {}
  bool advance(double /*curTime*/, float /*timeStep*/, float /*interval*/) override { return true; }
  void setFixedStep(bool /*useFixedStep*/, float /*fixedStep*/) override {}
  float getFixedStep() override { return 0.0f; }
  void setGravity(float /*x*/, float /*y*/, float /*z*/) override {}

  int createConstraint(PHY_IPhysicsController *, PHY_IPhysicsController *, PHY_ConstraintType,
                       float, float, float, float, float, float, float, float, float, float, float,
                       float, int) override
  {
    return 0;
  }
  void removeConstraint(int /*constraintId*/) override {}
  float getAppliedImpulse(int /*constraintId*/) override { return 0.0f; }
  PHY_IVehicle *getVehicleConstraint(int /*constraintId*/) override { return nullptr; }
  /* Never reports a hit to the filter. */
  PHY_IPhysicsController *castRay(PHY_IRayCastFilterCallback *, float, float, float, float, float,
                                  float) override
  {
    return nullptr;
  }
  /* False: the camera's own frustum test decides. */
  bool cullByPlanes(CullingCallback, void *, PHY_CullingPlane *, int, int) override { return false; }
  void addSensorController(PHY_IPhysicsController *) override {}
  void removeSensorController(PHY_IPhysicsController *) override {}
  void setResponseCallback(int, ResponseCallback, void *) override {}
  bool requestContactReports(PHY_IPhysicsController *) override { return false; }
  bool dropContactReports(PHY_IPhysicsController *) override { return false; }
  PHY_IPhysicsController *makeSphereSensor(float, float[3]) override { return nullptr; }
  PHY_IPhysicsController *makeConeSensor(float, float) override { return nullptr; }
  void setConstraintParameter(int, int, float, float) override {}
  float getConstraintParameter(int, int) override { return 0.0f; }
};
