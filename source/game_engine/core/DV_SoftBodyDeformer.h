/* The deformer of a soft body: the drawn vertices are taken from the body's nodes, already in
 * world space, through each vertex's soft-body node index. */
#pragma once

#include "RAS_Deformer.h"

#include <map>

class DV_GameObject;
class RAS_MeshObject;
class SCA_IObject;

class DV_SoftBodyDeformer : public RAS_Deformer
{
public:
  GUARDED_CLASS_ALLOC("DV_SoftBodyDeformer")

  DV_SoftBodyDeformer(RAS_MeshObject *mesh, DV_GameObject *owner)
      : m_pMeshObject(mesh), m_gameobj(owner)
  {
  }

  void Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map);
  bool Apply(RAS_IPolyMaterial *polymat) override;
  bool Update()
  {
    m_bDynamic = true;
    return true;
  }
  bool UpdateBuckets() { return false; }
  DV_SoftBodyDeformer *GetReplica();
  void ProcessReplica() { m_bDynamic = false; }
  bool SkipVertexTransform() override { return true; }

private:
  RAS_MeshObject *m_pMeshObject;
  DV_GameObject *m_gameobj;
};
