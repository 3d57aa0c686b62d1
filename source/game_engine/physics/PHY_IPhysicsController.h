/* One body of the physics world seen from the engine, in single-precision floats: the engine
 * core converts its doubles at this boundary and never sees Bullet types. */
#pragma once

#include "PHY_IController.h"

class PHY_IMotionState;

class PHY_IPhysicsController : public PHY_IController
{
public:
  ~PHY_IPhysicsController() override {}

  /* After every physics step; always true. */
  virtual bool SyncMotionState(float time) = 0;
  virtual void WriteMotionStateToBody(bool nondynaonly) = 0;
  virtual void WriteBodyToMotionState() = 0;
  virtual PHY_IMotionState *GetMotionState() = 0;
  virtual void PostProcessReplica(PHY_IMotionState *motionstate, PHY_IPhysicsController *parentctrl) = 0;

  virtual void RelativeTranslate(float dlocX, float dlocY, float dlocZ, bool local) = 0;
  /* Twelve floats: three columns of four. */
  virtual void RelativeRotate(const float drot[12], bool local) = 0;
  virtual void GetOrientation(float &quatImag0, float &quatImag1, float &quatImag2, float &quatReal) = 0;
  virtual void SetOrientation(float quatImag0, float quatImag1, float quatImag2, float quatReal) = 0;
  virtual void SetPosition(float posX, float posY, float posZ) = 0;
  virtual void GetPosition(float pos[3]) const = 0;
  virtual void SetScaling(float scaleX, float scaleY, float scaleZ) = 0;

  virtual void ApplyTorque(float torqueX, float torqueY, float torqueZ, bool local) = 0;
  virtual void ApplyForce(float forceX, float forceY, float forceZ, bool local) = 0;
  virtual void SetAngularVelocity(float ang_velX, float ang_velY, float ang_velZ, bool local) = 0;
  virtual void SetLinearVelocity(float lin_velX, float lin_velY, float lin_velZ, bool local) = 0;
  virtual void ResolveCombinedVelocities(float linvelX, float linvelY, float linvelZ,
                                         float angVelX, float angVelY, float angVelZ) = 0;
  /* The attach point is an offset from the centre of mass. */
  virtual void ApplyImpulse(float attachX, float attachY, float attachZ, float impulseX,
                            float impulseY, float impulseZ) = 0;
  virtual void SetActive(bool active) = 0;

  virtual void GetLinearVelocity(float &linvX, float &linvY, float &linvZ) = 0;
  virtual void GetVelocityAt(float posX, float posY, float posZ, float &linvX, float &linvY,
                             float &linvZ) = 0;
  /* Leaves the outputs as they are. */
  virtual void GetReactionForce(float &forceX, float &forceY, float &forceZ) = 0;
  virtual void SetRigidBody(bool rigid) = 0;
  virtual PHY_IPhysicsController *GetReplica() { return nullptr; }
  virtual void CalcTransform() = 0;
  virtual void SetMargin(float margin) = 0;
  virtual float GetMargin() const = 0;
  virtual float GetRadius() const = 0;
  virtual void SetRadius(float margin) = 0;
  virtual float GetLinVelocityMin() const = 0;
  virtual void SetLinVelocityMin(float val) = 0;
  virtual float GetLinVelocityMax() const = 0;
  virtual void SetLinVelocityMax(float val) = 0;
  virtual void GetAngularVelocity(float &angvX, float &angvY, float &angvZ) = 0;
};
