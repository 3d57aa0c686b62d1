#include "QV_ArmatureConstraint.h"

#include "DV_GameObject.h"
#include "QV_ArmatureObject.h"
#include "ScriptAttributeDef.h"

#include "QVI_math_matrix.h"

#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstdio>
#include <cstring>

QV_ArmatureConstraint::QV_ArmatureConstraint(QV_ArmatureObject *armature,
                                             bPoseChannel *posechannel, bConstraint *constraint,
                                             DV_GameObject *target, DV_GameObject *subtarget)
    : m_constraint(constraint), m_posechannel(posechannel), m_armature(armature),
      m_target(target), m_subtarget(subtarget)
{
  std::snprintf(m_name, sizeof(m_name), "%s:%s", posechannel->name, constraint->name);
  QVI_m4_identity(m_blendmat);
  QVI_m4_identity(m_blendsubmat);
  if (target != nullptr && (m_blendtarget = target->GetDocumentObject()) != nullptr) {
    QVI_m4_copy(m_blendmat, m_blendtarget->obmat);
    m_pose = m_blendtarget->type == OB_ARMATURE ? m_blendtarget->pose : nullptr;
  }
  if (subtarget != nullptr && (m_blendsubtarget = subtarget->GetDocumentObject()) != nullptr) {
    QVI_m4_copy(m_blendsubmat, m_blendsubtarget->obmat);
    m_subpose = m_blendsubtarget->type == OB_ARMATURE ? m_blendsubtarget->pose : nullptr;
  }
}

/* A target armature's game pose stands in for its document pose. */
static void push_target(DV_GameObject *target, Object *document, bPose *recorded)
{
  target->WriteToDocumentObject(document);
  if (recorded != nullptr && target->GameObjectKind() == 0) {
    document->pose = static_cast<QV_ArmatureObject *>(target)->GamePose();
  }
}

void QV_ArmatureConstraint::UpdateTarget()
{
  if (m_constraint == nullptr || (m_constraint->flag & CONSTRAINT_OFF) ||
      (m_blendtarget != nullptr && m_target == nullptr)) {
    return;
  }
  if (m_blendtarget != nullptr) {
    push_target(m_target, m_blendtarget, m_pose);
  }
  if (m_blendsubtarget != nullptr && m_subtarget != nullptr) {
    push_target(m_subtarget, m_blendsubtarget, m_subpose);
  }
}

void QV_ArmatureConstraint::RestoreTarget()
{
  if (m_constraint == nullptr || (m_constraint->flag & CONSTRAINT_OFF) ||
      (m_blendtarget != nullptr && m_target == nullptr)) {
    return;
  }
  if (m_blendtarget != nullptr) {
    QVI_m4_copy(m_blendtarget->obmat, m_blendmat);
    if (m_pose != nullptr) {
      m_blendtarget->pose = m_pose;
    }
  }
  if (m_blendsubtarget != nullptr && m_subtarget != nullptr) {
    QVI_m4_copy(m_blendsubtarget->obmat, m_blendsubmat);
    if (m_subpose != nullptr) {
      m_blendsubtarget->pose = m_subpose;
    }
  }
}

PyObject *QV_ArmatureConstraint::ReprText()
{
  return PyUnicode_FromString(m_name);
}

PyObject *QV_ArmatureConstraint::GetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def)
{
  auto *c = static_cast<QV_ArmatureConstraint *>(self);
  const bConstraint *con = c->m_constraint;
  if (con == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "constraint is NULL");
    return nullptr;
  }
  if (std::strcmp(def->name, "type") == 0) {
    return PyLong_FromLong(con->type);
  }
  if (std::strcmp(def->name, "name") == 0) {
    return PyUnicode_FromString(con->name);
  }
  if (std::strcmp(def->name, "enforce") == 0) {
    return PyFloat_FromDouble(con->enforce);
  }
  if (std::strcmp(def->name, "active") == 0) {
    return PyBool_FromLong(!(con->flag & CONSTRAINT_OFF));
  }
  PyErr_SetString(PyExc_AttributeError, "constraint unknown attribute");
  return nullptr;
}

int QV_ArmatureConstraint::SetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def,
                                        PyObject *value)
{
  auto *c = static_cast<QV_ArmatureConstraint *>(self);
  bConstraint *con = c->m_constraint;
  if (con == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "constraint is NULL");
    return 1;
  }
  if (std::strcmp(def->name, "enforce") == 0) {
    const double v = PyFloat_AsDouble(value);
    if (PyErr_Occurred() || v < 0.0 || v > 1.0) {
      PyErr_Clear();
      PyErr_SetString(PyExc_AttributeError,
                      "constraint.enforce = float: QV_ArmatureConstraint, expected a float "
                      "between 0 and 1");
      return 1;
    }
    con->enforce = float(v);
    return 0;
  }
  if (std::strcmp(def->name, "active") == 0) {
    const int truth = PyBool_Check(value) ? PyObject_IsTrue(value) : -1;
    if (truth < 0) {
      PyErr_SetString(PyExc_AttributeError,
                      "constraint.active = bool: QV_ArmatureConstraint, expected True or False");
      return 1;
    }
    con->flag = truth ? (con->flag & ~CONSTRAINT_OFF) : (con->flag | CONSTRAINT_OFF);
    return 0;
  }
  PyErr_SetString(PyExc_AttributeError, "constraint unknown attribute");
  return 1;
}

ScriptAttributeDef QV_ArmatureConstraint::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("type", SCRIPT_ATTR_RO, QV_ArmatureConstraint::GetAttribute,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("name", SCRIPT_ATTR_RO, QV_ArmatureConstraint::GetAttribute,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("enforce", SCRIPT_ATTR_RW, QV_ArmatureConstraint::GetAttribute,
                              QV_ArmatureConstraint::SetAttribute),
    SCRIPT_ATTRIBUTE_FUNCTION("active", SCRIPT_ATTR_RW, QV_ArmatureConstraint::GetAttribute,
                              QV_ArmatureConstraint::SetAttribute),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *QV_ArmatureConstraint::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "QV_ArmatureConstraint", nullptr, nullptr, Attributes);
  }
  return &type;
}
