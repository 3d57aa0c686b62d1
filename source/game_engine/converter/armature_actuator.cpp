#include "QV_ArmatureActuator.h"

#include "DV_GameObject.h"
#include "QV_ArmatureConstraint.h"
#include "QV_ArmatureObject.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"

QV_ArmatureActuator::QV_ArmatureActuator(SCA_IObject *owner, int type, const char *channel,
                                         const char *constraint, DV_GameObject *target,
                                         DV_GameObject *subtarget, float weight)
    : SCA_IActuator(owner, KIND), m_gametarget(target), m_gamesubtarget(subtarget),
      m_posechannel(channel), m_constraintname(constraint), m_weight(weight), m_type(type)
{
  /* Deleting a target clears it here. */
  if (m_gametarget != nullptr) {
    m_gametarget->NoteTargetingActuator(this);
  }
  if (m_gamesubtarget != nullptr) {
    m_gamesubtarget->NoteTargetingActuator(this);
  }
  FindConstraint();
}

QV_ArmatureActuator::~QV_ArmatureActuator()
{
  if (m_gametarget != nullptr) {
    m_gametarget->ForgetTargetingActuator(this);
  }
  if (m_gamesubtarget != nullptr) {
    m_gamesubtarget->ForgetTargetingActuator(this);
  }
}

void QV_ArmatureActuator::FindConstraint()
{
  m_constraint = nullptr;
  if (Owner() != nullptr && Owner()->GameObjectKind() == 0) {
    m_constraint = static_cast<QV_ArmatureObject *>(Owner())->FindConstraint(
        m_posechannel.Text() ? m_posechannel.Text() : "",
        m_constraintname.Text() ? m_constraintname.Text() : "");
  }
}

CValue *QV_ArmatureActuator::MakeReplica()
{
  QV_ArmatureActuator *replica = new QV_ArmatureActuator(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

void QV_ArmatureActuator::PrepareReplica()
{
  if (m_gametarget != nullptr) {
    m_gametarget->NoteTargetingActuator(this);
  }
  if (m_gamesubtarget != nullptr) {
    m_gamesubtarget->NoteTargetingActuator(this);
  }
  SCA_IActuator::PrepareReplica();
}

bool QV_ArmatureActuator::ForgetObject(SCA_IObject *object)
{
  bool cleared = false;
  if (object == m_gametarget) {
    m_gametarget = nullptr;
    cleared = true;
  }
  if (object == m_gamesubtarget) {
    m_gamesubtarget = nullptr;
    cleared = true;
  }
  return cleared;
}

bool QV_ArmatureActuator::Step(double current_time, bool)
{
  if (m_negative_event && !m_positive_event) {
    ClearEvents();
    return false;
  }
  ClearEvents();
  bConstraint *con = m_constraint ? m_constraint->GetConstraint() : nullptr;
  switch (m_type) {
    case RUN:
      if (Owner() != nullptr && Owner()->GameObjectKind() == 0) {
        static_cast<QV_ArmatureObject *>(Owner())->ClaimActionFrame(nullptr, 0, current_time);
      }
      return true;
    case ENABLE:
      if (con != nullptr) {
        con->flag &= ~CONSTRAINT_OFF;
      }
      break;
    case DISABLE:
      if (con != nullptr) {
        con->flag |= CONSTRAINT_OFF;
      }
      break;
    case SETWEIGHT:
      if (con != nullptr && con->type == CONSTRAINT_TYPE_KINEMATIC && con->data != nullptr) {
        static_cast<bKinematicConstraint *>(con->data)->weight = m_weight;
      }
      break;
    default:
      break;
  }
  return false;
}
