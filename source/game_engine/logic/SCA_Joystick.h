/* The eight joysticks, shared process-wide by user count and read through SDL's joystick
 * subsystem. Axis, hat and button tests for the joystick sensor. */
#pragma once

#include "GuardedAllocation.h"

class SCA_Joystick
{
public:
  GUARDED_CLASS_ALLOC("SCA_Joystick")

  static constexpr int JOYINDEX_MAX = 8;
  static constexpr int JOYAXIS_MAX = 16;
  static constexpr int JOYHAT_MAX = 4;

  /* Null for an index above 7, or when SDL's joystick subsystem cannot start. */
  static SCA_Joystick *AcquireInstance(short index);
  static void DropInstance();
  /* Reads the pending joystick events into the joysticks. */
  static void HandleEvents();

  /* Opened, and the device is still attached: a joystick unplugged mid-game reads as not
   * connected, and its tests read nothing from the closed device. */
  bool IsConnected();
  bool AxisPairMoved(int pair);
  bool AxisPairInDirection(int pair, int direction);
  bool AxisMoved(int axis);
  bool AnyButtonDown();
  bool ButtonDown(int button);
  bool HatIs(int hat, int value);

  int AxisValue(int axis) const;
  int HatValue(int hat) const;
  void SetPrecision(int precision) { m_precision = precision; }
  int NumberOfAxes() const { return m_axis_count > 0 ? m_axis_count : 0; }
  int NumberOfButtons() const { return m_button_count > 0 ? m_button_count : 0; }
  int NumberOfHats() const { return m_hat_count > 0 ? m_hat_count : 0; }
  bool AxisEvent() const { return m_axis_moved; }
  bool ButtonEvent() const { return m_button_changed; }
  bool HatEvent() const { return m_hat_moved; }

private:
  explicit SCA_Joystick(short index);
  ~SCA_Joystick();
  void Open();
  void Close();

  void *m_handle = nullptr;
  short m_index;
  int m_axes[JOYAXIS_MAX] = {};
  int m_hats[JOYHAT_MAX] = {};
  int m_precision = 3200;
  int m_axis_count = -1;
  int m_button_count = -1;
  int m_hat_count = -1;
  bool m_opened = false;
  bool m_axis_moved = false;
  bool m_button_changed = false;
  bool m_hat_moved = false;
};
