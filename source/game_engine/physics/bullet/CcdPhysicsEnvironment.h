/* The physics environment over Bullet's soft-and-rigid dynamics world with the sequential
 * impulse solver. Deactivation time and contact-breaking threshold are Bullet's process-wide
 * settings: every environment shares them. */
#pragma once

#include "PHY_IPhysicsEnvironment.h"

#include "LinearMath/btVector3.h"
#include "BulletDynamics/ConstraintSolver/btContactSolverInfo.h"
#include "LinearMath/btTransform.h"

#include "CcdControllerSet.h"

#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btIDebugDraw;
class btNullPairCache;
class btOverlappingPairCache;
class btSequentialImpulseConstraintSolver;
class btSoftBodyRigidBodyCollisionConfiguration;
class btSoftRigidDynamicsWorld;
class btTypedConstraint;
class CcdOverlapFilterCallBack;
class CcdGraphicController;
class CcdPhysicsController;
class OcclusionDepthBuffer;
class WrapperVehicle;

/* Draws the client's occluder meshes into the buffer when its object is an occluder. */
typedef void (*OccluderDrawFunction)(void *clientInfo, OcclusionDepthBuffer &buffer);

class CcdPhysicsEnvironment : public PHY_IPhysicsEnvironment
{
public:
  /* Without a dispatcher, one of its own with the GImpact mesh algorithm; pairCache is not
   * used. Gravity starts at (0, 0, -9.81). */
  explicit CcdPhysicsEnvironment(bool useDbvtCulling = false, btCollisionDispatcher *dispatcher = nullptr,
                                 btOverlappingPairCache *pairCache = nullptr);
  ~CcdPhysicsEnvironment() override;

  void startFrame() override {}
  void finishFrame() override {}
  /* Bullet runs as many sub-steps of timeStep / sub-step count as interval makes due, at most
   * 25. A time step or interval that is not finite keeps the last finite one. */
  bool advance(double curTime, float timeStep, float interval) override;
  /* Only with a drawer whose mode is above 0. */
  void drawDebugWorld() override;
  void setFixedStep(bool /*useFixedStep*/, float /*fixedStep*/) override {}
  float getFixedStep() override { return 0.0f; }

  /* Passed to the drawer; nothing without one. */
  void setDebugMode(int debugMode) override;
  void setNumIterations(int numIter) override { m_numIterations = numIter; }
  /* Below 1 counts as 1. */
  void setNumTimeSubSteps(int numTimeSubSteps) override;
  void setDeactivationTime(float dTime) override;
  void setDeactivationLinearTreshold(float linTresh) override;
  void setDeactivationAngularTreshold(float angTresh) override;
  void setContactBreakingTreshold(float contactBreakingTreshold) override;
  void setCcdMode(int ccdMode) override { m_ccdMode = ccdMode; }
  /* The solver settings are kept, not used: the world runs with Bullet's own. */
  void setSorConstant(float sor) override { m_solverInfo.m_sor = sor; }
  /* Recorded only: the world keeps the solver it was built with. */
  void setSolverType(int solverType) override { m_solverType = solverType; }
  void setSolverTau(float tau) override { m_solverInfo.m_tau = tau; }
  void setSolverDamping(float damping) override { m_solverInfo.m_damping = damping; }
  /* A vector that is not finite is refused with a line on standard error. */
  void setGravity(float x, float y, float z) override;

  int createConstraint(PHY_IPhysicsController *ctrl0, PHY_IPhysicsController *ctrl1,
                       PHY_ConstraintType type, float pivotX, float pivotY, float pivotZ,
                       float axis0X, float axis0Y, float axis0Z, float axis1X, float axis1Y,
                       float axis1Z, float axis2X, float axis2Y, float axis2Z, int flags) override;
  void removeConstraint(int constraintId) override;
  float getAppliedImpulse(int constraintId) override;
  PHY_IVehicle *getVehicleConstraint(int constraintId) override;
  PHY_IPhysicsController *castRay(PHY_IRayCastFilterCallback *filter, float fromX, float fromY,
                                  float fromZ, float toX, float toY, float toZ) override;
  bool cullByPlanes(CullingCallback callback, void *userData, PHY_CullingPlane *planes,
                    int nplanes, int occlusionRes) override;
  void addSensorController(PHY_IPhysicsController *ctrl) override;
  void removeSensorController(PHY_IPhysicsController *ctrl) override;
  void setResponseCallback(int responseClass, ResponseCallback callback, void *user) override;
  bool requestContactReports(PHY_IPhysicsController *ctrl) override;
  bool dropContactReports(PHY_IPhysicsController *ctrl) override;
  PHY_IPhysicsController *makeSphereSensor(float radius, float position[3]) override;
  PHY_IPhysicsController *makeConeSensor(float radius, float height) override;
  void setConstraintParameter(int constraintId, int param, float value, float value1) override;
  float getConstraintParameter(int constraintId, int param) override;

  /* The registry of the controllers whose objects are in the world. */
  void addPhysicsController(CcdPhysicsController *ctrl);
  /* True when the controller was registered; its constraints leave the world, undeleted. */
  bool removePhysicsController(CcdPhysicsController *ctrl);
  /* True when it was not registered. */
  bool enablePhysicsController(CcdPhysicsController *ctrl);
  void disablePhysicsController(CcdPhysicsController *ctrl);
  /* Forgets the broadphase pairs of the controller's object. */
  void refreshPhysicsController(CcdPhysicsController *ctrl);
  void rebuildPhysicsController(CcdPhysicsController *ctrl, float mass, int collisionFlags,
                                short group, short mask);
  /* Nothing without a culling tree or when the controller is in it already. */
  void addGraphicController(CcdGraphicController *ctrl);
  void removeGraphicController(CcdGraphicController *ctrl);
  /* Null without culling. */
  btDbvtBroadphase *getCullingTree() const { return m_cullingTree; }
  /* Used by culling tests with occlusion. */
  void setOccluderDrawer(OccluderDrawFunction drawer) { m_occluderDrawer = drawer; }

  /* Moves every controller of other into this environment. */
  void mergeEnvironment(CcdPhysicsEnvironment *other);
  bool isRegistered(CcdPhysicsController *ctrl) const { return m_controllers.count(ctrl) != 0; }
  bool hasContactReports(CcdPhysicsController *ctrl) const { return m_triggerControllers.count(ctrl) != 0; }
  const CcdControllerSet &getControllers() const { return m_controllers; }
  ResponseCallback getResponseCallback(int responseClass) const { return m_responseCallbacks[responseClass]; }
  void *getResponseUserData(int responseClass) const { return m_responseUserData[responseClass]; }

  /* The pairs touching after a step, to response callback 3; sensor pairs are reported again on
   * the next step. */
  void reportContacts();
  int createSpringConstraint6Dof(PHY_IPhysicsController *ctrl0, PHY_IPhysicsController *ctrl1,
                                 const btTransform &frameInA, const btTransform &frameInB,
                                 const btVector3 &linearMinLimits, const btVector3 &linearMaxLimits,
                                 const float angularMinLimits[3], const float angularMaxLimits[3],
                                 int flags);
  btTypedConstraint *findConstraint(int constraintId);
  /* Simulated time is the time Bullet stepped; one iteration per 1/60 s of it. */
  void applySurfaceSprings(double curTime, float timeStep);

  /* Takes ownership; a drawer set before is deleted (null just deletes it). */
  void setDebugDrawer(btIDebugDraw *debugDrawer);
  btVector3 getGravity() const;
  int getContactPointCount() const { return 0; }

  btSoftRigidDynamicsWorld *getDynamicsWorld() { return m_dynamicsWorld; }
  int getNumTimeSubSteps() const { return m_numTimeSubSteps; }
  int getSolverType() const { return m_solverType; }
  static float getDeactivationLinearTreshold();
  static float getDeactivationAngularTreshold();

private:
  void syncControllerMotionStates(float timeStep);
  void syncVehicleWheels();
  /* A vehicle on rb0's controller; its id. */
  int createVehicle(CcdPhysicsController *chassis);

  btVector3 m_gravity;
  btIDebugDraw *m_debugDrawer = nullptr;
  btSoftBodyRigidBodyCollisionConfiguration *m_collisionConfiguration = nullptr;
  btDbvtBroadphase *m_broadphase = nullptr;
  btNullPairCache *m_cullingCache = nullptr;
  btDbvtBroadphase *m_cullingTree = nullptr;
  OccluderDrawFunction m_occluderDrawer = nullptr;
  int m_numIterations = 10;
  int m_numTimeSubSteps = 1;
  int m_ccdMode = 0;
  int m_solverType = -1;
  btContactSolverInfo m_solverInfo;
  CcdControllerSet m_controllers;
  CcdControllerSet m_triggerControllers;
  ResponseCallback m_responseCallbacks[6] = {};
  void *m_responseUserData[6] = {};
  std::vector<WrapperVehicle *> m_wrapperVehicles;
  /* Deleted with the environment: removing a constraint only takes it out of the world. */
  std::vector<btTypedConstraint *> m_madeConstraints;
  btSoftRigidDynamicsWorld *m_dynamicsWorld = nullptr;
  btSequentialImpulseConstraintSolver *m_solver = nullptr;
  CcdOverlapFilterCallBack *m_filterCallback = nullptr;
  btCollisionDispatcher *m_ownDispatcher = nullptr;
  float m_lastTimeStep = 1.0f / 60.0f;
  float m_lastInterval = 0.0f;
  bool m_timeStepReported = false;
};
