/* The script type of the sound actuator. */
#include "DV_SoundActuator.h"

#include "AUD_Interface.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// method has to be a string literal, because the pieces are joined at compile time: "startSound()"
// gives "DV_SoundActuator.startSound() - " followed by the shared text.
#define FREED(method) "DV_SoundActuator." method " - " SCRIPT_FREED_TEXT

static constexpr auto sound_actuator = PyObjectPlus::MethodEngineObject<DV_SoundActuator>;

// Defines one script method without arguments: SOUND_METHOD(startSound, StartSound) makes
// sound_startSound, which calls StartSound on the actuator and returns None. Without an actuator
// behind self it returns nullptr, which is how a Python method reports an exception.
#define SOUND_METHOD(name, call) \
  static PyObject *sound_##name(PyObject *self, PyObject *) \
  { \
    DV_SoundActuator *actuator = sound_actuator(self, FREED(#name "()")); \
    if (actuator == nullptr) { \
      return nullptr; \
    } \
    actuator->call(); \
    Py_RETURN_NONE; \
  }
SOUND_METHOD(startSound, StartSound)
SOUND_METHOD(pauseSound, PauseSound)
SOUND_METHOD(stopSound, StopSound)

static PyMethodDef sound_methods[] = {
    {"startSound", sound_startSound, METH_NOARGS, "startSound()\n\tStarts the sound.\n"},
    {"pauseSound", sound_pauseSound, METH_NOARGS, "pauseSound()\n\tPauses the sound.\n"},
    {"stopSound", sound_stopSound, METH_NOARGS, "stopSound()\n\tStops the sound.\n"},
    {nullptr, nullptr, 0, nullptr},
};

/* A float from the script, or an error set. */
static bool script_float(PyObject *value, float *out)
{
  const double number = PyFloat_AsDouble(value);
  // -1.0 is both the error mark and a valid number, so only a pending exception tells them apart.
  // On failure out is left as it was.
  if (number == -1.0 && PyErr_Occurred()) {
    return false;
  }
  *out = float(number);
  return true;
}

// The setting is a template argument, so each one gets a plain function that the attribute table
// can point to.
template <int setting> static PyObject *setting_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyFloat_FromDouble(static_cast<DV_SoundActuator *>(self)->Setting(setting));
}

template <int setting>
static int setting_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float number;
  if (!script_float(value, &number)) {
    // Nonzero reports the failure; the failed conversion has already set the Python error.
    return 1;
  }
  static_cast<DV_SoundActuator *>(self)->SetSetting(setting, number);
  return 0;
}

static PyObject *sound_time_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  AUD_DeviceHandle *handle = static_cast<DV_SoundActuator *>(self)->Handle();
  // With no handle there is no position to ask for, and the script reads 0.0.
  return PyFloat_FromDouble(handle != nullptr ? AUD_handle_get_position(handle) : 0.0);
}

static int sound_time_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float seconds;
  if (!script_float(value, &seconds)) {
    return 1;
  }
  // The position lives in the handle alone. Volume and pitch are stored by the actuator and
  // applied again by Play, but a seek is not carried over to the next Play.
  AUD_handle_seek(static_cast<DV_SoundActuator *>(self)->Handle(), seconds);
  return 0;
}

static PyObject *sound_volume_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyFloat_FromDouble(static_cast<DV_SoundActuator *>(self)->Volume());
}

static int sound_volume_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float volume;
  if (!script_float(value, &volume)) {
    return 1;
  }
  static_cast<DV_SoundActuator *>(self)->SetVolume(volume);
  return 0;
}

static PyObject *sound_pitch_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyFloat_FromDouble(static_cast<DV_SoundActuator *>(self)->Pitch());
}

static int sound_pitch_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float pitch;
  if (!script_float(value, &pitch)) {
    return 1;
  }
  static_cast<DV_SoundActuator *>(self)->SetPitch(pitch);
  return 0;
}

/* The rolloff factor reaches a playing sound even when it is not 3D. */
static int sound_rolloff_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float factor;
  if (!script_float(value, &factor)) {
    return 1;
  }
  auto *actuator = static_cast<DV_SoundActuator *>(self);
  actuator->SetSetting(DV_SoundActuator::ROLLOFF_FACTOR, factor);
  // SetSetting has already sent the factor to a 3D sound, so this covers the other case and
  // neither kind gets it twice.
  if (actuator->Handle() != nullptr && !actuator->Is3D()) {
    AUD_handle_set_3d_setting(actuator->Handle(),
                              DV_SoundActuator::DeviceSettingNumber(DV_SoundActuator::ROLLOFF_FACTOR),
                              factor);
  }
  return 0;
}

#define SETTING_ATTRIBUTE(name, setting) \
  SCRIPT_ATTRIBUTE_FUNCTION(name, SCRIPT_ATTR_RW, setting_get<DV_SoundActuator::setting>, \
                            setting_set<DV_SoundActuator::setting>)

// mode is limited to 1 to 6 and names m_mode directly, without a setter that calls the handle.
// Play reads it to choose the looping and Step to choose what an off pulse does, so a change
// during a sound can alter how it ends but not whether it was built to loop. rolloffFactor3D and
// rollOffFactor share one stored value and differ in the setter: only the second reaches a playing
// sound that is not 3D. The null entry ends the table.
ScriptAttributeDef DV_SoundActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE("is3D", SCRIPT_ATTR_BOOL, SCRIPT_ATTR_RO, 0, 1, 0.f, 0.f, false,
                     DV_SoundActuator, m_3d, 0, 1, nullptr),
    SETTING_ATTRIBUTE("maxGain3D", MAX_GAIN),
    SETTING_ATTRIBUTE("minGain3D", MIN_GAIN),
    SETTING_ATTRIBUTE("referenceDistance3D", REFERENCE_DISTANCE),
    SETTING_ATTRIBUTE("maxDistance3D", MAX_DISTANCE),
    SETTING_ATTRIBUTE("rolloffFactor3D", ROLLOFF_FACTOR),
    SETTING_ATTRIBUTE("coneInnerAngle3D", CONE_INNER_ANGLE),
    SETTING_ATTRIBUTE("coneOuterAngle3D", CONE_OUTER_ANGLE),
    SETTING_ATTRIBUTE("coneOuterGain3D", CONE_OUTER_GAIN),
    SCRIPT_ATTRIBUTE_FUNCTION("time", SCRIPT_ATTR_RW, sound_time_get, sound_time_set),
    SCRIPT_ATTRIBUTE_FUNCTION("volume", SCRIPT_ATTR_RW, sound_volume_get, sound_volume_set),
    SCRIPT_ATTRIBUTE_FUNCTION("pitch", SCRIPT_ATTR_RW, sound_pitch_get, sound_pitch_set),
    SCRIPT_ATTRIBUTE_FUNCTION("rollOffFactor", SCRIPT_ATTR_RW,
                              setting_get<DV_SoundActuator::ROLLOFF_FACTOR>, sound_rolloff_set),
    SCRIPT_ATTRIBUTE("mode", SCRIPT_ATTR_ENUM, SCRIPT_ATTR_RW, 1, 6, 0.f, 0.f, false,
                     DV_SoundActuator, m_mode, sizeof(int), 1, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_SoundActuator, SCA_ILogicBrick, sound_methods, Attributes)
