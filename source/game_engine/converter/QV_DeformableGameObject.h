/* The game object of a mesh object: its meshes and the deformer that moves their vertices
 * (the deformers arrive with the mesh deformers; until then none is set). */
#pragma once

#include "DV_GameObject.h"

class QV_DeformableGameObject : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("QV_DeformableGameObject")

  QV_DeformableGameObject(void *scene, const SG_CallbackSet &callbacks)
      : DV_GameObject(scene, callbacks)
  {
  }
  ~QV_DeformableGameObject() override;

  RAS_Deformer *GetDeformer() override { return m_deformer; }
  void SetDeformer(RAS_Deformer *deformer) override { m_deformer = deformer; }

private:
  RAS_Deformer *m_deformer = nullptr;
};
