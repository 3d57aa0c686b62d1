/* A game mesh held by something that may outlive it (the script proxies of a mesh, its
 * polygons and vertices): the mesh clears every reference to it when it is destroyed, so the
 * holder finds null instead of freed memory. */
#pragma once

#include "SG_DList.h"

#include <vector>

class RAS_MeshObject;
class RAS_MeshVertex;
class RAS_PrimitiveArray;

class RAS_MeshReference : public SG_DList
{
public:
  explicit RAS_MeshReference(RAS_MeshObject *mesh);
  RAS_MeshReference(const RAS_MeshReference &other) : RAS_MeshReference(other.m_mesh) {}
  RAS_MeshReference &operator=(const RAS_MeshReference &) = delete;

  /* Null once the mesh is gone. */
  RAS_MeshObject *Get() const { return m_mesh; }
  /* Holds mesh (may be null) instead. */
  void Reset(RAS_MeshObject *mesh);
  /* The mesh stays but these arrays of it went (a bucket freed with a library). */
  virtual void ArraysDropped(const std::vector<RAS_PrimitiveArray *> & /*arrays*/) {}

private:
  friend class RAS_MeshObject;
  RAS_MeshObject *m_mesh;
};

/* A vertex record of a game mesh held the same way: null, mesh and vertex, once the mesh or
 * the array holding the record is gone. */
class RAS_MeshVertexReference : public RAS_MeshReference
{
public:
  RAS_MeshVertexReference(RAS_MeshObject *mesh, RAS_MeshVertex *vertex)
      : RAS_MeshReference(mesh), m_vertex(vertex)
  {
  }

  RAS_MeshVertex *GetVertex() const { return Get() != nullptr ? m_vertex : nullptr; }
  void ArraysDropped(const std::vector<RAS_PrimitiveArray *> &arrays) override;

private:
  RAS_MeshVertex *m_vertex;
};
