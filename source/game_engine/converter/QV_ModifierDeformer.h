/* The deformer of a mesh object with modifiers: the shape and armature passes move the document
 * vertices, then the object's modifier stack is run on them and the owner's slots draw the
 * resulting derived mesh. Replicas share the derived mesh until one of them builds its own. */
#pragma once

#include "QV_ShapeDeformer.h"

struct Scene;

class QV_ModifierDeformer : public QV_ShapeDeformer
{
public:
  GUARDED_CLASS_ALLOC("QV_ModifierDeformer")

  QV_ModifierDeformer(QV_DeformableGameObject *owner, Scene *scene, Object *object,
                      RAS_MeshObject *mesh);
  /* The scene's mesh replacement's form, as the skin deformer's. */
  QV_ModifierDeformer(QV_DeformableGameObject *owner, Scene *scene, Object *object,
                      Object *matrix_source, RAS_MeshObject *mesh, bool release_armature,
                      QV_ArmatureObject *armature);
  ~QV_ModifierDeformer() override;

  /* Whether the object's stack changes its mesh at all apart from time: a stack of only
   * time-dependent modifiers (such as "Wave") is left to the shared mesh. */
  static bool HasCompatibleModifier(Object *object);

  bool Update() override;
  bool Apply(RAS_IPolyMaterial *polymat) override;
  bool UpdateBuckets() override { return Apply(nullptr); }
  QV_MeshDeformer *GetReplica() override;
  void ProcessReplica() override;
  DerivedMesh *GetFinalMesh() override { return m_dm; }
  bool UseVertexArray() override { return false; }

protected:
  QV_ModifierDeformer(const QV_ModifierDeformer &other) = default;

private:
  /* Drops this deformer's share of the derived mesh, freeing it with the last share. */
  void ReleaseDerivedMesh();

  double m_lastModifierUpdate = -1.0;
  Scene *m_scene;
  DerivedMesh *m_dm = nullptr;
  /* Shares of m_dm among this deformer and its replicas; guarded block, freed with m_dm. */
  int *m_dmShares = nullptr;
};
