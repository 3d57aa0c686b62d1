/* The "DV_GameObject" script type record, and script values read as game objects. */
#include "DV_ActiveScene.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "DV_ScriptValueToObject.h"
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

PyObjectPlus *DV_ScriptValueToObject(PyObject *value, bool none_ok, const char *prefix,
                                     const char *kind, PyTypeObject *type,
                                     PyObjectPlus *(*find)(DV_Scene *scene, const char *name),
                                     bool *ok)
{
  *ok = false;
  if (value == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s, python pointer NULL, should never happen", prefix);
    return nullptr;
  }
  if (value == Py_None) {
    if (none_ok) {
      *ok = true;
      return nullptr;
    }
    PyErr_Format(PyExc_TypeError, "%s, expected %s or a %s name, None is invalid", prefix, kind,
                 kind);
    return nullptr;
  }
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    DV_Scene *scene = DV_GetActiveScene();
    PyObjectPlus *found = (scene != nullptr && name != nullptr) ? find(scene, name) : nullptr;
    if (found != nullptr) {
      *ok = true;
      return found;
    }
    PyErr_Format(PyExc_ValueError, "%s, requested name \"%s\" did not match any %s in this scene",
                 prefix, name != nullptr ? name : "", kind);
    return nullptr;
  }
  if (PyObject_TypeCheck(value, type)) {
    PyObjectPlus *object = PyObjectPlus::ProxyEngineObject(value);
    if (object != nullptr) {
      *ok = true;
      return object;
    }
    PyErr_Format(PyExc_SystemError,
                 "%s, Quorvix Game Engine data has been freed, cannot use this python variable",
                 prefix);
    return nullptr;
  }
  PyErr_Format(PyExc_TypeError,
               none_ok ? "%s, expect a %s, a string or None" : "%s, expect a %s or a string", prefix,
               kind);
  return nullptr;
}

static PyObjectPlus *object_named(DV_Scene *scene, const char *name)
{
  return static_cast<DV_GameObject *>(scene->GetObjectList()->FindByName(name));
}

bool DV_ConvertToGameObject(PyObject *value, DV_GameObject **object, bool none_ok,
                            const char *prefix)
{
  bool ok;
  *object = static_cast<DV_GameObject *>(DV_ScriptValueToObject(
      value, none_ok, prefix, "DV_GameObject", DV_GameObject::ScriptType(), object_named, &ok));
  return ok;
}
