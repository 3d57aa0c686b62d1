#include "QV_ArmatureChannel.h"
#include "QV_ArmatureConstraint.h"
#include "QV_ArmatureObject.h"

#include "ScriptAttributeDef.h"

PyObject *QV_ArmatureObject::GetChannels(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *armature = static_cast<QV_ArmatureObject *>(self);
  armature->BuildChannelList();
  PyObject *list = PyList_New(armature->GetChannelNumber());
  if (list == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < armature->GetChannelNumber(); i++) {
    PyList_SET_ITEM(list, i, armature->FindChannel(i)->SharedProxy());
  }
  return list;
}

PyObject *QV_ArmatureObject::GetConstraints(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *armature = static_cast<QV_ArmatureObject *>(self);
  PyObject *list = PyList_New(armature->GetConstraintNumber());
  if (list == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < armature->GetConstraintNumber(); i++) {
    PyList_SET_ITEM(list, i, armature->FindConstraint(i)->SharedProxy());
  }
  return list;
}

ScriptAttributeDef QV_ArmatureObject::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("constraints", SCRIPT_ATTR_RO, QV_ArmatureObject::GetConstraints,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("channels", SCRIPT_ATTR_RO, QV_ArmatureObject::GetChannels, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *QV_ArmatureObject::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "QV_ArmatureObject", DV_GameObject::ScriptType(), nullptr, Attributes);
  }
  return &type;
}
