/* One vertex record of a game mesh as scripts see it; edits mark the mesh modified so that the
 * rasterizer refreshes it. */
#pragma once

#include "DV_MeshPartValue.h"

class DV_MeshProxy;
class RAS_MeshVertex;

class DV_VertexProxy : public DV_MeshPartValue
{
public:
  GUARDED_CLASS_ALLOC("DV_VertexProxy")

  DV_VertexProxy(DV_MeshProxy *mesh, RAS_MeshVertex *vertex);

  RAS_MeshVertex *GetVertex() const { return m_vertex; }
  /* After an edit. */
  void MarkMeshModified();

  const TextString &AsText() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_MeshProxy *m_mesh;
  RAS_MeshVertex *m_vertex;
};
