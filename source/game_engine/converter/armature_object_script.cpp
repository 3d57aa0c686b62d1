/*
 * Lets scripts browse an armature's channels and constraints as sequences and ask for a pose
 * update. Each sequence is described by three callbacks, for count, access by index and access by
 * name, which query the armature itself when called. A getter registers the callbacks for its kind
 * of sequence and then creates a view on the armature's proxy.
 */
#include "QV_ArmatureChannel.h"
#include "QV_ArmatureConstraint.h"
#include "QV_ArmatureObject.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_PythonSeq.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cstring>

namespace
{

// The type is not checked here, so the two callback tables may be paired only with views whose
// owner is an armature.
QV_ArmatureObject *armature_of(PyObjectPlus *owner)
{
  return static_cast<QV_ArmatureObject *>(owner);
}

// The name looked up is the combined one, such as "Arm:Reach", not the constraint's own name
// alone.
const DV_PythonSeqAccess armature_constraints = {
    [](PyObjectPlus *o) { return armature_of(o)->GetConstraintNumber(); },
    [](PyObjectPlus *o, int i) -> PyObjectPlus * { return armature_of(o)->FindConstraint(i); },
    [](PyObjectPlus *o, const char *name) -> PyObjectPlus * {
      QV_ArmatureObject *armature = armature_of(o);
      for (int i = 0; i < armature->GetConstraintNumber(); i++) {
        if (std::strcmp(armature->FindConstraint(i)->GetName(), name) == 0) {
          return armature->FindConstraint(i);
        }
      }
      return nullptr;
    },
};

const DV_PythonSeqAccess armature_channels = {
    [](PyObjectPlus *o) {
      // Channels are wrapped on demand, so the list is built before it is counted; a script may
      // ask for the length before it has looked up any channel.
      armature_of(o)->BuildChannelList();
      return armature_of(o)->GetChannelNumber();
    },
    [](PyObjectPlus *o, int i) -> PyObjectPlus * { return armature_of(o)->FindChannel(i); },
    [](PyObjectPlus *o, const char *name) -> PyObjectPlus * {
      return armature_of(o)->FindChannel(name);
    },
};

/* The core's sequence view, told first how to reach the armature's list. */
PyObject *armature_view(PyObjectPlus *self, short kind, const DV_PythonSeqAccess *access)
{
  // The callbacks are registered before the view exists, so that it can never be used without
  // them. Registering the same table again on each access changes nothing.
  DV_PythonSeq::SetKindAccess(kind, access);
  PyObject *owner = self->SharedProxy();
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject *view = DV_PythonSeq::Create(owner, kind);
  // Drops the reference obtained from SharedProxy, whether or not the view could be created.
  Py_DECREF(owner);
  return view;
}

} // namespace

PyObject *QV_ArmatureObject::GetChannels(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return armature_view(self, DV_SEQ_ARMATURE_CHANNELS, &armature_channels);
}

PyObject *QV_ArmatureObject::GetConstraints(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return armature_view(self, DV_SEQ_ARMATURE_CONSTRAINTS, &armature_constraints);
}

ScriptAttributeDef QV_ArmatureObject::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("constraints", SCRIPT_ATTR_RO, QV_ArmatureObject::GetConstraints,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("channels", SCRIPT_ATTR_RO, QV_ArmatureObject::GetChannels, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

/* The next pose apply then runs at the engine's current time, even with no action playing. */
static PyObject *armature_update(PyObject *self, PyObject *)
{
  auto *armature = static_cast<QV_ArmatureObject *>(PyObjectPlus::ProxyEngineObject(self));
  // A script can hold the proxy longer than the armature lives, in which case there is no engine
  // object left to update.
  if (armature == nullptr) {
    PyErr_SetString(PyExc_SystemError, "QV_ArmatureObject.update() - " SCRIPT_FREED_TEXT);
    return nullptr;
  }
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    // With no actuator the claim takes no priority, so the 0 has no effect and actuators can still
    // claim the same frame. If the time differs from the last one, the next PushGamePose finds the
    // frame unsolved and solves it.
    armature->ClaimActionFrame(nullptr, 0, engine->CurrentLogicTime());
  }
  Py_RETURN_NONE;
}

static PyMethodDef armature_methods[] = {
    {"update", armature_update, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

SCRIPT_TYPE_RECORD(QV_ArmatureObject, DV_GameObject, armature_methods, Attributes)
