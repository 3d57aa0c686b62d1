/* One face of a game mesh, kept for physics and scripts: where its corners lie in the primitive
 * array that draws it. */
#pragma once

#include "GuardedAllocation.h"

#include <cstdint>

class RAS_MaterialBucket;
class RAS_MeshObject;
class RAS_MeshVertex;
class RAS_PrimitiveArray;

class RAS_Polygon
{
public:
  GUARDED_CLASS_ALLOC("RAS_Polygon")

  enum {
    VISIBLE = 1, /* its corners are entered in the index list */
    COLLIDER = 2,
    TWOSIDE = 4,
  };

  RAS_Polygon(RAS_MaterialBucket *bucket, RAS_PrimitiveArray *array, int numvert);
  virtual ~RAS_Polygon() = default;

  int GetNumVertex() const { return m_numvert; }
  /* Keeps the low 16 bits. */
  void SetVertexOffset(int i, int offset) { m_offset[i] = uint16_t(offset); }
  int GetVertexOffset(int i) const { return m_offset[i]; }
  /* Corner i (0..3) in its array. */
  RAS_MeshVertex *GetVertex(int i) const;
  /* A vertex number unique over the mesh's first two arrays: the offset, plus the vertex count
   * of the first polygon's array when this polygon lies in another array. */
  int GetMeshVertexIndex(const RAS_MeshObject *mesh, int i) const;

  /* Both null once the bucket went while the mesh stays (its material's library was freed):
   * the polygon keeps its place in the mesh, neither drawn nor colliding, without vertices. */
  RAS_MaterialBucket *GetMaterial() const { return m_bucket; }
  RAS_PrimitiveArray *GetArray() const { return m_array; }
  void Detach()
  {
    m_bucket = nullptr;
    m_array = nullptr;
    m_polyflags &= ~(VISIBLE | COLLIDER);
  }

  bool IsVisible() const { return m_polyflags & VISIBLE; }
  bool IsCollider() const { return m_polyflags & COLLIDER; }
  bool IsTwoSided() const { return m_polyflags & TWOSIDE; }
  void SetVisible(bool on) { SetBit(VISIBLE, on); }
  void SetCollider(bool on) { SetBit(COLLIDER, on); }
  void SetTwoSided(bool on) { SetBit(TWOSIDE, on); }

private:
  void SetBit(uint16_t bit, bool on)
  {
    m_polyflags = on ? (m_polyflags | bit) : (m_polyflags & ~bit);
  }

  RAS_MaterialBucket *m_bucket;
  RAS_PrimitiveArray *m_array;
  uint16_t m_offset[4] = {0, 0, 0, 0};
  uint16_t m_numvert;
  uint16_t m_polyflags = 0;
};
