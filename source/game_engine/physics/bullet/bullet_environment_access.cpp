/*
 * Lets code that knows only the abstract physics interfaces create and reach a Bullet environment.
 * Functions given an environment test its type with dynamic_cast, and null or another type yields
 * a null result or no action.
 */
#include "PHY_BulletEnvironment.h"

#include "CcdGraphicController.h"
#include "CcdPhysicsEnvironment.h"
#include "PHY_IMotionState.h"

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
    // Ownership passes to this function in either case, so a drawer nobody can take is deleted.
    delete drawer;
  }
}

btIDebugDraw *PHY_GetBulletDebugDrawer(PHY_IPhysicsEnvironment *environment)
{
  auto *bullet = dynamic_cast<CcdPhysicsEnvironment *>(environment);
  return bullet != nullptr ? bullet->getDynamicsWorld()->getDebugDrawer() : nullptr;
}

PHY_IGraphicController *PHY_NewBulletGraphicController(PHY_IPhysicsEnvironment *environment,
                                                       PHY_IMotionState *motion_state)
{
  auto *bullet = dynamic_cast<CcdPhysicsEnvironment *>(environment);
  if (bullet == nullptr) {
    delete motion_state;
    return nullptr;
  }
  return new CcdGraphicController(bullet, motion_state);
}
