/* The body a ray cast from an object passes through: its own, or its parent's when it has none
 * (a child of a compound body). */
#pragma once

#include "DV_GameObject.h"

inline DV_IPhysicsController *DV_RayCasterBody(DV_GameObject *object)
{
  DV_IPhysicsController *body = object->GetPhysicsController();
  if (body == nullptr) {
    if (DV_GameObject *parent = object->GetParent()) {
      body = parent->GetPhysicsController();
      parent->ReleaseReference();
    }
  }
  return body;
}
