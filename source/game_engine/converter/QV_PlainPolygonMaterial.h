/* A face material drawn in one pass without textures: its face settings decide buckets, its
 * lighting values go to the rasterizer. Faces get these until the texture-face and GLSL
 * materials arrive. */
#pragma once

#include "RAS_IPolyMaterial.h"

class QV_PlainPolygonMaterial : public RAS_IPolyMaterial
{
public:
  GUARDED_CLASS_ALLOC("QV_PlainPolygonMaterial")

  QV_PlainPolygonMaterial() = default;
  ~QV_PlainPolygonMaterial() override = default;

  /* specular = spec colour times spec, shininess = hardness / 4, diffuse = colour times
   * (reflection + emission); without material no specular and shininess 35. */
  void SetLighting(const MT_Vector3 &specular, float shininess, const MT_Vector3 &diffuse);

  const void *CachingKey() const override { return this; }
  /* One pass: the first call sets the rasterizer up, the next ends the slot. */
  bool Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const override;

private:
  mutable bool m_pass_drawn = false;
};
