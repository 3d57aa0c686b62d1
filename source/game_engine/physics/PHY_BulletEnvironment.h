/* Bullet's physics world behind the physics interface, for the modules above physics: making
 * one, and its debug drawer. */
#pragma once

class PHY_IGraphicController;
class PHY_IMotionState;
class PHY_IPhysicsEnvironment;
class btIDebugDraw;

/* use_dbvt_culling: the culling tree of the graphic controllers is used. */
PHY_IPhysicsEnvironment *PHY_NewBulletEnvironment(bool use_dbvt_culling);
/* Takes ownership of drawer (a drawer set before is deleted); nothing for an environment that
 * is not Bullet's. */
void PHY_SetBulletDebugDrawer(PHY_IPhysicsEnvironment *environment, btIDebugDraw *drawer);
/* Null for an environment that is not Bullet's, or has no drawer. */
btIDebugDraw *PHY_GetBulletDebugDrawer(PHY_IPhysicsEnvironment *environment);
/* A culling-tree entry in a Bullet environment, owning motion_state; not in the tree until
 * activated. Null (and motion_state deleted) for an environment that is not Bullet's. */
PHY_IGraphicController *PHY_NewBulletGraphicController(PHY_IPhysicsEnvironment *environment,
                                                       PHY_IMotionState *motion_state);
