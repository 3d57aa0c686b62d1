/*
 * Gives scripts get and set methods for one mesh vertex: position, normal, two UV sets and packed
 * colour. Each method first resolves the Python object to its proxy, then reads or writes the
 * vertex record behind GetVertex. A setter converts its argument completely before it touches the
 * vertex, so a rejected value changes nothing, and after writing it marks the mesh modified. The
 * method table near the end binds these functions to their script names.
 */
#include "DV_VertexProxy.h"

#include "DV_ScriptMath.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshVertex.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// Joins string literals at compile time, so prefix has to be a literal and not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

DV_VertexProxy::DV_VertexProxy(RAS_MeshObject *mesh, RAS_MeshVertex *vertex)
    : DV_MeshPartValue(mesh), m_vertex(mesh, vertex)
{
}

const TextString &DV_VertexProxy::AsText()
{
  // Static because the caller gets a reference; every proxy shares this one text.
  static const TextString text("vertex");
  return text;
}

// Called by each setter after its write. A proxy without a mesh skips the mark.
void DV_VertexProxy::MarkMeshModified()
{
  if (GetMesh() != nullptr) {
    GetMesh()->SetMeshModified(true);
  }
}

// Turns self into the proxy. The functions below treat null as failure and return null at once,
// which in Python means an exception is raised.
static constexpr auto proxy_of = PyObjectPlus::MethodEngineObject<DV_VertexProxy>;

/* A vector of n floats of the record as a script vector. */
static PyObject *floats_to_script(const float *values, int n)
{
  // The third float is read only when n is above 2, so a UV pair is not read past its end. For n =
  // 2 the 0.0 is just filler.
  const double v[3] = {values[0], values[1], n > 2 ? values[2] : 0.0};
  return n == 2 ? DV_Vector2ToScript(v) : DV_Vector3ToScript(v);
}

static PyObject *get_xyz(PyObject *self, PyObject *)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.GetXYZ()"));
  return proxy != nullptr ? floats_to_script(proxy->GetVertex()->getXYZ(), 3) : nullptr;
}

static PyObject *get_uv(PyObject *self, PyObject *)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.GetUV()"));
  return proxy != nullptr ? floats_to_script(proxy->GetVertex()->getUV1(), 2) : nullptr;
}

static PyObject *get_uv2(PyObject *self, PyObject *)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.GetUV2()"));
  return proxy != nullptr ? floats_to_script(proxy->GetVertex()->getUV2(), 2) : nullptr;
}

static PyObject *get_normal(PyObject *self, PyObject *)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.GetNormal()"));
  return proxy != nullptr ? floats_to_script(proxy->GetVertex()->getNormal(), 3) : nullptr;
}

static PyObject *get_rgba(PyObject *self, PyObject *)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.GetRGBA()"));
  // The cast to signed makes colours with the top bit set negative: 0xFFFFFFFF reaches the script
  // as -1. setRGBA accepts that number back unchanged.
  return proxy != nullptr ? PyLong_FromLong(int32_t(proxy->GetVertex()->getPackedRGBA())) :
                            nullptr;
}

static PyObject *set_xyz(PyObject *self, PyObject *value)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.SetXYZ(value)"));
  double v[3];
  // The proxy test comes first, so no conversion runs for a failed lookup. v holds nothing usable
  // until the conversion succeeds.
  if (proxy == nullptr || !DV_PySequenceToVector3(value, v)) {
    return nullptr;
  }
  proxy->GetVertex()->SetXYZ(MT_Point3(v[0], v[1], v[2]));
  proxy->MarkMeshModified();
  Py_RETURN_NONE;
}

static PyObject *set_uv(PyObject *self, PyObject *value)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.SetUV(value)"));
  double v[2];
  if (proxy == nullptr || !DV_ScriptToVector2(value, v)) {
    return nullptr;
  }
  proxy->GetVertex()->SetUV(MT_Vector2{v[0], v[1]});
  proxy->MarkMeshModified();
  Py_RETURN_NONE;
}

static PyObject *set_uv2(PyObject *self, PyObject *args)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.SetUV2()"));
  PyObject *value;
  // Stays 2 when the script passes no second argument, since PyArg_ParseTuple leaves optional
  // targets alone.
  int unit = 2;
  double v[2];
  // Registered with METH_VARARGS, so args is a tuple that has to be unpacked here; the METH_O
  // setters receive their value directly.
  if (proxy == nullptr || !PyArg_ParseTuple(args, "O|i:setUV2", &value, &unit) ||
      !DV_ScriptToVector2(value, v))
  {
    return nullptr;
  }
  RAS_MeshVertex *vertex = proxy->GetVertex();
  vertex->SetFlag(RAS_MeshVertex::SECOND_UV);
  // Clamped before the cast, because -1 as uint32_t would become 4294967295. A negative unit is
  // stored as 0.
  vertex->SetUnit(uint32_t(unit < 0 ? 0 : unit));
  vertex->SetUV2(MT_Vector2{v[0], v[1]});
  proxy->MarkMeshModified();
  Py_RETURN_NONE;
}

static PyObject *set_rgba(PyObject *self, PyObject *value)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.SetRGBA(value)"));
  if (proxy == nullptr) {
    return nullptr;
  }
  // Integers are taken as a packed colour, anything else as four components. Python's bool is an
  // int subclass, so True lands here as 1.
  if (PyLong_Check(value)) {
    // The mask variant wraps instead of raising on overflow: -1 gives 0xFFFFFFFF, so a negative
    // result of getRGBA can be passed straight in.
    const unsigned long packed = PyLong_AsUnsignedLongMask(value);
    proxy->GetVertex()->SetRGBA(uint32_t(packed));
  }
  else {
    double v[4];
    // The length is checked before converting, so three or five components are refused.
    if (!PySequence_Check(value) || PySequence_Size(value) != 4 ||
        !DV_ScriptToVector4(value, v))
    {
      // The failed size query or conversion may have left its own exception; it is dropped so the
      // script sees one uniform TypeError.
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError,
                      "vert.setRGBA(value): DV_VertexProxy, expected a 4D vector or an int");
      return nullptr;
    }
    proxy->GetVertex()->SetRGBA(MT_Vector4(v[0], v[1], v[2], v[3]));
  }
  proxy->MarkMeshModified();
  Py_RETURN_NONE;
}

static PyObject *set_normal(PyObject *self, PyObject *value)
{
  DV_VertexProxy *proxy = proxy_of(self, FREED("DV_VertexProxy.SetNormal(value)"));
  double v[3];
  if (proxy == nullptr || !DV_PySequenceToVector3(value, v)) {
    return nullptr;
  }
  proxy->GetVertex()->SetNormal(MT_Vector3(v[0], v[1], v[2]));
  proxy->MarkMeshModified();
  Py_RETURN_NONE;
}

// The all-null row ends the table; Python reads entries until it meets it, so new methods go above
// it.
static PyMethodDef vertex_methods[] = {
    {"getXYZ", get_xyz, METH_NOARGS, nullptr},
    {"setXYZ", set_xyz, METH_O, nullptr},
    {"getUV", get_uv, METH_NOARGS, nullptr},
    {"setUV", set_uv, METH_O, nullptr},
    {"getUV2", get_uv2, METH_NOARGS, nullptr},
    {"setUV2", set_uv2, METH_VARARGS, nullptr},
    {"getRGBA", get_rgba, METH_NOARGS, nullptr},
    {"setRGBA", set_rgba, METH_O, nullptr},
    {"getNormal", get_normal, METH_NOARGS, nullptr},
    {"setNormal", set_normal, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

ScriptAttributeDef DV_VertexProxy::Attributes[] = {
    DV_MESH_PART_PLACEHOLDER("x"),
    DV_MESH_PART_PLACEHOLDER("y"),
    DV_MESH_PART_PLACEHOLDER("z"),
    DV_MESH_PART_PLACEHOLDER("r"),
    DV_MESH_PART_PLACEHOLDER("g"),
    DV_MESH_PART_PLACEHOLDER("b"),
    DV_MESH_PART_PLACEHOLDER("a"),
    DV_MESH_PART_PLACEHOLDER("u"),
    DV_MESH_PART_PLACEHOLDER("v"),
    DV_MESH_PART_PLACEHOLDER("u2"),
    DV_MESH_PART_PLACEHOLDER("v2"),
    DV_MESH_PART_PLACEHOLDER("XYZ"),
    DV_MESH_PART_PLACEHOLDER("UV"),
    DV_MESH_PART_PLACEHOLDER("color"),
    DV_MESH_PART_PLACEHOLDER("colour"),
    DV_MESH_PART_PLACEHOLDER("normal"),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_VertexProxy, CValue, vertex_methods, Attributes)
