/* Hovering over surfaces whose material carries a spring: a ray straight down from each body
 * that asks for it, then spring, damping, friction and up-axis impulses against what it hits. */
#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"

#include "btBulletDynamicsCommon.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

namespace
{

// Closest-hit ray test that ignores the casting body and its parent. The ray starts at the body's
// own origin, so either could otherwise be reported in place of the surface below.
class ClosestRayResultCallbackNotMe : public btCollisionWorld::ClosestRayResultCallback
{
public:
  ClosestRayResultCallbackNotMe(const btVector3 &rayFrom, const btVector3 &rayTo,
                                btCollisionObject *owner, btCollisionObject *parent)
      : btCollisionWorld::ClosestRayResultCallback(rayFrom, rayTo), m_owner(owner), m_parent(parent)
  {
  }

  // Rejects by broadphase proxy, before the exact shape test; other objects still pass through
  // Bullet's group and mask filter.
  bool needsCollision(btBroadphaseProxy *proxy0) const override
  {
    if (proxy0->m_clientObject == m_owner || proxy0->m_clientObject == m_parent) {
      return false;
    }
    return btCollisionWorld::ClosestRayResultCallback::needsCollision(proxy0);
  }

private:
  btCollisionObject *m_owner;
  btCollisionObject *m_parent;
};

} // namespace

void CcdPhysicsEnvironment::applySurfaceSprings(double /*curTime*/, float timeStep)
{
  // One pass per 1/60 s. The small excess over 60 keeps rounding from truncating a full step: 1/60
  // gives 1.000002 and so 1, 1/30 gives 2. A step of 1/120 gives 0 and changes no velocity.
  const int iterations = int(timeStep * 60.0001f);
  for (CcdPhysicsController *ctrl : m_controllers) {
    btRigidBody *body = ctrl->GetRigidBody();
    const CcdControllerSettings &ci = ctrl->GetConstructionInfo();
    if (body == nullptr || !(ci.m_do_fh || ci.m_do_rot_fh)) {
      continue;
    }
    CcdPhysicsController *parentCtrl = ctrl->GetParentCtrl();
    btRigidBody *parentBody = parentCtrl != nullptr ? parentCtrl->GetRigidBody() : nullptr;
    // The ray starts from the body itself, but a child's impulses go to its parent body.
    btRigidBody *cl_object = parentBody != nullptr ? parentBody : body;
    if (body->isStaticOrKinematicObject()) {
      continue;
    }
    // Added to a world position without rotation, so despite its name this is a world direction:
    // the ray points down world Z however the body is tilted.
    const btVector3 rayDirLocal(0.0f, 0.0f, -10.0f);
    const btVector3 rayFrom = body->getWorldTransform().getOrigin();
    const btVector3 rayTo = rayFrom + rayDirLocal;
    ClosestRayResultCallbackNotMe resultCallback(rayFrom, rayTo, body, parentBody);
    m_dynamicsWorld->rayTest(rayFrom, rayTo, resultCallback);
    if (!resultCallback.hasHit() || resultCallback.m_collisionObject == nullptr) {
      continue;
    }
    CcdPhysicsController *hitCtrl = static_cast<CcdPhysicsController *>(resultCallback.m_collisionObject->getUserPointer());
    // Null for anything but a rigid body, such as a soft body, which then gives no spring.
    const btRigidBody *hitObj = btRigidBody::upcast(resultCallback.m_collisionObject);
    if (hitCtrl == nullptr || hitObj == nullptr) {
      continue;
    }
    const CcdControllerSettings &hitCi = hitCtrl->GetConstructionInfo();
    // Zero marks a surface without a spring, and the spring extent below divides by this value.
    if (hitCi.m_fh_distance < SIMD_EPSILON) {
      continue;
    }
    // Gap below the body's radius: a hit at fraction 0.3 with radius 1 gives 10 * 0.3 - 1 = 2.
    // With a spring distance of 4 the extent is then 1 - 2 / 4 = 0.5.
    const btScalar distance = 10.0f * resultCallback.m_closestHitFraction - ci.m_radius;
    if (distance >= hitCi.m_fh_distance) {
      continue;
    }
    const btVector3 ray_dir(0.0f, 0.0f, -1.0f);
    const btVector3 normal = resultCallback.m_hitNormalWorld.normalized();
    for (int i = 0; i < iterations; i++) {
      if (ci.m_do_fh) {
        const btVector3 spot = cl_object->getCenterOfMassPosition() + rayDirLocal * resultCallback.m_closestHitFraction;
        const btVector3 rel_pos = spot - hitObj->getCenterOfMassPosition();
        const btVector3 hitVelocity = hitObj->getVelocityInLocalPoint(rel_pos);
        const btVector3 relvel = cl_object->getLinearVelocity() - hitVelocity;
        // Positive while the body closes in on the surface, so damping then adds to the spring's
        // upward push and weakens it on the way up.
        const btScalar rel_vel_ray = ray_dir.dot(relvel);
        const btScalar spring_extent = 1.0f - distance / hitCi.m_fh_distance;
        const btScalar i_spring = spring_extent * hitCi.m_fh_spring;
        const btScalar i_damp = rel_vel_ray * hitCi.m_fh_damping;
        cl_object->setLinearVelocity(cl_object->getLinearVelocity() + (-(i_spring + i_damp)) * ray_dir);
        // Adds the horizontal part of the normal, which pushes the body down a slope; on level
        // ground that part is zero.
        if (hitCi.m_fh_normal) {
          cl_object->setLinearVelocity(cl_object->getLinearVelocity() +
                                       (i_spring + i_damp) * (normal - normal.dot(ray_dir) * ray_dir));
        }
        btVector3 lateral = relvel - rel_vel_ray * ray_dir;
        if (ci.m_do_anisotropic) {
          const btMatrix3x3 lcs = cl_object->getCenterOfMassTransform().getBasis();
          // A vector times the matrix applies the transpose, taking world to body axes, where the
          // per-axis friction factors hold.
          btVector3 loc_lateral = lateral * lcs;
          loc_lateral *= cl_object->getAnisotropicFriction();
          lateral = lcs * loc_lateral;
        }
        const btScalar rel_vel_lateral = lateral.length();
        if (rel_vel_lateral > SIMD_EPSILON) {
          const btScalar friction_factor = hitObj->getFriction();
          // Friction is capped in proportion to the spring's push, as in Coulomb's law; btMax
          // keeps a negative spring from giving a negative cap.
          const btScalar max_friction = friction_factor * btMax(btScalar(0.0), i_spring);
          const btScalar rel_mom_lateral = rel_vel_lateral / cl_object->getInvMass();
          const btVector3 friction = (rel_mom_lateral > max_friction) ?
                                         -lateral * (max_friction / rel_vel_lateral) :
                                         -lateral;
          cl_object->applyCentralImpulse(friction);
        }
      }
      if (ci.m_do_rot_fh) {
        // The cross product turns the body's Z axis towards the normal, with a strength that
        // follows the sine of the angle between them and vanishes once they line up.
        const btVector3 up2 = cl_object->getWorldTransform().getBasis().getColumn(2);
        const btVector3 t_spring = up2.cross(normal) * hitCi.m_fh_spring;
        btVector3 ang_vel = cl_object->getAngularVelocity();
        // Spin about the normal is taken out before damping, so the body can still turn freely on
        // the surface.
        ang_vel -= ang_vel.dot(normal) * normal;
        const btVector3 t_damp = ang_vel * hitCi.m_fh_damping;
        cl_object->setAngularVelocity(cl_object->getAngularVelocity() + (t_spring - t_damp));
      }
    }
  }
}
