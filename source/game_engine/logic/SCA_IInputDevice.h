/* A double-buffered table of input events: the converter's keyboard and mouse devices write the
 * current table from window events, sensors and scripts read it, and each engine frame moves it
 * on. */
#pragma once

#include "GuardedAllocation.h"

class SCA_IInputDevice
{
public:
  GUARDED_CLASS_ALLOC("SCA_IInputDevice")

  enum Status {
    NO_INPUTSTATUS = 0,
    JUSTACTIVATED = 1,
    ACTIVE = 2,
    JUSTRELEASED = 3,
  };

  enum EventCode {
    EVENT_FIRST_KEY = 12,
    KEY_RETURN = 13,
    KEY_SPACE = 32,
    KEY_PADASTER = 42,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_ZERO = 48,
    KEY_NINE = 57,
    KEY_A = 97,
    KEY_Z = 122,
    KEY_RIGHTSHIFT = 128,
    KEY_LEFTSHIFT = 129,
    KEY_ESC = 130,
    KEY_TAB = 131,
    KEY_BACKSPACE = 133,
    KEY_DELETE = 134,
    KEY_SEMICOLON = 135,
    KEY_RIGHTBRACKET = 142,
    KEY_PAD2 = 147,
    KEY_PADPLUS = 161,
    KEY_PADENTER = 160,
    EVENT_LAST_KEY = 186,
    MOUSE_FIRST = 187,
    MOUSE_LEFT = 189,
    MOUSE_MIDDLE = 190,
    MOUSE_RIGHT = 191,
    MOUSE_WHEELUP = 193,
    MOUSE_WHEELDOWN = 194,
    MOUSE_X = 195,
    MOUSE_Y = 196,
    EVENT_COUNT = 198,
  };

  struct Event {
    int status;
    int value;
  };

  SCA_IInputDevice();
  SCA_IInputDevice(const SCA_IInputDevice &) = delete;
  SCA_IInputDevice &operator=(const SCA_IInputDevice &) = delete;
  virtual ~SCA_IInputDevice() = default;

  virtual bool KeyIsDown(int code) = 0;
  /* The entry of the current table; codes outside the table read a cleared spare entry. */
  virtual Event &EventSlot(int code);
  virtual int CountActiveEvents();
  virtual int CountChangedEvents();
  virtual void ExitKeyHook() {}
  virtual void AdvanceFrame();

protected:
  Event m_tables[2][EVENT_COUNT];
  int m_current = 0;
  Event m_spare = {0, 0};
};
