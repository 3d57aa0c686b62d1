/*
 * Casts a ray from the object and uses the hit either to place it at a distance and turn it to the
 * surface, or to steer its velocity like a damped spring. DistanceKeeping and ForceField both pass
 * this actuator to DV_RayCast as the callback: NeedRayCast filters the candidates and RayHit
 * judges the hit. RayHit also leaves the struck object in m_hit_object, which ForceField clears
 * before its cast and reads after it.
 */
#include "DV_ConstraintActuator.h"

#include "DV_ActiveScene.h"
#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "DV_RayCast.h"
#include "DV_RayCasterBody.h"
#include "DV_Scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

MT_Vector3 world_axis(int index)
{
  MT_Vector3 axis(0.0, 0.0, 0.0);
  // Indices 0 to 2 are the positive axes and 3 to 5 the negative ones: 4 gives (0, -1, 0).
  axis[index % 3] = index < 3 ? 1.0 : -1.0;
  return axis;
}

MT_Vector3 column(const MT_Mat3 &m, int k)
{
  return MT_Vector3(m[0][k], m[1][k], m[2][k]);
}

/* The active scene's physics, with the warning every update it is missing. */
PHY_IPhysicsEnvironment *active_physics(const TextString &name)
{
  DV_Scene *scene = DV_GetActiveScene();
  PHY_IPhysicsEnvironment *env = scene != nullptr ? scene->GetPhysicsEnvironment() : nullptr;
  if (env == nullptr) {
    std::printf("WARNING: Constraint actuator %s:  There is no physics environment!\n",
                name.Text());
  }
  return env;
}

} // namespace

bool DV_ConstraintActuator::NeedRayCast(DV_ClientObjectInfo *client)
{
  if (client->m_kind > DV_ClientObjectInfo::ACTOR) {
    std::printf("Invalid client type %d found in ray casting\n", client->m_kind);
    return false;
  }
  return client->m_gameobject != nullptr;
}

bool DV_ConstraintActuator::RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *)
{
  m_hit_object = client->m_gameobject;
  // With an empty name any hit counts; otherwise the object's material or one of its properties
  // must match.
  bool found = m_name.Length() == 0;
  if (!found && m_hit_object != nullptr) {
    if (m_option & MATERIAL) {
      const char *material = static_cast<const char *>(client->m_auxiliary);
      found = material != nullptr && std::strcmp(material, m_name.Text()) == 0;
    }
    else {
      found = m_hit_object->FindProperty(m_name) != nullptr;
    }
  }
  result->m_hitFound = found;
  /* The first object along the ray ends the search. */
  return true;
}

bool DV_ConstraintActuator::DistanceKeeping(DV_GameObject *owner, double filter)
{
  const int index = m_mode - DIRPX;
  const bool negative = index >= 3;
  const MT_Point3 position = owner->GetWorldLocation();
  const MT_Mat3 r = owner->GetWorldRotationMatrix();
  MT_Vector3 normal = column(r, index % 3);
  if (negative) {
    normal = -normal;
  }
  normal = normal.normalized_safe();
  MT_Vector3 direction = (m_option & LOCAL) ? normal : world_axis(index);
  const MT_Point3 to(position + double(m_maximum) * direction);
  PHY_IPhysicsEnvironment *env = active_physics(m_name);
  if (env == nullptr) {
    return false;
  }
  DV_IPhysicsController *ignore = DV_RayCasterBody(owner);
  DV_RayCast::Callback<DV_ConstraintActuator> callback(this, ignore);
  if (!DV_RayCast::RayTest(env, position, to, callback)) {
    // On a miss, the PERMANENT option alone decides whether the actuator stays active.
    return (m_option & PERMANENT) != 0;
  }
  if ((m_option & (NORMAL | DISTANCE)) == 0) {
    return true;
  }
  if (m_option & NORMAL) {
    const double g = m_rotation_damp != 0 ? double(m_rotation_damp) / (m_rotation_damp + 1.0) :
                                            filter;
    // The hit normal faces the object, so subtracting it turns the axis toward the surface; g is
    // the share of the old axis that is kept.
    const MT_Vector3 n = g * normal - (1.0 - g) * callback.m_hitNormal;
    owner->alignAxisToVect(negative ? -n : n, index % 3, 1.0);
    if (m_option & LOCAL) {
      direction = n.normalized_safe();
    }
  }
  double distance;
  if (m_option & DISTANCE) {
    // With m_damp at 1, a hit 4 away and m_minimum at 2, the distance becomes 0.5 * 4 + 0.5 * 2 =
    // 3.
    distance = m_damp != 0 ? filter * (position - callback.m_hitPoint).length() +
                                 (1.0 - filter) * double(m_minimum) :
                             double(m_minimum);
    DV_IPhysicsController *body = owner->GetPhysicsController();
    if (body != nullptr && body->IsDyna()) {
      const MT_Vector3 v = body->GetLinearVelocity();
      const double along = v.dot(direction);
      if (std::fabs(along) >= 1e-10) {
        // Removes only the speed along the ray, which would otherwise carry the body off the
        // distance being set.
        owner->SetLinearVelocity(v - along * direction, false);
      }
    }
  }
  else {
    distance = (position - callback.m_hitPoint).length();
  }
  owner->SetWorldLocation(MT_Point3(callback.m_hitPoint - distance * direction));
  return true;
}

bool DV_ConstraintActuator::ForceField(DV_GameObject *owner)
{
  const int index = m_mode - FHPX;
  const MT_Point3 position = owner->GetWorldLocation();
  MT_Vector3 normal = column(owner->GetWorldRotationMatrix(), index % 3);
  if (index < 3) {
    normal = -normal;
  }
  normal = normal.normalized_safe();
  const MT_Vector3 direction = world_axis(index);
  PHY_IPhysicsEnvironment *env = active_physics(m_name);
  if (env == nullptr) {
    return false;
  }
  DV_IPhysicsController *body = owner->GetPhysicsController();
  if (body == nullptr || !body->IsDyna()) {
    return false;
  }
  // Cleared so that a ray that meets nothing cannot leave the object of an earlier cast in use.
  m_hit_object = nullptr;
  const double radius = body->GetRadius();
  const MT_Point3 to(position + (double(m_minimum) + radius) * direction);
  DV_RayCast::Callback<DV_ConstraintActuator> callback(this, body);
  if (!DV_RayCast::RayTest(env, position, to, callback) || m_hit_object == nullptr) {
    return (m_option & PERMANENT) != 0;
  }
  const MT_Vector3 hit_normal = callback.m_hitNormal;
  // The radius was added to the ray's length and is taken off here, so distance counts from the
  // body's surface.
  const double distance = (callback.m_hitPoint - position).length() - radius;
  const MT_Vector3 hit_velocity =
      m_hit_object->GetVelocity(MT_Point3(callback.m_hitPoint - m_hit_object->GetWorldLocation()));
  const MT_Vector3 own_velocity = body->GetLinearVelocity();
  const double r = direction.dot(own_velocity - hit_velocity);
  // r is positive while the two close in, which strengthens the push. With m_minimum 2, m_maximum
  // 10, distance 1 and r 0, k is 0.5 * 10 = 5; at distance 2 it fades to 0.
  const double k = (1.0 - distance / m_minimum) * m_maximum + r * m_reference_direction[0];
  MT_Vector3 v = own_velocity - k * direction;
  if (m_option & NORMAL) {
    // Adds the sideways part of the hit normal, so a slope also pushes the object along it.
    v += k * (hit_normal - hit_normal.dot(direction) * direction);
  }
  owner->SetLinearVelocity(v, false);
  if (m_option & DOROTFH) {
    const MT_Vector3 spring = normal.cross(hit_normal) * double(m_maximum);
    const MT_Vector3 angular = body->GetAngularVelocity();
    // Spin about the hit normal is taken out first, so only tilting is damped.
    const MT_Vector3 w = angular - angular.dot(hit_normal) * hit_normal;
    const double y = m_reference_direction[1];
    const MT_Vector3 damp = w * (y > 1e-10 ? y : double(m_reference_direction[0]));
    owner->SetAngularVelocity(angular + spring - damp, false);
  }
  return true;
}
