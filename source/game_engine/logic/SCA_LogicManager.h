/* One per game scene: owns the scene's event managers, links sensors to controllers to
 * actuators, runs the three logic steps of a frame, and keeps the converter's name tables. */
#pragma once

#include "GuardedAllocation.h"
#include "HashedPtrMap.h"
#include "HashedStringMap.h"
#include "SCA_IController.h"
#include "SG_DList.h"

#include <vector>

class CValue;
class SCA_EventManager;
class SCA_IActuator;
class SCA_IController;
class SCA_ISensor;

class SCA_LogicManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_LogicManager")

  SCA_LogicManager();
  SCA_LogicManager(const SCA_LogicManager &) = delete;
  SCA_LogicManager &operator=(const SCA_LogicManager &) = delete;
  ~SCA_LogicManager();

  /* The logic manager owns it from here on. */
  void AppendEventManager(SCA_EventManager *manager);
  SCA_EventManager *EventManagerOfKind(int kind) const;
  const std::vector<SCA_EventManager *> &EventManagers() const { return m_event_managers; }

  void ConnectSensor(SCA_IController *controller, SCA_ISensor *sensor);
  void ConnectActuator(SCA_IController *controller, SCA_IActuator *actuator);
  void DisconnectSensor(SCA_ISensor *sensor);
  void DisconnectController(SCA_IController *controller);
  void DisconnectActuator(SCA_IActuator *actuator);
  /* Inline: every firing sensor calls it for each of its live controllers, every frame. */
  void QueueTriggeredController(SCA_IController *controller, SCA_ISensor *sensor)
  {
    controller->RecordTriggeringSensor(sensor);
    controller->QueueForRun(m_triggered_controllers);
  }

  void StartLogicFrame(double current_time, double fixed_step);
  void StepActuators(double current_time, bool frame);
  void FinishLogicFrame();

  SG_DList &ActiveActuatorList() { return m_active_actuators; }
  SG_DList &TriggeredControllerList() { return m_triggered_controllers; }

  void MapObjectName(const TextString &name, CValue *object);
  void MapMeshName(const TextString &name, void *mesh);
  void MapActionName(const TextString &name, void *action);
  void MapMeshOwner(const TextString &mesh_name, void *document_object);
  void MapDocumentObject(void *document_object, CValue *game_object);
  CValue *ObjectByName(const TextString &name) const;
  void *MeshByName(const TextString &name) const;
  void *ActionByName(const TextString &name) const;
  void *MeshOwnerByName(const TextString &mesh_name) const;
  CValue *ObjectForDocumentObject(void *document_object) const;
  /* Only when that document object maps to that game object. */
  void UnmapDocumentObject(void *document_object, CValue *game_object);

private:
  std::vector<SCA_EventManager *> m_event_managers;
  SG_DList m_active_actuators;
  SG_DList m_triggered_controllers;
  HashedStringMap<void *> m_object_names;
  HashedStringMap<void *> m_mesh_names;
  HashedStringMap<void *> m_action_names;
  HashedStringMap<void *> m_mesh_owners;
  HashedPtrMap<CValue *> m_document_objects{100};
};
