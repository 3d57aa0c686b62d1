/*
 * Lets scripts read an armature's bones through proxies that point straight at the Bone, with no
 * engine object between. Plain fields come from a read-only attribute table, while the parent and
 * children links are Python descriptors that wrap the neighbouring bones in new proxies. The type
 * is built on the first request and then shared by the proxies.
 */
#include "QV_ArmatureBone.h"

#include "PyObjectPlus.h"
#include "ScriptAttributeDef.h"

#include "bone_types.h"

namespace
{

#define BONE_RO(kind, name, field, size, rows, columns) \
  SCRIPT_ATTRIBUTE(name, kind, SCRIPT_ATTR_RO, rows, columns, 0.f, 0.f, false, Bone, field, size, \
                   1, nullptr)
// The bit and the inversion travel in the slots that BONE_RO uses for rows and columns. With
// inverted set to 1, as for "inherit_scale", the attribute is true while the bit is clear.
#define BONE_FLAG(name, bit, inverted) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLAG, SCRIPT_ATTR_RO, bit, inverted, 0.f, 0.f, false, Bone, \
                   flag, sizeof(int), 1, nullptr)
#define BONE_VECTOR(name, field) BONE_RO(SCRIPT_ATTR_FLOAT, name, field, 3 * sizeof(float), 0, 3)

ScriptAttributeDef bone_attributes[] = {
    BONE_RO(SCRIPT_ATTR_CHAR, "name", name, sizeof(((Bone *)nullptr)->name), 0, 0),
    BONE_FLAG("connected", BONE_CONNECTED, 0),
    BONE_FLAG("hinge", BONE_HINGE, 0),
    BONE_FLAG("inherit_scale", 0x8000, 1),
    BONE_RO(SCRIPT_ATTR_SHORT, "bbone_segments", segments, 0, 0, 0),
    BONE_RO(SCRIPT_ATTR_FLOAT, "roll", roll, 0, 0, 0),
    BONE_VECTOR("head", head),
    BONE_VECTOR("tail", tail),
    BONE_RO(SCRIPT_ATTR_FLOAT, "length", length, 0, 0, 0),
    BONE_VECTOR("arm_head", arm_head),
    BONE_VECTOR("arm_tail", arm_tail),
    BONE_RO(SCRIPT_ATTR_FLOAT, "arm_mat", arm_mat, 16 * sizeof(float), 4, 4),
    BONE_RO(SCRIPT_ATTR_FLOAT, "bone_mat", bone_mat, 9 * sizeof(float), 3, 3),
    SCRIPT_ATTRIBUTE_NULL,
};

const Bone *proxy_bone(PyObject *self)
{
  return static_cast<const Bone *>(reinterpret_cast<ScriptProxy *>(self)->ptr);
}

PyObject *get_parent(PyObject *self, void *)
{
  const Bone *bone = proxy_bone(self);
  return QV_ArmatureBoneProxy(bone != nullptr ? bone->parent : nullptr);
}

PyObject *get_children(PyObject *self, void *)
{
  const Bone *bone = proxy_bone(self);
  PyObject *list = PyList_New(0);
  // Walks the direct children only; deeper bones are reached through each child's own "children".
  // A childless bone gives an empty list.
  for (Bone *child = bone != nullptr ? static_cast<Bone *>(bone->childbase.first) : nullptr;
       list != nullptr && child != nullptr; child = child->next) {
    PyObject *item = QV_ArmatureBoneProxy(child);
    if (item == nullptr || PyList_Append(list, item) != 0) {
      Py_XDECREF(item);
      Py_DECREF(list);
      return nullptr;
    }
    // The list holds its own reference by now.
    Py_DECREF(item);
  }
  return list;
}

/* The links to other bones read the proxy's bone, which the attribute table's functions do not
 * see. */
PyGetSetDef bone_links[] = {
    {"parent", get_parent, nullptr, "the parent bone, or None", nullptr},
    {"children", get_children, nullptr, "the child bones", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

} // namespace

PyTypeObject *QV_ArmatureBoneType()
{
  static PyTypeObject type;
  // A static type starts zeroed, so an empty tp_name marks the first call.
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "QV_ArmatureBone", nullptr, nullptr, bone_attributes);
    for (ScriptAttributeDef *def = bone_attributes; def->name != nullptr; def++) {
      // The table's offsets are into Bone, so they must be applied to the proxy's plain pointer,
      // there being no engine object.
      def->use_plain_pointer = true;
    }
    for (PyGetSetDef *link = bone_links; link->name != nullptr; link++) {
      PyObject *descriptor = PyDescr_NewGetSet(&type, link);
      if (descriptor != nullptr) {
        PyDict_SetItemString(type.tp_dict, link->name, descriptor);
        Py_DECREF(descriptor);
      }
    }
    // The links were put into tp_dict after the type was made ready, so Python's cached lookups
    // for it have to be dropped.
    PyType_Modified(&type);
  }
  return &type;
}

PyObject *QV_ArmatureBoneProxy(Bone *bone)
{
  // A root bone's null parent becomes None here, so get_parent needs no test of its own.
  if (bone == nullptr) {
    Py_RETURN_NONE;
  }
  // Ownership is passed as false: the bone belongs to its armature, not to the proxy.
  return PyObjectPlus::NewProxyWithOwnership(nullptr, QV_ArmatureBoneType(), bone, false);
}
