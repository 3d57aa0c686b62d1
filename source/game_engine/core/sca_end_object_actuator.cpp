#include "DV_SCA_EndObjectActuator.h"

#include "SCA_IObject.h"
#include "SCA_IScene.h"

bool DV_SCA_EndObjectActuator::Step()
{
  if (!TakeNegativeOnly() && m_scene != nullptr) {
    m_scene->DelayedRemoveObject(Owner());
  }
  return false;
}

CValue *DV_SCA_EndObjectActuator::MakeReplica()
{
  DV_SCA_EndObjectActuator *replica = new DV_SCA_EndObjectActuator(*this);
  replica->PrepareReplica();
  return replica;
}
