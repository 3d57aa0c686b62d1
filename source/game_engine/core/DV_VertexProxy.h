/* One vertex record of a game mesh as scripts see it; edits mark the mesh modified so that the
 * rasterizer refreshes it. It holds the mesh itself, not the mesh proxy it came from, which
 * scripts may drop first; freed data once the mesh, or the array holding the vertex, is gone. */
#pragma once

#include "DV_MeshPartValue.h"

class RAS_MeshVertex;

class DV_VertexProxy : public DV_MeshPartValue
{
public:
  GUARDED_CLASS_ALLOC("DV_VertexProxy")

  DV_VertexProxy(RAS_MeshObject *mesh, RAS_MeshVertex *vertex);

  RAS_MeshVertex *GetVertex() const { return m_vertex.GetVertex(); }
  bool IsEngineDataValid() override { return m_vertex.GetVertex() != nullptr; }
  /* After an edit. */
  void MarkMeshModified();

  const TextString &AsText() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  RAS_MeshVertexReference m_vertex; /* in one of the mesh's arrays */
};
