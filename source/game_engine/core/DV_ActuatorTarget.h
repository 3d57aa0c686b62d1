/* The other object an actuator points at: it registers with that object, so a removal or a
 * replication can forget or retarget it. */
#pragma once

#include "SCA_IActuator.h"
#include "SCA_IObject.h"

#include <map>

inline void DV_NoteTarget(SCA_IObject *target, SCA_IActuator *actuator)
{
  if (target != nullptr) {
    target->NoteTargetingActuator(actuator);
  }
}

inline void DV_ForgetTarget(SCA_IObject *target, SCA_IActuator *actuator)
{
  if (target != nullptr) {
    target->ForgetTargetingActuator(actuator);
  }
}

/* Moves the registration from the old target to the new one. */
template <typename Object>
inline void DV_SwitchTarget(Object *&target, Object *object, SCA_IActuator *actuator)
{
  DV_ForgetTarget(target, actuator);
  target = object;
  DV_NoteTarget(target, actuator);
}

/* Moves the registration to the target's replica when the map holds one. */
inline void DV_RetargetTarget(SCA_IObject *&target, SCA_IActuator *actuator,
                              const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  if (target == nullptr) {
    return;
  }
  auto it = map.find(target);
  if (it == map.end()) {
    return;
  }
  target->ForgetTargetingActuator(actuator);
  target = it->second;
  DV_NoteTarget(target, actuator);
}

/* True when the object was the target, which is then cleared and no longer knows the
 * actuator (an object going away asks this of every actuator registered with it). */
inline bool DV_ForgetIfTarget(SCA_IObject *&target, SCA_IActuator *actuator, SCA_IObject *object)
{
  if (target == nullptr || target != object) {
    return false;
  }
  target->ForgetTargetingActuator(actuator);
  target = nullptr;
  return true;
}
