/* Script keyboard and mouse objects read devices that live for one game, while scripts may keep
 * the objects past it: each object notes the game it was made in and is freed data once that
 * game's devices are gone. */
#pragma once

inline unsigned &SCA_PythonInputGame()
{
  static unsigned game = 0;
  return game;
}

/* At the end of a game, before its input devices are deleted. */
inline void SCA_ForgetPythonInputDevices()
{
  SCA_PythonInputGame()++;
}
