/*
 * Keeps a scene object's client pointers, callback set and controllers. Events reach the owner
 * through the callbacks, each checked for null first and called with the object and both client
 * pointers. Controllers still listed when the object is destroyed are deleted with it.
 */
#include "SG_IObject.h"
#include "SG_Controller.h"

SG_IObject::SG_IObject(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks)
    : m_clientobj(clientobj), m_clientinfo(clientinfo), m_callbacks(callbacks)
{
}

// Controllers are not copied: the destructor deletes the ones it lists, so a shared one would be
// deleted twice.
SG_IObject::SG_IObject(const SG_IObject &other)
    : SG_QList(), m_clientobj(other.m_clientobj), m_clientinfo(other.m_clientinfo),
      m_callbacks(other.m_callbacks)
{
}

SG_IObject::~SG_IObject()
{
  for (SG_Controller *controller : m_controllers) {
    delete controller;
  }
  m_controllers.clear();
  QDelink();
  Delink();
}

void SG_IObject::AddController(SG_Controller *controller)
{
  m_controllers.push_back(controller);
}

// Empties the list without deleting; from here on the destructor no longer frees these
// controllers.
void SG_IObject::RemoveAllControllers()
{
  m_controllers.clear();
}

void SG_IObject::SetControllerTime(double time)
{
  for (SG_Controller *controller : m_controllers) {
    controller->SetSimulationTime(time);
  }
}

bool SG_IObject::ActivateScheduleUpdateCallback()
{
  return m_callbacks.schedule != nullptr && m_callbacks.schedule(this, m_clientobj, m_clientinfo);
}

bool SG_IObject::ActivateRescheduleUpdateCallback()
{
  return m_callbacks.reschedule != nullptr &&
         m_callbacks.reschedule(this, m_clientobj, m_clientinfo);
}

void SG_IObject::ActivateUpdateTransformCallback()
{
  if (m_callbacks.transformChanged != nullptr) {
    m_callbacks.transformChanged(this, m_clientobj, m_clientinfo);
  }
}
