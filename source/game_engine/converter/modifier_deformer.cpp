/*
 * Runs an object's modifier stack on its deformed vertices and hands the resulting derived mesh to
 * the object's mesh slots for drawing. Apply calls Update, which lets the shape deformer work
 * first and then rebuilds the derived mesh if needed. Replicas share one derived mesh through a
 * counter on the heap, so a deformer gives its mesh up through ReleaseDerivedMesh.
 */
#include "QV_ModifierDeformer.h"

#include "PHY_IGraphicController.h"

#include "QV_DeformableGameObject.h"

#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"

#include "QKE_DerivedMesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"

#include "MEM_guardedalloc.h"

#include "modifier_types.h"
#include "object_types.h"

namespace
{

constexpr CustomDataMask kGameMeshMask = CustomDataMask(0x81C7F);

} // namespace

QV_ModifierDeformer::QV_ModifierDeformer(QV_DeformableGameObject *owner, Scene *scene,
                                         Object *object, RAS_MeshObject *mesh)
    : QV_ShapeDeformer(owner, object, mesh), m_scene(scene)
{
  m_recalcNormal = false;
}

QV_ModifierDeformer::QV_ModifierDeformer(QV_DeformableGameObject *owner, Scene *scene,
                                         Object *object, Object *matrix_source,
                                         RAS_MeshObject *mesh, bool release_armature,
                                         QV_ArmatureObject *armature)
    : QV_ShapeDeformer(owner, object, matrix_source, mesh, release_armature, false, armature),
      m_scene(scene)
{
}

QV_ModifierDeformer::~QV_ModifierDeformer()
{
  ReleaseDerivedMesh();
}

bool QV_ModifierDeformer::HasCompatibleModifier(Object *object)
{
  for (ModifierData *md = static_cast<ModifierData *>(object->modifiers.first); md;
       md = md->next) {
    if ((md->mode & MOD_MODE_REALTIME) && !QKE_modifier_depends_on_time(md)) {
      return true;
    }
  }
  return false;
}

// Gives up this deformer's share; the last one frees the mesh. With an original and one replica
// the count is 2: the first release leaves 1 and only clears the pointers, the second reaches 0
// and frees mesh and counter.
void QV_ModifierDeformer::ReleaseDerivedMesh()
{
  if (m_dm != nullptr && --*m_dmShares == 0) {
    // Update cleared this flag to keep the mesh, so it must be set again or release would not free
    // the mesh itself.
    m_dm->freeOnRelease = 1;
    m_dm->release(m_dm);
    MEM_free_block(m_dmShares);
  }
  m_dm = nullptr;
  m_dmShares = nullptr;
}

bool QV_ModifierDeformer::Update()
{
  const bool deformed = QV_ShapeDeformer::Update();
  // Without a new deformation, a second call in the same frame stops here, so the stack runs once
  // however many materials ask.
  if (m_gameobj == nullptr ||
      (!deformed && m_gameobj->GetLastFrame() == m_lastModifierUpdate)) {
    return false;
  }
  // A mesh that is not dynamic keeps its first result; later calls only refresh the frame stamp.
  if (m_dm == nullptr || m_bDynamic) {
    /* A replaced mesh is not the object's data yet; the stack must run on it. */
    void *data = m_objMesh->data;
    m_objMesh->data = m_bmesh;
    DerivedMesh *dm = QKE_mesh_derived_without_virtual(m_scene, m_objMesh, m_transverts,
                                                       kGameMeshMask);
    m_objMesh->data = data;
    ReleaseDerivedMesh();
    if (dm != nullptr) {
      int *shares = static_cast<int *>(MEM_alloc_block(sizeof(int), "QV_ModifierDeformer shares"));
      /* Kept across frames: the release below only drops the temporary layers. */
      dm->freeOnRelease = 0;
      dm->release(dm);
      *shares = 1;
      m_dm = dm;
      m_dmShares = shares;
      /* The stack may move the mesh: culling follows what is drawn. */
      if (PHY_IGraphicController *controller = m_gameobj->GetGraphicController()) {
        float lower[3] = {1e30f, 1e30f, 1e30f}, upper[3] = {-1e30f, -1e30f, -1e30f};
        dm->minMax(dm, lower, upper);
        controller->SetLocalBounds(lower, upper);
      }
    }
  }
  m_lastModifierUpdate = m_gameobj->GetLastFrame();
  return true;
}

bool QV_ModifierDeformer::Apply(RAS_IPolyMaterial *)
{
  if (!Update() || m_dm == nullptr) {
    return false;
  }
  // Fills the slots of all materials at once, so Apply may return false for the other materials in
  // the same frame.
  for (RAS_MeshMaterialEntry &entry : m_pMeshObject->GetMaterials()) {
    RAS_MeshSlot *slot = entry.m_slots.Find(m_gameobj);
    if (slot != nullptr) {
      slot->m_pDerivedMesh = m_dm;
    }
  }
  return true;
}

QV_MeshDeformer *QV_ModifierDeformer::GetReplica()
{
  QV_ModifierDeformer *replica = new QV_ModifierDeformer(*this);
  replica->ProcessReplica();
  return replica;
}

void QV_ModifierDeformer::ProcessReplica()
{
  QV_ShapeDeformer::ProcessReplica();
  if (m_dm != nullptr) {
    // The copy constructor copied both pointers without counting, so the new share is added here.
    ++*m_dmShares;
  }
  m_lastModifierUpdate = -1.0;
}
