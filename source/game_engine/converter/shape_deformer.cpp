/*
 * Mixes the mesh's shape keys into the deformed vertices and then lets the skin deformer bend the
 * result with the armature. Update compares the owner's last frame and the armature's last action
 * time with the stored stamps to decide which stage runs, and -1 in a stamp forces its stage to
 * run again. The keys must come first, because skinning works in place on the mixed positions.
 */
#include "QV_ShapeDeformer.h"

#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"

#include "RAS_MeshObject.h"

#include "QKE_key.h"

#include "ipo_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "object_types.h"

namespace
{

constexpr short kCurveMuted = short(0x8000);
// The low byte holds the first letter: 65 + 82 * 256 = 21057.
constexpr short kArmatureBlock = 21057; /* "AR" */

} // namespace

QV_ShapeDeformer::QV_ShapeDeformer(QV_DeformableGameObject *owner, Object *object,
                                   RAS_MeshObject *mesh)
    : QV_SkinDeformer(owner, object, mesh, nullptr)
{
}

QV_ShapeDeformer::QV_ShapeDeformer(QV_DeformableGameObject *owner, Object *object,
                                   Object *matrix_source, RAS_MeshObject *mesh,
                                   bool release_armature, bool recalc_normals,
                                   QV_ArmatureObject *armature)
    : QV_SkinDeformer(owner, object, matrix_source, mesh, release_armature, recalc_normals,
                      armature)
{
}

// Collects the unmuted key curves driven by this armature and tells whether there are any. The
// list is rebuilt on each call and holds pointers into the key's own curve list, so it must not
// outlive those curves.
bool QV_ShapeDeformer::LoadShapeDrivers(Object *armature)
{
  m_shapeDrivers.clear();
  Key *key = m_bmesh->key;
  if (key == nullptr || key->ipo == nullptr) {
    return false;
  }
  for (IpoCurve *icu = static_cast<IpoCurve *>(key->ipo->curve.first); icu; icu = icu->next) {
    const IpoDriver *driver = icu->driver;
    if (driver != nullptr && !(icu->flag & kCurveMuted) && driver->type == 0 &&
        driver->ob == armature && driver->blocktype == kArmatureBlock) {
      m_shapeDrivers.push_back(icu);
    }
  }
  return !m_shapeDrivers.empty();
}

bool QV_ShapeDeformer::Update()
{
  /* A pose that drives the keys forces the key mix, even without a shape action. */
  if (!m_shapeDrivers.empty() && m_armobj != nullptr &&
      m_armobj->LastActionTime() != m_lastArmaUpdate) {
    m_armobj->PushGamePose();
    m_lastShapeUpdate = -1.0;
    m_armobj->PopGamePose();
    m_bDynamic = true;
  }
  bool shape_pass = false;
  if (m_gameobj != nullptr && m_gameobj->GetLastFrame() != m_lastShapeUpdate) {
    shape_pass = true;
    m_pMeshObject->RefreshWeightCache(m_objMesh);
    if (m_bmesh->key != nullptr) {
      VerifyStorage();
      if (m_transverts != nullptr) {
        QKE_key_mix_relative_range(0, m_bmesh->totvert, m_bmesh->totvert,
                                   &m_transverts[0][0], m_bmesh->key, nullptr, KEY_MODE_DUMMY);
        m_bDynamic = true;
      }
    }
    m_lastShapeUpdate = m_gameobj->GetLastFrame();
    // New key positions have lost the old skinning, so the armature stage must run even if the
    // pose's time has not moved.
    m_lastArmaUpdate = -1.0;
  }
  const bool shape_applied = shape_pass && m_bDynamic;
  const bool skinned = UpdateInternal(shape_applied);
  // UpdateInternal recalculates normals only when it skins; a mix without skinning has to do it
  // here.
  if (!skinned && shape_applied) {
    if (m_recalcNormal) {
      RecalcNormals();
    }
    return true;
  }
  return skinned;
}

QV_MeshDeformer *QV_ShapeDeformer::GetReplica()
{
  QV_ShapeDeformer *replica = new QV_ShapeDeformer(*this);
  replica->ProcessReplica();
  return replica;
}

void QV_ShapeDeformer::ProcessReplica()
{
  QV_SkinDeformer::ProcessReplica();
  // The base call has reset the armature stamp; this does the same for the keys.
  m_lastShapeUpdate = -1.0;
}
