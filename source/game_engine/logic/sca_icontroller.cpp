/*
 * Links controllers to sensors and actuators, and queues triggered controllers for running. The
 * link counts on sensors and actuators cover active controllers alone: EnterState adds or drops
 * them all as the state mask matches or not, and attaching or detaching adjusts them just while
 * the controller is active, so the counts balance.
 */
#include "SCA_IController.h"

#include "SCA_IActuator.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"
#include "SCA_LogicManager.h"

#include <algorithm>
#include <cstdio>

SCA_IController::~SCA_IController() = default;

SG_QList &SCA_IController::HighPriorityQueue()
{
  static SG_QList queue;
  return queue;
}

void SCA_IController::PrepareReplica()
{
  SCA_ILogicBrick::PrepareReplica();
  // The copied links belong to the original, which also holds their counts, so they are cleared
  // without DropLink.
  m_linked_sensors.clear();
  m_linked_actuators.clear();
}

static void sensor_gains_link(SCA_ISensor *sensor)
{
  // Tested before AddLink raises the count. The step from 0 to 1 registers the sensor; later
  // controllers find it registered.
  const bool was_unused = sensor->Links() == 0;
  sensor->AddLink();
  if (was_unused) {
    sensor->JoinEventManager();
  }
}

void SCA_IController::AttachSensor(SCA_ISensor *sensor)
{
  m_linked_sensors.push_back(sensor);
  if (IsActive()) {
    sensor_gains_link(sensor);
  }
}

void SCA_IController::AttachActuator(SCA_IActuator *actuator)
{
  m_linked_actuators.push_back(actuator);
  if (IsActive()) {
    actuator->AddLink();
  }
}

void SCA_IController::DetachSensor(SCA_ISensor *sensor)
{
  if (RemoveFromLinks(m_linked_sensors, sensor, "controller", "sensor") && IsActive()) {
    sensor->DropLink();
  }
}

void SCA_IController::DetachActuator(SCA_IActuator *actuator)
{
  if (RemoveFromLinks(m_linked_actuators, actuator, "controller", "actuator") && IsActive()) {
    actuator->DropLink();
  }
}

void SCA_IController::DetachAllSensors()
{
  for (SCA_ISensor *sensor : m_linked_sensors) {
    if (IsActive()) {
      sensor->DropLink();
    }
    sensor->DetachController(this);
  }
  m_linked_sensors.clear();
}

void SCA_IController::DetachAllActuators()
{
  for (SCA_IActuator *actuator : m_linked_actuators) {
    if (IsActive()) {
      actuator->DropLink();
    }
    // The actuator's DetachController edits its own list, so the vector being walked stays
    // unchanged until the clear.
    actuator->DetachController(this);
  }
  m_linked_actuators.clear();
}

void SCA_IController::EnterState(unsigned int state)
{
  if (state & m_state_mask) {
    // With mask 6, going from state 2 to state 4 keeps the controller active; the links must not
    // be counted twice.
    if (IsActive()) {
      return;
    }
    for (SCA_IActuator *actuator : m_linked_actuators) {
      actuator->AddLink();
    }
    for (SCA_ISensor *sensor : m_linked_sensors) {
      sensor_gains_link(sensor);
    }
    SetActive(true);
    m_just_activated = true;
  }
  else if (IsActive()) {
    for (SCA_IActuator *actuator : m_linked_actuators) {
      actuator->DropLink();
    }
    for (SCA_ISensor *sensor : m_linked_sensors) {
      sensor->DropLink();
    }
    SetActive(false);
    m_just_activated = false;
  }
}

void SCA_IController::QueueBehindOthers(SG_DList &triggered_list)
{
  if (m_high_priority) {
    SG_QList &queue = HighPriorityQueue();
    queue.QAddBack(this);
    // The shared head enters the list once, ahead of the owners' queues, which are added at the
    // back.
    if (queue.Empty()) {
      triggered_list.AddFront(&queue);
    }
    return;
  }
  SG_QList &head = m_owner->TriggeredControllerQueue();
  JoinQueueByPriority(head);
  if (head.Empty()) {
    triggered_list.AddBack(&head);
  }
}

void SCA_IController::SendToActuators(SCA_LogicManager *manager, bool result)
{
  for (SCA_IActuator *actuator : m_linked_actuators) {
    // A false result queues the actuator too, so that it gets to handle the negative event.
    actuator->SetActive(true);
    actuator->JoinActiveQueue(manager->ActiveActuatorList());
    actuator->PostEvent(result);
  }
}
