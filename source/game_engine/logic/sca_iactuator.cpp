/*
 * Queues the actuators that have work and tracks the controllers linked to them. An owner's active
 * actuators wait in its own queue by priority, and the head of that queue stands in the active
 * list while it has members.
 */
#include "SCA_IActuator.h"

#include "SCA_IController.h"
#include "SCA_IObject.h"

#include <algorithm>
#include <cstdio>

SCA_IActuator::~SCA_IActuator() = default;

void SCA_IActuator::PrepareReplica()
{
  SCA_ILogicBrick::PrepareReplica();
  m_linked_controllers.clear();
  ClearEvents();
}

bool SCA_IActuator::Step(double /*current_time*/, bool frame)
{
  // Between logic frames this returns true without running the frame step.
  return frame ? Step() : true;
}

bool SCA_IActuator::TakeNegativeOnly()
{
  // Read before ClearEvents wipes both flags; a positive event outweighs a negative one.
  const bool negative_only = !m_positive_event && m_negative_event;
  ClearEvents();
  return negative_only;
}

void SCA_IActuator::JoinActiveQueue(SG_DList &active_list)
{
  if (!QEmpty()) {
    return;
  }
  SG_QList &head = m_owner->ActiveActuatorQueue();
  JoinQueueByPriority(head);
  if (head.Empty()) {
    active_list.AddBack(&head);
  }
}

void SCA_IActuator::LeaveActiveQueue()
{
  if (QDelink() && m_owner != nullptr) {
    SG_QList &head = m_owner->ActiveActuatorQueue();
    // The last actuator to leave takes the owner's head out of the active list.
    if (head.QEmpty()) {
      head.Delink();
    }
  }
}

void SCA_IActuator::DetachController(SCA_IController *controller)
{
  RemoveFromLinks(m_linked_controllers, controller, "actuator", "controller");
}

void SCA_IActuator::DetachAllControllers()
{
  /* Each controller's DetachActuator reaches back into this vector. */
  std::vector<SCA_IController *> controllers;
  controllers.swap(m_linked_controllers);
  for (SCA_IController *controller : controllers) {
    controller->DetachActuator(this);
  }
}

void SCA_IActuator::DropLink()
{
  m_links--;
  if (m_links < 0) {
    printf("Warning: actuator %s has negative m_links: %d\n", ValueName().Text(), m_links);
    m_links = 0;
  }
}
