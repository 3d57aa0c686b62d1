/*
 * Splits running time into integer categories, each with its own heap-allocated DV_TimeLogger held
 * in a map that owns it. Categories must be added before they are logged; starting or ending an
 * unknown one does nothing to it. NextMeasurement moves all loggers on together, so their averages
 * cover matching periods and can be summed.
 */
#include "DV_TimeCategoryLogger.h"

DV_TimeCategoryLogger::~DV_TimeCategoryLogger()
{
  DeleteAllCategories();
}

void DV_TimeCategoryLogger::SetMaxNumMeasurements(unsigned int maxNumMeasurements)
{
  for (auto &entry : m_loggers) {
    entry.second->SetMaxNumMeasurements(maxNumMeasurements);
  }
  m_maxNumMeasurements = maxNumMeasurements;
}

// Adding a known category again keeps its logger and history.
void DV_TimeCategoryLogger::AddCategory(int category)
{
  if (m_loggers.find(category) == m_loggers.end()) {
    m_loggers[category] = new DV_TimeLogger(m_maxNumMeasurements);
  }
}

// The others end at the same instant this category starts, so no time is lost or counted twice
// between them.
void DV_TimeCategoryLogger::StartLog(int category, double now, bool endOtherCategories)
{
  if (endOtherCategories) {
    for (auto &entry : m_loggers) {
      if (entry.first != category) {
        entry.second->EndMeasurement(now);
      }
    }
  }
  auto it = m_loggers.find(category);
  if (it != m_loggers.end()) {
    it->second->StartMeasurement(now);
  }
}

void DV_TimeCategoryLogger::EndLog(double now)
{
  for (auto &entry : m_loggers) {
    entry.second->EndMeasurement(now);
  }
}

void DV_TimeCategoryLogger::EndLog(int category, double now)
{
  auto it = m_loggers.find(category);
  if (it != m_loggers.end()) {
    it->second->EndMeasurement(now);
  }
}

void DV_TimeCategoryLogger::NextMeasurement(double now)
{
  for (auto &entry : m_loggers) {
    entry.second->NextMeasurement(now);
  }
}

// The sum of the per-category averages: 2.0 and 3.0 give 5.0.
double DV_TimeCategoryLogger::GetAverage()
{
  double sum = 0.0;
  for (auto &entry : m_loggers) {
    sum += entry.second->GetAverage();
  }
  return sum;
}

double DV_TimeCategoryLogger::GetAverage(int category)
{
  auto it = m_loggers.find(category);
  return it != m_loggers.end() ? it->second->GetAverage() : 0.0;
}

void DV_TimeCategoryLogger::DeleteAllCategories()
{
  for (auto &entry : m_loggers) {
    delete entry.second;
  }
  m_loggers.clear();
}
