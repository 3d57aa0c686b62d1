/*
 * Gathers the contact pairs that the physics environment reports and passes them to touch sensors
 * when the logic polls. The static callbacks receive the manager as their user pointer; the
 * collision one merely stores the pair, so sensors are told later, in PollSensors. Polling moves
 * the sensors' bodies, delivers the pairs, then evaluates the sensors. EndOfFrame must follow,
 * since it wipes the contacts they have gathered.
 */
#include "DV_TouchEventManager.h"

#include "DV_ClientObjectInfo.h"
#include "DV_Scene.h"
#include "DV_TouchSensor.h"
#include "PHY_IPhysicsController.h"
#include "PHY_IPhysicsEnvironment.h"
#include "SCA_LogicManager.h"

namespace
{

// An unchecked downcast: the sensor must really be a DV_TouchSensor.
DV_TouchSensor *touch_sensor(SCA_ISensor *sensor)
{
  return static_cast<DV_TouchSensor *>(sensor);
}

DV_ClientObjectInfo *info_of(PHY_IPhysicsController *controller)
{
  return controller != nullptr ? static_cast<DV_ClientObjectInfo *>(controller->GetClientInfo()) :
                                 nullptr;
}

} // namespace

DV_TouchEventManager::DV_TouchEventManager(SCA_LogicManager *manager,
                                           PHY_IPhysicsEnvironment *environment)
    : SCA_EventManager(manager, TOUCH_EVENTMGR), m_environment(environment)
{
  if (m_environment != nullptr) {
    m_environment->setResponseCallback(3, NewCollisionCallback, this);
    m_environment->setResponseCallback(1, NewCollisionCallback, this);
    m_environment->setResponseCallback(5, BroadPhaseCallback, this);
  }
}

DV_TouchEventManager *DV_TouchEventManager::OfScene(DV_Scene *scene)
{
  SCA_LogicManager *logic = scene != nullptr ? scene->GetLogicManager() : nullptr;
  return logic != nullptr ?
             static_cast<DV_TouchEventManager *>(logic->EventManagerOfKind(TOUCH_EVENTMGR)) :
             nullptr;
}

bool DV_TouchEventManager::NewCollisionCallback(void *user, void *first, void *second, void *data)
{
  return static_cast<DV_TouchEventManager *>(user)->NewHandleCollision(first, second, data);
}

bool DV_TouchEventManager::NewHandleCollision(void *first, void *second, const void *)
{
  /* The environment hands its Bullet controllers, whose first base is the interface. */
  m_new_collisions.insert({static_cast<PHY_IPhysicsController *>(first),
                           static_cast<PHY_IPhysicsController *>(second)});
  return false;
}

// Consults the record of the first controller alone. A body without a record, or of a kind not
// listed here, is accepted. For the two sensor object kinds one accepting sensor is enough, and a
// record with no sensors refuses the pair.
bool DV_TouchEventManager::BroadPhaseCallback(void *, void *first, void *second, void *)
{
  PHY_IPhysicsController *controller = static_cast<PHY_IPhysicsController *>(first);
  DV_ClientObjectInfo *info = info_of(controller);
  if (info == nullptr) {
    return true;
  }
  switch (info->m_kind) {
    case DV_ClientObjectInfo::SENSOR_SHAPE:
      if (info->m_sensors.size() == 1) {
        return touch_sensor(info->m_sensors.front())->BroadPhaseFilterCollision(first, second);
      }
      return true;
    case DV_ClientObjectInfo::SENSOR_OBJECT:
    case DV_ClientObjectInfo::ACTOR_SENSOR_OBJECT:
      for (SCA_ISensor *sensor : info->m_sensors) {
        // The family test must come first, as it guards the downcast in the second operand.
        if (sensor->BelongsToTouchFamily() == 1 &&
            touch_sensor(sensor)->BroadPhaseSensorFilterCollision(first, second)) {
          return true;
        }
      }
      return false;
    default:
      return true;
  }
}

// A sensor that is in no list was not admitted. Returning early keeps contact reports from being
// dropped without a matching request, just as AdmitSensor avoids requesting them twice.
void DV_TouchEventManager::DismissSensor(SCA_ISensor *sensor)
{
  if (static_cast<SG_DList *>(sensor)->Empty()) {
    return;
  }
  SCA_EventManager::DismissSensor(sensor);
  touch_sensor(sensor)->UnregisterToPhysics();
}

void DV_TouchEventManager::AdmitSensor(SCA_ISensor *sensor)
{
  if (!static_cast<SG_DList *>(sensor)->Empty()) {
    return;
  }
  SCA_EventManager::AdmitSensor(sensor);
  touch_sensor(sensor)->RegisterToPhysics();
}

void DV_TouchEventManager::RegisterHook(void *environment)
{
  m_environment = static_cast<PHY_IPhysicsEnvironment *>(environment);
}

void DV_TouchEventManager::PollSensors()
{
  if (m_sensors.Empty()) {
    return;
  }
  // Bodies are brought to their objects' places before any contact is delivered or sensor
  // evaluated.
  ForEachSensor([](SCA_ISensor *sensor) { touch_sensor(sensor)->SynchronizeTransform(); });
  // Each pair is delivered from both sides with the arguments swapped, so a sensor's own body
  // comes first whichever way round physics reported it.
  for (const auto &[first, second] : m_new_collisions) {
    if (DV_ClientObjectInfo *info = info_of(first)) {
      /* A copy: a sensor may leave the record while it is told. */
      const std::vector<SCA_ISensor *> sensors = info->m_sensors;
      for (SCA_ISensor *sensor : sensors) {
        touch_sensor(sensor)->NewHandleCollision(first, second, nullptr);
      }
    }
    if (DV_ClientObjectInfo *info = info_of(second)) {
      const std::vector<SCA_ISensor *> sensors = info->m_sensors;
      for (SCA_ISensor *sensor : sensors) {
        touch_sensor(sensor)->NewHandleCollision(second, first, nullptr);
      }
    }
  }
  // The pairs have been delivered; keeping them would report the same contacts again at the next
  // poll.
  m_new_collisions.clear();
  // Sensors run after all pairs are in, so each one judges its complete set of colliders.
  ForEachSensor([this](SCA_ISensor *sensor) { sensor->RunSensor(m_logic_manager); });
}

void DV_TouchEventManager::EndOfFrame()
{
  ForEachSensor([](SCA_ISensor *sensor) { touch_sensor(sensor)->EndFrame(); });
}
