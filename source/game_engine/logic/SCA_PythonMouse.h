/* Lets scripts read the mouse without a sensor, and move and show or hide the pointer. */
#pragma once

#include "PyObjectPlus.h"
#include "SCA_PythonInputLifetime.h"

class RAS_ICanvas;
class SCA_IInputDevice;

class SCA_PythonMouse : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("SCA_PythonMouse")

  SCA_PythonMouse(SCA_IInputDevice *mouse, RAS_ICanvas *canvas) : m_mouse(mouse), m_canvas(canvas)
  {
  }

  bool IsEngineDataValid() override { return m_game == SCA_PythonInputGame(); }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_IInputDevice *Mouse() const { return m_mouse; }
  RAS_ICanvas *Canvas() const { return m_canvas; }

private:
  SCA_IInputDevice *m_mouse;
  RAS_ICanvas *m_canvas;
  unsigned m_game = SCA_PythonInputGame();
};
