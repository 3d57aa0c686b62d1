/* A game object's entry in its environment's culling tree: local bounds, turned into a world
 * box through the object's motion state whenever the object moves. */
#pragma once

#include "PHY_IGraphicController.h"

#include "MT_Point3.h"

struct btBroadphaseProxy;
class CcdPhysicsEnvironment;

class CcdGraphicController : public PHY_IGraphicController
{
public:
  GUARDED_CLASS_ALLOC("CcdGraphicController")

  /* Takes the motion state. */
  CcdGraphicController(CcdPhysicsEnvironment *environment, PHY_IMotionState *motionState);
  ~CcdGraphicController() override;

  void *GetClientInfo() override { return m_clientInfo; }
  /* The tree entry follows. */
  void SetClientInfo(void *clientInfo) override;
  void SetEnvironment(PHY_IPhysicsEnvironment *environment) override;
  bool UpdateBounds() override;
  void Activate(bool active = true) override;
  void SetLocalBounds(const btVector3 &lower, const btVector3 &upper) override;
  void SetLocalBounds(const float lower[3], const float upper[3]) override;
  void SetLocalBounds(const MT_Point3 &lower, const MT_Point3 &upper);
  /* Not in the tree and without client info until its object sets them. */
  PHY_IGraphicController *GetReplica(PHY_IMotionState *motionState) override;

  virtual void SetProxy(btBroadphaseProxy *proxy) { m_proxy = proxy; }
  virtual btBroadphaseProxy *GetProxy() { return m_proxy; }

  /* The local bounds placed by the motion state; lower never above upper. */
  void GetWorldBox(btVector3 &lower, btVector3 &upper) const;
  CcdPhysicsEnvironment *GetEnvironment() const { return m_environment; }

private:
  CcdGraphicController(const CcdGraphicController &other) = default;

  btVector3 m_localLower{0.0f, 0.0f, 0.0f};
  btVector3 m_localUpper{0.0f, 0.0f, 0.0f};
  PHY_IMotionState *m_motionState;
  CcdPhysicsEnvironment *m_environment;
  btBroadphaseProxy *m_proxy = nullptr;
  void *m_clientInfo = nullptr;
};
