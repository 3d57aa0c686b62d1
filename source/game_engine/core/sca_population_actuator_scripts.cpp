/* Script types of the add-object, end-object and replace-mesh actuators. */
#include "DV_GameObject.h"
#include "DV_MeshProxy.h"
#include "DV_SCA_AddObjectActuator.h"
#include "DV_SCA_EndObjectActuator.h"
#include "DV_SCA_ReplaceMeshActuator.h"

#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

struct DV_AddObjectActuatorScript {
  static PyObject *GetObject(PyObjectPlus *self, const ScriptAttributeDef *)
  {
    DV_GameObject *source = static_cast<DV_SCA_AddObjectActuator *>(self)->m_source;
    return PyObjectPlus::SharedProxyOrNone(source);
  }

  static int SetObject(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
  {
    DV_GameObject *source = nullptr;
    if (!DV_ConvertToGameObject(value, &source, true,
                                "actuator.object = value: DV_SCA_AddObjectActuator"))
    {
      return 1;
    }
    static_cast<DV_SCA_AddObjectActuator *>(self)->SetSourceObject(source);
    return 0;
  }

  static PyObject *GetLastCreated(PyObjectPlus *self, const ScriptAttributeDef *)
  {
    DV_GameObject *last = static_cast<DV_SCA_AddObjectActuator *>(self)->m_last_created;
    return PyObjectPlus::SharedProxyOrNone(last);
  }

  static PyObject *InstantAddObject(PyObject *self, PyObject *)
  {
    auto *actuator =
        static_cast<DV_SCA_AddObjectActuator *>(PyObjectPlus::ProxyEngineObject(self));
    if (actuator == nullptr) {
      PyErr_SetString(PyExc_SystemError, FREED("DV_SCA_AddObjectActuator.InstantAddObject()"));
      return nullptr;
    }
    actuator->InstantAddObject();
    Py_RETURN_NONE;
  }

  static ScriptAttributeDef Attributes[];
};

ScriptAttributeDef DV_AddObjectActuatorScript::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("object", SCRIPT_ATTR_RW, DV_AddObjectActuatorScript::GetObject,
                              DV_AddObjectActuatorScript::SetObject),
    SCRIPT_ATTRIBUTE_FUNCTION("objectLastCreated", SCRIPT_ATTR_RO,
                              DV_AddObjectActuatorScript::GetLastCreated, nullptr),
    SCRIPT_ATTRIBUTE_INT_RW("time", 0, 2000, true, DV_SCA_AddObjectActuator, m_time),
    SCRIPT_ATTRIBUTE_FLOAT_VECTOR_RW("linearVelocity", -1e30f, 1e30f, DV_SCA_AddObjectActuator,
                                     m_linear_velocity, 3),
    SCRIPT_ATTRIBUTE_FLOAT_VECTOR_RW("angularVelocity", -1e30f, 1e30f, DV_SCA_AddObjectActuator,
                                     m_angular_velocity, 3),
    SCRIPT_ATTRIBUTE_NULL,
};

static PyMethodDef add_object_methods[] = {
    {"instantAddObject", DV_AddObjectActuatorScript::InstantAddObject, METH_NOARGS,
     "instantAddObject() : immediately add object without delay\n"},
    {nullptr, nullptr, 0, nullptr},
};

SCRIPT_TYPE_RECORD(DV_SCA_AddObjectActuator, SCA_ILogicBrick, add_object_methods, DV_AddObjectActuatorScript::Attributes)


SCRIPT_TYPE_RECORD(DV_SCA_EndObjectActuator, SCA_ILogicBrick, nullptr, nullptr)

static PyObject *replace_mesh_instant(PyObject *self, PyObject *)
{
  auto *actuator = static_cast<DV_SCA_ReplaceMeshActuator *>(PyObjectPlus::ProxyEngineObject(self));
  if (actuator == nullptr) {
    PyErr_SetString(PyExc_SystemError,
                    FREED("DV_SCA_ReplaceMeshActuator.instantReplaceMesh(...)"));
    return nullptr;
  }
  actuator->InstantReplaceMesh();
  Py_RETURN_NONE;
}

static PyMethodDef replace_mesh_methods[] = {
    {"instantReplaceMesh", replace_mesh_instant, METH_VARARGS,
     "instantReplaceMesh() : immediately replace mesh without delay\n"},
    {nullptr, nullptr, 0, nullptr},
};

static PyObject *replace_mesh_get_mesh(PyObjectPlus *self, const ScriptAttributeDef *)
{
  RAS_MeshObject *mesh = static_cast<DV_SCA_ReplaceMeshActuator *>(self)->GetMesh();
  if (mesh == nullptr) {
    Py_RETURN_NONE;
  }
  return (new DV_MeshProxy(mesh))->ProxyWithOwnership(true);
}

static int replace_mesh_set_mesh(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  RAS_MeshObject *mesh;
  if (!DV_ConvertScriptToMesh(value, &mesh, true,
                              "actuator.mesh = value: DV_SCA_ReplaceMeshActuator")) {
    return 1;
  }
  static_cast<DV_SCA_ReplaceMeshActuator *>(self)->SetMesh(mesh);
  return 0;
}

ScriptAttributeDef DV_SCA_ReplaceMeshActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("mesh", SCRIPT_ATTR_RW, replace_mesh_get_mesh,
                              replace_mesh_set_mesh),
    SCRIPT_ATTRIBUTE_BOOL_RW("useDisplayMesh", DV_SCA_ReplaceMeshActuator, m_use_display_mesh),
    SCRIPT_ATTRIBUTE_BOOL_RW("usePhysicsMesh", DV_SCA_ReplaceMeshActuator, m_use_physics_mesh),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_SCA_ReplaceMeshActuator, SCA_ILogicBrick, replace_mesh_methods, Attributes)
