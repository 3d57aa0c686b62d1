#include "DV_SCA_AddObjectActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_GameObject.h"
#include "SCA_IScene.h"

#include <algorithm>

DV_SCA_AddObjectActuator::DV_SCA_AddObjectActuator(DV_GameObject *owner, DV_GameObject *source,
                                                   SCA_IScene *scene, int time,
                                                   const float linear_velocity[3],
                                                   bool linear_local,
                                                   const float angular_velocity[3],
                                                   bool angular_local)
    : SCA_IActuator(owner, 5), m_scene(scene), m_source(source), m_time(time),
      m_linear_local(linear_local), m_angular_local(angular_local)
{
  std::copy(linear_velocity, linear_velocity + 3, m_linear_velocity);
  std::copy(angular_velocity, angular_velocity + 3, m_angular_velocity);
  DV_NoteTarget(m_source, this);
}

DV_SCA_AddObjectActuator::~DV_SCA_AddObjectActuator()
{
  DV_ForgetTarget(m_source, this);
  DV_ForgetTarget(m_last_created, this);
}

bool DV_SCA_AddObjectActuator::Step()
{
  if (!TakeNegativeOnly()) {
    InstantAddObject();
  }
  return false;
}

void DV_SCA_AddObjectActuator::InstantAddObject()
{
  if (m_source == nullptr || m_scene == nullptr) {
    return;
  }
  DV_GameObject *replica =
      static_cast<DV_GameObject *>(m_scene->AddReplicaObject(m_source, Owner(), m_time));
  if (replica == nullptr) {
    return;
  }
  const MT_Vector3 linear(m_linear_velocity[0], m_linear_velocity[1], m_linear_velocity[2]);
  const MT_Vector3 angular(m_angular_velocity[0], m_angular_velocity[1], m_angular_velocity[2]);
  replica->SetLinearVelocity(linear, m_linear_local);
  replica->SetAngularVelocity(angular, m_angular_local);
  replica->ResolveCombinedVelocities(linear, angular, m_linear_local, m_angular_local);
  SetLastCreated(replica);
  /* The scene keeps its own references. */
  replica->ReleaseReference();
}

void DV_SCA_AddObjectActuator::SetLastCreated(DV_GameObject *object)
{
  DV_SwitchTarget(m_last_created, object, this);
}

void DV_SCA_AddObjectActuator::SetSourceObject(DV_GameObject *source)
{
  DV_SwitchTarget(m_source, source, this);
}

CValue *DV_SCA_AddObjectActuator::MakeReplica()
{
  DV_SCA_AddObjectActuator *replica = new DV_SCA_AddObjectActuator(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_SCA_AddObjectActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  DV_NoteTarget(m_source, this);
  m_last_created = nullptr;
}

bool DV_SCA_AddObjectActuator::ForgetObject(SCA_IObject *object)
{
  bool forgotten = false;
  if (object == m_source) {
    m_source = nullptr;
    forgotten = true;
  }
  if (object == m_last_created) {
    m_last_created = nullptr;
    forgotten = true;
  }
  return forgotten;
}

void DV_SCA_AddObjectActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  auto it = map.find(m_source);
  if (m_source != nullptr && it != map.end()) {
    SetSourceObject(static_cast<DV_GameObject *>(it->second));
  }
}
