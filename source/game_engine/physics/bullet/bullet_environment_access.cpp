#include "PHY_BulletEnvironment.h"

#include "CcdPhysicsEnvironment.h"

#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

PHY_IPhysicsEnvironment *PHY_NewBulletEnvironment(bool use_dbvt_culling)
{
  return new CcdPhysicsEnvironment(use_dbvt_culling);
}

void PHY_SetBulletDebugDrawer(PHY_IPhysicsEnvironment *environment, btIDebugDraw *drawer)
{
  if (auto *bullet = dynamic_cast<CcdPhysicsEnvironment *>(environment)) {
    bullet->setDebugDrawer(drawer);
  }
  else {
    delete drawer;
  }
}

btIDebugDraw *PHY_GetBulletDebugDrawer(PHY_IPhysicsEnvironment *environment)
{
  auto *bullet = dynamic_cast<CcdPhysicsEnvironment *>(environment);
  return bullet != nullptr ? bullet->getDynamicsWorld()->getDebugDrawer() : nullptr;
}
