/* Turns a joystick's axis, button and hat states into a sensor result. */
#pragma once

#include "SCA_ISensor.h"

/* Keeps a raw joystick reading in m_last and lets the base's invert flag turn it into the answer
   of ReadsPositive, which feeds the base's trigger decision. The joystick is held as an index
   rather than a pointer, and Joystick() gives the device for it. Replicas can therefore be copied
   member by member, with no device ownership to settle. */
class SCA_Joystick;

class SCA_JoystickSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_JoystickSensor")

  enum Mode {
    KX_JOYSENSORMODE_AXIS = 1,
    KX_JOYSENSORMODE_BUTTON = 2,
    KX_JOYSENSORMODE_HAT = 3,
    KX_JOYSENSORMODE_AXIS_SINGLE = 4,
  };

  SCA_JoystickSensor(const SCA_JoystickSensor &other) = default;
  SCA_JoystickSensor(SCA_EventManager *manager, SCA_IObject *owner, short joystick_index,
                     short mode, int axis, int axis_direction, int threshold, int button,
                     int hat, int hat_direction, bool all_events);

  bool EvaluateSensor() override;
  /* Inequality of two bools flips m_last when m_invert is set: m_last false with m_invert true
     reads positive, true with true does not. */
  bool ReadsPositive() override { return m_last != m_invert; }
  void ResetSensor() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_Joystick *Joystick() const;
  short GetMode() const { return m_mode; }
  int GetAxis() const { return m_axis; }
  /* [axis, direction] as scripts write it: an axis outside 1 to 16 becomes 1 or 16. */
  void SetAxis(int axis, int direction);
  void SetHat(int hat, int direction);
  int GetHat() const { return m_hat; }
  static int CheckAxis(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckHat(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  int m_axis;
  int m_axis_direction;
  int m_button;
  int m_hat;
  int m_hat_direction;
  int m_threshold;
  /* Unlike m_previous it has no default here, so the constructor must set it before the first
     reading. */
  bool m_last;
  bool m_previous = false;
  short m_mode;
  short m_joystick_index;
  bool m_all_events;
};
