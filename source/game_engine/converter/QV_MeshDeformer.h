/* The deformer of a mesh object with vertex groups and no other deformation, and the base of
 * the skin, shape and modifier deformers: it keeps one deformed position and normal per
 * document vertex and writes them into the owner's mesh slots by each slot vertex's source
 * index. */
#pragma once

#include "RAS_Deformer.h"

#include <map>

class QV_DeformableGameObject;
class RAS_IPolyMaterial;
class RAS_MeshObject;
class SCA_IObject;
struct DerivedMesh;
struct Mesh;
struct Object;

class QV_MeshDeformer : public RAS_Deformer
{
public:
  GUARDED_CLASS_ALLOC("QV_MeshDeformer")

  QV_MeshDeformer(QV_DeformableGameObject *owner, Object *object, RAS_MeshObject *mesh);
  ~QV_MeshDeformer() override;

  virtual void Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map);
  bool Apply(RAS_IPolyMaterial *polymat) override;
  virtual bool Update() { return false; }
  virtual bool UpdateBuckets() { return false; }
  /* A plain mesh deformer has no replica: the copied owner shows the shared mesh. */
  virtual QV_MeshDeformer *GetReplica() { return nullptr; }
  virtual void ProcessReplica();
  virtual DerivedMesh *GetFinalMesh() { return nullptr; }
  RAS_MeshObject *GetRasMesh() const { return m_pMeshObject; }
  Mesh *GetMesh() const { return m_bmesh; }
  float (*GetTransVerts(int *count))[3]
  {
    *count = m_tvtot;
    return m_transverts;
  }
  void SetOwner(QV_DeformableGameObject *owner) { m_gameobj = owner; }

protected:
  QV_MeshDeformer(const QV_MeshDeformer &other) = default;

  /* Frees both arrays and allocates new ones when the document's vertex count changed. */
  void VerifyStorage();
  /* Positions (and normals when with_normals) of every slot vertex of the owner from the
   * deformed arrays; vertices whose source index lies outside them are left alone. */
  void WriteSlotVertices(bool with_normals);
  void RecalcNormals();

  RAS_MeshObject *m_pMeshObject;
  Mesh *m_bmesh;
  float (*m_transverts)[3] = nullptr;
  float (*m_transnors)[3] = nullptr;
  Object *m_objMesh;
  int m_tvtot = 0;
  QV_DeformableGameObject *m_gameobj;
  double m_lastDeformUpdate = -1.0;
};
