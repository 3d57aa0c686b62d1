/*
 * Implements a game object whose meshes are changed by a deformer that it owns. The deformer is
 * handed to every mesh slot, so the slots and m_pDeformer have to agree; copying, relinking and
 * destruction each take care of that pointer. The object also decides which actuator may drive its
 * action in a frame and reports the current shape key weights.
 */
#include "QV_DeformableGameObject.h"

#include "QV_BlendedActuator.h"
#include "QV_MeshDeformer.h"

#include "DV_SoftBodyDeformer.h"

#include "RAS_MeshSlot.h"

#include "key_types.h"
#include "mesh_types.h"

QV_DeformableGameObject::QV_DeformableGameObject(Object *object, void *scene,
                                                 const SG_CallbackSet &callbacks)
    : DV_GameObject(scene, callbacks), m_objDocument(object)
{
  m_deformable = true;
}

// The deformer pointer is shared with the original only until MakeReplica replaces it. Both
// destructors delete their deformer, so a copy made any other way needs one of its own too.
QV_DeformableGameObject::QV_DeformableGameObject(const QV_DeformableGameObject &other)
    : DV_GameObject(other), m_pDeformer(other.m_pDeformer), m_lastframe(other.m_lastframe),
      m_objDocument(other.m_objDocument), m_activePriority(other.m_activePriority)
{
}

QV_DeformableGameObject::~QV_DeformableGameObject()
{
  /* The slots must not reach the deformer once it is gone. */
  RemoveMeshes();
  delete m_pDeformer;
}

RAS_Deformer *QV_DeformableGameObject::GetDeformer()
{
  return m_pDeformer;
}

// Takes ownership of the new deformer, which may be null, and does not delete the previous one.
void QV_DeformableGameObject::SetDeformer(RAS_Deformer *deformer)
{
  m_pDeformer = deformer;
  // The slots form a ring that starts at m_mesh_slots itself, so coming back to the head ends the
  // walk.
  for (SG_QList *q = m_mesh_slots.QFirst(); q != nullptr && q != &m_mesh_slots; q = q->QNext()) {
    static_cast<RAS_MeshSlot *>(q)->AttachDeformer(deformer);
  }
}

void QV_DeformableGameObject::RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  if (auto *mesh_deformer = dynamic_cast<QV_MeshDeformer *>(m_pDeformer)) {
    mesh_deformer->Relink(map);
  }
  else if (auto *soft = dynamic_cast<DV_SoftBodyDeformer *>(m_pDeformer)) {
    soft->Relink(map);
  }
  DV_GameObject::RelinkLogic(map);
}

CValue *QV_DeformableGameObject::MakeReplica()
{
  QV_DeformableGameObject *replica = new QV_DeformableGameObject(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  if (replica->m_pDeformer != nullptr) {
    /* Each copy owns its own deformer; a plain mesh deformer has none to give. */
    if (auto *mesh_deformer = dynamic_cast<QV_MeshDeformer *>(replica->m_pDeformer)) {
      QV_MeshDeformer *copy = mesh_deformer->GetReplica();
      if (copy != nullptr) {
        copy->SetOwner(replica);
      }
      // A null copy is stored as well: the replica then has no deformer, which is better than two
      // owners of one.
      replica->m_pDeformer = copy;
    }
    else if (auto *soft = dynamic_cast<DV_SoftBodyDeformer *>(replica->m_pDeformer)) {
      /* The copy's owner and mesh follow when the copy's logic is relinked. */
      replica->m_pDeformer = soft->GetReplica();
    }
  }
  return replica;
}

bool QV_DeformableGameObject::ClaimActionFrame(QV_BlendedActuator *actuator, short priority,
                                               double time)
{
  // A new time opens a new round: no owner, and a priority that ordinary claims can beat.
  if (time != m_lastframe) {
    m_lastframe = time;
    m_activePriority = 9999;
    m_activeAct = nullptr;
  }
  // Lower numbers win and equal ones replace the earlier claim. After A claims with 5, B with 7 is
  // refused and its mix progress is zeroed; C with 5 then takes over and A's is zeroed.
  if (m_activePriority < priority) {
    actuator->SetMixProgress(0.0f);
    return false;
  }
  if (m_activeAct != nullptr && m_activeAct != actuator) {
    m_activeAct->SetMixProgress(0.0f);
  }
  m_activeAct = actuator;
  m_activePriority = priority;
  m_lastframe = time;
  return true;
}

// Lists the current value of each key block in order, for relative keys only. False means there
// was nothing to list, and shape is then empty.
bool QV_DeformableGameObject::GetShape(std::vector<float> &shape)
{
  shape.clear();
  if (auto *mesh_deformer = dynamic_cast<QV_MeshDeformer *>(m_pDeformer)) {
    Mesh *mesh = mesh_deformer->GetMesh();
    if (mesh != nullptr && mesh->key != nullptr && mesh->key->type == KEY_RELATIVE) {
      for (KeyBlock *kb = static_cast<KeyBlock *>(mesh->key->block.first); kb; kb = kb->next) {
        shape.push_back(kb->curval);
      }
    }
  }
  return !shape.empty();
}
