/* The object a sensor's ray hit last. Scripts may read it after the object left its scene (freed
 * with a library in the same frame, or ended while the sensor was not evaluated): the hit object
 * tells the sensor's object when it goes, which tells its sensors (ForgetObject), and an object
 * kept on by others after it left reads as no hit. A copy starts without a hit. */
#pragma once

#include "DV_GameObject.h"

class DV_HeldHitObject
{
public:
  DV_HeldHitObject() = default;
  DV_HeldHitObject(const DV_HeldHitObject &) {}
  DV_HeldHitObject &operator=(const DV_HeldHitObject &) = delete;

  /* owner: the sensor's object; its sensor must call Set (null) before the owner goes. */
  void Set(DV_GameObject *object, SCA_IObject *owner)
  {
    if (m_object != nullptr && m_object != m_owner) {
      m_object->ForgetReferringObject(m_owner);
    }
    m_object = object;
    m_owner = owner;
    if (object != nullptr && object != owner) {
      object->NoteReferringObject(owner);
    }
  }
  /* The hit object goes. */
  bool Forget(SCA_IObject *object)
  {
    if (object == nullptr || object != m_object) {
      return false;
    }
    m_object = nullptr;
    return true;
  }
  DV_GameObject *Get() const
  {
    return m_object != nullptr && m_object->GetNode() != nullptr ? m_object : nullptr;
  }

private:
  DV_GameObject *m_object = nullptr;
  SCA_IObject *m_owner = nullptr;
};
