/* A mouse button, the wheel, or pointer movement. The mouse manager writes the pointer position
 * in canvas pixels before each evaluation. */
#pragma once

#include "SCA_ISensor.h"

class SCA_IInputDevice;

class SCA_MouseSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_MouseSensor")

  enum Mode {
    MOUSE_LEFTBUTTON = 1,
    MOUSE_MIDDLEBUTTON = 2,
    MOUSE_RIGHTBUTTON = 3,
    MOUSE_WHEELUP = 4,
    MOUSE_WHEELDOWN = 5,
    MOUSE_MOVEMENT = 9,
  };

  SCA_MouseSensor(const SCA_MouseSensor &other) = default;
  SCA_MouseSensor(SCA_EventManager *manager, int start_x, int start_y, short mode,
                  SCA_IObject *owner);

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_last != m_invert; }
  void ResetSensor() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  /* Modes without a code of their own keep the old one. */
  void SetMode(short mode);
  short GetMode() const { return m_mode; }
  void SetPosition(short x, short y)
  {
    m_x = x;
    m_y = y;
  }
  short X() const { return m_x; }
  short Y() const { return m_y; }
  SCA_IInputDevice *Device() const;
  static int CheckMode(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  short m_mode;
  short m_reserved = 1;
  bool m_last = false;
  int m_button_code = 0;
  short m_x;
  short m_y;
};
