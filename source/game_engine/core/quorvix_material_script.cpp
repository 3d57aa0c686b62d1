/* The "DV_QuorvixMaterial" script type: the user shader, the material index and custom blend
 * factors. */
#include "DV_QuorvixMaterial.h"
#include "QV_MaterialDesc.h"
#include "QV_Shader.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#define FREED(method) "DV_QuorvixMaterial." method "(...) - " SCRIPT_FREED_TEXT

namespace
{

constexpr auto method_self = PyObjectPlus::MethodEngineObject<DV_QuorvixMaterial>;

PyObject *getShader(PyObject *self, PyObject *)
{
  DV_QuorvixMaterial *material = method_self(self, FREED("getShader"));
  if (material == nullptr) {
    return nullptr;
  }
  QV_Shader *shader = material->RequestUserShader();
  return PyObjectPlus::SharedProxyOrNone(shader);
}

PyObject *getMaterialIndex(PyObject *self, PyObject *)
{
  DV_QuorvixMaterial *material = method_self(self, FREED("getMaterialIndex"));
  return material != nullptr ? PyLong_FromLong(material->GetMaterialIndex()) : nullptr;
}

PyObject *setBlending(PyObject *self, PyObject *args)
{
  DV_QuorvixMaterial *material = method_self(self, FREED("setBlending"));
  int source = 0, destination = 0;
  // The null test comes first, so no arguments are parsed when method_self gave no material. The
  // "ii" format demands exactly two integers; on anything else PyArg_ParseTuple has already set
  // the exception, and returning nullptr passes it on.
  if (material == nullptr || !PyArg_ParseTuple(args, "ii:setBlending", &source, &destination)) {
    return nullptr;
  }
  if (!material->SetBlending(source, destination)) {
    PyErr_SetString(PyExc_ValueError,
                    "material.setBlending(int, int): DV_QuorvixMaterial, invalid enum.");
    return nullptr;
  }
  Py_RETURN_NONE;
}

// getShader and getMaterialIndex are registered with METH_VARARGS but leave their argument tuple
// unread, so a call with extra arguments is accepted. The all-null row ends the table.
PyMethodDef material_methods[] = {
    {"getShader", getShader, METH_VARARGS, "getShader()"},
    {"getMaterialIndex", getMaterialIndex, METH_VARARGS, "getMaterialIndex()"},
    {"setBlending", setBlending, METH_VARARGS, "setBlending( GameLogic.src, GameLogic.dest)"},
    {nullptr, nullptr, 0, nullptr},
};


} // namespace

SCRIPT_TYPE_RECORD(DV_QuorvixMaterial, PyObjectPlus, material_methods, nullptr)

PyObject *DV_QuorvixMaterial::ReprText()
{
  // Without a description the text is empty rather than nullptr, since a null result would tell
  // Python that an exception was raised.
  return PyUnicode_FromString(m_desc != nullptr ? m_desc->matname.Text() : "");
}
