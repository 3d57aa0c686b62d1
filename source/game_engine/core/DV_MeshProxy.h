/* One game mesh as scripts see it; the mesh stays the converter's, and a proxy whose mesh was
 * freed (a library freed while a script held it) reports freed data. */
#pragma once

#include "DV_MeshPartValue.h"

class DV_MeshProxy : public DV_MeshPartValue
{
public:
  GUARDED_CLASS_ALLOC("DV_MeshProxy")

  explicit DV_MeshProxy(RAS_MeshObject *mesh);

  const TextString &AsText() override { return m_name; }

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  TextString m_name;
};

/* A mesh proxy (or a type derived from it) or a mesh name of the active scene into *mesh; none
 * when none_ok. False with a script error that starts with prefix. */
bool DV_ConvertScriptToMesh(PyObject *value, RAS_MeshObject **mesh, bool none_ok,
                            const char *prefix);

/* The game object's "meshes": a new list of new mesh proxies, one per mesh of the object. */
PyObject *DV_GameObjectMeshes(PyObjectPlus *object, const ScriptAttributeDef *);

class RAS_IPolyMaterial;
/* New reference to the script object of the game material holding material, or None (also
 * when material is null). */
PyObject *DV_PolyMaterialScriptObject(const RAS_IPolyMaterial *material);
