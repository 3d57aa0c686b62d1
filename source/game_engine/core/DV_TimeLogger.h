/* The measured durations of one frame-time category over the last frames: entry 0 is the
 * frame in progress, older frames follow. */
#pragma once

#include "GuardedAllocation.h"

#include "MEM_Allocator.h"

#include <deque>

struct DV_TimeLoggerHistoryTag {
  static constexpr const char *name = "DV_TimeLogger history";
};

class DV_TimeLogger
{
public:
  GUARDED_CLASS_ALLOC("DV_TimeLogger")

  explicit DV_TimeLogger(unsigned int maxNumMeasurements = 10) : m_maxNumMeasurements(maxNumMeasurements) {}
  virtual ~DV_TimeLogger() = default;

  /* 0 keeps the old maximum; the history is trimmed at the next frame. */
  virtual void SetMaxNumMeasurements(unsigned int maxNumMeasurements);
  virtual unsigned int GetMaxNumMeasurements() const { return m_maxNumMeasurements; }
  /* Ignored while measuring: the first start counts. */
  virtual void StartMeasurement(double now);
  /* Adds the time since the start to the frame in progress. */
  virtual void EndMeasurement(double now);
  /* Ends the measurement and opens a new frame. */
  virtual void NextMeasurement(double now);
  /* Mean of the finished frames; 0 before the second frame. */
  virtual double GetAverage() const;

private:
  std::deque<double, MEM_Allocator<double, DV_TimeLoggerHistoryTag>> m_history;
  unsigned int m_maxNumMeasurements;
  bool m_measuring = false;
  double m_start = 0.0;
};
