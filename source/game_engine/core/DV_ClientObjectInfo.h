/* What a physics body carries back to the engine: which game object it belongs to, what kind of
 * body it is, and the sensors that want its contacts. */
#pragma once

#include "GuardedAllocation.h"

#include <vector>

class DV_GameObject;
class SCA_ISensor;

struct DV_ClientObjectInfo {
  GUARDED_CLASS_ALLOC("DV_ClientObjectInfo")

  enum Kind {
    STATIC = 0,
    ACTOR = 1,
    SENSOR_SHAPE = 3,
    SENSOR_OBJECT = 4,
    ACTOR_SENSOR_OBJECT = 5,
  };

  DV_ClientObjectInfo(int kind, DV_GameObject *gameobject, void *auxiliary = nullptr)
      : m_kind(kind), m_gameobject(gameobject), m_auxiliary(auxiliary)
  {
  }
  /* Kind, object and auxiliary data; no sensors. */
  DV_ClientObjectInfo(const DV_ClientObjectInfo &other)
      : m_kind(other.m_kind), m_gameobject(other.m_gameobject), m_auxiliary(other.m_auxiliary)
  {
  }
  DV_ClientObjectInfo &operator=(const DV_ClientObjectInfo &) = delete;
  virtual ~DV_ClientObjectInfo() = default;

  virtual bool HasSensors() const { return !m_sensors.empty(); }

  int m_kind;
  DV_GameObject *m_gameobject;
  /* The material-name text of converted mesh objects, compared by touch sensors. */
  void *m_auxiliary;
  std::vector<SCA_ISensor *> m_sensors;
};

inline DV_GameObject *DV_ClientObjectGameObject(const DV_ClientObjectInfo *info)
{
  return info != nullptr ? info->m_gameobject : nullptr;
}
