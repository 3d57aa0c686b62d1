/* The engine's clock while the game runs inside an editor window: seconds since the run began. */
#pragma once

#include "DV_ISystem.h"

class DV_QuorvixSystem : public DV_ISystem
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixSystem")

  DV_QuorvixSystem();
  ~DV_QuorvixSystem() override = default;
  double GetTimeInSeconds() override;

private:
  double m_start_time;
};
