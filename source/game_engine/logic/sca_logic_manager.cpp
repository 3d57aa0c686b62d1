/*
 * Drives the logic frame through StartLogicFrame, StepActuators and FinishLogicFrame, and keeps
 * the tables that find objects, meshes and actions by name. Sensors are polled through the event
 * managers, then the triggered controllers run, and active actuators are stepped until they report
 * that they are done. Both work lists have two levels: a list of queue heads, and under each head
 * a queue of controllers or actuators. Event managers are owned and deleted here, while the tables
 * hold plain pointers and take no reference in this code.
 */
#include "SCA_LogicManager.h"

#include "SCA_EventManager.h"
#include "SCA_IActuator.h"
#include "SCA_IController.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"

SCA_LogicManager::SCA_LogicManager() = default;

SCA_LogicManager::~SCA_LogicManager()
{
  for (SCA_EventManager *manager : m_event_managers) {
    delete manager;
  }
  m_active_actuators.Delink();
  m_triggered_controllers.Delink();
}

void SCA_LogicManager::AppendEventManager(SCA_EventManager *manager)
{
  m_event_managers.push_back(manager);
}

SCA_EventManager *SCA_LogicManager::EventManagerOfKind(int kind) const
{
  // If two managers have the same kind, the one appended first is returned.
  for (SCA_EventManager *manager : m_event_managers) {
    if (manager->KindCode() == kind) {
      return manager;
    }
  }
  return nullptr;
}

void SCA_LogicManager::ConnectSensor(SCA_IController *controller, SCA_ISensor *sensor)
{
  // The link is recorded on both sides, so each end can later be detached starting from its own
  // list.
  sensor->AttachController(controller);
  controller->AttachSensor(sensor);
}

void SCA_LogicManager::ConnectActuator(SCA_IController *controller, SCA_IActuator *actuator)
{
  actuator->AttachController(controller);
  controller->AttachActuator(actuator);
}

void SCA_LogicManager::DisconnectSensor(SCA_ISensor *sensor)
{
  sensor->DetachAllControllers();
  sensor->LeaveEventManager();
}

void SCA_LogicManager::DisconnectController(SCA_IController *controller)
{
  controller->DetachAllSensors();
  controller->DetachAllActuators();
  controller->QDelink();
}

void SCA_LogicManager::DisconnectActuator(SCA_IActuator *actuator)
{
  actuator->DetachAllControllers();
  actuator->LeaveActiveQueue();
  actuator->SetActive(false);
}

void SCA_LogicManager::StartLogicFrame(double current_time, double fixed_step)
{
  // All managers are polled before the first controller runs, so a controller with sensors from
  // several managers sees them all polled for this frame.
  for (SCA_EventManager *manager : m_event_managers) {
    manager->PollSensorsTimed(current_time, fixed_step);
  }
  // First() is asked again each round instead of following links, so a head that joins this list
  // while a controller runs is still handled in this frame.
  while (SG_DList *link = m_triggered_controllers.First()) {
    SG_QList *head = static_cast<SG_QList *>(link);
    head->Delink();
    /* A script may take its own object out of the scene at once (LibFree of the library it came
     * from, or of its parent's): the object is held while its controller runs, and while its
     * queue, which lives in it, is walked. */
    SCA_IObject *queue_owner = nullptr;
    while (SG_QList *item = head->QFirst()) {
      SCA_IController *controller = static_cast<SCA_IController *>(item);
      // The controller must leave the queue before it runs: the inner loop ends only when the
      // queue is empty, and a controller left at the front would be picked again and again.
      controller->QDelink();
      SCA_IObject *owner = controller->Owner();
      if (owner != nullptr) {
        owner->AddReference();
      }
      controller->RunController(this);
      controller->ClearJustActivated();
      // Only one reference per queue is kept past the run. With three controllers of one owner in
      // its queue, the first run's reference is kept until the queue is empty, and the second and
      // third are given back right after their runs.
      if (owner != nullptr && queue_owner == nullptr && &owner->TriggeredControllerQueue() == head) {
        queue_owner = owner;
      }
      else if (owner != nullptr) {
        owner->ReleaseReference();
      }
    }
    if (queue_owner != nullptr) {
      queue_owner->ReleaseReference();
    }
  }
}

void SCA_LogicManager::StepActuators(double current_time, bool frame)
{
  for (SCA_EventManager *manager : m_event_managers) {
    manager->AfterActuators();
  }
  for (SG_DList *link = m_active_actuators.First(); link != nullptr && link != &m_active_actuators;) {
    // The next head is read before the queue is walked, because this head is unlinked below once
    // its queue is empty. The inner loop reads its next item early for the same reason: a finished
    // actuator leaves the queue.
    SG_DList *next_link = link->Next();
    SG_QList *head = static_cast<SG_QList *>(link);
    for (SG_QList *item = head->QFirst(); item != nullptr && item != head;) {
      SG_QList *next_item = item->QNext();
      SCA_IActuator *actuator = static_cast<SCA_IActuator *>(item);
      if (!actuator->Step(current_time, frame)) {
        actuator->QDelink();
        actuator->SetActive(false);
      }
      else if (actuator->Links() == 0) {
        /* No live controller is left to stop it: it stops on its next step. */
        actuator->ClearEvents();
        actuator->PostEvent(false);
      }
      item = next_item;
    }
    if (head->QEmpty()) {
      head->Delink();
    }
    link = next_link;
  }
}

void SCA_LogicManager::FinishLogicFrame()
{
  for (SCA_EventManager *manager : m_event_managers) {
    manager->EndOfFrame();
  }
}

void SCA_LogicManager::MapObjectName(const TextString &name, CValue *object)
{
  m_object_names.Insert(name, object);
}

void SCA_LogicManager::MapMeshName(const TextString &name, void *mesh)
{
  m_mesh_names.Insert(name, mesh);
}

void SCA_LogicManager::MapActionName(const TextString &name, void *action)
{
  m_action_names.Insert(name, action);
}

void SCA_LogicManager::MapMeshOwner(const TextString &mesh_name, void *document_object)
{
  m_mesh_owners.Insert(mesh_name, document_object);
}

void SCA_LogicManager::MapDocumentObject(void *document_object, CValue *game_object)
{
  m_document_objects.Insert(document_object, game_object);
}

// Find gives a pointer to the stored slot, so a name that is absent and a name mapped to null both
// come back as null.
static void *stored(const HashedStringMap<void *> &map, const TextString &name)
{
  void *const *found = map.Find(name);
  return found ? *found : nullptr;
}

CValue *SCA_LogicManager::ObjectByName(const TextString &name) const
{
  return static_cast<CValue *>(stored(m_object_names, name));
}

void *SCA_LogicManager::MeshByName(const TextString &name) const
{
  return stored(m_mesh_names, name);
}

void *SCA_LogicManager::ActionByName(const TextString &name) const
{
  return stored(m_action_names, name);
}

void *SCA_LogicManager::MeshOwnerByName(const TextString &mesh_name) const
{
  return stored(m_mesh_owners, mesh_name);
}

CValue *SCA_LogicManager::ObjectForDocumentObject(void *document_object) const
{
  CValue *const *found = m_document_objects.Find(document_object);
  return found ? *found : nullptr;
}

void SCA_LogicManager::UnmapDocumentObject(void *document_object, CValue *game_object)
{
  CValue *const *found = m_document_objects.Find(document_object);
  // The entry goes only if it still points to this game object. If the document object has since
  // been mapped to another one, that newer mapping stays.
  if (found != nullptr && *found == game_object) {
    m_document_objects.Remove(document_object);
  }
}
