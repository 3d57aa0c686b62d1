/* The drawable form of one document mesh in a running game. The converter names it, adds its
 * polygons and vertices material by material, and every game object that shows it becomes a
 * user through AddClientSlots. Per material the mesh keeps a base slot that owns the built
 * arrays; users get copies of it in the same bucket. */
#pragma once

#include "GuardedAllocation.h"
#include "MT_Point3.h"
#include "MT_Vector2.h"
#include "MT_Vector3.h"
#include "MT_Vector4.h"
#include "MT_Xform.h"
#include "RAS_MeshMaterialEntry.h"
#include "RAS_MeshReference.h"
#include "TextString.h"

#include <cstdint>
#include <list>
#include <vector>

class RAS_Deformer;
class RAS_IPolyMaterial;
class RAS_MaterialBucket;
class RAS_MeshSlot;
class RAS_MeshVertex;
class RAS_Polygon;
class RAS_PrimitiveArray;
class SG_QList;
struct Mesh;
struct Object;

/* Where a source vertex was placed. */
struct RAS_SharedVertexRef {
  RAS_PrimitiveArray *m_darray;
  int m_offset;
};

class RAS_MeshObject
{
public:
  GUARDED_CLASS_ALLOC("RAS_MeshObject")

  /* mesh may be null; its shape keys size the weight cache. */
  explicit RAS_MeshObject(Mesh *mesh);
  RAS_MeshObject(const RAS_MeshObject &) = delete;
  RAS_MeshObject &operator=(const RAS_MeshObject &) = delete;
  /* Frees the key blocks' cached weights and the polygons; the slots belong to the buckets. */
  virtual ~RAS_MeshObject();

  void SetName(const char *name) { m_name = name; }
  const TextString &GetName() const { return m_name; }
  Mesh *GetMesh() const { return m_mesh; }

  int NumMaterials() const { return int(m_materials.size()); }
  /* Null when index is not below NumMaterials. */
  RAS_MeshMaterialEntry *GetMaterialEntry(int index);
  /* The first entry whose bucket holds this very material; null when none. */
  RAS_MeshMaterialEntry *GetMaterialEntry(const RAS_IPolyMaterial *material);
  /* Empty texts when there is no such entry. */
  TextString GetTextureName(int index);
  TextString GetMaterialName(int index);
  std::list<RAS_MeshMaterialEntry> &GetMaterials() { return m_materials; }

  int NumPolygons() const { return int(m_polygons.size()); }
  /* index must be below NumPolygons. */
  RAS_Polygon *GetPolygon(int index) const { return m_polygons[index]; }

  /* Sizes the shared-vertex map to the document mesh's vertex count before vertices are added. */
  void SizeSharedVertexMap(int count) { m_sharedvertex_map.resize(count > 0 ? size_t(count) : 0); }
  int SharedVertexMapSize() const { return int(m_sharedvertex_map.size()); }

  virtual RAS_Polygon *AddPolygon(RAS_MaterialBucket *bucket, int numverts);
  /* Shares a placed vertex of the same source index and array when it is close to this one;
   * the corner's offset in its array. A source index beyond the map grows the map; a negative
   * one is never shared. */
  virtual int AddVertex(RAS_Polygon *poly, int i, const MT_Point3 &xyz, const MT_Vector2 &uv,
                        const MT_Vector2 &uv2, const MT_Vector4 &tangent, uint32_t rgba,
                        const MT_Vector3 &normal, bool flat, int origindex);
  /* Copies each material's base slot for the client and queues the copies on head. */
  virtual void AddClientSlots(void *clientobj, SG_QList *head, RAS_Deformer *deformer);
  void RemoveClientSlots(void *clientobj);
  /* Takes the base slots (and any user slot left) out of their buckets, for a mesh destroyed
   * while buckets it shares with other meshes stay, or out of only that bucket, for a bucket
   * destroyed while the mesh stays: the mesh then no longer has that material nor its
   * polygons, whose vertices went with the slots. */
  void RemoveFromBuckets(const RAS_MaterialBucket *only = nullptr);

  /* Vertices of the material's base slot; the material must belong to this mesh. */
  int GetVertexArrayLength(const RAS_IPolyMaterial *material);
  /* Null when the entry or the vertex does not exist. */
  RAS_MeshVertex *GetVertex(unsigned int matid, unsigned int index);
  /* The first vertex placed for source vertex origindex; null when none was. */
  const float *GetSharedVertexPosition(int origindex) const;
  void SetVertexColour(const RAS_IPolyMaterial *material, const MT_Vector4 &rgba);

  void CommitModifications(int drawingmode);
  bool MeshModified() const { return m_bMeshModified; }
  void SetMeshModified(bool modified) { m_bMeshModified = modified; }

  /* Sorts the slot's triangles and quads back to front along the transform's third row (the
   * camera's depth axis). Equal depths keep their order, so frames are reproducible. */
  void SortPolygonsByDepth(RAS_MeshSlot *slot, const MT_Xform &transform);
  /* Caches, per shape key naming a vertex group of ob, that group's weight of every vertex. */
  void RefreshWeightCache(Object *ob);

  int WeightCacheIndex(int keyblock) const { return m_cacheWeightIndex[size_t(keyblock)]; }

private:
  friend class RAS_MeshReference;

  /* The polygons drawn by the bucket are detached, the shared vertices in the arrays dropped
   * and references into the arrays let go; before the arrays themselves go. */
  void DropPolygonsOf(const RAS_MaterialBucket *bucket,
                      const std::vector<RAS_PrimitiveArray *> &arrays);

  struct PolygonDepth {
    float m_z;
    int m_index[4];
  };

  bool m_bModified = true;
  bool m_bMeshModified = true;
  TextString m_name;
  std::vector<RAS_Polygon *> m_polygons;
  std::vector<int> m_cacheWeightIndex;
  std::list<RAS_MeshMaterialEntry> m_materials;
  Mesh *m_mesh;
  std::vector<std::vector<RAS_SharedVertexRef>> m_sharedvertex_map;
  SG_DList m_references; /* every RAS_MeshReference to this mesh */
};
