/*
 * Adds up start-to-end spans in the newest history slot, at the front, until NextMeasurement opens
 * another. Spans that end before the first NextMeasurement are dropped, as no slot exists yet.
 */
#include "DV_TimeLogger.h"

void DV_TimeLogger::SetMaxNumMeasurements(unsigned int maxNumMeasurements)
{
  if (maxNumMeasurements != 0 && maxNumMeasurements != m_maxNumMeasurements) {
    m_maxNumMeasurements = maxNumMeasurements;
  }
}

void DV_TimeLogger::StartMeasurement(double now)
{
  if (m_measuring) {
    return;
  }
  m_measuring = true;
  m_start = now;
}

void DV_TimeLogger::EndMeasurement(double now)
{
  if (!m_measuring) {
    return;
  }
  m_measuring = false;
  if (!m_history.empty()) {
    m_history.front() += now - m_start;
  }
}

void DV_TimeLogger::NextMeasurement(double now)
{
  EndMeasurement(now);
  m_history.push_front(0.0);
  while (m_history.size() > m_maxNumMeasurements) {
    m_history.pop_back();
  }
}

// Skips the front slot, which is still filling: a history of 5, 2, 4 averages 2 and 4 to 3.
double DV_TimeLogger::GetAverage() const
{
  const size_t n = m_history.size();
  if (n < 2) {
    return 0.0;
  }
  double sum = 0.0;
  for (size_t i = 1; i < n; i++) {
    sum += m_history[i];
  }
  return sum / double(n - 1);
}
