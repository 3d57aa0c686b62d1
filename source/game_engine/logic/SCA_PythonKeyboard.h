/* Lets scripts read the keyboard without a sensor: the events of this frame. */
#pragma once

#include "PyObjectPlus.h"
#include "SCA_PythonInputLifetime.h"

class SCA_IInputDevice;

class SCA_PythonKeyboard : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("SCA_PythonKeyboard")

  explicit SCA_PythonKeyboard(SCA_IInputDevice *keyboard) : m_keyboard(keyboard) {}

  bool IsEngineDataValid() override { return m_game == SCA_PythonInputGame(); }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_IInputDevice *Keyboard() const { return m_keyboard; }

private:
  SCA_IInputDevice *m_keyboard;
  unsigned m_game = SCA_PythonInputGame();
};

/* A new list of (code, status) for every code from first to last whose status is not 0. */
PyObject *SCA_InputEventList(SCA_IInputDevice *device, int first, int last);
