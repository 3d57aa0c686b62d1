/* One game object's (or one sensor volume's) body in the Bullet world: a rigid body, a soft
 * body, or a rigid body flagged static for fixed geometry. It owns the body, its collision
 * shape and the motion state through which it reads and writes the object's transform, and
 * shares the shape description with the other controllers of the same mesh. */
#pragma once

#include "PHY_IPhysicsController.h"

#include "LinearMath/btTransform.h"

class btCollisionObject;
class btCollisionShape;
class btMotionState;
class btRigidBody;
class btSoftBody;
class CcdPhysicsEnvironment;
class CcdShapeDescription;
class PHY_IMotionState;

/* The controller keeps these by value in m_cci, so changing the struct after construction does not
   reach a controller already built from it. The pointers inside are still shared with whoever
   filled them in. */
struct CcdControllerSettings {
  btVector3 m_localInertiaTensor{1.0f, 1.0f, 1.0f};
  btVector3 m_gravity{0.0f, 0.0f, 0.0f};
  btVector3 m_scaling{1.0f, 1.0f, 1.0f};
  /* Bullet treats a rigid body of mass 0 as static, so a body that should fall or be pushed needs
     a positive mass. */
  btScalar m_mass = 0.0f;
  btScalar m_clamp_vel_min = -1.0f;
  btScalar m_clamp_vel_max = -1.0f;
  btScalar m_restitution = 0.1f;
  btScalar m_friction = 0.5f;
  btScalar m_linearDamping = 0.1f;
  btScalar m_angularDamping = 0.1f;
  btScalar m_margin = 0.06f;
  int m_gamesoftFlag = 0;
  btScalar m_soft_linStiff = 0.0f, m_soft_angStiff = 0.0f, m_soft_volume = 0.0f;
  int m_soft_viterations = 0, m_soft_piterations = 0, m_soft_diterations = 0,
      m_soft_citerations = 0;
  /* kSRHR_CL, kSKHR_CL, kSSHR_CL, kSR_SPLT_CL, kSK_SPLT_CL, kSS_SPLT_CL */
  btScalar m_soft_cluster[6] = {};
  /* kVCF, kDP, kDG, kLF, kPR, kVC, kDF, kMT, kCHR, kKHR, kSHR, kAHR */
  btScalar m_soft_coefficients[12] = {};
  int m_soft_collisionflags = 0;
  int m_soft_numclusteriterations = 0;
  int m_collisionFlags = 0;
  bool m_bRigid = false;
  bool m_bSoft = false;
  bool m_bSensor = false;
  bool m_bGimpact = false;
  /* The usual broadphase test wants each object's group bit in the other's mask. 31 is 1 + 2 + 4 +
     8 + 16, so two objects with these defaults meet (1 & 31 is 1 both ways), and the sensor bit 16
     is accepted too. */
  short m_collisionFilterGroup = 1;
  short m_collisionFilterMask = 31;
  /* Since the controller takes this shape and the motion state below, filling in settings for a
     second controller needs new ones, and one more AddRef on the description. */
  btCollisionShape *m_collisionShape = nullptr;
  PHY_IMotionState *m_MotionState = nullptr;
  CcdShapeDescription *m_shapeInfo = nullptr;
  /* The controller has no environment field of its own; GetPhysicsEnvironment returns this one
     from m_cci. */
  CcdPhysicsEnvironment *m_physicsEnv = nullptr;
  btScalar m_inertiaFactor = 1.0f;
  bool m_do_anisotropic = false;
  btVector3 m_anisotropicFriction{1.0f, 1.0f, 1.0f};
  bool m_do_fh = false;
  bool m_do_rot_fh = false;
  btScalar m_fh_spring = 0.0f;
  btScalar m_fh_damping = 0.0f;
  btScalar m_fh_distance = 0.0f;
  bool m_fh_normal = false;
  btScalar m_radius = 0.0f;
  /* Bullet's solver skips contact points whose distance is above this threshold, so the very large
     default skips practically none. */
  btScalar m_contactProcessingThreshold = 1e10f;
};

class CcdPhysicsController : public PHY_IPhysicsController
{
public:
  /* Takes the settings' motion state and shape, and one reference to the description. */
  explicit CcdPhysicsController(const CcdControllerSettings &ci);
  ~CcdPhysicsController() override;

  void *GetClientInfo() override { return m_newClientInfo; }
  void SetClientInfo(void *clientinfo) override { m_newClientInfo = clientinfo; }
  void SetEnvironment(PHY_IPhysicsEnvironment *environment) override;

  bool SyncMotionState(float time) override;
  void WriteMotionStateToBody(bool nondynaonly) override;
  /* Has no effect here. Bullet writes simulated transforms of a rigid body out itself, through the
     btMotionState given to the body. */
  void WriteBodyToMotionState() override {}
  PHY_IMotionState *GetMotionState() override { return m_MotionState; }
  void PostProcessReplica(PHY_IMotionState *motionstate, PHY_IPhysicsController *parentctrl) override;

  void RelativeTranslate(float dlocX, float dlocY, float dlocZ, bool local) override;
  void RelativeRotate(const float drot[12], bool local) override;
  void GetOrientation(float &quatImag0, float &quatImag1, float &quatImag2, float &quatReal) override;
  void SetOrientation(float quatImag0, float quatImag1, float quatImag2, float quatReal) override;
  void SetPosition(float posX, float posY, float posZ) override;
  void GetPosition(float pos[3]) const override;
  void SetScaling(float scaleX, float scaleY, float scaleZ) override;

  void ApplyTorque(float torqueX, float torqueY, float torqueZ, bool local) override;
  void ApplyForce(float forceX, float forceY, float forceZ, bool local) override;
  void SetAngularVelocity(float ang_velX, float ang_velY, float ang_velZ, bool local) override;
  void SetLinearVelocity(float lin_velX, float lin_velY, float lin_velZ, bool local) override;
  void ResolveCombinedVelocities(float, float, float, float, float, float) override {}
  void ApplyImpulse(float attachX, float attachY, float attachZ, float impulseX, float impulseY,
                    float impulseZ) override;
  /* Neither wakes the body nor puts it to sleep. Code that must wake one calls activate() on the
     Bullet object, as removeConstraint does. */
  void SetActive(bool) override {}

  void GetLinearVelocity(float &linvX, float &linvY, float &linvZ) override;
  void GetVelocityAt(float posX, float posY, float posZ, float &linvX, float &linvY,
                     float &linvZ) override;
  /* The three references are left as they were, so the caller has to initialise its variables
     first. */
  void GetReactionForce(float &, float &, float &) override {}
  void SetRigidBody(bool rigid) override;
  PHY_IPhysicsController *GetReplica() override;
  void CalcTransform() override {}
  void SetMargin(float margin) override;
  float GetMargin() const override;
  float GetRadius() const override { return m_cci.m_radius; }
  void SetRadius(float margin) override;
  float GetLinVelocityMin() const override { return m_cci.m_clamp_vel_min; }
  /* Changes the stored setting only; the Bullet body's present velocity is not touched by this
     call. */
  void SetLinVelocityMin(float val) override { m_cci.m_clamp_vel_min = val; }
  float GetLinVelocityMax() const override { return m_cci.m_clamp_vel_max; }
  void SetLinVelocityMax(float val) override { m_cci.m_clamp_vel_max = val; }
  void GetAngularVelocity(float &angvX, float &angvY, float &angvZ) override;

  void SetWorldOrientation(const btMatrix3x3 &orn);
  void ForceWorldTransform(const btMatrix3x3 &mat, const btVector3 &pos);
  bool ReplaceShape(btCollisionShape *newShape);
  bool DeleteShape();

  /* Can be null; createConstraint tests for that before it uses the controller. */
  btCollisionObject *GetCollisionObject() { return m_object; }
  /* Null when the body is not rigid, just as GetSoftBody is null when it is not soft.
     createConstraint chooses between joints and soft-body anchors by these two results. */
  btRigidBody *GetRigidBody();
  btSoftBody *GetSoftBody();
  btCollisionShape *GetCollisionShape() { return m_collisionShape; }
  CcdShapeDescription *GetShapeInfo() { return m_shapeInfo; }
  const CcdControllerSettings &GetConstructionInfo() const { return m_cci; }
  /* Hands out m_cci itself. A write through it changes what the getters report, but the existing
     Bullet body does not see it until other code passes the value on. */
  CcdControllerSettings &GetConstructionInfo() { return m_cci; }
  CcdPhysicsEnvironment *GetPhysicsEnvironment() { return m_cci.m_physicsEnv; }
  int GetRegisterCount() const { return m_registerCount; }
  void SetRegisterCount(int count) { m_registerCount = count; }
  CcdPhysicsController *GetParentCtrl() { return m_parentCtrl; }
  void SetParentCtrl(CcdPhysicsController *parentCtrl) { m_parentCtrl = parentCtrl; }
  bool IsStaticOrKinematic() const;
  short GetCollisionFilterGroup() const { return m_cci.m_collisionFilterGroup; }
  short GetCollisionFilterMask() const { return m_cci.m_collisionFilterMask; }

protected:
  /* Member by member, for the engine side's copy: the body and shape are made anew by
   * PostProcessReplica. */
  CcdPhysicsController(const CcdPhysicsController &other);
  void CreateRigidbody();
  bool CreateSoftbody();
  /* The rule for static bodies moved by logic: true when the move must stop here. */
  bool StaticMovedByLogic(bool forceWake);
  void SetTransformOfBody(const btTransform &xform);

  /* Directly after the protected copy this still points at the source's body, so
     PostProcessReplica has to run before the copy is used on its own. */
  btCollisionObject *m_object = nullptr;
  PHY_IMotionState *m_MotionState = nullptr;
  /* The adapter QuorvixBulletMotionState keeps an unowned pointer to the game-side motion state,
     so m_MotionState has to outlive an adapter built on it. */
  btMotionState *m_bulletMotionState = nullptr;
  /* Motion state, shape and description are each held twice, here and in m_cci. GetMotionState,
     GetCollisionShape and GetShapeInfo read these members, so code that replaces one must keep the
     settings' pointer in mind. */
  btCollisionShape *m_collisionShape = nullptr;
  /* A counted reference, given up with Release() and not with delete: the description's destructor
     is private and other controllers may still use it. */
  CcdShapeDescription *m_shapeInfo = nullptr;
  bool m_softbodyMappingDone = false;
  bool m_softBodyTransformInitialized = false;
  bool m_prototypeTransformInitialized = false;
  btTransform m_softbodyStartTrans;
  void *m_newClientInfo = nullptr;
  int m_registerCount = 0;
  CcdControllerSettings m_cci;
  /* A plain pointer without a reference count; whoever sets it must reset it before the parent
     goes away. */
  CcdPhysicsController *m_parentCtrl = nullptr;
};
