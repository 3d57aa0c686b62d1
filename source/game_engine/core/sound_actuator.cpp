/*
 * Plays one sound for a game object, driven by logic pulses through Step and by direct start,
 * pause and stop calls. Play builds a fresh device handle from m_sound and the stored volume,
 * pitch, 3D settings and mode, so the setters store a value for later and also pass it to the
 * sound in progress where it applies. m_handle refers to the sound on the device, while m_playing
 * decides whether an on pulse starts one. Step brings the two back in line each logic frame and
 * moves a 3D sound along with its owner.
 */
#include "DV_SoundActuator.h"

#include "DV_GameObject.h"

#include "AUD_Interface.h"

DV_SoundActuator::DV_SoundActuator(SCA_IObject *owner, AUD_IFactory *sound, float volume,
                                   float pitch, bool is3d, const float settings[SETTING_COUNT],
                                   int mode)
    : SCA_IActuator(owner, KIND), m_sound(sound), m_volume(volume), m_pitch(pitch), m_3d(is3d),
      m_mode(mode)
{
  for (int i = 0; i < SETTING_COUNT; i++) {
    m_settings[i] = settings[i];
  }
}

DV_SoundActuator::~DV_SoundActuator()
{
  if (m_handle != nullptr) {
    AUD_handle_stop(m_handle);
  }
}

CValue *DV_SoundActuator::MakeReplica()
{
  DV_SoundActuator *replica = new DV_SoundActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

void DV_SoundActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  // The copy begins with the original's handle. Clearing it without a stop leaves the original's
  // sound running and keeps two actuators from stopping the same handle.
  m_handle = nullptr;
}

void DV_SoundActuator::Play()
{
  if (m_handle != nullptr) {
    AUD_handle_stop(m_handle);
    m_handle = nullptr;
  }
  if (m_sound == nullptr) {
    return;
  }
  // loop and pingpong name only the wrappers made here, so the frees at the end never touch
  // m_sound, which sound may still equal.
  AUD_IFactory *pingpong = nullptr, *loop = nullptr, *sound = m_sound;
  switch (m_mode) {
    case DV_SOUNDACT_LOOPSTOP:
    case DV_SOUNDACT_LOOPEND:
      sound = loop = AUD_sound_loop(m_sound);
      break;
    case DV_SOUNDACT_LOOPBIDIRECTIONAL:
    case DV_SOUNDACT_LOOPBIDIRECTIONAL_STOP:
      pingpong = AUD_sound_pingpong(m_sound);
      sound = loop = pingpong ? AUD_sound_loop(pingpong) : nullptr;
      break;
    default:
      break;
  }
  if (sound != nullptr) {
    if (m_3d) {
      m_handle = AUD_sound_play_3d(sound, false);
      if (m_handle != nullptr) {
        AUD_handle_set_3d_setting(m_handle, DeviceSettingNumber(MAX_GAIN), m_settings[MAX_GAIN]);
        AUD_handle_set_3d_setting(m_handle, DeviceSettingNumber(MIN_GAIN), m_settings[MIN_GAIN]);
        for (int i = REFERENCE_DISTANCE; i < SETTING_COUNT; i++) {
          AUD_handle_set_3d_setting(m_handle, DeviceSettingNumber(i), m_settings[i]);
        }
      }
    }
    else {
      m_handle = AUD_sound_play(sound, false);
    }
  }
  if (m_handle != nullptr) {
    AUD_handle_set_pitch(m_handle, m_pitch);
    AUD_handle_set_volume(m_handle, m_volume);
  }
  m_playing = true;
  /* The device already holds its reader. */
  if (loop != nullptr) {
    AUD_sound_free(loop);
  }
  if (pingpong != nullptr) {
    AUD_sound_free(pingpong);
  }
}

void DV_SoundActuator::Update3D()
{
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  if (owner == nullptr || m_handle == nullptr) {
    return;
  }
  /* Z up and Y forward become Y up and Z backward: (x, y, z) is (x, z, -y). */
  const auto device_axes = [](double x, double y, double z, float *out) {
    out[0] = float(x);
    out[1] = float(z);
    out[2] = float(-y);
  };
  AUD_3DState state;
  const MT_Point3 position = owner->GetWorldLocation();
  const MT_Vector3 velocity = owner->GetLinearVelocity(false);
  const MT_Mat3 rotation = owner->GetWorldRotationMatrix();
  // A position of (1, 2, 3) reaches the device as (1, 3, -2).
  device_axes(position[0], position[1], position[2], state.position);
  device_axes(velocity[0], velocity[1], velocity[2], state.velocity);
  // Each row is converted as a vector of its own; row 1 fills elements 3 to 5.
  for (int row = 0; row < 3; row++) {
    device_axes(rotation[row][0], rotation[row][1], rotation[row][2], &state.orientation[3 * row]);
  }
  AUD_handle_update_3d(m_handle, &state);
}

bool DV_SoundActuator::Step(double /*current_time*/, bool frame)
{
  // Pulses stay pending until a logic frame, since ClearEvents is not reached here.
  if (!frame) {
    return true;
  }
  const bool positive = m_positive_event;
  // An on pulse wins over an off pulse of the same frame.
  const bool negative = m_negative_event && !m_positive_event;
  ClearEvents();
  if (m_sound == nullptr) {
    return false;
  }
  const bool device_playing = AUD_handle_get_status(m_handle) == AUD_HANDLE_PLAYING;
  if (negative) {
    if (m_playing && device_playing) {
      switch (m_mode) {
        case DV_SOUNDACT_PLAYSTOP:
        case DV_SOUNDACT_LOOPSTOP:
        case DV_SOUNDACT_LOOPBIDIRECTIONAL_STOP:
          AUD_handle_stop(m_handle);
          m_handle = nullptr;
          break;
        case DV_SOUNDACT_LOOPEND:
        case DV_SOUNDACT_LOOPBIDIRECTIONAL:
          // The handle is kept so that the sound can run out. An on pulse in the meantime goes
          // through Play, which first stops what is left of it.
          AUD_handle_set_loop(m_handle, 0, -1.0f);
          break;
        default:
          break;
      }
    }
    // In modes without a case above the sound plays on, but the next on pulse starts it anew.
    m_playing = false;
  }
  else if (positive && !m_playing) {
    Play();
  }
  // Asked again because the branches above may have stopped or started the sound. One that ended
  // by itself clears m_playing here, which lets the next on pulse start it.
  if (AUD_handle_get_status(m_handle) != AUD_HANDLE_PLAYING) {
    m_playing = false;
    return false;
  }
  if (m_3d) {
    Update3D();
  }
  return true;
}

void DV_SoundActuator::StartSound()
{
  // A paused sound goes on from where it was; Play would begin it again.
  switch (AUD_handle_get_status(m_handle)) {
    case AUD_HANDLE_PLAYING:
      break;
    case AUD_HANDLE_PAUSED:
      AUD_handle_resume(m_handle);
      break;
    default:
      Play();
      break;
  }
}

void DV_SoundActuator::PauseSound()
{
  AUD_handle_pause(m_handle);
}

void DV_SoundActuator::StopSound()
{
  AUD_handle_stop(m_handle);
  m_handle = nullptr;
}

void DV_SoundActuator::SetSetting(int setting, float value)
{
  // setting must lie from 0 to SETTING_COUNT - 1. The value is kept even with no sound, for the
  // next 3D Play to send.
  m_settings[setting] = value;
  if (m_handle != nullptr && m_3d) {
    AUD_handle_set_3d_setting(m_handle, DeviceSettingNumber(setting), value);
  }
}

void DV_SoundActuator::SetVolume(float volume)
{
  m_volume = volume;
  AUD_handle_set_volume(m_handle, volume);
}

void DV_SoundActuator::SetPitch(float pitch)
{
  m_pitch = pitch;
  AUD_handle_set_pitch(m_handle, pitch);
}
