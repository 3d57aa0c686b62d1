/*
 * Exposes a render mesh to Python: its material and texture names, vertices, polygons and material
 * objects. Script calls first resolve the proxy to its mesh through mesh_of, then check their
 * arguments, and wrap a vertex or polygon in a new proxy that Python owns. Two functions serve
 * other engine code: one turns a script value (proxy, name or None) into a mesh pointer, the other
 * lists a game object's meshes as fresh proxies. Failures follow the Python convention of a null
 * or false result with an exception set.
 */
#include "DV_MeshProxy.h"

#include "DV_ActiveScene.h"
#include "DV_GameObject.h"
#include "DV_PolyProxy.h"
#include "DV_Scene.h"
#include "DV_VertexProxy.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "SCA_LogicManager.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// Joins adjacent string literals at compile time, so the prefix must itself be a literal.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

DV_MeshProxy::DV_MeshProxy(RAS_MeshObject *mesh) : DV_MeshPartValue(mesh), m_name(mesh->GetName())
{
}

// Callers return null straight away when this does, without raising anything themselves, so they
// count on the lookup having set an exception from the given text.
static RAS_MeshObject *mesh_of(PyObject *self, const char *freed)
{
  DV_MeshProxy *proxy = PyObjectPlus::MethodEngineObject<DV_MeshProxy>(self, freed);
  return proxy != nullptr ? proxy->GetMesh() : nullptr;
}

static PyObject *text_of(const TextString &text)
{
  // PyUnicode_FromString needs a valid C string, so missing text becomes an empty Python string.
  return PyUnicode_FromString(text.Text() != nullptr ? text.Text() : "");
}

static PyObject *get_material_name(PyObject *self, PyObject *args)
{
  RAS_MeshObject *mesh = mesh_of(self, FREED("DV_MeshProxy.GetMaterialName()"));
  int index;
  // The mesh test comes first so that arguments are not parsed, and a second error not raised,
  // once the proxy lookup has failed. The index holds a value only after parsing succeeds.
  if (mesh == nullptr || !PyArg_ParseTuple(args, "i:getMaterialName", &index)) {
    return nullptr;
  }
  return text_of(mesh->GetMaterialName(index));
}

static PyObject *get_texture_name(PyObject *self, PyObject *args)
{
  RAS_MeshObject *mesh = mesh_of(self, FREED("DV_MeshProxy.GetTextureName()"));
  int index;
  if (mesh == nullptr || !PyArg_ParseTuple(args, "i:getTextureName", &index)) {
    return nullptr;
  }
  return text_of(mesh->GetTextureName(index));
}

static PyObject *get_vertex_array_length(PyObject *self, PyObject *args)
{
  RAS_MeshObject *mesh = mesh_of(self, FREED("DV_MeshProxy.GetVertexArrayLength()"));
  int index;
  if (mesh == nullptr || !PyArg_ParseTuple(args, "i:getVertexArrayLength", &index)) {
    return nullptr;
  }
  RAS_MeshMaterialEntry *entry = mesh->GetMaterialEntry(index);
  // The vertex count is looked up by material, not by index, so the index is first resolved
  // through its entry and bucket. A gap anywhere on that path gives a length of 0 instead of an
  // exception.
  const RAS_IPolyMaterial *material =
      entry != nullptr && entry->m_bucket != nullptr ? entry->m_bucket->GetBucketMaterial() :
                                                       nullptr;
  return PyLong_FromLong(material != nullptr ? mesh->GetVertexArrayLength(material) : 0);
}

static PyObject *get_vertex(PyObject *self, PyObject *args)
{
  RAS_MeshObject *mesh = mesh_of(self, FREED("DV_MeshProxy.GetVertex()"));
  int material, index;
  if (mesh == nullptr || !PyArg_ParseTuple(args, "ii:getVertex", &material, &index)) {
    return nullptr;
  }
  // Negative values are stopped before the casts, because -1 as an unsigned int would become a
  // huge index. They then share the ValueError raised for a vertex the mesh does not find.
  RAS_MeshVertex *vertex = material >= 0 && index >= 0 ?
                               mesh->GetVertex(unsigned(material), unsigned(index)) :
                               nullptr;
  if (vertex == nullptr) {
    PyErr_SetString(PyExc_ValueError,
                    "mesh.getVertex(mat_idx, vert_idx): DV_MeshProxy, could not get a vertex at "
                    "the given indicies");
    return nullptr;
  }
  // Ownership goes to the Python proxy, so nothing here deletes the wrapper.
  return (new DV_VertexProxy(mesh, vertex))->ProxyWithOwnership(true);
}

static PyObject *get_polygon(PyObject *self, PyObject *args)
{
  RAS_MeshObject *mesh = mesh_of(self, FREED("DV_MeshProxy.GetPolygon()"));
  int index;
  if (mesh == nullptr || !PyArg_ParseTuple(args, "i:getPolygon", &index)) {
    return nullptr;
  }
  // With 12 polygons the valid indexes are 0 to 11. A bad one raises AttributeError, not
  // IndexError, which matters to scripts that catch it.
  if (index < 0 || index >= mesh->NumPolygons()) {
    PyErr_SetString(PyExc_AttributeError, "mesh.getPolygon(int): DV_MeshProxy, invalid polygon index");
    return nullptr;
  }
  RAS_Polygon *polygon = mesh->GetPolygon(index);
  if (polygon == nullptr) {
    PyErr_SetString(PyExc_AttributeError,
                    "mesh.getPolygon(int): DV_MeshProxy, polygon is NULL, unknown reason");
    return nullptr;
  }
  return (new DV_PolyProxy(mesh, polygon))->ProxyWithOwnership(true);
}

static PyObject *get_num_polygons(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<DV_MeshProxy *>(self)->GetMesh()->NumPolygons());
}

static PyObject *get_num_materials(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<DV_MeshProxy *>(self)->GetMesh()->NumMaterials());
}

static PyMethodDef mesh_methods[] = {
    {"getMaterialName", get_material_name, METH_VARARGS, nullptr},
    {"getTextureName", get_texture_name, METH_VARARGS, nullptr},
    {"getVertexArrayLength", get_vertex_array_length, METH_VARARGS, nullptr},
    {"getVertex", get_vertex, METH_VARARGS, nullptr},
    {"getPolygon", get_polygon, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

/* The game material holding a polygon material is also its script object. */
PyObject *DV_PolyMaterialScriptObject(const RAS_IPolyMaterial *material)
{
  // The polygon material interface is not itself the script base class, so the cast has to be
  // checked at run time. It gives null for a null material as well as for one that is no script
  // object.
  return PyObjectPlus::SharedProxyOrNone(
      dynamic_cast<PyObjectPlus *>(const_cast<RAS_IPolyMaterial *>(material)));
}

// Builds a new list on each read, in material order. A slot without an entry or bucket is still
// passed on as a null material instead of being skipped, so list positions keep matching material
// indexes.
static PyObject *get_materials(PyObjectPlus *self, const ScriptAttributeDef *)
{
  RAS_MeshObject *mesh = static_cast<DV_MeshProxy *>(self)->GetMesh();
  PyObject *list = PyList_New(0);
  for (int i = 0; list != nullptr && i < mesh->NumMaterials(); i++) {
    const RAS_MeshMaterialEntry *entry = mesh->GetMaterialEntry(i);
    const RAS_IPolyMaterial *material =
        entry != nullptr && entry->m_bucket != nullptr ? entry->m_bucket->GetBucketMaterial() :
                                                         nullptr;
    PyObject *item = DV_PolyMaterialScriptObject(material);
    // On failure the partial list is released and set to null, so the function returns null with
    // the pending exception.
    if (item == nullptr || PyList_Append(list, item) != 0) {
      Py_XDECREF(item);
      Py_CLEAR(list);
      break;
    }
    // PyList_Append takes its own reference, so the one obtained for the item must be dropped or
    // the object would leak.
    Py_DECREF(item);
  }
  return list;
}

ScriptAttributeDef DV_MeshProxy::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("materials", SCRIPT_ATTR_RO, get_materials, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("numPolygons", SCRIPT_ATTR_RO, get_num_polygons, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("numMaterials", SCRIPT_ATTR_RO, get_num_materials, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_MeshProxy, CValue, mesh_methods, Attributes)

bool DV_ConvertScriptToMesh(PyObject *value, RAS_MeshObject **mesh, bool none_ok,
                            const char *prefix)
{
  *mesh = nullptr;
  // The output was nulled beforehand, so a failed conversion leaves no stale mesh in it.
  if (value == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s, python pointer NULL, should never happen", prefix);
    return false;
  }
  if (value == Py_None) {
    if (!none_ok) {
      PyErr_Format(PyExc_TypeError,
                   "%s, expected DV_MeshProxy or a DV_MeshProxy name, None is invalid", prefix);
    }
    // An accepted None returns true with a null mesh, so callers that pass none_ok must test the
    // pointer as well as the result.
    return none_ok;
  }
  // Names are looked up in the active scene only. A string that cannot be encoded as UTF-8, a
  // missing active scene and an unknown name all end in the same ValueError.
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    DV_Scene *scene = DV_GetActiveScene();
    if (name != nullptr && scene != nullptr) {
      *mesh = static_cast<RAS_MeshObject *>(scene->GetLogicManager()->MeshByName(name));
    }
    if (*mesh == nullptr) {
      PyErr_Format(PyExc_ValueError,
                   "%s, requested name \"%s\" did not match any DV_MeshProxy in this scene",
                   prefix, name != nullptr ? name : "");
      return false;
    }
    return true;
  }
  // Instances of derived Python types pass this check too. The proxy can outlive its engine
  // object, which is why the pointer behind it is tested separately.
  if (PyObject_TypeCheck(value, DV_MeshProxy::ScriptType())) {
    auto *proxy = static_cast<DV_MeshProxy *>(PyObjectPlus::ProxyEngineObject(value));
    if (proxy == nullptr) {
      PyErr_Format(PyExc_SystemError, "%s, " SCRIPT_FREED_TEXT, prefix);
      return false;
    }
    *mesh = proxy->GetMesh();
    return true;
  }
  PyErr_Format(PyExc_TypeError,
               none_ok ? "%s, expect a DV_MeshProxy, a string or None" :
                         "%s, expect a DV_MeshProxy or a string",
               prefix);
  return false;
}

PyObject *DV_GameObjectMeshes(PyObjectPlus *object, const ScriptAttributeDef *)
{
  auto *game_object = static_cast<DV_GameObject *>(object);
  // The list is created at full length with empty slots, and PyList_SET_ITEM takes over the
  // reference to each proxy. No release follows it, unlike the append loop in get_materials.
  PyObject *list = PyList_New(game_object->GetMeshCount());
  for (int i = 0; list != nullptr && i < game_object->GetMeshCount(); i++) {
    PyObject *proxy = (new DV_MeshProxy(game_object->GetMesh(i)))->ProxyWithOwnership(true);
    if (proxy == nullptr) {
      Py_CLEAR(list);
      break;
    }
    PyList_SET_ITEM(list, i, proxy);
  }
  return list;
}
