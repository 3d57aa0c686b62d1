/* The deformer of a mesh deformed by its armature parent: the armature's game pose moves the
 * document vertices through their vertex-group weights, once per armature action frame. */
#pragma once

#include "QV_MeshDeformer.h"

class QV_ArmatureObject;

class QV_SkinDeformer : public QV_MeshDeformer
{
public:
  GUARDED_CLASS_ALLOC("QV_SkinDeformer")

  QV_SkinDeformer(QV_DeformableGameObject *owner, Object *object, RAS_MeshObject *mesh,
                  QV_ArmatureObject *armature);
  /* The form the scene's mesh replacement uses: the object matrix comes from matrix_source,
   * and with release_armature the deformer holds a reference on the armature. */
  QV_SkinDeformer(QV_DeformableGameObject *owner, Object *object, Object *matrix_source,
                  RAS_MeshObject *mesh, bool release_armature, bool recalc_normals,
                  QV_ArmatureObject *armature);
  ~QV_SkinDeformer() override;

  void Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map) override;
  bool Apply(RAS_IPolyMaterial *polymat) override;
  bool Update() override;
  bool UpdateBuckets() override { return Apply(nullptr); }
  QV_MeshDeformer *GetReplica() override;
  void ProcessReplica() override;
  bool ShareVertexArray() override { return false; }

  void SetArmature(QV_ArmatureObject *armature) { m_armobj = armature; }
  QV_ArmatureObject *GetArmature() const { return m_armobj; }

protected:
  QV_SkinDeformer(const QV_SkinDeformer &other) = default;
  /* With shape_applied the vertex array already holds this frame's key mix. */
  bool UpdateInternal(bool shape_applied);

  QV_ArmatureObject *m_armobj;
  double m_lastArmaUpdate = -1.0;
  float m_obmat[4][4];
  bool m_releaseobject;
  bool m_recalcNormal;
};
