/* Shared pieces of the X11 system tests: the recording consumer, the event pump and the
 * XTest input, all on the private Xvfb of qv_test_xvfb. */
#pragma once

#include <gtest/gtest.h>

#include "qv_test_xvfb.h"

#include "WSYS_IEvent.h"
#include "WSYS_ISystem.h"
#include "WSYS_IWindow.h"
#include "WSYS_api.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

struct RecordedEvent {
  WSYS_EventType type;
  WSYS_IWindow *window;
  int32_t key = 0;
  char ascii = 0;
  int32_t x = 0, y = 0, button = -1, z = 0;
  int32_t dataType = 0;
  bool hasData = false;
  std::vector<std::string> files;
  std::string text;
};

/* Copies each delivered event, since events are deleted after delivery. */
int wsys_test_record(WSYS_IEvent *event, void *user);

class WSYS_X11Test : public testing::TestWithParam<bool>
{
protected:
  void SetUp() override;
  void TearDown() override;

  WSYS_IWindow *openWindow(int32_t left, int32_t top, uint32_t width, uint32_t height,
                           WSYS_DrawingContextType type = WSYS_DRAWING_CONTEXT_OPENGL,
                           WSYS_WindowState state = WSYS_WINDOW_STATE_NORMAL);
  /* Polls and delivers until done() or the timeout; true when done. */
  /* Generous: a window manager starting on a loaded machine can take seconds to map a window. */
  bool pump(const std::function<bool()> &done, int timeout_ms = 20000);
  /* Pumps for a while and returns, for events that must not come. */
  void settle(int ms = 150);
  bool received(WSYS_EventType type) const;
  std::vector<RecordedEvent> ofType(WSYS_EventType type) const;
  /* XTest input on the system's own connection. */
  void tapKeysym(unsigned long keysym);
  void keysym(unsigned long keysym, bool press);
  void moveTo(int32_t x, int32_t y);
  void button(unsigned int number, bool press);
  void focus(WSYS_IWindow *window);

  bool withWindowManager() const { return GetParam(); }

  WSYS_ISystem *system = nullptr;
  Display *display = nullptr;
  std::vector<RecordedEvent> events;
  std::vector<WSYS_IWindow *> opened;
};

std::string wsys_test_param_name(const testing::TestParamInfo<bool> &info);
