/* The deformer of a mesh with relative shape keys, skinned as well when it has an armature: the
 * keys are mixed once per change of the owner's frame, then the armature moves the mix. */
#pragma once

#include "QV_SkinDeformer.h"

#include <vector>

struct IpoCurve;

class QV_ShapeDeformer : public QV_SkinDeformer
{
public:
  GUARDED_CLASS_ALLOC("QV_ShapeDeformer")

  QV_ShapeDeformer(QV_DeformableGameObject *owner, Object *object, RAS_MeshObject *mesh);
  /* The scene's mesh replacement's form, as the skin deformer's. */
  QV_ShapeDeformer(QV_DeformableGameObject *owner, Object *object, Object *matrix_source,
                   RAS_MeshObject *mesh, bool release_armature, bool recalc_normals,
                   QV_ArmatureObject *armature);

  /* Applying and bucket updates are the skin deformer's, over this Update. */
  bool Update() override;
  QV_MeshDeformer *GetReplica() override;
  void ProcessReplica() override;
  /* The key's legacy curves that the armature's document object drives; whether any is. */
  bool LoadShapeDrivers(Object *armature);

protected:
  QV_ShapeDeformer(const QV_ShapeDeformer &other) = default;

  std::vector<IpoCurve *> m_shapeDrivers;
  double m_lastShapeUpdate = -1.0;
};
