/* One animated number over time: the converter makes one for every animation curve that has
 * points, and curve controllers read them. */
#pragma once

#include "GuardedAllocation.h"

class DV_IScalarInterpolator
{
public:
  GUARDED_CLASS_ALLOC("DV_IScalarInterpolator")

  virtual ~DV_IScalarInterpolator() = default;
  virtual float GetValue(float time) = 0;
};
