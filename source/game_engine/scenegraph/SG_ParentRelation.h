/* How a node's world transform follows its parent's. Every node owns one. */
#pragma once

#include "GuardedAllocation.h"

class SG_Spatial;

class SG_ParentRelation
{
public:
  GUARDED_CLASS_ALLOC("SG_ParentRelation")

  SG_ParentRelation() = default;
  SG_ParentRelation(const SG_ParentRelation &) = delete;
  SG_ParentRelation &operator=(const SG_ParentRelation &) = delete;

  /* True when the child's world transform was written; parentUpdated tells the children below
   * whether they must be recomputed. parent may be null. */
  virtual bool UpdateChild(SG_Spatial *child, const SG_Spatial *parent, bool &parentUpdated) = 0;
  virtual ~SG_ParentRelation() = default;
  /* Same kind and settings, for a duplicated node. */
  virtual SG_ParentRelation *Clone() = 0;
  virtual bool IsVertexRelation() { return false; }
  virtual bool IsSlowRelation() { return false; }
};
