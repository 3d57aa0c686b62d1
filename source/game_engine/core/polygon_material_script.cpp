/* The "DV_PolygonMaterial" script type: the face settings as attributes, a script material that
 * replaces the activation, and the handles through which such a material reaches the engine. */
#include "DV_PolygonMaterial.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "RAS_GPUServices.h"
#include "RAS_IRasterizer.h"

#include "image_types.h"
#include "material_types.h"
#include "meshdata_types.h"

#include <cstring>

#define FREED(method) "DV_PolygonMaterial." method "(...) - " SCRIPT_FREED_TEXT

namespace
{

// A capsule keeps this pointer and not a copy of the text, so the name has to live as long as the
// capsules do.
const char *const handle_name = "DV_PolygonMaterial handle";

/* An engine pointer for a script material; null is no handle at all. */
PyObject *new_handle(const void *pointer)
{
  // PyCapsule_New refuses a null pointer with an error, so null becomes None before it gets there.
  if (pointer == nullptr) {
    Py_RETURN_NONE;
  }
  // No destructor is given: the capsule does not own the pointer, and its end leaves the engine
  // object alone.
  return PyCapsule_New(const_cast<void *>(pointer), handle_name, nullptr);
}

void *handle_pointer(PyObject *handle)
{
  // Gives null, with no Python error set, for an object that is not a capsule of this name. What
  // null means is up to the caller: activate raises an error, updateTexture skips its work and
  // setTexture passes it on.
  return PyCapsule_IsValid(handle, handle_name) ? PyCapsule_GetPointer(handle, handle_name) :
                                                  nullptr;
}

} // namespace

// The functions behind the two tables below. They also form the way back for a script material:
// ActivateScriptMaterial gives it the rasterizer and the caching key as handles, and it can pass
// both to activate to have the built-in state set up. Functions that take self and args serve the
// method table, those that take o serve the attribute table.
struct DV_PolygonMaterialScript {
  static constexpr auto method_self = PyObjectPlus::MethodEngineObject<DV_PolygonMaterial>;

  static PyObject *setCustomMaterial(PyObject *self, PyObject *args)
  {
    DV_PolygonMaterial *material = method_self(self, FREED("setCustomMaterial"));
    PyObject *custom = nullptr;
    if (material == nullptr || !PyArg_ParseTuple(args, "O:setCustomMaterial", &custom)) {
      return nullptr;
    }
    // PyArg_ParseTuple only lends custom; the reference that keeps it alive is the one
    // SetScriptMaterial takes.
    material->SetScriptMaterial(custom);
    Py_RETURN_NONE;
  }
  static PyObject *updateTexture(PyObject *self, PyObject *args)
  {
    DV_PolygonMaterial *material = method_self(self, FREED("updateTexture"));
    PyObject *face = nullptr, *rasty = nullptr;
    // O! with PyCapsule_Type accepts capsules alone. None, which the tface attribute gives for a
    // material without a face, therefore raises a TypeError here.
    if (material == nullptr || !PyArg_ParseTuple(args, "O!O!:updateTexture", &PyCapsule_Type,
                                                 &face, &PyCapsule_Type, &rasty)) {
      return nullptr;
    }
    MTFace *tface = static_cast<MTFace *>(handle_pointer(face));
    RAS_IRasterizer *rasterizer = static_cast<RAS_IRasterizer *>(handle_pointer(rasty));
    // A face without an image has nothing to update, and that is not an error: the script gets
    // None as usual.
    if (tface != nullptr && tface->tpage != nullptr && rasterizer != nullptr) {
      GPU_image_time_update(tface->tpage, rasterizer->GetTime());
    }
    Py_RETURN_NONE;
  }
  static PyObject *setTexture(PyObject *self, PyObject *args)
  {
    DV_PolygonMaterial *material = method_self(self, FREED("setTexture"));
    PyObject *face = nullptr;
    if (material == nullptr ||
        !PyArg_ParseTuple(args, "O!:setTexture", &PyCapsule_Type, &face)) {
      return nullptr;
    }
    // The face comes from the handle; the material's own m_tface is neither read nor changed.
    GPU_face_image_setup(static_cast<MTFace *>(handle_pointer(face)), true);
    Py_RETURN_NONE;
  }
  static PyObject *activate(PyObject *self, PyObject *args)
  {
    DV_PolygonMaterial *material = method_self(self, FREED("activate"));
    PyObject *rasty = nullptr, *key = nullptr;
    if (material == nullptr || !PyArg_ParseTuple(args, "O!O!:activate", &PyCapsule_Type, &rasty,
                                                 &PyCapsule_Type, &key)) {
      return nullptr;
    }
    RAS_IRasterizer *rasterizer = static_cast<RAS_IRasterizer *>(handle_pointer(rasty));
    // The key handle holds the address of the renderer's caching variable, not its value, so that
    // DefaultActivate can write the new key back through it. It is good only while that variable
    // exists, so a script has to use it within the activate call that supplied it.
    const void **caching = static_cast<const void **>(handle_pointer(key));
    // Both pointers are dereferenced from here on, so null has to become a Python error first.
    if (rasterizer == nullptr || caching == nullptr) {
      PyErr_SetString(PyExc_ValueError, "material.activate(rasty, cachingInfo): empty handle");
      return nullptr;
    }
    material->DefaultActivate(rasterizer, *caching);
    Py_RETURN_NONE;
  }

  // The cast to DV_PolygonMaterial is unchecked in these getters. It holds because they are listed
  // in that class's own attribute table, so they must not be reused for another type.
  static PyObject *get_texture(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyUnicode_FromString(static_cast<DV_PolygonMaterial *>(o)->GetTextureName().Text());
  }
  static PyObject *get_material(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyUnicode_FromString(static_cast<DV_PolygonMaterial *>(o)->GetMaterialName().Text());
  }
  static PyObject *get_tface(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    // None when the material has no face.
    return new_handle(static_cast<DV_PolygonMaterial *>(o)->m_tface);
  }
  static PyObject *get_gl_texture(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    const MTFace *tface = static_cast<DV_PolygonMaterial *>(o)->m_tface;
    // A missing face or a face without an image gives 0, so a script can read the attribute
    // without a check of its own.
    const int bindcode = tface != nullptr && tface->tpage != nullptr ? int(tface->tpage->bindcode) :
                                                                       0;
    return PyLong_FromLong(bindcode);
  }
};

bool DV_PolygonMaterial::ActivateScriptMaterial(RAS_IRasterizer *rasty,
                                                const void *&cachingInfo) const
{
  // SharedProxy is called on a non-const object, hence the cast in this const method.
  PyObject *self = const_cast<DV_PolygonMaterial *>(this)->SharedProxy();
  // N hands the references of the two new handles over to the call, while O takes one of its own
  // to self. That is why self alone is released afterwards.
  PyObject *result = PyObject_CallMethod(m_script_material, "activate", "(NNO)", new_handle(rasty),
                                         new_handle(&cachingInfo), self);
  Py_XDECREF(self);
  if (result == nullptr) {
    // A script error stops here: it is printed, cleared and turned into false, which Activate
    // returns as the end of the passes.
    PyErr_Print();
    PyErr_Clear();
    PyObject *sys = PyImport_ImportModule("sys");
    // PyErr_Print stores the traceback in sys.last_traceback. Its frames would keep the script's
    // local variables alive after the call, the handles and the material's proxy among them.
    if (sys != nullptr && PyObject_HasAttrString(sys, "last_traceback")) {
      PyObject_DelAttrString(sys, "last_traceback");
    }
    Py_XDECREF(sys);
    PyErr_Clear();
    return false;
  }
  const long answer = PyLong_AsLong(result);
  Py_DECREF(result);
  // The error state is tested and not the value, because -1 is what PyLong_AsLong returns on
  // failure but is also a valid answer that counts as true. A result that is no integer, such as
  // the None of a function without a return, ends the passes without a message.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return answer != 0;
}

static PyMethodDef polygon_material_methods[] = {
    {"setCustomMaterial", DV_PolygonMaterialScript::setCustomMaterial, METH_VARARGS,
     "setCustomMaterial(material)"},
    {"updateTexture", DV_PolygonMaterialScript::updateTexture, METH_VARARGS,
     "updateTexture(tface, rasty)"},
    {"setTexture", DV_PolygonMaterialScript::setTexture, METH_VARARGS, "setTexture(tface)"},
    {"activate", DV_PolygonMaterialScript::activate, METH_VARARGS, "activate(rasty, cachingInfo)"},
    {nullptr, nullptr, 0, nullptr},
};

// Writes go straight to the members that DefaultActivate reads, so a new shininess or drawingmode
// reaches the rasterizer the next time the caching key test there does not return early. The
// integer rows span the whole 32-bit range, while shininess and specularity have the bounds 0 and
// 1000.
ScriptAttributeDef DV_PolygonMaterial::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("texture", SCRIPT_ATTR_RO, DV_PolygonMaterialScript::get_texture,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("material", SCRIPT_ATTR_RO, DV_PolygonMaterialScript::get_material,
                              nullptr),
    SCRIPT_ATTRIBUTE_INT_RW("tile", INT32_MIN, INT32_MAX, true, DV_PolygonMaterial, m_tile),
    SCRIPT_ATTRIBUTE_INT_RW("tilexrep", INT32_MIN, INT32_MAX, true, DV_PolygonMaterial,
                            m_tilexrep),
    SCRIPT_ATTRIBUTE_INT_RW("tileyrep", INT32_MIN, INT32_MAX, true, DV_PolygonMaterial,
                            m_tileyrep),
    SCRIPT_ATTRIBUTE_INT_RW("drawingmode", INT32_MIN, INT32_MAX, true, DV_PolygonMaterial,
                            m_drawingmode),
    SCRIPT_ATTRIBUTE_BOOL_RW("transparent", DV_PolygonMaterial, m_alpha),
    SCRIPT_ATTRIBUTE_BOOL_RW("zsort", DV_PolygonMaterial, m_zsort),
    SCRIPT_ATTRIBUTE_FLOAT_RW("shininess", 0.0f, 1000.0f, DV_PolygonMaterial, m_shininess),
    SCRIPT_ATTRIBUTE_FLOAT_RW("specularity", 0.0f, 1000.0f, DV_PolygonMaterial, m_specularity),
    SCRIPT_ATTRIBUTE_VECTOR_RW("diffuse", 0.0f, 0.0f, false, DV_PolygonMaterial, m_diffuse),
    SCRIPT_ATTRIBUTE_VECTOR_RW("specular", 0.0f, 0.0f, false, DV_PolygonMaterial, m_specular),
    SCRIPT_ATTRIBUTE_FUNCTION("tface", SCRIPT_ATTR_RO, DV_PolygonMaterialScript::get_tface,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("gl_texture", SCRIPT_ATTR_RO,
                              DV_PolygonMaterialScript::get_gl_texture, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_PolygonMaterial, PyObjectPlus, polygon_material_methods, Attributes)

PyObject *DV_PolygonMaterial::ReprText()
{
  // Skips the two-character type code at the front of id.name, so MAWood shows as Wood. Initialize
  // passes the name to the base class with the code still in place.
  const char *name = m_material != nullptr ? m_material->id.name + 2 : "";
  return PyUnicode_FromString(name);
}
