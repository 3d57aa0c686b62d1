/*
 * Advances timer properties by the fixed step at each poll. Each list entry owns one reference,
 * taken in AddTimerProperty and given back by RemoveTimerProperty or the destructor.
 */
#include "SCA_TimeEventManager.h"

#include "FloatValue.h"

#include <algorithm>

SCA_TimeEventManager::~SCA_TimeEventManager()
{
  for (CValue *timer : m_timers) {
    timer->ReleaseReference();
  }
}

void SCA_TimeEventManager::PollSensorsTimed(double /*current_time*/, double fixed_step)
{
  // Written as a negated comparison so that a NaN step is turned away along with zero and negative
  // ones.
  if (m_timers.empty() || !(fixed_step > 0.0)) {
    return;
  }
  CFloatValue *step = new CFloatValue(0.0f);
  if (step == nullptr) {
    return;
  }
  for (CValue *timer : m_timers) {
    step->SetFloat(float(fixed_step + timer->AsNumber()));
    timer->AssignFrom(step);
  }
  step->ReleaseReference();
}

void SCA_TimeEventManager::AddTimerProperty(CValue *timer)
{
  m_timers.push_back(timer->AddReference());
}

void SCA_TimeEventManager::RemoveTimerProperty(CValue *timer)
{
  auto it = std::find(m_timers.begin(), m_timers.end(), timer);
  if (it != m_timers.end()) {
    m_timers.erase(it);
    timer->ReleaseReference();
  }
}

void SCA_TimeEventManager::TakeTimersFrom(SCA_TimeEventManager &other)
{
  // The references move with the pointers: no count changes, and clearing the other list keeps its
  // destructor from releasing them.
  m_timers.insert(m_timers.end(), other.m_timers.begin(), other.m_timers.end());
  other.m_timers.clear();
}
