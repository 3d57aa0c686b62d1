#include "DV_RaySensor.h"

#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "DV_RayCast.h"
#include "DV_RayCasterBody.h"
#include "DV_Scene.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cstdio>
#include <cstring>

DV_RaySensor::DV_RaySensor(SCA_EventManager *manager, SCA_IObject *owner, const TextString &name,
                           bool find_material, bool xray, double range, int axis,
                           DV_Scene *scene)
    : SCA_ISensor(owner, manager), m_name(name), m_find_material(find_material), m_xray(xray),
      m_range(float(range)), m_scene(scene), m_axis(axis)
{
  ResetSensor();
}

void DV_RaySensor::ResetSensor()
{
  m_triggered = m_invert;
  m_ray_hit = false;
  m_hit_object.Set(nullptr, m_owner);
  m_reset_pending = true;
}

void DV_RaySensor::ReleaseBrick()
{
  m_hit_object.Set(nullptr, m_owner);
  SCA_ISensor::ReleaseBrick();
}

CValue *DV_RaySensor::MakeReplica()
{
  DV_RaySensor *replica = new DV_RaySensor(*this);
  replica->PrepareReplica();
  replica->ResetSensor();
  return replica;
}

void DV_RaySensor::MoveToScene(SCA_IScene *scene)
{
  m_scene = static_cast<DV_Scene *>(scene);
}

bool DV_RaySensor::Qualifies(DV_GameObject *object, const DV_ClientObjectInfo *client) const
{
  if (m_find_material) {
    const char *material = static_cast<const char *>(client->m_auxiliary);
    return material != nullptr && std::strcmp(material, m_name.Text()) == 0;
  }
  return object->FindProperty(m_name) != nullptr;
}

bool DV_RaySensor::NeedRayCast(DV_ClientObjectInfo *client)
{
  if (client->m_kind > DV_ClientObjectInfo::ACTOR) {
    std::printf("Invalid client type %d found ray casting\n", client->m_kind);
    return false;
  }
  DV_GameObject *object = client->m_gameobject;
  if (m_xray && m_name.Length() > 0 && (object == nullptr || !Qualifies(object, client))) {
    return false;
  }
  return true;
}

bool DV_RaySensor::RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *)
{
  DV_GameObject *object = client->m_gameobject;
  if (object != nullptr && (m_name.Length() == 0 || Qualifies(object, client))) {
    m_ray_hit = true;
    m_hit_object.Set(object, m_owner);
    for (int i = 0; i < 3; i++) {
      m_hit_position[i] = float(result->m_hitPoint[i]);
      m_hit_normal[i] = float(result->m_hitNormal[i]);
    }
  }
  /* The first object accepted decides. */
  return true;
}

bool DV_RaySensor::EvaluateSensor()
{
  const bool reset = m_reset_pending && m_level;
  m_ray_hit = false;
  m_hit_object.Set(nullptr, m_owner);
  for (int i = 0; i < 3; i++) {
    m_hit_position[i] = 0.0f;
    m_hit_normal[i] = i == 0 ? 1.0f : 0.0f;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  const MT_Point3 from = owner->GetWorldLocation();
  const MT_Mat3 inverse = owner->GetWorldRotationMatrix().inverse();
  m_reset_pending = false;
  static const int row_of_axis[6] = {1, 0, 2, 0, 1, 2};
  const int axis = m_axis >= 0 && m_axis <= 5 ? m_axis : 0;
  MT_Vector3 direction = inverse[row_of_axis[axis]];
  if (axis >= NEG_X) {
    direction = -direction;
  }
  direction = direction.normalized_safe();
  for (int i = 0; i < 3; i++) {
    m_ray_direction[i] = float(direction[i]);
  }
  const MT_Point3 to(from + double(m_range) * direction);

  PHY_IPhysicsEnvironment *env = m_scene != nullptr ? m_scene->GetPhysicsEnvironment() : nullptr;
  if (env == nullptr) {
    std::printf("WARNING: Ray sensor %s:  There is no physics environment!\n", ValueName().Text());
    std::printf("         Check universe for malfunction.\n");
    return false;
  }
  DV_IPhysicsController *ignore = DV_RayCasterBody(owner);
  DV_RayCast::Callback<DV_RaySensor> callback(this, ignore);
  DV_RayCast::RayTest(env, from, to, callback);

  bool result = false;
  if (m_ray_hit) {
    if (!m_triggered) {
      m_triggered = true;
      result = true;
    }
  }
  else if (m_triggered) {
    m_triggered = false;
    result = true;
  }
  return result || reset;
}

static PyObject *ray_hit_object(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_GameObject *hit = static_cast<DV_RaySensor *>(self)->HitObject();
  return PyObjectPlus::SharedProxyOrNone(hit);
}

#define RAY_SENSOR_FLOATS(name, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 3, 0.f, 0.f, false, DV_RaySensor, \
                   field, 3 * sizeof(float), 1, nullptr)

ScriptAttributeDef DV_RaySensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_BOOL_RW("useMaterial", DV_RaySensor, m_find_material),
    SCRIPT_ATTRIBUTE_BOOL_RW("useXRay", DV_RaySensor, m_xray),
    SCRIPT_ATTRIBUTE(
        "range", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 10000.f, true, DV_RaySensor,
        m_range, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 100, false, DV_RaySensor, m_name),
    SCRIPT_ATTRIBUTE_INT_RW("axis", 0, 5, true, DV_RaySensor, m_axis),
    RAY_SENSOR_FLOATS("hitPosition", m_hit_position),
    RAY_SENSOR_FLOATS("rayDirection", m_ray_direction),
    RAY_SENSOR_FLOATS("hitNormal", m_hit_normal),
    SCRIPT_ATTRIBUTE_FUNCTION("hitObject", SCRIPT_ATTR_RO, ray_hit_object, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_RaySensor, SCA_ISensor, nullptr, Attributes)
