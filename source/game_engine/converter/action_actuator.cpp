/*
 * Plays an action on an armature owner: the action is evaluated into a pose the actuator owns,
 * which is then written back as the armature's game pose. An applied frame runs in a fixed order:
 * claim the frame, read the game pose, evaluate the action, lay script-set channels over it,
 * blend, write. m_userpose gathers script edits between applied frames and is used up by the next
 * one.
 */
#include "QV_ActionActuator.h"

#include "DV_DravelEngine.h"
#include "QV_ArmatureObject.h"
#include "QV_GamePose.h"

#include "QKE_animsys.h"
#include "RNA_access.h"

#include "object_types.h"
#include "pose_types.h"

QV_ActionActuator::QV_ActionActuator(SCA_IObject *owner, const TextString &property_name,
                                     const TextString &frame_property_name, float start,
                                     float end, bAction *action, short play_type, short blendin,
                                     short priority, bool end_reset, float stride)
    : QV_BlendedActuator(owner, KIND, property_name, frame_property_name, start, end, action,
                         play_type, blendin, priority, stride),
      m_end_reset(end_reset)
{
}

QV_ActionActuator::~QV_ActionActuator()
{
  game_discard_pose(m_pose);
  game_discard_pose(m_blendpose);
  game_discard_pose(m_userpose);
}

CValue *QV_ActionActuator::MakeReplica()
{
  // Until PrepareReplica clears them, the copy holds the source's pose pointers; deleting it
  // before that would free the source's poses.
  QV_ActionActuator *replica = new QV_ActionActuator(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

void QV_ActionActuator::PrepareReplica()
{
  /* Each actuator owns its own poses. */
  m_pose = m_blendpose = m_userpose = nullptr;
  QV_BlendedActuator::PrepareReplica();
}

bPose *QV_ActionActuator::EnsurePose()
{
  if (m_pose == nullptr) {
    if (auto *armature = dynamic_cast<QV_ArmatureObject *>(Owner())) {
      armature->ReadGamePose(&m_pose);
    }
  }
  return m_pose;
}

bPose *QV_ActionActuator::EnsureUserPose()
{
  // Starts as a copy of m_pose, so a script can change one channel and keep the rest. Stays null
  // when the owner is no armature.
  if (m_userpose == nullptr && EnsurePose() != nullptr) {
    game_copy_pose(&m_userpose, m_pose, 0);
  }
  return m_userpose;
}

bool QV_ActionActuator::ApplyFrame(double time, bool &)
{
  auto *armature = dynamic_cast<QV_ArmatureObject *>(Owner());
  // A refused claim leaves the poses untouched, so pending script edits wait for a later frame.
  if (armature == nullptr || !armature->ClaimActionFrame(this, m_priority, time)) {
    return false;
  }
  armature->ReadGamePose(&m_pose);
  if (m_action != nullptr && m_pose != nullptr) {
    Object *ob = armature->ArmatureDocumentObject();
    bPose *saved = ob->pose;
    // The evaluation reaches the pose through the object's RNA pointer, so the actuator's pose
    // stands in for the object's own and is swapped back right after.
    ob->pose = m_pose;
    PointerRNA ptr;
    RNA_pointer_make_for_id(&ob->id, &ptr);
    animsys_eval_action(&ptr, m_action, nullptr, m_localtime);
    ob->pose = saved;
  }
  if (m_userpose != nullptr && m_pose != nullptr) {
    game_copy_pose_values(m_pose, m_userpose);
    game_discard_pose(m_userpose);
    m_userpose = nullptr;
  }
  if (m_blendin != 0.0f && m_blendframe < m_blendin && m_pose != nullptr) {
    if (m_blendframe == 0.0f || m_blendpose == nullptr) {
      armature->ReadGamePoseUnchecked(&m_blendpose);
      m_blendstart = float(time);
    }
    // The factor shrinks as m_blendframe grows: at 4 of 10 frames it is 0.6.
    game_interpolate_poses(m_pose, m_blendpose, 1.0f - m_blendframe / m_blendin);
    m_blendframe = float((time - m_blendstart) * DV_DravelEngine::GetAnimFrameRate());
    if (m_blendframe > m_blendin) {
      m_blendframe = m_blendin;
    }
  }
  m_lastUpdate = m_localtime;
  armature->WriteGamePose(m_pose);
  return true;
}

