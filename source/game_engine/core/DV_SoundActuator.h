/* Plays a sound of the audio library on its current device when triggered, in one of six modes
 * that differ in looping and in what a negative event does; optionally as a 3D source that
 * follows its owner. */
#pragma once

#include "SCA_IActuator.h"

class AUD_IFactory;
struct AUD_DeviceHandle;

class DV_SoundActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SoundActuator")

  static constexpr int KIND = 3;
  enum Mode {
    DV_SOUNDACT_NODEF = 0,
    DV_SOUNDACT_PLAYSTOP = 1,
    DV_SOUNDACT_PLAYEND = 2,
    DV_SOUNDACT_LOOPSTOP = 3,
    DV_SOUNDACT_LOOPEND = 4,
    DV_SOUNDACT_LOOPBIDIRECTIONAL = 5,
    DV_SOUNDACT_LOOPBIDIRECTIONAL_STOP = 6,
  };
  /* The eight 3D settings in field order, with the device's setting number of each. */
  enum Setting3D {
    MIN_GAIN, MAX_GAIN, REFERENCE_DISTANCE, MAX_DISTANCE, ROLLOFF_FACTOR, CONE_INNER_ANGLE,
    CONE_OUTER_ANGLE, CONE_OUTER_GAIN, SETTING_COUNT
  };
  static int DeviceSettingNumber(int setting) { return setting + 2; }

  /* sound may be null: the actuator is silent. */
  DV_SoundActuator(SCA_IObject *owner, AUD_IFactory *sound, float volume, float pitch, bool is3d,
                   const float settings[SETTING_COUNT], int mode);
  ~DV_SoundActuator() override;

  bool Step(double current_time, bool frame) override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  void Play();
  /* Script methods: resume a paused sound, else play unless playing; pause; stop. */
  void StartSound();
  void PauseSound();
  void StopSound();

  AUD_DeviceHandle *Handle() const { return m_handle; }
  bool IsPlaying() const { return m_playing; }
  bool Is3D() const { return m_3d; }
  float Setting(int setting) const { return m_settings[setting]; }
  /* Stores it and passes it on to a playing 3D sound. */
  void SetSetting(int setting, float value);
  float Volume() const { return m_volume; }
  void SetVolume(float volume);
  float Pitch() const { return m_pitch; }
  void SetPitch(float pitch);

private:
  DV_SoundActuator(const DV_SoundActuator &other) = default;
  void Update3D();

  bool m_playing = false;
  AUD_IFactory *m_sound;
  float m_volume;
  float m_pitch;
  bool m_3d;
  float m_settings[SETTING_COUNT];
  AUD_DeviceHandle *m_handle = nullptr;
  int m_mode;
};
