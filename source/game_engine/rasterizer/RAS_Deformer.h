/* A mesh deformer (skin, shape keys, modifiers, soft body) attached to a user's mesh slot; the
 * converter makes the concrete ones. The mesh slots only ask these questions. */
#pragma once

#include "GuardedAllocation.h"

class RAS_IPolyMaterial;

class RAS_Deformer
{
public:
  GUARDED_CLASS_ALLOC("RAS_Deformer")

  RAS_Deformer() = default;
  virtual ~RAS_Deformer() = default;

  /* Updates the deformed vertices before a slot of this material is drawn. */
  virtual bool Apply(RAS_IPolyMaterial *polymat) = 0;
  /* True when the deformed vertices are already in world space. */
  virtual bool SkipVertexTransform() { return false; }
  /* True when the deformer draws the base slot's arrays as they are. */
  virtual bool ShareVertexArray() { return true; }
  /* False for deformers that draw a derived mesh instead of vertex arrays. */
  virtual bool UseVertexArray() { return true; }
  bool IsDynamic() const { return m_bDynamic; }

protected:
  bool m_bDynamic = false; /* the vertices change every frame */
};
