/* One polygon of a game mesh as scripts see it. */
#pragma once

#include "DV_MeshPartValue.h"

class RAS_Polygon;

class DV_PolyProxy : public DV_MeshPartValue
{
public:
  GUARDED_CLASS_ALLOC("DV_PolyProxy")

  DV_PolyProxy(RAS_MeshObject *mesh, RAS_Polygon *polygon);

  RAS_Polygon *GetPolygon() const { return m_polygon; }

  const TextString &AsText() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  RAS_Polygon *m_polygon; /* the mesh's */
};
