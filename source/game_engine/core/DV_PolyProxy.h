/* One polygon of a game mesh as scripts see it; freed data once the mesh is gone. */
#pragma once

#include "DV_MeshPartValue.h"
#include "RAS_MeshReference.h"

class RAS_Polygon;

class DV_PolyProxy : public DV_MeshPartValue
{
public:
  GUARDED_CLASS_ALLOC("DV_PolyProxy")

  DV_PolyProxy(RAS_MeshObject *mesh, RAS_Polygon *polygon);

  RAS_MeshObject *GetMesh() const { return m_mesh.Get(); }
  bool IsEngineDataValid() override { return m_mesh.Get() != nullptr; }
  RAS_Polygon *GetPolygon() const { return m_polygon; }

  const TextString &AsText() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  RAS_MeshReference m_mesh;
  RAS_Polygon *m_polygon; /* the mesh's */
};
