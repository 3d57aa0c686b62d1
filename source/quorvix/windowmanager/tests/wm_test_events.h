/* Synthetic window events for tests. */
#pragma once

#include "WM_event_types.h"

inline wmEvent wm_test_event(int kind, int state, int x, int y)
{
  wmEvent e = {};
  e.kind = short(kind);
  e.state = short(state);
  e.win_x = short(x);
  e.win_y = short(y);
  return e;
}
