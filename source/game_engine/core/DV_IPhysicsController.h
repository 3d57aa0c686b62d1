/* How the engine core moves, pushes and queries a game object's body, in the engine's double
 * precision math; a scene-graph controller of the object's node. */
#pragma once

#include "SG_Controller.h"

#include "MT_Mat3.h"
#include "MT_Point3.h"
#include "MT_Quaternion.h"
#include "MT_Vector3.h"

/* Leaves moving, pushing and querying a body to derived classes through pure virtual methods, and
   itself holds just three kind flags and one untyped pointer. These come in through the
   constructor and go out through plain getters, which ask nothing of the body. Vectors, positions
   and mass travel in double precision, while the margin, the radius and the linear velocity limits
   are floats, so a double passed there loses digits. */
class DV_IPhysicsController : public SG_Controller
{
public:
  DV_IPhysicsController(bool dyna, bool sensor, bool compound, void *userdata)
      : m_bDyna(dyna), m_bSensor(sensor), m_bCompound(compound), m_userdata(userdata)
  {
  }
  /* Leaves m_userdata alone: the pointer is held here without ownership. */
  ~DV_IPhysicsController() override {}

  virtual void ApplyImpulse(const MT_Point3 &attach, const MT_Vector3 &impulse) = 0;
  virtual void SetMargin(float margin) = 0;
  virtual void RelativeTranslate(const MT_Vector3 &dloc, bool local) = 0;
  virtual void RelativeRotate(const MT_Mat3 &drot, bool local) = 0;
  virtual void ApplyTorque(const MT_Vector3 &torque, bool local) = 0;
  virtual void ApplyForce(const MT_Vector3 &force, bool local) = 0;
  virtual MT_Vector3 GetLinearVelocity() = 0;
  virtual MT_Vector3 GetAngularVelocity() = 0;
  virtual MT_Vector3 GetVelocity(const MT_Point3 &pos) = 0;
  virtual void SetAngularVelocity(const MT_Vector3 &ang_vel, bool local) = 0;
  virtual void SetLinearVelocity(const MT_Vector3 &lin_vel, bool local) = 0;
  virtual void ResolveCombinedVelocities(const MT_Vector3 &lin_vel, const MT_Vector3 &ang_vel) = 0;
  /* Fills orn with a quaternion, while SetOrientation takes a matrix, so a caller that puts a
     saved orientation back must convert it first. */
  virtual void GetOrientation(MT_Quaternion &orn) = 0;
  virtual void SetOrientation(const MT_Mat3 &orn) = 0;
  /* The body follows the node's world transform. */
  virtual void SetTransform() = 0;
  virtual void SetPosition(const MT_Point3 &pos) = 0;
  virtual void SetScaling(const MT_Vector3 &scaling) = 0;
  virtual double GetMass() = 0;
  virtual void SetMass(double newmass) = 0;
  virtual float GetLinVelocityMin() = 0;
  virtual void SetLinVelocityMin(float val) = 0;
  virtual float GetLinVelocityMax() = 0;
  virtual void SetLinVelocityMax(float val) = 0;
  virtual MT_Vector3 GetLocalInertia() = 0;
  virtual MT_Vector3 GetReactionForce() = 0;
  virtual void SetRigidBody(bool rigid) = 0;
  virtual void AddCompoundChild(DV_IPhysicsController *child) = 0;
  virtual void RemoveCompoundChild(DV_IPhysicsController *child) = 0;
  /* A default argument of a virtual method comes from the static type of the call, so an override
     has to repeat false or calls through this base would suspend differently. */
  virtual void SuspendDynamics(bool ghost = false) = 0;
  virtual void RestoreDynamics() = 0;
  virtual float GetRadius() = 0;
  /* Static objects moved by logic become kinematic bodies. */
  virtual void MarkKinematic(bool nondynaonly) = 0;

  bool IsDyna() const { return m_bDyna; }
  bool IsSensor() const { return m_bSensor; }
  bool IsCompound() const { return m_bCompound; }
  void *GetUserData() const { return m_userdata; }

protected:
  bool m_bDyna;
  bool m_bSensor;
  bool m_bCompound;
  void *m_userdata;
};
