/* The engine's clock. The game start supplies the real one; the engine and its frame-time
 * loggers only read it. */
#pragma once

#include "GuardedAllocation.h"

class DV_ISystem
{
public:
  GUARDED_CLASS_ALLOC("DV_ISystem")

  virtual ~DV_ISystem() = default;
  /* Seconds since the clock was made. */
  virtual double GetTimeInSeconds() = 0;
};
