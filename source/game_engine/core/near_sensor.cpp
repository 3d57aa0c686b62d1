/*
 * Senses actors near an owner by means of a separate physics shape that follows it. The sensor
 * owns both that shape and the client record attached to it, and places the shape with
 * SynchronizeTransform. Collisions pass the broad phase filter, then NewHandleCollision collects
 * the objects and sets the triggered flag. EvaluateSensor reports changes of that flag and
 * switches the shape between two radii, so that an object on the edge does not make the sensor
 * flicker.
 */
#include "DV_NearSensor.h"

#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "ListValue.h"
#include "PHY_IMotionState.h"
#include "PHY_IPhysicsController.h"
#include "ScriptAttributeDef.h"

#include <algorithm>

namespace
{

void leave_record(DV_ClientObjectInfo *info, SCA_ISensor *sensor)
{
  if (info == nullptr) {
    return;
  }
  auto &sensors = info->m_sensors;
  // Removes all entries for the sensor, however many there are, and keeps the others in order;
  // without an entry nothing changes.
  sensors.erase(std::remove(sensors.begin(), sensors.end(), sensor), sensors.end());
}

} // namespace

DV_NearSensor::DV_NearSensor(SCA_EventManager *manager, DV_GameObject *owner, float margin,
                             float reset_margin, bool find_material,
                             const TextString &touched_name, PHY_IPhysicsController *shape)
    : DV_TouchSensor(manager, owner, find_material, false, touched_name), m_margin(margin),
      m_reset_margin(reset_margin)
{
  if (owner != nullptr) {
    // The sensor listens through its own shape's record, created next, so it must not stay listed
    // in the owner's record as well.
    leave_record(owner->GetClientInfo(), this);
  }
  m_client_info = new DV_ClientObjectInfo(DV_ClientObjectInfo::SENSOR_SHAPE, owner);
  m_client_info->m_sensors.push_back(this);
  m_physics_controller = shape;
  if (shape != nullptr) {
    shape->SetMargin(m_margin);
    shape->SetClientInfo(m_client_info);
  }
  SynchronizeTransform();
}

// The copy gets its own record and its own replica of the shape, because the destructor deletes
// both; sharing them would free them twice. The record names the source's game object until
// AssignOwner changes it.
DV_NearSensor::DV_NearSensor(const DV_NearSensor &other)
    : DV_TouchSensor(other), m_margin(other.m_margin), m_reset_margin(other.m_reset_margin)
{
  m_client_info = new DV_ClientObjectInfo(DV_ClientObjectInfo::SENSOR_SHAPE,
                                          other.m_client_info->m_gameobject);
  m_client_info->m_sensors.push_back(this);
  m_physics_controller =
      other.m_physics_controller != nullptr ? other.m_physics_controller->GetReplica() : nullptr;
  if (m_physics_controller != nullptr) {
    m_physics_controller->SetMargin(m_margin);
    m_physics_controller->SetClientInfo(m_client_info);
  }
}

DV_NearSensor::~DV_NearSensor()
{
  // The shape was given a pointer to the record, so it goes first. The pointer is cleared so that
  // the base destructor, which runs afterwards, finds no controller.
  delete m_physics_controller;
  m_physics_controller = nullptr;
  delete m_client_info;
}

CValue *DV_NearSensor::MakeReplica()
{
  DV_NearSensor *replica = new DV_NearSensor(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_NearSensor::AssignOwner(SCA_IObject *owner)
{
  SCA_ISensor::AssignOwner(owner);
  m_client_info->m_gameobject = static_cast<DV_GameObject *>(owner);
  // Removing before adding keeps exactly one entry for this sensor, however often an owner is
  // assigned.
  leave_record(m_client_info, this);
  m_client_info->m_sensors.push_back(this);
  SynchronizeTransform();
}

void DV_NearSensor::PlaceShape(const MT_Point3 &position, const MT_Mat3 &orientation)
{
  if (m_physics_controller == nullptr) {
    return;
  }
  PHY_IMotionState *state = m_physics_controller->GetMotionState();
  if (state == nullptr) {
    return;
  }
  state->writePosition(float(position.x()), float(position.y()), float(position.z()));
  float ori[12];
  for (int column = 0; column < 3; column++) {
    for (int row = 0; row < 3; row++) {
      // Writes columns padded to four floats, the layout writeOrientationMatrix reads:
      // orientation[0][1] goes to ori[4].
      ori[4 * column + row] = float(orientation[row][column]);
    }
    ori[4 * column + 3] = 0.0f;
  }
  state->writeOrientationMatrix(ori);
  // Position and orientation must both be in the motion state by now, as this call passes them on
  // to the body.
  m_physics_controller->WriteMotionStateToBody(true);
}

void DV_NearSensor::SynchronizeTransform()
{
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  if (owner != nullptr) {
    PlaceShape(owner->GetWorldLocation(), owner->GetWorldRotationMatrix());
  }
}

// Uses the larger radius while triggered. With a margin of 2 and a reset margin of 5, an object is
// noticed within 2 but has to go beyond 5 to be lost.
void DV_NearSensor::SetDetectionRadius()
{
  if (m_physics_controller != nullptr) {
    m_physics_controller->SetRadius(m_triggered ? m_reset_margin : m_margin);
  }
}

// Lets through actors other than the owner. An empty m_touched_name accepts them all; otherwise
// the object must have a property of that name, whatever its value.
bool DV_NearSensor::BroadPhaseFilterCollision(void *, void *other_ctrl)
{
  DV_ClientObjectInfo *other_info = InfoOf(other_ctrl);
  DV_GameObject *other = DV_ClientObjectGameObject(other_info);
  if (other == nullptr || other == m_owner || other_info->m_kind != DV_ClientObjectInfo::ACTOR) {
    return false;
  }
  return m_touched_name.Length() == 0 || other->FindProperty(m_touched_name) != nullptr;
}

bool DV_NearSensor::NewHandleCollision(void *self_ctrl, void *other_ctrl, const void *)
{
  // The sensor's shape may be either party of the pair, so the other one is picked by comparison.
  void *other_side = self_ctrl == m_physics_controller ? other_ctrl : self_ctrl;
  DV_GameObject *other = DV_ClientObjectGameObject(InfoOf(other_side));
  if (m_links == 0 || m_suspended || other == nullptr) {
    return false;
  }
  // The same object can be reported repeatedly, so it is added once, with a reference taken for
  // the list. m_hit_object ends up as the last one reported.
  if (!m_colliders->ContainsValue(other)) {
    m_colliders->Append(other->AddReference());
  }
  m_triggered = true;
  m_hit_object = other;
  return false;
}

// Returns true only when the triggered state differs from the last evaluation, and changes the
// radius at that moment.
bool DV_NearSensor::EvaluateSensor()
{
  if (m_triggered == m_last_triggered) {
    return false;
  }
  m_last_triggered = m_triggered;
  SetDetectionRadius();
  return true;
}

int DV_NearSensor::CheckResetDistance(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_NearSensor *sensor = static_cast<DV_NearSensor *>(self);
  // Keeps the reset margin from falling below the margin, whichever attribute was written:
  // distance 8 with reset distance 5 raises the latter to 8. The radius is then applied at once.
  if (sensor->m_reset_margin < sensor->m_margin) {
    sensor->m_reset_margin = sensor->m_margin;
  }
  sensor->SetDetectionRadius();
  return 0;
}

ScriptAttributeDef DV_NearSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE("distance", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 100.f, true,
                     DV_NearSensor, m_margin, 0, 1, DV_NearSensor::CheckResetDistance),
    SCRIPT_ATTRIBUTE("resetDistance", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 100.f, true,
                     DV_NearSensor, m_reset_margin, 0, 1, DV_NearSensor::CheckResetDistance),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_NearSensor::ScriptType()
{
  // A single static type object is shared by all calls, so its address stays valid for type
  // checks.
  static PyTypeObject type;
  return ScriptTypeOnce(type, "DV_NearSensor", DV_TouchSensor::ScriptType(), nullptr, Attributes);
}

PyTypeObject *DV_NearSensor::TypeRecord()
{
  return ScriptType();
}
