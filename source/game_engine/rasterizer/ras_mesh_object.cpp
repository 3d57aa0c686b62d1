/*
 * Builds a mesh's drawing data and keeps what points into it consistent. A material entry ties a
 * bucket to a base slot holding the primitive arrays; AddPolygon picks the array, and the
 * AddVertex calls for that polygon fill it. AddClientSlots gives a client its own copies of the
 * base slots, and RemoveClientSlots takes them back. Polygons, the shared-vertex map and vertex
 * references hold raw pointers tied to the arrays, so RemoveFromBuckets clears them through
 * DropPolygonsOf before the slots go. Other methods look up or edit vertices, sort primitives by
 * depth and cache shape key weights.
 */
#include "RAS_MeshObject.h"

#include "RAS_Deformer.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"
#include "RAS_PrimitiveArray.h"

#include "MEM_guardedalloc.h"
#include "deform_types.h"
#include "key_types.h"
#include "listbase_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cstring>

// One entry per key block, in list order, so that position k in the cache belongs to the k-th
// block in RefreshWeightCache. -1 stands for no cached group.
RAS_MeshObject::RAS_MeshObject(Mesh *mesh) : m_mesh(mesh)
{
  if (mesh && mesh->key) {
    for (KeyBlock *kb = static_cast<KeyBlock *>(mesh->key->block.first); kb; kb = kb->next) {
      m_cacheWeightIndex.push_back(-1);
    }
  }
}

RAS_MeshReference::RAS_MeshReference(RAS_MeshObject *mesh) : m_mesh(mesh)
{
  if (mesh != nullptr) {
    mesh->m_references.AddBack(this);
  }
}

void RAS_MeshReference::Reset(RAS_MeshObject *mesh)
{
  // Leaves the old mesh's list first, as a reference can be linked into only one list at a time.
  Delink();
  m_mesh = mesh;
  if (mesh != nullptr) {
    mesh->m_references.AddBack(this);
  }
}

// Must run while the arrays still exist, as it compares the vertex address with each array's
// storage. An empty array spans no address, so it never causes a reset.
void RAS_MeshVertexReference::ArraysDropped(const std::vector<RAS_PrimitiveArray *> &arrays)
{
  for (const RAS_PrimitiveArray *array : arrays) {
    const RAS_MeshVertex *first = array->m_vertex.data();
    if (m_vertex >= first && m_vertex < first + array->m_vertex.size()) {
      Reset(nullptr);
      return;
    }
  }
}

RAS_MeshObject::~RAS_MeshObject()
{
  // Delinking moves First() on and so ends the loop. References that outlive the mesh then hold
  // null.
  while (SG_DList *first = m_references.First()) {
    first->Delink();
    static_cast<RAS_MeshReference *>(first)->m_mesh = nullptr;
  }
  // RefreshWeightCache hangs its weights on the key blocks of the Mesh, so the Mesh must still
  // exist here, and must not keep a pointer to freed memory.
  if (m_mesh && m_mesh->key) {
    for (KeyBlock *kb = static_cast<KeyBlock *>(m_mesh->key->block.first); kb; kb = kb->next) {
      if (kb->weights) {
        MEM_free_block(kb->weights);
        kb->weights = nullptr;
      }
    }
  }
  for (RAS_Polygon *poly : m_polygons) {
    delete poly;
  }
  m_sharedvertex_map.clear();
  m_polygons.clear();
  m_materials.clear();
}

RAS_MeshMaterialEntry *RAS_MeshObject::GetMaterialEntry(int index)
{
  if (index < 0 || index >= NumMaterials()) {
    return nullptr;
  }
  auto it = m_materials.begin();
  std::advance(it, index);
  return &*it;
}

RAS_MeshMaterialEntry *RAS_MeshObject::GetMaterialEntry(const RAS_IPolyMaterial *material)
{
  for (RAS_MeshMaterialEntry &entry : m_materials) {
    if (entry.m_bucket->GetBucketMaterial() == material) {
      return &entry;
    }
  }
  return nullptr;
}

TextString RAS_MeshObject::GetTextureName(int index)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(index);
  return entry ? TextString(entry->m_bucket->GetBucketMaterial()->GetTextureName())
               : TextString("");
}

TextString RAS_MeshObject::GetMaterialName(int index)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(index);
  return entry ? TextString(entry->m_bucket->GetBucketMaterial()->GetMaterialName())
               : TextString("");
}

/* A polygon goes to the base slot of its bucket's material (made on first use), into the
 * slot's first array of its kind with room. */
RAS_Polygon *RAS_MeshObject::AddPolygon(RAS_MaterialBucket *bucket, int numverts)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(bucket->GetBucketMaterial());
  if (entry == nullptr) {
    RAS_MeshSlot *slot = bucket->NewMeshSlot(numverts);
    // RemoveFromBuckets recognises this mesh's slots by m_mesh, in a bucket that other meshes may
    // share.
    slot->m_mesh = this;
    entry = &m_materials.emplace_back();
    entry->m_baseslot = slot;
    entry->m_bucket = bucket;
  }
  RAS_MeshSlot *slot = entry->m_baseslot;
  slot->SelectArrayFor(numverts);
  RAS_Polygon *poly = new RAS_Polygon(bucket, slot->m_currentArray, numverts);
  m_polygons.push_back(poly);
  return poly;
}

/* A vertex is shared only within one array and one source vertex: walk that source vertex's
 * placements in the current array for a close one, else append it and record the placement. */
int RAS_MeshObject::AddVertex(RAS_Polygon *poly, int i, const MT_Point3 &xyz, const MT_Vector2 &uv,
                              const MT_Vector2 &uv2, const MT_Vector4 &tangent, uint32_t rgba,
                              const MT_Vector3 &normal, bool flat, int origindex)
{
  const RAS_MeshVertex texvert(xyz, uv, uv2, tangent, rgba, normal, flat, origindex);
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(poly->GetMaterial()->GetBucketMaterial());
  RAS_MeshSlot *slot = entry->m_baseslot;
  // This is the array chosen by the last AddPolygon on this material. A polygon's vertices must be
  // added before the material's next polygon, or its offsets could refer to another array than the
  // one it stored.
  RAS_PrimitiveArray *darray = slot->m_currentArray;

  std::vector<RAS_SharedVertexRef> *shared = nullptr;
  // A negative origindex names no source vertex: the vertex is appended and never recorded for
  // sharing.
  if (origindex >= 0) {
    if (size_t(origindex) >= m_sharedvertex_map.size()) {
      m_sharedvertex_map.resize(size_t(origindex) + 1);
    }
    shared = &m_sharedvertex_map[size_t(origindex)];
    for (const RAS_SharedVertexRef &ref : *shared) {
      if (ref.m_darray != darray) {
        continue;
      }
      if (!darray->m_vertex[size_t(ref.m_offset)].IsCloseTo(texvert)) {
        continue;
      }
      // An invisible polygon still gets its vertices and offsets, so they can be read back, but
      // adds no indices for drawing.
      if (poly->IsVisible()) {
        slot->AddIndex(ref.m_offset);
      }
      poly->SetVertexOffset(i, ref.m_offset);
      return ref.m_offset;
    }
  }

  const int offset = slot->AddVertex(texvert);
  if (poly->IsVisible()) {
    slot->AddIndex(offset);
  }
  poly->SetVertexOffset(i, offset);
  if (shared) {
    shared->push_back(RAS_SharedVertexRef{darray, offset});
  }
  return offset;
}

void RAS_MeshObject::AddClientSlots(void *clientobj, SG_QList *head, RAS_Deformer *deformer)
{
  for (auto it = m_materials.begin(); it != m_materials.end(); ++it) {
    RAS_MeshMaterialEntry &entry = *it;
    RAS_IPolyMaterial *material = entry.m_bucket->GetBucketMaterial();
    /* A derived mesh draws all faces of one GLSL material index at once. */
    if (deformer && !deformer->UseVertexArray() &&
        (material->GetFlag() & RAS_IPolyMaterial::SHADER_GLSL)) {
      bool drawn_before = false;
      // Only the first entry of a material index gets a slot here: with GLSL entries of index 0,
      // 1, 0 the third is skipped, or its faces would be drawn twice.
      for (auto prev = m_materials.begin(); prev != it; ++prev) {
        const RAS_IPolyMaterial *other = prev->m_bucket->GetBucketMaterial();
        if ((other->GetFlag() & RAS_IPolyMaterial::SHADER_GLSL) &&
            other->GetMaterialIndex() == material->GetMaterialIndex()) {
          drawn_before = true;
          break;
        }
      }
      if (drawn_before) {
        continue;
      }
    }
    RAS_MeshSlot *ms = entry.m_bucket->CopyMeshSlot(entry.m_baseslot);
    ms->m_clientObj = clientobj;
    ms->AttachDeformer(deformer);
    entry.m_slots.Insert(clientobj, ms);
    if (!ms->IsQueued()) {
      head->QAddBack(ms);
    }
  }
}

void RAS_MeshObject::RemoveClientSlots(void *clientobj)
{
  for (RAS_MeshMaterialEntry &entry : m_materials) {
    if (RAS_MeshSlot *ms = entry.m_slots.Find(clientobj)) {
      entry.m_bucket->DeleteMeshSlot(ms);
      entry.m_slots.Remove(clientobj);
    }
  }
}

// Removes the entry of one bucket, or all entries when only is null, along with the base slot and
// the client copies this mesh has in the bucket.
void RAS_MeshObject::RemoveFromBuckets(const RAS_MaterialBucket *only)
{
  for (auto entry = m_materials.begin(); entry != m_materials.end();) {
    if (only != nullptr && entry->m_bucket != only) {
      ++entry;
      continue;
    }
    /* The base slot's arrays go with the slots: what points into them must not stay. */
    DropPolygonsOf(entry->m_bucket, entry->m_baseslot->m_displayArrays);
    std::list<RAS_MeshSlot> &slots = entry->m_bucket->GetMeshSlots();
    for (auto it = slots.begin(); it != slots.end();) {
      it = it->m_mesh == this ? slots.erase(it) : std::next(it);
    }
    entry = m_materials.erase(entry);
  }
}

void RAS_MeshObject::DropPolygonsOf(const RAS_MaterialBucket *bucket,
                                    const std::vector<RAS_PrimitiveArray *> &arrays)
{
  /* Detached where they are: a polygon is found by the index of its face (a deformed mesh's
   * drawing, a physics shape's faces, a ray's hit), which the others must keep. */
  for (RAS_Polygon *poly : m_polygons) {
    if (poly->GetMaterial() == bucket) {
      poly->Detach();
    }
  }
  // AddVertex and GetSharedVertexPosition follow m_darray directly, so a placement in a dropped
  // array must go. The map keeps its size; a source vertex left without placements has no position
  // to give.
  const auto gone = [&arrays](const RAS_SharedVertexRef &ref) {
    return std::find(arrays.begin(), arrays.end(), ref.m_darray) != arrays.end();
  };
  for (std::vector<RAS_SharedVertexRef> &refs : m_sharedvertex_map) {
    refs.erase(std::remove_if(refs.begin(), refs.end(), gone), refs.end());
  }
  /* A reference may let go of the mesh here: the next one is read first. */
  for (SG_DList *it = m_references.First(); it != nullptr && it != &m_references;) {
    SG_DList *next = it->Next();
    static_cast<RAS_MeshReference *>(it)->ArraysDropped(arrays);
    it = next;
  }
}

int RAS_MeshObject::GetVertexArrayLength(const RAS_IPolyMaterial *material)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(material);
  if (entry == nullptr) {
    return 0;
  }
  int length = 0;
  RAS_MeshSlot::iterator it;
  for (entry->m_baseslot->Begin(it); !entry->m_baseslot->IsEnd(it); entry->m_baseslot->Next(it)) {
    length += it.endvertex - it.startvertex;
  }
  return length;
}

// Counts index through the base slot's arrays in order: with arrays of 100 and 50 vertices, index
// 120 gives vertex 20 of the second. Adding vertices later may move the storage and leave the
// pointer stale.
RAS_MeshVertex *RAS_MeshObject::GetVertex(unsigned int matid, unsigned int index)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(int(matid));
  if (entry == nullptr) {
    return nullptr;
  }
  RAS_MeshSlot *slot = entry->m_baseslot;
  RAS_MeshSlot::iterator it;
  size_t remaining = index;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    const size_t length = size_t(it.endvertex - it.startvertex);
    if (remaining < length) {
      return &it.vertex[size_t(it.startvertex) + remaining];
    }
    remaining -= length;
  }
  return nullptr;
}

const float *RAS_MeshObject::GetSharedVertexPosition(int origindex) const
{
  if (origindex < 0 || size_t(origindex) >= m_sharedvertex_map.size() ||
      m_sharedvertex_map[size_t(origindex)].empty()) {
    return nullptr;
  }
  const RAS_SharedVertexRef &ref = m_sharedvertex_map[size_t(origindex)].front();
  return ref.m_darray->m_vertex[size_t(ref.m_offset)].getXYZ();
}

// Changes the base slot's arrays in place, so client slots that share them take the colour too,
// while slots given their own copy by AttachDeformer keep the old one.
void RAS_MeshObject::SetVertexColour(const RAS_IPolyMaterial *material, const MT_Vector4 &rgba)
{
  RAS_MeshMaterialEntry *entry = GetMaterialEntry(material);
  if (entry == nullptr) {
    return;
  }
  RAS_MeshSlot *slot = entry->m_baseslot;
  RAS_MeshSlot::iterator it;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    for (int i = it.startvertex; i < it.endvertex; i++) {
      it.vertex[i].SetRGBA(rgba);
    }
  }
}

void RAS_MeshObject::CommitModifications(int drawingmode)
{
  (void)drawingmode;
  if (m_bModified) {
    m_bModified = false;
    m_bMeshModified = true;
  }
}

/* Per array of the slot: record each primitive's offsets and its depth (the sort axis dotted
 * with the sum of its corners, summed in doubles), sort ascending, write the offsets back. */
void RAS_MeshObject::SortPolygonsByDepth(RAS_MeshSlot *slot, const MT_Xform &transform)
{
  // The translation is left out: every primitive of an array has n corners, so it would add the
  // same amount to each depth and could not change the order.
  const MT_Vector3 axis = transform.basis()[2];
  std::vector<PolygonDepth> depths;
  RAS_MeshSlot::iterator it;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    const int n = it.array->m_type;
    if (n == RAS_PrimitiveArray::LINE || n <= 0) {
      continue;
    }
    const int count = it.totindex / n;
    if (count <= 1) {
      continue;
    }
    depths.resize(size_t(count));
    for (int j = 0; j < count; j++) {
      PolygonDepth &rec = depths[size_t(j)];
      double x = 0.0, y = 0.0, z = 0.0;
      for (int k = 0; k < n; k++) {
        const int offset = it.index[j * n + k];
        rec.m_index[k] = offset;
        const float *xyz = it.vertex[offset].getXYZ();
        x += xyz[0];
        y += xyz[1];
        z += xyz[2];
      }
      rec.m_z = float(axis.x() * x + axis.y() * y + axis.z() * z);
    }
    // Depths -3, -8 and -5 end up as -8, -5, -3, farthest first for a view along negative z.
    // Stability keeps primitives of equal depth from swapping between sorts.
    std::stable_sort(depths.begin(), depths.end(),
                     [](const PolygonDepth &a, const PolygonDepth &b) { return a.m_z < b.m_z; });
    for (int j = 0; j < count; j++) {
      for (int k = 0; k < n; k++) {
        // The indices are rewritten in the array itself, so every slot that shares it gets the new
        // order. Offsets fit 16 bits because SelectArrayFor limits the array's size.
        it.index[j * n + k] = uint16_t(depths[size_t(j)].m_index[k]);
      }
    }
  }
}

// The position in defbase is the number that a vertex's weights carry in def_nr. Of two groups
// with the same name the first wins; -1 means none matches.
static int ras_vertex_group_index(Object *ob, const char *name)
{
  int index = 0;
  for (bDeformGroup *group = static_cast<bDeformGroup *>(ob->defbase.first); group;
       group = group->next, index++) {
    if (std::strcmp(group->name, name) == 0) {
      return index;
    }
  }
  return -1;
}

void RAS_MeshObject::RefreshWeightCache(Object *ob)
{
  if (m_mesh == nullptr || m_mesh->key == nullptr) {
    return;
  }
  size_t k = 0;
  for (KeyBlock *kb = static_cast<KeyBlock *>(m_mesh->key->block.first); kb; kb = kb->next, k++) {
    if (k >= m_cacheWeightIndex.size()) {
      m_cacheWeightIndex.push_back(-1);
    }
    const int group =
        (kb->vgroup[0] && m_mesh->dvert && ob) ? ras_vertex_group_index(ob, kb->vgroup) : -1;
    if (group >= 0) {
      // Weights are gathered again only when the group number differs from the cached one. -1
      // never equals a found group, so the first use always gathers them.
      if (m_cacheWeightIndex[k] != group) {
        if (kb->weights) {
          MEM_free_block(kb->weights);
        }
        kb->weights = MEM_calloc_array<float>(size_t(std::max(m_mesh->totvert, 0)), "weights");
        // A vertex outside the group keeps the 0 of the cleared allocation. For group 5, a vertex
        // with 0.7 in group 2 and 0.3 in group 5 gets 0.3.
        for (int v = 0; kb->weights && v < m_mesh->totvert; v++) {
          const MDeformVert &dvert = m_mesh->dvert[v];
          for (int w = 0; w < dvert.totweight; w++) {
            if (dvert.dw[w].def_nr == group) {
              kb->weights[v] = dvert.dw[w].weight;
              break;
            }
          }
        }
        m_cacheWeightIndex[k] = group;
      }
    } else {
      // Without a usable group the weights go, and -1 makes a later match count as a change.
      if (kb->weights) {
        MEM_free_block(kb->weights);
      }
      kb->weights = nullptr;
      m_cacheWeightIndex[k] = -1;
    }
  }
}
