#include "DV_SCA_ReplaceMeshActuator.h"

#include "SCA_IObject.h"
#include "SCA_IScene.h"

bool DV_SCA_ReplaceMeshActuator::Step()
{
  if (!TakeNegativeOnly() && m_scene != nullptr && (m_mesh != nullptr || m_use_physics_mesh)) {
    m_scene->ReplaceMesh(Owner(), m_mesh, m_use_display_mesh, m_use_physics_mesh);
  }
  return false;
}

void DV_SCA_ReplaceMeshActuator::InstantReplaceMesh()
{
  if (m_mesh != nullptr && m_scene != nullptr) {
    m_scene->ReplaceMesh(Owner(), m_mesh, m_use_display_mesh, m_use_physics_mesh);
  }
}

CValue *DV_SCA_ReplaceMeshActuator::MakeReplica()
{
  DV_SCA_ReplaceMeshActuator *replica = new DV_SCA_ReplaceMeshActuator(*this);
  replica->PrepareReplica();
  return replica;
}
