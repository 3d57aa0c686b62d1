/* The broadphase filter of an environment: the usual group and mask test, and for pairs with a
 * sensor (group bit 16) the environment's response callback 5 decides. */
#pragma once

#include "BulletCollision/BroadphaseCollision/btOverlappingPairCache.h"

class CcdPhysicsEnvironment;

class CcdOverlapFilterCallBack : public btOverlapFilterCallback
{
public:
  explicit CcdOverlapFilterCallBack(CcdPhysicsEnvironment *env) : m_physEnv(env) {}
  ~CcdOverlapFilterCallBack() override {}
  bool needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const override;

private:
  CcdPhysicsEnvironment *m_physEnv;
};
