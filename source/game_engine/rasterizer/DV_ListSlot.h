/* The reference-counted handle of a cached display list that a mesh slot holds. The
 * display-list rasterizer makes the concrete ones. */
#pragma once

#include "GuardedAllocation.h"

class DV_ListSlot
{
public:
  GUARDED_CLASS_ALLOC("DV_ListSlot")

  DV_ListSlot() = default;
  DV_ListSlot(const DV_ListSlot &) = delete;
  DV_ListSlot &operator=(const DV_ListSlot &) = delete;
  virtual ~DV_ListSlot() = default;

  /* Drops one reference and deletes the handle at zero; the references left. */
  virtual int Release()
  {
    const int left = --m_refcount;
    if (left <= 0) {
      delete this;
    }
    return left;
  }
  virtual DV_ListSlot *AddRef()
  {
    m_refcount++;
    return this;
  }
  /* Tells the list that the mesh changed since it was recorded. */
  virtual void SetModified(bool modified) = 0;

protected:
  int m_refcount = 1;
};
