/*
 * Deforms a mesh's vertices by an armature's pose. UpdateInternal does the work when the
 * armature's action time differs from the stored stamp: it fills the vertex storage, deforms it in
 * place under the conversion matrix and stores the new stamp. Apply writes the vertices out only
 * after such an update. A deformer without an armature stays idle, and the armature's reference is
 * released here just when m_releaseobject says so.
 */
#include "QV_SkinDeformer.h"

#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"

#include "QKE_armature_deform.h"
#include "QVI_math_matrix.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

/* Weights come from the vertex groups, not the envelopes. */
static constexpr int DEFORM_VERTEX_GROUPS = 1;

QV_SkinDeformer::QV_SkinDeformer(QV_DeformableGameObject *owner, Object *object,
                                 RAS_MeshObject *mesh, QV_ArmatureObject *armature)
    : QV_MeshDeformer(owner, object, mesh), m_armobj(armature), m_releaseobject(false),
      m_recalcNormal(true)
{
  QVI_m4_copy(m_obmat, object->obmat);
}

// The matrix may come from another object than the one deformed, and release_armature hands the
// armature's reference to this deformer.
QV_SkinDeformer::QV_SkinDeformer(QV_DeformableGameObject *owner, Object *object,
                                 Object *matrix_source, RAS_MeshObject *mesh,
                                 bool release_armature, bool recalc_normals,
                                 QV_ArmatureObject *armature)
    : QV_MeshDeformer(owner, object, mesh), m_armobj(armature),
      m_releaseobject(release_armature), m_recalcNormal(recalc_normals)
{
  QVI_m4_copy(m_obmat, matrix_source->obmat);
}

QV_SkinDeformer::~QV_SkinDeformer()
{
  if (m_releaseobject && m_armobj != nullptr) {
    m_armobj->ReleaseReference();
  }
}

// An armature that is not in the map is dropped, so the deformer stops skinning instead of
// following the original's armature.
void QV_SkinDeformer::Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map)
{
  if (m_armobj != nullptr) {
    auto it = object_map.find(static_cast<SCA_IObject *>(m_armobj));
    m_armobj = it != object_map.end() ? static_cast<QV_ArmatureObject *>(it->second) : nullptr;
  }
  QV_MeshDeformer::Relink(object_map);
}

bool QV_SkinDeformer::UpdateInternal(bool shape_applied)
{
  if (m_armobj == nullptr || m_armobj->LastActionTime() == m_lastArmaUpdate) {
    return false;
  }
  // Deforming in place needs undeformed input, or each frame would bend the last one's result.
  // When shape_applied is set, the storage already holds the mixed keys, and copying the mesh
  // would erase them.
  if (!shape_applied) {
    VerifyStorage();
    for (int v = 0; m_transverts != nullptr && v < m_tvtot; v++) {
      for (int k = 0; k < 3; k++) {
        m_transverts[v][k] = m_bmesh->mvert[v].co[k];
      }
    }
  }
  // Leaves before the pose is pushed, so push and pop stay paired, and before the stamp is set, so
  // the next call tries again.
  if (m_transverts == nullptr) {
    return false;
  }
  m_armobj->PushGamePose();
  /* The deformation reads the mesh object's matrix: use the one it had at conversion. */
  float saved[4][4];
  QVI_m4_copy(saved, m_objMesh->obmat);
  QVI_m4_copy(m_objMesh->obmat, m_obmat);
  QKE_armature_deform_points(m_armobj->ArmatureDocumentObject(), m_objMesh, nullptr,
                             m_transverts, nullptr, m_tvtot, DEFORM_VERTEX_GROUPS,
                             nullptr, nullptr);
  // The matrix belongs to the document's object, so it is put back right after the deformation.
  QVI_m4_copy(m_objMesh->obmat, saved);
  if (m_recalcNormal) {
    RecalcNormals();
  }
  m_lastArmaUpdate = m_armobj->LastActionTime();
  m_armobj->PopGamePose();
  m_bDynamic = true;
  return true;
}

bool QV_SkinDeformer::Update()
{
  return UpdateInternal(false);
}

bool QV_SkinDeformer::Apply(RAS_IPolyMaterial *)
{
  if (!Update()) {
    return false;
  }
  WriteSlotVertices(false);
  return true;
}

QV_MeshDeformer *QV_SkinDeformer::GetReplica()
{
  QV_SkinDeformer *replica = new QV_SkinDeformer(*this);
  replica->ProcessReplica();
  return replica;
}

void QV_SkinDeformer::ProcessReplica()
{
  QV_MeshDeformer::ProcessReplica();
  // Forces the replica's first update to skin, whatever time the original had reached.
  m_lastArmaUpdate = -1.0;
  /* Only the original may hold the armature. */
  m_releaseobject = false;
}
