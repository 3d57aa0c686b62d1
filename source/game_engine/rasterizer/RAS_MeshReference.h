/* A game mesh held by something that may outlive it (the script proxies of a mesh, its
 * polygons and vertices): the mesh clears every reference to it when it is destroyed, so the
 * holder finds null instead of freed memory. */
#pragma once

#include "SG_DList.h"

class RAS_MeshObject;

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

private:
  friend class RAS_MeshObject;
  RAS_MeshObject *m_mesh;
};
