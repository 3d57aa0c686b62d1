/* The "DV_Scene" script type: the scene's lists and cameras, its draw callbacks, ending,
 * restarting, replacing and suspending it, and a per-scene dictionary through item access. */
#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_DravelEngine.h"
#include "DV_PopulationScript.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "ScriptAttributeDef.h"

#include <cfloat>

#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

namespace
{

// Attribute getters and setters are given the engine object itself, so a plain downcast is enough.
// The methods and the item access get the Python proxy and have to go through live_scene()
// instead.
DV_Scene *scene_of(PyObjectPlus *o)
{
  return static_cast<DV_Scene *>(o);
}

// Resolves the proxy anew on each call, because a script can hold on to the proxy after the scene
// is gone. The result may be null, and callers must test it before use.
DV_Scene *live_scene(PyObject *self)
{
  return static_cast<DV_Scene *>(PyObjectPlus::ProxyEngineObject(self));
}

// The length is handed over with the text, so the conversion does not stop at a null byte. The
// bytes are decoded as UTF-8, and a name that is not valid UTF-8 raises UnicodeDecodeError.
PyObject *get_name(PyObjectPlus *o, const ScriptAttributeDef *)
{
  const TextString &name = scene_of(o)->GetName();
  return PyUnicode_FromStringAndSize(name.Text() ? name.Text() : "", name.Length());
}

PyObject *get_objects(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return scene_of(o)->GetObjectList()->SharedProxy();
}

PyObject *get_objects_inactive(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return scene_of(o)->GetInactiveList()->SharedProxy();
}

PyObject *get_lights(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return scene_of(o)->GetLightList()->SharedProxy();
}

/* A copy: changing it leaves the scene's cameras alone. */
PyObject *get_cameras(PyObjectPlus *o, const ScriptAttributeDef *)
{
  CListValue *list = new CListValue;
  for (DV_Camera *camera : scene_of(o)->GetCameras()) {
    // The reference added here is the list's own. Without it, releasing the list would drop a
    // reference the scene still counts on.
    list->Append(camera->AddReference());
  }
  // Passing true ties the list's life to the proxy. If no proxy is made, nothing else would free
  // the list, hence the release below.
  PyObject *proxy = list->ProxyWithOwnership(true);
  if (proxy == nullptr) {
    list->ReleaseReference();
  }
  return proxy;
}

PyObject *get_active_camera(PyObjectPlus *o, const ScriptAttributeDef *)
{
  DV_Camera *camera = scene_of(o)->GetActiveCamera();
  return PyObjectPlus::SharedProxyOrNone(camera);
}

int set_active_camera(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
{
  DV_Camera *camera;
  if (!DV_ConvertToCamera(value, &camera, false, "scene.active_camera = value: DV_Scene")) {
    return 1;
  }
  scene_of(o)->MakeActiveCamera(camera);
  return 0;
}

/* The list is made on first read and kept, so appending to it registers a callback. */
PyObject *draw_callbacks(DV_Scene *scene, bool pre)
{
  PyObject *list = pre ? scene->GetPreDrawCallbacks() : scene->GetPostDrawCallbacks();
  if (list == nullptr) {
    list = PyList_New(0);
    if (list == nullptr) {
      return nullptr;
    }
    if (pre) {
      scene->SetPreDrawCallbacks(list);
    } else {
      scene->SetPostDrawCallbacks(list);
    }
    // Drops the creation reference and leaves the scene's. This relies on the setter having taken
    // a reference of its own; otherwise the list would be freed here, before Py_NewRef() uses it.
    Py_DECREF(list);
  }
  return Py_NewRef(list);
}

// The check is for the exact type, so a subclass of list is refused just like a tuple or None. A
// refused value leaves the present callbacks in place.
int set_draw_callbacks(DV_Scene *scene, bool pre, PyObject *value)
{
  if (!PyList_CheckExact(value)) {
    PyErr_SetString(PyExc_ValueError, "Expected a list");
    return 1;
  }
  if (pre) {
    scene->SetPreDrawCallbacks(value);
  } else {
    scene->SetPostDrawCallbacks(value);
  }
  return 0;
}

PyObject *get_pre_draw(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return draw_callbacks(scene_of(o), true);
}

int set_pre_draw(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
{
  return set_draw_callbacks(scene_of(o), true, value);
}

PyObject *get_post_draw(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return draw_callbacks(scene_of(o), false);
}

int set_post_draw(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
{
  return set_draw_callbacks(scene_of(o), false, value);
}

PyObject *get_suspended(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return PyBool_FromLong(scene_of(o)->IsSuspended());
}

PyObject *get_activity_culling(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return PyBool_FromLong(scene_of(o)->GetActivityCullingEnabled());
}

PyObject *get_activity_radius(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return PyFloat_FromDouble(scene_of(o)->GetActivityRadius());
}

int set_activity_radius(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
{
  const double radius = PyFloat_AsDouble(value);
  // PyFloat_AsDouble() returns -1.0 on failure, but -1.0 is also a number a script may pass, so
  // PyErr_Occurred() decides. A real -1.0 gets past this test and ends up as 0.5 below.
  if (radius == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "expected float value for attribute \"activity_culling_radius\"");
    return 1;
  }
  // Clamped while still a double, because converting a double beyond the range of float is
  // undefined. So 1e300 becomes FLT_MAX, 0.2 becomes 0.5 and 20.0 passes through.
  scene_of(o)->SetActivityRadius(float(radius < 0.5 ? 0.5 : radius > FLT_MAX ? FLT_MAX : radius));
  return 0;
}

PyObject *get_dbvt_culling(PyObjectPlus *o, const ScriptAttributeDef *)
{
  return PyBool_FromLong(scene_of(o)->GetTreeCulling());
}

// Read-only rows carry a null setter and read-write rows name both functions; keep flag and setter
// in step when changing a row. The null row marks the end and has to stay last.
ScriptAttributeDef scene_attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("name", SCRIPT_ATTR_RO, get_name, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("objects", SCRIPT_ATTR_RO, get_objects, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("objectsInactive", SCRIPT_ATTR_RO, get_objects_inactive, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("lights", SCRIPT_ATTR_RO, get_lights, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("cameras", SCRIPT_ATTR_RO, get_cameras, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("active_camera", SCRIPT_ATTR_RW, get_active_camera,
                              set_active_camera),
    SCRIPT_ATTRIBUTE_FUNCTION("pre_draw", SCRIPT_ATTR_RW, get_pre_draw, set_pre_draw),
    SCRIPT_ATTRIBUTE_FUNCTION("post_draw", SCRIPT_ATTR_RW, get_post_draw, set_post_draw),
    SCRIPT_ATTRIBUTE_FUNCTION("suspended", SCRIPT_ATTR_RO, get_suspended, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("activity_culling", SCRIPT_ATTR_RO, get_activity_culling, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("activity_culling_radius", SCRIPT_ATTR_RW, get_activity_radius,
                              set_activity_radius),
    SCRIPT_ATTRIBUTE_FUNCTION("dbvt_culling", SCRIPT_ATTR_RO, get_dbvt_culling, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

// When this returns null the SystemError is already set, so a caller just returns nullptr. The
// text in freed names the method the script called.
DV_Scene *method_scene(PyObject *self, const char *freed)
{
  DV_Scene *scene = live_scene(self);
  if (scene == nullptr) {
    PyErr_SetString(PyExc_SystemError, freed);
  }
  return scene;
}

PyObject *scene_end(PyObject *self, PyObject *)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.end(...)"));
  if (scene == nullptr) {
    return nullptr;
  }
  // The removal is queued under the scene's name, not carried out here. With no active engine the
  // call has no effect and still returns None.
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    engine->QueueSceneRemove(scene->GetName());
  }
  Py_RETURN_NONE;
}

PyObject *scene_restart(PyObject *self, PyObject *)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.restart(...)"));
  if (scene == nullptr) {
    return nullptr;
  }
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    // A restart is a replacement in which the old and the new name are the same.
    engine->QueueSceneReplace(scene->GetName(), scene->GetName());
  }
  Py_RETURN_NONE;
}

PyObject *scene_replace(PyObject *self, PyObject *args)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.replace(...)"));
  const char *name;
  // The scene is tested first, so a freed scene skips the parsing and its SystemError is not
  // overwritten. The parsed name points into the argument's own string, which lives for the length
  // of this call.
  if (scene == nullptr || !PyArg_ParseTuple(args, "s:replace", &name)) {
    return nullptr;
  }
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    engine->QueueSceneReplace(scene->GetName(), TextString(name));
  }
  Py_RETURN_NONE;
}

PyObject *scene_suspend(PyObject *self, PyObject *)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.suspend(...)"));
  if (scene == nullptr) {
    return nullptr;
  }
  scene->Suspend();
  Py_RETURN_NONE;
}

PyObject *scene_resume(PyObject *self, PyObject *)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.resume(...)"));
  if (scene == nullptr) {
    return nullptr;
  }
  scene->Resume();
  Py_RETURN_NONE;
}

// The fallback is None unless given: scene.get("hp", 10) returns 10 while "hp" is absent and the
// stored value afterwards. An unhashable key counts as absent, because the lookup error is
// cleared.
PyObject *scene_get(PyObject *self, PyObject *args)
{
  DV_Scene *scene = method_scene(self, FREED("DV_Scene.get(...)"));
  PyObject *key, *fallback = Py_None;
  if (scene == nullptr || !PyArg_ParseTuple(args, "O|O:get", &key, &fallback)) {
    return nullptr;
  }
  PyObject *value = PyDict_GetItemWithError(scene->GetAttributeDictionary(), key);
  if (value == nullptr) {
    PyErr_Clear();
    value = fallback;
  }
  // The dictionary's value and the fallback are both borrowed, so the result needs a new
  // reference.
  return Py_NewRef(value);
}

/* Rows in the order scripts list them. */
PyMethodDef scene_methods[] = {
    {"addObject", DV_Scene_addObject, METH_VARARGS, nullptr},
    {"end", scene_end, METH_NOARGS, nullptr},
    {"restart", scene_restart, METH_NOARGS, nullptr},
    {"replace", scene_replace, METH_VARARGS, nullptr},
    {"suspend", scene_suspend, METH_NOARGS, nullptr},
    {"resume", scene_resume, METH_NOARGS, nullptr},
    {"get", scene_get, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyObject *scene_subscript(PyObject *self, PyObject *key)
{
  DV_Scene *scene = live_scene(self);
  if (scene == nullptr) {
    PyErr_SetString(PyExc_SystemError, "val = scene[key]: DV_Scene, " SCRIPT_FREED_TEXT);
    return nullptr;
  }
  // The text serves the error message alone; the lookup uses key itself. A key that is not a
  // string, or cannot be encoded as UTF-8, leaves text null, and the clear below drops any
  // encoding error before the lookup.
  const char *text = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
  PyErr_Clear();
  PyObject *value = PyDict_GetItemWithError(scene->GetAttributeDictionary(), key);
  if (value != nullptr) {
    return Py_NewRef(value);
  }
  PyErr_Clear();
  if (text != nullptr) {
    PyErr_Format(PyExc_KeyError, "value = scene[key]: DV_Scene, key \"%s\" does not exist", text);
  } else {
    PyErr_SetString(PyExc_KeyError, "value = scene[key]: DV_Scene, key does not exist");
  }
  return nullptr;
}

// Python calls this for assignment and deletion alike; a null value means del scene[key]. Failure
// is -1 here, where the attribute setters return 1. Dictionary errors are turned into KeyError, so
// an unhashable key raises that and not TypeError.
int scene_assign_subscript(PyObject *self, PyObject *key, PyObject *value)
{
  DV_Scene *scene = live_scene(self);
  if (scene == nullptr) {
    PyErr_SetString(PyExc_SystemError, "scene[key] = value: DV_Scene, " SCRIPT_FREED_TEXT);
    return -1;
  }
  PyObject *dict = scene->GetAttributeDictionary();
  if (value == nullptr) {
    if (dict == nullptr || PyDict_DelItem(dict, key) != 0) {
      PyErr_Clear();
      PyErr_SetString(PyExc_KeyError, "del scene[key]: DV_Scene, key could not be deleted");
      return -1;
    }
    return 0;
  }
  if (dict == nullptr || PyDict_SetItem(dict, key, value) != 0) {
    PyErr_Clear();
    PyErr_SetString(PyExc_KeyError,
                    "scene[key] = value: DV_Scene, key not be added to internal dictionary");
    return -1;
  }
  return 0;
}

int scene_contains(PyObject *self, PyObject *key)
{
  DV_Scene *scene = live_scene(self);
  if (scene == nullptr) {
    PyErr_SetString(PyExc_SystemError, "val in scene: DV_Scene, " SCRIPT_FREED_TEXT);
    return -1;
  }
  // An unhashable key makes PyDict_Contains() return -1. That error is cleared and the answer is
  // 0, so "[] in scene" is False and does not raise.
  const int found = PyDict_Contains(scene->GetAttributeDictionary(), key);
  if (found < 0) {
    PyErr_Clear();
  }
  return found > 0 ? 1 : 0;
}

PyMappingMethods scene_as_mapping = {nullptr, scene_subscript, scene_assign_subscript};

// The "in" operator uses the eighth slot, so the nulls in front count: one more or one fewer would
// put scene_contains into a slot with another signature.
PySequenceMethods scene_as_sequence = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, scene_contains, nullptr, nullptr,
};

} // namespace

PyTypeObject *DV_Scene::ScriptType()
{
  static PyTypeObject type;
  // The static type starts out zeroed, so a null tp_name means it is not set up yet. Both slot
  // tables are put in before ScriptTypeReady() completes the type.
  if (type.tp_name == nullptr) {
    type.tp_as_mapping = &scene_as_mapping;
    type.tp_as_sequence = &scene_as_sequence;
    ScriptTypeReady(&type, "DV_Scene", CValue::ScriptType(), scene_methods, scene_attributes);
  }
  return &type;
}

PyTypeObject *DV_Scene::TypeRecord()
{
  return ScriptType();
}
