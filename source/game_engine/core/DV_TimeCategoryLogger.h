/* One time logger per frame-time category (physics, logic, rasterizer ...), with the running
 * measurement switched between them. */
#pragma once

#include "DV_TimeLogger.h"

#include "MEM_Allocator.h"

#include <map>

struct DV_TimeCategoryMapTag {
  static constexpr const char *name = "DV_TimeCategoryLogger map";
};

class DV_TimeCategoryLogger
{
public:
  GUARDED_CLASS_ALLOC("DV_TimeCategoryLogger")

  explicit DV_TimeCategoryLogger(unsigned int maxNumMeasurements = 10) : m_maxNumMeasurements(maxNumMeasurements) {}
  DV_TimeCategoryLogger(const DV_TimeCategoryLogger &) = delete;
  DV_TimeCategoryLogger &operator=(const DV_TimeCategoryLogger &) = delete;
  virtual ~DV_TimeCategoryLogger();

  virtual void SetMaxNumMeasurements(unsigned int maxNumMeasurements);
  virtual unsigned int GetMaxNumMeasurements() const { return m_maxNumMeasurements; }
  /* Nothing when the category has its logger already. */
  virtual void AddCategory(int category);
  /* A category not added first is left alone. */
  virtual void StartLog(int category, double now, bool endOtherCategories = true);
  virtual void EndLog(double now);
  virtual void EndLog(int category, double now);
  virtual void NextMeasurement(double now);
  /* The average frame time: the sum of every category's average. */
  virtual double GetAverage();
  virtual double GetAverage(int category);
  virtual void DeleteAllCategories();

private:
  using Loggers = std::map<int, DV_TimeLogger *, std::less<int>,
                           MEM_Allocator<std::pair<const int, DV_TimeLogger *>, DV_TimeCategoryMapTag>>;
  Loggers m_loggers;
  unsigned int m_maxNumMeasurements;
};
