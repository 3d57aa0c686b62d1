/*
 * Turns contacts of the owner's body into a sensor state and a list of touched objects. The
 * constructor and AssignOwner enter the sensor in the owner's client record, through which the
 * event manager finds it. During a poll NewHandleCollision fills the list and sets m_triggered,
 * then EvaluateSensor compares these with the values remembered from earlier evaluations. EndFrame
 * empties the current values but leaves the remembered ones, so a contact that stops shows up as a
 * change.
 */
#include "DV_TouchSensor.h"

#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "DV_TouchEventManager.h"
#include "ListValue.h"
#include "PHY_IPhysicsController.h"
#include "PHY_IPhysicsEnvironment.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

// The dynamic_cast crosses from the game object's controller type to the physics interface, and
// gives null for an object without a controller.
PHY_IPhysicsController *body_of(SCA_IObject *owner)
{
  DV_GameObject *object = static_cast<DV_GameObject *>(owner);
  return object != nullptr ? dynamic_cast<PHY_IPhysicsController *>(object->GetPhysicsController()) :
                             nullptr;
}

void enter_record(DV_ClientObjectInfo *info, SCA_ISensor *sensor)
{
  if (info != nullptr) {
    info->m_sensors.push_back(sensor);
  }
}

PHY_IPhysicsEnvironment *environment_of(SCA_EventManager *manager)
{
  return manager != nullptr ? static_cast<DV_TouchEventManager *>(manager)->GetPhysicsEnvironment() :
                              nullptr;
}

// Relies on the sensor kinds lying next to each other in the enum; a kind inserted between these
// two would count as a sensor as well.
bool is_sensor_kind(int kind)
{
  return kind >= DV_ClientObjectInfo::SENSOR_SHAPE &&
         kind <= DV_ClientObjectInfo::ACTOR_SENSOR_OBJECT;
}

} // namespace

DV_TouchSensor::DV_TouchSensor(SCA_EventManager *manager, DV_GameObject *owner,
                               bool find_material, bool pulse_on_change,
                               const TextString &touched_name)
    : SCA_ISensor(owner, manager), m_touched_name(touched_name), m_find_material(find_material),
      m_pulse_on_change(pulse_on_change), m_colliders(new CListValue())
{
  if (owner != nullptr) {
    enter_record(owner->GetClientInfo(), this);
  }
  m_physics_controller = body_of(owner);
  ResetSensor();
}

// The copy gets a collider list of its own, since both sensors fill and empty theirs separately.
// It shares the controller and is not in a client record until AssignOwner enters it.
DV_TouchSensor::DV_TouchSensor(const DV_TouchSensor &other)
    : SCA_ISensor(other), m_touched_name(other.m_touched_name),
      m_find_material(other.m_find_material), m_pulse_on_change(other.m_pulse_on_change),
      m_physics_controller(other.m_physics_controller), m_colliders(new CListValue())
{
}

DV_TouchSensor::~DV_TouchSensor()
{
  m_colliders->ReleaseReference();
}

CValue *DV_TouchSensor::MakeReplica()
{
  DV_TouchSensor *replica = new DV_TouchSensor(*this);
  replica->PrepareReplica();
  return replica;
}

// The base copies its state first; the reset then removes the contact and change memory taken from
// the original.
void DV_TouchSensor::PrepareReplica()
{
  SCA_ISensor::PrepareReplica();
  ResetSensor();
}

void DV_TouchSensor::AssignOwner(SCA_IObject *owner)
{
  if (PHY_IPhysicsController *body = body_of(owner)) {
    m_physics_controller = body;
  }
  if (owner != nullptr) {
    enter_record(static_cast<DV_GameObject *>(owner)->GetClientInfo(), this);
  }
  SCA_ISensor::AssignOwner(owner);
}

DV_ClientObjectInfo *DV_TouchSensor::InfoOf(void *controller)
{
  return controller != nullptr ?
             static_cast<DV_ClientObjectInfo *>(
                 static_cast<PHY_IPhysicsController *>(controller)->GetClientInfo()) :
             nullptr;
}

void DV_TouchSensor::RegisterToPhysics()
{
  PHY_IPhysicsEnvironment *env = environment_of(m_event_manager);
  if (m_physics_controller == nullptr || env == nullptr) {
    return;
  }
  DV_ClientObjectInfo *info = InfoOf(m_physics_controller);
  // The request stands first in the condition, so it is made for any body. The controller is added
  // as a sensor only if that call returns true and its kind is a sensor kind.
  if (env->requestContactReports(m_physics_controller) && info != nullptr &&
      is_sensor_kind(info->m_kind)) {
    env->addSensorController(m_physics_controller);
  }
}

void DV_TouchSensor::UnregisterToPhysics()
{
  PHY_IPhysicsEnvironment *env = environment_of(m_event_manager);
  if (m_physics_controller == nullptr || env == nullptr) {
    return;
  }
  DV_ClientObjectInfo *info = InfoOf(m_physics_controller);
  // Mirrors RegisterToPhysics: the contact reports are dropped first, and the result decides
  // whether the sensor controller goes too.
  if (env->dropContactReports(m_physics_controller) && info != nullptr &&
      is_sensor_kind(info->m_kind)) {
    env->removeSensorController(m_physics_controller);
  }
}

// An empty name accepts every object. Otherwise the name is either a material, which must match
// exactly and in the same case, or a property that the other object must have. The property branch
// reads other without a check, so callers rule out null beforehand.
bool DV_TouchSensor::Qualifies(DV_GameObject *other, const DV_ClientObjectInfo *other_info) const
{
  if (m_touched_name.Length() == 0) {
    return true;
  }
  if (m_find_material) {
    const char *material = other_info != nullptr ?
                               static_cast<const char *>(other_info->m_auxiliary) :
                               nullptr;
    return material != nullptr && std::strcmp(material, m_touched_name.Text()) == 0;
  }
  return other->FindProperty(m_touched_name) != nullptr;
}

// Several contacts with one object in a frame count once. The reference taken here is for the
// list, which EndFrame releases. The checksum adds up object addresses, so it does not depend on
// the order in which contacts arrive.
void DV_TouchSensor::AddCollider(DV_GameObject *other)
{
  if (!m_colliders->ContainsValue(other)) {
    m_colliders->Append(other->AddReference());
    if (m_pulse_on_change) {
      m_collider_checksum += unsigned(reinterpret_cast<uintptr_t>(other));
    }
  }
}

bool DV_TouchSensor::NewHandleCollision(void *self_ctrl, void *other_ctrl, const void *)
{
  // Works for either argument order: whichever side is not this sensor's controller is the other
  // one.
  void *other_side = self_ctrl == m_physics_controller ? other_ctrl : self_ctrl;
  DV_ClientObjectInfo *other_info = InfoOf(other_side);
  DV_GameObject *other = DV_ClientObjectGameObject(other_info);
  // The null test on other precedes the read of other_info's kind. Accepting just STATIC and ACTOR
  // keeps sensors from touching one another, and the owner never counts as its own hit.
  if (m_links == 0 || m_suspended || other == nullptr || other == m_owner ||
      (other_info->m_kind != DV_ClientObjectInfo::STATIC &&
       other_info->m_kind != DV_ClientObjectInfo::ACTOR)) {
    return false;
  }
  if (!Qualifies(other, other_info)) {
    return false;
  }
  AddCollider(other);
  m_triggered = true;
  m_hit_object = other;
  return false;
}

bool DV_TouchSensor::BroadPhaseFilterCollision(void *, void *)
{
  return true;
}

bool DV_TouchSensor::BroadPhaseSensorFilterCollision(void *, void *other_ctrl)
{
  DV_ClientObjectInfo *other_info = InfoOf(other_ctrl);
  DV_GameObject *other = DV_ClientObjectGameObject(other_info);
  if (other == nullptr || other == m_owner) {
    return false;
  }
  DV_ClientObjectInfo *own = InfoOf(m_physics_controller);
  // A sensor on an actor reacts to actors alone, so static bodies are refused here, before any
  // name test.
  if (own != nullptr && own->m_kind == DV_ClientObjectInfo::ACTOR_SENSOR_OBJECT &&
      other_info->m_kind != DV_ClientObjectInfo::ACTOR) {
    return false;
  }
  return Qualifies(other, other_info);
}

void DV_TouchSensor::EndFrame()
{
  m_colliders->ReleaseAndClear();
  m_hit_object = nullptr;
  m_triggered = false;
  m_collider_checksum = 0;
}

// Reports whether the state changed, not whether something is touched. For a contact lasting two
// frames without pulses, the first evaluation gives true, the second false, and the one after it
// ends gives true again.
bool DV_TouchSensor::EvaluateSensor()
{
  // The pending reset is used up by this evaluation even if m_level is off or another change is
  // reported first.
  const bool reset = m_reset_pending && m_level;
  m_reset_pending = false;
  if (m_triggered != m_last_triggered) {
    m_last_triggered = m_triggered;
    if (!m_triggered) {
      m_hit_object = nullptr;
    }
    return true;
  }
  // The count catches objects that come or go; the checksum catches a swap, such as A and B
  // becoming A and C, where the count stays 2.
  if (m_pulse_on_change &&
      (m_colliders->Count() != m_last_count || m_collider_checksum != m_last_collider_checksum)) {
    m_last_count = m_colliders->Count();
    m_last_collider_checksum = m_collider_checksum;
    return true;
  }
  return reset;
}

bool DV_TouchSensor::ReadsPositive()
{
  return m_invert ? !m_triggered : m_triggered;
}

void DV_TouchSensor::ResetSensor()
{
  m_triggered = false;
  // With m_invert set, the first evaluation without contact sees false against true and reports a
  // change, so an inverted sensor can fire at once. Without it, no contact means no change.
  m_last_triggered = m_invert;
  m_last_count = 0;
  m_collider_checksum = 0;
  m_last_collider_checksum = 0;
  m_hit_object = nullptr;
  m_reset_pending = true;
}

// Contacts are let go first, so a sensor that is no longer polled does not keep references to the
// objects it touched.
void DV_TouchSensor::LeaveEventManager()
{
  EndFrame();
  SCA_ISensor::LeaveEventManager();
}

static PyObject *touch_hit_object(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_GameObject *hit = static_cast<DV_TouchSensor *>(self)->HitObject();
  return PyObjectPlus::SharedProxyOrNone(hit);
}

// Hands out the sensor's own list, not a copy: a script that keeps it sees it emptied at the end
// of the frame.
static PyObject *touch_hit_list(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return static_cast<DV_TouchSensor *>(self)->Colliders()->SharedProxy();
}

ScriptAttributeDef DV_TouchSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 100, false, DV_TouchSensor, m_touched_name),
    SCRIPT_ATTRIBUTE_BOOL_RW("useMaterial", DV_TouchSensor, m_find_material),
    SCRIPT_ATTRIBUTE_BOOL_RW("usePulseCollision", DV_TouchSensor, m_pulse_on_change),
    SCRIPT_ATTRIBUTE_FUNCTION("hitObject", SCRIPT_ATTR_RO, touch_hit_object, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hitObjectList", SCRIPT_ATTR_RO, touch_hit_list, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_TouchSensor, SCA_ISensor, nullptr, Attributes)
