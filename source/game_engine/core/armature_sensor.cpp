/*
 * Watches one bone constraint of an armature owner and reports when the outcome of a chosen test
 * on it changes. FindConstraint looks the constraint up by channel and constraint name and caches
 * a plain pointer into the owner's pose. EvaluateSensor reads only that pointer, so the lookup has
 * to run again whenever the owner changes, which AssignOwner does.
 */
#include "DV_ArmatureSensor.h"

#include "DV_GameObject.h"

#include "constraint_types.h"
#include "pose_types.h"

#include <cstring>

DV_ArmatureSensor::DV_ArmatureSensor(SCA_EventManager *manager, SCA_IObject *owner,
                                     const TextString &posechannel, const TextString &constraint,
                                     int test,
                                     float value)
    : SCA_ISensor(owner, manager), m_posechannel(posechannel), m_constraintname(constraint),
      m_test(test), m_value(value)
{
  FindConstraint();
}

/* Only the first channel of that name is searched; a disabled constraint is never watched. */
void DV_ArmatureSensor::FindConstraint()
{
  // Cleared before any early return, so a failed lookup leaves null and not a pointer into an
  // earlier owner's pose.
  m_constraint = nullptr;
  if (m_owner == nullptr || m_owner->GameObjectKind() != 0) {
    return;
  }
  const bPose *pose = static_cast<DV_GameObject *>(m_owner)->StoredDocumentPose();
  if (pose == nullptr) {
    return;
  }
  for (const bPoseChannel *channel = static_cast<const bPoseChannel *>(pose->chanbase.first);
       channel != nullptr; channel = channel->next) {
    if (std::strcmp(channel->name, m_posechannel.Text()) != 0) {
      continue;
    }
    for (bConstraint *constraint = static_cast<bConstraint *>(channel->constraints.first);
         constraint != nullptr; constraint = constraint->next) {
      if (std::strcmp(constraint->name, m_constraintname.Text()) == 0) {
        if ((constraint->flag & CONSTRAINT_DISABLE) == 0) {
          m_constraint = constraint;
        }
        // The first constraint of that name ends the search even when disabled; a later one with
        // the same name is not tried.
        return;
      }
    }
    return;
  }
}

void DV_ArmatureSensor::ResetSensor()
{
  m_result = false;
  // Starting from m_invert means an inverted sensor whose test is false differs from the last
  // result, so its first evaluation reports an event.
  m_last_result = m_invert;
  m_reset_pending = true;
}

void DV_ArmatureSensor::AssignOwner(SCA_IObject *owner)
{
  SCA_ISensor::AssignOwner(owner);
  FindConstraint();
}

bool DV_ArmatureSensor::EvaluateSensor()
{
  // Taken before the null check, so the call is made even when there is no constraint to test.
  const bool reset = TakeResetResult();
  if (m_constraint == nullptr) {
    return false;
  }
  // Both comparisons are strict: an error of 0.5 against a value of 0.5 is neither below nor
  // above. An unknown test keeps the previous m_result.
  switch (m_test) {
    case DV_ARMSENSOR_STATE_CHANGED: m_result = (m_constraint->flag & CONSTRAINT_OFF) == 0; break;
    case DV_ARMSENSOR_LIN_ERROR_BELOW: m_result = m_constraint->lin_error < m_value; break;
    case DV_ARMSENSOR_LIN_ERROR_ABOVE: m_result = m_constraint->lin_error > m_value; break;
    case DV_ARMSENSOR_ROT_ERROR_BELOW: m_result = m_constraint->rot_error < m_value; break;
    case DV_ARMSENSOR_ROT_ERROR_ABOVE: m_result = m_constraint->rot_error > m_value; break;
    default: break;
  }
  if (m_result != m_last_result) {
    m_last_result = m_result;
    return true;
  }
  return reset;
}

CValue *DV_ArmatureSensor::MakeReplica()
{
  // The copy still holds the constraint pointer of the original's owner until AssignOwner looks it
  // up again.
  DV_ArmatureSensor *replica = new DV_ArmatureSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}
