/* A controller combines its linked sensors' results and drives its linked actuators. It is live
 * while its state mask shares a bit with its object's state. */
#pragma once

#include "SCA_ILogicBrick.h"
#include "SCA_IObject.h"

#include <vector>

class SCA_ISensor;
class SCA_IActuator;
class SCA_LogicManager;
class SG_DList;

class SCA_IController : public SCA_ILogicBrick
{
public:
  GUARDED_CLASS_ALLOC("SCA_IController")

  explicit SCA_IController(SCA_IObject *owner) : SCA_ILogicBrick(owner) {}
  ~SCA_IController() override;

  virtual void RunController(SCA_LogicManager *manager) = 0;
  /* Script controllers keep the sensors that queued them this frame. */
  virtual void RecordTriggeringSensor(SCA_ISensor * /*sensor*/) {}

  void AttachSensor(SCA_ISensor *sensor);
  void AttachActuator(SCA_IActuator *actuator);
  void DetachSensor(SCA_ISensor *sensor);
  void DetachActuator(SCA_IActuator *actuator);
  void DetachAllSensors();
  void DetachAllActuators();
  void EnterState(unsigned int state);
  void AssignStateMask(unsigned int mask) { m_state_mask = mask; }
  unsigned int StateMask() const { return m_state_mask; }
  /* Into its object's queue in the triggered list, once per frame. The usual case, the first
   * controller of its object this frame, is inline: it is taken for every firing sensor. */
  void QueueForRun(SG_DList &triggered_list)
  {
    if (!QEmpty()) {
      return;
    }
    SG_QList &head = m_owner->TriggeredControllerQueue();
    if (!m_high_priority && head.QEmpty() && head.Empty()) {
      head.QAddBack(this);
      triggered_list.AddBack(&head);
      return;
    }
    QueueBehindOthers(triggered_list);
  }

  bool IsJustActivated() const { return m_just_activated; }
  void ClearJustActivated() { m_just_activated = false; }
  bool IsHighPriority() const { return m_high_priority; }
  void SetHighPriority(bool high) { m_high_priority = high; }
  const std::vector<SCA_ISensor *> &LinkedSensors() const { return m_linked_sensors; }
  const std::vector<SCA_IActuator *> &LinkedActuators() const { return m_linked_actuators; }

  /* The one high-priority queue all scenes share. */
  static SG_QList &HighPriorityQueue();

  void PrepareReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  SCA_IController(const SCA_IController &other) = default;
  void QueueBehindOthers(SG_DList &triggered_list);
  /* Sets each linked actuator running and posts the result to it. */
  void SendToActuators(SCA_LogicManager *manager, bool result);

  std::vector<SCA_ISensor *> m_linked_sensors;
  std::vector<SCA_IActuator *> m_linked_actuators;
  unsigned int m_state_mask = 0;
  bool m_just_activated = false;
  bool m_high_priority = false;
};
