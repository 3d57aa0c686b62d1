/*
 * Works out which frame of an action is due and hands it to ApplyFrame. Step reads the pending
 * events, updates the flags, derives the local frame from the clock, the distance travelled or a
 * property, and then lets the play type decide whether to go on. SetLocalTime turns the start time
 * into a frame and SetStartTime does the inverse, which lets playback resume or turn round without
 * a jump. The remaining functions check or convert values set by scripts.
 */
#include "QV_BlendedActuator.h"

#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "FloatValue.h"
#include "SCA_LogicManager.h"
#include "ScriptAttributeDef.h"

#include "action_types.h"

#include <algorithm>
#include <cmath>

QV_BlendedActuator::QV_BlendedActuator(SCA_IObject *owner, int kind,
                                       const TextString &property_name,
                                       const TextString &frame_property_name, float start,
                                       float end, bAction *action, short play_type,
                                       short blendin, short priority, float stride)
    : SCA_IActuator(owner, kind), m_startframe(start), m_endframe(end), m_localtime(start),
      m_blendin(blendin), m_stridelength(stride), m_playtype(play_type), m_priority(priority),
      m_action(action), m_propname(property_name), m_framepropname(frame_property_name)
{
}

void QV_BlendedActuator::PrepareReplica()
{
  m_localtime = m_startframe;
  m_lastUpdate = -1.0f;
  SCA_IActuator::PrepareReplica();
}

// At 25 frames a second, 0.2 seconds into a range from 1 to 21 gives frame 6, or 16 in reverse.
// For a range running from 21 down to 1 the sign flips and forward play gives 16. The result may
// lie outside the range; Step deals with that.
void QV_BlendedActuator::SetLocalTime(double time)
{
  double dt = (time - m_starttime) * DV_DravelEngine::GetAnimFrameRate();
  if (m_endframe < m_startframe) {
    dt = -dt;
  }
  m_localtime = float((m_flag & REVERSE) ? m_endframe - dt : m_startframe + dt);
}

// Chooses the start time that makes SetLocalTime return the current frame. In reverse at frame 16
// of a range from 1 to 21, at 25 frames a second, it lies 5 / 25 = 0.2 seconds back. Set the
// REVERSE flag before calling, since it selects the formula.
void QV_BlendedActuator::SetStartTime(double time)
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

bool QV_BlendedActuator::Step(double current_time, bool frame)
{
  DV_Scene *scene = Owner() ? static_cast<DV_GameObject *>(Owner())->GetScene() : nullptr;
  // Time the scene spent suspended is taken off, so playback goes on from where it stood.
  const double t = current_time - (scene != nullptr ? scene->GetSuspendedTime() : 0.0);
  bool keepgoing = true, apply = true, wrap = false, positive = false, negative = false;

  // Events are consumed only on a logic frame; other calls just move the playback on. Both are
  // copied before ClearEvents wipes them.
  if (frame) {
    positive = m_positive_event;
    negative = m_negative_event;
    ClearEvents();
    if (positive) {
      m_flag |= ACTIVE;
    }
    if (negative) {
      if (ReleaseUnlocksInput()) {
        m_flag &= ~LOCKINPUT;
      }
      // A release while nothing is playing has nothing to stop. Otherwise ACTIVE is cleared but
      // the step continues, because some play types run on after the release.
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
        // Playback starts from the first frame, and the lock keeps further presses from restarting
        // it until the end is reached.
        m_starttime = float(t);
      }
      break;
    case FLIPPER:
      if (positive && !(m_flag & LOCKINPUT)) {
        m_flag &= ~REVERSE;
        m_flag |= LOCKINPUT;
        // Keeps the current frame, so a press during the way back turns the motion round where it
        // stands.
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
        // Stops at once without applying a frame. The local frame is kept, and the next press
        // resumes from it through SetStartTime.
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
        // The release is only remembered here; the loop stops when it next passes the end of its
        // range.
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
        // Frames follow distance instead of time: with a range from 1 to 21 and a stride of 4,
        // moving 1 unit advances 20 / 4 = 5 frames. A stride of zero would divide by zero, so the
        // frame then stays put.
        m_localtime += float((m_endframe - m_startframe) / m_stridelength *
                             (position - m_lastpos).length());
      }
      m_lastpos = position;
    }
    else {
      SetLocalTime(t);
    }
  }

  // A range of zero length is handled first because fmod with a divisor of zero yields NaN.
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
        // The wrapped value is replaced by the end frame, which is still applied in this last
        // step.
        m_localtime = m_endframe;
        m_flag &= ~LOCKINPUT;
        keepgoing = false;
      }
      break;
    case FLIPPER:
      if (wrap) {
        // Going back past the start finishes the play, while forward play holds the end frame and
        // keeps running until the release.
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
        // Moves the start time to fit the wrapped frame; otherwise the next SetLocalTime would
        // count from the old start and leave the range again.
        SetStartTime(t);
      }
      break;
    case PROPERTY:
      // The property replaces the frame computed from the clock, after the range check, so its
      // value is used as it is. If the property does not exist, the clock's frame stands.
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
    // Gives up the reference held here since the value was created.
    frame_value->ReleaseReference();
  }
  if (negative) {
    m_blendframe = 0.0f;
  }
  // A refused frame resets the blend, as do a release and the end of playback, so the next run
  // blends in from the beginning.
  if (apply && !ApplyFrame(t, keepgoing)) {
    m_blendframe = 0.0f;
  }
  if (!keepgoing) {
    m_blendframe = 0.0f;
  }
  return keepgoing;
}

// Judges the play type already stored in the actuator. STRIDE is handled by Step but is not
// accepted from scripts.
int QV_BlendedActuator::CheckPlayType(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_BlendedActuator *>(self);
  switch (act->m_playtype) {
    case PLAY:
    case FLIPPER:
    case LOOPSTOP:
    case LOOPEND:
    case PROPERTY:
      return 0;
    default:
      PyErr_Format(PyExc_ValueError, "%s, invalid play type supplied", act->Label());
      return 1;
  }
}

int QV_BlendedActuator::CheckFrame(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_BlendedActuator *>(self);
  // The range may run backwards, and std::clamp needs its limits in order: start 20 and end 1
  // limit the frame to between 1 and 20.
  const float low = std::min(act->m_startframe, act->m_endframe);
  const float high = std::max(act->m_startframe, act->m_endframe);
  act->m_localtime = std::clamp(act->m_localtime, low, high);
  return 0;
}

int QV_BlendedActuator::CheckBlendTime(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_BlendedActuator *>(self);
  if (act->m_blendframe > act->m_blendin) {
    act->m_blendframe = act->m_blendin;
  }
  return 0;
}

PyObject *QV_BlendedActuator::GetActionName(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const bAction *action = static_cast<QV_BlendedActuator *>(self)->m_action;
  // Skips the first two characters of the stored name, which precede the part that scripts see.
  // Without an action the result is an empty string.
  return PyUnicode_FromString(action != nullptr ? action->id.name + 2 : "");
}

int QV_BlendedActuator::SetActionByName(PyObjectPlus *self, const ScriptAttributeDef *,
                                        PyObject *value)
{
  auto *act = static_cast<QV_BlendedActuator *>(self);
  if (!PyUnicode_Check(value)) {
    PyErr_Format(PyExc_ValueError,
                 "actuator.action = val: %s, expected the string name of the action",
                 act->Label());
    return 1;
  }
  const char *name = PyUnicode_AsUTF8(value);
  if (name == nullptr) {
    return 1;
  }
  bAction *action = nullptr;
  // An empty name removes the action. A name that is not found raises an error and leaves the
  // current action in place.
  if (name[0] != '\0') {
    DV_Scene *scene = act->Owner() ? static_cast<DV_GameObject *>(act->Owner())->GetScene() :
                                     nullptr;
    SCA_LogicManager *logic = scene != nullptr ? scene->GetLogicManager() : nullptr;
    action = logic != nullptr ? static_cast<bAction *>(logic->ActionByName(TextString(name))) :
                                nullptr;
    if (action == nullptr) {
      PyErr_Format(PyExc_ValueError, "actuator.action = val: %s, action not found!",
                   act->Label());
      return 1;
    }
  }
  act->m_action = action;
  return 0;
}
