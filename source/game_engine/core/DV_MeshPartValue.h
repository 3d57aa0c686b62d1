/* What the mesh, polygon and vertex proxies share: values scripts hold that take no part in
 * expressions (no operators, number -1, no replica, a fixed name), kept on the game mesh they
 * come from and freed data once it is gone. */
#pragma once

#include "RAS_MeshReference.h"
#include "Value.h"

#include "ScriptAttributeDef.h"

class DV_MeshPartValue : public CValue
{
public:
  explicit DV_MeshPartValue(RAS_MeshObject *mesh) : m_mesh(mesh) {}

  /* Null once the mesh is gone. */
  RAS_MeshObject *GetMesh() const { return m_mesh.Get(); }
  bool IsEngineDataValid() override { return m_mesh.Get() != nullptr; }

  CValue *Calc(VALUE_OPERATOR, CValue *) override { return nullptr; }
  CValue *CalcFinal(VALUE_DATA_TYPE, VALUE_OPERATOR, CValue *) override { return nullptr; }
  double AsNumber() override { return -1.0; }
  const TextString &ValueName() override { return AsText(); }
  void SetValueName(const char *) override {}
  CValue *MakeReplica() override { return nullptr; }

private:
  RAS_MeshReference m_mesh;
};

/* An attribute listed for scripts that look, whose value comes through a method. */
#define DV_MESH_PART_PLACEHOLDER(name) \
  { \
    name, SCRIPT_ATTR_DUMMY, SCRIPT_ATTR_RO, 0, 0, 0.f, 0.f, false, false, 0, 0, 1, nullptr, \
        nullptr, nullptr, {} \
  }
