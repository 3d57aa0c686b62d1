/* The "DV_GameObject" script type record, and script values read as game objects. */
#include "DV_ActiveScene.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "ScriptAttributeDef.h"

static ScriptAttributeDef game_object_attributes[] = {SCRIPT_ATTRIBUTE_NULL};

PyTypeObject *DV_GameObject::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "DV_GameObject", SCA_IObject::ScriptType(), nullptr,
                    game_object_attributes);
  }
  return &type;
}

PyTypeObject *DV_GameObject::TypeRecord()
{
  return ScriptType();
}

bool DV_ConvertToGameObject(PyObject *value, DV_GameObject **object, bool none_ok,
                            const char *prefix)
{
  if (value == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s, python pointer NULL, should never happen", prefix);
    *object = nullptr;
    return false;
  }
  if (value == Py_None) {
    *object = nullptr;
    if (none_ok) {
      return true;
    }
    PyErr_Format(PyExc_TypeError,
                 "%s, expected DV_GameObject or a DV_GameObject name, None is invalid", prefix);
    return false;
  }
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    DV_Scene *scene = DV_GetActiveScene();
    CValue *found = (scene != nullptr && name != nullptr) ?
                        scene->GetObjectList()->FindByName(name) :
                        nullptr;
    *object = static_cast<DV_GameObject *>(found);
    if (found != nullptr) {
      return true;
    }
    PyErr_Format(PyExc_ValueError,
                 "%s, requested name \"%s\" did not match any DV_GameObject in this scene",
                 prefix, name != nullptr ? name : "");
    return false;
  }
  if (PyObject_TypeCheck(value, DV_GameObject::ScriptType())) {
    *object = static_cast<DV_GameObject *>(PyObjectPlus::ProxyEngineObject(value));
    if (*object != nullptr) {
      return true;
    }
    PyErr_Format(PyExc_SystemError,
                 "%s, Quorvix Game Engine data has been freed, cannot use this python variable",
                 prefix);
    return false;
  }
  *object = nullptr;
  PyErr_Format(PyExc_TypeError,
               none_ok ? "%s, expect a DV_GameObject, a string or None" :
                         "%s, expect a DV_GameObject or a string",
               prefix);
  return false;
}
