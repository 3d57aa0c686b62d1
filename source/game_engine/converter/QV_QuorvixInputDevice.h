/* The input devices of a game inside an editor window: window event codes become engine input
 * codes; codes the map does not hold become 0. */
#pragma once

#include "SCA_IInputDevice.h"

#include <unordered_map>

class QV_QuorvixInputDevice : public SCA_IInputDevice
{
public:
  GUARDED_CLASS_ALLOC("QV_QuorvixInputDevice")

  QV_QuorvixInputDevice();
  ~QV_QuorvixInputDevice() override = default;

  bool KeyIsDown(int code) override;
  /* True when the game is to end. */
  virtual bool ConvertWindowEvent(int event_code, int value) = 0;

  int ToEngineCode(int event_code) const;

protected:
  /* The previous frame's entry of code. */
  Event &PreviousSlot(int code) { return m_tables[1 - m_current][code]; }
  static bool WasDown(const Event &event)
  {
    return event.status == JUSTACTIVATED || event.status == ACTIVE;
  }

private:
  std::unordered_map<int, int> m_translation;
};

class DV_QuorvixKeyboardDevice : public QV_QuorvixInputDevice
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixKeyboardDevice")

  void ExitKeyHook() override { m_exit_key_taken = true; }
  void AdvanceFrame() override;
  /* Esc while the game has not taken the exit key over, and Ctrl+Pause, end the game. */
  bool ConvertWindowEvent(int event_code, int value) override;

private:
  bool m_exit_key_taken = false;
};

class DV_QuorvixMouseDevice : public QV_QuorvixInputDevice
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixMouseDevice")

  /* Wheels and motion read just released one frame after their last event, then none. */
  void AdvanceFrame() override;
  /* Never ends the game. */
  bool ConvertWindowEvent(int event_code, int value) override;
};
