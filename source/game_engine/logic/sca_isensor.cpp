/*
 * Decides on each RunSensor call whether a sensor fires, and if so queues its active controllers
 * with the logic manager. EvaluateSensor reports an event, ReadsPositive gives the state after
 * inversion, and the pulse, tap and level settings then add or hold back firings. m_links is
 * counted apart from the list of linked controllers: at zero the sensor is not run, and DropLink
 * takes it out of its event manager.
 */
#include "SCA_ISensor.h"

#include "SCA_EventManager.h"
#include "SCA_IController.h"
#include "SCA_IObject.h"
#include "SCA_LogicManager.h"

#include <algorithm>
#include <cstdio>

SCA_ISensor::SCA_ISensor(SCA_IObject *owner, SCA_EventManager *manager)
    : SCA_ILogicBrick(owner), m_event_manager(manager)
{
}

SCA_ISensor::~SCA_ISensor() = default;

void SCA_ISensor::PrepareReplica()
{
  SCA_ILogicBrick::PrepareReplica();
  m_linked_controllers.clear();
}

bool SCA_ISensor::ReadsPositive()
{
  // A missing event value counts as zero, so an inverted sensor without one reads positive.
  const bool positive = m_event_value != nullptr && m_event_value->AsNumber() != 0.0;
  return positive != m_invert;
}

void SCA_ISensor::ResetSensor()
{
  printf("Sensor %s has no init function, please report this bug to %s\n", ValueName().Text(),
         "quorvix-devel@quorvix.org");
}

void SCA_ISensor::JoinEventManager()
{
  ResetSensor();
  m_state = false;
  if (m_event_manager != nullptr) {
    m_event_manager->AdmitSensor(this);
  }
}

void SCA_ISensor::LeaveEventManager()
{
  if (m_event_manager != nullptr) {
    m_event_manager->DismissSensor(this);
  }
  m_links = 0;
}

void SCA_ISensor::Reinitialise()
{
  ResetSensor();
  m_previous_state = false;
}

bool SCA_ISensor::TakeResetResult()
{
  const bool result = m_reset_pending && m_level;
  m_reset_pending = false;
  return result;
}

int SCA_ISensor::Status() const
{
  // 0 is off, 1 just turned on, 2 still on and 3 just turned off.
  if (m_state) {
    return m_previous_state ? 2 : 1;
  }
  return m_previous_state ? 3 : 0;
}

void SCA_ISensor::ConfigurePulses(bool positive, bool negative, int frequency)
{
  m_positive_pulse = positive;
  m_negative_pulse = negative;
  m_frequency = frequency;
}

void SCA_ISensor::ConfigureLevel(bool level)
{
  m_level = level;
  if (level) {
    m_tap = false;
  }
}

void SCA_ISensor::ConfigureTap(bool tap)
{
  m_tap = tap;
  if (tap) {
    m_level = false;
  }
}

/* Inline in RunSensor, where every firing sensor takes it every frame. */
[[gnu::always_inline]] static inline void queue_live_controllers(
    SCA_ISensor *sensor, const std::vector<SCA_IController *> &controllers,
    SCA_LogicManager *manager)
{
  for (SCA_IController *controller : controllers) {
    if (controller->IsActive()) {
      manager->QueueTriggeredController(controller, sensor);
    }
  }
}

void SCA_ISensor::TriggerControllers(SCA_LogicManager *manager)
{
  queue_live_controllers(this, m_linked_controllers, manager);
}

void SCA_ISensor::RunSensor(SCA_LogicManager *manager)
{
  if (m_links == 0 || m_suspended) {
    return;
  }
  bool result = EvaluateSensor();
  m_previous_state = m_state;
  m_state = ReadsPositive();
  /* A sensor fires at most once a frame; its controllers are queued at one place below. */
  if (result) {
    // A tap sensor ignores an event that leaves it negative, since its off pulse is produced
    // further down.
    if (m_state || !m_tap) {
      m_positive_ticks = 0;
      m_negative_ticks = 0;
    }
    else {
      result = false;
    }
  }
  else {
    // With a frequency of 2 the counter passes it on the third quiet run, so a steady positive
    // state fires every third run; a frequency of 0 fires on every run.
    if (m_positive_pulse) {
      m_positive_ticks++;
      if (m_positive_ticks > m_frequency) {
        result = m_state;
        m_positive_ticks = 0;
      }
    }
    if (m_negative_pulse && !m_tap) {
      m_negative_ticks++;
      if (m_negative_ticks > m_frequency) {
        result = result || !m_state;
        m_negative_ticks = 0;
      }
    }
  }
  // A tap lasts one run. If the previous run was positive, this one fires as the off pulse, and
  // m_state is forced to false so that the next quiet run stays silent even while the input is
  // held.
  if (m_tap && !result) {
    result = m_previous_state;
    m_state = false;
  }
  if (result) {
    queue_live_controllers(this, m_linked_controllers, manager);
    return;
  }
  // A level sensor that has nothing to report still triggers controllers that were just activated,
  // so they need not wait for its next event.
  if (m_level) {
    for (SCA_IController *controller : m_linked_controllers) {
      if (controller->IsJustActivated()) {
        manager->QueueTriggeredController(controller, this);
      }
    }
  }
}

void SCA_ISensor::DetachController(SCA_IController *controller)
{
  RemoveFromLinks(m_linked_controllers, controller, "sensor", "controller");
}

void SCA_ISensor::DetachAllControllers()
{
  std::vector<SCA_IController *> controllers;
  // The list is emptied before the calls, so a controller that calls back into DetachController
  // cannot disturb the loop.
  controllers.swap(m_linked_controllers);
  for (SCA_IController *controller : controllers) {
    controller->DetachSensor(this);
  }
}

void SCA_ISensor::DropLink()
{
  m_links--;
  if (m_links < 0) {
    printf("Warning: sensor %s has negative m_links: %d\n", ValueName().Text(), m_links);
    m_links = 0;
  }
  if (m_links == 0) {
    LeaveEventManager();
  }
}

void SCA_ISensor::MoveToEventManager(SCA_LogicManager *manager)
{
  SCA_EventManager *target = m_event_manager ?
                                 manager->EventManagerOfKind(m_event_manager->KindCode()) :
                                 nullptr;
  // LeaveEventManager is not used here because it zeroes m_links, and the sensor would then not be
  // admitted to the new manager.
  if (m_links != 0 && m_event_manager != nullptr) {
    m_event_manager->DismissSensor(this);
  }
  m_event_manager = target;
  if (m_links != 0 && target != nullptr) {
    target->AdmitSensor(this);
  }
}
