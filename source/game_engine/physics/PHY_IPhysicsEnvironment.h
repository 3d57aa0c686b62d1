/* The physics of one game scene: the step the engine loop runs each logic frame, the solver and
 * gravity settings that scripts and the converter change, joints, vehicles, ray casts, culling
 * and the contact sensors. Bullet's world implements it, and a dummy for scenes without
 * physics. */
#pragma once

#include "GuardedAllocation.h"

class PHY_IPhysicsController;
class PHY_IVehicle;
class PHY_IRayCastFilterCallback;
struct PHY_CullingPlane {
  float a, b, c, d;
};

/* (user data, controller A, controller B, contact data) -> bool */
typedef bool (*ResponseCallback)(void *userData, void *controllerA, void *controllerB, void *contactData);
/* (client info, user data), once for each visible entry. */
typedef void (*CullingCallback)(void *clientInfo, void *userData);

enum PHY_ConstraintType {
  PHY_POINT2POINT_CONSTRAINT = 1,
  PHY_LINEHINGE_CONSTRAINT = 2,
  PHY_ANGULAR_CONSTRAINT = 3,
  PHY_CONE_TWIST_CONSTRAINT = 4,
  PHY_VEHICLE_CONSTRAINT = 11,
  PHY_GENERIC_6DOF_CONSTRAINT = 12,
};

class PHY_IPhysicsEnvironment
{
public:
  GUARDED_CLASS_ALLOC("PHY_IPhysicsEnvironment")

  PHY_IPhysicsEnvironment() = default;
  PHY_IPhysicsEnvironment(const PHY_IPhysicsEnvironment &) = delete;
  PHY_IPhysicsEnvironment &operator=(const PHY_IPhysicsEnvironment &) = delete;
  virtual ~PHY_IPhysicsEnvironment() = default;

  virtual void startFrame() = 0;
  virtual void finishFrame() = 0;
  /* One physics frame of interval seconds in sub-steps of the logic time step. */
  virtual bool advance(double curTime, float timeStep, float interval) = 0;
  virtual void drawDebugWorld() {}
  virtual void setFixedStep(bool useFixedStep, float fixedStep) = 0;
  virtual float getFixedStep() = 0;

  virtual void setDebugMode(int /*debugMode*/) {}
  virtual void setNumIterations(int /*numIter*/) {}
  virtual void setNumTimeSubSteps(int /*numTimeSubSteps*/) {}
  virtual void setDeactivationTime(float /*dTime*/) {}
  virtual void setDeactivationLinearTreshold(float /*linTresh*/) {}
  virtual void setDeactivationAngularTreshold(float /*angTresh*/) {}
  virtual void setContactBreakingTreshold(float /*contactBreakingTreshold*/) {}
  virtual void setCcdMode(int /*ccdMode*/) {}
  virtual void setSorConstant(float /*sor*/) {}
  virtual void setSolverType(int /*solverType*/) {}
  virtual void setSolverTau(float /*tau*/) {}
  virtual void setSolverDamping(float /*damping*/) {}
  virtual void setLinearAirDamping(float /*damping*/) {}
  virtual void setUseEpa(bool /*epa*/) {}
  virtual void setGravity(float x, float y, float z) = 0;

  /* A constraint id, 0 when nothing was made. */
  virtual int createConstraint(PHY_IPhysicsController *ctrl0, PHY_IPhysicsController *ctrl1,
                               PHY_ConstraintType type, float pivotX, float pivotY, float pivotZ,
                               float axis0X, float axis0Y, float axis0Z, float axis1X,
                               float axis1Y, float axis1Z, float axis2X, float axis2Y,
                               float axis2Z, int flags) = 0;
  virtual void removeConstraint(int constraintId) = 0;
  virtual float getAppliedImpulse(int /*constraintId*/) { return 0.0f; }
  virtual PHY_IVehicle *getVehicleConstraint(int constraintId) = 0;
  /* The controller hit first, or null. */
  virtual PHY_IPhysicsController *castRay(PHY_IRayCastFilterCallback *filter, float fromX,
                                          float fromY, float fromZ, float toX, float toY,
                                          float toZ) = 0;
  virtual bool cullByPlanes(CullingCallback callback, void *userData, PHY_CullingPlane *planes,
                            int nplanes, int occlusionRes) = 0;
  virtual void addSensorController(PHY_IPhysicsController *ctrl) = 0;
  virtual void removeSensorController(PHY_IPhysicsController *ctrl) = 0;
  virtual void setResponseCallback(int responseClass, ResponseCallback callback, void *user) = 0;
  virtual bool requestContactReports(PHY_IPhysicsController *ctrl) = 0;
  virtual bool dropContactReports(PHY_IPhysicsController *ctrl) = 0;
  virtual PHY_IPhysicsController *makeSphereSensor(float radius, float position[3]) = 0;
  virtual PHY_IPhysicsController *makeConeSensor(float radius, float height) = 0;
  virtual void setConstraintParameter(int constraintId, int param, float value, float value1) = 0;
  virtual float getConstraintParameter(int constraintId, int param) = 0;

  /* Tells apart environments made one after another at the same address, so that what was made
   * in an ended one is not taken for a later one's. */
  unsigned long long GetSerial() const { return m_serial; }

private:
  static inline unsigned long long s_last_serial = 0;
  unsigned long long m_serial = ++s_last_serial;
};
