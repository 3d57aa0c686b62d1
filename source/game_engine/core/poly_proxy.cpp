/*
 * Shows one polygon of a mesh to scripts: its material, texture name, flags, corner count and
 * vertex indices. A proxy pairs the polygon with its mesh, because material and vertex indices
 * have a meaning only within that mesh. The script methods first turn the Python object back into
 * the proxy and return null if that fails, then read from the polygon or the mesh at that moment,
 * with nothing cached here. None of them changes the polygon.
 */
#include "DV_PolyProxy.h"

#include "DV_MeshProxy.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

// The mesh has to be the one that the polygon belongs to: get_material_index searches its material
// list for the polygon's bucket, and get_vertex_index hands it to the polygon to get an index.
DV_PolyProxy::DV_PolyProxy(RAS_MeshObject *mesh, RAS_Polygon *polygon)
    : DV_MeshPartValue(mesh), m_polygon(polygon)
{
}

const TextString &DV_PolyProxy::AsText()
{
  // Static because a reference is returned; a plain local would be gone by the time the caller
  // reads it.
  static const TextString text("polygone");
  return text;
}

// A short name for the lookup that turns self into the proxy. The methods below pass a null result
// straight back to Python.
static constexpr auto proxy_of = PyObjectPlus::MethodEngineObject<DV_PolyProxy>;

// Null when the polygon has no bucket. The callers answer that in different ways:
// get_material_name gives "NoMaterial", get_texture_name gives "NULL" and get_material passes the
// null on.
static const RAS_IPolyMaterial *material_of(const RAS_Polygon *polygon)
{
  const RAS_MaterialBucket *bucket = polygon->GetMaterial();
  return bucket != nullptr ? bucket->GetBucketMaterial() : nullptr;
}

static PyObject *get_material_index(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getMaterialIndex()"));
  if (proxy == nullptr) {
    return nullptr;
  }
  // Counts entries until the polygon's bucket turns up, so a bucket in the third entry gives 2. If
  // no entry has it, the count runs to the end: a mesh with three entries then gives 3, one past
  // the last index.
  int index = 0;
  for (const RAS_MeshMaterialEntry &entry : proxy->GetMesh()->GetMaterials()) {
    if (entry.m_bucket == proxy->GetPolygon()->GetMaterial()) {
      break;
    }
    index++;
  }
  return PyLong_FromLong(index);
}

static PyObject *get_num_vertex(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getNumVertex()"));
  return proxy != nullptr ? PyLong_FromLong(proxy->GetPolygon()->GetNumVertex()) : nullptr;
}

static PyObject *is_visible(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.isVisible()"));
  // Scripts get the integer 1 or 0, not a Python bool.
  return proxy != nullptr ? PyLong_FromLong(proxy->GetPolygon()->IsVisible() ? 1 : 0) : nullptr;
}

static PyObject *is_collider(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.isCollider()"));
  return proxy != nullptr ? PyLong_FromLong(proxy->GetPolygon()->IsCollider() ? 1 : 0) : nullptr;
}

static PyObject *get_material_name(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getMaterialName()"));
  if (proxy == nullptr) {
    return nullptr;
  }
  const RAS_IPolyMaterial *material = material_of(proxy->GetPolygon());
  const char *name = material != nullptr ? material->GetMaterialName().Text() : "NoMaterial";
  // PyUnicode_FromString cannot take null, so a material without name text gives an empty string,
  // which differs from the "NoMaterial" of a missing material.
  return PyUnicode_FromString(name != nullptr ? name : "");
}

static PyObject *get_texture_name(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getTextureName()"));
  if (proxy == nullptr) {
    return nullptr;
  }
  const RAS_IPolyMaterial *material = material_of(proxy->GetPolygon());
  const char *name = material != nullptr ? material->GetTextureName().Text() : "NULL";
  return PyUnicode_FromString(name != nullptr ? name : "");
}

static PyObject *get_vertex_index(PyObject *self, PyObject *args)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getVertexIndex(...)"));
  int corner;
  if (proxy == nullptr || !PyArg_ParseTuple(args, "i:getVertexIndex", &corner)) {
    return nullptr;
  }
  // The range is fixed at four corners, whatever the polygon has. Negative numbers are refused and
  // not counted from the end as in Python lists.
  if (corner < 0 || corner > 3) {
    PyErr_SetString(PyExc_AttributeError,
                    "poly.getVertexIndex(int): DV_PolyProxy, expected an index between 0-3");
    return nullptr;
  }
  const RAS_Polygon *polygon = proxy->GetPolygon();
  // Corner 3 of a triangle passes the check above but has no vertex, so it gives 0 without asking
  // the polygon. As 0 can also be a real vertex index, a script has to compare the corner with
  // getNumVertex to tell the two apart.
  return PyLong_FromLong(corner < polygon->GetNumVertex() ?
                             polygon->GetMeshVertexIndex(proxy->GetMesh(), corner) :
                             0);
}

static PyObject *get_material(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getMaterial()"));
  if (proxy == nullptr) {
    return nullptr;
  }
  return DV_PolyMaterialScriptObject(material_of(proxy->GetPolygon()));
}

static PyObject *get_mesh(PyObject *self, PyObject *)
{
  DV_PolyProxy *proxy = proxy_of(self, FREED("DV_PolyProxy.getMesh()"));
  // A new mesh proxy is made on each call, so two results for the same mesh come from different
  // proxy objects.
  return proxy != nullptr ? (new DV_MeshProxy(proxy->GetMesh()))->ProxyWithOwnership(true) :
                            nullptr;
}

// METH_NOARGS makes Python refuse arguments before the function runs, which is why those functions
// ignore their second parameter. getVertexIndex is the one that parses a tuple.
static PyMethodDef poly_methods[] = {
    {"getMaterialIndex", get_material_index, METH_NOARGS,
     "getMaterialIndex() : return the material index of the polygon in the mesh\n"},
    {"getNumVertex", get_num_vertex, METH_NOARGS,
     "getNumVertex() : returns the number of vertex of the polygon, 3 or 4\n"},
    {"isVisible", is_visible, METH_NOARGS,
     "isVisible() : returns whether the polygon is visible or not\n"},
    {"isCollider", is_collider, METH_NOARGS,
     "isCollider() : returns whether the polygon is receives collision or not\n"},
    {"getMaterialName", get_material_name, METH_NOARGS,
     "getMaterialName() : returns the polygon material name, \"NoMaterial\" if no material\n"},
    {"getTextureName", get_texture_name, METH_NOARGS,
     "getTexturelName() : returns the polygon texture name, \"NULL\" if no texture\n"},
    {"getVertexIndex", get_vertex_index, METH_VARARGS,
     "getVertexIndex(vertex) : returns the mesh vertex index of a polygon vertex\n"
     "vertex: index of the vertex in the polygon: 0->3\n"
     "return value can be used to retrieve the vertex details through mesh proxy\n"
     "Note: getVertexIndex(3) on a triangle polygon returns 0\n"},
    {"getMesh", get_mesh, METH_NOARGS, "getMesh() : returns a mesh proxy\n"},
    {"getMaterial", get_material, METH_NOARGS, "getMaterial() : returns a material\n"},
    {nullptr, nullptr, 0, nullptr},
};

// These rows carry a name but no getter or member; the polygon's data is read through the methods
// above.
ScriptAttributeDef DV_PolyProxy::Attributes[] = {
    DV_MESH_PART_PLACEHOLDER("matname"),
    DV_MESH_PART_PLACEHOLDER("texture"),
    DV_MESH_PART_PLACEHOLDER("material"),
    DV_MESH_PART_PLACEHOLDER("matid"),
    DV_MESH_PART_PLACEHOLDER("v1"),
    DV_MESH_PART_PLACEHOLDER("v2"),
    DV_MESH_PART_PLACEHOLDER("v3"),
    DV_MESH_PART_PLACEHOLDER("v4"),
    DV_MESH_PART_PLACEHOLDER("visible"),
    DV_MESH_PART_PLACEHOLDER("collide"),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_PolyProxy, CValue, poly_methods, Attributes)
