#include "QV_ActionActuator.h"

#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "FloatValue.h"
#include "QV_ArmatureObject.h"
#include "QV_GamePose.h"
#include "ScriptAttributeDef.h"

#include "QKE_animsys.h"
#include "RNA_access.h"

#include "object_types.h"
#include "pose_types.h"

#include <cmath>

QV_ActionActuator::QV_ActionActuator(SCA_IObject *owner, const TextString &property_name,
                                     const TextString &frame_property_name, float start,
                                     float end, bAction *action, short play_type, short blendin,
                                     short priority, bool end_reset, float stride)
    : QV_BlendedActuator(owner, KIND), m_startframe(start), m_endframe(end), m_localtime(start),
      m_blendin(blendin), m_stridelength(stride), m_playtype(play_type), m_priority(priority),
      m_end_reset(end_reset), m_action(action), m_propname(property_name),
      m_framepropname(frame_property_name)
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
  m_localtime = m_startframe;
  m_lastUpdate = -1.0f;
  SCA_IActuator::PrepareReplica();
}

void QV_ActionActuator::SetLocalTime(double time)
{
  double dt = (time - m_starttime) * DV_DravelEngine::GetAnimFrameRate();
  if (m_endframe < m_startframe) {
    dt = -dt;
  }
  m_localtime = float((m_flag & REVERSE) ? m_endframe - dt : m_startframe + dt);
}

void QV_ActionActuator::SetStartTime(double time)
{
  const double rate = DV_DravelEngine::GetAnimFrameRate();
  const double direction = m_startframe < m_endframe ? 1.0 : -1.0;
  if (!(m_flag & REVERSE)) {
    m_starttime = float(time - direction * (m_localtime - m_startframe) / rate);
  }
  else {
    m_starttime = float(time - direction * (m_endframe - m_localtime) / rate);
  }
}

bool QV_ActionActuator::ApplyFrame(double time)
{
  auto *armature = dynamic_cast<QV_ArmatureObject *>(Owner());
  if (armature == nullptr || !armature->ClaimActionFrame(this, m_priority, time)) {
    return false;
  }
  armature->ReadGamePose(&m_pose);
  if (m_action != nullptr && m_pose != nullptr) {
    Object *ob = armature->ArmatureDocumentObject();
    bPose *saved = ob->pose;
    ob->pose = m_pose;
    PointerRNA ptr;
    RNA_pointer_make_for_id(&ob->id, &ptr);
    animsys_eval_action(&ptr, m_action, nullptr, m_localtime);
    ob->pose = saved;
  }
  if (m_userpose != nullptr && m_pose != nullptr) {
    armature->WriteGamePose(m_pose);
    game_discard_pose(m_userpose);
    m_userpose = nullptr;
  }
  if (m_blendin != 0.0f && m_blendframe < m_blendin && m_pose != nullptr) {
    if (m_blendframe == 0.0f || m_blendpose == nullptr) {
      armature->ReadGamePoseUnchecked(&m_blendpose);
      m_blendstart = float(time);
    }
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

bool QV_ActionActuator::Step(double current_time, bool frame)
{
  DV_Scene *scene = Owner() ? static_cast<DV_GameObject *>(Owner())->GetScene() : nullptr;
  const double t = current_time - (scene != nullptr ? scene->GetSuspendedTime() : 0.0);
  bool keepgoing = true, apply = true, wrap = false, positive = false, negative = false;

  if (frame) {
    positive = m_positive_event;
    negative = m_negative_event;
    ClearEvents();
    if (positive) {
      m_flag |= ACTIVE;
    }
    if (negative) {
      if (m_end_reset) {
        m_flag &= ~LOCKINPUT;
      }
      if (!(m_flag & ACTIVE)) {
        return false;
      }
      m_flag &= ~ACTIVE;
    }
  }

  bool step = true;
  switch (m_playtype) {
    case PLAY:
      if (positive && !(m_flag & LOCKINPUT)) {
        m_flag &= ~REVERSE;
        m_flag |= LOCKINPUT;
        m_starttime = float(t);
      }
      break;
    case FLIPPER:
      if (positive && !(m_flag & LOCKINPUT)) {
        m_flag &= ~REVERSE;
        m_flag |= LOCKINPUT;
        SetStartTime(t);
      }
      else if (negative) {
        m_flag |= REVERSE;
        m_flag &= ~LOCKINPUT;
        SetStartTime(t);
      }
      break;
    case LOOPSTOP:
      if (positive && !(m_flag & LOCKINPUT)) {
        m_flag &= ~(REVERSE | KEYUP);
        m_flag |= LOCKINPUT;
        SetStartTime(t);
      }
      else if (negative) {
        m_flag |= KEYUP;
        m_flag &= ~LOCKINPUT;
        keepgoing = apply = step = false;
      }
      break;
    case LOOPEND:
      if (positive && !(m_flag & LOCKINPUT)) {
        m_localtime = m_startframe;
        m_flag &= ~(REVERSE | KEYUP);
        m_flag |= LOCKINPUT;
        m_starttime = float(t);
      }
      else if (negative) {
        m_flag |= KEYUP;
      }
      break;
    case PROPERTY:
    case STRIDE:
      if (negative) {
        keepgoing = apply = step = false;
      }
      break;
    default:
      break;
  }

  if (step) {
    if (m_playtype == STRIDE) {
      DV_GameObject *owner = static_cast<DV_GameObject *>(Owner());
      const MT_Point3 position = owner->GetWorldLocation();
      if (m_stridelength != 0.0f) {
        m_localtime += float((m_endframe - m_startframe) / m_stridelength *
                             (position - m_lastpos).length());
      }
      m_lastpos = position;
    }
    else {
      SetLocalTime(t);
    }
  }

  if (m_endframe == m_startframe) {
    m_localtime = m_startframe;
  }
  else if (m_localtime < std::min(m_startframe, m_endframe) ||
           m_localtime > std::max(m_startframe, m_endframe)) {
    m_localtime = m_startframe + std::fmod(m_localtime, m_endframe - m_startframe);
    wrap = true;
  }

  switch (m_playtype) {
    case PLAY:
      if (wrap) {
        m_localtime = m_endframe;
        m_flag &= ~LOCKINPUT;
        keepgoing = false;
      }
      break;
    case FLIPPER:
      if (wrap) {
        if (m_flag & REVERSE) {
          m_localtime = m_startframe;
          keepgoing = false;
        }
        else {
          m_localtime = m_endframe;
        }
      }
      break;
    case LOOPSTOP:
    case STRIDE:
      break;
    case LOOPEND:
      if (wrap) {
        if (m_flag & KEYUP) {
          m_localtime = m_endframe;
          keepgoing = false;
          m_flag &= ~LOCKINPUT;
        }
        SetStartTime(t);
      }
      break;
    case PROPERTY:
      if (CValue *value = Owner() ? Owner()->FindProperty(m_propname) : nullptr) {
        m_localtime = float(value->AsNumber());
      }
      if (negative) {
        keepgoing = false;
      }
      break;
    default:
      keepgoing = false;
      break;
  }

  if (m_framepropname.Length() > 0 && Owner() != nullptr) {
    CValue *frame_value = new CFloatValue(m_localtime);
    Owner()->StoreProperty(m_framepropname, frame_value);
    frame_value->ReleaseReference();
  }
  if (negative) {
    m_blendframe = 0.0f;
  }
  if (apply && !ApplyFrame(t)) {
    m_blendframe = 0.0f;
  }
  if (!keepgoing) {
    m_blendframe = 0.0f;
  }
  return keepgoing;
}
