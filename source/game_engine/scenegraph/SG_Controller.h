/* Something that may drive a node's transform each frame: animation curves and physics. */
#pragma once

#include "GuardedAllocation.h"

class SG_IObject;

class SG_Controller
{
public:
  GUARDED_CLASS_ALLOC("SG_Controller")

  SG_Controller() = default;
  SG_Controller(const SG_Controller &) = delete;
  SG_Controller &operator=(const SG_Controller &) = delete;
  virtual ~SG_Controller() = default;

  /* True when this controller set the node's world transform itself. */
  virtual bool Update(double time) = 0;
  virtual void SetNode(SG_IObject *node) { m_node = node; }
  virtual void SetSimulationTime(double time) = 0;
  /* A new controller for destination, or null. */
  virtual SG_Controller *MakeReplica(SG_IObject *destination) = 0;
  virtual void SetOption(int option, int value) = 0;

  void ClearNode() { m_node = nullptr; }
  SG_IObject *GetNode() const { return m_node; }

protected:
  SG_IObject *m_node = nullptr;
};
