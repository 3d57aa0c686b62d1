/*
 * Gives the seconds elapsed since this object was constructed, not absolute time.
 */
#include "DV_QuorvixSystem.h"

#include "QVI_threads.h"

DV_QuorvixSystem::DV_QuorvixSystem() : m_start_time(QVI_time_now_seconds()) {}

double DV_QuorvixSystem::GetTimeInSeconds()
{
  return QVI_time_now_seconds() - m_start_time;
}
