/* One animated field: each run writes the value of a document curve at a time into a double of
 * its controller. The curve is shared by every replica of the controller. */
#pragma once

#include "DV_IScalarInterpolator.h"
#include "GuardedAllocation.h"

class DV_IInterpolator
{
public:
  GUARDED_CLASS_ALLOC("DV_IInterpolator")

  virtual ~DV_IInterpolator() = default;
  virtual void Execute(float time) const = 0;
};

class DV_ScalarInterpolator : public DV_IInterpolator
{
public:
  GUARDED_CLASS_ALLOC("DV_ScalarInterpolator")

  DV_ScalarInterpolator(double *target, DV_IScalarInterpolator *curve)
      : m_target(target), m_curve(curve)
  {
  }
  void Execute(float time) const override { *m_target = m_curve->GetValue(time); }
  double *GetTarget() const { return m_target; }
  DV_IScalarInterpolator *GetCurve() const { return m_curve; }

private:
  double *m_target;
  DV_IScalarInterpolator *m_curve;
};
