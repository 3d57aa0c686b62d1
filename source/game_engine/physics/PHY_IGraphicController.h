/* A game object's entry in the culling tree: its local bounds follow the object through a
 * motion state, and the entry is in the tree only while activated. */
#pragma once

#include "PHY_IController.h"

#include "LinearMath/btVector3.h"

class PHY_IMotionState;

class PHY_IGraphicController : public PHY_IController
{
public:
  ~PHY_IGraphicController() override {}

  /* False while the controller is not in the tree. */
  virtual bool UpdateBounds() = 0;
  virtual void Activate(bool active = true) = 0;
  virtual void SetLocalBounds(const btVector3 &lower, const btVector3 &upper) = 0;
  virtual void SetLocalBounds(const float lower[3], const float upper[3]) = 0;
  virtual PHY_IGraphicController *GetReplica(PHY_IMotionState * /*motionState*/) { return nullptr; }
};
