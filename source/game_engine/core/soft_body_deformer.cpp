/*
 * Moves a mesh's vertices to follow a Bullet soft body. Apply() finds the body through the game
 * object's physics controller and copies node positions and normals into the mesh slot. After
 * objects are replicated, Relink() points the deformer at its new object and mesh.
 */
#include "DV_SoftBodyDeformer.h"

#include "DV_BulletPhysicsController.h"
#include "DV_GameObject.h"

#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"

#include "BulletSoftBody/btSoftBody.h"

// An object missing from the map clears both pointers, which makes Apply() return false from then
// on. Otherwise the new object's first mesh is used, or null if it has none.
void DV_SoftBodyDeformer::Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map)
{
  auto it = object_map.find(static_cast<SCA_IObject *>(m_gameobj));
  if (it == object_map.end()) {
    m_gameobj = nullptr;
    m_pMeshObject = nullptr;
    return;
  }
  m_gameobj = static_cast<DV_GameObject *>(it->second);
  m_pMeshObject = m_gameobj->GetMeshCount() > 0 ? m_gameobj->GetMesh(0) : nullptr;
}

bool DV_SoftBodyDeformer::Apply(RAS_IPolyMaterial *)
{
  if (m_gameobj == nullptr || m_pMeshObject == nullptr) {
    return false;
  }
  // With no controller, or one of another kind, the cast gives null and Apply() stops before
  // touching a vertex.
  auto *ctrl = dynamic_cast<DV_BulletPhysicsController *>(m_gameobj->GetPhysicsController());
  btSoftBody *soft = ctrl != nullptr ? ctrl->GetSoftBody() : nullptr;
  if (soft == nullptr) {
    return false;
  }
  Update();
  RAS_MeshMaterialEntry *entry = m_pMeshObject->GetMaterialEntry(0);
  RAS_MeshSlot *slot = entry != nullptr ? entry->m_slots.Find(m_gameobj) : nullptr;
  if (slot == nullptr) {
    return false;
  }
  const btSoftBody::tNodeArray &nodes = soft->m_nodes;
  RAS_MeshSlot::iterator it;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    for (int i = it.startvertex; i < it.endvertex; i++) {
      RAS_MeshVertex &v = it.vertex[i];
      const int node = v.getSoftBodyIndex();
      /* Vertices the mapping never reached keep their place. */
      if (node < 0 || node >= nodes.size()) {
        continue;
      }
      const btVector3 &p = nodes[node].m_x;
      const btVector3 &n = nodes[node].m_n;
      const float xyz[3] = {float(p.x()), float(p.y()), float(p.z())};
      v.SetXYZ(xyz);
      v.SetNormal(MT_Vector3(n.x(), n.y(), n.z()));
    }
  }
  return true;
}

DV_SoftBodyDeformer *DV_SoftBodyDeformer::GetReplica()
{
  // The copy starts with this deformer's own object and mesh pointers; Relink() is what exchanges
  // them.
  DV_SoftBodyDeformer *replica = new DV_SoftBodyDeformer(*this);
  replica->ProcessReplica();
  return replica;
}
