/* Watches one key with up to two qualifiers, or every key; can log typed characters into a
 * property while a toggle property is set. */
#pragma once

#include "SCA_ISensor.h"

class SCA_IInputDevice;

class SCA_KeyboardSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_KeyboardSensor")

  SCA_KeyboardSensor(const SCA_KeyboardSensor &other) = default;
  SCA_KeyboardSensor(SCA_EventManager *manager, short key, short qualifier1, short qualifier2,
                     bool all_keys, const TextString &target_property,
                     const TextString &toggle_property, SCA_IObject *owner);

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return (m_last != 0) != m_invert; }
  void ResetSensor() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_IInputDevice *Device() const;

private:
  void LogKeystrokes();
  bool EvaluateAllKeys(SCA_IInputDevice *device);
  bool EvaluateSingleKey(SCA_IInputDevice *device, short old);

  int m_key;
  short m_qualifier1;
  short m_qualifier2;
  short m_last;
  bool m_all_keys;
  TextString m_target_property;
  TextString m_toggle_property;
};

/* The character a key gives, with or without shift; "!" for keys without one. */
char SCA_KeyCharacter(int code, bool shifted);
/* The keys whose characters the keystroke logging writes. */
bool SCA_KeyIsPrintable(int code);
