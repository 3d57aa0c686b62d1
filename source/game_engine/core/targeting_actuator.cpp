/*
 * Base for actuators that point at another object; it keeps m_target and the note of who uses that
 * target in step. The actuator is noted on construction and replication and forgotten on
 * destruction, and SetTarget switches from one target to the next.
 */
#include "DV_TargetingActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_GameObject.h"

DV_TargetingActuator::DV_TargetingActuator(SCA_IObject *owner, int kind, SCA_IObject *target)
    : SCA_IActuator(owner, kind), m_target(target)
{
  DV_NoteTarget(m_target, this);
}

DV_TargetingActuator::~DV_TargetingActuator()
{
  DV_ForgetTarget(m_target, this);
}

void DV_TargetingActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  // The copied pointer was noted only for the original, so the replica has to note itself.
  DV_NoteTarget(m_target, this);
}

void DV_TargetingActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  DV_RetargetTarget(m_target, this, map);
}

bool DV_TargetingActuator::ForgetObject(SCA_IObject *object)
{
  return DV_ForgetIfTarget(m_target, this, object);
}

void DV_TargetingActuator::SetTarget(SCA_IObject *target)
{
  DV_SwitchTarget(m_target, target, this);
}

PyObject *DV_TargetingActuator::GetScriptTarget(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_IObject *target = static_cast<DV_TargetingActuator *>(self)->Target();
  return PyObjectPlus::SharedProxyOrNone(target);
}

int DV_TargetingActuator::SetScriptTarget(PyObjectPlus *self, PyObject *value, const char *prefix)
{
  DV_GameObject *object = nullptr;
  if (!DV_ConvertToGameObject(value, &object, true, prefix)) {
    return 1;
  }
  // object is still null when the conversion succeeds without one, and the target is then cleared.
  static_cast<DV_TargetingActuator *>(self)->SetTarget(object);
  return 0;
}
