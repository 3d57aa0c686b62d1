/* The engine side of a Bullet body: the engine's math converted to floats for the Bullet
 * controller, plus what only the engine needs: attaching to the game object of a node,
 * replicas for new objects, suspended dynamics, compound children added at run time and mass
 * changes. */
#pragma once

#include "CcdPhysicsController.h"
#include "DV_IPhysicsController.h"

class btCompoundShape;

class DV_BulletPhysicsController : public DV_IPhysicsController, public CcdPhysicsController
{
public:
  GUARDED_CLASS_ALLOC("DV_BulletPhysicsController")

  DV_BulletPhysicsController(const CcdControllerSettings &ci, bool dyna, bool sensor, bool compound);
  ~DV_BulletPhysicsController() override;

  bool Update(double) override { return false; }
  /* Makes this the physics controller of the node's game object. */
  void SetNode(SG_IObject *node) override;
  void SetObject(SG_IObject *node) { SetNode(node); }
  void SetSimulationTime(double) override {}
  SG_Controller *MakeReplica(SG_IObject *destination) override;
  void SetOption(int, int) override {}

  void ApplyImpulse(const MT_Point3 &attach, const MT_Vector3 &impulse) override;
  void SetMargin(float margin) override;
  void RelativeTranslate(const MT_Vector3 &dloc, bool local) override;
  void RelativeRotate(const MT_Mat3 &drot, bool local) override;
  void ApplyTorque(const MT_Vector3 &torque, bool local) override;
  void ApplyForce(const MT_Vector3 &force, bool local) override;
  MT_Vector3 GetLinearVelocity() override;
  MT_Vector3 GetAngularVelocity() override;
  MT_Vector3 GetVelocity(const MT_Point3 &pos) override;
  void SetAngularVelocity(const MT_Vector3 &ang_vel, bool local) override;
  void SetLinearVelocity(const MT_Vector3 &lin_vel, bool local) override;
  void ResolveCombinedVelocities(const MT_Vector3 &, const MT_Vector3 &) override {}
  void GetOrientation(MT_Quaternion &orn) override;
  void SetOrientation(const MT_Mat3 &orn) override;
  void SetTransform() override;
  void SetPosition(const MT_Point3 &pos) override;
  void SetScaling(const MT_Vector3 &scaling) override;
  double GetMass() override;
  void SetMass(double newmass) override;
  float GetLinVelocityMin() override { return m_cci.m_clamp_vel_min; }
  void SetLinVelocityMin(float val) override { m_cci.m_clamp_vel_min = val; }
  float GetLinVelocityMax() override { return m_cci.m_clamp_vel_max; }
  void SetLinVelocityMax(float val) override { m_cci.m_clamp_vel_max = val; }
  MT_Vector3 GetLocalInertia() override;
  MT_Vector3 GetReactionForce() override { return MT_Vector3(0.0, 0.0, 0.0); }
  void SetRigidBody(bool) override {}
  void AddCompoundChild(DV_IPhysicsController *child) override;
  void RemoveCompoundChild(DV_IPhysicsController *child) override;
  void SuspendDynamics(bool ghost) override;
  void RestoreDynamics() override;
  float GetRadius() override { return m_cci.m_radius; }
  void MarkKinematic(bool nondynaonly) override;

  /* The Bullet side's names reach the same operations. */
  using CcdPhysicsController::ApplyForce;
  using CcdPhysicsController::ApplyImpulse;
  using CcdPhysicsController::ApplyTorque;
  using CcdPhysicsController::GetLinearVelocity;
  using CcdPhysicsController::GetAngularVelocity;
  using CcdPhysicsController::GetOrientation;
  using CcdPhysicsController::RelativeRotate;
  using CcdPhysicsController::RelativeTranslate;
  using CcdPhysicsController::SetAngularVelocity;
  using CcdPhysicsController::SetLinearVelocity;
  using CcdPhysicsController::SetOrientation;
  using CcdPhysicsController::SetPosition;
  using CcdPhysicsController::SetScaling;
  using CcdPhysicsController::ResolveCombinedVelocities;
  using CcdPhysicsController::GetLinVelocityMin;
  using CcdPhysicsController::GetLinVelocityMax;
  using CcdPhysicsController::GetReactionForce;
  using CcdPhysicsController::GetRadius;

  bool IsSuspended() const { return m_suspended; }
  btCollisionShape *GetChildShape() { return m_bulletChildShape; }

private:
  DV_BulletPhysicsController(const DV_BulletPhysicsController &other);
  void RecomputeCompoundMass();
  /* The child as a Bullet body and this body's compound shape, or null when either is
   * missing. */
  DV_BulletPhysicsController *CompoundChild(DV_IPhysicsController *child, btCompoundShape *&compound);

  int m_savedCollisionFlags = 0;
  short m_savedCollisionFilterGroup = 0;
  short m_savedCollisionFilterMask = 0;
  double m_savedMass = 0.0;
  bool m_savedDyna = false;
  bool m_suspended = false;
  btCollisionShape *m_bulletChildShape = nullptr;
};
