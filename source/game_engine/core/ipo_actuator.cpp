/*
 * Plays animation curves on the owner by turning time into a frame. Step drives it: it reads the
 * events, starts a run when needed, moves m_local_time as the mode demands, passes the frame to
 * the owner and returns whether the actuator stays active. m_start_time and m_local_time describe
 * the same position, so a jump in frame or a turn in mid-run must be followed by SetStartTime, or
 * the next SetLocalTime would undo it.
 */
#include "DV_IpoActuator.h"

#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "FloatValue.h"

#include <cmath>

DV_IpoActuator::DV_IpoActuator(SCA_IObject *owner, const TextString &property_name,
                               const TextString &frame_property_name, float start, float end,
                               bool recurse, int mode, bool as_force, bool add, bool local)
    : SCA_IActuator(owner, KIND), m_start(start), m_end(end), m_recurse(recurse),
      m_local_time(start), m_property_name(property_name),
      m_frame_property_name(frame_property_name), m_as_force(as_force), m_add(add),
      m_local(local), m_mode(mode)
{
  // Lies below the limit that Step tests for a fresh run: for frames 1 to 11 this is -21, and the
  // limit is -20.
  m_start_time = -2.0f * std::fabs(m_end - m_start) - 1.0f;
}

// The inverse of SetLocalTime: it picks the start time that yields the current frame at the given
// time. With frames 1 to 11, frame 6, 10 frames per second and time 20, the result is 19.5.
void DV_IpoActuator::SetStartTime(float time)
{
  const float rate = float(DV_DravelEngine::GetAnimFrameRate());
  m_start_time = m_direction > 0.0f ? time - Sense() * (m_local_time - m_start) / rate :
                                      time - Sense() * (m_end - m_local_time) / rate;
}

void DV_IpoActuator::SetLocalTime(float time)
{
  float delta = (time - m_start_time) * float(DV_DravelEngine::GetAnimFrameRate());
  // At either end of the range, a time before the start time must not push the frame backwards.
  if ((m_local_time == m_start || m_local_time == m_end) && delta < 0.0f) {
    delta = 0.0f;
  }
  if (m_end < m_start) {
    delta = -delta;
  }
  m_local_time = m_direction > 0.0f ? m_start + delta : m_end - delta;
}

// Returns true only if the frame was outside the range. Landing exactly on a limit does not count.
bool DV_IpoActuator::ClampLocalTime()
{
  const float low = m_start < m_end ? m_start : m_end;
  const float high = m_start < m_end ? m_end : m_start;
  if (m_local_time < low) {
    m_local_time = low;
    return true;
  }
  if (m_local_time > high) {
    m_local_time = high;
    return true;
  }
  return false;
}

bool DV_IpoActuator::Step(double current_time, bool frame)
{
  const float t = float(current_time - DV_DravelEngine::GetSuspendedDelta());
  bool events = false, negative = false;
  if (frame) {
    // Events are consumed only on a frame step, so they wait through the steps in between. A
    // positive event wins over a negative one.
    events = m_positive_event || m_negative_event;
    negative = m_negative_event && !m_positive_event;
    ClearEvents();
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  const float s = Sense();
  bool just_started = false;
  if (!negative && m_start_time < -2.0f * s * (m_end - m_start)) {
    m_start_time = t;
    m_playing = true;
    just_started = true;
  }
  bool result = true;
  /* initialise: whether a fresh run may set the curves' options up */
  const auto update_curves = [&](bool initialise) {
    if (owner == nullptr) {
      return;
    }
    if (just_started && initialise) {
      owner->SetControllerOptions(m_as_force, m_add, m_local);
    }
    owner->UpdateAnimationAt(m_local_time, m_recurse);
  };
  switch (m_mode) {
    case DV_IPOACT_PLAY:
      // This tests the previous step's frame, so the step that reaches the end still returns true.
      // The next one rewinds without updating the curves, and the object keeps its last pose.
      result = m_playing && (s > 0.0f ? m_local_time < m_end : m_local_time > m_end);
      if (result) {
        SetLocalTime(t);
        ClampLocalTime();
        update_curves(true);
      }
      else {
        m_local_time = m_start;
        m_direction = 1.0f;
      }
      break;
    case DV_IPOACT_PINGPONG:
      if (negative && !m_playing) {
        result = false;
      }
      else {
        SetLocalTime(t);
      }
      // Passing a limit ends this run and reverses the direction for the next.
      if (ClampLocalTime()) {
        result = false;
        m_direction = -m_direction;
      }
      update_curves(m_direction > 0.0f);
      break;
    case DV_IPOACT_FLIPPER:
      if (negative && !m_playing) {
        result = false;
      }
      if (events) {
        const float direction = negative ? -1.0f : 1.0f;
        if (direction != m_direction) {
          m_direction = direction;
          // Rebases the start time so that the turn continues from the current frame.
          SetStartTime(t);
        }
      }
      SetLocalTime(t);
      // Only the start ends a flipper; at the end frame it stays active and holds.
      if (ClampLocalTime() && m_local_time == m_start) {
        result = false;
      }
      update_curves(true);
      break;
    case DV_IPOACT_LOOPSTOP:
      if (events) {
        if (negative) {
          result = false;
          m_stop_requested = false;
          // Clearing events keeps the fallthrough code from treating this as a request to finish
          // the loop.
          events = false;
        }
        if (!m_playing) {
          SetStartTime(t);
          if (!negative) {
            m_playing = true;
          }
        }
      }
      [[fallthrough]];
    case DV_IPOACT_LOOPEND:
      if (events && negative && m_playing) {
        m_stop_requested = true;
      }
      if (negative && !m_playing) {
        result = false;
      }
      else {
        if (m_local_time * s < m_end * s) {
          SetLocalTime(t);
        }
        else if (!m_stop_requested) {
          SetLocalTime(t);
          // Wraps while keeping the overshoot: with frames 1 to 11, frame 12.5 becomes 2.5.
          m_local_time = s > 0.0f ? m_start + std::fmod(m_local_time - m_start, m_end - m_start) :
                                    m_start - std::fmod(m_start - m_local_time, m_start - m_end);
          SetStartTime(t);
          just_started = true;
        }
        else {
          m_stop_requested = false;
          m_local_time = m_end;
          result = false;
        }
      }
      update_curves(m_playing);
      break;
    case DV_IPOACT_FROM_PROP: {
      result = !negative;
      CValue *property = owner != nullptr ? owner->FindProperty(m_property_name) : nullptr;
      if (property == nullptr) {
        result = false;
      }
      else {
        m_local_time = float(property->AsNumber());
        update_curves(true);
      }
      break;
    }
    default:
      result = false;
      break;
  }
  if (m_frame_property_name.Length() > 0 && owner != nullptr) {
    CValue *value = new CFloatValue(m_local_time);
    if (value != nullptr) {
      if (CValue *existing = owner->FindProperty(m_frame_property_name)) {
        existing->AssignFrom(value);
      }
      else {
        owner->StoreProperty(m_frame_property_name, value);
      }
      value->ReleaseReference();
    }
  }
  if (!result) {
    // Loop-stop keeps its start time, so a later positive event resumes from the held frame.
    if (m_mode != DV_IPOACT_LOOPSTOP) {
      m_start_time = NotStarted();
    }
    m_playing = false;
  }
  return result;
}

CValue *DV_IpoActuator::MakeReplica()
{
  DV_IpoActuator *replica = new DV_IpoActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}
