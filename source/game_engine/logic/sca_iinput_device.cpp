/*
 * Keeps the state of every input code in two tables, for the current and the previous frame.
 * AdvanceFrame swaps them and carries the states over, so a fresh press becomes held and a fresh
 * release becomes no input.
 */
#include "SCA_IInputDevice.h"

SCA_IInputDevice::SCA_IInputDevice()
{
  for (auto &table : m_tables) {
    for (Event &event : table) {
      event = {NO_INPUTSTATUS, 0};
    }
  }
}

SCA_IInputDevice::Event &SCA_IInputDevice::EventSlot(int code)
{
  if (code < 0 || code >= EVENT_COUNT) {
    // Codes out of range share one spare slot, cleared at each such request so that nothing
    // written to it lasts.
    m_spare = {NO_INPUTSTATUS, 0};
    return m_spare;
  }
  return m_tables[m_current][code];
}

int SCA_IInputDevice::CountActiveEvents()
{
  int count = 0;
  for (const Event &event : m_tables[m_current]) {
    count += (event.status == JUSTACTIVATED || event.status == ACTIVE);
  }
  return count;
}

int SCA_IInputDevice::CountChangedEvents()
{
  int count = 0;
  for (const Event &event : m_tables[m_current]) {
    count += (event.status == JUSTACTIVATED || event.status == JUSTRELEASED);
  }
  return count;
}

void SCA_IInputDevice::AdvanceFrame()
{
  const int previous = m_current;
  m_current = 1 - m_current;
  for (int code = 0; code < EVENT_COUNT; code++) {
    switch (m_tables[previous][code].status) {
      case NO_INPUTSTATUS:
      case JUSTRELEASED:
        m_tables[m_current][code] = {NO_INPUTSTATUS, 1};
        break;
      case JUSTACTIVATED:
      case ACTIVE:
        m_tables[m_current][code] = {ACTIVE, 1};
        break;
      default:
        break;
    }
  }
}
