/* What every physics-side object hands back to the engine: the engine's own record of the
 * object it belongs to, and the environment it lives in. */
#pragma once

#include "GuardedAllocation.h"

class PHY_IPhysicsEnvironment;

class PHY_IController
{
public:
  GUARDED_CLASS_ALLOC("PHY_IController")

  virtual ~PHY_IController() {}
  virtual void *GetClientInfo() = 0;
  virtual void SetClientInfo(void *clientinfo) = 0;
  virtual void SetEnvironment(PHY_IPhysicsEnvironment *environment) = 0;
};
