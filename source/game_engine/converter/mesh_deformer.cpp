/*
 * Writes mesh vertex positions and normals into the render vertices of one owner object. Apply
 * copies the document mesh's own positions, while WriteSlotVertices and RecalcNormals work from
 * the m_transverts and m_transnors arrays that VerifyStorage sizes. Those arrays are indexed by
 * document vertex, and each render vertex finds its entry through getOrigIndex. Storage must be
 * verified and positions filled in before normals are recalculated.
 */
#include "QV_MeshDeformer.h"

#include "QV_DeformableGameObject.h"

#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"
#include "RAS_PrimitiveArray.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <cmath>
#include <cstring>

// object must be a mesh object, because its data is cast to Mesh without a check.
QV_MeshDeformer::QV_MeshDeformer(QV_DeformableGameObject *owner, Object *object,
                                 RAS_MeshObject *mesh)
    : m_pMeshObject(mesh), m_bmesh(static_cast<Mesh *>(object->data)), m_objMesh(object),
      m_gameobj(owner)
{
}

/* Storage that was never needed is null, which the allocator reports. */
static void free_storage(float (*&array)[3])
{
  if (array != nullptr) {
    MEM_free_block(array);
    // The pointer is taken by reference, so the member itself becomes null. Later null tests and
    // repeated frees rely on that.
    array = nullptr;
  }
}

static inline bool source_ok(int source, int count)
{
  // Rejects negative indices as well as those past the end, so callers can index the document
  // arrays directly.
  return source >= 0 && source < count;
}

/* visit (array iterator) for each vertex array of the owner's slots of the mesh. */
template<typename Visit>
static void for_each_owner_array(RAS_MeshObject *mesh, QV_DeformableGameObject *owner, Visit visit)
{
  for (RAS_MeshMaterialEntry &entry : mesh->GetMaterials()) {
    RAS_MeshSlot *slot = entry.m_slots.Find(owner);
    if (slot == nullptr) {
      continue;
    }
    RAS_MeshSlot::iterator it;
    for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
      visit(it);
    }
  }
}

/* visit (vertex, source index) for each vertex of the owner's slots whose document vertex lies
 * below count. */
template<typename Visit>
static void for_each_owner_vertex(RAS_MeshObject *mesh, QV_DeformableGameObject *owner, int count,
                                  Visit visit)
{
  for_each_owner_array(mesh, owner, [&](RAS_MeshSlot::iterator &it) {
    for (int i = it.startvertex; i < it.endvertex; i++) {
      RAS_MeshVertex &v = it.vertex[i];
      const int source = v.getOrigIndex();
      if (source_ok(source, count)) {
        visit(v, source);
      }
    }
  });
}

QV_MeshDeformer::~QV_MeshDeformer()
{
  free_storage(m_transverts);
  free_storage(m_transnors);
}

void QV_MeshDeformer::Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map)
{
  // The map is keyed by SCA_IObject pointers, hence the cast before the lookup. An owner missing
  // from the map becomes null, after which Apply, WriteSlotVertices and RecalcNormals do nothing.
  auto it = object_map.find(static_cast<SCA_IObject *>(m_gameobj));
  m_gameobj = it != object_map.end() ? static_cast<QV_DeformableGameObject *>(it->second) :
                                       nullptr;
}

void QV_MeshDeformer::ProcessReplica()
{
  // Meant for a fresh copy whose pointers still refer to the source deformer's arrays. They are
  // dropped without being freed, otherwise both destructors would free the same blocks. The zero
  // count makes VerifyStorage allocate new ones once the mesh has vertices.
  m_lastDeformUpdate = -1.0;
  m_transverts = nullptr;
  m_transnors = nullptr;
  m_tvtot = 0;
  m_bDynamic = false;
}

bool QV_MeshDeformer::Apply(RAS_IPolyMaterial *)
{
  // Runs at most once per owner frame, since m_lastDeformUpdate records the frame last handled.
  if (m_gameobj == nullptr || !m_pMeshObject->MeshModified() ||
      m_gameobj->GetLastFrame() == m_lastDeformUpdate) {
    return false;
  }
  const MVert *mvert = m_bmesh->mvert;
  // Without a vertex array the count is 0, so no vertex is written, yet the frame is still
  // recorded and true returned.
  const int totvert = mvert ? m_bmesh->totvert : 0;
  for_each_owner_vertex(m_pMeshObject, m_gameobj, totvert,
                        [&](RAS_MeshVertex &v, int source) { v.SetXYZ(mvert[source].co); });
  m_lastDeformUpdate = m_gameobj->GetLastFrame();
  return true;
}

void QV_MeshDeformer::VerifyStorage()
{
  // Storage of the right size is kept with its contents. Going from 100 to 120 vertices frees both
  // arrays and allocates zeroed ones, so positions must be filled in again.
  if (m_tvtot == m_bmesh->totvert) {
    return;
  }
  free_storage(m_transverts);
  free_storage(m_transnors);
  /* A damaged document's mesh may count vertices it holds no array for: nothing to deform. */
  m_tvtot = m_bmesh->mvert != nullptr && m_bmesh->totvert > 0 ? m_bmesh->totvert : 0;
  if (m_tvtot > 0) {
    m_transverts = static_cast<float(*)[3]>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(m_tvtot), "QV_MeshDeformer vertices"));
    m_transnors = static_cast<float(*)[3]>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(m_tvtot), "QV_MeshDeformer normals"));
  }
}

void QV_MeshDeformer::WriteSlotVertices(bool with_normals)
{
  if (m_gameobj == nullptr || m_transverts == nullptr) {
    return;
  }
  // m_tvtot is the length of both arrays, so it is the right bound for source.
  for_each_owner_vertex(m_pMeshObject, m_gameobj, m_tvtot, [&](RAS_MeshVertex &v, int source) {
    v.SetXYZ(m_transverts[source]);
    if (with_normals) {
      v.SetNormal(MT_Vector3(m_transnors[source]));
    }
  });
}

static void face_normal(const float *p0, const float *p1, const float *p2, const float *p3,
                        float n[3])
{
  float a[3], b[3];
  for (int k = 0; k < 3; k++) {
    // A quad uses its two diagonals, a triangle two edges, and both follow the same winding. For
    // the unit square (0,0), (1,0), (1,1), (0,1) the diagonals are (-1,-1) and (1,-1), giving z =
    // 2, which is scaled to 1.
    if (p3 != nullptr) {
      a[k] = p0[k] - p2[k];
      b[k] = p1[k] - p3[k];
    }
    else {
      a[k] = p0[k] - p1[k];
      b[k] = p1[k] - p2[k];
    }
  }
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  const float len_sq = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // A collapsed face gets a zero normal instead of a division by nearly zero, so it adds nothing
  // to its vertices' sums.
  if (len_sq > 1e-35f) {
    const float inv = 1.0f / std::sqrt(len_sq);
    n[0] *= inv;
    n[1] *= inv;
    n[2] *= inv;
  }
  else {
    n[0] = n[1] = n[2] = 0.0f;
  }
}

void QV_MeshDeformer::RecalcNormals()
{
  if (m_gameobj == nullptr || m_transnors == nullptr) {
    return;
  }
  // The array serves as an accumulator, so sums from the previous call must be cleared first.
  std::memset(m_transnors, 0, sizeof(float[3]) * size_t(m_tvtot));
  for_each_owner_array(m_pMeshObject, m_gameobj, [&](RAS_MeshSlot::iterator &it) {
    // The primitive type doubles as its vertex count, which sets the loop's step. Other primitive
    // types are skipped.
    const int nvert = it.array->m_type;
    if (nvert != RAS_PrimitiveArray::TRIANGLE && nvert != RAS_PrimitiveArray::QUAD) {
      return;
    }
    for (int i = 0; i + nvert <= it.totindex; i += nvert) {
      RAS_MeshVertex *v[4] = {};
      bool ok = true;
      for (int k = 0; k < nvert; k++) {
        // One index outside the storage drops the whole polygon, because its normal needs every
        // corner.
        v[k] = &it.vertex[it.index[i + k]];
        ok = ok && source_ok(v[k]->getOrigIndex(), m_tvtot);
      }
      if (!ok) {
        continue;
      }
      float n[3];
      face_normal(m_transverts[v[0]->getOrigIndex()], m_transverts[v[1]->getOrigIndex()],
                  m_transverts[v[2]->getOrigIndex()],
                  nvert == 4 ? m_transverts[v[3]->getOrigIndex()] : nullptr, n);
      for (int k = 0; k < nvert; k++) {
        // Sums are kept per document vertex, so render vertices split from the same one still
        // shade smoothly together. Unit normals give each face equal weight whatever its area.
        float *acc = m_transnors[v[k]->getOrigIndex()];
        acc[0] += n[0];
        acc[1] += n[1];
        acc[2] += n[2];
      }
      // The first corner's flag decides for the whole polygon. Flat faces still add to the sums
      // above, which smooth neighbours use.
      if (v[0]->getFlag() & RAS_MeshVertex::FLAT) {
        for (int k = 0; k < nvert; k++) {
          v[k]->SetNormal(MT_Vector3(n));
        }
      }
    }
  });
  // Needs a second pass, since a sum is complete only after every array has been visited. Flat
  // vertices are left out to keep their face normal.
  for_each_owner_vertex(m_pMeshObject, m_gameobj, m_tvtot, [&](RAS_MeshVertex &v, int source) {
    if (!(v.getFlag() & RAS_MeshVertex::FLAT)) {
      v.SetNormal(MT_Vector3(m_transnors[source]));
    }
  });
}
